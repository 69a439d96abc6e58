/*
 * Checks how rectangles of source rows are clipped and painted through a context: 8-bit rows onto
 * 8-bit images, and 8-, 16- and 64-bit rows onto 32-bit ones. Each test fills the destination with
 * a known background, makes the call, then compares pixels. The return value tells whether
 * anything was left after clipping, and the context carries the span position and the dirty
 * rectangle out of the call. That rectangle is given as x, y, width, height and is two columns
 * wider than the painted block. When nothing is left, both the destination and the rectangle must
 * stay untouched.
 */
#include "image/plain/blit8_context.h"

#include <climits>

#include <gtest/gtest.h>

#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/spans/paint.h"
#include "image/spans/paint_init.h"

namespace neet {
namespace blit8_context_test {

// Source pixel (x, y) holds 10 * y + x + 1.
void Number(CImage8& img) {
    // Values start at 1, so a copied pixel always differs from a zero background. They are
    // distinct only up to ten columns: in a wider image (10, 0) and (0, 1) would both hold 11.
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) SetPixel(img, x, y, uint8_t(10 * y + x + 1));
}

TEST(Blit8ContextTest, CopiesRowsAndRecordsThem) {
    CImage8 src(4, 3);
    Number(src);
    CImage8 dst(8, 8);
    Fill(dst, 0);
    TPaintContext8 ctx;
    ctx.op = kOpReplace;
    EXPECT_TRUE(BlitImage8(ctx, dst, 2, 3, src, 1, 1, 3, 2));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The block goes from source (1, 1) to destination (2, 3), so the source position is x
            // - 1, y - 2; destination (2, 3) must hold 12.
            const bool inside = x >= 2 && x < 5 && y >= 3 && y < 5;
            EXPECT_EQ(GetPixel(dst, x, y), inside ? GetPixel(src, x - 1, y - 2) : 0)
                << x << "," << y;
        }
    // The span position of the last row; the rectangle reaches two past each row's end.
    EXPECT_EQ(ctx.x, 2);
    EXPECT_EQ(ctx.y, 4);
    EXPECT_EQ(ctx.dirty, TRect(2, 3, 5, 2));
}

TEST(Blit8ContextTest, GoesThroughTheContextsSpan) {
    // Subtract: destination - coverage x opacity, not below 0.
    CImage8 src(3, 1);
    // Against a background of 200 the three values cover a plain subtraction (200 - 50 = 150), one
    // that would go below zero and is held at 0, and a zero that changes nothing. A straight copy
    // would give 50, 255 and 0 instead.
    SetPixel(src, 0, 0, 50);
    SetPixel(src, 1, 0, 255);
    SetPixel(src, 2, 0, 0);
    CImage8 dst(3, 1);
    Fill(dst, 200);
    TPaintContext8 ctx;
    ctx.op = kOpSubKeepAlpha;
    EXPECT_TRUE(BlitImage8(ctx, dst, 0, 0, src, 0, 0, 3, 1));
    EXPECT_EQ(GetPixel(dst, 0, 0), 150);
    EXPECT_EQ(GetPixel(dst, 1, 0), 0);
    EXPECT_EQ(GetPixel(dst, 2, 0), 200);
}

TEST(Blit8ContextTest, NegativeOriginIsClippedOnBothSides) {
    // Destination narrower than the source and the origin off its top-left: the block is cut on
    // the left and top by the origin and on the right and bottom by the destination.
    CImage8 src(6, 6);
    Number(src);
    CImage8 dst(3, 3);
    Fill(dst, 0);
    TPaintContext8 ctx;
    EXPECT_TRUE(BlitImage8(ctx, dst, -1, -2, src, 0, 0, 6, 6));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(GetPixel(dst, x, y), GetPixel(src, x + 1, y + 2));
    // Three columns survive the clipping and the two extra are added afterwards, so the width is 5
    // even though the image is only 3 wide.
    EXPECT_EQ(ctx.dirty, TRect(0, 0, 5, 3));
}

TEST(Blit8ContextTest, NothingLeftWritesNothing) {
    CImage8 src(4, 4);
    Number(src);
    // The first rows place the block exactly one step past an edge, such as x = 8 in an 8-wide
    // image or x = -4 with width 4. Then come empty and negative sizes. The extreme integers check
    // that clipping does not overflow when it adds an origin to a size or negates an origin.
    struct Case {
        int dstX, dstY, srcX, srcY, w, h;
    } cases[] = {
        {8, 0, 0, 0, 4, 4},
        {-4, 0, 0, 0, 4, 4},
        {0, 0, 4, 0, 4, 4},
        {0, 0, 0, -4, 4, 4},
        {0, 0, 0, 0, 0, 4},
        {0, 0, 0, 0, 4, -3},
        {INT_MIN, 0, 0, 0, 4, 4},
        {0, 0, INT_MAX, 0, 4, 4},
        {INT_MAX, INT_MAX, 0, 0, INT_MAX, INT_MAX},
        {0, 0, INT_MIN, INT_MIN, 3, 3},
    };
    for (const Case& c : cases) {
        CImage8 dst(8, 8);
        Fill(dst, 9);
        TPaintContext8 ctx;
        EXPECT_FALSE(BlitImage8(ctx, dst, c.dstX, c.dstY, src, c.srcX, c.srcY, c.w, c.h))
            << c.dstX << " " << c.srcX << " " << c.w;
        EXPECT_TRUE(IsAll(dst, 9));
        EXPECT_TRUE(ctx.dirty.IsEmpty());
    }
    // Huge sizes from a sound origin are cut to the images.
    CImage8 dst(8, 8);
    Fill(dst, 9);
    TPaintContext8 ctx;
    // From origin (6, 6) only a 2 by 2 corner of the 8 by 8 destination remains, so its last pixel
    // takes source (1, 1).
    EXPECT_TRUE(BlitImage8(ctx, dst, 6, 6, src, 0, 0, INT_MAX, INT_MAX));
    EXPECT_EQ(GetPixel(dst, 7, 7), GetPixel(src, 1, 1));
    EXPECT_EQ(GetPixel(dst, 5, 5), 9);
}

// --- Coverage onto 32-bit images ----------------------------------------------------------------

// One coverage row of the source's depth: the first pixel full, the second empty, the rest
// full.
template <class Img, class Value>
void SetCoverageRow(Img& img, Value full) {
    // The single gap at column 1 marks the position within the row: if clipping shifted the source
    // by a wrong amount, the unpainted pixel would turn up in the wrong destination column. Only
    // row 0 is filled, which suits the one-row images used here.
    Fill(img, Value(0));
    for (int x = 0; x < img.width; ++x)
        if (x != 1) img.RowPtr(0)[x] = full;
}

using PaintRowsFn8 = bool (*)(TPaintContext32&, CImage32&, int, int, const CImage8&, int, int, int,
                              int);
using PaintRowsFn16 = bool (*)(TPaintContext32&, CImage32&, int, int, const CImage16&, int, int,
                               int, int);

// Runs both depths on the same geometry; pixels of the destination after each.
template <class Check>
void ForBothDepths(int srcWidth, Check check) {
    // Calls the check twice, each time with a depth name for messages and a callable that hides
    // the source image. The callables hold the sources by reference, so a check must use them
    // before it returns and not store them.
    CImage8 src8(srcWidth, 1);
    SetCoverageRow(src8, uint8_t(255));
    CImage16 src16(srcWidth, 1);
    SetCoverageRow(src16, uint16_t(65535));
    check("8", [&](TPaintContext32& ctx, CImage32& dst, int dx, int dy, int sx, int sy, int w,
                   int h) { return PaintRows8(ctx, dst, dx, dy, src8, sx, sy, w, h); });
    check("16", [&](TPaintContext32& ctx, CImage32& dst, int dx, int dy, int sx, int sy, int w,
                    int h) { return PaintRows16(ctx, dst, dx, dy, src16, sx, sy, w, h); });
}

TEST(PaintRowsTest, SpanPaintsByCoverageAndWidensTheDirtyRectangle) {
    ForBothDepths(10, [](const char* depth, auto paint) {
        CImage32 dst(32, 4);
        Fill(dst, 0u);
        TPaintContext32 ctx;
        InitPaintContext32(ctx, kOpNormal);
        ctx.colour = TPixel32::FromWord(0xff204060u);
        ASSERT_TRUE(paint(ctx, dst, 5, 2, 0, 0, 10, 1)) << depth;
        for (int x = 0; x < 32; ++x) {
            // Destination column 6 is source column 1, the empty one, so it keeps the background
            // although it lies inside the painted span.
            const bool painted = x >= 5 && x < 15 && x != 6;
            EXPECT_EQ(GetPixel(dst, x, 2), painted ? 0xff204060u : 0u) << depth << " x " << x;
        }
        // Columns 5 through 16: two past the last painted pixel.
        EXPECT_EQ(ctx.dirty, TRect(5, 2, 12, 1)) << depth;
        EXPECT_EQ(ctx.x, 5);
        EXPECT_EQ(ctx.y, 2);
    });
}

TEST(PaintRowsTest, ClippedSidesShiftAlike) {
    // In the first case source columns -3 to -1 do not exist, so the start moves from 2 to 5 and
    // the width drops from 8 to 5, giving columns 5 to 9. In the second, two columns fall off the
    // destination and painting starts at source column 2. In the third, 10 columns from 4 are cut
    // to the 8 that fit.
    const struct {
        int dstX, srcX, width;
        int first, last;  // destination columns painted from source column 0 on
        int srcAtFirst;
    } cases[] = {
        {2, -3, 8, 5, 9, 0},   // source origin left of the image: both move right by 3
        {-2, 0, 10, 0, 7, 2},  // destination origin left of the image: both move right by 2
        {4, 0, 10, 4, 11, 0},  // cut on the right by the destination
    };
    for (const auto& c : cases)
        ForBothDepths(10, [&](const char* depth, auto paint) {
            CImage32 dst(12, 1);
            Fill(dst, 0u);
            TPaintContext32 ctx;
            InitPaintContext32(ctx, kOpNormal);
            ASSERT_TRUE(paint(ctx, dst, c.dstX, 0, c.srcX, 0, c.width, 1)) << depth;
            for (int x = 0; x < 12; ++x) {
                // Maps a destination column back to its source column to find the gap. In the
                // first case x = 6 gives 1 and must stay clear; in the second the source starts at
                // 2, so no gap appears.
                const int s = x - c.first + c.srcAtFirst;
                const bool painted = x >= c.first && x <= c.last && s != 1;
                // Only alpha is compared: over a cleared background it alone tells painted from
                // unpainted, whatever colour the context holds.
                EXPECT_EQ(GetPixel(dst, x, 0) >> 24, painted ? 255u : 0u)
                    << depth << " dst " << c.dstX << " src " << c.srcX << " x " << x;
            }
            EXPECT_EQ(ctx.x, c.first) << depth;
        });
}

// The source is 10 by 1 and the destination 12 by 1, so column 10, row 1 and column 12 are the
// first positions outside. Each case must be refused at both depths with the background intact.
TEST(PaintRowsTest, RectangleOutsideEitherImagePaintsNothing) {
    const struct {
        int dstX, dstY, srcX, srcY, w, h;
    } cases[] = {{0, 0, 10, 0, 4, 1},     {0, 0, 0, 1, 4, 1}, {12, 0, 0, 0, 4, 1},
                 {0, -1, 0, 0, 4, 1},     {0, 0, 0, 0, 0, 1}, {INT_MIN, 0, 0, 0, 4, 1},
                 {0, 0, INT_MAX, 0, 4, 1}};
    for (const auto& c : cases)
        ForBothDepths(10, [&](const char* depth, auto paint) {
            CImage32 dst(12, 1);
            Fill(dst, 0x11223344u);
            TPaintContext32 ctx;
            InitPaintContext32(ctx, kOpNormal);
            EXPECT_FALSE(paint(ctx, dst, c.dstX, c.dstY, c.srcX, c.srcY, c.w, c.h))
                << depth << " " << c.dstX << " " << c.srcX;
            for (int x = 0; x < 12; ++x) EXPECT_EQ(GetPixel(dst, x, 0), 0x11223344u);
            EXPECT_TRUE(ctx.dirty.IsEmpty());
        });
}

}  // namespace blit8_context_test
}  // namespace neet

namespace neet {
namespace blit8_context_test {

// The 64-bit pixels hold alpha, red, green and blue from the top, 16 bits each, with colour not
// scaled by alpha. Half-transparent green over white keeps green at 255 and halves red to about
// 127; the tolerance of 2 allows for rounding. The operation keeps the destination's alpha at
// 0xFF.
TEST(Blit8ContextTest, Paints64BitRowsOntoA32BitImage) {
    CImage64 src(3, 2);
    // Opaque red, half-transparent green, clear.
    for (int y = 0; y < 2; ++y) {
        *src.PixelPtr(0, y) = 0xFFFFFFFF00000000ull;
        *src.PixelPtr(1, y) = 0x80000000FFFF0000ull;
        *src.PixelPtr(2, y) = 0;
    }
    CImage32 dst(6, 4);
    Fill(dst, 0xFFFFFFFFu);
    TPaintContext32 ctx;
    ctx.op = kOpNormalKeepAlpha;
    EXPECT_TRUE(PaintRows64(ctx, dst, 2, 1, src, 0, 0, 3, 2));
    EXPECT_EQ(*dst.PixelPtr(2, 1), 0xFFFF0000u);
    EXPECT_EQ(*dst.PixelPtr(4, 2), 0xFFFFFFFFu);  // clear leaves white
    const uint32_t mixed = *dst.PixelPtr(3, 2);
    EXPECT_EQ(mixed >> 24, 0xFFu);
    EXPECT_NEAR(int((mixed >> 16) & 0xFF), 127, 2);
    EXPECT_EQ((mixed >> 8) & 0xFF, 0xFFu);
    // The pixel left of the block and the one below its last row must still be white, so the
    // painting stays within its bounds.
    EXPECT_EQ(*dst.PixelPtr(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(*dst.PixelPtr(2, 3), 0xFFFFFFFFu);
    EXPECT_EQ(ctx.dirty, TRect(2, 1, 5, 2));
}

TEST(Blit8ContextTest, A64BitBlockWhollyOutsideTheDestinationPaintsNothing) {
    CImage64 src(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) *src.PixelPtr(x, y) = 0xFFFF000000000000ull;
    CImage32 dst(8, 8);
    Fill(dst, 0xFF102030u);
    TPaintContext32 ctx;
    ctx.op = kOpNormalKeepAlpha;
    // One origin for each side: right, left, bottom and top. Each puts the 4 by 4 block just past
    // the edge, for example -4 with width 4 ends at column -1.
    const int origins[][2] = {{8, 0}, {-4, 2}, {0, 8}, {3, -4}};
    for (const auto& o : origins)
        EXPECT_FALSE(PaintRows64(ctx, dst, o[0], o[1], src, 0, 0, 4, 4)) << o[0] << "," << o[1];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(*dst.PixelPtr(x, y), 0xFF102030u);
    // One context serves all four calls, so this also shows that none of them widened the
    // rectangle.
    EXPECT_TRUE(ctx.dirty.IsEmpty());
}

}  // namespace blit8_context_test
}  // namespace neet
