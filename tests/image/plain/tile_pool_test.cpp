// The tile pool: freed blocks handed out again, empty slabs kept up to the pool's bound and the
// rest given back, slab and countdown failures reported with nothing lost, many threads at once,
// and the image blocks and tiles that take their pixels from it.
#include "image/plain/tile_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "base/system/alloc_fault.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace neet {
namespace {

constexpr size_t kBlock = 64 * 1024;  // a 32-bit tile
constexpr int kPerSlab = int(CTilePool::kSlabBytes / kBlock);
constexpr size_t kSlab = CTilePool::kSlabBytes;

std::vector<void*> Take(CTilePool& pool, int n) {
    std::vector<void*> out;
    for (int i = 0; i < n; ++i) out.push_back(pool.Allocate());
    return out;
}

void GiveBack(CTilePool& pool, const std::vector<void*>& blocks) {
    for (void* b : blocks) pool.Release(b);
}

TEST(TilePool, FreedBlockIsHandedOutAgainAndFreshOnesAreZero) {
    CTilePool pool(kBlock);
    bool zeroed = false;
    auto* a = static_cast<uint8_t*>(pool.Allocate(&zeroed));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(zeroed);
    for (size_t i = 0; i < kBlock; ++i) ASSERT_EQ(a[i], 0) << i;
    std::memset(a, 0x5A, kBlock);
    pool.Release(a);
    void* again = pool.Allocate(&zeroed);
    EXPECT_EQ(again, a);
    EXPECT_FALSE(zeroed);  // it was written
    void* next = pool.Allocate(&zeroed);
    EXPECT_TRUE(zeroed);
    EXPECT_NE(next, a);
    // Blocks are aligned to their size, so tile rows never straddle a large page.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(next) % kBlock, 0u);
    pool.Release(again);
    pool.Release(next);
    EXPECT_EQ(pool.Counts().blocksInUse, 0);
}

TEST(TilePool, CountsFollowSlabsAndBlocks) {
    CTilePool pool(kBlock, 0);
    std::vector<void*> blocks = Take(pool, kPerSlab);
    TTilePoolCounts c = pool.Counts();
    EXPECT_EQ(c.blocksInUse, kPerSlab);
    EXPECT_EQ(c.slabs, 1);
    blocks.push_back(pool.Allocate());  // one past a full slab maps another
    c = pool.Counts();
    EXPECT_EQ(c.slabs, 2);
    EXPECT_EQ(c.emptySlabs, 0);
    std::set<void*> distinct(blocks.begin(), blocks.end());
    EXPECT_EQ(distinct.size(), blocks.size());
    GiveBack(pool, blocks);
    c = pool.Counts();
    EXPECT_EQ(c.blocksInUse, 0);
    EXPECT_EQ(c.slabs, 0);  // nothing kept: every slab went back to the system
}

TEST(TilePool, KeepsEmptySlabsUpToItsBoundExactly) {
    // Bound of exactly two slabs: the third to empty is given back, the first two stay.
    CTilePool pool(kBlock, 2 * kSlab);
    std::vector<void*> blocks = Take(pool, 3 * kPerSlab);
    ASSERT_EQ(pool.Counts().slabs, 3);
    GiveBack(pool, blocks);
    TTilePoolCounts c = pool.Counts();
    EXPECT_EQ(c.slabs, 2);
    EXPECT_EQ(c.emptySlabs, 2);
    // The kept slabs serve the next blocks without a new mapping.
    blocks = Take(pool, 2 * kPerSlab);
    EXPECT_EQ(pool.Counts().slabs, 2);
    GiveBack(pool, blocks);
    pool.SetKeepBytes(kSlab);
    EXPECT_EQ(pool.Counts().slabs, 1);
    pool.SetKeepBytes(kSlab - 1);
    EXPECT_EQ(pool.Counts().slabs, 0);
}

TEST(TilePool, KeepsAsManyEmptySlabsAsAreInUse) {
    // No floor: what stays empty is bounded by the slabs still in use, so a step that frees what
    // it made finds it again, and freeing everything gives everything back.
    CTilePool pool(kBlock, 0);
    std::vector<void*> first = Take(pool, kPerSlab);
    std::vector<void*> second = Take(pool, kPerSlab);
    std::vector<void*> third = Take(pool, kPerSlab);
    GiveBack(pool, third);
    TTilePoolCounts c = pool.Counts();
    EXPECT_EQ(c.slabs, 3);
    EXPECT_EQ(c.emptySlabs, 1);
    GiveBack(pool, second);  // one in use, two empty: one goes
    c = pool.Counts();
    EXPECT_EQ(c.slabs, 2);
    EXPECT_EQ(c.emptySlabs, 1);
    GiveBack(pool, first);
    EXPECT_EQ(pool.Counts().slabs, 0);
}

TEST(TilePool, TrimGivesBackEveryEmptySlabOnly) {
    CTilePool pool(kBlock);
    std::vector<void*> blocks = Take(pool, 2 * kPerSlab + 1);
    void* kept = blocks.back();
    blocks.pop_back();
    GiveBack(pool, blocks);
    TTilePoolCounts c = pool.Counts();
    EXPECT_EQ(c.slabs, 3);
    EXPECT_EQ(c.emptySlabs, 2);
    pool.Trim();
    c = pool.Counts();
    EXPECT_EQ(c.slabs, 1);
    EXPECT_EQ(c.emptySlabs, 0);
    EXPECT_EQ(c.blocksInUse, 1);
    pool.Release(kept);
}

TEST(TilePool, PartlyUsedSlabsServeBeforeEmptyOnes) {
    // A slab with one block left in use is filled again before a kept empty slab is touched, so
    // empty slabs stay empty and can be given back.
    CTilePool pool(kBlock, 4 * kSlab);
    std::vector<void*> first = Take(pool, kPerSlab);
    std::vector<void*> second = Take(pool, kPerSlab);
    GiveBack(pool, second);
    for (size_t i = 1; i < first.size(); ++i) pool.Release(first[i]);
    ASSERT_EQ(pool.Counts().emptySlabs, 1);
    std::vector<void*> again = Take(pool, kPerSlab - 1);
    EXPECT_EQ(pool.Counts().emptySlabs, 1);
    GiveBack(pool, again);
    pool.Release(first[0]);
}

TEST(TilePool, SlabFailureIsReportedAndKeepsWhatWasHanded) {
    CTilePool pool(kBlock, 0);
    std::vector<void*> blocks = Take(pool, kPerSlab);
    for (size_t i = 0; i < blocks.size(); ++i) std::memset(blocks[i], int(i + 1), kBlock);
    void* spare = blocks.back();
    blocks.pop_back();
    pool.Release(spare);
    pool.SimulateSlabFailure(true);
    // The freed block needs no slab; the one after does.
    EXPECT_EQ(pool.Allocate(), spare);
    EXPECT_EQ(pool.Allocate(), nullptr);
    TTilePoolCounts c = pool.Counts();
    EXPECT_EQ(c.slabFailures, 1);
    EXPECT_EQ(c.blocksInUse, kPerSlab);
    EXPECT_EQ(c.slabs, 1);
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto* p = static_cast<const uint8_t*>(blocks[i]);
        ASSERT_EQ(p[0], uint8_t(i + 1));
        ASSERT_EQ(p[kBlock - 1], uint8_t(i + 1));
    }
    pool.SimulateSlabFailure(false);
    void* later = pool.Allocate();
    EXPECT_NE(later, nullptr);
    pool.Release(later);
    pool.Release(spare);
    GiveBack(pool, blocks);
    EXPECT_EQ(pool.Counts().slabs, 0);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(TilePool, FreedBlocksArePoisonedInSanitizedBuilds) {
    CTilePool pool(kBlock);
    auto* a = static_cast<uint8_t*>(pool.Allocate());
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(__asan_address_is_poisoned(a + kBlock - 1));
    pool.Release(a);
    EXPECT_TRUE(__asan_address_is_poisoned(a + 8));
    EXPECT_TRUE(__asan_address_is_poisoned(a + kBlock - 1));
    EXPECT_EQ(pool.Allocate(), a);
    EXPECT_FALSE(__asan_address_is_poisoned(a + kBlock - 1));
    pool.Release(a);
}
#endif

TEST(TilePool, CountdownPicksOneAllocation) {
    CTilePool pool(kBlock);
    ArmAllocationFailure(2);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    void* c = pool.Allocate();
    const bool fired = AllocationFailureFired();
    const int64_t passed = AllocationPointsPassed();
    DisarmAllocationFailure();
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_NE(c, nullptr);
    EXPECT_TRUE(fired);
    EXPECT_EQ(passed, 2);  // the countdown is spent once it fires
    EXPECT_EQ(pool.Counts().blocksInUse, 2);
    pool.Release(a);
    pool.Release(c);
}

TEST(TilePool, SizesItCannotCutHandOutNothing) {
    for (size_t bytes : {size_t(0), size_t(3000), size_t(32), CTilePool::kSlabBytes * 2}) {
        CTilePool pool(bytes);
        EXPECT_EQ(pool.Allocate(), nullptr) << bytes;
        EXPECT_EQ(pool.Counts().slabs, 0) << bytes;
    }
    EXPECT_EQ(CTilePool::ForBlockBytes(3000), nullptr);
    EXPECT_EQ(CTilePool::ForBlockBytes(128), nullptr);
    ASSERT_NE(CTilePool::ForBlockBytes(kBlock), nullptr);
    EXPECT_EQ(CTilePool::ForBlockBytes(kBlock)->BlockBytes(), kBlock);
}

TEST(TilePool, ThreadsAllocateAndFreeAtOnce) {
    CTilePool pool(16 * 1024, 2 * kSlab);
    constexpr int kThreads = 8;
    constexpr int kRounds = 300;
    std::atomic<int> clashes{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<uint32_t*> mine;
            uint32_t seed = 77u + t;
            for (int round = 0; round < kRounds; ++round) {
                seed = seed * 1664525u + 1013904223u;
                const int n = int(seed >> 28) + 1;
                for (int i = 0; i < n; ++i) {
                    auto* b = static_cast<uint32_t*>(pool.Allocate());
                    if (!b) continue;
                    b[0] = b[1000] = b[4095] = uint32_t(t);
                    mine.push_back(b);
                }
                // Free most of them, checking that nobody else wrote into them meanwhile.
                while (mine.size() > 4) {
                    uint32_t* b = mine.back();
                    mine.pop_back();
                    if (b[0] != uint32_t(t) || b[1000] != uint32_t(t) || b[4095] != uint32_t(t))
                        ++clashes;
                    pool.Release(b);
                }
            }
            for (uint32_t* b : mine) pool.Release(b);
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(clashes.load(), 0);
    TTilePoolCounts c = pool.Counts();
    EXPECT_EQ(c.blocksInUse, 0);
    EXPECT_LE(c.slabs, 2);
    EXPECT_EQ(c.slabs, c.emptySlabs);
}

TEST(TilePool, ImageBlocksComeFromThePoolAndGoBack) {
    CTilePool& pool = *CTilePool::ForBlockBytes(128 * 128 * 8);
    const int64_t before = pool.Counts().blocksInUse;
    {
        auto image = std::make_unique<CImage64>();
        bool zeroed = false;
        ASSERT_TRUE(image->AllocateTileBlock(128, 64, &zeroed));
        EXPECT_TRUE(image->HasPooledBlock());
        EXPECT_EQ(image->width, 128);
        EXPECT_EQ(image->bytesPerRow, 128 * 8);
        EXPECT_EQ(pool.Counts().blocksInUse, before + 1);
        // A resize gives the block back and takes one from the heap.
        ASSERT_TRUE(image->Resize(100, 50));
        EXPECT_FALSE(image->HasPooledBlock());
        EXPECT_EQ(pool.Counts().blocksInUse, before);
        ASSERT_TRUE(image->AllocateTileBlock(128, 64));
    }
    EXPECT_EQ(pool.Counts().blocksInUse, before);
    // A size no pool takes comes from the heap.
    CImage32 odd;
    ASSERT_TRUE(odd.AllocateTileBlock(100, 32));
    EXPECT_FALSE(odd.HasPooledBlock());
    EXPECT_EQ(odd.width, 100);
}

TEST(TilePool, FailedImageBlockIsFlaggedAndLeavesAUsableImage) {
    const uint64_t failures = CountFlaggedAllocationFailures();
    CImage32 image;
    ArmAllocationFailure(1);
    const bool ok = image.AllocateTileBlock(128, 32);
    DisarmAllocationFailure();
    EXPECT_FALSE(ok);
    EXPECT_FALSE(image.HasPooledBlock());
    EXPECT_EQ(image.width, 1);
    EXPECT_TRUE(image.UsesInlineBuffer());
    EXPECT_EQ(CountFlaggedAllocationFailures(), failures + 1);
    EXPECT_TRUE(OutOfMemoryFlag());
}

// Tiles: a freed tile's block serves the next tile, its old pixels never show through a fill,
// and clearing an image gives every block back.
template <class T>
void CheckTileReuse() {
    using Pixel = typename CImageTile<T>::Pixel;
    constexpr size_t kBytes = CImageTile<T>::kTileRowBytes * 128;
    CTilePool& pool = *CTilePool::ForBlockBytes(kBytes);
    const int64_t before = pool.Counts().blocksInUse;
    CImageTile<T> image(512, 512);
    ASSERT_TRUE(image.FillRect(0, 0, 512, 300, Pixel(1)));
    ASSERT_EQ(pool.Counts().blocksInUse, before + 12);
    const uint8_t* old = image.PeekTile(1, 1)->pixels;
    image.ClearTile(1, 1);
    EXPECT_EQ(pool.Counts().blocksInUse, before + 11);
    T* again = image.GetTile(3, 3);  // filled with the tile's fill, 0
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->pixels, old);
    for (int y = 384; y < 512; ++y)
        for (int x = 384; x < 512; ++x) ASSERT_EQ(image.GetPixel(x, y), Pixel(0)) << x << "," << y;
    image.ClearToDefault();
    EXPECT_EQ(pool.Counts().blocksInUse, before);
}

TEST(TilePool, TilesReuseFreedBlocksAndFillThem) {
    CheckTileReuse<CImage1>();
    CheckTileReuse<CImage8>();
    CheckTileReuse<CImage16>();
    CheckTileReuse<CImage32>();
    CheckTileReuse<CImage64>();
}

}  // namespace
}  // namespace neet
