// The status texts: positions floored or rounded, the colour text of every depth with its mask
// and averaging mark, the move and measure texts, and the hints each tool and chord call for.
#include "canvas/controller/status_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/document/snap_state.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace status_texts_test {

// The negative rows tell the rounding rules apart. Flooring takes -0.4 to -1, where cutting toward
// zero would give 0. To the nearest, -0.4 becomes 0 and must print without a minus sign, while the
// halves -0.5 and -2.5 become -1 and -3, where adding a half and flooring would give 0 and -2.
TEST(StatusTexts, PositionFloorsOrRoundsHalvesAwayFromZero) {
    const struct {
        double x, y;
        bool nearest;
        const wchar_t* text;
    } cases[] = {
        {-0.4, 3.0, false, L"( -1, 3 )"},     {-0.5, 3.0, false, L"( -1, 3 )"},
        {-0.4, 3.0, true, L"( 0, 3 )"},       {-0.5, 3.0, true, L"( -1, 3 )"},
        {2.5, -2.5, true, L"( 3, -3 )"},      {2.5, -2.5, false, L"( 2, -3 )"},
        {120.9, 45.0, false, L"( 120, 45 )"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PositionText(c.x, c.y, c.nearest), c.text) << c.x << " " << c.nearest;
}

// The canvas colour is opaque red in each table row, so the rows differ only by the layer part,
// whose value is read according to its depth. The averaging mark is the leading star, and the hint
// passed in closes the text after two spaces.
TEST(StatusTexts, ColourTextPerDepthWithMaskAndAveragingMark) {
    const std::wstring hint = L"Get active layer color with +Shift";
    // The 64-bit value holds 16 bits each of alpha, red, green and blue: 0x8000 is 32768 with high
    // byte 128, 0x1234 is 4660 with 18, and 0xABCD is 43981 with 171. A mask is also 16 bits wide
    // but shows its high byte, so 0x8000 reads 128 and 50%.
    const struct {
        TStatusLayerValue layer;
        bool averaged;
        const wchar_t* text;
    } cases[] = {
        {{32, L"Layer1", 0xFFFF0000u, false, 0},
         false,
         L"RGB [ 255, 0, 0 ]   Layer1 RGB/A [ 255, 0, 0 / 255 ]  Get active layer color with "
         L"+Shift"},
        // A 64-bit layer shows no name, its high bytes and then the full values.
        {{64, L"Deep", 0xFFFF80001234ABCDull, false, 0},
         false,
         L"RGB [ 255, 0, 0 ] RGB/A [ 128, 18, 171 / 255 ] = [ 32768, 4660, 43981 / 65535 ]  Get "
         L"active layer color with +Shift"},
        {{8, L"Ink", 128, false, 0},
         true,
         L"* RGB [ 255, 0, 0 ]   Ink [ 128 , 50% ]  Get active layer color with +Shift"},
        {{1, L"Bits", 1, true, 0x8000},
         false,
         L"RGB [ 255, 0, 0 ]   Bits [1]    Mask: [ 128 , 50% ]  Get active layer color with "
         L"+Shift"},
        {{1, L"Bits", 0, true, 65535},
         false,
         L"RGB [ 255, 0, 0 ]   Bits [0]    Mask: [ 255 , 100% ]  Get active layer color with "
         L"+Shift"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColorText(0xFFFF0000u, c.layer, c.averaged, hint), c.text) << c.layer.depth;
    // A default layer value adds no layer part, and an empty hint must leave no trailing spaces.
    EXPECT_EQ(ColorText(0xFF102030u, TStatusLayerValue(), false, L""), L"RGB [ 16, 32, 48 ]");
}

TEST(StatusTexts, AveragedOneBitNeedsHalfTheSquare) {
    CImageTile<CImage1, 128> image;
    ASSERT_TRUE(image.Resize(16, 16));
    // Radius 1 reads nine positions: five set give 1, four give 0.
    const int points[][2] = {{4, 4}, {5, 4}, {6, 4}, {4, 5}, {5, 5}};
    // The fifth point is held back, so that setting it later is the one change that tips the
    // result from 0 to 1.
    for (int i = 0; i < 4; ++i) image.SetPixel(points[i][0], points[i][1], 1);
    // Neither possible result is 9, so a call that left the output unwritten would fail the check.
    uint8_t bit = 9;
    ReadAveragedPixel1(image, bit, 5, 5, 1);
    EXPECT_EQ(bit, 0);
    image.SetPixel(points[4][0], points[4][1], 1);
    ReadAveragedPixel1(image, bit, 5, 5, 1);
    EXPECT_EQ(bit, 1);
    // Radius 0 reads the single pixel (6, 6), which is clear.
    ReadAveragedPixel1(image, bit, 6, 6, 0);
    EXPECT_EQ(bit, 0);
}

TEST(StatusTexts, AveragedColourIsAlphaWeightedAndOutsideCountsAsClear) {
    CImageTile<CImage32, 128> image;
    ASSERT_TRUE(image.Resize(8, 8));
    image.SetPixel(0, 0, 0xFFFF0000u);
    image.SetPixel(1, 0, 0x550000FFu);
    uint32_t out = 1;
    // At the corner five of the nine positions lie outside: alpha (255 + 85) / 9, red 255 x 255 /
    // 340 = 191, blue 255 x 85 / 340 = 63.
    ReadAveragedPixel32(image, out, 0, 0, 1);
    // Divisions cut off the fraction: 340 / 9 = 37.8 gives alpha 37. Weighting by alpha keeps the
    // clear positions from darkening the colour; a plain mean of red would be 255 / 9 = 28 instead
    // of 191.
    EXPECT_EQ(out, (37u << 24) | (191u << 16) | 63u);
    // The square from (5, 5) to (7, 7) is inside the image but wholly clear. The alpha sum that
    // colours are divided by is then 0, and the result must be 0, replacing the colour left in the
    // output by the call before.
    ReadAveragedPixel32(image, out, 6, 6, 1);
    EXPECT_EQ(out, 0u);

    CImageTile<CImage64, 128> deep;
    ASSERT_TRUE(deep.Resize(8, 8));
    deep.SetPixel(3, 3, 0xFFFF123400000000ull);
    uint64_t d = 0;
    ReadAveragedPixel64(deep, d, 3, 3, 0);
    EXPECT_EQ(d, 0xFFFF123400000000ull);
    ReadAveragedPixel64(deep, d, 3, 3, 1);
    // One opaque pixel among nine lowers alpha to 65535 / 9 = 7281, but red stays 0x1234 because
    // that pixel carries all the weight.
    EXPECT_EQ(d, (uint64_t(65535 / 9) << 48) | (uint64_t(0x1234) << 32));

    CImageTile<CImage8, 128> ink;
    ASSERT_TRUE(ink.Resize(8, 8));
    ink.SetPixel(2, 2, 200);
    ink.SetPixel(3, 2, 100);
    uint8_t v = 0;
    ReadAveragedPixel8(ink, v, 2, 2, 1);
    // Eight-bit values have no alpha to weight by, so this is the plain mean over nine positions,
    // 300 / 9 = 33 with the fraction dropped.
    EXPECT_EQ(v, 300 / 9);
}

TEST(StatusTexts, MoveAndMeasureTexts) {
    EXPECT_EQ(MoveText(-3, 12), L"-> ( -3, 12 )");
    // At 350 dpi, 350 pixels make one inch, hence 2.54 cm.
    EXPECT_EQ(MeasureText(10, 10, 360, 10, 350),
              L" ( 10, 10 ) - ( 360, 10 ) = ( 350, 0 ) px = ( 2.54, 0 ) cm ");
    // At 0 dpi both lengths are 0, written without decimals.
    EXPECT_EQ(MeasureText(10.7, 10, 20.2, 30.9, 0),
              L" ( 10, 10 ) - ( 20, 30 ) = ( 9, 20 ) px = ( 0, 0 ) cm ");
    EXPECT_EQ(MeasureText(0, 0, 72, 0, 72),
              L" ( 0, 0 ) - ( 72, 0 ) = ( 72, 0 ) px = ( 2.54, 0 ) cm ");
    // Sides are lengths without sign: from 10 back to 4 is 6. The first flag gives both sides the
    // longer length, 20, and the second doubles them to 40.
    EXPECT_EQ(BoxMeasureText(10, 10, 4, 30, false, false), L" ( 6, 20 )");
    EXPECT_EQ(BoxMeasureText(10, 10, 4, 30, true, false), L" ( 20, 20 )");
    EXPECT_EQ(BoxMeasureText(10, 10, 4, 30, true, true), L" ( 40, 40 )");
}

TEST(StatusTexts, HintsByToolAndChord) {
    // Builds a state from the defaults plus a layer, then applies the row's change, so each row
    // names only what differs from the plain brush case. The "no layer" row bypasses it because it
    // needs the layer flag unset.
    const auto with = [](auto change) {
        TToolHintState s;
        s.hasLayer = true;
        change(s);
        return s;
    };
    const struct {
        const char* what;
        TToolHintState state;
        std::vector<int> ids;
    } cases[] = {
        {"no layer", TToolHintState(), {}},
        {"brush", with([](TToolHintState&) {}), {13}},
        {"brush on a hidden layer", with([](TToolHintState& s) { s.blockReason = 1; }), {14}},
        {"brush not fit", with([](TToolHintState& s) { s.blockReason = 4; }), {17}},
        {"opaque edge pen",
         with([](TToolHintState& s) { s.brushKind = 5, s.opaqueEdge = true; }),
         {18}},
        {"edge pen", with([](TToolHintState& s) { s.brushKind = 6; }), {19}},
        {"selection", with([](TToolHintState& s) { s.tool = 5; }), {20}},
        {"selection with Alt",
         with([](TToolHintState& s) { s.tool = 5, s.selectSubAlt = true; }),
         {21}},
        {"selection pen", with([](TToolHintState& s) { s.tool = 5, s.subMode = 6; }), {}},
        {"layer pick", with([](TToolHintState& s) { s.tool = 3, s.subMode = 1; }), {37}},
        {"Space+Ctrl", with([](TToolHintState& s) { s.chord = 1; }), {25, 27}},
        {"Space+Ctrl+Alt sideways",
         with([](TToolHintState& s) { s.chord = 2, s.zoomDir = 1; }),
         {26, 28}},
        {"divide", with([](TToolHintState& s) { s.tool = 4; }), {32}},
        {"vanishing edit",
         with([](TToolHintState& s) {
             // For the ruler rows the hint depends on the ruler kind together with whether it is
             // being edited: a curve gives 30 when finished and open, but 31 while being placed
             // with no point yet.
             s.tool = 2, s.snapEditing = true, s.snapKind = kSnapVanishing;
         }),
         {29}},
        {"open curve", with([](TToolHintState& s) { s.tool = 2, s.snapKind = kSnapCurve; }), {30}},
        {"closed curve",
         with([](TToolHintState& s) { s.tool = 2, s.snapKind = kSnapCurve, s.curveClosed = true; }),
         {}},
        {"curve edit, empty",
         with([](TToolHintState& s) { s.tool = 2, s.snapEditing = true, s.snapKind = kSnapCurve; }),
         {31}},
        {"curve edit with a point",
         with([](TToolHintState& s) {
             // The same state as the row before plus a first point, which is enough to remove hint
             // 31.
             s.tool = 2, s.snapEditing = true, s.snapKind = kSnapCurve, s.curveHasPoint = true;
         }),
         {}},
        {"parallel edit",
         with([](TToolHintState& s) {
             s.tool = 2, s.snapEditing = true, s.snapKind = kSnapParallel;
         }),
         {23}},
        {"gradient", with([](TToolHintState& s) { s.tool = 9; }), {24}},
        {"move", with([](TToolHintState& s) { s.tool = 6; }), {24}},
        {"script base", with([](TToolHintState& s) { s.scriptBasePoint = true; }), {33}},
        {"locked brush", with([](TToolHintState& s) { s.layerLocked = true; }), {22}},
        {"locked selection",
         with([](TToolHintState& s) { s.tool = 5, s.layerLocked = true; }),
         {20}},
        {"transforming", with([](TToolHintState& s) { s.transforming = true; }), {}},
    };
    // Whole lists are compared, so the order of the ids counts as well, as in the two chord rows
    // that expect a pair.
    for (const auto& c : cases) EXPECT_EQ(ToolHintIds(c.state), c.ids) << c.what;
}

}  // namespace status_texts_test
}  // namespace neet
