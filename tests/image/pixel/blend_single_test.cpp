// Single-channel blends and the alpha-weighted pixel averages.
#include "image/pixel/blend_single.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace neet {
namespace blend_single_test {

// The loops run all 256^3 = 16,777,216 combinations, so truncation is pinned down exactly: d =
// 100, s = 200, w = 128 gives (25600 + 12700) / 255 = 150.2, stored as 150.
TEST(BlendValue8, MatchesExactFormulaForEveryInput) {
    for (int w = 0; w <= 255; ++w) {
        for (int s = 0; s <= 255; ++s) {
            for (int d = 0; d <= 255; ++d) {
                uint8_t v = uint8_t(d);
                BlendValue8(v, uint8_t(s), uint8_t(w));
                ASSERT_EQ(v, (s * w + d * (255 - w)) / 255) << d << " " << s << " " << w;
            }
        }
    }
}

TEST(BlendValue8, EndWeights) {
    uint8_t v = 77;
    BlendValue8(v, 200, 0);
    EXPECT_EQ(v, 77);
    BlendValue8(v, 200, 255);
    EXPECT_EQ(v, 200);
}

// Between the ends the 16-bit form divides by 65536 with a shift, which falls short of a division
// by 65535. At the ends the shift would turn a full-weight 65535 into 65534 and a zero-weight 1234
// into 1233, so both ends need the exact results asked for here.
TEST(BlendValue16, TruncatesBetweenTheEnds) {
    uint16_t v = 0;
    BlendValue16(v, 65535, 65534);
    EXPECT_EQ(v, 65533);  // 65534 * 65535 >> 16
    v = 0;
    BlendValue16(v, 65535, 65535);
    EXPECT_EQ(v, 65535);
    v = 1234;
    BlendValue16(v, 65535, 0);
    EXPECT_EQ(v, 1234);
    v = 40000;
    BlendValue16(v, 10000, 32768);
    EXPECT_EQ(v, 24999);  // (32767*40000 + 32768*10000) >> 16 = 24999.4
    std::mt19937 rng(1);
    for (int i = 0; i < 100000; ++i) {
        // The weight is drawn from 1 to 65534, because the shift formula does not describe weights
        // 0 and 65535.
        const uint16_t d = uint16_t(rng()), s = uint16_t(rng()), w = uint16_t(rng() % 65534 + 1);
        uint16_t x = d;
        BlendValue16(x, s, w);
        // The 64-bit factors matter: two uint16_t values multiply as int, and 65535 * 65535 does
        // not fit there.
        ASSERT_EQ(x, ((65535ull - w) * d + uint64_t(w) * s) >> 16);
    }
}

// A source below the old value has no effect at full or partial weight; only a higher source pulls
// the value up, in proportion to the weight.
TEST(BlendMaxValue16, NeverLowers) {
    uint16_t v = 50000;
    BlendMaxValue16(v, 10000, 65535);
    EXPECT_EQ(v, 50000);
    BlendMaxValue16(v, 10000, 30000);
    EXPECT_EQ(v, 50000);
    BlendMaxValue16(v, 60000, 65535);
    EXPECT_EQ(v, 60000);
    v = 10000;
    BlendMaxValue16(v, 60000, 32768);
    // This case tells the divisor apart: dividing by 65536 would give 34999 here.
    EXPECT_EQ(v, 35000);  // (60000*32768 + 10000*32767) / 65535 = 35000.4
    v = 10000;
    BlendMaxValue16(v, 60000, 0);
    EXPECT_EQ(v, 10000);
    std::mt19937 rng(2);
    for (int i = 0; i < 100000; ++i) {
        const uint16_t d = uint16_t(rng()), s = uint16_t(rng()), w = uint16_t(rng());
        uint16_t x = d;
        BlendMaxValue16(x, s, w);
        ASSERT_GE(x, d);
        // With s below d the two bounds meet, so x must equal d; otherwise x lies between d and s.
        ASSERT_LE(x, d > s ? d : s);
    }
}

// The source is scaled by the weight first, with truncation, and only then added or subtracted;
// the result stops at 255 or 0 instead of wrapping.
TEST(AddSubValue8, Saturate) {
    uint8_t v = 200;
    AddValue8(v, 100, 255);
    EXPECT_EQ(v, 255);
    v = 100;
    AddValue8(v, 100, 128);
    EXPECT_EQ(v, 150);  // 100 + 12800 / 255
    v = 50;
    SubValue8(v, 100, 255);
    EXPECT_EQ(v, 0);
    v = 100;
    SubValue8(v, 200, 128);
    EXPECT_EQ(v, 0);  // 25600 / 255 = 100
    // One more than the scaled source of 100, so the result is the first value above the clamp.
    v = 101;
    SubValue8(v, 200, 128);
    EXPECT_EQ(v, 1);
}

// The stride counts elements, not bytes. The 99 and 7 are padding: with stride 2 the byte case
// would sum 10 + 20 + 99 + 30 and give 39 instead of 25.
TEST(Average2x2Value, UsesStride) {
    const uint8_t b[] = {10, 20, 99, 30, 41, 99};
    EXPECT_EQ(Average2x2Value8(b, 3), (10 + 20 + 30 + 41) >> 2);
    const uint16_t w[] = {65535, 65535, 7, 65535, 65534, 7};
    // The sum is 262139, beyond 16 bits, so it needs a wider accumulator; the shift then gives
    // 65534.
    EXPECT_EQ(Average2x2Value16(w, 3), (65535 * 3 + 65534) >> 2);
}

TEST(PixelAverage32, AlphaWeighted) {
    const uint32_t red = 0xFFFF0000u;
    // Two opaque red, two clear of another colour: red at alpha 1020 / 2 >> 2 = 127.
    const TPixel32 p[] = {TPixel32::FromWord(red), TPixel32::FromWord(0x0000FF00u),
                          TPixel32::FromWord(0x000000FFu), TPixel32::FromWord(red)};
    EXPECT_EQ(TPixel32::Average2x2(p, 2).ToWord(), 0x7FFF0000u);
    const TPixel32 clear[] = {TPixel32::FromWord(0x00FFFFFFu), TPixel32::FromWord(0x00123456u),
                              TPixel32::FromWord(0x00FF0000u), TPixel32::FromWord(0x000000FFu)};
    // With a zero alpha sum there is no weight to divide by, so the result is the zero word
    // whatever the clear pixels' colours.
    EXPECT_EQ(TPixel32::Average2x2(clear, 2).ToWord(), 0u);
    // All opaque: plain means >> 2.
    const TPixel32 o[] = {TPixel32{10, 0, 255, 255}, TPixel32{0, 0, 0, 0},
                          TPixel32{20, 3, 255, 255}, TPixel32{1, 1, 1, 1},
                          TPixel32{30, 0, 0, 255},   TPixel32{0, 0, 0, 0},
                          TPixel32{41, 0, 0, 255},   TPixel32{9, 9, 9, 9}};
    // Stride 4 takes o[0], o[1], o[4], o[5]: two opaque, two clear; B = (10 + 30) * 255 / 510.
    EXPECT_EQ(TPixel32::Average2x2(o, 4), (TPixel32{20, 0, 127, 127}));
    const TPixel32 q[] = {TPixel32{10, 0, 255, 255}, TPixel32{20, 3, 255, 255},
                          TPixel32{30, 0, 0, 255}, TPixel32{41, 0, 0, 255}};
    // Blue is 101 >> 2 = 25, green 3 >> 2 = 0 and red 510 >> 2 = 127, while alpha stays 255.
    EXPECT_EQ(TPixel32::Average2x2(q, 2), (TPixel32{25, 0, 127, 255}));
    // Mixed alphas: B = (100*200 + 0*50) / 250 = 80, alpha 250 >> 2 = 62.
    const TPixel32 m[] = {TPixel32{100, 0, 0, 200}, TPixel32{0, 0, 0, 50}, TPixel32{0, 0, 0, 0},
                          TPixel32{0, 0, 0, 0}};
    EXPECT_EQ(TPixel32::Average2x2(m, 2), (TPixel32{80, 0, 0, 62}));
}

TEST(PixelAverage64, QuarteredWeights) {
    const TPixel64 clear[] = {TPixel64{1, 2, 3, 0}, TPixel64{4, 5, 6, 0}, TPixel64{7, 8, 9, 0},
                              TPixel64{65535, 65535, 65535, 0}};
    EXPECT_EQ(TPixel64::Average2x2(clear, 2).ToWord(), 0u);
    const TPixel64 o[] = {TPixel64{65535, 0, 1, 65535}, TPixel64{65535, 0, 2, 65535},
                          TPixel64{65535, 0, 3, 65535}, TPixel64{65534, 4, 4, 65535}};
    EXPECT_EQ(TPixel64::Average2x2(o, 2), (TPixel64{65534, 1, 2, 65535}));  // plain sums >> 2
    // Alphas 40000 and 20000: weights 10000 and 5000, f = 15000;
    // B = (60000*10000 + 30000*5000) / 15000 = 50000.
    const TPixel64 m[] = {TPixel64{60000, 0, 0, 40000}, TPixel64{30000, 0, 0, 20000},
                          TPixel64{9, 9, 9, 0}, TPixel64{9, 9, 9, 0}};
    EXPECT_EQ(TPixel64::Average2x2(m, 2), (TPixel64{50000, 0, 0, 15000}));
    // Tiny alphas quarter to nothing: f = 0 gives the zero pixel.
    const TPixel64 t[] = {TPixel64{500, 500, 500, 1}, TPixel64{500, 500, 500, 1},
                          TPixel64{500, 500, 500, 1}, TPixel64{0, 0, 0, 0}};
    EXPECT_EQ(TPixel64::Average2x2(t, 2).ToWord(), 0u);
    std::mt19937_64 rng(4);
    for (int i = 0; i < 20000; ++i) {
        TPixel64 r[4];
        for (TPixel64& x : r) x = TPixel64::FromWord(rng());
        const TPixel64 a = TPixel64::Average2x2(r, 2);
        const uint64_t sum = uint64_t(r[0].a) + r[1].a + r[2].a + r[3].a;
        // Alpha comes from the full sum, shifted once; four opaque pixels give 262140 >> 2 =
        // 65535, the same as the separate branch.
        ASSERT_EQ(a.a, sum == 4 * 65535 ? 65535 : sum >> 2);
    }
}

TEST(PixelAverage64, AverageWith) {
    const TPixel64 p{1000, 2000, 3000, 65535};
    const TPixel64 q{60000, 60000, 60000, 0};
    // The clear pixel adds nothing to the colour but still halves the alpha: 65535 >> 1 = 32767.
    EXPECT_EQ(p.AverageWith(q), (TPixel64{1000, 2000, 3000, 32767}));
    EXPECT_EQ(q.AverageWith(q).ToWord(), 0u);
    // Weights 3 and 1: (1000*3 + 5000*1) / 4 = 2000, alpha 4 >> 1.
    const TPixel64 a{1000, 0, 0, 3};
    const TPixel64 b{5000, 0, 0, 1};
    EXPECT_EQ(a.AverageWith(b), (TPixel64{2000, 0, 0, 2}));
    // The caller's pixels stay as they were.
    EXPECT_EQ(a, (TPixel64{1000, 0, 0, 3}));
    const TPixel64 f{65535, 65535, 65535, 65535};
    EXPECT_EQ(f.AverageWith(f), (TPixel64{65535, 65535, 65535, 65535}));
}

// Only the low 24 bits count; the three false cases set the lowest bit of blue, green and red in
// turn.
TEST(IsBlackRGB, IgnoresAlpha) {
    EXPECT_TRUE(IsBlackRGB(0xFF000000u));
    EXPECT_TRUE(IsBlackRGB(0x00000000u));
    EXPECT_FALSE(IsBlackRGB(0x00000001u));
    EXPECT_FALSE(IsBlackRGB(0xFF000100u));
    EXPECT_FALSE(IsBlackRGB(0x00010000u));
}

}  // namespace blend_single_test
}  // namespace neet
