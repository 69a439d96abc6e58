// The command frame: pending liquify made permanent as its own step, the filters' history and
// refresh entry points, and the fill through a coverage mask recorded as one undoable step.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "base/system/alloc_fault.h"
#include "engine/command/controller.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/command/command_fixture.h"

namespace neet {
namespace command_controller_test {

using namespace command_test;
using Coverage = CImageTile<CImage8, 128>;
using TSteps = std::vector<std::pair<int, std::string>>;

constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;

// Liquify strokes over layer 0: a blue area with a red square, then one drag that shifts a
// 40 x 40 area three pixels sideways. The pixels before the drag go to before.
void LiquifyDrag(TCommandDoc& d, std::vector<uint32_t>* before = nullptr) {
    // The order matters: pixels are written straight into the image, the layer is told, and only
    // then is the stroke backup taken, because the displacement is applied to the backed-up
    // pixels. The red square gives the drag something to show; shifting plain blue would change no
    // pixel.
    CMangaLayer* layer = d.Layer();
    layer->GetImage32().FillRect(0, 0, 256, 256, kBlue);
    layer->GetImage32().FillRect(100, 100, 20, 20, kRed);
    layer->OnUpdate();
    d.doc.BackupActiveLayer();
    if (before)
        for (int x = 90; x < 130; ++x) before->push_back(layer->GetImage32().GetPixel(x, 110));
    CImageTile<CImage64, 128>* map = d.doc.GetLiquifyMap();
    ASSERT_NE(map, nullptr);
    // The low 32 bits hold the sideways displacement, 3 shifted left by 16; the upper half stays
    // 0, so nothing moves down. The cast through uint32_t would keep a negative displacement from
    // spreading its sign into the upper half.
    map->FillRect(90, 90, 40, 40, uint64_t(uint32_t(3 << 16)));
    d.doc.ApplyLiquifyToLayers(0, TRect(90, 90, 40, 40), true, true);
    // Set by hand, because the drag is applied straight to the document here and not through the
    // controller.
    d.controller.liquifyUsed = true;
    ASSERT_TRUE(d.doc.HasLayerBackupTiles());
}

// Work is pending if a layer still has backup tiles or the map still holds a displacement; a map
// that was never created counts as empty. The controller's liquifyUsed flag is left out on purpose
// of the tests, which check it separately.
bool LiquifyPending(TCommandDoc& d) {
    return d.doc.HasLayerBackupTiles() ||
           (d.doc.liquifyMap && !d.doc.liquifyMap->GetContentBounds().IsEmpty());
}

// --- Pending liquify -----------------------------------------------------------------------------

TEST(FinishLiquify, NothingPendingRecordsNothing) {
    TCommandDoc d(kLayer32bpp);
    d.controller.FinishLiquify();
    EXPECT_EQ(d.undo.GetCount(), 0);
    // An empty document has nothing pending either.
    ASSERT_TRUE(d.doc.Reset(kW, kH));
    d.controller.FinishLiquify();
    EXPECT_EQ(d.undo.GetCount(), 0);
}

TEST(FinishLiquify, PendingWorkBecomesOneStepAndTheWorkImagesEmpty) {
    TCommandDoc d(kLayer32bpp);
    std::vector<uint32_t> before;
    LiquifyDrag(d, &before);
    CMangaLayer* layer = d.Layer();
    // Finds the first column that the drag changed, or -1 if there is none. The later checks
    // follow this one pixel to prove that finishing neither reverts the result nor applies it
    // twice.
    int moved = -1;
    for (int x = 90; x < 130 && moved < 0; ++x)
        if (layer->GetImage32().GetPixel(x, 110) != before[size_t(x - 90)]) moved = x;
    ASSERT_GE(moved, 0) << "the drag moved nothing";

    d.controller.FinishLiquify();
    ASSERT_EQ(d.Steps(), (TSteps{{UNDO_LAYER_LIQUIFY_DONE, "Liquify Done"}}));
    const CMangaUndoItem* item = d.undo.GetUndoItem(d.undo.GetUndoableSlots()[0]);
    // The displaced area grown by the largest displacement plus one: 3 + 1 across, 0 + 1 down.
    EXPECT_EQ(item->rect, TRect(86, 89, 48, 42));
    EXPECT_EQ(item->indices, std::vector<int32_t>{0});
    EXPECT_FALSE(LiquifyPending(d));
    // The result stays, and the stroke backup now holds it.
    EXPECT_NE(layer->GetImage32().GetPixel(moved, 110), before[size_t(moved - 90)]);
    // The backup has to match the result, since the next drag starts from it.
    EXPECT_EQ(d.doc.backup32->GetPixel(moved, 110), layer->GetImage32().GetPixel(moved, 110));

    // A second call finds neither tiles nor displacement and must not add an empty step.
    d.controller.FinishLiquify();
    EXPECT_EQ(d.undo.GetCount(), 1);
}

// A layer is listed when selected, visible and unlocked (itself and its folders) and it has
// tiles in the grown area.
TEST(FinishLiquify, ListsTheTouchedSelectedLayers) {
    TCommandDoc d(kLayer32bpp);
    CMangaLayer* other = d.Append(kLayer32bpp);
    CMangaLayer* locked = d.Append(kLayer32bpp);
    CMangaLayer* far = d.Append(kLayer32bpp);
    // The point (95, 95) lies inside the grown area (86, 89, 48, 42), so the unlocked layer is
    // listed, and the locked one is missing for its lock alone and not for lack of content.
    other->GetImage32().SetPixel(95, 95, kGreen);
    locked->GetImage32().SetPixel(95, 95, kGreen);
    locked->SetLocked(1);
    far->SetOffset(256, 0);  // its image starts right of the drag
    // Image pixel (244, 380) is document pixel (500, 380). The layer is selected and has content,
    // so only the position of its tiles keeps it off the list.
    far->GetImage32().SetPixel(244, 380, kGreen);
    // Selected before the drag, so that the other layers already belong to the selection when the
    // displacement is applied.
    for (int i = 1; i <= 3; ++i) d.doc.layers.SetSelected(i, true);
    LiquifyDrag(d);
    d.controller.FinishLiquify();
    ASSERT_EQ(d.undo.GetCount(), 1);
    EXPECT_EQ(d.undo.GetUndoItem(d.undo.GetUndoableSlots()[0])->indices,
              (std::vector<int32_t>{0, 1}));
}

// Backup tiles without any displacement left still count as pending work.
TEST(FinishLiquify, BackupTilesAloneArePending) {
    TCommandDoc d(kLayer32bpp);
    // Marks backup tiles by hand, with no drag and no displacement in the map, to reach this state
    // alone.
    d.Layer()->GetBackupGrid().MarkRect(0, 0, 10, 10);
    ASSERT_TRUE(d.doc.HasLayerBackupTiles());
    d.controller.FinishLiquify();
    EXPECT_EQ(d.Steps(), (TSteps{{UNDO_LAYER_LIQUIFY_DONE, "Liquify Done"}}));
    EXPECT_FALSE(d.doc.HasLayerBackupTiles());
}

TEST(FinishLiquify, ACommandAfterLiquifyStrokesRecordsTwoSteps) {
    TCommandDoc d(kLayer32bpp);
    LiquifyDrag(d);
    Coverage coverage(kW, kH);
    coverage.FillRect(300, 300, 10, 10, 255);
    // The fill itself ends the pending liquify, so the history must list that step first and the
    // fill above it. The filled square is far from the drag, which keeps the two changes apart.
    ASSERT_TRUE(d.controller.FillByMask(kGreen, &coverage, "Fill (Bucket)"));
    EXPECT_EQ(d.Steps(),
              (TSteps{{UNDO_LAYER_LIQUIFY_DONE, "Liquify Done"}, {UNDO_RECT_32, "Fill (Bucket)"}}));
    EXPECT_FALSE(LiquifyPending(d));
}

// Without memory for the step the result still becomes permanent, unrecorded: left pending,
// the next drag would redraw from backups older than what later commands change.
TEST(FinishLiquify, StepWithoutMemoryStillEndsThePendingWork) {
    TCommandDoc d(kLayer32bpp);
    LiquifyDrag(d);
    const uint32_t moved = d.Layer()->GetImage32().GetPixel(100, 110);
    // The very first allocation inside FinishLiquify fails. The flag is read before disarming and
    // asserted below, as without a failure the test would show nothing.
    ArmAllocationFailure(1);
    d.controller.FinishLiquify();
    const bool fired = AllocationFailureFired();
    DisarmAllocationFailure();
    ASSERT_TRUE(fired);
    EXPECT_EQ(d.undo.GetCount(), 0);
    EXPECT_FALSE(LiquifyPending(d));
    EXPECT_EQ(d.Layer()->GetImage32().GetPixel(100, 110), moved);
}

TEST(CommitLiquifyIfPending, TheLiquifyToolKeepsItPendingAnotherToolCommits) {
    TCommandDoc d(kLayer32bpp);
    LiquifyDrag(d);
    // The argument tells whether the liquify tool stays in use. With true, tiles, displacement and
    // flag are all left for the next stroke; with false, the work becomes a step and the flag is
    // cleared.
    d.controller.CommitLiquifyIfPending(true);
    EXPECT_EQ(d.undo.GetCount(), 0);
    EXPECT_TRUE(LiquifyPending(d));
    EXPECT_TRUE(d.controller.liquifyUsed);

    d.controller.CommitLiquifyIfPending(false);
    EXPECT_EQ(d.Steps(), (TSteps{{UNDO_LAYER_LIQUIFY_DONE, "Liquify Done"}}));
    EXPECT_FALSE(LiquifyPending(d));
    EXPECT_FALSE(d.controller.liquifyUsed);
}

TEST(CommitLiquifyIfPending, BackupTilesCommitWithoutTheFlag) {
    TCommandDoc d(kLayer32bpp);
    LiquifyDrag(d);
    // The flag is only one of the signs: backup tiles on a layer are enough to make the commit
    // happen.
    d.controller.liquifyUsed = false;
    d.controller.CommitLiquifyIfPending(false);
    EXPECT_EQ(d.undo.GetCount(), 1);
    EXPECT_FALSE(LiquifyPending(d));
}

TEST(CommitLiquifyIfPending, TheFlagAloneRecordsNothingAndIsCleared) {
    TCommandDoc d(kLayer32bpp);
    // Both flags claim pending work, but there are no tiles and no displacement. No step may
    // appear, and both flags must drop so that they do not trigger the same search again.
    d.controller.liquifyUsed = true;
    d.doc.liquifyPending = true;
    d.controller.CommitLiquifyIfPending(false);
    EXPECT_EQ(d.undo.GetCount(), 0);
    EXPECT_FALSE(d.controller.liquifyUsed);
    EXPECT_FALSE(d.doc.liquifyPending);
}

// --- One-layer filters ---------------------------------------------------------------------------

TEST(SaveLayerUndo, EmptySelectionSavesTheWholeImageOfTheDepth) {
    const struct {
        int32_t kind;
        int code;
    } cases[] = {{kLayer1bpp, UNDO_RECT_1},
                 {kLayer8bpp, UNDO_RECT_8},
                 {kLayer32bpp, UNDO_RECT_32},
                 {kLayer64bpp, UNDO_RECT_64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        TCommandDoc d(c.kind);
        d.Append(kLayer32bpp);  // the active layer stays at index 0
        // An empty selection means no limit, so the filter works on the full layer image and the
        // step stores that same rectangle. The step code follows the pixel depth, since each depth
        // has its own store.
        EXPECT_EQ(d.controller.GetFilterRect(), TRect(0, 0, kW, kH));
        ASSERT_TRUE(d.controller.SaveLayerUndo("Gaussian Blur"));
        ASSERT_EQ(d.Steps(), (TSteps{{c.code, "Gaussian Blur"}}));
        const CMangaUndoItem* item = d.undo.GetUndoItem(d.undo.GetUndoableSlots()[0]);
        EXPECT_EQ(item->rect, TRect(0, 0, kW, kH));
        EXPECT_EQ(item->value1, 0);
    }
}

// The selection's tile bounds moved into layer coordinates; the column of the selected pixel
// decides the tile, the last pixel included.
TEST(SaveLayerUndo, SelectionSavesItsTileBoundsMovedByTheLayerOffset) {
    // The selected pixel is widened to its 128 pixel tile, then the layer offset is subtracted.
    // Column 127 lies in the tile that starts at 0, which is 0 + 128 = 128 in a layer at offset
    // -128; column 128 starts the next tile and gives 256. Row 130 lies in the tile row at 128.
    const struct {
        int x, y, ox;
        TRect rect;
    } cases[] = {{127, 130, -128, TRect(128, 128, 128, 128)},
                 {128, 130, -128, TRect(256, 128, 128, 128)},
                 {kW - 1, kH - 1, 0, TRect(384, 256, 128, 128)},
                 {0, 0, 0, TRect(0, 0, 128, 128)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " offset " << c.ox);
        TCommandDoc d(kLayer32bpp);
        d.Layer()->SetOffset(c.ox, 0);
        // A mask value of 1 is enough: the bounds ask only whether a pixel is selected, not how
        // strongly.
        d.Selection()->mask.SetPixel(c.x, c.y, 1);
        EXPECT_EQ(d.controller.GetFilterRect(), c.rect);
        ASSERT_TRUE(d.controller.SaveLayerUndo("Filter"));
        ASSERT_EQ(d.undo.GetCount(), 1);
        EXPECT_EQ(d.undo.GetUndoItem(d.undo.GetUndoableSlots()[0])->rect, c.rect);
    }
}

TEST(SaveLayerUndo, ASixteenBitLayerIsKeptWholeSoUndoBringsItsPixelsBack) {
    TCommandDoc d(kLayer32bpp);
    CMangaLayer* layer = d.Append(kLayer16bpp);
    d.doc.SetActiveLayer(1);
    // There is no rectangle step for this depth, so the whole layer is stored. The test changes
    // one pixel and adds another: undo must bring back 1234 and also clear the added one.
    layer->GetImage16().SetPixel(7, 9, 1234);
    ASSERT_TRUE(d.controller.SaveLayerUndo("Filter"));
    ASSERT_EQ(d.undo.GetCount(), 1);
    EXPECT_EQ(d.undo.GetUndoItem(0)->code, UNDO_LAYER);
    // The filter's change, then its undo.
    layer->GetImage16().SetPixel(7, 9, 4321);
    layer->GetImage16().SetPixel(200, 100, 99);
    d.controller.RefreshLayer();
    EXPECT_TRUE(d.doc.IsModified());
    int code = 0;
    d.undo.Undo(&d.doc, &d.view, &code);
    ASSERT_EQ(code, UNDO_LAYER);
    // Fetched again by index, so the check does not rely on undo keeping the same layer object
    // alive.
    const CMangaLayer* back = d.doc.GetLayer(1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetImage16().GetPixel(7, 9), 1234);
    EXPECT_EQ(back->GetImage16().GetPixel(200, 100), 0);
}

TEST(SaveLayerUndo, LayersWithoutARectangleStoreRecordNothing) {
    for (int32_t kind : {kLayerFolder, kLayerPen}) {
        SCOPED_TRACE(kind);
        TCommandDoc d(kLayer32bpp);
        d.Append(kind);
        d.doc.SetActiveLayer(1);
        // Cleared after the set-up, so that a modified flag seen below could come only from the
        // calls under test.
        d.doc.ClearModified();
        // The empty rectangle is what makes the three calls agree: nothing to filter, no step, and
        // a refresh that neither notifies the view nor marks the document. A document without
        // layers has to behave in the same way.
        EXPECT_TRUE(d.controller.GetFilterRect().IsEmpty());
        EXPECT_FALSE(d.controller.SaveLayerUndo("Filter"));
        EXPECT_EQ(d.undo.GetCount(), 0);
        d.controller.RefreshLayer();
        EXPECT_TRUE(d.sink.Untold());
        EXPECT_FALSE(d.doc.IsModified());
    }
    TCommandDoc empty(kLayer32bpp);
    ASSERT_TRUE(empty.doc.Reset(kW, kH));
    EXPECT_TRUE(empty.controller.GetFilterRect().IsEmpty());
    EXPECT_FALSE(empty.controller.SaveLayerUndo("Filter"));
    empty.controller.RefreshLayer();
    EXPECT_EQ(empty.undo.GetCount(), 0);
}

// Around a filter: the step, the pixel work, the refresh; undo brings the pixels back.
TEST(RefreshLayer, OptimisesNotifiesTheRectangleAndUndoRestores) {
    TCommandDoc d(kLayer32bpp);
    CMangaLayer* layer = d.Layer();
    // With this offset, layer pixel (200, 200) is document pixel (72, 200), inside the selected
    // tile (0, 128, 128, 128). The layer and document rectangles differ by 128 columns, so mixing
    // them up would show in the checks.
    layer->SetOffset(-128, 0);
    layer->GetImage32().FillRect(200, 200, 2, 2, kBlue);
    d.Selection()->mask.SetPixel(127, 130, 255);  // tile bounds (0, 128, 128, 128)
    ASSERT_TRUE(d.controller.SaveLayerUndo("Filter"));

    auto& image = layer->GetImage32();
    image.FillRect(200, 200, 2, 2, kGreen);
    // Writing a pixel and clearing it leaves an allocated tile with no content. Tile (2, 2) lies
    // outside the filter's rectangle, so its release shows that the clean-up goes over the whole
    // image.
    image.SetPixel(300, 300, kGreen);
    image.SetPixel(300, 300, 0);  // an allocated tile that holds nothing
    ASSERT_TRUE(image.IsTileAllocated(2, 2));
    d.controller.RefreshLayer();
    EXPECT_FALSE(image.IsTileAllocated(2, 2));
    // Level 1 halves the image, so its pixel (100, 100) covers (200, 200) to (201, 201). All four
    // are green, which makes the average exactly green.
    EXPECT_EQ(layer->GetMip32().GetLevel(1)->GetPixel(100, 100), kGreen);
    EXPECT_EQ(d.doc.backup32->GetPixel(200, 200), kGreen);
    ASSERT_EQ(d.sink.rects.size(), 1u);
    // The view is notified in document coordinates, unlike the step, whose rectangle is in layer
    // coordinates.
    EXPECT_EQ(d.sink.rects[0], TRect(0, 128, 128, 128));
    EXPECT_TRUE(d.doc.IsModified());

    int code = 0;
    d.undo.Undo(&d.doc, &d.view, &code);
    EXPECT_EQ(code, UNDO_RECT_32);
    EXPECT_EQ(image.GetPixel(200, 200), kBlue);
}

// --- Several-layer filters -----------------------------------------------------------------------

TEST(SaveLayersUndo, RecordsOneStepOfTheListedLayers) {
    TCommandDoc d(kLayer32bpp);
    d.Append(kLayer8bpp);
    d.Layer(0)->GetImage32().SetPixel(1, 1, kBlue);
    d.Layer(1)->GetImage8().SetPixel(2, 2, 90);
    // Two layers of different depths go into a single step, so one undo has to restore both.
    ASSERT_TRUE(d.controller.SaveLayersUndo({0, 1}, "Filter2"));
    ASSERT_EQ(d.Steps(), (TSteps{{UNDO_LAYER_INDEX, "Filter2"}}));
    EXPECT_EQ(d.undo.GetUndoItem(d.undo.GetUndoableSlots()[0])->indices,
              (std::vector<int32_t>{0, 1}));

    d.Layer(0)->GetImage32().SetPixel(1, 1, kRed);
    d.Layer(1)->GetImage8().SetPixel(2, 2, 7);
    d.controller.RefreshLayers({0, 1});
    int code = 0;
    d.undo.Undo(&d.doc, &d.view, &code);
    EXPECT_EQ(code, UNDO_LAYER_INDEX);
    EXPECT_EQ(d.Layer(0)->GetImage32().GetPixel(1, 1), kBlue);
    EXPECT_EQ(d.Layer(1)->GetImage8().GetPixel(2, 2), 90);
}

TEST(SaveLayersUndo, IndicesOutsideTheListRecordNothing) {
    TCommandDoc d(kLayer32bpp);
    // An empty list, an index past the end, one valid index beside a bad one, a negative one and
    // the largest possible. A single bad index refuses the whole list, so no step is recorded for
    // just part of the layers.
    const std::vector<std::vector<int32_t>> bad = {{}, {1}, {0, 1}, {-1}, {0, INT32_MAX}};
    for (const auto& indices : bad) EXPECT_FALSE(d.controller.SaveLayersUndo(indices, "Filter2"));
    EXPECT_EQ(d.undo.GetCount(), 0);
    EXPECT_FALSE(d.doc.IsModified());
}

TEST(SaveLayersUndo, CommitsPendingLiquifyFirst) {
    TCommandDoc d(kLayer32bpp);
    LiquifyDrag(d);
    // The liquify step has to lie below the filter's step. The drag is then undone on its own,
    // after the filter, and the filter's step holds layers whose liquify result is already final.
    ASSERT_TRUE(d.controller.SaveLayersUndo({0}, "Filter2"));
    EXPECT_EQ(d.Steps(),
              (TSteps{{UNDO_LAYER_LIQUIFY_DONE, "Liquify Done"}, {UNDO_LAYER_INDEX, "Filter2"}}));
}

// Each listed layer refreshes its edit target: the pixels whole, or the whole mask.
TEST(RefreshLayers, RefreshesThePixelsOrTheMaskOfEachLayer) {
    TCommandDoc d(kLayer32bpp);
    CMangaLayer* plain = d.Layer(0);
    CMangaLayer* masked = d.Append(kLayer32bpp);
    ASSERT_NE(masked->AddMask(kW, kH, 1), nullptr);
    plain->GetImage32().FillRect(0, 0, 2, 2, kBlue);
    plain->GetImage32().SetPixel(300, 300, kGreen);
    plain->GetImage32().SetPixel(300, 300, 0);
    masked->GetMask()->image.FillRect(0, 0, 2, 2, 65535);
    // The layer has a mask as its edit target, so these pixels are written only to show that the
    // refresh follows the target and not the image.
    masked->GetImage32().FillRect(0, 0, 2, 2, kRed);  // not its edit target

    // Indices outside the list, here 9 and -3, are skipped and the valid ones are still refreshed.
    // SaveLayersUndo differs: there one bad index refuses the whole call.
    d.controller.RefreshLayers({1, 9, -3, 0});
    EXPECT_EQ(plain->GetMip32().GetLevel(1)->GetPixel(0, 0), kBlue);
    EXPECT_FALSE(plain->GetImage32().IsTileAllocated(2, 2));
    EXPECT_EQ(d.doc.backup32->GetPixel(1, 1), kBlue);  // plain is active
    EXPECT_EQ(masked->GetMask()->levels.GetLevel(1)->GetPixel(0, 0), 65535);
    EXPECT_EQ(d.ValidTiles(), 0u);
    EXPECT_TRUE(d.doc.IsModified());
}

// --- Fill through a coverage mask ----------------------------------------------------------------

struct TFillCase {
    const char* name;
    int32_t kind;
    // If set, the layer's mask is filled, and kind gives only the depth of the layer that carries
    // it.
    bool mask;
    int code;
    uint64_t before;  // at (140, 20) before the fill, and again after undo
    // What a fill with opaque black leaves in the target: 1, 255 and 65535 are full coverage in
    // the 1-bit, 8-bit and mask targets, while the colour layers take the black itself, widened
    // for 64 bits.
    uint64_t filled;
};

const TFillCase kFillCases[] = {
    {"1-bit", kLayer1bpp, false, UNDO_RECT_1, 0, 1},
    {"8-bit", kLayer8bpp, false, UNDO_RECT_8, 100, 255},
    {"32-bit", kLayer32bpp, false, UNDO_RECT_32, kBlue, 0xFF000000u},
    {"64-bit", kLayer64bpp, false, UNDO_RECT_64, Pixel32To64(kBlue), Pixel32To64(0xFF000000u)},
    {"layer mask", kLayer32bpp, true, UNDO_RECT_LM, 1000, 65535},
};

// The mask is looked at before the kind, as the masked case also names a 32-bit layer. Values are
// widened to 64 bits so that one table serves each depth. Coordinates are image coordinates, which
// suits these tests because the layers have no offset.
uint64_t TargetPixel(CMangaLayer& l, const TFillCase& c, int x, int y) {
    if (c.mask) return l.GetMask()->image.GetPixel(x, y);
    switch (c.kind) {
        case kLayer1bpp:
            return l.GetImage1().GetPixel(x, y);
        case kLayer8bpp:
            return l.GetImage8().GetPixel(x, y);
        case kLayer64bpp:
            return l.GetImage64().GetPixel(x, y);
        default:
            return l.GetImage32().GetPixel(x, y);
    }
}

// The counterpart of TargetPixel. The value is cast down to the pixel type, so it must fit the
// depth; those in the table do.
void SetTargetPixel(CMangaLayer& l, const TFillCase& c, int x, int y, uint64_t v) {
    if (c.mask) {
        l.GetMask()->image.SetPixel(x, y, static_cast<CMangaLayer::Image16::Pixel>(v));
        return;
    }
    switch (c.kind) {
        case kLayer1bpp:
            l.GetImage1().SetPixel(x, y, static_cast<CMangaLayer::Image1::Pixel>(v));
            break;
        case kLayer8bpp:
            l.GetImage8().SetPixel(x, y, static_cast<CMangaLayer::Image8::Pixel>(v));
            break;
        case kLayer64bpp:
            l.GetImage64().SetPixel(x, y, static_cast<CMangaLayer::Image64::Pixel>(v));
            break;
        default:
            l.GetImage32().SetPixel(x, y, static_cast<CMangaLayer::Image32::Pixel>(v));
            break;
    }
}

TEST(FillByMask, EveryTargetRecordsOneStepThatUndoTakesBack) {
    for (const TFillCase& c : kFillCases) {
        SCOPED_TRACE(c.name);
        TCommandDoc d(c.kind);
        CMangaLayer* layer = d.Layer();
        if (c.mask) {
            ASSERT_NE(layer->AddMask(kW, kH, 1), nullptr);
            // The mask was added after the document was set up, so its stroke backup is taken
            // here; the test later reads maskBackup to see that the fill refreshed it.
            d.doc.BackupActiveMask();
        }
        // Two probes: (140, 20) lies inside the coverage, which spans columns 130 to 149 and rows
        // 10 to 29, and (300, 300) lies far outside. The second must keep its value through both
        // the fill and the undo.
        SetTargetPixel(*layer, c, 140, 20, c.before);
        SetTargetPixel(*layer, c, 300, 300, c.before);
        Coverage coverage(kW, kH);
        coverage.FillRect(130, 10, 20, 20, 255);

        ASSERT_TRUE(d.controller.FillByMask(0xFF000000u, &coverage, "Fill (Bucket)"));
        ASSERT_EQ(d.Steps(), (TSteps{{c.code, "Fill (Bucket)"}}));
        EXPECT_EQ(d.undo.GetUndoItem(d.undo.GetUndoableSlots()[0])->rect, TRect(130, 10, 20, 20));
        EXPECT_EQ(TargetPixel(*layer, c, 140, 20), c.filled);
        EXPECT_EQ(TargetPixel(*layer, c, 300, 300), c.before);
        ASSERT_EQ(d.sink.rects.size(), 1u);
        EXPECT_EQ(d.sink.rects[0], TRect(130, 10, 20, 20));
        EXPECT_TRUE(d.doc.IsModified());
        if (c.mask) {
            EXPECT_EQ(d.doc.maskBackup->GetPixel(140, 20), c.filled);
        }

        int code = 0;
        d.undo.Undo(&d.doc, &d.view, &code);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(TargetPixel(*layer, c, 140, 20), c.before);
        EXPECT_EQ(TargetPixel(*layer, c, 300, 300), c.before);
    }
}

// The derived images and the stroke backup follow the fill, and the selection limits it.
TEST(FillByMask, RefreshesTheLayerAndKeepsInsideTheSelection) {
    TCommandDoc d(kLayer32bpp);
    CMangaLayer* layer = d.Layer();
    d.Selection()->mask.FillRect(0, 0, 128, 128, 255);
    Coverage coverage(kW, kH);
    coverage.FillRect(100, 0, 100, 4, 255);
    ASSERT_TRUE(d.controller.FillByMask(kRed, &coverage, "Fill (Bucket)"));
    // The coverage spans columns 100 to 199 and the selection ends at 127, so 28 columns remain.
    // The step stores just this overlap.
    EXPECT_EQ(d.undo.GetUndoItem(d.undo.GetUndoableSlots()[0])->rect, TRect(100, 0, 28, 4));
    EXPECT_EQ(layer->GetImage32().GetPixel(127, 1), kRed);
    EXPECT_EQ(layer->GetImage32().GetPixel(128, 1), 0u);
    // Level 1 pixel (60, 0) covers columns 120 and 121 of rows 0 and 1, all inside the fill, so it
    // must be pure red.
    EXPECT_EQ(layer->GetMip32().GetLevel(1)->GetPixel(60, 0), kRed);
    EXPECT_EQ(d.doc.backup32->GetPixel(127, 1), kRed);
    // The content bounds go by whole tiles: a strip of 28 x 4 pixels makes the first tile count in
    // full.
    EXPECT_EQ(*d.doc.GetContentBounds(), TRect(0, 0, 128, 128));
}

TEST(FillByMask, RefusesWithoutRecordingOrChangingAnything) {
    // Each value stands for one reason to refuse; the switch below prepares the document for it.
    // Wrong size, empty and null coverage need no change to the document and take the default
    // branch.
    enum TBad {
        kNullMask,
        kLocked,
        kInLockedFolder,
        kFolder,
        k16Bit,
        kWrongSize,
        kEmpty,
        kNoLayer
    };
    const struct {
        const char* name;
        TBad bad;
    } cases[] = {{"null coverage", kNullMask},
                 {"locked layer", kLocked},
                 {"in a locked folder", kInLockedFolder},
                 {"folder", kFolder},
                 {"16-bit layer", k16Bit},
                 {"coverage of another size", kWrongSize},
                 {"empty coverage", kEmpty},
                 {"no layer", kNoLayer}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCommandDoc d(kLayer32bpp);
        Coverage coverage(c.bad == kWrongSize ? kW + 1 : kW, kH);
        if (c.bad != kEmpty) coverage.FillRect(0, 0, 50, 50, 255);
        CMangaLayer* target = d.Layer();
        switch (c.bad) {
            case kLocked:
                target->SetLocked(1);
                break;
            case kInLockedFolder: {
                CMangaLayer* folder = d.Append(kLayerFolder);
                folder->SetLocked(1);
                target->SetParentId(folder->GetId());
                // The parent is set by id, so the indices are rebuilt before the folder's lock can
                // be found from the child. The layer itself stays unlocked: its folder alone must
                // stop the fill.
                d.doc.RebuildParentIndices();
                d.doc.SetActiveLayer(0);
                break;
            }
            case kFolder:
                d.Append(kLayerFolder);
                d.doc.SetActiveLayer(1);
                break;
            case k16Bit:
                target = d.Append(kLayer16bpp);
                d.doc.SetActiveLayer(1);
                break;
            case kNoLayer:
                ASSERT_TRUE(d.doc.Reset(kW, kH));
                // The reset leaves no layers, so the pointer taken earlier must not be used again.
                target = nullptr;
                break;
            default:
                break;
        }
        // Draws the whole cache and clears the modified flag once the set-up is done. If every
        // tile is still valid afterwards, the refused fill has not invalidated anything.
        d.DrawCache();
        d.doc.ClearModified();
        EXPECT_FALSE(d.controller.FillByMask(kRed, c.bad == kNullMask ? nullptr : &coverage,
                                             "Fill (Bucket)"));
        EXPECT_EQ(d.undo.GetCount(), 0);
        EXPECT_FALSE(d.doc.IsModified());
        EXPECT_TRUE(d.sink.Untold());
        EXPECT_EQ(d.ValidTiles(), d.AllTiles());
        if (target) {
            EXPECT_FALSE(target->HasContent());
        }
    }
}

// A history step that cannot be had stops the fill before anything changes: every allocation
// of the step, walked in turn. The walk ends at the first failure past the step (the fill's own
// tiles, whose loss the fill does not report).
TEST(FillByMask, StepWithoutMemoryChangesNothing) {
    int refused = 0;
    // Each round fails the n-th allocation on a new document. The limit of 1000 only keeps the
    // walk finite if the exit below is never taken.
    for (int64_t n = 1; n < 1000; ++n) {
        SCOPED_TRACE(n);
        TCommandDoc d(kLayer32bpp);
        Coverage coverage(kW, kH);
        coverage.FillRect(0, 0, 50, 50, 255);
        ArmAllocationFailure(n);
        const bool filled = d.controller.FillByMask(kRed, &coverage, "Fill (Bucket)");
        const bool fired = AllocationFailureFired();
        DisarmAllocationFailure();
        // A fill that returns true despite the failure had its step already, so later rounds would
        // no longer test the step.
        if (!fired || filled) break;
        ++refused;
        EXPECT_EQ(d.undo.GetCount(), 0);
        EXPECT_FALSE(d.Layer()->GetImage32().HasContent());
        EXPECT_FALSE(d.doc.IsModified());
        EXPECT_TRUE(d.sink.Untold());
        // The caller's coverage must come back as it was, so that the fill can be tried again with
        // it.
        EXPECT_EQ(coverage.GetPixel(49, 49), 255);
    }
    // At least one allocation of the step must have been refused, or the loop has checked nothing.
    EXPECT_GE(refused, 1);
}

}  // namespace command_controller_test
}  // namespace neet
