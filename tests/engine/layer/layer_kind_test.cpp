// Kind tests and kind groups over every kind, type names, cached tile and content bounds, and
// the switch of the tile counters.
#include "engine/layer/layer_kind.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/layer/layer_test_util.h"

namespace neet {
namespace layer_kind_test {

// One row per kind 1..10: which tests answer true.
struct TKindRow {
    // Rows are filled by position, so the members must stay in the same order as the columns of
    // kRows.
    int32_t kind;
    bool is1, is32, is64, folder, vector, text, pen;
    bool bitmap, bitmapOrPen, is32or64, is32OrPen, uses32;
    bool bitmapOrFolder, is8or16, is1or8, bitmapFolderOrPen;
};
// The near-identical groups differ in the text and pen rows: text (8) uses the 32bpp image but is
// not in the 32bpp-or-pen group, while pen (9) is in both. Pen also joins the bitmap-or-pen groups
// without counting as a bitmap.
const TKindRow kRows[] = {
    // kind   1  32 64 fold vec txt pen bmp b|p 3264 32|p u32 b|f 8|16 1|8 bfp
    {1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 1, 1},
    {2, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1},
    {3, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1},
    {4, 0, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 1},
    {5, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0, 1},
    {6, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1},
    {7, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {8, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0},
    {9, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 0, 1},
    {10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

TEST(LayerKind, EveryTestOverEveryKind) {
    for (const TKindRow& r : kRows) {
        CMangaLayer l;
        // ASSERT ends the whole test at the first kind that is refused, whereas a failed EXPECT
        // below still lets the other tests and kinds run.
        ASSERT_TRUE(l.SetKind(r.kind));
        SCOPED_TRACE(r.kind);
        EXPECT_EQ(l.Is1bpp(), r.is1);
        EXPECT_EQ(l.Is32bpp(), r.is32);
        EXPECT_EQ(l.Is64bpp(), r.is64);
        EXPECT_EQ(l.IsFolder(), r.folder);
        EXPECT_EQ(l.IsVector(), r.vector);
        EXPECT_EQ(l.IsText(), r.text);
        EXPECT_EQ(l.IsPen(), r.pen);
        EXPECT_EQ(l.IsBitmap(), r.bitmap);
        EXPECT_EQ(l.IsBitmapOrPen(), r.bitmapOrPen);
        EXPECT_EQ(l.Is32or64bpp(), r.is32or64);
        EXPECT_EQ(l.Is32bppOrPen(), r.is32OrPen);
        EXPECT_EQ(l.Uses32bppImage(), r.uses32);
        EXPECT_EQ(l.IsBitmapOrFolder(), r.bitmapOrFolder);
        EXPECT_EQ(l.Is8or16bpp(), r.is8or16);
        EXPECT_EQ(l.Is1or8bpp(), r.is1or8);
        EXPECT_EQ(l.IsBitmapFolderOrPen(), r.bitmapFolderOrPen);
    }
}

TEST(LayerKind, NumbersThatAreNoKind) {
    // 0 and 11 sit right beside the valid range 1 to 10; the int32 extremes and -1 catch a lookup
    // that checks only one end.
    for (int32_t k : {0, 11, -1, INT32_MAX, INT32_MIN}) {
        EXPECT_FALSE(IsValidLayerKind(k)) << k;
        EXPECT_EQ(LayerKindDepth(k), 0) << k;
        EXPECT_EQ(LayerKindTypeName(k), nullptr) << k;
    }
}

// Names and kinds must map both ways for the rows listed. The 16bpp kind has no name, so its
// lookup gives null and the text "16bpp" gives 0. As 0 is not a valid kind, it can stand for
// failure, also for an empty or null name.
TEST(LayerKind, TypeNames) {
    const struct {
        int32_t kind;
        const char* name;
    } names[] = {{1, "1bpp"},   {2, "8bpp"},   {4, "32bpp"}, {5, "64bpp"},
                 {6, "folder"}, {7, "vector"}, {8, "text"},  {9, "pen"}};
    for (const auto& n : names) {
        EXPECT_STREQ(LayerKindTypeName(n.kind), n.name);
        EXPECT_EQ(LayerKindFromTypeName(n.name), n.kind);
    }
    EXPECT_EQ(LayerKindTypeName(kLayer16bpp), nullptr);
    EXPECT_EQ(LayerKindFromTypeName("16bpp"), 0);
    EXPECT_EQ(LayerKindFromTypeName(""), 0);
    EXPECT_EQ(LayerKindFromTypeName(nullptr), 0);
}

TEST(LayerKind, ContentBoundsOfAVectorLayerUniteItsShapes) {
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayerVector, 200, 200, nullptr));
    // The cached bounds change only when computed, so the call is repeated after the shapes are
    // added.
    layer.ComputeContentBounds();
    EXPECT_TRUE(layer.GetCachedContentBounds().IsEmpty());
    layer.GetVectorList().AddObject(nullptr)->SetRect(0, 0, 10, 10);
    layer.GetVectorList().AddObject(nullptr)->SetRect(50, 50, 10, 10);
    layer.ComputeContentBounds();
    // The union spans the gap between the shapes: from 0 to 50 + 10 = 60 on both axes.
    EXPECT_EQ(layer.GetCachedContentBounds(), TRect(0, 0, 60, 60));
}

TEST(LayerKind, ContentBoundsOfFoldersTextAndRasterLayers) {
    CMangaLayer folder;
    ASSERT_TRUE(folder.Init(kLayerFolder, 200, 200, nullptr));
    folder.ComputeContentBounds();
    EXPECT_TRUE(folder.GetCachedContentBounds().IsEmpty());

    CMangaLayer text;
    ASSERT_TRUE(text.Init(kLayerText, 120, 40, nullptr));
    text.GetText().offsetX = 33;
    text.GetText().offsetY = -7;
    text.ComputeContentBounds();
    // A text layer's bounds come from its text offset and the layer's size; no pixel is drawn
    // here.
    EXPECT_EQ(text.GetCachedContentBounds(), TRect(33, -7, 120, 40));

    CMangaLayer raster;
    ASSERT_TRUE(raster.Init(kLayer64bpp, 300, 300, nullptr));
    raster.SetOffset(-128, 0);  // bounds stay in image coordinates
    raster.GetImage64().SetPixel(140, 7, 0xFFFF000000000000ull);
    raster.GetImage64().SetPixel(150, 9, 0xFFFF000000000000ull);
    raster.ComputeContentBounds();
    // Columns 140 to 150 and rows 7 to 9, both ends included, give 11 by 3. Applying the layer
    // offset would have moved x to 12.
    EXPECT_EQ(raster.GetCachedContentBounds(), TRect(140, 7, 11, 3));
}

TEST(LayerKind, TileBoundsAreStored) {
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer8bpp, 500, 500, nullptr));
    layer.GetImage8().SetPixel(300, 140, 1);
    // Writing a pixel does not refresh the cache; it stays empty until StoreTileBounds runs.
    EXPECT_TRUE(layer.GetCachedTileBounds().IsEmpty());
    layer.StoreTileBounds();
    // Unlike content bounds, these grow to whole tiles: pixel (300, 140) lies in column 2, row 1,
    // which starts at (256, 128).
    EXPECT_EQ(layer.GetCachedTileBounds(), TRect(256, 128, 128, 128));

    CMangaLayer text;
    ASSERT_TRUE(text.Init(kLayerText, 90, 30, nullptr));
    text.GetText().offsetX = -4;
    text.StoreTileBounds();
    EXPECT_EQ(text.GetCachedTileBounds(), TRect(-4, 0, 90, 30));

    auto doc = MakeTestDocument(640, 480);
    for (int32_t kind : {kLayerFolder, kLayerVector}) {
        CMangaLayer whole;
        ASSERT_TRUE(whole.Init(kind, 640, 480, doc.get()));
        // Neither kind has any content here, yet each covers the full area. The height stays 480
        // and is not rounded up to the tile edge at 512.
        EXPECT_EQ(whole.GetTileBounds(), TRect(0, 0, 640, 480)) << kind;
    }
}

TEST(LayerKind, TileCountersSwitchOffAndOn) {
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 200, 200, nullptr));
    // Gives the layer an 8-bit image beside its 32-bit one, so the test can show that the switch
    // reaches both.
    ASSERT_TRUE(layer.PrepareDepth(8));
    layer.DisableTileCounters();
    layer.GetImage32().SetPixel(1, 1, 0xFF000000u);
    layer.GetImage8().SetPixel(1, 1, 9);
    // The writes above did land in tile (0, 0), but with counting off its counter stays at 0.
    EXPECT_EQ(layer.GetImage32().GetCounter(0, 0), 0u);
    EXPECT_EQ(layer.GetImage8().GetCounter(0, 0), 0u);
    layer.EnableTileCounters();
    // The values differ from those written before, so each write really changes the pixel and the
    // check does not depend on how a repeated value is counted.
    layer.GetImage32().SetPixel(1, 1, 0xFF000001u);
    layer.GetImage8().SetPixel(1, 1, 10);
    EXPECT_GT(layer.GetImage32().GetCounter(0, 0), 0u);
    EXPECT_GT(layer.GetImage8().GetCounter(0, 0), 0u);
}

}  // namespace layer_kind_test
}  // namespace neet
