// Moves and turns put back the layouts of the layers they move: an undo or redo whose layout
// cannot be had refuses with the document and the layout as they were, and after every such
// refusal the earlier steps can still be undone.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_fill_mask.h"
#include "image/tiles/flip_turn.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/history/random_edits.h"
#include "tests/engine/history/undo_apply_util.h"

namespace neet {
namespace undo_layout_test {

constexpr int kWidth = 300;
constexpr int kHeight = 200;

struct TStepCase {
    const char* name;
    int code;
    std::function<void(THistoryWorld&, CMangaLayer*)> step;
};

// One 32-bit layer, current, laid out wider and taller than the canvas with nothing in the
// margin, and a fill recorded in that layout.
CMangaLayer* WideLayerWithAFill(THistoryWorld& w) {
    if (!w.doc.Reset(kWidth, kHeight)) return nullptr;
    int index = -1;
    CMangaLayer* layer = w.doc.AddLayer(&index, true, false);
    if (!layer) return nullptr;
    w.doc.SetActiveLayer(index);
    layer->GetImage32().FillRect(250, 150, 40, 40, 0xFF102030u);
    if (!layer->MoveTarget(100, 60)) return nullptr;
    layer->GetImage32().ClearToDefault();
    CImageTile<CImage8, 128> coverage(kWidth, kHeight);
    coverage.FillRect(20, 20, 60, 60, 255);
    FillLayerByMask32(0xFFFF0000u, &coverage, &w.doc, &w.undo, "Brush");
    return w.undo.GetCount() == 1 ? layer : nullptr;
}

TEST(UndoLayout, RefusedUndoAndRedoKeepTheLayoutsAndEarlierStepsUndoable) {
    const std::vector<TStepCase> cases = {
        {"Move Layer", UNDO_LAYER_MOVE,
         [](THistoryWorld& w, CMangaLayer* l) {
             w.undo.PushLayerMove(l, 0, 5, 3, "Move Layer");
             l->MoveTarget(5, 3);
         }},
        {"Move Layers", UNDO_LAYER_MOVE_MANY,
         [](THistoryWorld& w, CMangaLayer* l) {
             w.undo.PushLayerMoveMany(&w.doc, {0}, -7, 4, "Move Layers");
             l->MoveTarget(-7, 4);
         }},
        {"Layer Move Each", UNDO_LAYER_MOVE_EACH,
         [](THistoryWorld& w, CMangaLayer*) {
             w.undo.PushLayerMoveEach(&w.doc, {0, 9, -2}, "Layer Move Each");
             w.doc.OffsetLayers({{0, 9, -2}}, false);
         }},
        {"Rotate (Right)", UNDO_ROT,
         [](THistoryWorld& w, CMangaLayer*) {
             w.undo.PushRotate(&w.doc, 0, "Rotate (Right)");
             w.doc.RotateFlipCanvas(kTurnClockwise, nullptr, &w.ruler);
         }},
    };
    for (const TStepCase& c : cases) {
        SCOPED_TRACE(c.name);
        THistoryWorld w(7);
        CMangaLayer* layer = WideLayerWithAFill(w);
        ASSERT_TRUE(layer);
        const TLayerLayout filled = layer->GetLayout();
        c.step(w, layer);
        ASSERT_EQ(w.undo.GetCount(), 2);
        const TLayerLayout stepped = layer->GetLayout();
        ASSERT_NE(stepped, filled);

        // The walk ends with the step undone.
        const int refused = undo_test::WalkAllocationFailures(w.doc, w.undo, w.view);
        EXPECT_GT(refused, 0);
        EXPECT_EQ(layer->GetLayout(), filled);

        int code = 0;
        w.undo.Undo(&w.doc, &w.view, &code);
        EXPECT_EQ(code, UNDO_RECT_32) << "the fill before the step cannot be undone";
        EXPECT_EQ(layer->GetImage32().GetContentBounds().w, 0);
        w.undo.Redo(&w.doc, &w.view, &code);
        EXPECT_EQ(code, UNDO_RECT_32);
        w.undo.Redo(&w.doc, &w.view, &code);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(layer->GetLayout(), stepped);
    }
}

// An index that names no layer (the list changed outside the history) is passed over.
TEST(UndoLayout, ALayoutOfALayerThatIsGoneIsPassedOver) {
    THistoryWorld w(8);
    CMangaLayer* layer = WideLayerWithAFill(w);
    ASSERT_TRUE(layer);
    const TLayerLayout filled = layer->GetLayout();
    ASSERT_TRUE(w.undo.PushLayerMoveMany(&w.doc, {0}, -7, 4, "Move Layers"));
    ASSERT_TRUE(layer->MoveTarget(-7, 4));
    w.undo.GetUndoItem((w.undo.GetPosition() + kUndoSteps - 1) % kUndoSteps)
        ->layouts.emplace_back(5, filled);
    int code = 0;
    w.undo.Undo(&w.doc, &w.view, &code);
    EXPECT_EQ(code, UNDO_LAYER_MOVE_MANY);
    EXPECT_EQ(layer->GetLayout(), filled);
}

}  // namespace undo_layout_test
}  // namespace neet
