/*
 * Turns mouse input into edits of a curve model and draws the result. The handlers change only the
 * model and request a repaint; paintEvent then renders the curves into an image and copies it to
 * the widget. Image and model are given the same size, at construction and on resize.
 */
#include "ui/widgets/widget_tone_curve.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include "base/system/ui_scale.h"

namespace {
constexpr int kToneCurveDesignSide = 256;
}

WidgetToneCurve::WidgetToneCurve(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMouseTracking(true);
    const QSize side = sizeHint();
    setFixedSize(side);
    image.Resize(side.width(), side.height());
    curves.setSize(side.width(), side.height());
}

QSize WidgetToneCurve::sizeHint() const {
    return QSize(neet::ScaleUI(kToneCurveDesignSide), neet::ScaleUI(kToneCurveDesignSide));
}

void WidgetToneCurve::paintEvent(QPaintEvent*) {
    curves.paintCurves(image);
    QPainter painter(this);
    image.DrawAtOrigin(&painter);
}

void WidgetToneCurve::mousePressEvent(QMouseEvent* event) {
    // Any button other than the right one, the middle one included, counts as the left.
    const int button = event->button() == Qt::RightButton ? ToneCurveModel::kRightButton
                                                          : ToneCurveModel::kLeftButton;
    curves.press(event->x(), event->y(), button);
    update();
}

void WidgetToneCurve::mouseMoveEvent(QMouseEvent* event) {
    curves.move(event->x(), event->y());
    update();
    const int c = curves.channel();
    // Control points are tested first, so they win the cursor where both tests would succeed.
    // Mouse tracking keeps this running with no button held.
    if (curves.hitControlPoint(c, event->x(), event->y()))
        setCursor(Qt::SizeAllCursor);
    else if (curves.hitPoint(c, event->x(), event->y()))
        setCursor(Qt::CrossCursor);
    else
        setCursor(Qt::ArrowCursor);
}

void WidgetToneCurve::mouseReleaseEvent(QMouseEvent*) {
    curves.release();
    update();
    if (onRelease) onRelease();
}

void WidgetToneCurve::resizeEvent(QResizeEvent* event) {
    image.Resize(event->size().width(), event->size().height());
    curves.setSize(event->size().width(), event->size().height());
}
