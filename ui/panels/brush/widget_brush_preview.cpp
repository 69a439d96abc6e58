/*
 * Draws the current brush as a size disc beside a sample stroke, each into its own picture, and
 * joins the two in a display picture that painting only copies to the screen. Rendering the size
 * image also composes the display and repaints, so a changed stroke has to be rendered before it.
 * Resizing, an update request and the release of a held stroke all follow that order. A click
 * writes the stored size back to the brush and then takes the same path.
 */
#include "ui/panels/brush/widget_brush_preview.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "base/system/ui_scale.h"
#include "brush/engine/brush_manager.h"
#include "brush/engine/preview.h"
#include "brush/model/brush_info.h"
#include "canvas/core/manager.h"
#include "canvas/view/view.h"
#include "canvas/view/view_param.h"
#include "image/plain/image_ops.h"
#include "image/raster/line.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/hub/ui_hub.h"
#include "ui/panels/brush/widget_brush_control.h"

namespace {

uint32_t previewBackColor() {
    return neet::IsDarkTheme() ? 0xff505050u : 0xffffffffu;
}
uint32_t previewDiscColor() {
    return neet::IsDarkTheme() ? 0xffa0a0a0u : 0xff808080u;
}
uint32_t previewInnerColor() {
    return neet::IsDarkTheme() ? 0xff707070u : 0xff000000u;
}

// Asked for on every use and not kept, so a change of the current brush is picked up at the next
// render.
neet::CBrushInfo* currentBrush() {
    return neet::CMangaManager::Instance().GetBrushManager()->GetCurrentBrush();
}

// A disc of radius r centred on the image, or the whole image when r passes its larger side.
void drawDisc(neet::CImage32& image, double r, uint32_t colour) {
    const int m = std::max(image.Width(), image.Height());
    // The centre is at most about 0.71 x m from a corner, so a radius above m covers every pixel.
    // A plain fill then gives the same picture without rasterising a huge circle at high zoom.
    if (r > m) {
        neet::FillRect(image, 0, 0, image.Width(), image.Height(), colour);
        return;
    }
    neet::FillCircleAA(brushPanelDisc(colour), image,
                       neet::TCircle{image.Width() * 0.5, image.Height() * 0.5, r});
}

// The rows of src into dst with its left edge at x; what does not fit is cut.
void pasteRows(neet::CImage32& dst, const neet::CImage32& src, int x) {
    const int w = std::min(src.Width(), dst.Width() - x);
    const int h = std::min(src.Height(), dst.Height());
    // In a panel one pixel wide the size picture takes the only column, so the stroke arrives with
    // x = 1 and w = 0 and nothing is copied.
    if (w <= 0 || x < 0) return;
    for (int y = 0; y < h; ++y)
        std::memcpy(dst.PixelPtr(x, y), src.PixelPtr(0, y), size_t(w) * sizeof(uint32_t));
}

}  // namespace

neet::TCircleFillOption brushPanelDisc(uint32_t colour) {
    neet::TCircleFillOption options;
    options.colour = colour;
    options.opacity = 255;
    options.antiAlias = true;
    options.supersample = 5;
    options.stepX = 1;
    options.stepY = 1;
    options.composite = true;
    return options;
}

// A 240 x 80 panel gives min(80, 96) = 80 for the disc and 160 for the stroke. At 1000 x 600 the
// disc gets 400 and the stroke is cut from 600 to 512, leaving 88 columns in the empty colour.
// Below 5 pixels of width w / 5 is 0, and the clamp keeps the picture at 1.
TBrushPreviewGeometry brushPreviewGeometry(int w, int h) {
    TBrushPreviewGeometry g;
    const int limit = WidgetBrushPreview::kMaxImageWidth;
    g.sizeWidth = std::clamp(std::min(h, (w / 5) * 2), 1, limit);
    g.strokeWidth = std::clamp(w - g.sizeWidth, 1, limit);
    return g;
}

WidgetBrushPreview::WidgetBrushPreview(QWidget* parent)
    : WidgetPanelFrame(QStringLiteral("WidgetBrushPreview"), parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize WidgetBrushPreview::sizeHint() const {
    return QSize(neet::ScaleUI(240), neet::ScaleUI(80));
}

QSize WidgetBrushPreview::minimumSizeHint() const {
    return QSize(neet::ScaleUI(50), neet::ScaleUI(40));
}

void WidgetBrushPreview::resizeEvent(QResizeEvent* event) {
    WidgetPanelFrame::resizeEvent(event);
    const int w = std::max(width(), 1);
    const int h = std::max(height(), 1);
    display.Resize(w, h);
    const TBrushPreviewGeometry g = brushPreviewGeometry(w, h);
    sizePicture.Resize(g.sizeWidth, h);
    strokePicture.Resize(g.strokeWidth, h);
    renderStrokeImage();
    renderSizeImage();
}

void WidgetBrushPreview::renderStrokeImage() {
    if (strokePicture.Width() < 1) return;
    if (heldStroke) {
        strokeWanted = true;
        neet::Fill(strokePicture, previewBackColor());
        return;
    }
    neet::RenderBrushPreview(*currentBrush(), strokePicture, 0);
}

void WidgetBrushPreview::setStrokeHeld(bool held) {
    heldStroke = held;
    // The flag is already cleared here, so the render below paints the stroke and does not mark it
    // as wanted again.
    if (held || !strokeWanted) return;
    strokeWanted = false;
    renderStrokeImage();
    renderSizeImage();
}

void WidgetBrushPreview::renderSizeImage() {
    // Screen images keep their pixels outside the plain block: HasPixels says nothing here.
    if (sizePicture.Width() < 1 || display.Width() < 1) return;
    neet::FillRect(sizePicture, 0, 0, sizePicture.Width(), sizePicture.Height(),
                   previewBackColor());
    neet::FillRect(display, 0, 0, display.Width(), display.Height(), kEmptyColor);
    const neet::CBrushInfo* b = currentBrush();
    // curR is a diameter: 20 at a zoom of 2 gives a radius of 20 image pixels. With no canvas or
    // view the disc is drawn unzoomed.
    double r = b->curR * 0.5;
    if (WidgetCanvas* c = canvas()) {
        if (neet::CMangaView* view = c->view()) r *= view->GetParam()->GetZoom();
    }
    drawDisc(sizePicture, r, previewDiscColor());
    // minR acts as a fraction of the full radius; at 0 there is no inner disc.
    const double inner = r * b->minR;
    if (inner > 0) drawDisc(sizePicture, inner, previewInnerColor());
    if (b->curR != b->R) {
        // The working size is not the stored one.
        QPainter painter(sizePicture.Image());
        painter.setPen(neet::IsDarkTheme() ? Qt::gray : Qt::black);
        painter.drawText(neet::ScaleUI(4), neet::ScaleUI(12), QStringLiteral("*"));
    }
    // Drawn after the discs, which may fill the whole picture and would cover the frame.
    neet::DrawRect32(sizePicture, 0, 0, sizePicture.Width(), sizePicture.Height(), 0x60000000u,
                     false);
    pasteRows(display, sizePicture, 0);
    pasteRows(display, strokePicture, sizePicture.Width());
    repaint();
}

void WidgetBrushPreview::updatePreview() {
    renderStrokeImage();
    renderSizeImage();
}

void WidgetBrushPreview::applyStoredSize() {
    neet::CBrushInfo* b = currentBrush();
    // Set before the control panel and the pictures are refreshed, since both renders below read
    // curR.
    b->curR = b->R;
    emit brushEdited();
    if (WidgetBrushControl* control = UIHub::instance()->brushControl) control->updateControl();
    renderStrokeImage();
    renderSizeImage();
}

void WidgetBrushPreview::mousePressEvent(QMouseEvent*) {
    applyStoredSize();
}

void WidgetBrushPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    display.DrawAtOrigin(&painter);
}
