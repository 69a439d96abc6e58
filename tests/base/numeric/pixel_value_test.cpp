/*
 * Checks the pixel helpers: luma, grey and distance formulas, conversion between 8 and 16 bits per
 * channel, the averaging accumulators and the value histograms. Many expected values come from the
 * formula written out plainly, run over whole ranges where that is affordable and over seeded
 * random samples elsewhere. Argb and Argb64 build colours with alpha at the top and blue at the
 * bottom, the layout the helpers take. Accumulator tests add samples and then read a mean; some
 * set the sums and count directly to reach limits that adding one by one would take too long to
 * reach.
 */
#include "base/numeric/pixel_value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "base/numeric/random.h"

namespace pixel_value_test {

// Each argument must fit in 8 bits: nothing is masked, so a larger one would spill into the
// channel above. Unsigned operands keep a << 24 well defined for a >= 128.
uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

// Same order with 16 bits per channel; the parameters are 64 bits wide so that shifts by 32 and 48
// are valid.
uint64_t Argb64(uint64_t a, uint64_t r, uint64_t g, uint64_t b) {
    return a << 48 | r << 32 | g << 16 | b;
}

TEST(Luminance32Test, FixedPoints) {
    EXPECT_EQ(neet::GetLuminance32(0xFFFFFFFFu), 255);
    EXPECT_EQ(neet::GetLuminance32(0xFF000000u), 0);
    // 38469 * 255 / 65535 is 149.7 and the fraction is dropped; red gives 76.2 and blue 29.1 in
    // the same way.
    EXPECT_EQ(neet::GetLuminance32(0xFF00FF00u), 149);
    EXPECT_EQ(neet::GetLuminance32(0xFFFF0000u), 76);
    EXPECT_EQ(neet::GetLuminance32(0xFF0000FFu), 29);
    EXPECT_EQ(neet::GetLuminance32(0x00FFFFFFu), 255);  // alpha ignored
}

// The folded sum equals the floor of the exact weighted mean: checked for every colour.
TEST(Luminance32Test, ExhaustiveAgainstFloorOfWeightedMean) {
    int mismatches = 0;
    for (uint32_t rgb = 0; rgb < (1u << 24); ++rgb) {
        const uint32_t r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        // The weights add up to 65535, which is why white reaches 255 and a grey keeps its level.
        // The largest sum, 65535 * 255, fits easily in 32 bits.
        const int want = int((19595u * r + 38469u * g + 7471u * b) / 65535u);
        // Counting instead of checking each of the 2^24 colours with its own EXPECT keeps a
        // failure to one message.
        if (neet::GetLuminance32(0xFF000000u | rgb) != want) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Luminance32Test, GreyKeepsItsLevel) {
    for (uint32_t v = 0; v < 256; ++v) EXPECT_EQ(neet::GetLuminance32(v * 0x010101u), int(v));
}

TEST(Luminance64Test, GreyLevelsAndSamplesAgainstFloor) {
    for (uint64_t v = 0; v < 65536; ++v) {
        ASSERT_EQ(neet::GetLuminance64(Argb64(0xFFFF, v, v, v)), int(v)) << v;
    }
    std::mt19937 gen(7);
    for (int i = 0; i < 200000; ++i) {
        const uint64_t r = gen() & 0xFFFF, g = gen() & 0xFFFF, b = gen() & 0xFFFF;
        const uint64_t want = (19595 * r + 38469 * g + 7471 * b) / 65535;
        // Alpha is random here while the expected value ignores it, so a result that depended on
        // alpha would fail.
        ASSERT_EQ(neet::GetLuminance64(Argb64(gen() & 0xFFFF, r, g, b)), int(want));
    }
    EXPECT_EQ(neet::GetLuminance64(Argb64(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF)), 65535);
    // The cast picks the value overload, since a plain 0 could also convert to a pointer.
    EXPECT_EQ(neet::GetLuminance64(uint64_t(0)), 0);
}

TEST(Luminance64Test, PointerFormReadsChannelsBGRA) {
    // On a little-endian machine these fields lie in memory just as the 64-bit value does, blue in
    // the lowest 16 bits.
    struct Px {
        uint16_t b, g, r, a;
    };
    const Px px{0x1234, 0xFEDC, 0x8000, 0xFFFF};
    EXPECT_EQ(neet::GetLuminance64(&px),
              neet::GetLuminance64(Argb64(0xFFFF, 0x8000, 0xFEDC, 0x1234)));
    // Widened 8-bit colours keep their luma up to the 257 scale.
    for (uint32_t g = 0; g < 256; ++g) {
        const uint32_t p = Argb(255, 255 - g, g, g / 2);
        const int l64 = neet::GetLuminance64(neet::Pixel32To64(p));
        // Each channel is 257 times its 8-bit value, so the exact weighted mean is too, and
        // dividing the floored result by 257 gives the same floor as the 8-bit formula.
        EXPECT_EQ(l64 / 257, neet::GetLuminance32(p)) << g;
    }
}

TEST(GreyTest, AverageAndLightnessExhaustiveOverBytes) {
    // Steps of 5 and 3 both land on 255, so the extremes are covered without visiting all 2^24
    // triples. Both results round down: bytes 10, 21, 201 give an average of 232 / 3 = 77 and a
    // lightness of 211 / 2 = 105.
    for (int a = 0; a < 256; a += 5) {
        for (int b = 0; b < 256; b += 3) {
            for (int c = 0; c < 256; ++c) {
                const uint32_t p = Argb(0x80, c, b, a);  // bytes in memory: a, b, c
                ASSERT_EQ(neet::GetAverage32(p), (a + b + c) / 3);
                const int hi = std::max({a, b, c}), lo = std::min({a, b, c});
                const uint8_t bytes[3] = {uint8_t(a), uint8_t(b), uint8_t(c)};
                ASSERT_EQ(neet::GetLightness(bytes), (hi + lo) / 2);
            }
        }
    }
}

TEST(ColorDistanceSqTest, SumOfSquaresIgnoringAlpha) {
    EXPECT_EQ(neet::ColorDistanceSq(0xFF000000u, 0x00FFFFFFu), 3 * 255 * 255);
    // Red differs by 3 and green by 4; the alphas 1 and 200 add nothing.
    EXPECT_EQ(neet::ColorDistanceSq(Argb(1, 10, 20, 30), Argb(200, 13, 16, 30)), 9 + 16);
    EXPECT_EQ(neet::ColorDistanceSq(0x12345678u, 0x12345678u), 0);
    EXPECT_EQ(neet::ColorDistanceSq(Argb(0, 0, 0, 255), Argb(0, 0, 0, 0)), 65025);
}

TEST(DepthConversionsTest, CoverageWidensWithFullKeptFull) {
    // Coverage is scaled by 256, not by 257 as in Pixel8To16, with 255 mapped to 65535 so that
    // full stays full. For 254 the two give 65024 and 65278, so they are not interchangeable.
    const struct {
        uint8_t v;
        uint16_t wide;
    } cases[] = {{0, 0}, {1, 256}, {128, 32768}, {254, 65024}, {255, 65535}};
    for (const auto& c : cases) EXPECT_EQ(neet::Widen8To16(c.v), c.wide) << int(c.v);
}

TEST(DepthConversionsTest, WidenAndNarrowEveryChannelValue) {
    for (uint32_t v = 0; v < 256; ++v) {
        EXPECT_EQ(neet::Pixel8To16(uint8_t(v)), v * 257);
        // The channels get different functions of v so that a mix-up between them shows.
        // Multiplying by 257 repeats the byte, 0x12 to 0x1212, so narrowing to the high byte loses
        // nothing.
        const uint32_t p = Argb(v, 255 - v, v ^ 0x5A, (v * 7) & 0xFF);
        const uint64_t w = neet::Pixel32To64(p);
        EXPECT_EQ(w, Argb64(v * 257, (255 - v) * 257, (v ^ 0x5A) * 257, ((v * 7) & 0xFF) * 257));
        EXPECT_EQ(neet::Pixel64To32(w), p);
    }
    std::mt19937 gen(3);
    for (int i = 0; i < 100000; ++i) {
        const uint32_t p = gen();
        ASSERT_EQ(neet::Pixel64To32(neet::Pixel32To64(p)), p);
    }
}

TEST(DepthConversionsTest, NarrowingTruncates) {
    // 0x12FF is nearly 0x13 but gives 0x12: only the high byte counts, and 0x00FF falls to 0.
    EXPECT_EQ(neet::Pixel64To32(Argb64(0xFFFF, 0x12FF, 0x3400, 0x00FF)), Argb(0xFF, 0x12, 0x34, 0));
    EXPECT_EQ(neet::Pixel64To32(Argb64(0x80FF, 0x7FFF, 0x0100, 0xFFFF)),
              Argb(0x80, 0x7F, 0x01, 0xFF));
}

TEST(SwapRBTest, ExchangesFirstAndThirdByte) {
    EXPECT_EQ(neet::SwapRB(0x11223344u), 0x11443322u);
    EXPECT_EQ(neet::SwapRB(neet::SwapRB(0xA1B2C3D4u)), 0xA1B2C3D4u);
    uint8_t px[4] = {1, 2, 3, 4};
    neet::SwapRB(px);
    EXPECT_EQ(px[0], 3);
    EXPECT_EQ(px[1], 2);
    EXPECT_EQ(px[2], 1);
    EXPECT_EQ(px[3], 4);
}

TEST(InkTest, FullValueOfEachDepth) {
    uint8_t v1 = 0, v8 = 0;
    uint16_t v16 = 0;
    // The non-zero start values show that the colour channels are cleared, not just alpha set. In
    // the 1, 8 and 16-bit depths ink is the largest value, while in the colour depths it is opaque
    // black.
    uint32_t v32 = 0x12345678u;
    uint64_t v64 = 0x123456789ABCDEF0ull;
    neet::SetBlack1(v1);
    neet::SetBlack8(v8);
    neet::SetBlack16(v16);
    neet::SetBlack32(v32);
    neet::SetBlack64(v64);
    EXPECT_EQ(v1, 1);
    EXPECT_EQ(v8, 255);
    EXPECT_EQ(v16, 0xFFFF);
    EXPECT_EQ(v32, 0xFF000000u);
    EXPECT_EQ(v64, 0xFFFF000000000000ull);
    EXPECT_EQ(neet::Pixel32To64(v32), v64);
}

TEST(UIColorsTest, Values) {
    EXPECT_EQ(neet::UIColorLight(), 0xFFC8E3F3u);
    EXPECT_EQ(neet::UIColorAccent(), 0xFF3399FFu);
    EXPECT_EQ(neet::UIColorDefault(), 0xFF80C4F7u);
}

TEST(RandomColorTest, LowBytesOfThreeDrawsInOrder) {
    neet::SRand(1234);
    // Separate initialisers run left to right, which fixes the draw order as red, green, blue; as
    // arguments of one call the draws could happen in a different order. Seeding again with 1234
    // replays the sequence for RandomColor.
    const int r = neet::Rand(), g = neet::Rand(), b = neet::Rand();
    neet::SRand(1234);
    EXPECT_EQ(neet::RandomColor(), Argb(0xFF, r & 0xFF, g & 0xFF, b & 0xFF));
    EXPECT_EQ(neet::RandomColor() >> 24, 0xFFu);
}

TEST(ColorAccumulatorTest, TransparentSamplesLowerAlphaOnly) {
    neet::TColorAccumulator acc;
    // Alpha is averaged over the count, 255 / 2 = 127, while colour is divided by the alpha sum,
    // to which the clear sample adds 0. So red stays 255 at alpha 0x7F.
    acc.Add32(0xFFFF0000u);
    acc.Add32(0x0000FF00u);  // transparent green must not tint
    EXPECT_EQ(acc.Get32(), 0x7FFF0000u);
    EXPECT_EQ(acc.count, 2u);
}

TEST(ColorAccumulatorTest, AlphaWeightedIntegerMeans) {
    neet::TColorAccumulator acc;
    acc.Add32(Argb(255, 200, 0, 10));
    acc.Add32(Argb(85, 20, 90, 250));
    // A = 340 / 2, R = (200*255 + 20*85) / 340, G = 90*85 / 340, B = (10*255 + 250*85) / 340.
    EXPECT_EQ(acc.Get32(), Argb(170, 155, 22, 70));
}

TEST(ColorAccumulatorTest, EmptyOrAllTransparentGivesZero) {
    // With no samples, or an alpha sum of 0, there is nothing to divide by, and 0 is the defined
    // answer.
    neet::TColorAccumulator none;
    EXPECT_EQ(none.Get32(), 0u);
    EXPECT_EQ(none.Get64(), 0u);
    neet::TColorAccumulator clear;
    for (int i = 0; i < 5; ++i) clear.Add32(0x00FFFFFFu);
    EXPECT_EQ(clear.Get32(), 0u);
    // Mixing depths in one accumulator works here because clear samples add no colour and no
    // alpha, only to the count.
    clear.Add64(0x0000FFFFFFFFFFFFull);
    EXPECT_EQ(clear.Get64(), 0u);
}

TEST(ColorAccumulatorTest, SixtyFourBitChannels) {
    neet::TColorAccumulator acc;
    acc.Add64(Argb64(0xFFFF, 0xFFFF, 0x1000, 0));
    acc.Add64(Argb64(0, 1, 2, 3));
    EXPECT_EQ(acc.Get64(), Argb64(0x7FFF, 0xFFFF, 0x1000, 0));
    // A picker square far larger than 65536 opaque 16-bit samples must not wrap the alpha sum.
    neet::TColorAccumulator big;
    // The alpha sum reaches 70000 * 65535, about 4.59e9, past 2^32.
    for (int i = 0; i < 70000; ++i) big.Add64(Argb64(0xFFFF, 0x8000, 0x4000, 0x2000));
    EXPECT_EQ(big.Get64(), Argb64(0xFFFF, 0x8000, 0x4000, 0x2000));
}

TEST(ValueAccumulatorTest, MeansAndMajority) {
    neet::TValueAccumulator v8;
    EXPECT_EQ(v8.Get8(), 0u);
    v8.Add8(10);
    v8.Add8(255);
    v8.Add8(0);
    EXPECT_EQ(v8.Get8(), 265u / 3);
    neet::TValueAccumulator v16;
    v16.Add16(65535);
    v16.Add16(65534);
    EXPECT_EQ(v16.Get16(), 65534u);

    neet::TValueAccumulator a;
    // Get1 returns 1 when at least half of the samples are set: 1 of 2 passes, 1 of 3 does not.
    a.Add1(1);
    a.Add1(0);
    EXPECT_EQ(a.Get1(), 1u);  // exactly half
    a.Add1(0);
    EXPECT_EQ(a.Get1(), 0u);
    neet::TValueAccumulator b;
    b.Add1(7);  // any non-zero is set
    EXPECT_EQ(b.Get1(), 1u);
    neet::TValueAccumulator c;
    // 0 of 0 would pass an at-least-half comparison, so the empty case needs its own answer.
    EXPECT_EQ(c.Get1(), 0u);
    c.Add1(0);
    EXPECT_EQ(c.Get1(), 0u);
}

TEST(ValueAccumulatorTest, SixteenBitSumsPastThirtyTwoBits) {
    // 257 x 257 full-scale samples sum to 65535 * 66049, past 2^32.
    neet::TValueAccumulator full;
    for (int i = 0; i < 257 * 257; ++i) full.Add16(65535);
    EXPECT_EQ(full.Get16(), 65535u);
    // Get8 returns the mean without cutting it to 8 bits.
    EXPECT_EQ(full.Get8(), 65535u);

    // 65537 samples of 65535 sum to 2^32 - 1, the last sum 32 bits hold; one more unit reaches
    // 2^32 exactly.
    neet::TValueAccumulator edge;
    for (int i = 0; i < 65537; ++i) edge.Add16(65535);
    EXPECT_EQ(edge.Get16(), 65535u);
    edge.Add16(1);
    // 65538 * 65534 is 2^32 - 4, so the mean is 65534; a sum wrapped at 32 bits would give 0.
    EXPECT_EQ(edge.Get16(), uint32_t((uint64_t(1) << 32) / 65538));
}

TEST(ValueAccumulatorTest, CountPastThirtyTwoBits) {
    // Feeding 2^32 samples one by one is too slow for a test; start just below the count limit.
    neet::TValueAccumulator v;
    v.count = UINT32_MAX;
    // The sum must match the forced count, here as if all earlier samples were 300, or the mean
    // would be off. The next Add16 takes the count to 2^32, which a 32-bit counter would wrap to
    // 0.
    v.sum = uint64_t(UINT32_MAX) * 300;
    v.Add16(300);
    EXPECT_EQ(v.Get16(), 300u);
    neet::TValueAccumulator bits;
    bits.count = UINT32_MAX - 1;
    // After the clear bit is added, 2^31 - 1 of 2^32 - 1 samples are set, half a sample short of
    // half.
    bits.sum = (uint64_t(1) << 31) - 1;
    bits.Add1(0);  // just below half
    EXPECT_EQ(bits.Get1(), 0u);
    bits.Add1(1);  // 2^31 of 2^32: exactly half is set
    EXPECT_EQ(bits.Get1(), 1u);

    neet::TColorAccumulator colour;
    colour.count = UINT32_MAX;
    colour.sumA = uint64_t(UINT32_MAX) * 255;
    // Colour sums hold channel times alpha, hence sumA * 200 and not count * 200.
    colour.sumR = colour.sumA * 200;
    colour.Add32(Argb(255, 200, 0, 0));
    EXPECT_EQ(colour.Get32(), Argb(255, 200, 0, 0));
}

TEST(CountValuesTest, EightBitRowsWithStride) {
    // 3 x 2 pixels in rows of 5 bytes; the padding bytes must not be counted.
    const uint8_t pixels[10] = {0, 7, 7, 99, 99, 255, 0, 7, 99, 99};
    uint64_t counters[256] = {};
    counters[1] = 5;  // added to, never reset
    // The last argument is the row stride in bytes, so the second row starts at byte 5 and the 99s
    // are passed over.
    neet::CountValues8(counters, pixels, 3, 2, 5);
    EXPECT_EQ(counters[0], 2u);
    EXPECT_EQ(counters[7], 3u);
    EXPECT_EQ(counters[255], 1u);
    EXPECT_EQ(counters[99], 0u);
    EXPECT_EQ(counters[1], 5u);
}

TEST(CountValuesTest, SixtyFourBitCountsThreeChannelsOfVisiblePixels) {
    uint64_t counters[256] = {};
    const uint64_t grey = 0x8080808080808080ull;
    // A visible pixel adds one count per colour channel, under the channel's high byte. Alpha is
    // not counted, hence 3 and not 4.
    neet::CountValues64(counters, &grey, 1, 1, 8);
    EXPECT_EQ(counters[0x80], 3u);

    // The first pixel has alpha 1 of 65535 and still counts in full: alpha decides whether a pixel
    // counts, not how much. Its red plus the three channels of the last pixel bring bin 0x12 to 4.
    const uint64_t row[3] = {Argb64(1, 0x1200, 0x34FF, 0x5601), Argb64(0, 0xFFFF, 0xFFFF, 0xFFFF),
                             Argb64(0xFFFF, 0x1234, 0x1200, 0x1299)};
    uint64_t c2[256] = {};
    neet::CountValues64(c2, row, 3, 1, sizeof row);
    EXPECT_EQ(c2[0x12], 4u);
    EXPECT_EQ(c2[0x34], 1u);
    EXPECT_EQ(c2[0x56], 1u);
    EXPECT_EQ(c2[0xFF], 0u);  // the transparent pixel is skipped
}

// Stands in for a plain image: rows of bytesPerRow bytes in one block.
struct FakeImage {
    int width, height, bytesPerRow;
    // Borrowed, not owned: the pixel array must outlive the image.
    const uint8_t* block;
    // The image forms take this type directly, so they rely on these accessors by name and not on
    // a common base class.
    int Width() const { return width; }
    int Height() const { return height; }
    int BytesPerRow() const { return bytesPerRow; }
    const uint8_t* Pixels() const { return block; }
};

TEST(CountValuesTest, ImageFormsReadTheImageGeometry) {
    const uint8_t pixels8[8] = {5, 5, 9, 0xEE, 9, 9, 5, 0xEE};  // 3 x 2 in rows of 4
    uint64_t c8[256] = {};
    neet::CountValuesImage8(c8, FakeImage{3, 2, 4, pixels8});
    EXPECT_EQ(c8[5], 3u);
    EXPECT_EQ(c8[9], 3u);
    EXPECT_EQ(c8[0xEE], 0u);

    // Two 8-byte pixels make up the 16 bytes per row passed below. Declaring them as uint64_t also
    // gives the block the alignment that 64-bit reads need.
    const uint64_t pixels64[2] = {0x8080808080808080ull, 0};  // one visible, one clear
    uint64_t c64[256] = {};
    neet::CountValuesImage64(c64, FakeImage{2, 1, 16, reinterpret_cast<const uint8_t*>(pixels64)});
    EXPECT_EQ(c64[0x80], 3u);
    EXPECT_EQ(c64[0], 0u);
}

TEST(CountValuesTest, DegenerateInputsCountNothing) {
    uint64_t counters[256] = {};
    const uint8_t px = 3;
    // Each call breaks one condition and keeps the rest valid, so a missing guard cannot hide
    // behind another one.
    neet::CountValues8(counters, nullptr, 4, 4, 4);
    neet::CountValues8(counters, &px, 0, 1, 1);
    neet::CountValues8(counters, &px, 1, -1, 1);
    neet::CountValues8(nullptr, &px, 1, 1, 1);
    neet::CountValues64(counters, nullptr, 1, 1, 8);
    for (uint64_t c : counters) EXPECT_EQ(c, 0u);
}

}  // namespace pixel_value_test
