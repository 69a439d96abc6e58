/*
 * Counts the bytes the heap grows by between a start and a stop. The sanitizer calls OnMalloc and
 * OnFree as blocks come and go; they move gLive and raise gPeak while gWatching is set, and
 * AllocWatchStop clears the flag and returns the peak. One set of counters serves the whole
 * process, so two watches cannot overlap.
 */
#include "tests/formats/png/alloc_watch.h"

#include <atomic>

#if defined(__SANITIZE_ADDRESS__)
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace png_test {

namespace {

std::atomic<bool> gWatching{false};
std::atomic<int64_t> gLive{0};
std::atomic<int64_t> gPeak{0};

#if defined(__SANITIZE_ADDRESS__)
void OnMalloc(const volatile void*, size_t size) {
    if (!gWatching.load(std::memory_order_relaxed)) return;
    const int64_t live = gLive.fetch_add(int64_t(size)) + int64_t(size);
    int64_t peak = gPeak.load();
    // A failed exchange reloads peak, so the loop ends once another thread has stored a higher
    // one.
    while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
    }
}

void OnFree(const volatile void* p) {
    if (!gWatching.load(std::memory_order_relaxed) || !p) return;
    // Blocks from before the start are subtracted too, so gLive can fall below zero.
    gLive.fetch_sub(int64_t(__sanitizer_get_allocated_size(p)));
}
#endif

}  // namespace

bool AllocWatchAvailable() {
#if defined(__SANITIZE_ADDRESS__)
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    return installed;
#else
    return false;
#endif
}

void AllocWatchStart() {
    gLive = 0;
    gPeak = 0;
    gWatching = AllocWatchAvailable();
}

int64_t AllocWatchStop() {
    gWatching = false;
    return gPeak.load();
}

}  // namespace png_test
