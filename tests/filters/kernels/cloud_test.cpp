// Cloud and Sand kernels with an injected seed: the darkest and lightest pixels are exactly the
// two colours, the seed decides the pattern, transparency lock and selection, threads, and
// refused settings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

#include "base/system/parallel.h"
#include "filters/kernels/cloud.h"
#include "tests/filters/kernels/kernel_test_images.h"

namespace neet {
namespace cloud_test {

using namespace kernel_test;

constexpr uint32_t kFore = 0xFF20C040;
constexpr uint32_t kBack = 0xFFF01008;

// Ramp entry k of the two colours.
uint32_t RampOf(uint32_t back, uint32_t fore, uint32_t k) {
    uint32_t c = 0xFF000000u;
    for (int s = 0; s < 24; s += 8)
        c |= (((back >> s) & 0xFF) * (255 - k) + ((fore >> s) & 0xFF) * k) / 255 << s;
    return c;
}

// Every pixel of the layer is an entry of the ramp; both ends appear.
TEST(CloudTest, ExtremesAreExactlyTheTwoColours) {
    for (int kind : {kCloud, kSand}) {
        for (uint64_t seed : {0ull, 77ull, 123456789ull}) {
            CImageTile32 img(300, 140);
            ASSERT_TRUE(
                Cloud32(WholeJob(300, 140), img, kFore, kBack, CloudParamsOf(kind, seed, false)));
            std::set<uint32_t> ramp;
            for (uint32_t k = 0; k < 256; ++k) ramp.insert(RampOf(kBack, kFore, k));
            bool sawFore = false, sawBack = false;
            for (int y = 0; y < 140; ++y)
                for (int x = 0; x < 300; ++x) {
                    const uint32_t p = img.GetPixel(x, y);
                    ASSERT_TRUE(ramp.count(p)) << std::hex << p;
                    sawFore |= p == kFore;
                    sawBack |= p == kBack;
                }
            EXPECT_TRUE(sawFore && sawBack) << kind << " " << seed;
        }
    }
    // 8-bit densities: 0 (no ink) to 255 (full ink).
    CImageTile8 ink(200, 200);
    ASSERT_TRUE(Cloud8(WholeJob(200, 200), ink, 255, 0, CloudParamsOf(kCloud, 5, false)));
    int lo = 255, hi = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            lo = std::min<int>(lo, ink.GetPixel(x, y));
            hi = std::max<int>(hi, ink.GetPixel(x, y));
        }
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 255);
}

TEST(CloudTest, SettingsOfTheKinds) {
    const TCloudParams cloud = CloudParamsOf(kCloud, 9, true),
                       sand = CloudParamsOf(kSand, 9, false);
    EXPECT_EQ(cloud.octaves, 6);
    EXPECT_EQ(cloud.persistence, 0.6);
    EXPECT_TRUE(cloud.protectAlpha);
    EXPECT_EQ(sand.octaves, 8);
    EXPECT_EQ(sand.persistence, 1.0);
    EXPECT_EQ(sand.seed, 9u);
}

// One seed, one pattern; another seed, another pattern.
TEST(CloudTest, SeedDecidesThePattern) {
    CImageTile32 a(160, 90), b(160, 90), c(160, 90);
    ASSERT_TRUE(Cloud32(WholeJob(160, 90), a, kFore, kBack, CloudParamsOf(kSand, 42, false)));
    ASSERT_TRUE(Cloud32(WholeJob(160, 90), b, kFore, kBack, CloudParamsOf(kSand, 42, false)));
    ASSERT_TRUE(Cloud32(WholeJob(160, 90), c, kFore, kBack, CloudParamsOf(kSand, 43, false)));
    EXPECT_EQ(FirstDifference(a, b), "");
    EXPECT_NE(FirstDifference(a, c), "");
}

// Transparency lock: clear pixels stay clear, translucent ones become opaque ramp colours.
TEST(CloudTest, ProtectAlphaKeepsClearPixels) {
    CImageTile32 img(64, 64);
    for (int x = 0; x < 64; ++x) {
        img.SetPixel(x, 0, 0x00FFFFFF);
        img.SetPixel(x, 1, 0x80FFFFFF);
        img.SetPixel(x, 2, 0xFF000000);
    }
    ASSERT_TRUE(Cloud32(WholeJob(64, 64), img, kFore, kBack, CloudParamsOf(kCloud, 3, true)));
    for (int x = 0; x < 64; ++x) {
        EXPECT_EQ(img.GetPixel(x, 0), 0x00FFFFFFu);
        EXPECT_EQ(img.GetPixel(x, 1) >> 24, 0xFFu);
        EXPECT_EQ(img.GetPixel(x, 2) >> 24, 0xFFu);
        EXPECT_EQ(img.GetPixel(x, 5), 0u);  // clear rows below stay clear
    }
}

// A selection: coverage 0 keeps the pixel, 255 takes the ramp colour, the result is the same at
// coverage 255 as without a selection.
TEST(CloudTest, SelectionCoverage) {
    CImageTile32 src;
    FillRandom(src, 200, 160, 13);
    CImageTile8 mask(200, 160);
    mask.FillRect(0, 0, 100, 160, 255);
    CImageTile32 masked, plain;
    CopyImage(masked, src);
    CopyImage(plain, src);
    const TCloudParams p = CloudParamsOf(kCloud, 8, false);
    ASSERT_TRUE(Cloud32(WholeJob(200, 160, &mask), masked, kFore, kBack, p));
    ASSERT_TRUE(Cloud32(WholeJob(200, 160), plain, kFore, kBack, p));
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(masked.GetPixel(x, y), x < 100 ? plain.GetPixel(x, y) : src.GetPixel(x, y));
    CImageTile8 ink(50, 50), soft(50, 50);
    ink.Clear(200);
    soft.Clear(51);
    ASSERT_TRUE(Cloud8(WholeJob(50, 50, &soft), ink, 255, 255, p));
    EXPECT_EQ(ink.GetPixel(10, 10), (204 * 200 + 255 * 51) / 255);
}

TEST(CloudTest, ThreadsGiveTheSerialResult) {
    CImageTile32 src;
    FillRandom(src, 400, 390, 4);
    CImageTile8 mask;
    SoftSelection(mask, 400, 390, 6);
    CImageTile32 a, b;
    CopyImage(a, src);
    CopyImage(b, src);
    const TCloudParams p = CloudParamsOf(kSand, 99, true);
    SetMultiThreaded(false);
    ASSERT_TRUE(Cloud32(WholeJob(400, 390, &mask), a, kFore, kBack, p));
    SetMultiThreaded(true);
    ASSERT_TRUE(Cloud32(WholeJob(400, 390, &mask), b, kFore, kBack, p));
    EXPECT_EQ(FirstDifference(a, b), "");
}

// Refused: an empty rectangle, no octaves, a persistence that is not finite. Absurd octave
// counts are capped.
TEST(CloudTest, BadSettings) {
    CImageTile32 src;
    FillRandom(src, 100, 100, 1);
    CImageTile32 img;
    CopyImage(img, src);
    CImageFilter empty = WholeJob(100, 100);
    empty.rect = TRect();
    EXPECT_FALSE(Cloud32(empty, img, kFore, kBack, TCloudParams()));
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        TCloudParams p;
        p.persistence = bad;
        EXPECT_FALSE(Cloud32(WholeJob(100, 100), img, kFore, kBack, p));
    }
    TCloudParams none;
    none.octaves = 0;
    EXPECT_FALSE(Cloud32(WholeJob(100, 100), img, kFore, kBack, none));
    EXPECT_EQ(FirstDifference(img, src), "");
    TCloudParams many;
    many.octaves = 1 << 30;
    EXPECT_TRUE(Cloud32(WholeJob(100, 100), img, kFore, kBack, many));
}

}  // namespace cloud_test
}  // namespace neet
