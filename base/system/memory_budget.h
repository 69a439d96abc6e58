// Whether work that needs a number of bytes, possibly in many blocks, may start: the memory the
// system still has available, or a limit a test sets in its place.
#pragma once

#include <cstdint>

namespace neet {

// True when `bytes` fit what is available now (the limit when one is set, else the system's
// available memory; unknown counts as enough) and a block of `largestBlock` can be allocated.
bool MemoryFits(uint64_t bytes, uint64_t largestBlock);

// Tests: the available memory becomes `bytes`; 0 goes back to the system's figure.
void SetAvailableMemoryForTests(uint64_t bytes);

// The system's available memory in bytes (MemAvailable), 0 when it cannot be read.
uint64_t SystemAvailableMemory();

}  // namespace neet
