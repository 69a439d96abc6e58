/*
 * Draws polygons into small in-memory images through CPolygonFiller and checks the pixels, return
 * values and tile allocations that result. Most tests build a point list, set the filler's public
 * fields, call FillTile or FillImage and probe pixels whose value can be worked out by hand; a few
 * hand a CPolygonEdgeList straight to the row workers. Helper shapes and predicates supply the
 * expected area or pixel set independently of the filler. A filler keeps its settings between
 * fills, so where one object is reused, the order of the setting changes is part of the test.
 */
#include "image/raster/polygon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "image/plain/image.h"
#include "image/raster/falloff_table.h"
#include "image/tiles/tile_image.h"
#include "tests/image/raster/polygon_shapes.h"

namespace polygon_test {

using neet::CImage32;
using neet::CImage64;
using neet::CImage8;
using neet::CPolygonEdgeList;
using neet::CPolygonFiller;
using neet::TPoint2;
using Tile1 = neet::CImageTile<neet::CImage1, 128>;
using Tile8 = neet::CImageTile<CImage8, 128>;
using Tile32 = neet::CImageTile<CImage32, 128>;
using Tile64 = neet::CImageTile<CImage64, 128>;
using Points = std::vector<TPoint2>;

const double kPi = 3.14159265358979323846;

// Five-pointed star drawn in one stroke: its centre pentagon is wound twice.
const auto Star = polygon_shapes::Pentagram;

// Places n vertices on the circle at equal angles, starting at (cx + r, cy). The result is an
// inscribed polygon, slightly smaller than the true disc, so its area has to come from
// ShoelaceArea and not from pi times r squared.
Points Circle(double cx, double cy, double r, int n) {
    Points p;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n;
        p.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return p;
}

// Sums the cross products of neighbouring vertices, which gives twice the signed area; the
// absolute value makes the winding direction irrelevant. The index wraps to join the last vertex
// to the first, and an empty list returns 0 because the loop, and so the modulo by zero, is not
// reached. The value is the covered area only for outlines that do not cross themselves.
double ShoelaceArea(const Points& p) {
    double s = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const TPoint2& a = p[i];
        const TPoint2& b = p[(i + 1) % p.size()];
        s += a.x * b.y - b.x * a.y;
    }
    return std::fabs(s) / 2;
}

// Adds up the pixel values with 255 counting as one whole pixel, so a fill with value 255 at full
// opacity gives an area directly comparable with ShoelaceArea. Two pixels at 128 and 127 together
// count as one.
double CoverageSum(const Tile8& t) {
    double s = 0;
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) s += t.GetPixel(x, y);
    return s / 255.0;
}

// Counts a pixel as soon as its value is above zero, so a faint edge pixel weighs as much as a
// full one. Use CoverageSum where partial coverage matters.
int CountSet(const Tile8& t) {
    int n = 0;
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) n += t.GetPixel(x, y) != 0;
    return n;
}

// Takes a snapshot of each tile's change counter in record order. Comparing snapshots from before
// and after a fill reveals a tile marked as changed even when no pixel memory was allocated for
// it.
std::vector<uint64_t> Counters(const Tile8& t) {
    std::vector<uint64_t> out;
    for (int i = 0; i < t.tileCount; ++i) out.push_back(t.records[i].changeCounter);
    return out;
}

// --- Options -----------------------------------------------------------------------------------

TEST(PolygonFillerTest, DefaultsAndQuality) {
    // The checks share one object and build on each other: the constructor flag turns on both
    // aaEnds and supersample, and InitDefault must then undo this before the later plain checks
    // can hold.
    CPolygonFiller aa(true);
    EXPECT_TRUE(aa.aaEnds);
    EXPECT_TRUE(aa.supersample);
    EXPECT_FALSE(aa.IsPlain());
    aa.InitDefault();
    EXPECT_FALSE(aa.aaEnds);
    EXPECT_TRUE(aa.IsPlain());
    EXPECT_EQ(aa.textureMode, 1);
    EXPECT_EQ(aa.textureStrength, 255);
    // Quality is clamped to 1..4, so 0 becomes 1 and 9 becomes 4.
    aa.SetQuality(0);
    EXPECT_EQ(aa.quality, 1);
    aa.SetQuality(9);
    EXPECT_EQ(aa.quality, 4);
    aa.SetNonZero();
    EXPECT_EQ(aa.fillRule, 1);
    // Effects the plain workers ignore do not count against them.
    aa.threshold = true;
    aa.coverWrite = true;
    EXPECT_TRUE(aa.IsPlain());
    CImage8 tex(2, 2);
    // A texture alone is enough to leave the plain path, although threshold, coverWrite and the
    // non-zero rule set above did not.
    aa.texture = &tex;
    EXPECT_FALSE(aa.IsPlain());
}

TEST(PolygonEdgeListTest, CrossingsAndBands) {
    const Points p{{0, 0}, {10, 20}, {30, 20}};
    CPolygonEdgeList list;
    list.AddEdge(&p[0], &p[1]);
    list.AddEdge(&p[1], &p[2]);  // horizontal
    list.AddEdge(&p[2], &p[0]);
    list.PrepareEdges();
    double x = 0;
    // Edge 0 gains 10 in x over 20 rows, so y = 10 gives x = 5. The sample line is nudged down by
    // 0.00123456789, which at half a pixel per row adds about 0.0006; the tight tolerance makes a
    // lost nudge fail.
    ASSERT_TRUE(list.EdgeX(0, 10, x));
    EXPECT_NEAR(x, 5.0 + 0.5 * 0.00123456789, 1e-12);
    EXPECT_FALSE(list.EdgeX(1, 19.5, x));  // horizontal edges never cross
    EXPECT_FALSE(list.EdgeX(0, 20, x));    // the nudged line passes below the edge
    // Edge 0 runs toward larger y and reports 1, while edge 2 runs from (30, 20) back up to (0, 0)
    // and reports 0. Non-zero winding depends on this distinction.
    EXPECT_EQ(list.EdgeDirection(0), 1);
    EXPECT_EQ(list.EdgeDirection(2), 0);

    CPolygonEdgeList band;
    // The first band begins at y = 20, exactly where the triangle ends, and still collects all
    // three edges; beginning one row lower at 21 collects none.
    list.EdgesInBand(band, 20, 16);
    EXPECT_EQ(band.Count(), 3);  // the ends are included
    // Emptied first so that the zero count belongs to the second query and is not mixed with the
    // three edges collected before.
    band.Clear();
    list.EdgesInBand(band, 21, 16);
    EXPECT_EQ(band.Count(), 0);
}

// --- Tiles that cannot be had ------------------------------------------------------------------

// A fill whose tiles cannot all be had paints those it has and reports the rest as a failure.
template <class Tile, class Colour>
void CheckMissingTilesAreReported(Colour colour, bool antialias, bool rowWorker) {
    // Four vertical edges: two bars across tiles (0, 0) to (1, 1).
    const Points p{{60, 0},  {60, 299},  {100, 0}, {100, 299},
                   {150, 0}, {150, 299}, {200, 0}, {200, 299}};
    // The FillTile path uses this square and the row worker uses the bars. Both shapes cross the
    // tile boundary at 128 in both directions, so each needs tiles beyond (0, 0).
    const Points square{{60, 60}, {200, 60}, {200, 200}, {60, 200}};
    CPolygonEdgeList edges;
    for (size_t i = 0; i < p.size(); i += 2) edges.AddEdge(&p[i], &p[i + 1]);
    CPolygonFiller f(antialias);
    // Both paths share the filler f by reference and give back its success flag, so the checks
    // below read the same for either one.
    auto fill = [&](Tile& t) {
        return rowWorker ? f.FillEdgesEvenOddPlain(&t, edges, colour, 255, 0, 299)
                         : f.FillTile(&t, square, colour, 255);
    };
    Tile want(300, 300), img(300, 300);
    ASSERT_TRUE(fill(want));
    // Proves that the reference really has paint at a point inside both shapes; otherwise the
    // comparison below could pass on two blank images.
    ASSERT_NE(want.GetPixel(80, 80), 0u);
    // Tile (0, 0) and the row buffer are obtained before allocation starts to fail. The order
    // matters: the fill then has exactly one tile to paint and lacks only the others.
    ASSERT_NE(img.GetTile(0, 0), nullptr);
    ASSERT_NE(img.FirstRowBuffer(), nullptr);  // spans paint through it
    img.SimulateAllocationFailure(true);
    EXPECT_FALSE(fill(img)) << antialias << rowWorker;
    // The tile obtained beforehand is still the only one, and its 128 by 128 pixels must equal
    // those of the unrestricted fill: a missing neighbour must not cost paint where memory exists.
    EXPECT_EQ(img.CountAllocatedTiles(), 1);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            ASSERT_EQ(img.GetPixel(x, y), want.GetPixel(x, y)) << x << ", " << y;
    // Repeating the fill on the same image shows that an earlier failure does not stick to the
    // image or to the filler once memory can be had again.
    img.SimulateAllocationFailure(false);
    EXPECT_TRUE(fill(img));
    // Without its row buffer a span fill paints nothing, and says so.
    Tile starved(300, 300);
    // The tile exists this time but FirstRowBuffer was not called before the failures begin, which
    // is the difference from img above.
    ASSERT_NE(starved.GetTile(0, 0), nullptr);
    starved.SimulateAllocationFailure(true);
    if (rowWorker) {
        EXPECT_FALSE(fill(starved));
    }
}

TEST(PolygonFillerTest, TilesThatCannotBeHadAreReported) {
    for (bool antialias : {false, true}) {
        CheckMissingTilesAreReported<Tile1>(1, antialias, false);
        CheckMissingTilesAreReported<Tile8>(255, antialias, false);
        CheckMissingTilesAreReported<Tile32>(0xFF336699u, antialias, false);
    }
    CheckMissingTilesAreReported<Tile8>(255, false, true);
    CheckMissingTilesAreReported<Tile32>(0xFF336699u, false, true);
}

// --- Fill rules --------------------------------------------------------------------------------

TEST(PolygonFillerTest, StarCentreDependsOnTheFillRule) {
    for (bool antialias : {false, true}) {
        Tile8 evenOdd(100, 100), nonZero(100, 100);
        CPolygonFiller f(antialias);
        ASSERT_TRUE(f.FillTile(&evenOdd, Star(50, 50, 45), 255, 255));
        // The filler is reused with only the rule changed, so a difference between the two images
        // comes from the rule alone.
        f.SetNonZero();
        ASSERT_TRUE(f.FillTile(&nonZero, Star(50, 50, 45), 255, 255));
        // This point lies in the centre pentagon, where the winding number has size 2: even, so
        // even-odd leaves it empty, but not zero, so the non-zero rule fills it.
        EXPECT_EQ(evenOdd.GetPixel(50, 52), 0) << antialias;
        EXPECT_EQ(nonZero.GetPixel(50, 52), 255) << antialias;
        // The tips are filled under both rules.
        EXPECT_EQ(evenOdd.GetPixel(50, 12), 255) << antialias;
        EXPECT_EQ(nonZero.GetPixel(50, 12), 255) << antialias;
        EXPECT_GT(CountSet(nonZero), CountSet(evenOdd));
    }
}

TEST(PolygonFillerTest, TriangleFillsTwoPointsDoNot) {
    CImage32 img(40, 40);
    // Cleared by hand so that the checks for 0 rest on known contents. Each pixel is four bytes,
    // hence the view as 1600 32-bit values.
    std::fill_n(reinterpret_cast<uint32_t*>(img.pixels), 40 * 40, 0u);
    CPolygonFiller f;
    EXPECT_FALSE(f.FillImage(&img, Points{{1, 1}, {30, 30}}, 0xFFFF0000u, 255));
    EXPECT_EQ(*img.PixelPtr(10, 12), 0u);
    EXPECT_TRUE(f.FillImage(&img, Points{{2, 2}, {38, 2}, {2, 38}}, 0xFFFF0000u, 255));
    // The slanted side is the line x + y = 40: (5, 5) sums to 10 and lies inside, (35, 35) sums to
    // 70 and lies beyond it.
    EXPECT_EQ(*img.PixelPtr(5, 5), 0xFFFF0000u);
    EXPECT_EQ(*img.PixelPtr(35, 35), 0u);
}

TEST(PolygonFillerTest, RectangleWithHorizontalEdgesFillsItsRows) {
    Tile8 t(64, 64);
    CPolygonFiller f;
    ASSERT_TRUE(f.FillTile(&t, Points{{10, 10}, {20, 10}, {20, 20}, {10, 20}}, 200, 255));
    // Plain fills sample the top of each row: rows 10..19, columns 10..19.
    EXPECT_EQ(CountSet(t), 100);
    EXPECT_EQ(t.GetPixel(10, 10), 200);
    EXPECT_EQ(t.GetPixel(19, 19), 200);
    // Spans and rows are half-open: column 20 and row 20 belong to the polygon's outline but are
    // not painted, which keeps the count at 10 x 10.
    EXPECT_EQ(t.GetPixel(20, 19), 0);
    EXPECT_EQ(t.GetPixel(19, 20), 0);
}

TEST(PolygonFillerTest, VertexOnASampleLineGivesNoDoubleCrossing) {
    // A diamond whose side vertices lie exactly on row 10's sample line.
    Tile8 t(32, 32);
    CPolygonFiller f;
    // Row 10 must see two crossings, near x = 0 and x = 20. Counting a side vertex once for each
    // edge that meets there would upset the even-odd pairing and lose or misplace the span. The
    // loop leaves out the outermost columns 0 and 19.
    ASSERT_TRUE(f.FillTile(&t, Points{{10, 0}, {20, 10}, {10, 20}, {0, 10}}, 255, 255));
    for (int x = 1; x < 19; ++x) EXPECT_EQ(t.GetPixel(x, 10), 255) << x;
}

TEST(PolygonFillerTest, NarrowSpanStillPaintsOnePixel) {
    Tile8 t(32, 32);
    CPolygonFiller f;
    // Both sides round to the same column, int(5.6 + 0.5) = int(5.7 + 0.5) = 6, so the half-open
    // span would be empty. It is widened to one pixel so that thin shapes do not vanish.
    ASSERT_TRUE(f.FillTile(&t, Points{{5.6, 2}, {5.7, 2}, {5.7, 12}, {5.6, 12}}, 255, 255));
    EXPECT_EQ(t.GetPixel(6, 5), 255);  // int(5.6 + 0.5)
    EXPECT_EQ(t.GetPixel(5, 5), 0);
    EXPECT_EQ(t.GetPixel(7, 5), 0);
}

TEST(PolygonFillerTest, SupersampledSpanFromFarLeftPaintsOnlyWhatItReaches) {
    // Without anti-aliased ends a sub-row span covers pixels int(x0 + 0.5) .. int(x1 + 0.5) - 1:
    // one ending at 0.2 reaches no visible pixel however far left it starts.
    for (double left : {-1.5, -5.3, -1e9}) {
        Tile8 t(16, 16);
        CPolygonFiller f;
        // Supersampling is switched on without aaEnds, which selects sub-rows with hard span ends.
        // With the right side at 0.2 the last pixel is int(0.7) - 1 = -1, so nothing shows; at 1.2
        // it is int(1.7) - 1 = 0, so column 0 alone is painted.
        f.supersample = true;
        ASSERT_TRUE(f.FillTile(&t, Points{{left, 2}, {0.2, 2}, {0.2, 8}, {left, 8}}, 255, 255));
        EXPECT_EQ(t.GetPixel(0, 4), 0) << left;
        // Painting into the same tile image is sound because the fill before it must have left
        // pixel (0, 4) at 0.
        ASSERT_TRUE(f.FillTile(&t, Points{{left, 2}, {1.2, 2}, {1.2, 8}, {left, 8}}, 255, 255));
        EXPECT_EQ(t.GetPixel(0, 4), 255) << left;
        EXPECT_EQ(t.GetPixel(1, 4), 0) << left;
    }
}

// --- Supersampled coverage ---------------------------------------------------------------------

TEST(PolygonFillerTest, SupersampledCoverageMatchesTheArea) {
    struct Case {
        const char* name;
        Points points;
    };
    const Case cases[] = {
        {"circle", Circle(100.3, 90.7, 60.2, 180)},
        {"rectangle", Points{{10.25, 10.5}, {50.75, 10.5}, {50.75, 30.25}, {10.25, 30.25}}},
        {"triangle", Points{{5.5, 150.2}, {190.1, 170.9}, {60.3, 10.4}}},
    };
    for (const Case& c : cases) {
        // The two ends of the quality range: even the coarsest setting has to stay within the
        // tolerance.
        for (int q : {1, 4}) {
            Tile8 t(200, 200);
            CPolygonFiller f(true);
            f.SetQuality(q);
            ASSERT_TRUE(f.FillTile(&t, c.points, 255, 255)) << c.name;
            // The expected value comes from the same vertices the filler receives. For the
            // rectangle it is 40.5 x 19.75 = 799.875, which leaves room for an error of about 8
            // pixels.
            const double area = ShoelaceArea(c.points);
            EXPECT_NEAR(CoverageSum(t), area, area * 0.01) << c.name << " quality " << q;
        }
    }
}

TEST(PolygonFillerTest, SupersamplingSmoothsEdgesAcrossRows) {
    // A top edge at y = 10.5: the row it crosses is half covered.
    Tile8 t(32, 32);
    CPolygonFiller f(true);
    f.SetQuality(4);
    // At quality 4 row 10 has 16 sub-rows, and the 8 below y = 10.5 count: 255 x 8 / 16 = 127.5.
    // The tolerance of 2 absorbs the rounding.
    ASSERT_TRUE(f.FillTile(&t, Points{{4, 10.5}, {20, 10.5}, {20, 20}, {4, 20}}, 255, 255));
    EXPECT_NEAR(t.GetPixel(10, 10), 128, 2);
    EXPECT_EQ(t.GetPixel(10, 11), 255);
    EXPECT_EQ(t.GetPixel(10, 9), 0);
}

TEST(PolygonFillerTest, QualitySetsTheNumberOfSubRows) {
    // A top edge at y = 10.92: only sub-row centres below it count, so row 10 gets k of 4q
    // sub-rows: none of 4, then the last one of 8, 12 and 16.
    struct Case {
        int quality;
        int want;
    };
    // Sub-row centres lie at (k + 0.5) / 4q within the row. For quality 1 the last is 0.875, above
    // the edge at 0.92, so nothing counts. For quality 2 it is 0.9375, so one of 8 counts and
    // gives 31; qualities 3 and 4 likewise catch only their last centre and give 21 and 15.
    for (const Case& c : {Case{1, 0}, Case{2, 255 / 8}, Case{3, 255 / 12}, Case{4, 255 / 16}}) {
        Tile8 t(32, 32);
        CPolygonFiller f(false);
        f.supersample = true;
        f.SetQuality(c.quality);
        ASSERT_TRUE(f.FillTile(&t, Points{{4, 10.92}, {20, 10.92}, {20, 20}, {4, 20}}, 255, 255));
        EXPECT_EQ(t.GetPixel(10, 10), c.want) << c.quality;
        EXPECT_EQ(t.GetPixel(10, 11), 255) << c.quality;
    }
}

// --- Outside and degenerate polygons -----------------------------------------------------------

TEST(PolygonFillerTest, PolygonOutsideTheImageWritesNothing) {
    const Points cases[] = {
        {{10, -50}, {40, -50}, {25, -10}},  // above
        {{10, 80}, {40, 80}, {25, 120}},    // below
        {{-90, 10}, {-40, 10}, {-60, 50}},  // left
        {{70, 10}, {120, 10}, {90, 50}},    // right
        {{-1e9, -1e9}, {-1e9 + 5, -1e9}, {-1e9, -1e9 + 5}},
    };
    for (bool antialias : {false, true}) {
        for (const Points& p : cases) {
            Tile8 t(64, 64);
            // Taken before the fill, since an unwanted touch of a tile shows up only as a
            // difference from this snapshot.
            const auto counters = Counters(t);
            CPolygonFiller f(antialias);
            // The result is dropped here because it is asserted only for the shapes above and
            // below the image, after the loop. What all cases share is that no tile is allocated
            // or marked as changed.
            f.FillTile(&t, p, 255, 255);
            EXPECT_EQ(t.CountAllocatedTiles(), 0) << p[0].x << "," << p[0].y;
            EXPECT_EQ(Counters(t), counters);
        }
    }
    // Wholly above or below is a failure.
    Tile8 t(64, 64);
    CPolygonFiller f;
    EXPECT_FALSE(f.FillTile(&t, cases[0], 255, 255));
    EXPECT_FALSE(f.FillTile(&t, cases[1], 255, 255));
}

TEST(PolygonFillerTest, DegeneratePolygonsWriteNothing) {
    // Every ordered comparison with NaN is false, so a range test that rejects values by
    // comparison would let it pass. That makes it a separate case from infinity.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Points points;
        // True accepts either result, for shapes that have enough points but no area. False
        // demands a reported failure. In both cases the image must stay empty.
        bool mayReturnTrue;
    };
    const Case cases[] = {
        {"empty", Points{}, false},
        {"one point", Points{{5, 5}}, false},
        {"two points", Points{{5, 5}, {30, 30}}, false},
        {"collinear", Points{{0, 0}, {10, 10}, {20, 20}}, true},
        {"spike", Points{{5, 5}, {40, 30}, {5, 5}}, true},
        {"horizontal", Points{{5, 20}, {40, 20}, {60, 20}}, true},
        {"all equal", Points{{7, 7}, {7, 7}, {7, 7}, {7, 7}}, true},
        {"nan", Points{{5, 5}, {nan, 30}, {5, 40}}, false},
        {"nan everywhere", Points{{nan, nan}, {nan, nan}, {nan, nan}}, false},
        {"infinite", Points{{5, 5}, {inf, 30}, {5, 40}}, false},
        {"negative infinite", Points{{-inf, -inf}, {30, 30}, {5, 40}}, false},
        {"huge outside", Points{{1e300, 1e300}, {2e300, 1e300}, {1e300, 2e300}}, false},
    };
    for (const Case& c : cases) {
        for (bool antialias : {false, true}) {
            for (bool nonZero : {false, true}) {
                // A fresh image for each combination, so that an allocation can be traced to a
                // single shape, mode and fill rule.
                Tile8 t(64, 64);
                CPolygonFiller f(antialias);
                if (nonZero) f.SetNonZero();
                const bool ok = f.FillTile(&t, c.points, 255, 255);
                if (!c.mayReturnTrue) {
                    EXPECT_FALSE(ok) << c.name;
                }
                EXPECT_EQ(t.CountAllocatedTiles(), 0) << c.name << " aa " << antialias;
                EXPECT_FALSE(t.HasContent()) << c.name;
            }
        }
    }
}

TEST(PolygonFillerTest, HugeCoordinatesAroundTheImageFillIt) {
    // Finite but absurd: the triangle covers the whole image and must fill it without overflow.
    const Points cover{{-1e12, -1e12}, {1e13, -1e12}, {-1e12, 1e13}};
    // Edge slopes that overflow to infinity must not crash either.
    const Points overflow{{-1.5e308, 5}, {1.5e308, 10}, {0, -1e308}, {0, 1e308}};
    for (bool antialias : {false, true}) {
        Tile8 t(64, 64);
        CPolygonFiller f(antialias);
        // The slanted side is the line x + y = 9e12, far beyond the image, so every pixel is
        // inside and the count must reach 64 x 64.
        EXPECT_TRUE(f.FillTile(&t, cover, 255, 255));
        EXPECT_EQ(t.GetPixel(0, 0), 255);
        EXPECT_EQ(t.GetPixel(63, 63), 255);
        EXPECT_EQ(CountSet(t), 64 * 64);
        Tile8 u(64, 64);
        // Results and pixels are ignored on purpose: these fills only have to come back. The x
        // difference of the first edge, 3e308, exceeds the largest double and becomes infinite.
        // Both fill rules are run because they pair crossings differently.
        f.FillTile(&u, overflow, 255, 255);
        f.SetNonZero();
        f.FillTile(&u, overflow, 255, 255);
    }
}

// --- Limits and switches -----------------------------------------------------------------------

// A comb whose teeth cross row 20 twice each, plus the closing edge.
// Teeth two pixels wide at columns 4k, 4k + 1 hanging from row 10 to row 49 on a base of rows
// 50..59: every row of the teeth crosses 2 x teeth vertical edges at integer x, so hard and
// anti-aliased fills give the same exact pixels.
Points Battlement(int teeth) {
    Points p;
    for (int k = 0; k < teeth; ++k) {
        p.emplace_back(4.0 * k, 10);
        p.emplace_back(4.0 * k + 2, 10);
        p.emplace_back(4.0 * k + 2, 50);
        p.emplace_back(4.0 * k + 4, 50);
    }
    // The last tooth ends at (4 x teeth, 50), and these two points add the base below it. The
    // implied closing edge from (0, 60) up to (0, 10) is also the left side of the first tooth, so
    // a tooth row has exactly two crossings per tooth: 127 teeth give 254.
    p.emplace_back(4.0 * teeth, 60);
    p.emplace_back(0, 60);
    return p;
}

// States the expected shape pixel by pixel without using the filler. The column test must come
// first: for x = -1, x % 4 is -1, which is below 2 and would count as part of a tooth.
bool InBattlement(int teeth, int x, int y) {
    if (x < 0 || x >= 4 * teeth) return false;
    if (y >= 50 && y < 60) return true;
    return y >= 10 && y < 50 && x % 4 < 2;
}

TEST(PolygonFillerTest, AnyNumberOfCrossingsOnARowFills) {
    // 254, 256 and 258 crossings around the old fixed limit of 255, and far more.
    for (int teeth : {127, 128, 129, 700}) {
        for (bool antialias : {false, true}) {
            for (bool nonZero : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << teeth << " teeth, aa " << antialias << ", non-zero " << nonZero);
                // Eight spare columns to the right of the comb expose a span that runs past the
                // last tooth.
                Tile8 t(4 * teeth + 8, 64);
                CPolygonFiller f(antialias);
                if (nonZero) f.SetNonZero();
                ASSERT_TRUE(f.FillTile(&t, Battlement(teeth), 255, 255));
                // Mismatches are counted instead of asserted one by one, so a broken fill reports
                // one number per configuration and not thousands of lines.
                int wrong = 0;
                for (int y = 0; y < t.height; ++y)
                    for (int x = 0; x < t.width; ++x)
                        wrong += t.GetPixel(x, y) != (InBattlement(teeth, x, y) ? 255 : 0);
                EXPECT_EQ(wrong, 0);
            }
        }
    }
}

TEST(PolygonFillerTest, DrawOffCountsButWritesNothing) {
    for (bool antialias : {false, true}) {
        Tile8 t(64, 64);
        CPolygonFiller f(antialias);
        // With draw off a fill still succeeds, but it must not allocate a tile, because even an
        // untouched new tile would change the image's memory use.
        f.draw = false;
        EXPECT_TRUE(f.FillTile(&t, Star(32, 32, 30), 255, 255));
        EXPECT_EQ(t.CountAllocatedTiles(), 0);
        // 140 teeth give 280 crossings on a row, which covers the no-write rule for crowded rows
        // as well.
        Tile8 wide(600, 64);
        EXPECT_TRUE(f.FillTile(&wide, Battlement(140), 255, 255));
        EXPECT_EQ(wide.CountAllocatedTiles(), 0);
    }
}

TEST(PolygonFillerTest, PlainWorkerSkipsOddRowsGeneralIgnoresTheLastCrossing) {
    // An open edge list: one edge alone gives one crossing per row.
    const Points p{{10, 0}, {10, 30}, {40, 0}, {40, 30}, {60, 0}, {60, 30}};
    CPolygonEdgeList edges;
    edges.AddEdge(&p[0], &p[1]);
    edges.AddEdge(&p[2], &p[3]);
    edges.AddEdge(&p[4], &p[5]);
    Tile8 plain(64, 32), general(64, 32);
    CPolygonFiller f;
    // Every row the edges reach has three crossings, at 10, 40 and 60. The plain worker treats an
    // odd count as unusable and leaves the row blank, yet still reports success.
    EXPECT_TRUE(f.FillEdgesEvenOddPlain(&plain, edges, 255, 255, 0, 31));
    EXPECT_EQ(CountSet(plain), 0);
    f.supersample = true;
    EXPECT_TRUE(f.FillEdgesEvenOdd(&general, edges, 255, 255, 0, 31));
    // The general worker pairs 10 with 40 and paints between them; 60 has no partner, so column 50
    // stays empty.
    EXPECT_EQ(general.GetPixel(20, 10), 255);
    EXPECT_EQ(general.GetPixel(50, 10), 0);
}

TEST(PolygonFillerTest, NonZeroMeetingIntervalsStartOnTheWholePixel) {
    // Two overlapping squares wound the same way: crossings at 10.5, 20.7, 30.5, 40.2 wind
    // 1, 2, 1, so intervals meet at 20.7 and 30.5; the meeting pixels are fully painted.
    const Points p{{10.5, 0}, {30.5, 0}, {30.5, 10}, {10.5, 10},
                   {20.7, 0}, {40.2, 0}, {40.2, 10}, {20.7, 10}};
    CPolygonEdgeList edges;
    // Both outlines go into one list and each is closed by wrapping the corner index, so their
    // windings add up where the squares overlap. The horizontal sides contribute no crossings.
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < 4; ++i) edges.AddEdge(&p[s * 4 + i], &p[s * 4 + (i + 1) % 4]);
    Tile8 t(64, 16);
    CPolygonFiller f;
    f.aaEnds = true;
    f.SetNonZero();
    EXPECT_TRUE(f.FillEdgesNonZeroPlain(&t, edges, 255, 255, 0, 9));
    // Without the whole-pixel start, columns 20 and 30 would each be painted as two partial ends
    // of neighbouring intervals and could show as a faint seam inside the shape.
    EXPECT_EQ(t.GetPixel(20, 5), 255);
    EXPECT_EQ(t.GetPixel(30, 5), 255);
    EXPECT_LT(t.GetPixel(10, 5), 255);  // the outer ends stay anti-aliased
    EXPECT_LT(t.GetPixel(40, 5), 255);
}

// --- The coverage pipeline ---------------------------------------------------------------------

Points Square(double x0, double y0, double x1, double y1) {
    return Points{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

TEST(PolygonPipelineTest, ThresholdCutsAtHalf) {
    for (int opacity : {127, 128}) {
        Tile8 t(32, 32);
        CPolygonFiller f(true);
        f.threshold = true;
        // Inside the square the coverage is full, so the opacity alone decides: 127 falls below
        // half and becomes 0, while 128 becomes 255 and not 128.
        ASSERT_TRUE(f.FillTile(&t, Square(4, 4, 20, 20), 255, opacity));
        EXPECT_EQ(t.GetPixel(10, 10), opacity == 127 ? 0 : 255);
    }
}

TEST(PolygonPipelineTest, MaskAndItsOffset) {
    Tile8 mask(32, 32);
    mask.FillRect(0, 0, 32, 32, 128);
    Tile8 t(64, 32);
    CPolygonFiller f(true);
    f.mask = &mask;
    // The offset is added to the image position to find the mask position, so image columns 0..23
    // read mask columns 8..31 and those further right read outside the mask.
    f.maskOffsetX = 8;
    ASSERT_TRUE(f.FillTile(&t, Square(0, 4, 64, 20), 255, 255));
    EXPECT_EQ(t.GetPixel(10, 10), 128);  // mask pixel 18 of 32: half
    EXPECT_EQ(t.GetPixel(30, 10), 0);    // mask pixel 38 lies outside: nothing
}

TEST(PolygonPipelineTest, TextureModes) {
    CImage8 tex(2, 2);
    std::fill_n(tex.pixels, 4, uint8_t(128));
    struct Case {
        int mode;
        int strength;
        int want;
    };
    // 0: blend toward mul(255, 128) = 128 by strength; 1: subtract the inverse (127) scaled by
    // strength; 2: multiply, then scale by strength.
    const Case cases[] = {{0, 255, 128}, {0, 0, 255},  {1, 255, 128}, {1, 128, 192},
                          {2, 255, 128}, {2, 128, 64}, {7, 255, 255}};
    // The products are truncated: mode 1 at strength 128 subtracts 127 x 128 / 255 = 63 and leaves
    // 192, and mode 2 gives 128 x 128 / 255 = 64. Mode 7 is none of the known ones and leaves the
    // coverage at 255.
    for (const Case& c : cases) {
        Tile8 t(32, 32);
        CPolygonFiller f(true);
        f.texture = &tex;
        f.textureMode = c.mode;
        f.textureStrength = c.strength;
        ASSERT_TRUE(f.FillTile(&t, Square(4, 4, 20, 20), 255, 255));
        EXPECT_EQ(t.GetPixel(10, 10), c.want) << c.mode << " " << c.strength;
    }
}

TEST(PolygonPipelineTest, TextureStrengthOutOfRangeIsClamped) {
    // Strengths past either end draw as the nearest end, as the other textured drawers take
    // them, instead of pushing the coverage past its scale.
    CImage8 tex(2, 2);
    std::fill_n(tex.pixels, 4, uint8_t(128));
    struct Case {
        int strength;
        int as;
    };
    // Besides the values just past each end, the int limits are included because multiplying them
    // by a coverage before clamping would overflow an int.
    const Case cases[] = {{256, 255}, {1000, 255}, {INT_MAX, 255}, {-1, 0}, {INT_MIN, 0}};
    for (int mode : {0, 1, 2})
        for (const Case& c : cases) {
            Tile8 got(32, 32), want(32, 32);
            for (auto [tile, strength] :
                 {std::pair<Tile8*, int>{&got, c.strength}, std::pair<Tile8*, int>{&want, c.as}}) {
                // Each tile gets its own filler that differs only in strength, so equal pixels
                // mean the out-of-range value acted exactly like its nearest end.
                CPolygonFiller f(true);
                f.texture = &tex;
                f.textureMode = mode;
                f.textureStrength = strength;
                ASSERT_TRUE(f.FillTile(tile, Square(4, 4, 20, 20), 255, 255));
            }
            EXPECT_EQ(got.GetPixel(10, 10), want.GetPixel(10, 10)) << mode << " " << c.strength;
        }
}

TEST(PolygonPipelineTest, RadialWeightStopsAtTheRadius) {
    neet::CFalloffTable radial;
    radial.radiusInt = 10;
    // The fields are filled in by hand here, so the squared radius must be kept equal to radiusInt
    // squared.
    radial.radiusSq = 100;
    radial.table = static_cast<uint64_t*>(std::malloc(41 * sizeof(uint64_t)));
    ASSERT_NE(radial.table, nullptr);
    for (int i = 0; i < 41; ++i) radial.table[i] = 255;
    // The first entry differs from all the others, so the pixel at distance zero can be recognised
    // in the result.
    radial.table[0] = 100;
    radial.SetCenter(16.4, 16.7);
    Tile8 t(32, 32);
    CPolygonFiller f(true);
    f.radial = &radial;
    ASSERT_TRUE(f.FillTile(&t, Square(0, 0, 32, 32), 255, 255));
    // The centre given as (16.4, 16.7) acts as pixel (16, 16): the fractions are dropped, not
    // rounded, or the first entry would show up in row 17.
    EXPECT_EQ(t.GetPixel(16, 16), 100);
    EXPECT_EQ(t.GetPixel(20, 16), 255);
    EXPECT_EQ(t.GetPixel(26, 16), 0);  // d2 = 100 is not inside
    // Nine rows above the centre the squared distance is 81, still below 100, so the weight
    // applies.
    EXPECT_EQ(t.GetPixel(16, 7), 255);
}

TEST(PolygonPipelineTest, WritesPerTarget) {
    // Max write never lowers a pixel.
    Tile8 t(32, 32);
    t.FillRect(0, 0, 32, 32, 200);
    CPolygonFiller f(true);
    f.maxWrite = true;
    // The fill offers 100 where 200 already stands, so the pixel stays; the later fill with 250 is
    // higher and replaces it.
    ASSERT_TRUE(f.FillTile(&t, Square(4, 4, 20, 20), 100, 255));
    EXPECT_EQ(t.GetPixel(10, 10), 200);
    ASSERT_TRUE(f.FillTile(&t, Square(4, 4, 20, 20), 250, 255));
    EXPECT_EQ(t.GetPixel(10, 10), 250);

    // Cover write changes no 8-bit value.
    Tile8 c(32, 32);
    CPolygonFiller cover(true);
    cover.coverWrite = true;
    // The call still reports success although the 8-bit pixels keep their value of 0.
    ASSERT_TRUE(cover.FillTile(&c, Square(4, 4, 20, 20), 255, 255));
    EXPECT_EQ(c.GetPixel(10, 10), 0);

    // 1-bit: set from coverage 128 up.
    Tile1 bits(32, 32);
    CPolygonFiller b(true);
    ASSERT_TRUE(b.FillTile(&bits, Square(4, 4, 20, 20), 1, 255));
    EXPECT_EQ(bits.GetPixel(10, 10), 1);
    EXPECT_EQ(bits.GetPixel(25, 10), 0);
    Tile1 faint(32, 32);
    // Opacity 100 scales full coverage down to 100, below the limit of 128, so no bit is set even
    // in the middle of the square.
    ASSERT_TRUE(b.FillTile(&faint, Square(4, 4, 20, 20), 1, 100));
    EXPECT_EQ(faint.GetPixel(10, 10), 0);

    // 32-bit tiles and plain images, general and plain workers.
    for (bool antialias : {false, true}) {
        Tile32 layer(32, 32);
        CImage32 plain(32, 32);
        std::fill_n(reinterpret_cast<uint32_t*>(plain.pixels), 32 * 32, 0u);
        // The flag picks the worker: false takes the plain path and true the general one. Both
        // must store the opaque colour unchanged, in tiles and in a plain image alike.
        CPolygonFiller p(antialias);
        ASSERT_TRUE(p.FillTile(&layer, Square(4, 4, 20, 20), 0xFF204080u, 255));
        ASSERT_TRUE(p.FillImage(&plain, Square(4, 4, 20, 20), 0xFF204080u, 255));
        EXPECT_EQ(layer.GetPixel(10, 10), 0xFF204080u);
        EXPECT_EQ(*plain.PixelPtr(10, 10), 0xFF204080u);
        EXPECT_EQ(layer.GetPixel(25, 10), 0u);
        EXPECT_EQ(*plain.PixelPtr(25, 10), 0u);
    }
}

TEST(PolygonPipelineTest, SixtyFourBitTargetUsesSixteenBitCoverage) {
    const uint64_t colour = 0xFFFF800040002000ull;
    for (bool antialias : {false, true}) {
        Tile64 t(32, 32);
        CPolygonFiller f(antialias);
        // For this target the colour is passed by address and the opacity runs to 65535. Full
        // coverage must reproduce all four 16-bit channels exactly; an opacity on the 0..255 scale
        // would be almost transparent here.
        ASSERT_TRUE(f.FillTile(&t, Square(4, 4, 20, 20), &colour, 65535));
        EXPECT_EQ(t.GetPixel(10, 10), colour);
        EXPECT_EQ(t.GetPixel(25, 10), 0u);
        // A null colour is refused with false.
        EXPECT_FALSE(f.FillTile(&t, Square(4, 4, 20, 20), nullptr, 65535));
    }
    // Threshold on the 16-bit scale: half opacity or more paints fully.
    Tile64 t(32, 32);
    CPolygonFiller f(true);
    f.threshold = true;
    // 40000 and the 30000 used below lie on either side of half of 65535, about 32768, so the
    // first paints the full colour and the second nothing.
    ASSERT_TRUE(f.FillTile(&t, Square(4, 4, 20, 20), &colour, 40000));
    EXPECT_EQ(t.GetPixel(10, 10), colour);
    Tile64 u(32, 32);
    ASSERT_TRUE(f.FillTile(&u, Square(4, 4, 20, 20), &colour, 30000));
    EXPECT_EQ(u.GetPixel(10, 10), 0u);
}

}  // namespace polygon_test

namespace polygon_test {

// Offsets near the int limits: the sum with a pixel position would overflow an int.
const int kFarOffsets[] = {std::numeric_limits<int>::max(), std::numeric_limits<int>::max() - 20,
                           std::numeric_limits<int>::min(), std::numeric_limits<int>::min() + 7};

TEST(PolygonPipelineTest, MaskOffsetsNearTheIntLimitsReadOutside) {
    Tile8 mask(32, 32);
    mask.FillRect(0, 0, 32, 32, 128);
    // With an offset of INT_MAX - 20, pixel 21 is the first whose sum leaves the int range, so the
    // position has to be formed in a wider type. Every true sum lies far outside the 32 x 32 mask,
    // and outside means no paint.
    for (int offset : kFarOffsets) {
        for (bool vertical : {false, true}) {
            Tile8 t(64, 32);
            CPolygonFiller f(true);
            f.mask = &mask;
            (vertical ? f.maskOffsetY : f.maskOffsetX) = offset;
            ASSERT_TRUE(f.FillTile(&t, Square(0, 4, 64, 20), 255, 255));
            EXPECT_EQ(CountSet(t), 0) << offset << (vertical ? " vertical" : " horizontal");
        }
    }
    // The mask's first column, exactly: pixel 10 reads mask pixel 0, pixel 9 lies before it.
    Tile8 t(64, 32);
    CPolygonFiller f(true);
    f.mask = &mask;
    // A small negative offset checks that both ends of the mask are exact: image columns 10..41
    // map to mask columns 0..31.
    f.maskOffsetX = -10;
    ASSERT_TRUE(f.FillTile(&t, Square(0, 4, 64, 20), 255, 255));
    EXPECT_EQ(t.GetPixel(9, 10), 0);
    EXPECT_EQ(t.GetPixel(10, 10), 128);
    EXPECT_EQ(t.GetPixel(41, 10), 128);  // mask pixel 31, the last
    EXPECT_EQ(t.GetPixel(42, 10), 0);
}

TEST(PolygonPipelineTest, TextureOffsetsNearTheIntLimitsWrap) {
    CImage8 tex(3, 2);
    // Six different values, 40 to 240, so that reading a wrong column or row changes the result.
    for (int i = 0; i < 6; ++i) tex.pixels[i] = uint8_t(40 * (i + 1));  // rows are 3 bytes
    auto texel = [&](int64_t x, int64_t y) {
        // The remainder of a negative number is negative in C++, so the size is added and the
        // remainder taken again. For INT_MIN + 10 the remainder by 3 is -1, which becomes column
        // 2. The 64-bit arguments keep the sum itself from overflowing.
        const int64_t tx = ((x % 3) + 3) % 3, ty = ((y % 2) + 2) % 2;
        return int(tex.pixels[ty * tex.bytesPerRow + tx]);
    };
    for (int offset : kFarOffsets) {
        Tile8 t(32, 32);
        CPolygonFiller f(true);
        f.texture = &tex;
        f.textureMode = 2;  // multiply: full coverage reads the texel itself
        f.textureOffsetX = offset;
        // A vertical offset different from the horizontal one reveals swapped axes.
        f.textureOffsetY = offset / 3;
        ASSERT_TRUE(f.FillTile(&t, Square(4, 4, 20, 20), 255, 255));
        // Three neighbouring pixels read each of the three texture columns once, wherever the
        // offset starts the pattern.
        for (int x = 10; x < 13; ++x)
            EXPECT_EQ(t.GetPixel(x, 10), texel(int64_t(x) + offset, 10 + int64_t(offset / 3)))
                << offset << " at " << x;
    }
}

TEST(PolygonFillerTest, EmptyTargetsReportNothingPainted) {
    for (bool aa : {false, true}) {
        Tile8 wide(300, 0), tall(0, 300);
        CPolygonFiller f(aa);
        // The square would cover an image of either size, so the failure comes from the zero
        // height or width and not from a polygon that misses the target.
        EXPECT_FALSE(f.FillTile(&wide, Square(-10, -10, 400, 400), 255, 255));
        EXPECT_FALSE(f.FillTile(&tall, Square(-10, -10, 400, 400), 255, 255));
        EXPECT_EQ(wide.CountAllocatedTiles() + tall.CountAllocatedTiles(), 0);
    }
}

}  // namespace polygon_test
