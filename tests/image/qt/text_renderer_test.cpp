/*
 * Checks text measuring and drawing, the cache of rendered text and a one-bit surface. Expected
 * sizes mostly come from QFontMetrics on the renderer's own font, so they follow whichever font
 * the system supplies. Tests set up a CTextRenderer, measure a string, draw it as a coverage mask
 * or into a colour image, and compare the two. Without anti-aliasing pixels are either full or
 * empty, which lets several tests count exact values. The suite's setup must create the GUI
 * application before fonts are used.
 */
#include "image/qt/text_renderer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <climits>
#include <string>

#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/qt/screen_image.h"
#include "image/qt/text_line.h"

namespace neet {
namespace text_renderer_test {

// Fonts need a GUI application; the offscreen platform serves when no display is set.
void EnsureGuiApplication() {
    // Qt allows one application object per process, so one that exists already is reused.
    if (QCoreApplication::instance()) return;
    // The platform is chosen while QGuiApplication is constructed, so the variable must be set
    // before that. A value given from outside is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps references to argc and argv, so they must outlive this function; hence
    // the statics.
    static int argc = 1;
    static char name[] = "text_renderer_test";
    static char* argv[] = {name, nullptr};
    // Not deleted here: fonts are needed by all later tests in the process.
    new QGuiApplication(argc, argv);
}

class TextRendererTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }

    // Takes a single UTF-16 unit, so it suits only characters inside the BMP.
    static int Advance(const CTextRenderer& r, wchar_t c) {
        return QFontMetrics(r.MakeFont()).horizontalAdvance(QChar(char16_t(c)));
    }
    static int LineHeight(const CTextRenderer& r) { return QFontMetrics(r.MakeFont()).height(); }
    // Measures without drawing: there is no target image and the last argument is false, so only
    // out is filled in.
    static TRect Measure(const CTextRenderer& r, const std::wstring& text, int x = 0, int y = 0) {
        TRect out;
        r.DrawChars(nullptr, text, x, y, out, false);
        return out;
    }
    // Level 1 counts pixels with any ink, level 255 only fully covered ones. Equal counts for both
    // mean that there are no intermediate values.
    static int CountAtLeast(const CImage8& img, int level) {
        int n = 0;
        for (int y = 0; y < img.Height(); ++y)
            for (int x = 0; x < img.Width(); ++x) n += *img.PixelPtr(x, y) >= level;
        return n;
    }
};

TEST_F(TextRendererTest, FontFollowsSettingsAndHoldsAbsurdHeights) {
    ASSERT_TRUE(IsTextRenderingAvailable());
    CTextRenderer r;
    r.SetSize(12);
    r.SetBold(true);
    EXPECT_EQ(r.MakeFont().pixelSize(), 12);
    EXPECT_TRUE(r.MakeFont().bold());
    EXPECT_EQ(r.MakeFont().styleStrategy() & QFont::NoAntialias, QFont::NoAntialias);
    // The sign of the height is dropped, so -12 gives the same font as 12.
    r.SetSize(-12);
    EXPECT_EQ(r.MakeFont().pixelSize(), 12);
    // INT_MIN has no positive counterpart in an int, so simply negating it would overflow before
    // the limit is applied.
    for (int height : {kMaxTextPixelHeight, kMaxTextPixelHeight + 1, INT_MAX, INT_MIN}) {
        r.SetSize(height);
        EXPECT_EQ(r.MakeFont().pixelSize(), kMaxTextPixelHeight) << height;
    }
}

TEST_F(TextRendererTest, EmptyTextMeasuresOnePixelWideAndOneLineTall) {
    CTextRenderer r;
    // A width of 1 rather than 0 keeps the coverage image for empty text a real one, though
    // without ink.
    EXPECT_EQ(Measure(r, L"", 5, 7), TRect(5, 7, 1, LineHeight(r)));
    CImage8 coverage;
    EXPECT_TRUE(r.DrawCoverage(coverage, L""));
    EXPECT_EQ(coverage.Width(), 1);
    EXPECT_EQ(coverage.Height(), LineHeight(r));
    EXPECT_EQ(CountAtLeast(coverage, 1), 0);
}

TEST_F(TextRendererTest, CellsFollowAdvanceAndSpacing) {
    CTextRenderer r;
    r.SetSize(12);
    const int a = Advance(r, L'W');
    const int b = Advance(r, L'o');
    // The case with spacing -3 below needs cells wider than 3 pixels, or the spacing would use up
    // the whole cell.
    ASSERT_GT(b, 3);
    // The line is shaped as a whole: kerning may pull the pair together by a pixel or two.
    const int pair = Measure(r, L"Wo").w;
    EXPECT_LE(pair, a + b);
    EXPECT_GE(pair, a + b - 2);
    struct Case {
        int spacing;
        int width;
    } cases[] = {{0, pair}, {2, pair + 2 + 2}, {-3, pair - 3}};
    // Positive spacing widens both cells, so 2 adds 4 in total. Negative spacing shortens the line
    // only between characters: -3 takes 3 off once, because the last cell still reaches its full
    // width.
    for (const Case& c : cases) {
        r.SetCharSpacing(c.spacing);
        EXPECT_EQ(Measure(r, L"Wo", 4, 9), TRect(4, 9, c.width, LineHeight(r))) << c.spacing;
    }
    // Spacing beyond any sensible size measures without overflowing.
    r.SetCharSpacing(INT_MAX);
    // Four characters, so that the spacings added together would exceed an int.
    const TRect wide = Measure(r, L"WWWW");
    EXPECT_GT(wide.w, 0);
    r.SetCharSpacing(INT_MIN);
    EXPECT_GT(Measure(r, L"WWWW").w, 0);
}

// A line measured before its cells are asked for spans exactly the union of its cells, in every
// script, at every spacing, at any place.
TEST_F(TextRendererTest, AMeasureBeforeTheCellsIsTheirUnion) {
    // Besides plain text, the lines hold mixed scripts, combining marks, characters outside the
    // BMP, right-to-left text, blanks only and a lone zero-width space. In these, cells and code
    // units need not match one to one or run from left to right.
    const std::wstring lines[] = {L"Wo",
                                  L"The quick brown fox",
                                  L"\u65e5\u672c\u8a9e\u3068 Latin",
                                  L"e\u0301e\u0301 \U00020B9F \U0001F600",
                                  L"\u05e9\u05dc\u05d5\u05dd abc",
                                  L"  ",
                                  L"\u200b"};
    for (const int spacing : {0, 3, -2}) {
        for (const std::wstring& text : lines) {
            CTextRenderer r;
            r.SetFace(L"DejaVu Sans", 0);
            r.SetSize(14);
            r.SetCharSpacing(spacing);
            // A new line object for each case, so that Measure runs before Cell has been called on
            // it.
            CTextLine line(r, text);
            const TRect measured = line.Measure(7, 5);
            TRect cells;
            for (int i = 0; i < line.CellCount(); ++i) {
                // Cells are relative to the start of the line, so x is moved by the measuring
                // position and y is set to it.
                TRect c = line.Cell(i);
                c.x += 7;
                c.y = 5;
                cells.Union(c);
            }
            EXPECT_EQ(measured, cells)
                << spacing << " " << QString::fromStdWString(text).toStdString();
            // Asking for the cells must not change what a later measure reports.
            EXPECT_EQ(line.Measure(7, 5), measured);
        }
    }
}

TEST_F(TextRendererTest, CoverageHasTheMeasuredSizeAndSolidGlyphs) {
    CTextRenderer r;
    r.SetSize(12);
    const TRect m = Measure(r, L"9999");
    EXPECT_EQ(m.w, 4 * Advance(r, L'9'));
    CImage8 coverage;
    ASSERT_TRUE(r.DrawCoverage(coverage, L"9999"));
    EXPECT_EQ(coverage.Width(), m.w);
    EXPECT_EQ(coverage.Height(), m.h);
    // Without anti-aliasing only full and empty pixels.
    const int solid = CountAtLeast(coverage, 255);
    EXPECT_GT(solid, 20);
    // As many pixels with any ink as with full ink, so nothing lies in between.
    EXPECT_EQ(CountAtLeast(coverage, 1), solid);

    r.SetAntialias(true);
    CImage8 smooth;
    ASSERT_TRUE(r.DrawCoverage(smooth, L"9999"));
    // Smooth edges add partly covered pixels, which only the lower level counts.
    EXPECT_GT(CountAtLeast(smooth, 1), CountAtLeast(smooth, 255));

    // Anti-aliasing goes off again so that the bold count is compared with solid under the same
    // conditions.
    r.SetAntialias(false);
    r.SetBold(true);
    CImage8 bold;
    ASSERT_TRUE(r.DrawCoverage(bold, L"9999"));
    EXPECT_GT(CountAtLeast(bold, 255), solid);
}

TEST_F(TextRendererTest, NonAsciiTextRendersAndCharactersOutsideTheBmpAreOneCell) {
    CTextRenderer r;
    r.SetSize(16);
    CImage8 coverage;
    ASSERT_TRUE(r.DrawCoverage(coverage, L"\u00e9\u65e5\u672c"));
    EXPECT_EQ(coverage.Width(), Measure(r, L"\u00e9\u65e5\u672c").w);
    EXPECT_GT(CountAtLeast(coverage, 255), 0);
    // U+20B9F is one cell, not two halves: with spacing 5 it widens by one spacing, as "x" does.
    const std::wstring outside = L"\U00020B9F";
    const int plain = Measure(r, outside).w;
    r.SetCharSpacing(5);
    EXPECT_EQ(Measure(r, outside).w, plain + 5);
    // The measure of "x" is taken at spacing 5 as well, so its own spacing is already included in
    // the sum.
    EXPECT_EQ(Measure(r, outside + L"x").w, plain + 5 + Measure(r, L"x").w);
    EXPECT_TRUE(r.DrawCoverage(coverage, outside + L"x"));
}

TEST_F(TextRendererTest, SampleIsOpaqueTextOnWhite) {
    CTextRenderer r;
    r.SetSize(12);
    r.SetColor(0xff2040c0u);
    CImage32 sample;
    ASSERT_TRUE(r.DrawSample(sample, L"Ag"));
    const TRect m = Measure(r, L"Ag");
    ASSERT_EQ(sample.Width(), m.w);
    ASSERT_EQ(sample.Height(), m.h);
    int white = 0;
    int ink = 0;
    for (int y = 0; y < sample.Height(); ++y) {
        for (int x = 0; x < sample.Width(); ++x) {
            const uint32_t p = *sample.PixelPtr(x, y);
            ASSERT_EQ(p >> 24, 0xffu);
            // Comparisons add 0 or 1. Together the two counters must account for every pixel of
            // the sample.
            white += p == 0xffffffffu;
            ink += p == 0xff2040c0u;
        }
    }
    EXPECT_GT(white, 0);
    EXPECT_GT(ink, 0);
    EXPECT_EQ(white + ink, m.w * m.h);  // not anti-aliased: nothing in between
}

TEST_F(TextRendererTest, DrawTextCompositesAtThePositionAndClips) {
    CTextRenderer r;
    r.SetSize(12);
    r.SetColor(0xffff0000u);
    CImage32 target(60, 30);
    Fill(target, 0xff00ff00u);
    TRect out;
    ASSERT_TRUE(r.DrawText(target, L"H", 10, 5, out, true));
    EXPECT_EQ(out, TRect(10, 5, Advance(r, L'H'), LineHeight(r)));
    int red = 0;
    for (int y = 0; y < target.Height(); ++y) {
        for (int x = 0; x < target.Width(); ++x) {
            const uint32_t p = *target.PixelPtr(x, y);
            const int r8 = int(p >> 16 & 0xff), g8 = int(p >> 8 & 0xff);
            // The right and bottom edges are exclusive, so pixels at out.Right() or out.Bottom()
            // must still be plain green.
            const bool inside = x >= out.x && x < out.Right() && y >= out.y && y < out.Bottom();
            if (!inside) {
                ASSERT_EQ(p, 0xff00ff00u) << x << "," << y;
            }
            // Thresholds instead of an exact colour leave room for rounding in the blending.
            red += r8 > 200 && g8 < 55;
        }
    }
    EXPECT_GT(red, 0);
    // Measuring alone draws nothing; text hanging over every edge is clipped.
    CImage32 copy(target);
    ASSERT_TRUE(r.DrawText(target, L"H", 40, 0, out, false));
    EXPECT_TRUE(Equals(copy, target));
    // Starts left of and above the image; the next call runs over the right and bottom edges of
    // the 60 x 30 target. The last one misses it entirely, and that is still a success.
    EXPECT_TRUE(r.DrawText(target, L"HHHHHHHHHHHH", -30, -8, out, true));
    EXPECT_TRUE(r.DrawText(target, L"HHHHHHHHHHHH", 55, 25, out, true));
    EXPECT_TRUE(r.DrawText(target, L"H", 500, 500, out, true));
}

TEST_F(TextRendererTest, TextInAViewIsDrawnWithoutClearing) {
    CTextRenderer r;
    r.SetSize(12);
    r.SetColor(0xff0000ffu);
    CImageViewWin32 view;
    ASSERT_TRUE(view.Resize(40, 20));
    Fill(view, 0xffffffffu);
    TRect out;
    r.DrawTextInRect(view, L"T", 2, 2, out, true);
    EXPECT_EQ(out, TRect(2, 2, Advance(r, L'T'), LineHeight(r)));
    int blue = 0;
    for (int y = 0; y < view.Height(); ++y)
        for (int x = 0; x < view.Width(); ++x) blue += *view.PixelPtr(x, y) == 0xff0000ffu;
    EXPECT_GT(blue, 0);
    // The far corner lies outside the text's rectangle, so the white laid down before must still
    // be there.
    EXPECT_EQ(*view.PixelPtr(39, 19), 0xffffffffu);
}

TEST_F(TextRendererTest, BlocksOverTheLimitsMeasureButRenderOnePixel) {
    CTextRenderer r;
    // MakeFont holds the height at kMaxTextPixelHeight, and it takes 100 wide letters at that
    // height to exceed the block limit.
    r.SetSize(INT_MAX);
    const std::wstring text(100, L'W');
    const TRect m = Measure(r, text);
    // Measuring is not cut to the limit, so a caller can see how large the text would have been.
    EXPECT_GT(m.w, kMaxTextBlockSide);
    CImage8 coverage;
    // A refusal still hands back a valid image of one empty pixel, not the previous contents or a
    // null image.
    EXPECT_FALSE(r.DrawCoverage(coverage, text));
    EXPECT_EQ(coverage.Width(), 1);
    EXPECT_EQ(coverage.Height(), 1);
    EXPECT_EQ(*coverage.PixelPtr(0, 0), 0);
    CImage32 target(8, 8);
    Fill(target, 0xff123456u);
    TRect out;
    // Refused text leaves the target untouched instead of drawing a part of it.
    EXPECT_FALSE(r.DrawText(target, text, 0, 0, out, true));
    EXPECT_TRUE(IsAll(target, 0xff123456u));
    CImage32 sample;
    EXPECT_FALSE(r.DrawSample(sample, text));
}

TEST_F(TextRendererTest, CacheHitsReturnIdenticalPixels) {
    CTextRenderCache cache;
    CTextRenderer r;
    r.SetSize(12);
    CImage8 first;
    CImage8 second;
    // Starts as true, so the false expected after the first call must have been written by Render.
    bool hit = true;
    ASSERT_TRUE(cache.Render(r, first, L"120", hit));
    EXPECT_FALSE(hit);
    ASSERT_TRUE(cache.Render(r, second, L"120", hit));
    EXPECT_TRUE(hit);
    ASSERT_EQ(first.Width(), second.Width());
    ASSERT_EQ(first.Height(), second.Height());
    for (int y = 0; y < first.Height(); ++y)
        for (int x = 0; x < first.Width(); ++x)
            ASSERT_EQ(*first.PixelPtr(x, y), *second.PixelPtr(x, y));
    CImage8 fresh;
    ASSERT_TRUE(r.DrawCoverage(fresh, L"120"));
    EXPECT_EQ(fresh.Width(), first.Width());

    // Any setting, or the text, differing is another entry.
    CTextRenderer bold(r);
    bold.SetBold(true);
    CTextRenderer coloured(r);
    coloured.SetColor(0xff0000ffu);
    CTextRenderer otherFace(r);
    otherFace.SetFace(L"DejaVu Serif", 128);
    // Colour separates entries although a coverage mask holds none, so the cache compares the
    // settings as a whole.
    for (const CTextRenderer* s : {&bold, &coloured, &otherFace}) {
        ASSERT_TRUE(cache.Render(*s, second, L"120", hit));
        EXPECT_FALSE(hit);
    }
    ASSERT_TRUE(cache.Render(r, second, L"12", hit));
    EXPECT_FALSE(hit);
    // The first rendering, three with other settings and one with other text.
    EXPECT_EQ(cache.Count(), 5);
}

TEST_F(TextRendererTest, CacheKeepsCapacityPlusOneAndEvictsTheLeastRecentlyUsed) {
    CTextRenderCache cache;
    ASSERT_EQ(cache.Capacity(), 10);
    CTextRenderer r;
    CImage8 out;
    bool hit = false;
    // Eleven strings, "0" to "10", all fit with a capacity of 10: the entry just added is kept on
    // top of the capacity.
    for (int i = 0; i <= 10; ++i) ASSERT_TRUE(cache.Render(r, out, std::to_wstring(i), hit));
    EXPECT_EQ(cache.Count(), 11);
    // "0" becomes the most recent, so the twelfth string pushes out "1".
    ASSERT_TRUE(cache.Render(r, out, L"0", hit));
    EXPECT_TRUE(hit);
    ASSERT_TRUE(cache.Render(r, out, L"11", hit));
    EXPECT_FALSE(hit);
    EXPECT_EQ(cache.Count(), 11);
    // Only strings expected to be present are asked for here. A miss would add an entry and push
    // another out, which is why "1" is tried last.
    for (int i : {0, 2, 10, 11}) {
        ASSERT_TRUE(cache.Render(r, out, std::to_wstring(i), hit));
        EXPECT_TRUE(hit) << i;
    }
    ASSERT_TRUE(cache.Render(r, out, L"1", hit));
    EXPECT_FALSE(hit);

    // Clearing keeps nothing; a new capacity clears too.
    cache.Clear();
    EXPECT_EQ(cache.Count(), 0);
    ASSERT_TRUE(cache.Render(r, out, L"0", hit));
    EXPECT_FALSE(hit);
    // Even at capacity 0 the newest entry stays: "b" replaces "a" and is then found again.
    cache.SetCapacity(0);
    EXPECT_EQ(cache.Count(), 0);
    ASSERT_TRUE(cache.Render(r, out, L"a", hit));
    ASSERT_TRUE(cache.Render(r, out, L"b", hit));
    EXPECT_EQ(cache.Count(), 1);
    ASSERT_TRUE(cache.Render(r, out, L"b", hit));
    EXPECT_TRUE(hit);
    // Negative capacities are stored as 0.
    cache.SetCapacity(-5);
    EXPECT_EQ(cache.Capacity(), 0);
}

TEST_F(TextRendererTest, CacheKeepsNoRefusedRendering) {
    CTextRenderCache cache;
    CTextRenderer r;
    r.SetSize(INT_MAX);
    CImage8 out;
    bool hit = true;
    EXPECT_FALSE(cache.Render(r, out, std::wstring(100, L'W'), hit));
    EXPECT_FALSE(hit);
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_EQ(out.Width(), 1);
}

TEST_F(TextRendererTest, MonochromeSurfaceCopiesLeftmostPixelToBitZero) {
    CDibSection1 section;
    ASSERT_TRUE(section.Create(13, 3));
    EXPECT_EQ(section.BitCount(), 1);
    section.Image()->setPixel(0, 0, 1);
    section.Image()->setPixel(9, 2, 1);
    CImage1 bits;
    ASSERT_TRUE(section.CopyTo(bits));
    ASSERT_EQ(bits.Width(), 13);
    ASSERT_EQ(bits.Height(), 3);
    // The mask looks at the first two pixels of the row: only pixel 0 is set, so bit 0 alone is
    // expected.
    EXPECT_EQ(*bits.BytePtr(0, 0) & 0x03, 0x01);
    // BytePtr takes a pixel column. Column 8 starts the second byte, and pixel 9 is bit 1 of it,
    // hence 0x02.
    EXPECT_EQ(*bits.BytePtr(8, 2) & 0x03, 0x02);
    EXPECT_EQ(*bits.BytePtr(0, 1), 0);

    for (auto size :
         {std::pair<int, int>{0, 5}, {5, -1}, {kMaxTextBlockSide + 1, 1}, {20000, 20000}}) {
        // A failed Create also drops the surface made before, so Image() turns null and CopyTo has
        // nothing to copy.
        EXPECT_FALSE(section.Create(size.first, size.second));
        EXPECT_EQ(section.Image(), nullptr);
        EXPECT_FALSE(section.CopyTo(bits));
    }
    EXPECT_EQ(bits.Width(), 13);  // untouched by the failed copies
}

}  // namespace text_renderer_test
}  // namespace neet
