// The preview layer cache: level and rectangle from the zoom, copies per layer kind and edit
// target over the visible area only, and the tile renderer drawing the copies instead of the
// layer while the cache is active.
#include <gtest/gtest.h>

#include <memory>

#include "canvas/view/view.h"
#include "canvas/view/view_layer_cache.h"
#include "canvas/view/view_renderer.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "image/plain/image.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace view_layer_cache_test {

// Checks which pixels the preview cache copies from layers and when the renderer reads them. A
// zoom set on the view picks a mip level and a visible rectangle, an update copies that part of
// each listed layer into an entry, and the tile renderer draws from the entries until they are
// dropped. The tests share a 2000 x 1500 document seen through a 400 x 300 view, so a copy can be
// told from the full layer by its extent. Zoom, scroll and edit target have to be set before the
// update that should reflect them.
class LayerCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(doc.Initialize(2000, 1500, kLayer32bpp));
        doc.checkerBG = false;
        doc.bgColor = 0xFFFFFFFFu;
        view.reset(new CMangaView(&doc));
        ASSERT_TRUE(view->SetSize(400, 300));
        cache = view->GetLayerCache();
    }
    CMangaEngine doc;
    // Declared after the document it points to, so it is destroyed first; the cache pointer below
    // is borrowed from it.
    std::unique_ptr<CMangaView> view;
    CMangaViewLayerCache* cache = nullptr;
};

TEST_F(LayerCacheTest, LevelAndRectangleFollowTheZoom) {
    // The level is the smallest one still at least as large as the zoom: 0.3 is drawn from scale
    // 0.5, and just above 0.5 full size is needed again. 0.015625 is 1/64, six halvings.
    const struct {
        double zoom;
        int level;
        double scale;
    } cases[] = {
        {0.3, 1, 0.5}, {0.5, 1, 0.5}, {0.5000001, 0, 1.0}, {1.0, 0, 1.0}, {0.015625, 6, 0.015625}};
    for (const auto& c : cases) {
        view->GetParam()->SetZoom(c.zoom);
        cache->ComputeRect(doc.GetLayer(0), 0);
        EXPECT_EQ(cache->GetLevel(), c.level) << c.zoom;
        EXPECT_EQ(cache->GetScale(), c.scale) << c.zoom;
    }
    // Zoom 1: the view shows {800, 600, 400, 300}; the rectangle adds 128 on the far sides.
    view->GetParam()->SetZoom(1.0);
    // The rectangle is in the layer's own pixels, so the offset is subtracted: x is 800 + 128 =
    // 928 and y is 600 - 256 = 344, while the size grows to 528 x 428.
    doc.GetLayer(0)->SetOffset(-128, 256);
    EXPECT_EQ(cache->ComputeRect(doc.GetLayer(0), 1), TRect(928, 344, 528, 428));
    int ox = 0, oy = 0;
    cache->GetOffsets(ox, oy);
    EXPECT_EQ(ox, -128);
    EXPECT_EQ(oy, 256);
    view->GetParam()->SetZoom(0.3);
    const TRect r = view->GetVisibleDocumentRect();
    const TRect c = cache->ComputeRect(doc.GetLayer(0), 1);
    // Offset and margin are applied in document pixels before scaling, so at level 1 the margin of
    // 128 comes to 64 and the offsets halve to -64 and 128.
    EXPECT_EQ(c, TRect(int((r.x + 128) * 0.5), int((r.y - 256) * 0.5), int((r.w + 128) * 0.5),
                       int((r.h + 128) * 0.5)));
    cache->GetOffsets(ox, oy);
    EXPECT_EQ(ox, -64);
    EXPECT_EQ(oy, 128);
    EXPECT_NE(cache->GetSelectionLevelMask(), nullptr);
}

TEST_F(LayerCacheTest, CopiesByKindAndEditTargetOverTheVisibleAreaOnly) {
    int index = 0;
    CMangaLayer* one = doc.Add1bppLayer(&index, false, false);
    ASSERT_NE(one, nullptr);
    const int oneIndex = index;
    CMangaLayer* base = doc.GetLayer(0);
    base->GetImage32().FillRect(0, 0, 2000, 1500, 0xFF112233u);
    base->UpdateCache(0, 0, 2000, 1500, false);
    one->GetImage1().FillRect(0, 0, 2000, 1500, 1);
    one->UpdateCache(0, 0, 2000, 1500, false);
    for (double zoom : {1.0, 0.3}) {
        view->GetParam()->SetZoom(zoom);
        // 99 and -1 name no layer but still take a slot, which keeps entry numbers equal to
        // positions in the list. No Drop comes between the two zooms, so the second update must
        // also clear the first one's one-bit copy.
        cache->Update({0, oneIndex, 99, -1}, 32);
        ASSERT_TRUE(cache->IsActive());
        ASSERT_EQ(cache->GetCount(), 4);
        const TViewLayerCacheEntry* e = cache->GetEntry(0);
        ASSERT_NE(e->image32, nullptr);
        EXPECT_EQ(e->image64, nullptr);
        EXPECT_EQ(e->mask, nullptr);
        // Only the tiles around the visible area are copied.
        EXPECT_GT(e->image32->CountContentTiles(), 0);
        // The filled layer covers 16 x 12 = 192 tiles.
        EXPECT_LT(e->image32->CountContentTiles(), base->GetImage32().CountContentTiles());
        const TViewLayerCacheEntry* b = cache->GetEntry(1);
        if (zoom == 1.0) {
            EXPECT_NE(b->image1, nullptr);
            EXPECT_EQ(b->image8, nullptr);
        } else {
            EXPECT_EQ(b->image1, nullptr);
            EXPECT_NE(b->image8, nullptr);
        }
        for (int k : {2, 3}) {
            const TViewLayerCacheEntry* empty = cache->GetEntry(k);
            EXPECT_EQ(empty->image32, nullptr);
            EXPECT_EQ(empty->image1, nullptr);
            EXPECT_EQ(empty->image8, nullptr);
        }
    }
    // These read the entries left by the loop's last update. Lookup by layer gives -1 when it is
    // not listed; lookup by entry returns the listed number even if no such layer exists.
    EXPECT_EQ(cache->FindEntry(oneIndex), 1);
    EXPECT_EQ(cache->FindEntry(7), -1);
    EXPECT_EQ(cache->GetLayerIndex(2), 99);
    EXPECT_EQ(cache->GetLayerIndex(4), -1);
    EXPECT_EQ(cache->GetLayerIndex(-1), -1);

    // A mask that is edited gets a mask copy and no pixel copy.
    ASSERT_NE(base->AddMask(2000, 1500, 1), nullptr);
    // The edit target is read when the entries are built, so it has to change before the update.
    base->SetEditTarget(1);
    ASSERT_TRUE(base->IsMaskActive());
    cache->Update({0}, 32);
    EXPECT_NE(cache->GetEntry(0)->mask, nullptr);
    EXPECT_EQ(cache->GetEntry(0)->image32, nullptr);
    cache->Drop();
    EXPECT_FALSE(cache->IsActive());
    EXPECT_EQ(cache->GetCount(), 0);
}

TEST_F(LayerCacheTest, EmptyDocumentGivesOneEmptyEntry) {
    CMangaEngine empty;
    ASSERT_TRUE(empty.Reset(50, 50));
    CMangaView v(&empty);
    v.GetLayerCache()->UpdateActiveLayer(32);
    ASSERT_EQ(v.GetLayerCache()->GetCount(), 1);
    // With no layer to copy, the cache is active all the same, so being active does not promise an
    // image.
    EXPECT_EQ(v.GetLayerCache()->GetLayerIndex(0), -1);
    EXPECT_TRUE(v.GetLayerCache()->IsActive());
}

TEST_F(LayerCacheTest, RendererDrawsTheCopiesWhileActive) {
    CMangaLayer* base = doc.GetLayer(0);
    base->GetImage32().FillRect(0, 0, 2000, 1500, 0xFF0000FFu);
    base->UpdateCache(0, 0, 2000, 1500, false);
    view->GetParam()->SetZoom(1.0);
    // The scroll must precede the update: only the visible area is copied, and the centred view
    // starts at 800, 600, far from the tile drawn below.
    view->GetParam()->SetScroll(1000 - 64, 750 - 64);  // the view shows the document's origin
    cache->UpdateActiveLayer(32);
    TViewLayerCacheEntry* e = cache->GetEntry(0);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->image32, nullptr);
    // The filter preview changes the copy, not the layer.
    e->image32->FillRect(0, 0, 64, 64, 0xFFFF0000u);
    CImage32 tile;
    tile.Resize(128, 128);
    view->GetRenderer()->RenderTile(&tile, TRect(0, 0, 128, 128), 0, 1.0, -1);
    // Pixel 10, 10 lies inside the 64 x 64 square painted on the copy, and 100, 100 lies outside
    // it but in the same tile, so it shows the colour copied from the layer.
    EXPECT_EQ(tile.RowPtr(10)[10], 0xFFFF0000u);
    EXPECT_EQ(tile.RowPtr(100)[100], 0xFF0000FFu);
    EXPECT_EQ(base->GetImage32().GetPixel(10, 10), 0xFF0000FFu);
    // The entry pointer taken above must not be used after this; the same render call now reads
    // the layer itself.
    cache->Drop();
    view->GetRenderer()->RenderTile(&tile, TRect(0, 0, 128, 128), 0, 1.0, -1);
    EXPECT_EQ(tile.RowPtr(10)[10], 0xFF0000FFu);
}

}  // namespace view_layer_cache_test
}  // namespace neet
