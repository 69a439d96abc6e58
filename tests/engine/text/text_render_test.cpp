/*
 * Renders text records to images and one-bit masks and checks their size, placement and colours.
 * Expected sizes come from measuring single lines with the record's own renderer settings, so they
 * follow the installed font instead of fixed numbers. Many tests render a record, change a field
 * and render again, then compare the two results, so the order of those changes matters. The later
 * tests feed in huge, negative and non-finite values and check the limits on the output and what
 * is left in it after a refusal.
 */
#include "engine/text/text_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/text/text_data.h"
#include "image/plain/draw_transformed.h"
#include "image/plain/image_ops.h"
#include "image/qt/text_line.h"
#include "image/qt/text_renderer.h"
#include "text_gui_app.h"
#include "text_render_support.h"

namespace neet {
namespace {

class TextRenderTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, so the application is set up before any text
    // is measured or drawn.
    static void SetUpTestSuite() { EnsureTextTestApplication(); }

    // The measured width and height of one line of the record at dpi.
    static TRect LineBox(const CTextData& t, const std::wstring& s, int dpi = 72) {
        CTextRenderer r;
        int32_t spacing = 0;
        // The spacing is received but not used, so the measured height leaves out the record's
        // line spacing. The spacing test relies on this when it adds the spacing to h itself.
        t.MakeRenderer(r, dpi, spacing);
        return CTextLine(r, s).Measure(0, 0);
    }
    static CImage32 Render(const CTextData& t, int dpi = 72) {
        CImage32 out;
        // A function that returns a value cannot use ASSERT_TRUE, so a failed render is recorded
        // here and the test goes on with whatever is in the image.
        EXPECT_TRUE(RenderTextToImage(t, out, dpi));
        return out;
    }
};

TEST_F(TextRenderTest, RecordWithoutLinesIsOneByThreeAndTransparent) {
    CImage32 out;
    ASSERT_TRUE(RenderTextToImage(CTextData(), out, 72));
    EXPECT_EQ(out.Width(), 1);
    EXPECT_EQ(out.Height(), 3);
    EXPECT_TRUE(AllTransparent(out));
}

TEST_F(TextRenderTest, OneLineIsItsMeasuredSizePlusThreeRowsInTheTextColour) {
    CTextData t = PixelText({L"Hello"}, 20);
    t.color = 0xff336699u;
    const TRect box = LineBox(t, L"Hello");
    const CImage32 out = Render(t);
    EXPECT_EQ(out.Width(), box.w);
    EXPECT_EQ(out.Height(), box.h + 3);
    const TRect ink = InkBox(out);
    ASSERT_FALSE(ink.IsEmpty());
    // Without anti-aliasing every pixel is the colour at full or no alpha.
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x) {
            const uint32_t p = *out.PixelPtr(x, y);
            // Empty pixels keep the red, green and blue of the text colour and have only their
            // alpha at zero, so the background is 0x00336699 and not 0.
            EXPECT_TRUE(p == 0xff336699u || p == 0x00336699u) << std::hex << p;
        }
}

TEST_F(TextRenderTest, PointsBecomePixelsByTheResolution) {
    // Pixels are points * dpi / 72: 24 pt at 96 dpi is 32 px, and 12 pt at 600 dpi is 100 px.
    struct Case {
        double points;
        int dpi;
        double pixels;
    } cases[] = {{24, 72, 24}, {24, 96, 32}, {12, 600, 100}, {9, 96, 12}};
    for (const Case& c : cases) {
        CTextData pt = PixelText({L"Ag"}, c.points);
        pt.unit = kTextUnitPoint;
        const CTextData px = PixelText({L"Ag"}, c.pixels);
        const CImage32 a = Render(pt, c.dpi), b = Render(px, 72);
        ASSERT_EQ(a.Width(), b.Width()) << c.points << "pt at " << c.dpi;
        ASSERT_EQ(a.Height(), b.Height());
        EXPECT_TRUE(SameBlock(a, 0, 0, b, 0, 0, a.Width(), a.Height()));
    }
}

TEST_F(TextRenderTest, SizesStopAtFiveThousandPixels) {
    CTextData at = PixelText({L"."}, 5000), over = PixelText({L"."}, 5001);
    // At 600 dpi, 1000 pt is about 8333 px, so this record passes the limit only after conversion.
    // It shows that the limit applies to the pixel size, not to the number stored in the record.
    CTextData points = PixelText({L"."}, 1000);
    points.unit = kTextUnitPoint;
    const int h = LineBox(at, L".").h;
    EXPECT_GT(h, 4000);
    EXPECT_EQ(LineBox(over, L".").h, h);
    EXPECT_EQ(LineBox(points, L".", 600).h, h);
    // One pixel below the limit must still measure smaller; otherwise a lower limit would pass the
    // checks above.
    CTextData below = PixelText({L"."}, 4999);
    EXPECT_LT(LineBox(below, L".").h, h);
}

// Two lines whose widths differ by an odd amount, the longer odd: the halves round down.
TEST_F(TextRenderTest, AlignmentPlacesShortLinesOnTheLongOne) {
    CTextData t = PixelText({}, 17);
    std::wstring shortLine, longLine;
    int ws = 0, W = 0;
    for (const wchar_t* s : {L"i", L"ii", L"a", L"aa", L"x", L"iii", L"ai"}) {
        // Widths depend on the font, so the even width is searched for among short strings instead
        // of being assumed.
        if (LineBox(t, s).w % 2 == 0) {
            shortLine = s;
            ws = LineBox(t, s).w;
            break;
        }
    }
    ASSERT_FALSE(shortLine.empty());
    // Tries up to 120 mixes of W, i and m until one has an odd width greater than ws. All three
    // loops stop at the first match, so W still holds the width of the accepted line afterwards.
    for (int a = 1; a < 6 && longLine.empty(); ++a)
        for (int b = 0; b < 6 && longLine.empty(); ++b)
            for (int c = 0; c < 4 && longLine.empty(); ++c) {
                const std::wstring candidate = std::wstring(size_t(a), L'W') +
                                               std::wstring(size_t(b), L'i') +
                                               std::wstring(size_t(c), L'm');
                W = LineBox(t, candidate).w;
                if (W % 2 == 1 && W > ws) longLine = candidate;
            }
    ASSERT_FALSE(longLine.empty());
    const CImage32 alone = Render(PixelText({shortLine}, 17));
    const int h = LineBox(t, shortLine).h;
    // With W = 31 and ws = 8 the places would be 0, 15 - 4 = 11 and 23. The exact middle is 11.5,
    // so a result rounded up would miss by one pixel.
    const int expected[] = {0, W / 2 - ws / 2, W - ws};
    for (int align = 0; align <= 2; ++align) {
        t.SetLines({longLine, shortLine});
        t.align = align;
        const CImage32 out = Render(t);
        ASSERT_EQ(out.Width(), W);
        // The short line is second and there is no extra spacing, so it starts at row h. Only its
        // h rows are compared, without the three rows added below the block.
        EXPECT_TRUE(SameBlock(alone, 0, 0, out, expected[align], h, ws, h)) << "align " << align;
        // Nothing of the short line outside its place.
        EXPECT_TRUE(align == 0 || (*out.PixelPtr(expected[align] - 1, h + h / 2) >> 24) == 0);
    }
}

TEST_F(TextRenderTest, NegativeLineSpacingOverlapsLinesAndKeepsTheBlockTall) {
    CTextData t = PixelText({L"Ag", L"Ag", L"Ag"}, 20);
    t.lm = -5;
    const int h = LineBox(t, L"Ag").h;
    const CImage32 one = Render(PixelText({L"Ag"}, 20));
    const CImage32 out = Render(t);
    // Lines step by h - 5, but the height still counts h for each of the three, so negative
    // spacing does not shrink the block.
    EXPECT_EQ(out.Height(), 3 * h + 3);
    // The last line, drawn last, shows whole at 2 (h - 5).
    int inked = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < one.Width(); ++x) {
            const uint32_t p = *one.PixelPtr(x, y);
            // Where the last line is transparent, ink of the line above may show through, so only
            // its inked pixels are compared.
            if (!(p >> 24)) continue;
            ++inked;
            ASSERT_EQ(*out.PixelPtr(x, 2 * (h - 5) + y), p) << x << "," << y;
        }
    // Without a minimum count, a blank render would pass the loop without comparing a single
    // pixel.
    EXPECT_GT(inked, 20);
    t.lm = 4;
    // Positive spacing does count, and for the last line as well: three times h + 4, not two gaps
    // of 4.
    EXPECT_EQ(Render(t).Height(), 3 * (h + 4) + 3);
}

TEST_F(TextRenderTest, ItalicWidensByHalfTheSize) {
    CTextData t = PixelText({L"Hf"}, 31);
    t.italic = true;
    const TRect line = LineBox(t, L"Hf");
    // The division is on integers: size 31 adds 15 columns.
    EXPECT_EQ(Render(t).Width(), line.w + 31 / 2);
}

TEST_F(TextRenderTest, EdgesWidenByBothWidthsOnEachSideOuterColourOutermost) {
    CTextData t = PixelText({L"I"}, 40);
    t.color = 0xff00ff00u;
    t.edgeColor = 0xffff0000u;
    t.edgeColor2 = 0xff0000ffu;
    const CImage32 plain = Render(t);
    t.edgePixel = 2;
    t.edgePixel2 = 3;
    const CImage32 edged = Render(t);
    // Widths 2 and 3 add 5 pixels on each side, so 10 in each direction.
    EXPECT_EQ(edged.Width(), plain.Width() + 10);
    EXPECT_EQ(edged.Height(), plain.Height() + 10);
    // Through the middle of the stem from the left: blue ring, red ring, then the green glyph.
    const TRect ink = InkBox(plain);
    // The ink box comes from the render without edges. The edges move the glyph 5 rows down, so
    // the same shift is added to reach the middle of the stem.
    const int y = ink.y + ink.h / 2 + 5;
    int x = 0;
    while (x < edged.Width() && (*edged.PixelPtr(x, y) >> 24) == 0) ++x;
    // Stops the test before the colour checks could read past the right border.
    ASSERT_LT(x + 5, edged.Width());
    EXPECT_EQ(x, ink.x);  // 5 px out from the glyph's left edge at ink.x + 5
    for (int i = 0; i < 3; ++i) EXPECT_EQ(*edged.PixelPtr(x + i, y), 0xff0000ffu) << i;
    for (int i = 3; i < 5; ++i) EXPECT_EQ(*edged.PixelPtr(x + i, y), 0xffff0000u) << i;
    EXPECT_EQ(*edged.PixelPtr(x + 5, y), 0xff00ff00u);
    // Absurd widths are held to 32 each.
    t.edgePixel = 2000000000;
    t.edgePixel2 = -5;
    const CImage32 held = Render(t);
    // The first width is held to 32 and the negative one counts as 0, so the growth is 2 * 32 =
    // 64.
    EXPECT_EQ(held.Width(), plain.Width() + 64);
}

TEST_F(TextRenderTest, ColumnTurnPutsTheFirstLineRightmost) {
    CTextData t = PixelText({L"AAA", L"g"}, 20);
    const CImage32 flat = Render(t);
    t.column = true;
    const CImage32 turned = Render(t);
    ASSERT_EQ(turned.Width(), flat.Height());
    ASSERT_EQ(turned.Height(), flat.Width());
    // A quarter turn clockwise: the top left pixel of the flat image lands in the top right
    // corner, and its lowest row becomes column 0.
    for (int y = 0; y < turned.Height(); ++y)
        for (int x = 0; x < turned.Width(); ++x)
            ASSERT_EQ(*turned.PixelPtr(x, y), *flat.PixelPtr(y, flat.Height() - 1 - x));
    // The three A run down the right side; the short second line stays left of them.
    const TRect ink = InkBox(turned);
    const int h = LineBox(t, L"AAA").h;
    EXPECT_GT(ink.Bottom(), LineBox(t, L"AA").w);
    EXPECT_GE(ink.Right(), turned.Width() - 3 - h);
}

TEST_F(TextRenderTest, RotationSizesTheOutputToTheTurnedExtent) {
    CTextData t = PixelText({L"Wide line", L"x"}, 20);
    const CImage32 flat = Render(t);
    t.rotRad = M_PI / 2;
    const CImage32 quarter = Render(t);
    // In floating point the cosine of M_PI / 2 is about 6e-17, not 0, so rounding up the raw
    // extent can add a pixel. The sides must still swap exactly.
    EXPECT_EQ(quarter.Width(), flat.Height());
    EXPECT_EQ(quarter.Height(), flat.Width());
    // The first line runs down the right side.
    const TRect ink = InkBox(quarter);
    EXPECT_GT(ink.x + ink.w / 2, quarter.Width() / 2);
    t.rotRad = M_PI / 6;
    const CImage32 thirty = Render(t);
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    // The extent is that of the turned rectangle, rounded up. For a flat image of 100 x 50 it
    // would be 86.6 + 25 = 111.6, so 112 wide, and 50 + 43.3 = 93.3, so 94 high.
    EXPECT_EQ(thirty.Width(), int(std::ceil(flat.Width() * c + flat.Height() * s)));
    EXPECT_EQ(thirty.Height(), int(std::ceil(flat.Width() * s + flat.Height() * c)));
    // A non-finite angle draws unrotated.
    t.rotRad = std::numeric_limits<double>::infinity();
    const CImage32 inf = Render(t);
    EXPECT_EQ(inf.Width(), flat.Width());
    EXPECT_TRUE(SameBlock(inf, 0, 0, flat, 0, 0, flat.Width(), flat.Height()));
}

TEST_F(TextRenderTest, DrawTransformedClipsNegativeWidthsAndIgnoresScaleZero) {
    CImage32 source(8, 8);
    Fill(source, 0xff112233u);
    CImage32 dest(40, 4);
    Fill(dest, 0u);
    DrawTransformed(dest, source, 0.0, 0.0, kTransformNearest, nullptr, 0, 0, 40, 4, 4, 4, 0, 0);
    // This also confirms the blank start that the next call needs, since the final loop expects 0
    // outside the clip.
    EXPECT_TRUE(AllTransparent(dest));
    // Clip width -10 at x = 20 covers x = 10 .. 19; a 100x scaled-up source covers all of it.
    DrawTransformed(dest, source, 0.0, 100.0, kTransformNearest, nullptr, 20, 0, -10, 4, 4, 4, 0,
                    0);
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(*dest.PixelPtr(x, 1), x >= 10 && x < 20 ? 0xff112233u : 0u) << x;
}

TEST_F(TextRenderTest, MaskKeepsTheLayoutOfTheImage) {
    CTextData t = PixelText({L"Mask", L"ij"}, 22);
    t.align = kTextAlignEnd;
    t.column = true;
    const CImage32 image = Render(t);
    CImage1 mask;
    ASSERT_TRUE(RenderTextToMask(t, mask, 72));
    // The image has three more rows, which the turn made three more columns on the left.
    ASSERT_EQ(mask.Width(), image.Width() - 3);
    ASSERT_EQ(mask.Height(), image.Height());
    int set = 0;
    for (int y = 0; y < mask.Height(); ++y)
        for (int x = 0; x < mask.Width(); ++x) {
            // The lowest bit of a byte is the leftmost pixel, so x = 10 is read from bit 2.
            const bool bit = (*mask.BytePtr(x, y) >> (x & 7)) & 1;
            const bool ink = (*image.PixelPtr(x + 3, y) >> 24) >= 128;
            ASSERT_EQ(bit, ink) << x << "," << y;
            set += bit;
        }
    EXPECT_GT(set, 50);
}

TEST_F(TextRenderTest, HugeRotatedBlocksAreRefusedUnderTheAreaCap) {
    // 20000 pixels wide (capped), rotated 45 degrees: about 14 000 square, over the cap.
    CTextData t = PixelText({std::wstring(250, L'W')}, 100);
    t.rotRad = M_PI / 4;
    CImage32 out;
    EXPECT_FALSE(RenderTextToImage(t, out, 72));
    // A refusal leaves a single transparent pixel in the output, not an image without a size.
    EXPECT_EQ(out.Width(), 1);
    EXPECT_EQ(out.Height(), 1);
    EXPECT_TRUE(AllTransparent(out));
    // Unrotated it fits: 20000 x (line + 3).
    t.rotRad = 0;
    ASSERT_TRUE(RenderTextToImage(t, out, 72));
    EXPECT_EQ(out.Width(), kMaxTextBlockSide);
    // 20000 x 20000 is refused before anything is drawn.
    t.SetLines(std::vector<std::wstring>(220, std::wstring(250, L'W')));
    EXPECT_FALSE(RenderTextToImage(t, out, 72));
    // The output held the 20000 pixel wide image from the call before, so this shows that a
    // refusal replaces old content.
    EXPECT_EQ(out.Width(), 1);
    CImage1 mask;
    EXPECT_FALSE(RenderTextToMask(t, mask, 72));
    EXPECT_EQ(mask.Width(), 1);
}

TEST_F(TextRenderTest, AbsurdValuesRenderSomethingBoundedOrNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The first five rows strain the size and cm, the next three lm and the angle. The last
    // combines a negative size with a huge but finite angle.
    struct Case {
        double cs, cm, lm, rot;
    } cases[] = {{nan, 0, 0, 0},    {inf, 0, 0, 0},   {1e300, 0, 0, 0},
                 {20, -1e12, 0, 0}, {20, 1e12, 0, 0}, {20, 0, -1e9, 0},
                 {20, 0, nan, 0},   {20, 0, 0, nan},  {-30, 0, 0, 1e300}};
    for (const Case& c : cases) {
        CTextData t = PixelText({L"Ab", L"cd"}, c.cs);
        t.cm = c.cm;
        t.lm = c.lm;
        t.rotRad = c.rot;
        CImage32 out;
        // The result is ignored on purpose, because drawing and refusing are both accepted. Only
        // the size of the output is checked.
        RenderTextToImage(t, out, 72);
        EXPECT_GE(out.Width(), 1);
        // The product is taken in 64 bits so that oversized sides could not overflow int and slip
        // under the cap.
        EXPECT_LE(int64_t(out.Width()) * out.Height(), kMaxTextBlockPixels);
    }
}

TEST_F(TextRenderTest, HundredThousandLinesAreClippedToTheSideLimit) {
    CTextData t = PixelText(std::vector<std::wstring>(100000, L"a"), 10);
    CImage32 out;
    ASSERT_TRUE(RenderTextToImage(t, out, 72));
    // Too many lines are cut off and the call still succeeds, because the narrow block stays
    // within the area cap. The exact match means the three extra rows do not push the height past
    // the limit.
    EXPECT_EQ(out.Height(), kMaxTextBlockSide);
}

}  // namespace
}  // namespace neet
