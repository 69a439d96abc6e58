// The tile exchange between an image and its backup at every depth, the per-tile job runner and
// the freshly constructed 8-bit mip chain.
#include "image/tiles/layer_tile_helpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"
#include "tests/image/tiles/tile_test_util.h"

namespace neet {
namespace layer_tile_helpers_test {

using namespace tile_test;

template <class T>
class SwapContentTilesTest : public ::testing::Test {};
using Depths = ::testing::Types<CImage1, CImage8, CImage16, CImage32, CImage64>;
TYPED_TEST_SUITE(SwapContentTilesTest, Depths);

TYPED_TEST(SwapContentTilesTest, EmptyOtherChangesNothing) {
    using T = TypeParam;
    Tile<T> a(300, 200), b(300, 200);
    a.SetPixel(3, 4, Value<T>(1));
    a.SetTileValue(2, 1, Value<T>(0x4141414141414141ull + 0));
    const auto before = Pixels(a);
    const int blocks = a.CountAllocatedTiles();
    ASSERT_TRUE(SwapContentTiles(a, b));
    EXPECT_EQ(Pixels(a), before);
    EXPECT_EQ(a.CountAllocatedTiles(), blocks);
    EXPECT_EQ(b.CountAllocatedTiles(), 0);
    EXPECT_FALSE(b.HasContent());
}

// other's block moves into a new block of image; other's tile keeps a block holding image's fill
// in every pixel; fills stay where they were.
TYPED_TEST(SwapContentTilesTest, OtherBlockMovesAndTakesTheFill) {
    using T = TypeParam;
    const Pix<T> v = Value<T>(0x7A7A7A7A7A7A7A7Bull), fillA = Value<T>(0x1313131313131313ull);
    Tile<T> a(300, 200), b(300, 200);
    a.SetTileValue(1, 1, fillA);
    b.SetPixel(130, 140, v);
    ASSERT_TRUE(b.IsTileAllocated(1, 1));
    const uint64_t counterA = a.GetCounter(1, 1), counterB = b.GetCounter(1, 1);
    ASSERT_TRUE(SwapContentTiles(a, b));
    EXPECT_TRUE(a.IsTileAllocated(1, 1));
    EXPECT_EQ(a.GetPixel(130, 140), v);
    EXPECT_EQ(a.GetPixel(131, 140), 0);
    EXPECT_EQ(a.GetTileFill(1, 1), fillA);
    EXPECT_TRUE(b.IsTileAllocated(1, 1));
    for (int y = 128; y < 200; y += 7)
        for (int x = 128; x < 256; x += 5) EXPECT_EQ(b.GetPixel(x, y), fillA) << x << "," << y;
    EXPECT_EQ(b.GetTileFill(1, 1), 0);
    EXPECT_GT(a.GetCounter(1, 1), counterA);
    EXPECT_GT(b.GetCounter(1, 1), counterB);
    // Nothing else gained a block.
    EXPECT_EQ(a.CountAllocatedTiles(), 1);
    EXPECT_EQ(b.CountAllocatedTiles(), 1);
}

// A blockless cell of other with a non-zero fill counts as content; a cell only image has is
// left alone. Swapping twice gives both images their pixels back.
TYPED_TEST(SwapContentTilesTest, FilledCellsCountAndTwoSwapsRestore) {
    using T = TypeParam;
    const Pix<T> fillB = Value<T>(0x5959595959595959ull), v = Value<T>(0x2121212121212121ull);
    Tile<T> a(300, 200), b(300, 200);
    b.SetTileValue(0, 0, fillB);
    a.SetPixel(260, 10, v);  // cell (2, 0): only image has content
    a.SetPixel(5, 5, v);
    const auto pixelsA = Pixels(a), pixelsB = Pixels(b);
    ASSERT_TRUE(SwapContentTiles(a, b));
    EXPECT_EQ(a.GetPixel(5, 5), fillB);
    EXPECT_EQ(a.GetPixel(0, 0), fillB);
    EXPECT_EQ(b.GetPixel(5, 5), v);
    EXPECT_EQ(b.GetPixel(6, 5), 0);
    EXPECT_EQ(a.GetPixel(260, 10), v);
    EXPECT_EQ(b.GetPixel(260, 10), 0);
    EXPECT_FALSE(b.IsTileAllocated(2, 0));
    // b's cell (0, 0) now holds a block (its fill kept), so the second swap takes it whole.
    ASSERT_TRUE(SwapContentTiles(a, b));
    EXPECT_EQ(Pixels(a), pixelsA);
    EXPECT_EQ(Pixels(b), pixelsB);
}

// A block that cannot be had leaves that cell of both images as it was and reports it; other
// cells are still exchanged. Cells beyond the image's grid are passed over.
TYPED_TEST(SwapContentTilesTest, FailedBlockLeavesItsCell) {
    using T = TypeParam;
    const Pix<T> fillB = Value<T>(0x5959595959595959ull), v = Value<T>(0x2121212121212121ull);
    Tile<T> a(300, 200), b(300, 200);
    b.SetTileValue(0, 0, fillB);  // needs a new block in both
    b.SetPixel(140, 5, v);        // needs a new block in a only
    b.SimulateAllocationFailure(true);
    EXPECT_FALSE(SwapContentTiles(a, b));
    b.SimulateAllocationFailure(false);
    EXPECT_FALSE(a.IsTileAllocated(0, 0));
    EXPECT_EQ(a.GetPixel(0, 0), 0);
    EXPECT_FALSE(b.IsTileAllocated(0, 0));
    EXPECT_EQ(b.GetPixel(0, 0), fillB);
    EXPECT_EQ(a.GetPixel(140, 5), v);  // exchanged
    EXPECT_EQ(b.GetPixel(140, 5), 0);

    Tile<T> c(300, 200), d(300, 200);
    d.SetPixel(5, 5, v);
    c.SimulateAllocationFailure(true);
    EXPECT_FALSE(SwapContentTiles(c, d));
    c.SimulateAllocationFailure(false);
    EXPECT_EQ(c.GetPixel(5, 5), 0);
    EXPECT_EQ(d.GetPixel(5, 5), v);

    Tile<T> small(100, 100), big(300, 300);
    big.SetPixel(250, 250, v);
    big.SetPixel(1, 1, v);
    EXPECT_TRUE(SwapContentTiles(small, big));
    EXPECT_EQ(small.GetPixel(1, 1), v);
    EXPECT_EQ(big.GetPixel(250, 250), v);
    EXPECT_EQ(small.CountAllocatedTiles(), 1);
}

struct TCountJob {
    int value = 0;
    int seen = 0;
};
std::atomic<int> gJobsRun{0};
void CountJob(TParallelFuncParam* param) {
    auto* job = static_cast<TCountJob*>(TParallelFuncParam::GetItem(param));
    job->seen = job->value * 2;
    gJobsRun.fetch_add(1);
}

TEST(RunTileJobs, EveryRecordRunsOnceAndAnEmptyListRunsNothing) {
    std::vector<TCountJob> none;
    gJobsRun = 0;
    RunTileJobs(none, CountJob);
    EXPECT_EQ(gJobsRun.load(), 0);

    std::vector<TCountJob> jobs(100);
    for (int i = 0; i < 100; ++i) jobs[static_cast<size_t>(i)].value = i;
    RunTileJobs(jobs, CountJob);
    EXPECT_EQ(gJobsRun.load(), 100);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(jobs[static_cast<size_t>(i)].seen, 2 * i);
    RunTileJobs(jobs, nullptr);  // no job function: nothing
    EXPECT_EQ(gJobsRun.load(), 100);
}

TEST(MipmapChain8, FreshChainHasNoBaseAndTenEmptyLevels) {
    CImageTileMip8 chain;
    EXPECT_EQ(chain.base, nullptr);
    for (int n = 1; n <= kMipLevelCount; ++n) {
        const auto* level = chain.GetLevel(n);
        ASSERT_NE(level, nullptr) << n;
        EXPECT_EQ(level->width, 0);
        EXPECT_EQ(level->height, 0);
        EXPECT_EQ(level->tiles, nullptr);
        EXPECT_EQ(level->rowBufferCount, 0);
        EXPECT_EQ(level->MaxCounter(), 0u);
    }
}

}  // namespace layer_tile_helpers_test
}  // namespace neet
