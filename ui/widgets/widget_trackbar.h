// The trackbar widgets: levels with two or three knobs, a one-value bar, a bar on a breakpoint
// scale and a row of step cells. Each reports through plain callbacks without arguments, left
// null until its owner sets them.
#pragma once

#include <QMouseEvent>
#include <QWidget>

#include "ui/widgets/trackbar_model.h"

using TrackbarCallback = void (*)();

// A trackbar widget over its Model: the press, move and release callbacks every one has, and the
// mouse forwarded to the model, followed by a repaint and then the callback.
template <class Model>
class TrackbarWidget : public QWidget {
public:
    explicit TrackbarWidget(QWidget* parent) : QWidget(parent) {}

    Model& model() { return bar; }
    void setPressCallback(TrackbarCallback fn) { onPress = fn; }
    void setReleaseCallback(TrackbarCallback fn) { onRelease = fn; }
    void setMoveCallback(TrackbarCallback fn) { onMove = fn; }

protected:
    static void call(TrackbarCallback fn) {
        if (fn) fn();
    }
    void mousePressEvent(QMouseEvent* event) override {
        bar.press(event->pos().x(), event->pos().y());
        update();
        call(onPress);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        bar.drag(event->pos().x());
        update();
        call(onMove);
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        bar.release();
        update();
        call(onRelease);
    }

    Model bar;
    TrackbarCallback onPress = nullptr;
    TrackbarCallback onRelease = nullptr;
    TrackbarCallback onMove = nullptr;
};

// Input and output levels: knobs 0 and 255, or 0, 128 and 255 whose middle one follows the mean
// of the outer two while they are dragged.
class WidgetLevelTrackbar : public TrackbarWidget<TrackbarModel> {
    Q_OBJECT

public:
    // kind 2 or 3: the number of knobs.
    explicit WidgetLevelTrackbar(int kind, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    int kind() const { return knobKind; }

private slots:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void followMiddle();

    int knobKind;
};

// One value 0..255 as a filled bar; the wheel reports up or down and leaves the value to the
// owner.
class WidgetTrackbarSimple : public TrackbarWidget<TrackbarModel> {
    Q_OBJECT

public:
    explicit WidgetTrackbarSimple(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    void setWheelUpCallback(TrackbarCallback fn) { onWheelUp = fn; }
    void setWheelDownCallback(TrackbarCallback fn) { onWheelDown = fn; }

private slots:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    TrackbarCallback onWheelUp = nullptr;
    TrackbarCallback onWheelDown = nullptr;
};

// One value on a breakpoint scale.
class WidgetTrackbarSimple2 : public TrackbarWidget<TrackbarScaleModel> {
    Q_OBJECT

public:
    explicit WidgetTrackbarSimple2(QWidget* parent = nullptr);

    QSize sizeHint() const override;

private slots:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// An integer as a row of cells.
class WidgetTrackbarStep : public TrackbarWidget<TrackbarStepModel> {
    Q_OBJECT

public:
    explicit WidgetTrackbarStep(QWidget* parent = nullptr);

    QSize sizeHint() const override;

private slots:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
