// The view tile cache: capacity, lookup, least-recently-used eviction, fine-grained
// invalidation, partial re-rendering of a dirty part or of the part an update's area needs, and
// refused input.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "base/system/alloc_fault.h"
#include "canvas/view/view.h"
#include "canvas/view/view_renderer.h"
#include "canvas/view/view_tile_cache.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace view_tile_cache_test {

class TileCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(doc.Initialize(1100, 900, kLayer32bpp));
        doc.checkerBG = false;
        layer = doc.GetLayer(0);
        ASSERT_NE(layer, nullptr);
        Paint(0, 0, 1100, 900, 0xFF204060u);
        view.reset(new CMangaView(&doc));
        cache = view->GetTileCache();
        renderer = view->GetRenderer();
    }
    // Paints a rectangle of the layer and refreshes its levels there.
    void Paint(int x, int y, int w, int h, uint32_t colour) {
        layer->GetImage32().FillRect(x, y, w, h, colour);
        layer->UpdateCache(x, y, w, h, false);
    }
    uint32_t At(const CImage32* image, int x, int y) { return image->RowPtr(y)[x]; }

    CMangaEngine doc;
    CMangaLayer* layer = nullptr;
    std::unique_ptr<CMangaView> view;
    CMangaViewTileCache* cache = nullptr;
    CMangaViewRenderer* renderer = nullptr;
};

TEST(ViewTileCache, CapacityFollowsTheViewSize) {
    CMangaViewTileCache cache(nullptr);
    EXPECT_EQ(cache.GetSlotCount(), 64);
    const struct {
        int w, h, slots;
    } cases[] = {{1920, 1080, 2304}, {128, 128, 64}, {127, 127, 16},
                 {1, 1, 16},         {0, -5, 16},    {256, 1, 48}};
    for (const auto& c : cases) {
        ASSERT_TRUE(cache.Resize(c.w, c.h));
        EXPECT_EQ(cache.GetSlotCount(), c.slots) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(cache.GetCapacityMegabytes(), c.slots / 16.0);
        EXPECT_EQ(cache.GetUsedMegabytes(), 0.0);
    }
    // An absurd view is cached as the largest view; nothing is allocated but the slot table.
    ASSERT_TRUE(cache.Resize(INT_MAX, INT_MAX));
    EXPECT_EQ(cache.GetSlotCount(), 129 * 129 * 16);
    EXPECT_EQ(cache.CountOccupied(), 0);
}

TEST_F(TileCacheTest, MissRendersThenHitIsClean) {
    bool fromCache = true;
    CImage32* tile = cache->GetOrRender(renderer, 128, 256, 0, 1.0, fromCache);
    ASSERT_NE(tile, nullptr);
    EXPECT_FALSE(fromCache);
    EXPECT_EQ(At(tile, 5, 5), 0xFF204060u);
    EXPECT_EQ(cache->GetOrRender(renderer, 128, 256, 0, 1.0, fromCache), tile);
    EXPECT_TRUE(fromCache);
    EXPECT_EQ(cache->Acquire(128, 256, 1.0), -1);
    EXPECT_EQ(cache->Find(128, 256, 1.0), tile);
    EXPECT_EQ(cache->Find(128, 256, 0.5), nullptr);
    EXPECT_EQ(cache->Find(0, 0, 1.0), nullptr);
    EXPECT_DOUBLE_EQ(cache->GetUsedMegabytes(), 1.0 / 16);
}

TEST_F(TileCacheTest, PartialInvalidationRendersOnlyTheAlignedDirtyPart) {
    // Scale 0.25: one tile covers the document square of 512 at (0, 0).
    const int slot = cache->Acquire(0, 0, 0.25);
    ASSERT_GE(slot, 0);
    cache->RenderSlot(renderer, slot, 0, 0, 2, 0.25, -1);
    EXPECT_EQ(cache->Acquire(0, 0, 0.25), -1);
    // Pixels change in and around the rectangle; only the rectangle is invalidated.
    Paint(96, 96, 24, 24, 0xFFFF0000u);
    cache->Invalidate(TRect(100, 100, 10, 10), 0.25);
    const TViewTileSlot* s = cache->GetSlot(slot);
    EXPECT_EQ(s->dirty, TRect(100, 100, 10, 10));
    EXPECT_EQ(cache->CountDirty(), 1);
    EXPECT_EQ(cache->Acquire(0, 0, 0.25), slot);
    cache->RenderSlot(renderer, slot, 0, 0, 2, 0.25, -1);
    EXPECT_TRUE(s->dirty.IsEmpty());
    // {100, 100, 10, 10} aligned to 4 is {100, 100, 12, 12}: tile pixels 25..27.
    const CImage32* tile = s->image.get();
    for (int y = 23; y <= 29; ++y)
        for (int x = 23; x <= 29; ++x) {
            const bool redrawn = x >= 25 && x <= 27 && y >= 25 && y <= 27;
            EXPECT_EQ(At(tile, x, y), redrawn ? 0xFFFF0000u : 0xFF204060u) << x << "," << y;
        }
}

TEST_F(TileCacheTest, WholeSquaresAreDroppedAndOtherScalesToo) {
    bool fromCache = false;
    cache->GetOrRender(renderer, 0, 0, 0, 1.0, fromCache);
    cache->GetOrRender(renderer, 128, 0, 0, 1.0, fromCache);
    cache->GetOrRender(renderer, 0, 0, 1, 0.5, fromCache);
    EXPECT_EQ(cache->CountOccupied(), 3);
    // Exactly the whole square at scale 1: freed, not dirty.
    cache->Invalidate(TRect(0, 0, 128, 128), 1.0);
    EXPECT_EQ(cache->Find(0, 0, 1.0), nullptr);
    // The scale-0.5 tile over the same place went too.
    EXPECT_EQ(cache->Find(0, 0, 0.5), nullptr);
    EXPECT_NE(cache->Find(128, 0, 1.0), nullptr);
    EXPECT_GE(cache->Acquire(0, 0, 1.0), 0);
    // One pixel short of a whole square only marks it.
    cache->Invalidate(TRect(128, 0, 127, 128), 1.0);
    EXPECT_NE(cache->Find(128, 0, 1.0), nullptr);
    EXPECT_EQ(cache->CountDirty(), 1);
    // A small change at scale 1 drops a scale-0.5 tile of the square it falls in.
    cache->GetOrRender(renderer, 256, 256, 1, 0.5, fromCache);
    cache->GetOrRender(renderer, 0, 256, 1, 0.5, fromCache);
    cache->Invalidate(TRect(300, 300, 2, 2), 1.0);
    EXPECT_EQ(cache->Find(256, 256, 0.5), nullptr);
    // The square of 256 beside it does not meet the changed square and stays.
    EXPECT_NE(cache->Find(0, 256, 0.5), nullptr);
    cache->Invalidate(TRect(200, 300, 2, 2), 1.0);
    EXPECT_EQ(cache->CountAtScale(0.5), 0);
}

TEST_F(TileCacheTest, FindReturnsDirtyTilesAndGetOrRenderRendersThemWhole) {
    bool fromCache = false;
    CImage32* tile = cache->GetOrRender(renderer, 0, 0, 0, 1.0, fromCache);
    Paint(0, 0, 128, 128, 0xFF00FF00u);
    cache->Invalidate(TRect(10, 10, 5, 5), 1.0);
    EXPECT_TRUE(cache->HasDirty());
    EXPECT_EQ(cache->Find(0, 0, 1.0), tile);
    EXPECT_EQ(At(tile, 50, 50), 0xFF204060u);
    EXPECT_EQ(cache->GetOrRender(renderer, 0, 0, 0, 1.0, fromCache), tile);
    EXPECT_FALSE(fromCache);
    EXPECT_EQ(At(tile, 50, 50), 0xFF00FF00u);
    EXPECT_FALSE(cache->HasDirty());
    cache->MarkAllDirty();
    EXPECT_EQ(cache->GetSlot(0)->dirty, TRect(0, 0, 128, 128));
    EXPECT_EQ(cache->CountDirty(), 1);
}

TEST_F(TileCacheTest, EvictionIsLeastRecentlyUsed) {
    ASSERT_EQ(cache->GetSlotCount(), 64);
    bool fromCache = false;
    for (int i = 0; i < 64; ++i)
        cache->GetOrRender(renderer, (i % 8) * 128, (i / 8) * 128, 0, 1.0, fromCache);
    EXPECT_EQ(cache->CountOccupied(), 64);
    // The first tile is used again, so the second is now the oldest.
    ASSERT_NE(cache->Find(0, 0, 1.0), nullptr);
    const int slot = cache->Acquire(0, 1024, 1.0);
    ASSERT_GE(slot, 0);
    EXPECT_NE(cache->Find(0, 0, 1.0), nullptr);
    EXPECT_EQ(cache->Find(128, 0, 1.0), nullptr);
    EXPECT_EQ(cache->CountOccupied(), 64);
    EXPECT_EQ(cache->GetSlot(slot)->rect, TRect(0, 1024, 128, 128));
}

TEST_F(TileCacheTest, FreedSlotsAreRefilledAndTilesPastThemStaySeen) {
    bool fromCache = false;
    for (int i = 0; i < 3; ++i) cache->GetOrRender(renderer, i * 128, 0, 0, 1.0, fromCache);
    // The middle one goes; the last one is still found, marked and counted.
    cache->Invalidate(TRect(128, 0, 128, 128), 1.0);
    EXPECT_EQ(cache->CountOccupied(), 2);
    cache->Invalidate(TRect(260, 4, 2, 2), 1.0);
    EXPECT_NE(cache->Find(256, 0, 1.0), nullptr);
    EXPECT_EQ(cache->CountDirty(), 1);
    // A new tile takes the hole, not a slot past the last one.
    EXPECT_EQ(cache->Acquire(0, 128, 1.0), 1);
    EXPECT_EQ(cache->CountOccupied(), 3);
    cache->MarkAllDirty();
    EXPECT_EQ(cache->CountDirty(), 3);
    EXPECT_DOUBLE_EQ(cache->GetUsedMegabytes(), 3.0 / 16);
    // After a clear nothing is found and the first slot is used again.
    cache->Clear();
    EXPECT_EQ(cache->CountOccupied(), 0);
    EXPECT_EQ(cache->Find(256, 0, 1.0), nullptr);
    EXPECT_EQ(cache->Acquire(256, 0, 1.0), 0);
    cache->Invalidate(TRect(260, 4, 2, 2), 1.0);
    EXPECT_EQ(cache->CountDirty(), 1);
}

TEST_F(TileCacheTest, RefusedInputChangesNothing) {
    bool fromCache = false;
    cache->GetOrRender(renderer, 0, 0, 0, 1.0, fromCache);
    const double badScales[] = {0.0, -1.0, 2.0, 1e-300};
    for (double s : badScales) {
        EXPECT_EQ(cache->Acquire(0, 0, s), -1);
        EXPECT_EQ(cache->Find(0, 0, s), nullptr);
        EXPECT_EQ(cache->GetOrRender(renderer, 0, 0, 0, s, fromCache), nullptr);
        cache->Invalidate(TRect(0, 0, 10, 10), s);
    }
    cache->RenderSlot(renderer, -1, 0, 0, 0, 1.0, -1);
    cache->RenderSlot(renderer, 1 << 20, 0, 0, 0, 1.0, -1);
    cache->Invalidate(TRect(5, 5, 0, 10), 1.0);
    cache->Invalidate(TRect(5, 5, -10, 10), 1.0);
    EXPECT_EQ(cache->CountOccupied(), 1);
    EXPECT_EQ(cache->CountDirty(), 0);
    // A rectangle reaching past the int range drops what it covers and nothing overflows.
    cache->Invalidate(TRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX), 1.0);
    cache->Invalidate(TRect(-5, -5, INT_MAX, INT_MAX), 1.0);
    EXPECT_EQ(cache->CountOccupied(), 0);
}

// Counts the pixels of a document rectangle (inside the tile at x, y) that differ from a tile
// rendered whole.
int CountDifferent(const CImage32& tile, const CImage32& whole, const TRect& local) {
    int n = 0;
    for (int y = local.y; y < local.Bottom(); ++y) {
        const uint32_t* a = tile.RowPtr(y);
        const uint32_t* b = whole.RowPtr(y);
        for (int x = local.x; x < local.Right(); ++x) n += a[x] != b[x] ? 1 : 0;
    }
    return n;
}

// At scale 1 an update renders only the part of a stale tile inside its area; what is left stays
// dirty (one rectangle when a whole band was taken off a side), and the pixels drawn are those
// of a whole render.
TEST_F(TileCacheTest, RenderWithinAnAreaLeavesTheRestStale) {
    Paint(140, 20, 30, 70, 0xFFFF0000u);
    Paint(200, 60, 40, 40, 0x8000FF00u);
    CMangaView reference(&doc);
    bool fromCache = false;
    const CImage32* whole =
        reference.GetTileCache()->GetOrRender(reference.GetRenderer(), 128, 0, 0, 1.0, fromCache);
    ASSERT_NE(whole, nullptr);
    const int slot = cache->Acquire(128, 0, 1.0);
    ASSERT_GE(slot, 0);
    const TViewTileSlot* s = cache->GetSlot(slot);
    const struct {
        TRect area;   // document pixels
        TRect drawn;  // tile pixels the step renders
        TRect dirty;  // what stays stale after it
    } steps[] = {
        // A few pixels inside: the fresh tile stays stale as a whole.
        {TRect(150, 10, 20, 30), TRect(22, 10, 20, 30), TRect(0, 0, 128, 128)},
        // The top band: the stale part shrinks to the rows under it.
        {TRect(100, 0, 200, 50), TRect(0, 0, 128, 50), TRect(0, 50, 128, 78)},
        // An area off the stale part renders nothing.
        {TRect(0, 0, 10, 10), TRect(), TRect(0, 50, 128, 78)},
        // The left band of what is left, then all the rest.
        {TRect(128, 40, 10, 200), TRect(0, 50, 10, 78), TRect(10, 50, 118, 78)},
        {TRect(0, 0, 1100, 900), TRect(10, 50, 118, 78), TRect()},
    };
    for (const auto& step : steps) {
        cache->RenderSlotWithin(renderer, slot, 128, 0, 0, 1.0, step.area, -1);
        EXPECT_EQ(s->dirty, step.dirty) << step.area.x << "," << step.area.y;
        EXPECT_EQ(CountDifferent(*s->image, *whole, step.drawn), 0) << step.area.x;
    }
    EXPECT_EQ(CountDifferent(*s->image, *whole, TRect(0, 0, 128, 128)), 0);
    EXPECT_EQ(cache->Acquire(128, 0, 1.0), -1);
}

// The part of an edge tile beyond the document goes along with an area that reaches the edge
// (exactly at it, not one pixel short); below scale 1 the whole tile is always rendered.
TEST_F(TileCacheTest, RenderWithinAnAreaAtTheDocumentEdge) {
    // The tile at (1024, 896) holds document columns 1024..1099 and rows 896..899.
    CMangaView reference(&doc);
    bool fromCache = false;
    const CImage32* whole = reference.GetTileCache()->GetOrRender(reference.GetRenderer(), 1024,
                                                                  896, 0, 1.0, fromCache);
    ASSERT_NE(whole, nullptr);
    const struct {
        TRect area;
        TRect drawn;  // tile pixels
        TRect dirty;
    } cases[] = {
        {TRect(1024, 896, 76, 4), TRect(0, 0, 128, 128), TRect()},
        {TRect(1024, 896, 75, 4), TRect(0, 0, 75, 128), TRect(75, 0, 53, 128)},
        {TRect(1024, 896, 76, 3), TRect(0, 0, 128, 3), TRect(0, 3, 128, 125)},
    };
    for (const auto& c : cases) {
        cache->Clear();
        const int slot = cache->Acquire(1024, 896, 1.0);
        ASSERT_GE(slot, 0);
        cache->RenderSlotWithin(renderer, slot, 1024, 896, 0, 1.0, c.area, -1);
        const TViewTileSlot* s = cache->GetSlot(slot);
        EXPECT_EQ(s->dirty, c.dirty) << c.area.w << "x" << c.area.h;
        EXPECT_EQ(CountDifferent(*s->image, *whole, c.drawn), 0) << c.area.w << "x" << c.area.h;
    }
    cache->Clear();
    const int half = cache->Acquire(0, 0, 0.5);
    ASSERT_GE(half, 0);
    cache->RenderSlotWithin(renderer, half, 0, 0, 1, 0.5, TRect(10, 10, 2, 2), -1);
    EXPECT_TRUE(cache->GetSlot(half)->dirty.IsEmpty());
    EXPECT_EQ(cache->Acquire(0, 0, 0.5), -1);
    // Slots that do not exist and a missing renderer are refused.
    cache->RenderSlotWithin(renderer, -1, 0, 0, 0, 1.0, TRect(0, 0, 10, 10), -1);
    cache->RenderSlotWithin(renderer, 1 << 20, 0, 0, 0, 1.0, TRect(0, 0, 10, 10), -1);
    cache->RenderSlotWithin(nullptr, half, 0, 0, 1, 0.5, TRect(0, 0, 10, 10), -1);
}

TEST_F(TileCacheTest, AFailedTileImageLeavesTheSlotFree) {
    bool fromCache = false;
    cache->GetOrRender(renderer, 0, 0, 0, 1.0, fromCache);
    for (int64_t n = 1; n < 200; ++n) {
        cache->Clear();
        ArmAllocationFailure(n);
        CImage32* tile = cache->GetOrRender(renderer, 128, 0, 0, 1.0, fromCache);
        const int slot = cache->Acquire(256, 0, 1.0);
        const bool fired = AllocationFailureFired();
        DisarmAllocationFailure();
        // Every tile handed out is a whole 128 x 128 image; a refused one leaves no slot behind.
        if (tile) EXPECT_EQ(tile->width, 128);
        EXPECT_EQ(cache->CountOccupied(), (tile ? 1 : 0) + (slot >= 0 ? 1 : 0)) << n;
        if (!fired) break;
    }
    cache->Clear();
    ASSERT_NE(cache->GetOrRender(renderer, 128, 0, 0, 1.0, fromCache), nullptr);
    EXPECT_EQ(cache->CountOccupied(), 1);
}

// The key index stays exact through occupations, invalidations, evictions and clears: every
// cached tile is found in its own slot, a key not cached is not found, and no key is cached twice.
TEST(ViewTileCache, IndexFindsEveryCachedTileAndNothingElse) {
    CMangaViewTileCache cache(nullptr);
    ASSERT_EQ(cache.GetSlotCount(), 64);
    uint32_t seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % uint32_t(n));
    };
    const double scales[] = {1.0, 0.5, 0.25};
    for (int step = 0; step < 4000; ++step) {
        SCOPED_TRACE(step);
        const double scale = scales[next(3) == 0 ? next(3) : 0];
        const int side = CMangaViewTileCache::SquareSide(scale);
        // 100 squares per scale for 64 slots, so the cache fills and evicts; a few corners off
        // the grid.
        const int x = (next(10) - 2) * side + (next(16) == 0 ? 3 : 0);
        const int y = (next(10) - 2) * side;
        switch (next(5)) {
            case 0:
            case 1:
                cache.Acquire(x, y, scale);
                break;
            case 2:
                cache.Invalidate(
                    TRect(x + next(side), y + next(side), next(2 * side) + 1, next(side) + 1),
                    scale);
                break;
            case 3:
                cache.Invalidate(TRect(x, y, side, side), scale);  // a whole square
                break;
            default:
                cache.Find(x, y, scale);
                break;
        }
        if (next(500) == 0) cache.Clear();
        int occupied = 0;
        bool keyCached = false;
        for (int i = 0; i < cache.GetSlotCount(); ++i) {
            const TViewTileSlot* s = cache.GetSlot(i);
            if (!s->image) continue;
            ++occupied;
            ASSERT_EQ(cache.FindSlot(s->rect.x, s->rect.y, s->scale), i);
            keyCached |= s->rect.x == x && s->rect.y == y && s->scale == scale;
        }
        ASSERT_EQ(cache.CountOccupied(), occupied);
        EXPECT_EQ(cache.FindSlot(x, y, scale) >= 0, keyCached);
    }
}

// A tile cached in a later slot is found even when an earlier slot is free: it is not cached a
// second time in the hole.
TEST_F(TileCacheTest, ATileBehindAFreedSlotIsFoundNotCachedTwice) {
    bool fromCache = false;
    for (int i = 0; i < 3; ++i) cache->GetOrRender(renderer, i * 128, 0, 0, 1.0, fromCache);
    cache->Invalidate(TRect(128, 0, 128, 128), 1.0);  // frees slot 1
    ASSERT_EQ(cache->GetSlot(1)->image, nullptr);
    EXPECT_EQ(cache->Acquire(256, 0, 1.0), -1);  // cached and clean
    EXPECT_EQ(cache->CountOccupied(), 2);
    EXPECT_EQ(cache->GetSlot(1)->image, nullptr);
    cache->Invalidate(TRect(300, 5, 1, 1), 1.0);
    EXPECT_EQ(cache->Acquire(256, 0, 1.0), 2);  // dirty: handed back to be rendered
    EXPECT_EQ(cache->FindSlot(256, 0, 1.0), 2);
    EXPECT_EQ(cache->FindSlot(256, 0, 0.5), -1);
    EXPECT_EQ(cache->FindSlot(256, 0, 0.0), -1);
}

// Invalidation reaches the same tiles whether it looks squares up or walks the slots: with only
// grid tiles of one scale, with a tile of another scale, and with a tile off the grid.
TEST_F(TileCacheTest, InvalidationReachesTheSameTilesByEveryWalk) {
    bool fromCache = false;
    for (int i = 0; i < 4; ++i) cache->GetOrRender(renderer, i * 128, 0, 0, 1.0, fromCache);
    // Ends exactly on a square's edge: the next square is not touched.
    cache->Invalidate(TRect(0, 0, 128, 1), 1.0);
    EXPECT_EQ(cache->GetSlot(0)->dirty, TRect(0, 0, 128, 1));
    EXPECT_EQ(cache->GetSlot(1)->dirty, TRect());
    cache->Invalidate(TRect(255, 127, 2, 1), 1.0);  // the last pixel of one, the first of the next
    EXPECT_EQ(cache->GetSlot(1)->dirty, TRect(127, 127, 1, 1));
    EXPECT_EQ(cache->GetSlot(2)->dirty, TRect(0, 127, 1, 1));
    // A tile of another scale cached since: a change at scale 1 over it drops it.
    ASSERT_GE(cache->Acquire(0, 256, 0.5), 0);
    cache->Invalidate(TRect(10, 300, 1, 1), 1.0);
    EXPECT_EQ(cache->Find(0, 256, 0.5), nullptr);
    // A tile whose corner is off the grid is reached by a change meeting it only.
    ASSERT_GE(cache->Acquire(600, 10, 1.0), 0);
    cache->Invalidate(TRect(700, 100, 1, 1), 1.0);
    const int off = cache->FindSlot(600, 10, 1.0);
    ASSERT_GE(off, 0);
    EXPECT_EQ(cache->GetSlot(off)->dirty, TRect(100, 90, 1, 1));
    cache->Invalidate(TRect(600, 10, 128, 128), 1.0);
    EXPECT_EQ(cache->FindSlot(600, 10, 1.0), -1);
    // Back to grid tiles of one scale only: a rectangle far larger than the cache still reaches
    // every tile it covers.
    cache->Invalidate(TRect(-100000, -100000, 200000, 200000), 1.0);
    EXPECT_EQ(cache->CountOccupied(), 0);
}

}  // namespace view_tile_cache_test
}  // namespace neet
