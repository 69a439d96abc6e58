// The roller strip's tips: soft circles and path outlines, their sizes, strength and colour, and
// the refusals of broken radii and paths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "brush/engine/dab_stamp.h"
#include "brush/model/brush_param.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"

namespace neet {
namespace strip_tips_test {

// The quiet NaN and the infinity feed the refusal cases. NaN compares false with everything, so a
// plain "radius <= 0" check would let it through.
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// One radius with the width and height expected for it; a single number is enough because the
// circle's image is square.
struct TSideCase {
    double radius;
    int side;
};

// n = 2 - trunc(-2r): whole, half and in-between radii.
const TSideCase kSides[] = {{3.0, 8}, {2.5, 7},  {2.3, 6},  {2.0, 6},
                            {0.5, 3}, {0.25, 2}, {0.01, 2}, {10.75, 23}};

// Both overloads, mono and colour, must give the same side for a radius. For 2.3, -2r is -4.6,
// which truncates to -4, so the side is 6, the same as for 2.0. Radius 0.01 truncates to 0 and
// still leaves an image of 2 x 2.
TEST(StripTips, CircleSideOnWholeAndHalfRadii) {
    for (const TSideCase& c : kSides) {
        CImage8 mono;
        ASSERT_TRUE(DrawSoftCircle(mono, c.radius, 255, true)) << c.radius;
        EXPECT_EQ(mono.Width(), c.side) << c.radius;
        EXPECT_EQ(mono.Height(), c.side) << c.radius;
        CImage32 colour;
        ASSERT_TRUE(DrawSoftCircle(colour, c.radius, 255, 0xFF102030u, true)) << c.radius;
        EXPECT_EQ(colour.Width(), c.side) << c.radius;
        EXPECT_EQ(colour.Height(), c.side) << c.radius;
    }
}

TEST(StripTips, CircleReachesTheStrengthAtItsCentreAndIsCentred) {
    for (double r : {3.0, 2.5, 6.0}) {
        // Starts neither square nor empty, so a draw that skipped the resize or the clearing would
        // show up in the corner checks below.
        CImage8 image(30, 4);
        Fill(image, 99);  // old content must go
        ASSERT_TRUE(DrawSoftCircle(image, r, 180, true));
        const int n = image.Width();
        // For an odd side this is the middle pixel (n = 7 gives 3); for an even side it is the
        // lower right of the four middle ones (n = 8 gives 4).
        const int c = n / 2;
        EXPECT_EQ(*image.PixelPtr(c, c), 180) << r;
        EXPECT_EQ(*image.PixelPtr(0, 0), 0) << r;
        EXPECT_EQ(*image.PixelPtr(n - 1, n - 1), 0) << r;
        // Centred on the square: the ink's centre of mass lies at (n / 2, n / 2) up to the
        // sub-sample grid's offset.
        double sum = 0, sx = 0, sy = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const uint8_t v = *image.PixelPtr(x, y);
                ASSERT_LE(v, 180);
                sum += v;
                // Each pixel is weighed at its middle, hence the 0.5: an evenly spread disc on 8
                // pixels then balances at 4.0, not at 3.5.
                sx += v * (x + 0.5);
                sy += v * (y + 0.5);
            }
        EXPECT_NEAR(sx / sum, n * 0.5, 0.2) << r;
        EXPECT_NEAR(sy / sum, n * 0.5, 0.2) << r;
    }
}

// With the last argument false there are no soft edge values: a pixel holds either the full
// strength of 200 or 0. Counting the inked ones then measures the disc's area, on a square of 2 +
// 9 = 11 pixels.
TEST(StripTips, HardCircleIsAllOrNothing) {
    CImage8 image;
    ASSERT_TRUE(DrawSoftCircle(image, 4.5, 200, false));
    int inked = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const uint8_t v = *image.PixelPtr(x, y);
            ASSERT_TRUE(v == 0 || v == 200) << int(v);
            inked += v != 0;
        }
    // About the disc's area, pi 4.5^2 = 63.6.
    EXPECT_NEAR(inked, 64, 8);
}

// The strength goes into the alpha byte and the colour bytes stay as given, not multiplied by
// alpha: at strength 128 the centre is still 0x336699 below an alpha of about 128.
TEST(StripTips, ColourCircleCarriesTheColourAtTheStrength) {
    CImage32 image;
    ASSERT_TRUE(DrawSoftCircle(image, 5.0, 255, 0xFF336699u, true));
    // Serves both draws, since the side depends on the radius alone: 2 + 10 = 12, so the centre is
    // pixel 6.
    const int c = image.Width() / 2;
    EXPECT_EQ(*image.PixelPtr(c, c), 0xFF336699u);
    EXPECT_EQ(*image.PixelPtr(0, 0) >> 24, 0u);
    ASSERT_TRUE(DrawSoftCircle(image, 5.0, 128, 0xFF336699u, true));
    EXPECT_EQ(*image.PixelPtr(c, c) & 0x00FFFFFFu, 0x336699u);
    EXPECT_NEAR(double(*image.PixelPtr(c, c) >> 24), 128.0, 1.0);
}

// A refusal returns false and also leaves a 1 x 1 image holding 0, so the caller never keeps the
// previous tip. The images are filled beforehand to prove this. 1e9 is finite and positive, yet
// its side would be about two billion pixels.
TEST(StripTips, BadRadiiAreRefusedAndEmptyTheImage) {
    for (double r : {0.0, -1.0, kNan, kInf, -kInf, 1e9}) {
        CImage8 mono(6, 6);
        Fill(mono, 7);
        EXPECT_FALSE(DrawSoftCircle(mono, r, 255, true)) << r;
        EXPECT_EQ(mono.Width(), 1);
        EXPECT_EQ(*mono.PixelPtr(0, 0), 0);
        CImage32 colour(6, 6);
        Fill(colour, 0xFFFFFFFFu);
        EXPECT_FALSE(DrawSoftCircle(colour, r, 255, 0xFF000000u, true)) << r;
        EXPECT_EQ(colour.Width(), 1);
        EXPECT_EQ(*colour.PixelPtr(0, 0), 0u);
    }
}

// Builds a parsed path tip; rule 0 is even-odd and 1 is non-zero. The check is an EXPECT because
// gtest's ASSERT macros cannot be used in a function that returns a value, so after a failed parse
// the calling test still runs on.
CBrushTip PathTip(const char* path, int rule = 0) {
    CBrushTip tip;
    tip.uType = kTipPath;
    tip.path.uPathRule = rule;
    EXPECT_TRUE(tip.ParsePath(path));
    return tip;
}

// The height follows the same formula as the circle's side, and the width is that height times the
// outline's width over its height, truncated.
TEST(StripTips, PathTipKeepsTheOutlinesAspect) {
    // A 2:1 bar: height n = 8 at radius 3, width trunc(8 x 2) = 16.
    const CBrushTip bar = PathTip("M 0 0 L 20 0 L 20 10 L 0 10 Z");
    CImage8 mono;
    ASSERT_TRUE(DrawPathTip(mono, bar, 3.0, 255, 255, true));
    EXPECT_EQ(mono.Width(), 16);
    EXPECT_EQ(mono.Height(), 8);
    // The bar fills the image.
    EXPECT_EQ(*mono.PixelPtr(8, 4), 255);
    // Close to the corner, so this fails if the bar is drawn smaller than the image or off its
    // middle.
    EXPECT_EQ(*mono.PixelPtr(1, 1), 255);

    // 1:3 upright: height 7 at radius 2.5, width trunc(7 / 3) = 2.
    const CBrushTip post = PathTip("M 0 0 L 10 0 L 10 30 L 0 30 Z");
    CImage32 colour;
    ASSERT_TRUE(DrawPathTip(colour, post, 2.5, 0xFF204060u, 255, true));
    EXPECT_EQ(colour.Width(), 2);
    EXPECT_EQ(colour.Height(), 7);
}

TEST(StripTips, PathTipFillsWithValueStrengthAndRule) {
    // Two overlapping squares drawn the same way round: the overlap is a hole under even-odd
    // and filled under non-zero.
    const char* twoSquares = "M 0 0 L 20 0 L 20 20 L 0 20 Z M 5 5 L 15 5 L 15 15 L 5 15 Z";
    // Radius 9 gives 20 pixels for a 20-unit square, so path units and pixels match: (10, 10) lies
    // in the overlap and (2, 2) in the outer square only. The overlap is wound twice, which is
    // even, hence a hole, but not zero, hence filled.
    const CBrushTip evenOdd = PathTip(twoSquares, 0);
    const CBrushTip nonZero = PathTip(twoSquares, 1);
    CImage8 a, b;
    ASSERT_TRUE(DrawPathTip(a, evenOdd, 9.0, 255, 255, false));
    ASSERT_TRUE(DrawPathTip(b, nonZero, 9.0, 255, 255, false));
    ASSERT_EQ(a.Width(), 20);
    ASSERT_EQ(a.Height(), 20);
    EXPECT_EQ(*a.PixelPtr(10, 10), 0);
    EXPECT_EQ(*b.PixelPtr(10, 10), 255);
    EXPECT_EQ(*a.PixelPtr(2, 2), 255);

    // Value and strength: a smaller value, and a strength that scales it.
    CImage8 c;
    ASSERT_TRUE(DrawPathTip(c, nonZero, 9.0, 100, 255, false));
    EXPECT_EQ(*c.PixelPtr(2, 2), 100);
    // Here the value is full and the strength does the scaling: 255 x 128 / 255 = 128.
    ASSERT_TRUE(DrawPathTip(c, nonZero, 9.0, 255, 128, false));
    EXPECT_NEAR(double(*c.PixelPtr(2, 2)), 128.0, 1.0);

    CImage32 d;
    ASSERT_TRUE(DrawPathTip(d, nonZero, 9.0, 0xFF204060u, 255, false));
    EXPECT_EQ(*d.PixelPtr(2, 2), 0xFF204060u);
    // The colour's own alpha counts as well: 0x80 at full strength gives an alpha of 128, and the
    // colour bytes stay unscaled.
    ASSERT_TRUE(DrawPathTip(d, nonZero, 9.0, 0x80204060u, 255, false));
    EXPECT_NEAR(double(*d.PixelPtr(2, 2) >> 24), 128.0, 1.0);
    EXPECT_EQ(*d.PixelPtr(2, 2) & 0x00FFFFFFu, 0x204060u);
}

TEST(StripTips, PathsWithoutPointsOrAreaAndBadRadiiAreRefused) {
    CBrushTip unparsed;
    unparsed.uType = kTipPath;
    unparsed.path.parsed = 0;
    unparsed.path.outline.Clear();
    // A horizontal line has points but no height, so there is no aspect ratio to take a width
    // from.
    CBrushTip flat;
    flat.uType = kTipPath;
    flat.ParsePath("M 0 0 L 10 0");
    CBrushTip broken;
    broken.uType = kTipPath;
    // An SVG arc needs seven numbers and gets two, so the parse itself must fail; drawing the tip
    // afterwards must be refused too.
    EXPECT_FALSE(broken.ParsePath("M 0 0 A 1 1"));
    // A valid triangle, so in the rows that use it only the radius can be the cause of the
    // refusal.
    const CBrushTip good = PathTip("M 0 0 L 10 0 L 10 10 Z");
    // So long and flat a bar that its strip tip would be wider than any strip.
    const CBrushTip needle = PathTip("M 0 0 L 100000 0 L 100000 1 L 0 1 Z");

    // The rows point at the tips above instead of copying them. The needle at radius 40 would be
    // 82 high and 82 x 100000 = 8,200,000 wide, although its radius alone is fine.
    struct TCase {
        const CBrushTip* tip;
        double radius;
    } cases[] = {{&unparsed, 4.0}, {&flat, 4.0}, {&broken, 4.0}, {&good, 0.0},
                 {&good, kNan},    {&good, -2},  {&good, 1e12},  {&needle, 40.0}};
    for (const TCase& c : cases) {
        // New filled images for each case and overload, so a result left by the previous refusal
        // cannot pass for this one.
        CImage8 mono(5, 5);
        Fill(mono, 9);
        EXPECT_FALSE(DrawPathTip(mono, *c.tip, c.radius, 255, 255, true));
        EXPECT_EQ(mono.Width(), 1);
        EXPECT_EQ(*mono.PixelPtr(0, 0), 0);
        CImage32 colour(5, 5);
        Fill(colour, 0xFFFFFFFFu);
        EXPECT_FALSE(DrawPathTip(colour, *c.tip, c.radius, 0xFF000000u, 255, true));
        EXPECT_EQ(colour.Width(), 1);
        EXPECT_EQ(*colour.PixelPtr(0, 0), 0u);
    }
}

}  // namespace strip_tips_test
}  // namespace neet
