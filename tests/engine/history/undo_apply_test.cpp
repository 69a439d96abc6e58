// Undo and redo: the frame (refusals, ring moves, exit refreshes, refresh flags), the document-wide
// steps, the pixel, selection and mask steps, and undo and redo that run out of memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/rect.h"
#include "base/system/alloc_fault.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "image/tiles/flip_turn.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/history/undo_apply_util.h"

namespace neet {
namespace undo_apply_test {

using undo_test::Ring;
using undo_test::Snapshot;
using undo_test::TRecordingSink;

// A document with its history and a view that records what it was asked.
class UndoApply : public ::testing::Test {
protected:
    // A failed ASSERT here returns from Make alone and the calling test runs on. Make sets up the
    // document but leaves the history as it is, so a test that calls it in a loop also calls
    // undo.ClearAll() to drop the steps of the round before.
    void Make(int w, int h, int32_t kind) { ASSERT_TRUE(doc.Initialize(w, h, kind)); }
    // The return value is the refresh flags of the step. The step's code lands in the member code,
    // or -1 when nothing could be undone, so a test reads both after each call.
    int Undo() { return undo.Undo(&doc, &view, &code); }
    int Redo() { return undo.Redo(&doc, &view, &code); }

    // The declaration order matters: undo and view take the address of doc, and view also that of
    // sink. Members are built from the top down and destroyed from the bottom up, so doc and sink
    // outlive what points at them.
    CMangaEngine doc;
    CMangaUndo undo{&doc};
    TRecordingSink sink;
    CMangaDocumentView view{&doc, &sink};
    int code = 0;
};

// Fills a rectangle of the layer's own image; 1-bit layers take the lowest bit.
void Paint(CMangaLayer& layer, const TRect& r, uint64_t value) {
    // One 64-bit value serves every depth by being cut to its low bits: 0x1234567812345678 paints
    // 0x12345678 on a 32-bit layer, 0x78 on an 8-bit one and 0 on a 1-bit one.
    switch (layer.GetKind()) {
        case kLayer64bpp:
            layer.GetImage64().FillRect(r.x, r.y, r.w, r.h, value);
            break;
        case kLayer8bpp:
            layer.GetImage8().FillRect(r.x, r.y, r.w, r.h, uint8_t(value));
            break;
        case kLayer1bpp:
            layer.GetImage1().FillRect(r.x, r.y, r.w, r.h, uint8_t(value & 1));
            break;
        default:
            layer.GetImage32().FillRect(r.x, r.y, r.w, r.h, uint32_t(value));
            break;
    }
}

// Must run before the paint it covers, since the step stores the pixels as they are at the push.
// The layer index is fixed at 0, so the layer passed has to be the document's layer 0.
bool PushPixels(CMangaUndo& undo, CMangaLayer& layer, const TRect& r) {
    switch (layer.GetKind()) {
        case kLayer64bpp:
            return undo.PushRect64(layer.GetImage64(), r, 0, "Brush");
        case kLayer8bpp:
            return undo.PushRect8(layer.GetImage8(), r, 0, "Brush");
        case kLayer1bpp:
            return undo.PushRect1(layer.GetImage1(), r, 0, "Brush");
        default:
            return undo.PushRect32(layer.GetImage32(), r, 0, "Brush");
    }
}

// --- Pixel steps ---------------------------------------------------------------------------------

// A stroke ending on the last column of tile 0 restores and refreshes tile 0 alone; one pixel
// wider takes tile 1 in.
TEST_F(UndoApply, BrushUndoRestoresAndRefreshesOnlyTheTilesOfItsRectangle) {
    struct TCase {
        TRect stroke;
        TRect refreshed;
        // Whether undo brings back x = 128, the first column of tile 1.
        bool restoresColumn128;
    };
    // With tiles 128 wide, x = 120 and width 8 end at 120 + 8 - 1 = 127, still in tile 0. Width 9
    // ends at 128, so tile 1 joins and the refreshed area grows to 256 x 128.
    const TCase cases[] = {
        {TRect(120, 0, 8, 8), TRect(0, 0, 128, 128), false},
        {TRect(120, 0, 9, 8), TRect(0, 0, 256, 128), true},
    };
    for (const TCase& c : cases) {
        Make(400, 300, kLayer32bpp);
        undo.ClearAll();
        CImageTile<CImage32, 128>& image = doc.GetLayer(0)->GetImage32();
        ASSERT_TRUE(undo.PushRect32(image, c.stroke, 0, "Brush"));
        // The paint covers x = 100 to 139, across the tile border in both cases and wider than the
        // recorded stroke, so what comes back at x = 128 depends on the tiles recorded and not on
        // the paint.
        image.FillRect(100, 0, 40, 8, 0xFF00FF00u);
        // This pixel lies in a tile that neither stroke touches, so it has to keep its colour
        // through the undo.
        image.SetPixel(300, 200, 0xFF0000FFu);
        sink.Reset();
        EXPECT_EQ(Undo(), 0x11);
        EXPECT_EQ(code, UNDO_RECT_32);
        EXPECT_EQ(image.GetPixel(125, 4), 0u);
        EXPECT_EQ(image.GetPixel(128, 4), c.restoresColumn128 ? 0u : 0xFF00FF00u);
        EXPECT_EQ(image.GetPixel(300, 200), 0xFF0000FFu);
        EXPECT_EQ(sink.invalidateCache, 0);
        EXPECT_EQ(sink.updateAll, 0);
        // Without this check the loop below would pass on an empty list, that is, when no refresh
        // was asked for at all.
        ASSERT_FALSE(sink.rects.empty());
        for (const TRect& r : sink.rects) EXPECT_EQ(r, c.refreshed);
    }
}

// Takes a snapshot on each side of a stroke and expects undo and redo to land exactly on one or
// the other, for each of the four raster depths.
TEST_F(UndoApply, PixelStepsGiveTheSamePixelsAtEveryUndoAndRedo) {
    struct TCase {
        int32_t kind;
        int code;
    };
    const TCase cases[] = {{kLayer64bpp, UNDO_RECT_64},
                           {kLayer32bpp, UNDO_RECT_32},
                           {kLayer8bpp, UNDO_RECT_8},
                           {kLayer1bpp, UNDO_RECT_1}};
    for (const TCase& c : cases) {
        CMangaEngine d;
        CMangaUndo u(&d);
        CMangaDocumentView v(&d);
        ASSERT_TRUE(d.Initialize(300, 200, c.kind));
        CMangaLayer& layer = *d.GetLayer(0);
        // This paint sets x and y from 10 to 59, with an odd value so that a 1-bit layer gets
        // ones. The stroke below writes zeros there, and only its overlap, x and y from 40 to 59,
        // can then change a 1-bit layer.
        Paint(layer, TRect(10, 10, 50, 50), 0x7F7F7F7F7F7F7F7Full);
        const auto before = Snapshot(d);
        const TRect stroke(40, 40, 150, 20);
        ASSERT_TRUE(PushPixels(u, layer, stroke));
        Paint(layer, stroke, 0x1234567812345678ull);
        const auto after = Snapshot(d);
        // If the stroke changed nothing, the comparisons below would hold even for an undo that
        // restores nothing.
        ASSERT_NE(before, after);
        int got = 0;
        // The second round shows that going back and forth does not use up or alter what the step
        // has stored.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(u.Undo(&d, &v, &got), 0x11) << c.kind;
            EXPECT_EQ(got, c.code);
            EXPECT_EQ(Snapshot(d), before) << c.kind;
            EXPECT_EQ(u.Redo(&d, &v, &got), 0x11) << c.kind;
            EXPECT_EQ(Snapshot(d), after) << c.kind;
        }
        // Leaves the step undone, so that the push that follows has a redo to drop.
        EXPECT_EQ(u.Undo(&d, &v, &got), 0x11);
        EXPECT_EQ(Snapshot(d), before);
        // A new step drops the undone one.
        ASSERT_TRUE(PushPixels(u, layer, TRect(0, 0, 1, 1)));
        EXPECT_EQ(u.Redo(&d, &v, &got), 0);
        EXPECT_EQ(got, -1);
    }
}

TEST_F(UndoApply, PenStepRestoresThePenLayersTiles) {
    Make(200, 200, kLayer32bpp);
    int index = -1;
    CMangaLayer* pen = doc.AddPenLayer(&index, false, false);
    ASSERT_NE(pen, nullptr);
    const TRect stroke(5, 5, 30, 30);
    // The push takes the index that AddPenLayer wrote, because undo finds the layer by the
    // recorded index.
    ASSERT_TRUE(undo.PushPen32(pen->GetImage32(), stroke, index, "Brush"));
    pen->GetImage32().FillRect(5, 5, 30, 30, 0xFF112233u);
    sink.Reset();
    EXPECT_EQ(Undo(), 0x11);
    EXPECT_EQ(code, UNDO_PEN_32);
    EXPECT_EQ(pen->GetImage32().GetPixel(10, 10), 0u);
    EXPECT_EQ(sink.updateAll, 0);
    EXPECT_EQ(Redo(), 0x11);
    EXPECT_EQ(pen->GetImage32().GetPixel(10, 10), 0xFF112233u);
}

TEST_F(UndoApply, MaskStepRestoresTheMaskAndRefreshesItsRectangleByTheMaskOffset) {
    Make(256, 128, kLayer32bpp);
    CMangaLayer* layer = doc.GetLayer(0);
    // The mask is wider than the 256-pixel canvas and shifted left by 128, so mask and document
    // coordinates differ: the stroke's x = 130 appears at document x = 130 - 128 = 2. A refresh
    // that left out the offset would name the wrong tile.
    CMangaLayerMask* mask = layer->AddMask(384, 128);
    ASSERT_NE(mask, nullptr);
    mask->SetOffset(-128, 0);
    doc.SetActiveLayer(0);
    const TRect stroke(130, 10, 5, 5);
    ASSERT_TRUE(undo.PushRectMask(mask->image, stroke, 0, "Brush"));
    // 40000 does not fit in 8 bits, so a restore that narrowed the mask values would fail the redo
    // checks below.
    mask->image.FillRect(130, 10, 5, 5, 40000);
    sink.Reset();
    EXPECT_EQ(Undo(), 0x11);
    EXPECT_EQ(code, UNDO_RECT_LM);
    EXPECT_EQ(mask->image.GetPixel(132, 12), 0);
    EXPECT_EQ(sink.updateAll, 0);
    ASSERT_FALSE(sink.rects.empty());
    // Mask tile (128, 0) lies at document (0, 0).
    for (const TRect& r : sink.rects) EXPECT_EQ(r, TRect(0, 0, 128, 128));
    // The stroke history compares against the mask backup, so it follows the undo.
    EXPECT_EQ(doc.maskBackup->GetPixel(132, 12), 0);
    EXPECT_EQ(Redo(), 0x11);
    EXPECT_EQ(mask->image.GetPixel(132, 12), 40000);
    EXPECT_EQ(doc.maskBackup->GetPixel(132, 12), 40000);
}

// The notification of a layer that is gone is skipped; the ring still moves.
TEST_F(UndoApply, PixelStepOfALayerThatIsGoneRestoresNothing) {
    Make(200, 200, kLayer32bpp);
    // This image belongs to no layer of the document. The push takes image and index separately,
    // which lets the step name layer 7 without that layer being there.
    CImageTile<CImage32, 128> other(200, 200);
    ASSERT_TRUE(undo.PushRect32(other, TRect(0, 0, 10, 10), 7, "Brush"));
    // Gives layer 0 a pixel that a restore aimed at the wrong layer would wipe out.
    doc.GetLayer(0)->GetImage32().SetPixel(1, 1, 0xFFFFFFFFu);
    const auto before = Snapshot(doc);
    sink.Reset();
    EXPECT_EQ(Undo(), 0x11);
    EXPECT_EQ(code, UNDO_RECT_32);
    // The offset is 0 when nothing is undone and goes down by one for each undo, so -1 shows that
    // the step counts as undone although no pixel changed.
    EXPECT_EQ(undo.GetUndoneOffset(), -1);
    EXPECT_EQ(Snapshot(doc), before);
    EXPECT_TRUE(sink.rects.empty());
}

// --- Selection steps -----------------------------------------------------------------------------

TEST_F(UndoApply, SelectionStepRecordedAsAllFillsWithoutReadingTiles) {
    Make(300, 200, kLayer32bpp);
    CMangaSelection* sel = doc.GetSelection(0);
    ASSERT_NE(sel, nullptr);
    sel->mask.FillRect(10, 10, 40, 40, 255);
    sel->selectionState = CMangaSelection::kStateOther;
    const TRect whole(0, 0, 300, 200);
    // The store holds the partial mask; the recorded state says all.
    ASSERT_TRUE(
        undo.PushRectSelection(sel->mask, whole, 0, CMangaSelection::kStateAll, "Select (Clear)"));
    sel->mask.Reset();
    // A different shape from the recorded one, with the state left at kStateOther. Undo has to
    // capture both, since redo is expected to return this shape and this state.
    sel->mask.FillRect(200, 100, 20, 20, 255);
    const uint64_t changed = undo_test::PixelSum(sel->mask, 0, 0);
    sink.Reset();
    EXPECT_EQ(Undo(), 0x100);
    EXPECT_EQ(code, UNDO_RECT_S);
    EXPECT_EQ(sel->selectionState, CMangaSelection::kStateAll);
    // A full selection holds no tiles and still reads 255 everywhere it is sampled, up to the last
    // pixel (299, 199). Writing the stored partial mask back would have allocated tiles.
    EXPECT_EQ(sel->mask.CountAllocatedTiles(), 0);
    EXPECT_EQ(sel->mask.GetPixel(0, 0), 255);
    EXPECT_EQ(sel->mask.GetPixel(299, 199), 255);
    EXPECT_EQ(sink.updateAll, 1);
    // The document's selection backup has to follow the undo, just as the mask backup does for
    // mask steps.
    EXPECT_EQ(doc.selectionBackup->GetPixel(299, 199), 255);
    // Redo puts back the mask as it was before the undo.
    EXPECT_EQ(Redo(), 0x100);
    EXPECT_EQ(sel->selectionState, CMangaSelection::kStateOther);
    EXPECT_EQ(undo_test::PixelSum(sel->mask, 0, 0), changed);
}

TEST_F(UndoApply, SelectionStepRecordedAsNoneEmptiesTheSelection) {
    Make(300, 200, kLayer32bpp);
    CMangaSelection* sel = doc.GetSelection(0);
    // An empty rectangle is enough here: the recorded state alone says that nothing was selected.
    ASSERT_TRUE(undo.PushRectSelection(sel->mask, TRect(), 0, CMangaSelection::kStateNone,
                                       "Select (Rect)"));
    sel->mask.FillRect(10, 10, 40, 40, 255);
    sel->selectionState = CMangaSelection::kStateRect;
    EXPECT_EQ(Undo(), 0x100);
    EXPECT_EQ(sel->selectionState, CMangaSelection::kStateNone);
    EXPECT_FALSE(sel->IsSelected());
}

TEST_F(UndoApply, SelectionStepOfAShapeWritesItsTilesBack) {
    Make(300, 200, kLayer32bpp);
    CMangaSelection* sel = doc.GetSelection(0);
    sel->mask.FillRect(10, 10, 40, 40, 255);
    sel->selectionState = CMangaSelection::kStateOther;
    const uint64_t first = undo_test::PixelSum(sel->mask, 0, 0);
    // The rectangle covers both the shape at 10 to 49 and the one added later at 60 to 89, so undo
    // can remove the second without losing the first.
    const TRect r(0, 0, 100, 100);
    ASSERT_TRUE(
        undo.PushRectSelection(sel->mask, r, 0, CMangaSelection::kStateOther, "Select (+Ellipse)"));
    sel->mask.FillRect(60, 60, 30, 30, 128);
    const uint64_t second = undo_test::PixelSum(sel->mask, 0, 0);
    EXPECT_EQ(Undo(), 0x100);
    EXPECT_EQ(undo_test::PixelSum(sel->mask, 0, 0), first);
    EXPECT_EQ(Redo(), 0x100);
    EXPECT_EQ(undo_test::PixelSum(sel->mask, 0, 0), second);
}

// --- Document-wide steps -------------------------------------------------------------------------

TEST_F(UndoApply, RotationsAreTurnedBackAndTurnedAgain) {
    struct TCase {
        int rotation;
        int turn;
    };
    // The first number is what the step records, the second the turn made on the canvas. Undo must
    // apply the inverse: 0 and 1 undo each other, while the half turn and the two flips are their
    // own inverse.
    const TCase cases[] = {{0, kTurnClockwise},
                           {1, kTurnCounterClockwise},
                           {2, kTurnHalf},
                           {3, kTurnFlipHorizontal},
                           {4, kTurnFlipVertical}};
    for (const TCase& c : cases) {
        Make(200, 100, kLayer32bpp);
        undo.ClearAll();
        // The two pixels differ in colour and do not mirror each other, so none of the turns maps
        // the picture onto itself. The 200 x 100 canvas also shows a quarter turn by its swapped
        // sides.
        doc.GetLayer(0)->GetImage32().SetPixel(10, 20, 0xFF0000FFu);
        doc.GetLayer(0)->GetImage32().SetPixel(190, 5, 0xFF00FF00u);
        const auto before = Snapshot(doc);
        // The push gets only the number and a label, no document and no pixels, so undo has to
        // compute the old picture by turning the canvas back.
        ASSERT_TRUE(undo.PushRotate(c.rotation, "Rotate"));
        ASSERT_TRUE(doc.RotateFlipCanvas(c.turn, nullptr, nullptr));
        const auto after = Snapshot(doc);
        sink.Reset();
        EXPECT_EQ(Undo(), 0xA1) << c.rotation;
        EXPECT_EQ(code, UNDO_ROT);
        EXPECT_EQ(Snapshot(doc), before) << c.rotation;
        EXPECT_EQ(sink.invalidateCache, 1);
        EXPECT_EQ(sink.updateAll, 1);
        EXPECT_EQ(Redo(), 0xA1);
        EXPECT_EQ(Snapshot(doc), after) << c.rotation;
    }
}

TEST_F(UndoApply, ResolutionGoesBackAndForth) {
    Make(100, 100, kLayer8bpp);
    doc.SetDpiAndRefresh(600);
    // The value to go back to comes first, the new one second: undo sets 600 and redo 300.
    ASSERT_TRUE(undo.PushDpi(600, 300, ""));
    doc.SetDpiAndRefresh(300);
    EXPECT_EQ(Undo(), 0x200);
    EXPECT_EQ(code, UNDO_DPI);
    EXPECT_EQ(doc.GetDpi(), 600);
    EXPECT_EQ(Redo(), 0x200);
    EXPECT_EQ(doc.GetDpi(), 300);
}

TEST_F(UndoApply, BackgroundColourAndTransparencyComeBackTogether) {
    Make(100, 100, kLayer32bpp);
    doc.bgColor = 0xFFFFFFFFu;
    doc.checkerBG = true;
    // Colour and transparency are read from the document at the push, so it has to come before
    // both assignments.
    ASSERT_TRUE(undo.PushBackground(&doc, "Change Background Color"));
    doc.bgColor = 0xFF102030u;
    doc.checkerBG = false;
    EXPECT_EQ(Undo(), 0x220);
    EXPECT_EQ(doc.bgColor, 0xFFFFFFFFu);
    EXPECT_TRUE(doc.checkerBG);
    EXPECT_EQ(Redo(), 0x220);
    EXPECT_EQ(doc.bgColor, 0xFF102030u);
    EXPECT_FALSE(doc.checkerBG);
}

// Undo and redo set the recorded mode alike; a value that is no mode changes nothing.
TEST_F(UndoApply, CompositingDepthTakesTheRecordedMode) {
    struct TCase {
        int value;
        int32_t start;
        int32_t expected;
    };
    // The value 7 is no mode, so the document stays at its start value of 1 in both directions.
    const TCase cases[] = {{0, 1, 0}, {1, 0, 1}, {7, 1, 1}};
    for (const TCase& c : cases) {
        Make(64, 64, kLayer32bpp);
        undo.ClearAll();
        doc.SetHighDepth(c.start);
        ASSERT_TRUE(undo.PushHighDepth(c.value, ""));
        EXPECT_EQ(Undo(), 0x220);
        EXPECT_EQ(doc.highDepth, c.expected) << c.value;
        // Sets the start value again before the redo. Undo has already left the expected mode in
        // place, and a redo that did nothing would otherwise pass.
        doc.SetHighDepth(c.start);
        EXPECT_EQ(Redo(), 0x220);
        EXPECT_EQ(doc.highDepth, c.expected) << c.value;
    }
}

TEST_F(UndoApply, GuidesComeBackAndGoAgain) {
    Make(100, 100, kLayer32bpp);
    CMangaGuide g;
    g.position = 12.5;
    doc.guides.push_back(g);
    // The step records the list as it stands, with the single guide at 12.5. push_back copies g,
    // so reusing it below leaves that first guide alone.
    ASSERT_TRUE(undo.PushGuides(&doc, "Guide Add"));
    g.position = 40;
    doc.guides.push_back(g);
    EXPECT_EQ(Undo(), 0x200);
    ASSERT_EQ(doc.guides.size(), 1u);
    EXPECT_EQ(doc.guides[0].position, 12.5);
    EXPECT_EQ(Redo(), 0x200);
    ASSERT_EQ(doc.guides.size(), 2u);
    EXPECT_EQ(doc.guides[1].position, 40);
}

TEST_F(UndoApply, WholeDocumentUndoCentresTheViewOnlyWhenTheSizeChanged) {
    Make(200, 100, kLayer32bpp);
    doc.GetLayer(0)->GetImage32().FillRect(10, 10, 30, 30, 0xFF445566u);
    const auto before = Snapshot(doc);
    ASSERT_TRUE(undo.PushAll(&doc, "Resize", nullptr));
    ASSERT_TRUE(doc.ResizeCanvas(300, 150, 0, true, nullptr, nullptr));
    const auto resized = Snapshot(doc);
    sink.Reset();
    EXPECT_EQ(Undo(), 0xAA0);
    EXPECT_EQ(code, UNDO_ALL);
    EXPECT_EQ(Snapshot(doc), before);
    EXPECT_EQ(sink.centerDocument, 1);
    EXPECT_EQ(sink.invalidateCache, 1);
    EXPECT_EQ(sink.updateAll, 1);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(Redo(), 0xAA0);
    EXPECT_EQ(Snapshot(doc), resized);
    // The sink was not reset in between: one call came from the undo and one from the redo, as
    // each changes the canvas size.
    EXPECT_EQ(sink.centerDocument, 2);

    // This step changes pixels but not the size. The flags are 0xAA0 again, so they alone do not
    // tell whether the view is centred.
    ASSERT_TRUE(undo.PushAll(&doc, "Merge All", nullptr));
    doc.GetLayer(0)->GetImage32().FillRect(0, 0, 5, 5, 0xFF000000u);
    sink.Reset();
    EXPECT_EQ(Undo(), 0xAA0);
    EXPECT_EQ(Snapshot(doc), resized);
    EXPECT_EQ(sink.centerDocument, 0);
}

// --- The frame -----------------------------------------------------------------------------------

TEST_F(UndoApply, NothingToUndoOrRedoChangesNothing) {
    Make(64, 64, kLayer32bpp);
    const auto ring = Ring(undo, doc);
    code = 0;
    EXPECT_EQ(Undo(), 0);
    EXPECT_EQ(code, -1);
    // Undo has just left -1 here, so the reset is needed to show that Redo writes the value
    // itself.
    code = 0;
    EXPECT_EQ(Redo(), 0);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(Ring(undo, doc), ring);
    EXPECT_EQ(undo.FetchUndo(&doc), nullptr);
    EXPECT_EQ(undo.FetchRedo(), nullptr);
}

TEST_F(UndoApply, BadArgumentsAreRefusedWithNothingChanged) {
    Make(64, 64, kLayer32bpp);
    // With a step to undo in the ring, the refusals below can only come from the arguments and not
    // from an empty history.
    ASSERT_TRUE(undo.PushDpi(600, 300, ""));
    const auto ring = Ring(undo, doc);
    for (int direction : {-1, 2, 1000}) {
        code = 0;
        EXPECT_EQ(undo.Apply(direction, &doc, &view, &code), 0);
        EXPECT_EQ(code, -1);
    }
    code = 0;
    EXPECT_EQ(undo.Undo(nullptr, &view, &code), 0);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(undo.FetchUndo(nullptr), nullptr);
    EXPECT_EQ(Ring(undo, doc), ring);
    // Neither a view nor an out code is required.
    EXPECT_EQ(undo.Undo(&doc, nullptr, nullptr), 0x200);
    EXPECT_EQ(doc.GetDpi(), 600);
}

TEST_F(UndoApply, FetchUndoCapturesTheRedoItemAndFetchRedoReturnsIt) {
    Make(64, 64, kLayer32bpp);
    ASSERT_TRUE(undo.PushDpi(600, 300, "dpi"));
    const uint64_t counter = undo.changeCounter;
    CMangaUndoItem* item = undo.FetchUndo(&doc);
    ASSERT_EQ(item, undo.GetUndoItem(0));
    EXPECT_EQ(undo.GetUndoneOffset(), -1);
    // Fetching an undo counts as a change of the history, even though the caller has not yet
    // restored anything.
    EXPECT_EQ(undo.changeCounter, counter + 1);
    const CMangaUndoItem* redo = undo.GetRedoItem(0);
    EXPECT_EQ(redo->code, UNDO_DPI);
    EXPECT_EQ(redo->label, "dpi");
    // The redo item carries the resolution after the change, 300, where undo goes back to 600.
    EXPECT_EQ(redo->value1, 300);
    EXPECT_EQ(undo.FetchRedo(), redo);
    EXPECT_EQ(undo.GetUndoneOffset(), 0);
    EXPECT_EQ(undo.FetchRedo(), nullptr);
}

TEST_F(UndoApply, UndoStopsAtTheOldestOf128PixelSteps) {
    Make(64, 64, kLayer32bpp);
    CImageTile<CImage32, 128>& image = doc.GetLayer(0)->GetImage32();
    for (uint32_t i = 0; i < 130; ++i) {
        ASSERT_TRUE(undo.PushRect32(image, TRect(0, 0, 1, 1), 0, "Brush"));
        // Each stroke paints its own colour after its push, so step i stores what stroke i - 1
        // left. Of 130 steps, 0 and 1 fall out of the ring; step 2 is the oldest kept and holds
        // 0xFF000002.
        image.SetPixel(0, 0, 0xFF000000u | (i + 1));
    }
    ASSERT_EQ(undo.GetCount(), 128);
    for (int i = 0; i < 128; ++i) ASSERT_EQ(Undo(), 0x11) << i;
    // The oldest kept step is the third: it puts back what the second stroke painted.
    EXPECT_EQ(image.GetPixel(0, 0), 0xFF000002u);
    const auto ring = Ring(undo, doc);
    EXPECT_EQ(Undo(), 0);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(Ring(undo, doc), ring);
    EXPECT_EQ(image.GetPixel(0, 0), 0xFF000002u);
}

// A step whose recording failed, and a code no step has, move the ring, restore nothing and
// refresh everything.
TEST_F(UndoApply, EmptyAndUnknownStepsRestoreNothing) {
    for (int stepCode : {0, 50, -3}) {
        Make(64, 64, kLayer32bpp);
        undo.ClearAll();
        // The step is built by hand with Begin and Commit so that it can carry a code outside 1 to
        // 49, the range the flag table below lists.
        CMangaUndoItem* item = undo.Begin();
        item->code = stepCode;
        undo.Commit();
        CMangaLayer* layer = doc.GetLayer(0);
        // Marked backup tiles show that undo clears them even when it restores nothing.
        layer->GetBackupGrid().MarkRect(TRect(0, 0, 10, 10));
        ASSERT_TRUE(layer->HasBackupTiles());
        const auto before = Snapshot(doc);
        sink.Reset();
        // The return value 0 is the same as for a refusal. Only the code tells them apart: the
        // step's own code here, -1 when refused.
        EXPECT_EQ(Undo(), 0);
        EXPECT_EQ(code, stepCode);
        EXPECT_EQ(undo.level, 0);
        EXPECT_EQ(Snapshot(doc), before);
        EXPECT_FALSE(layer->HasBackupTiles());
        EXPECT_EQ(sink.updateAll, 1);
        EXPECT_EQ(sink.invalidateCache, 1);
        EXPECT_EQ(Redo(), 0);
        EXPECT_EQ(code, stepCode);
        EXPECT_EQ(undo.level, 1);
    }
}

TEST(UndoRefreshFlags, EveryCode) {
    struct TCase {
        int flags;
        bool partial;
        std::vector<int> codes;
    };
    // Partial refresh is a column of its own because the flags do not settle it: code 49 shares
    // 0x11 with the partial codes but is not one of them. The last row holds codes outside the
    // range, which get no flags.
    const TCase cases[] = {
        {0xAA0, false, {1, 16, 17, 18, 19, 28, 29, 30, 31, 32}},
        {0x8A0, false, {13, 14, 15, 20, 21, 22, 25, 26}},
        {0x820, false, {23, 24, 27}},
        {0x220, false, {3, 5}},
        {0x200, false, {2, 6}},
        {0x100, false, {11}},
        {0xA1, false, {4, 34, 35, 36, 39, 40, 41, 42}},
        {0x81, false, {37, 38}},
        {0x21, false, {33, 43, 44, 46}},
        {0x20, false, {45}},
        {0x11, false, {49}},
        {0x11, true, {7, 8, 9, 10, 12, 47, 48}},
        {0, false, {0, 50, 1000, -1}},
    };
    // Counts the listed codes from 1 to 49, so that a code dropped from the table fails the test
    // instead of going unchecked.
    int listed = 0;
    for (const TCase& c : cases)
        for (int code : c.codes) {
            EXPECT_EQ(CMangaUndo::RefreshFlagsFor(code), c.flags) << code;
            EXPECT_EQ(CMangaUndo::IsPartialRefreshCode(code), c.partial) << code;
            if (code >= 1 && code <= 49) ++listed;
        }
    EXPECT_EQ(listed, 49);
}

// --- Refusals ------------------------------------------------------------------------------------

// A store that no longer fits its layer cannot be written back: the undo refuses, and so does a
// redo in the same state.
TEST_F(UndoApply, ARestoreThatCannotBeHadRefusesWithNothingChanged) {
    Make(200, 200, kLayer32bpp);
    CImageTile<CImage32, 128>& image = doc.GetLayer(0)->GetImage32();
    ASSERT_TRUE(undo.PushRect32(image, TRect(0, 0, 10, 10), 0, "Brush"));
    image.FillRect(0, 0, 10, 10, 0xFFFFFFFFu);
    // At 128 pixels a tile, a width of 200 takes two columns and 328 takes three, so the recorded
    // store no longer matches the image.
    ASSERT_TRUE(image.Resize(328, 200));
    image.FillRect(0, 0, 10, 10, 0xFFFFFFFFu);
    const auto ring = Ring(undo, doc);
    const auto state = Snapshot(doc);
    EXPECT_EQ(Undo(), 0);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(Ring(undo, doc), ring);
    EXPECT_EQ(Snapshot(doc), state);

    // Back at the old size the same step can be undone, which shows that the refusal left it
    // usable. The next resize changes the height instead, to block the redo.
    ASSERT_TRUE(image.Resize(200, 200));
    ASSERT_EQ(Undo(), 0x11);
    ASSERT_TRUE(image.Resize(200, 328));
    const auto undone = Ring(undo, doc);
    EXPECT_EQ(Redo(), 0);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(Ring(undo, doc), undone);
}

TEST_F(UndoApply, ARedoCaptureThatCannotBeHadRefusesTheUndo) {
    Make(200, 200, kLayer32bpp);
    CImageTile<CImage32, 128>& image = doc.GetLayer(0)->GetImage32();
    ASSERT_TRUE(undo.PushRect32(image, TRect(0, 0, 10, 10), 0, "Brush"));
    image.FillRect(0, 0, 10, 10, 0xFF808080u);
    const auto ring = Ring(undo, doc);
    const auto state = Snapshot(doc);
    // Armed only after the ring and the state were recorded and disarmed before they are compared,
    // so the failure falls inside FetchUndo.
    ArmAllocationFailure(1);
    EXPECT_EQ(undo.FetchUndo(&doc), nullptr);
    DisarmAllocationFailure();
    EXPECT_EQ(Ring(undo, doc), ring);
    EXPECT_EQ(Snapshot(doc), state);
}

TEST_F(UndoApply, UndoAndRedoOfAPixelStepSurviveEveryAllocationFailure) {
    Make(300, 260, kLayer32bpp);
    CImageTile<CImage32, 128>& image = doc.GetLayer(0)->GetImage32();
    image.FillRect(0, 0, 140, 60, 0xFF203040u);
    // The rectangle spans x = 100 to 199 and y = 20 to 169, which touches four tiles. The fill
    // above reaches only the upper two, so the step covers painted and blank tiles alike.
    ASSERT_TRUE(undo.PushRect32(image, TRect(100, 20, 100, 150), 0, "Brush"));
    image.FillRect(100, 20, 100, 150, 0xFF0000FFu);
    EXPECT_GT(undo_test::WalkAllocationFailures(doc, undo, view), 0);
}

TEST_F(UndoApply, UndoAndRedoOfAWholeDocumentStepSurviveEveryAllocationFailure) {
    Make(120, 100, kLayer32bpp);
    doc.GetLayer(0)->GetImage32().FillRect(0, 0, 140, 60, 0xFF203040u);
    int index = -1;
    // A second layer of another depth makes the whole-document step store and restore both 32-bit
    // and 8-bit pixels.
    CMangaLayer* second = doc.Add8bppLayer(0, &index, false, false);
    ASSERT_NE(second, nullptr);
    second->GetImage8().FillRect(30, 30, 20, 20, 200);
    ASSERT_TRUE(undo.PushAll(&doc, "Resize", nullptr));
    // Widening from 120 to 140 crosses the tile border at 128, so the two states need different
    // numbers of tile columns.
    ASSERT_TRUE(doc.ResizeCanvas(140, 100, 0, true, nullptr, nullptr));
    EXPECT_GT(undo_test::WalkAllocationFailures(doc, undo, view), 0);
}

}  // namespace undo_apply_test
}  // namespace neet
