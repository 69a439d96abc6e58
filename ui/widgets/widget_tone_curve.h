// The tone-curve dialog's graph: a square widget that shows the four curves of its model, passes
// the mouse on to the model's edit rules with the cursor telling what a press would do, and asks
// for the canvas preview when the button is released.
#pragma once

#include <QWidget>
#include <functional>

#include "image/qt/screen_image.h"
#include "ui/widgets/tone_curve_model.h"

class WidgetToneCurve : public QWidget {
    Q_OBJECT

public:
    explicit WidgetToneCurve(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    ToneCurveModel& model() { return curves; }
    const neet::CImageView& view() const { return image; }
    // Called after every button release; none set does nothing.
    std::function<void()> onRelease;

public slots:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    neet::CImageView image;
    ToneCurveModel curves;
};
