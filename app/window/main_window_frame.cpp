// What every command slot shares: the guards, the panel refresh after a command, and the
// diagnostic sinks that about a hundred call sites write through.
#include <QAction>

#include "app/diag/diagnostic_windows.h"
#include "app/form/main_window_form.h"
#include "app/window/main_window.h"
#include "app/window/refresh_flags.h"
#include "base/system/clock.h"
#include "base/system/wait_cursor.h"
#include "canvas/controller/controller.h"
#include "canvas/controller/dispatch.h"
#include "canvas/input/canvas.h"
#include "canvas/input/canvas_thread.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/dialog_onion_play.h"
#include "ui/panels/layers/widget_layer_bottom.h"
#include "ui/panels/layers/widget_layer_list.h"
#include "ui/panels/layers/widget_layer_panel.h"
#include "ui/panels/navi/widget_navi.h"
#include "ui/panels/widget_color.h"
#include "ui/panels/widget_palette.h"

namespace {

int gUpdateCounter = 0;
DialogBench* gBenchWindow = nullptr;
DialogDebug* gDebugWindow = nullptr;
// Unsigned: it wraps to 0 after 2^32 lines rather than overflowing into negative numbers.
uint32_t gLineCounter = 0;
uint64_t gTimeMark = 0;

uint64_t nowMs() {
    return static_cast<uint64_t>(neet::GetTimeMs());
}

}  // namespace

int MainWindow::debugLineCounter() {
    return int(gLineCounter);
}

void MainWindow::setDebugLineCounter(uint32_t next) {
    gLineCounter = next;
}

int MainWindow::refreshCounter() {
    return gUpdateCounter;
}

void MainWindow::forgetDiagnosticWindows() {
    gBenchWindow = nullptr;
    gDebugWindow = nullptr;
}

bool MainWindow::isMenuForbidden() {
    WidgetCanvas* canvas = currentCanvas();
    neet::KeshelCanvas* keshel = canvas ? canvas->canvas() : nullptr;
    if (!keshel) return false;
    const neet::CMangaCanvasController* controller = keshel->GetController();
    const neet::CMangaEngine* engine = keshel->GetEngine();
    // While the canvas thread runs events only its own record of the stroke may be read.
    neet::KeshelCanvasThread* thread = canvas->canvasThread();
    const bool threaded = thread && thread->IsEnabled() && thread->IsStarted();
    if (threaded ? thread->IsStrokeRunning() : keshel->IsStrokeRunning()) {
        debugLog("isMenuForbidden Brushing");
        return true;
    }
    if (!threaded && controller && controller->GetDispatcher() &&
        controller->GetDispatcher()->IsPenDown()) {
        debugLog("isMenuForbidden MouseDown");
        return true;
    }
    if (engine && engine->IsWorking()) {
        debugLog("isMenuForbidden Working");
        return true;
    }
    return false;
}

bool MainWindow::isWheelForbidden() {
    return isMenuForbidden();
}

void MainWindow::endFloating(bool endLiquify) {
    // Floating selections, moves and transforms belong to a canvas; without one nothing floats.
    WidgetCanvas* canvas = currentCanvas();
    neet::KeshelCanvas* keshel = canvas ? canvas->canvas() : nullptr;
    if (!keshel || !keshel->IsValid()) return;
    // A gesture still under way owns what it moves, and queued input belongs to the canvas
    // thread: committing beneath either would record half a move.
    neet::KeshelCanvasThread* thread = canvas->canvasThread();
    const bool threaded = thread && thread->IsEnabled() && thread->IsStarted();
    if (threaded ? thread->HasPending() || thread->IsStrokeRunning() : keshel->IsStrokeRunning())
        return;
    if (keshel->IsToolBusy()) return;
    const unsigned flags = unsigned(keshel->EndFloating(endLiquify));
    if (flags == 0) return;
    const neet::CWaitCursorScope wait;
    canvas->relayout();
    refreshPanels(flags);
    debugLog(QStringLiteral("endFloating: ") + QString::number(flags));
}

void MainWindow::endFloating() {
    endFloating(true);
}

bool MainWindow::endFloatingForWrite() {
    endFloating(true);
    WidgetCanvas* canvas = currentCanvas();
    const neet::KeshelCanvas* keshel = canvas ? canvas->canvas() : nullptr;
    return !(keshel && keshel->IsValid() && keshel->IsTransforming());
}

void MainWindow::heapSecure() {
    // Only what can be rebuilt is freed: the views' cached tiles. The histories stay, so that
    // a failed memory test before a save never costs the user their undo steps.
    for (WidgetCanvas* canvas : canvasList()) {
        if (neet::CMangaView* view = canvas->view()) view->InvalidateCache();
        canvas->onUpdate();
    }
}

// The folders holding the current layer open, and its row scrolled into the middle of the list.
void MainWindow::showActiveLayer() {
    WidgetCanvas* canvas = currentCanvas();
    neet::CMangaEngine* doc = canvas ? canvas->engine() : nullptr;
    if (!doc) return;
    const neet::CMangaLayer* layer = doc->GetLayer(doc->layers.GetCurrent());
    // Each folder is climbed once at most, so a corrupt tree ends too.
    for (int steps = 0; layer && !layer->IsTopLevel() && steps < doc->layers.GetCount(); ++steps) {
        neet::CMangaLayer* parent = doc->GetLayerById(layer->GetParentId());
        if (parent) parent->SetFolderOpen(1);
        layer = parent;
    }
    if (WidgetLayerList* list = layerWidget ? layerWidget->list() : nullptr) {
        list->updateScrollBar();
        list->scrollToCurrent();
    }
}

void MainWindow::refreshPanels(unsigned flags) {
    const QString line = refreshLogLine(gUpdateCounter, flags);
    if (gDebugWindow) gDebugWindow->setInfoText(8, line);
    ++gUpdateCounter;
    if (WidgetCanvas* canvas = currentCanvas()) {
        canvas->repaintDirty();
        if (flags & RefreshFlag::CHILD) canvas->onUpdate();
        if (flags & RefreshFlag::CHILD_R) canvas->relayout();
    }
    if (WidgetLayerList* list = layerWidget ? layerWidget->list() : nullptr) {
        if (flags & RefreshFlag::LAYER) list->update();
        if (flags & RefreshFlag::LAYER_R) list->updateScrollBar();
    }
    if (colorWidget) {
        if (flags & RefreshFlag::COLOR) colorWidget->repaintAll();
        if (flags & RefreshFlag::COLOR_CHANGE) colorWidget->updateInfo();
    }
    if (flags & (RefreshFlag::LAYER | RefreshFlag::LAYER_R | RefreshFlag::LAYERACTIVE)) {
        if (layerPropertyBar) layerPropertyBar->updateFromLayer();
        if (layerButtonBar) layerButtonBar->updatePanel();
    }
    // A colour picked on the canvas selects its swatch as a colour set in the panels does.
    if ((flags & RefreshFlag::COLOR_CHANGE) && paletteWidget) paletteWidget->syncPalette();
    // The gradient preview and the Custom mode's tables follow the colours.
    if (flags & (RefreshFlag::COLOR | RefreshFlag::COLOR_CHANGE)) updateGradPreview();
    if (naviWidget) {
        if (flags & RefreshFlag::NAVI_R)
            naviWidget->picture()->updatePicture(true);
        else if (flags & RefreshFlag::NAVI)
            naviWidget->picture()->repaint();
    }
    if (flags & RefreshFlag::LAYERACTIVE) showActiveLayer();
    refreshBrushPanels(flags);
    // The player draws its frame again once the layers and folders above are up to date.
    if ((flags & RefreshFlag::ONION_PLAY) && DialogOnionPlay::instance())
        DialogOnionPlay::instance()->onCheckHQ();
    // The canvas, layer, navigator and brush panels are updated by the flags once they exist;
    // these run whatever the flags.
    ++unconditionalRefreshes;
    updateUndoRedoEnables();
    updateToolbarEnables();
}

void MainWindow::showBenchmarkWindow() {
    if (!gBenchWindow) {
        gBenchWindow = new DialogBench(this);
        gBenchWindow->setWindowTitle("Benchmark Log");
    }
    gBenchWindow->show();
}

void MainWindow::showDebugWindow() {
    if (!gDebugWindow) {
        gDebugWindow = new DialogDebug(this);
        gDebugWindow->setWindowTitle("Debug Log");
    }
    gDebugWindow->show();
}

void MainWindow::showRasterTestWindow() {
    DialogDebug2::open(this);
}

DialogBench* MainWindow::benchmarkWindow() const {
    return gBenchWindow;
}

DialogDebug* MainWindow::debugWindow() const {
    return gDebugWindow;
}

void MainWindow::benchLog(const QString& text) {
    if (!gBenchWindow || !gBenchWindow->isVisible()) return;
    gBenchWindow->appendLine(text);
}

void MainWindow::benchLogLines(const std::vector<std::wstring>& lines) {
    if (!gBenchWindow || !gBenchWindow->isVisible()) return;
    for (const std::wstring& line : lines) benchLog(QString::fromStdWString(line));
}

void MainWindow::debugLog(const QString& text) {
    if (!gDebugWindow || !gDebugWindow->isVisible() || !gDebugWindow->isAddLog()) return;
    gDebugWindow->appendLine("[" + QString::number(gLineCounter++) + "] " + text);
    gDebugWindow->appendLine(QString());
}

void MainWindow::debugLogLines(const std::vector<std::wstring>& lines) {
    if (!gDebugWindow || !gDebugWindow->isVisible()) return;
    for (const std::wstring& line : lines) debugLog(QString::fromStdWString(line));
}

void MainWindow::debugLogStd(const std::vector<std::string>& lines) {
    if (!gDebugWindow || !gDebugWindow->isVisible()) return;
    std::string joined = "\n";
    for (const std::string& line : lines) joined += line + "\n";
    debugLog(QString::fromStdString(joined));
}

void MainWindow::pointerLog(const QString& text) {
    if (!gDebugWindow || !gDebugWindow->isVisible() || !gDebugWindow->isAddWMLog()) return;
    gDebugWindow->appendLine("[" + QString::number(gLineCounter++) + "] " + text);
    gDebugWindow->appendLine(QString());
}

void MainWindow::markTime() {
    gTimeMark = nowMs();
}

void MainWindow::timedLogLine(const QString& label, uint64_t& elapsed) {
    elapsed = nowMs() - gTimeMark;
    benchLog(label + QString::number(elapsed) + " [ms]");
}

void MainWindow::timedLog(const QString& label) {
    uint64_t elapsed = 0;
    timedLogLine(label, elapsed);
}

void MainWindow::debugStatus(int index, const QString& text) {
    if (gDebugWindow) gDebugWindow->setInfoText(index, text);
}

void MainWindow::debugStatusTiming(int index, const QString& label, uint64_t ms) {
    if (!gDebugWindow) return;
    const uint64_t fps = ms ? 1000 / ms : 0;
    gDebugWindow->setInfoText(
        index, label + ": " + QString::number(ms) + " ms -> " + QString::number(fps) + " fps");
}
