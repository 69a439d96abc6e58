// Unsharp mask kernels: the integer rule by table, every depth against the rule applied to a
// blurred copy, hard edges, uniform tiles, selections, alpha, threads and refused radii.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "base/system/cpu_dispatch.h"
#include "base/system/parallel.h"
#include "filters/kernels/unsharp.h"
#include "image/tiles/gauss_blur.h"
#include "tests/filters/kernels/kernel_test_images.h"

namespace neet {
namespace unsharp_test {

using namespace kernel_test;

template <class Img>
bool Run(const CImageFilter& job, Img& img, double radius, int amount) {
    if constexpr (Img::kBitsPerPixel == 8) return UnsharpMask8(job, img, radius, amount);
    if constexpr (Img::kBitsPerPixel == 32) return UnsharpMask32(job, img, radius, amount);
    if constexpr (Img::kBitsPerPixel == 64) return UnsharpMask64(job, img, radius, amount);
}

// Truncation toward zero, not flooring; clamped at both ends.
TEST(UnsharpTest, IntegerRuleByTable) {
    struct Case {
        int64_t o, b, amount, top, want;
    };
    const Case cases[] = {
        {100, 150, 33, 255, 84},    // -16.5 -> -16
        {127, 128, 150, 255, 126},  // -1.5 -> -1
        {128, 127, 1, 255, 128},    // 0.01 -> 0
        {200, 50, 100, 255, 255},   // clamped high
        {50, 200, 100, 255, 0},     // clamped low
        {100, 40, 0, 255, 100},     // amount 0
        {60000, 50000, 300, 65535, 65535},
        {1000, 999, INT_MAX, 65535, 65535},
        {1000, 1001, INT_MIN, 65535, 65535},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnsharpChannel(c.o, c.b, c.amount, c.top), c.want) << c.o << " " << c.b;
}

// The rule applied pixel by pixel against a blurred copy; 8-bit images leave unallocated tiles.
template <class Img>
void CheckAgainstBlurredCopy(bool masked) {
    const int W = 300, H = 260;
    Img src;
    FillRandom(src, W, H, 40u + Img::kBitsPerPixel);
    CImageTile8 mask;
    SoftSelection(mask, W, H, 2);
    const CImageFilter job = WholeJob(W, H, masked ? &mask : nullptr);
    Img blurred, got;
    CopyImage(blurred, src);
    CopyImage(got, src);
    ASSERT_TRUE(CGaussBlur::Blur(job, blurred, 3.0));
    ASSERT_TRUE(Run(job, got, 3.0, 120));
    constexpr bool colour = Img::kBitsPerPixel >= 32;
    constexpr int s = colour ? Img::kBitsPerPixel / 4 : 8;
    const uint64_t top = (uint64_t(1) << s) - 1;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint64_t o = src.GetPixel(x, y), b = blurred.GetPixel(x, y);
            uint64_t want = o;
            const bool skipped = !colour && !src.IsTileAllocated(x / 128, y / 128);
            if (o != b && !skipped) {
                want = colour ? o & (top << (3 * s)) : 0;
                for (int c = 0; c < (colour ? 3 : 1); ++c)
                    want |=
                        uint64_t(UnsharpChannel(int64_t((o >> (c * s)) & top),
                                                int64_t((b >> (c * s)) & top), 120, int64_t(top)))
                        << (c * s);
            }
            ASSERT_EQ(uint64_t(got.GetPixel(x, y)), want)
                << Img::kBitsPerPixel << " bits at " << x << ", " << y << " masked " << masked;
        }
}

TEST(UnsharpTest, EveryDepthFollowsTheRule) {
    for (bool masked : {false, true}) {
        CheckAgainstBlurredCopy<CImageTile8>(masked);
        CheckAgainstBlurredCopy<CImageTile32>(masked);
        CheckAgainstBlurredCopy<CImageTile64>(masked);
    }
}

// A hard edge between 50 and 200: the dark side drops, the bright side rises.
TEST(UnsharpTest, HardEdgeOvershoots) {
    CImageTile8 img(64, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x) img.SetPixel(x, y, uint8_t(x < 32 ? 50 : 200));
    ASSERT_TRUE(UnsharpMask8(WholeJob(64, 8), img, 2.0, 100));
    EXPECT_LT(img.GetPixel(31, 4), 50);
    EXPECT_GT(img.GetPixel(32, 4), 200);
    EXPECT_EQ(img.GetPixel(5, 4), 50);
    EXPECT_EQ(img.GetPixel(60, 4), 200);
}

// A uniform colour layer changes nowhere; a uniform 8-bit tile next to detail stays unallocated
// and unchanged; a half-transparent pixel keeps its alpha.
TEST(UnsharpTest, UniformTilesAndAlpha) {
    CImageTile32 flat(300, 300);
    flat.Clear(0xFF336699);
    ASSERT_TRUE(UnsharpMask32(WholeJob(300, 300), flat, 5.0, 200));
    for (int y = 0; y < 300; y += 7)
        for (int x = 0; x < 300; x += 7) ASSERT_EQ(flat.GetPixel(x, y), 0xFF336699u);

    CImageTile8 ink(256, 128);
    ink.SetTileValue(0, 0, 180);
    for (int y = 0; y < 128; ++y)
        for (int x = 128; x < 256; ++x) ink.SetPixel(x, y, uint8_t((x * 37 + y * 11) & 0xFF));
    ASSERT_TRUE(UnsharpMask8(WholeJob(256, 128), ink, 4.0, 150));
    EXPECT_FALSE(ink.IsTileAllocated(0, 0));
    EXPECT_EQ(ink.GetPixel(127, 60), 180);

    CImageTile32 half(16, 16);
    for (int x = 0; x < 16; ++x) half.SetPixel(x, 8, 0x80FFFFFF);
    ASSERT_TRUE(UnsharpMask32(WholeJob(16, 16), half, 1.5, 300));
    for (int x = 0; x < 16; ++x) EXPECT_EQ(half.GetPixel(x, 8) >> 24, 0x80u);
}

bool KeepGoing(TProgressInfo*) {
    return true;
}

// On 1, 2, 4 and 8 threads, with and without a progress callback (which the tiles report
// between), the result is the serial one byte for byte.
TEST(UnsharpTest, ThreadsGiveTheSerialResult) {
    CImageTile64 src;
    FillRandom(src, 500, 400, 77);
    CImageTile8 mask;
    SoftSelection(mask, 500, 400, 1);
    CImageTile64 a;
    CopyImage(a, src);
    SetMultiThreaded(false);
    ASSERT_TRUE(UnsharpMask64(WholeJob(500, 400, &mask), a, 12.0, 90));
    SetMultiThreaded(true);
    for (int threads : {1, 2, 4, 8}) {
        for (TProgressFunc progress : {TProgressFunc(nullptr), TProgressFunc(KeepGoing)}) {
            SetThreadCount(threads);
            CImageTile64 b;
            CopyImage(b, src);
            CImageFilter job = WholeJob(500, 400, &mask);
            job.progress = progress;
            ASSERT_TRUE(UnsharpMask64(job, b, 12.0, 90));
            EXPECT_EQ(FirstDifference(a, b), "")
                << threads << " threads, " << (progress != nullptr);
        }
    }
    SetThreadCount(0);
}

// NaN and infinite radii are refused with the image untouched; 0 and negative ones change
// nothing; a huge one and extreme amounts run without fault.
TEST(UnsharpTest, BadRadiiAndAmounts) {
    CImageTile32 src;
    FillRandom(src, 140, 140, 3);
    CImageTile32 img;
    CopyImage(img, src);
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(UnsharpMask32(WholeJob(140, 140), img, bad, 100));
    EXPECT_TRUE(UnsharpMask32(WholeJob(140, 140), img, 0.0, 100));
    EXPECT_TRUE(UnsharpMask32(WholeJob(140, 140), img, -3.0, 100));
    EXPECT_EQ(FirstDifference(img, src), "");
    EXPECT_TRUE(UnsharpMask32(WholeJob(140, 140), img, 1e300, INT_MAX));
    EXPECT_TRUE(UnsharpMask32(WholeJob(140, 140), img, 2.0, INT_MIN));
}

// The 32-bit sharpen rows are built per instruction set; each build gives the integer rule on
// every pixel, against a blurred tile and against a blurred fill, for amounts whose quotients by
// 100 come out whole, negative ones, and amounts on both sides of the largest the vector rows
// take (65536).
TEST(UnsharpTest, EverySharpenLevelFollowsTheRule) {
    std::mt19937 rng(5);
    CImageTile32 source(256, 128), blurred(256, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x) {
            // Every eighth pixel equals its blurred value; a few differ in one channel only.
            const uint32_t o = uint32_t(rng());
            source.SetPixel(x, y, o);
            if (x < 128) blurred.SetPixel(x, y, x % 8 == 0 ? o : (x % 8 == 1 ? o ^ 0x80 : rng()));
        }
    blurred.SetTileValue(1, 0, 0x7F10E0F0u);  // the right tile is a fill
    const int amounts[] = {0, 1, 37, 100, 250, 500, -80, 65536, -65536, 65537, INT_MAX, INT_MIN};
    int levels = 0;
    for (int level = kCpuSse2; level < kCpuLevels; ++level) {
        if (!SetUnsharpRowLevel(level)) continue;
        ++levels;
        for (const int amount : amounts) {
            CImageTile32 img;
            CopyImage(img, source);
            ASSERT_TRUE(UnsharpMaskAgainst(WholeJob(256, 128), img, blurred, amount));
            std::string first;
            for (int y = 0; y < 128 && first.empty(); ++y)
                for (int x = 0; x < 256 && first.empty(); ++x) {
                    const uint32_t o = source.GetPixel(x, y), b = blurred.GetPixel(x, y);
                    uint32_t want = o & 0xFF000000u;
                    for (int s = 0; s < 24; s += 8)
                        want |=
                            uint32_t(UnsharpChannel((o >> s) & 0xFF, (b >> s) & 0xFF, amount, 255))
                            << s;
                    if (img.GetPixel(x, y) != want)
                        first = std::to_string(x) + ", " + std::to_string(y);
                }
            EXPECT_EQ(first, "") << "level " << level << " amount " << amount;
        }
    }
    SetUnsharpRowLevel(-1);
    EXPECT_GE(levels, 1);
}

}  // namespace unsharp_test
}  // namespace neet
