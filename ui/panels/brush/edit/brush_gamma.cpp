/*
 * Draws one gamma as the curve y = x^g and lets the mouse choose it by horizontal position.
 * Pointer events turn x into a gamma through gammaAt, redraw the stored image and repaint;
 * paintEvent only copies that image. A gamma stored with setValue therefore shows only after
 * render() has run. The pressure page just places the curve widget.
 */
#include "ui/panels/brush/edit/brush_gamma.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "base/system/clock.h"
#include "base/system/ui_scale.h"
#include "image/raster/line.h"
#include "text/messages/env_text.h"

WidgetBrushGamma::WidgetBrushGamma(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    image.Resize(std::max(1, neet::ScaleUI(140)), std::max(1, neet::ScaleUI(140)));
    render();
}

QSize WidgetBrushGamma::sizeHint() const {
    return QSize(neet::ScaleUI(140), neet::ScaleUI(140));
}

double WidgetBrushGamma::gammaAt(int x, int w) {
    // With w = 140 the middle c is 70: x = 35 gives 0.2 + 0.4 = 0.6 and x = 105 gives 1 + 1.5 =
    // 2.5. A width of 0 or 1 has no middle to divide by and yields 1.
    const int c = w / 2;
    if (c <= 0) return 1.0;
    // A drag can leave the widget, so x may be negative or past the width.
    x = std::clamp(x, 0, w);
    const double g = x <= c ? 0.2 + 0.8 * x / c : 1.0 + 3.0 * (x - c) / c;
    // An odd width runs x one pixel past 2c: the curve would pass 4, which brush files refuse.
    return std::clamp(g, kMinGamma, kMaxGamma);
}

QString WidgetBrushGamma::labelFor(double g) {
    QString text = QString::number(g, 'f', 2);
    if (g > 1.2) text += " (" + uiTextEnv(62) + ")";
    if (g < 0.8) text += " (" + uiTextEnv(63) + ")";
    return text;
}

void WidgetBrushGamma::render() {
    const int w = image.Width();
    const int h = image.Height();
    if (w <= 0 || h <= 0) return;
    QImage* q = image.Image();
    q->fill(0xffffffffu);
    neet::DrawLineClipped32(image, 0, h / 2, w, h / 2, 0xff000000u, 32);
    neet::DrawLineClipped32(image, w / 2, 0, w / 2, h, 0xff000000u, 32);
    auto put = [&](int x, int y) {
        if (x >= 0 && x < w && y >= 0 && y < h) *image.PixelPtr(x, y) = 0xff000000u;
    };
    int previous = 0;
    for (int i = 0; i < w; ++i) {
        double b = double(i) / w;
        if (gamma != 1.0) b = std::pow(b, gamma);
        const int d = int(std::floor(h * b + 0.5));
        if (d == previous) {
            put(i, h - d - 1);
        } else if (d > previous) {
            // Fills the heights from previous + 1 up to d, so a steep part stays unbroken: from 2
            // to 5 it sets heights 3, 4 and 5, that is rows h - 4 to h - 6.
            for (int k = 0; k < d - previous; ++k) put(i, h - previous - 2 - k);
        }
        previous = d;
    }
    label = labelFor(gamma);
    QPainter painter(q);
    QFont font = painter.font();
    font.setPixelSize(neet::ScaleUI(10));
    painter.setFont(font);
    painter.setPen(QColor(32, 32, 32));
    painter.drawText(QPoint(neet::ScaleUI(5), neet::ScaleUI(15)), label);
}

void WidgetBrushGamma::setFromX(int x) {
    gamma = gammaAt(x, image.Width());
    render();
    repaint();
}

void WidgetBrushGamma::resizeEvent(QResizeEvent*) {
    image.Resize(std::max(1, width()), std::max(1, height()));
    render();
}

void WidgetBrushGamma::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    image.DrawAtOrigin(&painter);
}

void WidgetBrushGamma::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) setFromX(event->x());
}

void WidgetBrushGamma::mouseMoveEvent(QMouseEvent* event) {
    // Mouse tracking delivers moves with no button held too; the test lets through only a drag
    // with the left button alone.
    if (event->buttons() == Qt::LeftButton) setFromX(event->x());
}

void WidgetBrushGamma::mouseDoubleClickEvent(QMouseEvent*) {
    gamma = 1.0;
    render();
    repaint();
    lastDoubleClick = neet::GetTimeMs();
    doubleClicked = true;
}

void WidgetBrushGamma::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Qt sends one more release after a double click; taking its x would overwrite the gamma
        // of 1 just set.
        if (doubleClicked && neet::GetTimeMs() - lastDoubleClick < kDoubleClickReleaseMs) return;
        setFromX(event->x());
    }
    if (onRelease) onRelease();
}

WidgetBrushEditPressure::WidgetBrushEditPressure(QWidget* parent) : QWidget(parent) {
    setContentsMargins(4, 4, 4, 4);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    curve = new WidgetBrushGamma(this);
    layout->addWidget(curve);
    layout->addStretch();
}

QSize WidgetBrushEditPressure::sizeHint() const {
    return QSize(neet::ScaleUI(350), neet::ScaleUI(50));
}
