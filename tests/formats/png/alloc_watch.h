// The largest growth of the heap while a piece of code runs, seen through the address
// sanitizer's allocation hooks (unavailable without it).
#pragma once

#include <cstddef>
#include <cstdint>

namespace png_test {

bool AllocWatchAvailable();
void AllocWatchStart();
// Bytes by which the live heap grew at most since AllocWatchStart.
int64_t AllocWatchStop();

}  // namespace png_test
