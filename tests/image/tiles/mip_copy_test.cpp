// Level rebuilds that copy the base tiles they read into another image on the way: the levels
// and the copy come out exactly as a rectangle rebuild and a tile-wise copy made apart.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "base/system/parallel.h"
#include "image/plain/image.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"
#include "tests/image/tiles/mip_compare_util.h"

namespace mip_copy_test {

using neet::TRect;

template <class T>
typename neet::CImageTile<T, 128>::Pixel RandomValue(std::mt19937& rng) {
    using P = typename neet::CImageTile<T, 128>::Pixel;
    if constexpr (neet::CImageTile<T, 128>::kBitsPerPixel == 1)
        return P(rng() & 1);
    else
        return P(rng());
}

// Each tile left absent, given a fill, filled whole as a tile, or painted with a few rectangles.
template <class T>
void Paint(neet::CImageTile<T, 128>& image, std::mt19937& rng) {
    for (int row = 0; row < image.rows; ++row)
        for (int col = 0; col < image.columns; ++col) {
            const int x = col * 128, y = row * 128;
            switch (rng() % 4) {
                case 0:
                    break;
                case 1:
                    image.SetTileValue(col, row, RandomValue<T>(rng));
                    break;
                case 2:
                    image.FillRect(x, y, 128, 128, RandomValue<T>(rng));
                    break;
                default:
                    for (int k = 0; k < 3; ++k)
                        image.FillRect(x + int(rng() % 100), y + int(rng() % 100),
                                       1 + int(rng() % 60), 1 + int(rng() % 60),
                                       RandomValue<T>(rng));
                    break;
            }
        }
}

template <class B, class L>
void CheckCopyingRebuilds() {
    using Chain = neet::CImageTileMip<B, L>;
    using Tiles = neet::CImageTile<B, 128>;
    struct Case {
        int w, h;
        TRect levels, copy;
    };
    const Case cases[] = {
        // A stroke's end: the same rectangle, over enough tiles to share them among workers.
        {1100, 900, TRect(100, 60, 800, 700), TRect(100, 60, 800, 700)},
        // Copy cells past the pass's range, apart from it, and partly outside the image.
        {1100, 900, TRect(300, 300, 200, 200), TRect(0, 0, 1100, 900)},
        {1100, 900, TRect(0, 0, 200, 200), TRect(700, 500, 300, 300)},
        {1100, 900, TRect(500, 400, 600, 500), TRect(-50, -50, 700, 600)},
        // Levels missing the base: no pass, the copy alone.
        {1100, 900, TRect(2000, 2000, 10, 10), TRect(100, 100, 500, 500)},
        // Nothing to copy.
        {1100, 900, TRect(100, 100, 500, 500), TRect()},
        // The last source column has no first-level tile to reduce it (257 wide: 128 at level 1).
        {257, 300, TRect(0, 0, 257, 300), TRect(0, 0, 257, 300)},
        {1100, 900, TRect(0, 0, 1100, 900), TRect(0, 0, 1100, 900)},
    };
    const bool wasMultiThreaded = neet::IsMultiThreaded();
    for (const Case& c : cases) {
        for (const bool pool : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << c.w << " x " << c.h << " levels " << c.levels.x << "," << c.levels.y
                         << " " << c.levels.w << " x " << c.levels.h << " copy " << c.copy.x << ","
                         << c.copy.y << " " << c.copy.w << " x " << c.copy.h << " pool " << pool);
            neet::SetMultiThreaded(pool);
            std::mt19937 rng(uint32_t(c.w + c.levels.x + c.copy.w + pool));
            Tiles base(c.w, c.h), copy(c.w, c.h), expectedCopy(c.w, c.h);
            Paint(base, rng);
            Chain chain, expected;
            ASSERT_TRUE(chain.AttachBase(&base));
            ASSERT_TRUE(expected.AttachBase(&base));
            ASSERT_TRUE(chain.RebuildFull());
            ASSERT_TRUE(expected.RebuildFull());
            // The copy holds other pixels before, as a backup does before a stroke's end.
            Paint(copy, rng);
            ASSERT_TRUE(expectedCopy.CopyFrom(copy));
            Paint(base, rng);

            EXPECT_TRUE(chain.RebuildRectCopying(c.levels, neet::kMipLevelCount, copy, c.copy));
            expected.RebuildRect(c.levels);
            if (!c.copy.IsEmpty()) ASSERT_TRUE(expectedCopy.CopyTilesFrom(base, c.copy));
            neet::ExpectSameMipLevels(chain, expected);
            neet::ExpectSameTiles(copy, expectedCopy);
        }
    }
    neet::SetMultiThreaded(wasMultiThreaded);
}

TEST(MipRebuildCopying, ThirtyTwoBitLevelsAndCopyMatchARebuildAndACopyApart) {
    CheckCopyingRebuilds<neet::CImage32, neet::CImage32>();
}

TEST(MipRebuildCopying, OneBitLevelsAndCopyMatchARebuildAndACopyApart) {
    CheckCopyingRebuilds<neet::CImage1, neet::CImage8>();
}

// A copy that is the base or of another size is refused and nothing changes.
TEST(MipRebuildCopying, RefusesTheBaseAndCopiesOfAnotherSize) {
    std::mt19937 rng(3);
    neet::CImageTile32 base(300, 200), other(300, 201), otherBefore(300, 201);
    Paint(base, rng);
    Paint(other, rng);
    ASSERT_TRUE(otherBefore.CopyFrom(other));
    neet::CImageTileMip32 chain, before;
    ASSERT_TRUE(chain.AttachBase(&base));
    ASSERT_TRUE(before.AttachBase(&base));
    ASSERT_TRUE(chain.RebuildFull());
    ASSERT_TRUE(before.RebuildFull());
    Paint(base, rng);
    const TRect all(0, 0, 300, 200);
    EXPECT_FALSE(chain.RebuildRectCopying(all, neet::kMipLevelCount, base, all));
    EXPECT_FALSE(chain.RebuildRectCopying(all, neet::kMipLevelCount, other, all));
    neet::ExpectSameMipLevels(chain, before);
    neet::ExpectSameTiles(other, otherBefore);
    neet::CImageTileMip32 detached;
    neet::CImageTile32 copy(300, 200);
    EXPECT_FALSE(detached.RebuildRectCopying(all, neet::kMipLevelCount, copy, all));
}

// A copy tile that cannot be had is reported; the levels and the other tiles are still made.
TEST(MipRebuildCopying, ACopyTileThatCannotBeHadIsReported) {
    const bool wasMultiThreaded = neet::IsMultiThreaded();
    for (const bool pool : {false, true}) {
        SCOPED_TRACE(testing::Message() << "pool " << pool);
        neet::SetMultiThreaded(pool);
        neet::CImageTile32 base(1100, 900), copy(1100, 900);
        const TRect all(0, 0, 1100, 900);
        base.FillRect(0, 0, 1100, 900, 0xFF000000u);
        base.SetPixel(5, 5, 0xFF0000FFu);      // allocated, needs a copy tile
        base.SetTileValue(3, 3, 0x80FFFFFFu);  // a fill, needs none
        neet::CImageTileMip32 chain, expected;
        ASSERT_TRUE(chain.AttachBase(&base));
        ASSERT_TRUE(expected.AttachBase(&base));
        copy.SimulateAllocationFailure(true);
        EXPECT_FALSE(chain.RebuildRectCopying(all, neet::kMipLevelCount, copy, all));
        copy.SimulateAllocationFailure(false);
        ASSERT_TRUE(expected.RebuildRect(all));
        neet::ExpectSameMipLevels(chain, expected);
        EXPECT_EQ(copy.GetPixel(5, 5), 0u);
        EXPECT_EQ(copy.GetPixel(3 * 128, 3 * 128), 0x80FFFFFFu);
    }
    neet::SetMultiThreaded(wasMultiThreaded);
}

}  // namespace mip_copy_test
