/*
 * Checks that the interface colours switch with the dark flag and that the checker cell size
 * follows the interface scale. Flag and scale are process-wide values set through ui_scale.h, so
 * the fixture puts both back after each test.
 */
#include "base/system/theme_colors.h"

#include <gtest/gtest.h>

#include "base/system/ui_scale.h"

namespace theme_colors_test {

using namespace neet;

class ThemeColorsTest : public ::testing::Test {
protected:
    void TearDown() override {
        SetDarkTheme(false);
        SetUIScale(1.0);
    }
};

// Each getter follows the flag at the moment of the call, both ways.
TEST_F(ThemeColorsTest, EveryColourFollowsTheDarkFlag) {
    struct Case {
        const char* name;
        // A pointer to the getter rather than its result, so it is called again after each change
        // of the flag and a remembered colour would fail.
        uint32_t (*get)();
        uint32_t dark;
        uint32_t light;
    };
    const Case cases[] = {
        {"back", &UiBackColor, 0xFF202020u, 0xFFFFFFFFu},
        {"line", &UiLineColor, 0xFFC0C0C0u, 0xFF000000u},
        {"preview back", &UiPreviewBackColor, 0xFF505050u, 0xFFFFFFFFu},
        {"preview size", &UiPreviewSizeColor, 0xFFA0A0A0u, 0xFF808080u},
        {"preview min size", &UiPreviewMinSizeColor, 0xFF707070u, 0xFF000000u},
        {"desk", &UiDeskColor, 0xFF383838u, 0xFF707070u},
        {"checker 1", &UiCheckerColor1, 0xFF585858u, 0xFFFFFFFFu},
        {"checker 2", &UiCheckerColor2, 0xFF404040u, 0xFFE8E8E8u},
    };
    for (const Case& c : cases) {
        SetDarkTheme(false);
        EXPECT_EQ(c.get(), c.light) << c.name;
        SetDarkTheme(true);
        EXPECT_EQ(c.get(), c.dark) << c.name;
        SetDarkTheme(false);
        EXPECT_EQ(c.get(), c.light) << c.name;
    }
}

// The checker cell doubles when the interface scale reaches 2, not before.
TEST_F(ThemeColorsTest, CheckerCellStepsWithTheScale) {
    // There are just two sizes: 3.0 still gives 16, and 0.5 does not shrink the cell below 8.
    const struct {
        double scale;
        int cell;
    } cases[] = {{1.0, 8}, {1.99, 8}, {2.0, 16}, {3.0, 16}, {0.5, 8}};
    for (const auto& c : cases) {
        SetUIScale(c.scale);
        EXPECT_EQ(UiCheckerCell(), c.cell) << c.scale;
    }
}

}  // namespace theme_colors_test
