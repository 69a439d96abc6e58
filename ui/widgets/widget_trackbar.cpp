/*
 * Implements four bars whose models hold the value and do the drawing, while the widgets supply
 * sizes, forward events and run callbacks. The base template handles press, move and release; only
 * the level bar replaces press and move, to keep its middle knob in step. The level bar lays out
 * its model once in its constructor, the others on each resize.
 */
#include "ui/widgets/widget_trackbar.h"

#include <QPainter>
#include <QWheelEvent>

#include "base/system/ui_scale.h"

// --- WidgetLevelTrackbar ------------------------------------------------------------------------

WidgetLevelTrackbar::WidgetLevelTrackbar(int kind, QWidget* parent)
    : TrackbarWidget(parent), knobKind(kind == 3 ? 3 : 2) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // There is no resizeEvent here to lay the bar out again, so these measures must match
    // sizeHint.
    bar.layout(0, 0, neet::ScaleUI(200), neet::ScaleUI(20));
    bar.setRange(0, 255, 255);
    bar.addKnob(0);
    // Any kind but 3 was stored as 2, so kind 7 gives just 0 and 255. The order of adding matters:
    // followMiddle takes index 1 as the middle knob.
    if (knobKind == 3) bar.addKnob(128);
    bar.addKnob(255);
}

QSize WidgetLevelTrackbar::sizeHint() const {
    return QSize(neet::ScaleUI(200), neet::ScaleUI(20));
}

// Does nothing while the middle knob itself is dragged, so the user can place it freely; dragging
// an outer knob afterwards moves it again.
void WidgetLevelTrackbar::followMiddle() {
    if (knobKind == 3 && bar.isDragging() && bar.activeKnob() != 1) bar.setMidKnob(1);
}

void WidgetLevelTrackbar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    bar.drawTo(&painter, neet::GetUIScale());
}

void WidgetLevelTrackbar::mousePressEvent(QMouseEvent* event) {
    bar.press(event->pos().x(), event->pos().y());
    // Must come after the press, which settles the drag state and active knob it reads, and before
    // the callback, so that the owner finds the middle knob already adjusted.
    followMiddle();
    update();
    call(onPress);
}

void WidgetLevelTrackbar::mouseMoveEvent(QMouseEvent* event) {
    // Moves outside a drag cause no repaint and no callback, unlike in the base class.
    if (!bar.isDragging()) return;
    bar.drag(event->pos().x());
    followMiddle();
    update();
    call(onMove);
}

// --- WidgetTrackbarSimple -----------------------------------------------------------------------

WidgetTrackbarSimple::WidgetTrackbarSimple(QWidget* parent) : TrackbarWidget(parent) {
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    bar.setRange(0, 255, 255);
    bar.addKnob(255);
}

QSize WidgetTrackbarSimple::sizeHint() const {
    return QSize(neet::ScaleUI(1), neet::ScaleUI(16));
}

void WidgetTrackbarSimple::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    bar.drawTo(&painter, neet::GetUIScale());
}

void WidgetTrackbarSimple::resizeEvent(QResizeEvent*) {
    bar.layout(0, 0, width(), height());
}

void WidgetTrackbarSimple::wheelEvent(QWheelEvent* event) {
    // One report per event, however far the wheel turned.
    const int dy = event->angleDelta().y();
    // A purely horizontal turn has a dy of 0 and reports nothing.
    if (dy > 0)
        call(onWheelUp);
    else if (dy < 0)
        call(onWheelDown);
}

// --- WidgetTrackbarSimple2 ----------------------------------------------------------------------

WidgetTrackbarSimple2::WidgetTrackbarSimple2(QWidget* parent) : TrackbarWidget(parent) {
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
}

QSize WidgetTrackbarSimple2::sizeHint() const {
    return QSize(neet::ScaleUI(1), neet::ScaleUI(16));
}

void WidgetTrackbarSimple2::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    bar.drawTo(&painter);
}

void WidgetTrackbarSimple2::resizeEvent(QResizeEvent*) {
    bar.layout(0, 0, width(), height());
    // Runs after layout so that it works with the new bounds.
    bar.reposition();
}

// --- WidgetTrackbarStep -------------------------------------------------------------------------

WidgetTrackbarStep::WidgetTrackbarStep(QWidget* parent) : TrackbarWidget(parent) {
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
}

QSize WidgetTrackbarStep::sizeHint() const {
    return QSize(neet::ScaleUI(1), neet::ScaleUI(16));
}

void WidgetTrackbarStep::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    bar.drawTo(&painter);
}

void WidgetTrackbarStep::resizeEvent(QResizeEvent*) {
    bar.layout(0, 0, width(), height());
}
