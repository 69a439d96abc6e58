/*
 * Holds a process-wide countdown in atomics: arming sets it, each allowed or refused write lowers
 * it while it runs, and the write that brings it to zero fails.
 */
#include "formats/mdp/mdp_write_fault.h"

#include <atomic>
#include <cerrno>

namespace neet {

namespace {
std::atomic<int64_t> gCountdown{0};
std::atomic<int64_t> gPassed{0};
std::atomic<bool> gFired{false};
}  // namespace

bool MDPWriteAllowed() {
    if (gCountdown.load(std::memory_order_relaxed) == 0) return true;
    gPassed.fetch_add(1, std::memory_order_relaxed);
    // Exactly one caller sees the countdown reach zero.
    const int64_t left = gCountdown.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
        gFired.store(true, std::memory_order_relaxed);
        errno = ENOSPC;
        return false;
    }
    // Threads that passed the zero test together can overshoot: with one write left, two callers
    // get 0 and -1, and the second puts the counter back to 0, the disarmed state.
    if (left < 0) gCountdown.store(0, std::memory_order_relaxed);
    return true;
}

void ArmMDPWriteFailure(int64_t n) {
    gPassed.store(0, std::memory_order_relaxed);
    gFired.store(false, std::memory_order_relaxed);
    gCountdown.store(n > 0 ? n : 0, std::memory_order_relaxed);
}

void DisarmMDPWriteFailure() {
    gCountdown.store(0, std::memory_order_relaxed);
}

bool MDPWriteFailureFired() {
    return gFired.load(std::memory_order_relaxed);
}

}  // namespace neet
