#include "base/system/heap_probe.h"

#include <cstdint>
#include <cstdlib>

#include "base/system/alloc_fault.h"

namespace neet {

bool CanAllocateNow(uint64_t bytes) {
    if (!AllocationAllowed() || bytes > SIZE_MAX) return false;
    // volatile: the block is never touched, and an unused malloc/free pair may be dropped.
    void* volatile block = std::malloc(static_cast<size_t>(bytes));
    if (!block) return false;
    std::free(block);
    return true;
}

}  // namespace neet
