// The timings a benchmark program keeps for the ratios it prints after the runs: mean
// milliseconds per iteration, by name.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

inline std::map<std::string, double>& BenchResults() {
    static std::map<std::string, double> results;
    return results;
}

// Mean milliseconds per iteration of the run that ends last.
inline void BenchRecord(benchmark::State& state, const QElapsedTimer& timer, const char* key) {
    if (state.iterations() == 0) return;
    BenchResults()[key] = double(timer.nsecsElapsed()) * 1e-6 / double(state.iterations());
}

// Runs the registered benchmarks inside a Qt application, on the offscreen platform unless one is
// chosen; false when an argument was not understood.
inline bool RunBenchmarksWithQt(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return true;
}

// Runs the registered benchmarks inside a Qt application whose settings and data live in a
// temporary folder of their own, for programs that make the main window; offscreen unless a
// platform is chosen. setUp runs once the application exists and may refuse; tearDown runs after
// the benchmarks, while the application still exists. 1 when an argument was not understood or
// setUp refused.
inline int RunWindowBenchmarks(int argc, char** argv, const std::function<bool()>& setUp,
                               const std::function<void()>& tearDown) {
    QTemporaryDir root;
    if (!root.isValid()) return 1;
    qputenv("BRELVANE_DATA_DIR", (root.path() + "/data").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv) || !setUp()) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tearDown();
    return 0;
}

// The recorded time and its share of one 60 Hz frame.
inline void PrintFrameShare(const char* key) {
    const auto& r = BenchResults();
    if (r.count(key))
        std::printf("%s: %.3f ms, %.0f%% of a 16.7 ms frame\n", key, r.at(key),
                    r.at(key) / 16.7 * 100);
}

// Seconds since a steady-clock reading.
inline double SecondsSince(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Keeps the best (smallest) time in slot; 0 means none yet.
inline void KeepBest(double& slot, double seconds) {
    if (slot == 0 || seconds < slot) slot = seconds;
}
