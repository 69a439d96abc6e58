// The polygon filler's 16-bit tiled and plain 8-bit targets, its polygon-list entry points and the
// span fillers of 16-bit tiles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/raster/polygon.h"
#include "image/tiles/tile_image.h"
#include "tests/image/raster/polygon_shapes.h"

namespace polygon_targets_test {

using neet::CImage8;
using neet::CPolygonEdgeList;
using neet::CPolygonFiller;
using neet::TPoint2;
using neet::TPolygonList;
using Tile8 = neet::CImageTile<CImage8, 128>;
using Tile16 = neet::CImageTile<neet::CImage16, 128>;
using Tile64 = neet::CImageTile<neet::CImage64, 128>;
using Points = std::vector<TPoint2>;

using polygon_shapes::Box;
using polygon_shapes::Pentagram;

// Teeth two pixels wide at columns 4k, 4k + 1 from row 10 to row 49 on a base of rows 50..59:
// each row of the teeth crosses 2 x teeth edges, at whole x.
Points Comb(int teeth) {
    // Each tooth adds four points: its top left, its top right, its foot on the base's top at y
    // 50, and the spot where the next tooth starts. The rise of tooth k + 1 is therefore the edge
    // from that last point to the next top left. Comb(2) begins (0,10) (2,10) (2,50) (4,50)
    // (4,10).
    Points p;
    for (int k = 0; k < teeth; ++k) {
        p.emplace_back(4.0 * k, 10);
        p.emplace_back(4.0 * k + 2, 10);
        p.emplace_back(4.0 * k + 2, 50);
        p.emplace_back(4.0 * k + 4, 50);
    }
    // These two close the base. The implicit edge from (0, 60) back to the first point (0, 10) is
    // the left side of both the base and tooth 0, so it is never listed.
    p.emplace_back(4.0 * teeth, 60);
    p.emplace_back(0, 60);
    return p;
}

// The expected picture for Comb, with half-open ranges like the fills it is compared to: the left
// column and top row of a part belong to it, the right column and bottom row do not.
bool InComb(int teeth, int x, int y) {
    // Negative x has to leave here, because x % 4 keeps the sign in C++: -1 % 4 is -1, which would
    // pass the "< 2" test below and count as a tooth.
    if (x < 0 || x >= 4 * teeth) return false;
    if (y >= 50 && y < 60) return true;
    return y >= 10 && y < 50 && x % 4 < 2;
}

// Does no range check of its own, so callers keep x and y inside the image.
uint8_t At(const CImage8& img, int x, int y) {
    return *img.PixelPtr(x, y);
}

// A plain 8-bit image cleared to 0.
struct Zeroed8 : CImage8 {
    // The tests compare untouched pixels with 0, so the background is set explicitly on
    // construction.
    Zeroed8(int w, int h) : CImage8(w, h) { neet::Fill(*this, 0); }
};

// The fill forms: direct spans, or the coverage buffer (vertical sub-rows).
struct TForm {
    // Goes into the filler's supersample flag; false selects the direct spans.
    bool buffered;
    // False leaves the filler on the rule it is constructed with, which the tests expect to be
    // even-odd.
    bool nonZero;
};
// All four pairings, so a test looping over them exercises both span paths under both rules.
const TForm kForms[] = {{false, false}, {false, true}, {true, false}, {true, true}};

// Sets supersample for either form, so the choice of path does not hang on the constructor's
// default. Mask and write modes stay as constructed; tests that need them set them on the result.
CPolygonFiller Filler(const TForm& form, bool aaEnds = false) {
    CPolygonFiller f(aaEnds);
    f.supersample = form.buffered;
    if (form.nonZero) f.SetNonZero();
    return f;
}

// --- Fill rules ----------------------------------------------------------------------------------

TEST(PolygonTargetsTest, StarCentreEmptyUnderEvenOddFilledUnderNonZero) {
    for (bool buffered : {false, true}) {
        for (bool nonZero : {false, true}) {
            SCOPED_TRACE(testing::Message() << "buffered " << buffered << " non-zero " << nonZero);
            // The centre has winding number 2: an even count is outside under even-odd, but it is
            // not zero, so non-zero fills it. Pixel (50, 52) lies well inside the inner pentagon,
            // whose corners are about 17 from the centre.
            CPolygonFiller f = Filler({buffered, nonZero});
            Tile16 t16(100, 100);
            Zeroed8 t8(100, 100);
            ASSERT_TRUE(f.FillPolygons16(&t16, {Pentagram(50, 50, 45)}, 65535, 65535));
            ASSERT_TRUE(f.FillPolygonsImage8(&t8, {Pentagram(50, 50, 45)}, 255, 255));
            EXPECT_EQ(t16.GetPixel(50, 52), nonZero ? 65535 : 0);
            EXPECT_EQ(At(t8, 50, 52), nonZero ? 255 : 0);
            // A tip is inside under both rules.
            EXPECT_EQ(t16.GetPixel(50, 12), 65535);
            // The tip is at y 5 and opens by about 18 degrees to each side, so at y 12 the star
            // reaches some 2.3 pixels left and right of x 50, enough to cover pixel 50 whole.
            EXPECT_EQ(At(t8, 50, 12), 255);
        }
    }
}

// Winding adds up over all polygons of one call. At (30, 30) the outer box gives 1 and the
// reversed inner one -1, total 0, a hole; with the inner box running the same way the total is 2
// and the area stays filled. (15, 30) is inside the outer box alone.
TEST(PolygonTargetsTest, InnerPolygonOfOppositeOrientationCutsAHoleUnderNonZero) {
    Points outer = Box(10, 10, 50, 50);
    Points inner = {{20, 20}, {20, 40}, {40, 40}, {40, 20}};  // the other way round
    Points same = Box(20, 20, 40, 40);
    for (bool buffered : {false, true}) {
        CPolygonFiller f = Filler({buffered, true});
        Zeroed8 hole(60, 60), united(60, 60);
        ASSERT_TRUE(f.FillPolygonsImage8(&hole, {outer, inner}, 255, 255));
        ASSERT_TRUE(f.FillPolygonsImage8(&united, {outer, same}, 255, 255));
        EXPECT_EQ(At(hole, 30, 30), 0) << buffered;
        EXPECT_EQ(At(hole, 15, 30), 255) << buffered;
        EXPECT_EQ(At(united, 30, 30), 255) << buffered;
    }
}

// --- Exact spans and coverage --------------------------------------------------------------------

TEST(PolygonTargetsTest, SquarePaintsItsColumnsAndRowsInEveryForm) {
    // The direct form samples each row just below its top, the buffered one at sub-row centres;
    // both paint columns 10..19 of rows 10..19 and nothing on row 20.
    for (const TForm& form : kForms) {
        SCOPED_TRACE(testing::Message() << form.buffered << form.nonZero);
        CPolygonFiller f = Filler(form);
        Zeroed8 img(32, 32);
        ASSERT_TRUE(f.FillPolygonsImage8(&img, {Box(10, 10, 20, 20)}, 200, 255));
        // Mismatches are counted and checked once per form, so a broken fill gives one failure
        // instead of up to 1024.
        int wrong = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const bool in = x >= 10 && x < 20 && y >= 10 && y < 20;
                // Full opacity over a cleared image has to give the value itself, 200, with no
                // loss from rounding in either path.
                wrong += At(img, x, y) != (in ? 200 : 0);
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PolygonTargetsTest, FullCoverageReachesTheFullSixteenBitValue) {
    // Weights are exact on the 16-bit scale: 255 x 65535 / 255, not the byte product 65534.
    for (const TForm& form : kForms) {
        // The box has whole coordinates, so anti-aliased ends have no partly covered pixel to
        // soften and both settings must give the same result.
        for (bool aaEnds : {false, true}) {
            SCOPED_TRACE(testing::Message() << form.buffered << form.nonZero << aaEnds);
            CPolygonFiller f = Filler(form, aaEnds);
            Tile16 t(40, 40);
            ASSERT_TRUE(f.FillPolygons16(&t, {Box(10, 10, 30, 30)}, 65535, 65535));
            EXPECT_EQ(t.GetPixel(10, 10), 65535);
            EXPECT_EQ(t.GetPixel(20, 20), 65535);
            EXPECT_EQ(t.GetPixel(29, 29), 65535);
            // Column 30 is the first one past the right edge at x 30.
            EXPECT_EQ(t.GetPixel(30, 20), 0);
        }
    }
}

// At half opacity over 0 the exact mix is 65535 x 32768 / 65535 = 32768, which the direct span
// gives. The buffered write computes 65535 x 32768 >> 16 = 32767.5, cut to 32767. Opacity 0 and
// full opacity must be exact in both, giving the old pixel and the value.
TEST(PolygonTargetsTest, SixteenBitOpacityMixesTowardTheValue) {
    // The direct span mixes with rounding; the buffered pixel write truncates.
    struct Case {
        bool buffered;
        int opacity;
        uint16_t before;
        uint16_t expected;
    } cases[] = {
        {false, 32768, 0, 32768}, {false, 0, 1000, 1000},  {false, 65535, 1000, 65535},
        {true, 32768, 0, 32767},  {true, 0, 1000, 1000},   {true, 65535, 1000, 65535},
        {false, 99999, 0, 65535}, {false, -5, 1000, 1000},  // out of range: clamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.buffered << " " << c.opacity << " " << c.before);
        Tile16 t(32, 32);
        // A background other than 0 shows that opacity 0 keeps the old pixel and that full opacity
        // leaves no trace of it.
        t.Clear(c.before);
        CPolygonFiller f = Filler({c.buffered, false});
        ASSERT_TRUE(f.FillPolygons16(&t, {Box(4, 4, 12, 12)}, 65535, c.opacity));
        EXPECT_EQ(t.GetPixel(8, 8), c.expected);
        EXPECT_EQ(t.GetPixel(20, 20), c.before);
    }
}

TEST(PolygonTargetsTest, SixteenBitMaskAndFalloffStagesScaleExactly) {
    // A mask byte of 128 weights full coverage by 65535 x 128 / 255 = 32896; the pixel write
    // then truncates: 32896 x 65535 >> 16 = 32895.
    Tile8 mask(32, 32);
    mask.Clear(128);
    CPolygonFiller f(false);
    // The filler holds a pointer to the mask, so the mask has to outlive the fills, and refilling
    // it below takes effect without setting the pointer again.
    f.mask = &mask;
    Tile16 t(32, 32);
    ASSERT_TRUE(f.FillPolygons16(&t, {Box(4, 4, 12, 12)}, 65535, 65535));
    EXPECT_EQ(t.GetPixel(8, 8), 32895);
    // A mask of 255 leaves the full weight.
    mask.Clear(255);
    // A fresh target, so that the result is not mixed with the 32895 left by the first fill.
    Tile16 full(32, 32);
    ASSERT_TRUE(f.FillPolygons16(&full, {Box(4, 4, 12, 12)}, 65535, 65535));
    EXPECT_EQ(full.GetPixel(8, 8), 65535);
}

TEST(PolygonTargetsTest, SixteenBitWriteModes) {
    // Maximum: max(pixel, value x weight); the alternate write makes the tile and leaves the
    // pixel.
    Tile16 t(256, 64);
    // The value at this opacity comes to 65535 x 32768 / 65535 = 32768. The two pixels set here
    // lie on either side of it: 50000 must survive, 10000 must be raised, and the untouched 0 at
    // (5, 5) is raised as well.
    t.SetPixel(8, 8, 50000);
    t.SetPixel(9, 8, 10000);
    CPolygonFiller f(false);
    f.maxWrite = true;
    ASSERT_TRUE(f.FillPolygons16(&t, {Box(4, 4, 12, 12)}, 65535, 32768));
    EXPECT_EQ(t.GetPixel(8, 8), 50000);
    EXPECT_EQ(t.GetPixel(9, 8), 32768);
    EXPECT_EQ(t.GetPixel(5, 5), 32768);

    CPolygonFiller cover(false);
    cover.coverWrite = true;
    cover.supersample = true;
    // The image is two tiles wide, and the first fill stayed in columns 4 to 11, so tile (1, 0),
    // columns 128 to 255, must still be missing for the check after the fill to mean anything.
    ASSERT_FALSE(t.IsTileAllocated(1, 0));
    const uint64_t before = t.GetCounter(1, 0);
    ASSERT_TRUE(cover.FillPolygons16(&t, {Box(130, 4, 140, 12)}, 65535, 65535));
    EXPECT_TRUE(t.IsTileAllocated(1, 0));
    // The tile's counter has to move although its pixels stay at 0.
    EXPECT_GT(t.GetCounter(1, 0), before);
    EXPECT_EQ(t.GetPixel(135, 8), 0);
}

TEST(PolygonTargetsTest, PlainEightBitWriteModes) {
    Zeroed8 img(32, 32);
    *img.PixelPtr(8, 8) = 200;
    CPolygonFiller f(false);
    f.maxWrite = true;
    // 255 at opacity 128 comes to 128, which is below the 200 already there and above the 0 around
    // it.
    ASSERT_TRUE(f.FillPolygonsImage8(&img, {Box(4, 4, 12, 12)}, 255, 128));
    EXPECT_EQ(At(img, 8, 8), 200);
    EXPECT_EQ(At(img, 5, 5), 128);

    Zeroed8 kept(32, 32);
    CPolygonFiller cover(false);
    cover.coverWrite = true;
    cover.supersample = true;
    // A plain image has no tile to create, so the unchanged pixel is the whole visible effect.
    ASSERT_TRUE(cover.FillPolygonsImage8(&kept, {Box(4, 4, 12, 12)}, 255, 255));
    EXPECT_EQ(At(kept, 5, 5), 0);
}

// --- Seams ---------------------------------------------------------------------------------------

// Two halves of a shape that meet along a slanted edge at fractional x, and their union.
const Points kLeftHalf = {{5.25, 10}, {20.3, 10}, {30.7, 30}, {5.25, 30}};
// The shared edge is this polygon's closing one, from (30.7, 30) back up to (20.3, 10), while the
// left half runs it downwards. Opposite directions are what let the two cancel in a non-zero fill
// of both.
const Points kRightHalf = {{20.3, 10}, {44.6, 10}, {44.6, 30}, {30.7, 30}};
// Same outer sides and rows as the two halves together; change all three lists in step.
const Points kUnion = {{5.25, 10}, {44.6, 10}, {44.6, 30}, {5.25, 30}};

TEST(PolygonTargetsTest, AdjacentFillsSumToTheFillOfTheirUnion) {
    // Anti-aliased ends on the 8-bit image: the pixel the edge cuts gets f from one half and
    // 255 - f from the other. A mask of 255 sends the fill through the coverage buffer on one
    // sub-row. (Several sub-rows average with an integer division, so halves may lose one.)
    Tile8 fullMask(50, 40);
    fullMask.Clear(255);
    for (bool buffered : {false, true}) {
        for (bool nonZero : {false, true}) {
            SCOPED_TRACE(testing::Message() << buffered << nonZero);
            CPolygonFiller f(true);
            f.supersample = false;
            // Here the buffer is reached through the mask, not through supersample as in Filler,
            // because supersample would bring several sub-rows and the possible loss of one. A
            // mask of 255 leaves the weights as they are.
            if (buffered) f.mask = &fullMask;
            if (nonZero) f.SetNonZero();
            Zeroed8 left(50, 40), right(50, 40), whole(50, 40);
            // Value and opacity are both full on a cleared image, so each pixel reads directly as
            // its coverage.
            ASSERT_TRUE(f.FillPolygonsImage8(&left, {kLeftHalf}, 255, 255));
            ASSERT_TRUE(f.FillPolygonsImage8(&right, {kRightHalf}, 255, 255));
            ASSERT_TRUE(f.FillPolygonsImage8(&whole, {kUnion}, 255, 255));
            int seams = 0, partial = 0;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 50; ++x) {
                    // The bytes are promoted to int before adding, so a pixel painted twice shows
                    // as up to 510 and cannot wrap round to a matching value.
                    seams += At(left, x, y) + At(right, x, y) != At(whole, x, y);
                    partial += At(left, x, y) != 0 && At(left, x, y) != 255;
                }
            EXPECT_EQ(seams, 0);
            EXPECT_GT(partial, 10);  // the shared edge did cut pixels
        }
    }
}

// Both polygons go into one fill, so their windings add. Across the shared edge one half's -1 and
// the other's +1 meet at the same x, leaving no gap, and the pair has to match the union pixel for
// pixel, in 8 and in 16 bits.
TEST(PolygonTargetsTest, TouchingPolygonsInOneNonZeroFillShowNoSeam) {
    for (bool buffered : {false, true}) {
        CPolygonFiller f = Filler({buffered, true}, true);
        Zeroed8 pair(50, 40), whole(50, 40);
        Tile16 pair16(50, 40), whole16(50, 40);
        ASSERT_TRUE(f.FillPolygonsImage8(&pair, {kLeftHalf, kRightHalf}, 255, 255));
        ASSERT_TRUE(f.FillPolygonsImage8(&whole, {kUnion}, 255, 255));
        ASSERT_TRUE(f.FillPolygons16(&pair16, {kLeftHalf, kRightHalf}, 65535, 65535));
        ASSERT_TRUE(f.FillPolygons16(&whole16, {kUnion}, 65535, 65535));
        int differ = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 50; ++x) {
                differ += At(pair, x, y) != At(whole, x, y);
                differ += pair16.GetPixel(x, y) != whole16.GetPixel(x, y);
            }
        EXPECT_EQ(differ, 0) << buffered;
        // The shared edge moves 10.4 pixels over 20 rows, so at y 20 it stands at 20.3 + 5.2 =
        // 25.5, in the middle of pixel 25. A seam would show here first.
        EXPECT_EQ(At(pair, 25, 20), 255);
        EXPECT_EQ(pair16.GetPixel(25, 20), 65535);
    }
}

// --- Crossing counts -----------------------------------------------------------------------------

TEST(PolygonTargetsTest, RowsOfMoreThan255CrossingsAreFilledWhole) {
    // 200 teeth: 400 crossings on every row of the teeth; 127 and 128 teeth sit on 254 and 256.
    for (int teeth : {127, 128, 200}) {
        for (const TForm& form : kForms) {
            SCOPED_TRACE(testing::Message() << teeth << " teeth " << form.buffered << form.nonZero);
            CPolygonFiller f = Filler(form);
            // Eight spare columns on the right catch a span that runs on past the last tooth. With
            // 200 teeth the image is 808 wide, so rows also cross several tile seams.
            Tile16 t(4 * teeth + 8, 64);
            Zeroed8 img(4 * teeth + 8, 64);
            ASSERT_TRUE(f.FillPolygons16(&t, {Comb(teeth)}, 65535, 65535));
            ASSERT_TRUE(f.FillPolygonsImage8(&img, {Comb(teeth)}, 255, 255));
            int wrong = 0;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < t.width; ++x) {
                    // Teeth and gaps start at whole x, so each pixel is either full or empty and
                    // can be compared exactly.
                    const bool in = InComb(teeth, x, y);
                    wrong += t.GetPixel(x, y) != (in ? 65535 : 0);
                    wrong += At(img, x, y) != (in ? 255 : 0);
                }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// --- Lists and bad input -------------------------------------------------------------------------

TEST(PolygonTargetsTest, EmptyListsAndShortPolygonsDrawNothingAndSucceed) {
    // In order: no polygon at all, one without points, a two-point line, and two short polygons
    // together. None encloses an area.
    const TPolygonList lists[] = {
        TPolygonList{},
        TPolygonList{Points{}},
        TPolygonList{Points{{1, 1}, {30, 30}}},
        TPolygonList{Points{{1, 1}}, Points{{5, 5}, {9, 9}}},
    };
    for (const TPolygonList& list : lists) {
        CPolygonFiller f(true);
        Tile16 t(32, 32);
        Zeroed8 img(32, 32);
        Tile64 t64(32, 32);
        // Having nothing to draw counts as success; false is kept for refused input, unusable
        // targets and tiles that cannot be had.
        EXPECT_TRUE(f.FillPolygons16(&t, list, 65535, 65535));
        EXPECT_TRUE(f.FillPolygonsImage8(&img, list, 255, 255));
        EXPECT_TRUE(f.FillPolygons64(&t64, list, ~uint64_t(0), 65535));
        // Stricter than looking at pixels: not even a tile of zeros may have been created.
        EXPECT_EQ(t.CountAllocatedTiles(), 0);
        EXPECT_EQ(t64.CountAllocatedTiles(), 0);
        EXPECT_TRUE(neet::IsAll(img, 0));
    }
}

TEST(PolygonTargetsTest, ShortPolygonsInAListAreSkipped) {
    CPolygonFiller f(false);
    Zeroed8 img(32, 32);
    // The two-point polygon runs along the diagonal through (20, 20), so that pixel would show it
    // if it were drawn, while the box after it must still be filled.
    ASSERT_TRUE(f.FillPolygonsImage8(&img, {Points{{0, 0}, {31, 31}}, Box(4, 4, 8, 8)}, 255, 255));
    EXPECT_EQ(At(img, 5, 5), 255);
    EXPECT_EQ(At(img, 20, 20), 0);
}

TEST(PolygonTargetsTest, NonFiniteCoordinatesAreRefusedWithNothingDrawn) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Points bad[] = {
        {{4, 4}, {nan, 4}, {12, 12}},
        {{4, 4}, {20, nan}, {12, 12}},
        {{4, 4}, {inf, 4}, {12, 12}},
        {{-inf, 4}, {20, 4}, {12, 12}},
    };
    for (const Points& p : bad) {
        for (const TForm& form : kForms) {
            CPolygonFiller f = Filler(form);
            Tile16 t(32, 32);
            Zeroed8 img(32, 32);
            Tile64 t64(32, 32);
            // The bad polygon comes second: the good one before it must not be drawn either.
            const TPolygonList list = {Box(2, 2, 30, 30), p};
            // All points therefore have to be checked before the first pixel is written. The good
            // box would otherwise have left tiles or pixels behind, which the checks below look
            // for.
            EXPECT_FALSE(f.FillPolygons16(&t, list, 65535, 65535));
            EXPECT_FALSE(f.FillPolygonsImage8(&img, list, 255, 255));
            EXPECT_FALSE(f.FillPolygons64(&t64, list, ~uint64_t(0), 65535));
            EXPECT_EQ(t.CountAllocatedTiles(), 0);
            EXPECT_EQ(t64.CountAllocatedTiles(), 0);
            EXPECT_TRUE(neet::IsAll(img, 0));
        }
    }
}

// Finite coordinates are accepted however large, unlike NaN and infinity, which are refused.
TEST(PolygonTargetsTest, HugeCoordinatesAreClippedWithoutHanging) {
    // A square reaching 1e300 in every direction covers the image; a sliver whose far vertex
    // is at 1e300 crosses only its own rows.
    for (const TForm& form : kForms) {
        for (bool aaEnds : {false, true}) {
            SCOPED_TRACE(testing::Message() << form.buffered << form.nonZero << aaEnds);
            CPolygonFiller f = Filler(form, aaEnds);
            // Three tiles by two, so clipping has to keep the fill whole over every seam and up to
            // the last row and column.
            Tile16 t(300, 200);
            ASSERT_TRUE(f.FillPolygons16(&t, {Box(-1e300, -1e300, 1e300, 1e300)}, 65535, 65535));
            int wrong = 0;
            for (int y = 0; y < t.height; ++y)
                for (int x = 0; x < t.width; ++x) wrong += t.GetPixel(x, y) != 65535;
            EXPECT_EQ(wrong, 0);

            Zeroed8 img(64, 64);
            ASSERT_TRUE(
                f.FillPolygonsImage8(&img, {Points{{10, 10}, {1e300, 20}, {10, 30}}}, 255, 255));
            // With its far vertex so distant, the triangle still spans almost all of rows 10 to 29
            // at column 12. Rows 5 and 40 lie above and below it.
            EXPECT_EQ(At(img, 12, 20), 255);
            EXPECT_EQ(At(img, 12, 5), 0);
            EXPECT_EQ(At(img, 12, 40), 0);

            // The box covers the image's rows but starts far to the right of it. Clipping must
            // drop such spans rather than squeeze them onto the last column, and the call still
            // succeeds.
            Zeroed8 far(64, 64);
            ASSERT_TRUE(f.FillPolygonsImage8(&far, {Box(1e300, -1e300, 2e300, 1e300)}, 255, 255));
            EXPECT_TRUE(neet::IsAll(far, 0));
        }
    }
}

TEST(PolygonTargetsTest, NullAndEmptyTargetsFail) {
    CPolygonFiller f(false);
    const TPolygonList list = {Box(0, 0, 4, 4)};
    EXPECT_FALSE(f.FillPolygons16(nullptr, list, 1, 1));
    EXPECT_FALSE(f.FillPolygons64(nullptr, list, 1, 1));
    EXPECT_FALSE(f.FillPolygonsImage8(nullptr, list, 1, 1));
    // Built without a size, so there is no pixel to fill; that is a failure, unlike an empty
    // polygon list.
    Tile16 empty;
    EXPECT_FALSE(f.FillPolygons16(&empty, list, 1, 1));
    CPolygonEdgeList edges;
    // The scan forms can be called without the list entry points, so they need the null check too.
    EXPECT_FALSE(f.FillEvenOdd16(nullptr, edges, 1, 1, 0, 3));
    EXPECT_FALSE(f.FillNonZeroDirectImage8(nullptr, edges, 1, 1, 0, 3));
}

TEST(PolygonTargetsTest, SixteenBitTilesThatCannotBeHadAreReported) {
    for (bool buffered : {false, true}) {
        Tile16 t(64, 64);
        // From here on the image cannot get new tiles, and the fill has to pass that on as false
        // in both paths.
        t.SimulateAllocationFailure(true);
        CPolygonFiller f = Filler({buffered, false});
        EXPECT_FALSE(f.FillPolygons16(&t, {Box(4, 4, 20, 20)}, 65535, 65535)) << buffered;
        EXPECT_EQ(t.CountAllocatedTiles(), 0);
    }
}

TEST(PolygonTargetsTest, ScanFormsMatchTheListEntryPoint) {
    // The named scan forms, given the band the entry point would scan, draw the same pixels.
    const Points star = Pentagram(40, 40, 35);
    CPolygonEdgeList edges;
    // The index wraps, so the last point is joined to the first: for i = 4 the edge runs from
    // point 4 to point 0. The list is built once and read by all eight scans below, so a scan must
    // leave it usable for the next.
    for (size_t i = 0; i < star.size(); ++i) edges.AddEdge(&star[i], &star[(i + 1) % star.size()]);
    // The star reaches from its tip at y 5 down to about y 68.3, well within this band.
    const int first = 4, last = 76;
    for (const TForm& form : kForms) {
        SCOPED_TRACE(testing::Message() << form.buffered << form.nonZero);
        CPolygonFiller f = Filler(form, true);
        Tile16 viaList(80, 80), viaForm(80, 80);
        Zeroed8 list8(80, 80), form8(80, 80);
        // Value and opacity differ and neither is full, so a form that swapped or ignored one of
        // them would be noticed.
        ASSERT_TRUE(f.FillPolygons16(&viaList, {star}, 60000, 50000));
        ASSERT_TRUE(f.FillPolygonsImage8(&list8, {star}, 200, 180));
        bool ok16, ok8;
        // The direct forms must be paired with supersample off and the others with it on, as the
        // filler f is set up for the same form and used for both routes.
        if (form.nonZero) {
            ok16 = form.buffered
                       ? f.FillNonZero16(&viaForm, edges, 60000, 50000, first, last)
                       : f.FillNonZeroDirect16(&viaForm, edges, 60000, 50000, first, last);
            ok8 = form.buffered ? f.FillNonZeroImage8(&form8, edges, 200, 180, first, last)
                                : f.FillNonZeroDirectImage8(&form8, edges, 200, 180, first, last);
        } else {
            ok16 = form.buffered
                       ? f.FillEvenOdd16(&viaForm, edges, 60000, 50000, first, last)
                       : f.FillEvenOddDirect16(&viaForm, edges, 60000, 50000, first, last);
            ok8 = form.buffered ? f.FillEvenOddImage8(&form8, edges, 200, 180, first, last)
                                : f.FillEvenOddDirectImage8(&form8, edges, 200, 180, first, last);
        }
        ASSERT_TRUE(ok16);
        ASSERT_TRUE(ok8);
        int differ = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x) {
                differ += viaList.GetPixel(x, y) != viaForm.GetPixel(x, y);
                differ += At(list8, x, y) != At(form8, x, y);
            }
        EXPECT_EQ(differ, 0);
    }
}

// --- Span fillers of 16-bit tiles ----------------------------------------------------------------

TEST(TileSpan16Test, BlendMaxAndAntiAliasedSpans) {
    Tile16 t(300, 4);
    // Ends reversed and clipped: columns 0..299 of row 1, past the tile seam at 128.
    ASSERT_TRUE(neet::HLineBlend(t, 1000, -1000, 1, 65535, 32768));
    EXPECT_EQ(t.GetPixel(0, 1), 32768);
    EXPECT_EQ(t.GetPixel(299, 1), 32768);
    EXPECT_EQ(t.GetPixel(0, 0), 0);
    // Both ends are inclusive, so 5 to 5 is one pixel. Blending 0 at full opacity clears it and
    // leaves its neighbour at 32768.
    ASSERT_TRUE(neet::HLineBlend(t, 5, 5, 1, 0, 65535));
    EXPECT_EQ(t.GetPixel(5, 1), 0);
    EXPECT_EQ(t.GetPixel(6, 1), 32768);

    // Maximum of the pixel and value x opacity.
    ASSERT_TRUE(neet::HLineMax(t, 0, 299, 1, 65535, 40000));
    EXPECT_EQ(t.GetPixel(5, 1), 40000);
    EXPECT_EQ(t.GetPixel(6, 1), 40000);
    ASSERT_TRUE(neet::HLineBlend(t, 5, 5, 1, 0, 65535));
    // Column 5 was cleared again just before, so it takes the small product 100, while column 6
    // keeps its larger 40000.
    ASSERT_TRUE(neet::HLineMax(t, 0, 299, 1, 65535, 100));
    EXPECT_EQ(t.GetPixel(6, 1), 40000);
    EXPECT_EQ(t.GetPixel(5, 1), 100);

    // Fractional ends: pixel 10 covered from 10.5, pixel 12 up to 12.5; pixel 11 whole.
    ASSERT_TRUE(neet::HLineAA(t, 10.5, 12.5, 2, 65535, 65535));
    // Half coverage should give about 32768. The bounds below leave room for the precision of the
    // fractional ends.
    const int head = t.GetPixel(10, 2), tail = t.GetPixel(12, 2);
    EXPECT_EQ(t.GetPixel(11, 2), 65535);
    EXPECT_GT(head, 30000);
    EXPECT_LT(head, 35000);
    EXPECT_GT(tail, 30000);
    EXPECT_LT(tail, 35000);
    EXPECT_EQ(t.GetPixel(9, 2), 0);
    EXPECT_EQ(t.GetPixel(13, 2), 0);
}

// A span fails only when none of it is inside: the row is off the image, or the columns end before
// 0 or start past 63. Spans that merely stick out are clipped and succeed, as in the test above.
TEST(TileSpan16Test, SpansOutsideTheImageFail) {
    Tile16 t(64, 8);
    EXPECT_FALSE(neet::HLineBlend(t, 0, 10, -1, 1, 65535));
    EXPECT_FALSE(neet::HLineBlend(t, 0, 10, 8, 1, 65535));
    EXPECT_FALSE(neet::HLineBlend(t, -20, -1, 0, 1, 65535));
    EXPECT_FALSE(neet::HLineMax(t, 64, 100, 0, 1, 65535));
    EXPECT_FALSE(neet::HLineAA(t, 1, 5, 8, 1, 65535));
    // A NaN end has no place on the row, so it is refused even though the row and the other end
    // are valid.
    EXPECT_FALSE(neet::HLineAA(t, std::nan(""), 5, 1, 1, 65535));
    // The last column is inside; the first beyond is not.
    EXPECT_TRUE(neet::HLineBlend(t, 63, 63, 7, 9, 65535));
    EXPECT_EQ(t.GetPixel(63, 7), 9);
    EXPECT_EQ(t.CountAllocatedTiles(), 1);
}

}  // namespace polygon_targets_test
