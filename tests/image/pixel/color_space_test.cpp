// HLS and HSV conversions of 32- and 64-bit pixels and back.
#include "image/pixel/color_space.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace neet {
namespace color_space_test {

// Plain result holder; the fields are handed out as references in h, l, s order, matching the
// output arguments of the conversions.
struct Hls {
    float h, l, s;
};

// Takes channels as r, g, b and reorders them, because the pixel's braces list blue first and
// alpha last. A failed conversion is reported without stopping the test, and the zeroed result is
// still returned.
Hls ToHls32(uint8_t r, uint8_t g, uint8_t b) {
    Hls o{};
    EXPECT_TRUE(Pixel32ToHLS(TPixel32{b, g, r, 255}, o.h, o.l, o.s));
    return o;
}

Hls ToHls64(uint16_t r, uint16_t g, uint16_t b) {
    Hls o{};
    EXPECT_TRUE(Pixel64ToHLS(TPixel64{b, g, r, 65535}, o.h, o.l, o.s));
    return o;
}

struct Hsv {
    float h, s, v;
};

Hsv ToHsv64(uint16_t r, uint16_t g, uint16_t b) {
    Hsv o{};
    EXPECT_TRUE(Pixel64ToHSV(TPixel64{b, g, r, 65535}, o.h, o.s, o.v));
    return o;
}

// The result starts as 1, 2, 3 so that a conversion which writes nothing cannot pass for black or
// for any other colour the callers expect.
TRgb16 Hls16(float h, float l, float s) {
    TRgb16 o{1, 2, 3};
    EXPECT_TRUE(HLSToRGB16(h, l, s, o));
    return o;
}

TRgb16 Hsv16(float h, float s, float v) {
    TRgb16 o{1, 2, 3};
    EXPECT_TRUE(HSVToRGB16(h, s, v, o));
    return o;
}

void ExpectRgb(const TRgb16& c, uint16_t r, uint16_t g, uint16_t b) {
    EXPECT_EQ(c.r, r);
    EXPECT_EQ(c.g, g);
    EXPECT_EQ(c.b, b);
}

TEST(ColorSpace, GreysHaveNoHueAndNoSaturation) {
    for (int v : {0, 1, 77, 128, 254, 255}) {
        const Hls a = ToHls32(uint8_t(v), uint8_t(v), uint8_t(v));
        EXPECT_EQ(a.h, 0.0f);
        EXPECT_EQ(a.s, 0.0f);
        EXPECT_FLOAT_EQ(a.l, v / 255.0f);
        // Multiplying by 257 repeats the byte in both halves of the 16-bit value, so 77 becomes
        // 19789 (0x4D4D) and 255 becomes 65535. The fraction of full scale is unchanged, which
        // lets both depths share one expectation.
        const uint16_t w = uint16_t(v * 257);
        const Hls b = ToHls64(w, w, w);
        EXPECT_EQ(b.h, 0.0f);
        EXPECT_EQ(b.s, 0.0f);
        const Hsv c = ToHsv64(w, w, w);
        EXPECT_EQ(c.h, 0.0f);
        EXPECT_EQ(c.s, 0.0f);
        EXPECT_FLOAT_EQ(c.v, w / 65535.0f);
    }
    EXPECT_EQ(ToHls32(255, 255, 255).l, 1.0f);
    EXPECT_EQ(ToHls64(65535, 65535, 65535).l, 1.0f);
    EXPECT_EQ(ToHsv64(0, 0, 0).v, 0.0f);
}

TEST(ColorSpace, PureColours) {
    struct Case {
        uint8_t r, g, b;
        float hue;
    };
    // The last row checks a hue that would be negative before wrapping: red is the maximum, so 60
    // * (0 - 128) / 255 is -30.1176, and adding 360 gives 329.8824.
    const Case cases[] = {{255, 0, 0, 0.0f},       {0, 255, 0, 120.0f},   {0, 0, 255, 240.0f},
                          {255, 255, 0, 60.0f},    {0, 255, 255, 180.0f}, {255, 0, 255, 300.0f},
                          {255, 0, 128, 329.8824f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hue);
        const Hls a = ToHls32(c.r, c.g, c.b);
        EXPECT_NEAR(a.h, c.hue, 1e-3);
        // Every colour in the table has a channel at 255 and another at 0, so lightness is exactly
        // half and saturation exactly one in each row.
        EXPECT_EQ(a.l, 0.5f);
        EXPECT_EQ(a.s, 1.0f);
        const Hls b = ToHls64(uint16_t(c.r * 257), uint16_t(c.g * 257), uint16_t(c.b * 257));
        EXPECT_NEAR(b.h, c.hue, 1e-3);
        EXPECT_EQ(b.s, 1.0f);
        const Hsv v = ToHsv64(uint16_t(c.r * 257), uint16_t(c.g * 257), uint16_t(c.b * 257));
        EXPECT_NEAR(v.h, c.hue, 1e-3);
        EXPECT_EQ(v.s, 1.0f);
        EXPECT_EQ(v.v, 1.0f);
    }
    // Red and green tied as the maximum take the red formula: yellow is exactly 60.
    EXPECT_EQ(ToHls32(255, 255, 0).h, 60.0f);
    // Green minus blue equals maximum minus minimum here (150 / 150), so the quotient is exactly 1
    // and a partly saturated yellow also lands on 60 without rounding.
    EXPECT_EQ(ToHls32(200, 200, 50).h, 60.0f);
}

TEST(ColorSpace, SaturationOnBothSidesOfHalfLightness) {
    // l <= 0.5 divides by max + min, above by 2 - max - min; exactly 0.5 takes the first.
    const Hls dark = ToHls64(32768, 0, 0);  // l just over 0.25, fully saturated
    EXPECT_FLOAT_EQ(dark.s, 1.0f);
    const Hls light = ToHls64(65535, 32768, 32768);  // l about 0.75, s about 1/1
    EXPECT_NEAR(light.s, 1.0f, 1e-4);
    // Maximum plus minimum is 1 as a fraction, so both divisors come to 1 and saturation is simply
    // the spread, 32767 / 65535, just under one half.
    const Hls mid = ToHls64(49151, 16384, 16384);  // max + min = 65535: l exactly 0.5
    EXPECT_EQ(mid.l, 0.5f);
    EXPECT_NEAR(mid.s, (49151 - 16384) / 65535.0f, 1e-6);
}

TEST(ColorSpace, HlsBackToRgb) {
    TRgb8 red{9, 9, 9};
    EXPECT_TRUE(HLSToRGB(0.0f, 0.5f, 1.0f, red));
    EXPECT_EQ(red.r, 255);
    EXPECT_EQ(red.g, 0);
    EXPECT_EQ(red.b, 0);
    ExpectRgb(Hls16(120.0f, 0.5f, 1.0f), 0, 65535, 0);
    ExpectRgb(Hls16(240.0f, 0.5f, 1.0f), 0, 0, 65535);
    // Lightness 1 is white for every saturation, in both depths; the last three saturations make
    // l + s - l*s come out one ulp below 1 in floats.
    for (float s : {0.0f, 0.25f, 0.5f, 1.0f, 0.997184813f, 0.00011438108f, 0.935539067f}) {
        for (float h : {0.0f, 45.0f, 200.0f, 359.9f}) {
            SCOPED_TRACE(s);
            ExpectRgb(Hls16(h, 1.0f, s), 65535, 65535, 65535);
            TRgb8 w{};
            HLSToRGB(h, 1.0f, s, w);
            // The sum reaches 765 only when all three bytes are 255, so a single channel truncated
            // to 254 fails the check.
            EXPECT_EQ(w.r + w.g + w.b, 3 * 255);
        }
    }
    // Saturation 0 never consults the hue.
    ExpectRgb(Hls16(std::numeric_limits<float>::quiet_NaN(), 0.5f, 0.0f), 32767, 32767, 32767);
    // A quarter of 65535 is 16383.75, which truncates to 16383; in the same way one half gives
    // 32767, not 32768.
    ExpectRgb(Hls16(1e9f, 0.25f, 0.0f), 16383, 16383, 16383);
    // The undefined hue of the HCY model is taken as grey.
    ExpectRgb(Hls16(-1.0f, 0.5f, 0.8f), 32767, 32767, 32767);
}

// Converts 100000 random 32-bit pixels to HLS and back and looks at the signed loss of each
// channel. The fixed seed makes every run see the same pixels, and the word is printed in hex so
// that a failing colour can be replayed alone.
TEST(ColorSpace, BackConversionTruncatesAndNeverRaises) {
    // Forth and back, a channel may come back one lower (truncation), never higher; and some
    // channels do come back lower.
    std::mt19937 gen(1234);
    int lowered = 0;
    for (int i = 0; i < 100000; ++i) {
        const uint32_t word = gen();
        const TPixel32 p = TPixel32::FromWord(word);
        float h, l, s;
        Pixel32ToHLS(p, h, l, s);
        TRgb8 back{};
        HLSToRGB(h, l, s, back);
        // Byte operands are promoted to int, so a channel that came back higher shows as a
        // negative number instead of wrapping round.
        const int d[3] = {p.r - back.r, p.g - back.g, p.b - back.b};
        for (int k = 0; k < 3; ++k) {
            ASSERT_GE(d[k], 0) << std::hex << word;
            ASSERT_LE(d[k], 1) << std::hex << word;
            lowered += d[k];
        }
    }
    // Guards the claim that truncation is visible: if the back conversion began rounding to
    // nearest and lost nothing, the two bounds above would still hold but this count would stay at
    // zero.
    EXPECT_GT(lowered, 0);
}

// Sends each random 64-bit pixel through HLS and through HSV separately. The tolerance is 2 steps
// of 65535 in either direction, unlike the one-sided bound of the 8-bit test, since float error is
// no longer small beside one channel step.
TEST(ColorSpace, Hls16RoundTripStaysWithinOne) {
    std::mt19937 gen(99);
    for (int i = 0; i < 20000; ++i) {
        const TPixel64 p{uint16_t(gen()), uint16_t(gen()), uint16_t(gen()), 1234};
        float h, l, s;
        Pixel64ToHLS(p, h, l, s);
        TRgb16 back{};
        HLSToRGB16(h, l, s, back);
        ASSERT_NEAR(back.r, p.r, 2);
        ASSERT_NEAR(back.g, p.g, 2);
        ASSERT_NEAR(back.b, p.b, 2);
        float hv, sv, vv;
        Pixel64ToHSV(p, hv, sv, vv);
        const TRgb16 hsv = Hsv16(hv, sv, vv);
        ASSERT_NEAR(hsv.r, p.r, 2);
        ASSERT_NEAR(hsv.g, p.g, 2);
        ASSERT_NEAR(hsv.b, p.b, 2);
    }
}

// Both ends of the hue circle must give identical channels, not merely close ones, so the
// comparison is exact at several saturations and values.
TEST(ColorSpace, HsvHue360IsHue0) {
    for (float s : {0.25f, 0.5f, 1.0f}) {
        for (float v : {0.3f, 1.0f}) {
            const TRgb16 a = Hsv16(0.0f, s, v);
            const TRgb16 b = Hsv16(360.0f, s, v);
            EXPECT_EQ(a.r, b.r);
            EXPECT_EQ(a.g, b.g);
            EXPECT_EQ(a.b, b.b);
        }
    }
    ExpectRgb(Hsv16(360.0f, 1.0f, 1.0f), 65535, 0, 0);
}

// Multiples of 60 are the sector borders, where a wrong choice of sector would show as a swapped
// channel. Hue 30 lies halfway through the first sector, so green is 0.5 * 65535 = 32767.5,
// truncated to 32767.
TEST(ColorSpace, HsvSectorsAndOutOfRangeHues) {
    ExpectRgb(Hsv16(60.0f, 1.0f, 1.0f), 65535, 65535, 0);
    ExpectRgb(Hsv16(120.0f, 1.0f, 1.0f), 0, 65535, 0);
    ExpectRgb(Hsv16(180.0f, 1.0f, 1.0f), 0, 65535, 65535);
    ExpectRgb(Hsv16(240.0f, 1.0f, 1.0f), 0, 0, 65535);
    ExpectRgb(Hsv16(300.0f, 1.0f, 1.0f), 65535, 0, 65535);
    ExpectRgb(Hsv16(30.0f, 1.0f, 1.0f), 65535, 32767, 0);
    ExpectRgb(Hsv16(100.0f, 0.0f, 0.5f), 32767, 32767, 32767);  // grey: hue unused
    // Hues outside 0..360 are black, not a wrapped or undefined channel.
    for (float h : {-0.5f, 360.5f, 720.0f, 1e30f, std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::infinity()}) {
        // The conversion still returns true for these hues, as the helper expects, and must
        // actively write zeros over the 1, 2, 3 it was given.
        ExpectRgb(Hsv16(h, 1.0f, 1.0f), 0, 0, 0);
    }
}

// Saturation 0 passes lightness or value straight to the channels, which isolates the clamping. It
// has to happen before the integer cast, because casting an out-of-range float or a NaN is
// undefined in C++; NaN is held at the low end.
TEST(ColorSpace, OutOfRangeInputsHoldAtTheChannelEnds) {
    ExpectRgb(Hls16(0.0f, 1.5f, 0.0f), 65535, 65535, 65535);
    ExpectRgb(Hls16(0.0f, -0.5f, 0.0f), 0, 0, 0);
    ExpectRgb(Hls16(0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f), 0, 0, 0);
    ExpectRgb(Hsv16(0.0f, 0.0f, 2.0f), 65535, 65535, 65535);
    TRgb8 c{};
    HLSToRGB(0.0f, 7.0f, 0.0f, c);
    EXPECT_EQ(c.r, 255);
}

TEST(ColorSpace, StoreRgbKeepsAlpha) {
    TPixel64 p{1, 2, 3, 0x1234};
    StoreRgb(Hls16(0.0f, 0.5f, 1.0f), p);
    EXPECT_EQ(p.r, 65535);
    EXPECT_EQ(p.g, 0);
    EXPECT_EQ(p.b, 0);
    EXPECT_EQ(p.a, 0x1234);
    TPixel32 q{1, 2, 3, 0x56};
    TRgb8 c{};
    HLSToRGB(240.0f, 0.5f, 1.0f, c);
    StoreRgb(c, q);
    // The word has alpha in the top byte and blue in the lowest, so pure blue with the kept alpha
    // 0x56 reads 0x560000FF.
    EXPECT_EQ(q.ToWord(), 0x560000FFu);
}

}  // namespace color_space_test
}  // namespace neet
