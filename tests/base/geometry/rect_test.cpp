/*
 * Checks integer and floating-point rectangles, two point helpers and the dirty-tile grid built on
 * those rectangles. Most tests run tables of inputs and expected results, with edge cases such as
 * null rectangles, negative origins and sums past INT_MAX. In the grid tests, marks are cut to
 * cells and to the image, and the queries then report them as exact areas, whole tiles or merged
 * row runs. A cell also remembers whether its tile was handed out, and the grid remembers which
 * range of cells Reset has to clear. Several tests therefore depend on the order of marking,
 * taking and resetting.
 */
#include "base/geometry/rect.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace neet {
// Readable failure messages for rectangle comparisons.
void PrintTo(const TRect& r, std::ostream* os) {
    *os << "{" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "}";
}
}  // namespace neet

namespace rect_test {

using neet::CDirtyTileGrid;
using neet::TPoint2;
using neet::TRect;
using neet::TRectD;

// The null rectangle, all zeros, is the one for which IsEmpty holds. A zero-size rectangle
// elsewhere, such as {5, 5, 0, 0}, is not empty, and many cases below rest on that difference.
const TRect kNull;

struct BinaryCase {
    TRect a, b, expected;
};

// Null is the neutral operand, but a zero-size rectangle at (5, 5) still takes part as a position:
// joined with {10, 10, 2, 2} it spans 5 to 12, hence width 7. In the last row the far edge 10 +
// INT_MAX does not fit an int and is held at INT_MAX.
TEST(RectTest, UnionTable) {
    const BinaryCase cases[] = {
        {{5, 5, 0, 0}, {10, 10, 2, 2}, {5, 5, 7, 7}},  // zero size away from origin counts
        {kNull, {10, 10, 2, 2}, {10, 10, 2, 2}},
        {{10, 10, 2, 2}, kNull, {10, 10, 2, 2}},
        {kNull, kNull, kNull},
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {0, 0, 15, 15}},
        {{10, 10, 5, 5}, {0, 0, 2, 2}, {0, 0, 15, 15}},
        {{0, 0, 10, 10}, {2, 2, 2, 2}, {0, 0, 10, 10}},
        {{-5, -5, 2, 2}, {3, 4, 1, 1}, {-5, -5, 9, 10}},
        // Far edges past INT_MAX saturate instead of overflowing.
        {{0, 0, INT_MAX, 1}, {10, 0, INT_MAX, 1}, {0, 0, INT_MAX, 1}},
    };
    for (const auto& c : cases) {
        TRect r = c.a;
        r.Union(c.b);
        EXPECT_EQ(r, c.expected) << "a=" << testing::PrintToString(c.a)
                                 << " b=" << testing::PrintToString(c.b);
    }
}

// A point stands for a whole pixel. After (3, 4), adding (-1, 6) covers columns -1 to 3 and rows 4
// to 6, so the size is 5 x 3.
TEST(RectTest, AddPointGrowsByOnePixel) {
    TRect r;
    r.AddPoint(3, 4);
    EXPECT_EQ(r, TRect(3, 4, 1, 1));
    r.AddPoint(-1, 6);
    EXPECT_EQ(r, TRect(-1, 4, 5, 3));
    // (0, 0) alone is not the null rectangle once added.
    TRect o;
    o.AddPoint(0, 0);
    EXPECT_EQ(o, TRect(0, 0, 1, 1));
}

// Whatever the reason for a miss, the result is exactly the null rectangle, not a zero-size one at
// some position, so callers can test it with IsEmpty. In the last row the second operand's right
// edge would pass INT_MAX; the overlap still ends at the first one's edge, INT_MAX, giving width
// 3.
TEST(RectTest, IntersectTable) {
    const BinaryCase cases[] = {
        {{0, 0, 10, 10}, {10, 0, 5, 5}, kNull},  // touching
        {{0, 0, 10, 10}, {0, 10, 5, 5}, kNull},
        {{0, 0, 10, 10}, {-5, 2, 8, 20}, {0, 2, 3, 8}},
        {kNull, {0, 0, 10, 10}, kNull},
        {{0, 0, 10, 10}, kNull, kNull},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},  // contained
        {{0, 0, 10, 10}, {0, 0, 10, 10}, {0, 0, 10, 10}},
        {{0, 0, 10, 10}, {20, 20, 5, 5}, kNull},  // disjoint
        {{-10, -10, 15, 15}, {-3, 0, 100, 2}, {-3, 0, 8, 2}},
        {{5, 5, 0, 0}, {0, 0, 10, 10}, kNull},   // zero-size operand
        {{0, 0, 10, 10}, {3, 3, -2, 4}, kNull},  // negative size: no overlap
        {{INT_MAX - 5, 0, 5, 5}, {INT_MAX - 3, 1, 100, 100}, {INT_MAX - 3, 1, 3, 4}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TRect::Intersect(c.a, c.b), c.expected)
            << "a=" << testing::PrintToString(c.a) << " b=" << testing::PrintToString(c.b);
        EXPECT_EQ(TRect::Intersect(c.b, c.a), c.expected) << "swapped operands";
        // Filled beforehand, so a miss has to overwrite the output with null rather than leave it
        // alone.
        TRect out(1, 2, 3, 4);
        TRect::Intersect(out, c.a, c.b);
        EXPECT_EQ(out, c.expected);
    }
}

struct AlignCase {
    TRect in;
    int gx, gy;
    TRect expected;
};

// Edges move outward, the near one rounded down even below zero: for {-1, 5, 2, 2} the left edge
// -1 goes to -128 and the right edge 1 to 128, giving width 256. An edge already on a grid line
// stays put. A zero-size rectangle away from the origin still gets one full cell, while null stays
// null.
TEST(RectTest, AlignToGridTable) {
    const AlignCase cases[] = {
        {{-1, 5, 2, 2}, 128, 128, {-128, 0, 256, 128}},
        {{130, 10, 0, 0}, 128, 128, {128, 0, 128, 128}},
        {{128, 128, 128, 128}, 128, 128, {128, 128, 128, 128}},
        {kNull, 128, 128, kNull},
        {{-129, -1, 1, 1}, 128, 128, {-256, -128, 128, 128}},
        {{127, 0, 2, 1}, 128, 128, {0, 0, 256, 128}},
        {{0, 0, 1, 1}, 128, 128, {0, 0, 128, 128}},
        {{5, 5, 10, 3}, 16, 8, {0, 0, 16, 8}},
        {{17, 9, 16, 8}, 16, 8, {16, 8, 32, 16}},
        {{5, 5, 10, 10}, 0, 128, {5, 5, 10, 10}},  // no grid: unchanged
    };
    for (const auto& c : cases) {
        TRect r = c.in;
        r.AlignToGrid(c.gx, c.gy);
        EXPECT_EQ(r, c.expected) << "in=" << testing::PrintToString(c.in) << " grid " << c.gx << "x"
                                 << c.gy;
        // A zero-size input such as {130, 10, 0, 0} intersects to null, so the expected area there
        // is 0.
        if (!c.in.IsEmpty() && c.gx > 0) {
            // The aligned rectangle always contains the given one.
            EXPECT_EQ(TRect::Intersect(r, c.in).Area(), c.in.w * c.in.h > 0 ? c.in.Area() : 0);
        }
    }
    TRect one(-1, 5, 2, 2);
    one.AlignToGrid(128);
    EXPECT_EQ(one, TRect(-128, 0, 256, 128));
}

TEST(RectTest, ToGridCellsAndDivide) {
    // Converts pixels to cell units in place: pixels 100 to 299 touch columns 0, 1 and 2 of a 128
    // grid, so x becomes 0 and w becomes 3.
    TRect r(100, 0, 200, 1);
    EXPECT_EQ(r.ToGridCells(128), 1);
    EXPECT_EQ(r, TRect(0, 0, 3, 1));

    TRect neg(-1, -1, 2, 2);
    neg.ToGridCells(128);
    EXPECT_EQ(neg, TRect(-1, -1, 2, 2));  // cells -1..0 on both axes

    // Divide treats the four fields separately and truncates, so -7 / 2 gives -3. ToGridCells
    // above rounds down instead, taking -1 to cell -1, so the two cannot replace each other for
    // negative positions.
    TRect d(-7, 7, 9, -9);
    d.Divide(2);
    EXPECT_EQ(d, TRect(-3, 3, 4, -4));  // toward zero
    // A zero divisor leaves the rectangle unchanged.
    d.Divide(0);
    EXPECT_EQ(d, TRect(-3, 3, 4, -4));
}

TEST(RectTest, InflateContainsAndSmallQueries) {
    TRect r(10, 10, 4, 4);
    r.Inflate(2, 3);
    EXPECT_EQ(r, TRect(8, 7, 8, 10));
    r.Inflate(-2, -3);
    EXPECT_EQ(r, TRect(10, 10, 4, 4));
    // Inflate skips the null rectangle; growing it would turn "nothing" into a real area around
    // the origin.
    TRect n;
    n.Inflate(2, 3);
    EXPECT_EQ(n, kNull);

    const TRect c(2, 3, 4, 5);
    EXPECT_TRUE(c.Contains(2, 3));
    EXPECT_TRUE(c.Contains(5, 7));
    EXPECT_FALSE(c.Contains(6, 3));  // x + w
    EXPECT_FALSE(c.Contains(2, 8));  // y + h
    EXPECT_FALSE(c.Contains(1, 3));
    EXPECT_TRUE(TRect(0, 0, 1, 1).Contains(0, 0));
    // INT_MAX - 1 + 10 would wrap to a negative number if computed as an int, so the far-edge test
    // must not depend on that sum.
    EXPECT_FALSE(TRect(INT_MAX - 1, 0, 10, 1).Contains(INT_MIN, 0));

    EXPECT_EQ(c.Right(), 6);
    EXPECT_EQ(c.Bottom(), 8);
    EXPECT_DOUBLE_EQ(TRect(0, 3, 0, 5).CenterY(), 5.5);
    EXPECT_EQ(c.Area(), 20);
    // The true product is 10^10, which does not fit an int, so the area is held at INT_MAX.
    EXPECT_EQ(TRect(0, 0, 100000, 100000).Area(), INT_MAX);
    EXPECT_EQ(c.Translated(-2, 1), TRect(0, 4, 4, 5));
    // Unlike Inflate, Translated also moves the null rectangle, and the result no longer counts as
    // null.
    EXPECT_EQ(kNull.Translated(1, 1), TRect(1, 1, 0, 0));
    EXPECT_TRUE(TRect(0, 0, 30, 20).IsFullImage(30, 20));
    EXPECT_FALSE(TRect(1, 0, 30, 20).IsFullImage(30, 20));
    EXPECT_FALSE(TRect(5, 5, 0, 0).IsEmpty());
    EXPECT_TRUE(kNull.IsEmpty());
}

// A negative size means that the rectangle extends backwards from its position. With x = 10 and w
// = -4 it covers 6 to 10, so x becomes 6 and w becomes 4; h is already positive and y stays.
TEST(RectTest, NormalizeRect) {
    int x = 10, y = 10, w = -4, h = 3;
    neet::NormalizeRect(x, y, w, h);
    EXPECT_EQ(TRect(x, y, w, h), TRect(6, 10, 4, 3));
    TRect r(0, 5, 2, -5);
    neet::NormalizeRect(r);
    EXPECT_EQ(r, TRect(0, 0, 2, 5));
}

// Finds the largest size of the given aspect inside the box, rounding down: 100 x 50 at 4:3 is
// limited by height, and 50 * 4 / 3 = 66.7 gives 66. The position stays at 0, 0; the result is not
// centred in the box.
TEST(RectTest, FitAspectTable) {
    struct Case {
        int boxW, boxH, aspW, aspH;
        TRect expected;
    };
    const Case cases[] = {
        {100, 50, 4, 3, {0, 0, 66, 50}},   {50, 100, 4, 3, {0, 0, 50, 37}},
        {100, 100, 3, 4, {0, 0, 75, 100}}, {100, 100, 4, 3, {0, 0, 100, 75}},
        {100, 50, 1, 1, {0, 0, 50, 50}},   {200, 100, 4, 1, {0, 0, 200, 50}},
        {64, 64, 0, 0, {0, 0, 64, 64}},  // no aspect: square
        {64, 32, 5, 0, {0, 0, 32, 32}},  // zero height: aspect 1
        {64, 32, 0, 5, {0, 0, 0, 32}},   // zero width: no width
        {32, 64, 0, 5, {0, 0, 0, 64}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TRect::FitAspect(c.boxW, c.boxH, c.aspW, c.aspH), c.expected)
            << c.boxW << "x" << c.boxH << " aspect " << c.aspW << ":" << c.aspH;
        TRect out;
        neet::FitAspectSize(c.boxW, c.boxH, c.aspW, c.aspH, out);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(RectTest, RotatedExtent) {
    // Preset to values no extent can have, so an output left unwritten fails the first checks.
    double w = -1, h = -1;
    TRect(0, 0, 100, 50).RotatedExtent(0.0, w, h);
    EXPECT_DOUBLE_EQ(w, 100.0);
    EXPECT_DOUBLE_EQ(h, 50.0);
    TRect(0, 0, 100, 50).RotatedExtent(M_PI / 2, w, h);
    EXPECT_NEAR(w, 50.0, 1e-9);
    EXPECT_NEAR(h, 100.0, 1e-9);
    // The extent is the upright box around the turned rectangle, w * |cos| + h * |sin| across: at
    // 45 degrees a 10 x 10 square needs 7.07 + 7.07 = 14.14 both ways.
    TRect(0, 0, 10, 10).RotatedExtent(M_PI / 4, w, h);
    EXPECT_NEAR(w, 10.0 * std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(h, 10.0 * std::sqrt(2.0), 1e-9);
}

TEST(RectDTest, AddPoint) {
    TRectD r;
    EXPECT_TRUE(r.IsEmpty());
    r.AddPoint(3, 4);
    EXPECT_FALSE(r.IsEmpty());  // one point: 0 x 0, not empty
    EXPECT_DOUBLE_EQ(r.w, 0.0);
    // No pixel is added here, unlike TRect: x from -1 to 3 gives a width of 4 and Right() of 3,
    // the largest x itself.
    r.AddPoint(-1, 10);
    EXPECT_DOUBLE_EQ(r.x, -1);
    EXPECT_DOUBLE_EQ(r.y, 4);
    EXPECT_DOUBLE_EQ(r.Right(), 3);
    EXPECT_DOUBLE_EQ(r.Bottom(), 10);
    r.AddPoint(TPoint2(5.5, 0));
    EXPECT_DOUBLE_EQ(r.x, -1);
    EXPECT_DOUBLE_EQ(r.y, 0);
    EXPECT_DOUBLE_EQ(r.Right(), 5.5);
    EXPECT_DOUBLE_EQ(r.Bottom(), 10);
}

TEST(PointTest, PointAngle) {
    // The angle is that of the first point as seen from the second. Coincident points have no
    // direction and give 0.
    EXPECT_EQ(neet::PointAngle({2, 2}, {2, 2}), 0.0);
    EXPECT_DOUBLE_EQ(neet::PointAngle({1, 1}, {0, 1}), 0.0);
    EXPECT_DOUBLE_EQ(neet::PointAngle({0, 1}, {0, 0}), M_PI / 2);  // +y is a positive angle
    EXPECT_DOUBLE_EQ(neet::PointAngle({-1, 0}, {0, 0}), M_PI);
}

TEST(PointTest, MapQuadBilinear) {
    // Corners are listed around the quad, for uv (0, 0), (1, 0), (1, 1) and (0, 1). The centre uv
    // (0.5, 0.5) maps to their average: x = (0 + 10 + 12 - 2) / 4 = 5 and y = (0 + 0 + 8 + 6) / 4
    // = 3.5.
    const std::vector<TPoint2> quad = {{0, 0}, {10, 0}, {12, 8}, {-2, 6}};
    const struct {
        TPoint2 uv, expected;
    } cases[] = {
        {{0, 0}, {0, 0}},  {{1, 0}, {10, 0}},  {{1, 1}, {12, 8}},
        {{0, 1}, {-2, 6}}, {{0.5, 0}, {5, 0}}, {{0.5, 0.5}, {5, 3.5}},
    };
    for (const auto& c : cases) {
        // The point is both input and output, so the mapping runs on a copy and the failure
        // message can still show the uv.
        TPoint2 p = c.uv;
        neet::MapQuadBilinear(p, quad);
        EXPECT_DOUBLE_EQ(p.x, c.expected.x) << c.uv.x << "," << c.uv.y;
        EXPECT_DOUBLE_EQ(p.y, c.expected.y) << c.uv.x << "," << c.uv.y;
    }
    TPoint2 p(0.5, 0.5);
    neet::MapQuadBilinear(p, {{0, 0}, {1, 0}, {1, 1}});
    EXPECT_EQ(p, TPoint2(0.5, 0.5));  // not a quad: unchanged
}

// ---- dirty-tile grid ----

struct CellArea {
    int column, row;
    // In image pixels, cut to the cell and to the image; null for a cell that is dirty without any
    // marked pixel.
    TRect area;
};

struct MarkCase {
    const char* name;
    TRect mark;
    std::vector<CellArea> dirty;  // every dirty cell, row-major
};

// Being dirty and having an area are separate. A zero-size mark at (130, 10), or one at x = 300
// inside the last column but beyond the image, makes its cell dirty with a null area; a null mark
// touches nothing. Otherwise the area is the overlap: {250, 10, 100, 10} gives 6 pixels in column
// 1 (250 to 255) and 44 in column 2 (256 to 299).
TEST(DirtyTileGridTest, MarkRectTable) {
    // 300 x 200 pixels with 128-pixel tiles: 3 x 2 cells, the right and bottom ones partial.
    const MarkCase cases[] = {
        {"spans two cells",
         {250, 10, 100, 10},
         {{1, 0, {250, 10, 6, 10}}, {2, 0, {256, 10, 44, 10}}}},
        {"whole image",
         {0, 0, 300, 200},
         {{0, 0, {0, 0, 128, 128}},
          {1, 0, {128, 0, 128, 128}},
          {2, 0, {256, 0, 44, 128}},
          {0, 1, {0, 128, 128, 72}},
          {1, 1, {128, 128, 128, 72}},
          {2, 1, {256, 128, 44, 72}}}},
        {"negative origin", {-50, -50, 60, 60}, {{0, 0, {0, 0, 10, 10}}}},
        {"outside", {500, 500, 10, 10}, {}},
        {"far negative", {-1000, -1000, 10, 10}, {}},
        {"zero size away from origin", {130, 10, 0, 0}, {{1, 0, kNull}}},
        {"null rectangle", kNull, {}},
        {"four corners",
         {127, 127, 2, 2},
         {{0, 0, {127, 127, 1, 1}},
          {1, 0, {128, 127, 1, 1}},
          {0, 1, {127, 128, 1, 1}},
          {1, 1, {128, 128, 1, 1}}}},
        {"past the bottom-right", {290, 190, 50, 50}, {{2, 1, {290, 190, 10, 10}}}},
        {"cell beyond the image part", {300, 10, 50, 5}, {{2, 0, kNull}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDirtyTileGrid g(300, 200, 128);
        ASSERT_EQ(g.Columns(), 3);
        ASSERT_EQ(g.Rows(), 2);
        g.MarkRect(c.mark);
        std::vector<CellArea> got;
        for (int r = 0; r < g.Rows(); ++r)
            for (int col = 0; col < g.Columns(); ++col)
                if (g.GetCell(col, r)->dirty) got.push_back({col, r, g.GetCell(col, r)->area});
        // Stops the test on a count mismatch, since the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(got.size(), c.dirty.size());
        std::vector<TRect> areas;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].column, c.dirty[i].column);
            EXPECT_EQ(got[i].row, c.dirty[i].row);
            EXPECT_EQ(got[i].area, c.dirty[i].area);
            // GetRects leaves out cells with a null area, whereas GetDirtyRects below lists their
            // tiles too.
            if (!c.dirty[i].area.IsEmpty()) areas.push_back(c.dirty[i].area);
        }
        EXPECT_EQ(g.GetRects(), areas);
        // Fetching cells through GetCell above must not make the grid dirty: the cases without
        // marks still report clean.
        EXPECT_EQ(g.IsClean(), c.dirty.empty());
        std::vector<TRect> tiles;
        g.GetDirtyRects(tiles);
        EXPECT_EQ(tiles.size(), c.dirty.size());
    }
}

TEST(DirtyTileGridTest, QueriesAfterMarkingAcrossTwoCells) {
    CDirtyTileGrid g(300, 200);
    g.MarkRect(250, 10, 100, 10);
    EXPECT_EQ(g.GetBounds(), TRect(250, 10, 50, 10));
    // Tile bounds cover whole tiles and may pass the image edge: columns 1 and 2 end at 384 in an
    // image 300 wide. GetBounds above stops at 300.
    EXPECT_EQ(g.GetTileBounds(), TRect(128, 0, 256, 128));
    std::vector<TRect> tiles;
    g.GetDirtyRects(tiles);
    EXPECT_EQ(tiles, (std::vector<TRect>{{128, 0, 128, 128}, {256, 0, 128, 128}}));
    // The pieces 250 to 255 and 256 to 299 lie in neighbouring cells of one row and join into a
    // single rectangle.
    EXPECT_EQ(g.GetMergedRects(), std::vector<TRect>{TRect(250, 10, 50, 10)});
    EXPECT_EQ(g.GetRectList(true), g.GetMergedRects());
    EXPECT_EQ(g.GetRectList(false), g.GetRects());
}

// Queries built on areas (GetBounds, GetRects, GetMergedRects) see nothing here, while those built
// on tiles report the full cell. Code that redraws tiles and code that copies areas can therefore
// get different answers from the same grid.
TEST(DirtyTileGridTest, NullAreaCellCountsAsTileButNotAsArea) {
    CDirtyTileGrid g(300, 200);
    g.MarkRect(130, 10, 0, 0);
    EXPECT_FALSE(g.IsClean());
    EXPECT_EQ(g.GetTileBounds(), TRect(128, 0, 128, 128));
    EXPECT_EQ(g.GetBounds(), kNull);
    EXPECT_TRUE(g.GetRects().empty());
    EXPECT_TRUE(g.GetMergedRects().empty());
    std::vector<TRect> list;
    g.GetDirtyRects(list);
    EXPECT_EQ(list, std::vector<TRect>{TRect(128, 0, 128, 128)});
    g.TakeDirtyRects(list);
    EXPECT_EQ(list, std::vector<TRect>{TRect(128, 0, 128, 128)});
}

// A run joins neighbouring cells of one row that have areas, and its rectangle is their union.
// Cells (0,0) and (1,0) give x 10 to 135 and y 10 to 25, so {10, 10, 125, 15}, which includes
// pixels nobody marked. Runs do not join across rows: (0,0) and (0,1) stay separate.
TEST(DirtyTileGridTest, MergedRowRuns) {
    CDirtyTileGrid g(512, 256);  // 4 x 2 cells
    g.MarkRect(10, 10, 5, 5);    // (0,0)
    g.MarkRect(130, 20, 5, 5);   // (1,0)
    g.MarkRect(400, 10, 5, 5);   // (3,0), last column
    g.MarkRect(10, 140, 5, 5);   // (0,1)
    g.MarkRect(260, 140, 0, 0);  // (2,1): dirty without area, ends a run
    g.MarkRect(390, 140, 5, 5);  // (3,1)
    const std::vector<TRect> expected = {
        {10, 10, 125, 15}, {400, 10, 5, 5}, {10, 140, 5, 5}, {390, 140, 5, 5}};
    EXPECT_EQ(g.GetMergedRects(), expected);
    // Holds an entry beforehand to show that GetRowRuns replaces the list instead of appending.
    std::vector<TRect> runs{{1, 1, 1, 1}};
    g.GetRowRuns(runs);
    EXPECT_EQ(runs, expected);
    EXPECT_EQ(g.GetRects().size(), 5u);
}

TEST(DirtyTileGridTest, TakeDirtyRectsHandsOutTilesOnce) {
    CDirtyTileGrid g(300, 200);
    g.MarkRect(10, 10, 5, 5);
    g.MarkRect(200, 150, 5, 5);
    std::vector<TRect> list;
    g.TakeDirtyRects(list);
    EXPECT_EQ(list, (std::vector<TRect>{{0, 0, 128, 128}, {128, 128, 128, 128}}));
    // The cells are still dirty but now flagged as taken, so the second call finds nothing new and
    // empties the list.
    g.TakeDirtyRects(list);
    EXPECT_TRUE(list.empty());
    g.MarkRect(12, 12, 5, 5);  // marking a taken cell again does not release it
    g.MarkRect(260, 10, 5, 5);
    g.TakeNewTiles(list);
    EXPECT_EQ(list, std::vector<TRect>{TRect(256, 0, 128, 128)});
    // Still listed as dirty, though taken.
    g.GetDirtyRects(list);
    EXPECT_EQ(list.size(), 3u);
    // ClearCell and Reset free the taken flag.
    g.ClearCell(0, 0);
    g.MarkRect(12, 12, 5, 5);
    // Just the cleared cell comes back; (1,1) and (2,0) are still dirty and still taken.
    g.TakeNewDirtyCells(list);
    EXPECT_EQ(list, std::vector<TRect>{TRect(0, 0, 128, 128)});
    g.Reset();
    g.MarkRect(200, 150, 1, 1);
    g.TakeDirtyRects(list);
    EXPECT_EQ(list, std::vector<TRect>{TRect(128, 128, 128, 128)});
}

// With unchanged geometry the last argument decides whether marks survive. With new geometry they
// are dropped even when it is false. Column counts round up: 600 / 128 = 4.7 gives 5.
TEST(DirtyTileGridTest, ResizeKeepsOrClearsMarks) {
    CDirtyTileGrid g(300, 200);
    g.MarkRect(10, 10, 5, 5);
    g.Resize(300, 200, 128, false);
    EXPECT_EQ(g.GetBounds(), TRect(10, 10, 5, 5));
    g.Resize(300, 200, 128, true);
    EXPECT_TRUE(g.IsClean());
    g.MarkRect(10, 10, 5, 5);
    g.Resize(600, 200, 128, false);  // new size always resets
    EXPECT_TRUE(g.IsClean());
    EXPECT_EQ(g.Columns(), 5);
    g.Resize(10, 10, 0, true);  // non-positive tile: nothing
    EXPECT_EQ(g.Width(), 600);
    g.Resize(100, 100, 32);
    EXPECT_EQ(g.Columns(), 4);
    EXPECT_EQ(g.Rows(), 4);
    EXPECT_EQ(g.TileSize(), 32);
}

TEST(DirtyTileGridTest, ConstructionAndOutOfRangeCells) {
    CDirtyTileGrid def;
    EXPECT_EQ(def.Width(), 128);
    EXPECT_EQ(def.Height(), 128);
    EXPECT_EQ(def.Columns(), 1);
    EXPECT_EQ(def.Rows(), 1);
    EXPECT_TRUE(def.IsClean());

    CDirtyTileGrid none(0, 0, 128);
    EXPECT_EQ(none.Columns(), 0);
    none.MarkRect(0, 0, 10, 10);
    EXPECT_TRUE(none.IsClean());

    // A tile size of 0 at construction gives a grid without cells, whereas Resize ignores such a
    // request and keeps the old grid.
    CDirtyTileGrid badTile(100, 100, 0);
    EXPECT_EQ(badTile.Columns(), 0);
    badTile.MarkRect(0, 0, 10, 10);
    EXPECT_TRUE(badTile.GetRects().empty());

    CDirtyTileGrid negative(-100, -5, 16);
    EXPECT_EQ(negative.Columns(), 0);
    negative.MarkRect(-50, -50, 100, 100);
    EXPECT_TRUE(negative.IsClean());

    CDirtyTileGrid g(300, 200);
    // Cells outside the grid come back as null, which a caller must check; marking or clearing
    // them does nothing.
    EXPECT_EQ(g.GetCell(3, 0), nullptr);
    EXPECT_EQ(g.GetCell(0, -1), nullptr);
    g.MarkCell(3, 0);
    g.MarkCell(-1, 0, TRect(0, 0, 5, 5));
    g.ClearCell(7, 7);
    EXPECT_TRUE(g.IsClean());
    // The area passed is cut to the cell and then to the image: cell (1,1) starts at 128, 128 and
    // the image ends at row 200, so 72 rows remain.
    g.MarkCell(1, 1, TRect(0, 0, 300, 200));
    EXPECT_EQ(g.GetBounds(), TRect(128, 128, 128, 72));
}

TEST(DirtyTileGridTest, AbsurdSizeLeavesAnEmptyGrid) {
    // Too many cells to address: the grid keeps no cells and ignores marks instead of failing.
    CDirtyTileGrid g(INT_MAX, INT_MAX, 1);
    EXPECT_EQ(g.Columns(), 0);
    g.MarkRect(0, 0, INT_MAX, INT_MAX);
    EXPECT_TRUE(g.IsClean());
    EXPECT_EQ(g.GetCoverage(), 100);
    // A large image with ordinary tiles marks as usual, the far edge clipped without overflow.
    CDirtyTileGrid big(INT_MAX, 256, 1 << 20);
    // INT_MAX - 10 + 100 does not fit an int; the mark still has to end at the image edge, 10
    // pixels on.
    big.MarkRect(INT_MAX - 10, 0, 100, 1);
    EXPECT_EQ(big.GetBounds(), TRect(INT_MAX - 10, 0, 10, 1));
    // 16.7 million columns: a rectangle from just left of the image to its far edge still
    // reaches the last cell.
    CDirtyTileGrid wide(INT_MAX, 1, 128);
    ASSERT_EQ(wide.Columns(), INT_MAX / 128 + 1);
    wide.MarkRect(-10, 0, INT_MAX, 1);
    EXPECT_EQ(wide.GetBounds(), TRect(0, 0, INT_MAX - 10, 1));
    EXPECT_TRUE(wide.GetCell(wide.Columns() - 1, 0)->dirty);
}

TEST(DirtyTileGridTest, MergeAndAssignment) {
    CDirtyTileGrid a(300, 200);
    a.MarkRect(250, 10, 100, 10);
    CDirtyTileGrid b(300, 200);
    b.MarkRect(10, 150, 4, 4);
    b.Merge(a);
    EXPECT_EQ(b.GetRects(),
              (std::vector<TRect>{{250, 10, 6, 10}, {256, 10, 44, 10}, {10, 150, 4, 4}}));

    // Merge carries over areas, not dirty flags, so a source cell that is dirty without an area
    // leaves the target clean.
    CDirtyTileGrid nullAreas(300, 200);
    nullAreas.MarkRect(130, 10, 0, 0);
    CDirtyTileGrid c(300, 200);
    c.Merge(nullAreas);
    EXPECT_TRUE(c.IsClean());

    // Assignment takes geometry and cells but reports clean until the next mark.
    CDirtyTileGrid d(10, 10, 4);
    d = a;
    EXPECT_EQ(d.Columns(), 3);
    EXPECT_TRUE(d.IsClean());
    EXPECT_TRUE(d.GetRects().empty());
    // This mark has no area of its own, so the bounds reported are those of the cells copied from
    // the source.
    d.MarkCell(0, 1);
    EXPECT_EQ(d.GetBounds(), TRect(250, 10, 50, 10));

    // A copy is exact.
    CDirtyTileGrid e(a);
    EXPECT_FALSE(e.IsClean());
    EXPECT_EQ(e.GetRects(), a.GetRects());
}

TEST(DirtyTileGridTest, MergeAcrossGeometries) {
    // Marks of another grid land as the same rectangles marked here: on this grid's cells and
    // clipped to its image, whatever the other's size or cell size (finer cells here follow the
    // other's areas cell by cell).
    struct TCase {
        int w, h, tile, intoTile;
    };
    const TCase cases[] = {{300, 200, 128, 128}, {260, 150, 128, 128}, {600, 400, 128, 128},
                           {300, 200, 64, 128},  {300, 200, 128, 32},  {300, 200, 32, 64},
                           {600, 400, 128, 32}};
    const TRect marks[] = {{250, 10, 100, 10}, {10, 140, 4, 4}, {120, 120, 20, 20}, {0, 0, 1, 1}};
    for (const TCase& c : cases) {
        // The 600 x 400 source keeps the first mark up to x = 350; the 300-wide target has to cut
        // it.
        CDirtyTileGrid from(c.w, c.h, c.tile);
        for (const TRect& r : marks) from.MarkRect(r);
        CDirtyTileGrid merged(300, 200, c.intoTile), marked(300, 200, c.intoTile);
        merged.MarkRect(5, 5, 3, 3);
        marked.MarkRect(5, 5, 3, 3);
        merged.Merge(from);
        // Compared with the source's cell areas, not the original marks, because a cell keeps one
        // area for all its marks. In a 128 cell, {0, 0, 1, 1} and the part of {120, 120, 20, 20}
        // inside it unite to the full 128 x 128, which then dirties 16 cells of a 32 grid.
        for (const TRect& r : from.GetRects()) marked.MarkRect(r);
        const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) + "/" +
                                 std::to_string(c.tile) + " into /" + std::to_string(c.intoTile);
        EXPECT_EQ(merged.GetRects(), marked.GetRects()) << name;
        EXPECT_EQ(merged.GetResetRange(), marked.GetResetRange()) << name;
        std::vector<TRect> mergedTiles, markedTiles;
        merged.GetDirtyRects(mergedTiles);
        marked.GetDirtyRects(markedTiles);
        EXPECT_EQ(mergedTiles, markedTiles) << name;
        // Cells written by Merge must lie in the reset range as well, or marks would survive here.
        merged.Reset();
        EXPECT_TRUE(merged.IsClean()) << name;
        EXPECT_TRUE(merged.GetRects().empty()) << name;
    }
}

// Coverage is the share of the bounding box of all areas that the areas fill: 100 * 100 + 50 * 100
// = 15000 of 200 * 100 gives 75. A clean grid reports 100.
TEST(DirtyTileGridTest, Coverage) {
    CDirtyTileGrid g(300, 200);
    EXPECT_EQ(g.GetCoverage(), 100);
    g.MarkRect(0, 0, 100, 100);
    g.MarkRect(150, 0, 50, 100);
    EXPECT_EQ(g.GetCoverage(), 75);  // 15000 of a 200 x 100 box
    // Cell (1,0) already holds {150, 0, 50, 100}. If this zero-size mark joined that area as a
    // position, it would stretch it left to 130 and raise the coverage to 85.
    g.MarkRect(130, 10, 0, 0);       // no area: changes nothing
    EXPECT_EQ(g.CoveragePercent(), 75);

    // Areas beyond the int range still give the right percentage.
    CDirtyTileGrid big(60000, 60000, 4096);
    big.MarkRect(0, 0, 60000, 60000);
    EXPECT_EQ(big.GetCoverage(), 100);
    big.Reset();
    big.MarkRect(0, 0, 30000, 60000);
    // A one-pixel column at the far edge stretches the box to the full width, while the areas fill
    // just over half of it.
    big.MarkRect(59999, 0, 1, 60000);
    EXPECT_EQ(big.GetCoverage(), 50);

    // Near 2^62 pixels: a hundred times the area no longer fits 64 bits.
    CDirtyTileGrid huge(INT_MAX, INT_MAX, 1 << 24);
    ASSERT_EQ(huge.Columns(), 128);
    huge.MarkRect(0, 0, INT_MAX, INT_MAX);
    EXPECT_EQ(huge.GetCoverage(), 100);
    huge.Reset();
    huge.MarkRect(0, 0, 1 << 30, INT_MAX);
    huge.MarkRect(INT_MAX - 1, 0, 1, INT_MAX);
    EXPECT_EQ(huge.GetCoverage(), 50);
}

// Reset clears only the cells written since the last one; everything outside that range must
// already be clean, so marks anywhere (the last cell, a lone far cell, copies) come back clean.
TEST(DirtyTileGridTest, ResetRangeCoversExactlyTheWrittenCells) {
    struct Case {
        const char* name;
        std::vector<TRect> marks;
        // The range is a single box in cell units, so it can include cells nobody wrote: (0,2) and
        // (4,0) together give all 5 x 3 cells.
        TRect range;  // columns and rows
    };
    const Case cases[] = {
        {"nothing marked", {}, kNull},
        {"first cell", {{0, 0, 1, 1}}, {0, 0, 1, 1}},
        {"last cell, last pixel", {{639, 383, 1, 1}}, {4, 2, 1, 1}},
        {"on a cell border", {{127, 128, 2, 1}}, {0, 1, 2, 1}},
        {"two far cells", {{10, 300, 1, 1}, {600, 10, 1, 1}}, {0, 0, 5, 3}},
        {"outside the image", {{-50, -50, 10, 10}, {700, 10, 5, 5}}, kNull},
        {"null rectangle marks nothing", {kNull}, kNull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDirtyTileGrid g(640, 384);  // 5 x 3 cells
        for (const TRect& m : c.marks) g.MarkRect(m);
        EXPECT_EQ(g.GetResetRange(), c.range);
        g.Reset();
        EXPECT_EQ(g.GetResetRange(), kNull);
        EXPECT_TRUE(g.IsClean());
        for (int r = 0; r < g.Rows(); ++r)
            for (int col = 0; col < g.Columns(); ++col) {
                // Read through a const reference, because the non-const GetCell counts the cell as
                // written and would widen the reset range.
                const CDirtyTileGrid::Cell* cell = std::as_const(g).GetCell(col, r);
                EXPECT_FALSE(cell->dirty);
                EXPECT_FALSE(cell->taken);
                EXPECT_EQ(cell->area, kNull);
            }
    }
}

TEST(DirtyTileGridTest, CellsWrittenThroughGetCellOrCopiedAreResetToo) {
    CDirtyTileGrid g(640, 384);
    // The grid cannot notice a plain field write, so the cell has to enter the reset range when it
    // is handed out.
    g.GetCell(4, 2)->dirty = true;  // a caller may write a cell it was handed
    EXPECT_EQ(g.GetResetRange(), TRect(4, 2, 1, 1));
    EXPECT_EQ(std::as_const(g).GetCell(-1, 0), nullptr);
    EXPECT_EQ(g.GetCell(5, 0), nullptr);  // out of the grid: nothing handed, range unchanged
    EXPECT_EQ(g.GetResetRange(), TRect(4, 2, 1, 1));
    g.Reset();
    EXPECT_FALSE(std::as_const(g).GetCell(4, 2)->dirty);

    CDirtyTileGrid source(640, 384);
    source.MarkRect(600, 300, 1, 1);
    CDirtyTileGrid copy(source);
    CDirtyTileGrid assigned(640, 384);
    assigned = source;
    // The assigned grid reports clean although its cell (4,2) is dirty, so Reset must not skip its
    // work because IsClean holds.
    for (CDirtyTileGrid* d : {&copy, &assigned}) {
        EXPECT_TRUE(std::as_const(*d).GetCell(4, 2)->dirty);  // the copied mark
        d->Reset();
        EXPECT_FALSE(std::as_const(*d).GetCell(4, 2)->dirty);
        EXPECT_TRUE(d->IsClean());
    }
    // Taken flags set by TakeDirtyRects are cleared as well.
    g.MarkRect(300, 200, 1, 1);
    std::vector<TRect> list;
    g.TakeDirtyRects(list);
    g.Reset();
    // Marks the same cell again: a taken flag that outlived Reset would leave the list below
    // empty.
    g.MarkRect(300, 200, 1, 1);
    g.TakeDirtyRects(list);
    EXPECT_EQ(list, std::vector<TRect>{TRect(256, 128, 128, 128)});
}

// Runs one grid through several mark and reset rounds, and after each it must answer like a new
// one. The marks hit the first cell, the last cell, a long stretch of one row and a full column,
// so leftovers from one shape would show in the next round.
TEST(DirtyTileGridTest, QueriesAfterManyResetsMatchAFreshGrid) {
    CDirtyTileGrid reused(1000, 700);
    const TRect marks[] = {{0, 0, 5, 5}, {990, 690, 10, 10}, {100, 600, 700, 20}, {500, 0, 1, 700}};
    for (const TRect& m : marks) {
        reused.Reset();
        reused.MarkRect(m);
        CDirtyTileGrid fresh(1000, 700);
        fresh.MarkRect(m);
        EXPECT_EQ(reused.GetBounds(), fresh.GetBounds());
        EXPECT_EQ(reused.GetTileBounds(), fresh.GetTileBounds());
        EXPECT_EQ(reused.GetRects(), fresh.GetRects());
        EXPECT_EQ(reused.GetMergedRects(), fresh.GetMergedRects());
        std::vector<TRect> a, b;
        reused.GetDirtyRects(a);
        fresh.GetDirtyRects(b);
        EXPECT_EQ(a, b);
    }
}

}  // namespace rect_test
