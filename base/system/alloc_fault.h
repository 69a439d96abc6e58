// Tests: a process-wide countdown that makes one chosen allocation fail, so a test can walk every
// allocation an operation makes and check that each failure is reported and changes nothing.
// Allocation points that report failure as a value (tiles, plain images, bit streams, history
// payloads) ask AllocationAllowed() before they allocate; unarmed it costs one relaxed load.
#pragma once

#include <atomic>
#include <cstdint>

namespace neet {

namespace alloc_fault_internal {
extern std::atomic<int64_t> gCountdown;  // 0: unarmed
bool Consume();
}  // namespace alloc_fault_internal

// False when this allocation is the armed one: the caller then behaves as if memory ran out.
inline bool AllocationAllowed() {
    if (alloc_fault_internal::gCountdown.load(std::memory_order_relaxed) == 0) return true;
    return alloc_fault_internal::Consume();
}

// The n-th allocation point passed from now on fails (n >= 1); every other one succeeds. 0 or a
// negative n disarms. Arming resets the count of points passed.
void ArmAllocationFailure(int64_t n);
void DisarmAllocationFailure();
// Allocation points passed since the last arming, the failing one included.
int64_t AllocationPointsPassed();
// Whether the armed failure has happened since the last arming.
bool AllocationFailureFired();

}  // namespace neet
