/*
 * Checks how pen samples become stored stroke points and how positions are read back between them.
 * Samples are held to their ranges, non-finite positions are refused, and accepted points pass
 * through a moving average before they join the list. The queries and the straight or curved
 * interpolation then work on those stored, already smoothed points. Pt and ExpectSamePoint serve
 * the whole file, while the interpolation tests share one five-point stroke built afresh by their
 * fixture. Expected values are mostly worked out by hand or rebuilt from CatmullRom and
 * std::hypot, so a changed rule shows up as a changed number.
 */
#include "brush/model/stroke_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/geometry/point.h"
#include "base/geometry/polyline.h"

namespace stroke_input_test {

using namespace neet;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Fields are assigned directly and nothing is clamped, so a pressure of 1.5 or NaN reaches the
// code under test as written. Altitude, azimuth, aux and speed keep the defaults of TStrokePoint.
TStrokePoint Pt(double x, double y, double pressure, uint64_t time = 0) {
    TStrokePoint p;
    p.x = x;
    p.y = y;
    p.pen.pressure = pressure;
    p.time = time;
    return p;
}

// Compares exactly, without tolerance, so it suits copied values and averages that come out exact.
// A NaN in a field fails even when both points hold it, because NaN is unequal to itself.
void ExpectSamePoint(const TStrokePoint& a, const TStrokePoint& b) {
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.pen.pressure, b.pen.pressure);
    EXPECT_EQ(a.pen.altitude, b.pen.altitude);
    EXPECT_EQ(a.pen.azimuth, b.pen.azimuth);
    EXPECT_EQ(a.pen.aux, b.pen.aux);
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.speed, b.speed);
}

// Matching a default-constructed point would hold whatever the defaults were; the literals below
// pin three of them.
void ExpectDefaultPoint(const TStrokePoint& p) {
    ExpectSamePoint(p, TStrokePoint());
    EXPECT_EQ(p.pen.pressure, 1.0);
    EXPECT_EQ(p.pen.altitude, 1.0);
    EXPECT_EQ(p.pen.azimuth, 0.25);
}

// --- records -------------------------------------------------------------------------------

TEST(PenInputTest, ClampHoldsEveryValueAndGivesMissingReadingsTheirDefault) {
    // One input goes into all four fields, since each has its own range and its own default. For
    // example -1.5 becomes pressure 0, altitude -1, azimuth 0 and aux 0: altitude alone reaches
    // below zero. NaN gives 1, 1, 0.25 and 0, whereas an infinity goes to the nearer end of the
    // range.
    struct Case {
        double in;
        double pressure, altitude, azimuth, aux;
    } cases[] = {
        {0.5, 0.5, 0.5, 0.5, 0.5},   {1.0, 1.0, 1.0, 1.0, 1.0},    {0.0, 0.0, 0.0, 0.0, 0.0},
        {-1.0, 0.0, -1.0, 0.0, 0.0}, {-1.5, 0.0, -1.0, 0.0, 0.0},  {1.5, 1.0, 1.0, 1.0, 1.0},
        {kInf, 1.0, 1.0, 1.0, 1.0},  {-kInf, 0.0, -1.0, 0.0, 0.0}, {kNaN, 1.0, 1.0, 0.25, 0.0},
    };
    for (const Case& c : cases) {
        TPenInput pen;
        pen.pressure = pen.altitude = pen.azimuth = pen.aux = c.in;
        pen.Clamp();
        EXPECT_EQ(pen.pressure, c.pressure) << c.in;
        EXPECT_EQ(pen.altitude, c.altitude) << c.in;
        EXPECT_EQ(pen.azimuth, c.azimuth) << c.in;
        EXPECT_EQ(pen.aux, c.aux) << c.in;
    }
}

TEST(PenInputTest, PressureConstructorKeepsTheOtherDefaults) {
    const TPenInput pen(0.3);
    EXPECT_EQ(pen.pressure, 0.3);
    EXPECT_EQ(pen.altitude, 1.0);
    EXPECT_EQ(pen.azimuth, 0.25);
    EXPECT_EQ(pen.aux, 0.0);
}

// Each pen value breaks its range in a different way. Azimuth 1.2 is held at 1 and not wrapped
// round to 0.2, and the NaN in aux turns into its default 0.
TEST(StrokePointTest, PenEventClampsItsSampleAndStartsWithoutSpeed) {
    TPenInput sample;
    sample.pressure = 1.5;
    sample.altitude = -2.0;
    sample.azimuth = 1.2;
    sample.aux = kNaN;
    const TPenEvent e(3.5, -4.0, sample, 1234);
    EXPECT_EQ(e.x, 3.5);
    EXPECT_EQ(e.y, -4.0);
    EXPECT_EQ(e.pen.pressure, 1.0);
    EXPECT_EQ(e.pen.altitude, -1.0);
    EXPECT_EQ(e.pen.azimuth, 1.0);
    EXPECT_EQ(e.pen.aux, 0.0);
    EXPECT_EQ(e.time, 1234u);
    EXPECT_EQ(e.speed, 0.0);
}

TEST(StrokePointTest, SettersResetTheRestAndClamp) {
    TPenEvent e(1, 2, TPenInput(0.5), 99);
    // Speed and aux are made non-default first, so that the zeros expected after Set prove a reset
    // and not an untouched field.
    e.speed = 0.7;
    e.pen.aux = 0.4;
    e.Set(7.0, 8.0, 1.25);
    EXPECT_EQ(e.x, 7.0);
    EXPECT_EQ(e.y, 8.0);
    EXPECT_EQ(e.pen.pressure, 1.0);
    EXPECT_EQ(e.pen.altitude, 1.0);
    EXPECT_EQ(e.pen.azimuth, 0.25);
    EXPECT_EQ(e.pen.aux, 0.0);
    EXPECT_EQ(e.time, 0u);
    EXPECT_EQ(e.speed, 0.0);

    // The longer form takes altitude and time as well, and altitude is clamped at its own lower
    // end of -1, not at 0 as pressure is.
    e.Set(1.0, 2.0, -0.5, 0.4, 555);
    EXPECT_EQ(e.pen.pressure, 0.0);
    EXPECT_EQ(e.pen.altitude, 0.4);
    EXPECT_EQ(e.time, 555u);
    e.Set(1.0, 2.0, 0.5, -3.0, 1);
    EXPECT_EQ(e.pen.altitude, -1.0);
}

// The vector holds TStrokePoint, so the event is converted on the way in; position, pressure and
// time have to survive that.
TEST(StrokePointTest, PenEventsShareThePointVectors) {
    std::vector<TStrokePoint> v;
    v.push_back(TPenEvent(5, 6, TPenInput(0.25), 42));
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].x, 5.0);
    EXPECT_EQ(v[0].pen.pressure, 0.25);
    EXPECT_EQ(v[0].time, 42u);
}

TEST(PointTest, EqualsComparesBothCoordinates) {
    EXPECT_TRUE(TPoint2(1.5, -2).Equals(TPoint2(1.5, -2)));
    EXPECT_FALSE(TPoint2(1.5, -2).Equals(TPoint2(1.5, 2)));
    EXPECT_FALSE(TPoint2(1.5, -2).Equals(TPoint2(-1.5, -2)));
    EXPECT_FALSE(TPoint2(kNaN, 0).Equals(TPoint2(kNaN, 0)));
}

// --- smoothing -----------------------------------------------------------------------------

// Dyadic values, so the mean of a window of copies is the value itself to the last bit.
const TStrokePoint kRaw[] = {Pt(0, 0, 0.125, 10), Pt(4, 8, 0.375, 20), Pt(8, 4, 0.5, 30),
                             Pt(16, 12, 0.75, 40), Pt(32, 20, 1.0, 50)};

// The first point fills the window with windowSize copies of itself, so it comes out unchanged.
// Each later point is averaged together with the windowSize entries before it, which makes four
// values for a size of 3. The second x is therefore (0 + 0 + 0 + 4) / 4 = 1, and the fifth is (4 +
// 8 + 16 + 32) / 4 = 15.
TEST(StrokeSmoothingTest, WindowOfThreeAveragesTheLastFourRawPoints) {
    CStrokeInput in;
    in.windowSize = 3;
    std::vector<TStrokePoint> out;
    for (const TStrokePoint& p : kRaw) {
        TStrokePoint o;
        ASSERT_TRUE(in.AddPointSmoothed(p, o));
        out.push_back(o);
    }
    ASSERT_EQ(in.GetCount(), 5);
    ExpectSamePoint(out[0], kRaw[0]);
    // The second sees three copies of the first and itself.
    EXPECT_DOUBLE_EQ(out[1].x, (3 * 0 + 4) / 4.0);
    EXPECT_DOUBLE_EQ(out[1].pen.pressure, (3 * 0.125 + 0.375) / 4);
    EXPECT_DOUBLE_EQ(out[4].x, (4 + 8 + 16 + 32) / 4.0);
    EXPECT_DOUBLE_EQ(out[4].y, (8 + 4 + 12 + 20) / 4.0);
    EXPECT_DOUBLE_EQ(out[4].pen.pressure, (0.375 + 0.5 + 0.75 + 1.0) / 4);
    // Time is not averaged: the smoothed point keeps the time of the newest raw point.
    EXPECT_EQ(out[4].time, 50u);
    EXPECT_EQ(in.window.size(), 4u);
    // The list stores the smoothed points, the same values that were handed back to the caller.
    for (int i = 0; i < 5; ++i) ExpectSamePoint(*in.GetPoint(i), out[i]);
}

// Bit 0 of the counter switches position averaging and bit 1 pressure averaging, which covers all
// four combinations. windowSize is left at its initial value, and the window must stay empty, not
// merely have no effect.
TEST(StrokeSmoothingTest, WindowSizeZeroAppendsUnchangedWhateverTheFlags) {
    for (int flags = 0; flags < 4; ++flags) {
        CStrokeInput in;
        in.SetAverageXY(flags & 1);
        in.SetAveragePressure(flags & 2);
        for (const TStrokePoint& p : kRaw) ASSERT_TRUE(in.AddPoint(p));
        ASSERT_EQ(in.GetCount(), 5);
        for (int i = 0; i < 5; ++i) ExpectSamePoint(*in.GetPoint(i), kRaw[i]);
        EXPECT_TRUE(in.window.empty());
    }
}

TEST(StrokeSmoothingTest, EachAveragingFlagControlsItsOwnValues) {
    for (int flags = 0; flags < 4; ++flags) {
        const bool xy = flags & 1;
        const bool pressure = flags & 2;
        CStrokeInput in;
        in.windowSize = 3;
        in.SetAverageXY(xy);
        in.SetAveragePressure(pressure);
        TStrokePoint last;
        for (const TStrokePoint& p : kRaw) ASSERT_TRUE(in.AddPointSmoothed(p, last));
        // With averaging on, the last point is the mean of the last four raw ones: x 60 / 4 = 15,
        // y 44 / 4 = 11, pressure 2.625 / 4 = 0.65625. With it off, the raw 32, 20 and 1.0 come
        // through.
        EXPECT_EQ(last.x, xy ? 15.0 : 32.0) << flags;
        EXPECT_EQ(last.y, xy ? 11.0 : 20.0) << flags;
        EXPECT_DOUBLE_EQ(last.pen.pressure, pressure ? 0.65625 : 1.0) << flags;
    }
}

// Clamping and averaging work on a copy, so the caller can go on using its raw sample. Had the raw
// 1.5 entered the window, the stored pressure would be 2.5 / 3 instead of 2 / 3.
TEST(StrokeSmoothingTest, TheCallersPointStaysAsItWas) {
    CStrokeInput in;
    in.windowSize = 2;
    const TStrokePoint a = Pt(0, 0, 0.5);
    TStrokePoint b = Pt(10, 10, 1.5);
    ASSERT_TRUE(in.AddPoint(a));
    ASSERT_TRUE(in.AddPoint(b));
    EXPECT_EQ(b.x, 10.0);
    EXPECT_EQ(b.pen.pressure, 1.5);
    // Stored pressure was held to 1 before averaging.
    EXPECT_DOUBLE_EQ(in.GetPoint(1)->pen.pressure, (0.5 + 0.5 + 1.0) / 3);
}

TEST(StrokeSmoothingTest, ClearKeepsSizeFlagsAndBrush) {
    // Merely an address to set and compare. No CBrushInfo is constructed here, so nothing may read
    // through the pointer.
    alignas(8) static char storage[8];
    CBrushInfo* brush = reinterpret_cast<CBrushInfo*>(storage);
    CStrokeInput in;
    EXPECT_EQ(in.GetBrush(), nullptr);
    in.SetBrush(brush);
    in.windowSize = 3;
    in.smooth = 0;
    in.SetAverageXY(false);
    for (const TStrokePoint& p : kRaw) in.AddPoint(p);
    in.Clear();
    EXPECT_EQ(in.GetCount(), 0);
    EXPECT_TRUE(in.window.empty());
    EXPECT_EQ(in.windowSize, 3);
    EXPECT_EQ(in.smooth, 0);
    EXPECT_EQ(in.averageXY, 0);
    // Not set in this test, so this is the initial value, still in place beside the cleared
    // position flag.
    EXPECT_EQ(in.averagePressure, 1);
    EXPECT_EQ(in.GetBrush(), brush);
    // A new stroke after Clear starts its window afresh.
    TStrokePoint o;
    in.AddPointSmoothed(kRaw[3], o);
    ExpectSamePoint(o, kRaw[3]);
}

// --- non-finite input ------------------------------------------------------------------------

TEST(StrokeInputBadInputTest, NonFinitePositionIsRefusedAndChangesNothing) {
    const double bad[] = {kNaN, kInf, -kInf};
    for (double v : bad) {
        for (int axis = 0; axis < 2; ++axis) {
            CStrokeInput in;
            in.windowSize = 3;
            // A twin stroke that never sees the bad point. Anything the refused point left in the
            // window of the first stroke would shift its later averages away from the twin's.
            CStrokeInput ref;
            ref.windowSize = 3;
            ASSERT_TRUE(in.AddPoint(kRaw[0]));
            ASSERT_TRUE(ref.AddPoint(kRaw[0]));
            TStrokePoint p = kRaw[1];
            (axis == 0 ? p.x : p.y) = v;
            // Recognisable values, to show that a refused point leaves the caller's output alone.
            TStrokePoint out = Pt(-7, -7, 0.125);
            EXPECT_FALSE(in.AddPointSmoothed(p, out)) << v << " axis " << axis;
            EXPECT_FALSE(in.AddPoint(p));
            EXPECT_EQ(out.x, -7.0);
            EXPECT_EQ(in.GetCount(), 1);
            // Three copies of the first point and nothing from the two refused calls.
            EXPECT_EQ(in.window.size(), 3u);
            // The stroke carries on exactly as if the bad point had never come.
            for (int i = 1; i < 5; ++i) {
                ASSERT_TRUE(in.AddPoint(kRaw[i]));
                ASSERT_TRUE(ref.AddPoint(kRaw[i]));
            }
            for (int i = 0; i < 5; ++i) ExpectSamePoint(*in.GetPoint(i), *ref.GetPoint(i));
        }
    }
}

// Unlike a bad position, a bad pen value or speed does not cost the point. It is replaced before
// the window sees it, because a single NaN in the window would spoil every average it takes part
// in.
TEST(StrokeInputBadInputTest, NonFinitePenValuesAreHeldBeforeSmoothing) {
    CStrokeInput in;
    in.windowSize = 2;
    TStrokePoint p = Pt(1, 1, kNaN);
    p.pen.altitude = kNaN;
    p.pen.azimuth = kInf;
    p.speed = kNaN;
    ASSERT_TRUE(in.AddPoint(p));
    TStrokePoint q = Pt(2, 2, -kInf);
    q.speed = kInf;
    ASSERT_TRUE(in.AddPoint(q));
    ASSERT_TRUE(in.AddPoint(Pt(3, 3, kInf)));
    const TStrokePoint& a = *in.GetPoint(0);
    EXPECT_EQ(a.pen.pressure, 1.0);
    EXPECT_EQ(a.pen.altitude, 1.0);
    EXPECT_EQ(a.pen.azimuth, 1.0);
    EXPECT_EQ(a.speed, 0.0);
    // The held pressures are 1, 0 and 1. With a window of 2, the second point averages 1, 1, 0 and
    // the third 1, 0, 1, so both come to 2 / 3.
    EXPECT_DOUBLE_EQ(in.GetPoint(1)->pen.pressure, 2.0 / 3);
    // Infinite speed is held to 1 and not averaged; a mean with the first point's 0 would be 1 /
    // 3.
    EXPECT_EQ(in.GetPoint(1)->speed, 1.0);
    EXPECT_DOUBLE_EQ(in.GetPoint(2)->pen.pressure, 2.0 / 3);
    for (int i = 0; i < in.GetCount(); ++i) {
        EXPECT_TRUE(std::isfinite(in.GetPoint(i)->x));
        EXPECT_TRUE(std::isfinite(in.GetPoint(i)->pen.pressure));
    }
    TStrokePoint o;
    EXPECT_TRUE(in.Interpolate(1, 0.5, o));
    EXPECT_TRUE(std::isfinite(o.pen.pressure));
}

// Both forms, straight with smooth 0 and curved with smooth 1, must report failure and leave the
// output point as it was. The index is clamped elsewhere, but an empty list has no point to clamp
// to, so even -100 fails there.
TEST(StrokeInputBadInputTest, InterpolationRefusesEmptyListsAndNonFiniteFractions) {
    CStrokeInput in;
    TStrokePoint out = Pt(-1, -2, 0.75);
    double len = -5;
    for (uint8_t smooth : {0, 1}) {
        in.smooth = smooth;
        EXPECT_FALSE(in.Interpolate(0, 0.5, out, &len));
        EXPECT_FALSE(in.Interpolate(-100, 0.0, out, &len));
    }
    EXPECT_EQ(out.x, -1.0);
    EXPECT_EQ(len, -5.0);
    in.AddPoint(Pt(0, 0, 1));
    in.AddPoint(Pt(1, 0, 1));
    for (uint8_t smooth : {0, 1}) {
        in.smooth = smooth;
        EXPECT_FALSE(in.Interpolate(0, kNaN, out, &len));
        EXPECT_FALSE(in.Interpolate(0, kInf, out, &len));
    }
    EXPECT_EQ(out.x, -1.0);
    // An empty list has length 0 and must not be indexed.
    EXPECT_EQ(CurveSegmentLength({}, 0, 4), 0.0);
}

// --- queries -------------------------------------------------------------------------------

TEST(StrokeQueryTest, GetLastPointOfAnEmptyListIsTheDefaultPoint) {
    CStrokeInput in;
    ExpectDefaultPoint(in.GetLastPoint());
    in.AddPoint(Pt(3, 4, 0.5));
    in.AddPoint(Pt(5, 6, 0.25));
    EXPECT_EQ(in.GetLastPoint().x, 5.0);
    EXPECT_EQ(in.GetLastPoint().pen.pressure, 0.25);
}

TEST(StrokeQueryTest, GetPointIsNullOutsideTheList) {
    CStrokeInput in;
    EXPECT_EQ(in.GetPoint(0), nullptr);
    in.AddPoint(Pt(3, 4, 0.5));
    EXPECT_NE(in.GetPoint(0), nullptr);
    EXPECT_EQ(in.GetPoint(1), nullptr);
    EXPECT_EQ(in.GetPoint(-1), nullptr);
}

// Point 0 wins at (5, 0), where points 0 and 1 are both 5 away, and point 1 wins at (10, 5)
// against point 2. Moving the query to 5.001 breaks the first tie in favour of point 1. An empty
// list gives -1, which callers have to check before using the result as an index.
TEST(StrokeQueryTest, FindNearestPointTakesTheLowerIndexOnATie) {
    CStrokeInput in;
    EXPECT_EQ(in.FindNearestPoint(0, 0), -1);
    in.AddPoint(Pt(0, 0, 1));
    in.AddPoint(Pt(10, 0, 1));
    in.AddPoint(Pt(10, 10, 1));
    EXPECT_EQ(in.FindNearestPoint(5, 0), 0);
    EXPECT_EQ(in.FindNearestPoint(10, 5), 1);
    EXPECT_EQ(in.FindNearestPoint(5.001, 0), 1);
    EXPECT_EQ(in.FindNearestPoint(9, 9), 2);
    EXPECT_EQ(in.FindNearestPoint(-100, -100), 0);
    // A query that is not a number finds nothing nearer than the first point.
    EXPECT_EQ(in.FindNearestPoint(kNaN, 0), 0);
}

TEST(StrokeQueryTest, TotalLengthSumsTheChords) {
    CStrokeInput in;
    EXPECT_EQ(in.GetTotalLength(), 0.0);
    in.AddPoint(Pt(0, 0, 1));
    EXPECT_EQ(in.GetTotalLength(), 0.0);
    in.AddPoint(Pt(3, 4, 1));
    in.AddPoint(Pt(3, 10, 1));
    in.AddPoint(Pt(3, 10, 1));
    // 5 for the 3-4-5 diagonal, 6 for the vertical run and 0 for the repeated point.
    EXPECT_DOUBLE_EQ(in.GetTotalLength(), 11.0);
}

TEST(StrokePathTest, AssignCopiesPointsSizeAndSmoothOnly) {
    alignas(8) static char storage[8];
    CStrokeInput in;
    in.SetBrush(reinterpret_cast<CBrushInfo*>(storage));
    in.windowSize = 2;
    in.smooth = 0;
    in.SetAverageXY(false);
    for (const TStrokePoint& p : kRaw) in.AddPoint(p);
    CStrokePath path;
    path.Assign(in);
    EXPECT_EQ(path.GetCount(), 5);
    // The source points are already smoothed and are copied as they are; feeding them through a
    // window of 2 again would average the pressure twice.
    for (int i = 0; i < 5; ++i) ExpectSamePoint(*path.GetPoint(i), *in.GetPoint(i));
    EXPECT_EQ(path.windowSize, 2);
    EXPECT_EQ(path.smooth, 0);
    EXPECT_TRUE(path.window.empty());
    // The source has this flag off, so 1 shows that the path kept its own setting.
    EXPECT_EQ(path.averageXY, 1);
    EXPECT_EQ(path.GetBrush(), nullptr);
    // Self-assignment must not empty the list before copying from it.
    path.Assign(path);
    EXPECT_EQ(path.GetCount(), 5);
}

// --- interpolation -------------------------------------------------------------------------

class StrokeInterpolationTest : public ::testing::Test {
protected:
    // The values are picked for their edge cases: azimuth 0.9 to 0.1 crosses the wrap, times 100
    // to 201 have a midpoint that is not whole, and times 300 to 200 run backwards. No window size
    // is set, so the points are stored unsmoothed.
    void SetUp() override {
        TStrokePoint a = Pt(0, 0, 0.2, 100);
        a.pen.altitude = 0.5;
        a.pen.azimuth = 0.9;
        a.speed = 0.1;
        TStrokePoint b = Pt(10, 20, 0.6, 201);
        b.pen.altitude = 0.7;
        b.pen.azimuth = 0.1;
        b.speed = 0.3;
        in.AddPoint(a);
        in.AddPoint(b);
        in.AddPoint(Pt(20, 10, 0.4, 300));
        in.AddPoint(Pt(30, 10, 0.8, 200));
        in.AddPoint(Pt(40, 0, 1.0, 400));
    }
    CStrokeInput in;
};

TEST_F(StrokeInterpolationTest, StraightEndsAndMiddle) {
    in.smooth = 0;
    TStrokePoint o;
    ASSERT_TRUE(in.Interpolate(0, 0.0, o));
    ExpectSamePoint(o, *in.GetPoint(0));
    ASSERT_TRUE(in.Interpolate(0, 1.0, o));
    EXPECT_EQ(o.x, 10.0);
    EXPECT_EQ(o.y, 20.0);
    EXPECT_EQ(o.pen.pressure, 0.6);
    EXPECT_EQ(o.time, 201u);
    ASSERT_TRUE(in.Interpolate(0, 0.5, o));
    EXPECT_DOUBLE_EQ(o.x, 5.0);
    EXPECT_DOUBLE_EQ(o.pen.pressure, 0.4);
    EXPECT_DOUBLE_EQ(o.pen.altitude, 0.6);
    EXPECT_DOUBLE_EQ(o.speed, 0.2);
    EXPECT_NEAR(o.pen.azimuth, 0.0, 1e-12);  // across the wrap
    EXPECT_EQ(o.time, 150u);                 // 150.5 toward zero
}

// The rounding applies to the finished time and not to the offset: cutting -25.5 to -25 first
// would give 275. Times are unsigned, so subtracting 300 from 200 as uint64_t would wrap to a huge
// number.
TEST_F(StrokeInterpolationTest, TimeRoundsTowardZeroAlsoWhenItRunsBackwards) {
    in.smooth = 0;
    TStrokePoint o;
    // 300 -> 200: 300 - 25.5 = 274.5 becomes 274, not 275.
    ASSERT_TRUE(in.Interpolate(2, 0.255, o));
    EXPECT_EQ(o.time, 274u);
    ASSERT_TRUE(in.Interpolate(2, 0.25, o));
    EXPECT_EQ(o.time, 275u);
    // The curved form bends position and pressure, but time follows the same straight rule.
    in.smooth = 1;
    ASSERT_TRUE(in.Interpolate(2, 0.255, o));
    EXPECT_EQ(o.time, 274u);
}

// Fractions outside 0 to 1 extrapolate and are not clamped. Converting a double beyond the range
// of uint64_t is undefined in C++, so the time has to be limited to 0 and the maximum before the
// conversion.
TEST_F(StrokeInterpolationTest, FractionsFarOutsideTheSegmentSaturateTheTime) {
    in.smooth = 0;
    TStrokePoint o;
    ASSERT_TRUE(in.Interpolate(0, 1e300, o));
    EXPECT_EQ(o.time, std::numeric_limits<uint64_t>::max());
    ASSERT_TRUE(in.Interpolate(0, -1e300, o));
    EXPECT_EQ(o.time, 0u);
    ASSERT_TRUE(in.Interpolate(0, -0.5, o));
    EXPECT_EQ(o.time, 49u);  // 100 - 50.5
}

// Interpolate does not write aux, so a caller that reuses one output point keeps whatever aux it
// held before.
TEST_F(StrokeInterpolationTest, AuxIsLeftAsTheCallerHadIt) {
    for (uint8_t smooth : {0, 1}) {
        in.smooth = smooth;
        TStrokePoint o;
        o.pen.aux = 0.375;
        ASSERT_TRUE(in.Interpolate(1, 0.5, o));
        EXPECT_EQ(o.pen.aux, 0.375);
    }
}

TEST_F(StrokeInterpolationTest, StraightClampsTheLastIndexCurvedDoesNot) {
    const TStrokePoint last = *in.GetPoint(4);
    const TStrokePoint prev = *in.GetPoint(3);
    in.smooth = 0;
    for (double f : {0.0, 0.3, 1.0}) {
        // From the last index on, both ends of the segment clamp to point 4, so the fraction makes
        // no difference and the length is 0.
        for (int index : {4, 5, 1000}) {
            TStrokePoint o;
            double len = -1;
            ASSERT_TRUE(in.Interpolate(index, f, o, &len));
            EXPECT_EQ(o.x, last.x);
            EXPECT_EQ(o.y, last.y);
            EXPECT_EQ(o.pen.pressure, last.pen.pressure);
            EXPECT_EQ(len, 0.0);
        }
    }
    in.smooth = 1;
    TStrokePoint o;
    ASSERT_TRUE(in.Interpolate(4, 0.5, o));
    // The curve takes points 3, 4, 4 and 4 here. Point 3 still pulls on it, so the middle of this
    // segment lies away from the last point even though both its ends are that point.
    EXPECT_DOUBLE_EQ(o.x, CatmullRom(prev.x, last.x, last.x, last.x, 0.5));
    EXPECT_NE(o.x, last.x);
    ASSERT_TRUE(in.Interpolate(4, 0.0, o));
    EXPECT_EQ(o.x, last.x);
}

TEST_F(StrokeInterpolationTest, NegativeIndexClampsToTheFirstPoint) {
    in.smooth = 0;
    TStrokePoint o;
    // Both -3 and the index after it clamp to point 0. Clamping just the start would move the
    // result 0.7 of the way to point 1, giving x = 7.
    ASSERT_TRUE(in.Interpolate(-3, 0.7, o));
    EXPECT_EQ(o.x, 0.0);
    EXPECT_EQ(o.y, 0.0);
}

TEST_F(StrokeInterpolationTest, CurvedPassesThroughItsPointsAndBendsBetween) {
    in.smooth = 1;
    // These refer into the stroke's own list, so no point may be added while they are in use.
    const TStrokePoint& p0 = *in.GetPoint(0);
    const TStrokePoint& p1 = *in.GetPoint(1);
    const TStrokePoint& p2 = *in.GetPoint(2);
    const TStrokePoint& p3 = *in.GetPoint(3);
    TStrokePoint o;
    ASSERT_TRUE(in.Interpolate(1, 0.0, o));
    EXPECT_DOUBLE_EQ(o.x, p1.x);
    EXPECT_DOUBLE_EQ(o.y, p1.y);
    EXPECT_DOUBLE_EQ(o.pen.pressure, p1.pen.pressure);
    ASSERT_TRUE(in.Interpolate(1, 1.0, o));
    EXPECT_DOUBLE_EQ(o.x, p2.x);
    EXPECT_DOUBLE_EQ(o.y, p2.y);
    EXPECT_DOUBLE_EQ(o.pen.pressure, p2.pen.pressure);
    ASSERT_TRUE(in.Interpolate(1, 0.5, o));
    EXPECT_DOUBLE_EQ(o.y, CatmullRom(p0.y, p1.y, p2.y, p3.y, 0.5));
    EXPECT_DOUBLE_EQ(o.pen.pressure, CatmullRom(p0.pen.pressure, p1.pen.pressure, p2.pen.pressure,
                                                p3.pen.pressure, 0.5));
    EXPECT_NE(o.y, 15.0);  // not the straight midpoint
    // Altitude, speed and time still run straight between the two points.
    EXPECT_DOUBLE_EQ(o.pen.altitude, (0.7 + 1.0) / 2);
    EXPECT_DOUBLE_EQ(o.speed, 0.15);
    // Halfway from 201 to 300 is 250.5, cut to 250.
    EXPECT_EQ(o.time, 250u);
}

TEST_F(StrokeInterpolationTest, SegmentLengthChordsAtTheEndsCurveInside) {
    const std::vector<TStrokePoint>& pts = in.points;
    auto chord = [&](int i) {
        return std::hypot(pts[i + 1].x - pts[i].x, pts[i + 1].y - pts[i].y);
    };
    // Independent reference: four straight steps along the curve, at t = 0.25, 0.5, 0.75 and 1. It
    // reads points i - 1 to i + 2, so with five points it may be called for segments 1 and 2
    // alone.
    auto curve = [&](int i) {
        double sum = 0;
        double px = pts[i].x, py = pts[i].y;
        for (int s = 1; s <= 4; ++s) {
            const double t = s * 0.25;
            const double x = CatmullRom(pts[i - 1].x, pts[i].x, pts[i + 1].x, pts[i + 2].x, t);
            const double y = CatmullRom(pts[i - 1].y, pts[i].y, pts[i + 1].y, pts[i + 2].y, t);
            sum += std::hypot(x - px, y - py);
            px = x;
            py = y;
        }
        return sum;
    };
    // Segment 0 has no point before it, so its length falls back to the straight chord.
    EXPECT_DOUBLE_EQ(CurveSegmentLength(pts, 0, 4), chord(0));
    EXPECT_DOUBLE_EQ(CurveSegmentLength(pts, 1, 4), curve(1));
    EXPECT_DOUBLE_EQ(CurveSegmentLength(pts, 2, 4), curve(2));
    // Makes sure that the two measures differ here; otherwise the checks above could not tell the
    // curve from the chord.
    EXPECT_NE(curve(1), chord(1));
    EXPECT_DOUBLE_EQ(CurveSegmentLength(pts, 3, 4), chord(3));  // i + 2 is the count
    EXPECT_EQ(CurveSegmentLength(pts, 4, 4), 0.0);
    EXPECT_EQ(CurveSegmentLength(pts, -1, 4), 0.0);  // both ends clamp to point 0
    // The length an interpolation hands back follows its form.
    for (int i = 0; i < 4; ++i) {
        TStrokePoint o;
        double len = -1;
        in.smooth = 1;
        ASSERT_TRUE(in.Interpolate(i, 0.5, o, &len));
        // The curved length handed back is the one measured with four steps.
        EXPECT_DOUBLE_EQ(len, CurveSegmentLength(pts, i, 4)) << i;
        in.smooth = 0;
        ASSERT_TRUE(in.Interpolate(i, 0.5, o, &len));
        EXPECT_DOUBLE_EQ(len, chord(i)) << i;
    }
}

TEST_F(StrokeInterpolationTest, SegmentLengthOfAStraightRunIsItsChord) {
    std::vector<TStrokePoint> line = {Pt(0, 0, 1), Pt(1, 0, 1), Pt(2, 0, 1), Pt(3, 0, 1)};
    EXPECT_DOUBLE_EQ(CurveSegmentLength(line, 1, 4), 1.0);
    // A step count of zero still gives the length of the segment, not the 0 of an empty sum.
    EXPECT_DOUBLE_EQ(CurveSegmentLength(line, 1, 0), 1.0);
}

// --- hue -----------------------------------------------------------------------------------

TEST(InterpolateHueTest, WrapsOnlyWhenMoreThanHalfATurnApart) {
    struct Case {
        double a, b, t, want;
    } cases[] = {
        {0.9, 0.1, 0.5, 0.0},      {0.1, 0.9, 0.5, 0.0},
        {0.2, 0.4, 0.5, 0.3},      {0.25, 0.75, 0.25, 0.375},  // exactly half apart: the plain path
        {0.75, 0.25, 0.25, 0.625}, {0.25, 0.875, 0.5, 0.0625},
        {0.8, 0.1, 0.0, 0.8},      {0.8, 0.1, 1.0, 0.1},
    };
    for (const Case& c : cases) {
        const double r = InterpolateHue(c.a, c.b, c.t);
        EXPECT_NEAR(r, c.want, 1e-12) << c.a << " " << c.b << " " << c.t;
        EXPECT_GE(r, 0.0);
        // The upper end is excluded: a full turn has to come back as 0, not as 1.
        EXPECT_LT(r, 1.0);
    }
    EXPECT_EQ(InterpolateHue(0.9, 0.1, 0.5), 0.0);
}

}  // namespace stroke_input_test
