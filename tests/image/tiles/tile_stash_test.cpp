// The tile stash: tiles lent by one image and given to another, folded back without reaching the
// pool, and put back at the cells they came from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/geometry/rect.h"
#include "base/system/alloc_fault.h"
#include "image/tiles/tile_image.h"
#include "image/tiles/tile_stash.h"
#include "tests/image/tiles/tile_test_util.h"

namespace neet {
namespace tile_stash_test {

constexpr uint32_t kGarbage = 0xDEADBEEFu;

// A stash holding n tiles whose pixels are all kGarbage, lent by an image made for it.
void FillStash(CTileStash<CImage32>& stash, int n) {
    CImageTile32 donor(128 * n, 128);
    ASSERT_TRUE(donor.FillRect(0, 0, 128 * n, 128, kGarbage));
    std::vector<int> cells(size_t(donor.tileCount));
    int lent = 0;
    ASSERT_TRUE(stash.Lend(donor, cells.data(), lent));
    ASSERT_EQ(lent, n);
}

// Folding gives the image Optimize gives (allocation, fills, counters, pixels), and every tile
// it folds stays in the stash: uniform opaque, uniform clear with colour left in it, clear pixels
// among others, one pixel different, and a cell never made.
TEST(TileStash, FoldGivesOptimizesImageAndKeepsTheFoldedTiles) {
    const struct {
        uint32_t all;
        uint32_t one;  // at (5, 7); equal to all for a uniform tile
        bool folds;
    } cells[] = {{0xFF102030u, 0xFF102030u, true},
                 {0x00FFFFFFu, 0x00FFFFFFu, true},
                 {0xFF405060u, 0x00123456u, false},
                 {0x80808080u, 0x80808081u, false},
                 {0u, 0u, false}};
    CImageTile32 folded(128 * 5, 128), optimized(128 * 5, 128);
    for (CImageTile32* image : {&folded, &optimized}) {
        for (int c = 0; c < 4; ++c) {
            ASSERT_TRUE(image->FillRect(128 * c, 0, 128, 128, cells[c].all));
            image->SetPixel(128 * c + 5, 7, cells[c].one);
        }
    }
    CTileStash<CImage32> stash;
    ASSERT_TRUE(stash.Reserve(8));
    stash.Fold(folded);
    optimized.Optimize();
    EXPECT_EQ(tile_test::Difference(folded, optimized), "");
    int folds = 0;
    for (const auto& c : cells) folds += c.folds;
    EXPECT_EQ(int(stash.Count()), folds);
}

// Seeding gives held tiles to the cells the region meets, row by row while any are held: a cell
// the region covers whole keeps what its tile held, any other (cut by the region's edge or the
// image's) is set to its fill; cells the region misses stay without a tile.
TEST(TileStash, SeededCellsOutsideTheRegionsWholeCellsAreSetToTheirFill) {
    const struct {
        TRect region;
        int held;
        std::vector<int> garbage;  // cells seeded and left as their tile held
        std::vector<int> filled;   // cells seeded and set to their fill
    } cases[] = {
        {TRect(0, 0, 256, 256), 9, {0, 1, 3, 4}, {}},
        {TRect(1, 0, 256, 256), 9, {1, 4}, {0, 2, 3, 5}},
        {TRect(0, 0, 256, 255), 9, {0, 1}, {3, 4}},
        {TRect(0, 0, 300, 300), 9, {0, 1, 3, 4}, {2, 5, 6, 7, 8}},
        {TRect(-50, -50, 1000, 1000), 2, {0, 1}, {}},
        {TRect(128, 128, 128, 128), 9, {4}, {}},
        {TRect(300, 0, 10, 10), 9, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.region.x << "," << c.region.y << " " << c.region.w
                                        << "x" << c.region.h << " held " << c.held);
        CTileStash<CImage32> stash;
        ASSERT_TRUE(stash.Reserve(size_t(c.held)));
        FillStash(stash, c.held);
        CImageTile32 image(300, 300);
        for (int i = 0; i < image.tileCount; ++i) image.fills[i] = 0x11223344u + uint32_t(i);
        stash.Seed(image, c.region);
        for (int i = 0; i < image.tileCount; ++i) {
            SCOPED_TRACE(i);
            const bool garbage =
                std::find(c.garbage.begin(), c.garbage.end(), i) != c.garbage.end();
            const bool filled = std::find(c.filled.begin(), c.filled.end(), i) != c.filled.end();
            ASSERT_EQ(image.tiles[i] != nullptr, garbage || filled);
            if (!image.tiles[i]) continue;
            const uint32_t* p = reinterpret_cast<const uint32_t*>(image.tiles[i]->pixels);
            const uint32_t want = garbage ? kGarbage : image.fills[i];
            EXPECT_EQ(p[0], want);
            EXPECT_EQ(p[128 * 128 - 1], want);
        }
        EXPECT_EQ(int(stash.Count()), c.held - int(c.garbage.size() + c.filled.size()));
    }
}

// Lent tiles leave their cells reading as the fills, and go back to those very cells; a return
// asking for more tiles than are held changes nothing.
TEST(TileStash, LentTilesGoBackToTheirCells) {
    CImageTile32 image(512, 256);
    ASSERT_TRUE(image.FillRect(0, 0, 128, 128, 0xFF0000FFu));
    ASSERT_TRUE(image.FillRect(256, 128, 256, 128, 0xFF00FF00u));
    CTileStash<CImage32> stash;
    ASSERT_TRUE(stash.Reserve(3));
    std::vector<int> cells(size_t(image.tileCount));
    int lent = -1;
    ASSERT_TRUE(stash.Lend(image, cells.data(), lent));
    ASSERT_EQ(lent, 3);
    EXPECT_EQ(std::vector<int>(cells.begin(), cells.begin() + 3), std::vector<int>({0, 6, 7}));
    EXPECT_EQ(image.CountAllocatedTiles(), 0);
    EXPECT_EQ(image.GetPixel(10, 10), image.GetTileFill(0, 0));

    CImageTile32 more(256, 128);
    ASSERT_TRUE(more.FillRect(0, 0, 256, 128, 0xFFFFFFFFu));
    int moreLent = 0;
    EXPECT_FALSE(stash.Lend(more, cells.data() + 3, moreLent));
    EXPECT_EQ(more.CountAllocatedTiles(), 2);

    EXPECT_FALSE(stash.Return(image, cells.data(), 4));
    EXPECT_EQ(image.CountAllocatedTiles(), 0);
    ASSERT_TRUE(stash.Return(image, cells.data(), lent));
    EXPECT_EQ(stash.Count(), 0u);
    for (int i = 0; i < image.tileCount; ++i)
        EXPECT_EQ(image.tiles[i] != nullptr, i == 0 || i == 6 || i == 7) << i;
}

// The room is one allocation point, made before any tile comes in; without it nothing is lent.
TEST(TileStash, RoomThatCannotBeHadLendsNothing) {
    CTileStash<CImage32> stash;
    ArmAllocationFailure(1);
    const bool made = stash.Reserve(4);
    const bool fired = AllocationFailureFired();
    DisarmAllocationFailure();
    EXPECT_TRUE(fired);
    EXPECT_FALSE(made);
    CImageTile32 image(128, 128);
    ASSERT_TRUE(image.FillRect(0, 0, 128, 128, 0xFF123456u));
    int cell = -1, lent = -1;
    EXPECT_FALSE(stash.Lend(image, &cell, lent));
    EXPECT_EQ(image.CountAllocatedTiles(), 1);
}

}  // namespace tile_stash_test
}  // namespace neet
