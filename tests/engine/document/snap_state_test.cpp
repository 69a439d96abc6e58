// The live ruler: construction, kind tests, the curve editing steps, canvas moves and scales, and
// the snapping of points to the grid with zero and tiny steps and positions that are not finite.
#include "engine/document/snap_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/numeric/math_util.h"
#include "base/system/clock.h"

namespace neet {
namespace snap_state_test {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

std::vector<TPoint2> Curve(std::initializer_list<TPoint2> pts) {
    return std::vector<TPoint2>(pts);
}

TEST(SnapState, ConstructionValues) {
    CMangaSnapState s;
    EXPECT_EQ(s.kind, kSnapOff);
    EXPECT_EQ(s.gridSnap, 0);
    EXPECT_EQ(s.centreX, 10);
    EXPECT_EQ(s.centreY, 10);
    EXPECT_DOUBLE_EQ(s.angle, kPi / 4);
    EXPECT_EQ(s.selectedPoint, -1);
    for (int h : s.hover) EXPECT_EQ(h, -1);
    EXPECT_TRUE(s.points.empty());
    EXPECT_FALSE(s.editing);
    EXPECT_FALSE(s.IsEditing());
}

TEST(SnapState, KindTests) {
    struct Case {
        int kind;
        bool circle, curve, circleOrCurve, is3d, grid, guide;
    };
    const Case cases[] = {
        {0, false, false, false, false, false, false},
        {1, false, false, false, false, false, false},
        {4, false, false, false, false, false, false},
        {5, true, false, true, false, false, false},
        {6, false, true, true, false, false, false},
        {7, false, false, false, true, false, false},
        {8, false, false, false, false, true, false},
        {9, false, false, false, false, false, true},
        {10, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CMangaSnapState s;
        s.kind = c.kind;
        EXPECT_EQ(s.IsCircle(), c.circle);
        EXPECT_EQ(s.IsCurve(), c.curve);
        EXPECT_EQ(s.IsCircleOrCurve(), c.circleOrCurve);
        EXPECT_EQ(s.Is3D(), c.is3d);
        EXPECT_EQ(s.IsGrid(), c.grid);
        EXPECT_EQ(s.IsGuide(), c.guide);
    }
}

TEST(SnapState, EllipseCurveRunsRoundAndCloses) {
    CMangaSnapState s;
    s.BeginEdit();
    EXPECT_TRUE(s.editing);
    ASSERT_TRUE(s.MakeEllipseCurve(100, 50, 20, 10));
    ASSERT_EQ(s.points.size(), 65u);
    EXPECT_DOUBLE_EQ(s.points[0].x, 100);
    EXPECT_DOUBLE_EQ(s.points[0].y, 60);
    EXPECT_NEAR(s.points[16].x, 120, 1e-12);
    EXPECT_NEAR(s.points[16].y, 50, 1e-12);
    EXPECT_NEAR(s.points[32].y, 40, 1e-12);
    EXPECT_EQ(s.points[64], s.points[0]);
    EXPECT_EQ(s.savedPoints, s.points);
    EXPECT_TRUE(s.ellipse);

    // Not finite: the curve stays as it was.
    const std::vector<TPoint2> before = s.points;
    EXPECT_FALSE(s.MakeEllipseCurve(kNaN, 50, 20, 10));
    EXPECT_FALSE(s.MakeEllipseCurve(100, 50, kInf, 10));
    EXPECT_EQ(s.points, before);
}

int64_t FixedTime() {
    return 123456;
}

TEST(SnapState, CommitAndRevert) {
    CMangaSnapState s;
    s.BeginEdit();
    ASSERT_TRUE(s.MakeEllipseCurve(0, 0, 5, 5));
    s.close = true;
    s.movingPanel = true;
    SetTimeSource(&FixedTime);
    s.CommitEllipse();
    SetTimeSource(nullptr);
    EXPECT_FALSE(s.editing);
    EXPECT_FALSE(s.movingPanel);
    EXPECT_FALSE(s.close);
    EXPECT_TRUE(s.ellipse);
    EXPECT_TRUE(s.savedEllipse);
    EXPECT_EQ(s.createdMs, 123456u);

    // A drag moves the working points; reverting brings back the saved ones and the flag.
    const std::vector<TPoint2> saved = s.points;
    s.points[3].x += 7;
    s.ellipse = false;
    s.RevertCurve();
    EXPECT_EQ(s.points, saved);
    EXPECT_TRUE(s.ellipse);
}

TEST(SnapState, FlipsMirrorWithinTheCurvesExtent) {
    CMangaSnapState s;
    s.points = Curve({{12, 5}, {30, 9}, {10, 40}});
    s.FlipCurveX();
    EXPECT_EQ(s.points, Curve({{28, 5}, {10, 9}, {30, 40}}));
    EXPECT_EQ(s.savedPoints, s.points);
    s.FlipCurveY();
    EXPECT_EQ(s.points, Curve({{28, 40}, {10, 36}, {30, 5}}));

    // One point has no extent to mirror in.
    CMangaSnapState one;
    one.points = Curve({{3, 4}});
    one.FlipCurveX();
    one.FlipCurveY();
    EXPECT_EQ(one.points, Curve({{3, 4}}));
    EXPECT_TRUE(one.savedPoints.empty());
}

// Each end-of-drag step clears its own flags and, where the points moved, commits them.
TEST(SnapState, EndOfDragSteps) {
    CMangaSnapState s;
    s.points = Curve({{1, 2}, {3, 4}});
    s.movingPanel = true;
    EXPECT_TRUE(s.IsEditing());
    s.EndPanelDrag();
    EXPECT_FALSE(s.movingPanel);
    EXPECT_EQ(s.savedPoints, s.points);

    s.points[0].x = 9;
    s.rotating = true;
    s.rotateStart = 77;
    EXPECT_TRUE(s.IsEditing());
    s.EndRotate();
    EXPECT_FALSE(s.rotating);
    EXPECT_EQ(s.rotateStart, 0);
    EXPECT_EQ(s.savedPoints, s.points);

    s.points[1].y = -1;
    s.scalingX = s.scalingY = s.scalingBoth = true;
    s.EndScale();
    EXPECT_FALSE(s.scalingX || s.scalingY || s.scalingBoth);
    EXPECT_EQ(s.savedPoints, s.points);

    s.pointSelected = s.draggingPoint = true;
    s.selectedPoint = 1;
    EXPECT_TRUE(s.IsEditing());
    const std::vector<TPoint2> committed = s.savedPoints;
    s.points[0].y = 50;
    s.EndPointDrag();
    EXPECT_FALSE(s.pointSelected || s.draggingPoint);
    EXPECT_EQ(s.selectedPoint, -1);
    EXPECT_EQ(s.savedPoints, committed);  // a point drag commits nothing by itself
    EXPECT_FALSE(s.IsEditing());

    for (int& h : s.hover) h = 3;
    s.ResetHover();
    for (int h : s.hover) EXPECT_EQ(h, -1);

    s.vanishCount = 4;
    s.vanishX = 5;
    s.vanishY = 6;
    s.ResetVanishing();
    EXPECT_EQ(s.vanishCount, 0);
    EXPECT_EQ(s.vanishX, 0);
    EXPECT_EQ(s.vanishY, 0);
}

TEST(SnapState, EachEditingFlagAlone) {
    bool CMangaSnapState::*flags[] = {
        &CMangaSnapState::movingPanel, &CMangaSnapState::draggingPoint,
        &CMangaSnapState::rotating,    &CMangaSnapState::scalingX,
        &CMangaSnapState::scalingY,    &CMangaSnapState::scalingBoth};
    for (auto flag : flags) {
        CMangaSnapState s;
        s.*flag = true;
        EXPECT_TRUE(s.IsEditing());
    }
    CMangaSnapState s;
    s.pointSelected = s.editing = true;
    EXPECT_FALSE(s.IsEditing());
}

// Containment includes the first pixel and stops before x + w.
TEST(SnapState, HitTestOnTheRectangleEdges) {
    CMangaSnapState s;
    s.panel = TRect(100, 200, 50, 20);
    s.scaleBothHandle = TRect(10, 10, 8, 8);
    EXPECT_TRUE(s.HitTest(100, 200));
    EXPECT_TRUE(s.HitTest(149, 219));
    EXPECT_FALSE(s.HitTest(150, 210));
    EXPECT_FALSE(s.HitTest(120, 220));
    EXPECT_FALSE(s.HitTest(99, 210));
    EXPECT_TRUE(s.HitTest(17, 17));
    EXPECT_FALSE(s.HitTest(18, 17));
    // The panel's buttons are not hit areas of their own.
    s.closeButton = TRect(0, 100, 10, 10);
    EXPECT_FALSE(s.HitTest(5, 105));
}

CMangaSnapState WithEveryPoint() {
    CMangaSnapState s;
    s.centreX = 15;
    s.centreY = -15;
    s.points = Curve({{10, 20}});
    s.savedPoints = Curve({{-4, 6}});
    s.extraPoints = Curve({{1, 1}});
    for (int i = 0; i < 4; ++i) s.vanish[i] = TPoint2(i * 10.0, i * 20.0);
    s.angle = 0.3;
    return s;
}

// A canvas that now starts at (-128, 0) moves everything 128 to the right.
TEST(SnapState, OffsetMovesCentreAndEveryPoint) {
    CMangaSnapState s = WithEveryPoint();
    s.Offset(128, 0);
    EXPECT_EQ(s.centreX, 143);
    EXPECT_EQ(s.centreY, -15);
    EXPECT_EQ(s.points, Curve({{138, 20}}));
    EXPECT_EQ(s.savedPoints, Curve({{124, 6}}));
    EXPECT_EQ(s.extraPoints, Curve({{129, 1}}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.vanish[i], TPoint2(i * 10.0 + 128, i * 20.0));
    EXPECT_DOUBLE_EQ(s.angle, 0.3);

    // The centre saturates instead of wrapping.
    s.centreX = std::numeric_limits<int>::max() - 1;
    s.centreY = std::numeric_limits<int>::min() + 1;
    s.Offset(5, -5);
    EXPECT_EQ(s.centreX, std::numeric_limits<int>::max());
    EXPECT_EQ(s.centreY, std::numeric_limits<int>::min());
}

// Half the width: a centre x of 15 becomes 7 (truncated), -15 becomes -7 (toward zero).
TEST(SnapState, ScaleTruncatesTheCentre) {
    CMangaSnapState s = WithEveryPoint();
    ASSERT_TRUE(s.Scale(0.5, 0.5));
    EXPECT_EQ(s.centreX, 7);
    EXPECT_EQ(s.centreY, -7);
    EXPECT_EQ(s.points, Curve({{5, 10}}));
    EXPECT_EQ(s.savedPoints, Curve({{-2, 3}}));
    EXPECT_EQ(s.extraPoints, Curve({{0.5, 0.5}}));
    EXPECT_EQ(s.vanish[3], TPoint2(15, 30));
    EXPECT_DOUBLE_EQ(s.angle, 0.3);

    CMangaSnapState t = WithEveryPoint();
    ASSERT_TRUE(t.Scale(2, 3));
    EXPECT_EQ(t.centreX, 30);
    EXPECT_EQ(t.centreY, -45);
    EXPECT_EQ(t.points, Curve({{20, 60}}));
}

TEST(SnapState, BadScalesChangeNothing) {
    for (double bad : {kNaN, kInf, -kInf}) {
        CMangaSnapState s = WithEveryPoint();
        EXPECT_FALSE(s.Scale(bad, 1));
        EXPECT_FALSE(s.Scale(1, bad));
        EXPECT_EQ(s.centreX, 15);
        EXPECT_EQ(s.points, Curve({{10, 20}}));
    }
    // Finite but absurd: the centre saturates, no overflow.
    CMangaSnapState s = WithEveryPoint();
    ASSERT_TRUE(s.Scale(1e300, -1e300));
    EXPECT_EQ(s.centreX, std::numeric_limits<int>::max());
    EXPECT_EQ(s.centreY, std::numeric_limits<int>::max());
}

// A quarter turn to the right of a 100-pixel-tall canvas: (x, y) goes to (99 - y, x).
TEST(SnapState, TransformTurnsPointsCentreAndAngle) {
    CMangaSnapState s = WithEveryPoint();
    s.angle = 0.0;
    ASSERT_TRUE(s.Transform(0, -1, 1, 0, 99, 0));
    EXPECT_EQ(s.centreX, 114);
    EXPECT_EQ(s.centreY, 15);
    EXPECT_EQ(s.points, Curve({{79, 10}}));
    EXPECT_EQ(s.savedPoints, Curve({{93, -4}}));
    EXPECT_EQ(s.vanish[2], TPoint2(59, 20));
    EXPECT_NEAR(s.angle, kPi / 2, 1e-12);
    EXPECT_FALSE(s.Transform(kNaN, 0, 0, 1, 0, 0));
    EXPECT_EQ(s.centreX, 114);
}

// --- Grid snapping ---------------------------------------------------------------------------

CMangaGridSetting PixelGrid(int size, int subdivisions) {
    CMangaGridSetting g;
    g.unit = 0;
    g.pixelX = g.pixelY = size;
    g.subdivisions = subdivisions;
    return g;
}

double SnapX(const CMangaGridSetting& g, double x, double zoom = 1.0, int dpi = 350, int w = 1000,
             int h = 800) {
    double ox = kNaN, oy = kNaN;
    EXPECT_TRUE(SnapToGrid(&g, zoom, w, h, dpi, x, 0, ox, oy));
    return ox;
}

// 100-pixel squares in 4: steps of 25. Exactly half a step rounds down; negative positions move
// toward zero.
TEST(GridSnap, PixelStepsRoundToTheNearestAndHalfDown) {
    const CMangaGridSetting g = PixelGrid(100, 4);
    const double cases[][2] = {
        {37.4, 25}, {37.5, 25}, {37.6, 50},   {12.5, 0},    {12.6, 25},   {0, 0},
        {25, 25},   {-12.6, 0}, {-37.6, -25}, {-62.6, -50}, {1000, 1000}, {999.9, 1000},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(SnapX(g, c[0]), c[1]) << c[0];
    double ox = 0, oy = 0;
    ASSERT_TRUE(SnapToGrid(&g, 1, 1000, 800, 350, 37.6, 62.4, ox, oy));
    EXPECT_DOUBLE_EQ(oy, 50);
}

// At 350 dpi and zoom 1 one centimetre is about 137.8 screen pixels: the grid snaps to
// millimetres (13.779 after the truncation to thousandths). At zoom 0.5 it is about 68.9, under
// 100: whole centimetres.
TEST(GridSnap, CentimetreGridUsesMillimetresWhenLargeOnScreen) {
    CMangaGridSetting g;
    g.unit = 1;
    EXPECT_TRUE(g.UseMillimetreSubGrid(1.0, 350));
    EXPECT_FALSE(g.UseMillimetreSubGrid(0.5, 350));
    EXPECT_DOUBLE_EQ(SnapX(g, 20, 1.0), 13.779);
    EXPECT_DOUBLE_EQ(SnapX(g, 100, 0.5), 137.795);
    // Exactly 100 screen pixels to the centimetre: 254 dpi at zoom 1.
    EXPECT_TRUE(g.UseMillimetreSubGrid(1.0, 254));
    EXPECT_DOUBLE_EQ(SnapX(g, 16, 1.0, 254), 20);
    // Only 1-by-1 cm cells subdivide.
    g.cmY = 2;
    EXPECT_FALSE(g.UseMillimetreSubGrid(1.0, 350));
    EXPECT_DOUBLE_EQ(SnapX(g, 100, 1.0), 137.795);
}

TEST(GridSnap, MillimetreAndDivisionSteps) {
    CMangaGridSetting mm;
    mm.unit = 2;
    mm.mmX = 10;
    EXPECT_DOUBLE_EQ(SnapX(mm, 149, 1.0, 254), 100);
    EXPECT_DOUBLE_EQ(SnapX(mm, 151, 1.0, 254), 200);

    CMangaGridSetting div;
    div.unit = 3;
    div.divX = 4;
    div.divY = 2;
    double ox = 0, oy = 0;
    ASSERT_TRUE(SnapToGrid(&div, 1, 1000, 800, 350, 370, 210, ox, oy));
    EXPECT_DOUBLE_EQ(ox, 250);
    EXPECT_DOUBLE_EQ(oy, 400);
}

// A step of zero (no subdivisions, no divisions, a zero size or resolution) or under a thousandth
// of a pixel has nothing to divide by: the coordinate stays as it is, finite. A step of exactly
// one thousandth still snaps.
TEST(GridSnap, ZeroAndTinyStepsLeaveTheCoordinate) {
    std::vector<CMangaGridSetting> zero;
    zero.push_back(PixelGrid(100, 0));
    zero.push_back(PixelGrid(0, 4));
    zero.push_back(PixelGrid(-100, 4));
    zero.push_back(PixelGrid(1, 1001));  // 0.000999 px
    CMangaGridSetting cm;
    cm.unit = 1;
    cm.cmX = 0;
    zero.push_back(cm);
    CMangaGridSetting div;
    div.unit = 3;
    div.divX = 0;
    zero.push_back(div);
    CMangaGridSetting mm;
    mm.unit = 2;
    mm.mmX = kNaN;
    zero.push_back(mm);
    CMangaGridSetting unknown;
    unknown.unit = 7;
    zero.push_back(unknown);
    for (size_t i = 0; i < zero.size(); ++i) {
        EXPECT_DOUBLE_EQ(SnapX(zero[i], 37.4004), 37.4004) << i;
        EXPECT_DOUBLE_EQ(SnapX(zero[i], -5.5), -5.5) << i;
    }
    // Resolution 0 in centimetres and millimetres.
    CMangaGridSetting cm0;
    cm0.unit = 1;
    EXPECT_DOUBLE_EQ(SnapX(cm0, 37.4, 1.0, 0), 37.4);
    // Zero-wide document in divisions.
    CMangaGridSetting d0;
    d0.unit = 3;
    EXPECT_DOUBLE_EQ(SnapX(d0, 37.4, 1.0, 350, 0, 0), 37.4);

    EXPECT_DOUBLE_EQ(SnapX(PixelGrid(1, 1000), 2.0004), 2.0);
    EXPECT_DOUBLE_EQ(SnapX(PixelGrid(1, 1000), 2.0009), 2.0);  // thousandths truncate
}

TEST(GridSnap, PositionsThatAreNotFiniteOrAbsurdAreRefused) {
    const CMangaGridSetting g = PixelGrid(100, 4);
    for (double bad : {kNaN, kInf, -kInf, 1e16, -1e300}) {
        double ox = 3, oy = 4;
        EXPECT_FALSE(SnapToGrid(&g, 1, 1000, 800, 350, bad, 10, ox, oy));
        EXPECT_FALSE(SnapToGrid(&g, 1, 1000, 800, 350, 10, bad, ox, oy));
        EXPECT_EQ(ox, 3);
        EXPECT_EQ(oy, 4);
        CMangaSnapState s;
        s.gridSnap = 1;
        EXPECT_FALSE(SnapPoint(s, &g, 1, 1000, 800, 350, bad, 10, ox, oy));
        EXPECT_EQ(ox, 3);
    }
    // Far but finite positions still snap exactly.
    EXPECT_DOUBLE_EQ(SnapX(g, 1e14 + 12), 1e14);
    double ox = 3, oy = 4;
    EXPECT_FALSE(SnapToGrid(nullptr, 1, 1000, 800, 350, 10, 10, ox, oy));
    EXPECT_EQ(ox, 3);
}

TEST(GridSnap, SnapPointRoundsAndSnapsOnlyWhenAsked) {
    CMangaGridSetting g = PixelGrid(100, 4);
    CMangaSnapState s;
    double ox = 0, oy = 0;
    // Not asked: whole pixels only, halves up.
    ASSERT_TRUE(SnapPoint(s, &g, 1, 1000, 800, 350, 37.4, 2.5, ox, oy));
    EXPECT_EQ(ox, 37);
    EXPECT_EQ(oy, 3);
    ASSERT_TRUE(SnapPoint(s, &g, 1, 1000, 800, 350, -0.5, -0.6, ox, oy));
    EXPECT_EQ(ox, 0);
    EXPECT_EQ(oy, -1);
    // Asked and shown: the grid.
    s.gridSnap = 1;
    ASSERT_TRUE(SnapPoint(s, &g, 1, 1000, 800, 350, 37.6, 37.4, ox, oy));
    EXPECT_EQ(ox, 50);
    EXPECT_EQ(oy, 25);
    // Asked with the grid hidden: whole pixels only.
    g.gridShown = false;
    ASSERT_TRUE(SnapPoint(s, &g, 1, 1000, 800, 350, 37.6, 37.4, ox, oy));
    EXPECT_EQ(ox, 38);
    EXPECT_EQ(oy, 37);
    // No grid settings: nothing written.
    ox = oy = -9;
    EXPECT_FALSE(SnapPoint(s, nullptr, 1, 1000, 800, 350, 37.6, 37.4, ox, oy));
    EXPECT_EQ(ox, -9);
}

}  // namespace snap_state_test
}  // namespace neet
