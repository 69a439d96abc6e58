/*
 * Checks the curve helpers: Catmull-Rom interpolation, resampling a point list along such a curve,
 * continuing a list past its ends, and listing the rows of a disc. Expected positions come from
 * the spline formula, so a change in end handling or sample count shows up as a wrong number.
 * ResamplePolyline replaces the contents of its output list, while MakeDiscSpans appends to it.
 */
#include "base/geometry/polyline.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace neet {
namespace polyline_test {

TEST(CatmullRom, PassesThroughInnerPoints) {
    EXPECT_DOUBLE_EQ(CatmullRom(3, 5, 9, 4, 0.0), 5.0);
    EXPECT_DOUBLE_EQ(CatmullRom(3, 5, 9, 4, 1.0), 9.0);
    // Evenly spaced points give a straight, evenly parametrised line.
    EXPECT_DOUBLE_EQ(CatmullRom(0, 1, 2, 3, 0.25), 1.25);
}

TEST(ResamplePolyline, TwoPointsAutomaticSpacing) {
    std::vector<TPoint2> out;
    ResamplePolyline({{0, 0}, {10, 0}}, out, 0.0, false);
    // Five samples at t = 0, 0.2, 0.4, 0.6 and 0.8, then the end. With the end points repeated as
    // outer neighbours the curve is 5t + 15t^2 - 10t^3, so t = 0.2 gives 1 + 0.6 - 0.08 = 1.52.
    const double xs[] = {0, 1.52, 3.76, 6.24, 8.48, 10};
    ASSERT_EQ(out.size(), 6u);
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_NEAR(out[i].x, xs[i], 1e-9) << i;
        EXPECT_EQ(out[i].y, 0.0);
    }
}

TEST(ResamplePolyline, SpacingOneGivesElevenSamplesAndTheEnd) {
    std::vector<TPoint2> out;
    ResamplePolyline({{0, 0}, {10, 0}}, out, 1.0, false);
    ASSERT_EQ(out.size(), 12u);
    for (int j = 0; j < 11; ++j) {
        // Steps are even in t, not in distance, and t stops at 10/11, so the last point has to be
        // appended separately.
        const double t = j * (1.0 / 11);
        EXPECT_NEAR(out[j].x, -10 * t * t * t + 15 * t * t + 5 * t, 1e-9);
    }
    EXPECT_EQ(out.back(), TPoint2(10, 0));
}

TEST(ResamplePolyline, StraightLineStaysOnTheLineWithBoundedGaps) {
    std::vector<TPoint2> out;
    ResamplePolyline({{0, 0}, {30, 40}, {60, 80}, {90, 120}}, out, 2.0, false);
    ASSERT_GT(out.size(), 70u);
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_NEAR(out[i].y, out[i].x * 4 / 3, 1e-6);
        if (i > 0) {
            EXPECT_GT(out[i].x, out[i - 1].x);
            // Speed along the curve varies within a span, so a gap may exceed the spacing of 2;
            // the bound allows 3.2.
            EXPECT_LE(std::hypot(out[i].x - out[i - 1].x, out[i].y - out[i - 1].y), 2.0 * 1.6);
        }
    }
    EXPECT_EQ(out.front(), TPoint2(0, 0));
    EXPECT_EQ(out.back(), TPoint2(90, 120));
}

TEST(ResamplePolyline, ClosedTriangleReturnsToItsStart) {
    std::vector<TPoint2> out;
    const std::vector<TPoint2> tri = {{0, 0}, {20, 0}, {10, 20}};
    ResamplePolyline(tri, out, 1.0, true);
    ASSERT_GT(out.size(), 3u);
    EXPECT_EQ(out.front(), tri[0]);
    EXPECT_EQ(out.back(), tri[0]);
    // Each of the three spans begins with its own corner.
    int corners = 0;
    // Exact comparison works because a span starts at t = 0, where the curve gives back the corner
    // itself. A count of 2 also shows that neither corner is emitted twice at a join.
    for (const TPoint2& p : out) corners += (p == tri[1] || p == tri[2]) ? 1 : 0;
    EXPECT_EQ(corners, 2);
}

TEST(ResamplePolyline, DegenerateInputs) {
    // Starts filled, so an empty result proves that old contents are dropped.
    std::vector<TPoint2> out = {{1, 1}};
    ResamplePolyline({}, out, 1.0, false);
    EXPECT_TRUE(out.empty());
    out = {{1, 1}};
    ResamplePolyline({{5, 5}}, out, 1.0, false);
    EXPECT_TRUE(out.empty());
    ResamplePolyline({{5, 5}}, out, 1.0, true);
    EXPECT_TRUE(out.empty());
    // A repeated point in the middle leaves finite samples from the first to the last point.
    ResamplePolyline({{0, 0}, {10, 0}, {10, 0}, {20, 0}}, out, 0.0, false);
    ASSERT_GT(out.size(), 2u);
    EXPECT_EQ(out.front(), TPoint2(0, 0));
    EXPECT_EQ(out.back(), TPoint2(20, 0));
    for (const TPoint2& p : out) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    // Only coincident points: just the end point.
    ResamplePolyline({{3, 4}, {3, 4}}, out, 1.0, false);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], TPoint2(3, 4));
}

TEST(ResamplePolyline, AbsurdSpacingsStayBounded) {
    std::vector<TPoint2> out;
    ResamplePolyline({{0, 0}, {10, 0}}, out, -3.0, false);
    EXPECT_EQ(out.size(), 2u);  // one sample per span, then the end
    ResamplePolyline({{0, 0}, {10, 0}}, out, 1e-300, false);
    // 10 / 1e-300 is far beyond any integer count, so the samples of the span are capped; the
    // extra 1 is the end point.
    EXPECT_LE(out.size(), (1u << 20) + 1);
    ResamplePolyline({{0, 0}, {10, 0}}, out, std::numeric_limits<double>::quiet_NaN(), false);
    EXPECT_EQ(out.size(), 2u);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ResamplePolyline({{0, 0}, {nan, 0}, {5, 5}}, out, 1.0, false);
    EXPECT_EQ(out.back(), TPoint2(5, 5));
}

// Index -1 asks for the point before the list, index size() for the one after it. The extension is
// one unit long, not one segment: 8 becomes 9 although the points are 4 apart.
TEST(GetExtendedPoint, ExtendsBeyondBothEnds) {
    const std::vector<TPoint2> line = {{0, 0}, {4, 0}, {8, 0}};
    const TPoint2 before = GetExtendedPoint(line, -1);
    EXPECT_NEAR(before.x, -1.0, 1e-12);
    EXPECT_NEAR(before.y, 0.0, 1e-12);
    const TPoint2 after = GetExtendedPoint(line, 3);
    EXPECT_NEAR(after.x, 9.0, 1e-12);
    EXPECT_NEAR(after.y, 0.0, 1e-12);
    // A turn continues: after a right angle the extension turns once more.
    const std::vector<TPoint2> bend = {{0, 0}, {4, 0}, {4, 4}};
    // The segments run along +x, then +y. Repeating that quarter turn gives -x, so (4, 4) moves
    // one unit to (3, 4).
    const TPoint2 p = GetExtendedPoint(bend, 3);
    EXPECT_NEAR(p.x, 3.0, 1e-12);
    EXPECT_NEAR(p.y, 4.0, 1e-12);
    // Short lists repeat their ends; an empty one gives the origin.
    EXPECT_EQ(GetExtendedPoint({{1, 2}, {3, 4}}, -1), TPoint2(1, 2));
    EXPECT_EQ(GetExtendedPoint({{1, 2}, {3, 4}}, 2), TPoint2(3, 4));
    EXPECT_EQ(GetExtendedPoint({}, 0), TPoint2(0, 0));
}

TEST(MakeDiscSpans, RowsOfSmallDiscs) {
    TDiscSpans spans;
    MakeDiscSpans(spans, 2);
    // Row dy reaches sqrt(4 - dy^2) to either side, cut to whole pixels: dy = -1 gives 1.73, so 1.
    const int half[] = {0, 1, 2, 1, 0};
    ASSERT_EQ(spans.size(), 10u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(spans[2 * i], std::make_pair(-half[i], i - 2));
        EXPECT_EQ(spans[2 * i + 1], std::make_pair(half[i], i - 2));
    }
    spans.clear();
    MakeDiscSpans(spans, 0);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0], std::make_pair(0, 0));
    MakeDiscSpans(spans, -1);
    EXPECT_EQ(spans.size(), 2u);  // appends nothing
}

}  // namespace polyline_test
}  // namespace neet
