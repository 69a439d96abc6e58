// Colour models: HCY conversions, the hue, saturation, color and luminosity kernels, integer HSV
// and the HLS hue sector.
#include "image/pixel/blend_color.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>

namespace neet {
namespace blend_color_test {

struct Hcy {
    float h, c, y;
};

Hcy ToHcy(float r, float g, float b) {
    Hcy o{};
    RgbToHcy(r, g, b, o.h, o.c, o.y);
    return o;
}

TEST(RgbToHcy, GreysHaveNoHue) {
    const Hcy white = ToHcy(1, 1, 1);
    EXPECT_EQ(white.h, -1.0f);
    EXPECT_EQ(white.c, 0.0f);
    EXPECT_EQ(white.y, 1.0f);  // exactly, although the three weights do not sum to 1 in floats
    const Hcy black = ToHcy(0, 0, 0);
    EXPECT_EQ(black.h, -1.0f);
    EXPECT_EQ(black.c, 0.0f);
    EXPECT_EQ(black.y, 0.0f);
    const Hcy grey = ToHcy(0.5f, 0.5f, 0.5f);
    EXPECT_EQ(grey.h, -1.0f);
    EXPECT_EQ(grey.c, 0.0f);
    EXPECT_FLOAT_EQ(grey.y, 0.5f);
}

TEST(RgbToHcy, HueOfPrimariesAndWrappedHue) {
    struct {
        float r, g, b, hue, chroma, luma;
    } const rows[] = {
        {1, 0, 0, 0, 1, 0.3f},
        {0, 1, 0, 120, 1, 0.59f},
        {0, 0, 1, 240, 1, 0.11f},
        {1, 0, 0.5f, 330, 1, 0.355f},  // (0 - 0.5) * 60 = -30, wrapped
        {1, 0.5f, 0, 30, 1, 0.595f},
        {0, 0.5f, 1, 210, 1, 0.405f},
        {0.5f, 1, 0.5f, 120, 0.5f, 0.795f},
        {0.2f, 0.4f, 0.6f, 210, 0.4f, 0.362f},
    };
    for (const auto& r : rows) {
        const Hcy o = ToHcy(r.r, r.g, r.b);
        EXPECT_NEAR(o.h, r.hue, 1e-4) << r.r << " " << r.g << " " << r.b;
        EXPECT_NEAR(o.c, r.chroma, 1e-6);
        EXPECT_NEAR(o.y, r.luma, 1e-6);
    }
}

TEST(RgbToHcy, PixelFormsScaleByFullValue) {
    Hcy a{}, b{};
    Pixel32ToHcy(TPixel32{0, 0, 255, 77}, a.h, a.c, a.y);
    EXPECT_EQ(a.h, 0.0f);
    EXPECT_EQ(a.c, 1.0f);
    Pixel64ToHcy(TPixel64{65535, 0, 0, 0}, b.h, b.c, b.y);
    EXPECT_EQ(b.h, 240.0f);
    EXPECT_FLOAT_EQ(b.y, 0.11f);
    // (R 230, G 128, B 40): R is largest, (128 - 40) * 60 / 190 = 27.79 degrees.
    Pixel32ToHcy(TPixel32{40, 128, 230, 255}, a.h, a.c, a.y);
    EXPECT_NEAR(a.h, 27.789474f, 1e-4);
    EXPECT_NEAR(a.c, 190.0f / 255.0f, 1e-6);
    EXPECT_NEAR(a.y, 0.584f, 1e-6);
}

struct Rgb {
    uint32_t r, g, b;
};

Rgb FromHcy(float h, float c, float y, uint32_t full) {
    Rgb o{};
    HcyToRgb(h, c, y, o.r, o.g, o.b, full);
    return o;
}

TEST(HcyToRgb, GreyWhenNoChromaOrNoHue) {
    for (float h : {-1.0f, 0.0f, 90.0f, 300.0f}) {
        const Rgb o = FromHcy(h, 0.0f, 0.4f, 255);
        EXPECT_EQ(o.r, 102u);  // trunc(255 * 0.4)
        EXPECT_EQ(o.g, 102u);
        EXPECT_EQ(o.b, 102u);
    }
    const Rgb o = FromHcy(-1.0f, 0.8f, 0.5f, 65535);
    EXPECT_EQ(o.r, 32767u);
    EXPECT_EQ(o.g, 32767u);
    EXPECT_EQ(o.b, 32767u);
}

TEST(HcyToRgb, LumaOneIsWhiteLumaZeroIsBlack) {
    for (float h : {0.0f, 45.0f, 130.0f, 200.0f, 250.0f, 359.0f}) {
        for (float c : {0.1f, 0.7f, 1.0f}) {
            for (uint32_t full : {255u, 65535u}) {
                const Rgb w = FromHcy(h, c, 1.0f, full);
                EXPECT_EQ(w.r, full) << h << " " << c;
                EXPECT_EQ(w.g, full) << h << " " << c;
                EXPECT_EQ(w.b, full) << h << " " << c;
                const Rgb k = FromHcy(h, c, 0.0f, full);
                EXPECT_EQ(k.r + k.g + k.b, 0u) << h << " " << c;
            }
        }
    }
}

TEST(HcyToRgb, GamutCorrectionsKeepHueAndLuma) {
    // Red at luma 0.15: the smallest channel would be 0.15 - 0.3 < 0, so the chroma drops to
    // 1 - 0.15 / 0.3 = 0.5: (127, 0, 0).
    Rgb o = FromHcy(0.0f, 1.0f, 0.15f, 255);
    EXPECT_EQ(o.r, 127u);
    EXPECT_EQ(o.g, 0u);
    EXPECT_EQ(o.b, 0u);
    o = FromHcy(0.0f, 1.0f, 0.15f, 65535);
    EXPECT_EQ(o.r, 32767u);
    // Red at luma 0.65: the largest would be 1.35, so chroma becomes 0.35 / 0.7 = 0.5 and the
    // other two channels 0.5: (255, 127, 127).
    o = FromHcy(0.0f, 1.0f, 0.65f, 255);
    EXPECT_EQ(o.r, 255u);
    EXPECT_EQ(o.g, 127u);
    EXPECT_EQ(o.b, 127u);
}

TEST(HcyToRgb, HueOutsideTheCircleGivesBlack) {
    for (float h : {360.0f, 400.0f, 1000.0f, -60.0f, -1000.0f, 1e30f, -1e30f, std::nanf("")}) {
        const Rgb o = FromHcy(h, 0.5f, 0.5f, 255);
        EXPECT_EQ(o.r + o.g + o.b, 0u) << h;
    }
}

TEST(HcyToRgb, RoundTripOfEightBitColours) {
    std::mt19937 rng(3);
    for (int i = 0; i < 20000; ++i) {
        const uint32_t r = rng() & 255, g = rng() & 255, b = rng() & 255;
        Hcy h{};
        RgbToHcy(r / 255.0f, g / 255.0f, b / 255.0f, h.h, h.c, h.y);
        const Rgb o = FromHcy(h.h, h.c, h.y, 255);
        // Truncation may lose one step, never more, and never goes above.
        ASSERT_LE(o.r, r);
        ASSERT_LE(o.g, g);
        ASSERT_LE(o.b, b);
        ASSERT_GE(o.r + 1, r) << r << " " << g << " " << b;
        ASSERT_GE(o.g + 1, g) << r << " " << g << " " << b;
        ASSERT_GE(o.b + 1, b) << r << " " << g << " " << b;
    }
}

TEST(HcyToPixel64, WritesColourKeepsAlpha) {
    TPixel64 p{1, 2, 3, 4321};
    HcyToPixel64(120.0f, 1.0f, 0.59f, p);
    EXPECT_EQ(p.a, 4321);
    EXPECT_LE(p.r, 1u);
    EXPECT_GE(p.g, 65534u);
    EXPECT_LE(p.b, 1u);
}

// ---------------------------------------------------------------------------------------------
// Kernels of the four modes (more rows in the blend-mode tables).

TEST(HcyKernels, GreySourceGivesGreyOfDestinationLuma) {
    // Destination luma (0.3*230 + 0.59*128 + 0.11*40) / 255 = 0.584, times 255 = 148.9.
    for (auto f : {BlendHue32, BlendColor32}) {
        TPixel32 d{40, 128, 230, 255};
        f(d, TPixel32{90, 90, 90, 255}, 255);
        EXPECT_EQ(d, (TPixel32{148, 148, 148, 255}));
    }
}

TEST(HcyKernels, SaturationTakesChromaOnly) {
    // Destination hue 27.79 and luma 0.584 with the source chroma 180/255: the largest and the
    // smallest channel move apart a little: (R 225, G 129, B 45).
    TPixel32 d{40, 128, 230, 255};
    BlendSaturation32(d, TPixel32{200, 100, 20, 255}, 255);
    EXPECT_EQ(d, (TPixel32{45, 129, 225, 255}));
    // A grey destination has no hue to keep, so it stays grey at its own luma.
    d = TPixel32{100, 100, 100, 255};
    BlendSaturation32(d, TPixel32{200, 100, 20, 255}, 255);
    EXPECT_EQ(d, (TPixel32{99, 99, 99, 255}));
}

TEST(HcyKernels, WhiteSourceLuminosityGivesWhite) {
    std::mt19937 rng(5);
    for (int i = 0; i < 500; ++i) {
        TPixel32 d = TPixel32::FromWord(rng() | 0xFF000000u);
        BlendLuminosity32(d, TPixel32{255, 255, 255, 255}, 255);
        ASSERT_EQ(d.ToWord(), 0xFFFFFFFFu);
        TPixel64 e = TPixel64::FromWord(uint64_t(rng()) << 16 | 0xFFFF000000000000ull);
        BlendLayerLuminosity64(e, TPixel64{65535, 65535, 65535, 65535}, 65535);
        ASSERT_EQ(e.ToWord(), ~0ull);
    }
}

TEST(HcyKernels, HueOnGreyDestination) {
    const TPixel32 s32{50, 50, 200, 255};
    const TPixel64 s64{5000, 5000, 60000, 65535};
    TPixel32 d{100, 100, 100, 128};
    BlendHue32(d, s32, 255);
    EXPECT_EQ(d, (TPixel32{100, 100, 100, 128}));
    TPixel64 e{30000, 30000, 30000, 40000};
    BlendHue64(e, s64, 65535);
    EXPECT_EQ(e, (TPixel64{30000, 30000, 30000, 40000}));
    BlendLayerHue64(e, s64, 65535);
    EXPECT_EQ(e, (TPixel64{30000, 30000, 30000, 40000}));  // alpha untouched as well
    // The 32-bit layer form composites: the blended colour is the grey of luma 100/255, which
    // truncates to 99; W = 128, N = source: B = (99*128 + 50*127)/255 = 74,
    // R = (99*128 + 200*127)/255 = 149, alpha 255.
    BlendLayerHue32(d, s32, 255);
    EXPECT_EQ(d, (TPixel32{74, 74, 149, 255}));
}

TEST(HcyKernels, PartialAlphaMixesTowardsBlend) {
    // Luminosity of white at a = 128 over (40, 128, 230): the blend is white, so each channel
    // becomes (255*128 + d*127)/255.
    TPixel32 d{40, 128, 230, 255};
    BlendLuminosity32(d, TPixel32{255, 255, 255, 128}, 255);
    EXPECT_EQ(d, (TPixel32{147, 191, 242, 255}));
}

// ---------------------------------------------------------------------------------------------
// Integer HSV

TEST(HsvInt, FromRgb) {
    struct {
        uint32_t c;
        int h, s, v;
    } const rows[] = {
        {0x000000, 0, 0, 0},          {0xFF0000, 0, 1000, 255}, {0x00FF00, 1200, 1000, 255},
        {0x0000FF, 2400, 1000, 255},  {0x808080, 0, 0, 128},    {0xFFFFFF, 0, 0, 255},
        {0xFF8000, 300, 1000, 255},    // (128 - 0) * 100 / 255 = 50, times 6
        {0xFF0080, 3300, 1000, 255},   // -50 * 6 + 3600
        {0x40C080, 1500, 666, 192},    // (128 - 64) * 100 / 128 + 200 = 250; 128 * 1000 / 192
        {0x12345678, 2100, 566, 120},  // alpha ignored; B largest: (52 - 86) * 100 / 68 + 400
    };
    for (const auto& r : rows) {
        int h = -5, s = -5, v = -5;
        EXPECT_TRUE(RgbToHsvInt(r.c, h, s, v));
        EXPECT_EQ(h, r.h) << std::hex << r.c;
        EXPECT_EQ(s, r.s) << std::hex << r.c;
        EXPECT_EQ(v, r.v) << std::hex << r.c;
    }
}

TEST(HsvInt, ToRgb) {
    struct {
        int h, s, v;
        uint32_t rgb;
    } const rows[] = {
        {0, 0, 77, 0x4D4D4D},        {123, 0, 200, 0xC8C8C8},     {0, 1000, 255, 0xFF0000},
        {3600, 1000, 255, 0xFF0000}, {1200, 1000, 255, 0x00FF00}, {2400, 1000, 255, 0x0000FF},
        {300, 1000, 255, 0xFF7F00},  // f = 50: t = 500 * 255 / 1000 = 127
        {1500, 500, 200, 0x64C896},  // i = 2, f = 50: p = 100, t = 750 * 200 / 1000 = 150
        {3601, 1000, 255, 0x000000}, {9000, 500, 255, 0x000000},
    };
    for (const auto& r : rows) {
        TPixel32 p{9, 9, 9, 0x5A};
        EXPECT_TRUE(HsvIntToRgb(r.h, r.s, r.v, p));
        EXPECT_EQ(p.ToWord(), r.rgb | 0x5A000000u) << r.h << " " << r.s << " " << r.v;
    }
}

TEST(HsvInt, RoundTripStaysClose) {
    std::mt19937 rng(11);
    for (int i = 0; i < 20000; ++i) {
        const uint32_t c = rng() & 0xFFFFFFu;
        int h, s, v;
        RgbToHsvInt(c, h, s, v);
        TPixel32 p{0, 0, 0, 0};
        HsvIntToRgb(h, s, v, p);
        const TPixel32 q = TPixel32::FromWord(c);
        ASSERT_LE(std::abs(p.r - q.r), 3) << std::hex << c;
        ASSERT_LE(std::abs(p.g - q.g), 3) << std::hex << c;
        ASSERT_LE(std::abs(p.b - q.b), 3) << std::hex << c;
    }
}

// Out-of-range input must never wrap a byte into a bright value.
TEST(HsvInt, BadInputGivesSafeColour) {
    TPixel32 p{1, 2, 3, 4};
    HsvIntToRgb(-1, 1000, 255, p);
    EXPECT_EQ(p.ToWord(), 0x04000000u);
    HsvIntToRgb(-599, 1000, 255, p);
    EXPECT_EQ(p.ToWord(), 0x04000000u);
    HsvIntToRgb(-600, 1000, 255, p);
    EXPECT_EQ(p.ToWord(), 0x04000000u);
    HsvIntToRgb(0, 0, 999, p);
    EXPECT_EQ(p.ToWord(), 0x04FFFFFFu);
    HsvIntToRgb(0, 0, -7, p);
    EXPECT_EQ(p.ToWord(), 0x04000000u);
    HsvIntToRgb(100, 5000, 255, p);  // saturation beyond 1000 counts as 1000
    TPixel32 q{1, 2, 3, 4};
    HsvIntToRgb(100, 1000, 255, q);
    EXPECT_EQ(p, q);
    HsvIntToRgb(100, 2000000000, 2000000000, p);
    EXPECT_EQ(p.r, 255);
    // Hues far outside the circle give black without overflowing the sector arithmetic.
    for (int h : {INT_MIN, -2000000, INT_MAX, 3606}) {
        TPixel32 x{1, 2, 3, 4};
        HsvIntToRgb(h, 1000, 255, x);
        EXPECT_EQ(x.ToWord(), 0x04000000u) << h;
    }
}

TEST(HlsValue, Sectors) {
    EXPECT_FLOAT_EQ(float(HlsValue(0.2f, 0.8f, 30.0f)), 0.5f);
    EXPECT_FLOAT_EQ(float(HlsValue(0.2f, 0.8f, 60.0f)), 0.8f);
    EXPECT_FLOAT_EQ(float(HlsValue(0.2f, 0.8f, 179.0f)), 0.8f);
    EXPECT_FLOAT_EQ(float(HlsValue(0.2f, 0.8f, 200.0f)), 0.6f);
    EXPECT_FLOAT_EQ(float(HlsValue(0.2f, 0.8f, 240.0f)), 0.2f);
    EXPECT_FLOAT_EQ(float(HlsValue(0.2f, 0.8f, 420.0f)), 0.8f);   // uses 60
    EXPECT_FLOAT_EQ(float(HlsValue(0.2f, 0.8f, 780.0f)), 0.2f);   // one correction: 420
    EXPECT_FLOAT_EQ(float(HlsValue(0.2f, 0.8f, -30.0f)), 0.2f);   // 330
    EXPECT_FLOAT_EQ(float(HlsValue(0.2f, 0.8f, -330.0f)), 0.5f);  // 30
}

}  // namespace blend_color_test
}  // namespace neet
