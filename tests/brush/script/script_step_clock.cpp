// Installs the step-counting script clock when the test program starts.
#include "tests/brush/script/script_step_clock.h"

#include <atomic>
#include <unordered_map>

#include "brush/script/script_context.h"

namespace neet {
namespace script_step_clock {

namespace {

// States run on several threads in the thread tests.
std::atomic<int64_t> g_longest{0};

// The steps each state had at its last reading, and the thread's total. A state made at the
// address of a closed one starts again from its own count.
thread_local std::unordered_map<const TScriptContext*, int64_t> t_seen;
thread_local int64_t t_steps = 0;

struct TInstall {
    TInstall() { SetScriptClock(StepClock); }
} g_install;

}  // namespace

int64_t StepClock(const TScriptContext& context) {
    int64_t& seen = t_seen[&context];
    t_steps += context.steps >= seen ? context.steps - seen : context.steps;
    seen = context.steps;
    const int64_t now = context.steps / kStepsPerMs;
    int64_t longest = g_longest.load(std::memory_order_relaxed);
    while (now > longest && !g_longest.compare_exchange_weak(longest, now)) {
    }
    return now;
}

int64_t ThreadScriptMs() {
    return t_steps / kStepsPerMs;
}

int64_t LongestRunMs() {
    return g_longest.load();
}

void ResetLongestRun() {
    g_longest.store(0);
}

}  // namespace script_step_clock
}  // namespace neet
