/*
 * Checks the process-wide interface scale and the rounding helpers built on it, the theme colours
 * and switches kept beside it, and a group of small pure functions for key names, flags, sizes,
 * matrices and pen tilt. Tests that change the shared values use the fixture, which resets them
 * afterwards; the pure functions are tested without it. Most tests walk a table whose rows sit on
 * and just beside a limit, so a changed comparison or rounding shows up as a failing row.
 */
#include "base/system/ui_scale.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "base/geometry/rect.h"

namespace ui_scale_test {

using namespace neet;

// Every test leaves the process-wide values as a fresh program has them.
class UiScaleTest : public ::testing::Test {
protected:
    // The linear light and composite options are only read in these tests, so they need no reset.
    void TearDown() override {
        SetUIScale(1.0);
        SetDarkTheme(false);
        SetBrushDirtyView(false);
        SetDebugLayerView(false);
        SetUseAltModifier(false);
    }
};

TEST_F(UiScaleTest, ScaleIsClampedOnTheLimitsAndKeptInside) {
    EXPECT_EQ(GetUIScale(), 1.0);
    // The scale is held to 0.1 through 3.0, and infinities go to the nearer limit. The comparison
    // is exact, so a value inside the range must be stored unchanged.
    struct Case {
        double in, stored;
    } cases[] = {
        {5.0, 3.0},     {3.0, 3.0},
        {2.999, 2.999}, {0.05, 0.1},
        {0.1, 0.1},     {0.11, 0.11},
        {-2.0, 0.1},    {std::numeric_limits<double>::infinity(), 3.0},
        {1.25, 1.25},   {-std::numeric_limits<double>::infinity(), 0.1},
    };
    for (const Case& c : cases) {
        SetUIScale(c.in);
        EXPECT_EQ(GetUIScale(), c.stored) << c.in;
    }
}

TEST_F(UiScaleTest, NotANumberKeepsThePreviousScale) {
    SetUIScale(1.5);
    // NaN compares false with everything, so it has no nearer limit to go to; the call is ignored
    // and 1.5 stays.
    SetUIScale(std::nan(""));
    EXPECT_EQ(GetUIScale(), 1.5);
    EXPECT_EQ(ScaleUI(10), 15);
}

TEST_F(UiScaleTest, ScaleUIRoundsUp) {
    // Rounding goes towards positive infinity, not away from zero: 1.25 x 7 = 8.75 gives 9, but
    // 1.25 x -7 = -8.75 gives -8. A positive size never shrinks to 0, as 0.1 x 1 gives 1.
    struct Case {
        double scale;
        int n, expected;
    } cases[] = {
        {1.25, 7, 9},
        {1.5, 10, 15},
        {1.01, 10, 11},
        {1.0, 10, 10},
        {1.0, 0, 0},
        {1.25, -7, -8},
        {0.1, 1, 1},
        {3.0, 11, 33},
        {2.5, 3, 8},
        // 120 x 100/96 comes out a hair above 125: that noise must not give 126.
        {100.0 / 96.0, 120, 125},
        {112.0 / 96.0, 54, 63},
    };
    for (const Case& c : cases) {
        SetUIScale(c.scale);
        EXPECT_EQ(ScaleUI(c.n), c.expected) << c.scale << " x " << c.n;
    }
}

TEST_F(UiScaleTest, ScaleUIMulAndFloatForms) {
    SetUIScale(1.25);
    EXPECT_EQ(ScaleUIMul(10, 0.5), 7);  // 6.25 up
    EXPECT_EQ(ScaleUIMul(8, 0.5), 5);
    EXPECT_EQ(ScaleUIMul(4, 2.0), 10);  // exactly on a whole number
    EXPECT_DOUBLE_EQ(ScaleUIf(4.0), 5.0);
    // The floating-point forms do not round: 1.25 x 2 x 3 stays 7.5.
    EXPECT_DOUBLE_EQ(ScaleUIf2(2.0, 3.0), 7.5);
}

// Converting a double outside the int range is undefined in C++, so products are held at INT_MAX
// and INT_MIN before the conversion, and NaN becomes 0.
TEST_F(UiScaleTest, HugeAndNonFiniteProductsStayInTheIntRange) {
    SetUIScale(3.0);
    EXPECT_EQ(ScaleUI(INT_MAX), INT_MAX);
    EXPECT_EQ(ScaleUI(INT_MIN), INT_MIN);
    EXPECT_EQ(ScaleUIMul(1, 1e300), INT_MAX);
    EXPECT_EQ(ScaleUIMul(1, std::nan("")), 0);
    EXPECT_EQ(ScaleUIMul(1, -std::numeric_limits<double>::infinity()), INT_MIN);
    EXPECT_EQ(ScaleUIStep(INT_MAX), INT_MAX);
    EXPECT_EQ(ScaleUIStepMul(INT_MIN, 10.0), INT_MIN);
}

TEST_F(UiScaleTest, ScaleUIIntTruncatesWithOneAsFloor) {
    // The fraction is dropped, so 1.99 gives 1 and 2.5 gives 2. Scales below 1 would give 0 and
    // are raised to 1.
    struct Case {
        double scale;
        int expected;
    } cases[] = {{0.1, 1}, {0.99, 1}, {1.0, 1}, {1.99, 1}, {2.0, 2}, {2.5, 2}, {3.0, 3}};
    for (const Case& c : cases) {
        SetUIScale(c.scale);
        EXPECT_EQ(ScaleUIInt(), c.expected) << c.scale;
    }
}

TEST_F(UiScaleTest, ScaleUIStepDoublesFromTwo) {
    // The value is multiplied by a whole step rather than by the scale: 2.5 gives 32, not 40. Even
    // the largest scale, 3.0, stays on the second step.
    struct Case {
        double scale;
        int expected;
    } cases[] = {{1.0, 16}, {1.99, 16}, {2.0, 32}, {2.5, 32}, {3.0, 32}};
    for (const Case& c : cases) {
        SetUIScale(c.scale);
        EXPECT_EQ(ScaleUIStep(16), c.expected) << c.scale;
    }
    // The Mul form reaches the higher steps through the factor.
    SetUIScale(2.0);
    // Scale times factor picks the step: 2 x 0.99 = 1.98 leaves 16 alone, 2 doubles it, 4 gives
    // four times and 8 gives eight times. That is the last step, so a product of 200 still gives
    // 128.
    EXPECT_EQ(ScaleUIStepMul(16, 0.99), 16);
    EXPECT_EQ(ScaleUIStepMul(16, 1.0), 32);
    EXPECT_EQ(ScaleUIStepMul(16, 2.0), 64);
    EXPECT_EQ(ScaleUIStepMul(16, 4.0), 128);
    EXPECT_EQ(ScaleUIStepMul(16, 100.0), 128);
}

TEST_F(UiScaleTest, ThemeColoursFollowTheDarkFlag) {
    EXPECT_FALSE(IsDarkTheme());
    EXPECT_EQ(ThemeColorListBack(), 0xFFFFFFFFu);
    EXPECT_EQ(ThemeColorGrey(), 0xFF808080u);
    EXPECT_EQ(ThemeColorSubText(), 0xFF606060u);
    EXPECT_EQ(ThemeColorText(), 0xFF000000u);
    // The same getters are read again after the switch, so they must look at the flag on each
    // call.
    SetDarkTheme(true);
    EXPECT_TRUE(IsDarkTheme());
    EXPECT_EQ(ThemeColorListBack(), 0xFF5C5C5Cu);
    EXPECT_EQ(ThemeColorGrey(), 0xFF4A4747u);
    EXPECT_EQ(ThemeColorSubText(), 0xFFC0C0C0u);
    EXPECT_EQ(ThemeColorText(), 0xFFFFFFFFu);
}

TEST(KeyNameTest, Table) {
    // Rows just outside each run pin its ends: 95 and 106 around Num0 to Num9, 111 and 136 around
    // F1 to F24. Inside a run the number is an offset, so 101 - 96 gives Num5 and 120 - 111 gives
    // F9. Keys without a name, negative ones included, give an empty string.
    struct Case {
        int key;
        const wchar_t* name;
    } cases[] = {
        {8, L"BackSpace"}, {9, L"Tab"},     {12, L""},
        {13, L"Enter"},    {16, L"Shift"},  {17, L"Ctrl"},
        {18, L"Alt"},      {27, L"Esc"},    {29, L"\u7121\u5909\u63DB"},
        {32, L"Space"},    {33, L"PageUp"}, {34, L"PageDown"},
        {35, L"End"},      {36, L"Gine"},   {37, L"Left"},
        {38, L"Up"},       {39, L"Right"},  {40, L"Down"},
        {45, L"Insert"},   {46, L"Delete"}, {65, L""},
        {95, L""},         {96, L"Num0"},   {101, L"Num5"},
        {105, L"Num9"},    {106, L""},      {107, L"+"},
        {108, L""},        {109, L"-"},     {111, L""},
        {112, L"F1"},      {120, L"F9"},    {121, L"F10"},
        {135, L"F24"},     {136, L""},      {0, L""},
        {-1, L""},         {INT_MAX, L""},  {INT_MIN, L""},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyName(c.key), c.name) << c.key;
}

TEST_F(UiScaleTest, SwitchesStartOffAndToggle) {
    EXPECT_FALSE(IsDebugLayerView());
    EXPECT_FALSE(IsBrushDirtyView());
    EXPECT_FALSE(UseAltModifier());
    EXPECT_FALSE(IsLinearLightBlend());
    EXPECT_FALSE(GetCompositeOption());
    SetDebugLayerView(true);
    SetBrushDirtyView(true);
    SetUseAltModifier(true);
    EXPECT_TRUE(IsDebugLayerView());
    EXPECT_TRUE(IsBrushDirtyView());
    EXPECT_TRUE(UseAltModifier());
}

// With the dirty view off, neither call splits. With it on, passing false splits even this small,
// solid area, while passing true also asks for a bound of at least 16384 pixels that is at most 50
// % covered.
TEST_F(UiScaleTest, ShouldSplitDirty) {
    // 1000 x 1000 image in 128-pixel cells.
    CDirtyTileGrid grid(1000, 1000);
    grid.MarkRect(0, 0, 100, 100);  // bound 10000 pixels, fully covered

    SetBrushDirtyView(false);
    EXPECT_FALSE(ShouldSplitDirty(grid, false));
    EXPECT_FALSE(ShouldSplitDirty(grid, true));

    SetBrushDirtyView(true);
    EXPECT_TRUE(ShouldSplitDirty(grid, false));
    EXPECT_FALSE(ShouldSplitDirty(grid, true));  // area below 16384

    // Two far-apart cells: the bound is large and sparsely covered.
    CDirtyTileGrid sparse(1000, 1000);
    sparse.MarkRect(0, 0, 10, 10);
    // The bound runs from 0 to 910 both ways, 828100 pixels, with only 200 of them marked.
    sparse.MarkRect(900, 900, 10, 10);
    EXPECT_TRUE(ShouldSplitDirty(sparse, true));

    // One solid block: large but fully covered.
    CDirtyTileGrid solid(1000, 1000);
    // 90000 pixels is well above the size limit, so only the full coverage keeps this block whole.
    solid.MarkRect(0, 0, 300, 300);
    EXPECT_FALSE(ShouldSplitDirty(solid, true));

    // Coverage exactly half splits.
    CDirtyTileGrid onEdge(1000, 1000);
    onEdge.MarkRect(0, 0, 64, 128);    // cell (0, 0)
    onEdge.MarkRect(192, 0, 64, 128);  // cell (1, 0): bound 256 x 128 = 32768, half covered
    EXPECT_EQ(onEdge.GetCoverage(), 50);
    EXPECT_TRUE(ShouldSplitDirty(onEdge, true));

    // Sparse cells: a bound of exactly 16384 pixels splits, 16383 does not.
    CDirtyTileGrid area16384(1000, 1000);
    area16384.MarkRect(0, 0, 1, 1);
    // The far corner pixel stretches the bound to 256 x 64 = 16384. It lies in the next cell, so
    // the coverage stays close to zero and the size alone decides.
    area16384.MarkRect(255, 63, 1, 1);
    EXPECT_EQ(area16384.GetBounds(), TRect(0, 0, 256, 64));
    EXPECT_TRUE(ShouldSplitDirty(area16384, true));

    CDirtyTileGrid area16383(1000, 1000);
    area16383.MarkRect(0, 0, 1, 1);
    // 129 x 127 = 16383, one pixel short of the limit.
    area16383.MarkRect(128, 126, 1, 1);
    EXPECT_EQ(area16383.GetBounds(), TRect(0, 0, 129, 127));
    EXPECT_FALSE(ShouldSplitDirty(area16383, true));

    CDirtyTileGrid moreThanHalf(1000, 1000);
    moreThanHalf.MarkRect(0, 0, 65, 128);
    moreThanHalf.MarkRect(192, 0, 64, 128);  // 129 of 256 columns: 50.39 % truncates to 50
    EXPECT_EQ(moreThanHalf.GetCoverage(), 50);
    EXPECT_TRUE(ShouldSplitDirty(moreThanHalf, true));
    // Widens the marked part of the first cell from 65 to 68 columns. With the 64 in the second
    // cell that is 132 of 256, or 51.56 %, which truncates to 51 and passes the limit.
    moreThanHalf.MarkRect(65, 0, 3, 128);  // 132 of 256: 51 %
    EXPECT_EQ(moreThanHalf.GetCoverage(), 51);
    EXPECT_FALSE(ShouldSplitDirty(moreThanHalf, true));

    // A clean grid covers nothing worth splitting.
    CDirtyTileGrid clean(1000, 1000);
    EXPECT_FALSE(ShouldSplitDirty(clean, true));
}

// The result is a level, not a bit mask: the first two flags together give 2, not 3.
TEST(CombineFlagsToLevelTest, HighestFlagWins) {
    EXPECT_EQ(CombineFlagsToLevel(false, false, false), 0);
    EXPECT_EQ(CombineFlagsToLevel(true, false, false), 1);
    EXPECT_EQ(CombineFlagsToLevel(false, true, false), 2);
    EXPECT_EQ(CombineFlagsToLevel(true, true, false), 2);
    EXPECT_EQ(CombineFlagsToLevel(false, false, true), 3);
    EXPECT_EQ(CombineFlagsToLevel(true, true, true), 3);
}

TEST(ConstrainSquareTest, LargerMagnitudeKeepsSigns) {
    // Both sides take the larger magnitude and each keeps its own sign: (-2, 3) becomes (-3, 3).
    // As zero counts as negative, (0, -7) becomes (-7, -7).
    struct Case {
        double dx, dy, outX, outY;
    } cases[] = {
        {5, 0, 5, -5},  // zero counts as negative
        {-2, 3, -3, 3}, {2, 3, 3, 3},    {-5, 1, -5, 5},  {4, 4, 4, 4},
        {-4, 4, -4, 4}, {0, 0, -0.0, 0}, {0, -7, -7, -7},
    };
    for (const Case& c : cases) {
        double dx = c.dx, dy = c.dy;
        ConstrainSquare(dx, dy);
        // -0.0 and 0 compare equal, so the row of zeros does not check the sign of the result.
        EXPECT_EQ(dx, c.outX) << c.dx << "," << c.dy;
        EXPECT_EQ(dy, c.outY) << c.dx << "," << c.dy;
    }
}

TEST(ClampImageSizeTest, EachSideHeldToTheRange) {
    // Each side is held to 1 through 32760 on its own, so the proportions are not kept: a huge
    // width with height 500 becomes 32760 x 500.
    struct Case {
        int w, h, outW, outH;
    } cases[] = {
        {0, 40000, 1, 32760}, {1, 32760, 1, 32760},       {32761, 2, 32760, 2},
        {-5, INT_MIN, 1, 1},  {INT_MAX, 500, 32760, 500},
    };
    for (const Case& c : cases) {
        int w = c.w, h = c.h;
        ClampImageSize(w, h);
        EXPECT_EQ(w, c.outW);
        EXPECT_EQ(h, c.outH);
    }
}

TEST(Matrix3Test, MultiplyPutsThisOnTheLeft) {
    TMatrix3 a;
    const double av[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int i = 0; i < 9; ++i) a.m[i] = av[i];
    TMatrix3 b;
    // This matrix swaps the first two entries and doubles the third. On the right it acts on the
    // columns of a, on the left on its rows, so the two products differ and show the order.
    const double bv[9] = {0, 1, 0, 1, 0, 0, 0, 0, 2};
    for (int i = 0; i < 9; ++i) b.m[i] = bv[i];
    TMatrix3 ab = a;
    ab.Multiply(b);
    // Values are stored row by row: the first row 1 2 3 becomes 2 1 6, and the last row 7 8 9
    // becomes 8 7 18.
    const double expected[9] = {2, 1, 6, 5, 4, 12, 8, 7, 18};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(ab.m[i], expected[i]) << i;
    TMatrix3 ba = b;
    ba.Multiply(a);
    const double expectedBa[9] = {4, 5, 6, 1, 2, 3, 14, 16, 18};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(ba.m[i], expectedBa[i]) << i;
    // The identity it starts as changes nothing.
    TMatrix3 id;
    id.Multiply(a);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(id.m[i], av[i]);
}

TEST(TiltTest, AzimuthAndAltitude) {
    // Neither start value is a possible result, so an output left unwritten fails.
    double az = -1, alt = -1;
    TiltToAzimuthAltitude(0, 0, az, alt);
    // The azimuth is a fraction of a full turn with a quarter added, so an upright pen reads 0.25
    // rather than 0. The altitude runs from 1 when upright down to 0 when flat.
    EXPECT_DOUBLE_EQ(az, 0.25);
    EXPECT_DOUBLE_EQ(alt, 1.0);
    // Tilted along +x by 30 degrees: a = 0.5, azimuth a quarter turn, altitude acos(0.5).
    TiltToAzimuthAltitude(30, 0, az, alt);
    EXPECT_DOUBLE_EQ(az, 0.25);
    // acos(0.5) is 60 degrees, and 60 of 90 is two thirds.
    EXPECT_NEAR(alt, 2.0 / 3.0, 1e-12);
    // Along +y: atan2 gives a quarter turn, plus a quarter.
    TiltToAzimuthAltitude(0, 30, az, alt);
    EXPECT_DOUBLE_EQ(az, 0.5);
    // Along -x: half a turn plus a quarter.
    TiltToAzimuthAltitude(-30, 0, az, alt);
    EXPECT_DOUBLE_EQ(az, 0.75);
    // Along -y: -0.25 + 1 + 0.25 reaches 1 and wraps to 0.
    TiltToAzimuthAltitude(0, -30, az, alt);
    // The azimuth stays below 1, so one direction never has two values.
    EXPECT_DOUBLE_EQ(az, 0.0);
    // Fully tilted both ways: r above 1 is capped, altitude 0.
    TiltToAzimuthAltitude(90, 90, az, alt);
    // The diagonal is an eighth of a turn, and the added quarter makes 0.375.
    EXPECT_DOUBLE_EQ(az, 0.375);
    EXPECT_DOUBLE_EQ(alt, 0.0);
}

TEST(TiltTest, NonFiniteTiltCountsAsUpright) {
    const double bad[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (double v : bad) {
        double az = -1, alt = -1;
        TiltToAzimuthAltitude(v, 10, az, alt);
        // One bad value discards both tilts. Had the 10 along y still counted, the azimuth would
        // be 0.5 here.
        EXPECT_DOUBLE_EQ(az, 0.25);
        EXPECT_DOUBLE_EQ(alt, 1.0);
        TiltToAzimuthAltitude(10, v, az, alt);
        // Only the altitude is checked this way round, as a tilt of 10 along +x has the azimuth
        // 0.25 just like an upright pen.
        EXPECT_DOUBLE_EQ(alt, 1.0);
    }
}

}  // namespace ui_scale_test
