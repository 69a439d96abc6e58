/*
 * Copies rectangles of a plain 32-bit image into a tiled one and reads back what arrived.
 * BltToTiles works through a paint context, which supplies the operation and the row buffer slot
 * and takes back the dirty rectangle and the last position. BltImageToTiles does the same job
 * without a context. The checks cover clipping at the edges, a span across a tile edge, blending,
 * and refused calls that must leave pixels, tiles and dirty rectangle alone.
 */
#include "image/tiles/image_blit.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "image/plain/image.h"
#include "image/plain/pixel_access.h"
#include "image/spans/paint.h"
#include "image/spans/paint_init.h"
#include "image/tiles/tile_image.h"

namespace image_blit_test {

using neet::CImage32;
using neet::TRect;
using Tile32 = neet::CImageTile<CImage32, 128>;

// Every pixel different and opaque.
void FillNumbered(CImage32& img) {
    // Blue holds x and green holds y, which stays unique while both are below 256. The full alpha
    // keeps these pixels apart from the 0 of an untouched destination.
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            neet::SetPixel(img, x, y, 0xFF000000u | uint32_t(y << 8) | uint32_t(x));
}

TEST(ImageBlitTest, ImageAtMinusFiveLandsItsBottomRightInTheCorner) {
    CImage32 src(10, 10);
    FillNumbered(src);
    Tile32 dst(300, 200);
    TRect dirty;
    ASSERT_TRUE(neet::BltImageToTiles(dst, -5, -5, src, dirty));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Source (5, 5) lands on (0, 0), so 5 by 5 pixels survive the clip and (4, 4) shows
            // the source's last pixel (9, 9).
            const uint32_t want = (x < 5 && y < 5) ? neet::GetPixel(src, x + 5, y + 5) : 0u;
            EXPECT_EQ(dst.GetPixel(x, y), want) << x << "," << y;
        }
    // Columns 0 to 6 (two past the last written column 4) on rows 0 to 4.
    EXPECT_EQ(dirty, TRect(0, 0, 7, 5));
    EXPECT_EQ(dst.CountAllocatedTiles(), 1);
}

TEST(ImageBlitTest, SpanGrowsTheDirtyRectangleToTwoPastItsEnd) {
    CImage32 src(4, 3);
    FillNumbered(src);
    Tile32 dst(300, 300);
    neet::TPaintContext32 ctx;
    neet::InitPaintContext32(ctx, neet::kOpReplace);
    // Three columns from 126 end at 128, the first column of the second tile.
    ASSERT_TRUE(neet::BltToTiles(ctx, dst, 126, 40, src, 1, 1, 3, 2));
    // TRect takes a position and a size, so the 5 columns are 126 to 130.
    EXPECT_EQ(ctx.dirty, TRect(126, 40, 3 + 2, 2));  // x = 126 + 3 + 1 inclusive
    EXPECT_EQ(dst.GetPixel(126, 40), neet::GetPixel(src, 1, 1));
    EXPECT_EQ(dst.GetPixel(128, 41), neet::GetPixel(src, 3, 2));  // across a tile edge
    EXPECT_EQ(ctx.x, 126);
    EXPECT_EQ(ctx.y, 41);  // the last row's position
}

TEST(ImageBlitTest, ContextOperationBlendsInsteadOfCopying) {
    CImage32 src(2, 1);
    neet::SetPixel(src, 0, 0, 0x80FF0000u);  // half-transparent red
    neet::SetPixel(src, 1, 0, 0x00000000u);
    Tile32 dst(4, 4);
    dst.FillRect(0, 0, 4, 4, 0xFF0000FFu);  // opaque blue
    neet::TPaintContext32 ctx;
    neet::InitPaintContext32(ctx, neet::kOpNormal);
    ASSERT_TRUE(neet::BltToTiles(ctx, dst, 0, 0, src, 0, 0, 2, 1));
    const uint32_t mixed = dst.GetPixel(0, 0);
    EXPECT_EQ(mixed >> 24, 255u);
    // Alpha 0x80 is about one half, so red and blue should both come out near 128; the bound of
    // 100 leaves room for rounding.
    EXPECT_GT((mixed >> 16) & 0xFF, 100u);
    EXPECT_GT(mixed & 0xFF, 100u);
    EXPECT_EQ(dst.GetPixel(1, 0), 0xFF0000FFu);  // a clear source pixel changes nothing
}

TEST(ImageBlitTest, NothingLeftOrNoBufferFailsAndWritesNothing) {
    CImage32 src(10, 10), empty(0, 0);
    FillNumbered(src);
    Tile32 dst(64, 64);
    neet::TPaintContext32 ctx;
    neet::InitPaintContext32(ctx, neet::kOpReplace);
    // A rectangle that is not empty shows both a reset and a growth by the calls below.
    ctx.dirty = TRect(1, 2, 3, 4);
    EXPECT_FALSE(neet::BltToTiles(ctx, dst, 64, 0, src, 0, 0, 10, 10));
    // Ten columns from -10 end at -1, just short of the image.
    EXPECT_FALSE(neet::BltToTiles(ctx, dst, -10, 0, src, 0, 0, 10, 10));
    EXPECT_FALSE(neet::BltToTiles(ctx, dst, INT_MAX, INT_MAX, src, 0, 0, 10, 10));
    // INT_MIN + INT_MAX is -1, so this huge rectangle still ends before the image.
    EXPECT_FALSE(neet::BltToTiles(ctx, dst, INT_MIN, INT_MIN, src, 0, 0, INT_MAX, INT_MAX));
    EXPECT_FALSE(neet::BltToTiles(ctx, dst, 0, 0, src, INT_MAX, 0, INT_MAX, 10));
    EXPECT_FALSE(neet::BltToTiles(ctx, dst, 0, 0, src, 0, 0, -5, 10));
    EXPECT_FALSE(neet::BltToTiles(ctx, dst, 0, 0, empty, 0, 0, 10, 10));
    // The rectangle is valid from here on, so the slot alone must cause the refusal.
    ctx.slot = Tile32::kRowBufferSlots;  // a slot no worker has
    EXPECT_FALSE(neet::BltToTiles(ctx, dst, 0, 0, src, 0, 0, 10, 10));
    ctx.slot = -2;
    EXPECT_FALSE(neet::BltToTiles(ctx, dst, 0, 0, src, 0, 0, 10, 10));
    EXPECT_EQ(ctx.dirty, TRect(1, 2, 3, 4));
    EXPECT_EQ(dst.CountAllocatedTiles(), 0);
    Tile32 none;
    EXPECT_FALSE(neet::BltImageToTiles(none, 0, 0, src));
    EXPECT_FALSE(neet::BltImageToTiles(dst, 0, 0, empty));
    EXPECT_EQ(dst.CountAllocatedTiles(), 0);
}

TEST(ImageBlitTest, OtherSlotsUseTheirOwnRowBuffer) {
    CImage32 src(3, 3);
    FillNumbered(src);
    Tile32 a(16, 16), b(16, 16);
    neet::TPaintContext32 ctx;
    neet::InitPaintContext32(ctx, neet::kOpReplace);
    ASSERT_TRUE(neet::BltToTiles(ctx, a, 2, 2, src, 0, 0, 3, 3));
    ctx.slot = 5;
    ASSERT_TRUE(neet::BltToTiles(ctx, b, 2, 2, src, 0, 0, 3, 3));
    // The whole image is compared, so a stray write outside the 3 by 3 square would show as well.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) EXPECT_EQ(a.GetPixel(x, y), b.GetPixel(x, y));
}

}  // namespace image_blit_test
