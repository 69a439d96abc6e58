/*
 * Takes a text layer through rendering, rotation and copying, and compares its tiled image with
 * what RenderTextToImage draws from the same text data. RenderText gives the image the size of the
 * text block, so the layer no longer has the 400 by 300 it was created with, and the text's offset
 * says where the block lies. The fixture sets the text but does not render it, so a test that
 * needs the block calls RenderText first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "engine/text/text_render.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/layer/layer_test_util.h"
#include "text_gui_app.h"
#include "text_render_support.h"

namespace neet {
namespace {

// The layer is given a plain pointer to the document, so doc is declared first and destroyed last.
class TextLayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureTextTestApplication(); }

    void SetUp() override {
        doc = MakeTestDocument(400, 300);
        doc->SetDpi(96);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a layer
        // that was not created.
        ASSERT_TRUE(layer.Init(kLayerText, 400, 300, doc.get()));
        layer.GetText().CopyTextFrom(PixelText({L"Text layer", L"two"}, 18));
        // The negative x puts the start of the block left of the document's edge, which must not
        // cut the image.
        layer.GetText().SetOffset(-20, 35);
    }
    static bool SameAsImage(const CImageTile<CImage32, 128>& tiles, const CImage32& image) {
        // The sizes are compared first because the loop runs over the plain image's size and would
        // otherwise ask for pixels the tiles do not have.
        if (tiles.width != image.Width() || tiles.height != image.Height()) return false;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                if (tiles.GetPixel(x, y) != *image.PixelPtr(x, y)) return false;
        return true;
    }

    std::unique_ptr<CMangaEngine> doc;
    CMangaLayer layer;
};

TEST_F(TextLayerTest, RenderTextSizesTheImageToTheBlockAtTheDocumentResolution) {
    layer.GetText().unit = kTextUnitPoint;
    layer.GetText().cs = 18;  // 24 px at 96 dpi
    // Cleared here so that the changed flag seen below can only come from RenderText.
    layer.SetChanged(0);
    const uint64_t counter = layer.GetChangeCounter();
    ASSERT_TRUE(layer.RenderText());
    CImage32 expected;
    ASSERT_TRUE(RenderTextToImage(layer.GetText(), expected, 96));
    EXPECT_TRUE(SameAsImage(layer.GetImage32(), expected));
    EXPECT_EQ(layer.GetTileBounds(), TRect(-20, 35, expected.Width(), expected.Height()));
    EXPECT_EQ(layer.GetText().GetRect(layer.GetImage32()), layer.GetTileBounds());
    EXPECT_TRUE(layer.IsChanged());
    EXPECT_FALSE(layer.IsNew());
    // RenderText sets the changed flag but not the counter, so code that watches the counter
    // learns nothing from this call.
    EXPECT_EQ(layer.GetChangeCounter(), counter);
    // At 600 dpi the same points are 150 px: a larger block.
    doc->SetDpi(600);
    ASSERT_TRUE(layer.RenderText());
    // The letters grow 150 / 24 = 6.25 times. Asking for more than 5 leaves room for rounding and
    // for rows that do not grow with them.
    EXPECT_GT(layer.GetImage32().height, expected.Height() * 5);
}

TEST_F(TextLayerTest, OnlyTextLayersRenderText) {
    CMangaLayer raster;
    ASSERT_TRUE(raster.Init(kLayer32bpp, 400, 300, doc.get()));
    EXPECT_FALSE(raster.RenderText());
    EXPECT_EQ(raster.GetImage32().width, 400);
}

TEST_F(TextLayerTest, ARefusedBlockLeavesTheLayerAsItWas) {
    ASSERT_TRUE(layer.RenderText());
    const int w = layer.GetImage32().width;
    // 220 lines of 250 wide letters at size 100 ask for a block too large to be rendered, so
    // RenderText returns false and has to keep the earlier image.
    layer.GetText().SetLines(std::vector<std::wstring>(220, std::wstring(250, L'W')));
    layer.GetText().cs = 100;
    EXPECT_FALSE(layer.RenderText());
    EXPECT_EQ(layer.GetImage32().width, w);
}

TEST_F(TextLayerTest, TurningTheLayerRendersTheTextAtItsNewAngle) {
    ASSERT_TRUE(layer.RenderText());
    const int w = layer.GetImage32().width, h = layer.GetImage32().height;
    ASSERT_TRUE(layer.Rotate(M_PI / 2, true));
    // Only the size of the angle is checked, not its sign.
    EXPECT_NEAR(std::fabs(layer.GetText().rotRad), M_PI / 2, 1e-12);
    // A quarter turn swaps the sides exactly. The cosine of M_PI / 2 is about 6e-17 and not 0, so
    // rounding a side up without some tolerance could make it a pixel too long.
    EXPECT_EQ(layer.GetImage32().width, h);
    EXPECT_EQ(layer.GetImage32().height, w);
}

// A copy takes the source's block size whatever size it had, with its backup and mip levels, so
// that putting a copy back after a preview that changed the block restores the block exactly.
TEST_F(TextLayerTest, ACopyTakesTheBlockSizeOfItsSource) {
    ASSERT_TRUE(layer.RenderText());
    const int w = layer.GetImage32().width, h = layer.GetImage32().height;
    // If the block happened to be 400 wide, the targets of that width would match without any
    // resizing.
    ASSERT_NE(w, 400);
    const struct {
        int width, height;
        double size;
    } targets[] = {{400, 300, 0}, {7, 5, 0}, {400, 300, 48}};
    // A size of 0 leaves the copy as Init made it, one larger and one tiny. The third target first
    // gets a rendered block of its own, as after a preview, which CopyFrom must then replace.
    for (const auto& t : targets) {
        CMangaLayer copy;
        ASSERT_TRUE(copy.Init(kLayerText, t.width, t.height, doc.get()));
        if (t.size > 0) {
            copy.GetText().CopyTextFrom(PixelText({L"A larger block"}, t.size));
            ASSERT_TRUE(copy.RenderText());
            ASSERT_NE(copy.GetImage32().width, w);
        }
        ASSERT_TRUE(copy.CopyFrom(layer, doc.get()));
        EXPECT_EQ(copy.GetLayerWidth(), w) << t.width;
        EXPECT_EQ(copy.GetLayerHeight(), h) << t.width;
        // The backup has to change size along with the image, or restoring from it would bring
        // back a block of the wrong size.
        EXPECT_EQ(copy.GetBackup32().width, w) << t.width;
        EXPECT_EQ(copy.GetBackup32().height, h) << t.width;
        EXPECT_EQ(copy.GetTileBounds(), layer.GetTileBounds()) << t.width;
        CImage32 expected;
        ASSERT_TRUE(RenderTextToImage(layer.GetText(), expected, 96));
        EXPECT_TRUE(SameAsImage(copy.GetImage32(), expected)) << t.width;
        EXPECT_EQ(copy.GetText().lines, layer.GetText().lines);
    }
}

}  // namespace
}  // namespace neet
