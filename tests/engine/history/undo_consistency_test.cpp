// Steps whose undo must bring back exactly the document as it was before them, in the smallest
// form the random round trips found them: the edit target, the layout of a layer's image that
// earlier steps were recorded against, and commands that record a step for a change the engine
// then does not make.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/command/controller.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_fill_mask.h"
#include "engine/layer/layer_mask.h"
#include "image/tiles/flip_turn.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/history/document_digest.h"
#include "tests/engine/history/random_edits.h"

namespace neet {
namespace undo_consistency_test {

constexpr int kWidth = 300;
constexpr int kHeight = 200;

// A canvas with one 32-bit layer, current.
CMangaLayer* OneLayer(THistoryWorld& w) {
    if (!w.doc.Reset(kWidth, kHeight)) return nullptr;
    int index = -1;
    CMangaLayer* layer = w.doc.AddLayer(&index, true, false);
    if (layer) w.doc.SetActiveLayer(index);
    return layer;
}

int UndoCode(THistoryWorld& w) {
    int code = -2;
    w.undo.Undo(&w.doc, &w.view, &code);
    return code;
}

// A fill of the current 32-bit layer through a square of full coverage, recorded as "Brush".
void FillSquare(THistoryWorld& w, int x, int y, uint32_t colour) {
    CImageTile<CImage8, 128> coverage(w.doc.width, w.doc.height);
    coverage.FillRect(x, y, 60, 60, 255);
    FillLayerByMask32(colour, &coverage, &w.doc, &w.undo, "Brush");
}

TEST(UndoConsistency, MaskToggleUndoBringsTheMaskBackAsEditTarget) {
    THistoryWorld w(1);
    CMangaLayer* layer = OneLayer(w);
    ASSERT_TRUE(layer && layer->AddMask());
    ASSERT_EQ(layer->GetEditTarget(), 1);
    const TDocumentDigest before = DigestDocument(w.doc, &w.ruler);

    // "Enable LM" off: the edit target goes back to the pixels.
    ASSERT_TRUE(w.undo.PushLayerMaskEnable(layer, 0, "Enable LM"));
    layer->GetMask()->SetEnabled(false);
    layer->SetEditTarget(0);

    EXPECT_EQ(UndoCode(w), UNDO_LAYER_PROP_LM);
    EXPECT_TRUE(layer->GetMask()->IsEnabled());
    EXPECT_EQ(layer->GetEditTarget(), 1);
    EXPECT_EQ(DigestDocument(w.doc, &w.ruler), before)
        << DescribeDigestDifference(before, DigestDocument(w.doc, &w.ruler));
}

TEST(UndoConsistency, LayersRectUndoKeepsTheMaskAsEditTarget) {
    THistoryWorld w(2);
    CMangaLayer* layer = OneLayer(w);
    ASSERT_TRUE(layer && layer->AddMask());
    layer->GetImage32().FillRect(0, 0, 100, 100, 0xFF336699u);
    const TDocumentDigest before = DigestDocument(w.doc, &w.ruler);

    const TRect rect(10, 10, 50, 50);
    ASSERT_TRUE(w.undo.PushLayersRect(&w.doc, {0}, rect, false, "ClearMany (Selected)"));
    layer->GetImage32().FillRect(rect.x, rect.y, rect.w, rect.h, 0);

    EXPECT_EQ(UndoCode(w), UNDO_LAYER_INDEX_RECT);
    EXPECT_EQ(layer->GetEditTarget(), 1);
    EXPECT_EQ(DigestDocument(w.doc, &w.ruler), before)
        << DescribeDigestDifference(before, DigestDocument(w.doc, &w.ruler));
}

// A step that moves a layer's image and is undone by the opposite move must leave the image laid
// out as the earlier steps of that layer recorded it, or they can no longer be undone. The layer
// here is wider and taller than the canvas with nothing in the margin, as clearing pixels that
// were moved off the canvas leaves it.
struct TMoveCase {
    const char* name;
    int code;
    std::function<void(THistoryWorld&, CMangaLayer*)> step;
};

TEST(UndoConsistency, UndoneMovesAndTurnsLeaveEarlierStepsUndoable) {
    const std::vector<TMoveCase> cases = {
        {"Move Layer", UNDO_LAYER_MOVE,
         [](THistoryWorld& w, CMangaLayer* l) {
             w.undo.PushLayerMove(l, 0, 5, 3, "Move Layer");
             l->MoveTarget(5, 3);
         }},
        {"Move Layers", UNDO_LAYER_MOVE_MANY,
         [](THistoryWorld& w, CMangaLayer* l) {
             w.undo.PushLayerMoveMany({0}, -7, 4, "Move Layers");
             l->MoveTarget(-7, 4);
         }},
        {"Layer Move Each", UNDO_LAYER_MOVE_EACH,
         [](THistoryWorld& w, CMangaLayer*) {
             w.undo.PushLayerMoveEach({0, 9, -2}, "Layer Move Each");
             CMangaEngine::TLayerOffset move;
             move.dx = 9;
             move.dy = -2;
             w.doc.OffsetLayers({move}, false);
         }},
        {"Rotate (Right)", UNDO_ROT,
         [](THistoryWorld& w, CMangaLayer*) {
             w.undo.PushRotate(0, "Rotate (Right)");
             w.doc.RotateFlipCanvas(kTurnClockwise, nullptr, &w.ruler);
         }},
        {"Rotate (Left)", UNDO_ROT,
         [](THistoryWorld& w, CMangaLayer*) {
             w.undo.PushRotate(1, "Rotate (Left)");
             w.doc.RotateFlipCanvas(kTurnCounterClockwise, nullptr, &w.ruler);
         }},
        {"Rotate (180deg)", UNDO_ROT,
         [](THistoryWorld& w, CMangaLayer*) {
             w.undo.PushRotate(2, "Rotate (180deg)");
             w.doc.RotateFlipCanvas(kTurnHalf, nullptr, &w.ruler);
         }},
        {"Rotate (Mirror)", UNDO_ROT,
         [](THistoryWorld& w, CMangaLayer*) {
             w.undo.PushRotate(3, "Rotate (Mirror)");
             w.doc.RotateFlipCanvas(kTurnFlipHorizontal, nullptr, &w.ruler);
         }},
        {"Rotate (Upside Down)", UNDO_ROT,
         [](THistoryWorld& w, CMangaLayer*) {
             w.undo.PushRotate(4, "Rotate (Upside Down)");
             w.doc.RotateFlipCanvas(kTurnFlipVertical, nullptr, &w.ruler);
         }},
    };
    for (const TMoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        THistoryWorld w(3);
        CMangaLayer* layer = OneLayer(w);
        ASSERT_TRUE(layer);
        layer->GetImage32().FillRect(250, 150, 40, 40, 0xFF102030u);
        ASSERT_TRUE(layer->MoveTarget(100, 60));
        layer->GetImage32().ClearToDefault();
        ASSERT_GT(layer->GetImage32().width, kWidth);
        const TDocumentDigest start = DigestDocument(w.doc, &w.ruler);

        FillSquare(w, 20, 20, 0xFFFF0000u);
        ASSERT_EQ(w.undo.GetCount(), 1);
        const TDocumentDigest filled = DigestDocument(w.doc, &w.ruler);
        c.step(w, layer);
        ASSERT_EQ(w.undo.GetCount(), 2);

        EXPECT_EQ(UndoCode(w), c.code);
        EXPECT_EQ(DigestDocument(w.doc, &w.ruler), filled)
            << DescribeDigestDifference(filled, DigestDocument(w.doc, &w.ruler));
        EXPECT_EQ(UndoCode(w), UNDO_RECT_32) << "the fill before the step cannot be undone";
        EXPECT_EQ(DigestDocument(w.doc, &w.ruler), start)
            << DescribeDigestDifference(start, DigestDocument(w.doc, &w.ruler));
    }
}

// The merge command records its step when the availability test lets it through and then calls
// the engine's merge; a merge the engine refuses must leave an undo that changes nothing.
TEST(UndoConsistency, MergeDownTheEngineRefusesUndoesToTheSameDocument) {
    THistoryWorld w(4);
    ASSERT_TRUE(OneLayer(w));
    int upperIndex = -1;
    CMangaLayer* upper = w.doc.Add16bppLayer(0, &upperIndex, true, false);
    ASSERT_TRUE(upper);
    w.doc.SetActiveLayer(upperIndex);
    upper->GetImage16().FillRect(0, 0, 40, 40, 30000);
    const TDocumentDigest before = DigestDocument(w.doc, &w.ruler);

    if (w.doc.CanMergeDown()) {
        ASSERT_TRUE(w.undo.PushLayerMerge(upper, upperIndex, w.doc.GetLayer(upperIndex - 1),
                                          upperIndex - 1, "Merge Down"));
        w.doc.MergeDown(upperIndex);
        EXPECT_EQ(UndoCode(w), UNDO_LAYER_MERGE);
    }
    EXPECT_EQ(w.doc.GetLayers()->GetCount(), 2);
    EXPECT_EQ(DigestDocument(w.doc, &w.ruler), before)
        << DescribeDigestDifference(before, DigestDocument(w.doc, &w.ruler));
}

// "Cancel Folder" on a layer that is no folder changes nothing, so no step may be recorded whose
// undo would insert a copy of the layer.
TEST(UndoConsistency, CancelFolderOnALayerRecordsNoStep) {
    THistoryWorld w(5);
    CMangaLayer* layer = OneLayer(w);
    ASSERT_TRUE(layer);
    const TDocumentDigest before = DigestDocument(w.doc, &w.ruler);

    // The step is refused: its undo would put back a folder that was never there.
    EXPECT_FALSE(w.undo.PushCancelFolder(&w.doc, layer, 0, "Cancel Folder"));
    EXPECT_EQ(w.undo.GetCount(), 0);
    w.doc.CancelFolder(0);
    EXPECT_EQ(w.doc.GetLayers()->GetCount(), 1);
    EXPECT_EQ(DigestDocument(w.doc, &w.ruler), before)
        << DescribeDigestDifference(before, DigestDocument(w.doc, &w.ruler));
}

// "Layer Mask" on a layer that has a mask already records nothing, so no undo can take the
// mask away.
TEST(UndoConsistency, LayerMaskOnAMaskedLayerRecordsNoStep) {
    THistoryWorld w(6);
    CMangaLayer* layer = OneLayer(w);
    ASSERT_TRUE(layer && layer->AddMask(0));
    layer->GetMask()->image.FillRect(0, 0, 50, 50, 1000);
    const TDocumentDigest before = DigestDocument(w.doc, &w.ruler);

    // Through the command, which refuses a layer that has a mask before recording anything.
    CMangaController controller(&w.view, &w.undo);
    controller.AddLayerMask();
    EXPECT_EQ(w.undo.GetCount(), 0);
    EXPECT_EQ(UndoCode(w), -1);
    EXPECT_TRUE(layer->HasMask());
    EXPECT_EQ(DigestDocument(w.doc, &w.ruler), before)
        << DescribeDigestDifference(before, DigestDocument(w.doc, &w.ruler));
}

}  // namespace undo_consistency_test
}  // namespace neet
