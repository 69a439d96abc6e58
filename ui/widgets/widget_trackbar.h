// The trackbar widgets: levels with two or three knobs, a one-value bar, a bar on a breakpoint
// scale and a row of step cells. Each reports through plain callbacks without arguments, left
// null until its owner sets them.
#pragma once

#include <QWidget>

#include "ui/widgets/trackbar_model.h"

using TrackbarCallback = void (*)();

// The press, move and release callbacks every trackbar widget has, and the forwarding of the
// mouse to its model that each shares.
class TrackbarCallbacks {
public:
    void setPressCallback(TrackbarCallback fn) { onPress = fn; }
    void setReleaseCallback(TrackbarCallback fn) { onRelease = fn; }
    void setMoveCallback(TrackbarCallback fn) { onMove = fn; }

protected:
    static void call(TrackbarCallback fn) {
        if (fn) fn();
    }
    // Model press, drag or release, then a repaint, then the callback.
    template <class Model>
    void forwardPress(QWidget* widget, Model& model, const QPoint& at) {
        model.press(at.x(), at.y());
        widget->update();
        call(onPress);
    }
    template <class Model>
    void forwardMove(QWidget* widget, Model& model, const QPoint& at) {
        model.drag(at.x());
        widget->update();
        call(onMove);
    }
    template <class Model>
    void forwardRelease(QWidget* widget, Model& model) {
        model.release();
        widget->update();
        call(onRelease);
    }

    TrackbarCallback onPress = nullptr;
    TrackbarCallback onRelease = nullptr;
    TrackbarCallback onMove = nullptr;
};

// Input and output levels: knobs 0 and 255, or 0, 128 and 255 whose middle one follows the mean
// of the outer two while they are dragged.
class WidgetLevelTrackbar : public QWidget, public TrackbarCallbacks {
    Q_OBJECT

public:
    // kind 2 or 3: the number of knobs.
    explicit WidgetLevelTrackbar(int kind, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    TrackbarModel& model() { return bar; }
    int kind() const { return knobKind; }

private slots:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void followMiddle();

    TrackbarModel bar;
    int knobKind;
};

// One value 0..255 as a filled bar; the wheel reports up or down and leaves the value to the
// owner.
class WidgetTrackbarSimple : public QWidget, public TrackbarCallbacks {
    Q_OBJECT

public:
    explicit WidgetTrackbarSimple(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    TrackbarModel& model() { return bar; }
    void setWheelUpCallback(TrackbarCallback fn) { onWheelUp = fn; }
    void setWheelDownCallback(TrackbarCallback fn) { onWheelDown = fn; }

private slots:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    TrackbarModel bar;
    TrackbarCallback onWheelUp = nullptr;
    TrackbarCallback onWheelDown = nullptr;
};

// One value on a breakpoint scale.
class WidgetTrackbarSimple2 : public QWidget, public TrackbarCallbacks {
    Q_OBJECT

public:
    explicit WidgetTrackbarSimple2(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    TrackbarScaleModel& model() { return bar; }

private slots:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TrackbarScaleModel bar;
};

// An integer as a row of cells.
class WidgetTrackbarStep : public QWidget, public TrackbarCallbacks {
    Q_OBJECT

public:
    explicit WidgetTrackbarStep(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    TrackbarStepModel& model() { return bar; }

private slots:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TrackbarStepModel bar;
};
