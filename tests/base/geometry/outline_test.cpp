#include "base/geometry/outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace outline_test {

using neet::CPolygon;
using neet::TPoint2;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

CPolygon Poly(const std::vector<TPoint2>& pts) {
    CPolygon p;
    for (const TPoint2& q : pts) p.AddPoint(q);
    return p;
}

struct ShapeCase {
    const char* name;
    std::vector<TPoint2> pts;
    int expected;
};

TEST(OutlineTest, NewPolygonIsEmptyWithZeroRect) {
    const CPolygon p;
    EXPECT_EQ(p.GetCount(), 0);
    EXPECT_EQ(p.rect.x, 0);
    EXPECT_EQ(p.rect.y, 0);
    EXPECT_EQ(p.rect.w, 0);
    EXPECT_EQ(p.rect.h, 0);
}

TEST(OutlineTest, OrientationTable) {
    // y points down: a screen-clockwise square has positive turns and reports -1.
    const ShapeCase cases[] = {
        {"clockwise square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, -1},
        {"anticlockwise square", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 1},
        {"clockwise triangle", {{0, 0}, {10, 0}, {0, 10}}, -1},
        {"two points", {{0, 0}, {10, 0}}, 0},
        {"empty", {}, 0},
        {"collinear", {{0, 0}, {5, 0}, {10, 0}}, 0},
        // Two positive and two negative turns cancel.
        {"bow tie", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, 0},
        // Concave arrow: three positive turns, one negative.
        {"clockwise arrow", {{0, 0}, {10, 5}, {0, 10}, {3, 5}}, -1},
        {"repeated point", {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}, -1},
        {"NaN point", {{0, 0}, {10, 0}, {kNaN, 5}, {10, 10}, {0, 10}}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Poly(c.pts).GetOrientation(), c.expected) << c.name;
}

TEST(OutlineTest, ConvexityTable) {
    const ShapeCase cases[] = {
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1},
        {"square anticlockwise", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 1},
        {"arrow", {{0, 0}, {10, 5}, {0, 10}, {3, 5}}, -1},
        {"three collinear", {{0, 0}, {5, 0}, {10, 0}}, 0},
        {"two points", {{0, 0}, {1, 1}}, 0},
        {"bow tie", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, -1},
        // A straight angle is no turn and does not break convexity.
        {"midpoint on an edge", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, 1},
        {"repeated corner", {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}, 1},
        // A repeated point must not hide the turn at its vertex: the closing copy of the first
        // point, or a doubled notch of an arrow.
        {"closed square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 1},
        {"closed arrow from the notch", {{5, 4}, {0, 0}, {5, 10}, {10, 0}, {5, 4}}, -1},
        {"arrow with a doubled notch", {{0, 0}, {10, 5}, {0, 10}, {3, 5}, {3, 5}}, -1},
        {"closed bow tie", {{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}}, -1},
        {"one point repeated", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, 0},
        // A point that is not finite is never a convex quad.
        {"NaN corner", {{0, 0}, {10, 0}, {kNaN, 10}, {0, 10}}, 0},
        {"infinite corner", {{0, 0}, {10, 0}, {kInf, 10}, {0, 10}}, 0},
        // Every turn has one sign, but the outline goes round twice.
        {"pentagram", {{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}}, -1},
        {"pentagon", {{50, 0}, {98, 35}, {79, 90}, {21, 90}, {2, 35}}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(Poly(c.pts).GetConvexity(), c.expected) << c.name;
}

TEST(OutlineTest, ContainsPointTable) {
    const CPolygon tri = Poly({{0, 0}, {30, 0}, {0, 30}});
    const CPolygon square = Poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const struct {
        const char* name;
        const CPolygon& poly;
        TPoint2 p;
        int expected;
    } cases[] = {
        {"triangle centroid", tri, {10, 10}, 1},
        {"triangle far point", tri, {100, 100}, -1},
        {"triangle vertex", tri, {0, 0}, 1},
        {"triangle on the long edge", tri, {15, 15}, 1},
        {"just past the long edge", tri, {15, 15.000001}, -1},
        {"square inside", square, {5, 5}, 1},
        {"square on the left edge", square, {0, 5}, 1},
        {"square past the right edge", square, {10.5, 5}, -1},
        {"square corner region", square, {-1, -1}, -1},
        // On the line of the long edge but beyond its end: outside one edge, inside another.
        {"on an edge's extension", tri, {40, -10}, -1},
        {"NaN point", square, {kNaN, 5}, -1},
        {"infinite point", square, {kInf, 5}, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.poly.ContainsPoint(c.p.x, c.p.y), c.expected) << c.name;
    }
    EXPECT_EQ(Poly({{0, 0}, {10, 0}}).ContainsPoint(5, 0), 0);
    EXPECT_EQ(Poly({{0, 0}, {10, 0}, {kNaN, 10}}).ContainsPoint(1, 1), -1);
}

bool AllFinite(const std::vector<TPoint2>& pts) {
    for (const TPoint2& p : pts) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    }
    return true;
}

void ExpectPoints(const std::vector<TPoint2>& got, const std::vector<TPoint2>& want,
                  const char* what, double tol = 1e-12) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, tol) << what << " point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, tol) << what << " point " << i;
    }
}

TEST(OutlineTest, EllipsePointCounts) {
    constexpr double kPi = 3.14159265358979323846;
    // One point per 8 pixels of the larger circumference, clamped to 32..512; the radius at
    // which the truncated count becomes k is 4k / pi.
    const auto width = [](int k, double scale) { return 2 * (4 * k / kPi) * scale; };
    const struct {
        double w, h;
        size_t count;
    } cases[] = {
        {10, 10, 32},
        {1000, 10, 392},
        {10, 1000, 392},
        {2000, 10, 512},
        {0, 0, 32},
        {-50, -50, 32},
        {width(33, 1 - 1e-9), 1, 32},
        {width(33, 1 + 1e-9), 1, 33},
        {width(512, 1 - 1e-9), 1, 511},
        {width(512, 1 + 1e-9), 1, 512},
        {1e300, 1, 512},
    };
    CPolygon p;
    for (const auto& c : cases) {
        p.MakeEllipse(0, 0, c.w, c.h, 0);
        EXPECT_EQ(p.points.size(), c.count) << c.w << " x " << c.h;
    }
}

TEST(OutlineTest, EllipsePointsLieOnTheRotatedEllipse) {
    CPolygon p;
    p.MakeEllipse(100, 50, 80, 40, 0);
    ASSERT_EQ(p.points.size(), 32u);
    EXPECT_DOUBLE_EQ(p.points[0].x, 140);  // first point on the positive x axis
    EXPECT_DOUBLE_EQ(p.points[0].y, 50);
    EXPECT_NEAR(p.points[8].x, 100, 1e-12);  // a quarter on, turning toward +y
    EXPECT_NEAR(p.points[8].y, 70, 1e-12);

    const double a = 0.5;
    p.MakeEllipse(100, 50, 80, 40, a);
    ASSERT_EQ(p.points.size(), 32u);
    EXPECT_NEAR(p.points[0].x, 100 + 40 * std::cos(a), 1e-12);
    EXPECT_NEAR(p.points[0].y, 50 + 40 * std::sin(a), 1e-12);
    for (const TPoint2& q : p.points) {
        // Back into the ellipse's own axes.
        const double x = (q.x - 100) * std::cos(a) + (q.y - 50) * std::sin(a);
        const double y = (q.y - 50) * std::cos(a) - (q.x - 100) * std::sin(a);
        EXPECT_NEAR(x * x / 1600 + y * y / 400, 1.0, 1e-12);
    }
}

TEST(OutlineTest, SuperellipseAlways512Points) {
    CPolygon p;
    for (const double size : {0.0, 1.0, 300.0}) {
        p.MakeSuperellipse(5, 5, size, size, 4, 0.3);
        EXPECT_EQ(p.points.size(), 512u) << size;
    }
    // Exponent 2 is the ellipse.
    p.MakeSuperellipse(0, 0, 60, 20, 2, 0);
    ASSERT_EQ(p.points.size(), 512u);
    for (const TPoint2& q : p.points) EXPECT_NEAR(q.x * q.x / 900 + q.y * q.y / 100, 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(p.points[0].x, 30);
    EXPECT_DOUBLE_EQ(p.points[0].y, 0);
    // A large exponent reaches toward the corner on the diagonal.
    p.MakeSuperellipse(0, 0, 20, 20, 50, 0);
    EXPECT_GT(p.points[64].x, 9.5);
    EXPECT_GT(p.points[64].y, 9.5);
    // Exponents outside the sensible range still give finite points or none.
    for (const double e : {0.0, -2.0, 1e-300}) {
        p.MakeSuperellipse(0, 0, 20, 20, e, 0);
        EXPECT_TRUE(AllFinite(p.points)) << e;
    }
}

TEST(OutlineTest, RoundRectPointCounts) {
    CPolygon p;
    // r = 50 gives 9.8 arc points, raised to 16: 8 + 4 * 15.
    p.MakeRoundRect(50, 50, 100, 100, 1);
    EXPECT_EQ(p.points.size(), 68u);
    p.MakeRoundRect(50, 50, 100, 100, 0);
    ASSERT_EQ(p.points.size(), 68u);
    // Without roundness every arc point sits on its corner.
    EXPECT_EQ(p.points[2], TPoint2(100, 0));
    EXPECT_EQ(p.points[16], TPoint2(100, 0));
    EXPECT_EQ(p.points[17], TPoint2(100, 0));
    EXPECT_EQ(p.points[67], TPoint2(0, 0));
    // n arc steps need r = 16 n / pi: the first step over the floor and the cap.
    const double pi = 3.14159265358979323846;
    const struct {
        double r;
        size_t count;
    } cases[] = {
        {16 * 17 / pi * (1 - 1e-9), 68},
        {16 * 17 / pi * (1 + 1e-9), 72},
        {16 * 256 / pi * (1 - 1e-9), 8 + 4 * 254},
        {16 * 256 / pi * (1 + 1e-9), 8 + 4 * 255},
        {1e6, 8 + 4 * 255},
    };
    for (const auto& c : cases) {
        p.MakeRoundRect(0, 0, 2 * c.r, 2 * c.r, 1);
        EXPECT_EQ(p.points.size(), c.count) << c.r;
    }
}

TEST(OutlineTest, RoundRectCornersAreQuarterCircles) {
    CPolygon p;
    p.MakeRoundRect(50, 30, 100, 60, 0.5);  // r = 15
    ASSERT_EQ(p.points.size(), 68u);
    // The straight parts' ends; each corner adds 15 arc points between them.
    EXPECT_EQ(p.points[0], TPoint2(15, 0));
    EXPECT_EQ(p.points[1], TPoint2(85, 0));
    EXPECT_EQ(p.points[17], TPoint2(100, 15));
    EXPECT_EQ(p.points[18], TPoint2(100, 45));
    EXPECT_EQ(p.points[34], TPoint2(85, 60));
    EXPECT_EQ(p.points[35], TPoint2(15, 60));
    EXPECT_EQ(p.points[51], TPoint2(0, 45));
    EXPECT_EQ(p.points[52], TPoint2(0, 15));
    const TPoint2 centres[] = {{85, 15}, {85, 45}, {15, 45}, {15, 15}};
    for (int corner = 0; corner < 4; ++corner) {
        for (int i = 1; i < 16; ++i) {
            const TPoint2& q = p.points[static_cast<size_t>(corner * 17 + 1 + i)];
            EXPECT_NEAR(std::hypot(q.x - centres[corner].x, q.y - centres[corner].y), 15, 1e-12)
                << corner << " " << i;
        }
    }
    // Clockwise on the screen.
    EXPECT_EQ(p.GetOrientation(), -1);
    EXPECT_EQ(p.GetConvexity(), 1);

    CPolygon r;
    r.MakeRoundRectRotated(50, 30, 100, 60, 3.14159265358979323846, 0.5);
    ASSERT_EQ(r.points.size(), 68u);
    EXPECT_NEAR(r.points[0].x, 85, 1e-12);
    EXPECT_NEAR(r.points[0].y, 60, 1e-12);
}

TEST(OutlineTest, RectAndBox8) {
    CPolygon p;
    p.MakeRect(10, 20, 8, 4, 0);
    ExpectPoints(p.points, {{6, 18}, {14, 18}, {14, 22}, {6, 22}}, "rect", 0);
    p.MakeBox8(10, 20, 8, 4, 0);
    ExpectPoints(p.points,
                 {{6, 18}, {10, 18}, {14, 18}, {14, 20}, {14, 22}, {10, 22}, {6, 22}, {6, 20}},
                 "box8", 0);
    // A quarter turn toward +y about the centre.
    p.MakeRect(10, 20, 8, 4, 3.14159265358979323846 / 2);
    ExpectPoints(p.points, {{12, 16}, {12, 24}, {8, 24}, {8, 16}}, "rotated rect");
}

TEST(OutlineTest, TaperQuadWedgeAndSpindle) {
    CPolygon p;
    // The left normal of +x is +y (down on the screen).
    p.MakeTaperQuad(0, 0, 2, 10, 0, 1);
    ExpectPoints(p.points, {{0, 2}, {0, -2}, {10, -1}, {10, 1}}, "taper quad");
    p.MakeWedge(0, 0, 0, 10, 3);
    ExpectPoints(p.points, {{-3, 0}, {3, 0}, {0, 10}}, "wedge");

    const struct {
        double centre, length;
        double u0, u1;
    } spindles[] = {
        {0.5, 0.2, 0.4, 0.6},
        {0.1, 0.4, 0.0, 0.4},  // pushed back inside at the start
        {0.9, 0.4, 0.6, 1.0},  // and at the end
        {0.5, 1.0, 0.0, 1.0},  // exactly the whole segment
    };
    for (const auto& c : spindles) {
        p.MakeSpindle(0, 0, 10, 0, 2, c.centre, c.length);
        ExpectPoints(
            p.points,
            {{0, 0}, {10 * c.u0, 2}, {10 * c.u1, 2}, {10, 0}, {10 * c.u1, -2}, {10 * c.u0, -2}},
            "spindle");
    }
}

TEST(OutlineTest, StrokeOutlineOfOneSegment) {
    CPolygon p;
    p.MakeStrokeOutline({{0, 0}, {10, 0}}, 2);
    ExpectPoints(p.points, {{0, 1}, {10, 1}, {10, -1}, {0, -1}}, "segment", 1e-15);
}

TEST(OutlineTest, StrokeOutlineMitresInnerJoins) {
    CPolygon p;
    p.MakeStrokeOutline({{0, 0}, {10, 0}, {10, 10}}, 2);
    ExpectPoints(p.points, {{0, 1}, {9, 1}, {9, 10}, {11, 10}, {11, -1}, {0, -1}}, "corner");
    // Straight on through a middle point: the parallel offsets keep the incoming offset.
    p.MakeStrokeOutline({{0, 0}, {5, 0}, {10, 0}}, 4);
    ExpectPoints(p.points, {{0, 2}, {5, 2}, {10, 2}, {10, -2}, {5, -2}, {0, -2}}, "straight");
    // Turning straight back on itself: no meeting point, still a defined outline.
    p.MakeStrokeOutline({{0, 0}, {10, 0}, {0, 0}}, 2);
    EXPECT_EQ(p.points.size(), 6u);
    EXPECT_TRUE(AllFinite(p.points));
}

// Three points on one slanted line: the offset lines of both edges are the same line, and their
// slopes differ only by rounding. The join must stay half the width from the middle point; a
// meeting point worked out from the slopes landed up to 1700 pixels away.
TEST(OutlineTest, NearlyStraightJoinsStayBesideTheVertex) {
    CPolygon p;
    for (int k = 1; k < 400; ++k) {
        const double a = k * 0.0137;
        const double step = 0.1 + k * 0.001;
        const TPoint2 o(0.3, 0.7);
        const TPoint2 mid(o.x + step * std::cos(a), o.y + step * std::sin(a));
        const TPoint2 end(o.x + 2 * step * std::cos(a), o.y + 2 * step * std::sin(a));
        p.MakeStrokeOutline({o, mid, end}, 2);
        ASSERT_EQ(p.points.size(), 6u);
        for (const size_t i : {size_t(1), size_t(4)}) {
            EXPECT_NEAR(std::hypot(p.points[i].x - mid.x, p.points[i].y - mid.y), 1, 1e-9)
                << "angle step " << k << " point " << i;
        }
    }
    // A frame along a turned eight-point box, whose edge midpoints are such joins.
    CPolygon box;
    for (int k = 1; k < 100; ++k) {
        box.MakeBox8(13.7, 9.1, 31.3, 17.9, k * 0.061);
        std::vector<std::vector<TPoint2>> band;
        CPolygon::MakeOffsetOutline(band, box.points, 2, false);
        ASSERT_EQ(band.size(), 2u);
        for (const auto& side : band) {
            ASSERT_EQ(side.size(), 8u);
            for (size_t i = 0; i < 8; ++i) {
                const double d =
                    std::hypot(side[i].x - box.points[i].x, side[i].y - box.points[i].y);
                // Corners are mitred to sqrt(2) half widths, midpoints are one half width away.
                EXPECT_NEAR(d, i % 2 == 0 ? std::sqrt(2.0) : 1.0, 1e-9) << k << " " << i;
            }
        }
        // Moved in line with each other, an edge's two halves never meet in one point.
        CPolygon grown;
        EXPECT_FALSE(box.MakeAxisOffset(grown, 1, 1)) << k;
    }
}

TEST(OutlineTest, ClosedStrokeOutlineMitresEveryVertex) {
    CPolygon p;
    p.MakeClosedStrokeOutline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 2);
    ExpectPoints(
        p.points,
        {{1, 1}, {9, 1}, {9, 9}, {1, 9}, {1, 1}, {-1, -1}, {-1, 11}, {11, 11}, {11, -1}, {-1, -1}},
        "square ring");
}

TEST(OutlineTest, TooFewPointsLeaveOutlinesEmpty) {
    CPolygon p;
    p.AddPoint(1, 1);
    p.MakeStrokeOutline({{3, 3}}, 2);
    EXPECT_TRUE(p.points.empty());
    p.MakeStrokeOutline({}, 2);
    EXPECT_TRUE(p.points.empty());
    p.MakeClosedStrokeOutline({{0, 0}, {10, 0}, {10, 10}}, 2);
    EXPECT_TRUE(p.points.empty());
    p.MakeClosedStrokeOutline({{0, 0}, {10, 0}, {0, 0}}, 2);
    EXPECT_TRUE(p.points.empty());
    // Four points that do not close the ring.
    p.MakeClosedStrokeOutline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 2);
    EXPECT_TRUE(p.points.empty());
}

// A repeated point is a segment without direction; it used to make a NaN normal and lose the
// whole shape. It is skipped now.
TEST(OutlineTest, ZeroLengthSegmentsAreSkipped) {
    CPolygon with;
    CPolygon without;
    without.MakeStrokeOutline({{0, 0}, {10, 0}, {10, 10}}, 2);
    for (const std::vector<TPoint2>& line : std::vector<std::vector<TPoint2>>{
             {{0, 0}, {0, 0}, {10, 0}, {10, 10}},
             {{0, 0}, {10, 0}, {10, 0}, {10, 10}},
             {{0, 0}, {10, 0}, {10, 10}, {10, 10}, {10, 10}},
         }) {
        with.MakeStrokeOutline(line, 2);
        ExpectPoints(with.points, without.points, "stroke with a repeated point", 0);
    }
    with.MakeStrokeOutline({{4, 4}, {4, 4}, {4, 4}}, 2);
    EXPECT_TRUE(with.points.empty());

    without.MakeClosedStrokeOutline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 2);
    with.MakeClosedStrokeOutline({{0, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}, {0, 0}, {0, 0}}, 2);
    ExpectPoints(with.points, without.points, "ring with repeated points", 0);

    // Single-segment shapes have nothing left to draw.
    with.AddPoint(1, 1);
    with.MakeTaperQuad(5, 5, 2, 5, 5, 3);
    EXPECT_TRUE(with.points.empty());
    with.MakeWedge(5, 5, 5, 5, 2);
    EXPECT_TRUE(with.points.empty());
    with.MakeSpindle(5, 5, 5, 5, 2, 0.5, 0.5);
    EXPECT_TRUE(with.points.empty());

    // Band outlines of a polygon with a repeated vertex and an explicit closing point.
    std::vector<std::vector<TPoint2>> a;
    std::vector<std::vector<TPoint2>> b;
    CPolygon::MakeOffsetOutline(a, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 2, false);
    CPolygon::MakeOffsetOutline(b, {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 2, false);
    ExpectPoints(b[0], a[0], "band side 0", 0);
    ExpectPoints(b[1], a[1], "band side 1", 0);

    CPolygon square = Poly({{0, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}});
    CPolygon out;
    EXPECT_TRUE(square.MakeAxisOffset(out, 1, 1));
    EXPECT_EQ(out.points.size(), 4u);
}

TEST(OutlineTest, OffsetOutlineBands) {
    const std::vector<TPoint2> cw = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<TPoint2> ccw = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    std::vector<std::vector<TPoint2>> out = {{{7, 7}}, {}, {}};
    // Centred: half the distance to either side of the polygon.
    CPolygon::MakeOffsetOutline(out, cw, 2, false);
    ASSERT_EQ(out.size(), 2u);
    ExpectPoints(out[0], {{1, 1}, {9, 1}, {9, 9}, {1, 9}}, "centred inner");
    ExpectPoints(out[1], {{-1, -1}, {11, -1}, {11, 11}, {-1, 11}}, "centred outer");
    // Inside: from the polygon itself to a line the distance inside, for either direction.
    CPolygon::MakeOffsetOutline(out, cw, 2, true);
    ExpectPoints(out[0], {{2, 2}, {8, 2}, {8, 8}, {2, 8}}, "inside cw");
    ExpectPoints(out[1], cw, "vertices cw", 0);
    CPolygon::MakeOffsetOutline(out, ccw, 2, true);
    ExpectPoints(out[0], {{2, 2}, {2, 8}, {8, 8}, {8, 2}}, "inside ccw");
    ExpectPoints(out[1], ccw, "vertices ccw", 0);

    CPolygon::MakeOffsetOutline(out, {{3, 3}, {3, 3}}, 2, true);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[0].empty());
    EXPECT_TRUE(out[1].empty());
}

TEST(OutlineTest, InsideBandDropsAnInnerRingTurnedAround) {
    const std::vector<TPoint2> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct TCase {
        double width;
        bool innerKept;
    };
    // Up to half the side the inner ring shrinks; wider, its edges run backwards and the band
    // covers the whole square.
    const TCase cases[] = {{1, true}, {4.5, true}, {5.5, false}, {8, false}};
    for (const TCase& c : cases) {
        std::vector<std::vector<TPoint2>> rings;
        CPolygon::MakeOffsetOutline(rings, square, c.width, true);
        DropInvertedInnerRing(rings);
        ASSERT_EQ(rings.size(), 2u) << c.width;
        EXPECT_EQ(!rings[0].empty(), c.innerKept) << c.width;
        ExpectPoints(rings[1], square, "outer ring", 0);
    }
    // Anything but an inner and outer ring of one size is left alone.
    std::vector<std::vector<TPoint2>> one = {{{0, 0}, {1, 0}, {1, 1}}};
    DropInvertedInnerRing(one);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].size(), 3u);
}

TEST(OutlineTest, AxisOffsetMovesEdgesAwayFromTheCentroid) {
    const CPolygon square = Poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    CPolygon out;
    ASSERT_TRUE(square.MakeAxisOffset(out, 2, 3));
    // Entry i is the new position of vertex i + 1.
    ExpectPoints(out.points, {{12, -3}, {12, 13}, {-2, 13}, {-2, -3}}, "grown square", 0);
    // Negative steps shrink.
    ASSERT_TRUE(square.MakeAxisOffset(out, -1, -1));
    ExpectPoints(out.points, {{9, 1}, {9, 9}, {1, 9}, {1, 1}}, "shrunk square", 0);
    // 45-degree edges count as horizontal (|dx| >= |dy|) and move vertically.
    const CPolygon diamond = Poly({{0, 5}, {5, 0}, {10, 5}, {5, 10}});
    ASSERT_TRUE(diamond.MakeAxisOffset(out, 1, 1));
    ExpectPoints(out.points, {{5, -1}, {11, 5}, {5, 11}, {-1, 5}}, "diamond", 1e-12);

    // Two horizontal neighbours move to parallel lines.
    const CPolygon flat = Poly({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}});
    EXPECT_FALSE(flat.MakeAxisOffset(out, 1, 1));
    EXPECT_FALSE(Poly({{0, 0}, {10, 0}}).MakeAxisOffset(out, 1, 1));
    EXPECT_TRUE(out.points.empty());
    EXPECT_FALSE(Poly({{0, 0}, {10, 0}, {kNaN, 5}}).MakeAxisOffset(out, 1, 1));
    EXPECT_TRUE(out.points.empty());
}

TEST(OutlineTest, AxisOffsetTakesTheWholeIntRange) {
    // The steps are negated for the edges on the far side: the lowest int has no int negation.
    const int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    const CPolygon square = Poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    CPolygon out;
    ASSERT_TRUE(square.MakeAxisOffset(out, lo, lo));
    const double l = lo;
    ExpectPoints(out.points, {{10 + l, -l}, {10 + l, 10 + l}, {-l, 10 + l}, {-l, -l}}, "lowest int",
                 0);
    ASSERT_TRUE(square.MakeAxisOffset(out, hi, hi));
    const double h = hi;
    ExpectPoints(out.points, {{10 + h, -h}, {10 + h, 10 + h}, {-h, 10 + h}, {-h, -h}},
                 "highest int", 0);
}

TEST(OutlineTest, EditingAndSmallQueries) {
    CPolygon p = Poly({{0, 0}, {4, 0}, {4, 2}});
    p.Close();
    ASSERT_EQ(p.GetCount(), 4);
    EXPECT_EQ(p.points[3], TPoint2(0, 0));
    CPolygon empty;
    empty.Close();
    EXPECT_EQ(empty.GetCount(), 0);

    p = Poly({{2, 1}, {1, 1}});
    p.Rotate(1, 1, 3.14159265358979323846 / 2);  // +x turns toward +y
    EXPECT_NEAR(p.points[0].x, 1, 1e-15);
    EXPECT_NEAR(p.points[0].y, 2, 1e-15);
    EXPECT_EQ(p.points[1], TPoint2(1, 1));
    const std::vector<TPoint2> before = p.points;
    for (const double bad : {kNaN, kInf}) {
        p.Rotate(1, 1, bad);
        p.Rotate(bad, 1, 1);
        ExpectPoints(p.points, before, "non-finite rotation", 0);
    }
    // Turning far points past the range of doubles leaves every point in place.
    p = Poly({{1, 1}, {1.5e308, 1.5e308}});
    p.Rotate(0, 0, 0.5);
    ExpectPoints(p.points, {{1, 1}, {1.5e308, 1.5e308}}, "overflowing rotation", 0);

    p = Poly({{3, 3}, {1, 1}, {5, 5}, {1, 1}});
    double d = -1;
    EXPECT_EQ(p.NearestVertex(1.5, 1, d), 1);  // first of the tied points
    EXPECT_DOUBLE_EQ(d, 0.5);
    EXPECT_EQ(CPolygon().NearestVertex(7, 7, d), 0);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(Poly({{kNaN, 0}, {3, 4}}).NearestVertex(0, 0, d), 1);
    EXPECT_DOUBLE_EQ(d, 5);
    EXPECT_EQ(p.FindPoint({1, 1}), 1);
    EXPECT_EQ(p.FindPoint({2, 2}), -1);
    EXPECT_EQ(CPolygon().FindPoint({0, 0}), -1);

    double x = -1;
    double y = -1;
    p.GetCentroid(x, y);
    EXPECT_DOUBLE_EQ(x, 2.5);
    EXPECT_DOUBLE_EQ(y, 2.5);
    CPolygon().GetCentroid(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    const neet::TRectD b = p.GetBounds();
    EXPECT_EQ(b.x, 1);
    EXPECT_EQ(b.y, 1);
    EXPECT_EQ(b.w, 4);
    EXPECT_EQ(b.h, 4);
    EXPECT_TRUE(CPolygon::GetBounds({}).IsEmpty());
    const neet::TRectD one = CPolygon::GetBounds({{2, 3}});
    EXPECT_EQ(one.w, 0);
    EXPECT_FALSE(one.IsEmpty());
}

TEST(OutlineTest, ThinKeepsPointsAtLeastTheDistanceApart) {
    CPolygon p;
    for (int i = 0; i <= 12; ++i) p.AddPoint(i, 0);
    p.Thin(5);
    ExpectPoints(p.points, {{0, 0}, {5, 0}, {10, 0}, {12, 0}}, "thinned line", 0);
    // Below three points nothing changes, however far apart.
    CPolygon two = Poly({{0, 0}, {0.1, 0}});
    two.Thin(5);
    EXPECT_EQ(two.GetCount(), 2);
    // A NaN distance keeps only the ends.
    p = Poly({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    p.Thin(kNaN);
    ExpectPoints(p.points, {{0, 0}, {3, 0}}, "NaN distance", 0);
}

TEST(OutlineTest, NormalizeRectD) {
    const struct {
        double x, y, w, h;
        double ex, ey, ew, eh;
    } cases[] = {
        {10, 10, -4, 6, 6, 10, 4, 6},
        {10, 10, 4, -6, 10, 4, 4, 6},
        {10, 10, -4, -6, 6, 4, 4, 6},
        {10, 10, 0, 0, 10, 10, 0, 0},
    };
    for (const auto& c : cases) {
        double x = c.x, y = c.y, w = c.w, h = c.h;
        neet::NormalizeRectD(x, y, w, h);
        EXPECT_EQ(x, c.ex);
        EXPECT_EQ(y, c.ey);
        EXPECT_EQ(w, c.ew);
        EXPECT_EQ(h, c.eh);
    }
}

// Non-finite or overflowing input gives an empty shape (never NaN points) and no crash.
TEST(OutlineTest, BadInputGivesEmptyShapes) {
    const double bad[] = {kNaN, kInf, -kInf};
    CPolygon p;
    const auto expectEmpty = [&p](const char* what, double v) {
        EXPECT_TRUE(p.points.empty()) << what << " " << v;
    };
    for (const double v : bad) {
        p.MakeRect(v, 0, 10, 10, 0);
        expectEmpty("rect centre", v);
        p.MakeRect(0, 0, 10, 10, v);
        expectEmpty("rect angle", v);
        p.MakeBox8(0, 0, v, 10, 0);
        expectEmpty("box8", v);
        p.MakeEllipse(0, 0, v, 10, 0);
        expectEmpty("ellipse", v);
        p.MakeEllipse(0, 0, 10, 10, v);
        expectEmpty("ellipse angle", v);
        p.MakeSuperellipse(0, 0, 10, 10, v, 0);
        EXPECT_TRUE(AllFinite(p.points)) << "superellipse exponent " << v;
        p.MakeSuperellipse(0, v, 10, 10, 2, 0);
        expectEmpty("superellipse centre", v);
        p.MakeRoundRect(0, 0, 10, 10, v);
        expectEmpty("round rect", v);
        p.MakeRoundRectRotated(0, 0, 10, 10, v, 1);
        expectEmpty("round rect angle", v);
        p.MakeTaperQuad(0, 0, 1, v, 0, 1);
        expectEmpty("taper quad end", v);
        p.MakeTaperQuad(0, 0, v, 10, 0, 1);
        expectEmpty("taper quad radius", v);
        p.MakeWedge(0, 0, 10, 0, v);
        expectEmpty("wedge", v);
        p.MakeSpindle(0, 0, 10, 0, 1, v, 0.5);
        expectEmpty("spindle centre", v);
        p.MakeStrokeOutline({{0, 0}, {v, 0}, {10, 10}}, 2);
        expectEmpty("stroke point", v);
        p.MakeStrokeOutline({{0, 0}, {10, 0}}, v);
        expectEmpty("stroke width", v);
        p.MakeClosedStrokeOutline({{0, 0}, {10, 0}, {10, 10}, {0, 0}}, v);
        expectEmpty("ring width", v);
        std::vector<std::vector<TPoint2>> out;
        CPolygon::MakeOffsetOutline(out, {{0, 0}, {10, 0}, {10, 10}}, v, false);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_TRUE(out[0].empty() && out[1].empty()) << "band distance " << v;
        CPolygon::MakeOffsetOutline(out, {{0, 0}, {10, 0}, {v, 10}}, 2, true);
        EXPECT_TRUE(out[0].empty() && out[1].empty()) << "band point " << v;
    }
    // Finite input whose shape overflows the doubles.
    p.MakeRect(1e308, 0, 1.7e308, 10, 0);
    expectEmpty("overflowing rect", 1e308);
    p.MakeTaperQuad(-1e308, 0, 1, 1e308, 0, 1);
    expectEmpty("overflowing taper quad", 1e308);
    p.MakeStrokeOutline({{-1e308, 0}, {1e308, 1}}, 2);
    expectEmpty("overflowing stroke", 1e308);
    std::vector<std::vector<TPoint2>> band;
    CPolygon::MakeOffsetOutline(band, {{-1e308, 0}, {1e308, 0}, {0, 10}}, 2, false);
    ASSERT_EQ(band.size(), 2u);
    EXPECT_TRUE(band[0].empty() && band[1].empty()) << "overflowing band";
    // Huge but representable shapes stay.
    p.MakeEllipse(0, 0, 1e300, 1e300, 0.7);
    EXPECT_EQ(p.points.size(), 512u);
    EXPECT_TRUE(AllFinite(p.points));
    // Nearly parallel joins meet far away or not at all, never at infinity.
    p.MakeStrokeOutline({{0, 0}, {1e15, 1e-300}, {2e15, 0}}, 2);
    EXPECT_EQ(p.points.size(), 6u);
    EXPECT_TRUE(AllFinite(p.points));
}

}  // namespace outline_test
