// Counting the tiles with content around a cell of a tiled image.
#include <gtest/gtest.h>

#include <cstdint>

#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace tile_count_test {

TEST(TileCountTest, TilesAroundACell) {
    // 5 x 4 cells; content at (0, 0) allocated, (2, 1) a non-zero fill, (4, 3) allocated.
    CImageTile<CImage8, 128> image(5 * 128 - 3, 4 * 128 - 1);
    image.SetPixel(1, 1, 7);
    image.SetTileValue(2, 1, 9);
    image.SetPixel(4 * 128 + 2, 3 * 128 + 2, 1);
    // A tile allocated but zero still counts: it is allocated.
    ASSERT_NE(image.GetTile(4, 0), nullptr);
    // (column, row, radius, count)
    const struct {
        int c, r, radius, n;
    } cases[] = {
        {0, 0, 0, 1},  {1, 0, 0, 0}, {1, 1, 1, 2}, {3, 2, 1, 2},  {3, 1, 1, 2}, {4, 3, 0, 1},
        {3, 3, 1, 1},  {2, 3, 1, 0}, {0, 3, 1, 0}, {2, 1, 2, 4},  {2, 2, 9, 4}, {-1, -1, 1, 1},
        {-2, 0, 1, 0}, {5, 3, 1, 1}, {6, 3, 1, 0}, {1, 1, -1, 0}, {2, 1, 0, 1},
    };
    for (const auto& t : cases)
        EXPECT_EQ(image.CountTilesAround(t.c, t.r, t.radius), t.n)
            << t.c << ", " << t.r << " radius " << t.radius;
    EXPECT_EQ(image.CountContentTiles(), 4);
}

TEST(TileCountTest, ExtremeCellsAndEmptyImages) {
    CImageTile<CImage8, 128> image(300, 300);
    image.SetTileValue(1, 1, 3);
    EXPECT_EQ(image.CountTilesAround(INT32_MAX, INT32_MAX, INT32_MAX), 1);
    EXPECT_EQ(image.CountTilesAround(INT32_MIN, INT32_MIN, INT32_MAX), 0);  // reaches -1
    EXPECT_EQ(image.CountTilesAround(INT32_MIN, 0, 1), 0);
    EXPECT_EQ(image.CountTilesAround(INT32_MAX, 0, 1), 0);
    CImageTile<CImage8, 128> empty;
    EXPECT_EQ(empty.CountTilesAround(0, 0, 5), 0);
    CImageTile<CImage32, 128> wide(256, 128);
    wide.SetTileValue(1, 0, 0x80FFFFFFu);
    EXPECT_EQ(wide.CountTilesAround(0, 0, 1), 1);
}

}  // namespace tile_count_test
}  // namespace neet
