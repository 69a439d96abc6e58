/*
 * Checks the geometry of a two-point segment against hand-computed answers, mostly through tables
 * whose rows feed one shared loop. Intersection, projection and reflection treat the segment as an
 * endless line, while the hit test and the banded intersection also look at where its ends lie.
 * Results come back through an output point, so several tests preload that point to show whether a
 * call wrote it. The last test reads the same four numbers as a cubic's control values instead of
 * as two points.
 */
#include "base/geometry/segment.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace segment_test {

using neet::TPoint2;
using neet::TSegment;

// A hit depends only on where the point falls along the segment, not on its distance from it: {0,
// 100} passes, while {10.001, 0} lies on the line but just past the end.
TEST(SegmentTest, HitTestTable) {
    const TSegment ab(0, 0, 10, 0);
    const struct {
        TPoint2 p;
        bool expected;
    } cases[] = {
        {{5, 7}, true},   {{-1, 0}, false},     {{10, -3}, true},  // ends included
        {{0, 100}, true}, {{10.001, 0}, false}, {{11, 5}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(ab.HitTest(c.p), c.expected) << c.p.x << "," << c.p.y;

    // A slanted band is perpendicular to the segment, not axis-aligned.
    const TSegment diag(0, 0, 10, 10);
    // Projected on (10, 10), the point (-2, 2) gives -20 + 20 = 0, exactly the start, which counts
    // as inside; (-2, 1) gives -10 and falls before it.
    EXPECT_TRUE(diag.HitTest({-2, 2}));
    EXPECT_FALSE(diag.HitTest({-2, 1}));
    // Zero length accepts every point.
    EXPECT_TRUE(TSegment(3, 3, 3, 3).HitTest({1000, -1000}));
}

struct IntersectCase {
    const char* name;
    TSegment a, b;
    bool ok;
    // For rows with ok false this repeats the preset value of the output point, not a crossing.
    TPoint2 expected;
};

TEST(SegmentTest, IntersectTable) {
    const IntersectCase cases[] = {
        {"crossing diagonals", {0, 0, 10, 10}, {0, 10, 10, 0}, true, {5, 5}},
        {"beyond both segments", {0, 0, 1, 0}, {5, 5, 5, 6}, true, {5, 0}},
        {"sloped and horizontal", {0, 0, 2, 4}, {-5, 2, 5, 2}, true, {1, 2}},
        {"sloped and vertical", {0, 0, 2, 4}, {3, -1, 3, 9}, true, {3, 6}},
        {"vertical and horizontal", {2, 0, 2, 5}, {0, 7, 1, 7}, true, {2, 7}},
        {"vertical and sloped", {2, 0, 2, 5}, {0, 0, 1, 1}, true, {2, 2}},
        {"horizontal and vertical", {0, 3, 5, 3}, {4, 0, 4, 1}, true, {4, 3}},
        {"horizontal and sloped", {0, 3, 5, 3}, {0, 0, 1, 1}, true, {3, 3}},
        {"zero-length this, sloped other", {1, 1, 1, 1}, {0, 0, 2, 4}, true, {0.5, 1}},
        {"zero-length other taken as horizontal", {0, 0, 2, 4}, {7, 3, 7, 3}, true, {1.5, 3}},
        {"parallel sloped", {0, 0, 1, 1}, {0, 1, 1, 2}, false, {-99, -99}},
        {"same line", {0, 0, 1, 1}, {2, 2, 3, 3}, false, {-99, -99}},
        {"parallel vertical", {1, 0, 1, 5}, {2, 0, 2, 5}, false, {-99, -99}},
        {"parallel horizontal", {0, 1, 5, 1}, {0, 2, 5, 2}, false, {-99, -99}},
        {"both zero length", {1, 1, 1, 1}, {2, 2, 2, 2}, true, {2, 1}},
    };
    for (const auto& c : cases) {
        // No true crossing in the table is at (-99, -99), so finding it afterwards proves that a
        // failed call left the output alone.
        TPoint2 p(-99, -99);
        EXPECT_EQ(c.a.Intersect(c.b, p), c.ok) << c.name;
        EXPECT_NEAR(p.x, c.expected.x, 1e-12) << c.name;
        EXPECT_NEAR(p.y, c.expected.y, 1e-12) << c.name;
    }
}

// The lines cross at (5, 5): a band over x from 0 to 10 holds that point, one from 6 to 10 does
// not. The last call fails earlier, because its lines are parallel.
TEST(SegmentTest, IntersectInBand) {
    const TSegment a(0, 0, 10, 10), b(0, 10, 10, 0);
    TPoint2 p;
    EXPECT_TRUE(a.IntersectInBand(b, TSegment(0, 0, 10, 0), p));
    EXPECT_FALSE(a.IntersectInBand(b, TSegment(6, 0, 10, 0), p));
    EXPECT_FALSE(a.IntersectInBand(TSegment(0, 1, 10, 11), TSegment(0, 0, 10, 0), p));
}

struct ProjectCase {
    const char* name;
    TSegment s;
    TPoint2 p;
    // The foot may lie beyond the ends, as with x = 30 on a segment that stops at 10.
    TPoint2 foot;
    double distance;
};

TEST(SegmentTest, ProjectPointTable) {
    const ProjectCase cases[] = {
        {"horizontal", {0, 0, 10, 0}, {3, 4}, {3, 0}, 4},
        {"horizontal, beyond the end", {0, 0, 10, 0}, {30, -2}, {30, 0}, 2},
        {"vertical", {2, 0, 2, 5}, {-1, 9}, {2, 9}, 3},
        {"diagonal", {0, 0, 1, 1}, {0, 2}, {1, 1}, std::sqrt(2.0)},
        {"on the line", {0, 0, 2, 1}, {4, 2}, {4, 2}, 0},
    };
    for (const auto& c : cases) {
        TPoint2 foot(-1, -1);
        EXPECT_NEAR(c.s.ProjectPoint(c.p, foot), c.distance, 1e-12) << c.name;
        EXPECT_NEAR(foot.x, c.foot.x, 1e-12) << c.name;
        EXPECT_NEAR(foot.y, c.foot.y, 1e-12) << c.name;
    }
    TPoint2 foot;
    // A zero-length segment has no direction to project on, so the distance is the largest finite
    // double rather than the real sqrt(2), yet the foot is still set to the segment's point.
    EXPECT_EQ(TSegment(4, 5, 4, 5).ProjectPoint({3, 4}, foot), 1.7976931348623157e308);
    EXPECT_EQ(foot, TPoint2(4, 5));
}

TEST(SegmentTest, Reflect) {
    TPoint2 m;
    TSegment(0, 0, 10, 10).Reflect({3, 4}, m);
    EXPECT_NEAR(m.x, 4, 1e-12);
    EXPECT_NEAR(m.y, 3, 1e-12);
    // Across y = 2 the height 5 becomes 2 * 2 - 5 = -1. Axis-aligned mirrors are compared exactly,
    // the slanted one above with a tolerance.
    TSegment(0, 2, 5, 2).Reflect({1, 5}, m);
    EXPECT_EQ(m, TPoint2(1, -1));
    TSegment(-1, 0, -1, 3).Reflect({2, 7}, m);
    EXPECT_EQ(m, TPoint2(-4, 7));
}

TEST(SegmentTest, Offset) {
    TSegment s(0, 0, 10, 0);
    s.Offset(2);
    EXPECT_NEAR(s.x1, 0, 1e-15);
    EXPECT_DOUBLE_EQ(s.y1, 2);
    EXPECT_NEAR(s.x2, 10, 1e-14);
    EXPECT_DOUBLE_EQ(s.y2, 2);

    TSegment v(0, 0, 0, 5);  // left normal of +y is -x
    v.Offset(3);
    EXPECT_DOUBLE_EQ(v.x1, -3);
    EXPECT_NEAR(v.y1, 0, 1e-15);

    // With no direction there is no normal to move along, so the segment stays where it is.
    TSegment z(1, 2, 1, 2);
    z.Offset(5);
    EXPECT_EQ(z.x1, 1);
    EXPECT_EQ(z.y2, 2);
}

TEST(SegmentTest, CubicHelpers) {
    // One segment carries a single coordinate of the curve, in the order x1, y1, x2, y2; a plane
    // curve therefore needs a pair, like xs and ys below.
    const TSegment c(0, 10, 20, 30);
    EXPECT_DOUBLE_EQ(c.BezierAt(0), 0);
    EXPECT_DOUBLE_EQ(c.BezierAt(1), 30);
    EXPECT_DOUBLE_EQ(c.BezierAt(0.5), 15);  // 0.125*0 + 0.375*10 + 0.375*20 + 0.125*30
    EXPECT_TRUE(TSegment(1, 1, 4, 4).IsStraight());
    EXPECT_FALSE(TSegment(1, 2, 4, 4).IsStraight());
    TSegment a(1, 2, 3, 4);
    a.AddToAll(0.5);
    EXPECT_EQ(a.x1, 1.5);
    EXPECT_EQ(a.y2, 4.5);

    // A straight cubic from (0, 0) to (30, 40) is 50 long at any chord count.
    const TSegment xs(0, 10, 20, 30), ys(0, 40.0 / 3, 80.0 / 3, 40);
    for (int n : {1, 3, 16}) EXPECT_NEAR(neet::BezierChordLength(xs, ys, n), 50, 1e-9) << n;
    // A chord count of zero or less yields a length of exactly 0.
    EXPECT_EQ(neet::BezierChordLength(xs, ys, 0), 0);
    EXPECT_EQ(neet::BezierChordLength(xs, ys, -3), 0);

    // Quarter circle of radius 1 (control distance 0.5523): length close to pi / 2, and chords
    // never overshoot it.
    const double k = 0.5522847498;
    const TSegment qx(1, 1, k, 0), qy(0, k, 1, 1);
    const double coarse = neet::BezierChordLength(qx, qy, 4);
    const double fine = neet::BezierChordLength(qx, qy, 256);
    // The 256-chord points include those of the 4-chord run, so refining can only lengthen the
    // path.
    EXPECT_LT(coarse, fine);
    EXPECT_NEAR(fine, M_PI / 2, 1e-3);
}

}  // namespace segment_test
