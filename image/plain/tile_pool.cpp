#include "image/plain/tile_pool.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <vector>

#include "base/system/alloc_fault.h"
#include "base/system/parallel.h"

namespace neet {

namespace {

constexpr size_t kPageBytes = 4096;
// The header lives on its own page just past the slab, so a block finds its slab by masking its
// address and the blocks keep the whole aligned 2 MiB a large page covers.
constexpr size_t kMappedBytes = CTilePool::kSlabBytes + kPageBytes;
constexpr int kSmallestShift = 8;  // 256 bytes: smaller blocks stay on the heap
constexpr int kLargestShift = 21;  // the slab
constexpr int kProcessPools = kLargestShift - kSmallestShift + 1;

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

bool IsPowerOfTwo(size_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}

// Faults in the pages of the slabs handed to one job.
void FaultSlabs(TParallelFuncParam* param) {
    auto* base = static_cast<uint8_t*>(param->item);
    if (madvise(base, CTilePool::kSlabBytes, MADV_POPULATE_WRITE) == 0) return;
    // Kernels before 5.14: a write of zero to each page keeps the pages zero.
    for (size_t off = 0; off < CTilePool::kSlabBytes; off += kPageBytes)
        reinterpret_cast<volatile uint8_t*>(base)[off] = 0;
}

}  // namespace

struct CTilePool::TSlab {
    uint8_t* base = nullptr;
    TSlab* prev = nullptr;
    TSlab* next = nullptr;
    TSlab** list = nullptr;      // the head of the list it is on, or null when it is full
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
    for (TSlab* s : all) munmap(s->base, kMappedBytes);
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
    munmap(slab->base, kMappedBytes);  // the header goes with it
}

CTilePool::TSlab* CTilePool::SlabOf(void* block) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(block) & ~(uintptr_t(kSlabBytes) - 1);
    return reinterpret_cast<TSlab*>(base + kSlabBytes);
}

void* CTilePool::Allocate(bool* zeroed) {
    if (zeroed) *zeroed = false;
    if (!AllocationAllowed()) return nullptr;
    std::lock_guard<std::mutex> hold(lock);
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
        slab->freeBlocks = *static_cast<void**>(block);
    } else {
        block = slab->base + static_cast<size_t>(slab->fresh) * blockBytes;
        ++slab->fresh;
        if (zeroed) *zeroed = true;
    }
    ++slab->used;
    ++counts.blocksInUse;
    if (slab->used == blocksPerSlab)
        MoveTo(slab, full);
    else if (slab->list != &partial)
        MoveTo(slab, partial);
    return block;
}

void CTilePool::Release(void* block) {
    if (!block) return;
    std::lock_guard<std::mutex> hold(lock);
    TSlab* slab = SlabOf(block);
    *static_cast<void**>(block) = slab->freeBlocks;
    slab->freeBlocks = block;
    --slab->used;
    --counts.blocksInUse;
    if (slab->used > 0) {
        // To the front: the block just freed is the next handed out, while its lines are warm.
        if (partial != slab) MoveTo(slab, partial);
        return;
    }
    if (static_cast<size_t>(counts.emptySlabs + 1) * kSlabBytes > keepBytes) {
        UnmapSlab(slab);
        return;
    }
    MoveTo(slab, empty);
    ++counts.emptySlabs;
}

bool CTilePool::Reserve(int64_t count) {
    std::vector<TSlab*> made;
    bool ok = true;
    {
        std::lock_guard<std::mutex> hold(lock);
        int64_t room = 0;
        for (TSlab* head : {partial, empty})
            for (TSlab* s = head; s; s = s->next) room += blocksPerSlab - s->used;
        while (room < count) {
            TSlab* slab = MapSlab();
            if (!slab) {
                ok = false;
                break;
            }
            room += blocksPerSlab;
            made.push_back(slab);
        }
    }
    if (made.empty()) return ok;
    // The new slabs are on no list yet, so no block of them is handed out while they fault.
    std::vector<void*> bases;
    for (TSlab* slab : made) bases.push_back(slab->base);
    TParallelFunc fault(FaultSlabs);
    fault.Run(bases);
    std::lock_guard<std::mutex> hold(lock);
    for (TSlab* slab : made) {
        MoveTo(slab, empty);
        ++counts.emptySlabs;
    }
    return ok;
}

void CTilePool::Trim() {
    SetKeepBytes(keepBytes, true);
}

void CTilePool::SetKeepBytes(size_t bytes) {
    SetKeepBytes(bytes, false);
}

void CTilePool::SetKeepBytes(size_t bytes, bool trimAll) {
    std::lock_guard<std::mutex> hold(lock);
    keepBytes = bytes;
    const size_t keep = trimAll ? 0 : bytes;
    while (empty && static_cast<size_t>(counts.emptySlabs) * kSlabBytes > keep) {
        UnmapSlab(empty);
        --counts.emptySlabs;
    }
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
