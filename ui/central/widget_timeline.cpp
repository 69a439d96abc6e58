/*
 * Paints the strip from an off-screen image that is redrawn on resize, not on each paint. A resize
 * places the scroll bars, resizes the image to the widget and fills it again; paintEvent then
 * copies it to the screen.
 */
#include "ui/central/widget_timeline.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include "base/system/ui_scale.h"
#include "image/plain/image_ops.h"
#include "image/qt/screen_image.h"

namespace {

constexpr uint32_t kBackground = 0xff404040;
constexpr uint32_t kFirstRow = 0xffe0e0e0;
constexpr uint32_t kOtherRows = 0xff808080;

}  // namespace

WidgetTimeline::WidgetTimeline(QWidget* parent)
    : QWidget(parent),
      image(std::make_unique<neet::CImageView>()),
      hbar(new QScrollBar(Qt::Horizontal, this)),
      vbar(new QScrollBar(Qt::Vertical, this)) {
    hbar->setFocusPolicy(Qt::NoFocus);
    vbar->setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Defined here because the header merely forward-declares CImageView, and unique_ptr needs the
// complete type to delete it.
WidgetTimeline::~WidgetTimeline() = default;

QSize WidgetTimeline::sizeHint() const {
    return QSize(0, neet::ScaleUI(200));
}

void WidgetTimeline::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    const int s = neet::ScaleUI(20);
    // Each bar stops s pixels short of the corner where they would overlap.
    hbar->setGeometry(0, h - s, w, s);
    vbar->setGeometry(w - s, 0, s, h - s);
    // A widget squeezed to nothing keeps its last picture: an image cannot be 0 pixels wide.
    if (!image->Resize(w, h)) return;
    redraw();
}

void WidgetTimeline::redraw() {
    const int w = image->Width();
    const int h = image->Height();
    neet::FillRect(*image, 0, 0, w, h, kBackground);
    const int r = neet::ScaleUI(30);
    // The first 5 r columns stay free for the row headers.
    for (int i = 0; i < kRows; ++i) {
        // With r = 30 the rows start at x = 151 and at y = 1, 31, 61 and so on, each 28 high,
        // which leaves 2 background pixels between neighbours.
        neet::FillRect(*image, 5 * r + 1, r * i + 1, w - 2, r - 2, i == 0 ? kFirstRow : kOtherRows);
    }
}

void WidgetTimeline::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    image->DrawAtOrigin(&painter);
}
