/*
 * Exercises the two ways a round dab moves pixels: smudging from a separate 16-bit source image,
 * and copying within one 8-bit or 1-bit image at an offset. The helper images encode coordinates
 * in their pixel values, so an expected number tells which source pixel was read. A smudge is
 * given the source pixel that lies under the dab's centre and clamps reads to the source's edge; a
 * copy is given an offset from the target pixel and wraps round the image. A copy also reads the
 * image it is painting, so its results depend on the order in which pixels are visited.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "brush/raster/round_dab.h"
#include "tests/brush/raster/dab_test_util.h"

namespace neet {
namespace smudge_dab_test {

// A source whose pixel (x, y) holds 1000 + 100 x + y.
void Gradient(CImageTile16& image, int w, int h) {
    // A failed ASSERT leaves only this helper, not the calling test, which would carry on with an
    // image of the wrong size.
    ASSERT_TRUE(image.Resize(w, h));
    // The values must fit 16 bits for the cast to keep them; the largest source used here, 128 x
    // 128, ends at 1000 + 12700 + 127 = 13827.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.SetPixel(x, y, uint16_t(1000 + 100 * x + y));
}

TRoundDab16 HardSmudge() {
    TRoundDab16 dab;
    dab.opacity = 65535;
    dab.supersample = 3;
    return dab;
}

// --- Smudge -------------------------------------------------------------------------------------

TEST(SmudgeDab, FullStrengthPullsTheSourceIntoTheDisc) {
    CImageTile16 target, source;
    ASSERT_TRUE(target.Resize(256, 256));
    Gradient(source, 64, 64);
    const TCircle c{100.5, 80.5, 10};
    ASSERT_TRUE(HardSmudge().DrawSmudge(target, c, TDabMask(), &source, 30, 20));
    // The centre pixel reads (30, 20); a pixel 3 right and 2 down reads (33, 22).
    EXPECT_EQ(target.GetPixel(100, 80), 1000 + 3000 + 20);
    EXPECT_EQ(target.GetPixel(103, 82), 1000 + 3300 + 22);
    EXPECT_TRUE(Covers(CircleBounds(c), ChangedBounds(target, CImageTile16())));
    // Column 111 has its centre at 111.5, 11 from the circle's centre and so outside the radius of
    // 10; it keeps the 0 of the unpainted target.
    EXPECT_EQ(target.GetPixel(111, 80), 0);
}

TEST(SmudgeDab, SourceOffsetsBeyondTheEdgeReadTheNearestEdgePixel) {
    CImageTile16 target, source;
    ASSERT_TRUE(target.Resize(128, 128));
    Gradient(source, 8, 8);
    ASSERT_TRUE(
        HardSmudge().DrawSmudge(target, TCircle{60.5, 60.5, 6}, TDabMask(), &source, 1000, -1000));
    // Column 1000 clamps to 7 and row -1000 to 0, which gives 1700. The next pixel, 3 left and 3
    // down, asks for (997, -997) and ends at the same corner.
    EXPECT_EQ(target.GetPixel(60, 60), 1000 + 700 + 0);
    EXPECT_EQ(target.GetPixel(57, 63), 1000 + 700 + 0);
}

TEST(SmudgeDab, MaskRowsOutsideTheMaskLeaveTheirRows) {
    CImageTile16 target, source;
    ASSERT_TRUE(target.Resize(128, 128));
    Gradient(source, 128, 128);
    CImageTile8 mask;
    // The mask is shorter than the target, so with the shift below target row 60 would need mask
    // row 40, one past the last.
    ASSERT_TRUE(mask.Resize(128, 40));
    mask.Clear(255);
    mask.SetPixel(50, 30, 0);
    TDabMask m;
    m.mask = &mask;
    m.dy = -20;  // target rows 20..59 read mask rows 0..39
    // The circle spans rows 45 to 65, so row 60 would be painted if the mask did not stop it. The
    // source holds at least 1000 everywhere, hence a 0 in the target can only mean an unpainted
    // pixel.
    ASSERT_TRUE(HardSmudge().DrawSmudge(target, TCircle{50.5, 55.5, 10}, m, &source, 50, 55));
    EXPECT_NE(target.GetPixel(50, 55), 0);
    EXPECT_NE(target.GetPixel(50, 59), 0);
    for (int x = 40; x < 61; ++x) EXPECT_EQ(target.GetPixel(x, 60), 0) << x;
    EXPECT_EQ(target.GetPixel(50, 50), 0);  // mask value 0
    EXPECT_NE(target.GetPixel(51, 50), 0);
}

TEST(SmudgeDab, HalfMaskHalvesTheWeight) {
    CImageTile16 target, source;
    ASSERT_TRUE(target.Resize(128, 128));
    ASSERT_TRUE(source.Resize(128, 128));
    source.Clear(60000);
    CImageTile8 mask;
    ASSERT_TRUE(mask.Resize(128, 128));
    mask.Clear(128);
    TDabMask m;
    m.mask = &mask;
    ASSERT_TRUE(HardSmudge().DrawSmudge(target, TCircle{64, 64, 20}, m, &source, 64, 64));
    // s = (65536 x 128) >> 8 = 32768; 60000 x 32768 / 65536.
    EXPECT_EQ(target.GetPixel(64, 64), 30000);
}

TEST(SmudgeDab, SoftEdgeSubSamplesOnlySmallDabs) {
    CImageTile16 source;
    ASSERT_TRUE(source.Resize(128, 128));
    source.Clear(50000);
    // The radii lie on both sides of the limit at 3, with 3.0 itself on the sampled side.
    for (double r : {2.9, 3.0, 6.0, 20.0}) {
        CImageTile16 aa, hard;
        ASSERT_TRUE(aa.Resize(128, 128));
        ASSERT_TRUE(hard.Resize(128, 128));
        TRoundDab16 dab = HardSmudge();
        dab.falloff = true;
        ASSERT_TRUE(dab.DrawSmudge(aa, TCircle{40.3, 40.6, r}, TDabMask(), &source, 0, 0));
        // Only this flag differs between the two images, so any difference between them comes from
        // coverage sampling.
        dab.antiAlias = false;
        ASSERT_TRUE(dab.DrawSmudge(hard, TCircle{40.3, 40.6, r}, TDabMask(), &source, 0, 0));
        // Guards the comparison below: two blank images would also be equal and would pass for the
        // larger radii.
        EXPECT_GT(aa.GetPixel(40, 40), 0u) << r;
        // Above 3 the table alone weighs a pixel; at 3 and below coverage is sampled as well.
        EXPECT_EQ(Pixels(aa) == Pixels(hard), r > 3) << r;
    }
}

TEST(SmudgeDab, SoftDabsBelowTwoPixelsAreTooCoarseForTheTable) {
    CImageTile16 target, source;
    ASSERT_TRUE(target.Resize(64, 64));
    ASSERT_TRUE(source.Resize(64, 64));
    source.Clear(50000);
    TRoundDab16 dab = HardSmudge();
    dab.falloff = true;
    // A dab too small for the table is accepted, not refused: the call returns true yet allocates
    // no tile. The limit is inclusive, as radius 2.0 paints.
    EXPECT_TRUE(dab.DrawSmudge(target, TCircle{20.5, 20.5, 1.9}, TDabMask(), &source, 20, 20));
    EXPECT_EQ(target.CountAllocatedTiles(), 0);
    EXPECT_TRUE(dab.DrawSmudge(target, TCircle{20.5, 20.5, 2.0}, TDabMask(), &source, 20, 20));
    EXPECT_GT(target.GetPixel(20, 20), 0u);
}

TEST(SmudgeDab, RefusalsAndBadInput) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CImageTile16 target, source, empty;
    ASSERT_TRUE(target.Resize(100, 100));
    Gradient(source, 16, 16);
    const TRoundDab16 dab = HardSmudge();
    EXPECT_FALSE(dab.DrawSmudge(target, TCircle{50, 50, 10}, TDabMask(), nullptr, 0, 0));
    EXPECT_FALSE(dab.DrawSmudge(target, TCircle{50, 50, 10}, TDabMask(), &empty, 0, 0));
    // Besides non-finite, non-positive and huge values, the list holds a well-formed circle,
    // {-200, 50, 20}, that ends at x = -180 and misses the image altogether.
    const TCircle bad[] = {{50, 50, 0},   {50, 50, -1},   {50, 50, nan},   {nan, 50, 5},
                           {50, inf, 5},  {1e308, 50, 5}, {50, -1e308, 5}, {-200, 50, 20},
                           {50, 50, 1e9}, {50, 50, inf}};
    for (const TCircle& c : bad)
        EXPECT_FALSE(dab.DrawSmudge(target, c, TDabMask(), &source, 0, 0)) << c.x << c.y << c.r;
    // A refusal must come before any tile is allocated, not merely leave the pixels at 0.
    EXPECT_EQ(target.CountAllocatedTiles(), 0);
    TRoundDab16 grid = dab;
    // A zero grid step is refused even though the circle and the source are good.
    grid.stepY = 0;
    EXPECT_FALSE(grid.DrawSmudge(target, TCircle{50, 50, 10}, TDabMask(), &source, 0, 0));
    // Large and tiny dabs are clipped; huge source offsets clamp.
    EXPECT_TRUE(dab.DrawSmudge(target, TCircle{50, 50, 5000}, TDabMask(), &source,
                               std::numeric_limits<int>::max(), std::numeric_limits<int>::min()));
    // This pixel is 49 right of and 50 above the centre pixel, so adding those distances to the
    // extreme offsets in plain int would overflow. Clamping must still end at column 15, row 0 of
    // the 16 x 16 source.
    EXPECT_EQ(target.GetPixel(99, 0), 1000 + 1500);
    EXPECT_TRUE(dab.DrawSmudge(target, TCircle{50.5, 50.5, 0.1}, TDabMask(), &source, 0, 0));
}

// --- Offset copy --------------------------------------------------------------------------------

// A 256 x 64 8-bit image whose pixel (x, y) holds x.
void Columns(CImageTile8& image) {
    // With 256 columns every byte value names exactly one column, so a copied value shows the
    // wrapped source x directly.
    ASSERT_TRUE(image.Resize(256, 64));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x) image.SetPixel(x, y, uint8_t(x));
}

TRoundDab8 HardCopy() {
    TRoundDab8 dab;
    dab.opacity = 255;
    dab.supersample = 3;
    return dab;
}

TEST(CopyDab, OffsetsWrapAroundTheImage) {
    struct TCase {
        double cx;
        int offset;
        int x;
        int expected;
    };
    // Worked through: 20 + 30 = 50; 3 - 10 = -7, which wraps to 249; 5 - 256 = -251, to 5; 5 - 261
    // = -256, to 0; 252 + 10 = 262, to 6; 20 + 2305 = 2325, to 21 after nine widths are taken off.
    const TCase cases[] = {
        {20.5, 30, 20, 50},   // plain offset
        {5.5, -10, 3, 249},   // past the left edge: from the right side
        {5.5, -256, 5, 5},    // exactly minus the width reads the pixel's own column
        {5.5, -261, 5, 0},    // a source x of exactly minus the width reads column 0
        {250.5, 10, 252, 6},  // past the right edge
        {20.5, 256 * 9 + 1, 20, 21},
    };
    for (const TCase& k : cases) {
        // The copy changes its own source, so each case needs a freshly filled image.
        CImageTile8 image;
        Columns(image);
        ASSERT_TRUE(HardCopy().DrawCopy8(image, TCircle{k.cx, 30.5, 4}, TDabMask(), k.offset, 0));
        EXPECT_EQ(image.GetPixel(k.x, 30), k.expected) << k.cx << " " << k.offset;
    }
    CImageTile8 image;
    Columns(image);
    // Row 10 asks for row -10, which wraps to row 54 of 64.
    ASSERT_TRUE(HardCopy().DrawCopy8(image, TCircle{20.5, 10.5, 4}, TDabMask(), 0, -20));
    EXPECT_EQ(image.GetPixel(20, 10), 20);  // rows wrap too; every row holds the same
}

TEST(CopyDab, PixelsPaintedByTheDabAreReadWithTheirNewValue) {
    CImageTile8 image;
    Columns(image);
    // Each pixel copies its left neighbour, which this dab has just painted.
    ASSERT_TRUE(HardCopy().DrawCopy8(image, TCircle{30.5, 30.5, 8}, TDabMask(), -1, 0));
    // The value read at the dab's left edge is carried along the whole row. Had the old values
    // been read, pixel 30 would hold 29 and pixel 26 would hold 25.
    EXPECT_EQ(image.GetPixel(30, 30), image.GetPixel(26, 30));
    EXPECT_EQ(image.GetPixel(33, 30), image.GetPixel(26, 30));
    EXPECT_LE(image.GetPixel(26, 30), 26);
}

TEST(CopyDab, OneBitCopyWriteStrengthEntersTwice) {
    for (int opacity : {180, 181}) {
        CImageTile1 image;
        ASSERT_TRUE(image.Resize(128, 128));
        for (int x = 0; x < 128; ++x) image.SetPixel(x, 50, 1);
        TRoundDab8 dab = HardCopy();
        dab.copyWrite = true;
        dab.opacity = uint8_t(opacity);
        // Rows 45..55 copy from 5 rows down: row 50 receives row 55's 0, row 45 row 50's 1.
        ASSERT_TRUE(dab.DrawCopy1(image, TCircle{64, 50, 10}, TDabMask(), 0, 5));
        // 180 x 180 / 255 rounds to 127, below 128; 181 gives 128.
        EXPECT_EQ(image.GetPixel(64, 45), opacity == 181 ? 1 : 0) << opacity;
        // Row 45 must take the 1 from row 50 before row 50 is itself overwritten. At 180 neither
        // row changes.
        EXPECT_EQ(image.GetPixel(64, 50), opacity == 181 ? 0 : 1) << opacity;
    }
}

TEST(CopyDab, OneBitCopyLeavesPixelsUnderAZeroMask) {
    CImageTile1 image;
    ASSERT_TRUE(image.Resize(128, 128));
    for (int x = 0; x < 128; ++x) image.SetPixel(x, 60, 1);
    CImageTile8 mask;
    ASSERT_TRUE(mask.Resize(128, 128));
    mask.Clear(255);
    for (int x = 0; x < 64; ++x) mask.SetPixel(x, 50, 0);
    TDabMask m;
    m.mask = &mask;
    TRoundDab8 dab = HardCopy();
    dab.opacity = 10;  // no threshold without copy-write: any strength copies
    ASSERT_TRUE(dab.DrawCopy1(image, TCircle{64, 50, 12}, m, 0, 10));
    // Pixels 60 and 66 both lie inside the disc and both have a 1 ten rows below; only the mask,
    // zero left of column 64, tells them apart.
    EXPECT_EQ(image.GetPixel(60, 50), 0);  // masked out
    EXPECT_EQ(image.GetPixel(66, 50), 1);
}

TEST(CopyDab, EightBitBlendsAndMaskWeights) {
    CImageTile8 image, before;
    Columns(image);
    Columns(before);
    CImageTile8 mask;
    ASSERT_TRUE(mask.Resize(256, 64));
    mask.Clear(255);
    mask.SetPixel(100, 20, 0);
    TDabMask m;
    m.mask = &mask;
    TRoundDab8 dab = HardCopy();
    dab.opacity = 128;
    ASSERT_TRUE(dab.DrawCopy8(image, TCircle{100.5, 20.5, 6}, m, 50, 0));
    EXPECT_EQ(image.GetPixel(100, 20), 100);  // zero mask: strength 0 keeps the pixel
    // s = 128 x 128 / 255 = 64: (191 x 101 + 151 x 64) / 255.
    EXPECT_EQ(image.GetPixel(101, 20), (191 * 101 + 151 * 64) / 255);
    dab.copyWrite = true;
    // This image is still unpainted, so the blend again mixes 101 with 151 at weight 64; only the
    // rounding differs.
    ASSERT_TRUE(dab.DrawCopy8(before, TCircle{100.5, 20.5, 6}, TDabMask(), 50, 0));
    const int t = 151 * 64 + 191 * 101 + 1;
    // Here t = 28956 and t >> 8 = 113, so the result is 29069 >> 8 = 113, the same as the plain
    // division gives for these values.
    EXPECT_EQ(before.GetPixel(101, 20), (t + (t >> 8)) >> 8);
}

TEST(CopyDab, DitherPaintsWholeOrNothingAgainstTheNoise) {
    for (int opacity : {0, 100, 255}) {
        CImageTile8 image;
        Columns(image);
        TRoundDab8 dab = HardCopy();
        dab.dither = true;
        dab.opacity = uint8_t(opacity);
        ASSERT_TRUE(dab.DrawCopy8(image, TCircle{128, 32, 20}, TDabMask(), 100, 0));
        int painted = 0;
        // The 20 x 20 block lies wholly inside the disc, its corners about 14 from the centre
        // against a radius of 20, so the edge cannot affect the count of 400.
        for (int y = 22; y < 42; ++y)
            for (int x = 118; x < 138; ++x) {
                const int v = image.GetPixel(x, y);
                const bool copied = v == ((x + 100) & 255);
                EXPECT_TRUE(copied || v == x) << x << " " << y << " " << v;
                // The comparison includes equality, which is why opacity 0 may still paint a few
                // pixels and 255 paints them all.
                if (copied) EXPECT_LE(DabNoise(x, y), opacity);
                painted += copied;
            }
        if (opacity == 0) EXPECT_LE(painted, 20);  // only where the noise is 0
        if (opacity == 255) EXPECT_EQ(painted, 400);
        // An even spread over 256 levels would paint about 101 / 256 of 400, or 158; the bounds
        // are wide enough not to depend on the exact pattern.
        if (opacity == 100) {
            EXPECT_GT(painted, 50);
            EXPECT_LT(painted, 350);
        }
    }
}

TEST(CopyDab, RefusalsAndBadInput) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    CImageTile8 image;
    Columns(image);
    CImageTile1 bits;
    ASSERT_TRUE(bits.Resize(64, 64));
    const TCircle bad[] = {{50, 50, 0},   {50, 50, -2},   {nan, 5, 5},   {5, -inf, 5},
                           {1e308, 5, 5}, {-1e308, 5, 5}, {5, 5, 1e308}, {-300, 5, 100}};
    // The image is not blank, so refusals are checked against a snapshot; the 1-bit image has no
    // tiles yet and can be checked by its tile count.
    const auto before = Pixels(image);
    for (const TCircle& c : bad) {
        EXPECT_FALSE(HardCopy().DrawCopy8(image, c, TDabMask(), 3, 3)) << c.x << c.y << c.r;
        EXPECT_FALSE(HardCopy().DrawCopy1(bits, c, TDabMask(), 3, 3)) << c.x << c.y << c.r;
    }
    EXPECT_EQ(Pixels(image), before);
    EXPECT_EQ(bits.CountAllocatedTiles(), 0);
    // Clipped large dabs and extreme offsets and mask offsets.
    TDabMask m;
    CImageTile8 mask;
    ASSERT_TRUE(mask.Resize(16, 16));
    mask.Clear(255);
    m.mask = &mask;
    // Adding a pixel coordinate to these shifts can exceed the int range; the sum must not wrap
    // back into the 16 x 16 mask.
    m.dx = std::numeric_limits<int>::max();
    m.dy = std::numeric_limits<int>::min();
    // An accepted dab returns true even when the mask leaves nothing to paint.
    EXPECT_TRUE(HardCopy().DrawCopy8(image, TCircle{100, 30, 5000}, m,
                                     std::numeric_limits<int>::min(),
                                     std::numeric_limits<int>::max()));
    EXPECT_EQ(Pixels(image), before);  // the mask lies nowhere under the dab
    EXPECT_TRUE(HardCopy().DrawCopy1(bits, TCircle{10.5, 10.5, 0.1}, TDabMask(), 1, 1));
}

}  // namespace smudge_dab_test
}  // namespace neet
