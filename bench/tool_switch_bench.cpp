// One tool switch on the real main window (offscreen, a data folder of its own) with a 4096 x
// 4096 document open: the brush and the select pen taking turns, so that every switch changes the
// selection-drawing mode and repaints the whole canvas, the heaviest switch there is; and the
// brush and the eraser, the everyday switch that repaints only what is dirty. Beside them,
// plain Qt doing a tool bar's part of the work: an exclusive group of 19 checkable actions on a
// QToolBar, one checked, and one of 16 bars shown. The goal is one 60 Hz frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QToolBar>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/window/main_window.h"
#include "canvas/core/tool_index.h"
#include "canvas/input/canvas.h"
#include "engine/layer/layer_kind.h"
#include "ui/canvas/widget_canvas.h"

namespace {

constexpr int kDocumentSide = 4096;
constexpr int kToolCount = 19;
constexpr int kBarCount = 16;

std::map<std::string, double>& Results() {
    static std::map<std::string, double> results;
    return results;
}

// Mean milliseconds per switch of the run that ends last.
void Record(benchmark::State& state, const QElapsedTimer& timer, const char* key) {
    if (state.iterations() == 0) return;
    Results()[key] = double(timer.nsecsElapsed()) * 1e-6 / double(state.iterations());
}

MainWindow* gWindow = nullptr;

void BM_WindowToolSwitch(benchmark::State& state) {
    MainWindow& window = *gWindow;
    bool pen = false;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        pen = !pen;
        window.setTool(pen ? neet::kToolIndexSelectPen : neet::kToolIndexBrush);
    }
    Record(state, timer, "window");
}
BENCHMARK(BM_WindowToolSwitch)->Unit(benchmark::kMillisecond)->UseRealTime();

// The everyday switch: brush and eraser, the same bar, nothing to repaint in full.
void BM_WindowToolSwitchSameMode(benchmark::State& state) {
    MainWindow& window = *gWindow;
    bool eraser = false;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        eraser = !eraser;
        window.setTool(eraser ? neet::kToolIndexEraser : neet::kToolIndexBrush);
    }
    Record(state, timer, "window same mode");
}
BENCHMARK(BM_WindowToolSwitchSameMode)->Unit(benchmark::kMillisecond)->UseRealTime();

struct TPeer {
    QMainWindow window;
    QToolBar* tools = nullptr;
    QActionGroup* group = nullptr;
    std::vector<QAction*> actions;
    std::vector<QToolBar*> bars;

    TPeer() {
        tools = window.addToolBar("Tools");
        group = new QActionGroup(&window);
        group->setExclusive(true);
        for (int i = 0; i < kToolCount; ++i) {
            QAction* action = tools->addAction(QString::number(i));
            action->setCheckable(true);
            group->addAction(action);
            actions.push_back(action);
        }
        for (int i = 0; i < kBarCount; ++i) bars.push_back(window.addToolBar(QString::number(i)));
        window.resize(1600, 1000);
        window.show();
    }
    void Switch(int tool) {
        actions[size_t(tool)]->setChecked(true);
        for (QToolBar* bar : bars) bar->hide();
        bars[size_t(tool % kBarCount)]->show();
    }
};

TPeer* gPeer = nullptr;

void BM_PlainQtToolSwitch(benchmark::State& state) {
    TPeer& peer = *gPeer;
    bool pen = false;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        pen = !pen;
        peer.Switch(pen ? neet::kToolIndexSelectPen : neet::kToolIndexBrush);
    }
    Record(state, timer, "peer");
}
BENCHMARK(BM_PlainQtToolSwitch)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    // A pen interface is chosen: the first start's question would stop the runs.
    window->setTabletApiChoice(1);
    window->resize(1600, 1000);
    window->show();
    auto* canvas = new WidgetCanvas(window.get());
    if (!canvas->isValid() ||
        !canvas->canvas()->InitDocument(kDocumentSide, kDocumentSide, neet::kLayer32bpp, 72)) {
        std::printf("no %d x %d document could be made\n", kDocumentSide, kDocumentSide);
        return 1;
    }
    window->addCanvasWindow(canvas, "Bench");
    QApplication::processEvents();
    auto peer = std::make_unique<TPeer>();
    gWindow = window.get();
    gPeer = peer.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gWindow = nullptr;
    gPeer = nullptr;
    peer.reset();
    window.reset();
    const auto& r = Results();
    if (r.count("window") && r.count("window same mode") && r.count("peer") && r.at("peer") > 0) {
        std::printf(
            "\ntool switch (goal one 60 Hz frame, 16.7 ms): window %.3f ms with a whole repaint, "
            "%.3f ms without; plain Qt %.3f ms; ratios %.2f and %.2f\n",
            r.at("window"), r.at("window same mode"), r.at("peer"), r.at("window") / r.at("peer"),
            r.at("window same mode") / r.at("peer"));
    }
    return 0;
}
