// The anti-aliased disc of plain 32-bit images, checked against a pixel-by-pixel reading of its
// rule: corners on a 1/32 grid, rim pixels sampled on an n x n grid, radii truncated before
// squaring.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/raster/circle.h"
#include "image/raster/dab.h"

namespace circle32_test {

using neet::CImage32;
using neet::TCircle;
using neet::TCircleFillOption;

// A plain 32-bit image cleared to one value.
struct Image32 : CImage32 {
    Image32(int w, int h, uint32_t v = 0) : CImage32(w, h) { neet::Fill(*this, v); }
    uint32_t At(int x, int y) const { return *PixelPtr(x, y); }
};

TCircleFillOption Options(uint32_t colour = 0xFF204080u) {
    TCircleFillOption o;
    o.colour = colour;
    o.opacity = 255;
    o.antiAlias = true;
    o.supersample = 5;
    o.stepX = 1;
    o.stepY = 1;
    o.composite = true;
    return o;
}

// The alpha the rule gives pixel (px, py); 0 for a skipped pixel.
int ReferenceAlpha(const TCircleFillOption& o, const TCircle& c, int px, int py) {
    const int64_t n = o.supersample;
    const int64_t r32 = int64_t(c.r * 32), x32 = int64_t(c.x * 32), y32 = int64_t(c.y * 32);
    const int64_t xn = int64_t(n * c.x), yn = int64_t(n * c.y), rn = int64_t(n * c.r);
    int k = 1;
    if (c.r > 3) {
        k = 0;
        const int64_t dx = 32 * int64_t(px) - x32, dy = 32 * int64_t(py) - y32;
        for (int64_t u : {dx, dx + 32})
            for (int64_t v : {dy, dy + 32}) k += u * u + v * v < r32 * r32;
    }
    if (k == 0) return 0;
    if (k == 4) return o.opacity;
    int samples = 0, inside = 0;
    const int64_t sy0 = n * py - yn, sx0 = n * px - xn;
    for (int64_t sy = sy0; sy - sy0 < n; sy += o.stepY)
        for (int64_t sx = sx0; sx - sx0 < n; sx += o.stepX) {
            ++samples;
            inside += sx * sx + sy * sy < rn * rn;
        }
    int coverage = inside * 255 / samples;
    if (!o.antiAlias) {
        if (coverage < 128) return 0;
        coverage = 255;
    }
    const int t = o.opacity * coverage + 1;
    return ((t >> 8) + t) >> 8;
}

TEST(FillCircleAA32Test, MatchesTheRuleOnEveryPixel) {
    struct Case {
        TCircle c;
        int n, stepX, stepY;
        bool antiAlias;
        uint8_t opacity;
    } cases[] = {
        {{20, 20, 10}, 5, 1, 1, true, 255},       {{20.3, 19.7, 9.6}, 5, 1, 1, true, 255},
        {{15.5, 16.25, 2.7}, 5, 1, 1, true, 200}, {{16, 16, 3}, 5, 1, 1, true, 255},
        {{16.1, 16.9, 3.01}, 4, 2, 1, true, 255}, {{18.7, 21.2, 12.4}, 8, 3, 2, false, 180},
        {{-3.4, 30.5, 8.2}, 5, 1, 1, true, 255},  {{33.9, 2.2, 14.5}, 5, 1, 1, false, 255},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.c.x << ", " << k.c.y << " r " << k.c.r);
        TCircleFillOption o = Options(0xFF000000u);
        o.supersample = k.n;
        o.stepX = k.stepX;
        o.stepY = k.stepY;
        o.antiAlias = k.antiAlias;
        o.opacity = k.opacity;
        // Onto transparent pixels the painted alpha is the colour's (255) times the weight.
        Image32 img(40, 40);
        ASSERT_TRUE(neet::FillCircleAA(o, img, k.c));
        int wrong = 0, rim = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const int want = ReferenceAlpha(o, k.c, x, y);
                wrong += int(img.At(x, y) >> 24) != want;
                rim += want != 0 && want != k.opacity;
            }
        EXPECT_EQ(wrong, 0);
        if (k.antiAlias) {
            EXPECT_GT(rim, 0);
        }
    }
}

TEST(FillCircleAA32Test, CasesOfTheRule) {
    // Radius 0.5 centred in pixel (2, 2): 9 of 25 samples, coverage 91; its neighbours nothing.
    Image32 small(5, 5);
    ASSERT_TRUE(neet::FillCircleAA(Options(), small, TCircle{2.5, 2.5, 0.5}));
    EXPECT_EQ(small.At(2, 2), 0x5B204080u);
    EXPECT_EQ(small.At(1, 2), 0u);
    EXPECT_EQ(small.At(2, 3), 0u);

    // Radius 10 at (20, 20): (20, 20) takes the colour; (29, 20) has two corners inside and is
    // sampled, but its samples (offsets 0 to 0.8 from the left) all fall inside; (10, 20)
    // loses its left sample column (20 of 25, alpha 204); (30, 20) only touches the rim.
    Image32 img(40, 40);
    ASSERT_TRUE(neet::FillCircleAA(Options(), img, TCircle{20, 20, 10}));
    EXPECT_EQ(img.At(20, 20), 0xFF204080u);
    EXPECT_EQ(img.At(29, 20), 0xFF204080u);
    EXPECT_EQ(img.At(10, 20), 0xCC204080u);
    EXPECT_EQ(img.At(30, 20), 0u);
    EXPECT_EQ(img.At(9, 20), 0u);
}

TEST(FillCircleAA32Test, AliasedRimIsAllOrNothing) {
    TCircleFillOption o = Options();
    o.antiAlias = false;
    Image32 img(40, 40);
    ASSERT_TRUE(neet::FillCircleAA(o, img, TCircle{19.6, 20.3, 11.3}));
    int painted = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const uint32_t p = img.At(x, y);
            EXPECT_TRUE(p == 0u || p == 0xFF204080u) << x << ", " << y;
            painted += p != 0u;
        }
    EXPECT_GT(painted, 350);  // about pi x 11.3^2 = 401
    EXPECT_LT(painted, 450);
}

TEST(FillCircleAA32Test, BlendsOverTransparentOnlyWhenAsked) {
    TCircleFillOption o = Options(0xFFFF0000u);
    o.composite = false;
    Image32 clear(20, 20);
    EXPECT_TRUE(neet::FillCircleAA(o, clear, TCircle{10, 10, 6}));
    EXPECT_TRUE(neet::IsAll(clear, 0u));

    // On an opaque image the colour blends and the alpha stays; a transparent pixel stays.
    Image32 opaque(20, 20, 0x800000FFu);
    *opaque.PixelPtr(10, 10) = 0;
    o.opacity = 128;
    ASSERT_TRUE(neet::FillCircleAA(o, opaque, TCircle{10, 10, 6}));
    EXPECT_EQ(opaque.At(10, 10), 0u);
    const uint32_t p = opaque.At(11, 10);
    EXPECT_EQ(p >> 24, 0x80u);
    EXPECT_GT((p >> 16) & 0xFF, 100u);
    EXPECT_LT(p & 0xFF, 160u);
    EXPECT_EQ(opaque.At(0, 0), 0x800000FFu);
}

TEST(FillCircleAA32Test, ClippedAndOffImageCircles) {
    Image32 img(30, 30);
    // Wholly outside: false, nothing written.
    EXPECT_FALSE(neet::FillCircleAA(Options(), img, TCircle{-20, 10, 5}));
    EXPECT_FALSE(neet::FillCircleAA(Options(), img, TCircle{10, 45.5, 5}));
    EXPECT_TRUE(neet::IsAll(img, 0u));
    // Partly outside: the clipped part, matching the rule.
    const TCircle c{-2.5, 15.25, 8.5};
    ASSERT_TRUE(neet::FillCircleAA(Options(0xFF000000u), img, c));
    int wrong = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            wrong += int(img.At(x, y) >> 24) != ReferenceAlpha(Options(), c, x, y);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(img.At(0, 15), 0xFF000000u);
}

TEST(FillCircleAA32Test, BadAndHugeCirclesEndCleanly) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const TCircle refused[] = {
        {10, 10, 0},  {10, 10, -3},  {10, 10, nan}, {nan, 10, 4},
        {10, inf, 4}, {10, 10, inf}, {10, 10, 1e7},  // beyond the dab limits: refused rather than
                                                     // overflowing the grid
    };
    for (const TCircle& c : refused) {
        Image32 img(20, 20);
        EXPECT_FALSE(neet::FillCircleAA(Options(), img, c)) << c.x << ", " << c.y << ", " << c.r;
        EXPECT_TRUE(neet::IsAll(img, 0u));
    }
    TCircleFillOption noSamples = Options();
    noSamples.supersample = 0;
    Image32 img(20, 20);
    EXPECT_FALSE(neet::FillCircleAA(noSamples, img, TCircle{10, 10, 4}));
    EXPECT_TRUE(neet::IsAll(img, 0u));

    // A huge radius within the limits covers the whole image.
    ASSERT_TRUE(neet::FillCircleAA(Options(), img, TCircle{10, 10, 1e6}));
    EXPECT_TRUE(neet::IsAll(img, 0xFF204080u));
}

}  // namespace circle32_test
