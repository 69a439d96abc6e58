/*
 * Checks the per-tile dab renderers at 8, 16 and 64 bits by painting dabs into plain images and
 * comparing the pixels with values worked out by hand, with the round-dab renderer, or with the
 * blend functions called directly. Most tests start from one helper that makes a job over a 128 by
 * 128 tile, then set the style flags or job fields they are about. The small and large renderers
 * are called by name where their own rules matter, and through the common entry where the choice
 * between them or the refusal of bad input does. Masks, textures and weight tables are handed to
 * jobs as pointers, so they have to outlive the paint call. Later tests cover the pick-up mix, the
 * liquify displacement and the texture rule.
 */
#include "image/raster/dab_tile.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "image/pixel/pixel_mix.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/plain/texture_cover.h"
#include "image/raster/falloff.h"

namespace neet {
namespace dab_tile_test {

// Leaves every other field at its default, so a test that needs a tile origin, strength, mask,
// texture or weight table sets it afterwards. The centre is in image coordinates: with tileX at
// 128, a centre at 168.3 falls at 40.3 inside the tile.
TDabTileJob Job(double x, double y, double r) {
    TDabTileJob j;
    j.x = x;
    j.y = y;
    j.r = r;
    j.w = 128;
    j.h = 128;
    return j;
}

template <class Img>
int CountDiffs(const Img& a, const Img& b) {
    // Each unequal pair adds 1. The loops run over the first image's size, so the second must be
    // at least as large.
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) n += GetPixel(a, x, y) != GetPixel(b, x, y);
    return n;
}

TEST(DabTile, FullTileFillsThroughMaxOrMix) {
    TDabStyle16 s;
    s.colour = 65535;
    s.opacity = 30000;
    TDabTileJob job = Job(64, 64, 500);
    // The job is marked as covering the whole tile, and a radius of 500 around the middle agrees
    // with that: the corners are about 91 away.
    job.full = 1;
    CImage16 a(128, 128), b(128, 128);
    Fill(a, 40000);
    Fill(b, 40000);
    s.maxMode = true;
    ASSERT_TRUE(PaintDabTile16(s, a, job));
    s.maxMode = false;
    ASSERT_TRUE(PaintDabTile16(s, b, job));
    // In maximum mode the dab's level is 65535 at opacity 30000, that is 30000, which is below the
    // old 40000, so the pixel stays.
    EXPECT_EQ(GetPixel(a, 0, 0), 40000);  // already above the dab's level
    EXPECT_EQ(GetPixel(a, 127, 127), 40000);
    EXPECT_GT(GetPixel(b, 0, 0), 40000);  // mixed toward full
    // Opposite corners must agree, since a full tile has no rim and no falloff to tell them apart.
    EXPECT_EQ(GetPixel(b, 0, 0), GetPixel(b, 127, 127));

    TDabStyle8 s8;
    s8.colour = 200;
    CImage8 c(128, 128);
    Fill(c, 0);
    ASSERT_TRUE(PaintDabTile8(s8, c, job));
    EXPECT_EQ(GetPixel(c, 77, 3), 200);
}

TEST(DabTile, RadiusFiftyTakesTheLargeRenderer) {
    TDabStyle8 s;
    s.softEdge = 1;
    // The two radii stand on either side of the switch: 49.9 must still go to the small renderer
    // and exactly 50 to the large one.
    for (double r : {49.9, 50.0}) {
        const TDabTileJob job = Job(64.3, 63.7, r);
        CImage8 entry(128, 128), large(128, 128), small(128, 128);
        Fill(entry, 0);
        Fill(large, 0);
        Fill(small, 0);
        ASSERT_TRUE(PaintDabTile8(s, entry, job));
        ASSERT_TRUE(PaintDabTileLarge8(s, large, job));
        ASSERT_TRUE(PaintDabTileSmall8(s, small, job));
        // The two renderers must disagree somewhere for this job, or the comparison with the entry
        // point below would pass whichever of them it had chosen.
        ASSERT_GT(CountDiffs(large, small), 0);
        EXPECT_EQ(CountDiffs(entry, r >= 50 ? large : small), 0) << r;
    }
}

TEST(DabTile, LargeRendererStopsAtTheIntegerRadius) {
    TDabStyle8 s;
    // With the rim ramp on, the last pixel checked, (43, 103), would be faded: d2 = 900 + 1521 =
    // 2421 lies 79 inside a ramp of 99, giving 255 * 79 / 99 = 203 instead of 255.
    s.antiAlias = false;
    CImage8 img(128, 128);
    Fill(img, 0);
    ASSERT_TRUE(PaintDabTileLarge8(s, img, Job(13.5, 64.9, 50.7)));
    // Centre floored to (13, 64), R = 50: d2 = 2500 is outside.
    EXPECT_EQ(GetPixel(img, 63, 64), 0);
    EXPECT_EQ(GetPixel(img, 62, 64), 255);
    EXPECT_EQ(GetPixel(img, 13, 114), 0);
    EXPECT_EQ(GetPixel(img, 43, 104), 0);  // 30^2 + 40^2 = 2500
    EXPECT_EQ(GetPixel(img, 43, 103), 255);
}

TEST(DabTile, LargeRendererRimRampAndFalloff) {
    TDabStyle8 s;
    s.softEdge = 2;
    CImage8 img(128, 128);
    Fill(img, 0);
    ASSERT_TRUE(PaintDabTileLarge8(s, img, Job(0, 0, 60)));
    // o = (3600 - 3481) * 3 = 357; pixel (59, 0): R^2 - d2 = 119 -> 255 * 119 / 357 = 85.
    EXPECT_EQ(GetPixel(img, 59, 0), 85);
    // Here R^2 - d2 = 3600 - 1600 = 2000, far past the ramp's 357, so the value is not faded.
    EXPECT_EQ(GetPixel(img, 40, 0), 255);

    CFalloffTable table;
    BuildFalloffTable(table, 60, 255, 0, 1);
    s.falloff = true;
    s.antiAlias = false;
    TDabTileJob job = Job(0, 0, 60);
    // The job only points at the table's weights, so the table has to live until the paint call
    // returns.
    job.falloff = table.table;
    CImage8 soft(128, 128);
    Fill(soft, 0);
    ASSERT_TRUE(PaintDabTileLarge8(s, soft, job));
    const int d2 = 30 * 30;
    // The large renderer looks weights up at 4 * d2 / r in whole numbers; here that is 900 * 4 /
    // 60 = 60.
    const uint64_t w = table.table[d2 * 4 / 60];
    // No rounding slack is needed: 255 * w scaled back by the 8-bit rule gives w exactly for every
    // w up to 255.
    EXPECT_EQ(GetPixel(soft, 30, 0), int(w));  // full strength times the weight
}

TEST(DabTile, TextureSubtractModeEnds) {
    CImage8 white(4, 4), black(4, 4);
    Fill(white, 255);
    Fill(black, 0);
    TDabTileJob job = Job(64, 64, 60);
    job.textureMode = 1;
    job.textureStrength = 255;
    TDabStyle8 s8;
    s8.antiAlias = false;
    CImage8 a(128, 128), b(128, 128);
    Fill(a, 0);
    Fill(b, 0);
    job.texture = &white;
    ASSERT_TRUE(PaintDabTileLarge8(s8, a, job));
    EXPECT_EQ(GetPixel(a, 64, 64), 255);  // texel 255 removes nothing
    job.texture = &black;
    // A background of 77 tells a pixel left alone from one overwritten with 0.
    Fill(b, 77);
    ASSERT_TRUE(PaintDabTileLarge8(s8, b, job));
    EXPECT_EQ(GetPixel(b, 64, 64), 77);  // texel 0 removes all 255: value 0 leaves the pixel
    TDabStyle16 s16;
    s16.antiAlias = false;
    CImage16 c(128, 128);
    Fill(c, 1234);
    // The same job, with its 8-bit texture and strength, drives the 16-bit renderer, so the texel
    // has to be brought to the wider range for all 65535 to be removed.
    ASSERT_TRUE(PaintDabTileLarge16(s16, c, job));
    EXPECT_EQ(GetPixel(c, 64, 64), 1234);  // 65535 removed
    // Modulate at half strength over texel 0: (255 - 128) * 255 / 255 = 127.
    job.textureMode = 0;
    job.textureStrength = 128;
    CImage8 d(128, 128);
    Fill(d, 0);
    ASSERT_TRUE(PaintDabTileLarge8(s8, d, job));
    EXPECT_EQ(GetPixel(d, 64, 64), 127);
}

TEST(DabTile, SmallAntiAliasOffThresholdsAtHalfOpacity) {
    TDabStyle8 on, off;
    on.opacity = off.opacity = 200;
    off.antiAlias = false;
    // A centre off the pixel grid gives the small dab rim pixels of many different coverages,
    // which the threshold needs to be tried on.
    const TDabTileJob job = Job(20.3, 20.6, 2);
    CImage8 a(128, 128), b(128, 128);
    Fill(a, 0);
    Fill(b, 0);
    ASSERT_TRUE(PaintDabTileSmall8(on, a, job));
    ASSERT_TRUE(PaintDabTileSmall8(off, b, job));
    int partial = 0;
    // The dab reaches from about 18.3 to 22.6 each way, so this window holds all of it with a
    // margin of untouched pixels.
    for (int y = 15; y < 26; ++y) {
        for (int x = 15; x < 26; ++x) {
            const int v = GetPixel(a, x, y);  // colour 255: the pixel is the value
            if (v > 0 && v < 200) ++partial;
            // Half the opacity of 200 is the dividing line: a pixel that came out below 100 with
            // anti-aliasing must be empty here, and one at 100 or more must take the full 200.
            EXPECT_EQ(GetPixel(b, x, y), v < 100 ? 0 : 200) << x << ", " << y;
        }
    }
    // Without enough partly covered pixels the loop would compare just 0 with 0 and 200 with 200,
    // and the threshold would go untested.
    EXPECT_GT(partial, 4);
}

TEST(DabTile, SmallRendererMatchesRoundDabCoverage) {
    // Without a soft rim the small renderer follows the round-dab rule inside its tile.
    TDabStyle8 s;
    CImage8 tile(128, 128);
    Fill(tile, 0);
    // The centre is given in the coordinates of the whole image; the tile's origin at 128 brings
    // it to 40.3, which is why the reference below is read at x + 128.
    TDabTileJob job = Job(128 + 40.3, 40.8, 23.4);
    job.tileX = 128;
    ASSERT_TRUE(PaintDabTileSmall8(s, tile, job));
    CImageTile8 ref(256, 128);
    ASSERT_TRUE(RenderDab8(s, ref, {128 + 40.3, 40.8, 23.4}));
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            ASSERT_EQ(GetPixel(tile, x, y), ref.GetPixel(x + 128, y)) << x << ", " << y;
}

TEST(DabTile, SmallRendererCountsEveryGridLikeTheRoundDab) {
    // Rim pixels count their sub-samples line by line; where every position across the lines is
    // taken the count needs no table, in as many lanes as a pixel has room for lines (4 to 16),
    // else through it. Every grid and stride, at every radius and sub-pixel centre here, paints
    // what the round-dab renderer paints.
    struct TGrid {
        // Sub-samples along a pixel's side, and the strides taken through them across and down.
        int e, stepX, stepY;
    };
    // Sizes 4 and 16 are the ends of the lane range named above, with 3 and 17 just outside it.
    // The strided entries include a stride as large as the grid (11 by 11) and one that does not
    // divide it (40 by 3).
    const TGrid grids[] = {{1, 1, 1},  {3, 1, 1},   {4, 1, 1},  {7, 1, 1},  {11, 1, 1},
                           {13, 1, 1}, {16, 1, 1},  {17, 1, 1}, {25, 5, 1}, {25, 1, 5},
                           {25, 5, 5}, {11, 1, 11}, {40, 3, 1}};
    const double radii[] = {0.6, 1.5, 2.9, 3.2, 5.0, 5.37, 9.81, 30.5};
    for (const TGrid& grid : grids) {
        for (double r : radii) {
            for (int shift = 0; shift < 3; ++shift) {
                TDabStyle8 s;
                s.colour = 201;
                s.opacity = shift == 1 ? 255 : 140;
                s.supersample = grid.e;
                s.stepX = grid.stepX;
                s.stepY = grid.stepY;
                // The three centres are (64.0625, 63.03125), (64.4325, 63.74125) and (64.8025,
                // 64.45125), so each grid meets the rim at different sub-pixel offsets.
                const double x = 64.0 + 0.37 * shift + 0.0625, y = 63.0 + 0.71 * shift + 0.03125;
                CImage8 tile(128, 128);
                // Both images start from 9 rather than 0, so the blend with old pixels is compared
                // as well as the coverage, and a painted pixel can be told by its no longer being
                // 9.
                Fill(tile, 9);
                ASSERT_TRUE(PaintDabTileSmall8(s, tile, Job(x, y, r)));
                CImageTile8 ref(128, 128);
                // The reference is a tiled image, so its tiles are allocated before the loop below
                // gives every pixel the same background.
                ASSERT_TRUE(ref.AllocateAllTiles());
                for (int j = 0; j < 128; ++j)
                    for (int i = 0; i < 128; ++i) ref.SetPixel(i, j, 9);
                ASSERT_TRUE(RenderDab8(s, ref, {x, y, r}));
                int painted = 0;
                for (int j = 0; j < 128; ++j) {
                    for (int i = 0; i < 128; ++i) {
                        ASSERT_EQ(GetPixel(tile, i, j), ref.GetPixel(i, j))
                            << "grid " << grid.e << "/" << grid.stepX << "/" << grid.stepY << " r "
                            << r << " shift " << shift << " at " << i << ", " << j;
                        painted += GetPixel(tile, i, j) != 9;
                    }
                }
                // A dab under a pixel wide may fall between a coarse grid's samples.
                if (r > 1) EXPECT_GT(painted, 0) << "grid " << grid.e << " r " << r;
            }
        }
    }
}

TEST(DabTile, TallImagesMatchTileSizedOnes) {
    // A job taller than a tile works out its rows' edges and sub-sample lines row by row; the same
    // dab in a tile-sized image, where they are worked out for the whole job, paints alike.
    for (int grid = 0; grid < 3; ++grid) {
        TDabStyle8 s;
        s.colour = 230;
        s.antiAlias = true;
        s.softEdge = grid == 2 ? 2 : 0;
        // The three rounds are grid 25 with a stride of 5 across, grid 25 with a stride of 5 down,
        // and grid 11 with a stride of 5 down and a soft rim.
        s.supersample = grid == 2 ? 11 : 25;
        (grid == 0 ? s.stepX : s.stepY) = 5;
        // The dab spans rows 249.96 to 291.16, well inside the rows from 200 on that both images
        // share. The coordinates are exact binary fractions, so taking off the tile origin of 200
        // loses nothing and both jobs see the same sub-pixel centre.
        const double x = 30.3125, y = 270.5625, r = 20.6;
        CImage8 tall(64, 300), tile(64, 128);
        Fill(tall, 17);
        Fill(tile, 17);
        TDabTileJob job = Job(x, y, r);
        job.w = 64;
        job.h = 300;
        ASSERT_TRUE(PaintDabTileSmall8(s, tall, job));
        // The same job is turned into the tile-sized one: row j of the tall image is row j - 200
        // of the tile.
        job.h = 128;
        job.tileY = 200;
        ASSERT_TRUE(PaintDabTileSmall8(s, tile, job));
        int painted = 0;
        for (int j = 0; j < 300; ++j) {
            for (int i = 0; i < 64; ++i) {
                // Rows above 200 have no counterpart in the tile and must keep the background.
                const int want = j < 200 ? 17 : GetPixel(tile, i, j - 200);
                ASSERT_EQ(GetPixel(tall, i, j), want)
                    << "grid " << grid << " at " << i << ", " << j;
                painted += want != 17;
            }
        }
        // The full area is pi * 20.6^2, about 1333, so the bound leaves room for rim pixels too
        // faint to change.
        EXPECT_GT(painted, 1200);  // about pi r^2
    }
}

TEST(DabTile, MaskAndStrength) {
    CImage8 mask(128, 128);
    Fill(mask, 0);
    // The right half of the mask is 128 and the left half 0: the pixel at x = 40 is shut out, and
    // the one at x = 80 gets 255 scaled by 128 / 255.
    FillRect(mask, 64, 0, 64, 128, 128);
    TDabStyle8 s;
    s.antiAlias = false;
    TDabTileJob job = Job(64, 64, 60);
    job.mask = &mask;
    CImage8 img(128, 128);
    Fill(img, 0);
    ASSERT_TRUE(PaintDabTileLarge8(s, img, job));
    EXPECT_EQ(GetPixel(img, 40, 64), 0);
    EXPECT_EQ(GetPixel(img, 80, 64), 128);
    job.mask = nullptr;
    job.strength = 100;
    CImage8 img2(128, 128);
    Fill(img2, 0);
    ASSERT_TRUE(PaintDabTileSmall8(s, img2, Job(64, 64, 10)));
    ASSERT_TRUE(PaintDabTileLarge8(s, img2, job));
    // This pixel is 36 from the centre, beyond the small dab's radius of 10, so its value comes
    // from the large dab alone: 255 scaled by 100 / 255.
    EXPECT_EQ(GetPixel(img2, 100, 64), 100);
}

TEST(DabTile, SixtyFourBitWriteKinds) {
    const uint64_t colour = 0xFFFF00008000FFFFull;
    const uint64_t old = 0x8000FFFF00000000ull;
    // The style is taken by value and the image is made anew on each call, so colour, opacity and
    // edge settings stay inside, while flags set on the caller's style add up from one call to the
    // next.
    auto paint = [&](TDabStyle64 s) {
        CImage64 img(128, 128);
        Fill(img, old);
        s.colour = colour;
        s.opacity = 40000;
        s.antiAlias = false;
        EXPECT_TRUE(PaintDabTile64(s, img, Job(64, 64, 60)));
        return GetPixel(img, 64, 64);
    };
    TDabStyle64 s;
    EXPECT_EQ(paint(s), DabComposite64(old, colour, 40000));
    s.mixAlpha = true;
    EXPECT_EQ(paint(s), BlendOver64(old, colour, 40000));
    // The alpha mix set above is still on, so the colour must be that of BlendOver64 while the top
    // 16 bits keep the old alpha; the two checks below look at those parts separately.
    s.keepAlpha = true;
    EXPECT_EQ(paint(s) >> 48, old >> 48);
    EXPECT_EQ(paint(s) & 0xFFFFFFFFFFFFull, BlendOver64(old, colour, 40000) & 0xFFFFFFFFFFFFull);
    TDabStyle64 m;
    m.maxMode = true;
    EXPECT_EQ(paint(m), SourceOverMaxAlpha64(old, colour, 40000));
    TDabStyle64 lin;
    lin.linearLight = true;
    // Words hold alpha in the top 16 bits, so the old pixel is unpacked, blended in linear light
    // in place and packed again for the comparison.
    TPixel64 expected = TPixel64::FromWord(old);
    OverLinear64(expected, TPixel64::FromWord(colour), 40000);
    EXPECT_EQ(paint(lin), expected.ToWord());
}

TEST(DabTile, PinchDisplacementSamplesNearerTheCentre) {
    // Nothing is written to the map, so the result shows the dab's own displacement with no
    // earlier one added.
    CImageTile64 map(256, 256);
    TDabStyle64 s;
    s.displacement = &map;
    s.liquifyKind = 0;
    s.liquifyStrength = 100;
    s.antiAlias = false;
    CImage64 tile(128, 128);
    Fill(tile, 0);
    ASSERT_TRUE(PaintDabTile64(s, tile, Job(64, 64, 60)));
    // One pixel lies 20 to the right of the centre and one 30 below it, so each has an offset
    // along a single axis. The x displacement is the signed low 32 bits of the word, the y
    // displacement the high 32.
    const uint64_t right = GetPixel(tile, 84, 64), below = GetPixel(tile, 64, 94);
    EXPECT_LT(static_cast<int32_t>(right), 0);  // pinch: each pixel samples nearer the centre
    EXPECT_EQ(static_cast<int32_t>(right >> 32), 0);
    EXPECT_LT(static_cast<int32_t>(below >> 32), 0);
    EXPECT_EQ(GetPixel(tile, 0, 0), 0u);  // outside the dab
    uint64_t p = 0;
    // A direct call with the same centre, radius and strength at full coverage must give the very
    // word the renderer wrote.
    LiquifyDisplacement(map, p, 0, 84, 64, 64, 64, 60, 65535, 100, 0, 0);
    EXPECT_EQ(p, right);
}

TEST(DabTile, PickupReadsClampedSource) {
    CImageTile64 src(64, 64);
    const uint64_t red = 0xFFFF0000FFFF0000ull ^ 0x0000FFFF00000000ull;  // opaque, R only
    // Column 0 alone is coloured, so a read that landed anywhere else would show.
    for (int y = 0; y < 64; ++y) src.SetPixel(0, y, red);
    TDabStyle64 s;
    s.pickup = &src;
    // The pixel at x = 64 reads the source at 64 - 100 = -36, which is clamped to column 0.
    s.pickupDx = -100;  // far left of the source: column 0
    s.antiAlias = false;
    CImage64 img(128, 128);
    Fill(img, 0);
    ASSERT_TRUE(PaintDabTile64(s, img, Job(64, 64, 60)));
    EXPECT_EQ(GetPixel(img, 64, 64), red);
    EXPECT_EQ(GetPixel(img, 0, 0), 0u);
}

TEST(DabTile, BlendPickupRules) {
    TPixel64 d{0, 0, 0, 0};
    const TPixel64 s{100, 200, 300, 65535};
    BlendPickup64(d, s, 65535, false);
    EXPECT_EQ(d, s);
    TPixel64 k{0, 0, 0, 0};
    BlendPickup64(k, s, 65535, true);
    // With alpha kept, the colour is still taken over in full although the pixel stays wholly
    // clear.
    EXPECT_EQ(k, (TPixel64{100, 200, 300, 0}));
    TPixel64 z{5, 6, 7, 0};
    BlendPickup64(z, TPixel64{1, 2, 3, 0}, 65535, false);  // united alpha 0: nothing
    EXPECT_EQ(z, (TPixel64{5, 6, 7, 0}));
    TPixel64 h{0, 0, 0, 65535};
    BlendPickup64(h, TPixel64{65535, 65535, 65535, 65535}, 32768, false);
    EXPECT_EQ(h.a, 65535);
    EXPECT_NEAR(h.b, 32768, 1);
}

// The pick-up mix by plain division, a channel equal on both sides kept as it is.
TPixel64 PickupByDivision(TPixel64 d, const TPixel64& s, uint32_t coverage, bool keepAlpha) {
    // Coverage above full counts as full, so the 70000 tried below must act like 65535.
    const uint64_t a = std::min<uint32_t>(coverage, 65535);
    const uint64_t ea = Div65535(a * s.a);
    // The united alpha, ea + d.a - ea * d.a on a 0 to 1 scale. It serves as the divisor of the
    // colour mix, so a zero has to return before the division.
    const uint64_t outA = Div65535(a * s.a + uint64_t(d.a) * 65535 - ea * d.a);
    if (outA == 0) return d;
    // The old colour's share is what the source leaves uncovered. With coverage 32768 over two
    // opaque pixels, ea is 32768 and w is 32767, so a channel going from 0 to 65535 becomes 32768.
    const uint64_t w = Div65535((65535 - ea) * d.a);
    auto ch = [&](uint16_t dc, uint16_t sc) {
        // The shares and the divisor are each brought to whole numbers separately, so w + ea need
        // not equal outA; equal channels skip the division so that they cannot drift.
        if (dc == sc) return dc;
        const uint64_t v = (uint64_t(dc) * w + uint64_t(sc) * ea) / outA;
        return static_cast<uint16_t>(std::min<uint64_t>(v, 65535));
    };
    d.b = ch(d.b, s.b);
    d.g = ch(d.g, s.g);
    d.r = ch(d.r, s.r);
    // The stored alpha is a straight mix by coverage, not the united alpha above: a clear source
    // at coverage 32768 over an opaque pixel brings alpha down to about half, while the colour
    // stays because ea is 0.
    if (!keepAlpha) d.a = static_cast<uint16_t>(Div65535(a * s.a + (65535 - a) * d.a));
    return d;
}

// Quotients land exactly on whole numbers (equal alphas, full and empty channels) and just
// beside them, at every extreme of coverage and alpha, and at random.
TEST(DabTile, BlendPickupEqualsPlainDivision) {
    const uint16_t edges[] = {0, 1, 2, 255, 256, 32767, 32768, 65534, 65535};
    const uint32_t coverages[] = {0, 1, 2, 32768, 65534, 65535, 70000};
    int checked = 0;
    for (uint16_t da : edges)
        for (uint16_t sa : edges)
            for (uint16_t dc : edges)
                for (uint16_t sc : {uint16_t(0), uint16_t(1), uint16_t(65535), uint16_t(40000)})
                    for (uint32_t c : coverages) {
                        // One edge value feeds three unlike channels, itself, its complement and a
                        // third of it, so each case tries several quotients at once.
                        const TPixel64 d{dc, uint16_t(65535 - dc), uint16_t(dc / 3), da};
                        const TPixel64 s{sc, uint16_t(sc / 7), uint16_t(65535 - sc), sa};
                        TPixel64 got = d;
                        BlendPickup64(got, s, c, false);
                        ASSERT_EQ(got, PickupByDivision(d, s, c, false));
                        ++checked;
                    }
    // A fixed nonzero seed makes the shift-and-xor sequence the same on every run, so a failing
    // index can be reproduced; from a zero state it would yield zeros for ever.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 200000; ++i) {
        const uint64_t r1 = next(), r2 = next();
        const TPixel64 d = TPixel64::FromWord(r1);
        const TPixel64 s = TPixel64::FromWord(r2);
        const uint32_t c = uint32_t(next() % 65536);
        // Alternate rounds keep the alpha, which the edge cases above do not try.
        const bool keep = (i & 1) != 0;
        TPixel64 got = d;
        BlendPickup64(got, s, c, keep);
        ASSERT_EQ(got, PickupByDivision(d, s, c, keep)) << i;
        ++checked;
    }
    // The edge loops give 9 * 9 * 9 * 4 * 7 = 20412 cases, so passing the bound shows that they
    // ran as well as the random ones.
    EXPECT_GT(checked, 200000);
}

TEST(DabTile, LiquifyDivisors) {
    CImageTile64 map(64, 64);
    uint64_t p = 0;
    // Twirl at full strength: D = (2048 - 1792) * 2000 = 512000; the sample lands at (8, -4),
    // outside the map.
    LiquifyDisplacement(map, p, 3, 10, 0, 0, 0, 20, 65535, 100, 0, 0);
    // Displacements are in 1/65536 of a pixel and the division drops the fraction toward zero:
    // -16776.96 becomes -16776.
    EXPECT_EQ(static_cast<int32_t>(p), int32_t(-2 * 65536LL * 65535 / 512000));
    EXPECT_EQ(static_cast<int32_t>(p >> 32), int32_t(-4 * 65536LL * 65535 / 512000));
    // Pinch toward (20, 20) at strength 0: D = 2048 * 2000, sample (2 + 18 * 12 / 10, ...).
    uint64_t q = 0;
    // In whole numbers 18 * 12 / 10 is 21, so the sample lies 21 to the right; the pixel is level
    // with the target, so only the x half is checked.
    LiquifyDisplacement(map, q, 0, 2, 20, 2, 20, 30, 65535, 0, 0, 0);
    EXPECT_EQ(static_cast<int32_t>(q), int32_t(21 * 65536LL * 65535 / 4096000));
    uint64_t u = 12345;
    LiquifyDisplacement(map, u, 7, 2, 20, 2, 20, 30, 65535, 0, 0, 0);
    EXPECT_EQ(u, 12345u);  // unknown kind
}

TEST(DabTile, ApplyOpacity) {
    TDabStyle8 s8;
    s8.opacity = 128;
    EXPECT_EQ(ApplyDabOpacity8(255, s8), 128);
    TDabStyle16 s16;
    s16.opacity = 32768;
    EXPECT_EQ(ApplyDabOpacity16(65535, s16), 32768);
    TDabStyle64 s64;
    s64.opacity = 32768;
    // 32768 is 0x8000: full alpha drops to the opacity while the three colour channels pass
    // through unchanged.
    EXPECT_EQ(ApplyDabOpacity64(0xFFFF123412341234ull, s64), 0x8000123412341234ull);
}

TEST(DabTile, TinySoftDabsUseTheCurveItself) {
    // r <= 3 weighs by the falloff curve at the pixel centre's distance, no table needed.
    TDabStyle8 s;
    s.falloff = true;
    CImage8 img(128, 128);
    Fill(img, 0);
    // The centre of pixel (64, 64) is the dab's own centre, where the weight is 1. Its right
    // neighbour is one pixel away, 1 / 2.5 = 0.4 of the radius.
    ASSERT_TRUE(PaintDabTileSmall8(s, img, Job(64.5, 64.5, 2.5)));
    EXPECT_EQ(GetPixel(img, 64, 64), 255);
    EXPECT_EQ(GetPixel(img, 65, 64), int(255 * BrushFalloff(1 / 2.5, 1)));
    s.falloffPower = std::numeric_limits<double>::quiet_NaN();
    CImage8 odd(128, 128);
    Fill(odd, 0);
    ASSERT_TRUE(PaintDabTileSmall8(s, odd, Job(64.5, 64.5, 2.5)));
    EXPECT_EQ(GetPixel(odd, 65, 64), 0);  // a NaN weight paints nothing
}

TEST(DabTile, BadJobsWriteNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The refused 8-bit calls share one image, so the single scan at the end shows that none of
    // them wrote before returning false.
    TDabStyle8 s;
    CImage8 img(128, 128);
    Fill(img, 0);
    EXPECT_FALSE(PaintDabTile8(s, img, Job(64, 64, 0)));
    EXPECT_FALSE(PaintDabTile8(s, img, Job(64, 64, nan)));
    EXPECT_FALSE(PaintDabTile8(s, img, Job(nan, 64, 10)));
    EXPECT_FALSE(PaintDabTile8(s, img, Job(64, 64, 1e300)));
    TDabTileJob out = Job(64, 64, 10);
    // The job's region starts past the right side of the 128-wide tile.
    out.x0 = 200;
    EXPECT_FALSE(PaintDabTile8(s, img, out));
    s.falloff = true;  // weights missing
    EXPECT_FALSE(PaintDabTile8(s, img, Job(64, 64, 10)));
    TDabStyle16 bad;
    bad.stepX = 0;
    CImage16 img16(128, 128);
    Fill(img16, 0);
    EXPECT_FALSE(PaintDabTile16(bad, img16, Job(64, 64, 10)));
    TDabStyle8 wide;
    wide.softEdge = 2147483647;  // a rim wider than any dab: the ramp still stays in range
    CImage8 ramp(128, 128);
    Fill(ramp, 0);
    // These two are valid and do paint, hence the separate image.
    EXPECT_TRUE(PaintDabTileSmall8(wide, ramp, Job(64, 64, 20)));
    EXPECT_TRUE(PaintDabTileLarge8(wide, ramp, Job(64, 64, 60)));
    CImage8 small(8, 8);
    TDabTileJob masked = Job(64, 64, 10);
    masked.mask = &small;  // smaller than the tile
    EXPECT_FALSE(PaintDabTile8(TDabStyle8(), img, masked));
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) ASSERT_EQ(GetPixel(img, x, y), 0);
}

}  // namespace dab_tile_test
}  // namespace neet

namespace neet {
namespace dab_tile_test {

TEST(DabTile, TextureOffsetsNearTheIntLimitsWrap) {
    CImage8 tex(3, 2);
    // The six texels are 40, 80, 120 and 160, 200, 240, all different, so a wrong wrap in either
    // direction reads a wrong value.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) tex.PixelPtr(x, y)[0] = uint8_t(40 * (1 + x + 3 * y));
    // Adding the tile origin of 640 to the largest int passes 32 bits, and the smallest gives a
    // negative sum; the third sits close enough to the top to overflow too.
    const int far[] = {std::numeric_limits<int>::max(), std::numeric_limits<int>::min(),
                       std::numeric_limits<int>::max() - 100};
    for (int offset : far) {
        TDabTileJob job = Job(5 * 128 + 64, 3 * 128 + 64, 60);
        job.tileX = 5 * 128;
        job.tileY = 3 * 128;
        job.texture = &tex;
        job.textureMode = 2;  // multiply: full value reads the texel itself
        job.textureX = offset;
        job.textureY = offset;
        TDabStyle8 s;
        s.antiAlias = false;
        CImage8 tile(128, 128);
        Fill(tile, 0);
        ASSERT_TRUE(PaintDabTileLarge8(s, tile, job));
        // Three neighbouring pixels take in every column of the 3-wide texture.
        for (int i = 60; i < 63; ++i) {
            // The remainder of a negative number is negative in C++, so 3 is added and the
            // remainder taken again. For the smallest int at i = 60 the sum is -2147482948, with
            // remainder -1, which becomes column 2 and texel 120.
            const int64_t tx = ((int64_t(offset) + job.tileX + i) % 3 + 3) % 3;
            const int64_t ty = ((int64_t(offset) + job.tileY + 64) % 2 + 2) % 2;
            EXPECT_EQ(GetPixel(tile, i, 64), 40 * (1 + tx + 3 * ty)) << offset << " at " << i;
        }
    }
}

TEST(DabTile, FalloffBeyondTheTableRadiusIsRefused) {
    // No table is built for such a radius, and its weight index would overflow 64 bits.
    const uint64_t weights[8] = {255, 255, 255, 255, 255, 255, 255, 255};
    TDabStyle8 s;
    s.falloff = true;
    // The tile lies about 900000 from the centre, inside the radius of 1000000, so the refusal
    // cannot come from the dab missing the tile.
    TDabTileJob job = Job(900000, 64, 1000000);
    job.falloff = weights;
    CImage8 tile(128, 128);
    Fill(tile, 7);
    EXPECT_FALSE(PaintDabTileSmall8(s, tile, job));
    EXPECT_FALSE(PaintDabTileLarge8(s, tile, job));
    // Half a pixel past the limit is enough for the common entry to refuse as well.
    job.r = kMaxFalloffRadius + 0.5;
    EXPECT_FALSE(PaintDabTile8(s, tile, job));
    EXPECT_EQ(GetPixel(tile, 0, 64), 7);
}

// A texture shades dab tiles by the shared texture rule: a textured dab leaves the pixel that an
// untextured dab of the shaded opacity leaves, for every mode, the strength and texel ends and
// their neighbours, at each tile depth and in both renderers (small r 20, large r 60).
template <class Style, class Img, class Paint>
void CheckTextureRule(uint32_t full, uint64_t background, Paint paint) {
    const bool wide = full != 255;
    const int values[] = {0, 1, 127, 128, 254, 255};
    const uint32_t opacities[] = {full, full / 3, 1};
    for (int mode = kTextureBlend; mode <= kTextureMultiply; ++mode)
        for (int strength : values)
            for (int texel : values)
                for (uint32_t opacity : opacities)
                    for (double r : {20.0, 60.0}) {
                        SCOPED_TRACE(testing::Message()
                                     << "mode " << mode << " strength " << strength << " texel "
                                     << texel << " opacity " << opacity << " r " << r);
                        // A single texel makes the texture the same everywhere, so its placement
                        // has no say in the result.
                        CImage8 texture(1, 1);
                        Fill(texture, texel);
                        uint64_t shaded = 0;
                        // WithTextureCover picks the cover for the mode and strength and hands it
                        // to this generic lambda, which stores the shaded opacity for the
                        // untextured dab.
                        const auto shade = [&](auto cover) {
                            shaded = cover(uint64_t(opacity), uint64_t(texel));
                        };
                        ASSERT_TRUE(wide ? WithTextureCover<true>(mode, strength, shade)
                                         : WithTextureCover<false>(mode, strength, shade));
                        TDabTileJob job = Job(64, 64, r);
                        job.texture = &texture;
                        job.textureMode = mode;
                        job.textureStrength = strength;
                        Style textured, plain;
                        textured.opacity = static_cast<decltype(textured.opacity)>(opacity);
                        plain.opacity = static_cast<decltype(plain.opacity)>(shaded);
                        Img a(128, 128), b(128, 128);
                        Fill(a, background);
                        Fill(b, background);
                        ASSERT_TRUE(paint(textured, a, job));
                        job.texture = nullptr;
                        paint(plain, b, job);  // an opacity of 0 may be refused: b stays as it is
                        // The dab's centre is compared because no rim fading reaches it, leaving
                        // the texture rule as what decides the value.
                        ASSERT_EQ(GetPixel(a, 64, 64), GetPixel(b, 64, 64));
                    }
}

TEST(DabTile, TexturesShadeByTheSharedRuleInEveryMode) {
    CheckTextureRule<TDabStyle8, CImage8>(
        255, 40, [](auto& s, auto& img, const auto& job) { return PaintDabTile8(s, img, job); });
    CheckTextureRule<TDabStyle16, CImage16>(65535, 9000, [](auto& s, auto& img, const auto& job) {
        return PaintDabTile16(s, img, job);
    });
    // A 64-bit pixel has 16-bit channels and opacity, so full is 65535 here too; the partly clear
    // background brings the alpha mix into the comparison.
    CheckTextureRule<TDabStyle64, CImage64>(
        65535, 0x4000200010003000ull,
        [](auto& s, auto& img, const auto& job) { return PaintDabTile64(s, img, job); });
}

}  // namespace dab_tile_test
}  // namespace neet
