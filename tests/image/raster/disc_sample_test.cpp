#include "image/raster/disc_sample.h"

#include <gtest/gtest.h>

namespace neet {
namespace disc_sample_test {

TEST(SampleDisc, MeanOfGreyValuesAndFills) {
    CImageTile8 img(300, 300);
    EXPECT_EQ(SampleDisc(img, 150, 150, 10), 0);
    img.SetTileValue(1, 1, 200);  // tile (128..255, 128..255) unallocated with fill 200
    EXPECT_EQ(SampleDisc(img, 150, 150, 10), 200);
    // Radius 1 about (10, 10): five pixels, one of them 250.
    img.SetPixel(10, 9, 250);
    EXPECT_EQ(SampleDisc(img, 10, 10, 1), 50);
    // A disc over the tile boundary averages both sides: of its 13 pixels the 9 in rows 128 to
    // 130 lie in the filled tile.
    EXPECT_EQ(SampleDisc(img, 130, 128, 2), 200 * 9 / 13);
    EXPECT_EQ(SampleDisc(img, 150, 150, 0), 0);
    EXPECT_EQ(SampleDisc(img, -50, 150, 10), 0);  // wholly outside
}

TEST(SampleDisc, PartlyOutsideCountsOnlyInside) {
    CImageTile16 img(64, 64);
    img.SetPixel(0, 0, 6000);
    // About the corner with r = 2: rows 0, 1, 2 keep 3 + 2 + 1 pixels.
    EXPECT_EQ(SampleDisc(img, 0, 0, 2), 1000);
}

TEST(SampleDisc, AlphaWeightedColour) {
    CImageTile32 img(64, 64);
    EXPECT_EQ(SampleDisc(img, 20, 20, 5), 0u);
    // About (0, 0) with r = 2: row 0 (3 pixels) opaque red, rows 1 and 2 (3 pixels) clear.
    for (int x = 0; x < 3; ++x) img.SetPixel(x, 0, 0xFFFF0000u);
    img.SetPixel(0, 1, 0x0000FF00u);  // clear green weighs nothing
    EXPECT_EQ(SampleDisc(img, 0, 0, 2), 0x7FFF0000u);
    // Half-opaque blue and opaque red: colour weighted 1 : 2.
    CImageTile32 mix(8, 8);
    mix.SetPixel(0, 0, 0xFFFF0000u);
    mix.SetPixel(1, 0, 0x800000FFu);
    mix.SetPixel(0, 1, 0x800000FFu);
    mix.SetPixel(1, 1, 0xFFFF0000u);
    // r = 1 about (0, 0): (0, 0), (1, 0), (0, 1).
    const uint32_t c = SampleDisc(mix, 0, 0, 1);
    EXPECT_EQ(c >> 24, (255u + 128 + 128) / 3);
    EXPECT_EQ((c >> 16) & 0xFF, 255u * 255 / (255 + 256));
    EXPECT_EQ(c & 0xFF, 255u * 256 / (255 + 256));
}

TEST(SampleDisc, SixtyFourBitChannels) {
    CImageTile64 img(16, 16);
    img.SetPixel(5, 5, 0xFFFF000012340000ull);
    EXPECT_EQ(SampleDisc(img, 5, 5, 0), 0u);  // r <= 0
    const uint64_t c = SampleDisc(img, 5, 5, 1);
    EXPECT_EQ(c >> 48, 65535u / 5);
    EXPECT_EQ((c >> 16) & 0xFFFF, 0x1234u);
}

TEST(AnyInDisc, FindsPixelsAndFills) {
    CImageTile16 img(300, 300);
    EXPECT_FALSE(AnyInDisc(img, 100, 100, 50));
    img.SetPixel(110, 100, 1);
    EXPECT_TRUE(AnyInDisc(img, 100, 100, 10));
    EXPECT_FALSE(AnyInDisc(img, 100, 100, 9));
    EXPECT_FALSE(AnyInDisc(img, 100, 100, 0));
    img.SetTileValue(2, 2, 7);
    EXPECT_TRUE(AnyInDisc(img, 258, 258, 3));
    EXPECT_FALSE(AnyInDisc(img, 250, 250, 3));
    CImageTile64 img64(64, 64);
    EXPECT_FALSE(AnyInDisc(img64, 30, 30, 100));
    img64.SetPixel(63, 63, 1ull << 40);
    EXPECT_TRUE(AnyInDisc(img64, 30, 30, 100));
    EXPECT_FALSE(AnyInDisc(img64, 1000, 30, 100));
}

}  // namespace disc_sample_test
}  // namespace neet
