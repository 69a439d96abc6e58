// Level histograms of the layer kinds: empty layers, colour pixels by channel, translucent and
// clear pixels, widths that are not whole tiles, and kinds that count nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "filters/kernels/level_histogram.h"

namespace neet {
namespace level_histogram_test {

uint64_t Total(const uint64_t* h) {
    return std::accumulate(h, h + 256, uint64_t(0));
}

TEST(LevelHistogramTest, EmptyLayers) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.Initialize(256, 256, kLayer8bpp));
    TLevelHistogram h;
    h.red[3] = 99;  // zeroed by the call
    ASSERT_TRUE(ComputeLevelHistogram(doc, 0, h));
    EXPECT_EQ(h.value[0], 65536u);
    EXPECT_EQ(Total(h.value), 65536u);
    EXPECT_EQ(Total(h.red), 0u);

    ASSERT_TRUE(doc.Initialize(256, 256, kLayer32bpp));
    ASSERT_TRUE(ComputeLevelHistogram(doc, 0, h));
    EXPECT_EQ(Total(h.value), 0u);
    EXPECT_EQ(Total(h.red) + Total(h.green) + Total(h.blue), 0u);
}

// Each counted colour pixel adds its red, green and blue to value and one to each channel; clear
// pixels count nothing; 64-bit channels count by their high byte.
TEST(LevelHistogramTest, ColourPixels) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.Initialize(300, 130, kLayer32bpp));
    auto& img = doc.GetLayer(0)->GetImage32();
    img.SetPixel(0, 0, 0xFF102030);
    img.SetPixel(299, 129, 0x01102030);
    img.SetPixel(5, 5, 0x00FFFFFF);
    TLevelHistogram h;
    ASSERT_TRUE(ComputeLevelHistogram(doc, 0, h));
    EXPECT_EQ(h.value[0x10], 2u);
    EXPECT_EQ(h.value[0x20], 2u);
    EXPECT_EQ(h.value[0x30], 2u);
    EXPECT_EQ(Total(h.value), 6u);
    EXPECT_EQ(h.red[0x10], 2u);
    EXPECT_EQ(h.green[0x20], 2u);
    EXPECT_EQ(h.blue[0x30], 2u);
    EXPECT_EQ(Total(h.red), 2u);

    ASSERT_TRUE(doc.Initialize(100, 100, kLayer64bpp));
    doc.GetLayer(0)->GetImage64().Clear(uint64_t(0x0001) << 48 | uint64_t(0xAB00) << 32 |
                                        uint64_t(0xCDFF) << 16 | 0x00FF);
    ASSERT_TRUE(ComputeLevelHistogram(doc, 0, h));
    EXPECT_EQ(h.red[0xAB], 10000u);
    EXPECT_EQ(h.green[0xCD], 10000u);
    EXPECT_EQ(h.blue[0x00], 10000u);
    EXPECT_EQ(Total(h.value), 30000u);
}

// An 8-bit layer whose width is not whole tiles counts its own pixels, uniform tiles included.
TEST(LevelHistogramTest, DensitiesOfPartTiles) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.Initialize(200, 100, kLayer8bpp));
    auto& img = doc.GetLayer(0)->GetImage8();
    img.Clear(40);
    img.SetPixel(150, 50, 7);
    TLevelHistogram h;
    ASSERT_TRUE(ComputeLevelHistogram(doc, 0, h));
    EXPECT_EQ(h.value[40], 19999u);
    EXPECT_EQ(h.value[7], 1u);
    EXPECT_EQ(Total(h.red), 0u);
}

TEST(LevelHistogramTest, NoLayerCountsNothing) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.Initialize(64, 64, kLayer8bpp));
    TLevelHistogram h;
    for (int index : {-1, 1, 1 << 30}) {
        ASSERT_TRUE(ComputeLevelHistogram(doc, index, h));
        EXPECT_EQ(Total(h.value), 0u);
    }
    ASSERT_TRUE(doc.Initialize(64, 64, kLayer1bpp));
    ASSERT_TRUE(ComputeLevelHistogram(doc, 0, h));
    EXPECT_EQ(Total(h.value), 0u);
}

}  // namespace level_histogram_test
}  // namespace neet
