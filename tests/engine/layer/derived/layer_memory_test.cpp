// Layer memory: the itemised footprint and its sum, the pixel memory of tiles and scratch, and
// the panel's size of the kind's image with its levels.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "image/plain/image.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/layer/layer_test_util.h"

namespace neet {
namespace layer_memory_test {

// Checks the byte counts a layer reports about itself. The tests build small layers with Init,
// grow one part at a time and compare the reports with exact byte counts or with a report taken
// before. GetMemoryItems fills an array whose slots are told apart by index alone: 1 is scratch, 2
// the image, 8 the thumbnails and 9 the mask. Sum adds the slots, and GetMemoryUsage has to equal
// that total. GetTileMemory and GetImageMemoryKB are narrower counts, so the tests also pin down
// what those two leave out.
uint64_t Sum(const uint64_t (&items)[CMangaLayer::kMemoryItemCount]) {
    uint64_t s = 0;
    for (uint64_t v : items) s += v;
    return s;
}

TEST(LayerMemory, AnEmptyLayerHoldsTablesButNoTiles) {
    auto doc = MakeTestDocument(1000, 1000);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 1000, 1000, doc.get()));
    uint64_t items[CMangaLayer::kMemoryItemCount];
    layer.GetMemoryItems(items);
    EXPECT_GE(items[0], sizeof(CMangaLayer));
    EXPECT_EQ(items[1], 0u);  // no scratch asked for yet
    // The 8 x 8 grid's tables of the image in use, without a tile.
    const CImageTile32& image = layer.GetImage32();
    // 1000 / 128 rounds up to 8 tiles a side, which gives 64 grid entries, taken here at 8 bytes
    // each.
    EXPECT_GE(items[2], image.GetTableMemorySize() + 64 * 8);
    EXPECT_GT(items[3], 0u);
    EXPECT_GT(items[4], 0u);
    EXPECT_EQ(items[9], 0u);  // no mask
    EXPECT_EQ(layer.GetMemoryUsage(), Sum(items));
    EXPECT_EQ(layer.GetTileMemory(), 0u);
    EXPECT_EQ(layer.GetImageMemoryKB(), 0);
}

TEST(LayerMemory, OneTileAddsItsBytesToImagesTileMemoryAndPanelSize) {
    auto doc = MakeTestDocument(1000, 1000);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 1000, 1000, doc.get()));
    uint64_t before[CMangaLayer::kMemoryItemCount];
    layer.GetMemoryItems(before);
    const uint64_t tilesBefore = layer.GetTileMemory();
    // GetTile creates the tile it is asked for, and it is the one call between the two reports, so
    // their difference is the cost of that tile.
    ASSERT_NE(layer.GetImage32().GetTile(2, 3), nullptr);
    uint64_t after[CMangaLayer::kMemoryItemCount];
    layer.GetMemoryItems(after);
    // A tile is 128 x 128 pixels of 4 bytes: 128 * 128 * 4 = 65536, the same 64 KB the panel size
    // must show below.
    EXPECT_EQ(after[2] - before[2], 65536u);
    EXPECT_EQ(after[3], before[3]);
    EXPECT_EQ(layer.GetTileMemory() - tilesBefore, 65536u);
    EXPECT_EQ(layer.GetImageMemoryKB(), 64);
    EXPECT_EQ(layer.GetMemoryUsage(), Sum(after));

    // Level tiles of the kind's chain count for the panel too.
    layer.GetMip32().RebuildLevels();
    // Read after the rebuild, because that is the step that fills the levels. The same amount then
    // has to appear in both counts, once in KB and once in bytes.
    const uint64_t levelBytes = layer.GetMip32().LevelBytes();
    EXPECT_EQ(layer.GetImageMemoryKB(), int64_t(64 + levelBytes / 1024));
    EXPECT_EQ(layer.GetTileMemory() - tilesBefore, 65536u + levelBytes);
}

// The expected bytes are 128 * 128 * depth / 8, so 2048 for 1 bit and 131072 for 64 bits. All are
// whole multiples of 1024, so the KB check loses nothing to rounding.
TEST(LayerMemory, TileBytesFollowTheDepth) {
    const struct {
        int kind;
        uint64_t bytes;
    } cases[] = {{kLayer1bpp, 2048},
                 {kLayer8bpp, 16384},
                 {kLayer16bpp, 32768},
                 {kLayer32bpp, 65536},
                 {kLayer64bpp, 131072}};
    auto doc = MakeTestDocument(300, 300);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        CMangaLayer layer;
        ASSERT_TRUE(layer.Init(c.kind, 300, 300, doc.get()));
        const uint64_t before = layer.GetTileMemory();
        bool made = false;
        switch (c.kind) {
            case kLayer1bpp:
                made = layer.GetImage1().GetTile(0, 0) != nullptr;
                break;
            case kLayer8bpp:
                made = layer.GetImage8().GetTile(0, 0) != nullptr;
                break;
            case kLayer16bpp:
                made = layer.GetImage16().GetTile(0, 0) != nullptr;
                break;
            case kLayer32bpp:
                made = layer.GetImage32().GetTile(0, 0) != nullptr;
                break;
            // kLayer64bpp is the one kind of the table that reaches this branch. A row added for
            // another kind would land here too and ask the 64-bit image for its tile.
            default:
                made = layer.GetImage64().GetTile(0, 0) != nullptr;
                break;
        }
        ASSERT_TRUE(made);
        EXPECT_EQ(layer.GetTileMemory() - before, c.bytes);
        EXPECT_EQ(layer.GetImageMemoryKB(), int64_t(c.bytes / 1024));
    }
}

TEST(LayerMemory, MaskScratchAndThumbnailsAreCounted) {
    auto doc = MakeTestDocument(500, 400);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 500, 400, doc.get()));
    const uint64_t usage = layer.GetMemoryUsage();
    ASSERT_NE(layer.AddMask(), nullptr);
    uint64_t items[CMangaLayer::kMemoryItemCount];
    layer.GetMemoryItems(items);
    EXPECT_GE(items[9], layer.GetMask()->image.GetTableMemorySize());
    // The total may grow by the mask's slot and nothing else, so adding a mask must not enlarge
    // the other slots.
    EXPECT_EQ(layer.GetMemoryUsage(), usage + items[9]);

    ASSERT_TRUE(layer.GetFolderBuffer32(3)->Resize(64, 32));
    ASSERT_TRUE(layer.GetClipBuffer64(0)->Resize(10, 10));
    layer.GetMemoryItems(items);
    // Both scratch depths share slot 1: 64 * 32 * 4 = 8192 and 10 * 10 * 8 = 800, together 8992.
    EXPECT_EQ(items[1], 64u * 32 * 4 + 10 * 10 * 8);
    // The 64-bit scratch is no tile memory.
    EXPECT_EQ(layer.GetTileMemory(), 64u * 32 * 4);

    ASSERT_TRUE(layer.GetThumb32().Resize(36, 18));
    layer.GetMemoryItems(items);
    // No UpdateThumbnail has run, so the other thumbnails still hold nothing and the slot is
    // exactly 36 * 18 * 4 = 2592.
    EXPECT_EQ(items[8], 36u * 18 * 4 + 0);
}

TEST(LayerMemory, FoldersShowNoImageSize) {
    auto doc = MakeTestDocument(300, 300);
    CMangaLayer folder;
    ASSERT_TRUE(folder.Init(kLayerFolder, 300, 300, doc.get()));
    EXPECT_EQ(folder.GetImageMemoryKB(), 0);
    uint64_t items[CMangaLayer::kMemoryItemCount];
    folder.GetMemoryItems(items);
    EXPECT_EQ(folder.GetMemoryUsage(), Sum(items));
}

}  // namespace layer_memory_test
}  // namespace neet
