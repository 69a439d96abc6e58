// A time source for tests of throttled progress reports: it moves a second at every reading, so
// that every report passes the throttle whatever the machine's speed. The scope installs it and
// puts the monotonic clock back.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/system/clock.h"

namespace neet {

// It starts far past any reading of the real clock, which counts from the program's start: a
// throttle that last reported on the real clock must never see this clock a few milliseconds on.
inline int64_t JumpingClockMs() {
    static std::atomic<int64_t> now{int64_t(1) << 50};
    return now.fetch_add(1000) + 1000;
}

struct TJumpingClockScope {
    TJumpingClockScope() { SetTimeSource(JumpingClockMs); }
    ~TJumpingClockScope() { SetTimeSource(nullptr); }
    TJumpingClockScope(const TJumpingClockScope&) = delete;
    TJumpingClockScope& operator=(const TJumpingClockScope&) = delete;
};

}  // namespace neet
