#include "image/plain/gradient_draw.h"

#include <gtest/gtest.h>

#include <vector>

#include "image/plain/pixel_access.h"

namespace gradient_draw_test {

using namespace neet;

TGradientParam Line(double x0, double y0, double x1, double y1, bool antiAlias) {
    TGradientParam r;
    r.Set(x0, y0, x1, y1, 0, 0);
    r.antiAlias = antiAlias ? 1 : 0;
    return r;
}

// Entries below the middle take low, the others high.
std::vector<uint32_t> TwoHalves(uint32_t low, uint32_t high) {
    std::vector<uint32_t> t(65536);
    for (size_t i = 0; i < t.size(); ++i) t[i] = i < 32768 ? low : high;
    return t;
}

std::vector<uint32_t> GreyRamp() {
    std::vector<uint32_t> t(65536);
    for (size_t i = 0; i < t.size(); ++i) t[i] = 0xFF000000u | uint32_t(i >> 8) * 0x010101u;
    return t;
}

TEST(GradientDrawTest, AntiAliasedLookup) {
    const TGradientParam r = Line(0, 0, 100, 0, true);
    TGradientGeometry g;
    ASSERT_TRUE(MakeGradientGeometry(g, r));
    struct TCase {
        const char* what;
        std::vector<uint32_t> table;
        int x;
        uint32_t expected;
    };
    const TCase cases[] = {
        // Corners within 16 per channel: the corner's own colour, 127 at x = 50.
        {"gentle ramp", GreyRamp(), 50, 0xFF7F7F7Fu},
        {"one colour", TwoHalves(0xFF123456u, 0xFF123456u), 20, 0xFF123456u},
        // One sample column of ten is red: the mean, truncated.
        {"hard edge", TwoHalves(0xFFFF0000u, 0xFF0000FFu), 50, 0xFF1900E5u},
        {"clear samples", TwoHalves(0x00FF0000u, 0x000000FFu), 50, 0u},
        // Nine sample columns of ten opaque: alpha 229, colour only from them.
        {"clear to opaque", TwoHalves(0x00FF0000u, 0xFF0000FFu), 50, 0xE50000FFu},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(LookupGradientColorAA(r, g, c.table, c.x, 0), c.expected) << c.what;
}

TEST(GradientDrawTest, TablePaintsIndexOrMeanInsideMaskAndRect) {
    const std::vector<uint32_t> table = TwoHalves(0xFFFF0000u, 0xFF0000FFu);
    CImageTile<CImage8, 128> mask(8, 4);
    mask.FillRect(0, 0, 8, 4, 255);
    mask.SetPixel(2, 1, 0);
    for (bool antiAlias : {false, true}) {
        CImage32 image(8, 4);
        // The line runs in document coordinates, 4 pixels left of the image.
        ASSERT_TRUE(DrawGradientTable32(image, &mask, TRect(-3, 0, 20, 3), 4, 0,
                                        Line(0, 0, 10, 0, antiAlias), table));
        EXPECT_EQ(GetPixel(image, 0, 0), 0xFFFF0000u) << antiAlias;
        EXPECT_EQ(GetPixel(image, 7, 0), 0xFF0000FFu) << antiAlias;
        EXPECT_EQ(GetPixel(image, 2, 1), 0u) << antiAlias;  // masked out
        EXPECT_EQ(GetPixel(image, 5, 3), 0u) << antiAlias;  // below the rectangle
        // Document x = 5 has its edge inside: the index takes one side, the mean both.
        if (antiAlias)
            EXPECT_EQ(GetPixel(image, 1, 0), 0xFF1900E5u);
        else
            EXPECT_EQ(GetPixel(image, 1, 0), 0xFFFF0000u);
    }
}

TEST(GradientDrawTest, BadTablesAndLinesPaintNothing) {
    CImage32 image(4, 4);
    EXPECT_FALSE(
        DrawGradientTable32(image, nullptr, TRect(4, 4), 0, 0, Line(1, 1, 1, 1, true), GreyRamp()));
    for (size_t size : {size_t(0), size_t(10)}) {
        const std::vector<uint32_t> table(size, 0xFFFFFFFFu);
        EXPECT_TRUE(
            DrawGradientTable32(image, nullptr, TRect(4, 4), 0, 0, Line(0, 0, 3, 0, false), table));
    }
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(image, x, y), 0u);
}

}  // namespace gradient_draw_test
