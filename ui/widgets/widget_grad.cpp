#include "ui/widgets/widget_grad.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include "base/system/ui_scale.h"

namespace {

constexpr int kHintWidth = 80;
constexpr int kHintHeight = 16;
// The colour modes of the type box.
constexpr int kForeToBack = 0;
constexpr int kForeOnly = 1;
constexpr int kClearToFore = 2;

QColor opaque(unsigned argb) {
    return QColor::fromRgb(argb | 0xFF000000u);
}

}  // namespace

WidgetGrad::WidgetGrad(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void WidgetGrad::setColors(unsigned fore, unsigned back, int mode) {
    foreColor = fore;
    backColor = back;
    colorMode = mode;
    update();
}

QSize WidgetGrad::sizeHint() const {
    return QSize(neet::ScaleUI(kHintWidth), neet::ScaleUI(kHintHeight));
}

void WidgetGrad::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect box = rect().adjusted(0, 0, -1, -1);
    QLinearGradient ramp(box.topLeft(), box.topRight());
    QColor clear = opaque(foreColor);
    clear.setAlpha(0);
    switch (colorMode) {
        case kForeToBack:
            ramp.setColorAt(0, opaque(foreColor));
            ramp.setColorAt(1, opaque(backColor));
            break;
        case kForeOnly:
            ramp.setColorAt(0, opaque(foreColor));
            ramp.setColorAt(1, clear);
            break;
        case kClearToFore:
            ramp.setColorAt(0, clear);
            ramp.setColorAt(1, opaque(foreColor));
            break;
        default:
            // The custom gradient belongs to the gradient editor; the strip shows its end colours.
            ramp.setColorAt(0, opaque(backColor));
            ramp.setColorAt(1, opaque(foreColor));
            break;
    }
    painter.fillRect(box, Qt::white);
    painter.fillRect(box, ramp);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(box);
}

void WidgetGrad::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit clicked();
    QWidget::mousePressEvent(event);
}
