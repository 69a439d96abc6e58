// The preview cache's lazy entries: a reveal copies only the tiles an area meets and hands just
// those to the preview's fill, a moved view adds the new part only, a new level starts over,
// repeated steps keep the copies' tiles, and bad areas or entries change nothing.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "canvas/view/view.h"
#include "canvas/view/view_layer_cache.h"
#include "canvas/view/view_param.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace view_layer_cache_reveal_test {

class LayerCacheRevealTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(doc.Initialize(2000, 1500, kLayer32bpp));
        CImageTile<CImage32, 128>& image = doc.GetLayer(0)->GetImage32();
        for (int y = 0; y < 1500; y += 50) image.FillRect(0, y, 2000, 25, 0xFF102030u + y);
        doc.GetLayer(0)->OnUpdate();
        view.reset(new CMangaView(&doc));
        ASSERT_TRUE(view->SetSize(400, 300));
        cache = view->GetLayerCache();
    }

    // A lazy cache of layer 0 whose fill records what it is handed.
    void BeginRecording() {
        fills.clear();
        cache->BeginLazy({0}, [this](CMangaViewLayerCache&, int entry, const TViewRevealed& r) {
            EXPECT_EQ(entry, 0);
            fills.push_back(r.pixels);
        });
    }

    CMangaEngine doc;
    std::unique_ptr<CMangaView> view;
    CMangaViewLayerCache* cache = nullptr;
    std::vector<std::vector<TRect>> fills;
};

TEST_F(LayerCacheRevealTest, AreasRevealOnlyTheirMissingTiles) {
    // Each step reveals an area after the ones before; the tile rectangles it hands on.
    const struct {
        TRect area;
        std::vector<TRect> handed;
    } steps[] = {
        // The view's area at zoom 1: columns 6..9, rows 4..7.
        {TRect(800, 600, 400, 300), {TRect(768, 512, 512, 512)}},
        // The same area again: nothing.
        {TRect(800, 600, 400, 300), {}},
        // Moved right and down by a tile: an L of a column strip and the row below.
        {TRect(928, 728, 400, 300), {TRect(1280, 640, 128, 384), TRect(896, 1024, 512, 128)}},
        // Past the far edges: clipped to the image.
        {TRect(1900, 1400, 400, 300), {TRect(1792, 1280, 208, 220)}},
    };
    view->GetParam()->SetZoom(1.0);
    BeginRecording();
    for (const auto& s : steps) {
        fills.clear();
        cache->Reveal(s.area);
        if (s.handed.empty()) {
            EXPECT_TRUE(fills.empty());
            continue;
        }
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0], s.handed);
    }
    // What was revealed is the layer's own pixels (the fill here filters nothing).
    const TViewLayerCacheEntry* e = cache->GetEntry(0);
    ASSERT_TRUE(e && e->image32);
    EXPECT_EQ(e->image32->GetPixel(800, 600), doc.GetLayer(0)->GetImage32().GetPixel(800, 600));
    EXPECT_FALSE(e->image32->IsTileAllocated(0, 0));
}

// A reveal hands exactly the tiles the renderer reads for the area: the layer sits at its offset
// scaled and floored, and no ring of tiles around is filtered for nothing.
TEST_F(LayerCacheRevealTest, RevealsExactlyTheTilesTheAreaDraws) {
    const struct {
        double zoom;
        int offsetX;
        TRect area;
        std::vector<TRect> handed;
    } cases[] = {
        // Tile-aligned at zoom 1: its own 4 x 4 tiles, none of their neighbours.
        {1.0, 0, TRect(768, 512, 512, 512), {TRect(768, 512, 512, 512)}},
        // One pixel either side reaches the next tile.
        {1.0, 0, TRect(767, 512, 514, 512), {TRect(640, 512, 768, 512)}},
        // Level 1 (1000 x 750) with the layer 3 pixels left: 1.5 level pixels, placed at -2,
        // so level x 126..127 reads the layer's 128..129, in the second column only.
        {0.5, -3, TRect(126, 0, 2, 2), {TRect(128, 0, 128, 128)}},
        {0.5, -3, TRect(125, 0, 2, 2), {TRect(0, 0, 256, 128)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << " " << c.offsetX << " " << c.area.x);
        doc.GetLayer(0)->SetOffset(c.offsetX, 0);
        view->GetParam()->SetZoom(c.zoom);
        BeginRecording();
        cache->Reveal(c.area);
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0], c.handed);
        cache->Drop();
    }
}

TEST_F(LayerCacheRevealTest, VisibleAreaAndANewLevelStartOver) {
    view->GetParam()->SetZoom(1.0);
    view->CenterOn(1000, 750);
    EXPECT_EQ(cache->VisibleLevelArea(), TRect(800, 600, 400, 300));
    BeginRecording();
    cache->Reveal(cache->VisibleLevelArea());
    ASSERT_EQ(fills.size(), 1u);
    // Zoom 0.25 draws level 2: the entry starts over at that level's size.
    view->GetParam()->SetZoom(0.25);
    fills.clear();
    cache->Reveal(cache->VisibleLevelArea());
    EXPECT_EQ(cache->GetLevel(), 2);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(cache->GetEntry(0)->image32->width, 500);
    // Level sizes round up: 1500 rows make 376.
    EXPECT_EQ(fills[0], std::vector<TRect>{TRect(0, 0, 500, 376)});
}

TEST_F(LayerCacheRevealTest, RepeatedStepsKeepTheCopiesTiles) {
    view->GetParam()->SetZoom(1.0);
    BeginRecording();
    cache->Reveal(TRect(800, 600, 400, 300));
    const CImage32* tile = cache->GetEntry(0)->image32->tiles[6 + 4 * 16];
    ASSERT_NE(tile, nullptr);
    BeginRecording();
    EXPECT_EQ(cache->GetEntry(0)->image32->tiles[6 + 4 * 16], tile);
    EXPECT_FALSE(cache->AnyShown(0, 0, TRect(2000, 1500), TRect()));
    cache->Reveal(TRect(800, 600, 400, 300));
    EXPECT_EQ(fills.size(), 1u);
    EXPECT_EQ(cache->GetEntry(0)->image32->tiles[6 + 4 * 16], tile);
    // An eager update takes fresh images.
    cache->Update({0}, 32);
    EXPECT_TRUE(cache->AnyShown(0, 0, TRect(2000, 1500), TRect()));
}

TEST_F(LayerCacheRevealTest, BadAreasAndEntriesChangeNothing) {
    view->GetParam()->SetZoom(1.0);
    cache->BeginLazy({0, 7, -1}, nullptr);
    ASSERT_EQ(cache->GetCount(), 3);
    for (const TRect& area : {TRect(), TRect(10, 10, -5, 20), TRect(-5000, -5000, 100, 100),
                              TRect(5000, 5000, 10, 10)}) {
        cache->Reveal(area);
        EXPECT_FALSE(cache->AnyShown(0, 0, TRect(2000, 1500), TRect()));
    }
    // A huge area is clipped to the image; the absent layers' entries stay empty.
    cache->Reveal(TRect(INT_MIN / 2, INT_MIN / 2, INT_MAX, INT_MAX));
    EXPECT_TRUE(cache->AnyShown(0, 0, TRect(2000, 1500), TRect()));
    EXPECT_FALSE(cache->GetEntry(1)->image32);
    EXPECT_FALSE(cache->AnyShown(1, 0, TRect(2000, 1500), TRect()));
    cache->MarkShown(9, 0, TRect(10, 10));
    cache->MarkShown(0, 5, TRect(10, 10));
    EXPECT_FALSE(cache->AnyShown(9, 0, TRect(10, 10), TRect()));
    EXPECT_FALSE(cache->AnyShown(0, -1, TRect(10, 10), TRect()));
    // Reveal without an active cache does nothing.
    cache->Drop();
    cache->Reveal(TRect(800, 600, 400, 300));
    EXPECT_EQ(cache->GetCount(), 0);
}

}  // namespace view_layer_cache_reveal_test
}  // namespace neet
