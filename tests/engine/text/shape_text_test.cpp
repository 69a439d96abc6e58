/*
 * Renders the text of a CShapeObject and compares its image with what RenderTextToMask and
 * RenderTextToImage draw from the same text data at the same resolution. Each test starts with a
 * new 72 dpi document and a text object that has it as owner. RenderText takes colour and
 * smoothing from the object's style, chooses one bit or 32 bits for the image and keeps the
 * object's position. The last test goes through a vector layer, where a change of resolution must
 * reach both the objects and the layer's pixels.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/text/text_render.h"
#include "engine/vector/shape_object.h"
#include "engine/vector/vector_layer.h"
#include "image/plain/image.h"
#include "tests/engine/layer/layer_test_util.h"
#include "text_gui_app.h"
#include "text_render_support.h"

namespace neet {
namespace {

// Members are destroyed in reverse order, so shape goes before the document it points to as its
// owner. Keep doc declared first.
class ShapeTextTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureTextTestApplication(); }
    void SetUp() override {
        doc = MakeTestDocument(300, 200);
        doc->SetDpi(72);
        shape.SetOwner(doc.get());
        shape.SetText(L"");
        // CopyFrom replaces the lines as well as the settings, so it has to come after SetText.
        shape.GetTextData().CopyFrom(PixelText({L"Obj", L"two"}, 20));
        shape.style.colour = 0xff204060u;
        shape.SetPosition(15, 25);
    }
    std::unique_ptr<CMangaEngine> doc;
    CShapeObject shape;
};

TEST_F(ShapeTextTest, PlainTextGetsAOneBitImageOfTheMaskLayout) {
    // One bit needs all three: no smoothing, no edge and no rotation. The fixture's text is
    // expected to have the last two already.
    shape.style.aa = false;
    ASSERT_TRUE(shape.RenderText());
    EXPECT_EQ(shape.depth, 1);
    CImage1 mask;
    ASSERT_TRUE(RenderTextToMask(shape.GetTextData(), mask, 72));
    ASSERT_EQ(shape.image1.width, mask.Width());
    ASSERT_EQ(shape.image1.height, mask.Height());
    int set = 0;
    for (int y = 0; y < mask.Height(); ++y)
        for (int x = 0; x < mask.Width(); ++x) {
            // The mask packs eight pixels into a byte, the leftmost in the lowest bit: x = 10 is
            // bit 10 & 7 = 2 of its byte.
            const int bit = (*mask.BytePtr(x, y) >> (x & 7)) & 1;
            ASSERT_EQ(shape.image1.GetPixel(x, y), bit) << x << "," << y;
            set += bit;
        }
    // Two blank images would also match, so some pixels must be set.
    EXPECT_GT(set, 20);
    // Rendering keeps the position although the image is rebuilt at (0, 0).
    EXPECT_EQ(shape.GetX(), 15);
    EXPECT_EQ(shape.GetY(), 25);
    EXPECT_EQ(shape.GetBounds().w, mask.Width());
}

TEST_F(ShapeTextTest, SmoothOutlinedOrTurnedTextGetsThirtyTwoBitsInTheObjectsColour) {
    // Each case switches on just one of smoothing, edge and rotation, since any one of them is
    // enough to need 32 bits.
    struct Case {
        bool aa;
        int edge;
        double rot;
    } cases[] = {{true, 0, 0}, {false, 2, 0}, {false, 0, 0.3}};
    for (const Case& c : cases) {
        shape.style.aa = c.aa;
        shape.GetTextData().edgePixel = c.edge;
        shape.GetTextData().rotRad = c.rot;
        ASSERT_TRUE(shape.RenderText());
        EXPECT_EQ(shape.depth, 32);
        // RenderText has copied the style's colour and smoothing into the text data. The expected
        // image below is drawn from that data, so it must be made after the call.
        EXPECT_EQ(shape.GetTextData().color, 0xff204060u);
        EXPECT_EQ(shape.GetTextData().antialias, c.aa);
        CImage32 expected;
        ASSERT_TRUE(RenderTextToImage(shape.GetTextData(), expected, 72));
        EXPECT_EQ(shape.image32.width, expected.Width());
        EXPECT_EQ(shape.image32.height, expected.Height());
        EXPECT_EQ(shape.GetX(), 15);
    }
    // Back to plain: one bit again.
    shape.style.aa = false;
    // The last case left a rotation of 0.3 behind, which would keep the image at 32 bits.
    shape.GetTextData().edgePixel = 0;
    shape.GetTextData().rotRad = 0;
    ASSERT_TRUE(shape.RenderText());
    EXPECT_EQ(shape.depth, 1);
}

TEST_F(ShapeTextTest, CopiesCarryTheText) {
    ASSERT_TRUE(shape.RenderText());
    CShapeObject copy;
    copy.CopyFrom(shape);
    EXPECT_EQ(copy.GetTextData().lines, shape.GetTextData().lines);
    EXPECT_EQ(copy.depth, shape.depth);
    CShapeObject other;
    // A rectangle has no text to draw, so RenderText reports false.
    other.SetRect(0, 0, 5, 5);
    EXPECT_FALSE(other.RenderText());
}

// Text objects are drawn at the document's resolution: a new resolution renders every one of them
// again at their places, and the vector layer shows them so; other objects stay as they are.
TEST_F(ShapeTextTest, ANewResolutionRendersTextObjectsAgain) {
    int index = -1;
    CMangaLayer* layer = doc->AddVectorLayer(&index, false, false);
    ASSERT_NE(layer, nullptr);
    CShapeObject* text = layer->GetVectorList().AddObject(nullptr);
    text->SetOwner(doc.get());
    text->SetText(L"");
    text->GetTextData().CopyFrom(PixelText({L"Pt"}, 20));
    // A length in points follows the resolution, 20 points being 20 pixels at 72 dpi and 40 at
    // 144, while a length in pixels would stay the same and show no change.
    text->GetTextData().unit = kTextUnitPoint;
    text->style.aa = true;
    text->style.colour = 0xff102030u;
    text->SetPosition(30, 40);
    ASSERT_TRUE(text->RenderText());
    CShapeObject* rect = layer->GetVectorList().AddObject(nullptr);
    rect->SetOwner(doc.get());
    rect->SetRect(200, 150, 20, 10);
    ASSERT_TRUE(layer->RasterizeVector());
    const TRect at72 = text->GetBounds();
    const TRect rectBefore = rect->GetBounds();

    doc->SetDpiAndRefresh(144);
    const TRect at144 = text->GetBounds();
    EXPECT_EQ(at144.x, 30);
    EXPECT_EQ(at144.y, 40);
    // Twice the lines' height; the three rows below the lines stay three.
    EXPECT_NEAR(at144.h - 3, (at72.h - 3) * 2, 2);
    CImage32 expected;
    ASSERT_TRUE(RenderTextToImage(text->GetTextData(), expected, 144));
    EXPECT_EQ(at144.w, expected.Width());
    EXPECT_EQ(at144.h, expected.Height());
    EXPECT_EQ(rect->GetBounds(), rectBefore);
    // The layer's pixels are those of a fresh rasterisation of its objects.
    std::vector<uint32_t> shown;
    // These pixels must be read before RasterizeVector runs again, because that call would redraw
    // the layer and hide a refresh that had missed it.
    for (int y = 0; y < doc->GetHeight(); ++y)
        for (int x = 0; x < doc->GetWidth(); ++x)
            shown.push_back(layer->GetImage32().GetPixel(x, y));
    ASSERT_TRUE(layer->RasterizeVector());
    std::vector<uint32_t> fresh;
    for (int y = 0; y < doc->GetHeight(); ++y)
        for (int x = 0; x < doc->GetWidth(); ++x)
            fresh.push_back(layer->GetImage32().GetPixel(x, y));
    EXPECT_EQ(shown, fresh);
    int inked = 0;
    // Counts pixels with a non-zero alpha inside the block, since two empty layers would also
    // compare equal.
    for (int y = at144.y; y < at144.y + at144.h; ++y)
        for (int x = at144.x; x < at144.x + at144.w; ++x)
            inked += (layer->GetImage32().GetPixel(x, y) >> 24) != 0;
    EXPECT_GT(inked, 20);
}

}  // namespace
}  // namespace neet
