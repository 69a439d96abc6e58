/*
 * Decides whether work may start by comparing its total bytes with a test's limit or the kernel's
 * MemAvailable figure, then checking its largest block separately.
 */
#include "base/system/memory_budget.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "base/system/heap_probe.h"

namespace neet {

namespace {

std::atomic<uint64_t> gTestLimit{0};

}  // namespace

void SetAvailableMemoryForTests(uint64_t bytes) {
    gTestLimit.store(bytes, std::memory_order_relaxed);
}

uint64_t SystemAvailableMemory() {
    std::FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f) return 0;
    char line[256];
    // In KiB: a reading of 2048 becomes 2097152 bytes through the shift by 10.
    unsigned long long kib = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f))
        found = std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1;
    std::fclose(f);
    // Saturates rather than wraps on an absurd figure.
    return found && kib < (UINT64_MAX >> 10) ? uint64_t(kib) << 10 : 0;
}

bool MemoryFits(uint64_t bytes, uint64_t largestBlock) {
    const uint64_t limit = gTestLimit.load(std::memory_order_relaxed);
    // Zero doubles as "no limit set", so a test cannot simulate having no memory left; 1 is the
    // smallest limit.
    const uint64_t available = limit != 0 ? limit : SystemAvailableMemory();
    if (available != 0 && bytes > available) return false;
    return largestBlock == 0 || CanAllocateNow(largestBlock);
}

}  // namespace neet
