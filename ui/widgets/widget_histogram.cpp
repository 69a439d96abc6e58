/*
 * Counts the levels of a document's current layer and shows them as bars. The work runs in
 * separate steps: computeLevelHistogram fills the record and the layer kind, paintHistogram draws
 * them into the image, and the paint event only copies that image to the screen. The layer kind
 * links the steps, as it decides which of the counts are drawn. Mouse events are passed on to
 * plain function pointers.
 */
#include "ui/widgets/widget_histogram.h"

#include <QPainter>
#include <QResizeEvent>

#include "base/system/ui_scale.h"
#include "base/system/wait_cursor.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/plain/histogram.h"
#include "image/tiles/tile_image.h"

// The counting functions receive bare data() pointers, so each vector must have its full length
// from the start.
THistogramRecord::THistogramRecord()
    : value(neet::kHistogramBins),
      red(neet::kHistogramBins),
      green(neet::kHistogramBins),
      blue(neet::kHistogramBins) {}

void THistogramRecord::Clear() {
    // assign() also restores the length, should a caller with access to the record have changed
    // it.
    for (std::vector<uint64_t>* h : {&value, &red, &green, &blue})
        h->assign(neet::kHistogramBins, 0);
}

int ComputeLevelHistogram(neet::CMangaEngine* document, THistogramRecord& out) {
    out.Clear();
    neet::CMangaLayer* layer = document ? document->GetLayers()->GetCurrentItem() : nullptr;
    if (!layer) return -1;
    const int kind = layer->GetKind();
    switch (kind) {
        case neet::kLayerFolder: {
            neet::CImageTile<neet::CImage32, 128> drawn;
            // A failed rendering leaves the counts at zero, yet the folder kind is still returned.
            if (!document->RenderLayerToTiledImage(nullptr, &drawn, layer)) break;
            neet::CountChannels32(out.red.data(), out.green.data(), out.blue.data(), drawn);
            neet::CountValues32(out.value.data(), drawn);
            break;
        }
        case neet::kLayer64bpp:
            neet::CountChannels64(out.red.data(), out.green.data(), out.blue.data(),
                                  layer->GetImage64());
            neet::CountValues64(out.value.data(), layer->GetImage64());
            break;
        case neet::kLayer32bpp:
            neet::CountChannels32(out.red.data(), out.green.data(), out.blue.data(),
                                  layer->GetImage32());
            neet::CountValues32(out.value.data(), layer->GetImage32());
            break;
        case neet::kLayer8bpp:
            // Only the value counts are filled here; red, green and blue stay at the zeros set by
            // Clear().
            neet::CountValues8(out.value.data(), layer->GetImage8());
            break;
        default:
            break;
    }
    return kind;
}

WidgetHistogram::WidgetHistogram(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
}

// Updates only the numbers; paintHistogram must follow before the image shows them.
void WidgetHistogram::computeLevelHistogram(neet::CMangaEngine* document) {
    neet::CWaitCursorScope wait;
    kind = ComputeLevelHistogram(document, record);
}

void WidgetHistogram::paintHistogram(int low, int high) {
    // The kind picks the same counts that ComputeLevelHistogram filled for it. Any other kind,
    // including -1, leaves the image as it was.
    switch (kind) {
        case neet::kLayerFolder:
        case neet::kLayer32bpp:
        case neet::kLayer64bpp:
            neet::DrawHistogramRGB(record.red.data(), record.green.data(), record.blue.data(),
                                   image, 1.0, low, high);
            break;
        case neet::kLayer8bpp:
            neet::DrawHistogram(record.value.data(), image, 1.0, 0xFFA0A0A0u,
                                neet::IsDarkTheme() ? 0xFF404040u : 0xFFFFFFFFu, low, high);
            break;
        default:
            break;
    }
}

QSize WidgetHistogram::sizeHint() const {
    // The width is only a token minimum, since the MinimumExpanding policy takes whatever width
    // the layout can spare; the height is fixed.
    return QSize(neet::ScaleUI(1), neet::ScaleUI(120));
}

void WidgetHistogram::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    image.DrawAtOrigin(&painter);
}

void WidgetHistogram::resizeEvent(QResizeEvent* event) {
    image.Resize(event->size().width(), event->size().height());
}

void WidgetHistogram::mouseMoveEvent(QMouseEvent*) {
    // repaint() paints at once, before the callback, so a callback that redraws the image has to
    // request another paint.
    repaint();
    if (onMove) onMove();
}

void WidgetHistogram::mousePressEvent(QMouseEvent*) {
    repaint();
    if (onPress) onPress();
}

void WidgetHistogram::mouseReleaseEvent(QMouseEvent*) {
    repaint();
    if (onRelease) onRelease();
}
