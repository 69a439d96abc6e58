// Key bindings onto the window's actions: clearing the 161 paired actions and applying the
// command table's key texts on the real main window (offscreen, a data folder of its own), beside
// plain Qt doing the same work: 161 actions in a main window's menus, each emptied and then given
// the same key texts read as native key sequences. The goal is under 2 ms for the window.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/window/main_window.h"
#include "bench/bench_results.h"
#include "ui/hub/ui_hub.h"

namespace {

// Made and destroyed by main, inside the application's lifetime.
MainWindow* gWindow = nullptr;

void BM_WindowClearAndApply(benchmark::State& state) {
    MainWindow& window = *gWindow;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        window.clearShortcuts();
        window.applyShortcuts();
    }
    BenchRecord(state, timer, "window");
}
BENCHMARK(BM_WindowClearAndApply)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same actions count and key texts, on plain Qt objects.
struct TPeer {
    QMainWindow window;
    std::vector<QAction*> actions;
    std::vector<QString> texts;

    TPeer() {
        CommandTable& table = UIHub::instance()->commandTable;
        QMenu* menu = window.menuBar()->addMenu("Commands");
        for (int i = 0; i < MainWindow::shortcutPairCount(); ++i) {
            actions.push_back(menu->addAction(MainWindow::shortcutPairId(i)));
            texts.push_back(table.keyText(MainWindow::shortcutPairId(i)));
        }
    }
};

TPeer* gPeer = nullptr;

void BM_PlainQtClearAndApply(benchmark::State& state) {
    TPeer& peer = *gPeer;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        for (QAction* action : peer.actions) action->setShortcut(QKeySequence());
        for (size_t i = 0; i < peer.actions.size(); ++i) {
            const QKeySequence keys(peer.texts[i], QKeySequence::NativeText);
            if (!keys.isEmpty()) peer.actions[i]->setShortcut(keys);
        }
    }
    BenchRecord(state, timer, "peer");
}
BENCHMARK(BM_PlainQtClearAndApply)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir root;
    if (!root.isValid()) return 1;
    qputenv("BRELVANE_DATA_DIR", (root.path() + "/data").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    auto window = std::make_unique<MainWindow>();
    auto peer = std::make_unique<TPeer>();
    gWindow = window.get();
    gPeer = peer.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gWindow = nullptr;
    gPeer = nullptr;
    peer.reset();
    window.reset();
    const auto& r = BenchResults();
    if (r.count("window") && r.count("peer") && r.at("peer") > 0) {
        std::printf(
            "\nclear and apply 161 keys: window %.3f ms (goal under 2 ms), plain Qt %.3f ms, "
            "ratio %.2f\n",
            r.at("window"), r.at("peer"), r.at("window") / r.at("peer"));
    }
    return 0;
}
