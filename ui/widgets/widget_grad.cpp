/*
 * Stores the gradient settings it is given and renders them afresh on every paint into a temporary
 * image, which is then framed. setGradient only schedules that paint, and a left press emits
 * clicked().
 */
#include "ui/widgets/widget_grad.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "base/system/ui_scale.h"
#include "image/plain/gradient_draw.h"
#include "image/plain/image.h"

namespace {

constexpr int kHintWidth = 80;
constexpr int kHintHeight = 16;

}  // namespace

WidgetGrad::WidgetGrad(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void WidgetGrad::setGradient(unsigned fore, unsigned back, int mode, int type, int spread,
                             const neet::CGradient& gradient) {
    foreColor = fore;
    backColor = back;
    colorMode = mode;
    shapeType = type;
    spreadMode = spread;
    custom = gradient;
    update();
}

QSize WidgetGrad::sizeHint() const {
    return QSize(neet::ScaleUI(kHintWidth), neet::ScaleUI(kHintHeight));
}

void WidgetGrad::paintEvent(QPaintEvent*) {
    // drawRect's outline reaches one pixel past the rectangle's width and height, so an 80 by 16
    // widget uses a 79 by 15 box to keep the frame inside.
    const QRect box = rect().adjusted(0, 0, -1, -1);
    // The QImage below wraps these pixels without copying them, so this image must outlive the
    // drawing.
    neet::CImage32 image(box.width(), box.height());
    if (!image.HasPixels()) return;
    neet::DrawGradientPreview(image, colorMode, shapeType, spreadMode, foreColor, backColor, custom,
                              table32, table64);
    // 0xAARRGGBB words are the bytes Qt's ARGB32 format reads.
    const QImage view(image.Pixels(), image.Width(), image.Height(), image.BytesPerRow(),
                      QImage::Format_ARGB32);
    QPainter painter(this);
    painter.drawImage(box.topLeft(), view);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(box);
}

void WidgetGrad::mousePressEvent(QMouseEvent* event) {
    // Reported on the press, without waiting for the release.
    if (event->button() == Qt::LeftButton) emit clicked();
    QWidget::mousePressEvent(event);
}
