// Monotonic clock shared by the whole program.
#include "base/system/clock.h"

#include <atomic>
#include <chrono>

namespace neet {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<TTimeSource> g_timeSource{nullptr};

Clock::time_point ClockStart() {
    // Started by the first reader; static initialisation keeps that safe across threads.
    static const Clock::time_point start = Clock::now();
    return start;
}

}  // namespace

int64_t GetTimeMs() {
    if (TTimeSource source = g_timeSource.load(std::memory_order_acquire)) return source();
    const Clock::time_point start = ClockStart();
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

int64_t GetTimeTicks() {
    return static_cast<int64_t>(Clock::now().time_since_epoch().count());
}

int64_t GetTimeTicksPerSecond() {
    return static_cast<int64_t>(Clock::period::den / Clock::period::num);
}

void SetTimeSource(TTimeSource source) {
    g_timeSource.store(source, std::memory_order_release);
}

}  // namespace neet
