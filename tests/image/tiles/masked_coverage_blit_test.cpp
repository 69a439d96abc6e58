/*
 * Checks the blits that paint a tiled 8-bit coverage image into a plain 8-bit or 32-bit image,
 * with or without a list of 16-bit masks that reduce the coverage. The tests fill tiled sources
 * and masks, initialise a paint context for one operation, run the blit, and then read back the
 * destination pixels and the context's dirty rectangle. Expected pixels come from fixed numbers,
 * from the clipping rule worked out again per pixel, or from a second blit that must give the same
 * result. The context has to be initialised before colour or slot is set on it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/spans/paint.h"
#include "image/spans/paint_init.h"
#include "image/tiles/masked_blit.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace masked_coverage_blit_test {

using Tile8 = CImageTile<CImage8, 128>;
using Tile16 = CImageTile<CImage16, 128>;

// A coverage source with content in a few tiles and an empty tile between them.
void FillCoverage(Tile8& src, int w, int h) {
    // A failed ASSERT here leaves only this helper; the calling test goes on with the source as it
    // stands.
    ASSERT_TRUE(src.Resize(w, h));
    // Columns 128..255 are never written, so the second tile column stays unallocated and reads as
    // 0. A source no wider than 128 has no such gap.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x / 128 != 1) src.SetPixel(x, y, uint8_t((x * 5 + y * 3) % 256));
}

// Goes through GetPixel row by row, so whole images can be compared as vectors of pixels alone.
std::vector<uint8_t> PlainPixels(const CImage8& img) {
    std::vector<uint8_t> out;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) out.push_back(GetPixel(img, x, y));
    return out;
}
std::vector<uint32_t> PlainPixels(const CImage32& img) {
    std::vector<uint32_t> out;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) out.push_back(GetPixel(img, x, y));
    return out;
}

// What one coverage value becomes under the mask values, read back through a copy.
uint8_t MaskedCoverage(uint8_t c, const std::vector<uint16_t>& maskValues) {
    Tile8 src;
    src.Resize(1, 1);
    src.SetPixel(0, 0, c);
    // Sized once before the loop because the list keeps pointers to these elements; growing the
    // vector later could move them.
    std::vector<Tile16> masks(maskValues.size());
    TCompositeMaskList list;
    for (size_t i = 0; i < maskValues.size(); ++i) {
        masks[i].Resize(1, 1);
        masks[i].SetPixel(0, 0, maskValues[i]);
        list.push_back(TCompositeMask{&masks[i], 0, 0});
    }
    CImage8 dst(1, 1);
    // 77 is none of the expected results, so a blit that leaves the pixel unwritten is noticed.
    Fill(dst, 77);
    TPaintContext8 ctx;
    InitPaintContext8(ctx, kOpReplace);
    EXPECT_TRUE(BltTiledToImage(ctx, dst, 0, 0, src, 0, 0, 1, 1, &list));
    return GetPixel(dst, 0, 0);
}

// The amount taken is coverage times the mask's top byte over 255, rounded down: 100 under 0x8000
// loses 100 * 128 / 255 = 50. Two such masks turn 255 into 127, then take 63 (127 * 128 / 255 =
// 63.7) and leave 64, which shows that each mask works on what the one before it left.
TEST(MaskedCoverageBlit, MaskTakesTheProductOfCoverageAndItsTopByteAway) {
    struct TCase {
        uint8_t c;
        std::vector<uint16_t> masks;
        uint8_t expected;
    };
    const TCase kCases[] = {
        {255, {}, 255},       {255, {0}, 255},
        {255, {255}, 255},                        // below 256: nothing taken
        {200, {255}, 200},    {255, {256}, 254},  // full coverage loses exactly the top byte
        {255, {0x8000}, 127}, {255, {0xFF00}, 0},
        {255, {65535}, 0},    {1, {65535}, 0},
        {0, {65535}, 0},      {100, {0x8000}, 50},
        {128, {0xFF00}, 0},   {255, {0x8000, 0x8000}, 64},  // one after another
    };
    for (const TCase& k : kCases)
        EXPECT_EQ(MaskedCoverage(k.c, k.masks), k.expected)
            << int(k.c) << " under " << k.masks.size() << " masks";
}

TEST(MaskedCoverageBlit, CopiesClippedCoverageAndGrowsTheDirtyRectangle) {
    Tile8 src;
    FillCoverage(src, 300, 200);
    struct TCase {
        const char* what;
        int x, y, srcX, srcY, w, h;
    };
    // Every case must overlap both images, or the bounds gathered below would stay at their start
    // values. For example, "before the source" starts at source (-20, -5), so the first pixel
    // written is (20, 5). "Inside" reads source columns 100..159 and so crosses into the empty
    // tile.
    const TCase kCases[] = {
        {"inside", 5, 6, 100, 50, 60, 40},
        {"left and top of the destination", -10, -7, 0, 0, 50, 50},
        {"right and bottom of the destination", 70, 60, 10, 10, 50, 50},
        {"before the source", 0, 0, -20, -5, 50, 50},
        {"past the source", 0, 0, 280, 190, 50, 50},
    };
    for (const TCase& k : kCases) {
        SCOPED_TRACE(k.what);
        CImage8 dst(100, 80);
        Fill(dst, 9);
        TPaintContext8 ctx;
        InitPaintContext8(ctx, kOpReplace);
        ASSERT_TRUE(BltTiledToImage(ctx, dst, k.x, k.y, src, k.srcX, k.srcY, k.w, k.h, nullptr));
        int x0 = INT_MAX, x1 = INT_MIN, y0 = INT_MAX, y1 = INT_MIN;
        for (int Y = 0; Y < dst.height; ++Y)
            for (int X = 0; X < dst.width; ++X) {
                // Maps the destination pixel back to the source; it is painted only if that
                // position lies in both the requested block and the source image.
                const int sx = k.srcX + X - k.x, sy = k.srcY + Y - k.y;
                const bool in = sx >= k.srcX && sx < k.srcX + k.w && sy >= k.srcY &&
                                sy < k.srcY + k.h && sx >= 0 && sx < src.width && sy >= 0 &&
                                sy < src.height;
                if (in) {
                    x0 = std::min(x0, X), x1 = std::max(x1, X);
                    y0 = std::min(y0, Y), y1 = std::max(y1, Y);
                }
                // An empty source tile still counts as inside: the copy writes its 0 over the 9.
                ASSERT_EQ(GetPixel(dst, X, Y), in ? src.GetPixel(sx, sy) : 9) << X << "," << Y;
            }
        // Two columns past each row's last pixel.
        EXPECT_EQ(ctx.dirty, TRect(x0, y0, x1 - x0 + 3, y1 - y0 + 1));
    }
}

// The mask list begins with an entry that has no image, which must not keep the next entry from
// applying. Columns 19 and 20 are the two sides of the mask's right edge: full mask leaves the
// background, no mask gives the opaque white colour.
TEST(MaskedCoverageBlit, FullMaskPaintsNothingAndAMaskEndsWhereItsImageDoes) {
    Tile8 src;
    ASSERT_TRUE(src.Resize(40, 10));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x) src.SetPixel(x, y, 255);
    Tile16 full;
    ASSERT_TRUE(full.Resize(25, 30));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 25; ++x) full.SetPixel(x, y, 65535);
    // Mask pixel (x + 5, y + 20): source columns 0..19 are under it, 20..39 past its right edge.
    const TCompositeMaskList masks = {TCompositeMask{nullptr, 0, 0}, TCompositeMask{&full, 5, 20}};

    CImage32 dst(40, 10);
    Fill(dst, 0xFF102030u);
    TPaintContext32 ctx;
    InitPaintContext32(ctx, kOpNormal);
    ctx.colour = TPixel32::FromWord(0xFFFFFFFFu);
    ASSERT_TRUE(BltTiledToImage(ctx, dst, 0, 0, src, 0, 0, 40, 10, &masks));
    for (int y = 0; y < 10; ++y) {
        EXPECT_EQ(GetPixel(dst, 0, y), 0xFF102030u);
        EXPECT_EQ(GetPixel(dst, 19, y), 0xFF102030u);
        EXPECT_EQ(GetPixel(dst, 20, y), 0xFFFFFFFFu);
        EXPECT_EQ(GetPixel(dst, 39, y), 0xFFFFFFFFu);
    }

    // Values below 256 take nothing away: the blit equals the unmasked one.
    Tile16 faint;
    ASSERT_TRUE(faint.Resize(40, 10));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x) faint.SetPixel(x, y, 255);
    const TCompositeMaskList faintList = {TCompositeMask{&faint, 0, 0}};
    Tile8 partial;
    FillCoverage(partial, 40, 10);
    CImage32 a(40, 10), b(40, 10);
    Fill(a, 0x80405060u);
    Fill(b, 0x80405060u);
    TPaintContext32 ca, cb;
    InitPaintContext32(ca, kOpNormal);
    InitPaintContext32(cb, kOpNormal);
    ASSERT_TRUE(BltTiledToImage(ca, a, 0, 0, partial, 0, 0, 40, 10, &faintList));
    ASSERT_TRUE(BltTiledToImage(cb, b, 0, 0, partial, 0, 0, 40, 10, nullptr));
    EXPECT_EQ(PlainPixels(a), PlainPixels(b));
    // Without this the equality above would also hold if neither blit had painted anything; 400 is
    // 40 * 10 pixels.
    EXPECT_NE(PlainPixels(a), std::vector<uint32_t>(400, 0x80405060u));
}

TEST(MaskedCoverageBlit, RowsWithoutCoverageAreSkippedOnlyWhereTheOperationAllows) {
    Tile8 src;
    ASSERT_TRUE(src.Resize(300, 300));
    // Rows 140..142 lie in the second row of tiles (128..255), so the first and third rows of
    // tiles stay unallocated.
    for (int y = 140; y < 143; ++y)
        for (int x = 0; x < 300; ++x) src.SetPixel(x, y, 200);
    {
        CImage8 dst(300, 300);
        Fill(dst, 9);
        TPaintContext8 ctx;
        InitPaintContext8(ctx, kOpNormal);
        ctx.colour = 255;
        ASSERT_TRUE(BltTiledToImage(ctx, dst, 0, 0, src, 0, 0, 300, 300, nullptr));
        // Only the rows through allocated tiles: the second row of tiles.
        EXPECT_EQ(ctx.dirty, TRect(0, 128, 302, 128));
        // Row 139 is inside the dirty rectangle yet unchanged: skipping goes by tile rows, and
        // zero coverage within an allocated tile paints nothing under this operation.
        EXPECT_EQ(GetPixel(dst, 7, 139), 9);
        EXPECT_NE(GetPixel(dst, 7, 140), 9);
    }
    {
        // A copy writes every row, empty ones too.
        CImage8 dst(300, 300);
        Fill(dst, 9);
        TPaintContext8 ctx;
        InitPaintContext8(ctx, kOpReplace);
        ASSERT_TRUE(BltTiledToImage(ctx, dst, 0, 0, src, 0, 0, 300, 300, nullptr));
        EXPECT_EQ(ctx.dirty, TRect(0, 0, 302, 300));
        // Row 139 has coverage 0, and the copy stores that 0 in place of the 9.
        EXPECT_EQ(GetPixel(dst, 7, 139), 0);
        EXPECT_EQ(GetPixel(dst, 7, 140), 200);
    }
}

TEST(MaskedCoverageBlit, WholeFormBlitsTheWholeSource) {
    Tile8 src;
    FillCoverage(src, 150, 90);
    Tile16 mask;
    ASSERT_TRUE(mask.Resize(150, 90));
    // The largest value is 149 * 400 = 59600, which fits in 16 bits. The mask's strength therefore
    // rises from left to right, and a shifted mask would change the result.
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 150; ++x) mask.SetPixel(x, y, uint16_t(x * 400));
    const TCompositeMaskList masks = {TCompositeMask{&mask, 0, 0}};
    CImage32 a(200, 120), b(200, 120);
    Fill(a, 0xFF000000u);
    Fill(b, 0xFF000000u);
    TPaintContext32 ca, cb;
    InitPaintContext32(ca, kOpNormal);
    InitPaintContext32(cb, kOpNormal);
    ASSERT_TRUE(BltTiledWhole(ca, a, 30, 20, src, &masks));
    ASSERT_TRUE(BltTiledToImage(cb, b, 30, 20, src, 0, 0, 150, 90, &masks));
    EXPECT_EQ(PlainPixels(a), PlainPixels(b));
    EXPECT_EQ(ca.dirty, cb.dirty);
    // The width is 150 + 2, although source columns 128..149 hold no coverage.
    EXPECT_EQ(ca.dirty, TRect(30, 20, 152, 90));
}

TEST(MaskedCoverageBlit, BadInputPaintsNothing) {
    Tile8 src;
    FillCoverage(src, 100, 100);
    struct TCase {
        const char* what;
        int x, y, srcX, srcY, w, h, slot;
    };
    // The first three cases only touch an edge: a block at -10 that is 10 wide ends just before
    // column 0. In "far values" a start of INT_MAX plus a size of INT_MAX does not fit in an int.
    const TCase kCases[] = {
        {"right of the destination", 50, 0, 0, 0, 10, 10, -1},
        {"left of the destination", -10, 0, 0, 0, 10, 10, -1},
        {"past the source", 0, 0, 100, 0, 10, 10, -1},
        {"zero size", 0, 0, 0, 0, 0, 0, -1},
        {"negative size", 0, 0, 0, 0, -5, 10, -1},
        {"far values", INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MAX, INT_MAX, -1},
        {"a slot no worker has", 0, 0, 0, 0, 10, 10, 99},
        {"a slot below -1", 0, 0, 0, 0, 10, 10, -2},
    };
    for (const TCase& k : kCases) {
        SCOPED_TRACE(k.what);
        CImage8 d8(50, 40);
        Fill(d8, 9);
        CImage32 d32(50, 40);
        Fill(d32, 0xFF000000u);
        TPaintContext8 c8;
        InitPaintContext8(c8, kOpReplace);
        c8.slot = k.slot;
        TPaintContext32 c32;
        InitPaintContext32(c32, kOpReplace);
        c32.slot = k.slot;
        EXPECT_FALSE(BltTiledToImage(c8, d8, k.x, k.y, src, k.srcX, k.srcY, k.w, k.h));
        EXPECT_FALSE(BltTiledToImage(c32, d32, k.x, k.y, src, k.srcX, k.srcY, k.w, k.h));
        EXPECT_EQ(PlainPixels(d8), std::vector<uint8_t>(2000, 9));
        EXPECT_EQ(PlainPixels(d32), std::vector<uint32_t>(2000, 0xFF000000u));
        // A refused blit must leave the dirty rectangle empty as well as the pixels unchanged.
        EXPECT_TRUE(c8.dirty.IsEmpty());
        EXPECT_TRUE(c32.dirty.IsEmpty());
    }
    // An absurd block from far before both images ends where they do.
    CImage8 dst(50, 40);
    TPaintContext8 ctx;
    InitPaintContext8(ctx, kOpReplace);
    // Both starts are equal, so destination (X, Y) reads source (X, Y). The block ends at -2^30 +
    // 2^31 - 1 = 2^30 - 1, far past both images, and clipping leaves the 50 x 40 destination.
    ASSERT_TRUE(BltTiledToImage(ctx, dst, INT_MIN / 2, INT_MIN / 2, src, INT_MIN / 2, INT_MIN / 2,
                                INT_MAX, INT_MAX));
    EXPECT_EQ(ctx.dirty, TRect(0, 0, 52, 40));
    // The last pixel shows that clipping kept source and destination aligned: (49 * 5 + 39 * 3) %
    // 256 = 106.
    EXPECT_EQ(GetPixel(dst, 49, 39), src.GetPixel(49, 39));
}

}  // namespace masked_coverage_blit_test
}  // namespace neet
