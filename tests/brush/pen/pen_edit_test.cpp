// Pen stroke selection, hit tests and geometry edits: rectangles in each mode, clicks, handles
// at a zoom, picks, moves, stretches by every handle, turns and mirrors, quad and placement
// transforms, and the radii they leave.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "brush/pen/pen_strokes.h"

namespace neet {
namespace pen_edit_test {

struct EditFixture {
    CPenStrokeList list;
    CBrushEngine recorder;

    void Add(std::vector<std::pair<double, double>> points, double radius = 5) {
        CBrushInfo brush;
        brush.SetSize(radius, true);
        CStrokeInput input;
        input.SetBrush(&brush);
        for (auto [x, y] : points) {
            TStrokePoint p;
            p.Set(x, y, 1.0);
            input.points.push_back(p);
        }
        ASSERT_TRUE(list.AddStroke(input, recorder, TStrokeSettings(), TRect(), CDirtyTileGrid()));
    }
    TPoint2 Point(int stroke, int j) {
        const TStrokePoint& p = list.GetStroke(stroke)->input.points[j];
        return {p.x, p.y};
    }
};

TEST(PenEdit, SelectInRectInEachMode) {
    EditFixture f;
    f.Add({{10, 10}, {20, 20}});
    f.Add({{100, 100}, {120, 110}});
    f.Add({{200, 10}, {210, 15}});
    // Replace: a rectangle drawn from its far corner holds stroke 1 only.
    f.list.SelectInRect(130, 120, -40, -30, 0);
    EXPECT_EQ(f.list.GetSelectedIndices(), std::vector<int>({1}));
    // Add.
    f.list.SelectInRect(0, 0, 30, 30, 1);
    EXPECT_EQ(f.list.GetSelectedIndices(), std::vector<int>({0, 1}));
    // Remove.
    f.list.SelectInRect(95, 95, 10, 10, 2);
    EXPECT_EQ(f.list.GetSelectedIndices(), std::vector<int>({0}));
    // Remove over no point selects the nearest stroke instead.
    f.list.SelectInRect(205, 30, 2, 2, 2);
    EXPECT_EQ(f.list.GetSelectedIndices(), std::vector<int>({0, 2}));
    // A click selects the nearest stroke.
    f.list.SelectInRect(118, 104, 0, 0, 0);
    EXPECT_EQ(f.list.GetSelectedIndices(), std::vector<int>({1}));
    EXPECT_EQ(f.list.CountSelected(), 1u);
    f.list.ClearSelection();
    EXPECT_EQ(f.list.CountSelected(), 0u);
}

TEST(PenEdit, BoundsAndHandles) {
    EditFixture f;
    f.Add({{10.7, 20.2}, {50.9, 60.1}});
    EXPECT_TRUE(f.list.GetSelectionBounds().IsEmpty());
    EXPECT_FALSE(f.list.HitSelection(0, 0));
    // Without a selection the handles lie around the empty rectangle's origin.
    EXPECT_EQ(f.list.HitHandle(0, 0, 1), 0);
    f.list.SelectInRect(0, 0, 100, 100, 0);
    // Points truncated, 1 x 1 each, grown by 5.
    EXPECT_EQ(f.list.GetSelectionBounds(), TRect(5, 15, 51, 51));
    EXPECT_TRUE(f.list.HitSelection(5.9, 15));
    EXPECT_FALSE(f.list.HitSelection(4.9, 15));
    // At zoom 2: 3 document pixels (6 screen) hit, 4 (8 screen) miss.
    EXPECT_EQ(f.list.HitHandle(5 + 3, 15, 2), 0);
    EXPECT_EQ(f.list.HitHandle(5 + 4, 15, 2), -1);
    const double mx = 5 + 51 * 0.5, my = 15 + 51 * 0.5;
    const TPoint2 handles[8] = {{5, 15},  {mx, 15}, {56, 15}, {5, my},
                                {56, my}, {5, 66},  {mx, 66}, {56, 66}};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(f.list.HitHandle(handles[i].x, handles[i].y, 1), i);
}

TEST(PenEdit, HitStrokePicksTheUpperAndTestsSegments) {
    EditFixture f;
    f.Add({{0, 50}, {100, 50}});
    f.Add({{50, 0}, {50, 100}});
    f.Add({{300, 300}});
    EXPECT_EQ(f.list.HitStroke(50, 50, 1), 1);
    EXPECT_EQ(f.list.HitStroke(20, 56.9, 1), 0);  // on the segment, 6.9 away
    EXPECT_EQ(f.list.HitStroke(20, 57, 1), -1);
    EXPECT_EQ(f.list.HitStroke(-6, 50, 1), 0);  // beyond the end: the point itself
    EXPECT_EQ(f.list.HitStroke(-8, 50, 1), -1);
    EXPECT_EQ(f.list.HitStroke(303, 303, 1), 2);  // one point, no segment
    EXPECT_EQ(f.list.HitStroke(20, 53, 2), 0);
    EXPECT_EQ(f.list.HitStroke(20, 54, 2), -1);
    EXPECT_EQ(f.list.NearestStroke(299, 299), 2);
    EditFixture none;
    EXPECT_EQ(none.list.NearestStroke(1, 1), 0);
    EXPECT_EQ(none.list.HitStroke(1, 1, 1), -1);
}

TEST(PenEdit, FlipRotateKinds) {
    struct TCase {
        int kind;
        TPoint2 expected;
    };
    const TCase cases[] = {{0, {30, 10}}, {1, {20, 90}}, {2, {90, 20}},
                           {3, {10, 30}}, {4, {90, 30}}, {5, {10, 20}}};
    for (const TCase& c : cases) {
        EditFixture f;
        f.Add({{10, 20}});
        f.list.FlipRotate(c.kind, 100, 50);
        EXPECT_EQ(f.Point(0, 0).x, c.expected.x) << c.kind;
        EXPECT_EQ(f.Point(0, 0).y, c.expected.y) << c.kind;
    }
}

TEST(PenEdit, StretchByEachHandle) {
    // Bounds 100..200 x 100..200; the point at (150, 150) and each handle dragged to (0, 0) or
    // (400, 400).
    struct TCase {
        int handle;
        double x, y;
        TPoint2 expected;
    };
    const TRect b(100, 100, 100, 100);
    const TCase cases[] = {{0, 0, 0, {100, 100}},     {1, 0, 0, {150, 100}},
                           {2, 400, 0, {250, 100}},   {3, 0, 0, {100, 150}},
                           {4, 300, 0, {200, 150}},   {5, 0, 400, {100, 250}},
                           {6, 0, 400, {150, 250}},   {7, 400, 400, {250, 250}},
                           {8, 400, 400, {150, 150}}, {-1, 400, 400, {150, 150}}};
    for (const TCase& c : cases) {
        EditFixture f;
        f.Add({{150, 150}});
        f.list.SelectInRect(0, 0, 300, 300, 0);
        const std::vector<CPenStroke> start = f.list.GetStrokes();
        // Twice: each call starts again from the copy.
        f.list.StretchSelected(start, b, c.handle, c.x, c.y);
        f.list.StretchSelected(start, b, c.handle, c.x, c.y);
        EXPECT_DOUBLE_EQ(f.Point(0, 0).x, c.expected.x) << c.handle;
        EXPECT_DOUBLE_EQ(f.Point(0, 0).y, c.expected.y) << c.handle;
    }
    // Handle 4 to bx + 2 bw doubles the width to the right, the left edge staying.
    EditFixture f;
    f.Add({{100, 120}, {200, 120}});
    f.list.SelectInRect(0, 0, 300, 300, 0);
    const std::vector<CPenStroke> start = f.list.GetStrokes();
    f.list.StretchSelected(start, b, 4, 300, 0);
    EXPECT_DOUBLE_EQ(f.Point(0, 0).x, 100);
    EXPECT_DOUBLE_EQ(f.Point(0, 1).x, 300);
    // An empty box or another stroke count changes nothing.
    f.list.StretchSelected(start, TRect(100, 100, 0, 100), 4, 999, 0);
    f.list.StretchSelected({}, b, 4, 999, 0);
    EXPECT_DOUBLE_EQ(f.Point(0, 1).x, 300);
}

TEST(PenEdit, MovesTouchTheListedStrokesOnly) {
    EditFixture f;
    f.Add({{10, 10}});
    f.Add({{20, 20}});
    f.Add({{30, 30}});
    f.list.MoveStrokes({0, 2}, 5, -5);
    EXPECT_EQ(f.Point(0, 0).x, 15);
    EXPECT_EQ(f.Point(1, 0).x, 20);
    EXPECT_EQ(f.Point(2, 0).y, 25);
    f.list.SelectInRect(18, 18, 4, 4, 0);
    f.list.MoveSelected(1, 1);
    EXPECT_EQ(f.Point(1, 0).x, 21);
    f.list.MoveAll(-1, 0);
    EXPECT_EQ(f.Point(0, 0).x, 14);
    EXPECT_EQ(f.Point(2, 0).x, 34);
    f.list.MoveStrokes({-1, 7}, 5, 5);  // outside the list: nothing
    EXPECT_EQ(f.Point(2, 0).x, 34);
    EXPECT_EQ(f.list.RemoveSelected(), 1);
    EXPECT_EQ(f.list.GetCount(), 2);
}

TEST(PenEdit, TransformsMoveThePointsAndHoldTheRadius) {
    EditFixture f;
    f.Add({{10, 20}, {110, 70}}, 10);
    const double r = f.list.GetStroke(0)->brush.GetSize();
    // A mirror keeps the radius.
    TPenPlacement mirror;
    mirror.pivotX = 60;
    mirror.scaleX = -1;
    f.list.TransformByPlacement(mirror, true);
    EXPECT_DOUBLE_EQ(f.Point(0, 0).x, 110);
    EXPECT_DOUBLE_EQ(f.list.GetStroke(0)->brush.GetSize(), r);
    // A quarter turn about the origin with an offset.
    TPenPlacement turn;
    turn.angle = M_PI / 2;
    turn.offsetX = 1;
    f.list.TransformByPlacement(turn, true);
    EXPECT_NEAR(f.Point(0, 0).x, -20 + 1, 1e-9);
    EXPECT_NEAR(f.Point(0, 0).y, 110, 1e-9);
    // Selected only, none selected: nothing.
    f.list.TransformByPlacement(mirror, false);
    EXPECT_NEAR(f.Point(0, 0).x, -19, 1e-9);
    // Huge, zero and non-finite scales leave radii the brush can draw.
    TPenPlacement huge;
    huge.scaleX = huge.scaleY = 1e6;
    f.list.TransformByPlacement(huge, true);
    EXPECT_LE(f.list.GetStroke(0)->brush.GetSize(), 2000);
    TPenPlacement zero;
    zero.scaleX = zero.scaleY = 0;
    f.list.TransformByPlacement(zero, true);
    EXPECT_GE(f.list.GetStroke(0)->brush.GetSize(), 0.1);
    TPenPlacement bad;
    bad.angle = std::numeric_limits<double>::quiet_NaN();
    const TPoint2 before = f.Point(0, 1);
    f.list.TransformByPlacement(bad, true);
    EXPECT_EQ(f.Point(0, 1).x, before.x);
    f.list.ScaleAll(1e9, 1e9, true);
    EXPECT_LE(f.list.GetStroke(0)->brush.GetSize(), 2000);
}

TEST(PenEdit, TransformByQuadMapsTheSourceOntoTheCorners) {
    EditFixture f;
    f.Add({{0, 0}, {100, 0}, {100, 50}, {50, 25}});
    const TPoint2 corners[4] = {{10, 10}, {210, 10}, {260, 110}, {10, 110}};
    f.list.TransformByQuad(TRect(0, 0, 100, 50), corners, true);
    EXPECT_DOUBLE_EQ(f.Point(0, 0).x, 10);
    EXPECT_DOUBLE_EQ(f.Point(0, 1).x, 210);
    EXPECT_DOUBLE_EQ(f.Point(0, 2).x, 260);
    EXPECT_DOUBLE_EQ(f.Point(0, 2).y, 110);
    EXPECT_DOUBLE_EQ(f.Point(0, 3).x, (10 + 210 + 260 + 10) / 4.0);
    // An empty source changes nothing.
    f.list.TransformByQuad(TRect(0, 0, 0, 50), corners, true);
    EXPECT_DOUBLE_EQ(f.Point(0, 0).x, 10);
}

}  // namespace pen_edit_test
}  // namespace neet
