// The timings a benchmark program keeps for the ratios it prints after the runs: mean
// milliseconds per iteration, by name.
#pragma once

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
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
