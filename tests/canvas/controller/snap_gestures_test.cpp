// The snap ruler placed and edited on the canvas: curve points added, dropped and closed at the
// handle radius, the Ctrl ellipse, parallel angles at the 15-degree bounds, the four perspective
// points, a one-point ruler, and the panel, scale and point drags of a finished curve; no gesture
// paints or records a step.
#include <cmath>
#include <vector>

#include "base/numeric/math_util.h"
#include "canvas/controller/snap_gestures.h"
#include "tests/canvas/controller/controller_fixture.h"

namespace neet {
namespace controller_test {
namespace {

using Points = std::vector<TPoint2>;

double Degrees(double radians) {
    return radians * 180.0 / kPi;
}

// The brush tool with the ruler of the kind being placed.
struct TRulerDoc : TControllerDoc {
    explicit TRulerDoc(int kind) {
        Tools().SetBrush();
        Snap().kind = kind;
        Snap().editing = true;
        Snap().points.clear();
        Snap().savedPoints.clear();
    }
    CMangaSnapState& Snap() { return *core.GetSnapState(); }
    int Click(double x, double y) { return Gesture(1, {{x, y}}); }
    bool Painted() { return !Layer()->GetPixelBounds().IsEmpty(); }
};

TEST(SnapRulerCurve, ClicksAddAndDropPointsWithoutPainting) {
    TRulerDoc d(kSnapCurve);
    d.Click(10, 10);
    d.Click(50, 10);
    d.Click(50, 10);  // the same point again adds nothing
    d.Click(50, 60);
    EXPECT_EQ(d.Snap().points, (Points{{10, 10}, {50, 10}, {50, 60}}));
    d.Gesture(2, {{90, 90}});
    EXPECT_EQ(d.Snap().points, (Points{{10, 10}, {50, 10}}));
    EXPECT_TRUE(d.Snap().editing);
    EXPECT_FALSE(d.Painted());
    EXPECT_TRUE(d.Labels().empty());
}

TEST(SnapRulerCurve, TheFirstPointClosesFromThreePointsAtTheHandleRadius) {
    {
        // Two points: the first point is just another point.
        TRulerDoc d(kSnapCurve);
        d.Click(10, 10);
        d.Click(80, 10);
        d.Click(10, 10);
        EXPECT_EQ(d.Snap().points.size(), 3u);
        EXPECT_TRUE(d.Snap().editing);
        EXPECT_FALSE(d.Snap().close);
    }
    const struct {
        double x;
        bool closes;
    } cases[] = {{10 + 7.0, true}, {10 + 6.5, true}, {10 + 7.5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        TRulerDoc d(kSnapCurve);
        d.Click(10, 10);
        d.Click(80, 10);
        d.Click(80, 80);
        d.Click(c.x, 10);
        EXPECT_EQ(d.Snap().close, c.closes);
        EXPECT_EQ(d.Snap().editing, !c.closes);
        EXPECT_EQ(d.Snap().points.size(), c.closes ? 3u : 4u);
        if (c.closes) {
            EXPECT_EQ(d.Snap().savedPoints, d.Snap().points);
        }
    }
}

TEST(SnapRulerCurve, CtrlDragLaysAnEllipseAndTinyDragsLeaveNone) {
    TRulerDoc d(kSnapCurve);
    d.Click(5, 5);
    d.Press(kCtrl);
    d.Gesture(1, {{100, 100}, {130, 120}, {160, 140}});
    d.Release(kCtrl);
    const CMangaSnapState& s = d.Snap();
    EXPECT_FALSE(s.editing);
    EXPECT_TRUE(s.ellipse);
    EXPECT_FALSE(s.close);
    ASSERT_EQ(s.points.size(), 65u);
    EXPECT_EQ(s.savedPoints, s.points);
    // Centred on the drag's middle, reaching its end.
    double x0 = 1e9, x1 = -1e9;
    for (const TPoint2& p : s.points) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    EXPECT_NEAR(x0, 100, 1e-9);
    EXPECT_NEAR(x1, 160, 1e-9);
    EXPECT_FALSE(d.Painted());

    // Half-extents 3 x 3 = 9: no ruler, still being placed.
    TRulerDoc t(kSnapCurve);
    t.Press(kCtrl);
    t.Gesture(1, {{100, 100}, {103, 103}, {106, 106}});
    t.Release(kCtrl);
    EXPECT_TRUE(t.Snap().points.empty());
    EXPECT_TRUE(t.Snap().editing);
}

TEST(SnapRulerCurve, ADoubleClickEndsPlacing) {
    TRulerDoc d(kSnapCurve);
    d.Click(10, 10);
    d.Click(60, 10);
    d.Click(60, 60);
    d.Snap().ellipse = true;
    d.ctl->OnDoubleClick();
    EXPECT_FALSE(d.Snap().editing);
    EXPECT_FALSE(d.Snap().ellipse);
    EXPECT_EQ(d.Snap().savedPoints, d.Snap().points);
    // With fewer than three points the last accepted curve comes back.
    TRulerDoc t(kSnapCurve);
    t.Snap().savedPoints = {{1, 1}, {2, 2}, {3, 3}};
    t.Click(10, 10);
    t.ctl->OnDoubleClick();
    EXPECT_FALSE(t.Snap().editing);
    EXPECT_EQ(t.Snap().points, (Points{{1, 1}, {2, 2}, {3, 3}}));
}

TEST(SnapRulerParallel, AnglesFoldAndSnapAtTheFifteenDegreeBounds) {
    const struct {
        double degrees;
        double plain;    // folded into (-90, 90]
        double snapped;  // with Ctrl
    } cases[] = {{7.9, 7.9, 0},   {8, 8, 15},    {-89, -89, -90}, {89, 89, 90},
                 {120, -60, -60}, {-90, 90, 90}, {90, 90, 90},    {22.4, 22.4, 15},
                 {23, 23, 30},    {-7, -7, 0},   {-8, -8, -15},   {180, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        const double a = c.degrees * kPi / 180.0;
        EXPECT_NEAR(Degrees(FoldParallelAngle(a, false)), c.plain, 1e-9);
        EXPECT_NEAR(Degrees(FoldParallelAngle(a, true)), c.snapped, 1e-9);
        // Through the canvas: the pointer 100 pixels from the origin in that direction.
        TRulerDoc d(kSnapParallel);
        d.Snap().parallelX = 120;
        d.Snap().parallelY = 90;
        d.Press(kCtrl);
        d.ctl->OnMove(120 + 100 * std::cos(a), 90 + 100 * std::sin(a));
        d.Release(kCtrl);
        EXPECT_NEAR(Degrees(d.Snap().angle), c.snapped, 1e-6);
    }
    EXPECT_EQ(FoldParallelAngle(std::nan(""), true), 0.0);
    EXPECT_EQ(FoldParallelAngle(INFINITY, false), 0.0);
    // A click fixes the angle and ends placing.
    TRulerDoc d(kSnapParallel);
    d.ctl->OnMove(150, 120);
    d.Click(150, 120);
    EXPECT_FALSE(d.Snap().editing);
    EXPECT_NEAR(Degrees(d.Snap().angle), Degrees(std::atan2(120.0, 150.0)), 1e-6);
    EXPECT_FALSE(d.Painted());
}

TEST(SnapRulerPerspective, FourPointsEndPlacingAndRightStepsBack) {
    TRulerDoc d(kSnapVanishing);
    d.Snap().vanishCount = 7;  // out of range: starts again at 0
    d.Click(10, 10);
    d.Click(20, 10);
    d.Gesture(2, {{0, 0}});
    EXPECT_EQ(d.Snap().vanishCount, 1);
    d.Click(30, 10);
    d.Click(40, 40);
    EXPECT_TRUE(d.Snap().editing);
    d.Click(50, 60);
    EXPECT_FALSE(d.Snap().editing);
    EXPECT_EQ(d.Snap().vanishCount, 4);
    EXPECT_EQ(d.Snap().vanish[1], TPoint2(30, 10));
    EXPECT_EQ(d.Snap().vanish[3], TPoint2(50, 60));
    // Right at 0 stays at 0.
    TRulerDoc t(kSnapVanishing);
    t.Snap().vanishCount = 0;
    t.Gesture(2, {{0, 0}});
    EXPECT_EQ(t.Snap().vanishCount, 0);
    EXPECT_FALSE(t.Painted());
}

TEST(SnapRulerOnePoint, TheCentreFollowsThePointerTruncated) {
    for (int kind : {kSnapRadial, kSnapCircle}) {
        TRulerDoc d(kind);
        d.ctl->OnMove(33.7, 44.2);
        EXPECT_EQ(d.Snap().centreX, 33);
        EXPECT_EQ(d.Snap().centreY, 44);
        d.Click(60.5, 70.5);
        EXPECT_FALSE(d.Snap().editing);
        EXPECT_EQ(d.Snap().centreX, 60);
    }
}

// A finished curve with its panel and handles laid out as the view would.
struct TFinishedCurve : TRulerDoc {
    TFinishedCurve() : TRulerDoc(kSnapCurve) {
        CMangaSnapState& s = Snap();
        s.editing = false;
        s.points = s.savedPoints = {{100, 100}, {140, 100}, {140, 120}, {100, 120}};
        s.panel = TRect(90, 60, 110, 24);
        s.rotateButton = TRect(92, 62, 20, 20);
        s.flipVButton = TRect(114, 62, 20, 20);
        s.flipHButton = TRect(136, 62, 20, 20);
        s.closeButton = TRect(178, 62, 20, 20);
        s.scaleXHandle = TRect(200, 100, 16, 16);
        s.scaleYHandle = TRect(130, 150, 16, 16);
        s.scaleBothHandle = TRect(200, 150, 16, 16);
    }
};

TEST(SnapRulerPanel, ButtonsAndDrags) {
    {
        TFinishedCurve d;
        d.Gesture(1, {{160, 70}, {180, 90}, {190, 100}});  // right of the mirrors: move all
        EXPECT_EQ(d.Snap().points, (Points{{130, 130}, {170, 130}, {170, 150}, {130, 150}}));
        EXPECT_EQ(d.Snap().savedPoints, d.Snap().points);
        EXPECT_FALSE(d.Snap().movingPanel);
        EXPECT_FALSE(d.Painted());
    }
    {
        TFinishedCurve d;
        d.Click(140, 70);  // mirror horizontally within the extent
        EXPECT_EQ(d.Snap().points, (Points{{140, 100}, {100, 100}, {100, 120}, {140, 120}}));
        d.Click(120, 70);  // and vertically
        EXPECT_EQ(d.Snap().points, (Points{{140, 120}, {100, 120}, {100, 100}, {140, 100}}));
        d.Click(185, 70);  // close: the ruler is off
        EXPECT_EQ(d.Snap().kind, kSnapOff);
    }
    {
        // Horizontal handle: centre (120, 110); the press 88 right of it, the release 176.
        TFinishedCurve d;
        d.Gesture(1, {{208, 110}, {250, 110}, {296, 110}});
        EXPECT_EQ(d.Snap().points, (Points{{80, 100}, {160, 100}, {160, 120}, {80, 120}}));
        EXPECT_FALSE(d.Snap().scalingX);
    }
    {
        // Rotate button: the drag turns the curve by the pointer's turn about the centre.
        TFinishedCurve d;
        d.Press(kCtrl);  // Ctrl keeps the size
        d.Gesture(1, {{100, 70}, {150, 110}});
        d.Release(kCtrl);
        EXPECT_FALSE(d.Snap().rotating);
        EXPECT_EQ(d.Snap().savedPoints, d.Snap().points);
        const double turn = std::atan2(0.0, 30.0) - std::atan2(70 - 110.0, 100 - 120.0);
        const double x = (100 - 120) * std::cos(turn) - (100 - 110) * std::sin(turn) + 120;
        EXPECT_NEAR(d.Snap().points[0].x, x, 1e-9);
    }
}

TEST(SnapRulerPoint, CtrlDragsTheNearestPointWithinEightPixels) {
    TFinishedCurve d;
    d.Press(kCtrl);
    d.ctl->OnMove(141, 103);
    d.Gesture(1, {{141, 103}, {151, 113}});
    d.Release(kCtrl);
    EXPECT_EQ(d.Snap().points[1], TPoint2(150, 110));
    EXPECT_EQ(d.Snap().points[0], TPoint2(100, 100));
    EXPECT_FALSE(d.Snap().draggingPoint);
    EXPECT_FALSE(d.Painted());
    // An ellipse ruler offers no single points.
    TFinishedCurve e;
    e.Snap().ellipse = true;
    e.Press(kCtrl);
    e.ctl->OnMove(141, 103);
    e.ctl->OnPress(1, 141, 103, 1.0);
    EXPECT_FALSE(e.Snap().draggingPoint);
    e.ctl->OnRelease(1, 141, 103, 1.0);
    e.Release(kCtrl);
}

TEST(SnapRulerOff, AnEditingFlagLeftOnAnOffRulerTakesNoPress) {
    TRulerDoc d(kSnapOff);
    d.Gesture(1, {{20, 20}, {60, 40}});
    EXPECT_TRUE(d.Painted());
    EXPECT_EQ(d.Labels().size(), 1u);
}

}  // namespace
}  // namespace controller_test
}  // namespace neet
