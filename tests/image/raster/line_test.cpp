// Line drawers: aliased 1-bit and plain 32-bit lines, anti-aliased 8- and 32-bit lines with their
// opacity ramp, clipping, and ends that are not finite or far away.
#include "image/raster/line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "image/plain/image.h"
#include "image/plain/pixel_access.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace line_test {

using Tile1 = CImageTile<CImage1, 128>;
using Tile8 = CImageTile<CImage8, 128>;
using Tile32 = CImageTile<CImage32, 128>;
using Cells = std::set<std::pair<int, int>>;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

template <class Img>
Cells NonZero(const Img& img) {
    Cells out;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.GetPixel(x, y) != 0) out.insert({x, y});
    return out;
}

void Blank(CImage32& img, int w, int h) {
    ASSERT_TRUE(img.Resize(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) SetPixel(img, x, y, 0u);
}

Cells NonZeroPlain(const CImage32& img) {
    Cells out;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (GetPixel(img, x, y) != 0) out.insert({x, y});
    return out;
}

template <class Img>
std::vector<uint64_t> Pixels(const Img& img) {
    std::vector<uint64_t> out;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) out.push_back(img.GetPixel(x, y));
    return out;
}

// --- Anti-aliased lines ----------------------------------------------------------------------

// Opacity 255 to 0 over 255 steps: on an empty 8-bit image painting 255 at opacity o leaves o,
// so the pixels show the ramp itself.
TEST(LineAA, RampFadesLinearlyAlongTheLine) {
    Tile8 img(300, 10);
    ASSERT_TRUE(DrawLineAA(img, 0, 4, 255, 255, 4, 0, 255));
    for (int x = 0; x <= 255; ++x) ASSERT_EQ(img.GetPixel(x, 4), 255 - x) << x;
    EXPECT_EQ(NonZero(img).size(), 255u);  // the last step has opacity 0
}

// The same line drawn from the other end with the opacities exchanged gives the same pixels, for
// both depths, both major axes and ends off the pixel grid or outside the image.
TEST(LineAA, RampIsTheSameFromEitherEnd) {
    struct Case {
        double x0, y0, x1, y1;
        int s, e;
    };
    const Case cases[] = {
        {0, 4, 255, 4, 255, 0},
        {3.7, 2.2, 190.4, 61.9, 255, 40},
        {10.5, 3, 30.25, 200.8, 0, 255},
        {-50, -20, 400, 150, 200, 17},
        {250, 5, 5, 250, 128, 255},
        {7.2, 7.5, 7.9, 7.6, 90, 30},
        // Both ends on one point: no direction tells which end's opacity comes first.
        {7.25, 7.5, 7.25, 7.5, 0, 255},
        {4, 4, 4, 4, 255, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
        Tile8 a(260, 260), b(260, 260);
        ASSERT_TRUE(DrawLineAA(a, c.x0, c.y0, c.s, c.x1, c.y1, c.e, 255));
        ASSERT_TRUE(DrawLineAA(b, c.x1, c.y1, c.e, c.x0, c.y0, c.s, 255));
        EXPECT_EQ(Pixels(a), Pixels(b));
        EXPECT_FALSE(NonZero(a).empty());
        Tile32 p(260, 260), q(260, 260);
        ASSERT_TRUE(DrawLineAA(p, c.x0, c.y0, c.s, c.x1, c.y1, c.e, 0xFF2040C0u));
        ASSERT_TRUE(DrawLineAA(q, c.x1, c.y1, c.e, c.x0, c.y0, c.s, 0xFF2040C0u));
        EXPECT_EQ(Pixels(p), Pixels(q));
    }
}

// (0, 0) to (4, 2) steps y by half a pixel: the odd steps split 127 / 128 between two rows. The
// y-major twin splits between two columns.
TEST(LineAA, MinorFractionSplitsTheOpacity) {
    Tile8 img(8, 8);
    ASSERT_TRUE(DrawLineAA(img, 0, 0, 255, 4, 2, 255, 255));
    // Step k paints (k, y >> 16) and (k, (y >> 16) + 1).
    EXPECT_EQ(img.GetPixel(0, 0), 255);
    EXPECT_EQ(img.GetPixel(1, 0), 127);
    EXPECT_EQ(img.GetPixel(1, 1), 128);
    EXPECT_EQ(img.GetPixel(2, 1), 255);
    EXPECT_EQ(img.GetPixel(2, 2), 0);
    EXPECT_EQ(img.GetPixel(3, 1), 127);
    EXPECT_EQ(img.GetPixel(3, 2), 128);
    EXPECT_EQ(img.GetPixel(4, 2), 255);
    EXPECT_EQ(NonZero(img).size(), 7u);

    Tile8 t(8, 8);
    ASSERT_TRUE(DrawLineAA(t, 0, 0, 255, 2, 4, 255, 255));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(t.GetPixel(x, y), img.GetPixel(y, x)) << x << "," << y;
}

// On integer coordinates the second pixel of every step has opacity 0 and is not touched: a
// zero-opacity paint would still give transparent 32-bit pixels the colour's bits and allocate the
// tile below a line on a tile's last row.
TEST(LineAA, HorizontalLinePaintsOnlyItsOwnRow) {
    Tile32 img(300, 300);
    ASSERT_TRUE(DrawLineAA(img, 10, 127, 255, 200, 127, 255, 0xFF112233u));
    for (int x = 10; x <= 200; ++x) ASSERT_EQ(img.GetPixel(x, 127), 0xFF112233u) << x;
    EXPECT_EQ(NonZero(img).size(), 191u);
    EXPECT_FALSE(img.IsTileAllocated(0, 1));
    EXPECT_FALSE(img.IsTileAllocated(1, 1));
    Tile8 img8(300, 300);
    ASSERT_TRUE(DrawLineAA(img8, 10, 127, 255, 200, 127, 255, 9));
    EXPECT_EQ(NonZero(img8).size(), 191u);
    EXPECT_FALSE(img8.IsTileAllocated(0, 1));
}

TEST(LineAA, SinglePointPaintsOneStep) {
    Tile8 img(10, 10);
    ASSERT_TRUE(DrawLineAA(img, 3.2, 4.7, 200, 3.8, 4.1, 200, 255));
    EXPECT_EQ(NonZero(img), (Cells{{3, 4}}));
    EXPECT_EQ(img.GetPixel(3, 4), 200);
    // A line that is one point takes the middle of its ramp.
    Tile8 point(10, 10);
    ASSERT_TRUE(DrawLineAA(point, 5, 5, 0, 5, 5, 255, 255));
    EXPECT_EQ(NonZero(point), (Cells{{5, 5}}));
    EXPECT_EQ(point.GetPixel(5, 5), 128);
}

// Opacities outside 0..255 are held to it.
TEST(LineAA, OpacitiesAreClamped) {
    Tile8 a(40, 4), b(40, 4);
    ASSERT_TRUE(DrawLineAA(a, 0, 1, 100000, 30, 1, -7, 255));
    ASSERT_TRUE(DrawLineAA(b, 0, 1, 255, 30, 1, 0, 255));
    EXPECT_EQ(Pixels(a), Pixels(b));
    EXPECT_EQ(a.GetPixel(0, 1), 255);
}

// The clip includes the far edges x = width and y = height: a line exactly on the bottom edge is
// accepted (and paints nothing, its row being outside); a hair below, it is refused.
TEST(LineAA, OutsideLinesReturnFalseAndDrawNothing) {
    Tile32 img(100, 50);
    EXPECT_TRUE(DrawLineAA(img, 0, 50, 255, 99, 50, 255, 0xFFFFFFFFu));
    EXPECT_FALSE(DrawLineAA(img, 0, 50.001, 255, 99, 50.001, 255, 0xFFFFFFFFu));
    EXPECT_FALSE(DrawLineAA(img, -10, -1, 255, -1, 30, 255, 0xFFFFFFFFu));
    EXPECT_FALSE(DrawLineAA(img, 101, 0, 255, 300, 30, 255, 0xFFFFFFFFu));
    EXPECT_EQ(img.CountAllocatedTiles(), 0);
    Tile8 none;
    EXPECT_FALSE(DrawLineAA(none, 0, 0, 255, 0, 0, 255, 255));
}

// Ends that are not finite draw nothing; ends far out are clipped without overflow, and ends
// so far apart that their difference leaves the doubles draw nothing or a bounded line.
TEST(LineAA, NonFiniteAndHugeEnds) {
    const double bad[] = {kNaN, kInf, -kInf};
    for (const double v : bad) {
        Tile32 img(64, 64);
        EXPECT_FALSE(DrawLineAA(img, v, 1, 255, 10, 10, 255, 0xFFFFFFFFu));
        EXPECT_FALSE(DrawLineAA(img, 1, v, 255, 10, 10, 255, 0xFFFFFFFFu));
        EXPECT_FALSE(DrawLineAA(img, 1, 1, 255, v, 10, 255, 0xFFFFFFFFu));
        EXPECT_FALSE(DrawLineAA(img, 1, 1, 255, 10, v, 255, 0xFFFFFFFFu));
        EXPECT_EQ(img.CountAllocatedTiles(), 0);
    }
    Tile8 img(64, 64);
    ASSERT_TRUE(DrawLineAA(img, -1e300, 5, 255, 1e300, 5, 255, 255));
    for (int x = 0; x < 64; ++x) EXPECT_EQ(img.GetPixel(x, 5), 255) << x;
    Tile8 wild(64, 64);
    DrawLineAA(wild, -1e308, -1e308, 255, 1e308, 1e308, 255, 255);
    DrawLineAA(wild, -1.7e308, 1e307, 255, 1.7e308, -1e307, 255, 255);
    DrawLineAA(wild, 3, -1e300, 255, 3.5, 1e300, 255, 255);
}

// Rows past 32767 would overflow 16.16 positions held in 32 bits.
TEST(LineAA, RowsBeyond32767) {
    Tile8 img(600, 40002);
    ASSERT_TRUE(DrawLineAA(img, 0, 40000, 255, 512, 40001, 255, 255));
    EXPECT_EQ(img.GetPixel(0, 40000), 255);
    EXPECT_EQ(img.GetPixel(256, 40000), 127);
    EXPECT_EQ(img.GetPixel(256, 40001), 128);
    EXPECT_EQ(img.GetPixel(512, 40001), 255);
    Tile8 wide(40002, 3);
    ASSERT_TRUE(DrawLineAA(wide, 40000, 0, 255, 40001, 2, 255, 255));
    EXPECT_EQ(wide.GetPixel(40000, 0), 255);
    EXPECT_EQ(wide.GetPixel(40000, 1), 127);
    EXPECT_EQ(wide.GetPixel(40001, 1), 128);
    EXPECT_EQ(wide.GetPixel(40001, 2), 255);
}

// --- Aliased 1-bit lines -----------------------------------------------------------------------

TEST(Line1, StepsRoundTheMinorCoordinate) {
    Tile1 img(16, 16);
    ASSERT_TRUE(DrawLine(img, 0, 0, 4, 2, 1, 0x80));
    EXPECT_EQ(NonZero(img), (Cells{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));
    Tile1 t(16, 16);
    ASSERT_TRUE(DrawLine(t, 0, 0, 2, 4, 1, 0xFF));
    EXPECT_EQ(NonZero(t), (Cells{{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}));
    // The start is rounded, the count taken from the truncated ends: 0.6 .. 3.2 gives 1 .. 4.
    Tile1 r(16, 16);
    ASSERT_TRUE(DrawLine(r, 0.6, 2, 3.2, 2, 1, 0x80));
    EXPECT_EQ(NonZero(r), (Cells{{1, 2}, {2, 2}, {3, 2}, {4, 2}}));
}

TEST(Line1, WritesOnlyWithTheWriteBit) {
    Tile1 img(300, 300);
    img.SetTileValue(0, 0, 1);
    EXPECT_TRUE(DrawLine(img, 0, 200, 299, 10, 0, 0x7F));
    EXPECT_EQ(img.CountAllocatedTiles(), 0);
    // Value 0 clears bits; only its low bit counts.
    ASSERT_TRUE(DrawLine(img, 0, 5, 127, 5, 2, 0x80));
    for (int x = 0; x < 128; ++x) ASSERT_EQ(img.GetPixel(x, 5), 0) << x;
    EXPECT_EQ(img.GetPixel(0, 6), 1);
    ASSERT_TRUE(DrawLine(img, 0, 5, 127, 5, 3, 0x80));
    EXPECT_EQ(img.GetPixel(64, 5), 1);
}

TEST(Line1, BadInputDrawsNothing) {
    Tile1 img(64, 64);
    EXPECT_FALSE(DrawLine(img, kNaN, 0, 10, 10, 1, 0x80));
    EXPECT_FALSE(DrawLine(img, 0, 0, 10, kInf, 1, 0x80));
    EXPECT_FALSE(DrawLine(img, -5, -5, -1, -1, 1, 0x80));
    EXPECT_EQ(img.CountAllocatedTiles(), 0);
    DrawLine(img, -1.7e308, 1e307, 1.7e308, -1e307, 1, 0x80);
    DrawLine(img, 3, -1e300, 3.4, 1e300, 1, 0x80);
    ASSERT_TRUE(DrawLine(img, -1e300, 7, 1e300, 7, 1, 0x80));
    for (int x = 0; x < 64; ++x) EXPECT_EQ(img.GetPixel(x, 7), 1) << x;
    Tile1 none;
    EXPECT_FALSE(DrawLine(none, 0, 0, 0, 0, 1, 0x80));
}

// --- Aliased plain 32-bit lines ----------------------------------------------------------------

TEST(LineClipped32, PaintsEveryPixelBetweenTheEnds) {
    CImage32 img;
    Blank(img, 20, 20);
    ASSERT_TRUE(DrawLineClipped32(img, 2, 3, 7, 3, 0xFF00FF00u, 255));
    EXPECT_EQ(NonZeroPlain(img), (Cells{{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}}));
    EXPECT_EQ(GetPixel(img, 2, 3), 0xFF00FF00u);
    Blank(img, 20, 20);
    ASSERT_TRUE(DrawLineClipped32(img, 5, 9, 5, 6, 0xFF00FF00u, 255));
    EXPECT_EQ(NonZeroPlain(img), (Cells{{5, 6}, {5, 7}, {5, 8}, {5, 9}}));
    Blank(img, 20, 20);
    ASSERT_TRUE(DrawLineClipped32(img, 0.7, 0, 4.2, 2, 0xFF00FF00u, 255));
    // Truncated start 0, slope 2 / 3.5: minor 0, 0.57, 1.14, 1.71, 2.29 rounds to 0, 1, 1, 2, 2.
    EXPECT_EQ(NonZeroPlain(img), (Cells{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));
    // Lines reaching outside are clipped; partial opacity paints as the pixel writer does.
    Blank(img, 20, 20);
    ASSERT_TRUE(DrawLineClipped32(img, -100, 10, 100, 10, 0xFF0000FFu, 128));
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(GetPixel(img, x, 10), PaintPixelValue32(0, 0xFF0000FFu, 128));
}

TEST(LineClipped32, BadInputDrawsNothing) {
    CImage32 img;
    Blank(img, 20, 20);
    EXPECT_FALSE(DrawLineClipped32(img, 0, 0, 10, 10, 0xFFFFFFFFu, 0));
    EXPECT_FALSE(DrawLineClipped32(img, 0, 0, 10, 10, 0xFFFFFFFFu, -3));
    EXPECT_FALSE(DrawLineClipped32(img, kNaN, 0, 10, 10, 0xFFFFFFFFu, 255));
    EXPECT_FALSE(DrawLineClipped32(img, 0, -kInf, 10, 10, 0xFFFFFFFFu, 255));
    EXPECT_FALSE(DrawLineClipped32(img, 30, 0, 40, 10, 0xFFFFFFFFu, 255));
    EXPECT_TRUE(NonZeroPlain(img).empty());
    DrawLineClipped32(img, -1e308, -1e308, 1e308, 1e308, 0xFFFFFFFFu, 255);
    DrawLineClipped32(img, 2, -1e300, 2.5, 1e300, 0xFFFFFFFFu, 255);
    // Opacity above 255 paints as 255.
    Blank(img, 20, 20);
    ASSERT_TRUE(DrawLineClipped32(img, 0, 1, 19, 1, 0x80FFFFFFu, 999));
    EXPECT_EQ(GetPixel(img, 19, 1), 0x80FFFFFFu);
}

}  // namespace line_test
}  // namespace neet
