#include "image/qt/ui_scale.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "base/system/ui_scale.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"

namespace ui_scale_test {

using namespace neet;

constexpr uint32_t kRed = 0xFFFF0000u;

// The value one paint at opacity a leaves on a transparent pixel: a pixel painted twice differs.
uint32_t Once(int a) {
    return PaintPixelValue32(0, kRed, a);
}

// Rows of the image as text: '.' untouched, a digit for the ring whose opacity the pixel got
// (index into opacities), '?' for anything else.
std::vector<std::string> Picture(const CImage32& img, const std::vector<int>& opacities) {
    std::vector<std::string> rows;
    for (int y = 0; y < img.height; ++y) {
        std::string row;
        for (int x = 0; x < img.width; ++x) {
            const uint32_t v = *img.PixelPtr(x, y);
            char ch = v == 0 ? '.' : '?';
            for (size_t i = 0; i < opacities.size(); ++i)
                if (v == Once(opacities[i])) ch = char('0' + i);
            row += ch;
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(PanelDrawTest, HighlightRectBlendsTheInterfaceColour) {
    for (bool strong : {false, true}) {
        CImage32 img(6, 5), expected(6, 5);
        Fill(img, 0xFF202020u);
        Fill(expected, 0xFF202020u);
        DrawHighlightRect(img, 1, 1, 3, 2, strong);
        BlendRect(expected, 1, 1, 3, 2, 0xFF80C4F7u, strong ? 196 : 148);
        EXPECT_TRUE(Equals(img, expected)) << strong;
        EXPECT_EQ(*img.PixelPtr(0, 0), 0xFF202020u);
        EXPECT_NE(*img.PixelPtr(1, 1), 0xFF202020u);
    }
}

TEST(PanelDrawTest, SelectionRectFollowsTheTheme) {
    for (bool dark : {false, true}) {
        SetDarkTheme(dark);
        CImage32 img(4, 4), expected(4, 4);
        Fill(img, 0xFF404040u);
        Fill(expected, 0xFF404040u);
        DrawSelectionRect(img, 0, 0, 4, 2);
        if (dark)
            BlendRect(expected, 0, 0, 4, 2, 0xFFFFFFFFu, 12);
        else
            BlendRect(expected, 0, 0, 4, 2, 0xFF80C4F7u, 24);
        EXPECT_TRUE(Equals(img, expected)) << dark;
    }
    SetDarkTheme(false);
}

TEST(PanelDrawTest, InsertionBarRows) {
    CImage32 img(9, 16);
    Fill(img, 0);
    DrawInsertionBar(img, 2, 8, 5, kRed);
    // Opacity by row, centred between rows 7 and 8.
    const int expected[16] = {0, 0, 0, 48, 64, 128, 192, 192, 192, 192, 128, 64, 48, 0, 0, 0};
    for (int y = 0; y < 16; ++y) {
        CImage32 one(1, 1);
        Fill(one, 0);
        BlendRect(one, 0, 0, 1, 1, kRed, expected[y]);
        const uint32_t want = expected[y] ? *one.PixelPtr(0, 0) : 0u;
        for (int x = 0; x < 9; ++x) {
            const bool inside = x >= 2 && x < 7;
            EXPECT_EQ(*img.PixelPtr(x, y), inside ? want : 0u) << x << "," << y;
        }
    }
}

TEST(PanelDrawTest, InsertionBarAtTheEdgesAndIntLimits) {
    CImage32 img(4, 4);
    Fill(img, 0);
    DrawInsertionBar(img, 0, 0, 4, kRed);  // rows -5 .. 4: only 0 .. 3 exist
    EXPECT_NE(*img.PixelPtr(0, 0), 0u);
    EXPECT_NE(*img.PixelPtr(3, 3), 0u);
    // Rows past the int limits and negative lengths draw nothing.
    CImage32 untouched(4, 4);
    Fill(untouched, 0);
    CImage32 none(4, 4);
    Fill(none, 0);
    DrawInsertionBar(none, 0, INT_MAX, 4, kRed);
    DrawInsertionBar(none, 0, INT_MIN, 4, kRed);
    DrawInsertionBar(none, 0, 2, -3, kRed);
    DrawInsertionBar(none, INT_MIN, 2, INT_MAX, kRed);  // ends at x = -1
    EXPECT_TRUE(Equals(none, untouched));
    // A bar far longer than the image is clipped to it.
    CImage32 wide(4, 4);
    Fill(wide, 0);
    DrawInsertionBar(wide, -5, 2, INT_MAX, kRed);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(*wide.PixelPtr(x, 1), *img.PixelPtr(0, 0));
}

TEST(PanelDrawTest, FrameRingPaintsEachBorderPixelOnce) {
    CImage32 img(10, 8);
    Fill(img, 0);
    DrawFrameRing(img, 2, 2, 6, 4, 0, kRed, 100, 1.0);
    const std::vector<std::string> want = {
        "..........", "..........", "..000000..", "..0....0..",
        "..0....0..", "..000000..", "..........", "..........",
    };
    EXPECT_EQ(Picture(img, {100}), want);
}

TEST(PanelDrawTest, FrameRingInsetAndScale) {
    // Inset 1 at scale 2: two rings, moved out by 2.
    CImage32 img(12, 10);
    Fill(img, 0);
    DrawFrameRing(img, 4, 4, 4, 2, 1, kRed, 90, 2.9);
    const std::vector<std::string> want = {
        "............", "............", "..00000000..", "..00000000..", "..00....00..",
        "..00....00..", "..00000000..", "..00000000..", "............", "............",
    };
    EXPECT_EQ(Picture(img, {90}), want);
}

TEST(PanelDrawTest, GlowFrameFadesInward) {
    for (double scale : {1.0, 2.0}) {
        const int t = static_cast<int>(scale);
        CImage32 img(24, 24);
        Fill(img, 0);
        DrawGlowFrame(img, 0, 0, 24, 24, kRed, scale);
        const int ringOpacity[5] = {162, 162, 128, 64, 48};
        // Along the middle row: each ring t pixels thick, then nothing.
        for (int x = 0; x < 12; ++x) {
            const int ring = x / t;
            const uint32_t want = ring < 5 ? Once(ringOpacity[ring]) : 0u;
            EXPECT_EQ(*img.PixelPtr(x, 12), want) << "scale " << scale << " x " << x;
            EXPECT_EQ(*img.PixelPtr(23 - x, 12), want) << "scale " << scale << " x " << x;
            EXPECT_EQ(*img.PixelPtr(12, x), want) << "scale " << scale << " y " << x;
        }
    }
}

// Rings of a small rectangle shrink to nothing: the ones that remain paint each pixel once and
// the rest draw nothing (no edge reaching back outside the box).
TEST(PanelDrawTest, GlowFrameOnTinyRectangles) {
    CImage32 img(7, 7);
    Fill(img, 0);
    DrawGlowFrame(img, 2, 2, 3, 3, kRed, 1.0);
    const std::vector<std::string> want = {
        ".......", ".......", "..000..", "..000..", "..000..", ".......", ".......",
    };
    // The centre is ring 1's single pixel, also at 162.
    EXPECT_EQ(Picture(img, {162}), want);

    CImage32 row(6, 3);
    Fill(row, 0);
    DrawGlowFrame(row, 1, 1, 4, 1, kRed, 1.0);  // one row: no sides, no bottom repeat
    const std::vector<std::string> wantRow = {"......", ".0000.", "......"};
    EXPECT_EQ(Picture(row, {162}), wantRow);

    CImage32 two(6, 4);
    Fill(two, 0);
    DrawFrameRing(two, 1, 1, 4, 2, 0, kRed, 162, 1.0);  // two rows: top and bottom only
    const std::vector<std::string> wantTwo = {"......", ".0000.", ".0000.", "......"};
    EXPECT_EQ(Picture(two, {162}), wantTwo);

    CImage32 zero(4, 4);
    Fill(zero, 0);
    DrawGlowFrame(zero, 1, 1, 0, 3, kRed, 1.0);
    DrawGlowFrame(zero, 1, 1, -5, -5, kRed, 1.0);
    CImage32 blank(4, 4);
    Fill(blank, 0);
    EXPECT_TRUE(Equals(zero, blank));
}

TEST(PanelDrawTest, FrameRingBadScalesAndHugeValuesStayDefined) {
    // Scales that are not numbers, or below 1, draw one ring.
    for (double scale : {0.0, 0.5, -3.0, std::nan(""), -double(INFINITY)}) {
        CImage32 img(6, 6), ref(6, 6);
        Fill(img, 0);
        Fill(ref, 0);
        DrawFrameRing(img, 1, 1, 4, 4, 0, kRed, 100, scale);
        DrawFrameRing(ref, 1, 1, 4, 4, 0, kRed, 100, 1.0);
        EXPECT_TRUE(Equals(img, ref)) << scale;
    }
    // Huge scales are held to a bounded number of rings, huge boxes are clipped.
    CImage32 img(8, 8);
    Fill(img, 0);
    DrawFrameRing(img, 0, 0, 8, 8, 0, kRed, 100, INFINITY);
    DrawFrameRing(img, 0, 0, 8, 8, 0, kRed, 100, 1e300);
    DrawFrameRing(img, INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, kRed, 100, 3.0);
    DrawFrameRing(img, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MIN, kRed, 100, 3.0);
    DrawGlowFrame(img, INT_MIN, INT_MIN, INT_MAX, INT_MAX, kRed, 3.0);
    EXPECT_NE(*img.PixelPtr(0, 0), 0u);
}

}  // namespace ui_scale_test
