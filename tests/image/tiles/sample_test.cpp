// Point samplers of the tiled images: weights, rejection, wrapping, alpha weighting, the cubic
// clamp, exact uniform areas at every depth, empty images and the fast paths against the tap
// reads across tile seams.
#include "image/tiles/sample.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "image/plain/pixel_access.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace sample_test {

constexpr int kOne = 1 << 16;
constexpr int kHalf = 1 << 15;

// 16.16 position of pixel i with fraction byte f.
constexpr int Pos(int i, int f) {
    return i * kOne + (f << 8);
}

// Pixels of a 64-bit colour.
constexpr uint64_t C64(uint64_t a, uint64_t r, uint64_t g, uint64_t b) {
    return (a << 48) | (r << 32) | (g << 16) | b;
}

TEST(Sample, BilinearWeightsSumTo255AndSplitAsTheFractionsSay) {
    const struct {
        uint32_t fx, fy, w00, w10, w01, w11;
    } cases[] = {
        {0, 0, 255, 0, 0, 0},     {255, 255, 0, 0, 0, 255}, {128, 128, 63, 63, 64, 65},
        {128, 0, 127, 128, 0, 0}, {0, 255, 0, 0, 255, 0},   {255, 0, 0, 255, 0, 0},
        {1, 254, 0, 0, 253, 2},
    };
    for (const auto& c : cases) {
        const TBilinearWeights w = BilinearWeights(c.fx, c.fy);
        EXPECT_EQ(w.w00, c.w00) << c.fx << "," << c.fy;
        EXPECT_EQ(w.w10, c.w10) << c.fx << "," << c.fy;
        EXPECT_EQ(w.w01, c.w01) << c.fx << "," << c.fy;
        EXPECT_EQ(w.w11, c.w11) << c.fx << "," << c.fy;
    }
    for (uint32_t fx = 0; fx < 256; ++fx)
        for (uint32_t fy = 0; fy < 256; ++fy) {
            const TBilinearWeights w = BilinearWeights(fx, fy);
            ASSERT_EQ(w.w00 + w.w10 + w.w01 + w.w11, 255u);
            ASSERT_LE(w.w11, 255u);
        }
    EXPECT_EQ(FractionByte(kHalf), 128u);
    EXPECT_EQ(FractionByte(-kHalf), 128u);  // -0.5 is pixel -1 with fraction one half
    EXPECT_EQ(FractionByte(0xFF), 0u);      // the low byte of the fraction is ignored
}

TEST(Sample, DivisionsBy255AreExactOnUniformSums) {
    for (uint32_t v = 0; v <= 255; ++v) ASSERT_EQ(Div255Sum8(255 * v), v);
    for (uint32_t v = 0; v <= 65535; ++v) ASSERT_EQ(Div255Round(255 * v), v);
    // The byte rounding is not enough for 16-bit sums: the fault this division mends.
    EXPECT_EQ(Div255Sum8(255u * 65535u), 65534u);
    EXPECT_EQ(Div255Round(127), 0u);
    EXPECT_EQ(Div255Round(128), 1u);
    EXPECT_EQ(Div255Round(0xFFFFFFFFu), 16843009u);
}

TEST(Sample, WrapFloorModAndWrapOnce) {
    const struct {
        int c, size, floorMod, once;
    } cases[] = {
        {-1, 3, 2, 2},
        {-3, 3, 0, 0},
        {-4, 3, 2, -1},
        {3, 3, 0, 0},
        {7, 3, 1, 4},
        {0, 3, 0, 0},
        {-1, 1, 0, 0},
        {INT_MIN, 3, 1, INT_MIN + 3},
        {INT_MAX, 4, 3, INT_MAX - 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WrapFloorMod(c.c, c.size), c.floorMod) << c.c << " " << c.size;
        EXPECT_EQ(WrapOnce(c.c, c.size), c.once) << c.c << " " << c.size;
    }
    EXPECT_EQ(WrapFloorMod(5, 0), 0);
    EXPECT_EQ(WrapFloorMod(-5, -2), 0);
}

// --- Bilinear -----------------------------------------------------------------------------------

TEST(Sample, BilinearSingleChannelHandValues) {
    CImageTile8 a(2, 2);
    a.SetPixel(0, 0, 0);
    a.SetPixel(1, 0, 100);
    a.SetPixel(0, 1, 200);
    a.SetPixel(1, 1, 40);
    uint8_t v8 = 99;
    // 100 x 63 + 200 x 64 + 40 x 65 = 21700, then the byte rounding.
    EXPECT_TRUE(a.SampleBilinear(kHalf, kHalf, v8));
    EXPECT_EQ(v8, 85);
    EXPECT_TRUE(a.SampleBilinear(0, 0, v8));
    EXPECT_EQ(v8, 0);
    EXPECT_TRUE(a.SampleBilinear(Pos(0, 255), Pos(0, 255), v8));
    EXPECT_EQ(v8, 40);

    CImageTile16 b(2, 2);
    b.SetPixel(1, 0, 1000);
    b.SetPixel(0, 1, 2000);
    b.SetPixel(1, 1, 400);
    uint16_t v16 = 99;
    // 217000 / 255 = 850.98: rounded to the nearest.
    EXPECT_TRUE(b.SampleBilinear(kHalf, kHalf, v16));
    EXPECT_EQ(v16, 851);
}

// Integer part below -1 or at the size is rejected with 0; -1 itself is a sample whose weight
// may lie wholly outside.
TEST(Sample, BilinearRejectsBelowMinusOneAndAtTheSize) {
    CImageTile8 img(5, 4);
    img.Clear(200);
    const struct {
        int x, y;
        bool ok;
        uint8_t v;
    } cases[] = {
        {-kOne - kHalf, 0, false, 0},          // -1.5: integer part -2
        {-kOne, 0, true, 0},                   // -1.0: all weight on the outside column
        {-kHalf, 0, true, 100},                // -0.5: 200 x 128 -> 100
        {0, -kOne - 1, false, 0},              // just below -1 in y
        {0, -kOne, true, 0},                   //
        {Pos(4, 0), Pos(3, 0), true, 200},     // last pixel, fraction 0
        {Pos(4, 128), Pos(3, 0), true, 99},    // fades toward the zero column
        {Pos(4, 255), Pos(1, 0), true, 0},     //
        {Pos(5, 0), 0, false, 0},              // at the width
        {0, Pos(4, 0), false, 0},              // at the height
        {INT_MIN, INT_MIN, false, 0},          //
        {INT_MAX, INT_MAX, false, 0},          //
        {Pos(2, 77), Pos(1, 200), true, 200},  // uniform inside
    };
    for (const auto& c : cases) {
        uint8_t v = 7;
        EXPECT_EQ(img.SampleBilinear(c.x, c.y, v), c.ok) << c.x << "," << c.y;
        EXPECT_EQ(v, c.v) << c.x << "," << c.y;
    }
}

// Uniform areas come back exactly through the weighted sums, not only through the equal-taps
// shortcut: the wrapped sampler has none, and an unequal set with all weight on one tap must
// give that tap. 65535 came back as 65534 through the byte rounding of the 16-bit sums.
TEST(Sample, UniformAreasComeBackExactlyAtEveryDepth) {
    std::mt19937 rng(7);
    auto check = [&](auto& img, auto value, const char* name) {
        img.Clear(value);
        img.GetTile(0, 0);  // one tile of pixels, the others fills
        for (int i = 0; i < 40; ++i) {
            const int x = int(rng() % (300 * kOne)) - kOne, y = int(rng() % (200 * kOne));
            auto v = value;
            EXPECT_EQ(img.SampleBilinearWrap(x, y, v), value) << name;
            EXPECT_EQ(v, value) << name;
            ASSERT_TRUE(img.SampleBicubic(x, y, v, true));
            EXPECT_EQ(v, value) << name;
            if (x >= 0 && x < 255 * kOne && y < 135 * kOne) {
                ASSERT_TRUE(img.SampleBilinear(x, y, v));
                EXPECT_EQ(v, value) << name << " " << x << "," << y;
            }
        }
    };
    for (uint8_t v : {uint8_t(1), uint8_t(128), uint8_t(255)}) {
        CImageTile8 img(256, 136);
        check(img, v, "8");
    }
    for (uint16_t v : {uint16_t(1000), uint16_t(65534), uint16_t(65535)}) {
        CImageTile16 img(256, 136);
        check(img, v, "16");
    }
    for (uint32_t v : {0xFF123456u, 0x80FFFFFFu, 0x01000001u}) {
        CImageTile32 img(256, 136);
        check(img, v, "32");
    }
    for (uint64_t v : {C64(65535, 1, 2, 3), C64(65535, 65535, 65535, 65535),
                       C64(40000, 1000, 65535, 0), C64(1, 0, 0, 65535)}) {
        CImageTile64 img(256, 136);
        check(img, v, "64");
    }

    // All the weight on a tap of 65535 beside a 65534: the division itself must be exact.
    CImageTile16 s(4, 4);
    s.Clear(65534);
    s.SetPixel(1, 1, 65535);
    uint16_t v16 = 0;
    ASSERT_TRUE(s.SampleBilinear(Pos(1, 0), Pos(1, 0), v16));
    EXPECT_EQ(v16, 65535);
    ASSERT_TRUE(s.SampleBilinear(Pos(0, 255), Pos(0, 255), v16));
    EXPECT_EQ(v16, 65535);
}

TEST(Sample, OpaqueStaysOpaqueAcrossColours) {
    CImageTile64 w(2, 2);
    w.SetPixel(0, 0, C64(65535, 65535, 0, 0));
    w.SetPixel(1, 0, C64(65535, 0, 65535, 0));
    w.SetPixel(0, 1, C64(65535, 0, 0, 65535));
    w.SetPixel(1, 1, C64(65535, 12345, 54321, 1));
    CImageTile32 n(2, 2);
    n.SetPixel(0, 0, 0xFFFF0000u);
    n.SetPixel(1, 0, 0xFF00FF00u);
    n.SetPixel(0, 1, 0xFF0000FFu);
    n.SetPixel(1, 1, 0xFF102030u);
    for (int f = 0; f < 256; f += 17) {
        uint64_t v64 = 0;
        uint32_t v32 = 0;
        ASSERT_TRUE(w.SampleBilinear(Pos(0, f), Pos(0, 255 - f), v64));
        EXPECT_EQ(v64 >> 48, 65535u) << f;
        EXPECT_EQ(w.SampleBilinearWrap(Pos(1, f), Pos(0, f), v64) >> 48, 65535u) << f;
        ASSERT_TRUE(n.SampleBilinear(Pos(0, f), Pos(0, 255 - f), v32));
        EXPECT_EQ(v32 >> 24, 255u) << f;
        EXPECT_EQ(n.SampleBilinearWrap(Pos(1, f), Pos(0, f), v32) >> 24, 255u) << f;
    }
    // Opaque, all weight on one tap: that colour exactly.
    uint64_t v = 0;
    ASSERT_TRUE(w.SampleBilinear(Pos(0, 255), Pos(0, 255), v));
    EXPECT_EQ(v, C64(65535, 12345, 54321, 1));
}

TEST(Sample, BilinearColourWeightsByAlphaSoClearTapsAddNoColour) {
    // Opaque blue beside transparent red: no red comes in, the alpha falls.
    CImageTile32 a(2, 2);
    a.SetPixel(0, 0, 0xFF0000FFu);
    a.SetPixel(1, 0, 0x00FF0000u);
    a.SetPixel(0, 1, 0xFF0000FFu);
    a.SetPixel(1, 1, 0x00FF0000u);
    uint32_t v = 0;
    ASSERT_TRUE(a.SampleBilinear(kHalf, kHalf, v));
    EXPECT_EQ(v, 0x7F0000FFu);  // alpha ((32385 + 1) + ((32385 + 1) >> 8)) >> 8 = 127

    // B 200 opaque and B 64 at alpha 128, weights 127 and 128:
    // B = (255·127·200 + 128·128·64) / (255·127 + 128·128) = 154, alpha 191.
    CImageTile32 b(2, 1);
    b.SetPixel(0, 0, 0xFF0000C8u);
    b.SetPixel(1, 0, 0x80000040u);
    ASSERT_TRUE(b.SampleBilinear(Pos(0, 128), 0, v));
    EXPECT_EQ(v, 0xBF00009Au);

    CImageTile64 c(2, 1);
    c.SetPixel(0, 0, C64(65535, 0, 0, 50000));
    c.SetPixel(1, 0, C64(32768, 65535, 0, 1000));
    uint64_t w = 0;
    ASSERT_TRUE(c.SampleBilinear(Pos(0, 128), 0, w));
    // B = (65535·127·50000 + 32768·128·1000) / (65535·127 + 32768·128) = 33580; R only from the
    // second tap: 32768·128·65535 / 12517249 = 21959; alpha 12517249 / 255 rounded = 49087.
    EXPECT_EQ(w, C64(49087, 21959, 0, 33580));

    // Four transparent taps of different colours: all zero, and a success.
    CImageTile64 d(2, 2);
    d.SetPixel(0, 0, C64(0, 65535, 0, 0));
    d.SetPixel(1, 0, C64(0, 0, 65535, 0));
    d.SetPixel(0, 1, C64(0, 0, 0, 65535));
    d.SetPixel(1, 1, C64(0, 1, 1, 1));
    w = 1;
    EXPECT_TRUE(d.SampleBilinear(kHalf, kHalf, w));
    EXPECT_EQ(w, 0u);
    // Four equal transparent taps with a colour: 64-bit gives no colour, 32-bit the word itself
    // (both clear).
    d.Clear(C64(0, 1, 2, 3));
    EXPECT_TRUE(d.SampleBilinear(kHalf, kHalf, w));
    EXPECT_EQ(w, 0u);
    CImageTile32 e(4, 4);
    e.Clear(0x00FF00FFu);
    EXPECT_TRUE(e.SampleBilinear(kHalf, kHalf, v));
    EXPECT_EQ(v, 0x00FF00FFu);
}

// --- Wrapping and nearest -----------------------------------------------------------------------

TEST(Sample, WrapRules) {
    CImageTile8 img(3, 2);
    const uint8_t row0[3] = {10, 20, 30}, row1[3] = {40, 50, 60};
    for (int x = 0; x < 3; ++x) {
        img.SetPixel(x, 0, row0[x]);
        img.SetPixel(x, 1, row1[x]);
    }
    // Wrapped nearest: any distance.
    const struct {
        int x, y;
        uint8_t v;
    } nearest[] = {
        {-1, 0, 30},    {-3, 0, 10}, {-4, 0, 30}, {3, 0, 10},           {3001, 0, 20},
        {-3000, 1, 40}, {0, -1, 40}, {2, 5, 60},  {-32768, -32768, 20},
    };
    for (const auto& c : nearest) {
        EXPECT_EQ(img.SampleWrap(Pos(c.x, 200), Pos(c.y, 7)), c.v) << c.x << "," << c.y;
    }
    uint8_t v = 0;
    // Wrapped bilinear: column -1 is column 2, and its right neighbour column 0.
    // 30 x 127 + 10 x 128 = 5090 -> 19.
    EXPECT_EQ(img.SampleBilinearWrap(Pos(-1, 128), 0, v), 19);
    EXPECT_EQ(v, 19);
    // Far away: -3000 mod 3 = 0, so columns 0 and 1: 10 x 127 + 20 x 128 = 3830 -> 15.
    EXPECT_EQ(img.SampleBilinearWrap(Pos(-3000, 128), Pos(-2, 0), v), 15);
    // The last row wraps to the first: 40 and 10 at fy 128 (weights 127 and 128 split per row).
    EXPECT_EQ(img.SampleBilinearWrap(0, Pos(1, 255), v), 10);
    // The unwrapped sampler sees zeros there instead.
    ASSERT_TRUE(img.SampleBilinear(Pos(-1, 128), 0, v));
    EXPECT_EQ(v, 5);  // 10 x 128 -> 5

    // 1-bit: wrapped nearest reads the tile's fill when the tile is unallocated.
    CImageTile1 bits(300, 3);
    bits.SetTileValue(2, 0, 1);
    bits.SetPixel(0, 0, 1);
    EXPECT_EQ(bits.SampleWrap(Pos(-1, 0), 0), 1);           // column 299: fill of tile 2
    EXPECT_EQ(bits.SampleWrap(Pos(-45, 0), 0), 0);          // column 255: fill of tile 1
    EXPECT_EQ(bits.SampleWrap(Pos(300, 0), Pos(3, 0)), 1);  // (0, 0)
    EXPECT_EQ(bits.SampleWrap(Pos(1, 0), 0), 0);
    EXPECT_EQ(bits.CountAllocatedTiles(), 1);
}

TEST(Sample, NearestReadsThePixelOfTheIntegerPart) {
    CImageTile32 img(200, 3);
    img.SetPixel(130, 2, 0xFF010203u);
    img.SetTileValue(0, 0, 0x80FFFFFFu);
    uint32_t v = 1;
    EXPECT_TRUE(img.SampleNearest(Pos(130, 255), Pos(2, 255), v));
    EXPECT_EQ(v, 0xFF010203u);
    EXPECT_TRUE(img.SampleNearest(Pos(5, 0), Pos(1, 0), v));
    EXPECT_EQ(v, 0x80FFFFFFu);
    EXPECT_FALSE(img.SampleNearest(-1, 0, v));  // -1/65536 is pixel -1
    EXPECT_EQ(v, 0u);
    EXPECT_FALSE(img.SampleNearest(Pos(200, 0), 0, v));
    EXPECT_FALSE(img.SampleNearest(0, Pos(3, 0), v));
    EXPECT_EQ(img.CountAllocatedTiles(), 1);
}

// Reading allocates nothing and counts nothing, whatever is sampled.
TEST(Sample, SamplingLeavesTilesAndCountersAlone) {
    CImageTile16 img(300, 300);
    img.SetTileValue(1, 1, 500);
    img.SetPixel(10, 10, 9);
    const uint64_t c00 = img.GetCounter(0, 0), c11 = img.GetCounter(1, 1);
    uint16_t v;
    for (int y = -2; y < 302; y += 7)
        for (int x = -2; x < 302; x += 7) {
            img.SampleBilinear(Pos(x, 100), Pos(y, 50), v);
            img.SampleBilinearWrap(Pos(x, 100), Pos(y, 50), v);
            img.SampleBicubic(Pos(x, 100), Pos(y, 50), v, (x & 1) != 0);
            img.SampleNearest(Pos(x, 0), Pos(y, 0), v);
            img.SampleWrap(Pos(x, 0), Pos(y, 0));
        }
    EXPECT_EQ(img.CountAllocatedTiles(), 1);
    EXPECT_EQ(img.GetCounter(0, 0), c00);
    EXPECT_EQ(img.GetCounter(1, 1), c11);
}

// --- Bicubic -------------------------------------------------------------------------------------

TEST(Sample, CubicKernelAndOneDimensionalCubics) {
    const struct {
        float x, k;
    } kernel[] = {{0.0f, 1.0f},       {1.0f, 0.0f},     {2.0f, 0.0f}, {1.5f, -0.09375f},
                  {-1.5f, -0.09375f}, {0.5f, 0.59375f}, {2.5f, 0.0f}, {-3.0f, 0.0f},
                  {1e30f, 0.0f},      {-1e30f, 0.0f}};
    for (const auto& c : kernel) EXPECT_FLOAT_EQ(CubicKernel(c.x), c.k) << c.x;
    EXPECT_EQ(CubicKernel(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(CubicKernel(std::numeric_limits<float>::infinity()), 0.0f);

    for (float t : {0.0f, 0.3f, 1.0f}) EXPECT_EQ(InterpolateCubic8(10, 10, 10, 10, t), 10);
    EXPECT_EQ(InterpolateCubic8(0, 0, 255, 255, 0.5f), 127);  // 127.5 + 0.45 truncated
    EXPECT_EQ(InterpolateCubic8(0, 100, 200, 200, 128.0f / 255.0f), 160);
    EXPECT_EQ(InterpolateCubic8(255, 100, 200, 200, 128.0f / 255.0f), 136);
    EXPECT_EQ(InterpolateCubic8(0, 0, 255, 255, 0.0f), 0);
    EXPECT_EQ(InterpolateCubic8(0, 0, 255, 255, 1.0f), 255);
    EXPECT_EQ(InterpolateCubic16(0, 0, 65535, 65535, 0.5f), 32767);
    // Bad fractions give a value within the samples, never undefined conversions.
    for (float t : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity(), 1e30f, -7.0f}) {
        const uint16_t v = InterpolateCubic16(100, 200, 300, 400, t);
        EXPECT_GE(v, 100);
        EXPECT_LE(v, 400);
        const uint32_t c = CubicInterpolate32(0x10203040u, 0xFF000000u, 0x80FFFFFFu, 0u, t);
        EXPECT_LE(c >> 24, 255u);
    }
}

// The negative lobes overshoot a step edge; the clamp keeps every sample inside the taps' range
// (without it 0 - 9 and 65535 + 6000 would leave the channel).
TEST(Sample, CubicClampKeepsAStepInRange) {
    for (int f = 0; f < 256; ++f) {
        const float t = float(f) / 255.0f;
        ASSERT_EQ(InterpolateCubic16(0, 0, 0, 65535, t), 0) << f;
        ASSERT_EQ(InterpolateCubic16(0, 65535, 65535, 65535, t), 65535) << f;
        ASSERT_EQ(InterpolateCubic16(65535, 0, 0, 0, t), 0) << f;
        ASSERT_EQ(InterpolateCubic8(0, 255, 255, 255, t), 255) << f;
        ASSERT_EQ(
            InterpolateCubic64(C64(65535, 0, 0, 0), C64(65535, 65535, 65535, 65535),
                               C64(65535, 65535, 65535, 65535), C64(65535, 65535, 65535, 65535), t),
            C64(65535, 65535, 65535, 65535))
            << f;
    }
    // Across a step of a 16-bit tiled image: left of it exactly 0, right of it exactly 65535,
    // and rising in between.
    CImageTile16 img(40, 8);
    img.FillRect(10, 0, 30, 8, 65535);
    uint16_t last = 0;
    for (int f = 0; f < 256; ++f) {
        uint16_t v = 1;
        ASSERT_TRUE(img.SampleBicubic(Pos(8, f), Pos(3, f), v, false));
        EXPECT_EQ(v, 0) << f;
        ASSERT_TRUE(img.SampleBicubic(Pos(10, f), Pos(3, 0), v, false));
        EXPECT_EQ(v, 65535) << f;
        ASSERT_TRUE(img.SampleBicubic(Pos(9, f), Pos(3, 0), v, false));
        EXPECT_GE(v, last) << f;
        last = v;
    }
    EXPECT_EQ(last, 65535);
}

TEST(Sample, CubicColoursWeightByAlpha) {
    // Clear red beside opaque blue: no red, alpha clamped to the taps' range.
    const uint32_t c = CubicInterpolate32(0x00FF0000u, 0xFF0000FFu, 0xFF0000FFu, 0x00FF0000u, 0.5f);
    EXPECT_EQ((c >> 16) & 255, 0u);
    EXPECT_EQ(c >> 24, 255u);
    EXPECT_GE(c & 255, 250u);
    // An alpha sum that truncates to 0 leaves the premultiplied sums undivided (clamped):
    // red 255 x alpha 1 x K(0.75) + 0.45 = 67.19 -> 67, alpha 0.71 -> 0.
    EXPECT_EQ(CubicInterpolate32(0, 0, 0x01FF0000u, 0, 0.25f), 0x00430000u);
    // All opaque: plain channel cubic, alpha full.
    EXPECT_EQ(CubicInterpolate32(0xFF000000u, 0xFF000000u, 0xFF0000FFu, 0xFF0000FFu, 0.5f),
              0xFF00007Fu);
    EXPECT_EQ(InterpolateCubic64(C64(65535, 0, 0, 0), C64(65535, 0, 0, 0), C64(65535, 0, 0, 65535),
                                 C64(65535, 0, 0, 65535), 0.5f),
              C64(65535, 0, 0, 32767));
    EXPECT_EQ(InterpolateCubic64(1, 1, 1, 1, 0.7f), 1u);
}

// A patch is its four rows interpolated at tx, then those four at ty, whatever shortcut the
// patch takes (all opaque, all equal, mixed alphas).
TEST(Sample, CubicPatchIsRowsThenColumn) {
    std::mt19937 rng(17);
    for (int n = 0; n < 4000; ++n) {
        uint32_t t32[16];
        uint64_t t64[16];
        const int kind = n % 4;  // opaque, mixed, opaque with repeats, one clear tap
        for (int i = 0; i < 16; ++i) {
            uint32_t v = rng();
            if (kind != 1) v |= 0xFF000000u;
            if (kind == 2 && (i & 1)) v = t32[i - 1];
            t32[i] = v;
            t64[i] = (uint64_t(v >> 24) * 257 << 48) | (uint64_t(rng() & 0xFFFF) << 32) |
                     (uint64_t(rng() & 0xFFFF) << 16) | (rng() & 0xFFFF);
        }
        if (kind == 3) t32[5] = 0, t64[5] = 0;
        const float tx = float(rng() % 256) / 255.0f, ty = float(rng() % 256) / 255.0f;
        uint32_t c32[4];
        uint64_t c64[4];
        for (int r = 0; r < 4; ++r) {
            c32[r] =
                CubicInterpolate32(t32[4 * r], t32[4 * r + 1], t32[4 * r + 2], t32[4 * r + 3], tx);
            c64[r] =
                InterpolateCubic64(t64[4 * r], t64[4 * r + 1], t64[4 * r + 2], t64[4 * r + 3], tx);
        }
        ASSERT_EQ(InterpolateCubicPatch(t32, tx, ty),
                  CubicInterpolate32(c32[0], c32[1], c32[2], c32[3], ty))
            << n;
        ASSERT_EQ(InterpolateCubicPatch(t64, tx, ty),
                  InterpolateCubic64(c64[0], c64[1], c64[2], c64[3], ty))
            << n;
    }
}

// Wrap off reads zeros left of column 0; wrap on reads the last column; far outside even the
// wrapped bicubic reads zeros, while the bilinear and nearest wrap any distance.
TEST(Sample, BicubicWrapMovesByOnePeriod) {
    CImageTile8 img(8, 8);
    for (int y = 0; y < 8; ++y) {
        img.SetPixel(0, y, 100);
        for (int x = 1; x < 7; ++x) img.SetPixel(x, y, 200);
        img.SetPixel(7, y, 255);
    }
    uint8_t v = 0;
    ASSERT_TRUE(img.SampleBicubic(Pos(0, 128), Pos(3, 0), v, false));
    EXPECT_EQ(v, 160);  // taps 0, 100, 200, 200
    ASSERT_TRUE(img.SampleBicubic(Pos(0, 128), Pos(3, 0), v, true));
    EXPECT_EQ(v, 136);  // taps 255, 100, 200, 200
    ASSERT_TRUE(img.SampleBicubic(Pos(-10, 128), Pos(3, 0), v, true));
    EXPECT_EQ(v, 0);  // columns -3 .. 0 after one period: 0, 0, 0, 100
    EXPECT_EQ(img.SampleBilinearWrap(Pos(-10, 0), Pos(3, 0), v), 200);
    EXPECT_EQ(img.SampleWrap(Pos(-10, 0), Pos(3, 0)), 200);
    // Corner: the wrapped read takes the last row and column.
    CImageTile8 corner(4, 4);
    corner.SetPixel(3, 3, 255);
    ASSERT_TRUE(corner.SampleBicubic(0, 0, v, false));
    EXPECT_EQ(v, 0);
    ASSERT_TRUE(corner.SampleBicubic(Pos(0, 1), Pos(0, 1), v, true));
    EXPECT_EQ(v, 0);  // the far corner comes in through a negative lobe only: clamped to 0
    uint8_t w = 0;
    ASSERT_TRUE(corner.SampleBicubic(-kHalf, -kHalf, w, true));
    EXPECT_GT(w, 0);
    ASSERT_TRUE(corner.SampleBicubic(-kHalf, -kHalf, v, false));
    EXPECT_EQ(v, 0);
}

// The tiled bicubic equals the plain images' one on the same pixels, whether its patch lies in
// one tile, straddles tile seams, reaches fills or wraps.
TEST(Sample, TiledBicubicMatchesThePlainImageAtEveryDepth) {
    std::mt19937 rng(11);
    auto run = [&](auto& tiled, auto& plain, auto rand) {
        const int w = plain.width, h = plain.height;
        tiled.SetTileValue(1, 0, rand());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (x >= 128 && x < 256 && y < 128) {
                    SetPixel(plain, x, y, tiled.GetPixel(x, y));
                    continue;
                }
                const auto v = (rng() % 5 == 0) ? decltype(rand())(0) : rand();
                tiled.SetPixel(x, y, v);
                SetPixel(plain, x, y, v);
            }
        for (int i = 0; i < 3000; ++i) {
            const int x = int(rng() % ((w + 6) * kOne)) - 3 * kOne;
            const int y = int(rng() % ((h + 6) * kOne)) - 3 * kOne;
            const bool wrap = (i & 1) != 0;
            auto a = rand(), b = rand();
            ASSERT_TRUE(tiled.SampleBicubic(x, y, a, wrap));
            ASSERT_TRUE(SampleBicubic(plain, x, y, b, wrap));
            ASSERT_EQ(a, b) << x << "," << y << " " << wrap;
        }
    };
    {
        CImageTile8 t(300, 140);
        CImage8 p(300, 140);
        run(t, p, [&] { return uint8_t(rng()); });
    }
    {
        CImageTile16 t(300, 140);
        CImage16 p(300, 140);
        run(t, p, [&] { return uint16_t(rng()); });
    }
    {
        CImageTile32 t(300, 140);
        CImage32 p(300, 140);
        run(t, p, [&] { return uint32_t(rng()); });
    }
    {
        CImageTile64 t(300, 140);
        CImage64 p(300, 140);
        run(t, p, [&] { return (uint64_t(rng()) << 32) | rng(); });
    }
}

// The direct reads of one tile and the per-tap reads across seams and fills agree with the
// weights applied to GetPixel's taps.
TEST(Sample, BilinearFastPathAgreesWithTapReads) {
    std::mt19937 rng(5);
    CImageTile8 img(300, 260);
    img.SetTileValue(1, 1, 77);
    for (int i = 0; i < 20000; ++i)
        img.SetPixel(int(rng() % 300), int(rng() % 260), uint8_t(rng()));
    img.SetTileValue(2, 0, 5);
    for (int i = 0; i < 20000; ++i) {
        const int x = int(rng() % (302 * kOne)) - kOne, y = int(rng() % (262 * kOne)) - kOne;
        const int x0 = x >> 16, y0 = y >> 16;
        const TBilinearWeights w = BilinearWeights(FractionByte(x), FractionByte(y));
        const uint32_t s = img.GetPixel(x0, y0) * w.w00 + img.GetPixel(x0 + 1, y0) * w.w10 +
                           img.GetPixel(x0, y0 + 1) * w.w01 + img.GetPixel(x0 + 1, y0 + 1) * w.w11;
        uint8_t v = 0;
        if (x0 >= 300 || y0 >= 260) {
            ASSERT_FALSE(img.SampleBilinear(x, y, v));
            continue;
        }
        ASSERT_TRUE(img.SampleBilinear(x, y, v));
        ASSERT_EQ(v, Div255Sum8(s)) << x0 << "," << y0;
    }
}

TEST(Sample, BilinearRowEqualsSingleSamples) {
    std::mt19937 rng(3);
    CImageTile32 img(260, 200);
    for (int i = 0; i < 30000; ++i)
        img.SetPixel(int(rng() % 260), int(rng() % 200), uint32_t(rng()) | 0x01000000u);
    img.SetTileValue(1, 0, 0x00FF0000u);  // a clear fill and an opaque one, read as fills
    img.SetTileValue(1, 1, 0xFF00FF00u);
    // A 30 degree walk from outside, across seams and out again.
    const int64_t dx = 56756, dy = 32768;
    uint32_t row[400];
    img.SampleBilinearRow(-20 * int64_t(kOne), -5 * int64_t(kOne), dx, dy, 400, row);
    for (int i = 0; i < 400; ++i) {
        uint32_t v = 1;
        img.SampleBilinear(int(-20 * kOne + i * dx), int(-5 * kOne + i * dy), v);
        ASSERT_EQ(row[i], v) << i;
    }
    // 64-bit: a clear fill reads as 0 by rows as by samples.
    CImageTile64 wide(300, 300);
    wide.SetTileValue(1, 1, C64(0, 1, 2, 3));
    wide.SetPixel(200, 200, C64(65535, 1, 2, 3));
    uint64_t wrow[300];
    wide.SampleBilinearRow(0, 150 * int64_t(kOne), kOne + 77, 100, 300, wrow);
    for (int i = 0; i < 300; ++i) {
        uint64_t v = 1;
        wide.SampleBilinear(int(i * int64_t(kOne + 77)), 150 * kOne + i * 100, v);
        ASSERT_EQ(wrow[i], v) << i;
    }
    EXPECT_EQ(wrow[140], 0u);
    // Positions past the int range are rejected; absurd steps do not overflow.
    row[0] = row[1] = row[2] = 1;
    img.SampleBilinearRow(int64_t(INT_MAX) + 1, 0, 0, 0, 1, row);
    EXPECT_EQ(row[0], 0u);
    img.SampleBilinearRow(INT64_MAX, INT64_MIN, INT64_MAX, INT64_MIN, 3, row);
    EXPECT_EQ(row[2], 0u);
    img.SampleBilinearRow(0, 0, 1, 1, 0, nullptr);  // nothing asked, nothing written
}

// --- Sources past 32767 pixels
// --------------------------------------------------------------------

// 16.16 position of pixel i with fraction byte f, for pixels beyond the int range of 16.16.
constexpr int64_t Pos64(int64_t i, int f) {
    return i * kOne + (f << 8);
}

// A varied pixel of every depth, never fully transparent.
template <class Tile>
typename Tile::Pixel WidePixel(std::mt19937& rng) {
    using P = typename Tile::Pixel;
    if constexpr (Tile::kBitsPerPixel == 1) return P(rng() & 1);
    if constexpr (Tile::kBitsPerPixel == 32) return P(rng() | 0x01000000u);
    if constexpr (Tile::kBitsPerPixel == 64)
        return P((uint64_t(rng()) << 32 | rng()) | C64(1, 0, 0, 0));
    return P(rng());
}

// A 40000 x 2 source read past 32767 must give what the same pixels give near the origin: the
// windows [base, base + 8) are copied into a small reference image, and every sampler is asked
// at the same fractions in both. The window at 32764 straddles 32768, the first pixel whose
// 16.16 position does not fit an int (and a tile seam); the one at 39036 the seam at 39040; the
// last ends at the right edge.
template <class Tile>
void ExpectWideSourceSamplesAsNearTheOrigin() {
    SCOPED_TRACE(testing::Message() << Tile::kBitsPerPixel << "-bit");
    using P = typename Tile::Pixel;
    constexpr int kWidth = 40000;
    std::mt19937 rng(Tile::kBitsPerPixel);
    Tile img(kWidth, 2);
    for (int64_t base : {int64_t(32764), int64_t(39036), int64_t(kWidth - 8)}) {
        SCOPED_TRACE(testing::Message() << "window at " << base);
        Tile ref(8, 2);
        for (int y = 0; y < 2; ++y)
            for (int i = 0; i < 8; ++i) {
                const P p = WidePixel<Tile>(rng);
                img.SetPixel(int(base) + i, y, p);
                ref.SetPixel(i, y, p);
            }
        for (int i = 0; i < 8; ++i)
            for (int f : {0, 1, 128, 255})
                for (int fy : {0, 100}) {
                    const int64_t x = Pos64(base + i, f), y = Pos(0, fy);
                    const int rx = Pos(i, f), ry = Pos(0, fy);
                    P a = 1, b = 2;
                    EXPECT_EQ(img.SampleNearest(x, y, a), ref.SampleNearest(rx, ry, b));
                    EXPECT_EQ(a, b) << i << " " << f;
                    // The wrap reaches any distance, so a period further along reads the same.
                    EXPECT_EQ(img.SampleWrap(x + Pos64(kWidth, 0), y), a);
                    if constexpr (Tile::kBitsPerPixel > 1) {
                        // Pixels next to a window are unset, so they read 0 as the outside
                        // of the reference does.
                        EXPECT_EQ(img.SampleBilinear(x, y, a), ref.SampleBilinear(rx, ry, b));
                        EXPECT_EQ(a, b) << "bilinear " << i << " " << f;
                        P row[1] = {1};
                        img.SampleBilinearRow(x, y, 0, 0, 1, row);
                        EXPECT_EQ(row[0], a) << "row " << i << " " << f;
                        EXPECT_EQ(img.SampleBilinearWrap(x - Pos64(kWidth, 0), y, a),
                                  img.SampleBilinearWrap(x, y, b));
                        EXPECT_EQ(a, b) << "wrapped bilinear " << i << " " << f;
                        ASSERT_TRUE(img.SampleBicubic(x, y, a, false));
                        ASSERT_TRUE(ref.SampleBicubic(rx, ry, b, false));
                        EXPECT_EQ(a, b) << "bicubic " << i << " " << f;
                    }
                }
    }
    if constexpr (Tile::kBitsPerPixel > 1) {
        // At the width the bilinear sampler refuses, one short of it it fades toward the
        // outside column.
        P v = 1;
        EXPECT_FALSE(img.SampleBilinear(Pos64(kWidth, 0), 0, v));
        EXPECT_EQ(v, P(0));
        EXPECT_TRUE(img.SampleBilinear(Pos64(kWidth - 1, 0), 0, v));
        EXPECT_EQ(v, img.GetPixel(kWidth - 1, 0));
        // A row walking across 32768 equals its single samples, and reads real pixels there.
        P row[12];
        img.SampleBilinearRow(Pos64(32762, 64), Pos(0, 30), kOne + 999, 0, 12, row);
        for (int k = 0; k < 12; ++k) {
            P one = 1;
            img.SampleBilinear(Pos64(32762, 64) + k * int64_t(kOne + 999), Pos(0, 30), one);
            EXPECT_EQ(row[k], one) << k;
        }
    }
}

TEST(Sample, SourcesWiderThan32767AreReachableAtEveryDepth) {
    ExpectWideSourceSamplesAsNearTheOrigin<CImageTile1>();
    ExpectWideSourceSamplesAsNearTheOrigin<CImageTile8>();
    ExpectWideSourceSamplesAsNearTheOrigin<CImageTile16>();
    ExpectWideSourceSamplesAsNearTheOrigin<CImageTile32>();
    ExpectWideSourceSamplesAsNearTheOrigin<CImageTile64>();

    // By hand, on the seam where 16.16 leaves the int range: taps 100 and 200 at fraction 128
    // weigh 127 and 128 (100 x 127 + 200 x 128 = 38300, byte-rounded to 150).
    CImageTile8 img(40000, 2);
    img.SetPixel(32767, 0, 100);
    img.SetPixel(32768, 0, 200);
    uint8_t v = 0;
    ASSERT_TRUE(img.SampleBilinear(Pos64(32767, 128), 0, v));
    EXPECT_EQ(v, 150);
    ASSERT_TRUE(img.SampleBilinear(Pos64(32768, 0), 0, v));
    EXPECT_EQ(v, 200);
    ASSERT_TRUE(img.SampleBicubic(Pos64(32768, 0), 0, v, false));
    EXPECT_EQ(v, 200);
    // Tall sources likewise.
    CImageTile16 tall(2, 40000);
    tall.SetPixel(0, 39000, 4321);
    uint16_t t = 0;
    ASSERT_TRUE(tall.SampleBilinear(0, Pos64(39000, 0), t));
    EXPECT_EQ(t, 4321);
    ASSERT_TRUE(tall.SampleBicubic(0, Pos64(39000, 0), t, true));
    EXPECT_EQ(t, 4321);
}

// An empty image (never sized, sized 0 x 0, or whose size was refused) samples as transparent.
TEST(Sample, EmptyImagesSampleAsZero) {
    auto check = [](auto& img, const char* name) {
        for (int x : {0, -kOne, kOne * 5 + 7, INT_MIN, INT_MAX}) {
            typename std::remove_reference_t<decltype(img)>::Pixel v = 1;
            EXPECT_EQ(img.SampleWrap(x, x), 0u) << name;
            EXPECT_FALSE(img.SampleNearest(x, x, v)) << name;
            EXPECT_EQ(v, 0u) << name;
            if constexpr (std::remove_reference_t<decltype(img)>::kBitsPerPixel > 1) {
                v = 1;
                EXPECT_EQ(img.SampleBilinearWrap(x, 3, v), 0u) << name;
                EXPECT_EQ(v, 0u) << name;
                v = 1;
                img.SampleBilinear(x, 0, v);  // -1 is no rejection even here, yet reads 0
                EXPECT_EQ(v, 0u) << name;
                for (bool wrap : {false, true}) {
                    v = 1;
                    EXPECT_TRUE(img.SampleBicubic(x, ~x, v, wrap)) << name;
                    EXPECT_EQ(v, 0u) << name;
                }
            }
        }
    };
    CImageTile1 a;
    CImageTile8 b(0, 0);
    CImageTile16 c(0, 50);
    CImageTile32 d(50, 0);
    CImageTile64 e;
    EXPECT_FALSE(e.Resize(-3, 5));
    check(a, "1");
    check(b, "8");
    check(c, "16");
    check(d, "32");
    check(e, "64");

    CImage8 plain;
    plain.Resize(0, 0);
    uint8_t v = 1;
    EXPECT_TRUE(SampleBicubic(plain, kOne, kOne, v, true));
}

// The colour sampler's limits: an integer part of -1 is still read (its taps outside are clear),
// -2 is refused; the same at the far edges. Exactly on a pixel the result is that pixel.
TEST(Sample, ColourBilinearLimits) {
    CImageTile<CImage32, 128> img(10, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x)
            img.SetPixel(x, y, 0xFF000000u | uint32_t(x * 20 << 8 | y * 70));
    const struct {
        int64_t x, y;
        bool ok;
    } cases[] = {
        {-65536, 0, true},         {-65537, 0, false},     {0, -65536, true},
        {0, -65537, false},        {Pos(9, 255), 0, true}, {Pos(10, 0), 0, false},
        {0, Pos(2, 255), true},    {0, Pos(3, 0), false},  {INT64_MIN / 2, 0, false},
        {INT64_MAX / 2, 0, false},
    };
    for (const auto& c : cases) {
        uint32_t v = 7;
        EXPECT_EQ(img.SampleBilinear(c.x, c.y, v), c.ok) << c.x << "," << c.y;
        if (!c.ok) EXPECT_EQ(v, 0u) << c.x << "," << c.y;
    }
    uint32_t v = 0;
    ASSERT_TRUE(img.SampleBilinear(Pos(3, 0), Pos(1, 0), v));
    EXPECT_EQ(v, img.GetPixel(3, 1));
    // At -1 exactly all the weight is on the clear tap outside: nothing to average.
    ASSERT_TRUE(img.SampleBilinear(-65536, 0, v));
    EXPECT_EQ(v, 0u);
}

}  // namespace sample_test
}  // namespace neet
