#include "image/plain/draw_transformed.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "base/system/cpu_dispatch.h"
#include "image/plain/image.h"
#include "image/plain/pixel_access.h"

namespace neet {
namespace draw_transformed_test {

// A source whose every pixel differs from its neighbours.
void Pattern(CImage8& img) {
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            SetPixel(img, x, y, uint8_t(1 + (x * 37 + y * 11) % 250));
}
void Pattern(CImage32& img) {
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            SetPixel(img, x, y, 0xFF000000u | uint32_t(x * 0x010203 + y * 0x030507));
}

template <class Img>
std::vector<uint64_t> All(const Img& img) {
    std::vector<uint64_t> out;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) out.push_back(GetPixel(img, x, y));
    return out;
}

template <class Img>
class DrawTransformedDepth : public ::testing::Test {};
using Depths = ::testing::Types<CImage8, CImage32>;
TYPED_TEST_SUITE(DrawTransformedDepth, Depths);

// Angle 0, scale 1, anchor at the source's integer half: every sampling copies the source with
// its centre on the destination's centre; nearest leaves the rest, the others clear it.
TYPED_TEST(DrawTransformedDepth, IdentityCopiesCentredWithEverySampling) {
    TypeParam src(7, 5);
    Pattern(src);
    for (int sampling : {kTransformNearest, kTransformBilinear, kTransformBicubic}) {
        SCOPED_TRACE(sampling);
        TypeParam dst(12, 10);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) SetPixel(dst, x, y, 9);
        DrawTransformed(dst, src, 0, 1, sampling, nullptr, 0, 0, 12, 10, 3, 2, 0, 0);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) {
                const int sx = x - 6 + 3, sy = y - 5 + 2;
                const bool inside = sx >= 0 && sx < 7 && sy >= 0 && sy < 5;
                const uint64_t outside = sampling == kTransformNearest ? 9 : 0;
                EXPECT_EQ(GetPixel(dst, x, y), inside ? GetPixel(src, sx, sy) : outside)
                    << x << "," << y;
            }
    }
}

TYPED_TEST(DrawTransformedDepth, NegativeRectangleCoversItsNormalisedForm) {
    TypeParam src(9, 9);
    Pattern(src);
    TypeParam a(20, 20), b(20, 20);
    DrawTransformed(a, src, 0.4, 1.3, kTransformBilinear, nullptr, 3, 4, 10, 8, 4, 4, 0.25, 0);
    DrawTransformed(b, src, 0.4, 1.3, kTransformBilinear, nullptr, 13, 12, -10, -8, 4, 4, 0.25, 0);
    EXPECT_EQ(All(a), All(b));
}

// Pixels of a rectangle do not depend on the rectangle: any split gives the same image.
TYPED_TEST(DrawTransformedDepth, PixelsDependOnlyOnTheirPosition) {
    TypeParam src(16, 12);
    Pattern(src);
    const double axis[2] = {1.5, 0.75};
    for (int sampling : {kTransformNearest, kTransformBilinear, kTransformBicubic}) {
        TypeParam whole(40, 33), parts(40, 33);
        DrawTransformed(whole, src, 0.7, 1.9, sampling, axis, 0, 0, 40, 33, 8, 6, -0.3, 0.4);
        DrawTransformed(parts, src, 0.7, 1.9, sampling, axis, 0, 0, 40, 13, 8, 6, -0.3, 0.4);
        DrawTransformed(parts, src, 0.7, 1.9, sampling, axis, 0, 13, 17, 20, 8, 6, -0.3, 0.4);
        DrawTransformed(parts, src, 0.7, 1.9, sampling, axis, 17, 13, 23, 20, 8, 6, -0.3, 0.4);
        EXPECT_EQ(All(whole), All(parts)) << sampling;
    }
}

// Scale 0, a sampling outside 0..2 and arguments that are not finite draw nothing; huge and tiny
// scales, huge offsets and rectangles far outside end without a fault.
TYPED_TEST(DrawTransformedDepth, BadArgumentsDrawNothing) {
    TypeParam src(8, 8);
    Pattern(src);
    TypeParam dst(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) SetPixel(dst, x, y, 5);
    const auto before = All(dst);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double badAxis[2] = {nan, 1};
    DrawTransformed(dst, src, 0, 0, kTransformBilinear, nullptr, 0, 0, 16, 16, 4, 4, 0, 0);
    DrawTransformed(dst, src, 0, 1, 3, nullptr, 0, 0, 16, 16, 4, 4, 0, 0);
    DrawTransformed(dst, src, 0, 1, -1, nullptr, 0, 0, 16, 16, 4, 4, 0, 0);
    DrawTransformed(dst, src, nan, 1, kTransformBilinear, nullptr, 0, 0, 16, 16, 4, 4, 0, 0);
    DrawTransformed(dst, src, 0, inf, kTransformBilinear, nullptr, 0, 0, 16, 16, 4, 4, 0, 0);
    DrawTransformed(dst, src, 0, 1, kTransformBilinear, badAxis, 0, 0, 16, 16, 4, 4, 0, 0);
    DrawTransformed(dst, src, 0, 1, kTransformBilinear, nullptr, 0, 0, 16, 16, nan, 4, 0, 0);
    DrawTransformed(dst, src, 0, 1, kTransformBilinear, nullptr, 0, 0, 16, 16, 4, 4, 0, inf);
    DrawTransformed(dst, src, 0, 1, kTransformBilinear, nullptr, 16, 0, 16, 16, 4, 4, 0, 0);
    DrawTransformed(dst, src, 0, 1, kTransformBilinear, nullptr, INT32_MIN, INT32_MIN, -5, -5, 4, 4,
                    0, 0);
    EXPECT_EQ(All(dst), before);
    for (int sampling : {kTransformNearest, kTransformBilinear, kTransformBicubic}) {
        DrawTransformed(dst, src, 1, 1e-300, sampling, nullptr, 0, 0, 16, 16, 4, 4, 0, 0);
        DrawTransformed(dst, src, 1, 1e300, sampling, nullptr, 0, 0, 16, 16, 4, 4, 0, 0);
        DrawTransformed(dst, src, 1, 1, sampling, nullptr, INT32_MAX, INT32_MAX, INT32_MAX,
                        INT32_MAX, 1e300, -1e300, 1e300, 1e300);
    }
    // A scale of 1e6 shows one source pixel over the whole destination.
    DrawTransformed(dst, src, 0, 1e6, kTransformNearest, nullptr, 0, 0, 16, 16, 4, 4, 0, 0);
    for (uint64_t v : All(dst)) EXPECT_EQ(v, GetPixel(src, 4, 4));
}

// Colour sources with what the bilinear mix treats apart: clear pixels that keep a colour, runs
// of equal pixels, opaque patches and partial alphas.
void Mottled(CImage32& img, uint32_t seed) {
    std::mt19937 rng(seed);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint32_t r = rng();
            uint32_t alpha = r >> 24;
            if ((x / 3 + y / 2) % 5 == 0) alpha = 0;
            if ((x / 4 + y / 3) % 7 == 1) alpha = 255;
            const bool run = (x / 5 + y / 5) % 4 == 2;
            SetPixel(img, x, y, run ? 0x80336699u : alpha << 24 | (rng() & 0xFFFFFFu));
        }
}

// The bilinear colour rows of one instruction-set level, put back to the best one after.
struct TRowLevel {
    explicit TRowLevel(int level) : ok(SetDrawTransformedCpuLevel(level)) {}
    ~TRowLevel() { SetDrawTransformedCpuLevel(-1); }
    bool ok;
};

class DrawTransformedLevel : public ::testing::TestWithParam<int> {};

// Every build of the bilinear colour rows writes the pixels of the SSE2 one, the per-pixel
// sampler: on sources too small for inside positions, too wide for the vector lanes, and under
// turns and scales whose rows cross the source's edges at whole pixels and in between.
TEST_P(DrawTransformedLevel, BilinearColourMatchesScalarBuild) {
    const int level = GetParam();
    if (!CpuHasLevel(level)) GTEST_SKIP() << "no such instruction set here";
    struct TSize {
        int w, h;
    };
    const TSize sizes[] = {{1, 1}, {2, 2}, {1, 9}, {9, 1}, {37, 23}, {256, 256}, {32768, 2}};
    struct TPose {
        double angle, scale, fx, fy, offsetX, offsetY;
    };
    const TPose poses[] = {
        {0, 1, 1, 1, 0, 0},          {0, 1, 1, 1, 0.5, -0.25}, {0.5236, 0.7, 1, 1, -0.3, 0.4},
        {2.5, 2.3, 1, 1, 0.1, 0.9},  {-0.7, 0.05, 1, 1, 0, 0}, {3.14159, 13, 1, 1, 0.7, 0.2},
        {1.0, 1.1, 1.5, 0.75, 0, 0}, {0, 0.999, 1, 1, 0, 0}};
    int seed = 1;
    for (const TSize& size : sizes) {
        CImage32 src(size.w, size.h);
        Mottled(src, uint32_t(seed++));
        for (const TPose& pose : poses) {
            const double axis[2] = {pose.fx, pose.fy};
            const double* ax = pose.fx == 1 && pose.fy == 1 ? nullptr : axis;
            // Rows longer than the source's sides start and end outside it.
            const int dw = std::min(size.w, 300) + 45, dh = std::min(size.h, 300) + 21;
            CImage32 want(dw, dh), got(dw, dh);
            {
                TRowLevel scalar(kCpuSse2);
                ASSERT_TRUE(scalar.ok);
                DrawTransformed(want, src, pose.angle, pose.scale, kTransformBilinear, ax, 0, 0, dw,
                                dh, size.w / 2, size.h / 2, pose.offsetX, pose.offsetY);
            }
            {
                TRowLevel chosen(level);
                if (!chosen.ok) GTEST_SKIP() << "no build for this level";
                DrawTransformed(got, src, pose.angle, pose.scale, kTransformBilinear, ax, 0, 0, dw,
                                dh, size.w / 2, size.h / 2, pose.offsetX, pose.offsetY);
            }
            EXPECT_EQ(All(got), All(want)) << "source " << size.w << " x " << size.h << " angle "
                                           << pose.angle << " scale " << pose.scale;
        }
    }
}

// A clear source that keeps a colour: four equal taps give the tap, colour and all, while a
// position on the last column or row (whose right or lower taps lie outside) gives 0, also where
// an eight-pixel run of the row ends exactly on that column.
TEST_P(DrawTransformedLevel, ClearSourceKeepsItsColourOnlyInside) {
    TRowLevel chosen(GetParam());
    if (!CpuHasLevel(GetParam()) || !chosen.ok) GTEST_SKIP() << "no build for this level";
    constexpr uint32_t kClear = 0x00123456u;
    const int sw = 20, sh = 6, dw = 40, dh = 10;
    CImage32 src(sw, sh);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) SetPixel(src, x, y, kClear);
    for (int shift = 0; shift < 8; ++shift) {
        CImage32 dst(dw, dh);
        DrawTransformed(dst, src, 0, 1, kTransformBilinear, nullptr, 0, 0, dw, dh, sw / 2, sh / 2,
                        shift, 0);
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x) {
                const int sx = x - dw / 2 + sw / 2 + shift, sy = y - dh / 2 + sh / 2;
                const bool inside = sx >= 0 && sx <= sw - 2 && sy >= 0 && sy <= sh - 2;
                ASSERT_EQ(GetPixel(dst, x, y), inside ? kClear : 0u)
                    << x << "," << y << " shift " << shift;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, DrawTransformedLevel,
                         ::testing::Values(int(kCpuSse2), int(kCpuSse41), int(kCpuAvx2),
                                           int(kCpuAvx512)));

}  // namespace draw_transformed_test
}  // namespace neet
