// The navigator panel: the whole active document as a small picture with the visible part framed,
// a tool bar of view commands, and zoom and rotation sliders. It keeps no document state: every
// action asks the canvas host for the active canvas again and does nothing while that canvas's
// thread still holds queued strokes, so a view change never overtakes them.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>

#include "base/numeric/slider_scale.h"
#include "canvas/view/navigator.h"
#include "ui/panels/widget_panel_frame.h"

class QAction;
class QLabel;
class QSlider;
class QToolBar;
class WidgetCanvas;

// The active canvas of the window; the same only while its thread holds no queued strokes.
WidgetCanvas* naviActiveCanvas();
WidgetCanvas* naviFreeCanvas();

// Slider positions 0..100 and view zooms of the zoom bar's breakpoint table.
int naviZoomToPosition(double zoom);
double naviPositionToZoom(int position);
// "100 %": the integer part of zoom x 100.
QString naviZoomLabel(double zoom);
// The degrees right-aligned in four characters, a space and the unit: "  45 Degree".
QString naviAngleLabel(int degrees);

// The seven view commands.
class WidgetNaviPanel : public QWidget {
    Q_OBJECT

public:
    enum ActionIndex : int {
        kZoomIn,
        kZoomOut,
        kFit,
        kRotateLeft,
        kClearRotation,
        kRotateRight,
        kFlip,
        kActionCount
    };

    explicit WidgetNaviPanel(QWidget* parent = nullptr);
    QAction* action(int index) const { return actions[index]; }

public slots:
    void onZoomIn();
    void onZoomOut();
    void onZoomInit();
    void onLeft();
    void onNorot();
    void onRight();
    void onFlip();
    void updatePanel();

private:
    QToolBar* bar = nullptr;
    QAction* actions[kActionCount] = {};
};

// The picture: a left drag centres the canvas on the point under the pointer, a right or middle
// drag zooms it, the wheel steps the zoom.
class WidgetNaviMain : public QWidget {
    Q_OBJECT

public:
    explicit WidgetNaviMain(QWidget* parent = nullptr);

    // Resizes the picture to the widget and redraws it when the size, the canvas, the scale or
    // the history changed, or always when forced; then repaints at once.
    void updatePicture(bool force);
    // The slow redraw from the document after it rested: skipped while the document is busy or a
    // transform is under way, and when the tile cache saw no change since the last redraw. The
    // milliseconds it took; -1 when skipped.
    int64_t drawMipmap();
    neet::CMangaNavigator& navigator() { return navi; }
    int dragKind() const { return drag; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    neet::CMangaNavigator navi;
    int drag = 0;
};

// A slider in a tool bar with its label, applied on every slider move and release and, for
// changes that send no move (keys, page clicks), by a 100 ms poll once 300 ms passed since the
// last apply.
class WidgetNaviBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPollMs = 100;
    static constexpr int kApplyGapMs = 300;

    QSlider* slider() const { return bar; }
    QLabel* label() const { return text; }
    int pollTimer() const { return timerId; }
    int lastApplied() const { return applied; }
    virtual void updateFromView() = 0;

public slots:
    void onSlider(int value);
    void onSlider2();
    void timerEvent(QTimerEvent* event) override;

protected:
    WidgetNaviBar(int minimum, int maximum, QWidget* parent);
    ~WidgetNaviBar() override;
    // Sets the active canvas's view from the value; the caller checked the canvas may change.
    virtual void apply(WidgetCanvas& canvas, int value) = 0;
    void showValue(bool enabled, int value, const QString& caption);

    int applied = 0;

private:
    void applyValue(int value);

    QSlider* bar = nullptr;
    QLabel* text = nullptr;
    int timerId = 0;
    int64_t appliedAt = 0;
};

class WidgetNaviZoom : public WidgetNaviBar {
    Q_OBJECT

public:
    explicit WidgetNaviZoom(QWidget* parent = nullptr);
    void updateFromView() override;

protected:
    void apply(WidgetCanvas& canvas, int value) override;
};

class WidgetNaviRot : public WidgetNaviBar {
    Q_OBJECT

public:
    explicit WidgetNaviRot(QWidget* parent = nullptr);
    void updateFromView() override;

protected:
    void apply(WidgetCanvas& canvas, int value) override;
};

// The dock's content: the tool bar, the two bars (shown while the pointer is over the panel, the
// rotation bar always with "env/showNaviRot") and the picture.
class WidgetNavi : public WidgetPanelFrame {
    Q_OBJECT

public:
    explicit WidgetNavi(QWidget* parent = nullptr);
    QSize sizeHint() const override;

    WidgetNaviPanel* panel() const { return tools; }
    WidgetNaviMain* picture() const { return main; }
    WidgetNaviZoom* zoomBar() const { return zoom; }
    WidgetNaviRot* rotationBar() const { return rotation; }

    void updateAll();
    // "env/showNaviRot": the rotation bar stays shown; leaving the panel hides no bar.
    void syncRotationBar(bool alwaysShown);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    WidgetNaviPanel* tools = nullptr;
    WidgetNaviMain* main = nullptr;
    WidgetNaviZoom* zoom = nullptr;
    WidgetNaviRot* rotation = nullptr;
    bool keepRotation = false;
};
