// One numbered line into the debug window of the real main window (offscreen, a data folder of
// its own) while 100 000 lines are shown, timed line by line: the p99 of MainWindow::debugLog
// alone, and of the line with the events that lay it out and paint it. Beside it, a bare
// QTextEdit holding as many paragraphs appends the same two paragraphs, with its undo history
// on and off, and a QPlainTextEdit. The window's line and the QTextEdit's are then timed once
// more in turn, so that both meet the same load. Wall and thread CPU times are both given.
// Goal: 0.2 ms at p99.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QString>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/diag/dialog_debug.h"
#include "app/window/main_window.h"
#include "bench/bench_results.h"
#include "bench/paired_timing.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kShown = 100000;

MainWindow* gWindow = nullptr;

std::map<std::string, std::vector<double>>& Samples() {
    static std::map<std::string, std::vector<double>> samples;
    return samples;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size())));
    return v[i];
}

QString Line(int i) {
    return "Reply finished: kind 3, remained " + QString::number(i % 7) + ", bytes " +
           QString::number(i * 37);
}

// Each iteration: one line, timed alone; with events, the line and the events it raises. Wall
// time, and the thread's CPU time, which a loaded machine's other work does not lengthen.
void TimeLines(benchmark::State& state, const std::string& key, bool events,
               const std::function<void(const QString&)>& append) {
    std::vector<double>& wall = Samples()[key + " wall"];
    std::vector<double>& cpu = Samples()[key + " cpu"];
    int i = 0;
    for (auto _ : state) {
        const QString line = Line(i++);
        const Clock::time_point t0 = Clock::now();
        const double c0 = ThreadCpuMs();
        append(line);
        if (events) QApplication::processEvents();
        cpu.push_back(ThreadCpuMs() - c0);
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
}

void BM_DebugLogLine(benchmark::State& state) {
    TimeLines(state, "debugLog", false, [](const QString& line) { gWindow->debugLog(line); });
}
BENCHMARK(BM_DebugLogLine)->Iterations(5000)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_DebugLogLineShown(benchmark::State& state) {
    TimeLines(state, "debugLog + events", true,
              [](const QString& line) { gWindow->debugLog(line); });
}
BENCHMARK(BM_DebugLogLineShown)->Iterations(2000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A bare QTextEdit holding as many entries, its undo history on (as the window's) or off.
void BM_QTextEditAppend(benchmark::State& state) {
    const bool undo = state.range(0) != 0;
    QTextEdit edit;
    edit.document()->setUndoRedoEnabled(undo);
    edit.resize(300, 500);
    edit.show();
    for (int i = 0; i < kShown; ++i) {
        edit.append("[" + QString::number(i) + "] " + Line(i));
        edit.append(QString());
    }
    QApplication::processEvents();
    int n = kShown;
    TimeLines(state, undo ? "QTextEdit" : "QTextEdit no undo", false, [&](const QString& line) {
        edit.append("[" + QString::number(n++) + "] " + line);
        edit.append(QString());
    });
}
BENCHMARK(BM_QTextEditAppend)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(5000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// QPlainTextEdit holding as many entries: a view whose append does not walk the document.
void BM_QPlainTextEditAppend(benchmark::State& state) {
    QPlainTextEdit edit;
    edit.resize(300, 500);
    edit.show();
    for (int i = 0; i < kShown; ++i) {
        edit.appendPlainText("[" + QString::number(i) + "] " + Line(i));
        edit.appendPlainText(QString());
    }
    QApplication::processEvents();
    int n = kShown;
    TimeLines(state, "QPlainTextEdit", false, [&](const QString& line) {
        edit.appendPlainText("[" + QString::number(n++) + "] " + line);
        edit.appendPlainText(QString());
    });
}
BENCHMARK(BM_QPlainTextEditAppend)->Iterations(5000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A QTextEdit of the window's former kind holding as many entries, shown.
class CTextEditPeer {
public:
    CTextEditPeer() {
        edit.resize(300, 500);
        edit.show();
        for (int i = 0; i < kShown; ++i) Append(Line(i));
        QApplication::processEvents();
    }
    void Append(const QString& line) {
        edit.append("[" + QString::number(n++) + "] " + line);
        edit.append(QString());
    }

private:
    QTextEdit edit;
    int n = 0;
};

// The window's line and the peer's in turn, which goes first alternating.
void BM_PairedDebugLogVsQTextEdit(benchmark::State& state) {
    CTextEditPeer peer;
    const std::function<void(const QString&)> ours = [](const QString& line) {
        gWindow->debugLog(line);
    };
    const std::function<void(const QString&)> theirs = [&](const QString& line) {
        peer.Append(line);
    };
    std::vector<double>* wall[2] = {&Samples()["paired debugLog wall"],
                                    &Samples()["paired QTextEdit wall"]};
    std::vector<double>* cpu[2] = {&Samples()["paired debugLog cpu"],
                                   &Samples()["paired QTextEdit cpu"]};
    int i = 0;
    for (auto _ : state) {
        const QString line = Line(i);
        for (int k = 0; k < 2; ++k) {
            const int who = (i + k) % 2;
            const Clock::time_point t0 = Clock::now();
            const double c0 = ThreadCpuMs();
            (who == 0 ? ours : theirs)(line);
            cpu[who]->push_back(ThreadCpuMs() - c0);
            wall[who]->push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        ++i;
    }
}
BENCHMARK(BM_PairedDebugLogVsQTextEdit)
    ->Iterations(5000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

bool SetUp(std::unique_ptr<MainWindow>& window) {
    window = std::make_unique<MainWindow>();
    // A pen interface is chosen: the first start's question would stop the runs.
    window->setTabletApiChoice(1);
    window->show();
    window->showDebugWindow();
    DialogDebug* debug = window->debugWindow();
    if (!debug || !debug->isVisible()) return false;
    gWindow = window.get();
    for (int i = 0; i < kShown; ++i) window->debugLog(Line(i));
    QApplication::processEvents();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::unique_ptr<MainWindow> window;
    const int code = RunWindowBenchmarks(
        argc, argv, [&] { return SetUp(window); },
        [&] {
            gWindow = nullptr;
            window.reset();
        });
    if (code != 0) return code;
    std::printf("\n%-28s %10s %10s %10s\n", "line", "p50 [ms]", "p99 [ms]", "max [ms]");
    for (const auto& kv : Samples())
        std::printf("%-28s %10.4f %10.4f %10.4f\n", kv.first.c_str(), Percentile(kv.second, 0.5),
                    Percentile(kv.second, 0.99), Percentile(kv.second, 1.0));
    std::printf("goal: debugLog p99 within 0.2 ms with %d lines shown\n", kShown);
    return 0;
}
