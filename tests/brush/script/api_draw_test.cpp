// The drawing and reading bs_ functions through the engine's script primitives: routing by draw
// mode and depth, grey and 1-bit values, selection and erase, marked areas, and hostile
// arguments.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "tests/brush/script/api_rig.h"

namespace neet {
namespace api_draw_test {

using api_rig::TScriptRig;
using api_rig::TValues;

// Grey layers store ink, with 255 as black. Red as a pixel has luminance 0.299 * 255 = 76, giving
// ink 255 - 76 = 179; as a rectangle its mean is 255 / 3 = 85, giving 255 - 85 = 170.
TEST(ScriptDrawGrey, RedInksByLuminanceAsPixelAndByMeanAsRectangle) {
    TScriptRig rig(kTarget8);
    EXPECT_EQ(rig.Run("bs_pixel_set(5, 5, 255, 0, 0, 255) bs_rect(10, 10, 2, 2, 255, 0, 0, 255)"),
              "");
    EXPECT_EQ(rig.layer8.GetPixel(5, 5), 179);
    EXPECT_EQ(rig.layer8.GetPixel(10, 10), 170);
    EXPECT_EQ(rig.layer8.GetPixel(11, 11), 170);
    EXPECT_EQ(rig.layer8.GetPixel(12, 12), 0);
}

// Reading turns ink back into colour: ink 0 reads as opaque white and ink 255 as opaque black. The
// circle at (30, 30) lies wholly inside the filled square, columns and rows 20 to 39, so no white
// enters the average.
TEST(ScriptDrawGrey, ReadingAnEightBitLayer) {
    TScriptRig rig(kTarget8);
    TValues v = rig.Eval("bs_pixel_get(30, 30)");
    EXPECT_EQ(v[0], 255.0);
    EXPECT_EQ(v[1], 255.0);
    EXPECT_EQ(v[2], 255.0);
    EXPECT_EQ(v[3], 255.0);
    rig.layer8.FillRect(20, 20, 20, 20, 255);
    v = rig.Eval("bs_pixel_get(30, 30)");
    EXPECT_EQ(v[0], 0.0);
    EXPECT_EQ(v[2], 0.0);
    EXPECT_EQ(v[3], 255.0);
    EXPECT_EQ(rig.Eval("bs_pixel_get_alpha(30, 30)")[0], 255.0);
    v = rig.Eval("bs_circle_average(30, 30, 8)");
    EXPECT_EQ(v[0], 0.0);
    EXPECT_EQ(v[1], 0.0);
    EXPECT_EQ(v[2], 0.0);
    EXPECT_EQ(v[3], 255.0);
    v = rig.Eval("bs_circle_average_f(30, 30, 8)");
    EXPECT_EQ(v[0], 0.0);
    EXPECT_EQ(v[3], 1.0);
    // Outside the layer: white on reading, nothing on the average.
    v = rig.Eval("bs_pixel_get(-1, 0)");
    EXPECT_EQ(v[0], 255.0);
    EXPECT_EQ(rig.Eval("bs_pixel_get_alpha(-1, 0)")[0], 0.0);
}

// With a 1-bit target the layer itself changes in modes 0, 1 and 2 alike. All four shapes cover
// (11, 11), the pixel that is read back.
TEST(ScriptDrawOneBit, DarkSetsAndLightClearsInEveryMode) {
    const char* draws[] = {"bs_rect(10, 10, 4, 4, %s, 255)", "bs_pixel_set(11, 11, %s, 255)",
                           "bs_ellipse(12, 12, 6, 6, 0, %s, 255)",
                           "bs_polygon(9, 9) bs_polygon(15, 9) bs_polygon(15, 15) "
                           "bs_polygon(9, 15) bs_fill(%s, 255)"};
    for (int mode = 0; mode <= 2; ++mode) {
        for (const char* draw : draws) {
            TScriptRig rig(kTarget1, 3, 5);
            char dark[160], light[160];
            std::snprintf(dark, sizeof dark, draw, "20, 30, 10");
            std::snprintf(light, sizeof light, draw, "250, 240, 200");
            EXPECT_EQ(rig.Run("bs_setmode(" + std::to_string(mode) + ") " + dark), "");
            EXPECT_EQ(rig.layer1.GetPixel(11, 11), 1) << mode << " " << draw;
            // The light draw needs no bs_setmode, because the mode set by the earlier Run stays in
            // force for the same rig.
            EXPECT_EQ(rig.Run(light), "");
            EXPECT_EQ(rig.layer1.GetPixel(11, 11), 0) << mode << " " << draw;
        }
    }
}

// Mode 1 collects alpha in the density image and leaves the layer alone. The rig's 5 and 7 shift
// layer positions into that image, so layer pixel (3, 3) is read at (8, 10).
TEST(ScriptDrawModes, DensityKeepsTheLargerAlpha) {
    TScriptRig rig(kTarget32, 5, 7);
    EXPECT_EQ(rig.Run("bs_setmode(1) bs_pixel_set(3, 3, 0, 0, 0, 100) "
                      "bs_pixel_set(3, 3, 0, 0, 0, 60)"),
              "");
    EXPECT_EQ(rig.Density().GetPixel(8, 10), 100);
    EXPECT_EQ(rig.layer32.GetPixel(3, 3), 0u);
    // Rectangles merge into the density image by the maximum too.
    EXPECT_EQ(rig.Run("bs_rect(0, 0, 2, 2, 0, 0, 0, 90) bs_rect(0, 0, 2, 2, 0, 0, 0, 40)"), "");
    EXPECT_EQ(rig.Density().GetPixel(5, 7), 90);
    EXPECT_EQ(rig.Density().GetPixel(4, 7), 0);
}

TEST(ScriptDrawModes, ColourModeBlendsAndLayerModeWritesTheLayer) {
    TScriptRig rig(kTarget32, 5, 7);
    CImageTile<CImage32, 128>& colour = *rig.engine.targets.colour32;
    EXPECT_EQ(rig.Run("bs_pixel_set(3, 3, 255, 0, 0, 128)"), "");
    const uint32_t first = colour.GetPixel(8, 10);
    EXPECT_EQ(first >> 24, 128u);
    EXPECT_EQ(rig.Run("bs_pixel_set(3, 3, 255, 0, 0, 128)"), "");
    // Blending the same half-transparent red again raises the alpha, where the maximum used for
    // density would have kept 128.
    EXPECT_GT(colour.GetPixel(8, 10) >> 24, 128u);
    EXPECT_EQ(rig.Run("bs_rect(20, 20, 3, 3, 0, 0, 255, 255)"), "");
    EXPECT_EQ(colour.GetPixel(25, 27), 0xFF0000FFu);
    EXPECT_EQ(rig.layer32.GetPixel(20, 20), 0u);
    EXPECT_EQ(rig.Run("bs_setmode(2) bs_rect(40, 40, 3, 3, 0, 255, 0, 255)"), "");
    EXPECT_EQ(rig.layer32.GetPixel(40, 40), 0xFF00FF00u);
    EXPECT_EQ(colour.GetPixel(45, 47), 0u);
}

// A 64-bit pixel holds 16 bits a channel: alpha highest, then red, green and blue. A script value
// of 255 widens to 0xFFFF and reads back as 255. With offset 128, layer column 2 is column 130 of
// the colour image.
TEST(ScriptDrawModes, SixtyFourBitRoutes) {
    TScriptRig rig(kTarget64, 128, 0);
    CImageTile<CImage64, 128>& colour = *rig.engine.targets.setColour[0];
    EXPECT_EQ(rig.Run("bs_rect(2, 2, 2, 2, 255, 0, 0, 255) bs_ellipse(30, 30, 8, 8, 0, 0, 0, 255, "
                      "255)"),
              "");
    EXPECT_EQ(colour.GetPixel(130, 2), 0xFFFFFFFF00000000ull);
    EXPECT_EQ(colour.GetPixel(158, 30) >> 48, 0xFFFFu);
    EXPECT_EQ(rig.Run("bs_setmode(2) bs_pixel_set(1, 1, 0, 0, 255, 255)"), "");
    EXPECT_EQ(rig.layer64.GetPixel(1, 1), 0xFFFF00000000FFFFull);
    const TValues v = rig.Eval("bs_pixel_get(1, 1)");
    EXPECT_EQ(v[2], 255.0);
    EXPECT_EQ(v[3], 255.0);
}

// The mask limits what is drawn but not what is marked as changed: the pixel at (4, 4) is masked
// out, yet its 1 by 1 box is marked.
TEST(ScriptDrawSelection, ZeroMaskDrawsNothingButMarks) {
    TScriptRig rig(kTarget32, 0, 0, true);
    rig.selection->SetPixel(4, 4, 0);
    rig.selection->FillRect(50, 0, 10, 140, 0);
    rig.selection->FillRect(60, 0, 10, 140, 128);
    EXPECT_EQ(rig.Run("bs_pixel_set(4, 4, 255, 0, 0, 255)"), "");
    EXPECT_EQ(rig.engine.targets.colour32->GetPixel(4, 4), 0u);
    EXPECT_EQ(rig.Dirty(), TRect(4, 4, 1, 1));
    // The rectangle spans columns 40 to 79 and crosses three mask values: full at 45, zero at 55,
    // and 128 at 65, where opaque red arrives with alpha 128.
    EXPECT_EQ(rig.Run("bs_rect(40, 10, 40, 5, 255, 0, 0, 255)"), "");
    const CImageTile<CImage32, 128>& colour = *rig.engine.targets.colour32;
    EXPECT_EQ(colour.GetPixel(45, 12), 0xFFFF0000u);
    EXPECT_EQ(colour.GetPixel(55, 12), 0u);
    EXPECT_EQ(colour.GetPixel(65, 12) >> 24, 128u);
    // The scratch image is left empty.
    ASSERT_TRUE(rig.engine.scriptState.scratch32);
    EXPECT_FALSE(rig.engine.scriptState.scratch32->HasContent());
}

// A single bit can't be partly covered, so the mask decides yes or no: 127 blocks the pixel and
// 128 lets it through.
TEST(ScriptDrawSelection, OneBitPixelThresholdIs128) {
    TScriptRig rig(kTarget1, 0, 0, true);
    rig.selection->SetPixel(2, 2, 127);
    rig.selection->SetPixel(3, 2, 128);
    EXPECT_EQ(rig.Run("bs_pixel_set(2, 2, 0, 0, 0, 255) bs_pixel_set(3, 2, 0, 0, 0, 255)"), "");
    EXPECT_EQ(rig.layer1.GetPixel(2, 2), 0);
    EXPECT_EQ(rig.layer1.GetPixel(3, 2), 1);
    // Outside the selection's image nothing is drawn either.
    EXPECT_EQ(rig.Run("bs_pixel_set(-1, 2, 0, 0, 0, 255)"), "");
}

TEST(ScriptDrawSelection, EightBitThroughSelectionAndErase) {
    TScriptRig rig(kTarget8, 0, 0, true);
    rig.selection->FillRect(0, 0, 20, 140, 0);
    EXPECT_EQ(rig.Run("bs_rect(10, 10, 20, 2, 0, 0, 0, 255)"), "");
    EXPECT_EQ(rig.layer8.GetPixel(15, 10), 0);
    EXPECT_EQ(rig.layer8.GetPixel(25, 10), 255);
    // In erase mode the same black rectangle takes ink away: column 25 drops to 0, while column
    // 23, just left of the shape, keeps 255.
    rig.engine.SetEraseMode(1);
    EXPECT_EQ(rig.Run("bs_rect(24, 10, 10, 2, 0, 0, 0, 255)"), "");
    EXPECT_EQ(rig.layer8.GetPixel(23, 10), 255);
    EXPECT_EQ(rig.layer8.GetPixel(25, 10), 0);
    rig.layer8.FillRect(40, 40, 20, 20, 200);
    EXPECT_EQ(rig.Run("bs_ellipse(50, 50, 6, 6, 0, 0, 0, 0, 255)"), "");
    EXPECT_EQ(rig.layer8.GetPixel(50, 50), 0);
    EXPECT_EQ(rig.layer8.GetPixel(41, 41), 200);
    EXPECT_FALSE(rig.engine.scriptState.scratch8->HasContent());
}

// Marked areas are not clipped to the layer. The points span 10 to 20 and -50 to -40, 11 pixels
// each way; growing by 2 on each side gives the start (8, -52) and the size 11 + 4 = 15.
TEST(ScriptDrawMarks, PolygonAboveTheLayerMarksItsGrownBox) {
    TScriptRig rig(kTarget32);
    EXPECT_EQ(rig.Run("bs_setmode(2) bs_polygon(10, -50) bs_polygon(20, -50) bs_polygon(15, -40) "
                      "bs_fill(0, 0, 0, 255)"),
              "");
    EXPECT_FALSE(rig.layer32.HasContent());
    EXPECT_EQ(rig.Dirty(), TRect(8, -52, 15, 15));
    EXPECT_TRUE(rig.engine.scriptState.polygon.empty());
}

TEST(ScriptDrawMarks, UnknownModeDrawsNothingAndMarksEverything) {
    for (int depth : {kTarget1, kTarget8, kTarget16, kTarget32, kTarget64}) {
        TScriptRig rig(depth);
        EXPECT_EQ(rig.Run("bs_setmode(3) bs_pixel_set(1, 1, 0, 0, 0, 255)"), "");
        EXPECT_EQ(rig.Dirty(), TRect(1, 1, 1, 1));
        EXPECT_EQ(rig.Run("bs_rect(5, 6, 7, 8, 0, 0, 0, 255)"), "");
        // Marks join into one enclosing box: the rectangle ends at column 5 + 7 - 1 = 11 and row 6
        // + 8 - 1 = 13, and the earlier pixel keeps the start at 1.
        EXPECT_EQ(rig.Dirty(), TRect(1, 1, 11, 13));
        rig.ClearDirty();
        EXPECT_EQ(rig.Run("bs_ellipse(50, 50, 10, 10, 0, 0, 0, 0, 255)"), "");
        // An ellipse with equal sides marks its size plus 1 pixel all round: 50 - 5 - 1 = 44 and
        // 10 + 2 = 12.
        EXPECT_EQ(rig.Dirty(), TRect(44, 44, 12, 12));
        rig.ClearDirty();
        EXPECT_EQ(rig.Run("bs_polygon(70, 70) bs_polygon(80, 70) bs_polygon(80, 80) "
                          "bs_fill(0, 0, 0, 255)"),
                  "");
        EXPECT_EQ(rig.Dirty(), TRect(68, 68, 15, 15));
        EXPECT_FALSE(rig.layer1.HasContent());
        EXPECT_FALSE(rig.layer8.HasContent());
        EXPECT_FALSE(rig.layer16.HasContent());
        EXPECT_FALSE(rig.layer32.HasContent());
        EXPECT_FALSE(rig.layer64.HasContent());
        EXPECT_FALSE(rig.Density().HasContent());
    }
}

TEST(ScriptDrawShapes, EllipseDabUpToTwoThousand) {
    TScriptRig rig(kTarget32);
    EXPECT_EQ(rig.Run("bs_ellipse(50, 50, 2000, 2000, 0, 0, 0, 0, 255)"), "");
    EXPECT_EQ(rig.Dirty(), TRect(-951, -951, 2002, 2002));
    // Past 2000 (or unequal sides) the outline polygon marks its points' box grown by 2.
    rig.ClearDirty();
    EXPECT_EQ(rig.Run("bs_ellipse(50, 50, 2001, 2001, 0, 0, 0, 0, 255)"), "");
    // The leftmost point, 50 - 1000.5 = -950.5, counts as -950, and the growth of 2 gives -952.
    EXPECT_EQ(rig.Dirty().x, -952);
    rig.ClearDirty();
    EXPECT_EQ(rig.Run("bs_ellipse(50, 50, 10, 10.5, 0, 0, 0, 0, 255)"), "");
    EXPECT_EQ(rig.Dirty().x, 50 - 5 - 2);
    // Points from 45 to 55 take 11 columns, and 2 more on either side make 15. A dab 10 wide would
    // have marked 12 columns from 44, so the box shows which route was taken.
    EXPECT_EQ(rig.Dirty().w, 5 + 5 + 1 + 4);
}

TEST(ScriptDrawShapes, FillDrawsListThenPathAndEmptiesBoth) {
    TScriptRig rig(kTarget32);
    EXPECT_EQ(rig.Run("bs_setmode(2) bs_fill(0, 0, 0, 255)"), "");
    EXPECT_TRUE(rig.Dirty().IsEmpty());
    EXPECT_FALSE(rig.layer32.HasContent());
    // One bs_fill serves both sources, the square from the point list and the ring from the path.
    // (15, 15) lies in the square, and (42, 12) in the ring between its outer edge at 40 and its
    // inner edge at 45.
    EXPECT_EQ(rig.Run("bs_polygon(10, 10) bs_polygon(20, 10) bs_polygon(20, 20) bs_polygon(10, 20) "
                      "bs_bezier_svgpath('M 40 10 L 60 10 L 60 30 L 40 30 Z M 45 15 L 55 15 "
                      "L 55 25 L 45 25 Z') bs_fill(255, 0, 0, 255)"),
              "");
    EXPECT_EQ(rig.layer32.GetPixel(15, 15), 0xFFFF0000u);
    EXPECT_EQ(rig.layer32.GetPixel(42, 12), 0xFFFF0000u);
    // Two figures fill as one shape: the inner square is a hole.
    EXPECT_EQ(rig.layer32.GetPixel(50, 20) >> 24, 0u);
    EXPECT_TRUE(rig.engine.scriptState.polygon.empty());
    EXPECT_EQ(rig.engine.scriptState.bezier.GetSegmentCount(), 0);
    // A single-figure path fills as one polygon.
    EXPECT_EQ(rig.Run("bs_bezier_begin(80, 80) bs_bezier_l(90, 80) bs_bezier_l(90, 90) "
                      "bs_bezier_l(80, 90) bs_fill(0, 0, 255, 255)"),
              "");
    EXPECT_EQ(rig.layer32.GetPixel(85, 85), 0xFF0000FFu);
}

// Channels wrap instead of being clamped: 256 + 18 gives 18, -256 + 86 = -170 gives 86, and alpha
// 300 gives 300 - 256 = 44, where clamping would give 255.
TEST(ScriptDrawShapes, ColourChannelsKeepTheirLowByte) {
    TScriptRig rig(kTarget32);
    EXPECT_EQ(rig.Run("bs_setmode(2) bs_rect(0, 0, 1, 1, 256 + 18, 512 + 52, -256 + 86, 300) "
                      "bs_rect(1, 0, 1, 1, 18, 52, 86, 44)"),
              "");
    EXPECT_EQ(rig.layer32.GetPixel(0, 0), rig.layer32.GetPixel(1, 0));
    EXPECT_EQ(rig.layer32.GetPixel(0, 0) >> 24, 44u);
}

// The copies share the layer and the colour image, but each has its own marked area. For copy 1,
// bs_reset empties only that area; for copy 0 it also puts the backup back into the layer and
// empties the colour image.
TEST(ScriptDrawReset, FirstCopyRestoresLaterCopiesOnlyForget) {
    TScriptRig rig(kTarget32, 0, 0, false, 2);
    rig.backup32.FillRect(0, 0, 10, 10, 0xFF112233u);
    rig.engine.currentCopy = 1;
    EXPECT_EQ(rig.Run("bs_setmode(2) bs_rect(30, 30, 5, 5, 0, 0, 0, 255) bs_reset()"), "");
    EXPECT_TRUE(rig.Dirty(1).IsEmpty());
    EXPECT_EQ(rig.layer32.GetPixel(31, 31), 0xFF000000u);
    rig.engine.currentCopy = 0;
    EXPECT_EQ(rig.Run("bs_setmode(0) bs_rect(50, 50, 5, 5, 0, 0, 0, 255)"), "");
    rig.engine.currentCopy = 1;
    EXPECT_EQ(rig.Run("bs_rect(60, 60, 1, 1, 0, 0, 0, 255)"), "");
    rig.engine.currentCopy = 0;
    EXPECT_EQ(rig.Run("bs_reset()"), "");
    EXPECT_TRUE(rig.Dirty(0).IsEmpty());
    EXPECT_FALSE(rig.Dirty(1).IsEmpty());
    // The backup is filled only in its top left 10 by 10 pixels, so these two lines see both the
    // drawn black go and the backup's colour arrive.
    EXPECT_EQ(rig.layer32.GetPixel(31, 31), 0u);
    EXPECT_EQ(rig.layer32.GetPixel(5, 5), 0xFF112233u);
    EXPECT_FALSE(rig.engine.targets.colour32->HasContent());
}

// The values are pasted in as script text, so "0/0" reaches the function as NaN. Without a
// document the result is four zeros and no error, whatever the value.
TEST(ScriptDrawReading, LayerPixelWithoutDocumentIsZero) {
    TScriptRig rig(kTarget32);
    for (const char* n : {"0", "1", "-1", "1e9", "-1e9", "0/0"}) {
        const TValues v = rig.Eval(std::string("bs_pixel_get_layer(0, 0, ") + n + ")");
        EXPECT_TRUE(v.ok) << v.error;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], 0.0) << n;
    }
}

// The whole circle lies on one opaque colour, so the average is exactly that colour: 0x20, 0x40
// and 0x80 are 32, 64 and 128. The _f form gives the same values divided by 255.
TEST(ScriptDrawReading, ThirtyTwoBitAverageWeightsByAlpha) {
    TScriptRig rig(kTarget32);
    rig.layer32.FillRect(0, 0, 160, 140, 0xFF204080u);
    const TValues v = rig.Eval("bs_circle_average(50, 50, 10)");
    EXPECT_EQ(v[0], 32.0);
    EXPECT_EQ(v[1], 64.0);
    EXPECT_EQ(v[2], 128.0);
    EXPECT_EQ(v[3], 255.0);
    const TValues f = rig.Eval("bs_circle_average_f(50, 50, 10)");
    EXPECT_DOUBLE_EQ(f[0], 32.0 / 255.0);
    EXPECT_DOUBLE_EQ(f[3], 1.0);
    EXPECT_EQ(rig.Eval("bs_pixel_get_alpha(3, 3)")[0], 255.0);
}

// Every drawing and reading function with every hostile value in every argument position, on
// every depth and mode, with a selection and without: nothing may crash or write outside.
TEST(ScriptDrawHostile, NonFiniteAndHugeArguments) {
    // Puts each of ten bad numbers into each of the 62 argument positions, with 20 in the others,
    // which makes 620 calls per rig. The triangle and bs_fill after each call draw whatever points
    // or path the bad value left behind, so these reach the rasteriser too. The closing lines add
    // calls without arguments and a rectangle whose position plus size passes the 32-bit range.
    const std::string script = R"(
local bad = {0/0, 1/0, -1/0, 1e300, -1e300, 2^63, -2^63, 2^31, -2^31, 1e9}
local fns = {
  {bs_pixel_set, 6}, {bs_rect, 8}, {bs_ellipse, 9}, {bs_pixel_get, 2},
  {bs_pixel_get_alpha, 2}, {bs_pixel_get_layer, 3}, {bs_circle_average, 3},
  {bs_circle_average_f, 3}, {bs_polygon, 2}, {bs_polygon_move, 2}, {bs_polygon_mul, 2},
  {bs_polygon_rotate, 1}, {bs_bezier_begin, 2}, {bs_bezier_l, 2},
  {bs_bezier_move, 2}, {bs_bezier_mul, 2}, {bs_bezier_rotate, 1}, {bs_fill, 4},
  {bs_forebg, 1}, {bs_setinterval, 1}, {bs_left, 1}, {bs_top, 1}, {bs_grand, 2},
}
for _, f in ipairs(fns) do
  for pos = 1, f[2] do
    for _, v in ipairs(bad) do
      local args = {}
      for i = 1, f[2] do args[i] = 20 end
      args[pos] = v
      f[1](unpack(args, 1, f[2]))
      bs_polygon(10, 10) bs_polygon(30, 12) bs_polygon(12, 30)
      bs_fill(1, 2, 3, 200)
    end
  end
end
bs_rect() bs_ellipse() bs_pixel_set() bs_fill() bs_pixel_get() bs_circle_average()
bs_polygon(1e300, 1e300) bs_polygon(-1e300, 5) bs_polygon(5, 1e300) bs_fill(0, 0, 0, 255)
bs_bezier_begin(0, 0) bs_bezier_c(1e300, 1e300, -1e300, 5, 5, 1e300) bs_bezier_m(1, 1)
bs_bezier_l(2, 2) bs_bezier_l(0/0, 3) bs_fill(0, 0, 0, 255)
bs_rect(2147483647, 2147483647, 2147483647, 2147483647, 0, 0, 0, 255)
bs_rect(-2147483648, -2147483648, 2147483647, 2147483647, 0, 0, 0, 255)
bs_pixel_get_layer(0, 0, 1e9)
)";
    for (int depth : {kTarget1, kTarget8, kTarget16, kTarget32, kTarget64}) {
        for (bool sel : {false, true}) {
            for (int mode : {0, 1, 2}) {
                TScriptRig rig(depth, 128, 0, sel);
                // Erasing is paired with mode 1 only, which covers it for each depth and selection
                // without a further loop.
                if (mode == 1) rig.engine.SetEraseMode(1);
                const std::string error =
                    rig.Run("bs_setmode(" + std::to_string(mode) + ")\n" + script);
                // An error raised midway would end the script and come back as text, so an empty
                // string shows that it ran to its last line.
                EXPECT_EQ(error, "") << depth << " " << sel << " " << mode;
            }
        }
    }
}

}  // namespace api_draw_test
}  // namespace neet

namespace neet {
namespace api_draw_test {

// bs_pixel_get_layer reads the layer n places from the current one at the same document pixel,
// whatever the two layers' offsets, in each kind's own way.
TEST(ScriptDrawReading, LayerPixelOfEveryKindAtTheSameDocumentPixel) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.SetCanvasSize(64, 64));
    int i1 = -1, i8 = -1, i32 = -1, i64 = -1;
    CMangaLayer* one = doc.Add1bppLayer(&i1, false, false);
    CMangaLayer* grey = doc.Add8bppLayer(0, &i8, false, false);
    CMangaLayer* colour = doc.Add64bppLayer(&i64, false, false);
    CMangaLayer* current = doc.AddLayer(&i32, false, false);
    ASSERT_TRUE(one && grey && colour && current);
    // An index handed out by an Add call can shift as more layers go in, so all four are looked up
    // again by id once the stack is complete.
    i1 = doc.GetLayerIndexById(one->GetId());
    i8 = doc.GetLayerIndexById(grey->GetId());
    i64 = doc.GetLayerIndexById(colour->GetId());
    i32 = doc.GetLayerIndexById(current->GetId());
    doc.GetLayers()->SetCurrent(i32);
    // With the current layer at (4, 2), script position (10, 10) is document pixel (14, 12). The
    // grey layer at (-3, 1) holds that pixel at 14 + 3 = 17 and 12 - 1 = 11.
    current->SetOffset(4, 2);
    grey->SetOffset(-3, 1);
    // Document pixel (14, 12) in each layer.
    one->GetImage1().SetPixel(14, 12, 1);
    grey->GetImage8().SetPixel(17, 11, 200);
    colour->GetImage64().SetPixel(14, 12, 0x8080111122223333ull);
    current->GetImage32().SetPixel(10, 10, 0xFF445566u);

    TScriptRig rig(kTarget32);
    rig.engine.targets.document = &doc;
    struct Case {
        int n;
        double r, g, b, a;
    };
    // The first value counts from the current layer's index, hence the differences. Ink 200 reads
    // as 255 - 200 = 55, a set bit as black, and the 16-bit channel 0x1111 as 0x11. Where no layer
    // lies at that distance, all four values are 0, alpha included.
    const Case cases[] = {{0, 0x44, 0x55, 0x66, 255}, {i8 - i32, 55, 55, 55, 255},
                          {i1 - i32, 0, 0, 0, 255},   {i64 - i32, 0x11, 0x22, 0x33, 0x80},
                          {-100, 0, 0, 0, 0},         {100, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        const TValues v = rig.Eval("bs_pixel_get_layer(10, 10, " + std::to_string(c.n) + ")");
        ASSERT_TRUE(v.ok) << v.error;
        EXPECT_EQ(v[0], c.r) << c.n;
        EXPECT_EQ(v[1], c.g) << c.n;
        EXPECT_EQ(v[2], c.b) << c.n;
        EXPECT_EQ(v[3], c.a) << c.n;
    }
    // Outside its image an 8-bit layer reads white and a 1-bit layer white.
    for (int n : {i8 - i32, i1 - i32}) {
        // Script column 500 is document column 504, far outside the 64-wide canvas. The layer
        // itself exists, so the answer is opaque white and not the four zeros given for a missing
        // layer.
        const TValues v = rig.Eval("bs_pixel_get_layer(500, 10, " + std::to_string(n) + ")");
        EXPECT_EQ(v[0], 255.0) << n;
        EXPECT_EQ(v[3], 255.0) << n;
    }
    // Take the document back before it goes: the rig's engine must not outlive it.
    rig.engine.targets.document = nullptr;
}

}  // namespace api_draw_test
}  // namespace neet
