// Stroke guides: the circle, curve and polyline of the snapping ruler as point lists, the step
// along them, and the stroke points a pen point turns into.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "brush/engine/brush_engine.h"
#include "engine/document/snap_state.h"

namespace neet {
namespace guide_test {

constexpr double kPi = 3.14159265358979323846;

double Dist(const TPoint2& a, double x, double y) {
    return std::hypot(a.x - x, a.y - y);
}

TStrokePoint Pen(double x, double y, double pressure = 1.0, double azimuth = 0.25) {
    TStrokePoint p;
    p.x = x;
    p.y = y;
    p.pen.pressure = pressure;
    p.pen.azimuth = azimuth;
    return p;
}

CMangaSnapState Polyline(std::vector<TPoint2> points) {
    CMangaSnapState s;
    s.kind = kSnapPolyline;
    s.polyline = std::move(points);
    return s;
}

void SetLineGuide(CBrushEngine& engine, int n) {
    engine.guide.Clear();
    for (int i = 0; i < n; ++i) engine.guide.points.emplace_back(i, 0);
}

TEST(StrokeGuide, CircleHasTwoPointsPerPixelOrTenTimesMoreWhenSmall) {
    CMangaSnapState s;
    s.kind = kSnapCircle;
    s.centreX = 100;
    s.centreY = 100;
    CBrushEngine engine;
    struct Case {
        double x;
        size_t count;
    } cases[] = {{100.5, 70}, {101.0, 12}, {100.0, 10}, {150.0, 628}};
    for (const Case& c : cases) {
        engine.BuildLine(&s, c.x, 100, 0, 0);
        EXPECT_EQ(engine.guide.points.size(), c.count) << c.x;
        EXPECT_EQ(engine.guide.index, -1);
        const double r = c.x - 100;
        for (const TPoint2& p : engine.guide.points) ASSERT_NEAR(Dist(p, 100, 100), r, 1e-9);
        EXPECT_NEAR(engine.guide.points[0].x, c.x, 1e-12);
    }
    EXPECT_TRUE(engine.GuideNeedsClosing(&s));
}

TEST(StrokeGuide, GuideLiesInTargetPixels) {
    CMangaSnapState s;
    s.kind = kSnapCircle;
    s.centreX = 300;
    s.centreY = 200;
    CBrushEngine engine;
    // The start point and the ruler are in document pixels; the target starts at (128, 64).
    engine.BuildLine(&s, 310, 200, 128, 64);
    ASSERT_EQ(engine.guide.points.size(), 125u);
    for (const TPoint2& p : engine.guide.points) ASSERT_NEAR(Dist(p, 172, 136), 10.0, 1e-9);

    CMangaSnapState curve;
    curve.kind = kSnapCurve;
    curve.points = {TPoint2(128, 64), TPoint2(168, 64)};
    engine.BuildLine(&curve, 0, 0, 128, 64);
    ASSERT_FALSE(engine.guide.points.empty());
    EXPECT_NEAR(engine.guide.points.front().x, 0.0, 1e-9);
    EXPECT_NEAR(engine.guide.points.back().x, 40.0, 1e-9);
    EXPECT_NEAR(engine.guide.points.back().y, 0.0, 1e-9);

    CMangaSnapState line = Polyline({TPoint2(130, 70), TPoint2(140, 70)});
    engine.BuildLine(&line, 0, 0, 128, 64);
    ASSERT_FALSE(engine.guide.points.empty());
    EXPECT_EQ(engine.guide.points.front(), TPoint2(2, 6));
    EXPECT_EQ(engine.guide.points.back(), TPoint2(12, 6));
}

TEST(StrokeGuide, CurveAndPolylineAreWalkedEveryHalfPixel) {
    CBrushEngine engine;
    CMangaSnapState curve;
    curve.kind = kSnapCurve;
    curve.points = {TPoint2(0, 0), TPoint2(40, 0), TPoint2(80, 0)};
    CMangaSnapState line = Polyline({TPoint2(0, 0), TPoint2(10, 0), TPoint2(10, 7)});
    for (const CMangaSnapState* s : {&curve, &line}) {
        engine.BuildLine(s, 0, 0, 0, 0);
        const std::vector<TPoint2>& g = engine.guide.points;
        ASSERT_GT(g.size(), 30u);
        EXPECT_EQ(g.front(), TPoint2(0, 0));
        for (size_t i = 1; i < g.size(); ++i) {
            const double step = Dist(g[i], g[i - 1].x, g[i - 1].y);
            ASSERT_LE(step, 0.5 + 1e-9) << i;
            ASSERT_GT(step, 0.0) << i;
        }
        EXPECT_FALSE(engine.GuideNeedsClosing(s));
    }
    EXPECT_EQ(engine.guide.points.back(), TPoint2(10, 7));
    EXPECT_EQ(engine.guide.points.size(), 20u + 14u + 1u);

    // A curve needs two points.
    curve.points = {TPoint2(5, 5)};
    engine.BuildLine(&curve, 0, 0, 0, 0);
    EXPECT_TRUE(engine.guide.points.empty());
}

TEST(StrokeGuide, ClosedCurveWrapsWithoutARepeatedPoint) {
    CMangaSnapState s;
    s.kind = kSnapCurve;
    ASSERT_TRUE(s.MakeEllipseCurve(50, 50, 20, 10));
    s.close = true;
    CBrushEngine engine;
    engine.BuildLine(&s, 0, 0, 0, 0);
    const std::vector<TPoint2>& g = engine.guide.points;
    ASSERT_GT(g.size(), 100u);
    EXPECT_NE(g.front(), g.back());
    EXPECT_LE(Dist(g.front(), g.back().x, g.back().y), 0.5 + 1e-9);
    // The seam has no loop: every step is short.
    for (size_t i = 1; i < g.size(); ++i) ASSERT_LE(Dist(g[i], g[i - 1].x, g[i - 1].y), 0.5 + 1e-9);
    EXPECT_TRUE(engine.GuideNeedsClosing(&s));
}

TEST(StrokeGuide, ClosingNeedsEndsLessThanOnePixelApart) {
    CBrushEngine engine;
    struct Case {
        double lastX;
        bool closed;
    } cases[] = {{0.5, true}, {0.999, true}, {1.0, false}, {3.0, false}};
    for (const Case& c : cases) {
        CMangaSnapState s =
            Polyline({TPoint2(0, 0), TPoint2(10, 0), TPoint2(10, 10), TPoint2(c.lastX, 0)});
        engine.BuildLine(&s, 0, 0, 0, 0);
        EXPECT_EQ(engine.GuideNeedsClosing(&s), c.closed) << c.lastX;
    }
    // The test reads the guide, not the ruler: a curve ruler closes the same way.
    CMangaSnapState curve;
    curve.kind = kSnapCurve;
    engine.guide.points = {TPoint2(0, 0), TPoint2(9, 9), TPoint2(0.5, 0)};
    EXPECT_TRUE(engine.GuideNeedsClosing(&curve));
    engine.guide.points = {TPoint2(0, 0), TPoint2(9, 9), TPoint2(0, 1)};
    EXPECT_FALSE(engine.GuideNeedsClosing(&curve));
    engine.guide.points = {TPoint2(0, 0)};
    EXPECT_FALSE(engine.GuideNeedsClosing(&curve));
    // Circles always close, other rulers and no ruler never.
    CMangaSnapState other;
    other.kind = kSnapCircle;
    engine.guide.Clear();
    EXPECT_TRUE(engine.GuideNeedsClosing(&other));
    other.kind = kSnapParallel;
    engine.guide.points = {TPoint2(0, 0), TPoint2(0, 0)};
    EXPECT_FALSE(engine.GuideNeedsClosing(&other));
    EXPECT_FALSE(engine.GuideNeedsClosing(nullptr));
}

TEST(StrokeGuide, StepStartsAtTheNearestPointAndMovesOneAtATime) {
    CBrushEngine engine;
    TPoint2 out;
    engine.guide.Clear();
    EXPECT_FALSE(engine.StepGuide(out, 0, 0, false));

    SetLineGuide(engine, 5);
    ASSERT_TRUE(engine.StepGuide(out, 2.2, 5, false));
    EXPECT_EQ(engine.guide.index, 2);
    EXPECT_EQ(out, TPoint2(2, 0));
    // A tie on the first step takes the earlier point.
    engine.guide.index = -1;
    engine.StepGuide(out, 2.5, 0, false);
    EXPECT_EQ(engine.guide.index, 2);
    // Previous and next equally near: the next one.
    engine.StepGuide(out, 2, 3, false);
    EXPECT_EQ(engine.guide.index, 3);
    // Strictly nearer previous point.
    engine.StepGuide(out, 0, 0, false);
    EXPECT_EQ(engine.guide.index, 2);
    // Only one point per step, however far the pen is.
    engine.StepGuide(out, 1000, 0, false);
    EXPECT_EQ(engine.guide.index, 3);
}

TEST(StrokeGuide, StepWrapsOnlyOnClosedGuides) {
    CBrushEngine engine;
    SetLineGuide(engine, 5);
    TPoint2 out;
    struct Case {
        int from;
        double x;
        bool closed;
        int to;
    } cases[] = {
        {4, 10, false, 4},   // open, at the end, pen beyond it: stays
        {4, 0.1, false, 3},  // open, at the end, pen back towards the start
        {0, -5, false, 0},   // open, at the start, pen before it: stays
        {0, 3.9, true, 4},   // closed: the previous point of 0 is the last
        {4, 0, true, 0},     // closed: the next point of the last is the first
        {4, 4, true, 3},     // closed, pen on the last point: a step is still taken
    };
    for (const Case& c : cases) {
        engine.guide.index = c.from;
        ASSERT_TRUE(engine.StepGuide(out, c.x, 0.1, c.closed));
        EXPECT_EQ(engine.guide.index, c.to) << c.from << " " << c.x << " " << c.closed;
        EXPECT_EQ(out, engine.guide.points[static_cast<size_t>(c.to)]);
    }
    // The pen beyond an open end keeps returning the last point.
    engine.guide.index = 4;
    for (int i = 0; i < 3; ++i) {
        engine.StepGuide(out, 50, 0, false);
        EXPECT_EQ(out, TPoint2(4, 0));
    }
}

TEST(StrokeGuide, PointsPassUnchangedWithoutAGuideRuler) {
    CBrushEngine engine;
    std::vector<TStrokePoint> out;
    const TStrokePoint cur = Pen(3.5, 4.5, 0.3), prev = Pen(0, 0, 0.9);
    engine.BuildPoints(out, nullptr, cur, prev);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].x, 3.5);
    EXPECT_EQ(out[0].pen.pressure, 0.3);
    CMangaSnapState s;
    s.kind = kSnapParallel;
    engine.guide.points = {TPoint2(0, 0), TPoint2(1, 0)};
    engine.BuildPoints(out, &s, cur, prev);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].y, 4.5);
}

TEST(StrokeGuide, PointsSlideAlongAPolylineNoFurtherThanThePen) {
    CMangaSnapState s = Polyline({TPoint2(0, 0), TPoint2(100, 0)});
    CBrushEngine engine;
    engine.BuildLine(&s, 0, 3, 0, 0);
    std::vector<TStrokePoint> out;

    engine.BuildPoints(out, &s, Pen(0.2, 3, 0.2), Pen(0.2, 3, 0.2));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].x, 0.0);
    EXPECT_EQ(out[0].y, 0.0);

    engine.BuildPoints(out, &s, Pen(10, 3, 0.6), Pen(0.2, 3, 0.2));
    ASSERT_EQ(out.size(), 20u);
    for (size_t j = 0; j < out.size(); ++j) {
        EXPECT_DOUBLE_EQ(out[j].x, 0.5 * (j + 1.0));
        EXPECT_EQ(out[j].y, 0.0);
        EXPECT_NEAR(out[j].pen.pressure, 0.2 + 0.4 * (j + 1.0) / 20.0, 1e-12);
    }

    // A pen that stands still, or stands exactly on the reached point, adds that point once.
    for (double y : {3.0, 0.0}) {
        engine.BuildPoints(out, &s, Pen(10, y, 0.6), Pen(10, y, 0.6));
        ASSERT_EQ(out.size(), 1u) << y;
        EXPECT_EQ(out[0].x, 10.0) << y;
        EXPECT_EQ(out[0].pen.pressure, 0.6);
    }

    // Going back walks back.
    engine.BuildPoints(out, &s, Pen(5.1, -2), Pen(10, 0));
    ASSERT_EQ(out.size(), 10u);
    EXPECT_EQ(out.back().x, 5.0);

    // A pen far beyond the end stops at the end.
    engine.BuildPoints(out, &s, Pen(500, 0), Pen(5.1, -2));
    EXPECT_EQ(out.back().x, 100.0);
    EXPECT_EQ(out.size(), 190u);
}

TEST(StrokeGuide, AzimuthTakesTheShortWayRound) {
    CMangaSnapState s = Polyline({TPoint2(0, 0), TPoint2(100, 0)});
    CBrushEngine engine;
    engine.BuildLine(&s, 10, 0, 0, 0);
    std::vector<TStrokePoint> out;
    engine.BuildPoints(out, &s, Pen(10, 0), Pen(10, 0));
    engine.BuildPoints(out, &s, Pen(12, 0, 1.0, 0.1), Pen(10, 0, 1.0, 0.9));
    ASSERT_EQ(out.size(), 4u);
    const double expected[] = {0.95, 0.0, 0.05, 0.1};
    for (size_t j = 0; j < 4; ++j) {
        const double az = out[j].pen.azimuth;
        EXPECT_GE(az, 0.0);
        EXPECT_LT(az, 1.0);
        EXPECT_NEAR(std::remainder(az - expected[j], 1.0), 0.0, 1e-12) << j;
    }
}

TEST(StrokeGuide, PointsSlideAlongACircle) {
    CMangaSnapState s;
    s.kind = kSnapCircle;
    s.centreX = 100;
    s.centreY = 100;
    CBrushEngine engine;
    engine.BuildLine(&s, 150, 100, 0, 0);
    std::vector<TStrokePoint> out;
    engine.BuildPoints(out, &s, Pen(150, 100), Pen(150, 100));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].x, 150.0, 1e-9);

    // The pen, off the circle, a quarter turn on (across the start of the closed guide from the
    // other side would wrap; here the walk goes forwards).
    const double a = 30.0 / 180.0 * kPi;
    const double px = 100 + 60 * std::cos(a), py = 100 + 60 * std::sin(a);
    engine.BuildPoints(out, &s, Pen(px, py), Pen(150, 100));
    ASSERT_GT(out.size(), 40u);
    double lastAngle = 0.0;
    for (const TStrokePoint& p : out) {
        ASSERT_NEAR(std::hypot(p.x - 100, p.y - 100), 50.0, 1e-9);
        const double angle = std::atan2(p.y - 100, p.x - 100);
        ASSERT_GT(angle, lastAngle);
        lastAngle = angle;
    }
    const double step = 2 * kPi / engine.guide.points.size();
    EXPECT_NEAR(lastAngle, a, step / 2 + 1e-12);

    // Backwards across the closing point.
    engine.BuildPoints(out, &s, Pen(100 + 50 * std::cos(-0.2), 100 + 50 * std::sin(-0.2)),
                       Pen(px, py));
    EXPECT_NEAR(std::atan2(out.back().y - 100, out.back().x - 100), -0.2, step / 2 + 1e-12);
}

TEST(StrokeGuide, BadInputNeitherCrashesNorGrowsWithoutBound) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    CBrushEngine engine;
    CMangaSnapState s;
    s.kind = kSnapCircle;
    for (double x : {nan, inf, -inf}) {
        engine.BuildLine(&s, x, 0, 0, 0);
        EXPECT_TRUE(engine.guide.points.empty());
    }
    engine.BuildLine(&s, 1e308, 1e308, 0, 0);
    EXPECT_LE(engine.guide.points.size(), size_t(1) << 20);
    engine.BuildLine(&s, 5010, 10, 0, 0);
    EXPECT_EQ(engine.guide.points.size(), 62831u);

    // Points of the ruler that cannot be placed are left out.
    CMangaSnapState line =
        Polyline({TPoint2(0, 0), TPoint2(nan, 1), TPoint2(inf, 0), TPoint2(2, 0)});
    engine.BuildLine(&line, 0, 0, 0, 0);
    EXPECT_EQ(engine.guide.points.size(), 5u);
    line.polyline = {TPoint2(-1e308, 0), TPoint2(1e308, 0)};
    engine.BuildLine(&line, 0, 0, 0, 0);
    EXPECT_LE(engine.guide.points.size(), (size_t(1) << 20) + 2);

    // A pen position that is not a number passes as it is and leaves the walk where it was.
    line.polyline = {TPoint2(0, 0), TPoint2(10, 0)};
    engine.BuildLine(&line, 0, 0, 0, 0);
    std::vector<TStrokePoint> out;
    engine.BuildPoints(out, &line, Pen(4, 0), Pen(4, 0));
    const int index = engine.guide.index;
    engine.BuildPoints(out, &line, Pen(nan, 0), Pen(4, 0));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(std::isnan(out[0].x));
    EXPECT_EQ(engine.guide.index, index);

    // 100 000 samples on one point add one point each.
    for (int i = 0; i < 100000; ++i) {
        engine.BuildPoints(out, &line, Pen(4, 1), Pen(4, 1));
        ASSERT_EQ(out.size(), 1u);
    }
    EXPECT_EQ(out[0].x, 4.0);
    // Without a guide (no ruler at the press) the points pass as they are.
    engine.BuildLine(nullptr, 0, 0, 0, 0);
    engine.BuildPoints(out, &line, Pen(7, 7), Pen(4, 1));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].y, 7.0);
}

}  // namespace guide_test
}  // namespace neet
