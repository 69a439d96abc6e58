// What every command slot shares: the guards, the panel refresh after a command, and the
// diagnostic sinks that about a hundred call sites write through.
#include <QAction>

#include "app/diag/diagnostic_windows.h"
#include "app/form/main_window_form.h"
#include "app/window/main_window.h"
#include "app/window/refresh_flags.h"
#include "base/system/clock.h"

namespace {

int gUpdateCounter = 0;
DialogBench* gBenchWindow = nullptr;
DialogDebug* gDebugWindow = nullptr;
int gLineCounter = 0;
uint64_t gTimeMark = 0;

uint64_t nowMs() {
    return static_cast<uint64_t>(neet::GetTimeMs());
}

}  // namespace

int MainWindow::debugLineCounter() {
    return gLineCounter;
}

int MainWindow::refreshCounter() {
    return gUpdateCounter;
}

void MainWindow::forgetDiagnosticWindows() {
    gBenchWindow = nullptr;
    gDebugWindow = nullptr;
}

bool MainWindow::isMenuForbidden() {
    // Strokes, pressed buttons, working documents and event locks live on canvases; with none
    // open nothing is forbidden.
    return false;
}

bool MainWindow::isWheelForbidden() {
    return isMenuForbidden();
}

void MainWindow::endFloating(bool endLiquify) {
    // Floating selections, moves and transforms belong to a canvas; without one nothing floats.
}

void MainWindow::endFloating() {
    endFloating(true);
}

void MainWindow::heapSecure() {
    // Frees the canvases' cached tiles; no canvas is open.
}

void MainWindow::refreshPanels(unsigned flags) {
    const QString line = refreshLogLine(gUpdateCounter, flags);
    if (gDebugWindow) gDebugWindow->setInfoText(8, line);
    ++gUpdateCounter;
    // The canvas, layer, navigator, colour and brush panels are updated by the flags once they
    // exist; these run whatever the flags.
    ++unconditionalRefreshes;
    updateUndoRedoEnables();
    updateToolbarEnables();
}

void MainWindow::updateUndoRedoEnables() {
    // Without a document there is nothing to undo or redo.
    if (ui->action_EditUndo) ui->action_EditUndo->setEnabled(false);
    if (ui->action_EditRedo) ui->action_EditRedo->setEnabled(false);
}

void MainWindow::updateToolbarEnables() {
    // The tool bars come later.
}

void MainWindow::updateSnapButton() {
    // The snap-setting button comes with the tool bars.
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
