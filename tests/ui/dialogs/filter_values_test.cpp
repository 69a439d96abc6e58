// The small filter dialogs' value mappings by table: the signed labels, the Gaussian-blur and
// unsharp-mask radius scales with their labels and first positions, and the noise amount.
#include <gtest/gtest.h>

#include "ui/dialogs/filter/filter_values.h"

// Each table feeds plain numbers to the mapping functions and compares the result with the text or
// value a dialog shows. The radius tests go through a slider scale in both directions: position to
// radius to label, and radius back to position.
TEST(FilterValuesTest, SignedLabels) {
    const struct {
        int value;
        const char* text;
    } cases[] = {{25, "+25"}, {1, "+1"}, {0, "0"}, {-1, "-1"}, {-25, "-25"}, {100, "+100"}};
    for (const auto& c : cases) EXPECT_EQ(signedValueText(c.value), c.text) << c.value;
}

TEST(FilterValuesTest, GaussRadiusScaleAndLabel) {
    // The scale is piecewise linear: 9.5 / 80 = 0.11875 per step up to position 80, then 1 per
    // step to 120, 2 to 170 and 350 / 30 to 200. Position 29 gives 0.5 + 29 * 0.11875 = 3.94375.
    // Positions outside 0..200 take the end radius.
    const neet::CSliderScale scale = gaussRadiusScale();
    const struct {
        int position;
        double radius;
        const char* text;
    } cases[] = {
        {-5, 0.5, "0.50"},     {0, 0.5, "0.50"},  {29, 3.94375, "3.94"},
        {79, 9.88125, "9.88"}, {80, 10, "10"},    {81, 11, "11"},
        {120, 50, "50"},       {170, 150, "150"}, {171, 161.66666666666666, "161"},
        {200, 500, "500"},     {260, 500, "500"},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(radiusAt(scale, c.position), c.radius, 1e-9) << c.position;
        EXPECT_EQ(radiusText(radiusAt(scale, c.position)), c.text) << c.position;
    }
    // 3.5 / 0.11875 = 29.47, and the fraction is dropped.
    EXPECT_EQ(radiusPosition(scale, 4.0), 29);
}

TEST(FilterValuesTest, UnsharpRadiusScaleAndLabel) {
    // It matches the Gaussian scale up to 120, then climbs 1 per step to 170 and 200 / 30 per step
    // to 300.
    const neet::CSliderScale scale = unsharpRadiusScale();
    const struct {
        int position;
        double radius;
        const char* text;
    } cases[] = {
        {0, 0.5, "0.50"},  {4, 0.975, "0.97"}, {80, 10, "10"},    {120, 50, "50"},
        {170, 100, "100"}, {185, 200, "200"},  {200, 300, "300"},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(radiusAt(scale, c.position), c.radius, 1e-9) << c.position;
        EXPECT_EQ(radiusText(radiusAt(scale, c.position)), c.text) << c.position;
    }
    // 4.21 truncated: the first opening's radius is 0.975, not 1.
    EXPECT_EQ(radiusPosition(scale, 1.0), 4);
}

TEST(FilterValuesTest, RadiusLabelSwitchesToIntegersExactlyAtTen) {
    // The switch looks at the radius before rounding, so 9.999 still gets two decimals and rounds
    // to "10.00". From 10 on the fraction is cut, not rounded: 10.99 reads "10".
    EXPECT_EQ(radiusText(9.999), "10.00");
    EXPECT_EQ(radiusText(10.0), "10");
    EXPECT_EQ(radiusText(10.99), "10");
    EXPECT_EQ(radiusText(0.004), "0.00");
}

TEST(FilterValuesTest, NoiseStrengthAsAmount) {
    EXPECT_DOUBLE_EQ(noiseAmount(255), 1.0);
    EXPECT_DOUBLE_EQ(noiseAmount(50), 50 / 255.0);
    // Integer division by 255 would make this 0.
    EXPECT_GT(noiseAmount(1), 0.0);
}
