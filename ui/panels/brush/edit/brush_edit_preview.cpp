/*
 * Renders a sample stroke of a brush into a fixed-size image when updateBrushPreview is called,
 * then has paintEvent show a framed copy, so a repaint never renders the brush again.
 */
#include "ui/panels/brush/edit/brush_edit_preview.h"

#include <QPainter>

#include "base/system/clock.h"
#include "base/system/ui_scale.h"
#include "brush/engine/preview.h"
#include "brush/model/brush_info.h"
#include "image/plain/image_ops.h"
#include "image/raster/line.h"

WidgetBrushEditPreview::WidgetBrushEditPreview(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    stroke.Resize(neet::ScaleUI(300), neet::ScaleUI(100));
    stroke.Image()->fill(0xffffffffu);
    frame.Resize(neet::ScaleUI(300), neet::ScaleUI(100));
}

QSize WidgetBrushEditPreview::sizeHint() const {
    return QSize(neet::ScaleUI(300), neet::ScaleUI(120));
}

void WidgetBrushEditPreview::updateBrushPreview(neet::CBrushInfo* info) {
    const int64_t start = neet::GetTimeMs();
    // A null brush leaves the last stroke in place, and the repaint below still runs.
    if (index == -1 && info) {
        neet::RenderBrushPreview(*info, stroke, 0);
        ++renders;
    }
    // repaint() paints a visible widget before it returns, so the logged time covers painting;
    // update() would only queue it.
    repaint();
    if (log)
        log(QStringLiteral("updateBrushPreview: %1 (%2 ms)")
                .arg(index)
                .arg(neet::GetTimeMs() - start));
}

void WidgetBrushEditPreview::paintEvent(QPaintEvent*) {
    // The outline goes on a copy, so repeated paints never darken the stroke image.
    neet::CopyFrom<neet::CImage32>(frame, stroke);
    neet::DrawRect32(frame, 0, 0, frame.Width(), frame.Height(), 0x40000000u, false);
    QPainter painter(this);
    frame.DrawAtOrigin(&painter);
}

// With this empty override a press stays accepted and does not go on to the parent widget.
void WidgetBrushEditPreview::mousePressEvent(QMouseEvent*) {}
