/*
 * Pins down CTextData, the record of a text block's font, style, lengths, colours and lines, and
 * CTextLayerData, which adds an offset. Fields are plain and take whatever is assigned; limits are
 * applied when values are read through LengthToPixels, InnerEdge and OuterEdge, or handed to a
 * CTextRenderer by MakeRenderer. The copy tests start from Styled. No test here sets up a GUI
 * application.
 */
#include "engine/text/text_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "image/qt/text_renderer.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace {

TEST(TextDataTest, NewRecordHasTheDocumentedDefaults) {
    const CTextData t;
    EXPECT_EQ(t.font, L"");
    EXPECT_EQ(t.charSet, 0);
    EXPECT_FALSE(t.bold);
    EXPECT_FALSE(t.italic);
    EXPECT_FALSE(t.strike);
    EXPECT_FALSE(t.under);
    EXPECT_FALSE(t.column);
    EXPECT_EQ(t.unit, kTextUnitPoint);
    EXPECT_EQ(t.cs, 10.0);
    EXPECT_EQ(t.cm, 0.0);
    EXPECT_EQ(t.lm, 0.0);
    EXPECT_EQ(t.align, kTextAlignStart);
    EXPECT_TRUE(t.antialias);
    EXPECT_EQ(t.GetColor(), 0xff000000u);
    EXPECT_EQ(t.rotRad, 0.0);
    EXPECT_EQ(t.edgeColor, 0xffffffffu);
    EXPECT_EQ(t.edgeColor2, 0xff000000u);
    EXPECT_EQ(t.edgePixel, 0);
    EXPECT_EQ(t.edgePixel2, 0);
    EXPECT_EQ(t.LineCount(), 0);
    // A record may have no lines at all, and asking for the first one then gives an empty string.
    EXPECT_EQ(t.GetFirstLine(), L"");
}

// Every field differs from its default, so a copy that forgets one shows up. A field added to
// CTextData needs a value here and a check in the copy test.
CTextData Styled() {
    CTextData t;
    t.SetFont(L"@IPAGothic", 128);
    t.bold = t.italic = t.strike = t.under = t.column = true;
    t.unit = kTextUnitPixel;
    // 24.5, like the 0.25 below, is exact in binary, so the copy can be compared with plain
    // equality.
    t.cs = 24.5;
    t.cm = -3.0;
    t.lm = -5.0;
    t.align = kTextAlignEnd;
    t.antialias = false;
    t.color = 0xff102030u;
    t.rotRad = 0.25;
    t.edgeColor = 0xff405060u;
    t.edgeColor2 = 0xff708090u;
    t.edgePixel = 2;
    t.edgePixel2 = 3;
    t.SetLines({L"ab", L"cd"});
    return t;
}

TEST(TextDataTest, CopyFromTakesEveryFieldAndReplacesTheLines) {
    const CTextData source = Styled();
    CTextData target;
    // Five lines against the source's two: a copy that only overwrote the leading lines would
    // leave the last three behind.
    target.SetLines({L"1", L"2", L"3", L"4", L"5"});
    target.CopyFrom(source);
    EXPECT_EQ(target.GetFace(), L"@IPAGothic");
    EXPECT_EQ(target.charSet, 128);
    EXPECT_TRUE(target.bold && target.italic && target.strike && target.under && target.column);
    EXPECT_EQ(target.unit, kTextUnitPixel);
    EXPECT_EQ(target.cs, 24.5);
    EXPECT_EQ(target.cm, -3.0);
    EXPECT_EQ(target.lm, -5.0);
    EXPECT_EQ(target.align, kTextAlignEnd);
    EXPECT_FALSE(target.antialias);
    EXPECT_EQ(target.color, 0xff102030u);
    EXPECT_EQ(target.rotRad, 0.25);
    EXPECT_EQ(target.edgeColor, 0xff405060u);
    EXPECT_EQ(target.edgeColor2, 0xff708090u);
    EXPECT_EQ(target.edgePixel, 2);
    EXPECT_EQ(target.edgePixel2, 3);
    ASSERT_EQ(target.LineCount(), 2);
    EXPECT_EQ(target.GetLines(), (std::vector<std::wstring>{L"ab", L"cd"}));
    // Clearing the target's lines before reading the source's would empty both here, as they are
    // the same record.
    target.CopyFrom(target);  // onto itself: nothing lost
    EXPECT_EQ(target.LineCount(), 2);
}

TEST(TextDataTest, LineAccessors) {
    CTextData t;
    t.AddLine(L"ab");
    t.AddLine(L"cd");
    EXPECT_EQ(t.GetFirstLine(), L"ab");
    EXPECT_EQ(t.GetLine(1), L"cd");
    EXPECT_EQ(t.GetLine(2), L"");
    EXPECT_EQ(t.GetLine(-1), L"");
    t.SetLines({L"x"});
    EXPECT_EQ(t.GetLines(), std::vector<std::wstring>{L"x"});
}

TEST(TextDataTest, AtFaceKeepsColumnAsSet) {
    CTextData t;
    t.SetFont(L"@IPAGothic", 128);
    // The leading @ decides whether the face is vertical. Column is a separate field that SetFont
    // leaves alone, whichever way the face changes.
    EXPECT_TRUE(t.IsVerticalFace());
    EXPECT_FALSE(t.column);
    t.column = true;
    t.SetFont(L"IPAGothic", 128);
    EXPECT_FALSE(t.IsVerticalFace());
    EXPECT_TRUE(t.column);
}

TEST(TextDataTest, LengthsConvertByUnitAndDpi) {
    struct Case {
        double value;
        int32_t unit;
        int32_t dpi;
        int32_t pixels;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Points become value * dpi / 72 and pixels ignore the dpi. The result is cut toward zero, not
    // rounded, and held to -5000..5000: 200 points at 600 dpi are 1666.67, so 1666, and 1000
    // points are 8333, so 5000. NaN and both infinities give 0, whereas a huge finite value gives
    // the limit. The limit has to be applied before the conversion to an integer, which is
    // undefined in C++ for a double out of range.
    const Case cases[] = {
        {10.0, kTextUnitPoint, 72, 10},     {10.0, kTextUnitPoint, 96, 13},
        {200.0, kTextUnitPoint, 600, 1666}, {1000.0, kTextUnitPoint, 600, 5000},
        {600.0, kTextUnitPoint, 720, 5000}, {600.1, kTextUnitPoint, 720, 5000},
        {5000.0, kTextUnitPixel, 72, 5000}, {5001.0, kTextUnitPixel, 72, 5000},
        {4999.9, kTextUnitPixel, 72, 4999}, {24.9, kTextUnitPixel, 600, 24},
        {-5.0, kTextUnitPixel, 72, -5},     {-7.5, kTextUnitPoint, 96, -10},
        {-1e12, kTextUnitPixel, 72, -5000}, {-5000.0, kTextUnitPixel, 72, -5000},
        {1e300, kTextUnitPoint, 600, 5000}, {nan, kTextUnitPoint, 72, 0},
        {inf, kTextUnitPixel, 72, 0},       {-inf, kTextUnitPoint, 72, 0},
        {0.0, kTextUnitPoint, 600, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CTextData::LengthToPixels(c.value, c.unit, c.dpi), c.pixels)
            << c.value << " unit " << c.unit << " at " << c.dpi;
    }
}

TEST(TextDataTest, EdgeWidthsAreHeldToTheDialogRange) {
    CTextData t;
    const int32_t cases[][2] = {{0, 0}, {-5, 0}, {32, 32}, {33, 32}, {2000000000, 32}, {7, 7}};
    for (const auto& c : cases) {
        // The widths are assigned straight to the fields, so it is the accessors that hold them to
        // 0..32.
        t.edgePixel = t.edgePixel2 = c[0];
        EXPECT_EQ(t.InnerEdge(), c[1]) << c[0];
        EXPECT_EQ(t.OuterEdge(), c[1]) << c[0];
    }
}

TEST(TextDataTest, MakeRendererTakesFaceStyleAndConvertedLengths) {
    CTextData t = Styled();
    t.unit = kTextUnitPoint;
    t.cs = 200.0;
    t.cm = -36.0;
    // A line spacing that is not a number must reach the caller as 0.
    t.lm = std::numeric_limits<double>::quiet_NaN();
    CTextRenderer r;
    r.SetColor(0xff00ff00u);
    // 99 is not a possible result here, so the check below proves that MakeRenderer writes the
    // spacing. It goes out through this argument and not through the renderer.
    int32_t lineSpacing = 99;
    t.MakeRenderer(r, 600, lineSpacing);
    EXPECT_EQ(r.Face(), L"@IPAGothic");
    EXPECT_EQ(r.CharSet(), 128);
    EXPECT_TRUE(r.Bold());
    EXPECT_TRUE(r.Italic());
    EXPECT_FALSE(r.Antialias());
    EXPECT_EQ(r.GetSize(), 1666);
    // -36 points at 600 dpi are -36 * 600 / 72 = -300 pixels; negative spacing keeps its sign.
    EXPECT_EQ(r.CharSpacing(), -300);
    EXPECT_EQ(lineSpacing, 0);
    EXPECT_EQ(r.Color(), 0xff000000u);  // the default again: callers set it
}

TEST(TextLayerDataTest, CopyOffsetAndRect) {
    CTextLayerData a;
    a.CopyTextFrom(Styled());
    a.SetOffset(-20, 35);
    CTextLayerData b;
    b.SetLines({L"1", L"2", L"3"});
    // CopyFrom takes the offset together with the text, while CopyTextFrom further down leaves the
    // target's offset alone.
    b.CopyFrom(a);
    EXPECT_EQ(b.GetOffsetX(), -20);
    EXPECT_EQ(b.GetOffsetY(), 35);
    EXPECT_EQ(b.LineCount(), 2);
    // Offset adds to the position, where SetOffset replaces it: -20 + 5 = -15 and 35 - 5 = 30.
    b.Offset(5, -5);
    EXPECT_EQ(b.GetOffsetX(), -15);
    EXPECT_EQ(b.GetOffsetY(), 30);
    // Text only: the offset stays.
    CTextLayerData c;
    c.SetOffset(1, 2);
    c.CopyTextFrom(a);
    EXPECT_EQ(c.GetOffsetX(), 1);
    EXPECT_EQ(c.GetFace(), L"@IPAGothic");

    CImageTile<CImage32, 128> image(300, 80);
    // The place comes from the offset and the size from the image passed in, so the rectangle fits
    // the text only if that image was rendered from it.
    const TRect r = a.GetRect(image);
    EXPECT_EQ(r.x, -20);
    EXPECT_EQ(r.y, 35);
    EXPECT_EQ(r.w, 300);
    EXPECT_EQ(r.h, 80);
}

}  // namespace
}  // namespace neet
