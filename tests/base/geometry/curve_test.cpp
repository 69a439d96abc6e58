/*
 * Checks an editable curve over the unit square, and the free polyline functions that measure and
 * plot such shapes. An edit changes the control points, the samples are brought in step with them,
 * and BuildTable8 and BuildTable16 give 256 or 65536 entries; the tests follow edits down that
 * path. SetPoints clamps its input, while SetPoint and InsertPoint keep what they are given, so
 * the tables themselves have to stay in range. Curves also share one sampled shape until an edit
 * parts them, which is tested through SharesShape and the address of the samples.
 */
#include "base/geometry/curve.h"

#include <cmath>
#include <functional>
#include <iterator>
#include <limits>

#include <gtest/gtest.h>

namespace neet {
namespace curve_test {

// NaN is unequal even to itself, so a result that may be NaN needs std::isnan; EXPECT_EQ would
// fail on it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Both comparisons are false for NaN, so the range checks reject a NaN entry too. An ASSERT here
// leaves only this helper: the calling test goes on with its next step.
void ExpectTableInRange(const CEditCurve& curve) {
    std::vector<double> t8;
    std::vector<double> t16;
    curve.BuildTable8(t8);
    curve.BuildTable16(t16);
    ASSERT_EQ(t8.size(), 256u);
    ASSERT_EQ(t16.size(), 65536u);
    for (double v : t8) ASSERT_TRUE(v >= 0 && v <= 255) << v;
    for (double v : t16) ASSERT_TRUE(v >= 0 && v <= 65535) << v;
}

TEST(EditCurve, NewCurveIsTheIdentity) {
    const CEditCurve curve;
    EXPECT_TRUE(curve.IsIdentity());
    EXPECT_EQ(curve.ControlPoints(), (std::vector<TPoint2>{{0, 0}, {1, 1}}));
    EXPECT_EQ(curve.Samples(), (std::vector<TPoint2>{{0, 0}, {1, 1}}));
    std::vector<double> t8;
    curve.BuildTable8(t8);
    ASSERT_EQ(t8.size(), 256u);
    // ASSERT rather than EXPECT inside the long loops: a broken table stops at its first wrong
    // entry instead of reporting up to 65536 of them.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t8[i], i);
    std::vector<double> t16;
    curve.BuildTable16(t16);
    ASSERT_EQ(t16.size(), 65536u);
    for (int i = 0; i < 65536; ++i) ASSERT_EQ(t16[i], i);
}

TEST(EditCurve, SetPointsClampsIntoTheUnitSquare) {
    CEditCurve curve;
    // The first point is clamped to (0, 1), so both heights are 1 and the whole table is flat at
    // 255.
    curve.SetPoints({{-0.5, 2}, {1, 1}});
    EXPECT_EQ(curve.ControlPoints(), (std::vector<TPoint2>{{0, 1}, {1, 1}}));
    EXPECT_FALSE(curve.IsIdentity());
    std::vector<double> t8;
    curve.BuildTable8(t8);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t8[i], 255) << i;

    // NaN has no place in the square: it becomes 0.
    curve.SetPoints({{kNaN, 0.5}, {1, kNaN}, {kInf, -kInf}});
    // Infinities go to the nearer edge, x to 1 and y to 0. The last two points then coincide, yet
    // both are kept: clamping neither merges nor drops points.
    EXPECT_EQ(curve.ControlPoints(), (std::vector<TPoint2>{{0, 0.5}, {1, 0}, {1, 0}}));

    // Exactly the two defaults count as the identity, however they were set.
    curve.SetPoints({{0, 0}, {1, 1}});
    EXPECT_TRUE(curve.IsIdentity());
    curve.SetPoints({{0, 0}, {1, 0.999}});
    EXPECT_FALSE(curve.IsIdentity());
}

TEST(EditCurve, FewerThanTwoPointsReset) {
    CEditCurve curve;
    curve.SetPoints({{0, 0.5}, {0.5, 0.2}, {1, 0.7}});
    ASSERT_FALSE(curve.IsIdentity());
    // One point spans no curve, so the call puts the default line back instead of keeping the old
    // shape or the lone point.
    curve.SetPoints({{0.3, 0.3}});
    EXPECT_TRUE(curve.IsIdentity());
    EXPECT_EQ(curve.Samples().size(), 2u);
    curve.SetPoints({{0, 0.5}, {1, 0.7}});
    curve.SetPoints({});
    EXPECT_TRUE(curve.IsIdentity());
}

TEST(EditCurve, ThreePointCurveIsSampledFinely) {
    CEditCurve curve;
    curve.SetPoints({{0, 0}, {0.5, 0.8}, {1, 1}});
    const std::vector<TPoint2>& s = curve.Samples();
    ASSERT_GT(s.size(), 256u);
    EXPECT_EQ(s.front(), TPoint2(0, 0));
    EXPECT_EQ(s.back(), TPoint2(1, 1));
    double length = 0;
    for (size_t i = 1; i < s.size(); ++i)
        length += std::hypot(s[i].x - s[i - 1].x, s[i].y - s[i - 1].y);
    // This is the mean edge length, not the longest one: on average a sample falls at least once
    // per 1/256 of curve length, about one column of the 8-bit table.
    EXPECT_LE(length / (s.size() - 1), 1.0 / 256);

    std::vector<double> t8;
    curve.BuildTable8(t8);
    EXPECT_EQ(t8[0], 0);
    EXPECT_EQ(t8[255], 255);
    // The spline passes through its middle control point; the table follows it.
    EXPECT_NEAR(t8[127], 0.8 * 255, 2.0);
    // The control point lies at 0.5 * 255 = 127.5, between two entries, so both neighbours must
    // come close to 0.8 * 255 = 204.
    EXPECT_NEAR(t8[128], 0.8 * 255, 2.0);
    for (int i = 1; i < 256; ++i) EXPECT_GE(t8[i], t8[i - 1]) << i;

    std::vector<double> t16;
    curve.BuildTable16(t16);
    EXPECT_EQ(t16[0], 0);
    EXPECT_EQ(t16[65535], 65535);
    // The same point lies at 32767.5 here, with a height of 52428; the tolerance of 300 is under
    // half a percent of the range.
    EXPECT_NEAR(t16[32767], 0.8 * 65535, 300.0);
    for (int i = 1; i < 65536; ++i) ASSERT_GE(t16[i], t16[i - 1]) << i;
}

TEST(EditCurve, EntriesBeforeTheFirstPointTakeItsHeight) {
    // trunc(0.2 * 255) = 51 is filled too; the first sample then raises it to 0.3 * 255.
    CEditCurve curve;
    curve.SetPoints({{0.2, 0.3}, {1, 1}});
    std::vector<double> t8;
    curve.BuildTable8(t8);
    // The fill stores the height truncated, 0.3 * 255 = 76.5 as 76, while an entry written from a
    // sample keeps its fraction. That is why 50 and 51 differ although the curve has one height
    // there.
    for (int i = 0; i <= 50; ++i) ASSERT_EQ(t8[i], 76) << i;
    EXPECT_EQ(t8[51], 76.5);
    EXPECT_GT(t8[52], 76.5);
    EXPECT_EQ(t8[255], 255);
}

TEST(EditCurve, EntriesAfterTheLastPointTakeItsHeight) {
    CEditCurve curve;
    curve.SetPoints({{0, 0}, {0.8, 0.5}});
    std::vector<double> t8;
    curve.BuildTable8(t8);
    EXPECT_EQ(t8[0], 0);
    // trunc(0.8 * 255) = 204 is filled too; no sample edge starts on it to raise it.
    for (int i = 204; i < 256; ++i) ASSERT_EQ(t8[i], 127) << i;
    // Entry 203 still comes from the curve, just below the end height of 0.5 * 255 = 127.5. The
    // entries from 204 on hold that height truncated to 127.
    EXPECT_GT(t8[203], 126);
    EXPECT_LT(t8[203], 127.5);
}

TEST(EditCurve, EditingKeepsSamplesInStep) {
    CEditCurve curve;
    // InsertPoint takes the index last, SetPoint takes it first. Swapped arguments still compile
    // through the implicit conversions between int and double.
    EXPECT_TRUE(curve.InsertPoint(0.5, 0.8, 1));
    EXPECT_EQ(curve.ControlPoints(), (std::vector<TPoint2>{{0, 0}, {0.5, 0.8}, {1, 1}}));
    EXPECT_FALSE(curve.IsIdentity());
    EXPECT_GT(curve.Samples().size(), 2u);

    // No clamping on the editor's path.
    EXPECT_TRUE(curve.SetPoint(1, 0.5, 1.25));
    EXPECT_EQ(curve.ControlPoints()[1], TPoint2(0.5, 1.25));

    // Without the inner point the two default ends are left. The identity is judged again from the
    // points after the edit, and the samples shrink back to the bare two.
    EXPECT_TRUE(curve.RemovePoint(1));
    EXPECT_TRUE(curve.IsIdentity());
    EXPECT_EQ(curve.Samples().size(), 2u);

    EXPECT_TRUE(curve.InsertPoint(1.5, 1, 2));  // the count itself appends
    EXPECT_EQ(curve.ControlPoints().back(), TPoint2(1.5, 1));
}

TEST(EditCurve, IndicesOutOfRangeChangeNothing) {
    CEditCurve curve;
    curve.SetPoints({{0, 0}, {0.5, 0.8}, {1, 1}});
    const std::vector<TPoint2> before = curve.ControlPoints();
    // With three points, inserting accepts 0 to 3, since 3 appends, while removing and setting
    // accept 0 to 2. The calls use the first index beyond these limits on either side.
    EXPECT_FALSE(curve.InsertPoint(0.5, 0.5, -1));
    EXPECT_FALSE(curve.InsertPoint(0.5, 0.5, 4));
    EXPECT_FALSE(curve.RemovePoint(3));
    EXPECT_FALSE(curve.RemovePoint(-1));
    EXPECT_FALSE(curve.SetPoint(3, 0.5, 0.5));
    // The lowest int catches an index check that negates or subtracts, which would overflow.
    EXPECT_FALSE(curve.SetPoint(std::numeric_limits<int>::min(), 0.5, 0.5));
    EXPECT_EQ(curve.ControlPoints(), before);
}

TEST(EditCurve, OnlyInnerPointsAreInner) {
    CEditCurve curve;
    curve.SetPoints({{0, 0}, {0.5, 0.8}, {1, 1}});
    // The indices run from one before the first point to one past the last, so the query must also
    // answer false for indices that name no point.
    const struct {
        int index;
        bool inner;
    } cases[] = {{-1, false}, {0, false}, {1, true}, {2, false}, {3, false}};
    for (const auto& c : cases) EXPECT_EQ(curve.IsInnerPoint(c.index), c.inner) << c.index;
}

TEST(EditCurve, FlipVerticalMirrorsTheTable) {
    CEditCurve curve;
    curve.FlipVertical();
    EXPECT_EQ(curve.ControlPoints(), (std::vector<TPoint2>{{0, 1}, {1, 0}}));
    EXPECT_FALSE(curve.IsIdentity());
    std::vector<double> t8;
    curve.BuildTable8(t8);
    EXPECT_EQ(t8[0], 255);
    EXPECT_EQ(t8[255], 0);
    // The falling line gives 255 - 100 = 155 at entry 100.
    EXPECT_NEAR(t8[100], 155, 1.0);
    curve.FlipVertical();
    EXPECT_TRUE(curve.IsIdentity());
    EXPECT_EQ(curve.Samples().size(), 2u);
}

TEST(EditCurve, InvertGivesTheFallingLineAndBack) {
    CEditCurve curve;
    curve.Invert();
    EXPECT_EQ(curve.ControlPoints(), (std::vector<TPoint2>{{0, 1}, {1, 0}}));
    EXPECT_FALSE(curve.IsIdentity());
    std::vector<double> table;
    curve.BuildTable16(table);
    ASSERT_EQ(table.size(), 65536u);
    EXPECT_EQ(table[0], 65535);
    // The far end may carry a rounding error from the interpolation, so only the first entry is
    // compared exactly.
    EXPECT_NEAR(table[65535], 0, 1e-6);
    EXPECT_NEAR(table[16384], 65535 - 16384, 1.0);

    // A curve with an inner point: only the heights turn, the identity flag follows the points.
    curve.SetPoints({{0, 0.2}, {0.5, 0.9}, {1, 1}});
    curve.Invert();
    const std::vector<TPoint2>& p = curve.ControlPoints();
    ASSERT_EQ(p.size(), 3u);
    // Heights become 1 - y: 0.2 gives 0.8 and 0.9 gives 0.1, both only up to rounding, while 1
    // gives exactly 0.
    EXPECT_NEAR(p[0].y, 0.8, 1e-12);
    EXPECT_NEAR(p[1].y, 0.1, 1e-12);
    EXPECT_EQ(p[2].y, 0.0);
    EXPECT_EQ(p[1].x, 0.5);
    EXPECT_FALSE(curve.IsIdentity());

    // Starting from the default line, two inversions swap heights of exactly 0 and 1. No rounding
    // creeps in, so the exact identity test holds again.
    curve.Reset();
    curve.Invert();
    curve.Invert();
    EXPECT_TRUE(curve.IsIdentity());
    EXPECT_EQ(curve.Samples().size(), 2u);
}

TEST(EditCurve, DistanceToCurveAndNearestControlPoint) {
    CEditCurve curve;
    int segment = 7;
    // The foot of (0, 1) on the diagonal is (0.5, 0.5), at a distance of sqrt(0.5). The odd start
    // value of segment shows that the call writes it.
    EXPECT_NEAR(curve.DistanceToCurve(0, 1, segment), std::sqrt(0.5), 1e-12);
    EXPECT_EQ(segment, 0);
    // Beyond the ends no edge's band holds the point.
    EXPECT_EQ(curve.DistanceToCurve(1.5, 1.5, segment), 0.0);
    // A distance of 0 also means a point on the curve, so a caller has to look at segment first:
    // -1 says that no edge was found.
    EXPECT_EQ(segment, -1);
    EXPECT_EQ(curve.DistanceToCurve(-1, -2, segment), 0.0);
    EXPECT_EQ(segment, -1);
    EXPECT_EQ(curve.DistanceToCurve(kNaN, 0.5, segment), 0.0);
    EXPECT_EQ(segment, -1);

    int index = 7;
    EXPECT_NEAR(curve.NearestControlPoint(0.9, 0.8, index), std::hypot(0.1, 0.2), 1e-12);
    EXPECT_EQ(index, 1);
}

// An edge counts only if the point's perpendicular foot lies on it, its ends included. For (12, 5)
// the first edge ends at x = 10 and drops out, so the second one wins at distance 2.
TEST(PolylineDistance, NearestEdgeWhoseBandHoldsThePoint) {
    const std::vector<TPoint2> pts = {{0, 0}, {10, 0}, {10, 10}};
    struct Case {
        bool closed;
        double x, y;
        int segment;
        double distance, footX, footY;
    };
    const Case cases[] = {
        {false, 5, 3, 0, 3, 5, 0},
        {false, 12, 5, 1, 2, 10, 5},
        {false, 8, 2, 0, 2, 8, 0},     // as near to both: the first edge keeps it
        {false, 10, -2, 0, 2, 10, 0},  // on the end of the band
        {false, 11, -1, -1, 0, 0, 0},  // outside every band
        {false, 2, 6, 0, 6, 2, 0},
        {true, 2, 6, 2, std::sqrt(8.0), 4, 4},  // the closing edge back to the start
    };
    // In the closed case (2, 6) the edge from (10, 10) back to (0, 0) has its foot at (4, 4). Its
    // distance sqrt(8), about 2.83, beats the 6 to the first edge.
    for (const Case& c : cases) {
        int segment = 99;
        double fx = 0, fy = 0;
        const double d = PolylineDistance(pts, c.closed, c.x, c.y, segment, fx, fy);
        EXPECT_EQ(segment, c.segment) << c.x << "," << c.y;
        EXPECT_NEAR(d, c.distance, 1e-12) << c.x << "," << c.y;
        // Rows without an edge have no foot; their zeros are only fillers and must not be
        // compared.
        if (c.segment >= 0) {
            EXPECT_NEAR(fx, c.footX, 1e-12);
            EXPECT_NEAR(fy, c.footY, 1e-12);
        }
    }
    int segment = 99;
    double fx = 0, fy = 0;
    // A single point has no edge even when closed, so the result is -1 although the query lies
    // exactly on it.
    EXPECT_EQ(PolylineDistance({{1, 1}}, true, 1, 1, segment, fx, fy), 0.0);
    EXPECT_EQ(segment, -1);
    EXPECT_EQ(PolylineDistance({}, false, 1, 1, segment, fx, fy), 0.0);
    EXPECT_EQ(segment, -1);
}

TEST(NearestPoint, FirstOnTiesAndEmptyList) {
    int index = 5;
    // An empty list reports index 0 at distance 0, which looks like a hit on the first point. A
    // caller must check for an empty list itself.
    EXPECT_EQ(NearestPoint({}, 3, 4, index), 0.0);
    EXPECT_EQ(index, 0);
    // Points 1 and 3 are equal and both at distance 1; the earlier index stays because a later
    // point has to be strictly nearer.
    EXPECT_EQ(NearestPoint({{0, 0}, {4, 0}, {2, 3}, {4, 0}}, 4, -1, index), 1.0);
    EXPECT_EQ(index, 1);
    EXPECT_NEAR(NearestPoint({{0, 0}, {4, 0}, {2, 3}}, 2, 2, index), 1.0, 1e-12);
    EXPECT_EQ(index, 2);
    // No point is nearer to NaN than another: the first one, at no number of a distance.
    EXPECT_TRUE(std::isnan(NearestPoint({{0, 0}, {4, 0}}, kNaN, 2, index)));
    EXPECT_EQ(index, 0);
}

TEST(PlotPolyline, WritesIntegerColumnsOfRightwardEdges) {
    struct Case {
        const char* name;
        std::vector<TPoint2> points;
        bool keepMax;
        double expected[5];
    };
    // The marker also takes part in the maximum. In "keep max" the edge gives -5, -3, -1, 1, 3, so
    // the first two columns keep -1 and only the last two rise above it.
    const double u = -1;  // untouched
    const Case cases[] = {
        {"whole ends", {{1, 10}, {3, 30}}, false, {u, 10, 20, 30, u}},
        {"fractional start", {{0.5, 0}, {2.5, 20}}, false, {u, 5, 15, u, u}},
        {"start moved onto the end", {{1.5, 0}, {2, 10}}, false, {u, u, u, u, u}},
        {"vertical", {{2, 0}, {2, 10}}, false, {u, u, u, u, u}},
        {"leftward", {{3, 0}, {1, 10}}, false, {u, u, u, u, u}},
        {"end on the size", {{1, 0}, {5, 40}}, false, {u, u, u, u, u}},
        {"end just inside", {{2, 0}, {4.5, 25}}, false, {u, u, 0, 10, 20}},
        {"negative start", {{-0.5, 0}, {2, 10}}, false, {u, u, u, u, u}},
        {"NaN", {{kNaN, 0}, {2, 10}, {3, kNaN}, {4, 1}}, false, {u, u, u, u, u}},
        {"infinite end", {{0, 0}, {kInf, 10}}, false, {u, u, u, u, u}},
        {"shared column", {{0, 0}, {2, 20}, {4, 0}}, false, {0, 10, 20, 10, 0}},
        {"keep max", {{0, -5}, {4, 3}}, true, {u, u, -1, 1, 3}},
    };
    // In "fractional start" the slope is 10 and the first whole column is 1, half a unit after the
    // start, hence 5 and then 15. An edge that begins below 0 or ends at or past the size is
    // skipped whole, not clipped.
    for (const Case& c : cases) {
        double values[5] = {u, u, u, u, u};
        PlotPolyline(c.points, values, 5, c.keepMax);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(values[i], c.expected[i]) << c.name << " " << i;
    }
    // A null array must be left alone even though the size and the points ask for columns 0 and 1.
    // There is nothing to compare: the check is that the call returns.
    PlotPolyline({{0, 0}, {1, 1}}, nullptr, 5, false);
}

TEST(EditCurve, DraggedAndNonFinitePointsGiveTablesInRange) {
    CEditCurve curve;
    curve.SetPoints({{0, 0}, {0.5, 0.8}, {1, 1}});
    // SetPoint stores the NaN unclamped, so from here on the range has to be kept while the tables
    // are built.
    curve.SetPoint(1, kNaN, kNaN);
    ExpectTableInRange(curve);
    curve.SetPoint(1, 0.5, 0.5);
    curve.SetPoint(0, -3, 0.5);  // the first point dragged far left
    curve.SetPoint(2, 4, -2);    // the last far right and below
    ExpectTableInRange(curve);
    curve.SetPoint(0, kInf, -kInf);
    ExpectTableInRange(curve);
    curve.SetPoint(0, 0, 0);
    curve.SetPoint(1, 1e300, -1e300);  // the spline's sample count is capped, not this length
    ExpectTableInRange(curve);
    curve.SetPoint(1, 0.5, 0.5);
    // With x running 0.9, 0.5, 0.1 the control points go leftward, against the direction of the
    // table, and the entries must still all be in range.
    curve.SetPoint(0, 0.9, 0.9);  // first point to the right of the last
    curve.SetPoint(2, 0.1, 0.1);
    ExpectTableInRange(curve);
    // The editor never removes the ends, but a table must still come out of what is left.
    curve.RemovePoint(2);
    curve.RemovePoint(1);
    ASSERT_EQ(curve.ControlPoints().size(), 1u);
    // RemovePoint may leave a single point, which has no samples. SetPoints with one point would
    // have gone back to the default line instead.
    EXPECT_TRUE(curve.Samples().empty());
    ExpectTableInRange(curve);
    // Even with no points left, both tables must come out at full size and in range.
    curve.RemovePoint(0);
    ExpectTableInRange(curve);
}

// Copies share the sampled shape until one of them is edited; an edit never reaches the others.
TEST(EditCurve, CopiesShareTheShapeUntilEdited) {
    CEditCurve original;
    original.SetPoints({{0, 0}, {0.3, 0.7}, {1, 1}});
    // A real copy of the vector, not a reference, so that a later change to the shared samples
    // would show up against it.
    const std::vector<TPoint2> samples = original.Samples();
    CEditCurve copy(original);
    EXPECT_TRUE(copy.SharesShape(original));
    // Equal addresses prove that the samples are one array; equal contents alone would also hold
    // for a separate copy.
    EXPECT_EQ(copy.Samples().data(), original.Samples().data());

    using Edit = std::function<bool(CEditCurve&)>;
    // Edits without a result return true so that all fit one signature. Each has to move the
    // points away from the original's, or the EXPECT_NE in the loop fails.
    const Edit edits[] = {
        [](CEditCurve& c) { return c.SetPoint(1, 0.3, 0.2); },
        [](CEditCurve& c) { return c.InsertPoint(0.6, 0.9, 2); },
        [](CEditCurve& c) { return c.RemovePoint(1); },
        [](CEditCurve& c) {
            c.FlipVertical();
            return true;
        },
        [](CEditCurve& c) {
            c.Reset();
            return true;
        },
        [](CEditCurve& c) {
            c.SetPoints({{0, 0.5}, {1, 0.5}});
            return true;
        },
    };
    // Each edit gets a fresh copy, so it always starts from a shape shared with both the original
    // and the copy.
    for (size_t i = 0; i < std::size(edits); ++i) {
        CEditCurve edited(original);
        ASSERT_TRUE(edits[i](edited)) << i;
        EXPECT_FALSE(edited.SharesShape(original)) << i;
        EXPECT_NE(edited.ControlPoints(), original.ControlPoints()) << i;
        EXPECT_EQ(original.ControlPoints(), (std::vector<TPoint2>{{0, 0}, {0.3, 0.7}, {1, 1}}));
        EXPECT_EQ(original.Samples(), samples) << i;
        EXPECT_EQ(copy.Samples(), samples) << i;
    }
    // A failed edit keeps the shape.
    CEditCurve failed(original);
    EXPECT_FALSE(failed.SetPoint(3, 0, 0));
    EXPECT_FALSE(failed.RemovePoint(-1));
    EXPECT_FALSE(failed.InsertPoint(0, 0, 4));
    EXPECT_TRUE(failed.SharesShape(original));
}

// The straight and the falling line, which every new brush sets dozens of times, are the same
// shape wherever they come from, and sample as a freshly built curve of those points would.
TEST(EditCurve, DefaultLinesAreSharedAndSampledAlike) {
    CEditCurve a, b;
    EXPECT_TRUE(a.SharesShape(b));
    // Setting the default points explicitly must lead back to the common shape, not build an equal
    // one of its own.
    b.SetPoints({{0, 0}, {1, 1}});
    EXPECT_TRUE(a.SharesShape(b));
    EXPECT_TRUE(b.IsIdentity());

    CEditCurve falling1, falling2;
    // The falling line is reached by inverting, by setting its points and, below, by removing an
    // inner point. All three must end at the same shared shape.
    falling1.Invert();
    falling2.SetPoints({{0, 1}, {1, 0}});
    EXPECT_TRUE(falling1.SharesShape(falling2));
    EXPECT_FALSE(falling1.IsIdentity());
    // Sampled like any other curve: built through a three-point detour it is the same line.
    CEditCurve detour;
    detour.SetPoints({{0, 1}, {0.5, 0.5}, {1, 0}});
    ASSERT_TRUE(detour.RemovePoint(1));
    EXPECT_TRUE(detour.SharesShape(falling1));
    // Unlike the identity with its two samples, this line is sampled densely: at a mean edge of
    // 1/256 its length of sqrt(2) takes more than 360 samples.
    EXPECT_GT(falling1.Samples().size(), 300u);
    EXPECT_EQ(falling1.Samples().front(), TPoint2(0, 1));
    EXPECT_EQ(falling1.Samples().back(), TPoint2(1, 0));
    std::vector<double> table;
    falling1.BuildTable16(table);
    EXPECT_EQ(table.front(), 65535.0);
    EXPECT_LT(table.back(), 1e-9);
}

}  // namespace curve_test
}  // namespace neet
