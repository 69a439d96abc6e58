// The preview cache's lazy entries: a reveal copies only the tiles an area meets and hands just
// those to the preview's fill (or, for work on single pixels, to the work of each tile as it is
// copied), a moved view adds the new part only, a new level starts over, repeated steps keep the
// copies' tiles, a planned reveal leaves each tile to the view cell that draws it, and bad areas
// or entries change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "canvas/view/view.h"
#include "canvas/view/view_layer_cache.h"
#include "canvas/view/view_param.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace view_layer_cache_reveal_test {

// Tile work that inverts the colours of the tile in the copy and records the tile.
TViewTileWork InvertingWork(CImageTile<CImage32, 128>* copy, std::mutex& lock,
                            std::vector<TRect>& worked) {
    return [copy, &lock, &worked](int, const TRect& tile) {
        for (int y = tile.y; y < tile.y + tile.h; ++y)
            for (int x = tile.x; x < tile.x + tile.w; ++x)
                copy->SetPixel(x, y, copy->GetPixel(x, y) ^ 0x00FFFFFFu);
        std::lock_guard<std::mutex> hold(lock);
        worked.push_back(tile);
    };
}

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

// Work that reads each pixel alone runs tile by tile as the tiles are copied: once per revealed
// tile of every entry, on a copy that already holds the layer's pixels, its writes kept; an entry
// without work keeps its copies as they are, and a new level starts over with the same work.
TEST_F(LayerCacheRevealTest, TileWorkRunsOnceOnEachCopiedTileOfEveryEntry) {
    ASSERT_TRUE(doc.AddLayer(nullptr, false, false));
    CImageTile<CImage32, 128>& second = doc.GetLayer(1)->GetImage32();
    second.FillRect(0, 0, 2000, 1500, 0xFF405060u);
    second.FillRect(0, 0, 2000, 700, 0x80A0B0C0u);
    doc.GetLayer(1)->OnUpdate();
    struct TCall {
        int entry;
        int part;
        TRect tile;
        bool operator<(const TCall& o) const {
            return std::tie(entry, part, tile.y, tile.x, tile.w, tile.h) <
                   std::tie(o.entry, o.part, o.tile.y, o.tile.x, o.tile.w, o.tile.h);
        }
    };
    std::mutex lock;
    std::vector<TCall> calls;
    std::vector<int> asked;
    bool copiedFirst = true;
    const auto begin = [&](bool workOnSecond) {
        cache->BeginLazyTiles({0, 1}, [&, workOnSecond](CMangaViewLayerCache& c, int entry) {
            asked.push_back(entry);
            if (entry == 1 && !workOnSecond) return TViewTileWork();
            CImageTile<CImage32, 128>* copy = c.GetEntry(entry)->image32.get();
            const CImageTile<CImage32, 128>* layer =
                doc.GetLayer(c.GetLayerIndex(entry))->GetMipLevel32(c.GetLevel());
            return TViewTileWork([&, entry, copy, layer](int part, const TRect& tile) {
                bool same = true;
                for (int y = tile.y; y < tile.y + tile.h; ++y)
                    for (int x = tile.x; x < tile.x + tile.w; ++x) {
                        same &= copy->GetPixel(x, y) == layer->GetPixel(x, y);
                        // A mark of this work, kept in the copy.
                        copy->SetPixel(x, y, copy->GetPixel(x, y) ^ 0x00FFFFFFu);
                    }
                std::lock_guard<std::mutex> hold(lock);
                copiedFirst &= same;
                calls.push_back(TCall{entry, part, tile});
            });
        });
    };
    const auto expectCalls = [&](const std::vector<int>& entries, const TRect& cells, int w,
                                 int h) {
        std::vector<TCall> want;
        for (int entry : entries)
            for (int y = cells.y; y < cells.y + cells.h; y += 128)
                for (int x = cells.x; x < cells.x + cells.w; x += 128)
                    want.push_back(
                        TCall{entry, 0, TRect(x, y, std::min(128, w - x), std::min(128, h - y))});
        std::sort(calls.begin(), calls.end());
        ASSERT_EQ(calls.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(calls[i].entry, want[i].entry);
            EXPECT_EQ(calls[i].part, want[i].part);
            EXPECT_EQ(calls[i].tile, want[i].tile);
        }
        calls.clear();
    };

    view->GetParam()->SetZoom(1.0);
    begin(true);
    cache->Reveal(TRect(800, 600, 400, 300));
    EXPECT_EQ(asked, (std::vector<int>{0, 1}));
    expectCalls({0, 1}, TRect(768, 512, 512, 512), 2000, 1500);
    EXPECT_TRUE(copiedFirst);
    // The work's marks stay; tiles no area met stay unmade.
    for (int entry : {0, 1}) {
        const CImageTile<CImage32, 128>& layer = doc.GetLayer(entry)->GetImage32();
        EXPECT_EQ(cache->GetEntry(entry)->image32->GetPixel(900, 650),
                  layer.GetPixel(900, 650) ^ 0x00FFFFFFu);
        EXPECT_FALSE(cache->GetEntry(entry)->image32->IsTileAllocated(0, 0));
    }
    // The same area again asks for nothing; moved a tile right, only the new column.
    asked.clear();
    cache->Reveal(TRect(800, 600, 400, 300));
    EXPECT_TRUE(asked.empty());
    cache->Reveal(TRect(928, 600, 400, 300));
    expectCalls({0, 1}, TRect(1280, 512, 128, 512), 2000, 1500);

    // A second layer without work: its tiles are copied as the layer has them.
    asked.clear();
    begin(false);
    cache->Reveal(TRect(800, 600, 400, 300));
    EXPECT_EQ(asked, (std::vector<int>{0, 1}));
    expectCalls({0}, TRect(768, 512, 512, 512), 2000, 1500);
    EXPECT_EQ(cache->GetEntry(1)->image32->GetPixel(900, 650),
              doc.GetLayer(1)->GetImage32().GetPixel(900, 650));

    // Zoom 0.25: level 2 (500 x 375, rows rounded up to 376), every tile cut at the edges.
    begin(true);
    view->GetParam()->SetZoom(0.25);
    cache->Reveal(TRect(0, 0, 500, 376));
    EXPECT_EQ(cache->GetLevel(), 2);
    expectCalls({0, 1}, TRect(0, 0, 500, 376), 500, 376);
    EXPECT_TRUE(copiedFirst);
    // Dropped: the work is gone with the entries.
    cache->Drop();
    cache->Reveal(TRect(0, 0, 500, 376));
    EXPECT_TRUE(calls.empty());
}

// A mapped copy writes each whole revealed 32-bit tile from the layer's own in place of the
// plain copy and the work; a tile it declines is copied and worked on as without it.
TEST_F(LayerCacheRevealTest, AMappedCopyStandsForCopyAndWorkOnTheTilesItTakes) {
    std::mutex lock;
    std::vector<TRect> mapped, worked;
    view->GetParam()->SetZoom(1.0);
    cache->BeginLazyTiles({0}, [&](CMangaViewLayerCache& c, int) {
        TViewTileJobs jobs(InvertingWork(c.GetEntry(0)->image32.get(), lock, worked));
        jobs.copy32 = [&](const TRect& tile, const uint32_t* from, uint32_t* to) {
            // The first column of the area is left to the copy and the work.
            if (tile.x == 768) return false;
            for (int i = 0; i < 128 * 128; ++i) to[i] = from[i] ^ 0xFFu;
            std::lock_guard<std::mutex> hold(lock);
            mapped.push_back(tile);
            return true;
        };
        return jobs;
    });
    cache->Reveal(TRect(800, 600, 400, 300));
    // Columns 6..9, rows 4..7: the first column worked, the other three mapped.
    EXPECT_EQ(worked.size(), 4u);
    EXPECT_EQ(mapped.size(), 12u);
    for (const TRect& tile : worked) EXPECT_EQ(tile.x, 768);
    const CImageTile<CImage32, 128>& layer = doc.GetLayer(0)->GetImage32();
    const CImageTile<CImage32, 128>& copy = *cache->GetEntry(0)->image32;
    for (int y : {512, 650, 1023})
        for (int x : {768, 895, 896, 1279}) {
            const uint32_t flip = x < 896 ? 0x00FFFFFFu : 0xFFu;
            EXPECT_EQ(copy.GetPixel(x, y), layer.GetPixel(x, y) ^ flip) << x << " " << y;
        }
}

// A planned reveal has the tiles and marks them shown but moves none: each view cell moves the
// tiles it draws (a layer placed off the grid lands its tiles in two cells, and the first cell
// that asks moves them), and Settle moves whatever no cell took. Starting over drops the plan.
TEST_F(LayerCacheRevealTest, APlannedRevealMovesACellsTilesWhenItAsksAndTheRestOnSettle) {
    std::mutex lock;
    std::vector<TRect> worked;
    doc.GetLayer(0)->SetOffset(64, 0);
    view->GetParam()->SetZoom(1.0);
    const auto begin = [&] {
        cache->BeginLazyTiles({0}, [&](CMangaViewLayerCache& c, int) {
            return TViewTileJobs(InvertingWork(c.GetEntry(0)->image32.get(), lock, worked));
        });
    };
    const auto sorted = [&] {
        std::vector<TRect> out = worked;
        std::sort(out.begin(), out.end(), [](const TRect& a, const TRect& b) {
            return std::tie(a.y, a.x) < std::tie(b.y, b.x);
        });
        worked.clear();
        return out;
    };
    begin();
    // The area meets layer columns 5..8 and rows 4..7 (the layer 64 pixels right).
    cache->RevealLater(TRect(800, 600, 400, 300));
    EXPECT_TRUE(cache->HasPlanned());
    EXPECT_TRUE(worked.empty());
    EXPECT_TRUE(cache->AnyShown(0, 0, TRect(640, 512, 512, 512), TRect()));
    // View cell column 7 (896..1023) shows the right half of layer column 6 and the left half
    // of column 7.
    cache->RevealCell(TRect(896, 640, 128, 128));
    EXPECT_EQ(sorted(), (std::vector<TRect>{TRect(768, 640, 128, 128), TRect(896, 640, 128, 128)}));
    // Its neighbour shares column 7, already moved; a cell that draws no planned tile moves none.
    cache->RevealCell(TRect(1024, 640, 128, 128));
    EXPECT_EQ(sorted(), std::vector<TRect>{TRect(1024, 640, 128, 128)});
    cache->RevealCell(TRect(0, 0, 128, 128));
    EXPECT_TRUE(worked.empty());
    const CImageTile<CImage32, 128>& layer = doc.GetLayer(0)->GetImage32();
    EXPECT_EQ(cache->GetEntry(0)->image32->GetPixel(900, 700),
              layer.GetPixel(900, 700) ^ 0x00FFFFFFu);
    // The other 13 of the 16 tiles go on Settle, once each.
    cache->Settle();
    EXPECT_FALSE(cache->HasPlanned());
    const std::vector<TRect> rest = sorted();
    EXPECT_EQ(rest.size(), 13u);
    for (const TRect& tile : rest) EXPECT_EQ(std::count(rest.begin(), rest.end(), tile), 1);
    EXPECT_EQ(cache->GetEntry(0)->image32->GetPixel(650, 1000),
              layer.GetPixel(650, 1000) ^ 0x00FFFFFFu);
    cache->Settle();
    EXPECT_TRUE(worked.empty());

    // Started over before its tiles moved: none moves, none is shown.
    cache->RevealLater(TRect(1300, 600, 100, 100));
    EXPECT_TRUE(cache->HasPlanned());
    begin();
    EXPECT_FALSE(cache->HasPlanned());
    cache->Settle();
    EXPECT_TRUE(worked.empty());
    EXPECT_FALSE(cache->AnyShown(0, 0, TRect(2000, 1500), TRect()));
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
