/*
 * Checks the tile cache that keeps a document's composited picture in 128-pixel tiles with a chain
 * of reduced mip levels. Tests edit layer pixels, tell the cache through Invalidate or
 * InvalidateAll, let RenderDirtyTiles or RenderTile redraw, then read back the valid bits,
 * changedRect, the picture and the mips. The expected picture comes from the drawer's own DrawTile
 * and the expected mips from a chain rebuilt whole, so the cache is compared with independent
 * results. An edit has to come before its invalidation, and drawing needs enabled to be set first.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/render/drawer.h"
#include "engine/render/tile_cache.h"
#include "image/plain/image.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"
#include "tests/image/tiles/mip_compare_util.h"

namespace tile_cache_test {

using neet::CImage32;
using neet::CMangaEngine;
using neet::CMangaLayer;
using neet::CMangaTileCache;
using neet::TRect;
using Tile32 = neet::CImageTile<CImage32, 128>;
using Cell = std::pair<int, int>;

// Opaque green that must not show up on tile edges; the picture test compares border pixels with
// it.
constexpr uint32_t kFrameGreen = 0xFF008000u;

// A document of the given size with one 32-bit layer (index 0), sized cache.
struct TDoc {
    CMangaEngine doc;
    CMangaLayer* layer = nullptr;

    // The canvas size is set before the layer is added because AddLayer sizes the layer from the
    // document. It also sizes the document's cache, so tests can use Cache() without calling
    // Resize.
    TDoc(int w, int h) {
        EXPECT_TRUE(doc.SetCanvasSize(w, h));
        layer = AddLayer();
    }
    // Inserts at index GetCount(), after the existing layers. EXPECT does not stop the test, so a
    // failed insert still returns null, and tests that add a second layer assert on the result
    // before using it.
    CMangaLayer* AddLayer() {
        CMangaLayer* l = doc.GetLayers()->Insert(doc.GetLayers()->GetCount());
        EXPECT_NE(l, nullptr);
        if (l) {
            EXPECT_TRUE(l->Init(neet::kLayer32bpp, doc.GetWidth(), doc.GetHeight(), &doc));
        }
        return l;
    }
    Tile32& Pixels(CMangaLayer* l) { return l->GetImage32(); }
    CMangaTileCache& Cache() { return *doc.tileCache; }
};

// What the cache must hold for a tile: the compositor's own drawing of it, on transparent black.
std::vector<uint32_t> DrawnTile(CMangaEngine& doc, int column, int row) {
    CImage32 tile(128, 128);
    // DrawTile composites onto what the buffer already holds, so it starts as zeros: 128 * 128
    // pixels of 4 bytes. Without this the expected values would depend on the buffer's initial
    // contents.
    std::memset(tile.pixels, 0, size_t(128) * 128 * 4);
    neet::CMangaDrawOption option;
    option.Init();
    option.background = 0;
    // Taken from the document, so the reference follows SetShowActiveOnly just as the cache must.
    // Drafts and guides are switched on below; an option that differed from the cache's own
    // drawing would make the comparisons fail.
    option.activeOnly = doc.showActiveOnly;
    option.drawDraft = true;
    option.drawGuides = true;
    doc.drawer->DrawTile(&tile, option, column, row);
    const uint32_t* p = reinterpret_cast<const uint32_t*>(tile.pixels);
    // Copies the pixels out because the local image dies on return. Reading them as one run relies
    // on rows of 128 pixels with no padding between them.
    return std::vector<uint32_t>(p, p + 128 * 128);
}

// Every pixel of the cached picture inside the document equals the compositor's tile.
void ExpectPictureMatchesDrawTile(CMangaEngine& doc) {
    // Partial tiles are compared only up to the document edge: with a width of 389, column 3
    // starts at 384 and x stops after 4. ASSERT_EQ leaves this helper at the first wrong pixel,
    // but the calling test goes on.
    CMangaTileCache& cache = *doc.tileCache;
    for (int r = 0; r < cache.GetRows(); ++r)
        for (int c = 0; c < cache.GetColumns(); ++c) {
            SCOPED_TRACE(testing::Message() << "tile " << c << "," << r);
            const std::vector<uint32_t> want = DrawnTile(doc, c, r);
            for (int y = 0; y < 128 && r * 128 + y < cache.GetHeight(); ++y)
                for (int x = 0; x < 128 && c * 128 + x < cache.GetWidth(); ++x)
                    ASSERT_EQ(cache.image->GetPixel(c * 128 + x, r * 128 + y),
                              want[size_t(y) * 128 + x])
                        << x << "," << y;
        }
}

// Same tile forms and bytes in every level as a chain rebuilt whole from the picture.
void ExpectMipsMatchWholeRebuild(CMangaTileCache& cache) {
    // The scratch chain hangs on the same base picture as the cache's own chain, so any difference
    // comes from how the levels were updated and not from the picture.
    neet::CImageTileMip32 scratch;
    ASSERT_TRUE(scratch.AttachBase(cache.image.get()));
    ASSERT_TRUE(scratch.RebuildLevels());
    neet::ExpectSameMipLevels32(*cache.mips, scratch);
}

// Returns cells as (column, row) pairs, so a test can compare exactly which tiles lost their bit
// instead of only how many.
std::set<Cell> InvalidCells(const CMangaTileCache& cache) {
    std::set<Cell> out;
    for (int r = 0; r < cache.GetRows(); ++r)
        for (int c = 0; c < cache.GetColumns(); ++c)
            if (!cache.IsTileValid(c, r)) out.insert({c, r});
    return out;
}

// --- Valid bits, completeness and the changed rectangle -------------------------------------

TEST(TileCache, NewCacheIsEmptyAndOff) {
    // This cache is built by hand beside the document's own one and never resized, so it shows the
    // state straight after construction.
    CMangaEngine doc;
    CMangaTileCache cache(&doc);
    EXPECT_EQ(cache.document, &doc);
    EXPECT_FALSE(cache.enabled);
    EXPECT_FALSE(cache.renderAtOnce);
    EXPECT_EQ(cache.tileCount, 0u);
    EXPECT_EQ(cache.GetWidth(), 0);
    EXPECT_TRUE(cache.changedRect.IsEmpty());
    ASSERT_NE(cache.mips, nullptr);
    EXPECT_EQ(cache.mips->base, cache.image.get());
    EXPECT_FALSE(cache.IsComplete());  // off
    // Completeness needs the cache to be on and no tile to be invalid. With zero tiles the second
    // condition holds by itself, so switching on is enough.
    cache.enabled = true;
    EXPECT_TRUE(cache.IsComplete());  // no tiles at all
}

TEST(TileCache, ResizeCountsTilesAndInvalidatesEverything) {
    TDoc d(300, 200);
    CMangaTileCache& cache = d.Cache();
    EXPECT_EQ(cache.GetWidth(), 300);
    EXPECT_EQ(cache.GetHeight(), 200);
    // Partial tiles count as whole ones: 300 / 128 rounds up to 3 columns and 200 / 128 to 2 rows.
    EXPECT_EQ(cache.tileCount, 6u);  // 3 x 2
    EXPECT_EQ(cache.mips->GetLevel(1)->width, 150);
    // Each level halves the one before and rounds up: 300, 150, 75, 38.
    EXPECT_EQ(cache.mips->GetLevel(3)->width, 38);
    cache.enabled = true;
    EXPECT_FALSE(cache.IsComplete());
    ASSERT_TRUE(cache.RenderDirtyTiles());
    EXPECT_EQ(cache.CountValidTiles(), 6u);
    EXPECT_TRUE(cache.IsComplete());
    cache.InvalidateAll();
    EXPECT_EQ(cache.CountValidTiles(), 0u);
    EXPECT_EQ(cache.changedRect, TRect(0, 0, 300, 200));
    ASSERT_TRUE(cache.RenderDirtyTiles());
    // 129 is one pixel past the grid and needs a second column, while 128 fits one row exactly,
    // which gives 2 tiles. All of them start invalid although the old ones had just been drawn.
    ASSERT_TRUE(cache.Resize(129, 128));
    EXPECT_EQ(cache.tileCount, 2u);
    EXPECT_EQ(cache.CountValidTiles(), 0u);
    EXPECT_EQ(cache.image->CountAllocatedTiles(), 0);
}

TEST(TileCache, OffCacheKeepsBitsButGrowsTheChangedRect) {
    TDoc d(300, 200);
    CMangaTileCache& cache = d.Cache();
    // The partly filled tile gives the drawer something that would need storage, so an allocated
    // count of 0 below shows that the refused calls really drew nothing.
    d.Pixels(d.layer).FillRect(10, 10, 50, 50, 0xFF0000FFu);
    // Off: nothing is drawn, the view composites by itself.
    EXPECT_FALSE(cache.RenderDirtyTiles());
    EXPECT_FALSE(cache.RenderTile(0, 0));
    EXPECT_EQ(cache.image->CountAllocatedTiles(), 0);
    EXPECT_EQ(cache.CountValidTiles(), 0u);
    cache.enabled = true;
    ASSERT_TRUE(cache.RenderDirtyTiles());
    cache.enabled = false;
    // While off, Invalidate records the area in changedRect but leaves the valid bits. IsComplete
    // still answers false with 6 valid tiles, because a cache that is off is not complete.
    cache.Invalidate(10, 10, 5, 5);
    EXPECT_EQ(cache.changedRect, TRect(10, 10, 5, 5));
    EXPECT_EQ(cache.CountValidTiles(), 6u);  // bits as they were
    EXPECT_FALSE(cache.IsComplete());
    // InvalidateAll clears the bits even while off.
    cache.InvalidateAll();
    EXPECT_EQ(cache.CountValidTiles(), 0u);
}

// Bits left alone while the cache was off must not pass for a current picture once it is on.
TEST(TileCache, EditsWhileOffAreRedrawnAfterSwitchingOn) {
    TDoc d(300, 200);
    CMangaTileCache& cache = d.Cache();
    cache.enabled = true;
    ASSERT_TRUE(cache.RenderDirtyTiles());
    cache.enabled = false;
    d.Pixels(d.layer).FillRect(140, 20, 30, 30, 0xFF00FF00u);
    // The rectangle lies wholly in tile (1, 0), whose bit is still set from the earlier drawing.
    // The cache has to remember that something changed while it was off, or RenderDirtyTiles would
    // skip the stale tile.
    cache.Invalidate(140, 20, 30, 30);
    cache.enabled = true;
    EXPECT_FALSE(cache.IsComplete());
    ASSERT_TRUE(cache.RenderDirtyTiles());
    EXPECT_TRUE(cache.IsComplete());
    EXPECT_EQ(cache.image->GetPixel(150, 30), 0xFF00FF00u);
    ExpectPictureMatchesDrawTile(d.doc);
}

TEST(TileCache, OnePixelInvalidatesExactlyOneTile) {
    TDoc d(300, 200);
    CMangaTileCache& cache = d.Cache();
    cache.enabled = true;
    ASSERT_TRUE(cache.RenderDirtyTiles());
    // The last pixel of the document: 299 / 128 is 2 and 199 / 128 is 1, so only the partial
    // corner tile (2, 1) may lose its bit.
    cache.Invalidate(299, 199, 1, 1);
    EXPECT_EQ(InvalidCells(cache), (std::set<Cell>{{2, 1}}));
    EXPECT_FALSE(cache.IsComplete());
    ASSERT_TRUE(cache.RenderTile(2, 1));
    EXPECT_TRUE(cache.IsComplete());
}

// Rectangles exactly on and across the 128-pixel grid, partly or wholly outside, and empty.
TEST(TileCache, InvalidationRectanglesOnTileEdges) {
    // Each case pairs a rectangle with the tiles it must invalidate and the changed area after
    // clipping to the document. For example 500, 300 with sides of 100 is cut to 512 - 500 = 12 by
    // 384 - 300 = 84. The INT_MAX and INT_MIN rows check that adding position and size does not
    // wrap round into the document.
    const struct {
        int x, y, w, h;
        std::set<Cell> cells;
        TRect changed;
    } cases[] = {
        {128, 0, 128, 1, {{1, 0}}, TRect(128, 0, 128, 1)},
        {127, 0, 2, 1, {{0, 0}, {1, 0}}, TRect(127, 0, 2, 1)},
        {0, 127, 1, 2, {{0, 0}, {0, 1}}, TRect(0, 127, 1, 2)},
        {0, 128, 1, 1, {{0, 1}}, TRect(0, 128, 1, 1)},
        {127, 127, 1, 1, {{0, 0}}, TRect(127, 127, 1, 1)},
        {255, 255, 2, 2, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}, TRect(255, 255, 2, 2)},
        {0, 0, 128, 128, {{0, 0}}, TRect(0, 0, 128, 128)},
        {0, 0, 129, 128, {{0, 0}, {1, 0}}, TRect(0, 0, 129, 128)},
        {511, 383, 1, 1, {{3, 2}}, TRect(511, 383, 1, 1)},
        {-10, -10, 11, 11, {{0, 0}}, TRect(0, 0, 1, 1)},
        {500, 300, 100, 100, {{3, 2}}, TRect(500, 300, 12, 84)},
        {-10, -10, 10, 10, {}, TRect()},  // ends where the document starts
        {512, 0, 5, 5, {}, TRect()},
        {0, 384, 5, 5, {}, TRect()},
        {0, 0, 0, 5, {}, TRect()},
        {0, 0, 5, 0, {}, TRect()},
        {20, 20, -5, 10, {}, TRect()},
        {20, 20, 10, -5, {}, TRect()},
        {INT_MAX - 1, 0, INT_MAX, 1, {}, TRect()},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, {}, TRect()},
        {INT_MIN, 5, INT_MAX, 1, {}, TRect()},
    };
    // 512 x 384 is exactly 4 x 3 tiles, so pixel (511, 383) is the last one of tile (3, 2) and x =
    // 512 is already outside.
    TDoc d(512, 384);
    CMangaTileCache& cache = d.Cache();
    cache.enabled = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << " x " << c.h);
        // Every case starts from a fully valid cache and an empty changed rectangle. Otherwise the
        // tiles and the area of the previous case would leak into this one.
        ASSERT_TRUE(cache.RenderDirtyTiles());
        ASSERT_TRUE(cache.IsComplete());
        cache.ClearChangedRect();
        cache.Invalidate(c.x, c.y, c.w, c.h);
        EXPECT_EQ(InvalidCells(cache), c.cells);
        EXPECT_EQ(cache.changedRect, c.changed);
        EXPECT_EQ(cache.IsComplete(), c.cells.empty());
    }
}

TEST(TileCache, ChangedRectIsTheUnionUntilCleared) {
    TDoc d(300, 200);
    CMangaTileCache& cache = d.Cache();
    cache.Invalidate(10, 10, 5, 5);
    cache.Invalidate(100, 50, 1, 1);
    // The union runs from (10, 10) to the far corner of the second rectangle at (101, 51), so it
    // is 91 wide and 41 high. The cache is off here, which does not stop the rectangle from
    // growing.
    EXPECT_EQ(cache.changedRect, TRect(10, 10, 91, 41));
    cache.Invalidate(400, 400, 10, 10);  // outside: no change
    EXPECT_EQ(cache.changedRect, TRect(10, 10, 91, 41));
    cache.ClearChangedRect();
    EXPECT_TRUE(cache.changedRect.IsEmpty());
    // An empty rectangle must not count as a point at the origin: the union with it has to start
    // at row 199, not at row 0.
    cache.Invalidate(0, 199, 300, 1);
    EXPECT_EQ(cache.changedRect, TRect(0, 199, 300, 1));
    // MarkDirty alone leaves it.
    cache.ClearChangedRect();
    cache.enabled = true;
    cache.MarkDirty(0, 0, 10, 10);
    EXPECT_TRUE(cache.changedRect.IsEmpty());
}

TEST(TileCache, RenderAtOnceRedrawsBeforeReturning) {
    TDoc d(300, 200);
    CMangaTileCache& cache = d.Cache();
    cache.enabled = true;
    cache.renderAtOnce = true;
    // With renderAtOnce set, the invalidating call redraws before it returns, so no
    // RenderDirtyTiles follows. The layer must therefore already hold the new pixels when
    // Invalidate is called, as below.
    cache.InvalidateAll();
    EXPECT_TRUE(cache.IsComplete());
    d.Pixels(d.layer).FillRect(200, 150, 20, 20, 0xFFFF0000u);
    cache.Invalidate(200, 150, 20, 20);
    EXPECT_TRUE(cache.IsComplete());
    EXPECT_EQ(cache.image->GetPixel(210, 160), 0xFFFF0000u);
    // Off, renderAtOnce draws nothing.
    cache.enabled = false;
    d.Pixels(d.layer).FillRect(0, 0, 20, 20, 0xFF00FF00u);
    cache.Invalidate(0, 0, 20, 20);
    // The layer now has green here, but the cached picture keeps the transparent pixel from its
    // last drawing.
    EXPECT_EQ(cache.image->GetPixel(5, 5), 0u);
}

// --- The cached picture ------------------------------------------------------------------------

TEST(TileCache, PictureEqualsTheCompositorPerTileWithoutAFrame) {
    // 389 is 3 * 128 + 5 and 261 is 2 * 128 + 5, so the last column and row of tiles hold only 5
    // pixels of document.
    TDoc d(389, 261);  // odd sides: the last column and row of tiles are partial
    Tile32& px = d.Pixels(d.layer);
    px.FillRect(0, 0, 389, 261, 0x80203040u);     // half-transparent everywhere
    px.FillRect(100, 90, 200, 100, 0xFF10E020u);  // across four tiles
    px.SetPixel(388, 260, 0xFFFFFFFFu);           // the very last pixel
    CMangaLayer* top = d.AddLayer();
    ASSERT_NE(top, nullptr);
    top->SetAlpha(128);
    // The strip covers x from 120 to 139 over the full height, so blending at half layer alpha has
    // to agree on both sides of the tile edge at 128.
    d.Pixels(top).FillRect(120, 0, 20, 261, 0xFF0000FFu);
    CMangaTileCache& cache = d.Cache();
    cache.enabled = true;
    ASSERT_TRUE(cache.RenderDirtyTiles());
    ExpectPictureMatchesDrawTile(d.doc);
    ExpectMipsMatchWholeRebuild(cache);
    // The tile edges hold the picture, not a marker of the cache.
    EXPECT_NE(cache.image->GetPixel(128, 128), kFrameGreen);
    EXPECT_NE(cache.image->GetPixel(0, 0), kFrameGreen);
    EXPECT_NE(cache.image->GetPixel(255, 200), kFrameGreen);
}

TEST(TileCache, SmallContentHasNoFrameAndEmptyTilesStayUnallocated) {
    TDoc d(300, 200);
    d.Pixels(d.layer).SetPixel(64, 64, 0xFF123456u);  // tile (0, 0) only
    CMangaTileCache& cache = d.Cache();
    cache.enabled = true;
    ASSERT_TRUE(cache.RenderDirtyTiles());
    EXPECT_EQ(cache.image->GetPixel(64, 64), 0xFF123456u);
    ASSERT_TRUE(cache.image->IsTileAllocated(0, 0));
    // Walks the four border lines of the tile: one opaque pixel in the middle must leave all of
    // them transparent.
    for (int i = 0; i < 128; ++i) {
        ASSERT_EQ(cache.image->GetPixel(i, 0), 0u) << i;
        ASSERT_EQ(cache.image->GetPixel(i, 127), 0u) << i;
        ASSERT_EQ(cache.image->GetPixel(0, i), 0u) << i;
        ASSERT_EQ(cache.image->GetPixel(127, i), 0u) << i;
    }
    // Transparent tiles cost nothing.
    EXPECT_EQ(cache.image->CountAllocatedTiles(), 1);
    // An unallocated tile is described by its single fill value. Value 0 means transparent, and
    // such a tile still counts as valid in IsComplete.
    EXPECT_EQ(cache.image->GetTileFill(1, 0), 0u);
    EXPECT_TRUE(cache.IsComplete());
}

TEST(TileCache, UniformTileIsStoredAsItsValueAndRedrawReplaces) {
    TDoc d(300, 200);
    Tile32& px = d.Pixels(d.layer);
    // The rectangle is exactly tile (1, 0), so all its pixels are equal and the cache can keep one
    // value instead of 128 * 128 pixels.
    px.FillRect(128, 0, 128, 128, 0xFF336699u);
    CMangaTileCache& cache = d.Cache();
    cache.enabled = true;
    ASSERT_TRUE(cache.RenderDirtyTiles());
    EXPECT_FALSE(cache.image->IsTileAllocated(1, 0));
    EXPECT_EQ(cache.image->GetTileFill(1, 0), 0xFF336699u);
    // Pixel (70, 10) of level 1 stands for the picture around (140, 20), inside the filled tile,
    // so the mips must also follow a tile that has no pixel storage.
    EXPECT_EQ(cache.mips->GetLevel(1)->GetPixel(70, 10), 0xFF336699u);
    // Erased: the redrawn tile is transparent again, not blended over the old picture.
    px.FillRect(128, 0, 128, 128, 0);
    // The lone pixel makes the tile mixed, so it can no longer be kept as one value. Its colour
    // must come back unchanged, with nothing of the old fill mixed in.
    px.SetPixel(130, 5, 0x40FFFFFFu);
    cache.Invalidate(128, 0, 128, 128);
    ASSERT_TRUE(cache.RenderDirtyTiles());
    EXPECT_EQ(cache.image->GetPixel(200, 100), 0u);
    EXPECT_EQ(cache.image->GetPixel(130, 5), 0x40FFFFFFu);
    ExpectPictureMatchesDrawTile(d.doc);
    ExpectMipsMatchWholeRebuild(cache);
}

TEST(TileCache, MipLevelsFollowEachRedrawnTile) {
    TDoc d(645, 515);  // 6 x 5 tiles, odd sides
    Tile32& px = d.Pixels(d.layer);
    CMangaTileCache& cache = d.Cache();
    cache.enabled = true;
    // Draws the still empty picture first, so the edits below each redraw a few tiles and the mips
    // are updated in part, not built from nothing.
    ASSERT_TRUE(cache.RenderDirtyTiles());
    // The edits are chosen by the tiles they touch. For example x 127 to 128 at y 300 touches
    // tiles (0, 2) and (1, 2), and the 40 x 300 strip stays in column 2 but runs through rows 1 to
    // 3.
    const struct {
        int x, y, w, h;
        uint32_t colour;
    } edits[] = {
        {128, 128, 128, 128, 0xFF808080u},  // exactly one tile
        {127, 300, 2, 2, 0xFFFF0000u},      // across a tile edge
        {640, 510, 5, 5, 0x7F00FF00u},      // the last partial tile
        {0, 0, 645, 1, 0xFF0000FFu},        // the whole first row
        {300, 200, 40, 300, 0x01010101u},   // nearly transparent
        {128, 128, 128, 128, 0},            // erased again
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(testing::Message() << e.x << "," << e.y << " " << e.w << " x " << e.h);
        px.FillRect(e.x, e.y, e.w, e.h, e.colour);
        cache.Invalidate(e.x, e.y, e.w, e.h);
        ASSERT_TRUE(cache.RenderDirtyTiles());
        // Compared after each edit, so a stale level is reported with the edit that caused it and
        // cannot be hidden by a later redraw.
        ExpectMipsMatchWholeRebuild(cache);
    }
    ExpectPictureMatchesDrawTile(d.doc);
}

TEST(TileCache, ActiveOnlyAndDraftsFollowTheDocument) {
    TDoc d(256, 128);
    d.Pixels(d.layer).FillRect(0, 0, 256, 128, 0xFF0000FFu);
    CMangaLayer* draft = d.AddLayer();
    ASSERT_NE(draft, nullptr);
    draft->SetDraft(1);
    d.Pixels(draft).FillRect(10, 10, 20, 20, 0xFFFF0000u);
    // Index 1 is the draft, so the active-only drawing further down shows the red square without
    // the blue layer beneath it.
    d.doc.GetLayers()->SetCurrent(1);
    CMangaTileCache& cache = d.Cache();
    cache.enabled = true;
    ASSERT_TRUE(cache.RenderDirtyTiles());
    EXPECT_EQ(cache.image->GetPixel(15, 15), 0xFFFF0000u);  // drafts are drawn
    ExpectPictureMatchesDrawTile(d.doc);
    d.doc.SetShowActiveOnly(true);
    // RenderDirtyTiles redraws only invalid tiles, so those drawn under the old setting have to be
    // invalidated before the new one can show.
    cache.InvalidateAll();
    ASSERT_TRUE(cache.RenderDirtyTiles());
    EXPECT_EQ(cache.image->GetPixel(100, 100), 0u);  // only the active layer
    ExpectPictureMatchesDrawTile(d.doc);
}

// --- Bad input -------------------------------------------------------------------------------

TEST(TileCache, RefusedSizesKeepTheCache) {
    TDoc d(300, 200);
    d.Pixels(d.layer).FillRect(0, 0, 10, 10, 0xFF112233u);
    d.Pixels(d.layer).SetPixel(50, 50, 0xFF445566u);
    CMangaTileCache& cache = d.Cache();
    cache.enabled = true;
    ASSERT_TRUE(cache.RenderDirtyTiles());
    // Kept only to compare addresses: a refused Resize must leave the very same picture object in
    // place.
    const Tile32* picture = cache.image.get();
    // Covers a negative value on either side, both extremes of int, and one pixel over the largest
    // allowed side in each direction.
    const int sides[][2] = {
        {-1, 5},
        {5, -1},
        {INT_MIN, INT_MIN},
        {INT_MAX, INT_MAX},
        {Tile32::kMaxSide + 1, 1},
        {1, Tile32::kMaxSide + 1},
    };
    for (const auto& s : sides) {
        SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1]);
        // A refusal is all or nothing: picture, size, tile count, valid bits, pixels and the link
        // from the mips to their base must all be as before.
        EXPECT_FALSE(cache.Resize(s[0], s[1]));
        EXPECT_EQ(cache.image.get(), picture);
        EXPECT_EQ(cache.GetWidth(), 300);
        EXPECT_EQ(cache.tileCount, 6u);
        EXPECT_TRUE(cache.IsComplete());
        EXPECT_EQ(cache.image->GetPixel(50, 50), 0xFF445566u);
        EXPECT_EQ(cache.mips->base, cache.image.get());
    }
}

TEST(TileCache, ZeroSizeIsTheEmptyCache) {
    TDoc d(300, 200);
    CMangaTileCache& cache = d.Cache();
    cache.enabled = true;
    // Zero is an accepted size, unlike a negative one. With no tiles, RenderDirtyTiles succeeds
    // because nothing is left to draw, while RenderTile(0, 0) fails because that cell does not
    // exist.
    ASSERT_TRUE(cache.Resize(0, 0));
    EXPECT_EQ(cache.tileCount, 0u);
    EXPECT_TRUE(cache.IsComplete());
    EXPECT_TRUE(cache.RenderDirtyTiles());
    EXPECT_FALSE(cache.RenderTile(0, 0));
    cache.Invalidate(0, 0, 10, 10);
    cache.InvalidateAll();
    EXPECT_TRUE(cache.changedRect.IsEmpty());
    EXPECT_FALSE(cache.IsTileValid(0, 0));
    EXPECT_EQ(cache.CountValidTiles(), 0u);
    // And back to a real size.
    ASSERT_TRUE(cache.Resize(300, 200));
    // The tiles of the new grid start invalid, so the cache is complete only after the drawing
    // that follows.
    EXPECT_EQ(cache.tileCount, 6u);
    EXPECT_TRUE(cache.RenderDirtyTiles());
    EXPECT_TRUE(cache.IsComplete());
}

TEST(TileCache, TilesOutsideTheGridAreRefused) {
    TDoc d(300, 200);
    // The whole document is opaque, so a wrongly accepted cell would leave a trace, either as an
    // allocated tile or as a fill value; both are checked at the end.
    d.Pixels(d.layer).FillRect(0, 0, 300, 200, 0xFF0000FFu);
    CMangaTileCache& cache = d.Cache();
    cache.enabled = true;
    // (3, 0) would be bit 3, the cell (0, 1), if only the bit number were checked.
    const Cell cells[] = {{-1, 0}, {0, -1},      {3, 0},       {0, 2},
                          {-3, 1}, {INT_MIN, 0}, {INT_MAX, 0}, {0, INT_MAX}};
    // Column and row have to be checked separately: (-3, 1) gives bit 1 * 3 - 3 = 0, a valid
    // number for a cell outside the grid. (0, 2) gives 6, one past the last bit.
    for (const Cell& c : cells) {
        SCOPED_TRACE(testing::Message() << c.first << "," << c.second);
        EXPECT_FALSE(cache.RenderTile(c.first, c.second));
        EXPECT_FALSE(cache.IsTileValid(c.first, c.second));
    }
    EXPECT_EQ(cache.CountValidTiles(), 0u);
    EXPECT_EQ(cache.image->CountAllocatedTiles(), 0);
    EXPECT_EQ(cache.image->GetTileFill(0, 1), 0u);
}

TEST(TileCache, TileThatCannotBeStoredStaysInvalid) {
    TDoc d(300, 200);
    d.Pixels(d.layer).SetPixel(10, 10, 0xFF0000FFu);    // tile (0, 0): needs a tile
    d.Pixels(d.layer).SetPixel(140, 140, 0xFF0000FFu);  // tile (1, 1) too
    CMangaTileCache& cache = d.Cache();
    cache.enabled = true;
    // Makes storage for the two mixed tiles fail. The valid bit may be set only after the tile has
    // been stored, so it must stay clear here.
    cache.image->SimulateAllocationFailure(true);
    EXPECT_FALSE(cache.RenderTile(0, 0));
    EXPECT_FALSE(cache.IsTileValid(0, 0));
    // The walk stops at the failure instead of trying the same tile for ever.
    EXPECT_FALSE(cache.RenderDirtyTiles());
    EXPECT_FALSE(cache.IsComplete());
    EXPECT_EQ(cache.image->GetPixel(10, 10), 0u);
    cache.image->SimulateAllocationFailure(false);
    // No new Invalidate is needed after the failure: the bits were never set, so the normal walk
    // picks the tiles up again.
    ASSERT_TRUE(cache.RenderDirtyTiles());
    EXPECT_TRUE(cache.IsComplete());
    ExpectPictureMatchesDrawTile(d.doc);
}

TEST(TileCache, NoDocumentDrawsNothing) {
    // Without a document the cache can still be sized and still tracks changes, but it has nothing
    // to draw from. Its 6 tiles stay invalid, so it is not complete even when on.
    CMangaTileCache cache(nullptr);
    ASSERT_TRUE(cache.Resize(300, 200));
    cache.enabled = true;
    EXPECT_FALSE(cache.RenderTile(0, 0));
    EXPECT_FALSE(cache.RenderDirtyTiles());
    EXPECT_FALSE(cache.IsComplete());
    cache.Invalidate(0, 0, 300, 200);
    EXPECT_EQ(cache.changedRect, TRect(0, 0, 300, 200));
}

}  // namespace tile_cache_test
