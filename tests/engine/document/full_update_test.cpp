// The merged-row cache (band compositing, plain and selection-tinted rows kept apart, rows that
// cannot be had) and the small document-wide refreshes.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

#include "base/system/profiler.h"
#include "engine/anime/anime.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "image/plain/image.h"
#include "image/raster/halftone.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/document/tree_fixture.h"

namespace neet {
namespace full_update_test {

constexpr int kW = 40;
constexpr int kH = 150;  // two whole 64-row bands and a short third
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;

std::unique_ptr<CMangaEngine> MakeDoc(int w = kW, int h = kH) {
    auto doc = std::make_unique<CMangaEngine>();
    EXPECT_TRUE(doc->SetCanvasSize(w, h));
    return doc;
}

CMangaLayer* AddLayer(CMangaEngine& doc, int kind = kLayer32bpp) {
    CMangaLayer* l = tree_fixture::AppendLayer(doc, kind);
    doc.RebuildParentIndices();
    return l;
}

// A current selection of the canvas size, nothing selected.
CMangaSelection* AddSelection(CMangaEngine& doc) {
    auto* s = new CMangaSelection();
    s->engine = &doc;
    EXPECT_TRUE(s->Resize(doc.width, doc.height));
    doc.selections[doc.selectionCount] = s;
    doc.currentSelection = doc.selectionCount++;
    return s;
}

TEST(CompositeRow, RowsOutsideTheDocumentAreNull) {
    auto doc = MakeDoc();
    AddLayer(*doc)->GetImage32().Clear(kRed);
    AddSelection(*doc);
    for (bool tinted : {false, true}) {
        EXPECT_EQ(doc->GetCompositeRow(-1, tinted), nullptr);
        EXPECT_EQ(doc->GetCompositeRow(kH, tinted), nullptr);
        EXPECT_EQ(doc->GetCompositeRow(INT32_MIN, tinted), nullptr);
        ASSERT_NE(doc->GetCompositeRow(kH - 1, tinted), nullptr);
    }
}

TEST(CompositeRow, MergesTheLayersOverATransparentBackground) {
    auto doc = MakeDoc();
    doc->checkerBG = false;  // the paper colour must not show in the merged rows
    doc->bgColor = 0xFF00FF00u;
    CMangaLayer* l = AddLayer(*doc);
    l->GetImage32().SetPixel(5, 70, kRed);
    const uint32_t* row = doc->GetCompositeRow(70, false);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row[5], kRed);
    EXPECT_EQ(row[4], 0u);
    EXPECT_EQ(row[kW - 1], 0u);
}

// The rows of one 64-row band come from one compositing: a change made after the first row was
// read shows neither in row 0 nor in row 63 until ClearComposite, while row 64 (the next band,
// composited after the change) has it.
TEST(CompositeRow, OneCompositePerBandUntilCleared) {
    auto doc = MakeDoc();
    CMangaLayer* l = AddLayer(*doc);
    CMangaLayer::Image32& image = l->GetImage32();
    const uint32_t* row0 = doc->GetCompositeRow(0, false);
    ASSERT_NE(row0, nullptr);
    EXPECT_EQ(row0[1], 0u);

    image.SetPixel(1, 0, kRed);
    image.SetPixel(1, 63, kRed);
    image.SetPixel(1, 64, kRed);
    EXPECT_EQ(doc->GetCompositeRow(0, false), row0);  // the same cached row, not a new one
    EXPECT_EQ(row0[1], 0u);
    EXPECT_EQ(doc->GetCompositeRow(63, false)[1], 0u);
    EXPECT_EQ(doc->GetCompositeRow(64, false)[1], kRed);

    doc->ClearComposite();
    EXPECT_EQ(doc->GetCompositeRow(63, false)[1], kRed);
    EXPECT_EQ(doc->GetCompositeRow(0, false)[1], kRed);
}

// Every compositor call marks each layer's folder-buffer flag of its slot (slot 0 for a caller
// on its own); clearing the flag before each read tells whether that read composited.
template <class Read>
int CountCompositings(CMangaEngine& doc, int reads, Read read) {
    CMangaLayer* probe = doc.GetLayer(0);
    int count = 0;
    for (int i = 0; i < reads; ++i) {
        probe->SetFolderBufferPending(0, 0);
        read(i);
        if (probe->GetFolderBufferPending(0)) ++count;
    }
    return count;
}

TEST(CompositeRow, RowWalkCompositesEachBandOnce) {
    auto doc = MakeDoc();
    AddLayer(*doc)->GetImage32().Clear(kRed);
    AddSelection(*doc);
    auto plain = [&](int y) { ASSERT_EQ(doc->GetCompositeRow(y, false)[0], kRed); };
    auto tinted = [&](int y) { ASSERT_NE(doc->GetCompositeRow(y, true), nullptr); };
    EXPECT_EQ(CountCompositings(*doc, kH, plain), 3);  // bands 0-63, 64-127, 128-149
    EXPECT_EQ(CountCompositings(*doc, kH, plain), 0);
    EXPECT_EQ(CountCompositings(*doc, kH, tinted), 0);
    doc->ClearComposite();
    EXPECT_EQ(CountCompositings(*doc, kH, [&](int y) { tinted(kH - 1 - y); }), 3);
    EXPECT_EQ(CountCompositings(*doc, kH, plain), 0);
}

TEST(CompositePixelCache, EachTileIsRenderedOnce) {
    auto doc = MakeDoc(300, 200);  // 3 x 2 tiles
    AddLayer(*doc)->GetImage32().Clear(kBlue);
    auto read = [&](int i) {
        ASSERT_EQ(doc->GetCompositePixel((i * 37) % 300, (i * 53) % 200), kBlue);
    };
    EXPECT_EQ(CountCompositings(*doc, 600, read), 6);
    EXPECT_EQ(CountCompositings(*doc, 600, read), 0);
    doc->ClearComposite();
    EXPECT_EQ(CountCompositings(*doc, 1, read), 1);
}

TEST(CompositeRow, ShortLastBandStopsAtTheLastRow) {
    auto doc = MakeDoc();
    CMangaLayer* l = AddLayer(*doc);
    l->GetImage32().SetPixel(kW - 1, kH - 1, kBlue);
    const uint32_t* last = doc->GetCompositeRow(kH - 1, false);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last[kW - 1], kBlue);
    EXPECT_EQ(doc->GetCompositeRow(128, false)[kW - 1], 0u);
}

TEST(CompositeRow, ActiveOnlyViewDrawsOnlyTheActiveLayer) {
    auto doc = MakeDoc();
    AddLayer(*doc)->GetImage32().SetPixel(2, 2, kRed);
    AddLayer(*doc)->GetImage32().SetPixel(3, 2, kBlue);  // appended last: active
    doc->SetShowActiveOnly(true);
    const uint32_t* row = doc->GetCompositeRow(2, false);
    EXPECT_EQ(row[2], 0u);
    EXPECT_EQ(row[3], kBlue);
}

// Pull toward mid-grey at full coverage: every byte moves by 127 toward 128.
TEST(CompositeRow, TintedAndPlainRowsAreNeverMixed) {
    auto doc = MakeDoc();
    AddLayer(*doc)->GetImage32().Clear(kRed);
    CMangaSelection* s = AddSelection(*doc);
    s->mask.SetPixel(3, 5, 255);
    const uint32_t kRedTinted = 0x80807F7Fu;  // A 255->128, R 255->128, G 0->127, B 0->127

    // Plain first, then tinted, then plain again; and the other order on another band.
    const uint32_t* plain = doc->GetCompositeRow(5, false);
    EXPECT_EQ(plain[3], kRed);
    const uint32_t* tinted = doc->GetCompositeRow(5, true);
    EXPECT_NE(tinted, plain);
    EXPECT_EQ(tinted[3], kRedTinted);
    EXPECT_EQ(tinted[2], kRed);  // coverage 0 leaves the pixel alone
    EXPECT_EQ(doc->GetCompositeRow(5, false)[3], kRed);
    EXPECT_EQ(plain[3], kRed);

    s->mask.SetPixel(0, 100, 255);
    EXPECT_EQ(doc->GetCompositeRow(100, true)[0], kRedTinted);
    EXPECT_EQ(doc->GetCompositeRow(100, false)[0], kRed);
    EXPECT_EQ(doc->GetCompositeRow(100, true)[0], kRedTinted);
}

// Half coverage: the shift is Div255(Div255(128 * 255) * 127) = 63.
TEST(CompositeRow, TintFollowsTheSelectionAsItIsNow) {
    auto doc = MakeDoc();
    AddLayer(*doc)->GetImage32().Clear(kRed);
    CMangaSelection* s = AddSelection(*doc);
    EXPECT_EQ(doc->GetCompositeRow(9, true)[4], kRed);
    s->mask.SetPixel(4, 9, 128);
    EXPECT_EQ(doc->GetCompositeRow(9, true)[4], 0xC0C03F3Fu);
}

TEST(CompositeRow, TintedRowWithoutACurrentSelectionIsNull) {
    auto doc = MakeDoc();
    AddLayer(*doc)->GetImage32().Clear(kRed);
    EXPECT_EQ(doc->GetCompositeRow(0, true), nullptr);
    EXPECT_NE(doc->GetCompositeRow(0, false), nullptr);
    AddSelection(*doc);
    doc->currentSelection = 5;  // names an empty slot
    EXPECT_EQ(doc->GetCompositeRow(0, true), nullptr);
}

// A row that cannot be had comes back transparent (never grey, never stale) and is not cached,
// so the next call once memory is back composites it.
TEST(CompositeRow, FailedAllocationYieldsATransparentRow) {
    auto doc = MakeDoc();
    AddLayer(*doc)->GetImage32().Clear(kRed);
    CMangaSelection* s = AddSelection(*doc);
    s->mask.Clear(255);
    doc->failCompositeAllocations = true;
    for (bool tinted : {false, true}) {
        const uint32_t* row = doc->GetCompositeRow(10, tinted);
        ASSERT_NE(row, nullptr);
        for (int x = 0; x < kW; ++x) ASSERT_EQ(row[x], 0u) << "x " << x << " tinted " << tinted;
    }
    doc->failCompositeAllocations = false;
    EXPECT_EQ(doc->GetCompositeRow(10, false)[0], kRed);
    // The plain row exists now; only the tinted row's own allocation fails.
    doc->failCompositeAllocations = true;
    EXPECT_EQ(doc->GetCompositeRow(10, true)[0], 0u);
    EXPECT_EQ(doc->GetCompositeRow(10, false)[0], kRed);
}

// Documents sized by their fields (no row table yet) and canvases that change size under a
// filled cache get tables of the new size: every row read stays inside its allocation.
TEST(CompositeRow, TablesFollowTheCanvasSize) {
    auto doc = std::make_unique<CMangaEngine>();
    doc->width = 20;
    doc->height = 70;
    CMangaLayer* l = AddLayer(*doc);
    l->GetImage32().SetPixel(19, 69, kRed);
    AddSelection(*doc);
    EXPECT_EQ(doc->GetCompositeRow(69, false)[19], kRed);
    EXPECT_EQ(doc->GetCompositeRow(69, true)[19], kRed);

    ASSERT_TRUE(doc->SetCanvasSize(kW, kH));
    ASSERT_TRUE(l->SetSize(kW, kH));
    ASSERT_TRUE(doc->GetSelection(0)->Resize(kW, kH));
    l->GetImage32().SetPixel(kW - 1, 69, kBlue);
    EXPECT_EQ(doc->GetCompositeRow(69, false)[kW - 1], kBlue);
    EXPECT_EQ(doc->GetCompositeRow(69, true)[kW - 1], kBlue);

    doc->width = 60;  // set directly, as the size fields are public
    ASSERT_TRUE(l->SetSize(60, kH));
    l->GetImage32().SetPixel(59, 0, kRed);
    EXPECT_EQ(doc->GetCompositeRow(0, false)[59], kRed);
    EXPECT_EQ(doc->GetCompositeRow(0, true)[59], kRed);
}

// Clearing empties the composite image back to its fill but keeps it sized with its grid, so
// the next read renders again instead of reading a table that is gone.
TEST(CompositeRow, ClearCompositeKeepsTheCachesUsable) {
    auto doc = MakeDoc(200, 140);
    AddLayer(*doc)->GetImage32().Clear(kRed);
    EXPECT_EQ(doc->GetCompositePixel(150, 130), kRed);
    const uint32_t* row = doc->GetCompositeRow(130, false);
    ASSERT_NE(row, nullptr);
    doc->ClearComposite();
    ASSERT_NE(doc->compositeCache->tiles, nullptr);
    EXPECT_EQ(doc->compositeCache->width, 200);
    EXPECT_EQ(doc->compositeCache->CountAllocatedTiles(), 0);
    EXPECT_EQ(doc->compositeCache->GetPixel(150, 130), 0u);
    EXPECT_EQ(doc->rowCacheCount, 140);
    EXPECT_EQ(doc->rowCache[130], nullptr);
    EXPECT_EQ(doc->GetCompositePixel(150, 130), kRed);
    EXPECT_EQ(doc->GetCompositeRow(130, false)[199], kRed);
}

TEST(FullUpdate, ClearChangedFlagsClearsEveryLayer) {
    auto doc = MakeDoc(16, 16);
    for (int i = 0; i < 3; ++i) AddLayer(*doc)->MarkChanged();
    doc->ClearChangedFlags();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(doc->GetLayer(i)->IsChanged());
        EXPECT_FALSE(doc->GetLayer(i)->NeedsSave());
    }
}

// Rows bottom up: 0 layer inside 1, 1 pass-through folder, 2 top layer (active).
std::unique_ptr<CMangaEngine> MakeFolderDoc() {
    auto doc = MakeDoc(16, 16);
    AddLayer(*doc);
    AddLayer(*doc, kLayerFolder)->SetBlendMode(0);
    AddLayer(*doc);
    doc->GetLayer(0)->SetParentId(doc->GetLayer(1)->GetId());
    doc->RebuildParentIndices();
    return doc;
}

TEST(FullUpdate, RebuildsTheTreeCachesAndTakesTheSelection) {
    auto doc = MakeFolderDoc();
    CMangaSelection* s = AddSelection(*doc);
    s->mask.SetPixel(4, 5, 200);
    doc->GetLayer(0)->SetParentIndex(2);  // stale cached index
    doc->throughLists.clear();
    doc->selectionBackup->SetPixel(9, 9, 77);

    doc->UpdateAll(2);
    EXPECT_EQ(doc->GetLayer(0)->GetParentIndex(), 1);
    EXPECT_EQ(doc->GetThroughList(0), std::vector<int32_t>{1});
    EXPECT_TRUE(doc->GetThroughList(2).empty());
    EXPECT_EQ(doc->selectionBackup->GetPixel(4, 5), 200);
    EXPECT_EQ(doc->selectionBackup->GetPixel(9, 9), 0);
    EXPECT_EQ(doc->brushWork.width, 16);
    EXPECT_EQ(doc->brushWork.height, 16);

    // Without a current selection the copy is simply empty.
    doc->currentSelection = 3;
    doc->UpdateAll(2);
    EXPECT_EQ(doc->selectionBackup->GetPixel(4, 5), 0);
}

TEST(FullUpdate, TakesTheActiveLayerAndMaskBackupsAndTheBounds) {
    auto doc = MakeFolderDoc();
    CMangaLayer* inner = doc->GetLayer(0);
    inner->GetImage32().SetPixel(5, 6, kBlue);
    inner->StoreTileBounds();
    CMangaLayerMask* m = inner->AddMask(16, 16);
    ASSERT_NE(m, nullptr);
    m->image.SetPixel(2, 2, 1234);
    doc->layers.SetCurrent(0);
    doc->backup32->SetPixel(9, 9, kRed);

    doc->UpdateAll(0);
    EXPECT_EQ(doc->backupLayerId, inner->GetId());
    EXPECT_EQ(doc->backup32->GetPixel(5, 6), kBlue);
    EXPECT_EQ(doc->backup32->GetPixel(9, 9), 0u);
    EXPECT_EQ(doc->maskBackup->GetPixel(2, 2), 1234);
    EXPECT_FALSE(doc->contentBounds.IsEmpty());
    EXPECT_FALSE(doc->GetLayer(1)->GetCachedTileBounds().IsEmpty());  // the folder's bounds
}

// Each step of the update is timed in its own profiler slot, 81 to 86.
TEST(FullUpdate, EveryStepIsTimedInItsSlot) {
    auto doc = MakeFolderDoc();
    CProfiler& profiler = GetProfiler();
    const bool wasEnabled = profiler.enabled;
    profiler.enabled = true;
    for (int slot = 80; slot <= 87; ++slot) profiler.startTicks[size_t(slot)] = 0;
    doc->UpdateAll(2);
    for (int slot = 81; slot <= 86; ++slot)
        EXPECT_NE(profiler.startTicks[size_t(slot)], 0u) << slot;
    EXPECT_EQ(profiler.startTicks[80], 0u);
    EXPECT_EQ(profiler.startTicks[87], 0u);
    profiler.enabled = wasEnabled;
}

TEST(FullUpdate, HiddenLayersGetNoPassThroughList) {
    auto doc = MakeFolderDoc();
    doc->GetLayer(0)->SetVisible(0);
    doc->UpdateAll(2);
    EXPECT_TRUE(doc->GetThroughList(0).empty());
}

TEST(FullUpdate, AnimationModeShowsTheFrameOfTheIndex) {
    auto doc = MakeFolderDoc();  // frames: the folder (index 1, holding 0) and layer 2
    doc->anime->enabled = true;
    doc->anime->frameList.clear();
    doc->UpdateAll(0);
    EXPECT_EQ(doc->anime->frameList, doc->anime->BuildFrameList());
    EXPECT_EQ(doc->anime->frameList.size(), 2u);
    EXPECT_EQ(doc->anime->currentFrame, doc->anime->GetFrameNumber(1));
    doc->UpdateAll(2);
    EXPECT_EQ(doc->anime->currentFrame, doc->anime->GetFrameNumber(2));
    EXPECT_NE(doc->anime->GetFrameNumber(1), doc->anime->GetFrameNumber(2));
}

TEST(FullUpdate, RefreshAfterInsertMakesTheCurrentLayerActiveAndAloneSelected) {
    auto doc = MakeFolderDoc();
    doc->layers.SetCurrent(1);
    doc->layers.SetSelected(0, true);
    doc->layers.SetSelected(2, true);
    doc->GetLayer(0)->SetParentIndex(-1);
    doc->RefreshAfterInsert(doc->GetLayer(1));
    EXPECT_EQ(doc->layers.GetCurrent(), 1);
    EXPECT_FALSE(doc->layers.IsSelected(0));
    EXPECT_TRUE(doc->layers.IsSelected(1));
    EXPECT_FALSE(doc->layers.IsSelected(2));
    EXPECT_EQ(doc->GetLayer(0)->GetParentIndex(), 1);  // the full update ran
    EXPECT_EQ(doc->backupLayerId, doc->GetLayer(1)->GetId());

    // Inside a folder, the folder remembers the new active layer.
    doc->layers.SetCurrent(0);
    doc->RefreshAfterInsert(doc->GetLayer(0));
    EXPECT_EQ(doc->GetLayer(1)->GetActiveChildId(), doc->GetLayer(0)->GetId());

    // No layer, no layer to refresh: nothing to select, and no crash.
    auto empty = MakeDoc(8, 8);
    empty->RefreshAfterInsert(nullptr);
    EXPECT_EQ(empty->layers.GetCount(), 0);
}

TEST(FullUpdate, ApplyActiveMaskWithoutAMaskChangesNothingAndRunsNoUpdate) {
    auto doc = MakeFolderDoc();
    doc->GetLayer(2)->GetImage32().Clear(kRed);
    doc->GetLayer(0)->SetParentIndex(2);
    doc->ApplyActiveMask();
    EXPECT_EQ(doc->GetLayer(0)->GetParentIndex(), 2);
    EXPECT_EQ(doc->GetLayer(2)->GetImage32().GetPixel(3, 3), kRed);
}

TEST(FullUpdate, ApplyActiveMaskBakesTheMaskAndUpdates) {
    auto doc = MakeFolderDoc();
    CMangaLayer* l = doc->GetLayer(2);
    l->GetImage32().Clear(kRed);
    CMangaLayerMask* m = l->AddMask(16, 16);
    ASSERT_NE(m, nullptr);
    m->image.SetPixel(3, 3, 65535);  // hidden there
    doc->GetLayer(0)->SetParentIndex(2);
    doc->ApplyActiveMask();
    EXPECT_FALSE(l->HasMask());
    EXPECT_EQ(l->GetImage32().GetPixel(3, 3) >> 24, 0u);
    EXPECT_EQ(l->GetImage32().GetPixel(4, 3), kRed);
    EXPECT_EQ(doc->GetLayer(0)->GetParentIndex(), 1);
}

TEST(FullUpdate, ClearStrokeWorkFreesLayerBackupsOnlyWhenAsked) {
    auto doc = MakeDoc(16, 16);
    for (int i = 0; i < 2; ++i) {
        CMangaLayer* l = AddLayer(*doc);
        l->GetBackup32().SetPixel(1, 1, kRed);
        l->GetBackupGrid().MarkRect(0, 0, 4, 4);
    }
    doc->ClearStrokeWork(false);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(doc->GetLayer(i)->HasBackupTiles());
    doc->ClearStrokeWork(true);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(doc->GetLayer(i)->HasBackupTiles());
        EXPECT_EQ(doc->GetLayer(i)->GetBackup32().GetPixel(1, 1), 0u);
    }
}

// The screen and the 1-bit preview follow the new resolution: the preview equals that of a
// layer made at that resolution in the first place.
TEST(FullUpdate, RefreshHalftonesRebuildsScreensAtTheNewResolution) {
    auto makeInk = [](CMangaEngine& doc) {
        CMangaLayer* ink = AddLayer(doc, kLayer8bpp);
        ink->GetImage8().FillRect(0, 0, 40, 30, 100);
        EXPECT_TRUE(ink->SetHalftone(1, 60, true));
        EXPECT_TRUE(ink->RebuildHalftone());
        return ink;
    };
    auto doc = MakeDoc(40, 30);
    doc->SetDpi(600);
    CMangaLayer* ink = makeInk(*doc);
    CMangaLayer* plain = AddLayer(*doc);
    plain->GetImage32().SetPixel(1, 1, kRed);
    auto fresh = MakeDoc(40, 30);
    fresh->SetDpi(300);
    CMangaLayer* expected = makeInk(*fresh);

    const int before = ink->GetHalftoneScreen().CellWidth();
    int differing = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            differing += ink->GetImage1().GetPixel(x, y) != expected->GetImage1().GetPixel(x, y);
    ASSERT_GT(differing, 0);

    doc->SetDpi(300);
    EXPECT_EQ(ink->GetHalftoneScreen().CellWidth(), before);
    doc->RefreshHalftones();
    EXPECT_LT(ink->GetHalftoneScreen().CellWidth(), before);
    EXPECT_EQ(ink->GetHalftoneScreen().CellWidth(), expected->GetHalftoneScreen().CellWidth());
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(ink->GetImage1().GetPixel(x, y), expected->GetImage1().GetPixel(x, y))
                << x << "," << y;
    EXPECT_EQ(plain->GetImage32().GetPixel(1, 1), kRed);
}

// --- Liquify over the selected layers ---------------------------------------------------------

uint32_t Pattern(int x, int y) {
    return 0xFF000000u | uint32_t(x * 2654435761u + y * 40503u) >> 8;
}

CMangaLayer* AddPatternLayer(CMangaEngine& doc) {
    CMangaLayer* l = AddLayer(doc);
    for (int y = 0; y < doc.height; ++y)
        for (int x = 0; x < doc.width; ++x) l->GetImage32().SetPixel(x, y, Pattern(x, y));
    return l;
}

// Every map pixel of the rectangle moves by dx whole pixels to the right (16.16 in the low half).
void FillShift(CMangaEngine& doc, const TRect& r, int dx) {
    CMangaLayer::Image64* map = doc.GetLiquifyMap();
    ASSERT_NE(map, nullptr);
    map->ClearToDefault();
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) map->SetPixel(x, y, uint64_t(uint32_t(dx << 16)));
}

TEST(Liquify, AZeroMapReproducesTheLayerAndTakesItsBackup) {
    auto doc = MakeDoc(200, 140);
    CMangaLayer* l = AddPatternLayer(*doc);
    ASSERT_NE(doc->GetLiquifyMap(), nullptr);
    doc->ApplyLiquifyToLayers(0, TRect(10, 10, 150, 100), true, false);
    EXPECT_TRUE(l->HasBackupTiles());
    for (int y = 0; y < 140; y += 7)
        for (int x = 0; x < 200; x += 5) ASSERT_EQ(l->GetImage32().GetPixel(x, y), Pattern(x, y));
    EXPECT_FALSE(l->IsChanged());
}

// Each step draws from the backup with the whole displacement: a second step with a larger
// shift gives that shift of the original, not the sum of both.
TEST(Liquify, StepsDrawFromTheBackupNotTheLastResult) {
    auto doc = MakeDoc(200, 140);
    CMangaLayer* l = AddPatternLayer(*doc);
    const TRect area(20, 30, 100, 50);
    FillShift(*doc, area, 1);
    doc->ApplyLiquifyToLayers(0, area, true, true);
    EXPECT_TRUE(l->IsChanged());
    EXPECT_EQ(l->GetImage32().GetPixel(20, 30), Pattern(21, 30));
    EXPECT_EQ(l->GetImage32().GetPixel(119, 79), Pattern(120, 79));
    EXPECT_EQ(l->GetImage32().GetPixel(19, 30), Pattern(19, 30));  // outside the map's content
    EXPECT_EQ(l->GetImage32().GetPixel(120, 79), Pattern(120, 79));

    FillShift(*doc, area, 2);
    doc->ApplyLiquifyToLayers(0, area, false, false);
    EXPECT_EQ(l->GetImage32().GetPixel(20, 30), Pattern(22, 30));
    EXPECT_EQ(l->GetImage32().GetPixel(119, 79), Pattern(121, 79));
    doc->ApplyLiquifyToLayers(0, area, true, false);
    EXPECT_EQ(l->GetImage32().GetPixel(20, 30), Pattern(22, 30));
}

// Layers are drawn by whole tiles; with whole the step's rectangle first grows by the largest
// displacement in it (3 whole pixels + 1 = 4), so a step starting 3 pixels past a tile edge
// reaches the tile before it and one starting 4 pixels past, exactly the reach, does not.
TEST(Liquify, WholeGrowsTheRectangleByTheLargestDisplacement) {
    auto doc = MakeDoc(300, 140);
    CMangaLayer* l = AddPatternLayer(*doc);
    FillShift(*doc, TRect(100, 10, 60, 10), 3);
    doc->ApplyLiquifyToLayers(0, TRect(133, 12, 5, 5), true, false);
    EXPECT_EQ(l->GetImage32().GetPixel(140, 12), Pattern(143, 12));
    EXPECT_EQ(l->GetImage32().GetPixel(120, 12), Pattern(120, 12));
    doc->ApplyLiquifyToLayers(0, TRect(132, 12, 5, 5), true, false);
    EXPECT_EQ(l->GetImage32().GetPixel(120, 12), Pattern(120, 12));
    doc->ApplyLiquifyToLayers(0, TRect(131, 12, 5, 5), false, false);
    EXPECT_EQ(l->GetImage32().GetPixel(120, 12), Pattern(120, 12));
    doc->ApplyLiquifyToLayers(0, TRect(131, 12, 5, 5), true, false);
    EXPECT_EQ(l->GetImage32().GetPixel(120, 12), Pattern(123, 12));
}

TEST(Liquify, OnlySelectedVisibleUnlockedLayersMove) {
    auto doc = MakeDoc(140, 140);
    std::vector<CMangaLayer*> ls;
    for (int i = 0; i < 4; ++i) ls.push_back(AddPatternLayer(*doc));
    doc->layers.SetCurrent(0);
    doc->layers.ClearSelection();
    for (int i = 0; i < 3; ++i) doc->layers.SetSelected(i, true);  // 3 stays unselected
    ls[1]->SetVisible(0);
    ls[2]->SetLocked(1);
    const TRect area(0, 0, 64, 64);
    FillShift(*doc, area, 1);
    doc->ApplyLiquifyToLayers(1, area, true, true);
    EXPECT_EQ(ls[0]->GetImage32().GetPixel(5, 5), Pattern(6, 5));
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(ls[size_t(i)]->GetImage32().GetPixel(5, 5), Pattern(5, 5)) << i;
        EXPECT_FALSE(ls[size_t(i)]->IsChanged()) << i;
        EXPECT_FALSE(ls[size_t(i)]->HasBackupTiles()) << i;
    }
}

TEST(Liquify, ResetClearsTheMapsAndEveryBackup) {
    auto doc = MakeDoc(140, 140);
    CMangaLayer* l = AddPatternLayer(*doc);
    const TRect area(0, 0, 64, 64);
    FillShift(*doc, area, 1);
    doc->liquifyMapCopy->SetPixel(3, 3, 77);
    doc->ApplyLiquifyToLayers(0, area, true, false);
    ASSERT_TRUE(l->HasBackupTiles());
    doc->ResetLiquify();
    EXPECT_FALSE(l->HasBackupTiles());
    EXPECT_FALSE(doc->liquifyMap->HasContent());
    EXPECT_FALSE(doc->liquifyMapCopy->HasContent());
    EXPECT_EQ(l->GetImage32().GetPixel(5, 5), Pattern(6, 5));  // the drawn step stays
}

TEST(Liquify, BadRectanglesFarOffsetsAndNoActiveLayerChangeNothing) {
    auto doc = MakeDoc(140, 140);
    FillShift(*doc, TRect(0, 0, 64, 64), 1);
    doc->ApplyLiquifyToLayers(0, TRect(0, 0, 64, 64), true, true);  // no layer at all
    CMangaLayer* l = AddPatternLayer(*doc);
    for (const TRect& r : {TRect(0, 0, -5, 10), TRect(INT32_MAX, INT32_MAX, INT32_MAX, 1),
                           TRect(INT32_MIN, 0, 10, 10)})
        doc->ApplyLiquifyToLayers(7, r, false, true);
    EXPECT_EQ(l->GetImage32().GetPixel(5, 5), Pattern(5, 5));
    EXPECT_FALSE(l->IsChanged());
    l->SetOffset(INT32_MIN, INT32_MAX);
    doc->ApplyLiquifyToLayers(0, TRect(0, 0, 64, 64), true, true);
    l->SetOffset(0, 0);
    EXPECT_EQ(l->GetImage32().GetPixel(5, 5), Pattern(5, 5));
}

TEST(LayerPropCopy, CopiesEveryFieldAndKeepsTheNameOnASelfCopy) {
    CMangaLayerProp a;
    a.id = 7;
    a.parentId = 3;
    a.parentIndex = 2;
    a.kind = kLayer8bpp;
    a.mode = 12;
    a.lumi = 1;
    a.visible = 0;
    a.alpha = 17;
    a.color = 0x11223344u;
    a.uiColor = 0x55667788u;
    a.draft = a.locked = a.clipping = a.protectAlpha = a.reference = 1;
    a.frameNum = 4;
    a.folderOpen = 0;
    a.editTarget = 1;
    a.maskLink = 0;
    a.ofsx = -5;
    a.ofsy = 9;
    a.moveX = 1.5;
    a.moveY = -2.5;
    a.moveStartX = 3.25;
    a.moveStartY = 4.75;
    a.masking = 1;
    a.maskingType = 1;
    a.halftoneType = 2;
    a.halftoneLine = 85;
    a.halftoneDensityType = 1;
    a.halftoneDensityValue = 33;
    a.aa = 2;
    a.name = L"Ink";

    CMangaLayerProp b;
    b.CopyFrom(a);
    auto fields = [](const CMangaLayerProp& p) {
        return std::make_tuple(p.id, p.parentId, p.parentIndex, p.kind, p.mode, p.lumi, p.visible,
                               p.alpha, p.color, p.uiColor, p.draft, p.locked, p.clipping,
                               p.protectAlpha, p.reference, p.frameNum, p.folderOpen, p.editTarget,
                               p.maskLink, p.ofsx, p.ofsy, p.moveX, p.moveY, p.moveStartX,
                               p.moveStartY, p.masking, p.maskingType, p.halftoneType,
                               p.halftoneLine, p.halftoneDensityType, p.halftoneDensityValue, p.aa);
    };
    EXPECT_TRUE(fields(b) == fields(a));
    EXPECT_EQ(b.name, L"Ink");
    a.CopyFrom(a);
    EXPECT_EQ(a.name, L"Ink");
}

}  // namespace full_update_test
}  // namespace neet
