#include "image/raster/circle.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/raster/dab.h"

namespace neet {
namespace circle_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Every pixel of an image other than those listed keeps the fill value.
template <class Img, class V>
int CountChanged(const Img& img, V fill) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) n += GetPixel(img, x, y) != fill;
    return n;
}

TEST(CircleTest, HalfPixelRadiusTouchesOnePixelWithItsSampledShare) {
    // Radius 3 or less is always supersampled: of the 4 x 4 samples of pixel (2, 2), those at
    // (-1..1, -1..1) quarter pixels from the centre are inside, 9 of 16: 9 * 255 / 16 = 143.
    const TCircle c{2.5, 2.5, 0.5};
    CImage8 img8(5, 5);
    Fill(img8, 0);
    EXPECT_TRUE(FillCircleAA(TDabStyle8(), img8, c));
    EXPECT_EQ(GetPixel(img8, 2, 2), 143);
    EXPECT_EQ(CountChanged(img8, uint8_t(0)), 1);

    CImage16 img16(5, 5);
    Fill(img16, 0);
    EXPECT_TRUE(FillCircleAA(TDabStyle16(), img16, c));
    EXPECT_EQ(GetPixel(img16, 2, 2), 36750);  // r8(65535 * 143)
    EXPECT_EQ(CountChanged(img16, uint16_t(0)), 1);

    CImage1 img1(5, 5);
    Fill(img1, 0);
    TDabStyle8 s1;
    s1.colour = 1;
    EXPECT_TRUE(FillCircle(s1, img1, c));
    EXPECT_EQ(GetPixel(img1, 2, 2), 1);  // 143 >= 128
    EXPECT_EQ(CountChanged(img1, uint8_t(0)), 1);
}

TEST(CircleTest, CornerExactlyOnTheRadiusIsOutside) {
    // r = 4 at (8, 8): pixel 3's right corners lie exactly on the radius (128 / 32 from the
    // centre), so no corner of it is inside; pixel 4 has two inside and is supersampled (12 of
    // 16 samples hit); pixel 5 has all four inside.
    CImage8 img(16, 16);
    Fill(img, 0);
    EXPECT_TRUE(FillCircleAA(TDabStyle8(), img, TCircle{8, 8, 4}));
    EXPECT_EQ(GetPixel(img, 3, 8), 0);
    EXPECT_EQ(GetPixel(img, 4, 8), 191);
    EXPECT_EQ(GetPixel(img, 5, 8), 255);
    EXPECT_EQ(GetPixel(img, 8, 8), 255);
    // Samples sit at the top-left of their cells, so the right-hand rim pixel is wholly hit.
    EXPECT_EQ(GetPixel(img, 11, 8), 255);
    EXPECT_EQ(GetPixel(img, 12, 8), 0);
}

TEST(CircleTest, Radius2000DoesNotOverflow) {
    // (2000 * 32)^2 is past the int range. The circle's left edge runs through column 32.
    const TCircle c{2032, 32, 2000};
    CImage8 img8(64, 64);
    Fill(img8, 0);
    EXPECT_TRUE(FillCircleAA(TDabStyle8(), img8, c));
    EXPECT_EQ(GetPixel(img8, 31, 32), 0);
    EXPECT_EQ(GetPixel(img8, 32, 32), 191);  // corners on the radius: 12 of 16 samples
    EXPECT_EQ(GetPixel(img8, 33, 32), 255);
    EXPECT_EQ(GetPixel(img8, 63, 0), 255);

    CImage16 img16(64, 64);
    Fill(img16, 0);
    EXPECT_TRUE(FillCircleAA(TDabStyle16(), img16, c));
    EXPECT_EQ(GetPixel(img16, 31, 32), 0);
    EXPECT_EQ(GetPixel(img16, 33, 32), 65535);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            EXPECT_EQ(GetPixel(img16, x, y) == 0, GetPixel(img8, x, y) == 0) << x << "," << y;
}

TEST(CircleTest, BadCirclesDrawNothing) {
    const TCircle cases[] = {
        {5, 5, 0},    {5, 5, -1},     {5, 5, kNaN},  {5, 5, kInf},  {kNaN, 5, 2},
        {5, kNaN, 2}, {kInf, 5, 2},   {5, -kInf, 2}, {1e300, 5, 2}, {5, 5, 1e300},
        {-30, 5, 3},  {5, 1e9, 1e-3}, {5, 5, 1e-3},
    };
    for (const TCircle& c : cases) {
        CImage8 img8(10, 10);
        Fill(img8, 7);
        CImage16 img16(10, 10);
        Fill(img16, 7);
        CImage1 img1(10, 10);
        Fill(img1, 0);
        TDabStyle8 s1;
        s1.colour = 1;
        const bool drawn8 = FillCircleAA(TDabStyle8(), img8, c);
        const bool drawn16 = FillCircleAA(TDabStyle16(), img16, c);
        const bool drawn1 = FillCircle(s1, img1, c);
        // A tiny radius still meets the image (and paints nothing); the others are refused.
        if (c.x == 5 && c.y == 5 && c.r == 1e-3) {
            EXPECT_TRUE(drawn8 && drawn16 && drawn1);
        } else {
            EXPECT_FALSE(drawn8 || drawn16 || drawn1) << c.x << " " << c.y << " " << c.r;
        }
        EXPECT_EQ(CountChanged(img8, uint8_t(7)), 0);
        EXPECT_EQ(CountChanged(img16, uint16_t(7)), 0);
        EXPECT_EQ(CountChanged(img1, uint8_t(0)), 0);
    }
}

TEST(CircleTest, BadSampleGridIsRefused) {
    for (int k = 0; k < 4; ++k) {
        TDabStyle8 s;
        s.supersample = k == 0 ? 0 : k == 1 ? 257 : 4;
        s.stepX = k == 2 ? 0 : 1;
        s.stepY = k == 3 ? -1 : 1;
        CImage8 img(10, 10);
        Fill(img, 0);
        EXPECT_FALSE(FillCircleAA(s, img, TCircle{5, 5, 2})) << k;
        EXPECT_EQ(CountChanged(img, uint8_t(0)), 0);
    }
}

TEST(CircleTest, ClippedToTheImage) {
    CImage8 img(6, 6);
    Fill(img, 0);
    EXPECT_FALSE(FillCircleAA(TDabStyle8(), img, TCircle{-10, 3, 4}));
    EXPECT_EQ(CountChanged(img, uint8_t(0)), 0);
    // Centre off the top-left corner, reaching in.
    EXPECT_TRUE(FillCircleAA(TDabStyle8(), img, TCircle{-1, -1, 5}));
    EXPECT_EQ(GetPixel(img, 0, 0), 255);
    EXPECT_EQ(GetPixel(img, 5, 5), 0);
    // A circle far larger than the image covers all of it.
    CImage16 big(40, 30);
    Fill(big, 0);
    EXPECT_TRUE(FillCircleAA(TDabStyle16(), big, TCircle{20, 15, 1e5}));
    EXPECT_EQ(CountChanged(big, uint16_t(65535)), 0);
}

TEST(CircleTest, HalfCoveredRimPixelAndAntiAliasOff) {
    // r = 100 at (110.25, 50): in row 50 the left two sample columns of pixel 10 miss (the
    // second lies exactly on the radius), 8 of 16 hit: coverage 127, just under the half that
    // the all-or-nothing writers ask for.
    const TCircle c{110.25, 50, 100};
    CImage8 soft(20, 100);
    Fill(soft, 0);
    FillCircleAA(TDabStyle8(), soft, c);
    EXPECT_EQ(GetPixel(soft, 10, 50), 127);
    EXPECT_EQ(GetPixel(soft, 11, 50), 255);

    TDabStyle8 off;
    off.antiAlias = false;
    CImage8 hard(20, 100);
    Fill(hard, 0);
    FillCircleAA(off, hard, c);
    // At full opacity the soft value is the coverage; off paints fully exactly from 128 on.
    int painted = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 20; ++x) {
            const int h = GetPixel(hard, x, y);
            EXPECT_EQ(h, GetPixel(soft, x, y) >= 128 ? 255 : 0) << x << "," << y;
            painted += h != 0;
        }
    EXPECT_GT(painted, 0);

    // 16-bit without anti-aliasing paints the same pixels, each at (about) full opacity.
    TDabStyle16 off16;
    off16.antiAlias = false;
    off16.opacity = 40000;
    CImage16 hard16(20, 100);
    Fill(hard16, 0);
    FillCircleAA(off16, hard16, c);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 20; ++x) {
            const int h = GetPixel(hard16, x, y);
            EXPECT_EQ(h != 0, GetPixel(hard, x, y) != 0) << x << "," << y;
            if (h != 0) {
                EXPECT_GE(h, 39999) << x << "," << y;
            }
        }

    TDabStyle8 s1;
    s1.colour = 1;
    CImage1 bits(20, 100);
    Fill(bits, 0);
    FillCircle(s1, bits, c);
    EXPECT_EQ(GetPixel(bits, 10, 50), 0);
    EXPECT_EQ(GetPixel(bits, 11, 50), 1);
}

TEST(CircleTest, CoverageOfExactlyHalfIsPainted) {
    // With 20 x 20 samples, 201 hits give 201 * 255 / 400 = 128: the least coverage the
    // all-or-nothing writers paint. At full opacity the soft value is the coverage; look for a
    // circle that leaves a pixel at exactly 128.
    TDabStyle8 soft;
    soft.supersample = 20;
    for (int k = 0; k < 200; ++k) {
        const TCircle c{10 + k * 0.0137, 10 + k * 0.0071, 6.3 + k * 0.0029};
        CImage8 img(24, 24);
        Fill(img, 0);
        FillCircleAA(soft, img, c);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                if (GetPixel(img, x, y) != 128) continue;
                TDabStyle8 hard = soft;
                hard.antiAlias = false;
                CImage8 off(24, 24);
                Fill(off, 0);
                FillCircleAA(hard, off, c);
                EXPECT_EQ(GetPixel(off, x, y), 255);
                TDabStyle8 s1 = soft;
                s1.colour = 1;
                CImage1 bits(24, 24);
                Fill(bits, 0);
                FillCircle(s1, bits, c);
                // Corners at 1/8 pixel put a half-covered pixel on the rim too: same samples.
                EXPECT_EQ(GetPixel(bits, x, y), 1) << x << "," << y;
                return;
            }
    }
    FAIL() << "no pixel with coverage 128 found";
}

TEST(CircleTest, PartialValuesMixIntoThePixel) {
    // 8-bit: (colour * value + (255 - value) * old + 1) rounded; 16-bit alike on 65535.
    CImage8 img(5, 5);
    Fill(img, 100);
    TDabStyle8 s;
    s.colour = 20;
    s.opacity = 255;
    FillCircleAA(s, img, TCircle{2.5, 2.5, 0.5});
    EXPECT_EQ(GetPixel(img, 2, 2), PaintValue8(100, 20, 143));
    EXPECT_EQ(GetPixel(img, 1, 2), 100);

    CImage16 img16(5, 5);
    Fill(img16, 50000);
    TDabStyle16 s16;
    s16.colour = 1000;
    s16.opacity = 65535;
    FillCircleAA(s16, img16, TCircle{2.5, 2.5, 0.5});
    const uint64_t z = uint64_t(65535 - 36750) * 50000 + uint64_t(1000) * 36750 + 1;
    EXPECT_EQ(GetPixel(img16, 2, 2), (z + (z >> 16)) >> 16);
}

TEST(CircleTest, MaxModeNeverLowersA16BitPixel) {
    TDabStyle16 s;
    s.colour = 65535;
    s.opacity = 30000;
    s.maxMode = true;
    CImage16 high(24, 24);
    Fill(high, 40000);
    EXPECT_TRUE(FillCircleAA(s, high, TCircle{12, 12, 8.3}));
    EXPECT_EQ(CountChanged(high, uint16_t(40000)), 0);

    CImage16 img(24, 24);
    Fill(img, 0);
    for (int x = 0; x < 24; ++x) SetPixel(img, x, 12, 20000);
    FillCircleAA(s, img, TCircle{12, 12, 8.3});
    EXPECT_EQ(GetPixel(img, 12, 12), 30000);  // r16(65535 * 30000)
    for (int x = 0; x < 24; ++x) EXPECT_GE(GetPixel(img, x, 12), 20000) << x;
    EXPECT_EQ(GetPixel(img, 0, 12), 20000);
}

TEST(CircleTest, OneBitColourZeroClearsTheCoveredBits) {
    TDabStyle8 s;
    s.colour = 0;
    CImage1 img(20, 20);
    Fill(img, 1);
    EXPECT_TRUE(FillCircle(s, img, TCircle{10, 10, 5}));
    EXPECT_EQ(GetPixel(img, 10, 10), 0);
    EXPECT_EQ(GetPixel(img, 0, 0), 1);
    EXPECT_EQ(GetPixel(img, 19, 19), 1);
    // colour 2 has a clear lowest bit too.
    s.colour = 2;
    CImage1 other(20, 20);
    Fill(other, 1);
    FillCircle(s, other, TCircle{10, 10, 5});
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) EXPECT_EQ(GetPixel(other, x, y), GetPixel(img, x, y));
}

TEST(CircleTest, OneBitMatchesTheOneBitDab) {
    // Same corner precision and sample grid as the 1-bit dab on a tiled image.
    const TCircle cases[] = {{7.3, 6.1, 0.7},  {8.5, 8.5, 2.4},   {9.9, 8.2, 3.0},
                             {10.1, 9.7, 3.2}, {12.3, 11.6, 5.5}, {15.0, 14.0, 9.75},
                             {3.0, 29.0, 12.0}};
    for (const TCircle& c : cases) {
        TDabStyle8 s;
        s.colour = 1;
        s.supersample = 5;
        CImage1 plain(32, 32);
        Fill(plain, 0);
        CImageTile1 tiled(32, 32);
        EXPECT_TRUE(FillCircle(s, plain, c));
        EXPECT_TRUE(RenderDab1(s, tiled, c));
        int set = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                EXPECT_EQ(GetPixel(plain, x, y), tiled.GetPixel(x, y))
                    << c.r << " " << x << "," << y;
                set += GetPixel(plain, x, y);
            }
        EXPECT_GT(set, 0);
    }
}

TEST(CircleTest, SmallCirclesMatchThe8BitDab) {
    // Up to radius 3 every pixel is supersampled on the dab's own grid, so the plain and the
    // tiled results agree to the value.
    const TCircle cases[] = {{4.2, 4.7, 0.3}, {5.5, 5.5, 1.0}, {6.1, 5.3, 2.2}, {7.0, 7.0, 3.0}};
    for (const TCircle& c : cases) {
        TDabStyle8 s;
        s.colour = 200;
        s.opacity = 180;
        s.supersample = 6;
        s.stepX = 2;
        CImage8 plain(16, 16);
        Fill(plain, 30);
        CImageTile8 tiled(16, 16);
        FillRect8(tiled, 0, 0, 16, 16, 30);
        EXPECT_TRUE(FillCircleAA(s, plain, c));
        EXPECT_TRUE(RenderDab8(s, tiled, c));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                EXPECT_EQ(GetPixel(plain, x, y), tiled.GetPixel(x, y))
                    << c.r << " " << x << "," << y;
    }
}

}  // namespace circle_test
}  // namespace neet
