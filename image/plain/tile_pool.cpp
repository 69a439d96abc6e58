#include "image/plain/tile_pool.h"

#include <sys/mman.h>

#include <new>
#include <vector>

#include "base/system/alloc_fault.h"
#include "base/system/parallel.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Freed blocks are poisoned, so the sanitized builds still catch a tile used after it was freed.
#define TILE_POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define TILE_POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define TILE_POOL_POISON(p, n) ((void)(p), (void)(n))
#define TILE_POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace neet {

namespace {

constexpr size_t kPageBytes = 4096;
// The header lives on its own page just past the slab, so a block finds its slab by masking its
// address and the blocks keep the whole aligned 2 MiB a large page covers.
constexpr size_t kMappedBytes = CTilePool::kSlabBytes + kPageBytes;
constexpr int kSmallestShift = 8;  // 256 bytes: smaller blocks stay on the heap
constexpr int kLargestShift = 21;  // the slab
constexpr int kProcessPools = kLargestShift - kSmallestShift + 1;

bool IsPowerOfTwo(size_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}

// The lock is held for a few list steps, so a thread that finds it taken spins about as long
// before it sleeps: the end of a stroke copies and rebuilds tiles on every worker at once, all
// taking and giving blocks here, and each sleep with its wake-up cost a hundred such waits.
constexpr int kLockSpins = 64;

std::mutex& Acquire(std::mutex& lock) {
    for (int i = 0; i < kLockSpins; ++i) {
        if (lock.try_lock()) return lock;
        CpuRelax();
    }
    lock.lock();
    return lock;
}

}  // namespace

struct CTilePool::TSlab {
    uint8_t* base = nullptr;
    TSlab* prev = nullptr;
    TSlab* next = nullptr;
    TSlab** list = nullptr;      // the head of the list it is on
    void* freeBlocks = nullptr;  // released blocks, each holding the next one's address
    int used = 0;
    int fresh = 0;  // blocks from here on were never handed out, so they hold zeros
};

CTilePool::CTilePool(size_t bytes, size_t keep) : blockBytes(bytes), keepBytes(keep) {
    // A size the slabs cannot be cut into is a programming slip; the pool then hands out nothing.
    const bool usable = IsPowerOfTwo(bytes) && bytes >= 64 && bytes <= kSlabBytes;
    blocksPerSlab = usable ? static_cast<int>(kSlabBytes / bytes) : 0;
}

CTilePool::~CTilePool() {
    std::lock_guard<std::mutex> hold(lock);
    std::vector<TSlab*> all;
    for (TSlab* head : {partial, empty, full})
        for (TSlab* s = head; s; s = s->next) all.push_back(s);
    for (TSlab* s : all) {
        TILE_POOL_UNPOISON(s->base, kSlabBytes);
        munmap(s->base, kMappedBytes);
    }
}

CTilePool* CTilePool::ForBlockBytes(size_t bytes) {
    static CTilePool** const pools = [] {
        auto** made = new (std::nothrow) CTilePool*[kProcessPools];
        if (made)
            for (int i = 0; i < kProcessPools; ++i)
                made[i] = new (std::nothrow) CTilePool(size_t(1) << (kSmallestShift + i));
        return made;
    }();
    if (!pools || !IsPowerOfTwo(bytes)) return nullptr;
    for (int i = 0; i < kProcessPools; ++i)
        if (bytes == size_t(1) << (kSmallestShift + i)) return pools[i];
    return nullptr;
}

void CTilePool::Unlink(TSlab* slab) {
    if (!slab->list) return;
    if (slab->prev)
        slab->prev->next = slab->next;
    else
        *slab->list = slab->next;
    if (slab->next) slab->next->prev = slab->prev;
    slab->prev = slab->next = nullptr;
    slab->list = nullptr;
}

void CTilePool::MoveTo(TSlab* slab, TSlab*& head) {
    Unlink(slab);
    slab->next = head;
    if (head) head->prev = slab;
    head = slab;
    slab->list = &head;
}

CTilePool::TSlab* CTilePool::MapSlab() {
    if (failSlabs || blocksPerSlab == 0) {
        ++counts.slabFailures;
        return nullptr;
    }
    // Twice the slab, so an aligned one fits wherever the system puts the mapping; the rest is
    // given back at once.
    const size_t span = kMappedBytes + kSlabBytes;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        ++counts.slabFailures;
        return nullptr;
    }
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t base = (start + kSlabBytes - 1) & ~(uintptr_t(kSlabBytes) - 1);
    if (base > start) munmap(raw, base - start);
    const uintptr_t end = base + kMappedBytes;
    if (start + span > end) munmap(reinterpret_cast<void*>(end), start + span - end);
    auto* bytes = reinterpret_cast<uint8_t*>(base);
    // Advice only: without large pages the slab works the same, with more faults.
    madvise(bytes, kSlabBytes, MADV_HUGEPAGE);
    TSlab* slab = new (bytes + kSlabBytes) TSlab;
    slab->base = bytes;
    ++counts.slabs;
    return slab;
}

void CTilePool::UnmapSlab(TSlab* slab) {
    Unlink(slab);
    --counts.slabs;
    // The address range may be mapped again later, by anyone.
    TILE_POOL_UNPOISON(slab->base, kSlabBytes);
    munmap(slab->base, kMappedBytes);  // the header goes with it
}

CTilePool::TSlab* CTilePool::SlabOf(void* block) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(block) & ~(uintptr_t(kSlabBytes) - 1);
    return reinterpret_cast<TSlab*>(base + kSlabBytes);
}

void* CTilePool::Allocate(bool* zeroed) {
    if (zeroed) *zeroed = false;
    if (!AllocationAllowed()) return nullptr;
    std::lock_guard<std::mutex> hold(Acquire(lock), std::adopt_lock);
    // Partly used slabs first, so empty ones stay empty and can go back to the system.
    TSlab* slab = partial ? partial : empty;
    if (!slab) {
        slab = MapSlab();
        if (!slab) return nullptr;
    } else if (slab->used == 0) {
        --counts.emptySlabs;
    }
    void* block;
    if (slab->freeBlocks) {
        block = slab->freeBlocks;
        TILE_POOL_UNPOISON(block, blockBytes);
        slab->freeBlocks = *static_cast<void**>(block);
    } else {
        block = slab->base + static_cast<size_t>(slab->fresh) * blockBytes;
        ++slab->fresh;
        if (zeroed) *zeroed = true;
    }
    ++slab->used;
    ++counts.blocksInUse;
    ++counts.handedOut;
    if (slab->used == blocksPerSlab)
        MoveTo(slab, full);
    else if (slab->list != &partial)
        MoveTo(slab, partial);
    return block;
}

void CTilePool::Release(void* block) {
    if (!block) return;
    std::lock_guard<std::mutex> hold(Acquire(lock), std::adopt_lock);
    TSlab* slab = SlabOf(block);
    *static_cast<void**>(block) = slab->freeBlocks;
    slab->freeBlocks = block;
    TILE_POOL_POISON(block, blockBytes);
    --slab->used;
    --counts.blocksInUse;
    if (slab->used > 0) {
        // To the front: the block just freed is the next handed out, while its lines are warm.
        if (partial != slab) MoveTo(slab, partial);
        return;
    }
    MoveTo(slab, empty);
    ++counts.emptySlabs;
    DropEmptySlabs();
}

void CTilePool::DropEmptySlabs() {
    // As many empty slabs as are in use may stay besides the floor: a step that frees what it
    // just made anew (an undo of the whole document) then finds them all again, and a document
    // closed gives its memory back.
    const size_t inUse = static_cast<size_t>(counts.slabs - counts.emptySlabs) * kSlabBytes;
    const size_t bound = keepBytes > inUse ? keepBytes : inUse;
    while (empty && static_cast<size_t>(counts.emptySlabs) * kSlabBytes > bound) {
        UnmapSlab(empty);
        --counts.emptySlabs;
    }
}

void CTilePool::Trim() {
    std::lock_guard<std::mutex> hold(lock);
    while (empty) {
        UnmapSlab(empty);
        --counts.emptySlabs;
    }
}

void CTilePool::SetKeepBytes(size_t bytes) {
    std::lock_guard<std::mutex> hold(lock);
    keepBytes = bytes;
    DropEmptySlabs();
}

TTilePoolCounts CTilePool::Counts() const {
    std::lock_guard<std::mutex> hold(lock);
    return counts;
}

void CTilePool::SimulateSlabFailure(bool on) {
    std::lock_guard<std::mutex> hold(lock);
    failSlabs = on;
}

}  // namespace neet
