// Pen input from Qt's tablet events: each event is taken whole and becomes one pointer event,
// its pressure deciding press, move and release (or, where the settings leave the pen to the
// mouse rules, Qt's own press and release); the raw samples of the last stroke, a double tap,
// and the pen's proximity.
#include <QApplication>
#include <QTabletEvent>
#include <cmath>

#include "base/system/clock.h"
#include "base/system/ui_scale.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/controller.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/input/canvas_thread.h"
#include "engine/document/app_settings.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/canvas/widget_canvas_internal.h"

namespace {

QString Num(double v) {
    return QString::number(v, 'g', 6);
}

}  // namespace

void WidgetCanvas::tabletEvent(QTabletEvent* event) {
    // Accepted, Qt makes no mouse event of the sample: it reaches the tool once, from here.
    event->accept();
    const neet::CMangaSettings* settings = core->GetSettings();
    if (!isValid() || !settings) return;
    const QEvent::Type type = event->type();
    const bool edge = type == QEvent::TabletPress || type == QEvent::TabletRelease;
    if (type != QEvent::TabletMove && !edge) return;
    if (!settings->IsQtTabletMode()) {
        penAsMouse(event);
        return;
    }
    const bool eraser = event->pointerType() == QTabletEvent::Eraser;
    host().onPenTail(eraser);
    neet::CMangaTabletState* pen = core->GetTabletState();
    // A sample proves the pen near, also where the driver reports no proximity.
    pen->tabletSeen = true;
    pen->inProximity = true;
    neet::TPenInput sample;
    neet::TiltToAzimuthAltitude(event->xTilt(), event->yTilt(), sample.azimuth, sample.altitude);
    if (rightDrag) sample.altitude = -1.0;
    pen->altitude = sample.altitude;
    pen->azimuth = sample.azimuth;
    if (host().brushCoord() != 0) {
        penAsMouse(event);
        return;
    }
    // Qt's press and release mark the contact, not a reading: the pressure decides the stroke.
    sample.pressure = edge ? 0.0 : event->pressure();
    neet::TPointerEvent e = pointerEvent(neet::TPointerEvent::kMove, event->posF().x(),
                                         event->posF().y(), sample, -1, kKindLeft);
    e.device = eraser ? neet::kDeviceEraser : neet::kDevicePen;
    e.tiltX = event->xTilt();
    e.tiltY = event->yTilt();
    e.rotation = event->rotation();
    e.modifiers = WidgetCanvasModifiers(event->modifiers());
    e.buttons = WidgetCanvasButtons(event->buttons());
    rawSamples.push_back(neet::TPenEvent(e.viewX, e.viewY, e.pen, e.time));
    penToStroke(e, kKindLeft);
    static int counter = 0;
    const QString text = QStringLiteral("[x] ") + Num(e.viewX) + " [y] " + Num(e.viewY) + " [p] " +
                         Num(e.pen.pressure) + " [alt] " + Num(e.pen.altitude) + " [azi] " +
                         Num(e.pen.azimuth);
    host().debugStatus(6,
                       QStringLiteral("tabletEvent: [") + QString::number(counter++) + "] " + text);
    host().pointerLog(QStringLiteral("tabletEvent: ") + text);
}

void WidgetCanvas::penAsMouse(QTabletEvent* event) {
    if (host().isPointerPen()) return;
    int type = neet::TPointerEvent::kMove;
    int kind = kKindLeft;
    if (event->type() == QEvent::TabletPress) type = neet::TPointerEvent::kPress;
    if (event->type() == QEvent::TabletRelease) type = neet::TPointerEvent::kRelease;
    if (type != neet::TPointerEvent::kMove) kind = buttonKind(event->button());
    // In Qt's tablet mode the pressure still counts, a press starting from none.
    const neet::CMangaSettings* settings = core->GetSettings();
    double pressure = 1.0;
    if (settings->IsQtTabletMode())
        pressure = type == neet::TPointerEvent::kMove ? event->pressure() : 0.0;
    neet::TPenInput sample(pressure);
    if (settings->IsQtTabletMode()) {
        const neet::CMangaTabletState* pen = core->GetTabletState();
        sample.altitude = pen->altitude;
        sample.azimuth = pen->azimuth;
    }
    neet::TPointerEvent e =
        pointerEvent(type, event->posF().x(), event->posF().y(), sample, -1, kind);
    e.device =
        event->pointerType() == QTabletEvent::Eraser ? neet::kDeviceEraser : neet::kDevicePen;
    e.tiltX = event->xTilt();
    e.tiltY = event->yTilt();
    e.rotation = event->rotation();
    e.modifiers = WidgetCanvasModifiers(event->modifiers());
    e.buttons = WidgetCanvasButtons(event->buttons());
    if (type == neet::TPointerEvent::kPress) {
        rawSamples.clear();
        historyAtPress = WidgetCanvasHistoryMark(keshel.get());
        pointerPress(e);
    } else if (type == neet::TPointerEvent::kRelease) {
        pointerRelease(e);
    } else {
        moved = true;
        pointerMove(e);
    }
}

void WidgetCanvas::tabletToStroke(const neet::TPenEvent& event, int id, int kind) {
    if (!isValid()) return;
    penToStroke(pointerEvent(neet::TPointerEvent::kMove, event.x, event.y, event.pen, id, kind),
                kind);
}

void WidgetCanvas::penToStroke(neet::TPointerEvent e, int kind) {
    const neet::CBrushManager* options = core->GetBrushManager();
    const int transition = penTransition(penDown, e.pen.pressure);
    if (options && !options->usePressure) e.pen.pressure = 1.0;
    e.type = kind;
    switch (transition) {
        case 0: {
            e.pen.pressure = 0.0;
            historyAtPress = WidgetCanvasHistoryMark(keshel.get());
            // A second touch soon and near acts as the mouse's double click: the polygon tools
            // finish their shape, and the press goes on only when nothing took it.
            const bool second =
                penPressed && e.time >= lastPenPressTime &&
                e.time - lastPenPressTime <= uint64_t(QApplication::doubleClickInterval()) &&
                std::hypot(e.viewX - lastPenPressX, e.viewY - lastPenPressY) <=
                    QApplication::startDragDistance();
            penPressed = !second;
            lastPenPressTime = e.time;
            lastPenPressX = e.viewX;
            lastPenPressY = e.viewY;
            if (second && kind == kKindLeft) {
                const int flags = keshel->OnDoubleClick();
                if (flags != 0) {
                    // The contact stays down without a press: its lift releases nothing.
                    refresh(flags);
                    return;
                }
            }
            pointerPress(e);
            break;
        }
        case 2:
            pointerRelease(e);
            break;
        default:
            pointerMove(e);
            break;
    }
}

void WidgetCanvas::onTabletProximity(QEvent* event) {
    if (!event) return;
    neet::CBrushManager* options = core->GetBrushManager();
    if (event->type() == QEvent::TabletEnterProximity) {
        auto* tablet = static_cast<QTabletEvent*>(event);
        host().onPenTail(tablet->pointerType() == QTabletEvent::Eraser);
        if (options) options->pointerPen = 0;
        host().debugLog(QStringLiteral("QEvent::TabletEnterProximity"));
    } else if (event->type() == QEvent::TabletLeaveProximity) {
        rightDrag = false;
        host().onPenTail(false);
        if (options) options->pointerPen = 0;
        host().debugLog(QStringLiteral("QEvent::TabletLeaveProximity"));
    }
}
