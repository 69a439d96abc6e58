// What each change notification refreshes: the layer's derived images, the engine's backups,
// the composite tile cache and the canvas view's caches, the change marks up the folder chain,
// the modified flag and the content bounds; selection notifications leave the flag alone.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/render/tile_cache.h"
#include "engine/selection/selection.h"
#include "image/plain/image.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/command/command_fixture.h"

namespace neet {
namespace document_view_test {

using namespace command_test;

constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kGreen = 0xFF00FF00u;

// A plain preview image holds value in every pixel (and has pixels).
template <class Img>
bool AllPixelsAre(const Img& image, uint64_t value) {
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (*image.PixelPtr(x, y) != value) return false;
    // The size check matters because the loops pass on an image with no pixels, so an empty
    // preview would otherwise count as a match for any value.
    return image.width > 0 && image.height > 0;
}

// A folder holding a folder holding a 32-bit layer, above the fixture's layer 0; the inner
// layer (index 3) active.
struct TNestedDoc : TCommandDoc {
    CMangaLayer* outer = nullptr;
    CMangaLayer* inner = nullptr;
    CMangaLayer* layer = nullptr;

    // The base constructor has finished before this body runs, so doc already holds its first
    // layer. The folders must be appended outermost first, since each child needs its parent's id.
    TNestedDoc() : TCommandDoc(kLayer32bpp) {
        outer = Append(kLayerFolder);
        inner = Append(kLayerFolder, outer->GetId());
        layer = Append(kLayer32bpp, inner->GetId());
        // Index 3 follows from the append order: fixture layer 0, outer 1, inner 2, layer 3. The
        // backup checks in these tests read the copy of the active layer, so they depend on this
        // selection.
        doc.SetActiveLayer(3);
        // Drawing the cache and then clearing the flag gives each test a known start. Tiles found
        // invalid or a flag found set afterwards must come from what the test itself did.
        DrawCache();
        doc.ClearModified();
    }
};

// A snapshot of the change counters, taken by value before the call under test. The counters are
// compared with later readings, never with fixed numbers, because building the document may
// already have advanced them.
struct TCounters {
    explicit TCounters(const TNestedDoc& d)
        : bottom(d.doc.GetLayer(0)->GetChangeCounter()),
          outer(d.outer->GetChangeCounter()),
          inner(d.inner->GetChangeCounter()),
          layer(d.layer->GetChangeCounter()) {}
    uint64_t bottom, outer, inner, layer;
};

// The layer and each folder around it marked, the layer beside them not.
void ExpectMarkedUpTheChain(const TNestedDoc& d, const TCounters& before) {
    // Greater-than rather than an exact step, so a notification may raise a counter more than once
    // without failing here.
    EXPECT_GT(d.layer->GetChangeCounter(), before.layer);
    EXPECT_GT(d.inner->GetChangeCounter(), before.inner);
    EXPECT_GT(d.outer->GetChangeCounter(), before.outer);
    // Layer 0 lies outside both folders, so its counter must stay exactly equal; a change that
    // marked every layer would fail here.
    EXPECT_EQ(d.doc.GetLayer(0)->GetChangeCounter(), before.bottom);
}

// --- Layers --------------------------------------------------------------------------------------

TEST(ViewLayerChanged, RefreshesEverythingOverTheWholeLayer) {
    TNestedDoc d;
    const TCounters before(d);
    // The pixels are written straight into the image, which the view is not told about. The next
    // call has to bring the derived images, backup and caches up to date.
    d.layer->GetImage32().FillRect(130, 0, 10, 10, kBlue);
    d.view.OnLayerChanged(d.layer);

    // Level 1 is half size, so pixel (67, 2) stands for layer pixels 134 to 135 by 4 to 5, well
    // inside the filled block of 130 to 139 by 0 to 9.
    EXPECT_EQ(d.layer->GetMip32().GetLevel(1)->GetPixel(67, 2), kBlue);
    EXPECT_EQ(d.doc.backup32->GetPixel(135, 5), kBlue);
    EXPECT_EQ(d.ValidTiles(), 0u);
    EXPECT_EQ(d.sink.cacheInvalidations, 1);
    EXPECT_TRUE(d.sink.rects.empty());
    EXPECT_TRUE(d.doc.IsModified());
    ExpectMarkedUpTheChain(d, before);
    // Content bounds come out in whole 128-pixel tiles: a fill from x = 130 to 139 lies in the
    // second tile, hence 128 to 255 rather than the exact 10 by 10 block.
    EXPECT_EQ(*d.doc.GetContentBounds(), TRect(128, 0, 128, 128));
}

// The flag governs the engine's backup alone. With false the backup still holds the old 0 while
// the pixels are green, yet the mip levels, cache, modified flag, counters and bounds are
// refreshed in both runs.
TEST(ViewLayerChanged, ReplacedRetakesTheBackupOnlyWhenAsked) {
    for (bool retake : {false, true}) {
        SCOPED_TRACE(retake ? "retake" : "keep");
        TNestedDoc d;
        const TCounters before(d);
        d.layer->GetImage32().FillRect(0, 0, 4, 4, kGreen);
        d.view.OnLayerReplaced(d.layer, retake);
        EXPECT_EQ(d.doc.backup32->GetPixel(1, 1), retake ? kGreen : 0u);
        EXPECT_EQ(d.layer->GetMip32().GetLevel(1)->GetPixel(1, 1), kGreen);
        EXPECT_EQ(d.ValidTiles(), 0u);
        EXPECT_TRUE(d.doc.IsModified());
        ExpectMarkedUpTheChain(d, before);
        EXPECT_EQ(*d.doc.GetContentBounds(), TRect(0, 0, 128, 128));
    }
}

// Over a rectangle in layer coordinates: the derived images and the backup there, and only the
// document rectangle under it (moved by the layer offset) in the caches.
TEST(ViewLayerRectChanged, RefreshesTheRectangleMovedByTheOffset) {
    TNestedDoc d;
    const TCounters before(d);
    // The offset is a whole tile, so layer rectangle (0, 0, 20, 30) lands at (128, 128) and ends
    // at 147 by 157, inside tile (1, 1). That is why exactly one tile may become invalid.
    d.layer->SetOffset(128, 128);
    d.layer->GetImage32().FillRect(0, 0, 20, 30, kGreen);
    d.view.OnLayerRectChanged(d.layer, 0, 0, 20, 30);

    EXPECT_EQ(d.layer->GetMip32().GetLevel(1)->GetPixel(5, 5), kGreen);
    // The last pixel inside the rectangle, 20 - 1 by 30 - 1, which catches a copy that stops one
    // row or column short.
    EXPECT_EQ(d.doc.backup32->GetPixel(19, 29), kGreen);
    ASSERT_EQ(d.sink.rects.size(), 1u);
    EXPECT_EQ(d.sink.rects[0], TRect(128, 128, 20, 30));
    // A rectangle change is reported to the sink as a rectangle, not as a whole-cache
    // invalidation; the whole-layer notification does the reverse.
    EXPECT_EQ(d.sink.cacheInvalidations, 0);
    EXPECT_EQ(d.doc.tileCache->changedRect, TRect(128, 128, 20, 30));
    EXPECT_FALSE(d.doc.tileCache->IsTileValid(1, 1));
    EXPECT_TRUE(d.doc.tileCache->IsTileValid(0, 0));
    EXPECT_TRUE(d.doc.tileCache->IsTileValid(2, 1));
    EXPECT_EQ(d.ValidTiles(), d.AllTiles() - 1);
    EXPECT_TRUE(d.doc.IsModified());
    ExpectMarkedUpTheChain(d, before);
    EXPECT_EQ(*d.doc.GetContentBounds(), TRect(128, 128, 128, 128));
}

// The part of the rectangle beyond the canvas reaches neither cache.
TEST(ViewLayerRectChanged, CachesHearOnlyOfTheCanvasPart) {
    TCommandDoc d(kLayer32bpp);
    CMangaLayer* layer = d.Layer();
    layer->SetOffset(-128, 0);
    // Layer columns 100 to 199 move by -128 to document columns -28 to 71. Cutting at 0 leaves 72
    // columns starting at x = 0.
    d.view.OnLayerRectChanged(layer, 100, 0, 100, 10);
    ASSERT_EQ(d.sink.rects.size(), 1u);
    EXPECT_EQ(d.sink.rects[0], TRect(0, 0, 72, 10));

    d.sink.rects.clear();
    // Offset plus rectangle position exceeds the range of int here. The sum must not wrap round to
    // a position on the canvas, so the sink has to hear nothing.
    layer->SetOffset(INT_MAX - 64, INT_MAX - 64);
    d.view.OnLayerRectChanged(layer, INT_MAX - 100, 0, 50, 50);
    EXPECT_TRUE(d.sink.rects.empty());
    EXPECT_EQ(d.ValidTiles(), d.AllTiles() - 1);  // only the first call's tile
}

// Zero width, negative height, an empty rectangle and null pointers are all accepted as no-ops.
// The mask calls also report false. The checks at the end cover the sink, tiles, modified flag and
// change counter together, so a side effect of any one call shows up.
TEST(ViewLayerRectChanged, EmptyOrBadInputChangesNothing) {
    TCommandDoc d(kLayer32bpp);
    const uint64_t counter = d.Layer()->GetChangeCounter();
    d.view.OnLayerRectChanged(d.Layer(), 0, 0, 0, 10);
    d.view.OnLayerRectChanged(d.Layer(), 0, 0, 10, -5);
    d.view.OnLayerRectChanged(d.Layer(), TRect());
    d.view.OnLayerRectChanged(nullptr, 0, 0, 10, 10);
    d.view.OnLayerChanged(nullptr);
    d.view.OnLayerReplaced(nullptr, true);
    d.view.OnLayerCleared(nullptr);
    d.view.OnMaskCleared(nullptr);
    EXPECT_FALSE(d.view.OnMaskChanged(nullptr));
    EXPECT_FALSE(d.view.OnMaskRectChanged(nullptr, 0, 0, 1, 1));
    d.view.OnSelectionChanged(nullptr);
    d.view.OnSelectionRectChanged(nullptr, 0, 0, 1, 1);
    d.view.OnSelectionCleared(nullptr);
    d.view.OnSelectionFilled(nullptr);
    d.view.OnSelectionReplaced(nullptr, TRect(0, 0, 1, 1));
    EXPECT_TRUE(d.sink.Untold());
    EXPECT_EQ(d.ValidTiles(), d.AllTiles());
    EXPECT_FALSE(d.doc.IsModified());
    EXPECT_EQ(d.Layer()->GetChangeCounter(), counter);
}

// Derived images of the edit target back to empty instead of rebuilt; the backup re-taken.
TEST(ViewLayerCleared, ResetsTheDerivedImagesAndRetakesTheBackup) {
    TNestedDoc d;
    const TCounters before(d);
    d.layer->GetImage32().FillRect(0, 0, 300, 300, kBlue);
    d.view.OnLayerChanged(d.layer);
    ASSERT_EQ(d.doc.backup32->GetPixel(5, 5), kBlue);
    // The first notification invalidated the tiles and set the modified flag. Both are restored so
    // that the later checks on them can only be met by OnLayerCleared.
    d.DrawCache();
    d.doc.ClearModified();

    // The caller empties the pixels before notifying; the backup is then taken from the already
    // empty image, which is why it reads 0 below.
    d.layer->GetImage32().ClearToDefault();
    d.view.OnLayerCleared(d.layer);
    EXPECT_EQ(d.layer->GetMip32().GetLevel(1)->GetPixel(5, 5), 0u);
    // Stronger than reading one zero pixel: the level must hold no content at all.
    EXPECT_FALSE(d.layer->GetMip32().GetLevel(1)->HasContent());
    EXPECT_EQ(d.doc.backup32->GetPixel(5, 5), 0u);
    EXPECT_EQ(d.ValidTiles(), 0u);
    EXPECT_TRUE(d.doc.IsModified());
    ExpectMarkedUpTheChain(d, before);
    EXPECT_TRUE(d.doc.GetContentBounds()->IsEmpty());
}

// No sink installed: the engine side still runs.
TEST(ViewLayerChanged, WithoutASinkTheEngineSideStillRuns) {
    TCommandDoc d(kLayer32bpp);
    d.view.SetSink(nullptr);
    d.Layer()->GetImage32().SetPixel(3, 3, kBlue);
    d.view.OnLayerChanged(d.Layer());
    d.view.OnLayerRectChanged(d.Layer(), 0, 0, 8, 8);
    d.view.UpdateAll();
    d.view.CenterDocument();
    EXPECT_EQ(d.doc.backup32->GetPixel(3, 3), kBlue);
    EXPECT_EQ(d.ValidTiles(), 0u);
    EXPECT_TRUE(d.doc.IsModified());
    // The fixture's sink still exists but is detached, so it must have recorded none of the four
    // calls.
    EXPECT_TRUE(d.sink.Untold());
}

// Requests are forwarded one for one, so two centrings arrive as two. Neither call touches the
// tile cache, since redrawing the view does not mean that the document's pixels changed.
TEST(ViewSink, RedrawAndCentringArePassedOn) {
    TCommandDoc d(kLayer32bpp);
    d.view.UpdateAll();
    d.view.CenterDocument();
    d.view.CenterDocument();
    EXPECT_EQ(d.sink.updates, 1);
    EXPECT_EQ(d.sink.centrings, 2);
    EXPECT_EQ(d.ValidTiles(), d.AllTiles());
}

// --- Masks ---------------------------------------------------------------------------------------

TEST(ViewMask, LayerWithoutAMaskReportsFalseAndChangesNothing) {
    TCommandDoc d(kLayer32bpp);
    CMangaLayer* layer = d.Layer();
    // The stale pixel acts as a probe: if a mask call refreshed the layer before noticing that
    // there is no mask, level 1 and the backup would pick it up.
    layer->GetImage32().SetPixel(1, 1, kBlue);  // not yet refreshed: must stay so
    const uint64_t counter = layer->GetChangeCounter();
    EXPECT_FALSE(d.view.OnMaskRectChanged(layer, 0, 0, 10, 10));
    EXPECT_FALSE(d.view.OnMaskRectChanged(layer, TRect(0, 0, kW, kH)));
    EXPECT_FALSE(d.view.OnMaskChanged(layer));
    EXPECT_TRUE(d.sink.Untold());
    EXPECT_EQ(d.ValidTiles(), d.AllTiles());
    EXPECT_FALSE(d.doc.IsModified());
    EXPECT_EQ(layer->GetChangeCounter(), counter);
    EXPECT_EQ(layer->GetMip32().GetLevel(1)->GetPixel(0, 0), 0u);
    EXPECT_EQ(d.doc.backup32->GetPixel(1, 1), 0u);
}

// Mask coordinates: the mask's own offset places the rectangle in the document.
TEST(ViewMask, RectChangedRefreshesLevelsBackupAndTheMovedRectangle) {
    TCommandDoc d(kLayer32bpp);
    CMangaLayer* layer = d.Layer();
    ASSERT_NE(layer->AddMask(kW, kH, 1), nullptr);
    // The mask was added directly on the layer, so its backup is taken here, while the mask is
    // still unpainted. The value found in it later must therefore come from the rectangle refresh.
    d.doc.BackupActiveMask();
    CMangaLayerMask* mask = layer->GetMask();
    mask->SetOffset(-128, 0);
    // Mask columns 128 to 255 move by the mask's -128 to 0 to 127. Using the layer's offset
    // instead would place them at 384, so the two cases cannot be confused.
    layer->SetOffset(256, 0);  // not the mask's
    const uint64_t counter = layer->GetChangeCounter();
    mask->image.FillRect(200, 10, 2, 2, 65535);
    EXPECT_TRUE(d.view.OnMaskRectChanged(layer, 128, 0, 128, 128));

    // Level 1 pixel (100, 5) stands for mask pixels 200 to 201 by 10 to 11, exactly the filled
    // block, so averaging keeps the full 65535.
    EXPECT_EQ(mask->levels.GetLevel(1)->GetPixel(100, 5), 65535);
    EXPECT_EQ(d.doc.maskBackup->GetPixel(201, 11), 65535);
    ASSERT_EQ(d.sink.rects.size(), 1u);
    EXPECT_EQ(d.sink.rects[0], TRect(0, 0, 128, 128));
    EXPECT_FALSE(d.doc.tileCache->IsTileValid(0, 0));
    EXPECT_EQ(d.ValidTiles(), d.AllTiles() - 1);
    EXPECT_TRUE(d.doc.IsModified());
    EXPECT_GT(layer->GetChangeCounter(), counter);

    // The whole mask, cut to the canvas.
    d.sink.rects.clear();
    EXPECT_TRUE(d.view.OnMaskChanged(layer));
    ASSERT_EQ(d.sink.rects.size(), 1u);
    // The mask is as wide as the canvas but shifted left by 128, so its first 128 columns fall
    // outside and kW - 128 remain.
    EXPECT_EQ(d.sink.rects[0], TRect(0, 0, kW - 128, kH));
}

// Clearing a mask empties the mask's own levels and preview but must leave the layer's pixels
// represented: their mip level and backup end up green, and the content bounds still cover their
// tile.
TEST(ViewMask, ClearedResetsTheMaskLevelsAndRetakesBothBackups) {
    TCommandDoc d(kLayer32bpp);
    CMangaLayer* layer = d.Layer();
    ASSERT_NE(layer->AddMask(kW, kH, 1), nullptr);
    CMangaLayerMask* mask = layer->GetMask();
    mask->image.FillRect(0, 0, 300, 300, 40000);
    layer->GetImage32().FillRect(0, 0, 8, 8, kGreen);
    ASSERT_TRUE(d.view.OnMaskChanged(layer));
    ASSERT_EQ(d.doc.maskBackup->GetPixel(5, 5), 40000);
    // Proves the level was filled beforehand, so finding it without content later shows a real
    // reset.
    ASSERT_NE(mask->levels.GetLevel(1)->GetPixel(5, 5), 0);
    d.DrawCache();
    d.doc.ClearModified();

    mask->image.ClearToDefault();
    d.view.OnMaskCleared(layer);
    EXPECT_FALSE(mask->levels.GetLevel(1)->HasContent());
    EXPECT_TRUE(AllPixelsAre(mask->preview, 0));
    EXPECT_EQ(d.doc.maskBackup->GetPixel(5, 5), 0);
    EXPECT_EQ(d.doc.backup32->GetPixel(5, 5), kGreen);  // the pixels' backup re-taken too
    EXPECT_EQ(layer->GetMip32().GetLevel(1)->GetPixel(1, 1), kGreen);
    EXPECT_EQ(d.ValidTiles(), 0u);
    EXPECT_TRUE(d.doc.IsModified());
    EXPECT_EQ(*d.doc.GetContentBounds(), TRect(0, 0, 128, 128));
}

// --- The selection -------------------------------------------------------------------------------

TEST(ViewSelection, RectChangedFoldsTilesRebuildsLevelsAndBackupWithoutModifying) {
    TCommandDoc d(kLayer32bpp);
    CMangaSelection* s = d.Selection();
    s->mask.SetPixel(5, 5, 255);
    // Writing 0 back leaves the tile allocated, as the assertion below confirms. It lies outside
    // the notified rectangle, so its release shows that folding is not limited to that rectangle.
    s->mask.SetPixel(5, 5, 0);  // an allocated tile of zeros
    s->mask.FillRect(200, 20, 2, 2, 255);
    ASSERT_TRUE(s->mask.IsTileAllocated(0, 0));
    const uint64_t counter = d.Layer()->GetChangeCounter();
    d.view.OnSelectionRectChanged(s, 128, 0, 128, 128);

    EXPECT_FALSE(s->mask.IsTileAllocated(0, 0));
    EXPECT_EQ(s->levels.GetLevel(1)->GetPixel(100, 10), 255);
    EXPECT_EQ(d.doc.selectionBackup->GetPixel(201, 21), 255);
    // Unlike a layer rectangle, a selection rectangle drops every composite tile and sends the
    // sink one whole invalidation.
    EXPECT_EQ(d.ValidTiles(), 0u);
    EXPECT_EQ(d.sink.cacheInvalidations, 1);
    // Selecting is not an edit of the document: neither the modified flag nor the layer's counter
    // may move.
    EXPECT_FALSE(d.doc.IsModified());
    EXPECT_EQ(d.Layer()->GetChangeCounter(), counter);
}

TEST(ViewSelection, ChangedCoversTheWholeSelection) {
    TCommandDoc d(kLayer32bpp);
    CMangaSelection* s = d.Selection();
    // The block sits far from the origin, so a refresh that covered just the first tiles would
    // miss it. It halves to level 1 pixel (250, 190).
    s->mask.FillRect(500, 380, 2, 2, 255);
    d.view.OnSelectionChanged(s);
    EXPECT_EQ(s->levels.GetLevel(1)->GetPixel(250, 190), 255);
    EXPECT_EQ(d.doc.selectionBackup->GetPixel(501, 381), 255);
    EXPECT_EQ(d.ValidTiles(), 0u);
    EXPECT_FALSE(d.doc.IsModified());
}

// Filled: preview 255 everywhere; cleared: 0 until redrawn; both re-take the backup whole.
TEST(ViewSelection, FilledAndClearedSetThePreviewAndLevels) {
    TCommandDoc d(kLayer32bpp);
    CMangaSelection* s = d.Selection();
    s->mask.Clear(255);
    d.view.OnSelectionFilled(s);
    EXPECT_TRUE(AllPixelsAre(s->preview, 255));
    EXPECT_EQ(s->levels.GetLevel(1)->GetPixel(0, 0), 255);
    // A level 10 pixel spans 1024 pixels a side, so this checks that the fill reaches the coarse
    // levels too.
    EXPECT_EQ(s->levels.GetLevel(10)->GetPixel(0, 0), 255);
    EXPECT_EQ(d.doc.selectionBackup->GetPixel(kW - 1, kH - 1), 255);
    EXPECT_EQ(d.ValidTiles(), 0u);
    EXPECT_FALSE(d.doc.IsModified());

    // The cache is redrawn so that the zero valid tiles below are the work of OnSelectionCleared,
    // not left over from the fill.
    d.DrawCache();
    s->mask.Reset();
    d.view.OnSelectionCleared(s);
    EXPECT_TRUE(AllPixelsAre(s->preview, 0));
    EXPECT_FALSE(s->levels.GetLevel(1)->HasContent());
    EXPECT_EQ(d.doc.selectionBackup->GetPixel(kW - 1, kH - 1), 0);
    EXPECT_EQ(d.ValidTiles(), 0u);
    // The sink's count runs on through the test: one invalidation for the fill and one for the
    // clear.
    EXPECT_EQ(d.sink.cacheInvalidations, 2);
    EXPECT_FALSE(d.doc.IsModified());
}

// Replaced: levels emptied and rebuilt inside the tile-aligned rectangle only, preview 0.
TEST(ViewSelection, ReplacedRebuildsOnlyInsideTheRectangle) {
    TCommandDoc d(kLayer32bpp);
    CMangaSelection* s = d.Selection();
    s->mask.Clear(255);
    // Filling first puts 255 into the preview, levels and backup, so anything the replacement
    // fails to empty would show as a leftover 255.
    d.view.OnSelectionFilled(s);
    s->mask.Reset();
    s->mask.FillRect(130, 130, 20, 20, 255);
    d.view.OnSelectionReplaced(s, TRect(130, 130, 20, 20));
    EXPECT_TRUE(AllPixelsAre(s->preview, 0));
    // The rectangle 130 to 149 lies in tile (1, 1), covering 128 to 255. Level 1 pixel (70, 70)
    // stands for 140 to 141, inside the new selection, so it is rebuilt.
    EXPECT_EQ(s->levels.GetLevel(1)->GetPixel(70, 70), 255);
    EXPECT_EQ(s->levels.GetLevel(1)->GetPixel(10, 10), 0);  // was 255 before the reset
    EXPECT_EQ(d.doc.selectionBackup->GetPixel(140, 140), 255);
    // Pixel (10, 10) is outside the rectangle but still reads 0, so the backup is brought up to
    // date beyond the rebuilt area.
    EXPECT_EQ(d.doc.selectionBackup->GetPixel(10, 10), 0);
    EXPECT_EQ(d.ValidTiles(), 0u);
    EXPECT_FALSE(d.doc.IsModified());
}

}  // namespace document_view_test
}  // namespace neet
