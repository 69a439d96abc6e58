// The hard round dab of 16-bit work images: one span per row, measured at the row's top edge.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "brush/raster/round_dab.h"
#include "image/tiles/tile_image.h"

namespace hard_circle_test {

using neet::CImageTile16;
using neet::TCircle;
using neet::TRoundDab16;

TRoundDab16 Dab(uint16_t value, uint16_t opacity, bool maxMode = false) {
    TRoundDab16 d;
    d.colour = value;
    d.opacity = opacity;
    d.maxMode = maxMode;
    return d;
}

// Pixels at `value` on the spans the rule gives, 0 elsewhere; counts the pixels that differ.
int CountOffRule(const CImageTile16& t, const TCircle& c, uint16_t value) {
    // The reference rule, worked out apart from FillCircle. The half width s comes from the
    // distance between the centre and the row's top edge y, and int() cuts both ends toward zero.
    // For the circle (-4, 20) of radius 6.5, row 20 has s = 6.5 and runs from -10 to 2, so columns
    // 0..2 are expected.
    int wrong = 0;
    for (int y = 0; y < t.height; ++y) {
        const double h2 = c.r * c.r - (y - c.y) * (y - c.y);
        const double s = h2 > 0 ? std::sqrt(h2) : 0.0;
        const int left = int(c.x - s), right = int(c.x + s);
        const bool rowIn = h2 > 0 && y >= std::floor(c.y - c.r) && y < std::ceil(c.y + c.r);
        for (int x = 0; x < t.width; ++x) {
            const bool in = rowIn && x >= left && x <= right;
            wrong += t.GetPixel(x, y) != (in ? value : 0);
        }
    }
    return wrong;
}

TEST(HardCircleTest, SpansPerRowFromTheTopEdge) {
    // r = 3 at (10, 10): row 7 touches (h2 = 0) and stays empty; rows 8, 9, 11, 12 run 7..12;
    // row 10 runs 7..13, both ends inclusive.
    CImageTile16 t(32, 32);
    ASSERT_TRUE(Dab(50000, 65535).FillCircle(t, TCircle{10, 10, 3}));
    // Row 9 for example: h2 = 9 - 1 = 8 and s = 2.83, so 7.17 and 12.83 are cut to 7 and 12.
    const int spans[][3] = {{8, 7, 12}, {9, 7, 12}, {10, 7, 13}, {11, 7, 12}, {12, 7, 12}};
    int painted = 0;
    for (const auto& s : spans) {
        EXPECT_EQ(t.GetPixel(s[1] - 1, s[0]), 0) << s[0];
        EXPECT_EQ(t.GetPixel(s[1], s[0]), 50000) << s[0];
        EXPECT_EQ(t.GetPixel(s[2], s[0]), 50000) << s[0];
        EXPECT_EQ(t.GetPixel(s[2] + 1, s[0]), 0) << s[0];
        painted += s[2] - s[1] + 1;
    }
    int total = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) total += t.GetPixel(x, y) != 0;
    // The loop above looks only at the span ends and their neighbours; the total of 31 pixels
    // rules out gaps and stray paint elsewhere.
    EXPECT_EQ(total, painted);
}

TEST(HardCircleTest, MatchesTheRuleForAssortedCircles) {
    // Whole circles and ones cut by the image edges. The last has its centre below the image: row
    // 62 only touches it (h2 = 0), and row 63 has s = 3.87 and paints columns 36..43.
    const TCircle circles[] = {{20.5, 17.25, 9.7},  {3.2, 30.8, 12.1}, {60.9, 1.1, 7.3},
                               {31.75, 31.75, 1.3}, {-4, 20, 6.5},     {40, 70, 8}};
    for (const TCircle& c : circles) {
        CImageTile16 t(64, 64);
        ASSERT_TRUE(Dab(65535, 65535).FillCircle(t, c)) << c.x << ", " << c.y;
        EXPECT_EQ(CountOffRule(t, c, 65535), 0) << c.x << ", " << c.y << " r " << c.r;
    }
}

TEST(HardCircleTest, RadiusHalfOnAPixelCentrePaintsNothing) {
    CImageTile16 t(16, 16);
    // Rows 5 and 6 are both half a pixel from the centre, so h2 = 0.25 - 0.25 = 0 for each. The
    // circle is still accepted: true means valid, not that something was painted.
    EXPECT_TRUE(Dab(65535, 65535).FillCircle(t, TCircle{5.5, 5.5, 0.5}));
    EXPECT_EQ(t.CountAllocatedTiles(), 0);
}

TEST(HardCircleTest, OpacityBlendsAndMaxModeKeepsTheLarger) {
    struct Case {
        bool maxMode;
        uint16_t before, opacity, expected;
    } cases[] = {
        {false, 0, 32768, 32768},    {false, 65535, 0, 65535},    {false, 1000, 65535, 60000},
        {true, 40000, 32768, 40000}, {true, 10000, 32768, 32768}, {true, 10000, 65535, 60000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.maxMode << " " << k.before << " " << k.opacity);
        CImageTile16 t(32, 32);
        t.Clear(k.before);
        // Half opacity goes with a value of 65535, so the weighted value is 32768. Maximum mode
        // compares that with the old pixel: 40000 stays, 10000 is raised to 32768.
        const uint16_t value = k.opacity == 32768 ? 65535 : 60000;
        ASSERT_TRUE(Dab(value, k.opacity, k.maxMode).FillCircle(t, TCircle{16, 16, 6}));
        EXPECT_EQ(t.GetPixel(16, 16), k.expected);
        EXPECT_EQ(t.GetPixel(1, 1), k.before);
    }
}

TEST(HardCircleTest, OffImageAndBadCircles) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A refused circle returns false and allocates no tile: a radius that is not positive, a NaN,
    // a circle wholly off the image, or numbers too large. The radius limit lies between the 1e6
    // accepted below and 1e7.
    const TCircle refused[] = {
        {10, 10, 0},   {10, 10, -1},  {10, 10, nan}, {nan, 10, 3},
        {-50, 10, 10}, {10, 200, 10}, {10, 10, 1e7}, {1e300, 10, 3},
    };
    for (const TCircle& c : refused) {
        CImageTile16 t(64, 64);
        EXPECT_FALSE(Dab(65535, 65535).FillCircle(t, c)) << c.x << ", " << c.y << ", " << c.r;
        EXPECT_EQ(t.CountAllocatedTiles(), 0);
    }
    // A radius of 1e6 covers the image; every row clamps to the last column.
    CImageTile16 t(200, 40);
    ASSERT_TRUE(Dab(777, 65535).FillCircle(t, TCircle{100, 20, 1e6}));
    int wrong = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x) wrong += t.GetPixel(x, y) != 777;
    EXPECT_EQ(wrong, 0);
}

}  // namespace hard_circle_test
