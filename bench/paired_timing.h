// Our work and a peer's timed in turn within one benchmark, so that both meet the same load of a
// shared machine: each iteration runs both (which goes first alternates), and the counters give
// the median wall and thread CPU milliseconds of each and ours over the peer's.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

inline double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

// Every thread's CPU time, for work the calling thread hands to the pool.
inline double ProcessCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

inline double MedianOf(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// cpuClock: ThreadCpuMs for work on the calling thread, ProcessCpuMs for work on the pool.
// oursPrepare and peerPrepare, when given, run untimed before each turn of their side (to undo
// what the last turn left, so every turn does the same work).
inline void RunPaired(benchmark::State& state, const std::function<void()>& ours,
                      const std::function<void()>& peer, double (*cpuClock)() = ThreadCpuMs,
                      const std::function<void()>& oursPrepare = {},
                      const std::function<void()>& peerPrepare = {}) {
    std::vector<double> wall[2], cpu[2];
    const auto timed = [&](int who, const std::function<void()>& work,
                           const std::function<void()>& prepare) {
        if (prepare) prepare();
        const auto w0 = std::chrono::steady_clock::now();
        const double c0 = cpuClock();
        work();
        cpu[who].push_back(cpuClock() - c0);
        wall[who].push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0)
                .count());
    };
    bool oursFirst = true;
    for (auto _ : state) {
        if (oursFirst) {
            timed(0, ours, oursPrepare);
            timed(1, peer, peerPrepare);
        } else {
            timed(1, peer, peerPrepare);
            timed(0, ours, oursPrepare);
        }
        oursFirst = !oursFirst;
    }
    const double ow = MedianOf(wall[0]), pw = MedianOf(wall[1]);
    const double oc = MedianOf(cpu[0]), pc = MedianOf(cpu[1]);
    state.counters["ours_ms"] = ow;
    state.counters["peer_ms"] = pw;
    state.counters["ratio_wall"] = pw > 0 ? ow / pw : 0;
    state.counters["ratio_cpu"] = pc > 0 ? oc / pc : 0;
    state.counters["ours_cpu_ms"] = oc;
    state.counters["peer_cpu_ms"] = pc;
}
