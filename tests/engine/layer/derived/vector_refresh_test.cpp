// A vector layer's derived images come from its shapes: the full refresh draws the image and the
// thumbnail, and a drawing that runs out of memory says so and leaves no half picture.
#include <gtest/gtest.h>

#include <memory>

#include "base/system/alloc_fault.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "engine/vector/vector_layer.h"

namespace neet {
namespace vector_refresh_test {

using Tile32 = CImageTile<CImage32, 128>;

bool SamePixels(const Tile32& a, const Tile32& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
}

// A 300 x 200 document with one vector layer of three shapes across two 128-row bands.
struct TVectorDoc {
    TVectorDoc() : doc(std::make_unique<CMangaEngine>()) {
        EXPECT_TRUE(doc->Reset(300, 200));
        layer = doc->layers.Append(nullptr);
        EXPECT_TRUE(layer && layer->Init(kLayerVector, 300, 200, doc.get()));
        doc->AddShape(layer, 0)->SetRect(10, 10, 100, 150);
        CShapeObject* poly = doc->AddShape(layer, 1);
        poly->SetPolygon({{120.5, 20.25}, {280.75, 60.5}, {200.125, 190.5}}, false, 1);
        poly->style.aa = true;
        poly->style.colour = 0xff3060c0u;
        doc->AddShape(layer, 2)->SetLine({{0, 199}, {299, 0}}, false, 1, 6);
    }
    std::unique_ptr<CMangaEngine> doc;
    CMangaLayer* layer = nullptr;
};

TEST(VectorRefresh, TheFullRefreshDrawsTheImageAndTheThumbnail) {
    TVectorDoc reference;
    ASSERT_TRUE(reference.layer->RasterizeVector());
    TVectorDoc d;
    ASSERT_FALSE(d.layer->GetImage32().HasContent());
    EXPECT_TRUE(d.layer->RefreshAll(true));
    EXPECT_TRUE(SamePixels(d.layer->GetImage32(), reference.layer->GetImage32()));
    const CImage32& thumb = d.layer->GetThumb32();
    ASSERT_GT(thumb.width, 0);
    int drawn = 0;
    for (int y = 0; y < thumb.height; ++y)
        for (int x = 0; x < thumb.width; ++x) drawn += *thumb.PixelPtr(x, y) != 0 ? 1 : 0;
    EXPECT_GT(drawn, 0);
}

// Every allocation of the drawing failing in turn: either the whole picture or an empty image,
// and false exactly when the picture is missing.
TEST(VectorRefresh, ADrawingOutOfMemoryReportsItAndLeavesNoHalfPicture) {
    TVectorDoc reference;
    ASSERT_TRUE(reference.layer->RasterizeVector());
    TVectorDoc d;
    int refused = 0;
    for (int64_t n = 1; n < 10000; ++n) {
        ArmAllocationFailure(n);
        const bool drawn = d.layer->RasterizeVector();
        const int64_t passed = AllocationPointsPassed();
        const bool fired = AllocationFailureFired();
        DisarmAllocationFailure();
        if (drawn) {
            EXPECT_TRUE(SamePixels(d.layer->GetImage32(), reference.layer->GetImage32())) << n;
        } else {
            ++refused;
            EXPECT_TRUE(fired) << n;
            EXPECT_FALSE(d.layer->GetImage32().HasContent()) << n;
        }
        if (passed < n) break;
    }
    EXPECT_GT(refused, 0);
    // Memory back: the same call draws the whole picture again.
    EXPECT_TRUE(d.layer->RasterizeVector());
    EXPECT_TRUE(SamePixels(d.layer->GetImage32(), reference.layer->GetImage32()));
}

TEST(VectorRefresh, OtherKindsAreLeftAlone) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.Reset(64, 64));
    CMangaLayer* layer = doc.layers.Append(nullptr);
    ASSERT_TRUE(layer && layer->Init(kLayer32bpp, 64, 64, &doc));
    layer->GetImage32().FillRect(0, 0, 10, 10, 0xff112233u);
    EXPECT_TRUE(layer->RasterizeVector());
    EXPECT_EQ(layer->GetImage32().GetPixel(5, 5), 0xff112233u);
}

// The layer's tile memory counts the bitmaps its shapes hold, levels included.
TEST(VectorRefresh, TileMemoryCountsTheShapesBitmaps) {
    TVectorDoc d;
    const uint64_t without = d.layer->GetTileMemory();
    Tile32 bits;
    ASSERT_TRUE(bits.Resize(300, 20));
    bits.FillRect(0, 0, 300, 20, 0xff0000ffu);
    CShapeObject* bitmap = d.doc->AddShape(d.layer, 3);
    ASSERT_TRUE(bitmap->SetBitmap32FromTile(bits, kShapeBitmap));
    EXPECT_GE(d.layer->GetTileMemory() - without, uint64_t(bitmap->image32.GetMemorySize()));
    EXPECT_GT(bitmap->image32.GetMemorySize(), 0u);
    EXPECT_EQ(d.layer->GetTileMemory() - without, bitmap->GetImageTileMemory());
}

}  // namespace vector_refresh_test
}  // namespace neet
