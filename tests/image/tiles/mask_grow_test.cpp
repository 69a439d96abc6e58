// Growing and shrinking tiled masks: shapes of the square, cross and disc forms, grey values, the
// image edges, distances on tile boundaries against a plain reference, the 1-bit forms and the
// gap finder, and failures (bad distances, memory, a stop request) that leave the mask as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/system/alloc_fault.h"
#include "base/system/clock.h"
#include "base/system/parallel.h"
#include "image/plain/image.h"
#include "image/tiles/mask_grow.h"
#include "image/tiles/tile_image.h"
#include "tests/image/tiles/mask_reference.h"

namespace neet {
namespace mask_grow_test {

using mask_reference::Cross;
using mask_reference::DiscRows;
using mask_reference::ExpectSame;
using mask_reference::Square;
using mask_reference::ToPlain;
using mask_reference::TPlain;
using mask_reference::Window;

// A mask over several tiles with uniform full tiles, blobs, grey values and lone pixels that
// cross tile edges, with partial tiles at the right and bottom.
void FillRandom(CImageTile8& m, int w, int h, unsigned seed) {
    // A failed ASSERT in a helper returns from the helper only; the calling test would go on.
    ASSERT_TRUE(m.Resize(w, h));
    std::mt19937 rng(seed);
    // This fills columns and rows 128 to 255 with one value. The first rectangle below crosses the
    // tile edge at x = 128 (columns 100 to 159), the second the one at x = 256 (250 to 289), where
    // it also lowers six columns of the full tile to 180.
    m.SetTileValue(1, 1, 255);
    m.FillRect(100, 20, 60, 30, 255);
    m.FillRect(250, 140, 40, 90, 180);
    for (int i = 0; i < 60; ++i) {
        const int x = int(rng() % unsigned(w)), y = int(rng() % unsigned(h));
        // The value runs from 1 to 255, so a drawn pixel is never 0.
        m.SetPixel(x, y, uint8_t(1 + rng() % 255));
    }
    // The coordinates stay within tile (1, 1) and the values within 0 to 199, so the full tile
    // gets darker spots for a shrink to spread.
    for (int i = 0; i < 25; ++i) {  // holes in the full parts
        const int x = 128 + int(rng() % 128u), y = 128 + int(rng() % 128u);
        m.SetPixel(x, y, uint8_t(rng() % 200));
    }
}

// Pixels with a non-zero value, as (x, y) bounds.
TRect Bounds(const CImageTile8& m) {
    return m.GetContentBounds();
}

TEST(MaskGrowTest, SinglePixelShapes) {
    CImageTile8 square(40, 40), cross(40, 40), disc(40, 40);
    for (auto* m : {&square, &cross, &disc}) m->SetPixel(10, 10, 255);
    ASSERT_TRUE(Grow(square, 3));
    ASSERT_TRUE(GrowCross(cross, 3));
    ASSERT_TRUE(GrowRound(disc, 3));
    // Each entry is the square root of 9 - dy * dy rounded down: dy = 1 gives 2.83 and so 2, dy =
    // 2 gives 2.24 and so 2.
    const int half[] = {0, 2, 2, 3, 2, 2, 0};  // disc rows dy = -3 .. 3
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const int dx = std::abs(x - 10), dy = std::abs(y - 10);
            const bool inSquare = dx <= 3 && dy <= 3;
            const bool inCross = (dx == 0 && dy <= 3) || (dy == 0 && dx <= 3);
            // The test of dy has to come first: it keeps the index within 0 to 6, and other rows
            // would read outside the array.
            const bool inDisc = dy <= 3 && dx <= half[y - 10 + 3];
            ASSERT_EQ(square.GetPixel(x, y), inSquare ? 255 : 0) << x << ", " << y;
            ASSERT_EQ(cross.GetPixel(x, y), inCross ? 255 : 0) << x << ", " << y;
            ASSERT_EQ(disc.GetPixel(x, y), inDisc ? 255 : 0) << x << ", " << y;
        }
}

TEST(MaskGrowTest, GrowClipsAtTheImageEdge) {
    CImageTile8 m(20, 10);
    m.SetPixel(0, 9, 255);
    ASSERT_TRUE(Grow(m, 2));
    // The square around (0, 9) spans columns -2 to 2 and rows 7 to 11; inside the image columns 0
    // to 2 and rows 7 to 9 remain.
    EXPECT_EQ(Bounds(m), TRect(0, 7, 3, 3));
}

TEST(MaskGrowTest, RoundShapesOfASquare) {
    // A fully selected 10 x 10 square at (5..14, 5..14) and the disc of radius 2.
    CImageTile8 grown(30, 30), shrunk(30, 30);
    grown.FillRect(5, 5, 10, 10, 255);
    shrunk.FillRect(5, 5, 10, 10, 255);
    ASSERT_TRUE(GrowRound(grown, 2));
    ASSERT_TRUE(ShrinkRound(shrunk, 2, 1));
    EXPECT_EQ(Bounds(grown), TRect(3, 3, 14, 14));
    // These lie outside the rounded corners: (3, 3) is 2 and 2 away from the square's corner (5,
    // 5), 4 + 4 = 8 against a limit of 2 * 2 = 4, and (4, 3) gives 1 + 4 = 5.
    for (const auto& p : {std::make_pair(3, 3), {4, 3}, {3, 4}, {16, 16}, {15, 16}, {16, 15}})
        EXPECT_EQ(grown.GetPixel(p.first, p.second), 0) << p.first << ", " << p.second;
    // These are inside: (4, 4) gives 1 + 1 = 2, and (5, 3) gives exactly 4, so a pixel on the rim
    // counts.
    for (const auto& p : {std::make_pair(4, 4), {5, 3}, {3, 5}, {15, 15}, {14, 16}})
        EXPECT_EQ(grown.GetPixel(p.first, p.second), 255) << p.first << ", " << p.second;
    // Shrinking leaves the corners sharp. The disc around (7, 7) reaches just to column 5 and row
    // 5, which are still selected, so 7 to 12 remains both ways.
    EXPECT_EQ(Bounds(shrunk), TRect(7, 7, 6, 6));
    EXPECT_EQ(shrunk.GetPixel(7, 7), 255);
}

TEST(MaskGrowTest, GreyValuesTakeTheWindowExtreme) {
    CImageTile8 g(10, 3), s(10, 3);
    g.SetPixel(4, 1, 100);
    g.SetPixel(5, 1, 200);
    ASSERT_TRUE(Grow(g, 1));
    // Only the pixel with 100 is within one step of (3, 0); the one with 200 is two columns away.
    EXPECT_EQ(g.GetPixel(3, 0), 100);
    EXPECT_EQ(g.GetPixel(4, 0), 200);  // both squares: the larger
    EXPECT_EQ(g.GetPixel(6, 2), 200);
    EXPECT_EQ(g.GetPixel(7, 1), 0);

    s.FillRect(0, 0, 10, 3, 200);
    s.SetPixel(5, 1, 50);
    ASSERT_TRUE(ShrinkMaskTiles(s, 1));
    // The 50 spreads over columns 4 to 6, since a shrink takes the smallest value in the window;
    // column 7 is out of its reach.
    EXPECT_EQ(s.GetPixel(4, 1), 50);
    EXPECT_EQ(s.GetPixel(6, 0), 50);
    EXPECT_EQ(s.GetPixel(7, 1), 200);
}

TEST(MaskGrowTest, ShrinkAtTheImageEdges) {
    // A single 0 in a full mask: a 3 x 3 hole; ShrinkMask also opens a frame along every edge.
    for (const bool tiles : {true, false}) {
        CImageTile8 m(300, 200);
        m.Clear(255);
        m.SetPixel(150, 100, 0);
        // The two forms differ in what they take for pixels beyond the image: 0 for ShrinkMask,
        // which eats in from the edges, and 255 for ShrinkMaskTiles, which does not.
        ASSERT_TRUE(tiles ? ShrinkMaskTiles(m, 1) : ShrinkMask(m, 1));
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x) {
                const bool hole = std::abs(x - 150) <= 1 && std::abs(y - 100) <= 1;
                const bool edge = x == 0 || y == 0 || x == 299 || y == 199;
                // The conditional binds last, so the whole condition, hole or edge, chooses the 0.
                ASSERT_EQ(m.GetPixel(x, y), hole || (!tiles && edge) ? 0 : 255)
                    << tiles << " " << x << ", " << y;
            }
    }
}

TEST(MaskGrowTest, FullMaskShrinksFromTheEdgesExactly) {
    // 255 stays exactly n pixels away from each edge and no closer.
    for (const int n : {1, 5, 127, 128, 129}) {
        CImageTile8 full(700, 600), kept(700, 600);
        full.Clear(255);
        kept.Clear(255);
        ASSERT_TRUE(ShrinkMask(full, n));
        ASSERT_TRUE(ShrinkMaskTiles(kept, n));
        // For n = 129 the remaining area is 700 - 258 = 442 by 600 - 258 = 342 pixels, starting at
        // (129, 129).
        EXPECT_EQ(Bounds(full), TRect(n, n, 700 - 2 * n, 600 - 2 * n)) << n;
        EXPECT_EQ(full.GetPixel(n - 1, 300), 0) << n;
        EXPECT_EQ(full.GetPixel(n, 300), 255) << n;
        // Column 699 - n has exactly n columns to its right, so its window just fits; column 700 -
        // n has one fewer and meets the 0 outside.
        EXPECT_EQ(full.GetPixel(699 - n, 300), 255) << n;
        EXPECT_EQ(full.GetPixel(700 - n, 300), 0) << n;
        EXPECT_EQ(full.GetPixel(350, 599 - n), 255) << n;
        EXPECT_EQ(full.GetPixel(350, 600 - n), 0) << n;
        EXPECT_EQ(Bounds(kept), TRect(0, 0, 700, 600)) << n;
        // A mask that stays uniformly full must not gain blocks, whatever the distance.
        EXPECT_EQ(kept.CountAllocatedTiles(), 0) << n;
    }
}

TEST(MaskGrowTest, GrowOnTileBoundaries) {
    // A pixel in the middle tile grows to exactly the (2n + 1) square, across tile edges.
    for (const int n : {127, 128, 129, 130}) {
        CImageTile8 m(640, 640);
        m.SetPixel(300, 310, 255);
        ASSERT_TRUE(Grow(m, n));
        // For n = 130 this is columns 170 to 430, which start in tile column 1, cross all of
        // column 2 and end in column 3.
        EXPECT_EQ(Bounds(m), TRect(300 - n, 310 - n, 2 * n + 1, 2 * n + 1)) << n;
        EXPECT_EQ(m.GetPixel(300 + n, 310 - n), 255) << n;
        EXPECT_EQ(m.GetPixel(301 + n, 310), 0) << n;
    }
}

TEST(MaskGrowTest, SquareFormsMatchTheReference) {
    CImageTile8 source;
    FillRandom(source, 300, 260, 7);
    const TPlain plain = ToPlain(source);
    // The distances sit around half a tile and a whole tile. 299 is the width less one, so a
    // window centred on the first column just reaches the last.
    for (const int n : {1, 2, 63, 64, 127, 128, 129, 299}) {
        // The operations work in place, so each needs its own copy; the plain copy stays as the
        // input of the reference.
        CImageTile8 g, s, t;
        ASSERT_TRUE(g.CopyFrom(source));
        ASSERT_TRUE(s.CopyFrom(source));
        ASSERT_TRUE(t.CopyFrom(source));
        ASSERT_TRUE(Grow(g, n));
        ASSERT_TRUE(ShrinkMask(s, n));
        ASSERT_TRUE(ShrinkMaskTiles(t, n));
        const std::string at = " n=" + std::to_string(n);
        // The flag picks the largest value for a grow and the smallest for a shrink. The last
        // argument is the value taken beyond the image, which is the one difference between the
        // two shrinks below.
        ExpectSame(ToPlain(g), Square(plain, n, true, 0), "grow" + at);
        ExpectSame(ToPlain(s), Square(plain, n, false, 0), "shrink" + at);
        ExpectSame(ToPlain(t), Square(plain, n, false, 255), "shrink tiles" + at);
    }
}

TEST(MaskGrowTest, CrossAndDiscFormsMatchTheReference) {
    CImageTile8 source;
    FillRandom(source, 300, 270, 11);
    const TPlain plain = ToPlain(source);
    for (const int n : {1, 2, 3, 7, 12}) {
        CImageTile8 c, d, e, f;
        ASSERT_TRUE(c.CopyFrom(source));
        ASSERT_TRUE(d.CopyFrom(source));
        ASSERT_TRUE(e.CopyFrom(source));
        ASSERT_TRUE(f.CopyFrom(source));
        ASSERT_TRUE(GrowCross(c, n));
        ASSERT_TRUE(GrowRound(d, n));
        ASSERT_TRUE(ShrinkRound(e, n, 1));
        ASSERT_TRUE(ShrinkRound(f, n, 2));
        const std::string at = " n=" + std::to_string(n);
        ExpectSame(ToPlain(c), Cross(plain, n), "cross" + at);
        ExpectSame(ToPlain(d), Window(plain, DiscRows(n), true, 0), "grow round" + at);
        const TPlain disc = Window(plain, DiscRows(n), false, 0);
        ExpectSame(ToPlain(e), disc, "shrink round" + at);
        // Mode 2 keeps what the edge-blind square shrink keeps full.
        TPlain keep = Square(plain, n, false, 255);
        // In a full mask the corner pixel shows the difference: its disc meets the 0 outside and
        // gives 0, but the square form takes 255 outside and keeps 255, so mode 2 keeps 255. Where
        // the square form gives less than 255, the disc's value is used.
        for (size_t i = 0; i < keep.v.size(); ++i) keep.v[i] = keep.v[i] == 255 ? 255 : disc.v[i];
        ExpectSame(ToPlain(f), keep, "shrink round tiles" + at);
    }
}

TEST(MaskGrowTest, DiscFormsAtTheirWholeImageShortcuts) {
    // Small even and odd sizes with distances on each side of where every disc reaches outside
    // the image ((side + 1) / 2 of the shorter side) and where one disc holds the whole image.
    for (const auto& size : {std::make_pair(6, 5), std::make_pair(7, 8), std::make_pair(9, 4)}) {
        const int w = size.first, h = size.second;
        CImageTile8 source(w, h);
        std::mt19937 rng(unsigned(w * 31 + h));
        // About one pixel in three gets a random value and the others are full, so small discs
        // often find nothing but 255.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                source.SetPixel(x, y, uint8_t(rng() % 3 == 0 ? rng() % 256 : 255));
        const TPlain plain = ToPlain(source);
        // For 6 by 5 this is min(3, 3) = 3: even the middle row 2 is only three steps from row -1.
        const int allOut = std::min((w + 1) / 2, (h + 1) / 2);
        // The image's diagonal rounded up: 6 by 5 gives the root of 25 + 16, about 6.4, so 7 is
        // the first distance at which a disc on one corner holds the opposite one.
        const int whole = int(std::ceil(std::hypot(w - 1, h - 1)));
        for (const int n : {allOut - 1, allOut, allOut + 1, whole - 1, whole}) {
            // A distance of 0 would come from a side of 1 or 2 pixels; the smallest one here is 2
            // - 1 = 1, for 9 by 4.
            if (n <= 0) continue;
            CImageTile8 d, e, f;
            ASSERT_TRUE(d.CopyFrom(source));
            ASSERT_TRUE(e.CopyFrom(source));
            ASSERT_TRUE(f.CopyFrom(source));
            ASSERT_TRUE(GrowRound(d, n));
            ASSERT_TRUE(ShrinkRound(e, n, 1));
            ASSERT_TRUE(ShrinkRound(f, n, 2));
            const std::string at =
                " " + std::to_string(w) + "x" + std::to_string(h) + " n=" + std::to_string(n);
            ExpectSame(ToPlain(d), Window(plain, DiscRows(n), true, 0), "grow round" + at);
            const TPlain disc = Window(plain, DiscRows(n), false, 0);
            ExpectSame(ToPlain(e), disc, "shrink round" + at);
            TPlain keep = Square(plain, n, false, 255);
            for (size_t i = 0; i < keep.v.size(); ++i)
                keep.v[i] = keep.v[i] == 255 ? 255 : disc.v[i];
            ExpectSame(ToPlain(f), keep, "shrink round tiles" + at);
        }
    }
}

TEST(MaskGrowTest, DistancesPastTheImage) {
    // Every window holds the whole image: one value everywhere.
    CImageTile8 grow(200, 150), round(200, 150), shrink(200, 150), shrinkRound(200, 150);
    grow.SetPixel(3, 4, 77);
    round.SetPixel(199, 0, 90);
    shrink.Clear(255);
    shrinkRound.Clear(255);
    // INT_MAX can be neither doubled nor added to a positive coordinate within an int, so this
    // also tests the range handling of the window.
    ASSERT_TRUE(Grow(grow, INT_MAX));
    ASSERT_TRUE(GrowRound(round, INT_MAX));
    ASSERT_TRUE(ShrinkMask(shrink, INT_MAX));
    ASSERT_TRUE(ShrinkRound(shrinkRound, INT_MAX, 1));
    // The one pixel that is not 0 lies in every window, so its value is the maximum everywhere.
    EXPECT_EQ(grow.GetPixel(199, 149), 77);
    EXPECT_EQ(grow.GetContentBounds(), TRect(0, 0, 200, 150));
    EXPECT_EQ(round.GetPixel(0, 149), 90);
    EXPECT_EQ(round.GetContentBounds(), TRect(0, 0, 200, 150));
    // Every window also reaches beyond the image, where the value is 0, so nothing is left even of
    // a full mask.
    EXPECT_TRUE(shrink.GetContentBounds().IsEmpty());
    EXPECT_TRUE(shrinkRound.GetContentBounds().IsEmpty());

    // The disc reaches the far corner exactly at n * n = 199 * 199 + 149 * 149 (n = 248.6).
    for (const int n : {248, 249}) {
        CImageTile8 m(200, 150);
        m.SetPixel(0, 0, 255);
        ASSERT_TRUE(GrowRound(m, n));
        // The far corner needs 39601 + 22201 = 61802; 248 * 248 is 61504 and falls short, 249 *
        // 249 is 62001 and reaches it.
        EXPECT_EQ(m.GetPixel(199, 149), n == 249 ? 255 : 0) << n;
    }
}

TEST(MaskGrowTest, NoDistanceChangesNothing) {
    CImageTile8 m;
    FillRandom(m, 300, 200, 3);
    const TPlain before = ToPlain(m);
    // The change counter shows more than the pixels do: a tile rewritten with the same values
    // would pass the pixel comparison but raise the counter.
    const uint64_t counter = m.MaxCounter();
    using Op = std::function<bool(CImageTile8&, int)>;
    const std::vector<std::pair<std::string, Op>> ops = {
        {"grow", [](CImageTile8& x, int n) { return Grow(x, n); }},
        {"cross", [](CImageTile8& x, int n) { return GrowCross(x, n); }},
        {"round", [](CImageTile8& x, int n) { return GrowRound(x, n); }},
        {"shrink", [](CImageTile8& x, int n) { return ShrinkMask(x, n); }},
        {"tiles", [](CImageTile8& x, int n) { return ShrinkMaskTiles(x, n); }},
        {"shrink round", [](CImageTile8& x, int n) { return ShrinkRound(x, n, 1); }},
    };
    // The operations share one mask without fresh copies, since none of them may change it.
    // INT_MIN is in the list because it has no positive counterpart in an int.
    for (const auto& op : ops)
        for (const int n : {0, -1, -130, INT_MIN}) {
            EXPECT_TRUE(op.second(m, n)) << op.first << " " << n;
            ExpectSame(ToPlain(m), before, op.first + " " + std::to_string(n));
            EXPECT_EQ(m.MaxCounter(), counter) << op.first << " " << n;
        }
}

TEST(MaskGrowTest, BadModesAndEmptyImages) {
    CImageTile8 m(50, 50);
    m.SetPixel(5, 5, 255);
    // Modes 1 and 2 are the valid ones; their neighbours on both sides are refused and the mask is
    // kept.
    EXPECT_FALSE(ShrinkRound(m, 2, 0));
    EXPECT_FALSE(ShrinkRound(m, 2, 3));
    EXPECT_EQ(m.GetPixel(5, 5), 255);
    CImageTile8 empty;
    // An image without pixels counts as success, not as an error.
    EXPECT_TRUE(Grow(empty, 5));
    EXPECT_TRUE(GrowRound(empty, 5));
    EXPECT_TRUE(ShrinkRound(empty, 5, 1));
    EXPECT_EQ(empty.width, 0);
    // An empty mask stays empty and allocates nothing.
    CImageTile8 blank(500, 400);
    ASSERT_TRUE(Grow(blank, 40));
    ASSERT_TRUE(GrowRound(blank, 40));
    ASSERT_TRUE(ShrinkMask(blank, 40));
    EXPECT_EQ(blank.CountAllocatedTiles(), 0);
    EXPECT_FALSE(blank.HasContent());
}

TEST(MaskGrowTest, OnlyChangedTilesAreCountedAndFullAreasStayUniform) {
    CImageTile8 m(1024, 1024);
    m.FillRect(0, 0, 1024, 512, 255);  // uniform tiles
    // After this the full tiles hold no blocks, so the single block counted below is the one of
    // the lone pixel.
    m.Optimize();
    m.SetPixel(600, 900, 255);
    // The counters are read after the setup, whose own writes would otherwise count as changes.
    // The pixel (600, 900) is in tile (4, 7), and its grown square, rows 897 to 903, stays inside
    // that tile, whose first row is 896.
    const uint64_t far = m.GetCounter(0, 7);
    const uint64_t near = m.GetCounter(4, 7);
    ASSERT_EQ(m.CountAllocatedTiles(), 1);
    ASSERT_TRUE(Grow(m, 3));
    EXPECT_EQ(m.GetCounter(0, 7), far);
    EXPECT_GT(m.GetCounter(4, 7), near);
    // The full band grew by 3 rows into row band 4; its inner tiles stayed without blocks.
    EXPECT_EQ(m.GetPixel(10, 514), 255);
    EXPECT_EQ(m.GetPixel(10, 515), 0);
    EXPECT_FALSE(m.IsTileAllocated(3, 1));
    EXPECT_EQ(m.CountAllocatedTiles(), 9);  // band 4 (8 tiles) and the pixel's tile
}

TEST(MaskGrowTest, ParallelEqualsSerial) {
    CImageTile8 source;
    FillRandom(source, 800, 600, 5);
    for (const int n : {3, 129, 600}) {
        CImageTile8 a[4], b[4];
        for (int k = 0; k < 4; ++k) ASSERT_TRUE(a[k].CopyFrom(source));
        auto run = [&](CImageTile8* m) {
            ASSERT_TRUE(Grow(m[0], n));
            ASSERT_TRUE(ShrinkMask(m[1], n));
            // The round forms run with at most 20, so the distances 129 and 600 test only the
            // square forms.
            ASSERT_TRUE(GrowRound(m[2], std::min(n, 20)));
            ASSERT_TRUE(ShrinkRound(m[3], std::min(n, 20), 1));
        };
        SetMultiThreaded(false);
        run(a);
        SetMultiThreaded(true);
        for (int threads : {2, 8}) {
            SetThreadCount(threads);
            // The previous run changed these masks in place, so they are copied afresh for each
            // thread count.
            for (int k = 0; k < 4; ++k) ASSERT_TRUE(b[k].CopyFrom(source));
            run(b);
            for (int k = 0; k < 4; ++k)
                ExpectSame(ToPlain(a[k]), ToPlain(b[k]),
                           std::to_string(k) + " n=" + std::to_string(n) + ", " +
                               std::to_string(threads) + " threads");
        }
        // The thread count outlives the loop body, so the fixed number is taken back before the
        // next distance.
        SetThreadCount(0);
    }
}

TEST(MaskGrowTest, DilationPasses) {
    CImageTile8 source(300, 200), rows, columns;
    source.SetPixel(130, 100, 200);
    columns.Resize(10, 10);
    columns.SetPixel(1, 1, 9);  // replaced: resized and cleared first
    ASSERT_TRUE(DilateRows(source, rows, 5));
    ASSERT_TRUE(DilateColumns(source, columns, 5));
    // Each pass spreads along one axis: 130 - 5 to 130 + 5 gives 11 columns on the one row, and
    // the column pass gives 11 rows on the one column.
    EXPECT_EQ(Bounds(rows), TRect(125, 100, 11, 1));
    EXPECT_EQ(Bounds(columns), TRect(130, 95, 1, 11));
    EXPECT_EQ(rows.GetPixel(125, 100), 200);
    // An output that is also the input is refused.
    EXPECT_FALSE(DilateRows(source, source, 5));
}

TEST(MaskGrowTest, SlidingExtremeFollowsItsWindow) {
    std::mt19937 rng(1);
    for (const bool isMax : {true, false})
        for (const int size : {1, 2, 5, 17}) {
            CSlidingExtreme w;
            ASSERT_TRUE(w.Init(size, isMax));
            // As many zeros as the window is wide, matching the zeros loaded below, so the
            // expected extreme is right from the first push, before the window is full of new
            // values.
            std::vector<int> seen(size_t(size), 0);
            CImageTile8 zero(4, 4);
            w.Load(zero, -100, 0);  // outside: zeros
            for (int i = 0; i < 300; ++i) {
                // Runs and ties as well as noise.
                const int v = i % 50 < 20 ? 7 : int(rng() % 256u);
                w.Push(v);
                seen.push_back(v);
                // The last size values, the newest included, are what the window must hold now.
                const auto first = seen.end() - size;
                const int want = isMax ? *std::max_element(first, seen.end())
                                       : *std::min_element(first, seen.end());
                ASSERT_EQ(w.Extreme(), want) << isMax << " size " << size << " step " << i;
            }
        }
    CSlidingExtreme bad;
    EXPECT_FALSE(bad.Init(0, true));
}

TEST(MaskGrowTest, GrowRoundOfAPlainImage) {
    CImage8 image(20, 20);
    // Uses the row size in bytes, so padding at the end of a row is cleared too.
    std::fill_n(image.pixels, size_t(image.bytesPerRow) * 20, 0);
    *image.PixelPtr(10, 10) = 255;
    ASSERT_TRUE(GrowRoundImage8(image, 3));
    EXPECT_EQ(*image.PixelPtr(13, 10), 255);
    // (12, 12) gives 4 + 4 = 8, within 3 * 3 = 9, while (13, 11) gives 9 + 1 = 10 and stays out.
    EXPECT_EQ(*image.PixelPtr(12, 12), 255);
    EXPECT_EQ(*image.PixelPtr(13, 11), 0);
    EXPECT_EQ(*image.PixelPtr(13, 13), 0);
    EXPECT_TRUE(GrowRoundImage8(image, 0));
}

// --- 1-bit masks ---------------------------------------------------------------------------------

TEST(MaskGrowTest, OneBitGrowAndShrink) {
    CImageTile1 m(300, 200);
    // The grown square covers columns 127 to 131 and so crosses the tile edge at 128.
    m.SetPixel(129, 5, 1);
    ASSERT_TRUE(Grow(m, 2));
    for (int y = 0; y < 10; ++y)
        for (int x = 120; x < 140; ++x)
            ASSERT_EQ(m.GetPixel(x, y), (std::abs(x - 129) <= 2 && std::abs(y - 5) <= 2) ? 1 : 0)
                << x << ", " << y;
    // The 1-bit shrink never lowers from outside: a full mask stays full.
    CImageTile1 full(300, 200);
    full.Clear(1);
    full.SetPixel(10, 190, 0);
    ASSERT_TRUE(Shrink(full, 3));
    EXPECT_EQ(full.GetPixel(0, 0), 1);
    EXPECT_EQ(full.GetPixel(299, 199), 1);
    // The 0 at (10, 190) spreads three pixels each way, to columns 7 to 13 and rows 187 to 193;
    // the pixels one step further are still 1.
    EXPECT_EQ(full.GetPixel(13, 187), 0);
    EXPECT_EQ(full.GetPixel(14, 187), 1);
    EXPECT_EQ(full.GetPixel(10, 193), 0);
    EXPECT_EQ(full.GetPixel(10, 194), 1);
}

TEST(MaskGrowTest, OneBitMatchesTheReference) {
    CImageTile8 wide;
    FillRandom(wide, 330, 290, 9);
    CImageTile1 bits(330, 290);
    // The threshold turns the grey mask into bits: the area of 180 becomes 1, values up to 150
    // become 0.
    for (int y = 0; y < 290; ++y)
        for (int x = 0; x < 330; ++x) bits.SetPixel(x, y, wide.GetPixel(x, y) > 150 ? 1 : 0);
    const TPlain plain = ToPlain(bits);
    for (const int n : {1, 127, 128, 129}) {
        CImageTile1 g, s;
        ASSERT_TRUE(g.CopyFrom(bits));
        ASSERT_TRUE(s.CopyFrom(bits));
        ASSERT_TRUE(Grow(g, n));
        ASSERT_TRUE(Shrink(s, n));
        TPlain wantGrow = Square(plain, n, true, 0);
        // The shrink reference is given 255 as the value outside, so the bits are scaled to 0 and
        // 255 for it and divided back afterwards.
        TPlain p255 = plain;
        for (int& v : p255.v) v *= 255;
        TPlain wantShrink = Square(p255, n, false, 255);
        for (int& v : wantShrink.v) v /= 255;
        ExpectSame(ToPlain(g), wantGrow, "1-bit grow " + std::to_string(n));
        ExpectSame(ToPlain(s), wantShrink, "1-bit shrink " + std::to_string(n));
    }
}

TEST(MaskGrowTest, GapsUpToTwiceTheDistanceAreFound) {
    // Two long bars w apart: closing by n fills the gap when w <= 2n.
    const int n = 3;
    // The bars end at row 140 and start again at row 141 + w. With w = 6, growing by 3 from both
    // sides covers rows 141 to 143 and 144 to 146, so the gap closes. With w = 7 row 144 stays
    // open, and the shrink that follows clears the other rows again.
    for (const int w : {2 * n, 2 * n + 1}) {
        CImageTile1 source(400, 300), gaps;
        for (int x = 50; x < 350; ++x)
            for (int k = 0; k < 4; ++k) {
                source.SetPixel(x, 140 - k, 1);
                source.SetPixel(x, 141 + w + k, 1);
            }
        ASSERT_TRUE(FindGaps(source, gaps, n));
        ASSERT_EQ(gaps.width, 400);
        int between = 0;
        // Column 200 is far from the bars' ends at 50 and 349, so only the distance between the
        // bars matters here.
        for (int y = 141; y < 141 + w; ++y) between += gaps.GetPixel(200, y);
        EXPECT_EQ(between, w == 2 * n ? w : 0) << w;
        EXPECT_EQ(gaps.GetPixel(200, 140), 0);  // source pixels are not gaps
        EXPECT_EQ(gaps.GetPixel(20, 150), 0);
    }
    CImageTile1 source(100, 100), gaps(5, 5);
    source.SetPixel(10, 10, 1);
    gaps.SetPixel(1, 1, 1);
    ASSERT_TRUE(FindGaps(source, gaps, 0));
    // Distance 0 finds nothing, but the old result must still go: it takes the source's size and
    // is emptied.
    EXPECT_EQ(gaps.width, 100);
    EXPECT_FALSE(gaps.HasContent());
    EXPECT_FALSE(FindGaps(source, source, 2));
}

// --- Failures ------------------------------------------------------------------------------------

TEST(MaskGrowTest, EveryAllocationFailureLeavesTheMaskAsItWas) {
    // On one thread the allocations come in the same order each time, so the n-th one is the same
    // step in every run.
    SetMultiThreaded(false);
    CImageTile8 source;
    FillRandom(source, 300, 280, 21);
    using Op = std::function<bool(CImageTile8&)>;
    const std::vector<std::pair<std::string, Op>> ops = {
        {"grow", [](CImageTile8& x) { return Grow(x, 40); }},
        {"cross", [](CImageTile8& x) { return GrowCross(x, 40); }},
        {"round", [](CImageTile8& x) { return GrowRound(x, 6); }},
        {"shrink", [](CImageTile8& x) { return ShrinkMask(x, 130); }},
        {"shrink round", [](CImageTile8& x) { return ShrinkRound(x, 6, 1); }},
    };
    const TPlain before = ToPlain(source);
    for (const auto& op : ops) {
        int failures = 0;
        // Lets the first allocation fail, then the second, and so on. Once the operation passes
        // fewer than n allocation points nothing has failed, so it must succeed, and the loop
        // ends.
        for (int64_t n = 1;; ++n) {
            CImageTile8 m;
            ASSERT_TRUE(m.CopyFrom(source));
            // Armed only after the copy, so that the failure hits the operation and not the
            // preparation; it is disarmed before the comparison, which allocates too.
            ArmAllocationFailure(n);
            const bool ok = op.second(m);
            const int64_t passed = AllocationPointsPassed();
            DisarmAllocationFailure();
            if (passed < n) {
                EXPECT_TRUE(ok) << op.first;
                break;
            }
            ++failures;
            ASSERT_FALSE(ok) << op.first << " n=" << n;
            ExpectSame(ToPlain(m), before, op.first + " n=" + std::to_string(n));
            // Stops the test if an operation keeps failing at ever higher n, which would otherwise
            // loop without end.
            ASSERT_LT(n, 3000) << op.first;
        }
        // Without at least one failure the loop would have proved nothing about recovery.
        EXPECT_GT(failures, 0) << op.first;
    }
    // 1-bit forms: the grow leaves its mask, the gap finder leaves an empty result.
    CImageTile1 bits(300, 280);
    bits.FillRect(20, 20, 100, 200, 1);
    bits.SetPixel(200, 200, 1);
    const TPlain bitsBefore = ToPlain(bits);
    for (const bool gapsToo : {false, true}) {
        for (int64_t n = 1;; ++n) {
            CImageTile1 m, gaps;
            ASSERT_TRUE(m.CopyFrom(bits));
            ArmAllocationFailure(n);
            // One of the two objects is idle in each round: m stays an untouched copy while gaps
            // are searched, and gaps stays empty while m is grown.
            const bool ok = gapsToo ? FindGaps(bits, gaps, 4) : Grow(m, 9);
            const int64_t passed = AllocationPointsPassed();
            DisarmAllocationFailure();
            if (passed < n) {
                EXPECT_TRUE(ok);
                break;
            }
            ASSERT_FALSE(ok) << n;
            ExpectSame(ToPlain(m), bitsBefore, "1-bit grow n=" + std::to_string(n));
            EXPECT_FALSE(gaps.HasContent()) << n;
            ASSERT_LT(n, 3000);
        }
    }
    SetMultiThreaded(true);
}

// A clock that moves a second per reading, so every progress report reaches the callback.
int64_t g_fakeNow = 0;
int64_t FastClock() {
    return g_fakeNow += 1000;
}
// Returning false is the request to stop, so the operation is cancelled at its first report.
bool StopAtOnce(TProgressInfo*) {
    return false;
}

TEST(MaskGrowTest, AStopRequestLeavesTheMaskAsItWas) {
    SetTimeSource(FastClock);
    CImageTile8 source;
    FillRandom(source, 600, 500, 2);
    const TPlain before = ToPlain(source);
    using Op = std::function<bool(CImageTile8&)>;
    const std::vector<std::pair<std::string, Op>> ops = {
        {"grow", [](CImageTile8& x) { return Grow(x, 5, StopAtOnce); }},
        {"cross", [](CImageTile8& x) { return GrowCross(x, 5, StopAtOnce); }},
        {"round", [](CImageTile8& x) { return GrowRound(x, 5, StopAtOnce); }},
        {"shrink", [](CImageTile8& x) { return ShrinkMask(x, 5, StopAtOnce); }},
        {"shrink round", [](CImageTile8& x) { return ShrinkRound(x, 5, 1, StopAtOnce); }},
    };
    // The mask is passed on from one operation to the next without a new copy, so each must leave
    // it whole for the next one as well.
    for (const auto& op : ops) {
        EXPECT_FALSE(op.second(source)) << op.first;
        ExpectSame(ToPlain(source), before, op.first);
    }
    // Removes the fake clock so that tests run later do not read it.
    SetTimeSource(nullptr);
}

}  // namespace mask_grow_test
}  // namespace neet
