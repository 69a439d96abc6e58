// The drawing-tool state: the colour rules with the transparent colour, brightness tests,
// roundness exponents, gap sizes, the symmetry centre, option defaults, the colour-profile lists
// built from real profile files and the view transform.
#include "engine/document/tool_options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "base/io/file.h"
#include "engine/color/icc_profiles.h"
#include "engine/command/controller.h"
#include "engine/document/document.h"
#include "image/plain/image.h"

namespace tool_options_test {

using neet::CToolOptions;
using neet::TColorProfileLists;

// Ends in a slash so that IccPath can append a relative name directly. The macro has to expand to
// something a std::string can be built from, normally a string literal set by the build.
const std::string kIccDir = std::string(BRELVANE_TESTDATA_DIR) + "/icc/";

// Copies the path char by char into wide characters without decoding, which gives the right name
// for plain ASCII paths; directory and file names used here have to stay within that.
std::wstring IccPath(const std::string& name) {
    const std::string s = kIccDir + name;
    return std::wstring(s.begin(), s.end());
}

// --- Colours ----------------------------------------------------------------------------------

TEST(ToolOptionsColors, DefaultsAreBlackOnWhite) {
    // Colours are 0xAARRGGBB. With the transparent state off, the draw colour is simply the
    // foreground, which is why both read as opaque black.
    const CToolOptions o;
    EXPECT_EQ(o.GetForeColor(), 0xFF000000u);
    EXPECT_EQ(o.GetBackColor(), 0xFFFFFFFFu);
    EXPECT_FALSE(o.IsTransparent());
    EXPECT_EQ(o.GetDrawColor(), 0xFF000000u);
}

// An alpha of zero works as a switch rather than a colour: the red in the second call is dropped
// and the earlier green survives. Only GetDrawColor reports the switch, by returning 0, while both
// foreground getters keep answering with the stored green.
TEST(ToolOptionsColors, AlphaZeroSelectsTransparentAndKeepsTheColour) {
    CToolOptions o;
    o.SetForeColor(0xFF00FF00u);
    o.SetForeColor(0x00FF0000u);
    EXPECT_TRUE(o.IsTransparent());
    EXPECT_EQ(o.GetDrawColor(), 0u);
    EXPECT_EQ(o.GetForeColor(), 0xFF00FF00u);
    EXPECT_EQ(o.foreColor, 0xFF00FF00u);
    // The 64-bit form has 16 bits per channel in the same order, so 0xFF widens to 0xFFFF: alpha
    // FFFF, red 0000, green FFFF, blue 0000. It too comes from the stored colour and not from the
    // transparent draw colour.
    EXPECT_EQ(o.GetForeColor64(), 0xFFFF0000FFFF0000ull);
}

TEST(ToolOptionsColors, AnyOtherAlphaIsStoredOpaqueAndClearsTransparent) {
    for (uint32_t alpha : {0x01u, 0x80u, 0xFFu}) {
        CToolOptions o;
        // Puts the object into the transparent state first. A fresh object is not transparent, so
        // without this step the later check would pass even if SetForeColor never cleared the
        // flag.
        o.SetForeColor(0x00123456u);
        ASSERT_TRUE(o.IsTransparent());
        // The alpha is used only to tell zero from non-zero. 0x01FF0000 is nearly invisible as
        // given, yet it is stored as 0xFFFF0000, just like 0x80FF0000.
        o.SetForeColor((alpha << 24) | 0xFF0000u);
        EXPECT_FALSE(o.IsTransparent()) << alpha;
        EXPECT_EQ(o.foreColor, 0xFFFF0000u) << alpha;
        EXPECT_EQ(o.GetDrawColor(), 0xFFFF0000u) << alpha;
    }
}

// The zero-alpha rule belongs to the foreground alone. Here 0x00336699 gets its alpha forced to
// FF, its RGB is kept, and the transparent state stays off.
TEST(ToolOptionsColors, BackgroundIsStoredOpaque) {
    CToolOptions o;
    o.SetBackColor(0x00336699u);
    EXPECT_EQ(o.backColor, 0xFF336699u);
    EXPECT_EQ(o.GetBackColor(), 0xFF336699u);
    EXPECT_FALSE(o.IsTransparent());
}

TEST(ToolOptionsColors, ResetKeepsTheBackground) {
    CToolOptions o;
    o.SetForeColor(0xFF102030u);
    // Turns the transparent state on while 0xFF102030 stays stored, so the reset has two things to
    // undo: the colour and the flag.
    o.SetForeColor(0u);
    o.ResetColors();
    EXPECT_EQ(o.GetForeColor(), 0xFF000000u);
    EXPECT_FALSE(o.IsTransparent());
    EXPECT_EQ(o.GetBackColor(), 0xFFFFFFFFu);
    // White is also the default, so the check above cannot tell a kept background from one that
    // was reset. A second round with another colour can.
    o.SetBackColor(0xFF445566u);
    o.ResetColors();
    EXPECT_EQ(o.GetBackColor(), 0xFF445566u);
}

// Both colours differ from the defaults and from each other, so a swap that lost one of them or
// copied one over the other would show.
TEST(ToolOptionsColors, SwapExchangesForeAndBack) {
    CToolOptions o;
    o.SetForeColor(0xFF112233u);
    o.SetBackColor(0xFF445566u);
    o.SwapColors();
    EXPECT_EQ(o.GetForeColor(), 0xFF445566u);
    EXPECT_EQ(o.GetBackColor(), 0xFF112233u);
}

TEST(ToolOptionsColors, BrightnessUsesTheChannelMean) {
    const struct {
        uint32_t colour;
        bool dark;
        // The inverse is 255 minus the truncated channel mean. For 0xFFFF8000 the sum 255 + 128 +
        // 0 is 383, the mean 127 and the inverse 128. A colour is dark when the mean is below 128,
        // so in this table dark goes with an inverse of 128 or more.
        int32_t inverse;
    } cases[] = {
        {0xFF7F7F7Fu, true, 128},   // mean 127
        {0xFF808080u, false, 127},  // mean 128: the threshold itself is not dark
        {0xFFFF0000u, true, 170},   // mean 85
        {0xFFFF8000u, true, 128},   // 383 / 3 truncates to 127
        {0xFFFF8100u, false, 127},  // 384 / 3 = 128
        {0xFF000000u, true, 255},  {0xFFFFFFFFu, false, 0},
    };
    // The same colour goes into both slots, so one expected inverse serves the foreground and
    // background getters alike. std::hex makes a failure name the colour in the form used in the
    // table.
    for (const auto& c : cases) {
        CToolOptions o;
        o.SetForeColor(c.colour);
        o.SetBackColor(c.colour);
        EXPECT_EQ(o.IsForeDark(), c.dark) << std::hex << c.colour;
        EXPECT_EQ(o.GetForeInverse(), c.inverse) << std::hex << c.colour;
        EXPECT_EQ(o.GetBackInverse(), c.inverse) << std::hex << c.colour;
    }
}

// --- Roundness, gaps, symmetry ----------------------------------------------------------------

TEST(ToolOptionsRoundness, ExponentFollowsTheScale) {
    // The exponent falls along straight pieces through (0, 30), (0.25, 5), (0.5, 3) and (1, 2).
    // Halfway along the first piece, 0.125 gives (30 + 5) / 2 = 17.5; on the last, 0.625 gives 3 -
    // 2 * 0.125 = 2.75. Values outside 0 to 1 take the nearer end, so -0.5 gives 30 and 1.2 gives
    // 2.
    const struct {
        double roundness, exponent;
    } cases[] = {
        {0.0, 30.0}, {0.25, 5.0}, {0.5, 3.0},   {0.625, 2.75}, {0.75, 2.5},
        {1.0, 2.0},  {1.2, 2.0},  {-0.5, 30.0}, {0.125, 17.5},
    };
    // All three roundness fields get the same value, which shows that the sliders share one curve.
    // Which field each slider reads is left to the next test.
    for (const auto& c : cases) {
        CToolOptions o;
        o.shapeRoundness = c.roundness;
        o.fillShapeRoundness = c.roundness;
        o.selectRoundingAmount = c.roundness;
        EXPECT_DOUBLE_EQ(o.GetSlider1Pos(), c.exponent) << c.roundness;
        EXPECT_DOUBLE_EQ(o.GetSlider2Pos(), c.exponent) << c.roundness;
        EXPECT_DOUBLE_EQ(o.GetSlider3Pos(), c.exponent) << c.roundness;
    }
}

// Three different values give three different exponents, 30, 3 and 2, so a slider wired to another
// slider's field cannot pass.
TEST(ToolOptionsRoundness, EachSliderReadsItsOwnRoundness) {
    CToolOptions o;
    o.shapeRoundness = 0.0;
    o.fillShapeRoundness = 0.5;
    o.selectRoundingAmount = 1.0;
    EXPECT_DOUBLE_EQ(o.GetSlider1Pos(), 30.0);
    EXPECT_DOUBLE_EQ(o.GetSlider2Pos(), 3.0);
    EXPECT_DOUBLE_EQ(o.GetSlider3Pos(), 2.0);
}

// Every ordered comparison with NaN is false, so range limits written as comparisons may let it
// through. The test asks only for a finite result and leaves the value open. Infinity does
// compare, and lands on the upper end like any roundness above 1.
TEST(ToolOptionsRoundness, NotANumberGivesAFiniteExponent) {
    CToolOptions o;
    o.shapeRoundness = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isfinite(o.GetSlider1Pos()));
    o.shapeRoundness = std::numeric_limits<double>::infinity();
    EXPECT_DOUBLE_EQ(o.GetSlider1Pos(), 2.0);
}

TEST(ToolOptionsGap, SizesOfTheListIndices) {
    // Indices 0 to 4 are the list proper. The entries for 5 to 7 and the negative indices below
    // show the fallback of 2, the same size as index 0, so an index out of range must not reach
    // past the list.
    const int32_t expected[] = {2, 4, 8, 12, 15, 2, 2, 2};
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(neet::GapCloseSize(i), expected[i]) << i;
    EXPECT_EQ(neet::GapCloseSize(-1), 2);
    EXPECT_EQ(neet::GapCloseSize(std::numeric_limits<int32_t>::min()), 2);
}

TEST(ToolOptionsSymmetry, ToggleClearsTheCentreAndFlipsTheMode) {
    CToolOptions o;
    o.symmetryCenterX = 12.5;
    o.symmetryCenterY = -3.0;
    o.symmetryCenterPoints = {{1, 2}, {3, 4}};
    o.ToggleSymmetryCenter();
    EXPECT_EQ(o.symmetryCenterMode, 1);
    EXPECT_TRUE(o.symmetryCenterPoints.empty());
    EXPECT_EQ(o.symmetryCenterX, 0.0);
    EXPECT_EQ(o.symmetryCenterY, 0.0);
    // Fills the state again before toggling back, because the first toggle left it empty. This
    // shows that the clearing happens in both directions, from mode 0 to 1 and from 1 to 0.
    o.symmetryCenterPoints = {{5, 6}};
    o.symmetryCenterX = 1.0;
    o.ToggleSymmetryCenter();
    EXPECT_EQ(o.symmetryCenterMode, 0);
    EXPECT_TRUE(o.symmetryCenterPoints.empty());
    EXPECT_EQ(o.symmetryCenterX, 0.0);
}

// --- Defaults ---------------------------------------------------------------------------------

TEST(ToolOptionsDefaults, OptionBarStartsAsDocumented) {
    // Options of different types are cast to double so that one table can hold them. The values
    // here, up to 65535, are exact in a double, so the plain equality further down is sound. A new
    // option needs its own row, since nothing here notices a field that is not listed.
    const CToolOptions o;
    const struct {
        const char* name;
        double value, expected;
    } cases[] = {
        {"shapeMode", double(o.shapeMode), 0},
        {"shapeConstrain", double(o.shapeConstrain), 0},
        {"brushAA", double(o.brushAA), 1},
        {"usePressure", double(o.usePressure), 1},
        {"sideButton", double(o.sideButton), 0},
        {"bothEndsZero", double(o.bothEndsZero), 0},
        {"speedRange", double(o.speedRange), 30},
        {"penDriverFix", double(o.penDriverFix), 0},
        {"pressureGamma", o.pressureGamma, 1.0},
        {"shapeRoundCorner", double(o.shapeRoundCorner), 0},
        {"shapeRoundness", o.shapeRoundness, 1.0},
        {"shapeFromCenter", double(o.shapeFromCenter), 0},
        {"symmetryCenterMode", double(o.symmetryCenterMode), 0},
        {"symmetryCenterX", o.symmetryCenterX, 0},
        {"symmetryCenterY", o.symmetryCenterY, 0},
        {"pointerPen", double(o.pointerPen), 0},
        {"interpolation", double(o.interpolation), 1},
        {"correction", double(o.correction), 2},
        {"tabletViaPointer", double(o.tabletViaPointer), 0},
        {"spoitIgnoreLayerColor", double(o.spoitIgnoreLayerColor), 0},
        {"spoitIgnoreDraft", double(o.spoitIgnoreDraft), 0},
        {"spoitDrag", double(o.spoitDrag), 0},
        {"spoitReference", double(o.spoitReference), 0},
        {"spoitAveraging", double(o.spoitAveraging), 0},
        {"spoitTransparent", double(o.spoitTransparent), 0},
        {"fillShapeAntialias", double(o.fillShapeAntialias), 0},
        {"fillShapeFromCenter", double(o.fillShapeFromCenter), 0},
        {"shapeLineWidth", o.shapeLineWidth, 10.0},
        {"fillShapeOpacity", double(o.fillShapeOpacity), 255},
        {"fillShapeConstrain", double(o.fillShapeConstrain), 0},
        {"fillShapeRoundCorner", double(o.fillShapeRoundCorner), 0},
        {"fillShapeRoundness", o.fillShapeRoundness, 1.0},
        {"bucketReference", double(o.bucketReference), 0},
        {"bucketErase", double(o.bucketErase), 0},
        {"bucketAntialias", double(o.bucketAntialias), 0},
        {"bucketExpand", double(o.bucketExpand), 0},
        {"bucketGapClose", double(o.bucketGapClose), 0},
        {"bucketTolerance", double(o.bucketTolerance), 1},
        {"lassoFillClosedArea", double(o.lassoFillClosedArea), 0},
        {"lassoFillList1", double(o.lassoFillList1), 0},
        {"lassoFillList2", double(o.lassoFillList2), 0},
        {"lassoFillOpacity", double(o.lassoFillOpacity), 255},
        {"lassoFillNarrow", double(o.lassoFillNarrow), 1},
        {"lassoFillAntialias", double(o.lassoFillAntialias), 1},
        {"lassoFillExpand", double(o.lassoFillExpand), 0},
        {"lassoFillGapClose", double(o.lassoFillGapClose), 0},
        {"lassoFillTolerance", double(o.lassoFillTolerance), 1},
        {"gradientShape", double(o.gradientShape), 1},
        {"gradientColorSource", double(o.gradientColorSource), 0},
        {"gradientType", double(o.gradientType), 0},
        {"selectAntialias", double(o.selectAntialias), 1},
        {"selectFromCenter", double(o.selectFromCenter), 0},
        {"selectConstrain", double(o.selectConstrain), 0},
        {"selectRounding", double(o.selectRounding), 0},
        {"selectRoundingAmount", o.selectRoundingAmount, 1.0},
        {"wandReference", double(o.wandReference), 0},
        {"wandExpand", double(o.wandExpand), 0},
        {"wandGapClose", double(o.wandGapClose), 0},
        {"wandTolerance", double(o.wandTolerance), 1},
        {"wandAntialias", double(o.wandAntialias), 0},
        {"selectPenAntialias", double(o.selectPenAntialias), 1},
        {"pathIgnoreDraft", double(o.pathIgnoreDraft), 1},
        {"movePickLayer", double(o.movePickLayer), 0},
        {"moveEachDrag", double(o.moveEachDrag), 1},
        {"divideX", double(o.divideX), 4},
        {"divideY", double(o.divideY), 8},
        {"divideUnitX", double(o.divideUnitX), 0},
        {"divideUnitY", double(o.divideUnitY), 0},
        {"gradientTable32.level", double(o.gradientTable32.level), 255},
        {"gradientTable32.type", double(o.gradientTable32.type), 0},
        {"gradientTable32.antialias", double(o.gradientTable32.antialias), 1},
        {"gradientTable64.level", double(o.gradientTable64.level), 65535},
        {"gradientTable64.type", double(o.gradientTable64.type), 0},
        {"gradientTable64.antialias", double(o.gradientTable64.antialias), 1},
    };
    // The loop uses EXPECT and prints the name, so one run reports every default that differs.
    for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
    EXPECT_TRUE(o.symmetryCenterPoints.empty());
    EXPECT_TRUE(o.gradientTable32.table.empty());
    EXPECT_TRUE(o.gradientTable64.table.empty());
    EXPECT_TRUE(o.profiles.rgbPaths.empty());
    EXPECT_TRUE(o.profiles.cmykPaths.empty());
    // The getter hands out the address of the member itself, so what is read through it is the
    // object's own lists.
    EXPECT_EQ(o.GetProfiles(), &o.profiles);
}

// A command frame reads the tool options it is linked to, not a copy of them.
TEST(ToolOptionsDocument, CommandFramesReachTheOptions) {
    // Declared before the frame so that it is destroyed after it; the frame refers to this object
    // for as long as it is linked.
    CToolOptions options;
    neet::CMangaController frame(nullptr, nullptr);
    frame.SetToolOptions(&options);
    // Set after linking on purpose: a copy taken in SetToolOptions would still hold the default
    // black.
    options.SetForeColor(0xFF204060u);
    EXPECT_EQ(frame.GetToolOptions().GetForeColor(), 0xFF204060u);
    EXPECT_EQ(&frame.GetToolOptions(), &options);
}

// --- Colour profiles --------------------------------------------------------------------------

TEST(ToolOptionsProfiles, EachProfileGoesToItsPairOrNowhere) {
    // One pair of lists is passed through all the calls, so accepted profiles accumulate in call
    // order and any trace left by a refused one would show in the final comparison.
    TColorProfileLists lists;
    const std::wstring rgb = IccPath("compact-icc-profiles/sRGB-v4.icc");
    const std::wstring cmyk = IccPath("compact-icc-profiles/CGATS001Compat-v2-micro.icc");
    const std::wstring grey = IccPath("compact-icc-profiles/sGrey-v4.icc");
    const std::wstring broken = IccPath("lcms2-testbed/bad.icc");
    const std::wstring tooSmall = IccPath("lcms2-testbed/toosmall.icc");
    const std::wstring missing = IccPath("no-such-profile.icc");
    const std::wstring rgb2 = IccPath("debian-icc-profiles-free/compatibleWithAdobeRGB1998.icc");

    EXPECT_TRUE(CToolOptions::LoadColorProfiles(lists, rgb));
    EXPECT_TRUE(CToolOptions::LoadColorProfiles(lists, cmyk));
    EXPECT_FALSE(CToolOptions::LoadColorProfiles(lists, grey));
    EXPECT_FALSE(CToolOptions::LoadColorProfiles(lists, broken));
    EXPECT_FALSE(CToolOptions::LoadColorProfiles(lists, tooSmall));
    EXPECT_FALSE(CToolOptions::LoadColorProfiles(lists, missing));
    EXPECT_FALSE(CToolOptions::LoadColorProfiles(lists, L""));
    // Comes after the five refusals, so finding it at index 1, right behind the first RGB profile,
    // proves that they left no gap in the lists.
    EXPECT_TRUE(CToolOptions::LoadColorProfiles(lists, rgb2));

    // Paths and names are parallel lists. The sizes are asserted, not just expected, because the
    // checks below index into the names and would read past the end if one were absent.
    ASSERT_EQ(lists.rgbPaths, (std::vector<std::wstring>{rgb, rgb2}));
    ASSERT_EQ(lists.rgbNames.size(), 2u);
    ASSERT_EQ(lists.cmykPaths, (std::vector<std::wstring>{cmyk}));
    ASSERT_EQ(lists.cmykNames.size(), 1u);
    // Each description sits at its path's index.
    EXPECT_EQ(lists.rgbNames[1], L"Compatible with Adobe RGB (1998)");
    EXPECT_FALSE(lists.rgbNames[0].empty());
    EXPECT_NE(lists.rgbNames[0], lists.rgbNames[1]);
    EXPECT_FALSE(lists.cmykNames[0].empty());
}

// Half of a good profile can still be opened and read, so the refusal has to come from checking
// its contents. Neither a path nor a name may stay behind, or the parallel lists would go out of
// step.
TEST(ToolOptionsProfiles, ATruncatedProfileAddsNothing) {
    neet::CFileBuffer whole;
    ASSERT_TRUE(whole.Load(IccPath("debian-icc-profiles-free/compatibleWithAdobeRGB1998.icc")));
    const std::wstring path = neet::GetTempFolder() + L"brelvane_tool_options_cut.icc";
    {
        // The block ends the file object's life before the loader opens the same path, and the
        // asserted Close makes sure the half profile is on file by then.
        neet::CBinaryFile file;
        ASSERT_TRUE(file.OpenWrite(path));
        ASSERT_TRUE(file.Write(whole.GetData(), whole.GetSize() / 2));
        ASSERT_TRUE(file.Close());
    }
    TColorProfileLists lists;
    EXPECT_FALSE(CToolOptions::LoadColorProfiles(lists, path));
    EXPECT_TRUE(lists.rgbPaths.empty() && lists.rgbNames.empty());
    EXPECT_TRUE(lists.cmykPaths.empty() && lists.cmykNames.empty());
    neet::RemoveFile(path);
}

TEST(ToolOptionsProfiles, AnOversizedFileIsNotRead) {
    const std::wstring path = neet::GetTempFolder() + L"brelvane_tool_options_huge.icc";
    // Sparse: one byte past the limit.
    FILE* file = neet::OpenFileW(path, L"wb");
    ASSERT_NE(file, nullptr);
    // Seeking to offset N and writing one byte makes a file of N + 1 bytes, the smallest size over
    // the limit.
    ASSERT_EQ(fseeko(file, neet::kIccMaxProfileBytes, SEEK_SET), 0);
    // fputc returns the character it wrote, so 0 means success here; a failure would return EOF,
    // which is negative.
    ASSERT_EQ(fputc(0, file), 0);
    // Closing flushes the buffered byte, so the size can only be relied on after this call.
    ASSERT_EQ(fclose(file), 0);
    ASSERT_EQ(neet::GetFileSize(path), neet::kIccMaxProfileBytes + 1);
    TColorProfileLists lists;
    EXPECT_FALSE(CToolOptions::LoadColorProfiles(lists, path));
    EXPECT_TRUE(lists.rgbPaths.empty() && lists.cmykPaths.empty());
    neet::RemoveFile(path);
}

// --- View transform ---------------------------------------------------------------------------

TEST(ToolOptionsView, ConvertsOnlyWhenColourManagementIsOn) {
    neet::CFileBuffer adobe;
    ASSERT_TRUE(adobe.Load(IccPath("debian-icc-profiles-free/compatibleWithAdobeRGB1998.icc")));
    neet::CMangaICCProfiles icc;
    ASSERT_TRUE(icc.LoadRgbProfile(adobe.GetData(), adobe.GetSize()));
    // Done after the profile is loaded and before the first transform is asked for.
    icc.ResetTransforms();

    neet::CImage32 image(4, 1);
    const uint32_t source = 0xFF20C040u;
    for (int x = 0; x < 4; ++x) *image.PixelPtr(x, 0) = source;

    // With no profile object, or with one that is not enabled, the image must come back untouched.
    // These two calls also leave the source pixels in place for the enabled case below.
    CToolOptions::ApplyViewTransform(nullptr, image);
    EXPECT_EQ(*image.PixelPtr(0, 0), source);
    CToolOptions::ApplyViewTransform(&icc, image);
    EXPECT_EQ(*image.PixelPtr(0, 0), source);

    icc.SetEnabled(true);
    // The expected pixels come from running TransformImage directly on an equal image, so the test
    // needs no converted colour values written in and checks only that ApplyViewTransform hands
    // over to the same conversion.
    neet::CImage32 expected(4, 1);
    for (int x = 0; x < 4; ++x) *expected.PixelPtr(x, 0) = source;
    icc.TransformImage(expected);
    CToolOptions::ApplyViewTransform(&icc, image);
    // Without this check the comparison below would also pass if neither path converted anything.
    EXPECT_NE(*image.PixelPtr(0, 0), source);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(*image.PixelPtr(x, 0), *expected.PixelPtr(x, 0)) << x;
}

}  // namespace tool_options_test
