// Pen input from Qt's tablet events: the pen record the tools read, the raw samples of the last
// stroke, pressure transitions that drive strokes through the canvas thread or the controller's
// direct tablet path, and the pen's proximity.
#include <QTabletEvent>

#include "base/system/clock.h"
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
    const neet::CMangaSettings* settings = core->GetSettings();
    // Unaccepted, Qt follows with mouse events; they drive every stroke the samples do not.
    event->ignore();
    if (!isValid() || !settings || !settings->IsQtTabletMode()) return;
    const int brushCoord = host().brushCoord();
    host().onPenTail(event->pointerType() == QTabletEvent::Eraser);

    const QEvent::Type type = event->type();
    const bool edge = type == QEvent::TabletPress || type == QEvent::TabletRelease;
    neet::CMangaTabletState* pen = core->GetTabletState();
    // A sample proves the pen near, also where the driver reports no proximity: the mouse events
    // Qt makes from the samples must then follow the pen, not paint a second stroke.
    pen->tabletSeen = true;
    pen->inProximity = true;
    pen->SetTilt(event->xTilt(), event->yTilt());
    neet::TPenInput sample;
    sample.pressure = edge ? 0.0 : event->pressure();
    sample.altitude = rightDrag ? -1.0 : pen->altitude;
    sample.azimuth = pen->azimuth;
    sample.Clamp();
    pen->x = event->posF().x();
    pen->y = event->posF().y();
    pen->pressure = sample.pressure;
    pen->altitude = sample.altitude;

    if (brushCoord != 0) return;
    if (type != QEvent::TabletMove && !edge) return;
    const neet::TPenEvent penEvent(event->posF().x(), event->posF().y(), sample,
                                   uint64_t(neet::GetTimeMs()));
    // A pen about to touch asks the thread again whether it takes the stroke.
    if (type == QEvent::TabletPress && !penDown) thread->RecheckEligible();
    if (thread->IsEnabled() && thread->IsEligible()) {
        // The samples drive this stroke themselves: Qt's own mouse events would double it.
        event->accept();
    }
    onTabletSample(penEvent);
    rawSamples.push_back(penEvent);
    static int counter = 0;
    const QString text = QStringLiteral("[x] ") + Num(penEvent.x) + " [y] " + Num(penEvent.y) +
                         " [p] " + Num(sample.pressure) + " [alt] " + Num(sample.altitude) +
                         " [azi] " + Num(sample.azimuth);
    host().debugStatus(6,
                       QStringLiteral("tabletEvent: [") + QString::number(counter++) + "] " + text);
    host().pointerLog(QStringLiteral("tabletEvent: ") + text);
}

void WidgetCanvas::onTabletSample(const neet::TPenEvent& event) {
    if (!isValid()) return;
    if (!penDown && event.pen.pressure > 0.0) thread->RecheckEligible();
    if (!thread->IsEligible()) return;
    if (thread->IsEnabled()) {
        tabletToStroke(event, -1, kKindLeft);
        return;
    }
    bool ended = false;
    const int flags = controller()->OnTabletSample(event, ended);
    refresh(flags);
    repaintDirty();
}

void WidgetCanvas::tabletToStroke(const neet::TPenEvent& event, int id, int kind) {
    neet::TPenInput sample = event.pen;
    const neet::CBrushManager* options = core->GetBrushManager();
    const int transition = penTransition(penDown, sample.pressure);
    if (options && !options->usePressure) sample.pressure = 1.0;
    switch (transition) {
        case 0: {
            neet::TPenInput press = sample;
            press.pressure = 0.0;
            historyAtPress = WidgetCanvasHistoryMark(keshel.get());
            strokePress(event.x, event.y, press, id, kind);
            break;
        }
        case 2:
            strokeRelease(event.x, event.y, sample, id, kind);
            break;
        default:
            strokeMove(event.x, event.y, sample, id, kind);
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
