// The clock brush scripts run on in the tests: it counts their steps instead of time, so that a
// budget strikes after the same work however slow or loaded the machine. Every test program
// that runs scripts links script_step_clock.cpp, which installs it before the first test.
#pragma once

#include <cstdint>

namespace neet {

struct TScriptContext;

namespace script_step_clock {

// Lua instructions (and pattern-matcher steps) counted as one millisecond.
constexpr int64_t kStepsPerMs = 10000;

// The clock itself, for a test that swaps in a faster one and puts this one back.
int64_t StepClock(const TScriptContext& context);

// Script time the calling thread's scripts have run in all, on this clock: a time source for the
// program clock where code times script work with it.
int64_t ThreadScriptMs();

// The longest time one script state has run so far, on this clock; Reset starts over.
int64_t LongestRunMs();
void ResetLongestRun();

}  // namespace script_step_clock
}  // namespace neet
