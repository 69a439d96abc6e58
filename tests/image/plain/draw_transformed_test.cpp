#include "image/plain/draw_transformed.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "image/plain/image.h"
#include "image/plain/pixel_access.h"

namespace neet {
namespace {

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

}  // namespace
}  // namespace neet
