// Aliased lines into 32-bit tiled images: which pixels a line paints, the choice of major axis
// exactly at 45 degrees, tile edges, clipping, zero-length lines and ends that are not finite.
#include "image/tiles/tile_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <utility>

#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace tile_line_test {

using Tile32 = CImageTile<CImage32, 128>;
using Cells = std::set<std::pair<int, int>>;

constexpr uint32_t kInk = 0xFF102030u;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

Cells Painted(const Tile32& img) {
    Cells out;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.GetPixel(x, y) != 0) out.insert({x, y});
    return out;
}

Cells Diagonal(int x0, int y0, int n) {
    Cells out;
    for (int k = 0; k < n; ++k) out.insert({x0 + k, y0 + k});
    return out;
}

TEST(TileLine, HorizontalLineRoundsTheStartAndTruncatesTheEnd) {
    Tile32 img(16, 16);
    ASSERT_TRUE(DrawLine(img, 2.4, 5.6, 7.9, 5.6, kInk, 255));
    Cells want;
    for (int x = 2; x <= 7; ++x) want.insert({x, 6});
    EXPECT_EQ(Painted(img), want);
    EXPECT_EQ(img.GetPixel(4, 6), kInk);
}

// The start is rounded, the count runs from trunc(start) to trunc(end): a start at 2.6 paints
// from 3, and the last pixel is still trunc(7.9) = 7. The vertical twin does the same by rows.
TEST(TileLine, StartRoundsUpFromHalfAPixel) {
    Tile32 img(16, 16);
    ASSERT_TRUE(DrawLine(img, 2.6, 3, 7.9, 3, kInk, 255));
    Cells want;
    for (int x = 3; x <= 8; ++x) want.insert({x, 3});
    EXPECT_EQ(Painted(img), want);

    Tile32 v(16, 16);
    ASSERT_TRUE(DrawLine(v, 4, 2.5, 4, 6.2, kInk, 255));
    EXPECT_EQ(Painted(v), (Cells{{4, 3}, {4, 4}, {4, 5}, {4, 6}, {4, 7}}));
}

// Either end may come first: the drawer orders the ends along the major axis.
TEST(TileLine, SameFromEitherEnd) {
    const double lines[][4] = {{1, 2, 40, 17},
                               {3.3, 39.5, 12.7, 0.2},
                               {0, 0, 30, 30},
                               {35, 1, 2, 34},
                               {5.5, 9.5, 5.5, 9.5}};
    for (const auto& l : lines) {
        SCOPED_TRACE(testing::Message() << l[0] << "," << l[1] << " -> " << l[2] << "," << l[3]);
        Tile32 a(48, 48), b(48, 48);
        ASSERT_TRUE(DrawLine(a, l[0], l[1], l[2], l[3], kInk, 255));
        ASSERT_TRUE(DrawLine(b, l[2], l[3], l[0], l[1], kInk, 255));
        EXPECT_EQ(Painted(a), Painted(b));
    }
}

// Shallow lines step by columns, one pixel per column; steep ones by rows. Exactly at 45 degrees
// (equal extents) rows are the major axis, which the two-pixel variant shows by doubling to the
// right; one more column makes the line shallow and doubles it downward.
TEST(TileLine, FortyFiveDegreesIsSteep) {
    Tile32 diag(32, 32);
    ASSERT_TRUE(DrawLine(diag, 0, 0, 10, 10, kInk, 255));
    EXPECT_EQ(Painted(diag), Diagonal(0, 0, 11));

    Tile32 exact(32, 32);
    ASSERT_TRUE(DrawLine2px(exact, 0, 0, 10, 10, kInk, 255));
    Cells right = Diagonal(0, 0, 11);
    for (const auto& c : Diagonal(1, 0, 11)) right.insert(c);
    EXPECT_EQ(Painted(exact), right);

    // One row more than columns: steep, doubled to the right.
    Tile32 steep(32, 32);
    ASSERT_TRUE(DrawLine2px(steep, 0, 0, 10, 11, kInk, 255));
    EXPECT_EQ(Painted(steep).size(), 24u);  // 12 rows, two pixels each
    for (int y = 0; y <= 11; ++y) {
        int n = 0;
        for (int x = 0; x < 32; ++x) n += steep.GetPixel(x, y) != 0;
        EXPECT_EQ(n, 2) << "row " << y;
    }

    // One column more than rows: shallow, doubled downward.
    Tile32 shallow(32, 32);
    ASSERT_TRUE(DrawLine2px(shallow, 0, 0, 11, 10, kInk, 255));
    EXPECT_EQ(Painted(shallow).size(), 24u);  // 12 columns, two pixels each
    for (int x = 0; x <= 11; ++x) {
        int n = 0;
        for (int y = 0; y < 32; ++y) n += shallow.GetPixel(x, y) != 0;
        EXPECT_EQ(n, 2) << "column " << x;
    }
}

TEST(TileLine, TwoPixelVariantOfAxisLines) {
    Tile32 v(16, 16);
    ASSERT_TRUE(DrawLine2px(v, 5, 2, 5, 9, kInk, 255));
    Cells want;
    for (int y = 2; y <= 9; ++y) want.insert({5, y}), want.insert({6, y});
    EXPECT_EQ(Painted(v), want);

    Tile32 h(16, 16);
    ASSERT_TRUE(DrawLine2px(h, 2, 5, 9, 5, kInk, 255));
    want.clear();
    for (int x = 2; x <= 9; ++x) want.insert({x, 5}), want.insert({x, 6});
    EXPECT_EQ(Painted(h), want);

    // Only the shifted copy reaches the image: still drawn, still true.
    Tile32 edge(16, 16);
    ASSERT_TRUE(DrawLine2px(edge, 2, -1, 9, -1, kInk, 255));
    want.clear();
    for (int x = 2; x <= 9; ++x) want.insert({x, 0});
    EXPECT_EQ(Painted(edge), want);
    EXPECT_FALSE(DrawLine2px(edge, 2, -2, 9, -2, kInk, 255));
}

// Lines that end on the last pixel of a tile (127) stay in it; one pixel further (128) reaches the
// next tile, across rows and columns alike.
TEST(TileLine, EndsOnTileEdges) {
    struct Case {
        double x0, y0, x1, y1;
        int count;
        bool secondTile;
    };
    const Case cases[] = {
        {0, 10, 127, 10, 128, false}, {0, 10, 128, 10, 129, true}, {127, 10, 128, 10, 2, true},
        {10, 0, 10, 127, 128, false}, {10, 0, 10, 128, 129, true}, {10, 127, 10, 128, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
        Tile32 img(300, 300);
        ASSERT_TRUE(DrawLine(img, c.x0, c.y0, c.x1, c.y1, kInk, 255));
        EXPECT_EQ(Painted(img).size(), static_cast<size_t>(c.count));
        const bool horizontal = c.y0 == c.y1;
        EXPECT_EQ(img.IsTileAllocated(horizontal ? 1 : 0, horizontal ? 0 : 1), c.secondTile);
        EXPECT_EQ(img.GetPixel(static_cast<int>(c.x1), static_cast<int>(c.y1)), kInk);
    }
    // A diagonal through the corner shared by four tiles paints (127, 127) and (128, 128).
    Tile32 img(300, 300);
    ASSERT_TRUE(DrawLine(img, 120, 120, 135, 135, kInk, 255));
    EXPECT_EQ(Painted(img), Diagonal(120, 120, 16));
    EXPECT_TRUE(img.IsTileAllocated(0, 0));
    EXPECT_TRUE(img.IsTileAllocated(1, 1));
    EXPECT_FALSE(img.IsTileAllocated(1, 0));
    EXPECT_FALSE(img.IsTileAllocated(0, 1));
}

// Clipping only removes pixels: inside a small image a line paints exactly the pixels the same
// line paints there on a large one. (The lines pass no pixel row or column at exactly half a
// pixel, where the rounding of the stepped minor coordinate may fall either way.)
TEST(TileLine, ClippingKeepsThePixelsInside) {
    const double lines[][4] = {
        {-50, 20, 90, 20},   {-10, -10, 70, 70},    {-30, 5.3, 90, 33.1},   {12, -40, 30, 100},
        {59.9, -3, 0, 79.9}, {-1000, 7, 1000, 9.5}, {33.3, 44.4, 33.3, 90}, {-5, 60, 80, -15},
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(testing::Message() << l[0] << "," << l[1] << " -> " << l[2] << "," << l[3]);
        Tile32 small(60, 50);
        ASSERT_TRUE(DrawLine(small, l[0], l[1], l[2], l[3], kInk, 255));
        // The same line moved into the middle of a large image, then cut back.
        Tile32 large(2400, 2400);
        ASSERT_TRUE(DrawLine(large, l[0] + 1100, l[1] + 1100, l[2] + 1100, l[3] + 1100, kInk, 255));
        Cells inside;
        for (const auto& c : Painted(large)) {
            const int x = c.first - 1100, y = c.second - 1100;
            if (x >= 0 && x < 60 && y >= 0 && y < 50) inside.insert({x, y});
        }
        EXPECT_FALSE(inside.empty());
        EXPECT_EQ(Painted(small), inside);
    }
}

TEST(TileLine, LinesOutsideTheImagePaintNothing) {
    const double lines[][4] = {
        {-20, 5, -1, 9}, {-5, 3, -0.5, 3},  {5, -9, 9, -1},     {20, 5, 30, 9},
        {5, 17, 9, 40},  {-10, 30, 30, 50}, {-30, -30, -2, -2}, {3, -100, 3, -0.1},
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(testing::Message() << l[0] << "," << l[1] << " -> " << l[2] << "," << l[3]);
        Tile32 img(16, 16);
        EXPECT_FALSE(DrawLine(img, l[0], l[1], l[2], l[3], kInk, 255));
        EXPECT_TRUE(Painted(img).empty());
        EXPECT_EQ(img.CountAllocatedTiles(), 0);
    }
}

TEST(TileLine, ZeroLengthLinePaintsOneRoundedPixel) {
    Tile32 img(16, 16);
    ASSERT_TRUE(DrawLine(img, 5.5, 5.5, 5.5, 5.5, kInk, 255));
    EXPECT_EQ(Painted(img), (Cells{{6, 6}}));
    Tile32 low(16, 16);
    ASSERT_TRUE(DrawLine(low, 5.4, 5.4, 5.4, 5.4, kInk, 255));
    EXPECT_EQ(Painted(low), (Cells{{5, 5}}));
    Tile32 corner(16, 16);
    ASSERT_TRUE(DrawLine(corner, 0, 0, 0, 0, kInk, 255));
    EXPECT_EQ(Painted(corner), (Cells{{0, 0}}));
    Tile32 out(16, 16);
    EXPECT_FALSE(DrawLine(out, -3, 4, -3, 4, kInk, 255));
    EXPECT_TRUE(Painted(out).empty());
}

TEST(TileLine, OpacityIsClampedAndZeroPaintsNothing) {
    Tile32 full(16, 16), over(16, 16);
    ASSERT_TRUE(DrawLine(full, 1, 1, 9, 4, kInk, 255));
    ASSERT_TRUE(DrawLine(over, 1, 1, 9, 4, kInk, 300));
    EXPECT_EQ(Painted(full), Painted(over));
    for (const auto& c : Painted(over)) EXPECT_EQ(over.GetPixel(c.first, c.second), kInk);

    // Half opacity leaves a lighter pixel than full opacity, but some ink.
    Tile32 half(16, 16);
    ASSERT_TRUE(DrawLine(half, 1, 1, 9, 1, kInk, 128));
    const uint32_t p = half.GetPixel(3, 1);
    EXPECT_GT(p >> 24, 0u);
    EXPECT_LT(p >> 24, 255u);

    for (int opacity : {0, -1, std::numeric_limits<int>::min()}) {
        Tile32 none(16, 16);
        EXPECT_FALSE(DrawLine(none, 1, 1, 9, 4, kInk, opacity));
        EXPECT_EQ(none.CountAllocatedTiles(), 0);
    }
}

TEST(TileLine, BadEndsAndEmptyImagesAreRefused) {
    const double bad[] = {kNaN, kInf, -kInf};
    for (double v : bad) {
        Tile32 img(16, 16);
        EXPECT_FALSE(DrawLine(img, v, 1, 5, 5, kInk, 255));
        EXPECT_FALSE(DrawLine(img, 1, v, 5, 5, kInk, 255));
        EXPECT_FALSE(DrawLine(img, 1, 1, v, 5, kInk, 255));
        EXPECT_FALSE(DrawLine(img, 1, 1, 5, v, kInk, 255));
        EXPECT_FALSE(DrawLine2px(img, 1, 1, 5, v, kInk, 255));
        EXPECT_EQ(img.CountAllocatedTiles(), 0);
    }
    Tile32 empty;
    EXPECT_FALSE(DrawLine(empty, 0, 0, 5, 5, kInk, 255));
    Tile32 zeroWide(0, 16);
    EXPECT_FALSE(DrawLine(zeroWide, 0, 0, 0, 5, kInk, 255));
}

// Ends far beyond the image but finite still give the pixels of the visible part, with no
// overflow in the steps (the sanitizers watch the conversions).
TEST(TileLine, FarEndsDrawTheVisiblePart) {
    Tile32 img(16, 16);
    ASSERT_TRUE(DrawLine(img, -1e300, 5, 1e300, 5, kInk, 255));
    Cells want;
    for (int x = 0; x < 16; ++x) want.insert({x, 5});
    EXPECT_EQ(Painted(img), want);

    // Nearly vertical: one pixel in each row, in the columns the line passes.
    Tile32 steep(16, 16);
    ASSERT_TRUE(DrawLine(steep, 3, -1e18, 4, 1e18, kInk, 255));
    const Cells painted = Painted(steep);
    EXPECT_EQ(painted.size(), 16u);
    for (const auto& c : painted) EXPECT_TRUE(c.first == 3 || c.first == 4) << c.first;

    // Ends whose distance overflows a double leave no finite line: refused, nothing written.
    Tile32 huge(16, 16);
    EXPECT_FALSE(DrawLine(huge, -1.7e308, -1.7e308, 1.7e308, 1.7e308, kInk, 255));
    EXPECT_EQ(huge.CountAllocatedTiles(), 0);
}

}  // namespace tile_line_test
}  // namespace neet
