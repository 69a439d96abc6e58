/*
 * Checks the piecewise linear mapping between a slider position and its value, in both directions.
 * A table is filled with Add, which takes a position as a fraction and the value there; queries
 * also pass the scale, the slider's full length, by which positions are divided or multiplied. The
 * cases cover points between and on breakpoints, clamping past the ends, and tables or arguments
 * that leave nothing to interpolate.
 */
#include "base/numeric/slider_scale.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace neet {
namespace slider_scale_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Both columns rise strictly, so each value belongs to one position and the mapping can be
// inverted.
CSliderScale BlurScale() {
    CSliderScale s;
    s.Add(0, 0.5);
    s.Add(0.4, 10);
    s.Add(0.6, 50);
    s.Add(0.85, 150);
    s.Add(1, 500);
    return s;
}

TEST(SliderScale, BlurRadiusBetweenBreakpoints) {
    const CSliderScale s = BlurScale();
    // 0.5 lies halfway between the breakpoints 0.4 and 0.6, so the value is halfway between 10 and
    // 50.
    EXPECT_DOUBLE_EQ(s.PosToValue(0.5, 1), 30.0);
    EXPECT_DOUBLE_EQ(s.PosToValue(500, 1000), 30.0);
    EXPECT_NEAR(s.ValueToPos(4, 1000), 0.4 * (4 - 0.5) / 9.5 * 1000, 1e-9);
    EXPECT_NEAR(s.ValueToPos(4, 1000), 147.4, 0.05);
}

TEST(SliderScale, ExactlyOnBreakpointsAndBeyondTheEnds) {
    const CSliderScale s = BlurScale();
    struct Case {
        double pos;
        double value;
    };
    const Case cases[] = {{-0.1, 0.5}, {0, 0.5},   {0.4, 10},   {0.6, 50},   {0.85, 150},
                          {1, 500},    {1.5, 500}, {kInf, 500}, {-kInf, 0.5}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(s.PosToValue(c.pos, 1), c.value) << c.pos;
    }
    // Here the value is the input and pos the expected fraction: 0.1 lies below the first value
    // and 900 above the last, so they give the two ends.
    const Case back[] = {{0, 0.5}, {0, 0.1}, {0.4, 10}, {0.6, 50}, {0.85, 150}, {1, 500}, {1, 900}};
    for (const Case& c : back) {
        EXPECT_DOUBLE_EQ(s.ValueToPos(c.value, 100), c.pos * 100) << c.value;
    }
}

TEST(SliderScale, ValueToPosUndoesPosToValue) {
    const CSliderScale s = BlurScale();
    for (int i = 0; i <= 100; ++i) {
        EXPECT_NEAR(s.ValueToPos(s.PosToValue(i, 100), 100), i, 1e-9) << i;
    }
}

TEST(SliderScale, DescendingValuesWorkForPosToValue) {
    CSliderScale s;
    s.Add(0, 30);
    s.Add(0.25, 5);
    s.Add(0.5, 3);
    s.Add(0.75, 2.5);
    s.Add(1, 2);
    // Halfway through the first segment, from 30 down to 5.
    EXPECT_DOUBLE_EQ(s.PosToValue(0.125, 1), 17.5);
    EXPECT_DOUBLE_EQ(s.PosToValue(0.25, 1), 5.0);
    EXPECT_DOUBLE_EQ(s.PosToValue(0.875, 1), 2.25);
    EXPECT_DOUBLE_EQ(s.PosToValue(1, 1), 2.0);
}

TEST(SliderScale, EmptyTablePassesThrough) {
    CSliderScale s;
    // The input comes back as it is, without being divided by the scale.
    EXPECT_EQ(s.PosToValue(0.7, 5), 0.7);
    EXPECT_EQ(s.ValueToPos(42, 0), 42.0);
    s = BlurScale();
    s.Clear();
    EXPECT_TRUE(s.Positions().empty());
    EXPECT_TRUE(s.Values().empty());
    EXPECT_EQ(s.PosToValue(250, 1000), 250.0);
}

TEST(SliderScale, ZeroScaleGivesTheStart) {
    const CSliderScale s = BlurScale();
    // Plain division would give infinity here and so the far end, 500; a zero scale must give the
    // first value instead.
    EXPECT_EQ(s.PosToValue(0.5, 0), 0.5);
    EXPECT_EQ(s.PosToValue(0, 0), 0.5);
    EXPECT_EQ(s.PosToValue(-3, 0), 0.5);
    EXPECT_EQ(s.ValueToPos(30, 0), 0.0);
}

TEST(SliderScale, NaNGivesTheStart) {
    const CSliderScale s = BlurScale();
    EXPECT_EQ(s.PosToValue(kNaN, 1), 0.5);
    EXPECT_EQ(s.PosToValue(0.5, kNaN), 0.5);
    EXPECT_EQ(s.ValueToPos(kNaN, 1000), 0.0);
}

TEST(SliderScale, SingleBreakpointIsConstant) {
    CSliderScale s;
    s.Add(0.5, 7);
    EXPECT_EQ(s.PosToValue(0.2, 1), 7.0);
    EXPECT_EQ(s.PosToValue(0.5, 1), 7.0);
    EXPECT_EQ(s.PosToValue(0.9, 1), 7.0);
    // The only position, 0.5, times the scale 10, whatever value is asked for.
    EXPECT_EQ(s.ValueToPos(7, 10), 5.0);
    EXPECT_EQ(s.ValueToPos(1, 10), 5.0);
}

}  // namespace slider_scale_test
}  // namespace neet
