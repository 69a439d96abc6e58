// Tiled-image maintenance members: clearing and resetting tiles, tile copies, 1-bit resizing and
// row buffers, the protected blend, and the plain 8-bit bicubic sampler.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "image/plain/pixel_access.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace tile_maintenance_test {

TEST(TileMaintenance, ClearTileDeletesOrRefillsAndCountsOnlyChanges) {
    CImageTile8 img(300, 200);
    img.defaultFill = 9;
    img.SetTileValue(0, 0, 9);
    const uint64_t before = img.GetCounter(0, 0);
    img.ClearTile(0, 0);  // already the default: no change, no count
    EXPECT_EQ(img.GetCounter(0, 0), before);

    img.SetPixel(130, 5, 200);  // tile (1, 0) allocated
    ASSERT_TRUE(img.IsTileAllocated(1, 0));
    const uint64_t allocated = img.GetCounter(1, 0);
    img.ClearTile(1, 0);
    EXPECT_FALSE(img.IsTileAllocated(1, 0));
    EXPECT_EQ(img.GetTileFill(1, 0), 9);
    EXPECT_EQ(img.GetPixel(130, 5), 9);
    EXPECT_EQ(img.GetCounter(1, 0), allocated + 1);

    img.SetTileValue(2, 1, 4);
    const uint64_t filled = img.GetCounter(2, 1);
    img.noCount = true;
    img.ClearTile(2, 1);  // refilled, but not counted
    img.noCount = false;
    EXPECT_EQ(img.GetTileFill(2, 1), 9);
    EXPECT_EQ(img.GetCounter(2, 1), filled);

    for (auto cell : {TTileCell{-1, 0}, TTileCell{3, 0}, TTileCell{0, 2}, TTileCell{0, -1}})
        img.ClearTile(cell.x, cell.y);  // outside the grid: nothing
    EXPECT_EQ(img.CountAllocatedTiles(), 0);
}

TEST(TileMaintenance, ResetClearsEveryTileToTheDefault) {
    CImageTile1 img(300, 300);
    img.defaultFill = 1;
    img.SetPixel(5, 5, 0);
    img.SetTileValue(2, 2, 0);
    img.Reset();
    EXPECT_EQ(img.CountAllocatedTiles(), 0);
    for (int r = 0; r < img.rows; ++r)
        for (int c = 0; c < img.columns; ++c) EXPECT_EQ(img.GetTileFill(c, r), 1) << c << "," << r;
    EXPECT_EQ(img.GetPixel(5, 5), 1);
}

TEST(TileMaintenance, CopyFromOfFillsAllocatesNothingAndKeepsTheDefault) {
    CImageTile1 src(300, 140);
    src.Clear(1);
    src.defaultFill = 1;
    CImageTile1 dst;
    ASSERT_TRUE(dst.CopyFrom(src));
    EXPECT_EQ(dst.width, 300);
    EXPECT_EQ(dst.height, 140);
    EXPECT_EQ(dst.CountAllocatedTiles(), 0);
    for (int r = 0; r < dst.rows; ++r)
        for (int c = 0; c < dst.columns; ++c) EXPECT_EQ(dst.GetTileFill(c, r), 1);
    EXPECT_EQ(dst.defaultFill, 0);  // the default fill itself is not copied
    EXPECT_EQ(dst.GetPixel(299, 139), 1);
}

TEST(TileMaintenance, CopyTileCopiesPixelsAndTheFill) {
    CImageTile16 src(256, 256);
    src.SetTileValue(0, 0, 700);
    src.SetPixel(3, 4, 12345);  // allocated, filled with 700
    src.SetTileValue(1, 1, 55);
    CImageTile16 dst(256, 256);
    dst.SetPixel(200, 200, 1);  // allocated tile (1, 1) must go back to a fill
    const uint64_t c00 = dst.GetCounter(0, 0);
    ASSERT_TRUE(dst.CopyTile(0, 0, src));
    ASSERT_TRUE(dst.CopyTile(1, 1, src));
    EXPECT_TRUE(dst.IsTileAllocated(0, 0));
    EXPECT_GT(dst.GetCounter(0, 0), c00);
    EXPECT_EQ(dst.GetTileFill(0, 0), 700);
    EXPECT_EQ(dst.GetPixel(3, 4), 12345);
    EXPECT_EQ(dst.GetPixel(100, 100), 700);
    EXPECT_FALSE(dst.IsTileAllocated(1, 1));
    EXPECT_EQ(dst.GetPixel(200, 200), 55);

    // Outside the source grid the source's default fill is taken.
    CImageTile16 small(100, 100);
    small.defaultFill = 3;
    ASSERT_TRUE(dst.CopyTile(1, 0, small));
    EXPECT_EQ(dst.GetTileFill(1, 0), 3);
    EXPECT_FALSE(dst.CopyTile(2, 0, src));  // outside this grid
}

TEST(TileMaintenance, OneBitResizeToItsOwnSizeOnlyClears) {
    CImageTile1 img(300, 200);
    img.SetPixel(1, 1, 1);
    img.SetPixel(290, 190, 1);
    const int columns = img.columns, rows = img.rows;
    const uint64_t c22 = img.GetCounter(2, 1), c10 = img.GetCounter(1, 0);
    ASSERT_TRUE(img.Resize(300, 200));
    EXPECT_EQ(img.CountAllocatedTiles(), 0);
    EXPECT_EQ(img.GetPixel(1, 1), 0);
    EXPECT_EQ(img.columns, columns);
    EXPECT_EQ(img.rows, rows);
    EXPECT_EQ(img.GetCounter(1, 0), c10);      // untouched tile: same counter
    EXPECT_EQ(img.GetCounter(2, 1), c22 + 1);  // cleared tile: one change

    // A new size lifts every counter past the old maximum and opens the row buffers.
    const uint64_t top = img.MaxCounter();
    ASSERT_TRUE(img.Resize(129, 1));
    EXPECT_EQ(img.columns, 2);
    EXPECT_EQ(img.rows, 1);
    EXPECT_EQ(img.GetCounter(0, 0), top + 1);
    EXPECT_EQ(img.GetCounter(1, 0), top + 1);
    EXPECT_EQ(img.rowBufferCount, 16);
}

TEST(TileMaintenance, OneBitRowBuffersHoldAWholeRowOfTiles) {
    CImageTile1 img(300, 10);
    ASSERT_TRUE(img.AllocRowBuffers1(16));
    EXPECT_EQ(img.rowBufferCount, 16);
    uint8_t* buf = img.RowBuffer(15);
    ASSERT_NE(buf, nullptr);
    std::memset(buf, 0xFF, size_t(img.columns) * 128 / 8);  // ASan checks the length
    EXPECT_EQ(img.RowBuffer(16), nullptr);
    EXPECT_FALSE(img.AllocRowBuffers1(-1));
    EXPECT_FALSE(img.AllocRowBuffers1(CImageTile1::kRowBufferSlots + 1));
    EXPECT_EQ(img.rowBufferCount, 0);
    EXPECT_EQ(img.RowBuffer(0), nullptr);
}

TEST(TileMaintenance, BlendPixelOfTheFillColourAllocatesNothing) {
    CImageTile32 img(256, 128);
    img.SetTileValue(1, 0, 0xFF00FF00u);
    const uint64_t before = img.GetCounter(1, 0);
    for (int opacity : {255, 100, 1}) img.BlendPixel(130, 5, 0xFF00FF00u, opacity);
    EXPECT_FALSE(img.IsTileAllocated(1, 0));
    EXPECT_EQ(img.GetCounter(1, 0), before);
    img.BlendPixel(-1, 5, 0xFFFF0000u, 255);
    img.BlendPixel(256, 5, 0xFFFF0000u, 255);
    EXPECT_EQ(img.CountAllocatedTiles(), 0);
}

TEST(TileMaintenance, BlendPixelClampsTheOpacity) {
    CImageTile32 img(8, 1);
    img.Clear(0xFF000000u);
    img.BlendPixel(0, 0, 0xFFFFFFFFu, 256);   // full, not 0
    img.BlendPixel(1, 0, 0xFFFFFFFFu, -1);    // nothing, not 255
    img.BlendPixel(2, 0, 0xFFFFFFFFu, 1000);  // full
    EXPECT_EQ(img.GetPixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(img.GetPixel(1, 0), 0xFF000000u);
    EXPECT_EQ(img.GetPixel(2, 0), 0xFFFFFFFFu);
    CImageTile8 m(4, 1);
    m.Clear(100);
    m.BlendPixel(0, 0, 200, -300);
    m.BlendPixel(1, 0, 200, 300);
    EXPECT_EQ(m.GetPixel(0, 0), 100);
    EXPECT_EQ(m.GetPixel(1, 0), 200);
}

TEST(TileMaintenance, BlendPixelProtectedKeepsTransparencyAsItIs) {
    CImageTile32 img(256, 128);
    img.SetTileValue(1, 0, 0x80000000u);  // half-transparent black
    // A clear tile is never allocated, whatever is blended.
    img.BlendPixelProtected(5, 5, 0xFFFF0000u, 255);
    EXPECT_EQ(img.GetPixel(5, 5), 0u);
    EXPECT_FALSE(img.IsTileAllocated(0, 0));
    // A clear pixel in an allocated tile stays as it was.
    img.SetPixel(6, 5, 0xFF000000u);
    img.SetPixel(7, 5, 0x00123456u);
    img.BlendPixelProtected(7, 5, 0xFFFF0000u, 255);
    EXPECT_EQ(img.GetPixel(7, 5), 0x00123456u);
    // Opaque red at full strength onto opaque black: red, alpha kept.
    img.BlendPixelProtected(6, 5, 0xFFFF0000u, 255);
    EXPECT_EQ(img.GetPixel(6, 5), 0xFFFF0000u);
    // Onto the half-transparent fill: the colour mixes, the alpha stays 0x80.
    img.BlendPixelProtected(130, 5, 0xFFFF0000u, 255);
    EXPECT_EQ(img.GetPixel(130, 5), 0x80FF0000u);
    img.BlendPixelProtected(131, 5, 0xFFFFFFFFu, 51);  // 255 x 51 / 255 = 51 of white
    EXPECT_EQ(img.GetPixel(131, 5), 0x80333333u);
    // Out-of-range opacities are clamped, not wrapped (256 would be 0 as a byte).
    img.BlendPixelProtected(132, 5, 0xFFFFFFFFu, 256);
    EXPECT_EQ(img.GetPixel(132, 5), 0x80FFFFFFu);
    img.BlendPixelProtected(133, 5, 0xFFFFFFFFu, -5);
    EXPECT_EQ(img.GetPixel(133, 5), 0x80000000u);
    img.BlendPixelProtected(-1, 0, 0xFFFFFFFFu, 255);
    img.BlendPixelProtected(0, 128, 0xFFFFFFFFu, 255);

    CImageTile64 wide(128, 128);
    wide.Clear(0x0000FFFF00000000ull);  // clear red
    wide.BlendPixelProtected(3, 3, 0xFFFF00000000FFFFull, 65535);
    EXPECT_FALSE(wide.IsTileAllocated(0, 0));
    wide.SetPixel(4, 4, 0x4000000000000000ull);
    wide.BlendPixelProtected(4, 4, 0xFFFF00000000FFFFull, 65535);
    EXPECT_EQ(wide.GetPixel(4, 4), 0x400000000000FFFFull);
}

// The plain image comes back as it is whatever the default fill: zeros used to be merged into
// the default fill's tiles and read back as that fill.
TEST(TileMaintenance, FromImageStoresThePixelsOverAnyDefaultFill) {
    CImage8 plain(300, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 300; ++x) SetPixel(plain, x, y, uint8_t(x % 3 == 0 ? 0 : x + y));
    CImageTile8 tiled;
    tiled.defaultFill = 5;
    tiled.FromImage(plain);
    CImage8 back;
    tiled.ToImage(back);
    ASSERT_EQ(back.width, 300);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 300; ++x) ASSERT_EQ(GetPixel(back, x, y), GetPixel(plain, x, y));

    CImage1 bits(13, 2);
    for (int x = 0; x < 13; ++x) {
        SetPixel(bits, x, 0, 0);
        SetPixel(bits, x, 1, x & 1);
    }
    CImageTile1 tiledBits;
    tiledBits.defaultFill = 1;
    tiledBits.FromImage(bits);
    for (int x = 0; x < 13; ++x) {
        EXPECT_EQ(tiledBits.GetPixel(x, 0), 0) << x;
        EXPECT_EQ(tiledBits.GetPixel(x, 1), x & 1) << x;
    }
}

TEST(TileMaintenance, PlainBicubicWrapTakesTheLeftNeighbourFromTheLastColumn) {
    CImage8 img(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) SetPixel(img, x, y, x == 0 ? 100 : (x == 7 ? 255 : 200));
    const int x = 128 << 8, y = 3 << 16;  // column 0 with t about one half, row 3
    uint8_t v = 0;
    EXPECT_TRUE(SampleBicubic(img, x, y, v, false));
    EXPECT_EQ(v, 160);  // taps 0, 100, 200, 200
    EXPECT_TRUE(SampleBicubic(img, x, y, v, true));
    EXPECT_EQ(v, 136);  // taps 255, 100, 200, 200
    EXPECT_TRUE(SampleBicubic(img, 0, y, v, true));
    EXPECT_EQ(v, 100);  // t = 0 reads the pixel itself
    EXPECT_TRUE(SampleBicubic(img, (7 << 16) | 0xFF00, y, v, false));
    EXPECT_EQ(v, 0);  // t = 1 reads the column past the image
}

}  // namespace tile_maintenance_test
}  // namespace neet
