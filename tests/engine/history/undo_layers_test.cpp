// Undo and redo of the layer-structure steps: round trips of every code from whole layers to layer
// moves, each also with every allocation failing in turn, the liquify step, and inserting a
// layer from a copy.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/geometry/rect.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/history/undo_payload.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "engine/selection/selection.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/history/undo_apply_util.h"

namespace neet {
namespace undo_layers_test {

using undo_test::Ring;
using undo_test::Snapshot;
using undo_test::TRecordingSink;

// Drives the undo history through layer-structure commands and compares document snapshots taken
// on either side of each one. A table of commands feeds two tests: one undoes and redoes each
// command twice, the other repeats the moves with allocations failing. The remaining tests build
// their own small documents for cases the table does not hold: refused steps, masks, the liquify
// map and direct insertion of a stored layer copy. In nearly all table entries the push comes
// before the change, because the step has to capture the old state. A refusal shows as a return of
// 0 with code -1, and must leave both history and document alone.
constexpr int kW = 128;
constexpr int kH = 128;

// One layer per kind, bottom first, ids 1, 2, ..., names "L0", "L1", ...; the top one active.
std::unique_ptr<CMangaEngine> MakeLayers(const std::vector<int32_t>& kinds, int w = kW,
                                         int h = kH) {
    // The checks in this helper are EXPECT rather than ASSERT, because a fatal gtest assertion can
    // only be used in a function returning void. That is why a null layer needs its own break
    // before it is dereferenced.
    auto doc = std::make_unique<CMangaEngine>();
    EXPECT_TRUE(doc->Reset(w, h));
    for (size_t i = 0; i < kinds.size(); ++i) {
        int32_t index = -1;
        CMangaLayer* l = doc->layers.Append(&index);
        EXPECT_NE(l, nullptr);
        if (!l) break;
        EXPECT_TRUE(l->Init(kinds[i], w, h, doc.get()));
        // Ids run one ahead of indices, and parents are given by id: a folder at index 2 has id 3,
        // so its members get SetParentId(3). Ids stay with their layers when the list is
        // reordered, while indices do not.
        l->SetId(int32_t(i) + 1);
        l->SetName(L"L" + std::to_wstring(i));
    }
    doc->SetActiveLayer(int(kinds.size()) - 1);
    return doc;
}

// One document with its history and view, built afresh for each case so that no step or layer
// carries over. Undo and Redo return the flags of the move and leave the step's code in the code
// field.
struct TSetup {
    explicit TSetup(const std::vector<int32_t>& kinds) : doc(MakeLayers(kinds)), undo(doc.get()) {}
    int Undo() { return undo.Undo(doc.get(), &view, &code); }
    int Redo() { return undo.Redo(doc.get(), &view, &code); }
    CMangaLayer* Layer(int i) const { return doc->GetLayer(i); }

    // The order of these members matters: the history and the view are both constructed from
    // doc.get(), and the view also takes the address of sink. Members are built in declaration
    // order and destroyed in reverse, so doc has to stay first and sink ahead of view.
    std::unique_ptr<CMangaEngine> doc;
    CMangaUndo undo;
    TRecordingSink sink;
    CMangaDocumentView view{doc.get(), &sink};
    // Overwritten by each Undo or Redo; -1 after a refused one, otherwise the UNDO_ code of the
    // step that was moved over.
    int code = 0;
};

constexpr int32_t k32 = kLayer32bpp;
constexpr int32_t k8 = kLayer8bpp;
constexpr int32_t kFolder = kLayerFolder;

// One recorded command: the layers it starts from, what is set up before it, the push and the
// change itself, and what undo and redo return.
struct TRoundTrip {
    // Shown through SCOPED_TRACE, so a failure inside the shared loops can be matched to its table
    // entry.
    const char* name;
    std::vector<int32_t> kinds;
    // May be empty, and callers test it before the call. It runs before the first snapshot, so
    // what it does is part of the state that undo must return to, not part of the step.
    std::function<void(TSetup&)> prepare;
    // Returns false when the push or the change fails, which ends the test rather than comparing
    // states of a command that never ran.
    std::function<bool(TSetup&)> command;
    int code;
    // The same value is expected from undo and from redo, so a step whose two directions reported
    // different flags would need a second field.
    int flags;
};

void Paint32(CMangaLayer* l, const TRect& r, uint32_t colour) {
    l->GetImage32().FillRect(r.x, r.y, r.w, r.h, colour);
}

// Builds the table anew on each call. Entries are filled by position in the order name, kinds,
// prepare, command, code, flags, so a new field in TRoundTrip has to go in the same place in each
// entry.
std::vector<TRoundTrip> RoundTrips() {
    std::vector<TRoundTrip> t;
    t.push_back({"whole layer",
                 {k32, k8},
                 [](TSetup& s) { Paint32(s.Layer(0), TRect(0, 0, 150, 40), 0xFF112233u); },
                 [](TSetup& s) {
                     // The layer is captured before the paint and the rename below. Pushed after
                     // them, the step would hold the new state and undo would give back the wrong
                     // one.
                     if (!s.undo.PushLayer(s.Layer(0), 0, "Transform")) return false;
                     Paint32(s.Layer(0), TRect(100, 20, 100, 100), 0xFF0000FFu);
                     s.Layer(0)->SetName(L"moved");
                     return true;
                 },
                 UNDO_LAYER,
                 0x8A0});
    t.push_back({"two layers",
                 {k32, k8},
                 nullptr,
                 [](TSetup& s) {
                     if (!s.undo.PushLayer2(s.Layer(0), 0, s.Layer(1), 1, "")) return false;
                     Paint32(s.Layer(0), TRect(0, 0, 140, 20), 0xFF0000FFu);
                     // The fill is 150 high on a canvas of 128, so it runs past the bottom edge,
                     // just as the 140 wide fill above runs past the right one.
                     s.Layer(1)->GetImage8().FillRect(100, 0, 20, 150, 90);
                     return true;
                 },
                 UNDO_LAYER2,
                 0x8A0});
    t.push_back({"layer and selection",
                 {k32},
                 nullptr,
                 [](TSetup& s) {
                     CMangaSelection* sel = s.doc->GetSelection(0);
                     if (!s.undo.PushLayerSelect(s.Layer(0), 0, sel, "Transform")) return false;
                     Paint32(s.Layer(0), TRect(0, 0, 140, 20), 0xFF0000FFu);
                     sel->mask.FillRect(5, 5, 100, 30, 255);
                     // Mask and state are set separately, so undo has to bring back both: a
                     // restored mask with the state left at kStateOther would not be the old
                     // selection.
                     sel->selectionState = CMangaSelection::kStateOther;
                     return true;
                 },
                 UNDO_LAYER_SELECT,
                 0x8A0});
    t.push_back({"listed layers with the selection",
                 {k32, k8, k32},
                 nullptr,
                 [](TSetup& s) {
                     // Only indices 0 and 2 are listed, leaving a gap at the 8-bit layer. A step
                     // that treated the list as a run of neighbouring layers, or restored by
                     // position in the list, would put the second copy into layer 1. The true asks
                     // for the selection too, which the command changes below.
                     if (!s.undo.PushLayers(s.doc.get(), {0, 2}, true, "Folder Mirror"))
                         return false;
                     Paint32(s.Layer(0), TRect(0, 0, 140, 20), 0xFF0000FFu);
                     Paint32(s.Layer(2), TRect(10, 100, 20, 20), 0xFF00FF00u);
                     s.doc->GetSelection(0)->mask.FillRect(0, 0, 20, 20, 255);
                     s.doc->GetSelection(0)->selectionState = CMangaSelection::kStateOther;
                     return true;
                 },
                 UNDO_LAYER_INDEX,
                 0xAA0});
    t.push_back({"listed layers in a rectangle",
                 {k32, k8},
                 [](TSetup& s) { Paint32(s.Layer(0), TRect(0, 0, kW, kH), 0xFF445566u); },
                 [](TSetup& s) {
                     if (!s.undo.PushLayersRect(s.doc.get(), {0, 1}, TRect(0, 0, 100, 100), false,
                                                "ClearMany (Selected)"))
                         return false;
                     Paint32(s.Layer(0), TRect(0, 0, 100, 100), 0u);
                     // Covers 50 to 89 both ways, inside the recorded rectangle of 0 to 99. A
                     // change reaching outside it would not be captured and could not be undone.
                     s.Layer(1)->GetImage8().FillRect(50, 50, 40, 40, 30);
                     return true;
                 },
                 UNDO_LAYER_INDEX_RECT,
                 0xAA0});
    t.push_back({"add a layer",
                 {k32, k32},
                 [](TSetup& s) { s.doc->SetActiveLayer(0); },
                 [](TSetup& s) {
                     int index = -1;
                     CMangaLayer* added = s.doc->AddLayer(&index, true, false);
                     if (!added) return false;
                     added->SetName(L"New");
                     Paint32(added, TRect(0, 0, 20, 20), 0xFF00FF00u);
                     s.doc->SetActiveLayer(index);
                     // The exception to pushing first: the step is recorded by the index of the
                     // new layer, which is known only once AddLayer has returned it.
                     return s.undo.PushLayerAdd(index, 0, "Layer Add (32bpp)");
                 },
                 UNDO_LAYER_ADD,
                 0x8A0});
    t.push_back({"delete the bottom layer",
                 {k32, k8, k32},
                 [](TSetup& s) {
                     Paint32(s.Layer(0), TRect(3, 3, 130, 9), 0xFF123456u);
                     s.doc->SetActiveLayer(0);
                 },
                 [](TSetup& s) {
                     // The push has to come before DeleteLayer, since the pointer from s.Layer(0)
                     // must not be used once the layer is gone. Deleting at index 0 makes undo put
                     // the layer back beneath the others rather than at the end of the list.
                     if (!s.undo.PushLayerDelete(s.Layer(0), 0, "Layer (Delete)")) return false;
                     if (!s.doc->DeleteLayer(0)) return false;
                     s.doc->SetActiveLayer(0);
                     return true;
                 },
                 UNDO_LAYER_DELETE,
                 0x8A0});
    t.push_back({"cancel a folder",
                 {k32, k32, kFolder, k32},
                 [](TSetup& s) {
                     // Layers 0 and 1 become members of the folder at index 2, whose id is 3; the
                     // layer at index 3 stays outside. Cancelling changes the parents of the
                     // members as well as the list, and undo has to restore both.
                     s.Layer(0)->SetParentId(3);
                     s.Layer(1)->SetParentId(3);
                     s.Layer(2)->SetName(L"Folder");
                     s.doc->SetActiveLayer(2);
                 },
                 [](TSetup& s) {
                     if (!s.undo.PushCancelFolder(s.doc.get(), s.Layer(2), 2, "Cancel Folder"))
                         return false;
                     s.doc->CancelFolder(2);
                     return true;
                 },
                 UNDO_LAYER_CANCEL_FOLDER,
                 0x8A0});
    t.push_back({"move a layer into a folder",
                 {k32, kFolder, k32},
                 nullptr,
                 [](TSetup& s) {
                     if (!s.undo.PushLayerInsert(s.doc.get(), 1, 2, "Layer (Insert)")) return false;
                     // By id the list goes from 1, 2, 3 to 1, 3, 2: the folder, id 2, changes
                     // places with the layer above it. Layer(1) on the next line is therefore the
                     // layer with id 3, now directly under the folder it joins.
                     s.doc->layers.Move(1, 2);
                     s.Layer(1)->SetParentId(2);
                     return true;
                 },
                 UNDO_LAYER_INSERT,
                 0x820});
    t.push_back({"move a block of layers",
                 {k32, k32, k32, k32},
                 nullptr,
                 [](TSetup& s) {
                     if (!s.undo.PushLayerInsertMany(s.doc.get(), "Layer (Inserts)")) return false;
                     s.doc->layers.MoveBlock(0, 2, 2);
                     // Looked up after the move, so this is whichever layer now stands at index 2.
                     // Id 4 belongs to a 32-bit layer and not to a folder; here the parent id is
                     // simply one more value for the step to carry both ways.
                     s.Layer(2)->SetParentId(4);
                     s.doc->SetActiveLayer(1);
                     return true;
                 },
                 UNDO_LAYER_INSERT_MANY,
                 0x820});
    t.push_back({"add a mask",
                 {k32},
                 nullptr,
                 [](TSetup& s) {
                     if (!s.undo.PushLayerAddMask(0, "Layer Mask")) return false;
                     return s.Layer(0)->AddMask() != nullptr;
                 },
                 UNDO_LAYER_ADD_LM,
                 0x8A0});
    for (const bool enabled : {true, false}) {
        t.push_back({enabled ? "remove an enabled mask being edited" : "remove a disabled mask",
                     {k32},
                     [enabled](TSetup& s) {
                         // The mask is 256 wide on a canvas of 128 and shifted by -128, so its
                         // size and offset both differ from those of a plain AddMask(). Its fill
                         // covers columns 100 to 159, on both sides of column 128. Undo therefore
                         // has to give back the old mask itself, not a fresh one.
                         CMangaLayerMask* mask = s.Layer(0)->AddMask(kW + 128, kH);
                         mask->SetOffset(-128, 0);
                         mask->image.FillRect(100, 20, 60, 60, 50000);
                         mask->SetEnabled(enabled);
                         s.Layer(0)->SetEditTarget(1);
                     },
                     [](TSetup& s) {
                         if (!s.undo.PushLayerRemoveMask(s.Layer(0), 0, "Remove Mask"))
                             return false;
                         return s.doc->RemoveActiveMask();
                     },
                     UNDO_LAYER_REMOVE_LM,
                     0x8A0});
    }
    t.push_back({"merge down",
                 {k32, k32},
                 [](TSetup& s) {
                     Paint32(s.Layer(0), TRect(0, 0, 100, 100), 0xFF0000FFu);
                     // Covers 50 to 109 over a lower block of 0 to 99, so the half-transparent
                     // colour is merged partly onto opaque pixels and partly onto empty ones.
                     // Merging changes the lower layer and removes the upper, which is why the
                     // push takes both.
                     Paint32(s.Layer(1), TRect(50, 50, 60, 60), 0x80FF0000u);
                     s.doc->SetActiveLayer(1);
                 },
                 [](TSetup& s) {
                     if (!s.undo.PushLayerMerge(s.Layer(1), 1, s.Layer(0), 0, "Merge Down"))
                         return false;
                     return s.doc->MergeDown(1);
                 },
                 UNDO_LAYER_MERGE,
                 0x820});
    t.push_back({"layer property",
                 {k32, k32},
                 nullptr,
                 [](TSetup& s) {
                     CMangaLayer* l = s.Layer(0);
                     TUndoEffectSettings effect;
                     // The old effect type and the old properties are handed to the push by the
                     // caller, so they must be read before SetAlpha and the new type are applied.
                     effect.kind = l->GetEffect().type;
                     if (!s.undo.PushLayerProp(0, l->GetProp(), effect, "Opacity")) return false;
                     l->SetAlpha(100);
                     l->GetEffect().type = 2;
                     return true;
                 },
                 UNDO_LAYER_PROP,
                 0xAA0});
    t.push_back({"properties of several layers",
                 {k32, k32, k32},
                 nullptr,
                 [](TSetup& s) {
                     if (!s.undo.PushLayerPropMany(s.doc.get(), {0, 2}, "Layers Propert (Blend)"))
                         return false;
                     s.Layer(0)->SetBlendMode(3);
                     s.Layer(2)->SetBlendMode(7);
                     s.Layer(2)->SetName(L"renamed");
                     return true;
                 },
                 UNDO_LAYER_PROP_MANY,
                 0xAA0});
    t.push_back({"mask enabled",
                 {k32},
                 [](TSetup& s) { s.Layer(0)->AddMask(); },
                 [](TSetup& s) {
                     if (!s.undo.PushLayerMaskEnable(s.Layer(0), 0, "Enable LM")) return false;
                     // As the command does: a disabled mask cannot stay the edit target.
                     s.Layer(0)->GetMask()->SetEnabled(false);
                     s.Layer(0)->SetEditTarget(0);
                     return true;
                 },
                 UNDO_LAYER_PROP_LM,
                 0xAA0});
    t.push_back({"visibility",
                 {k32, k32, k32},
                 [](TSetup& s) { s.Layer(1)->SetVisible(0); },
                 [](TSetup& s) {
                     if (!s.undo.PushLayerVisibles(s.doc.get(), "Layer Visible")) return false;
                     // One layer goes from shown to hidden, another from hidden to shown and the
                     // third stays as it was, so undo has to restore a value for each layer rather
                     // than show or hide them all.
                     s.Layer(0)->SetVisible(0);
                     s.Layer(1)->SetVisible(1);
                     return true;
                 },
                 UNDO_LAYER_VISIBLES,
                 0xAA0});
    t.push_back({"combine in a folder",
                 {k32, k32, k32},
                 [](TSetup& s) { s.doc->SetActiveLayer(1); },
                 [](TSetup& s) {
                     if (!s.undo.PushCombineInFolder(s.doc.get(), "Combine In Folder"))
                         return false;
                     int index = -1;
                     CMangaLayer* folder = s.doc->AddFolder(&index, false, false);
                     // With layer 1 active the folder must land at index 2, above its two members.
                     // Had it landed lower, Layer(0) or Layer(1) below would be the folder itself,
                     // made its own parent.
                     if (!folder || index != 2) return false;
                     folder->SetName(L"Combined");
                     s.Layer(0)->SetParentId(folder->GetId());
                     s.Layer(1)->SetParentId(folder->GetId());
                     s.doc->SetActiveLayer(index);
                     return true;
                 },
                 UNDO_LAYER_COMBINE_IN_FOLDER,
                 0xAA0});
    t.push_back({"move a layer",
                 {k32},
                 [](TSetup& s) { Paint32(s.Layer(0), TRect(10, 10, 30, 30), 0xFF0000FFu); },
                 [](TSetup& s) {
                     if (!s.undo.PushLayerMove(s.Layer(0), 0, 30, 5, "Move Layer")) return false;
                     return s.Layer(0)->MoveTarget(30, 5);
                 },
                 UNDO_LAYER_MOVE,
                 0x21});
    t.push_back({"move several layers, every shape of a vector layer",
                 {k32, kLayerVector, kFolder},
                 [](TSetup& s) {
                     Paint32(s.Layer(0), TRect(10, 10, 30, 30), 0xFF0000FFu);
                     s.doc->AddShape(s.Layer(1), 0)->SetRect(5, 6, 10, 10);
                     // Only the second shape is selected; both move.
                     s.doc->AddShape(s.Layer(1), 1)->SetRect(50, 60, 10, 10);
                     // The layer's picture is drawn from its shapes, as every refresh does.
                     s.Layer(1)->RasterizeVector();
                 },
                 [](TSetup& s) {
                     // The folder at index 2 is listed although the command moves nothing in it,
                     // so undo and redo must cope with a layer that has neither pixels to shift
                     // here nor shapes. The first shape goes from (5, 6) to (17, -1), partly above
                     // the canvas, and must come back whole.
                     if (!s.undo.PushLayerMoveMany({0, 1, 2}, 12, -7, "Move Layers")) return false;
                     s.Layer(1)->GetVectorList().Offset(12, -7);
                     // Moving the shapes does not by itself bring the drawn picture up to date;
                     // without this call the snapshot after the command could hold the old
                     // picture, while redo gives the new one.
                     s.Layer(1)->RasterizeVector();
                     return s.Layer(0)->MoveTarget(12, -7);
                 },
                 UNDO_LAYER_MOVE_MANY,
                 0xA1});
    t.push_back({"move each layer by its own offset",
                 {k32, k8},
                 [](TSetup& s) {
                     Paint32(s.Layer(0), TRect(10, 10, 30, 30), 0xFF0000FFu);
                     s.Layer(1)->GetImage8().FillRect(100, 100, 20, 20, 255);
                 },
                 [](TSetup& s) {
                     // The flat list is read in threes: index, x, y. Layer 0 goes by (10, 0) and
                     // layer 1 by (0, -20), the same offsets that OffsetLayers gets as nested
                     // triples below. The two have to agree, or undo would take back a different
                     // move.
                     if (!s.undo.PushLayerMoveEach({0, 10, 0, 1, 0, -20}, "Layer Move Each"))
                         return false;
                     return s.doc->OffsetLayers({{0, 10, 0}, {1, 0, -20}}, false);
                 },
                 UNDO_LAYER_MOVE_EACH,
                 0xA1});
    return t;
}

// Undo gives back the state before the command and redo the state after it, twice over.
TEST(UndoLayers, EveryStepGoesBackAndForth) {
    for (const TRoundTrip& c : RoundTrips()) {
        SCOPED_TRACE(c.name);
        TSetup s(c.kinds);
        if (c.prepare) c.prepare(s);
        const auto before = Snapshot(*s.doc);
        ASSERT_TRUE(c.command(s));
        const auto after = Snapshot(*s.doc);
        // Guards the comparisons below: if the command left no trace in the snapshot, an undo that
        // did nothing would pass as well.
        ASSERT_NE(before, after);
        // The second round runs on what the first one left behind, so it catches a redo that
        // restores the document but fails to leave a usable undo step, or the reverse.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(s.Undo(), c.flags);
            EXPECT_EQ(s.code, c.code);
            EXPECT_EQ(Snapshot(*s.doc), before);
            EXPECT_EQ(s.Redo(), c.flags);
            EXPECT_EQ(s.code, c.code);
            EXPECT_EQ(Snapshot(*s.doc), after);
        }
        // Every structure step redraws the whole view.
        EXPECT_GE(s.sink.updateAll, 4);
    }
}

// Every allocation of the undo and of the redo failing in turn: each run either refuses with
// the history and document as they were or gives the result of a run without failures. The
// steps whose undo copies layers back do refuse at least once.
TEST(UndoLayers, EveryStepSurvivesEveryAllocationFailure) {
    for (const TRoundTrip& c : RoundTrips()) {
        SCOPED_TRACE(c.name);
        TSetup s(c.kinds);
        if (c.prepare) c.prepare(s);
        ASSERT_TRUE(c.command(s));
        // Starts with the command done and its step ready to undo. The walk does its own comparing
        // and returns how many runs were refused; for codes not named below, a count of zero is
        // accepted.
        const int refused = undo_test::WalkAllocationFailures(*s.doc, s.undo, s.view);
        if (c.code == UNDO_LAYER || c.code == UNDO_LAYER_DELETE || c.code == UNDO_LAYER_MERGE) {
            EXPECT_GT(refused, 0);
        }
    }
}

TEST(UndoLayers, RemovingAMaskThatWasNeverThereGivesNoneBack) {
    TSetup s({k32});
    // The push succeeds without a mask to store, and no change is made after it. Undo must then
    // restore the absence of a mask instead of creating an empty one, while still reporting the
    // usual flags.
    ASSERT_TRUE(s.undo.PushLayerRemoveMask(s.Layer(0), 0, "Remove Mask"));
    EXPECT_EQ(s.Undo(), 0x8A0);
    EXPECT_FALSE(s.Layer(0)->HasMask());
    EXPECT_EQ(s.Redo(), 0x8A0);
    EXPECT_FALSE(s.Layer(0)->HasMask());
}

TEST(UndoLayers, AddingAMaskIsRedoneWithAnEnabledMaskOfTheDocumentsSize) {
    TSetup s({k32});
    // The push gets only an index and a label, at a time when no mask exists, so nothing about the
    // mask's size or state is passed in. The checks after redo pin down what the layer must end up
    // with.
    ASSERT_TRUE(s.undo.PushLayerAddMask(0, "Layer Mask"));
    ASSERT_NE(s.Layer(0)->AddMask(), nullptr);
    EXPECT_EQ(s.Undo(), 0x8A0);
    EXPECT_FALSE(s.Layer(0)->HasMask());
    EXPECT_EQ(s.Redo(), 0x8A0);
    ASSERT_TRUE(s.Layer(0)->HasMask());
    EXPECT_TRUE(s.Layer(0)->GetMask()->IsEnabled());
    EXPECT_EQ(s.Layer(0)->GetMask()->GetWidth(), kW);
    EXPECT_EQ(s.Layer(0)->GetMask()->GetHeight(), kH);
}

// An offset whose opposite does not exist refuses both ways.
TEST(UndoLayers, MovesByTheSmallestIntegerAreRefused) {
    for (const bool many : {false, true}) {
        TSetup s({k32});
        Paint32(s.Layer(0), TRect(10, 10, 30, 30), 0xFF0000FFu);
        if (many)
            ASSERT_TRUE(s.undo.PushLayerMoveMany({0}, INT32_MIN, 0, "Move Layers"));
        else
            ASSERT_TRUE(s.undo.PushLayerMove(s.Layer(0), 0, 0, INT32_MIN, "Move Layer"));
        const auto ring = Ring(s.undo, *s.doc);
        const auto state = Snapshot(*s.doc);
        EXPECT_EQ(s.Undo(), 0);
        EXPECT_EQ(s.code, -1);
        EXPECT_EQ(Ring(s.undo, *s.doc), ring);
        EXPECT_EQ(Snapshot(*s.doc), state);
    }
}

// A folder step whose stored layers the document does not hold, or beside which it holds more
// than the one folder the combine made, would lose layers; it refuses.
TEST(UndoLayers, FolderStepOfAnotherLayerListIsRefused) {
    for (const bool removeKnown : {true, false}) {
        TSetup s({k32, k32, k32});
        ASSERT_TRUE(s.undo.PushCombineInFolder(s.doc.get(), "Combine In Folder"));
        // With one layer removed and two folders added the document holds 3 - 1 + 2 = 4 layers,
        // exactly as many as after a proper combine, so a count alone would not notice the missing
        // one. Without the removal it holds 5, one folder too many.
        if (removeKnown) s.doc->layers.RemoveAt(0);
        int index = -1;
        ASSERT_NE(s.doc->AddFolder(&index, false, false), nullptr);
        ASSERT_NE(s.doc->AddFolder(&index, false, false), nullptr);
        const auto ring = Ring(s.undo, *s.doc);
        const auto state = Snapshot(*s.doc);
        EXPECT_EQ(s.Undo(), 0) << removeKnown;
        EXPECT_EQ(s.code, -1);
        EXPECT_EQ(Ring(s.undo, *s.doc), ring);
        EXPECT_EQ(Snapshot(*s.doc), state);
    }
}

// Undoing a liquify drag puts the displacement back and redraws the layers from their backups,
// which stay for the next drag.
TEST(UndoLayers, LiquifyUndoKeepsTheLayerBackups) {
    TSetup s({k32});
    CMangaLayer* layer = s.Layer(0);
    // Sixteen stripes, two pixels wide and four apart, each with its own colour, so that a
    // sideways displacement changes the picture; on a flat fill it might not show.
    for (int x = 0; x < 64; x += 4) Paint32(layer, TRect(x, 0, 2, 64), 0xFF000000u | uint32_t(x));
    s.doc->SetActiveLayer(0);
    // Fetched before the push below, which dereferences liquifyMapCopy, and before the first
    // snapshot, so that setting up the map is not part of the step.
    CImageTile<CImage64, 128>* map = s.doc->GetLiquifyMap();
    ASSERT_NE(map, nullptr);
    const auto before = Snapshot(*s.doc);
    const TRect rect(0, 0, 64, 64);
    // The step is given the copy of the map, and is pushed before the drag is written to the map.
    // The rectangle of 0 to 63 encloses the fill of 16 to 47 that follows.
    ASSERT_TRUE(s.undo.PushLiquify(s.doc.get(), {0}, *s.doc->liquifyMapCopy, rect, "Liquify"));
    map->FillRect(16, 16, 32, 32, uint64_t(uint32_t(3 << 16)));
    s.doc->ApplyLiquifyToLayers(1, rect, true, true);
    const auto after = Snapshot(*s.doc);
    ASSERT_NE(before, after);
    ASSERT_TRUE(layer->HasBackupTiles());

    EXPECT_EQ(s.Undo(), 0xAA0);
    EXPECT_EQ(s.code, UNDO_LAYER_LIQUIFY);
    EXPECT_EQ(map->GetPixel(20, 20), 0u);
    // The working map and its copy must both go back. The copy is what a push records as the old
    // state, so a stale one would give the next drag's step the wrong starting point.
    EXPECT_EQ(s.doc->liquifyMapCopy->GetPixel(20, 20), 0u);
    EXPECT_EQ(Snapshot(*s.doc), before);
    EXPECT_TRUE(layer->HasBackupTiles());

    EXPECT_EQ(s.Redo(), 0xAA0);
    EXPECT_EQ(map->GetPixel(20, 20), uint64_t(uint32_t(3 << 16)));
    EXPECT_EQ(s.doc->liquifyMapCopy->GetPixel(20, 20), uint64_t(uint32_t(3 << 16)));
    EXPECT_EQ(Snapshot(*s.doc), after);
    EXPECT_TRUE(layer->HasBackupTiles());
}

// --- Inserting a layer from a copy ---------------------------------------------------------------

TEST(UndoInsertLayerCopy, PutsTheCopyAtTheIndexUpToTheEndOfTheList) {
    TSetup s({k32, k8});
    Paint32(s.Layer(0), TRect(0, 0, 140, 10), 0xFF0000FFu);
    CMangaUndoItem item;
    item.layerCopy = std::make_unique<CMangaUndoLayer>();
    ASSERT_TRUE(item.layerCopy->Capture(s.Layer(0), s.doc.get()));
    const auto state = Snapshot(*s.doc);
    // With two layers the valid indices are 0 to 2. The values -1 and 3 are the nearest ones
    // outside, and the two extremes would show up a range check that overflows when it adds or
    // subtracts.
    for (int index : {-1, 3, INT_MIN, INT_MAX}) {
        EXPECT_FALSE(s.undo.InsertLayerCopy(s.doc.get(), &item, index)) << index;
        EXPECT_EQ(Snapshot(*s.doc), state) << index;
    }
    CMangaUndoItem empty;
    EXPECT_FALSE(s.undo.InsertLayerCopy(s.doc.get(), &empty, 0));
    EXPECT_FALSE(s.undo.InsertLayerCopy(s.doc.get(), nullptr, 0));
    EXPECT_FALSE(s.undo.InsertLayerCopy(nullptr, &item, 0));
    EXPECT_EQ(Snapshot(*s.doc), state);

    // The index just past the last layer is the end of the list.
    ASSERT_TRUE(s.undo.InsertLayerCopy(s.doc.get(), &item, 2));
    ASSERT_EQ(s.doc->layers.GetCount(), 3);
    // The inserted layer keeps the id of the layer it was captured from, so the document now holds
    // two layers with id 1. A caller that needs unique ids has to assign a new one.
    EXPECT_EQ(s.Layer(2)->GetId(), 1);
    EXPECT_EQ(s.Layer(2)->GetImage32().GetPixel(100, 5), 0xFF0000FFu);
    EXPECT_TRUE(s.Layer(2)->IsChanged());
    // The same item is used a second time: inserting leaves the stored copy in place and usable.
    ASSERT_TRUE(s.undo.InsertLayerCopy(s.doc.get(), &item, 0));
    EXPECT_EQ(s.Layer(0)->GetImage32().GetPixel(100, 5), 0xFF0000FFu);
    EXPECT_EQ(s.doc->layers.GetCount(), 4);
}

TEST(UndoInsertLayerCopy, AFullListTakesNoMore) {
    // Starts one short of the limit, so a single insertion fills the list and the next must be
    // refused. The 16 by 16 canvas keeps so many layers small.
    auto doc = MakeLayers(std::vector<int32_t>(size_t(kDocumentMaxLayers) - 1, kFolder), 16, 16);
    CMangaUndo undo(doc.get());
    CMangaUndoItem item;
    item.layerCopy = std::make_unique<CMangaUndoLayer>();
    ASSERT_TRUE(item.layerCopy->Capture(doc->GetLayer(0), doc.get()));
    ASSERT_TRUE(undo.InsertLayerCopy(doc.get(), &item, 0));
    ASSERT_EQ(doc->layers.GetCount(), kDocumentMaxLayers);
    const CMangaLayer* top = doc->GetLayer(kDocumentMaxLayers - 1);
    EXPECT_FALSE(undo.InsertLayerCopy(doc.get(), &item, 0));
    EXPECT_EQ(doc->layers.GetCount(), kDocumentMaxLayers);
    // An insertion at index 0 shifts the layers above it, so comparing the top pointer shows that
    // the refused call neither moved the list nor pushed the last layer out, which the unchanged
    // count alone would not prove.
    EXPECT_EQ(doc->GetLayer(kDocumentMaxLayers - 1), top);
}

}  // namespace undo_layers_test
}  // namespace neet
