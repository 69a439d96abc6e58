// The process-wide millisecond clock and the raw tick counter that timings, throttles and
// time budgets read.
#pragma once

#include <cstdint>

namespace neet {

// Milliseconds since the clock started; the first call anywhere starts it and returns 0.
int64_t GetTimeMs();

// Raw monotonic counter for fine timings; GetTimeTicksPerSecond gives its rate.
int64_t GetTimeTicks();
int64_t GetTimeTicksPerSecond();

// Replaces the source of GetTimeMs (tests drive throttles and time budgets with it); null goes
// back to the monotonic clock. The source may be called from any thread.
using TTimeSource = int64_t (*)();
void SetTimeSource(TTimeSource source);

}  // namespace neet
