// Asking the heap whether a block of a size can be had right now, before work that needs it
// begins (saving a document, opening a picture).
#pragma once

#include <cstdint>

namespace neet {

// Whether `bytes` can be allocated at this moment: one block is allocated and freed at once. An
// armed allocation failure (alloc_fault.h) counts as memory that cannot be had.
bool CanAllocateNow(uint64_t bytes);

}  // namespace neet
