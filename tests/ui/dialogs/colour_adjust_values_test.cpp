// The colour dialogs' value mappings by table: the hue slider as 0..359, the HCL offsets and the
// strength labels, the colour balance's six amounts, the channel sources' texts and presets.
#include <gtest/gtest.h>

#include "ui/dialogs/filter/colour_adjust_values.h"

// Checks how the colour dialogs' slider numbers become filter inputs and labels. Hue, strength,
// colour balance and channel source are separate mappings, each compared with a table of literal
// results. The hue case wraps negative angles by adding 360, so both ends of the slider, -180 and
// 180, meet at 180.
TEST(ColourAdjustValuesTest, HueReachesTheFilterAsZeroTo359) {
    const int cases[][2] = {{-180, 180}, {180, 180},  {-1, 359},  {0, 0},
                            {1, 1},      {-179, 181}, {179, 179}, {-90, 270}};
    for (const auto& c : cases) EXPECT_EQ(hueForEngine(c[0]), c[1]) << c[0];
}

TEST(ColourAdjustValuesTest, StrengthsAsOffsetsAndLabels) {
    // The slider runs from 0 to 200 with its neutral point at 100: 120 gives (120 - 100) / 100 =
    // 0.2 and the label "+20". Zero carries no sign.
    const struct {
        int slider;
        float offset;
        const char* text;
    } cases[] = {{0, -1.0f, "-100"}, {99, -0.01f, "-1"}, {100, 0.0f, "0"},
                 {101, 0.01f, "+1"}, {120, 0.2f, "+20"}, {200, 1.0f, "+100"}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(hclOffset(c.slider), c.offset) << c.slider;
        EXPECT_EQ(strengthText(c.slider), c.text) << c.slider;
    }
    // The centre must be exactly zero, not merely within the tolerance used above.
    EXPECT_EQ(hclOffset(100), 0.0f);
}

TEST(ColourAdjustValuesTest, ColourBalanceAmountsFromTheThreeSliders) {
    // Opposite colours sit three places apart in the array. A slider fills one of its pair with
    // its magnitude, so -30 on the first gives cyan 30 and red 0.
    const struct {
        int s1, s2, s3;
        int amounts[6];  // red, yellow, green, cyan, blue, magenta
    } cases[] = {
        {-30, 0, 40, {0, 0, 0, 30, 40, 0}},        {0, 0, 0, {0, 0, 0, 0, 0, 0}},
        {255, 255, 255, {255, 0, 255, 0, 255, 0}}, {-255, -255, -255, {0, 255, 0, 255, 0, 255}},
        {1, -1, -1, {1, 1, 0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        const neet::TColorBalance b = colorBalanceAmounts(c.s1, c.s2, c.s3);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(b.amounts[i], c.amounts[i]) << c.s1 << " " << c.s2 << " " << c.s3 << " " << i;
    }
}

TEST(ColourAdjustValuesTest, ChannelSourcesAndPresets) {
    const char* const texts[kChannelSourceCount] = {
        "A",       "R",       "G", "B",   "255 - A",     "255 - R",
        "255 - G", "255 - B", "0", "255", "RGB Average", "255 - (RGB Average)"};
    for (int i = 0; i < kChannelSourceCount; ++i) EXPECT_EQ(channelSourceText(i), texts[i]) << i;
    EXPECT_TRUE(channelSourceText(-1).isEmpty());
    EXPECT_TRUE(channelSourceText(kChannelSourceCount).isEmpty());

    // The numbers index the texts above: row 1 reads 255, R, 0, 0. Row 0 only fills the place of
    // "---" and is not compared.
    const int presets[kChannelPresetCount][4] = {
        {0, 0, 0, 0}, {9, 1, 8, 8}, {9, 8, 2, 8}, {9, 8, 8, 3}, {11, 8, 8, 8}, {0, 10, 10, 10},
    };
    for (int p = 1; p < kChannelPresetCount; ++p) {
        // -1 is no source index, so a slot left unwritten shows up.
        int sources[4] = {-1, -1, -1, -1};
        ASSERT_TRUE(channelPreset(p, sources)) << p;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(sources[i], presets[p][i]) << p << " " << i;
    }
    // "---" and indices past the list set nothing.
    for (int p : {0, -1, kChannelPresetCount}) {
        int sources[4] = {5, 5, 5, 5};
        EXPECT_FALSE(channelPreset(p, sources)) << p;
        for (int s : sources) EXPECT_EQ(s, 5);
    }
}
