#include "image/plain/gradient_draw.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "base/system/clock.h"
#include "image/plain/gradient_edit.h"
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

TGradientParam Shape(double x0, double y0, double x1, double y1, int type, int spread) {
    TGradientParam r;
    r.Set(x0, y0, x1, y1, type, spread);
    r.antiAlias = 1;
    r.option = 0;
    return r;
}

// Black to white in mode 0 leaves the position t in each channel.
int PositionAt(const TGradientParam& r, int w, int h, int x, int y) {
    CImage32 image(w, h);
    EXPECT_TRUE(DrawGradientTwoColor32(image, nullptr, TRect(w, h), 0, 0, r, 0xFF000000u,
                                       0xFFFFFFFFu, 0, nullptr));
    const uint32_t p = GetPixel(image, x, y);
    EXPECT_EQ(p >> 24, 0xFFu);
    return int(p & 0xFF);
}

TEST(GradientDrawTest, TwoColourPositionForEachTypeAndSpread) {
    // Linear from x = 100 over 256 pixels: t = x - 100 before the spread.
    struct TCase {
        int type, spread, x, y, t;
    };
    const TCase cases[] = {
        {0, 0, 99, 0, 0},      {0, 0, 100, 0, 0},     {0, 0, 200, 0, 100},   {0, 0, 354, 0, 254},
        {0, 0, 355, 0, 255},   {0, 0, 500, 0, 255},   {0, 1, 90, 0, 246},    {0, 1, 356, 0, 0},
        {0, 1, 400, 0, 44},    {0, 2, 90, 0, 10},     {0, 2, 356, 0, 255},   {0, 2, 611, 0, 0},
        {1, 0, 100, 150, 63},  {1, 0, 100, 200, 255}, {1, 0, 100, 250, 255}, {1, 1, 100, 150, 127},
        {1, 2, 100, 250, 129}, {1, 0, 100, 100, 0},
    };
    for (const TCase& c : cases) {
        const TGradientParam r = c.type == 0 ? Shape(100, 0, 356, 0, 0, c.spread)
                                             : Shape(100, 100, 100, 200, 1, c.spread);
        EXPECT_EQ(PositionAt(r, 620, 260, c.x, c.y), c.t)
            << c.type << "/" << c.spread << " at " << c.x << "," << c.y;
    }
}

TEST(GradientDrawTest, TwoColourModesAndMask) {
    const uint32_t a = 0xFF2040C0u;
    const TGradientParam r = Shape(0, 0, 256, 0, 0, 0);
    struct TCase {
        int mode, x, mask;
        uint32_t alpha;  // of the painted pixel over a clear one
    };
    const TCase cases[] = {
        {1, 0, 255, 255}, {1, 255, 255, 0}, {2, 0, 255, 0},     {2, 255, 255, 255},
        {1, 0, 128, 128}, {2, 255, 1, 1},   {0, 100, 128, 128}, {1, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        CImageTile<CImage8, 128> mask;
        ASSERT_TRUE(mask.Resize(300, 4));
        mask.FillRect(0, 0, 300, 4, uint8_t(c.mask));
        CImage32 image(300, 4);
        ASSERT_TRUE(DrawGradientTwoColor32(image, &mask, TRect(300, 4), 0, 0, r, a, 0xFFFFFFFFu,
                                           c.mode, nullptr));
        EXPECT_EQ(GetPixel(image, c.x, 1) >> 24, c.alpha) << c.mode << " at " << c.x;
    }
    // A mask read through offsets: outside it nothing is painted.
    CImageTile<CImage8, 128> mask;
    ASSERT_TRUE(mask.Resize(10, 10));
    mask.FillRect(0, 0, 10, 10, 255);
    CImage32 image(20, 4);
    ASSERT_TRUE(
        DrawGradientTwoColor32(image, &mask, TRect(20, 4), 5, 0, r, a, 0xFFFFFFFFu, 1, nullptr));
    EXPECT_EQ(GetPixel(image, 0, 1), a);
    EXPECT_EQ(GetPixel(image, 5, 1), 0u);
}

TEST(GradientDrawTest, TwoColourKeepsAlphaAndStops) {
    CImage32 image(64, 8);
    Fill(image, 0x80FFFFFFu);
    TGradientParam r = Shape(0, 0, 64, 0, 0, 0);
    r.option = 1;
    // A rectangle beyond the image is cut to it first.
    ASSERT_TRUE(DrawGradientTwoColor32(image, nullptr, TRect(-50, -50, 500, 500), 0, 0, r,
                                       0xFF000000u, 0xFF000000u, 0, nullptr));
    EXPECT_EQ(GetPixel(image, 10, 3) >> 24, 0x80u);
    EXPECT_EQ(GetPixel(image, 10, 3) & 0xFFFFFF, 0u);

    // Stopping after the first row leaves it painted and the rest as it was. The clock moves a
    // second per reading, so no report is held back; it reads far past any other test's clock,
    // so that the throttle it leaves behind holds back none of theirs.
    static int64_t now = int64_t(1) << 40;
    SetTimeSource([] { return now += 1000; });
    CImage32 rows(16, 4);
    auto stop = [](TProgressInfo*) { return false; };
    EXPECT_FALSE(DrawGradientTwoColor32(rows, nullptr, TRect(16, 4), 0, 0, Shape(0, 0, 16, 0, 0, 0),
                                        0xFF000000u, 0xFFFFFFFFu, 0, stop));
    SetTimeSource(nullptr);
    EXPECT_EQ(GetPixel(rows, 0, 0), 0xFF000000u);
    EXPECT_EQ(GetPixel(rows, 0, 1), 0u);
}

TEST(GradientDrawTest, TwoColourBadLinesAndTypesPaintNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct TCase {
        const char* what;
        TGradientParam r;
        int mode;
        bool result;
    };
    const TCase cases[] = {
        {"same point", Shape(3, 3, 3, 3, 0, 0), 0, false},
        {"nan", Shape(nan, 3, 9, 3, 0, 0), 0, false},
        {"10^12 apart", Shape(0, 3, 1e12, 3, 1, 2), 0, false},
        {"under 1/65536 apart", Shape(3, 3, 3 + 1e-5, 3, 0, 1), 0, false},
        {"conic", Shape(0, 0, 9, 3, 2, 0), 0, true},
        {"mode 7", Shape(0, 0, 9, 3, 0, 0), 7, true},
    };
    for (const TCase& c : cases) {
        CImage32 image(8, 8);
        EXPECT_EQ(DrawGradientTwoColor32(image, nullptr, TRect(8, 8), 0, 0, c.r, 0xFF000000u,
                                         0xFFFFFFFFu, c.mode, nullptr),
                  c.result)
            << c.what;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) EXPECT_EQ(GetPixel(image, x, y), 0u) << c.what;
    }
}

TEST(GradientDrawTest, TwoColourLinesAThirdOfAPixelLongDraw) {
    // 0.3 pixels from black to white: black before the start, white a pixel past it.
    for (int type : {0, 1}) {
        CImage32 image(8, 2);
        ASSERT_TRUE(DrawGradientTwoColor32(image, nullptr, TRect(8, 2), 0, 0,
                                           Shape(3, 0, 3.3, 0, type, 0), 0xFF000000u, 0xFFFFFFFFu,
                                           0, nullptr));
        EXPECT_EQ(GetPixel(image, type == 0 ? 2 : 3, 0), 0xFF000000u) << type;
        EXPECT_EQ(GetPixel(image, 5, 0), 0xFFFFFFFFu) << type;
    }
}

TEST(GradientDrawTest, PreviewShowsTheCheckerboardThroughTransparency) {
    CImage32 image(64, 16);
    TGradientTable32 t32;
    TGradientTable64 t64;
    // Transparent to foreground: the left column is untouched checkerboard in 4-pixel squares.
    DrawGradientPreview(image, 2, 0, 0, 0xFF0000FFu, 0xFFFFFFFFu, CGradient(), t32, t64);
    EXPECT_EQ(GetPixel(image, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(GetPixel(image, 0, 4), 0xFFD0D0D0u);
    EXPECT_EQ(GetPixel(image, 0, 8), 0xFFFFFFFFu);
    EXPECT_EQ(GetPixel(image, 0, 12), 0xFFD0D0D0u);
    // The right end is nearly the foreground, all opaque.
    EXPECT_EQ(GetPixel(image, 63, 7) & 0xFF, 0xFFu);
    EXPECT_LT((GetPixel(image, 63, 7) >> 16) & 0xFF, 0x10u);
    for (int x = 0; x < 64; ++x) EXPECT_EQ(GetPixel(image, x, 5) >> 24, 0xFFu) << x;
    EXPECT_TRUE(t32.table.empty());  // only the custom mode prepares the tables
}

TEST(GradientDrawTest, PreviewLinesOfEachShape) {
    // Black to white: dark just after the line's start, light just before its end.
    struct TCase {
        int type, spread;
        int startX, startY, endX, endY;
    };
    const TCase cases[] = {{0, 0, 0, 5, 100, 5},
                           {0, 1, 20, 5, 80, 5},
                           {0, 2, 20, 5, 80, 5},
                           {1, 0, 20, 2, 60, 8},
                           {1, 2, 20, 2, 60, 8}};
    for (const TCase& c : cases) {
        CImage32 image(100, 10);
        TGradientTable32 t32;
        TGradientTable64 t64;
        DrawGradientPreview(image, 0, c.type, c.spread, 0xFF000000u, 0xFFFFFFFFu, CGradient(), t32,
                            t64);
        const uint32_t first = GetPixel(image, c.startX + 1, c.startY);
        const uint32_t last = GetPixel(image, c.endX - 1, c.endY);
        EXPECT_LT(first & 0xFF, 0x20u) << c.type << "/" << c.spread << " " << std::hex << first;
        EXPECT_GT(last & 0xFF, 0xC0u) << c.type << "/" << c.spread << " " << std::hex << last;
        EXPECT_EQ(first >> 24, 0xFFu);
    }
}

TEST(GradientDrawTest, PreviewOfTheGradientObjectPreparesItsTables) {
    CImage32 image(100, 10);
    TGradientTable32 t32;
    TGradientTable64 t64;
    const CGradient pole = MakeGradientPreset04(L"Barber Pole");
    // The custom mode ignores the given type and spread for the gradient's own.
    DrawGradientPreview(image, 3, 1, 0, 0xFF000000u, 0xFFFFFFFFu, pole, t32, t64);
    ASSERT_EQ(t32.table.size(), 65536u);
    ASSERT_EQ(t64.table.size(), 65536u);
    EXPECT_EQ(t32.type, pole.type);
    EXPECT_EQ(t32.spread, 1);
    EXPECT_EQ(t64.spread, 1);
    EXPECT_TRUE(t32.antialias);
    // Repeated linear from x = 20 to 80: red, white, blue, white quarters.
    EXPECT_EQ(GetPixel(image, 20, 5), 0xFFE00000u);
    EXPECT_EQ(GetPixel(image, 40, 5), 0xFFFFFFFFu);
    EXPECT_EQ(GetPixel(image, 55, 5), 0xFF0000E0u);
    EXPECT_EQ(GetPixel(image, 85, 5), 0xFFE00000u);

    CGradient conic = CGradient::MakeDefault(L"c");
    conic.type = 2;
    conic.antiAlias = 0;
    CImage32 square(100, 100);
    DrawGradientPreview(square, 3, 0, 0, 0xFF000000u, 0xFFFFFFFFu, conic, t32, t64);
    EXPECT_EQ(t32.type, 2);
    EXPECT_FALSE(t64.antialias);
    // Round (20, 20) from the line toward (60, 80): half a turn lies behind the start.
    EXPECT_NEAR(double(GetPixel(square, 16, 14) & 0xFF), 127.0, 1.0);

    // No stops: the black-to-white fallback; empty and single-pixel images draw without harm.
    CImage32 none(0, 0), one(1, 1);
    DrawGradientPreview(none, 3, 0, 0, 0xFF000000u, 0xFFFFFFFFu, CGradient(), t32, t64);
    DrawGradientPreview(one, 3, 0, 0, 0xFF000000u, 0xFFFFFFFFu, CGradient(), t32, t64);
    DrawGradientPreview(one, 0, 1, 2, 0xFF000000u, 0xFFFFFFFFu, CGradient(), t32, t64);
    EXPECT_EQ(t32.table[0], 0xFF000000u);
}

}  // namespace gradient_draw_test
