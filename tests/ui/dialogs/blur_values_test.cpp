// The lens-blur and motion-blur dialogs' value mappings by table: the lens radius scale with its
// labels and first position, the brightness, the radius a run renders at each preview level, and
// the motion blur's canvas-preview and thumbnail distances.
#include <gtest/gtest.h>

#include <limits>

#include "ui/dialogs/filter/blur_values.h"
#include "ui/dialogs/filter/filter_values.h"

// Checks the functions that turn blur slider positions and distances into what is shown and what
// is rendered. The lens tests go from slider position to radius to label, then to a radius at
// preview scale; the motion tests shorten a full-size distance. Each table row streams its input
// on failure.
TEST(BlurValuesTest, LensRadiusScaleLabelsAndFirstPosition) {
    const neet::CSliderScale scale = lensRadiusScale();
    // 4.0 falls between positions, (4 - 1) / 9 * 80 = 26.67, and is cut to 26, which reads back as
    // 3.925.
    EXPECT_EQ(radiusPosition(scale, 4.0), 26);
    // Three linear runs meet at 80 and 170, so 171 gives 100 + 200 / 30 = 106.67, labelled without
    // rounding up. Positions outside 0 to 200 take the end radius.
    const struct {
        int position;
        double radius;
        const char* text;
    } cases[] = {
        {0, 1, "1.00"},    {26, 3.925, "3.93"}, {79, 9.8875, "9.89"}, {80, 10, "10"},
        {81, 11, "11"},    {120, 50, "50"},     {170, 100, "100"},    {171, 106.6666666, "106"},
        {200, 300, "300"}, {-3, 1, "1.00"},     {230, 300, "300"},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(radiusAt(scale, c.position), c.radius, 1e-6) << c.position;
        EXPECT_EQ(radiusText(radiusAt(scale, c.position)), c.text) << c.position;
    }
}

TEST(BlurValuesTest, LensBrightnessAndRenderRadius) {
    EXPECT_EQ(lensBrightness(200), 2.0);
    EXPECT_EQ(lensBrightness(400), 4.0);
    EXPECT_EQ(lensBrightnessText(200), "2.00");
    EXPECT_EQ(lensBrightnessText(333), "3.33");
    // Rounding comes after scaling: 10.6 * 0.5 = 5.3 gives 5, where rounding the radius first
    // would give 6.
    const struct {
        double radius;
        double scale;
        int rendered;
    } cases[] = {
        {10, 1, 10},     {10, 0.5, 5}, {3.925, 1, 4}, {3.925, 0.5, 2}, {2.5, 1, 3}, {300, 1, 300},
        {300, 0.25, 75}, {1, 0.25, 0}, {6, 0.25, 2},  {10.6, 0.5, 5},  {0, 1, 0},   {-4, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lensRenderRadius(c.radius, c.scale), c.rendered) << c.radius << " " << c.scale;
    // Converting NaN or infinity to int is undefined in C++, so both must become 0 first.
    EXPECT_EQ(lensRenderRadius(std::numeric_limits<double>::quiet_NaN(), 1), 0);
    EXPECT_EQ(lensRenderRadius(std::numeric_limits<double>::infinity(), 1), 0);
}

TEST(BlurValuesTest, MotionPreviewDistances) {
    // Here the product is cut, 2.5 to 2, but held to at least 1.
    const struct {
        int distance;
        double scale;
        int preview;
    } cases[] = {
        {10, 1, 10},  {3, 0.25, 1},    {3, 0.5, 1},   {5, 0.5, 2},    {4, 0.25, 1},
        {8, 0.25, 2}, {300, 0.25, 75}, {300, 1, 300}, {3, 0.0625, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(motionPreviewDistance(c.distance, c.scale), c.preview)
            << c.distance << " " << c.scale;
}

TEST(BlurValuesTest, MotionThumbnailDistances) {
    // A layer width of zero or less yields 1 instead of being a divisor.
    const struct {
        int distance;
        int thumbWidth;
        int layerWidth;
        int thumb;
    } cases[] = {
        {10, 200, 1000, 2}, {10, 100, 1000, 1}, {3, 10, 1000, 1}, {300, 200, 120, 500},
        {10, 200, 200, 10}, {10, 200, 0, 1},    {10, 200, -5, 1}, {299, 200, 400, 149},
    };
    for (const auto& c : cases)
        EXPECT_EQ(motionThumbnailDistance(c.distance, c.thumbWidth, c.layerWidth), c.thumb)
            << c.distance << " " << c.thumbWidth << " " << c.layerWidth;
}
