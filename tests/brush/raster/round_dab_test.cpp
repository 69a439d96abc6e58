/*
 * Exercises the round brush dab drawers for 8, 16 and 64-bit tiled images by painting circles and
 * reading back pixels, tile fills, tile allocation and the statistics struct. A typical test sizes
 * an image, sets up a dab description, draws through one of the three entry points, then compares
 * with a hand-computed value or a second image painted another way. Images are cut into 128-pixel
 * tiles, so circle sizes are chosen to cover, clip or miss whole tiles and thereby steer a dab
 * into the fill or the per-pixel path. The later tests switch process-wide thread settings or the
 * time source, and must put them back before another test runs.
 */
#include "brush/raster/round_dab.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"

#include "base/system/clock.h"
#include "base/system/parallel.h"
#include "image/pixel/blend.h"
#include "image/plain/blit.h"
#include "image/raster/dab_tile.h"
#include "image/raster/falloff.h"
#include "tests/brush/raster/dab_test_util.h"

namespace neet {
namespace round_dab_test {

// A 512 x 512 image whose every pixel holds a small value that varies, so blends show.
template <class Tiled>
void Ramp(Tiled& image, uint64_t step) {
    // A failed ASSERT leaves this helper but not the test that called it. Steps are chosen so the
    // largest value, 96 times step, fits the pixel type: 600 gives 57600 for 16 bits and 2 gives
    // 192 for 8 bits.
    ASSERT_TRUE(image.Resize(512, 512));
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            image.SetPixel(x, y, static_cast<typename Tiled::Pixel>(((x + y) % 97) * step));
}

constexpr uint64_t kOpaqueRed = 0xFFFF0000FFFF0000ull;  // A, R, G, B from the top

// --- Hard anti-aliased dabs
// -----------------------------------------------------------------------

TEST(RoundDab, LargeHardDabCentreRimAndOutside16) {
    // Two identical ramps are painted, one kept untouched, so that each pixel outside the dab can
    // be compared with what it held before rather than with a constant.
    CImageTile16 image, before;
    Ramp(image, 100);
    Ramp(before, 100);
    TRoundDab16 dab;
    dab.colour = 40000;
    TRoundDabStats stats;
    const TCircle c{200, 200, 100};
    ASSERT_TRUE(DrawRoundDab16(dab, image, c, TDabMaskTexture(), stats));
    EXPECT_EQ(image.GetPixel(200, 200), 40000);
    // Integer distances from the centre: a pixel exactly r away is outside, one just in is full.
    EXPECT_EQ(image.GetPixel(300, 200), before.GetPixel(300, 200));
    EXPECT_EQ(image.GetPixel(299, 200), 40000);
    EXPECT_EQ(image.GetPixel(200, 300), before.GetPixel(200, 300));
    // Every change lies in the dab's bounding box: the painter's dirty rectangle.
    const TRect changed = ChangedBounds(image, before);
    EXPECT_TRUE(Covers(CircleBounds(c), changed));
    // The expected box follows from the strict rim: pixels 100 and 300 lie exactly 100 away and
    // stay as they were, so the change runs from 101 to 299, which is 199 pixels each way.
    EXPECT_EQ(changed, TRect(101, 101, 199, 199));
}

TEST(RoundDab, SmallDabRimFollowsTheEighthPixelCorners) {
    CImageTile16 image;
    ASSERT_TRUE(image.Resize(256, 256));
    TRoundDab16 dab;
    dab.colour = 65535;
    TRoundDabStats stats;
    ASSERT_TRUE(DrawRoundDab16(dab, image, TCircle{64, 64, 10}, TDabMaskTexture(), stats));
    EXPECT_EQ(image.GetPixel(64, 64), 65535);
    // Pixel 74's left corners lie exactly 10 from the centre: not inside, not painted.
    EXPECT_EQ(image.GetPixel(74, 64), 0);
    // Pixel 73 spans 9 to 10 from the centre along the row: its left corner is inside and its
    // right corner sits on the rim, so it gets part of the colour. In the radius 100 test the
    // matching pixel, 299, was painted in full, so small and large dabs treat the rim differently.
    EXPECT_GT(image.GetPixel(73, 64), 0);
    EXPECT_LT(image.GetPixel(73, 64), 65535);
    EXPECT_TRUE(Covers(CircleBounds(TCircle{64, 64, 10}), ChangedBounds(image, CImageTile16())));
}

TEST(RoundDab, AntiAliasOffPaintsRimPixelsWholeOrNot) {
    CImageTile16 image;
    ASSERT_TRUE(image.Resize(128, 128));
    TRoundDab16 dab;
    dab.colour = 50000;
    dab.antiAlias = false;
    TRoundDabStats stats;
    ASSERT_TRUE(DrawRoundDab16(dab, image, TCircle{40.3, 40.7, 12.4}, TDabMaskTexture(), stats));
    int painted = 0;
    // With anti-aliasing off no blended value may appear, even though the centre and radius are
    // fractional and the rim cuts through pixels at uneven places.
    for (uint64_t v : Pixels(image)) {
        EXPECT_TRUE(v == 0 || v == 50000) << v;
        painted += v != 0;
    }
    // Every pixel with a corner inside: between the disc's area and that of a disc a pixel wider.
    EXPECT_GE(painted, M_PI * 12.4 * 12.4);
    // A pixel with one corner in the disc reaches at most its diagonal, about 1.42, past the rim.
    // That keeps the painted area within radius 13.82, so 13.9 leaves a little slack.
    EXPECT_LE(painted, M_PI * 13.9 * 13.9);
}

TEST(RoundDab, EightAndSixtyFourBitCentresAndRims) {
    CImageTile8 image8;
    ASSERT_TRUE(image8.Resize(256, 256));
    TRoundDab8 dab8;
    dab8.colour = 200;
    TRoundDabStats stats;
    ASSERT_TRUE(DrawRoundDab8(dab8, image8, TCircle{100, 100, 60}, TDabMaskTexture(), stats));
    EXPECT_EQ(image8.GetPixel(100, 100), 200);
    EXPECT_EQ(image8.GetPixel(160, 100), 0);
    EXPECT_EQ(image8.GetPixel(159, 100), 200);
    // Row 39 is 61 above the centre, one pixel beyond the rim.
    EXPECT_EQ(image8.GetPixel(100, 39), 0);

    CImageTile64 image64;
    ASSERT_TRUE(image64.Resize(256, 256));
    TRoundDab64 dab64;
    dab64.colour = kOpaqueRed;
    // About half opacity. The product 65535 x 32768 divided by 65535 is exactly 32768, so the
    // expected word below is 0x80000000FFFF0000: new alpha on top, the three colour channels
    // unchanged.
    dab64.opacity = 32768;
    ASSERT_TRUE(DrawRoundDab64(dab64, image64, TCircle{100, 100, 60}, TDabMaskTexture(), stats));
    // Onto clear pixels the colour keeps its channels and takes alpha times opacity.
    const uint64_t half = (kOpaqueRed & 0x0000FFFFFFFFFFFFull) | Div65535(65535ull * 32768) << 48;
    EXPECT_EQ(image64.GetPixel(100, 100), half);
    EXPECT_EQ(image64.GetPixel(160, 100), 0u);
    EXPECT_EQ(image64.GetPixel(159, 100), half);
}

// --- Soft edge, dither, maximum ------------------------------------------------------------------

TEST(RoundDab, SoftEdgeFallsFromTheCentreToNothingAtTheRim) {
    // The smallest radius is below 3, where no falloff table is built, and the other two are above
    // it, so both ways of weighting a soft dab are covered.
    for (double r : {2.5, 40.0, 120.0}) {
        CImageTile16 image;
        ASSERT_TRUE(image.Resize(512, 512));
        TRoundDab16 dab;
        dab.colour = 65535;
        dab.falloff = true;
        TRoundDabStats stats;
        // The centre is put at 256.5, the middle of pixel 256, so that pixel carries practically
        // the full weight and the walk to the right starts from the peak.
        ASSERT_TRUE(DrawRoundDab16(dab, image, TCircle{256.5, 256.5, r}, TDabMaskTexture(), stats));
        EXPECT_EQ(stats.filled, 0) << r;
        EXPECT_NEAR(image.GetPixel(256, 256), 65535, 1) << r;
        uint64_t last = image.GetPixel(256, 256);
        // Walks two pixels past the radius, so the step from the last painted pixel to blank ones
        // is part of the check that values never rise outwards.
        for (int x = 257; x < 256 + r + 2; ++x) {
            const uint64_t v = image.GetPixel(x, 256);
            EXPECT_LE(v, last) << r << " " << x;
            last = v;
        }
        // For radius 40 this is pixel 297, whose left edge is already 40.5 from the centre. For
        // 2.5 it is pixel 259, whose left edge is exactly on the rim.
        EXPECT_EQ(image.GetPixel(static_cast<int>(256 + r + 1), 256), 0u) << r;
    }
}

// The weights come from the thread's cache: a soft dab must paint the same whatever soft dab the
// thread drew before it, of another radius, curve, power or depth.
TEST(RoundDab, SoftDabPaintsTheSameAfterDabsOfOtherWeights) {
    TRoundDab16 dab;
    dab.colour = 65535;
    dab.opacity = 50000;
    dab.falloff = true;
    const TCircle circle{100.3, 90.6, 40.0};
    // The lambda returns void because ASSERT needs that. It resizes a fresh image for each call,
    // so results depend on the dab and on whatever weights the thread still holds.
    auto paint = [&](const TRoundDab16& d, const TCircle& c, CImageTile16& image) {
        ASSERT_TRUE(image.Resize(256, 256));
        TRoundDabStats stats;
        ASSERT_TRUE(DrawRoundDab16(d, image, c, TDabMaskTexture(), stats));
    };
    CImageTile16 first;
    paint(dab, circle, first);
    TRoundDab16 other = dab;
    other.falloffKind = 1;
    TRoundDab16 power = dab;
    power.falloffPower = 2.0;
    TRoundDab8 narrow;
    narrow.falloff = true;
    CImageTile8 narrowImage;
    ASSERT_TRUE(narrowImage.Resize(256, 256));
    // Each step draws one dab that differs from the reference in a single respect that matters to
    // the weights, then repaints the reference. The repaint also puts the reference weights back,
    // so the next step again starts from them. A cache lookup that ignored one of these settings
    // would reuse the wrong weights and show up as differing pixels.
    for (int step = 0; step < 4; ++step) {
        CImageTile16 scratch;
        if (step == 0) paint(dab, TCircle{100.3, 90.6, 41.0}, scratch);
        if (step == 1) paint(other, circle, scratch);
        if (step == 2) paint(power, circle, scratch);
        if (step == 3) {
            TRoundDabStats stats;
            ASSERT_TRUE(DrawRoundDab8(narrow, narrowImage, circle, TDabMaskTexture(), stats));
        }
        CImageTile16 again;
        paint(dab, circle, again);
        // Differences are counted and reported once per step, which avoids up to 65536 separate
        // failure messages.
        int diffs = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) diffs += again.GetPixel(x, y) != first.GetPixel(x, y);
        EXPECT_EQ(diffs, 0) << "after step " << step;
    }
}

TEST(RoundDab, DitherMaximumPerPixelAndNoShortcutNeverFillTiles) {
    struct TCase {
        const char* name;
        // A pointer to member lets one loop switch on a different flag in each case while the rest
        // of the dab stays equal to the base.
        bool TRoundDab16::*flag;
    };
    const TCase cases[] = {{"dither", &TRoundDab16::dither},
                           {"max", &TRoundDab16::maxMode},
                           {"perPixel", &TRoundDab16::perPixel},
                           {"noShortcut", &TRoundDab16::noShortcut}};
    CImageTile16 plain;
    ASSERT_TRUE(plain.Resize(512, 512));
    TRoundDab16 base;
    base.colour = 30000;
    TRoundDabStats stats;
    ASSERT_TRUE(DrawRoundDab16(base, plain, TCircle{256, 256, 400}, TDabMaskTexture(), stats));
    // The image is 4 x 4 tiles and its corners are about 362 from the centre, inside radius 400,
    // so each tile is fully covered and can take a single fill value.
    EXPECT_EQ(stats.filled, 16);
    EXPECT_EQ(plain.CountAllocatedTiles(), 0);
    for (const TCase& k : cases) {
        CImageTile16 image;
        ASSERT_TRUE(image.Resize(512, 512));
        TRoundDab16 dab = base;
        dab.*k.flag = true;
        ASSERT_TRUE(DrawRoundDab16(dab, image, TCircle{256, 256, 400}, TDabMaskTexture(), stats));
        // Each flag must send the tiles through pixel rendering: none filled, 16 queued and 16
        // allocated. The pixels still have to equal the filled image, because an opaque dab on a
        // blank image gives the same value by either route.
        EXPECT_EQ(stats.filled, 0) << k.name;
        EXPECT_EQ(stats.queued, 16) << k.name;
        EXPECT_EQ(image.CountAllocatedTiles(), 16) << k.name;
        EXPECT_EQ(Pixels(image), Pixels(plain)) << k.name;
    }
}

TEST(RoundDab, MaximumModeNeverLowersAPixel) {
    CImageTile16 image, before;
    // Step 600 makes the ramp reach 57600, with values both above and below the level this dab can
    // reach, about 22889. Some pixels therefore have to rise while others must be left alone.
    Ramp(image, 600);
    Ramp(before, 600);
    TRoundDab16 dab;
    dab.colour = 30000;
    dab.maxMode = true;
    dab.opacity = 50000;
    TRoundDabStats stats;
    // Three radii go over the same image in turn, so later dabs meet pixels already raised by
    // earlier ones and must not pull those down either.
    for (double r : {2.0, 30.0, 90.0}) {
        ASSERT_TRUE(DrawRoundDab16(dab, image, TCircle{200.3, 180.6, r}, TDabMaskTexture(), stats));
    }
    const auto a = Pixels(image), b = Pixels(before);
    int raised = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_GE(a[i], b[i]) << i;
        raised += a[i] > b[i];
    }
    // Guards against passing by doing nothing, since an unpainted image would also satisfy the
    // comparison above.
    EXPECT_GT(raised, 1000);
    // The level reached is the value times the opacity.
    EXPECT_EQ(image.GetPixel(200, 180),
              std::max<uint64_t>(before.GetPixel(200, 180), Div65535(30000ull * 50000)));

    CImageTile8 image8, before8;
    Ramp(image8, 2);
    Ramp(before8, 2);
    TRoundDab8 dab8;
    dab8.colour = 100;
    dab8.maxMode = true;
    ASSERT_TRUE(DrawRoundDab8(dab8, image8, TCircle{100, 100, 70}, TDabMaskTexture(), stats));
    const auto c = Pixels(image8), d = Pixels(before8);
    for (size_t i = 0; i < c.size(); ++i) ASSERT_GE(c[i], d[i]) << i;
}

// --- Whole-tile shortcuts ------------------------------------------------------------------------

TEST(RoundDab, OpaqueHardDabLeavesCoveredTilesUnallocatedWithTheValue) {
    // Starts blank so that a tile with pixel memory afterwards can have got it from this dab
    // alone.
    CImageTile16 image;
    ASSERT_TRUE(image.Resize(512, 512));
    TRoundDab16 dab;
    dab.colour = 12345;
    TRoundDabStats stats;
    ASSERT_TRUE(DrawRoundDab16(dab, image, TCircle{192, 192, 120}, TDabMaskTexture(), stats));
    // Tile (1, 1) spans 128..256: its corners lie about 90 from the centre.
    EXPECT_FALSE(image.IsTileAllocated(1, 1));
    EXPECT_EQ(image.GetTileFill(1, 1), 12345);
    EXPECT_EQ(stats.filled, 1);
    // Each tile visited ends in exactly one of the three outcomes, so the counts must add up to
    // the total.
    EXPECT_EQ(stats.queued + stats.filled + stats.skipped, stats.tiles);
    // Tile (0, 1) reaches x = 0, 192 from the centre, so the rim crosses it and it needs real
    // pixels.
    EXPECT_TRUE(image.IsTileAllocated(0, 1));
}

TEST(RoundDab, PartialOpacityOnEmptyTileFillsWithTheRoundedProduct) {
    TRoundDabStats stats;
    CImageTile16 image16;
    ASSERT_TRUE(image16.Resize(256, 256));
    TRoundDab16 dab16;
    dab16.colour = 40001;
    dab16.opacity = 30003;
    ASSERT_TRUE(DrawRoundDab16(dab16, image16, TCircle{64, 64, 200}, TDabMaskTexture(), stats));
    // Spells out division by 65535 with shifts. The product plus one is 1200150004; its upper part
    // is 18312, and adding that before the second shift carries the result to 18313. A single
    // shift by 16 would leave 18312, one too low.
    const uint64_t p16 = 40001ull * 30003 + 1;
    EXPECT_EQ(image16.GetTileFill(0, 0), (p16 + (p16 >> 16)) >> 16);
    EXPECT_FALSE(image16.IsTileAllocated(0, 0));

    CImageTile8 image8;
    ASSERT_TRUE(image8.Resize(256, 256));
    TRoundDab8 dab8;
    dab8.colour = 201;
    dab8.opacity = 77;
    ASSERT_TRUE(DrawRoundDab8(dab8, image8, TCircle{64, 64, 200}, TDabMaskTexture(), stats));
    // The same scheme with 8-bit shifts: 15478 + 60 = 15538, and shifting gives 60. The exact
    // quotient is about 60.69, so the fraction is dropped and not rounded up.
    const uint32_t p8 = 201 * 77 + 1;
    EXPECT_EQ(image8.GetTileFill(0, 0), (p8 + (p8 >> 8)) >> 8);

    CImageTile64 image64;
    ASSERT_TRUE(image64.Resize(256, 256));
    TRoundDab64 dab64;
    dab64.colour = 0xFFFF123456789ABCull;
    dab64.opacity = 1000;
    ASSERT_TRUE(DrawRoundDab64(dab64, image64, TCircle{64, 64, 200}, TDabMaskTexture(), stats));
    // The alpha becomes 1000, or 0x03E8, and the lower 48 bits pass through untouched, so opacity
    // scales alpha alone when the tile is empty.
    EXPECT_EQ(image64.GetTileFill(0, 0), 0x0000123456789ABCull | Div65535(65535ull * 1000) << 48);
}

TEST(RoundDab, PartialOpacityOverPaintBlendsTheWholeTileUniformly) {
    CImageTile16 image;
    ASSERT_TRUE(image.Resize(256, 256));
    // Both writes fall in tile (0, 0). The first leaves the tile without one common value, so the
    // dab cannot replace it by a single fill and has to blend pixel by pixel.
    image.SetPixel(10, 10, 20000);
    image.SetPixel(100, 100, 0);
    TRoundDab16 dab;
    dab.colour = 60000;
    dab.opacity = 32768;
    TRoundDabStats stats;
    ASSERT_TRUE(DrawRoundDab16(dab, image, TCircle{64, 64, 200}, TDabMaskTexture(), stats));
    EXPECT_TRUE(image.IsTileAllocated(0, 0));
    EXPECT_GT(image.GetPixel(10, 10), 20000u);
    EXPECT_LT(image.GetPixel(10, 10), 60000u);
    // One of these pixels was explicitly set to 0 and the other never written. Both started at 0
    // under full coverage, so they must end equal.
    EXPECT_EQ(image.GetPixel(100, 100), image.GetPixel(5, 120));
}

TEST(RoundDab, TranslucentColourFullOpacityCompositesOntoDeepPaint) {
    CImageTile64 image;
    ASSERT_TRUE(image.Resize(256, 256));
    image.Clear(0xFFFF00000000FFFFull);  // opaque blue
    TRoundDab64 dab;
    dab.colour = 0x8000FFFF00000000ull;  // half-transparent red
    TRoundDabStats stats;
    ASSERT_TRUE(DrawRoundDab64(dab, image, TCircle{64, 64, 300}, TDabMaskTexture(), stats));
    // The circle covers the whole image, yet nothing may be filled: the colour's own alpha is
    // 0x8000, and a plain fill would replace the blue beneath it.
    EXPECT_EQ(stats.filled, 0);
    const TPixel64 p = TPixel64::FromWord(image.GetPixel(30, 30));
    EXPECT_EQ(p.a, 65535);  // the blue is still under the red
    EXPECT_GT(p.b, 0);
    EXPECT_GT(p.r, 0);
}

TEST(RoundDab, RimBetweenCornersStillRendersTheTile) {
    CImageTile16 image;
    // One tile row is enough: the circle spans y 24 to 104, and x 60 to 140 crosses the border
    // between the first two tiles at 128.
    ASSERT_TRUE(image.Resize(512, 256));
    TRoundDab16 dab;
    dab.colour = 65535;
    TRoundDabStats stats;
    // Tile (1, 0) holds x 128..255; no corner of it lies within 40 of (100, 64), but the point
    // r + 1 to the right does.
    ASSERT_TRUE(DrawRoundDab16(dab, image, TCircle{100, 64, 40}, TDabMaskTexture(), stats));
    EXPECT_EQ(stats.tiles, 2);
    // The nearest corners of tile (1, 0) are about 70 from the centre. A test of corners alone
    // would drop the tile and cut the disc off straight at x = 128.
    EXPECT_EQ(stats.queued, 2);
    EXPECT_EQ(image.GetPixel(130, 64), 65535);
    EXPECT_EQ(image.GetPixel(140, 64), 0);
}

// --- Mask and texture ----------------------------------------------------------------------------

TEST(RoundDab, MaskCutsCoverageAndAClearedMaskTileAllocatesNothing) {
    CImageTile16 image;
    ASSERT_TRUE(image.Resize(256, 256));
    CImageTile8 mask;
    ASSERT_TRUE(mask.Resize(256, 256));
    // The four mask tiles cover four cases: uniform full, uniform zero, one with individual
    // pixels, and uniform partial. The circle covers the entire image, so differences in the
    // result come from the mask.
    mask.SetTileValue(0, 0, 255);                              // full
    mask.SetTileValue(1, 0, 0);                                // cleared
    for (int x = 0; x < 128; ++x) mask.SetPixel(x, 200, 128);  // tile (0, 1) allocated
    mask.SetTileValue(1, 1, 128);
    TRoundDab16 dab;
    dab.colour = 65535;
    TDabMaskTexture extra;
    extra.mask = &mask;
    TRoundDabStats stats;
    ASSERT_TRUE(DrawRoundDab16(dab, image, TCircle{128, 128, 300}, extra, stats));
    // Uniform 128 in tile (1, 1) does not qualify for a fill, though the tile has a single value;
    // a mask tile must be at full strength.
    EXPECT_EQ(stats.filled, 1);  // only under the full mask tile
    EXPECT_EQ(image.GetTileFill(0, 0), 65535);
    EXPECT_FALSE(image.IsTileAllocated(1, 0));
    EXPECT_EQ(image.GetPixel(200, 50), 0);
    EXPECT_NEAR(image.GetPixel(50, 200), 32896, 2);  // 65535 x 128 / 255
    EXPECT_EQ(image.GetPixel(50, 150), 0);           // mask tile (0, 1) is 0 off its row 200
    EXPECT_NEAR(image.GetPixel(200, 200), 32896, 2);
}

TEST(RoundDab, TextureForbidsTheFillAndShapesTheDab) {
    CImageTile16 image;
    ASSERT_TRUE(image.Resize(256, 256));
    // The texture is two pixels wide, one black and one white, so neighbouring image pixels get
    // opposite weights if it repeats across the dab.
    CImage8 texture(2, 1);
    SetPixel(texture, 0, 0, 0);
    SetPixel(texture, 1, 0, 255);
    TRoundDab16 dab;
    dab.colour = 65535;
    TDabMaskTexture extra;
    extra.texture = &texture;
    TRoundDabStats stats;
    ASSERT_TRUE(DrawRoundDab16(dab, image, TCircle{128, 128, 300}, extra, stats));
    EXPECT_EQ(stats.filled, 0);
    // Clamping the texture at its edge would give pixels 10 and 11 the same texel and make them
    // equal.
    EXPECT_NE(image.GetPixel(10, 10), image.GetPixel(11, 10));
}

// --- Refusals and bad input ----------------------------------------------------------------------

// A program clock that moves 7 ms at every reading.
int64_t& SteppingNow() {
    // Returned by reference so a test can both rewind the clock and let it advance.
    static int64_t now = 0;
    return now;
}
int64_t SteppingClock() {
    // Advances first and then returns, so from zero the readings are 7, 14, 21. Two neighbouring
    // readings are 7 apart, and an extra reading inside a phase would show as 14 or more.
    return SteppingNow() += 7;
}

// Each phase is timed on the program clock between its own boundaries; the falloff table is
// built (and timed) only for soft dabs of a radius above 3.
TEST(RoundDab, PhaseTimesComeFromTheProgramClock) {
    const struct {
        bool falloff;
        double r;
        int64_t falloffMs;
    } cases[] = {{true, 40, 7}, {true, 3.01, 7}, {true, 3, 0}, {false, 40, 0}};
    // The radii 3.01 and 3 pin the limit as strict: at exactly 3 no table is built and its time
    // stays 0. A hard dab builds none even at 40.
    for (const auto& c : cases) {
        CImageTile16 image;
        ASSERT_TRUE(image.Resize(512, 512));
        TRoundDab16 dab;
        dab.colour = 65535;
        dab.falloff = c.falloff;
        TRoundDabStats stats;
        SteppingNow() = 0;
        SetTimeSource(&SteppingClock);
        // The result is kept in a variable so the time source can be restored before the ASSERT.
        // Asserting directly could leave the test early with the stepping clock still installed
        // for later tests.
        const bool drawn =
            DrawRoundDab16(dab, image, TCircle{100.5, 100.5, c.r}, TDabMaskTexture(), stats);
        SetTimeSource(nullptr);
        ASSERT_TRUE(drawn) << c.r;
        EXPECT_EQ(stats.falloffMs, c.falloffMs) << c.falloff << " " << c.r;
        EXPECT_EQ(stats.classifyMs, 7) << c.falloff << " " << c.r;
        EXPECT_EQ(stats.renderMs, 7) << c.falloff << " " << c.r;
    }
}

TEST(RoundDab, RefusedDabsPaintNothingAndZeroTheStatistics) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Covers unusable radii, centres that are not finite, finite values far beyond any pixel
    // coordinate, and circles off the image. In the last case the bounding box just reaches 0, but
    // the nearest image corner is about 1.41e9 from a centre of radius 1e9.
    const TCircle cases[] = {{50, 50, 0},     {50, 50, -3},    {50, 50, nan},    {50, 50, inf},
                             {50, 50, 1e308}, {nan, 50, 10},   {50, nan, 10},    {inf, 50, 10},
                             {-inf, 50, 10},  {1e308, 50, 10}, {-1e308, 50, 10}, {50, 1e308, 10},
                             {-500, 50, 100}, {50, 900, 100},  {-1e9, -1e9, 1e9}};
    for (const TCircle& c : cases) {
        CImageTile16 image;
        ASSERT_TRUE(image.Resize(256, 256));
        image.SetPixel(3, 3, 7);
        // Records the tile states as well as the pixels, since a refused dab must not allocate a
        // tile even if the tile would stay blank.
        const auto before = Cells(image);
        TRoundDab16 dab;
        TRoundDabStats stats;
        // A leftover count from an earlier dab. The sum below is zero only if the refusal clears
        // the struct instead of returning before touching it.
        stats.queued = 99;
        EXPECT_FALSE(DrawRoundDab16(dab, image, c, TDabMaskTexture(), stats)) << c.x << c.y << c.r;
        EXPECT_TRUE(stats.entered);
        EXPECT_EQ(stats.queued + stats.filled + stats.skipped + stats.tiles, 0);
        EXPECT_EQ(stats.threads, 0);
        EXPECT_EQ(Cells(image), before);
        EXPECT_EQ(image.GetPixel(3, 3), 7);
    }
}

TEST(RoundDab, SampleGridBelowOneIsRefused) {
    CImageTile8 image;
    ASSERT_TRUE(image.Resize(128, 128));
    TRoundDabStats stats;
    for (int k = 0; k < 3; ++k) {
        // A fresh dab for each round, so exactly one of the three sample settings is zero. The
        // conditional expression below yields the chosen field itself, which is why it can be
        // assigned to.
        TRoundDab8 dab;
        (k == 0 ? dab.supersample : k == 1 ? dab.stepX : dab.stepY) = 0;
        EXPECT_FALSE(DrawRoundDab8(dab, image, TCircle{60, 60, 10}, TDabMaskTexture(), stats));
    }
    EXPECT_EQ(image.CountAllocatedTiles(), 0);
}

TEST(RoundDab, TinyHugeAndTransparentDabs) {
    TRoundDabStats stats;
    CImageTile16 image;
    ASSERT_TRUE(image.Resize(300, 300));
    TRoundDab16 dab;
    dab.colour = 65535;
    // A tenth of a pixel: one pixel at most, a little paint.
    ASSERT_TRUE(DrawRoundDab16(dab, image, TCircle{10.5, 10.5, 0.1}, TDabMaskTexture(), stats));
    EXPECT_LE(ChangedBounds(image, CImageTile16()).w, 1);
    EXPECT_LT(image.GetPixel(10, 10), 65535u);

    // Far larger than the image: every tile becomes one value, no pixel memory.
    ASSERT_TRUE(DrawRoundDab16(dab, image, TCircle{150, 150, 5000}, TDabMaskTexture(), stats));
    // 300 pixels need three tiles each way, the last ones partly outside the image. Those edge
    // tiles are filled like the rest.
    EXPECT_EQ(stats.filled, 9);
    // Also shows that filling releases any pixel memory the tiny dab took in the first tile.
    EXPECT_EQ(image.CountAllocatedTiles(), 0);
    EXPECT_EQ(image.GetPixel(299, 0), 65535);

    // Soft and huge: rendered tile by tile, clipped to the image.
    CImageTile16 soft;
    ASSERT_TRUE(soft.Resize(300, 300));
    // From here on the same dab is soft. Its weight varies across a tile, so even a fully covered
    // tile needs pixels, in contrast to the nine fills above.
    dab.falloff = true;
    ASSERT_TRUE(DrawRoundDab16(dab, soft, TCircle{-1000, 150, 5000}, TDabMaskTexture(), stats));
    EXPECT_EQ(soft.CountAllocatedTiles(), 9);
    EXPECT_GT(soft.GetPixel(0, 150), 0u);

    // Zero opacity changes no pixel, over paint or not.
    CImageTile16 ramp, before;
    Ramp(ramp, 100);
    Ramp(before, 100);
    TRoundDab16 clear;
    // The three radii take in a dab of a few pixels, a rim crossing tiles, and one large enough to
    // cover the middle tiles completely; none may alter the ramp.
    clear.opacity = 0;
    for (double r : {1.5, 30.0, 300.0})
        ASSERT_TRUE(DrawRoundDab16(clear, ramp, TCircle{256, 256, r}, TDabMaskTexture(), stats));
    EXPECT_EQ(Pixels(ramp), Pixels(before));
}

TEST(RoundDab, UnallocatableTilesAreSkipped) {
    CImageTile16 image;
    ASSERT_TRUE(image.Resize(256, 256));
    // The soft dab needs pixel memory for each tile it touches, so with allocation failing nothing
    // can be painted.
    image.SimulateAllocationFailure(true);
    TRoundDab16 dab;
    dab.colour = 65535;
    dab.falloff = true;
    TRoundDabStats stats;
    // A failed allocation is not a refusal: the call still returns true, and the affected tiles
    // are simply left as they were.
    EXPECT_TRUE(DrawRoundDab16(dab, image, TCircle{128, 128, 100}, TDabMaskTexture(), stats));
    EXPECT_EQ(image.CountAllocatedTiles(), 0);
    EXPECT_EQ(Pixels(image), Pixels(CImageTile16(256, 256)));
}

// --- Serial and parallel ------------------------------------------------------------------------

class RoundDabThreads : public ::testing::Test {
protected:
    // The thread settings outlive a test, so they are saved here and put back in TearDown, which
    // also runs after a failed ASSERT.
    void SetUp() override {
        wasMulti_ = IsMultiThreaded();
        threads_ = GetConfiguredThreadCount();
    }
    void TearDown() override {
        SetMultiThreaded(wasMulti_);
        SetThreadCount(threads_);
    }
    bool wasMulti_ = true;
    int threads_ = 0;
};

// What one painted sequence leaves behind. Comparing cells as well as pixels catches a run that
// allocates a tile where another keeps a fill, even if both look the same. The statistics are
// passed to each draw in turn.
struct TDabRun {
    std::vector<uint64_t> pixels;
    std::vector<TCellState> cells;
    TRoundDabStats stats;
};

// A sequence of soft, hard, masked and textured dabs over partly painted 64-bit, 16-bit and 8-bit
// images; the 64-bit run is reported.
template <class Tiled, class Dab>
TDabRun PaintSequence(const Dab& base, bool (*draw)(const Dab&, Tiled&, const TCircle&,
                                                    const TDabMaskTexture&, TRoundDabStats&)) {
    // Each call paints one pixel depth, chosen by the template arguments. The function returns a
    // value, so ASSERT cannot be used in it.
    Tiled image;
    image.Resize(1000, 700);
    // Paints every third pixel in rows 300 to 419, which lie in the third and fourth tile rows.
    // The dabs therefore meet tiles holding pixels beside tiles that are still blank.
    for (int y = 300; y < 420; ++y)
        for (int x = 0; x < 1000; x += 3)
            image.SetPixel(x, y, static_cast<typename Tiled::Pixel>(x));
    CImageTile8 mask;
    mask.Resize(1000, 700);
    mask.Clear(255);
    // Lowers one row, so the mask tiles along it are no longer uniform, while the cleared tile set
    // next, x 768 to 895, is reached by the masked dab of radius 290. Full, mixed and zero mask
    // tiles are all in play.
    for (int x = 0; x < 1000; ++x) mask.SetPixel(x, 500, 40);
    mask.SetTileValue(6, 2, 0);
    CImage8 texture(5, 3);
    for (int i = 0; i < 15; ++i) SetPixel(texture, i % 5, i / 5, uint8_t(i * 17));
    TDabRun run;
    struct TStep {
        double x, y, r;
        bool soft, masked, textured;
        uint16_t opacity;
    };
    // The order matters, because each dab blends over the result of the previous ones. A
    // difference in an early dab can carry through to the final image.
    const TStep steps[] = {{500, 350, 330, true, false, false, 65535},
                           {480.5, 300.25, 310, false, false, false, 40000},
                           {520, 360, 290, false, true, false, 65535},
                           {400, 400, 260, true, true, true, 50000},
                           {700.7, 200.2, 45, false, false, true, 65535}};
    for (const TStep& s : steps) {
        Dab dab = base;
        dab.falloff = s.soft;
        // Opacity is listed on a 16-bit scale and cut to its upper byte for 8-bit dabs: 65535
        // becomes 255, 40000 becomes 156.
        dab.opacity =
            static_cast<decltype(dab.opacity)>(s.opacity >> (sizeof(dab.opacity) == 1 ? 8 : 0));
        TDabMaskTexture extra;
        extra.mask = s.masked ? &mask : nullptr;
        extra.texture = s.textured ? &texture : nullptr;
        extra.textureX = 3;
        draw(dab, image, TCircle{s.x, s.y, s.r}, extra, run.stats);
    }
    run.pixels = Pixels(image);
    run.cells = Cells(image);
    return run;
}

TEST_F(RoundDabThreads, SerialAndParallelGiveTheSameImage) {
    TRoundDab16 d16;
    d16.colour = 50000;
    TRoundDab8 d8;
    d8.colour = 180;
    TRoundDab64 d64;
    d64.colour = 0xFFFF200030004000ull;
    // The serial runs are made once and serve as the reference for each thread count below.
    SetMultiThreaded(false);
    const TDabRun a16 = PaintSequence<CImageTile16>(d16, &DrawRoundDab16);
    const TDabRun a8 = PaintSequence<CImageTile8>(d8, &DrawRoundDab8);
    const TDabRun a64 = PaintSequence<CImageTile64>(d64, &DrawRoundDab64);
    // Makes sure the sequence really painted a large area, since two blank images would also
    // compare equal.
    EXPECT_GT(std::count_if(a16.pixels.begin(), a16.pixels.end(), [](uint64_t v) { return v; }),
              100000);
    for (int threads : {1, 2, 8}) {
        SetMultiThreaded(true);
        SetThreadCount(threads);
        const TDabRun b16 = PaintSequence<CImageTile16>(d16, &DrawRoundDab16);
        const TDabRun b8 = PaintSequence<CImageTile8>(d8, &DrawRoundDab8);
        const TDabRun b64 = PaintSequence<CImageTile64>(d64, &DrawRoundDab64);
        EXPECT_TRUE(a16.pixels == b16.pixels) << threads;
        EXPECT_TRUE(a16.cells == b16.cells) << threads;
        EXPECT_TRUE(a8.pixels == b8.pixels) << threads;
        EXPECT_TRUE(a8.cells == b8.cells) << threads;
        EXPECT_TRUE(a64.pixels == b64.pixels) << threads;
        EXPECT_TRUE(a64.cells == b64.cells) << threads;
    }
}

// Pins the point at which work is split: the two images differ by a single queued tile. The
// circles are large enough to reach even the corner tiles.
TEST_F(RoundDabThreads, FifteenQueuedTilesRunSeriallySixteenAsJobs) {
    SetMultiThreaded(true);
    SetThreadCount(4);
    TRoundDab16 dab;
    dab.colour = 65535;
    dab.falloff = true;  // every touched tile is queued
    TRoundDabStats stats;
    CImageTile16 fifteen;
    ASSERT_TRUE(fifteen.Resize(640, 384));  // 5 x 3 tiles
    ASSERT_TRUE(DrawRoundDab16(dab, fifteen, TCircle{320, 192, 300}, TDabMaskTexture(), stats));
    EXPECT_EQ(stats.queued, 15);
    // Zero threads means the tiles were drawn by the caller without starting jobs, although
    // multithreading is on.
    EXPECT_EQ(stats.threads, 0);
    CImageTile16 sixteen;
    ASSERT_TRUE(sixteen.Resize(512, 512));  // 4 x 4 tiles
    ASSERT_TRUE(DrawRoundDab16(dab, sixteen, TCircle{256, 256, 250}, TDabMaskTexture(), stats));
    EXPECT_EQ(stats.queued, 16);
    EXPECT_EQ(stats.threads, GetThreadLimit());
    // Both paths paint a soft dab symmetric about its centre.
    EXPECT_EQ(fifteen.GetPixel(320 - 99, 192), fifteen.GetPixel(320 + 99, 192));
    EXPECT_EQ(sixteen.GetPixel(256 - 99, 256), sixteen.GetPixel(256 + 99, 256));
    // The same dabs as jobs on one thread, and the fifteen-tile dab on a taller image, where it
    // queues twenty tiles, paint the same pixels.
    SetMultiThreaded(false);
    CImageTile16 serial;
    ASSERT_TRUE(serial.Resize(512, 512));
    ASSERT_TRUE(DrawRoundDab16(dab, serial, TCircle{256, 256, 250}, TDabMaskTexture(), stats));
    EXPECT_TRUE(Pixels(serial) == Pixels(sixteen));
    SetMultiThreaded(true);
    CImageTile16 taller;
    ASSERT_TRUE(taller.Resize(640, 512));
    // The circle's lower edge is at 492, so a fourth row of five tiles is touched. That lifts the
    // count from 15 to 20, past the limit, and the rows shared with the shorter image must still
    // match it.
    ASSERT_TRUE(DrawRoundDab16(dab, taller, TCircle{320, 192, 300}, TDabMaskTexture(), stats));
    EXPECT_EQ(stats.queued, 20);
    for (int y = 0; y < 384; ++y)
        for (int x = 0; x < 640; ++x) ASSERT_EQ(taller.GetPixel(x, y), fifteen.GetPixel(x, y));
}

// The dab reads its colour from the image it is painting, at an offset. Tiles drawn at the same
// time could read neighbours already changed or not yet changed, and the result would depend on
// timing.
TEST_F(RoundDabThreads, PickUpFromTheTargetItselfStaysOnTheCallingThread) {
    auto paint = [](bool multi, TRoundDabStats& stats) {
        SetMultiThreaded(multi);
        SetThreadCount(8);
        CImageTile64 image;
        image.Resize(512, 512);
        // Colours alternate columns with a value that grows with x, so reading from a wrong place
        // or in another order has a visible effect.
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; x += 2) image.SetPixel(x, y, 0xFFFF000000000000ull | x);
        TRoundDab64 dab;
        dab.pickup = &image;
        dab.pickupDx = 40;
        dab.pickupDy = 7;
        dab.falloff = true;
        DrawRoundDab64(dab, image, TCircle{256, 256, 250}, TDabMaskTexture(), stats);
        return Pixels(image);
    };
    TRoundDabStats serialStats, parallelStats;
    const auto serial = paint(false, serialStats);
    const auto parallel = paint(true, parallelStats);
    EXPECT_EQ(parallelStats.queued, 16);
    // Sixteen queued tiles would otherwise be enough for jobs, as the threshold test shows; the
    // shared image alone keeps this dab serial.
    EXPECT_EQ(parallelStats.threads, 0);
    EXPECT_TRUE(serial == parallel);
}

}  // namespace round_dab_test
}  // namespace neet

namespace neet {
namespace round_dab_test {

// The smudge's plain pick-up source reads what the tiled copy it replaces read: the rectangle's
// pixels (held tiles and fills alike), 0 elsewhere in the image, clamped at its edges. Rectangles
// inside, across tile borders, past each edge and wholly off the image; small and large dabs.
TEST(RoundDab, PlainPickUpPaintsWhatTheTiledCopyPainted) {
    CImageTile64 work;
    ASSERT_TRUE(work.Resize(300, 200));
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            const uint64_t a = uint64_t((x * 7 + y * 13) % 65536) | 0x8000;
            const uint64_t c = uint64_t((x * 977 + y * 31) % 65536);
            // The fields cannot spill into each other: y * 300 is at most 59700 and x * 211 at
            // most 63089, both below 65536. Alpha is at least 0x8000, so picked-up paint is never
            // close to transparent.
            work.SetPixel(x, y, (a << 48) | (c << 32) | (uint64_t(y * 300) << 16) | (x * 211));
        }
    // An unallocated cell with a fill of its own.
    work.ClearTile(2, 1);
    // Tile (2, 1) covers x from 256 and y from 128, so the source rectangles at (280, 180) and
    // (200, 20) read from this fill as well as from real pixels.
    work.SetTileValue(2, 1, 0x7000123456789ABCull);
    struct TCase {
        TRect source;
        TCircle dab;
        int dx, dy;
        bool changes;  // where the dab surely changes the image (the others may not)
    };
    const TCase cases[] = {
        {TRect(100, 60, 40, 40), TCircle{125, 85, 17.5}, 120, 80, true},
        {TRect(110, 110, 50, 50), TCircle{140, 140, 20.3}, 135, 135, true},  // across four tiles
        {TRect(-10, -8, 30, 30), TCircle{4.2, 6.7, 12}, 5, 5, true},         // past the top-left
        {TRect(280, 180, 40, 40), TCircle{290, 190, 15}, 300, 200, false},  // past the bottom-right
        {TRect(-60, 40, 30, 30), TCircle{10, 50, 14}, -45, 55, false},      // wholly off the image
        {TRect(200, 20, 140, 140), TCircle{230, 90, 66}, 270, 90, true},    // a large dab
        {TRect(150, 100, 3, 3), TCircle{151.5, 101.5, 0.7}, 151, 101, false},  // a tiny one
    };
    for (bool keepAlpha : {false, true}) {
        for (const TCase& k : cases) {
            CImageTile64 tiled, plain, copy;
            ASSERT_TRUE(tiled.CopyFrom(work));
            ASSERT_TRUE(plain.CopyFrom(work));
            // The copy has the full image size but receives only the source rectangle, so reads
            // elsewhere find 0. That is the behaviour the plain source has to reproduce.
            ASSERT_TRUE(copy.Resize(work.width, work.height));
            CopyRect64(copy, work, k.source);
            std::vector<uint64_t> store;
            TPickupSource source;
            // The result is ignored on purpose: for the rectangle wholly off the image it is
            // false, and the source must still act like a blank copy.
            MakePickupSource(work, k.source, store, source);
            TRoundDab64 dab;
            dab.colour = 0;
            dab.opacity = 51200;
            dab.falloff = true;
            dab.falloffPower = 1.8;
            dab.pickupDx = k.dx;
            dab.pickupDy = k.dy;
            dab.pickupKeepAlpha = keepAlpha;
            TRoundDabStats stats;
            dab.pickup = &copy;
            DrawRoundDab64(dab, tiled, k.dab, TDabMaskTexture(), stats);
            // The tiled source is cleared before the plain one is set, so the second draw has one
            // pick-up source. Both draws start from equal copies of the work image, which is
            // itself left unpainted.
            dab.pickup = nullptr;
            dab.pickupPlain = &source;
            DrawRoundDab64(dab, plain, k.dab, TDabMaskTexture(), stats);
            EXPECT_TRUE(Pixels(plain) == Pixels(tiled))
                << k.source.x << "," << k.source.y << " keep " << keepAlpha;
            // Equality alone would also hold if neither draw did anything, so cases certain to
            // change the image are compared with the original too.
            if (k.changes)
                EXPECT_FALSE(Pixels(plain) == Pixels(work)) << k.source.x << "," << k.source.y;
        }
    }
}

TEST(RoundDab, APickUpSourceOffTheImageHoldsNothing) {
    CImageTile64 work(64, 64);
    std::vector<uint64_t> store;
    TPickupSource source;
    // Four rectangles touch the image's edges from outside without overlapping: one starts at 64,
    // just past the last pixel 63, and another ends at 0. The fifth lies inside but has no width.
    const TRect off[] = {TRect(64, 0, 5, 5), TRect(-5, 0, 5, 5), TRect(0, 64, 5, 5),
                         TRect(0, -5, 5, 5), TRect(10, 10, 0, 4)};
    for (const TRect& r : off) {
        EXPECT_FALSE(MakePickupSource(work, r, store, source)) << r.x << "," << r.y;
        // Left equal to right marks an empty span, while the width still describes the whole
        // 64-pixel image and not the rectangle.
        EXPECT_EQ(source.left, source.right);
        EXPECT_EQ(source.width, 64);
    }
    // One pixel in from each side is held.
    EXPECT_TRUE(MakePickupSource(work, TRect(63, 63, 5, 5), store, source));
    // The right and bottom ends are exclusive: a 5 x 5 rectangle at (63, 63) is cut to the span 63
    // to 64, a single pixel.
    EXPECT_EQ(source.right - source.left, 1);
    EXPECT_EQ(source.bottom - source.top, 1);
}

}  // namespace round_dab_test
}  // namespace neet
