// The raster tests' compositing paths against the document's own composite on random documents
// (blend modes, opacity, masks, folders, hidden layers, clipping), the flat tile renderer's
// stated differences, and the three sprite pictures' checkable facts.
#include "canvas/report/raster_tests.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/render/drawer.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/render/random_document.h"

namespace neet {
namespace raster_tests_test {

// The document's composite as the program renders it, on its background.
bool Composite(CMangaEngine& doc, CImage32& out) {
    CMangaDrawOption option;
    option.Init();
    option.background = doc.GetBackgroundColor();
    return out.Resize(doc.GetWidth(), doc.GetHeight()) &&
           doc.RenderToImage(nullptr, out, option, nullptr);
}

int Differences(const CImage32& expected, const CImageTile<CImage32, 128>& got) {
    if (got.width != expected.width || got.height != expected.height) return -1;
    int n = 0;
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x) n += got.GetPixel(x, y) != expected.RowPtr(y)[x];
    return n;
}

TRandomDocumentSpec RichSpec(int w, int h) {
    TRandomDocumentSpec spec;
    spec.minWidth = spec.maxWidth = w;
    spec.minHeight = spec.maxHeight = h;
    spec.blendModes = true;
    spec.layerMaskChance = 30;
    spec.clipChance = 20;
    spec.hiddenChance = 20;
    spec.folderChance = 30;
    return spec;
}

TEST(RasterPaths, SliceTileAndPixelGetEqualTheComposite) {
    for (const auto& size : {std::pair<int, int>{300, 200}, {129, 1}, {1, 1}})
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            std::mt19937 rng(seed);
            std::unique_ptr<CMangaEngine> doc =
                MakeRandomDocument(rng, RichSpec(size.first, size.second));
            ASSERT_NE(doc, nullptr);
            const std::string what = std::to_string(size.first) + "x" +
                                     std::to_string(size.second) + " seed " + std::to_string(seed) +
                                     "\n" + DescribeDocument(*doc);
            CImage32 expected;
            ASSERT_TRUE(Composite(*doc, expected));
            CImageTile<CImage32, 128> slice, tile, pixels;
            ASSERT_TRUE(RasterSlice(*doc, slice));
            ASSERT_TRUE(RasterTiles(*doc, tile, false));
            ASSERT_TRUE(RasterPixelGet(*doc, pixels));
            EXPECT_EQ(Differences(expected, slice), 0) << what;
            EXPECT_EQ(Differences(expected, tile), 0) << what;
            // The merged-image cache renders on a clear background, as the checker one is.
            ASSERT_TRUE(doc->checkerBG);
            EXPECT_EQ(Differences(expected, pixels), 0) << what;
        }
}

// The flat renderer composites every raster layer's own tile in list order: on a document of
// plain normal layers at whole-tile offsets it equals the composite; a hidden layer, a layer
// inside a hidden folder or a mask is drawn as if there were none.
TEST(RasterPaths, TheFlatTileRendererKnowsNoVisibilityOrMasks) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.Initialize(300, 200, kLayer32bpp));
    ASSERT_TRUE(doc.GetLayer(0)->GetImage32().FillRect(10, 10, 200, 150, 0xff336699u));
    CMangaLayer* top = doc.AddLayer(nullptr, false, false);
    ASSERT_NE(top, nullptr);
    ASSERT_TRUE(top->GetImage32().FillRect(100, 50, 180, 120, 0x80ff0000u));
    top->SetAlpha(200);
    CImage32 expected;
    ASSERT_TRUE(Composite(doc, expected));
    CImageTile<CImage32, 128> flat;
    ASSERT_TRUE(RasterTiles(doc, flat, true));
    EXPECT_EQ(Differences(expected, flat), 0);

    top->SetVisible(false);
    ASSERT_TRUE(Composite(doc, expected));
    CImageTile<CImage32, 128> tile;
    ASSERT_TRUE(RasterTiles(doc, tile, false));
    EXPECT_EQ(Differences(expected, tile), 0);
    ASSERT_TRUE(RasterTiles(doc, flat, true));
    // The hidden layer's rectangle is still there.
    EXPECT_GT(Differences(expected, flat), 0);
    EXPECT_NE(flat.GetPixel(150, 100), tile.GetPixel(150, 100));
    EXPECT_EQ(flat.GetPixel(50, 20), tile.GetPixel(50, 20));
}

TEST(RasterPaths, TheActiveLayerAloneAndRefusals) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.Initialize(140, 90, kLayer32bpp));
    ASSERT_TRUE(doc.GetLayer(0)->GetImage32().FillRect(0, 0, 140, 90, 0xff0000ffu));
    CMangaLayer* top = doc.AddLayer(nullptr, false, false);
    ASSERT_NE(top, nullptr);
    ASSERT_TRUE(top->GetImage32().FillRect(5, 6, 20, 30, 0xff00ff00u));
    doc.SetActiveLayer(1);
    ASSERT_EQ(doc.GetLayer(1), top);
    CImageTile<CImage32, 128> out;
    ASSERT_TRUE(RasterActiveLayer(doc, out));
    EXPECT_EQ(out.GetPixel(5, 6), 0xff00ff00u);
    // The layer below is not drawn.
    EXPECT_EQ(out.GetPixel(100, 80), 0u);

    // A document without layers: nothing to draw alone; the other paths give its background.
    CMangaEngine empty;
    ASSERT_TRUE(empty.Reset(20, 10));
    EXPECT_FALSE(RasterActiveLayer(empty, out));
    EXPECT_TRUE(RasterSlice(empty, out));
    EXPECT_TRUE(RasterTiles(empty, out, true));
    EXPECT_TRUE(RasterPixelGet(empty, out));
}

TEST(RasterPictures, SizesAndFirstAndLastRows) {
    CImage32 aa, rot, tri;
    ASSERT_TRUE(DrawBltRectAATest(aa));
    ASSERT_TRUE(DrawBltRectRotAATest(rot));
    ASSERT_TRUE(DrawBltRectRotTriTest(tri));
    EXPECT_EQ(aa.width, 1000);
    EXPECT_EQ(aa.height, 1000);
    EXPECT_EQ(rot.width, 1000);
    EXPECT_EQ(tri.height, 2000);
    // Row 0 of the sub-pixel test: sprite A whole at (1, 1), its green square at (16, 16).
    EXPECT_EQ(aa.RowPtr(5)[5], 0xFFFF0000u);
    EXPECT_EQ(aa.RowPtr(16)[16], 0xFF00FF00u);
    // Sprite B at half opacity over white: pink-blue, not opaque blue.
    EXPECT_NE(aa.RowPtr(5)[105], 0xFF0000FFu);
    EXPECT_NE(aa.RowPtr(5)[105], 0xFFFFFFFFu);
    // The two-level test's first row is the red level at full size: red at its centre's ring.
    EXPECT_EQ(tri.RowPtr(100)[100 - 14], 0xFFFF0000u);
    // Past the last row of sprites everything stays white.
    EXPECT_EQ(tri.RowPtr(1999)[999], 0xFFFFFFFFu);
    EXPECT_EQ(aa.RowPtr(999)[999], 0xFFFFFFFFu);
}

}  // namespace raster_tests_test
}  // namespace neet
