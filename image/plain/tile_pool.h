// The pool tile pixel blocks come from: 2 MiB slabs mapped from the system with large pages asked
// for, cut into blocks of one size. A freed block is handed out again before a slab is touched
// anew, so painting and history steps that free and make tiles do not fault fresh pages. A slab
// whose blocks are all free is kept while the empty slabs are no more than those in use (or a
// small floor), and otherwise goes back to the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace neet {

// What a pool holds, read at one moment.
struct TTilePoolCounts {
    int64_t blocksInUse = 0;
    int64_t slabs = 0;       // mapped, the empty ones included
    int64_t emptySlabs = 0;  // mapped with no block in use
    int64_t slabFailures = 0;
    int64_t handedOut = 0;  // blocks Allocate gave since the pool was made
};

class CTilePool {
public:
    static constexpr size_t kSlabBytes = size_t(2) << 20;
    // Empty slab bytes a process pool keeps even with no block in use.
    static constexpr size_t kDefaultKeepBytes = size_t(64) << 20;

    // blockBytes: a power of two from 64 bytes to kSlabBytes. keepBytes: the floor of empty slab
    // bytes kept.
    explicit CTilePool(size_t blockBytes, size_t keepBytes = kDefaultKeepBytes);
    // Unmaps every slab, blocks in use or not (the process pools are never destroyed).
    ~CTilePool();
    CTilePool(const CTilePool&) = delete;
    CTilePool& operator=(const CTilePool&) = delete;

    // The pool of the process for blocks of that many bytes, or null for a size it does not pool.
    static CTilePool* ForBlockBytes(size_t bytes);

    size_t BlockBytes() const { return blockBytes; }
    // A block, or null when a slab cannot be mapped or the allocation-failure countdown
    // (base/system/alloc_fault.h) picks this call; each call is one allocation point. zeroed, when
    // given, tells whether the block is known to hold zeros (never written since it was mapped).
    void* Allocate(bool* zeroed = nullptr);
    // A block of this pool, handed out by Allocate; null does nothing.
    void Release(void* block);
    // Unmaps every empty slab.
    void Trim();
    // A new floor; empty slabs above the bound go at once.
    void SetKeepBytes(size_t bytes);
    TTilePoolCounts Counts() const;
    // Tests: makes every later slab mapping fail.
    void SimulateSlabFailure(bool on);

private:
    struct TSlab;

    size_t blockBytes;
    int blocksPerSlab;
    size_t keepBytes;
    mutable std::mutex lock;
    // Every slab is on one list: some blocks free and some in use, none in use, or none free.
    TSlab* partial = nullptr;
    TSlab* empty = nullptr;
    TSlab* full = nullptr;
    TTilePoolCounts counts;
    bool failSlabs = false;

    TSlab* MapSlab();
    void UnmapSlab(TSlab* slab);
    void DropEmptySlabs();
    static void Unlink(TSlab* slab);
    static void MoveTo(TSlab* slab, TSlab*& head);
    static TSlab* SlabOf(void* block);
};

}  // namespace neet
