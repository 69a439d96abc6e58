// The painter of each kind and the dab-rectangle helpers: growing, marking and point bounds, with
// fractional, negative and broken coordinates.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "brush/engine/painters.h"
#include "brush/model/brush_info.h"

namespace neet {
namespace painter_table_test {

// Checks brush geometry by exact integer rectangles, each worked out from a dab or point list that
// a test builds itself. The first tests compare painter pointers by kind number, and the rest pass
// dabs through the box, tile and point helpers. DabRectGrow adds to the rectangle the dab already
// holds, while MarkDabRects, RectFromPoints and RectFromPolylines replace their output. Every test
// starts from its own dab, grid or rectangle, so the order of tests does not matter.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Sets position and radius only. Tests that expect the bare box rely on the default rectangle
// adding nothing to the union.
TDabContext DabAt(double x, double y, double r) {
    TDabContext dab;
    dab.x = x;
    dab.y = y;
    dab.radius = r;
    return dab;
}

TEST(PainterTable, EveryKind) {
    // The index is the kind number, so order matters: entry 17 is PaintDabPattern. A kind added
    // without a row here would leave a null entry and fail the comparison.
    const TPainter expected[kBrushKindCount] = {
        PaintDabPen,        PaintDabAir,    PaintDabWaterColor, PaintDabErase,   PaintDabDot,
        PaintDabEdge,       PaintDabEdge2,  PaintDabBlur,       PaintDabFinger,  PaintDabMix,
        PaintDabScript,     PaintDabBitmap, PaintDabBitmapWc,   PaintDabScatter, PaintDabScatterWc,
        PaintDabScatterMix, PaintDabCopy,   PaintDabPattern,    PaintDabRoller,  PaintDabUnified,
        PaintDabLiquify};
    for (int kind = 0; kind < kBrushKindCount; ++kind)
        EXPECT_EQ(GetPainterForKind(kind), expected[kind]) << kind;
}

TEST(PainterTable, OtherKindsPaintLikeThePen) {
    // 21 is the first number past the table's last kind, 20.
    for (int kind : {-1, 21, 22, 999, INT_MIN, INT_MAX})
        EXPECT_EQ(GetPainterForKind(kind), PaintDabPen) << kind;
}

TEST(PainterTable, StandInDrawsNothing) {
    CBrushEngine engine;
    // Trying both starting values shows that the flag is left alone, not merely set to false.
    for (bool before : {false, true}) {
        TDabContext dab = DabAt(50.0, 50.0, 10.0);
        dab.rect = TRect(1, 2, 3, 4);
        bool drew = before;
        PaintDabNothing(engine, dab, drew);
        EXPECT_EQ(drew, before);
        EXPECT_EQ(dab.rect, TRect(1, 2, 3, 4));
    }
}

TEST(DabRectGrow, TruncatesTowardZero) {
    struct Case {
        double x, y, r;
        TRect expected;
    };
    // The numbers fit a corner of trunc(x - r - 2) and a side of trunc(2r + 4). For x = 0.3, r =
    // 0.1 that is trunc(-1.8) = -1 and trunc(4.2) = 4; flooring would give -2.
    const Case cases[] = {
        {10.0, 20.0, 3.0, TRect(5, 15, 10, 10)},
        {10.7, -3.5, 1.25, TRect(7, -6, 6, 6)},
        {-0.5, -10.9, 0.0, TRect(-2, -12, 4, 4)},
        {0.3, 0.3, 0.1, TRect(-1, -1, 4, 4)},
        {-7.99, 7.99, 0.5, TRect(-10, 5, 5, 5)},
        {100.0, 100.0, 5000.0, TRect(-4902, -4902, 10004, 10004)},
        {10.0, 10.0, -5.0, TRect(8, 8, 4, 4)},  // a negative radius counts as 0
    };
    for (const Case& c : cases) {
        TDabContext dab = DabAt(c.x, c.y, c.r);
        DabRectGrow(dab);
        EXPECT_EQ(dab.rect, c.expected) << c.x << " " << c.y << " " << c.r;
    }
}

TEST(DabRectGrow, UnionsIntoTheRectangle) {
    TDabContext dab = DabAt(10.0, 20.0, 3.0);
    dab.rect = TRect(0, 0, 1, 1);
    DabRectGrow(dab);
    // The dab's own box is (5, 15, 10, 10), ending at 15 and 25; the union keeps the old corner at
    // 0, 0.
    EXPECT_EQ(dab.rect, TRect(0, 0, 15, 25));
}

TEST(DabRectGrow, CoversEveryPixelTheDiscTouches) {
    for (int i = 0; i < 2000; ++i) {
        const double x = -50.0 + i * 0.0517;
        const double y = 30.0 - i * 0.0731;
        const double r = 0.05 + (i % 97) * 0.173;
        TDabContext dab = DabAt(x, y, r);
        DabRectGrow(dab);
        // Floor gives the true pixel on the negative side too, where truncation moves an edge
        // inward.
        const int left = int(std::floor(x - r)), right = int(std::floor(x + r));
        const int top = int(std::floor(y - r)), bottom = int(std::floor(y + r));
        EXPECT_LE(dab.rect.x, left) << i;
        EXPECT_LE(dab.rect.y, top) << i;
        // Right() is one past the last column, hence strictly greater.
        EXPECT_GT(dab.rect.Right(), right) << i;
        EXPECT_GT(dab.rect.Bottom(), bottom) << i;
    }
}

TEST(DabRectGrow, BrokenDabsLeaveOrBoundTheRectangle) {
    for (double v : {kNaN, kInf, -kInf}) {
        for (int field = 0; field < 3; ++field) {
            TDabContext dab = DabAt(1.0, 1.0, 1.0);
            (field == 0 ? dab.x : field == 1 ? dab.y : dab.radius) = v;
            dab.rect = TRect(3, 3, 2, 2);
            DabRectGrow(dab);
            EXPECT_EQ(dab.rect, TRect(3, 3, 2, 2)) << v << " " << field;
        }
    }
    for (double v : {1e308, -1e308}) {
        // With both at 1e308, x + r exceeds the double range although each input is finite.
        for (double r : {1.0, 1e308}) {
            TDabContext dab = DabAt(v, -v, r);
            DabRectGrow(dab);
            EXPECT_GT(dab.rect.w, 0);
            EXPECT_GT(dab.rect.h, 0);
            // Far edges stay representable: no overflow in x + w.
            EXPECT_LT(static_cast<long long>(dab.rect.x) + dab.rect.w, INT_MAX / 2);
            EXPECT_GT(static_cast<long long>(dab.rect.y), INT_MIN / 2);
        }
    }
}

TEST(MarkDabDirty, MarksTheTilesUnderTheRectangle) {
    CDirtyTileGrid grid(512, 512);
    // Columns 120 to 129 straddle the tile border at 128, yet the bounds stay exact instead of
    // widening to whole tiles.
    MarkDabDirty(TRect(120, 5, 10, 10), grid);
    EXPECT_TRUE(grid.GetCell(0, 0)->dirty);
    EXPECT_TRUE(grid.GetCell(1, 0)->dirty);
    EXPECT_FALSE(grid.GetCell(2, 0)->dirty);
    EXPECT_FALSE(grid.GetCell(0, 1)->dirty);
    EXPECT_EQ(grid.GetBounds(), TRect(120, 5, 10, 10));
}

TEST(MarkDabRects, ResetsThenMarksEveryDab) {
    CDirtyTileGrid grid(512, 512);
    grid.MarkRect(TRect(400, 400, 5, 5));
    TRect rect(1, 1, 1, 1);
    std::vector<TDabContext> dabs = {DabAt(10.9, 20.2, 3.7), DabAt(300.5, 5.5, 0.0),
                                     DabAt(kNaN, 4.0, 1.0), DabAt(4.0, 4.0, kNaN)};
    MarkDabRects(dabs, grid, rect);
    // Left is trunc(10.9 - 3.7 - 2) = 5 and top trunc(5.5 - 2) = 3. The far edges are 300 + 3 =
    // 303 and trunc(23.9) + 3 = 26, one more than DabRectGrow would give. The NaN dabs add
    // nothing.
    EXPECT_EQ(rect, TRect(5, 3, 298, 23));
    EXPECT_TRUE(grid.GetCell(0, 0)->dirty);
    EXPECT_TRUE(grid.GetCell(2, 0)->dirty);
    // Tiles are marked dab by dab, so the one between the two dabs stays clean although the union
    // spans it.
    EXPECT_FALSE(grid.GetCell(1, 0)->dirty);
    EXPECT_FALSE(grid.GetCell(3, 3)->dirty);

    MarkDabRects({}, grid, rect);
    EXPECT_TRUE(rect.IsEmpty());
    EXPECT_TRUE(grid.IsClean());

    MarkDabRects({DabAt(1e308, -1e308, 1e308)}, grid, rect);
    EXPECT_GT(rect.w, 0);
}

TEST(RectFromPoints, UnionOfMovedPointsGrownByTwo) {
    TRect out(9, 9, 9, 9);
    RectFromPoints(out, {TPoint2(1.7, 2.2), TPoint2(-3.5, 4.9)}, 10, -5);
    // Points are truncated before the offset is added: -3.5 becomes -3, then 7, and 2 less is 5.
    // Adding first would give 6.5 and a left edge of 4.
    EXPECT_EQ(out, TRect(5, -5, 9, 7));
    RectFromPoints(out, {}, 10, -5);
    EXPECT_TRUE(out.IsEmpty());
    RectFromPoints(out, {TPoint2(kNaN, 1.0), TPoint2(0.0, 0.0), TPoint2(1.0, kInf)}, 0, 0);
    // Only the finite point counts: its pixel plus two on either side makes 5.
    EXPECT_EQ(out, TRect(-2, -2, 5, 5));
}

TEST(RectFromPolylines, UnionOverAllLines) {
    TRect out;
    RectFromPolylines(out, {{TPoint2(0.0, 0.0)}, {}, {TPoint2(10.5, 20.5), TPoint2(12.0, 3.0)}}, 1,
                      1);
    // The offset points span x 1 to 13 and y 1 to 21, so the far edges are 16 and 24. The empty
    // line adds nothing.
    EXPECT_EQ(out, TRect(-1, -1, 17, 25));
    RectFromPolylines(out, {}, 0, 0);
    EXPECT_TRUE(out.IsEmpty());
}

}  // namespace painter_table_test
}  // namespace neet
