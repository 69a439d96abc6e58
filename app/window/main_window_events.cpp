// The main window's own life: the first show and its timers, the event, change and close
// handlers, and the key forwarding.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMdiArea>
#include <QMetaObject>
#include <QResizeEvent>
#include <QSettings>
#include <QShortcutEvent>
#include <QShowEvent>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>

#include "app/autosave/auto_save_state.h"
#include "app/diag/diagnostic_windows.h"
#include "app/start/app_state.h"
#include "app/start/start_values.h"
#include "app/window/main_window.h"
#include "app/window/online_commands.h"
#include "app/window/settings_commands.h"
#include "base/system/clock.h"
#include "canvas/controller/controller.h"
#include "canvas/controller/snap_gestures.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/text/font_list.h"
#include "net/service/keshel_net.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/central/widget_central.h"
#include "ui/dialogs/text/dialog_text.h"
#include "ui/panels/navi/widget_navi.h"
#include "ui/panels/widget_panel_frame.h"
#include "ui/settings/window_state_manager.h"

namespace {

// Window heights below this take the small bar icons.
constexpr int kSmallIconHeight = 800;
// The navigator picture is redrawn from the document only once the current layer rested longer.
constexpr uint64_t kNaviRestMs = 1000;

// The active canvas's controller is inside a long command.
bool CommandRunning(const WidgetCanvas* canvas) {
    if (!canvas) return false;
    const neet::CMangaCanvasController* controller = canvas->controller();
    return (controller && controller->Frame().busy) || neet::IsBusy();
}

// The debug window's third line: contacts, presses, the history position, the two input
// counters when they count, and what holds the pointer.
QString DiagnosticsLine(const neet::KeshelCanvas& canvas) {
    const neet::CMangaUndo* history = canvas.GetUndo();
    QString line = "Touch: " + QString::number(canvas.GetContactCount()) +
                   ", MouseDown: " + QString::number(canvas.GetToolContacts()) +
                   ", UndoIndex: " + QString::number(history ? history->GetPosition() : 0);
    if (canvas.GetCancelledStrokes() != 0)
        line += ", BCC: " + QString::number(canvas.GetCancelledStrokes());
    if (canvas.GetIgnoredMouse() != 0)
        line += ", IMC: " + QString::number(canvas.GetIgnoredMouse());
    if (canvas.IsStrokeRunning()) line += ", [Brushing]";
    if (canvas.IsToolBusy()) line += ", [MouseDown]";
    return line;
}

// The keys that close a document window: Ctrl+W, which no command may take, and the platform's
// own close keys that the document window's Close entry holds.
bool IsCloseKey(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    return (event.key() == Qt::Key_W && modifiers == Qt::ControlModifier) ||
           event.matches(QKeySequence::Close);
}

}  // namespace

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!firstShow) return;
    firstShow = false;
    ++timerStarts;
    lastIdleRender = 0;
    idleRenderInterval = 150;
    cursorTimerId = startTimer(50, Qt::CoarseTimer);
    canvasWatchTimerId = startTimer(200, Qt::CoarseTimer);
    idleTimerId = startTimer(100, Qt::CoarseTimer);
    edgeScrollTimerId = startTimer(33, Qt::CoarseTimer);
    startupTimerId = startTimer(500, Qt::CoarseTimer);
    currentGradient = 0;
}

void MainWindow::timerEvent(QTimerEvent* event) {
    const int id = event->timerId();
    const bool ours = id == cursorTimerId || id == canvasWatchTimerId || id == idleTimerId ||
                      id == edgeScrollTimerId || id == startupTimerId;
    if (!ours) {
        QMainWindow::timerEvent(event);
        return;
    }
    // A long command on the active document drops the whole tick, the one-shot step included:
    // it runs at a later tick.
    if (CommandRunning(currentCanvas())) return;
    if (id == cursorTimerId) onCursorTick();
    if (id == canvasWatchTimerId) onCanvasWatchTick();
    if (id == idleTimerId) {
        onIdleTick();
        commitBrushControl();
    }
    if (id == edgeScrollTimerId && currentCanvas()) currentCanvas()->edgeAutoScroll(30);
    if (id == startupTimerId) onStartupSteps();
}

void MainWindow::onCursorTick() {
    WidgetCanvas* canvas = currentCanvas();
    if (!canvas || !canvas->isValid()) return;
    const neet::CMangaEngine* e = canvas->engine();
    if (canvas->isAttached() && !(e && e->IsWorking())) canvas->trackCursor();
    if (canvas->isRecordingTimelapse()) canvas->drawRecordingIndicator();
    // The client is looked up, not made: a window that never went online has none.
    const auto* net = findChild<neet::KeshelNet*>(QString(), Qt::FindDirectChildrenOnly);
    if (net && !net->pendingRequests().empty())
        canvas->drawBusyIndicator(net->uploadStartTime());
    else
        canvas->clearBusyIndicator();
    if (DialogDebug* debug = debugWindow())
        debug->setInfoText(3, DiagnosticsLine(*canvas->canvas()));
}

void MainWindow::onIdleTick() {
    QString status;
    if (AppState::instance()->takeStatusText(status) && statusBar()) {
        statusBar()->showMessage(status);
    }
    const uint64_t now = static_cast<uint64_t>(neet::GetTimeMs());
    if (now - lastIdleRender < idleRenderInterval) return;
    lastIdleRender = now;
    // The progressive render step runs here too once the canvas has one.
    autoSaveDriver->tick(currentCanvas());
}

void MainWindow::onCanvasWatchTick() {
    WidgetCanvas* active = currentCanvas();
    if (!canvasWatched || active != lastActiveCanvas.data()) {
        // The layer panel's scroll position is kept per document once the panel exists; until
        // then no previous canvas has one to store.
        const std::vector<WidgetCanvas*> canvases = canvasList();
        const bool previousOpen =
            !lastActiveCanvas.isNull() &&
            std::find(canvases.begin(), canvases.end(), lastActiveCanvas.data()) != canvases.end();
        if (!previousOpen) debugLog("Last Canvas Not Exists");
        updateUndoRedoEnables();
        updateToolbarEnables();
        updateSnapButton();
        // The ruler may have changed while another window was in front.
        if (active) neet::RedrawDimmedScenes(*active->view());
        updateStatusText(active);
        if (naviWidget) naviWidget->updateAll();
        lastActiveCanvas = active;
        canvasWatched = true;
        // A transform begun in a window left behind ends there without being applied; the
        // active window's own transform, which may have started before this poll saw the
        // window become active, keeps running with its strip.
        for (WidgetCanvas* canvas : canvases)
            if (canvas != active) canvas->endTransform();
        if (active && !(active->canvas() && active->canvas()->IsTransforming()))
            active->hideTransformPanels();
    }
    // Most bar controls tell nobody when they change: the tools see them from this poll.
    readOptionBars();
    redrawRestedNavigator(active);
}

void MainWindow::redrawRestedNavigator(WidgetCanvas* canvas) {
    if (!naviWidget || !canvas || !canvas->isAttached() || !canvas->isValid()) return;
    neet::CMangaEngine* e = canvas->engine();
    if (e->IsWorking() || canvas->canvas()->IsToolBusy()) return;
    const neet::CMangaLayer* layer = e->GetLayers()->GetCurrentItem();
    if (!layer) return;
    const uint64_t now = static_cast<uint64_t>(neet::GetTimeMs());
    if (now - layer->GetChangeTime() <= kNaviRestMs) return;
    naviWidget->picture()->drawMipmap();
}

void MainWindow::setCommandLineFiles(const QStringList& paths) {
    commandLineFiles = paths;
}

void MainWindow::onStartupSteps() {
    killTimer(startupTimerId);
    startupTimerId = 0;
    // A window shown but never painted still finishes its start before the documents open.
    finishStartup();
    // The font tables come first: a document read below takes its faces' character sets from
    // them. A file that does not open says so in its own message; the rest still open, the last
    // one ending active. The pen question comes last, until a start where OK chose an interface.
    neet::RefreshFontList();
    DialogText::resetEdgeColors();
    for (const QString& path : commandLineFiles) openFileInNewCanvas(path, true, false);
    commandLineFiles.clear();
    autoSaveDriver->recover();
    QFile::remove(abortPath);
    ShowStartPage(*this);
    if (tabletApi == -1) selectTabletApi(*this);
}

bool MainWindow::event(QEvent* event) {
    // A menu entry or a dialog's control clears the status bar with an empty tip when the pointer
    // leaves it; the document's line comes back instead of staying blank until it changes.
    if (event->type() == QEvent::StatusTip &&
        static_cast<QStatusTipEvent*>(event)->tip().isEmpty()) {
        if (statusBar()) statusBar()->showMessage(AppState::instance()->currentStatusText());
        return true;
    }
    bool update = false;
    bool consumed = false;
    AppState::instance()->handleKeyEvent(update, consumed, event);
    if (consumed) return true;
    if (update) updateMenuStates();
    if (event->type() == QEvent::LayoutRequest && docking.stateManager) onFirstLayout();
    // A window its docks and bars cover whole gets no paint of its own; the update request that
    // paints its children comes to it all the same.
    const bool frame = event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest;
    if (frame && startupHeld && !startupFinishQueued) {
        // Queued behind this frame: the held work runs once it is on screen.
        startupFinishQueued = true;
        QTimer::singleShot(0, this, &MainWindow::finishStartup);
    }
    return QMainWindow::event(event);
}

void MainWindow::updateMenuStates() {
    // Each menu's refresh slot; a slot not built yet is simply not found.
    static const char* const kUpdaters[] = {
        "onFileMenu",  "onEditMenu",   "onLayerMenu", "onFilterMenu", "onSelectMenu",
        "onSnapMenu",  "onColorMenu",  "onBrushMenu", "onToolMenu",   "onViewMenu",
        "onAnimeMenu", "onWindowMenu", "onHelpMenu"};
    for (const char* name : kUpdaters) {
        const QByteArray signature = QByteArray(name) + "()";
        if (metaObject()->indexOfMethod(signature.constData()) >= 0) {
            QMetaObject::invokeMethod(this, name, Qt::DirectConnection);
        }
    }
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange) return;
    // Fingers and pens lifted while another window had the input never reported their release.
    penPointerActive = false;
    // Only leaving the program counts: the program's own windows taking the input mid-stroke
    // (a log window shown by a command) leave the stroke its release.
    if (!isActiveWindow() && !QApplication::activeWindow())
        if (WidgetCanvas* canvas = currentCanvas()) canvas->resetContacts();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A long operation showing the processing bar refuses the close silently.
    if (centralArea && centralArea->isProcessing()) {
        event->ignore();
        return;
    }
    event->accept();
    // Each document window asks about its unsaved work and may refuse; one still open keeps
    // the main window.
    if (QMdiArea* area = documentArea()) area->closeAllSubWindows();
    if (!canvasList().empty()) {
        event->ignore();
        return;
    }
    AppState* state = AppState::instance();
    if (state->isClosing()) return;
    state->setClosing();

    for (int* id : {&cursorTimerId, &canvasWatchTimerId, &idleTimerId, &edgeScrollTimerId}) {
        if (*id) killTimer(*id);
        *id = 0;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Every dock shown, so the saved layout holds them all; the held panels keep their closed
    // flags, which the visibility keys record.
    for (WidgetPanelFrame* p : docking.panels) {
        if (p) p->setHeld(true);
    }
    showAllDocks(true);
    saveAll();
    for (WidgetPanelFrame* p : docking.panels) {
        if (p) p->setHeld(false);
    }
    // The layout manager reads Config.ini; it goes before the file's settings object does.
    delete docking.stateManager;
    docking.stateManager = nullptr;
    languageSettings.reset();
    configSettings.reset();
    // A window closed before its one-shot step still ended cleanly.
    QFile::remove(abortPath);
    QApplication::restoreOverrideCursor();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Low screens get smaller bar icons when the setting asks for them.
    setSmallIcon(event->size().height() < kSmallIconHeight);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Shortcut) {
        const auto* shortcut = static_cast<QShortcutEvent*>(event);
        const auto* action = qobject_cast<QAction*>(watched);
        if (action && shortcut->isAmbiguous() && runSharedShortcut(action, shortcut->key()))
            return true;
    }
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this)
        forwardCanvasKey(static_cast<QKeyEvent*>(event));
    // Keys released while another program has the keyboard never reach the canvases: their
    // chords would pan or pick colours on the next drag.
    if (type == QEvent::ApplicationDeactivate && watched == qApp) {
        for (WidgetCanvas* canvas : canvasList()) {
            if (neet::CMangaCanvasController* c = canvas->controller()) c->ResetKeyState();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::forwardCanvasKey(QKeyEvent* event) {
    // An event nobody takes travels from the focus widget up to the window and passes the filter
    // at every step; the canvas counts it once.
    if (event == lastCanvasKey && int(event->type()) == lastCanvasKeyType &&
        event->key() == lastCanvasKeyCode)
        return;
    lastCanvasKey = event;
    lastCanvasKeyType = int(event->type());
    lastCanvasKeyCode = event->key();
    WidgetCanvas* canvas = currentCanvas();
    if (!canvas) return;
    if (event->type() == QEvent::KeyPress)
        canvas->keyPress(event);
    else
        canvas->keyRelease(event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // The close key belongs to the document window's own Close entry, which answers only while
    // the keyboard focus lies inside that window. With the focus elsewhere in the main window
    // (the menu bar after a menu was closed with Escape, a panel), the key nobody took arrives
    // here and closes the active document all the same.
    if (IsCloseKey(*event)) {
        event->accept();
        if (!event->isAutoRepeat()) commandRows.run(QStringLiteral("action_FileClose"));
        return;
    }
    // The brush list's cursor and the active canvas take keys once they exist.
    QMainWindow::keyPressEvent(event);
}

void MainWindow::keyReleaseEvent(QKeyEvent* event) {
    QMainWindow::keyReleaseEvent(event);
}
