// The pressure curve widget (one gamma shown as y = x^g and set from a click's position) and the
// brush editor's pressure page that holds it.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>

#include "image/qt/screen_image.h"

class WidgetBrushGamma : public QWidget {
    Q_OBJECT

public:
    using TCallback = void (*)();
    static constexpr double kMinGamma = 0.2;
    static constexpr double kMaxGamma = 4.0;
    // A release this soon after a double click belongs to it and is ignored.
    static constexpr int64_t kDoubleClickReleaseMs = 500;

    explicit WidgetBrushGamma(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    void set(TCallback callback) { onRelease = callback; }
    double value() const { return gamma; }
    void setValue(double g) { gamma = g; }
    void render();
    // The text the curve shows for g: two decimals, and the word for a hard or soft curve.
    static QString labelFor(double g);
    // The gamma at x on an image w wide: 0.2 at the left, 1 in the middle, 4 at the right; held
    // to that range whatever the width's parity.
    static double gammaAt(int x, int w);
    QString labelText() const { return label; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void setFromX(int x);

    double gamma = 1.0;
    neet::CImageView image;
    int64_t lastDoubleClick = 0;
    bool doubleClicked = false;
    TCallback onRelease = nullptr;
    QString label;
};

class WidgetBrushEditPressure : public QWidget {
    Q_OBJECT

public:
    explicit WidgetBrushEditPressure(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    WidgetBrushGamma* gamma() const { return curve; }

private:
    WidgetBrushGamma* curve = nullptr;
};
