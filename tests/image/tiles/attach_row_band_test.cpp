// Attaching a loaded image to its mip chain at 8, 32 and 64 bits, and the whole-tile-row content
// test of 8-bit images.
#include <gtest/gtest.h>

#include <cstdint>

#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"
#include "tests/image/tiles/tile_test_util.h"

namespace neet {
namespace attach_row_band_test {

using namespace tile_test;

template <class T>
class AttachBaseTest : public ::testing::Test {};
using ChainDepths = ::testing::Types<CImage8, CImage32, CImage64>;
TYPED_TEST_SUITE(AttachBaseTest, ChainDepths);

// The loader attaches each image it reads; the levels follow the newest one, cleared.
TYPED_TEST(AttachBaseTest, LevelsTakeTheSizesOfTheAttachedImage) {
    using T = TypeParam;
    CImageTileMip<T> chain;
    Tile<T> first(300, 200);
    ASSERT_TRUE(chain.AttachBase(&first));
    EXPECT_EQ(chain.base, &first);
    EXPECT_EQ(chain.GetLevel(1)->width, 150);
    EXPECT_EQ(chain.GetLevel(1)->height, 100);

    first.SetPixel(0, 0, Value<T>(~uint64_t(0)));
    ASSERT_TRUE(chain.RebuildLevels());
    ASSERT_NE(chain.GetLevel(1)->GetPixel(0, 0), 0u);

    Tile<T> loaded(1000, 70);
    ASSERT_TRUE(chain.AttachBase(&loaded));
    EXPECT_EQ(chain.base, &loaded);
    const int w[] = {500, 250, 126, 62, 32, 16, 8, 4, 2, 1};
    const int h[] = {36, 18, 8, 4, 2, 2, 1, 1, 1, 1};
    for (int n = 1; n <= kMipLevelCount; ++n) {
        EXPECT_EQ(chain.GetLevel(n)->width, w[n - 1]) << "level " << n;
        EXPECT_EQ(chain.GetLevel(n)->height, h[n - 1]) << "level " << n;
    }
    EXPECT_EQ(chain.GetLevel(1)->GetPixel(0, 0), 0u);
    EXPECT_FALSE(chain.GetLevel(1)->HasContent());
}

TYPED_TEST(AttachBaseTest, NullImageIsRefused) {
    using T = TypeParam;
    CImageTileMip<T> chain;
    EXPECT_FALSE(chain.AttachBase(nullptr));
    EXPECT_EQ(chain.base, nullptr);
    // Nothing to size or rebuild from afterwards either.
    EXPECT_FALSE(chain.ResizeLevels());
    EXPECT_FALSE(chain.RebuildLevels());
}

// --- Whole tile rows -----------------------------------------------------------------------------

TEST(RowBandHasContent, TileRowOfTheRowDecides) {
    CImageTile<CImage8, 128> image(300, 300);  // tile rows 0..127, 128..255, 256..299
    EXPECT_FALSE(image.RowBandHasContent(0));
    image.SetPixel(299, 200, 7);  // last column, tile row 1
    for (int y : {128, 200, 255}) EXPECT_TRUE(image.RowBandHasContent(y)) << y;
    for (int y : {0, 127, 256, 299}) EXPECT_FALSE(image.RowBandHasContent(y)) << y;
}

TEST(RowBandHasContent, RowsOutsideTheImageHaveNone) {
    CImageTile<CImage8, 128> image(200, 130);
    image.SetTileValue(0, 1, 9);  // the last tile row, two pixels high
    EXPECT_TRUE(image.RowBandHasContent(129));
    EXPECT_FALSE(image.RowBandHasContent(130));
    EXPECT_FALSE(image.RowBandHasContent(-1));
    EXPECT_FALSE(image.RowBandHasContent(1 << 30));
    CImageTile<CImage8, 128> empty;
    EXPECT_FALSE(empty.RowBandHasContent(0));
}

// A fill counts only when it differs from the default fill; an allocated tile always counts.
TEST(RowBandHasContent, FillsCountAgainstTheDefaultFill) {
    CImageTile<CImage8, 128> image(256, 256);
    image.defaultFill = 255;
    image.Clear(255);
    EXPECT_FALSE(image.RowBandHasContent(10));
    image.SetTileValue(1, 0, 0);
    EXPECT_TRUE(image.RowBandHasContent(10));
    EXPECT_FALSE(image.RowBandHasContent(128));
    ASSERT_NE(image.GetTile(0, 1), nullptr);  // allocated, every pixel the fill
    EXPECT_TRUE(image.RowBandHasContent(128));
}

}  // namespace attach_row_band_test
}  // namespace neet
