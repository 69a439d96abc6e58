// The layer creation, property and flag commands: each records one labelled step whose undo and
// redo give back the document exactly, refusals record nothing and change nothing, and the
// particular rules of folders, clipping, blend modes, colours, references and edit targets.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/system/alloc_fault.h"
#include "engine/command/controller.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "engine/selection/selection.h"
#include "engine/vector/vector_layer.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/command/command_fixture.h"
#include "tests/engine/history/document_digest.h"

namespace neet {
namespace commands_layer_test {

using namespace command_test;
using TSteps = std::vector<std::pair<int, std::string>>;

// Builds small layered documents, runs a controller command on them and compares digests of the
// document from before the command, after it, and after moving through the history. Setups change
// layers directly instead of through commands, so the history holds just what the tested command
// recorded. CommandTable feeds the commands with a plain outcome to one loop that steps back,
// forward and back again; the later tests cover rules that need their own tree, selection or
// settings. Near the end, allocations are made to fail one at a time, and the controller's
// availability questions are asked without running a command.
constexpr uint32_t kRed = 0xFFFF0000u;

// Layers bottom to top: 0 a 32-bit layer (id 0) with a red square, 1 an 8-bit layer (id 1)
// inside 2 an open pass-through folder (id 2), 3 a 1-bit layer (id 3) with a few bits. The top
// layer is active and alone selected; the history is empty and the document unmodified.
struct TTreeDoc : TCommandDoc {
    // The starting tree that the fixed indices and ids in the tests refer to. The inner layer is
    // appended with parent id 2 before a layer with that id exists; the folder appended next
    // receives it. Members stand below their folder in the list, so this order gives a consistent
    // tree.
    TTreeDoc() : TCommandDoc(kLayer32bpp) {
        // The square covers 10 to 59 on both axes. The tests probe it at (15, 15), and at (25, 25)
        // where a mask from WithMask lies over it.
        Layer(0)->GetImage32().FillRect(10, 10, 50, 50, kRed);
        Layer(0)->SetName(L"Paint");
        CMangaLayer* inner = Append(kLayer8bpp, 2);
        inner->GetImage8().FillRect(100, 100, 30, 20, 200);
        inner->SetName(L"Inner");
        CMangaLayer* folder = Append(kLayerFolder);
        // Blend mode 0 on a folder is pass-through, and the blend mode cases rely on the folder
        // starting with it.
        folder->SetBlendMode(0);
        folder->SetName(L"Folder");
        CMangaLayer* top = Append(kLayer1bpp);
        top->GetImage1().FillRect(200, 50, 8, 8, 1);
        top->SetName(L"Top");
        // The fills above went straight into the images, so the layers are told of the change
        // before the cache is drawn from them.
        for (int i = 0; i < doc.layers.GetCount(); ++i) Layer(i)->OnUpdate();
        doc.SetActiveLayer(3);
        DrawCache();
        // Building the tree is not an edit under test; cleared here, the flag later tells whether
        // the command set it.
        doc.ClearModified();
    }

    // index active, and the others listed selected too.
    void Select(int active, const std::vector<int>& others = {}) {
        // Activating comes first because it leaves that layer selected alone. Added before it, the
        // others would be dropped again.
        doc.SetActiveLayer(active);
        for (int i : others) doc.layers.SetSelected(i, true);
        doc.layers.FixSelection();
    }

    // Steps back once and returns the code of the step undone. The code starts at -1, which no
    // case expects, so an undo that reports nothing cannot pass for a step.
    int Undo() {
        int code = -1;
        undo.Undo(&doc, &view, &code);
        return code;
    }
    // The counterpart of Undo, with the same -1 for a redo that reports nothing.
    int Redo() {
        int code = -1;
        undo.Redo(&doc, &view, &code);
        return code;
    }
};

// --- The command table ---------------------------------------------------------------------------

struct TCommandCase {
    // Put into the failure trace by the loop, which is the way to tell which row failed.
    std::string name;
    // Runs before the first digest, so what it changes belongs to the state that undo must return
    // to.
    std::function<void(TTreeDoc&)> setup;
    // The command under test, and nothing else that changes the document, since the loop counts
    // the steps it leaves.
    std::function<void(TTreeDoc&)> run;
    // Also the value that undo and redo must report for the step.
    int code;  // 0: the command refuses
    // Compared exactly. Some layer kinds record an empty label, so an empty string here is an
    // expectation, not a gap.
    std::string label;
    // What the command did, read right after it.
    std::function<void(TTreeDoc&)> check;
    // A recorded step that leaves the document as it was.
    bool changesNothing = false;
};

// Fills the setup, check or reselect place of a case that needs none, so that the loops can call
// them without testing for an empty function.
void Nothing(TTreeDoc&) {}

// The new layer on top of the list, active, of the kind.
std::function<void(TTreeDoc&)> AddedOnTop(int32_t kind) {
    // The fixture has four layers with ids 0 to 3, so the addition makes five, sits at index 4 and
    // takes the next id, 4. The kind is captured by value because the function runs long after
    // AddedOnTop has returned.
    return [kind](TTreeDoc& d) {
        ASSERT_EQ(d.doc.layers.GetCount(), 5);
        EXPECT_EQ(d.doc.layers.GetCurrent(), 4);
        EXPECT_EQ(d.Layer(4)->GetKind(), kind);
        EXPECT_EQ(d.Layer(4)->GetId(), 4);
        EXPECT_TRUE(d.Layer(4)->IsTopLevel());
    };
}

// Makes the row for one number given to AddLayer. That number and the layer kind it produces are
// separate scales: 3, 8, 14 and 15 all give an 8-bit layer. What tells such layers apart goes into
// more, which runs after the common checks.
TCommandCase AddCase(int kind, const std::string& label, int32_t layerKind,
                     std::function<void(TTreeDoc&)> more = Nothing) {
    return {"AddLayer " + std::to_string(kind),
            Nothing,
            [kind](TTreeDoc& d) { d.controller.AddLayer(kind, false); },
            UNDO_LAYER_ADD,
            label,
            [layerKind, more](TTreeDoc& d) {
                // The common check goes first, since more reads the layer at index 4, which exists
                // only if the addition worked.
                AddedOnTop(layerKind)(d);
                more(d);
            }};
}

// Gives a layer a mask with a 10 by 10 patch of 40000 at (20, 20), about 61% of 65535. The mask is
// also left as the edit target, so cases that need the pixels as target, or need a switch to the
// mask to be a real change, must set the target to 0 themselves.
void WithMask(TTreeDoc& d, int index) {
    ASSERT_NE(d.Layer(index)->AddMask(1), nullptr);
    d.Layer(index)->GetMask()->image.FillRect(20, 20, 10, 10, 40000);
    d.Layer(index)->GetMask()->OnUpdate();
}

std::vector<TCommandCase> CommandTable() {
    std::vector<TCommandCase> t;
    // Kinds 0 and 1 both make a folder. They differ in the blend mode, 0 for pass-through against
    // 1, and in that the second records no label.
    t.push_back(AddCase(0, "Layer Add (Folder)", kLayerFolder,
                        [](TTreeDoc& d) { EXPECT_EQ(d.Layer(4)->GetBlendMode(), 0); }));
    t.push_back(AddCase(1, "", kLayerFolder,
                        [](TTreeDoc& d) { EXPECT_EQ(d.Layer(4)->GetBlendMode(), 1); }));
    t.push_back(AddCase(2, "Layer Add (1bpp)", kLayer1bpp));
    // Masking 0 marks an ordinary 8-bit layer; kinds 14 and 15 make the same layer kind with
    // masking 1.
    t.push_back(AddCase(3, "Layer Add (8bpp)", kLayer8bpp,
                        [](TTreeDoc& d) { EXPECT_EQ(d.Layer(4)->GetMasking(), 0); }));
    t.push_back(AddCase(4, "Layer Add (16bpp)", kLayer16bpp));
    t.push_back(AddCase(5, "Layer Add (32bpp)", kLayer32bpp));
    t.push_back(AddCase(6, "Layer Add (64bpp)", kLayer64bpp));
    // Kind 7 leaves the depth to the document: 32-bit here, 64-bit in the next row, where the
    // setup turns on high depth.
    t.push_back(AddCase(7, "", kLayer32bpp));
    TCommandCase deep = AddCase(7, "", kLayer64bpp);
    // Both rows use kind 7, so the generated name alone would not tell them apart in a failure.
    deep.name += " at 16 bits per channel";
    deep.setup = [](TTreeDoc& d) { d.doc.SetHighDepth(1); };
    t.push_back(deep);
    t.push_back(AddCase(8, "", kLayer8bpp));
    // Kind 10 is missing from this run because it makes a vector layer holding a shape, which
    // needs the closer look of its own row further down.
    t.push_back(AddCase(9, "Layer Add (Vector)", kLayerVector));
    t.push_back(AddCase(11, "Layer Add (Text)", kLayerText));
    t.push_back(AddCase(12, "Layer Add (Pen)", kLayerPen));
    t.push_back(AddCase(13, "Layer Add (Adjust)", kLayerAdjust));
    // The layer kind is plain 8-bit, so the masking flag and the mask or stencil question are what
    // prove the right sort was made. The same holds for the next row.
    t.push_back(AddCase(14, "Layer Add (Mask)", kLayer8bpp, [](TTreeDoc& d) {
        EXPECT_EQ(d.Layer(4)->GetMasking(), 1);
        EXPECT_TRUE(d.Layer(4)->IsMaskType());
    }));
    t.push_back(AddCase(15, "Layer Add (Stencil)", kLayer8bpp, [](TTreeDoc& d) {
        EXPECT_EQ(d.Layer(4)->GetMasking(), 1);
        EXPECT_TRUE(d.Layer(4)->IsStencilType());
    }));
    // Placed below, the new layer takes index 3, the place of the active one, and becomes active.
    // The former top layer, still with id 3, moves up to index 4.
    t.push_back({"AddLayer below", Nothing, [](TTreeDoc& d) { d.controller.AddLayer(5, true); },
                 UNDO_LAYER_ADD, "Layer Add (32bpp)",
                 [](TTreeDoc& d) {
                     EXPECT_EQ(d.doc.layers.GetCurrent(), 3);
                     EXPECT_EQ(d.Layer(3)->GetKind(), kLayer32bpp);
                     EXPECT_EQ(d.Layer(4)->GetId(), 3);
                 }});

    // There is no separate layer kind for 3D: the command gives a vector layer that already holds
    // one scene shape, whose own list starts with two entries.
    t.push_back({"AddLayer 3D", Nothing, [](TTreeDoc& d) { d.controller.AddLayer(10, false); },
                 UNDO_LAYER_ADD, "Layer Add (3D)",
                 [](TTreeDoc& d) {
                     EXPECT_EQ(d.doc.layers.GetCurrent(), 4);
                     ASSERT_EQ(d.Layer(4)->GetKind(), kLayerVector);
                     const CMangaLayerVector& shapes = d.Layer(4)->GetVectorList();
                     ASSERT_EQ(shapes.GetCount(), 1);
                     EXPECT_EQ(shapes.GetItem(0)->GetKind(), kShapeScene);
                     EXPECT_EQ(shapes.GetItem(0)->Get3DList()->GetCount(), 2);
                 }});
    // A new mask becomes the edit target at once, so the next stroke goes to it and not to the
    // pixels.
    t.push_back({"AddLayerMask", [](TTreeDoc& d) { d.Select(0); },
                 [](TTreeDoc& d) { d.controller.AddLayerMask(); }, UNDO_LAYER_ADD_LM, "Layer Mask",
                 [](TTreeDoc& d) {
                     ASSERT_TRUE(d.Layer(0)->HasMask());
                     EXPECT_TRUE(d.Layer(0)->IsMaskActive());
                 }});
    t.push_back({"ToggleMaskEnabled off",
                 [](TTreeDoc& d) {
                     WithMask(d, 0);
                     // With the pixels already the edit target, the switch changes the enabled
                     // flag and nothing else. How it moves the target from the mask has its own
                     // test below.
                     d.Layer(0)->SetEditTarget(0);
                     d.Select(0);
                 },
                 [](TTreeDoc& d) { d.controller.ToggleMaskEnabled(); }, UNDO_LAYER_PROP_LM,
                 "Enable LM", [](TTreeDoc& d) { EXPECT_FALSE(d.Layer(0)->IsMaskEnabled()); }});
    t.push_back({"ApplyLayerMask",
                 [](TTreeDoc& d) {
                     WithMask(d, 0);
                     d.Select(0);
                 },
                 [](TTreeDoc& d) { d.controller.ApplyLayerMask(); }, UNDO_LAYER, "Apply Mask",
                 [](TTreeDoc& d) {
                     EXPECT_FALSE(d.Layer(0)->HasMask());
                     // The masked square lost about 61% of its alpha; the rest stayed.
                     EXPECT_LT(d.Layer(0)->GetImage32().GetPixel(25, 25) >> 24, 255u);
                     // The pixel at (15, 15) is in the red square but outside the mask patch,
                     // which starts at 20, so applying the mask must leave it fully opaque. The
                     // one at (25, 25) is inside both.
                     EXPECT_EQ(d.Layer(0)->GetImage32().GetPixel(15, 15), kRed);
                 }});
    // Applying with no mask still records a step. The final true makes the loop expect equal
    // digests where it otherwise demands a difference.
    t.push_back({"ApplyLayerMask without a mask", [](TTreeDoc& d) { d.Select(0); },
                 [](TTreeDoc& d) { d.controller.ApplyLayerMask(); }, UNDO_LAYER, "Apply Mask",
                 [](TTreeDoc& d) { EXPECT_EQ(d.Layer(0)->GetImage32().GetPixel(15, 15), kRed); },
                 true});

    t.push_back({"SetLayerOpacity 0", Nothing, [](TTreeDoc& d) { d.controller.SetLayerOpacity(0); },
                 UNDO_LAYER_PROP, "Opacity",
                 [](TTreeDoc& d) { EXPECT_EQ(d.Layer(3)->GetAlpha(), 0); }});
    // With several layers selected the code and the label change, and both must match. Layer 1 is
    // not selected, and its 255 shows that the others are not touched.
    t.push_back({"SetLayerOpacity 254 on several", [](TTreeDoc& d) { d.Select(3, {0}); },
                 [](TTreeDoc& d) { d.controller.SetLayerOpacity(254); }, UNDO_LAYER_PROP_MANY,
                 "Opacity2",
                 [](TTreeDoc& d) {
                     EXPECT_EQ(d.Layer(0)->GetAlpha(), 254);
                     EXPECT_EQ(d.Layer(1)->GetAlpha(), 255);
                     EXPECT_EQ(d.Layer(3)->GetAlpha(), 254);
                 }});
    // The layer starts at 255, so it is lowered first; otherwise the command would change nothing
    // and the digests would not differ.
    t.push_back({"SetLayerOpacity 255", [](TTreeDoc& d) { d.Layer(3)->SetAlpha(100); },
                 [](TTreeDoc& d) { d.controller.SetLayerOpacity(255); }, UNDO_LAYER_PROP, "Opacity",
                 [](TTreeDoc& d) { EXPECT_EQ(d.Layer(3)->GetAlpha(), 255); }});
    // The highest mode accepted; one more is refused further down.
    t.push_back({"SetLayerBlendMode 24", Nothing,
                 [](TTreeDoc& d) { d.controller.SetLayerBlendMode(kLayerModeLast); },
                 UNDO_LAYER_PROP, "Layer Property (Blend)",
                 [](TTreeDoc& d) { EXPECT_EQ(d.Layer(3)->GetBlendMode(), kLayerModeLast); }});
    // Mode 0 is for folders. The folder takes it, while the raster layer selected with it stays at
    // 1. The setup first moves the folder to 1, since it starts at 0 and would show no change.
    t.push_back({"SetLayerBlendMode 0 on several",
                 [](TTreeDoc& d) {
                     d.Layer(2)->SetBlendMode(1);
                     d.Select(2, {0});
                 },
                 [](TTreeDoc& d) { d.controller.SetLayerBlendMode(0); }, UNDO_LAYER_PROP_MANY,
                 "Layers Propert (Blend)",
                 [](TTreeDoc& d) {
                     EXPECT_EQ(d.Layer(2)->GetBlendMode(), 0);
                     EXPECT_EQ(d.Layer(0)->GetBlendMode(), 1);
                 }});
    t.push_back({"ToggleClipping", Nothing, [](TTreeDoc& d) { d.controller.ToggleClipping(); },
                 UNDO_LAYER_PROP, "Clipping",
                 [](TTreeDoc& d) { EXPECT_EQ(d.Layer(3)->GetClipping(), 1); }});
    // Layer 1 lies in the open folder and clips along with the top layer. With the folder closed
    // it would not, as a later test shows.
    t.push_back({"ToggleClipping on several", [](TTreeDoc& d) { d.Select(3, {1}); },
                 [](TTreeDoc& d) { d.controller.ToggleClipping(); }, UNDO_LAYER_PROP_MANY,
                 "Clipping2",
                 [](TTreeDoc& d) {
                     EXPECT_EQ(d.Layer(1)->GetClipping(), 1);
                     EXPECT_EQ(d.Layer(3)->GetClipping(), 1);
                 }});
    t.push_back({"ToggleDraft", Nothing, [](TTreeDoc& d) { d.controller.ToggleDraft(); },
                 UNDO_LAYER_PROP, "Draft",
                 [](TTreeDoc& d) { EXPECT_EQ(d.Layer(3)->GetDraft(), 1); }});
    t.push_back({"ToggleDraft on several", [](TTreeDoc& d) { d.Select(3, {0}); },
                 [](TTreeDoc& d) { d.controller.ToggleDraft(); }, UNDO_LAYER_PROP_MANY, "Draft2",
                 [](TTreeDoc& d) {
                     EXPECT_EQ(d.Layer(0)->GetDraft(), 1);
                     EXPECT_EQ(d.Layer(3)->GetDraft(), 1);
                 }});
    // The alpha of the fore colour is replaced: 0x80123456 arrives in the layer as 0xFF123456. The
    // step counts as one of several layers even with a single layer selected.
    t.push_back({"SetLayerColorToFore", [](TTreeDoc& d) { d.options.SetForeColor(0x80123456u); },
                 [](TTreeDoc& d) { d.controller.SetLayerColorToFore(); }, UNDO_LAYER_PROP_MANY,
                 "LayerColor",
                 [](TTreeDoc& d) { EXPECT_EQ(d.Layer(3)->GetColor(), 0xFF123456u); }});
    t.push_back({"PushLayerVisibles", Nothing,
                 [](TTreeDoc& d) {
                     // The panel records, then hides.
                     ASSERT_TRUE(CMangaController::PushLayerVisibles(&d.doc, &d.undo));
                     // The recording call saves the visibilities as they are at that moment, so
                     // hiding must come after it. In the other order, undo would bring back the
                     // hidden state.
                     d.Layer(0)->SetVisible(0);
                     d.Layer(3)->SetVisible(0);
                 },
                 UNDO_LAYER_VISIBLES, "Layer Visible", Nothing});
    // The folder goes and its member stays at index 1, now at top level. The top layer drops from
    // 3 to 2 and becomes active in the folder's old place.
    t.push_back({"CancelFolder", [](TTreeDoc& d) { d.Select(2); },
                 [](TTreeDoc& d) { EXPECT_TRUE(d.controller.CancelFolder()); },
                 UNDO_LAYER_CANCEL_FOLDER, "Cancel Folder",
                 [](TTreeDoc& d) {
                     ASSERT_EQ(d.doc.layers.GetCount(), 3);
                     EXPECT_EQ(d.Layer(1)->GetId(), 1);
                     EXPECT_TRUE(d.Layer(1)->IsTopLevel());
                     EXPECT_EQ(d.doc.layers.GetCurrent(), 2);
                 }});
    // Even one layer can be gathered. The folder goes in directly above it, at index 1, and
    // becomes active.
    t.push_back({"CombineInFolder", [](TTreeDoc& d) { d.Select(0); },
                 [](TTreeDoc& d) { d.controller.CombineInFolder(); }, UNDO_LAYER_COMBINE_IN_FOLDER,
                 "Combine In Folder",
                 [](TTreeDoc& d) {
                     ASSERT_EQ(d.doc.layers.GetCount(), 5);
                     EXPECT_TRUE(d.Layer(1)->IsFolder());
                     EXPECT_EQ(d.Layer(0)->GetParentId(), d.Layer(1)->GetId());
                     EXPECT_EQ(d.doc.layers.GetCurrent(), 1);
                 }});

    t.push_back({"ToggleLock", Nothing, [](TTreeDoc& d) { d.controller.ToggleLock(); },
                 UNDO_LAYER_PROP, "Locked",
                 [](TTreeDoc& d) { EXPECT_EQ(d.Layer(3)->GetLocked(), 1); }});
    t.push_back({"ToggleLock on several", [](TTreeDoc& d) { d.Select(3, {0}); },
                 [](TTreeDoc& d) { d.controller.ToggleLock(); }, UNDO_LAYER_PROP_MANY, "Locked2",
                 [](TTreeDoc& d) { EXPECT_EQ(d.Layer(0)->GetLocked(), 1); }});
    t.push_back({"ToggleProtectAlpha", Nothing,
                 [](TTreeDoc& d) { d.controller.ToggleProtectAlpha(); }, UNDO_LAYER_PROP,
                 "ProtectAlpha", [](TTreeDoc& d) { EXPECT_EQ(d.Layer(3)->GetProtectAlpha(), 1); }});
    t.push_back({"ToggleProtectAlpha on several", [](TTreeDoc& d) { d.Select(3, {0}); },
                 [](TTreeDoc& d) { d.controller.ToggleProtectAlpha(); }, UNDO_LAYER_PROP_MANY,
                 "ProtectAlpha2",
                 [](TTreeDoc& d) { EXPECT_EQ(d.Layer(0)->GetProtectAlpha(), 1); }});
    // Recorded as a step of several layers although one is named, because giving the mark to one
    // layer can take it from another.
    t.push_back({"ToggleReference", Nothing, [](TTreeDoc& d) { d.controller.ToggleReference(3); },
                 UNDO_LAYER_PROP_MANY, "Reference",
                 [](TTreeDoc& d) { EXPECT_EQ(d.Layer(3)->IsReference(), 1); }});
    t.push_back({"SetUiColor", Nothing, [](TTreeDoc& d) { d.controller.SetUiColor(0xFF00FF00u); },
                 UNDO_LAYER_PROP_MANY, "UI Color",
                 [](TTreeDoc& d) { EXPECT_EQ(d.Layer(3)->GetUiColor(), 0xFF00FF00u); }});
    // The command goes by the index it is given, not by the active layer, which is still 3 here. A
    // fresh mask is linked, so toggling gives 0.
    t.push_back({"ToggleMaskLink", [](TTreeDoc& d) { WithMask(d, 0); },
                 [](TTreeDoc& d) { d.controller.ToggleMaskLink(0, "LayerMask Link Changed"); },
                 UNDO_LAYER_PROP, "LayerMask Link Changed",
                 [](TTreeDoc& d) { EXPECT_EQ(d.Layer(0)->GetMaskLink(), 0); }});
    // WithMask leaves the mask as target, so going to the pixels is a real change.
    t.push_back({"SetEditTarget pixels",
                 [](TTreeDoc& d) {
                     WithMask(d, 0);
                     d.Select(0);
                 },
                 [](TTreeDoc& d) { d.controller.SetEditTarget(0, 0, "Layer Activated"); },
                 UNDO_LAYER_PROP, "Layer Activated",
                 [](TTreeDoc& d) { EXPECT_EQ(d.Layer(0)->GetEditTarget(), 0); }});
    t.push_back({"SetEditTarget mask",
                 [](TTreeDoc& d) {
                     WithMask(d, 0);
                     // Without this the target would already be the mask, and the command would
                     // refuse, as a row among the refusals checks.
                     d.Layer(0)->SetEditTarget(0);
                     d.Select(0);
                 },
                 [](TTreeDoc& d) { d.controller.SetEditTarget(0, 1, "Mask Activated"); },
                 UNDO_LAYER_PROP, "Mask Activated",
                 [](TTreeDoc& d) { EXPECT_EQ(d.Layer(0)->GetEditTarget(), 1); }});

    // One duplicate is recorded as an added layer; the next row, with several, takes the step for
    // the whole document instead.
    t.push_back({"DuplicateLayers one", Nothing,
                 [](TTreeDoc& d) { d.controller.DuplicateLayers(); }, UNDO_LAYER_ADD,
                 "Layer (Duplicate)",
                 [](TTreeDoc& d) {
                     ASSERT_EQ(d.doc.layers.GetCount(), 5);
                     EXPECT_EQ(d.Layer(4)->GetName(), L"Top");
                 }});
    t.push_back({"DuplicateLayers several", [](TTreeDoc& d) { d.Select(3, {0}); },
                 [](TTreeDoc& d) { d.controller.DuplicateLayers(); }, UNDO_ALL,
                 "Layers (Duplicate)", [](TTreeDoc& d) { EXPECT_EQ(d.doc.layers.GetCount(), 6); }});
    // The top layer's bits at x 200 go to the canvas's left edge.
    t.push_back({"AlignLayers", Nothing,
                 [](TTreeDoc& d) { EXPECT_EQ(d.controller.AlignLayers(0, 0, 1), 0); },
                 UNDO_LAYER_MOVE_EACH, "Layer Move Each",
                 [](TTreeDoc& d) {
                     // The bits were filled at (200, 50), 8 by 8. Only x may change, to 0.
                     EXPECT_EQ(d.Layer(3)->GetPixelBoundsInDocument(), TRect(0, 50, 8, 8));
                 }});

    // Refusals: nothing recorded, nothing changed.
    auto refuse = [](const std::string& name, std::function<void(TTreeDoc&)> setup,
                     std::function<void(TTreeDoc&)> run) {
        // With code 0 the loop returns to the next row before it reaches the check, so a refusal
        // is judged by the empty history, the unmodified flag and equal digests.
        return TCommandCase{name, std::move(setup), std::move(run), 0, "", Nothing};
    };
    t.push_back(
        refuse("AddLayer -1", Nothing, [](TTreeDoc& d) { d.controller.AddLayer(-1, false); }));
    t.push_back(
        refuse("AddLayer 16", Nothing, [](TTreeDoc& d) { d.controller.AddLayer(16, false); }));
    t.push_back(refuse(
        "AddLayerMask on a masked layer",
        [](TTreeDoc& d) {
            WithMask(d, 0);
            d.Select(0);
        },
        [](TTreeDoc& d) { d.controller.AddLayerMask(); }));
    // The refusal comes from the layer's kind: it has no mask yet, unlike the row before.
    t.push_back(refuse(
        "AddLayerMask on a text layer",
        [](TTreeDoc& d) {
            d.Append(kLayerText);
            d.Select(4);
        },
        [](TTreeDoc& d) { d.controller.AddLayerMask(); }));
    t.push_back(refuse("ToggleMaskEnabled without a mask", Nothing,
                       [](TTreeDoc& d) { d.controller.ToggleMaskEnabled(); }));
    // The folder does have a mask, so what is missing here is pixels to apply it to.
    t.push_back(refuse(
        "ApplyLayerMask on a folder",
        [](TTreeDoc& d) {
            WithMask(d, 2);
            d.Select(2);
        },
        [](TTreeDoc& d) { d.controller.ApplyLayerMask(); }));
    // One step outside the range on either side; 0 and 255 themselves are accepted in rows above.
    t.push_back(refuse("SetLayerOpacity -1", Nothing,
                       [](TTreeDoc& d) { d.controller.SetLayerOpacity(-1); }));
    t.push_back(refuse("SetLayerOpacity 256", Nothing,
                       [](TTreeDoc& d) { d.controller.SetLayerOpacity(256); }));
    t.push_back(refuse("SetLayerBlendMode -1", Nothing,
                       [](TTreeDoc& d) { d.controller.SetLayerBlendMode(-1); }));
    t.push_back(refuse("SetLayerBlendMode 25", Nothing,
                       [](TTreeDoc& d) { d.controller.SetLayerBlendMode(kLayerModeLast + 1); }));
    // The folder's contents count; the one inside is hidden here.
    t.push_back(refuse(
        "SetLayerColorToFore on a folder",
        [](TTreeDoc& d) {
            d.Layer(1)->SetVisible(0);
            d.Select(2);
        },
        [](TTreeDoc& d) { d.controller.SetLayerColorToFore(); }));
    // The active layer is a 1-bit raster, so there is no text to take the style.
    t.push_back(refuse("PasteTextStyle", Nothing,
                       [](TTreeDoc& d) { d.controller.PasteTextStyle(CTextLayerData()); }));
    t.push_back(refuse("CancelFolder on a raster layer", Nothing,
                       [](TTreeDoc& d) { EXPECT_FALSE(d.controller.CancelFolder()); }));
    t.push_back(refuse("ToggleReference -1", Nothing,
                       [](TTreeDoc& d) { d.controller.ToggleReference(-1); }));
    // The list holds indices 0 to 3, so 4 is the first one past it.
    t.push_back(refuse("ToggleReference past the list", Nothing,
                       [](TTreeDoc& d) { d.controller.ToggleReference(4); }));
    t.push_back(refuse("ToggleMaskLink without a mask", Nothing, [](TTreeDoc& d) {
        d.controller.ToggleMaskLink(3, "LayerMask Link Changed");
    }));
    t.push_back(refuse("ToggleMaskLink past the list", Nothing, [](TTreeDoc& d) {
        d.controller.ToggleMaskLink(1000000, "LayerMask Link Changed");
    }));
    t.push_back(refuse(
        "SetEditTarget to the target it has",
        [](TTreeDoc& d) {
            WithMask(d, 0);
            d.Select(0);
        },
        [](TTreeDoc& d) { d.controller.SetEditTarget(0, 1, "Mask Activated"); }));
    // The layer has a mask, so it is the value 2 that is refused: targets are 0 for the pixels and
    // 1 for the mask.
    t.push_back(refuse(
        "SetEditTarget 2", [](TTreeDoc& d) { WithMask(d, 0); },
        [](TTreeDoc& d) { d.controller.SetEditTarget(0, 2, "Mask Activated"); }));
    t.push_back(refuse("SetEditTarget -1", Nothing,
                       [](TTreeDoc& d) { d.controller.SetEditTarget(-1, 1, "Mask Activated"); }));
    // The call returns 0 just as it does when it moves a layer, so the result does not tell the
    // two apart; the empty history does.
    t.push_back(refuse(
        "AlignLayers already in line", [](TTreeDoc& d) { d.Select(0); },
        [](TTreeDoc& d) { EXPECT_EQ(d.controller.AlignLayers(0, 0, 0), 0); }));
    // Adding a panel is a step of its own: commands_material_test.cpp.
    t.push_back(refuse("DeleteMaterial", Nothing,
                       [](TTreeDoc& d) { EXPECT_FALSE(d.controller.DeleteMaterial()); }));
    t.push_back(
        refuse("MaterialUp", Nothing, [](TTreeDoc& d) { d.controller.MaterialUp("Upper"); }));
    t.push_back(
        refuse("MaterialDown", Nothing, [](TTreeDoc& d) { d.controller.MaterialDown("Lower"); }));
    return t;
}

// Runs each row on a fresh document, so no row depends on the one before.
TEST(LayerCommands, TableOfStepsUndoAndRedo) {
    for (const TCommandCase& c : CommandTable()) {
        SCOPED_TRACE(c.name);
        TTreeDoc d;
        c.setup(d);
        // Setups may mark the document as modified. Cleared here, the flag after the run speaks
        // for the command alone.
        d.doc.ClearModified();
        const TDocumentDigest before = DigestDocument(d.doc);
        c.run(d);
        // Taken before the check, so the state that redo must reproduce is the one the command
        // itself left.
        const TDocumentDigest after = DigestDocument(d.doc);
        if (c.code == 0) {
            EXPECT_EQ(d.undo.GetCount(), 0);
            EXPECT_FALSE(d.doc.IsModified());
            EXPECT_EQ(after, before) << DescribeDigestDifference(before, after);
            continue;
        }
        // The whole history is compared, so an extra step fails as well as a wrong code or label.
        // It must hold before going on, since the undo below assumes exactly this one step.
        ASSERT_EQ(d.Steps(), (TSteps{{c.code, c.label}}));
        // The visibility step is only recorded; the panel changes and marks the document.
        if (c.code != UNDO_LAYER_VISIBLES) EXPECT_TRUE(d.doc.IsModified());
        if (c.changesNothing)
            EXPECT_EQ(after, before);
        else
            EXPECT_NE(after, before);
        // Must come before the undo, which takes away what the checks look for.
        c.check(d);

        EXPECT_EQ(d.Undo(), c.code);
        TDocumentDigest now = DigestDocument(d.doc);
        EXPECT_EQ(now, before) << "undo\n" << DescribeDigestDifference(before, now);
        EXPECT_EQ(d.Redo(), c.code);
        now = DigestDocument(d.doc);
        EXPECT_EQ(now, after) << "redo\n" << DescribeDigestDifference(after, now);
        // The second undo shows that redo left the step complete. One whose saved state was used
        // up or altered by the redo would pass the first round and fail here.
        EXPECT_EQ(d.Undo(), c.code);
        now = DigestDocument(d.doc);
        EXPECT_EQ(now, before) << "second undo\n" << DescribeDigestDifference(before, now);
    }
}

// --- Adding layers -------------------------------------------------------------------------------

TEST(AddLayer, GoesIntoAnOpenActiveFolderAndBesideAClosedOne) {
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "open" : "closed");
        TTreeDoc d;
        d.Layer(2)->SetFolderOpen(open ? 1 : 0);
        d.Select(2);
        d.controller.AddLayer(5, false);
        ASSERT_EQ(d.doc.layers.GetCount(), 5);
        const int at = d.doc.layers.GetCurrent();
        const CMangaLayer* added = d.Layer(at);
        EXPECT_EQ(added->GetKind(), kLayer32bpp);
        // The folder starts at index 2. Open, it takes the new layer at that index and moves up to
        // 3 itself; closed, it stays and the new layer lands above it, at 3 and at top level.
        if (open) {
            // The topmost member: directly below its folder.
            EXPECT_EQ(at, 2);
            EXPECT_EQ(added->GetParentId(), 2);
            EXPECT_TRUE(d.Layer(3)->IsFolder());
        } else {
            EXPECT_EQ(at, 3);
            EXPECT_TRUE(added->IsTopLevel());
        }
        EXPECT_TRUE(d.doc.IsTreeConsistent());
    }
}

// The new layer clips when the layer above it clips and neither that layer nor the active one is a
// folder. The rows break one condition at a time.
TEST(AddLayer, UnderAClippingLayerClipsToo) {
    const struct {
        const char* name;
        int32_t activeKind;
        int32_t aboveKind;
        bool aboveClips;
        bool clips;
    } cases[] = {
        {"raster under a clipping raster", kLayer32bpp, kLayer32bpp, true, true},
        {"raster under a plain raster", kLayer32bpp, kLayer32bpp, false, false},
        {"raster under a clipping folder", kLayer32bpp, kLayerFolder, true, false},
        {"folder under a clipping raster", kLayerFolder, kLayer32bpp, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCommandDoc d(c.activeKind);
        d.Append(c.aboveKind)->SetClipping(c.aboveClips ? 1 : 0);
        // An open folder would take the new layer inside. Closed, it leaves the layer between the
        // two, at index 1, as in the raster rows.
        d.Layer(0)->SetFolderOpen(0);
        d.controller.AddLayer(5, false);
        ASSERT_EQ(d.doc.layers.GetCount(), 3);
        EXPECT_EQ(d.doc.layers.GetCurrent(), 1);
        EXPECT_EQ(d.Layer(1)->GetClipping(), c.clips ? 1 : 0);
    }
}

// With the setting on, a folder gathers the selected layers instead, as that command's step.
TEST(AddLayer, AFolderGathersSeveralSelectedLayersWhenSetTo) {
    const struct {
        bool combines;
        std::vector<int> others;
        TSteps steps;
    } cases[] = {
        {true, {0, 1}, {{UNDO_LAYER_COMBINE_IN_FOLDER, "Combine In Folder"}}},
        {false, {0, 1}, {{UNDO_LAYER_ADD, "Layer Add (Folder)"}}},
        {true, {}, {{UNDO_LAYER_ADD, "Layer Add (Folder)"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.combines);
        SCOPED_TRACE(c.others.size());
        TTreeDoc d;
        d.controller.GetSettings()->newFolderCombines = c.combines;
        d.Select(3, c.others);
        d.controller.AddLayer(0, false);
        EXPECT_EQ(d.Steps(), c.steps);
        // One folder is added either way, so the count is the same and the step is what tells the
        // two outcomes apart.
        EXPECT_EQ(d.doc.layers.GetCount(), 5);
        EXPECT_TRUE(d.doc.IsTreeConsistent());
    }
}

TEST(AddLayer, AnEmptyDocumentTakesItsFirstLayer) {
    TCommandDoc d(kLayer32bpp);
    // Reset takes away the layer that the constructor made, leaving a list with no active layer to
    // place the new one beside.
    ASSERT_TRUE(d.doc.Reset(kW, kH));
    const TDocumentDigest before = DigestDocument(d.doc);
    d.controller.AddLayer(5, false);
    ASSERT_EQ(d.doc.layers.GetCount(), 1);
    EXPECT_EQ(d.doc.layers.GetCurrent(), 0);
    EXPECT_EQ(d.Steps(), (TSteps{{UNDO_LAYER_ADD, "Layer Add (32bpp)"}}));
    const TDocumentDigest after = DigestDocument(d.doc);
    int code = -1;
    d.undo.Undo(&d.doc, &d.view, &code);
    // Undo must go all the way back to no layers, not stop at one blank layer.
    EXPECT_EQ(DigestDocument(d.doc), before);
    d.undo.Redo(&d.doc, &d.view, &code);
    EXPECT_EQ(DigestDocument(d.doc), after);
}

// A small document whose list holds count layers, the top one active.
struct TFullDoc {
    // Initialize makes the first layer, so the loop starts at 1 and the ids match the indices.
    // Tiny 1-bit layers keep a list near its limit cheap. The checks are non-fatal because the
    // fatal ones cannot be used in a constructor, hence the plain return on a null layer.
    explicit TFullDoc(int count) {
        EXPECT_TRUE(doc.Initialize(16, 16, kLayer1bpp));
        for (int i = 1; i < count; ++i) {
            CMangaLayer* l = doc.layers.Append(nullptr);
            EXPECT_NE(l, nullptr);
            if (!l) return;
            EXPECT_TRUE(l->Init(kLayer1bpp, 16, 16, &doc));
            l->SetId(i);
        }
        doc.SetActiveLayer(count - 1);
    }
    // The order of these members matters: the view and the history take the document's address,
    // and the controller takes theirs. Members are built in order of declaration and destroyed in
    // reverse, so the document outlives its users.
    CMangaEngine doc;
    CMangaDocumentView view{&doc};
    CMangaUndo undo{&doc};
    CMangaController controller{&view, &undo};
};

TEST(AddLayer, TheLastFreeSlotIsTakenAFullListRefuses) {
    // One place is left, so the addition brings the list to exactly its limit.
    TFullDoc room(kDocumentMaxLayers - 1);
    room.controller.AddLayer(5, false);
    EXPECT_EQ(room.doc.layers.GetCount(), kDocumentMaxLayers);
    EXPECT_EQ(room.undo.GetCount(), 1);

    TFullDoc full(kDocumentMaxLayers);
    const TDocumentDigest before = DigestDocument(full.doc);
    // Four different ways to add a layer meet the full list. The history is counted once after
    // them, so a single step from one of them fails the test.
    full.controller.AddLayer(5, false);
    full.controller.AddLayer(0, false);
    full.controller.CombineInFolder();
    full.controller.DuplicateLayers();
    EXPECT_EQ(full.undo.GetCount(), 0);
    EXPECT_EQ(DigestDocument(full.doc), before);
}

// --- Properties ----------------------------------------------------------------------------------

TEST(ToggleClipping, LayersInAClosedFolderStayButAreRecorded) {
    TTreeDoc d;
    d.Layer(2)->SetFolderOpen(0);
    d.Select(3, {1});
    d.controller.ToggleClipping();
    ASSERT_EQ(d.Steps(), (TSteps{{UNDO_LAYER_PROP_MANY, "Clipping2"}}));
    // The first undoable slot is the only step here. Its indices are in list order, although the
    // active layer, 3, was selected first.
    EXPECT_EQ(d.undo.GetUndoItem(d.undo.GetUndoableSlots()[0])->indices,
              (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(d.Layer(1)->GetClipping(), 0);
    EXPECT_EQ(d.Layer(3)->GetClipping(), 1);
}

// The new state is the inverse of the active layer's, given to all alike.
TEST(ToggleLock, SeveralLayersTakeTheInverseOfTheActiveOne) {
    TTreeDoc d;
    d.Layer(0)->SetLocked(1);
    d.Select(3, {0, 1});
    const TDocumentDigest before = DigestDocument(d.doc);
    d.controller.ToggleLock();
    ASSERT_EQ(d.Steps(), (TSteps{{UNDO_LAYER_PROP_MANY, "Locked2"}}));
    EXPECT_EQ(d.undo.GetUndoItem(d.undo.GetUndoableSlots()[0])->indices,
              (std::vector<int32_t>{0, 1, 3}));
    for (int i : {0, 1, 3}) EXPECT_EQ(d.Layer(i)->GetLocked(), 1) << i;
    EXPECT_EQ(d.Layer(2)->GetLocked(), 0);

    d.controller.ToggleLock();
    for (int i : {0, 1, 3}) EXPECT_EQ(d.Layer(i)->GetLocked(), 0) << i;
    // Two undos for two toggles. Layer 0 must come back locked and the others unlocked, which
    // works only if the step kept a state for each layer.
    d.Undo();
    d.Undo();
    EXPECT_EQ(DigestDocument(d.doc), before);
}

TEST(SetLayerColorToFore, OnlyVisibleUnlocked1And8BitLayersChange) {
    TTreeDoc d;
    // Selected with the others, this layer is of a kind that takes a colour, so its lock is the
    // one reason it is left out.
    d.Append(kLayer8bpp)->SetLocked(1);  // 4
    d.options.SetForeColor(0x80FF8000u);
    d.Select(3, {0, 1, 4});
    d.controller.SetLayerColorToFore();
    ASSERT_EQ(d.Steps(), (TSteps{{UNDO_LAYER_PROP_MANY, "LayerColor"}}));
    // The 32-bit layer is listed but keeps its colour; the locked one is not listed.
    EXPECT_EQ(d.undo.GetUndoItem(d.undo.GetUndoableSlots()[0])->indices,
              (std::vector<int32_t>{0, 1, 3}));
    // Black is the colour the layers start with, so here and on layer 4 it means unchanged. The
    // two that changed have full alpha in place of the 0x80 of the fore colour.
    EXPECT_EQ(d.Layer(0)->GetColor(), 0xFF000000u);
    EXPECT_EQ(d.Layer(1)->GetColor(), 0xFFFF8000u);
    EXPECT_EQ(d.Layer(3)->GetColor(), 0xFFFF8000u);
    EXPECT_EQ(d.Layer(4)->GetColor(), 0xFF000000u);
}

// What the view shows follows opacity, colour, clipping and mask switches at once.
TEST(LayerProperties, TheCompositeIsDrawnAgain) {
    const struct {
        const char* name;
        int x, y;
        std::function<void(TTreeDoc&)> run;
    } cases[] = {
        {"opacity", 15, 15,
         [](TTreeDoc& d) {
             d.Select(0);
             d.controller.SetLayerOpacity(0);
         }},
        {"colour", 110, 110,
         [](TTreeDoc& d) {
             d.options.SetForeColor(0xFF0000FFu);
             d.Select(1);
             d.controller.SetLayerColorToFore();
         }},
        {"mask off", 25, 25,
         [](TTreeDoc& d) {
             WithMask(d, 0);
             d.Select(0);
             // The mask itself changes the picture. Drawn once more here, the cache holds the
             // masked pixel, so the difference found later is due to switching the mask off.
             d.DrawCache();
             d.controller.ToggleMaskEnabled();
         }},
        {"blend mode", 15, 15,
         [](TTreeDoc& d) {
             d.Select(0);
             d.controller.SetLayerBlendMode(2);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTreeDoc d;
        d.DrawCache();
        c.run(d);
        // Read after the command but before the cache is drawn again, so it is still the old
        // pixel. A command that failed to mark its tiles for redrawing would leave the same value
        // after the next draw.
        const uint32_t shown = d.doc.tileCache->image->GetPixel(c.x, c.y);
        d.DrawCache();
        EXPECT_NE(d.doc.tileCache->image->GetPixel(c.x, c.y), shown);
        EXPECT_EQ(d.ValidTiles(), d.AllTiles());
    }
}

// --- Panel flags ---------------------------------------------------------------------------------

TEST(ToggleReference, OneReferenceLayerAtMost) {
    TCommandDoc d(kLayer32bpp);
    for (int i = 0; i < 5; ++i) d.Append(kLayer32bpp);
    // The mark starts on a layer other than the one toggled, so the command has to take it from
    // layer 5 as well as give it to layer 2.
    d.Layer(5)->SetReference(1);
    d.controller.ToggleReference(2);
    ASSERT_EQ(d.Steps(), (TSteps{{UNDO_LAYER_PROP_MANY, "Reference"}}));
    // The step lists all six layers, not just the two that change.
    EXPECT_EQ(d.undo.GetUndoItem(d.undo.GetUndoableSlots()[0])->indices,
              (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d.Layer(i)->IsReference(), i == 2 ? 1 : 0) << i;
    // Toggling the layer that has the mark clears it and gives it to no other, so having no
    // reference layer is a valid state.
    d.controller.ToggleReference(2);
    EXPECT_EQ(d.undo.GetCount(), 2);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d.Layer(i)->IsReference(), 0) << i;
}

// Only the folder is selected, yet its member takes the colour too. The layers outside it keep 0,
// the value they start with.
TEST(SetUiColor, AFolderColoursItsContents) {
    TTreeDoc d;
    d.Select(2);
    d.controller.SetUiColor(0xFFFF00FFu);
    ASSERT_EQ(d.Steps(), (TSteps{{UNDO_LAYER_PROP_MANY, "UI Color"}}));
    EXPECT_EQ(d.Layer(0)->GetUiColor(), 0u);
    EXPECT_EQ(d.Layer(1)->GetUiColor(), 0xFFFF00FFu);
    EXPECT_EQ(d.Layer(2)->GetUiColor(), 0xFFFF00FFu);
    EXPECT_EQ(d.Layer(3)->GetUiColor(), 0u);
}

// The mask is taken only while it is enabled, yet the step stands.
TEST(SetEditTarget, ADisabledMaskRecordsAndKeepsThePixels) {
    TTreeDoc d;
    WithMask(d, 0);
    // The order matters: the target is set to the pixels after the mask is disabled, so the
    // command finds a state where asking for the mask is a change.
    d.Layer(0)->GetMask()->SetEnabled(false);
    d.Layer(0)->SetEditTarget(0);
    d.controller.SetEditTarget(0, 1, "Mask Activated");
    EXPECT_EQ(d.Steps(), (TSteps{{UNDO_LAYER_PROP, "Mask Activated"}}));
    EXPECT_EQ(d.Layer(0)->GetEditTarget(), 0);
    EXPECT_FALSE(d.Layer(0)->IsMaskActive());
}

// --- Folders -------------------------------------------------------------------------------------

TEST(CancelFolder, MembersJoinTheFoldersParent) {
    TTreeDoc d;
    // An outer folder (id 4) around the folder and the top layer.
    d.Append(kLayerFolder);
    // Parent ids are written directly here, so the parent indices derived from them must be
    // rebuilt before the tree is used. The inner layer still names folder 2, which gives two
    // levels.
    d.Layer(2)->SetParentId(4);
    d.Layer(3)->SetParentId(4);
    d.doc.RebuildParentIndices();
    ASSERT_TRUE(d.doc.IsTreeConsistent());
    d.Select(2);
    const TDocumentDigest before = DigestDocument(d.doc);
    ASSERT_TRUE(d.controller.CancelFolder());
    ASSERT_EQ(d.doc.layers.GetCount(), 4);
    EXPECT_EQ(d.Layer(1)->GetName(), L"Inner");
    // The member moves up one level, to the outer folder with id 4, and not to the top level. The
    // folder's removal shifts the top layer down to index 2, with its parent unchanged.
    EXPECT_EQ(d.Layer(1)->GetParentId(), 4);
    EXPECT_EQ(d.Layer(2)->GetParentId(), 4);
    EXPECT_TRUE(d.doc.IsTreeConsistent());
    EXPECT_EQ(d.Undo(), UNDO_LAYER_CANCEL_FOLDER);
    EXPECT_EQ(DigestDocument(d.doc), before);
}

// Run for both folder types: type 1 gives the new folder blend mode 1, type 0 gives pass-through.
TEST(CombineInFolder, GathersTheSelectionKeepingInnerParents) {
    for (const int folderType : {0, 1}) {
        SCOPED_TRACE(folderType);
        TTreeDoc d;
        d.controller.GetSettings()->layerFolderType = folderType;
        // The open folder on top of the gathered layers brings its member along.
        d.Select(2, {0});
        const TDocumentDigest before = DigestDocument(d.doc);
        d.controller.CombineInFolder();
        ASSERT_EQ(d.Steps(), (TSteps{{UNDO_LAYER_COMBINE_IN_FOLDER, "Combine In Folder"}}));
        ASSERT_EQ(d.doc.layers.GetCount(), 5);
        const CMangaLayer* made = d.Layer(3);
        ASSERT_TRUE(made->IsFolder());
        EXPECT_EQ(made->GetId(), 4);
        EXPECT_TRUE(made->IsTopLevel());
        EXPECT_EQ(made->GetBlendMode(), folderType == 1 ? 1 : 0);
        EXPECT_EQ(d.doc.layers.GetCurrent(), 3);
        EXPECT_EQ(d.Layer(0)->GetName(), L"Paint");
        EXPECT_EQ(d.Layer(0)->GetParentId(), 4);
        // The inner layer keeps folder 2 as its parent. Just the outermost gathered layers go to
        // the new folder, so the nesting among them survives.
        EXPECT_EQ(d.Layer(1)->GetParentId(), 2);
        EXPECT_EQ(d.Layer(2)->GetParentId(), 4);
        EXPECT_TRUE(d.Layer(4)->IsTopLevel());
        EXPECT_TRUE(d.doc.IsTreeConsistent());
        const TDocumentDigest after = DigestDocument(d.doc);

        // Undo makes the remembered layer active alone; the panel selection is the panel's.
        EXPECT_EQ(d.Undo(), UNDO_LAYER_COMBINE_IN_FOLDER);
        // The digest covers the selection, and undo leaves one layer selected, so the starting
        // selection is made again before comparing. Redo needs no such help, because the command
        // ends with the new folder selected.
        d.Select(2, {0});
        EXPECT_EQ(DigestDocument(d.doc), before)
            << DescribeDigestDifference(before, DigestDocument(d.doc));
        EXPECT_EQ(d.Redo(), UNDO_LAYER_COMBINE_IN_FOLDER);
        EXPECT_EQ(DigestDocument(d.doc), after)
            << DescribeDigestDifference(after, DigestDocument(d.doc));
    }
}

TEST(CombineInFolder, MovesScatteredLayersUnderTheFolder) {
    TTreeDoc d;
    d.Select(3, {0});
    d.controller.CombineInFolder();
    ASSERT_EQ(d.doc.layers.GetCount(), 5);
    // From Paint, Inner, Folder, Top, the gathered Paint moves up to just below Top, and the new
    // folder goes above both. Folder and its member slide down together, since they were not
    // selected.
    const std::vector<std::wstring> names = {L"Inner", L"Folder", L"Paint", L"Top", L"Folder1"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d.Layer(i)->GetName(), names[size_t(i)]) << i;
    // The new folder has id 4, the next after 0 to 3, and both gathered layers name it as parent.
    EXPECT_EQ(d.Layer(2)->GetParentId(), 4);
    EXPECT_EQ(d.Layer(3)->GetParentId(), 4);
    EXPECT_EQ(d.Layer(0)->GetParentId(), 2);
    EXPECT_TRUE(d.doc.IsTreeConsistent());
}

// Switching the mask off gives the edit target to the pixels; undo must give it back to the
// mask, or the next stroke after the undo lands on the pixels.
TEST(ToggleMaskEnabled, UndoGivesTheMaskBackAsEditTarget) {
    TTreeDoc d;
    WithMask(d, 0);
    d.Select(0);
    // Without the mask as target at the start, there would be nothing for the undo to give back.
    ASSERT_TRUE(d.Layer(0)->IsMaskActive());
    const TDocumentDigest before = DigestDocument(d.doc);
    d.controller.ToggleMaskEnabled();
    ASSERT_EQ(d.Steps(), (TSteps{{UNDO_LAYER_PROP_LM, "Enable LM"}}));
    EXPECT_FALSE(d.Layer(0)->IsMaskEnabled());
    EXPECT_EQ(d.Layer(0)->GetEditTarget(), 0);
    const TDocumentDigest after = DigestDocument(d.doc);

    EXPECT_EQ(d.Undo(), UNDO_LAYER_PROP_LM);
    EXPECT_TRUE(d.Layer(0)->IsMaskActive());
    EXPECT_EQ(DigestDocument(d.doc), before)
        << DescribeDigestDifference(before, DigestDocument(d.doc));
    EXPECT_EQ(d.Redo(), UNDO_LAYER_PROP_LM);
    EXPECT_EQ(DigestDocument(d.doc), after);
}

// --- Pending liquify -----------------------------------------------------------------------------

// Commands that finish pending liquify record its step first; the others leave it pending, and
// a refusal commits nothing either.
TEST(LayerCommands, PendingLiquifyIsFinishedFirstWhereTheCommandSaysSo) {
    const struct {
        const char* name;
        std::function<void(TTreeDoc&)> run;
        TSteps steps;
    } cases[] = {
        {"AddLayer",
         [](TTreeDoc& d) { d.controller.AddLayer(5, false); },
         {{UNDO_LAYER_LIQUIFY_DONE, "Liquify Done"}, {UNDO_LAYER_ADD, "Layer Add (32bpp)"}}},
        {"SetLayerOpacity",
         [](TTreeDoc& d) { d.controller.SetLayerOpacity(3); },
         {{UNDO_LAYER_LIQUIFY_DONE, "Liquify Done"}, {UNDO_LAYER_PROP, "Opacity"}}},
        {"ToggleLock",
         [](TTreeDoc& d) { d.controller.ToggleLock(); },
         {{UNDO_LAYER_LIQUIFY_DONE, "Liquify Done"}, {UNDO_LAYER_PROP, "Locked"}}},
        {"ToggleReference",
         [](TTreeDoc& d) { d.controller.ToggleReference(0); },
         {{UNDO_LAYER_LIQUIFY_DONE, "Liquify Done"}, {UNDO_LAYER_PROP_MANY, "Reference"}}},
        {"SetUiColor",
         [](TTreeDoc& d) { d.controller.SetUiColor(1); },
         {{UNDO_LAYER_PROP_MANY, "UI Color"}}},
        {"CancelFolder",
         [](TTreeDoc& d) {
             d.doc.layers.SetCurrent(2);
             d.doc.layers.SelectOnly(2);
             d.controller.CancelFolder();
         },
         {{UNDO_LAYER_CANCEL_FOLDER, "Cancel Folder"}}},
        {"refused opacity", [](TTreeDoc& d) { d.controller.SetLayerOpacity(300); }, {}},
        {"refused mask", [](TTreeDoc& d) { d.controller.ToggleMaskEnabled(); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTreeDoc d;
        // Marking part of the layer's backup grid is enough to make the document report pending
        // liquify; no real stroke is needed.
        d.Layer(3)->GetBackupGrid().MarkRect(0, 0, 10, 10);
        ASSERT_TRUE(d.doc.HasLayerBackupTiles());
        c.run(d);
        EXPECT_EQ(d.Steps(), c.steps);
        // Whether the liquify was finished is read from the expected steps, where its step must
        // come first. The empty test guards front for the refusals, which expect no steps.
        const bool finished = !c.steps.empty() && c.steps.front().first == UNDO_LAYER_LIQUIFY_DONE;
        // The backup tiles must be gone exactly when the liquify step was recorded. Left over,
        // they would be finished a second time; dropped without a step, the liquify could not be
        // undone.
        EXPECT_EQ(d.doc.HasLayerBackupTiles(), !finished);
    }
}

// --- Out of memory -------------------------------------------------------------------------------

// Every allocation of each command failing in turn: either the whole command or nothing.
TEST(LayerCommands, AllocationFailuresChangeNothing) {
    const struct {
        const char* name;
        std::function<void(TTreeDoc&)> setup;
        std::function<void(TTreeDoc&)> run;
        // The panel selection the setup made, which undo leaves to the panel.
        std::function<void(TTreeDoc&)> reselect = Nothing;
    } cases[] = {
        {"AddLayer", Nothing, [](TTreeDoc& d) { d.controller.AddLayer(5, false); }},
        {"AddLayer 3D", Nothing, [](TTreeDoc& d) { d.controller.AddLayer(10, false); }},
        {"AddLayerMask", Nothing, [](TTreeDoc& d) { d.controller.AddLayerMask(); }},
        {"ApplyLayerMask",
         [](TTreeDoc& d) {
             WithMask(d, 0);
             d.Select(0);
         },
         [](TTreeDoc& d) { d.controller.ApplyLayerMask(); }},
        {"SetLayerOpacity", Nothing, [](TTreeDoc& d) { d.controller.SetLayerOpacity(9); }},
        {"CancelFolder", [](TTreeDoc& d) { d.Select(2); },
         [](TTreeDoc& d) { d.controller.CancelFolder(); }},
        {"CombineInFolder", [](TTreeDoc& d) { d.Select(3, {0}); },
         [](TTreeDoc& d) { d.controller.CombineInFolder(); },
         [](TTreeDoc& d) { d.Select(3, {0}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int n = 1;; ++n) {
            SCOPED_TRACE(n);
            TTreeDoc d;
            c.setup(d);
            const TDocumentDigest before = DigestDocument(d.doc);
            // Armed after the setup and the digest, so the count begins with the command's own
            // allocations.
            ArmAllocationFailure(n);
            c.run(d);
            // Read before disarming, and both are done before the checks, which allocate memory
            // themselves and must not be hit by the failure.
            const bool fired = AllocationFailureFired();
            DisarmAllocationFailure();
            if (!fired) {
                // No failure struck, so the command had all it needed and must have recorded its
                // one step.
                EXPECT_EQ(d.undo.GetCount(), 1);
                break;
            }
            if (d.undo.GetCount() == 0) {
                // An empty history promises an untouched document, so a change without a step,
                // which the user could not undo, fails here.
                const TDocumentDigest after = DigestDocument(d.doc);
                EXPECT_EQ(after, before) << DescribeDigestDifference(before, after);
            } else {
                // A failure past the step (a refresh, or the change itself stopping short):
                // whatever stands, undo gives the document back.
                ASSERT_EQ(d.undo.GetCount(), 1);
                // Read from the history before the undo, to compare with the code that the undo
                // reports.
                const int code = d.Steps().front().first;
                EXPECT_EQ(d.Undo(), code);
                // Needed where several layers were selected at the start, because undo brings back
                // just the active one.
                c.reselect(d);
                const TDocumentDigest undone = DigestDocument(d.doc);
                EXPECT_EQ(undone, before) << DescribeDigestDifference(before, undone);
            }
            // Stops the loop if the failure keeps firing, for instance in a command that tries
            // again without end.
            ASSERT_LT(n, 10000);
        }
    }
}

// --- Availability --------------------------------------------------------------------------------

TEST(LayerAvailability, AnEmptyDocumentOffersNothing) {
    TCommandDoc d(kLayer32bpp);
    ASSERT_TRUE(d.doc.Reset(kW, kH));
    EXPECT_FALSE(d.controller.CanAddLayerMask());
    EXPECT_FALSE(d.controller.HasLayerMask());
    EXPECT_FALSE(d.controller.CanApplyLayerMask());
    EXPECT_FALSE(d.controller.HasMovableContent());
    EXPECT_FALSE(d.controller.CanFlipLayer());
    EXPECT_FALSE(d.controller.CanConvertTo32());
}

// The three questions differ: adding needs a layer that can take a mask and has none, having one
// ignores whether it is enabled, and applying needs an enabled mask and pixels to put it into.
TEST(LayerAvailability, MaskQuestions) {
    TTreeDoc d;
    EXPECT_TRUE(d.controller.CanAddLayerMask());
    EXPECT_FALSE(d.controller.HasLayerMask());
    EXPECT_FALSE(d.controller.CanApplyLayerMask());
    WithMask(d, 3);
    EXPECT_FALSE(d.controller.CanAddLayerMask());
    EXPECT_TRUE(d.controller.HasLayerMask());
    EXPECT_TRUE(d.controller.CanApplyLayerMask());
    d.Layer(3)->GetMask()->SetEnabled(false);
    EXPECT_TRUE(d.controller.HasLayerMask());
    // Disabling leaves the mask in place, so the layer still has one, but it can no longer be
    // applied.
    EXPECT_FALSE(d.controller.CanApplyLayerMask());
    // A folder's mask has no pixels to go into.
    WithMask(d, 2);
    d.Select(2);
    EXPECT_TRUE(d.controller.HasLayerMask());
    EXPECT_FALSE(d.controller.CanApplyLayerMask());
    d.Append(kLayerText);
    d.Select(4);
    EXPECT_FALSE(d.controller.CanAddLayerMask());
}

TEST(LayerAvailability, FlipNeedsOneFlippableLayer) {
    const struct {
        const char* name;
        std::function<void(TTreeDoc&)> setup;
        bool flips;
    } cases[] = {
        {"raster", [](TTreeDoc& d) { d.Select(0); }, true},
        {"two rasters", [](TTreeDoc& d) { d.Select(0, {3}); }, false},
        {"folder", [](TTreeDoc& d) { d.Select(2); }, true},
        {"folder with a selection",
         [](TTreeDoc& d) {
             // A small selection is enough: the folder that flips as a whole in the row before is
             // refused once part of the canvas is selected.
             d.Selection()->mask.FillRect(0, 0, 4, 4, 255);
             d.Select(2);
         },
         false},
        {"vector",
         [](TTreeDoc& d) {
             d.Append(kLayerVector);
             d.Select(4);
         },
         true},
        {"text",
         [](TTreeDoc& d) {
             d.Append(kLayerText);
             d.Select(4);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTreeDoc d;
        c.setup(d);
        EXPECT_EQ(d.controller.CanFlipLayer(), c.flips);
    }
}

// One selected layer that is visible, unlocked and not empty is enough. In the last row the locked
// layer is passed over and the other still counts.
TEST(LayerAvailability, MovableContentOfVisibleUnlockedSelectedLayers) {
    const struct {
        const char* name;
        std::function<void(TTreeDoc&)> setup;
        bool movable;
    } cases[] = {
        {"pixels", Nothing, true},
        {"locked", [](TTreeDoc& d) { d.Layer(3)->SetLocked(1); }, false},
        {"hidden", [](TTreeDoc& d) { d.Layer(3)->SetVisible(0); }, false},
        {"inside a selected folder", [](TTreeDoc& d) { d.Select(2); }, true},
        {"empty",
         [](TTreeDoc& d) {
             d.Append(kLayer32bpp);
             d.Select(4);
         },
         false},
        {"one of two locked",
         [](TTreeDoc& d) {
             d.Layer(0)->SetLocked(1);
             d.Select(3, {0});
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTreeDoc d;
        c.setup(d);
        EXPECT_EQ(d.controller.HasMovableContent(), c.movable);
    }
}

// A conversion is offered when it would change the depth, in either direction: the 1-bit layer can
// go up to 8 or 32, and the 32-bit layer down to 1, but neither to the depth it has.
TEST(LayerAvailability, ConversionsNeedALayerOfAnotherDepth) {
    TTreeDoc d;
    d.Select(3);  // 1-bit
    EXPECT_TRUE(d.controller.CanConvertTo32());
    EXPECT_TRUE(d.controller.CanConvertTo8());
    EXPECT_FALSE(d.controller.CanConvertTo1());
    d.Select(0);  // 32-bit
    EXPECT_FALSE(d.controller.CanConvertTo32());
    EXPECT_TRUE(d.controller.CanConvertTo1());
}

}  // namespace commands_layer_test
}  // namespace neet

namespace neet {
namespace commands_layer_test {

// --- Layer ids -----------------------------------------------------------------------------------

TEST(LayerIds, ChangeIsOnePropertyStepUndoneExactly) {
    // A fresh id on the top layer; the bottom layer, just under the folder's content, into it.
    const struct {
        int index;
        int32_t id;
        // The id of the parent, not its index; -1 puts the layer at top level.
        int32_t parentId;
    } cases[] = {{3, 40, -1}, {0, 0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        TTreeDoc d;
        const TDocumentDigest before = DigestDocument(d.doc);
        // Id and parent are given together, so a case that changes one passes the old value for
        // the other, as the second row does with id 0.
        ASSERT_TRUE(d.controller.SetLayerIds(c.index, c.id, c.parentId));
        EXPECT_EQ(d.Layer(c.index)->GetId(), c.id);
        EXPECT_EQ(d.Layer(c.index)->GetParentId(), c.parentId);
        EXPECT_TRUE(d.doc.IsTreeConsistent());
        EXPECT_TRUE(d.doc.IsModified());
        const TDocumentDigest after = DigestDocument(d.doc);
        EXPECT_NE(after, before);
        d.Undo();
        EXPECT_EQ(DigestDocument(d.doc), before);
        d.Redo();
        EXPECT_EQ(DigestDocument(d.doc), after);
    }
}

// The values are checked against the tree they would produce, not just one by one. Giving the
// folder id 9, for example, is refused because its content still names 2, and the top layer cannot
// go into the folder because members lie below their folder.
TEST(LayerIds, DuplicatesCyclesAndBrokenTreesAreRefused) {
    // Layers: 0 id 0, 1 id 1 in folder 2 (id 2), 3 id 3.
    const struct {
        const char* what;
        int index;
        int32_t id;
        int32_t parentId;
    } cases[] = {
        {"an id another layer holds", 3, 0, -1},
        {"the folder's id on its content", 1, 2, 2},
        {"a negative id", 3, -1, -1},
        {"a parent that is no layer", 3, 3, 77},
        {"a parent that is no folder", 3, 3, 0},
        {"the folder as its own parent", 2, 2, 2},
        {"a parent id equal to the new id", 2, 9, 9},
        {"the folder's id changed under its content", 2, 9, -1},
        {"a layer above the folder put into it", 3, 3, 2},
        {"an index outside the list", 4, 8, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTreeDoc d;
        const TDocumentDigest before = DigestDocument(d.doc);
        // A fresh document per row, so a refusal that left a trace cannot spoil the next one.
        EXPECT_FALSE(d.controller.SetLayerIds(c.index, c.id, c.parentId));
        EXPECT_EQ(DigestDocument(d.doc), before);
        EXPECT_FALSE(d.undo.CanUndo());
        EXPECT_FALSE(d.doc.IsModified());
    }
}

TEST(LayerIds, AFolderCannotGoInsideItsOwnContents) {
    TTreeDoc d;
    // A second folder inside the first, beside its content.
    d.doc.SetActiveLayer(1);
    // With the folder's content active, the new folder is placed beside it and takes the same
    // parent, which the checks below confirm before the real attempt.
    int index = -1;
    CMangaLayer* inner = d.doc.AddFolder(&index, true, false);
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(inner->GetParentId(), 2);
    ASSERT_TRUE(d.doc.IsTreeConsistent());
    // Starts the history empty, so that CanUndo at the end speaks for the refused change alone.
    d.undo.ClearAll();
    // Looked up by id because the added folder lies below this one and has moved it up from index
    // 2.
    const int folder = d.doc.GetLayerIndexById(2);
    const TDocumentDigest before = DigestDocument(d.doc);
    // The parent asked for exists and is a folder, so those checks would let it through. What must
    // stop it is that its own parent is folder 2, which would close a circle.
    EXPECT_FALSE(d.controller.SetLayerIds(folder, 2, inner->GetId()));
    EXPECT_EQ(DigestDocument(d.doc), before);
    EXPECT_FALSE(d.undo.CanUndo());
}

}  // namespace commands_layer_test
}  // namespace neet
