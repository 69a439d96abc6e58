// Touch input of the canvas widget: every touch point becomes a pointer event of its own contact,
// so the canvas tells one finger from two and three (pan, pinch, undo and redo taps).
#include <QTouchEvent>

#include "canvas/input/canvas.h"
#include "canvas/input/canvas_thread.h"
#include "canvas/input/pointer_event.h"
#include "ui/canvas/widget_canvas.h"

bool WidgetCanvas::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            touchInput(static_cast<QTouchEvent*>(event));
            return true;
        default:
            return QWidget::event(event);
    }
}

void WidgetCanvas::touchInput(QTouchEvent* event) {
    event->accept();
    if (!isValid()) return;
    // A cancelled sequence lifts every finger where it is.
    const bool cancel = event->type() == QEvent::TouchCancel;
    for (const QTouchEvent::TouchPoint& point : event->touchPoints()) {
        const QPointF at = point.pos();
        const Qt::TouchPointState state = point.state();
        if (cancel || state == Qt::TouchPointReleased) {
            pointerRelease(pointerEvent(neet::TPointerEvent::kRelease, at.x(), at.y(),
                                        neet::TPenInput(1.0), point.id(), kKindTouch));
        } else if (state == Qt::TouchPointPressed) {
            pointerPress(pointerEvent(neet::TPointerEvent::kPress, at.x(), at.y(),
                                      neet::TPenInput(1.0), point.id(), kKindTouch));
        } else if (state == Qt::TouchPointMoved) {
            pointerMove(pointerEvent(neet::TPointerEvent::kMove, at.x(), at.y(),
                                     neet::TPenInput(1.0), point.id(), kKindTouch));
        }
    }
}

void WidgetCanvas::resetContacts() {
    // The canvas thread owns the contacts while it replays events.
    if (!isValid() || thread->HasPending()) return;
    keshel->ResetContacts();
}
