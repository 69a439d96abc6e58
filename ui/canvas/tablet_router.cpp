/*
 * Installs itself as a filter on the application object, catches the two pen proximity events sent
 * there, records them in the manager's tablet state and passes them on to the host's current
 * canvas.
 */
#include "ui/canvas/tablet_router.h"

#include <QCoreApplication>
#include <QEvent>

#include "canvas/core/manager.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas.h"

CanvasTabletRouter::CanvasTabletRouter(neet::CMangaManager* manager)
    : core(manager ? manager : &neet::CMangaManager::Instance()) {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

CanvasTabletRouter::~CanvasTabletRouter() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool CanvasTabletRouter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // A filter on the application sees the events of other objects too, so everything but these
    // two passes through untouched.
    if (watched != QCoreApplication::instance() ||
        (type != QEvent::TabletEnterProximity && type != QEvent::TabletLeaveProximity))
        return false;
    // Before the main window exists a pen's approach means nothing.
    if (!WidgetCanvas::hasHost()) return true;
    const bool enter = type == QEvent::TabletEnterProximity;
    neet::CMangaTabletState* pen = core->GetTabletState();
    pen->tabletSeen = true;
    pen->inProximity = enter;
    WidgetCanvasHost& host = WidgetCanvas::host();
    host.debugLog(enter ? QStringLiteral("QEvent::TabletEnterProximity")
                        : QStringLiteral("QEvent::TabletLeaveProximity"));
    // Entering and leaving alike clear the pointer-message pen flag, which makes the canvas drop
    // mouse events while it is set.
    host.setPointerPen(false);
    if (WidgetCanvas* canvas = host.currentCanvas()) canvas->onTabletProximity(event);
    return true;
}
