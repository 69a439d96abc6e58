// The allocation-failure countdown of alloc_fault.h.
#include "base/system/alloc_fault.h"

namespace neet {

namespace alloc_fault_internal {
std::atomic<int64_t> gCountdown{0};
namespace {
std::atomic<int64_t> gPassed{0};
std::atomic<bool> gFired{false};
}  // namespace

// Armed with 2, the first call takes the counter to 1 and returns true, the second takes it to 0
// and returns false. AllocationAllowed skips this function at 0, so points are counted only while
// armed.
bool Consume() {
    gPassed.fetch_add(1, std::memory_order_relaxed);
    int64_t left = gCountdown.load(std::memory_order_relaxed);
    while (left > 0) {
        if (gCountdown.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
            if (left == 1) {
                // This call took the counter to zero: it is the armed allocation.
                gFired.store(true, std::memory_order_relaxed);
                return false;
            }
            return true;
        }
    }
    // Reached when another thread used up the countdown after the caller's check.
    return true;
}
}  // namespace alloc_fault_internal

void ArmAllocationFailure(int64_t n) {
    alloc_fault_internal::gPassed.store(0, std::memory_order_relaxed);
    alloc_fault_internal::gFired.store(false, std::memory_order_relaxed);
    // A negative n becomes 0, the one value the inline check treats as unarmed.
    alloc_fault_internal::gCountdown.store(n > 0 ? n : 0, std::memory_order_relaxed);
}

// Leaves the count and the fired flag readable.
void DisarmAllocationFailure() {
    alloc_fault_internal::gCountdown.store(0, std::memory_order_relaxed);
}

int64_t AllocationPointsPassed() {
    return alloc_fault_internal::gPassed.load(std::memory_order_relaxed);
}

bool AllocationFailureFired() {
    return alloc_fault_internal::gFired.load(std::memory_order_relaxed);
}

}  // namespace neet
