// Layer panel drops, duplicating and deleting layers and masks, and moving and aligning layers:
// each command records exactly its one labelled step (or none when it refuses), undo brings the
// document back exactly and redo repeats the command.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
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
#include "image/tiles/tile_image.h"
#include "tests/engine/command/command_fixture.h"
#include "tests/engine/document/tree_fixture.h"
#include "tests/engine/history/document_digest.h"

namespace neet {
namespace commands_order_test {

using namespace command_test;
using tree_fixture::TTreeRow;
using TSteps = std::vector<std::pair<int, std::string>>;
using TDocPtr = std::unique_ptr<TCommandDoc>;

// Colours are written as alpha, red, green, blue with full alpha.
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;
// Results the commands return. A refusal gives 0, which differs from kNotMoved: that one means the
// commit was accepted but the offset rounded to no movement.
constexpr int kPlaced = 0x920;
constexpr int kMoved = 291;
constexpr int kNotMoved = 256;

// A document from tree rows (bottom first: kind, row of the folder holding it, flag letters of
// the tree fixture); layer ids are row + 1. Row 0 must be a raster layer. The canvas is the
// fixture's unless a side is given.
TDocPtr MakeDoc(const std::vector<TTreeRow>& rows, int side = 0) {
    // The fixture's constructor already creates the layer of row 0, which is why the append loop
    // below starts at row 1.
    auto d = std::make_unique<TCommandDoc>(rows[0].kind);
    // The tile cache must be resized together with the canvas, since DrawCache() later draws the
    // document into it.
    if (side > 0) {
        EXPECT_TRUE(d->doc.Initialize(side, side, rows[0].kind));
        EXPECT_TRUE(d->doc.tileCache->Resize(side, side));
    }
    // All layers are created before any row is applied, because a row may name a folder that
    // stands higher in the list, as row 1 names row 3 in MakeFolderDoc.
    for (size_t i = 1; i < rows.size(); ++i) d->Append(rows[i].kind);
    for (size_t i = 0; i < rows.size(); ++i) {
        CMangaLayer* l = d->Layer(int(i));
        // Ids are one more than rows, so a folder at row 3 shows up as parent id 4 in the checks
        // below.
        l->SetId(int32_t(i) + 1);
        l->SetName(L"L" + std::to_wstring(i));
        tree_fixture::ApplyRow(d->doc, int(i), rows[i]);
    }
    tree_fixture::FinishTree(d->doc, rows);
    // The active state is refreshed after the rows have set the flags, and the modified mark is
    // cleared last, so a later IsModified() speaks for the command under test and not for this
    // setup.
    d->doc.UpdateActive();
    d->DrawCache();
    d->doc.ClearModified();
    return d;
}

// n top-level 32-bit layers, layer `active` current and alone selected, each with a square of
// its own.
TDocPtr MakeFlat(int n, int active) {
    // Each row starts at the top level without flags, and the chosen one then gets the flag for
    // the current layer.
    std::vector<TTreeRow> rows(size_t(n), TTreeRow{kLayer32bpp, -1, ""});
    rows[size_t(active)].flags = "a";
    TDocPtr d = MakeDoc(rows);
    for (int i = 0; i < n; ++i) {
        // The squares are 16 wide and start every 20 pixels, so they never overlap and a layer
        // moved by mistake shows in its bounds. OnUpdate() must follow because the pixels are
        // written past the layer.
        d->Layer(i)->GetImage32().FillRect(20 * i, 10, 16, 16, kRed);
        d->Layer(i)->OnUpdate();
    }
    return d;
}

// 0 top, 1 and 2 in the folder at 3 (current; 0 selected too with several), 4 top.
TDocPtr MakeFolderDoc(int side = 0, bool several = false) {
    TDocPtr d = MakeDoc({{kLayer32bpp, -1, several ? "s" : ""},
                         {kLayer32bpp, 3, ""},
                         {kLayer32bpp, 3, ""},
                         {kLayerFolder, -1, several ? "sa" : "a"},
                         {kLayer32bpp, -1, ""}},
                        side);
    // The content layer is painted so that deleting, copying or restoring the folder has pixels to
    // get right, not just list entries.
    d->Layer(1)->GetImage32().FillRect(5, 5, 20, 20, kBlue);
    d->Layer(1)->OnUpdate();
    return d;
}

// A 100 x 50 square at (10, 10) on a 32-bit layer.
void PaintBlock(CMangaLayer* layer, TRect r = TRect(10, 10, 100, 50)) {
    layer->GetImage32().FillRect(r.x, r.y, r.w, r.h, kRed);
    layer->OnUpdate();
}

// One 32-bit layer holding the square.
TDocPtr OneBlock() {
    TDocPtr d = MakeDoc({{kLayer32bpp, -1, ""}});
    PaintBlock(d->Layer());
    return d;
}

// Layer ids from bottom to top. As MakeDoc numbers them by row, the result reads as a permutation
// of the starting order.
std::vector<int32_t> Order(TCommandDoc& d) {
    std::vector<int32_t> ids;
    for (int i = 0; i < d.doc.layers.GetCount(); ++i) ids.push_back(d.Layer(i)->GetId());
    return ids;
}

// Parent ids in the same bottom-to-top order, with -1 for the top level. An entry names a layer
// id, not an index.
std::vector<int32_t> Parents(TCommandDoc& d) {
    std::vector<int32_t> ids;
    for (int i = 0; i < d.doc.layers.GetCount(); ++i) ids.push_back(d.Layer(i)->GetParentId());
    return ids;
}

// The newest step that can be undone, or null when nothing is recorded. The item stays in the
// history, so read it before running another command.
const CMangaUndoItem* LastStep(TCommandDoc& d) {
    const std::vector<int> slots = d.undo.GetUndoableSlots();
    return slots.empty() ? nullptr : d.undo.GetUndoItem(slots.back());
}

// The digest with the panel's selected flags left out (the current index stays in).
std::vector<std::string> WithoutSelectedFlags(const TDocumentDigest& digest) {
    std::vector<std::string> lines = digest.lines;
    // The prefix test picks out the panel line, and everything from " selected" on is cut. If that
    // word is missing, find() returns npos and substr() keeps the line whole.
    for (std::string& line : lines)
        if (line.rfind("panel: ", 0) == 0) line = line.substr(0, line.find(" selected"));
    return lines;
}

// Compares two digests, leaving the selected flags out when panelKept is false. The failure text
// is built from the full digests in both cases, so it may also list flags that were not the reason
// for the failure.
void ExpectState(const TDocumentDigest& expected, const TDocumentDigest& actual, bool panelKept,
                 const std::string& when) {
    if (panelKept)
        EXPECT_EQ(expected, actual) << when << "\n" << DescribeDigestDifference(expected, actual);
    else
        EXPECT_EQ(WithoutSelectedFlags(expected), WithoutSelectedFlags(actual))
            << when << "\n"
            << DescribeDigestDifference(expected, actual);
}

// --- Every command: its label, its code, one step, undo, redo, undo ------------------------------

struct TCommandCase {
    const char* name;
    // A maker instead of a finished document, because the case list is shared and static while
    // each run needs a document of its own to change.
    std::function<TDocPtr()> make;
    // Runs the command and may check its return value as well. The steps and digests are left to
    // the test that walks the table.
    std::function<void(TCommandDoc&)> run;
    int code;  // 0: refused, nothing recorded
    const char* label;
    // The order step of several layers gives back the current layer but not the panel's other
    // selected flags.
    bool panelKept = true;
};

TDocPtr FlatFive() {
    return MakeFlat(5, 0);
}

// Layers 0 and 2 are selected and 2 is current. Layer 1 between them is left out, so a command
// that treats the selection as a range would be caught.
TDocPtr TwoSelected() {
    TDocPtr d = MakeFlat(3, 2);
    d->doc.layers.SetSelected(0, true);
    return d;
}

// Layer 1 is current and its mask, not its pixels, is the edit target. The check at the end
// matters because the commands choose between layer and mask by that state.
TDocPtr WithMaskTarget() {
    TDocPtr d = MakeFlat(2, 1);
    CMangaLayerMask* mask = d->Layer(1)->AddMask();
    EXPECT_NE(mask, nullptr);
    mask->image.FillRect(0, 0, 40, 40, 0x8000);
    mask->OnUpdate();
    d->doc.UpdateActive();
    EXPECT_TRUE(d->Layer(1)->IsMaskActive());
    return d;
}

// The text starts at a non-zero offset, so undoing a move has to give back 30 and 40 and cannot
// pass by resetting to zero.
TDocPtr TextDoc() {
    TDocPtr d = MakeDoc({{kLayer32bpp, -1, ""}, {kLayerText, -1, "a"}});
    d->Layer(1)->GetText().offsetX = 30;
    d->Layer(1)->GetText().offsetY = 40;
    return d;
}

// A masked folder whose mask is edited, holding one painted layer.
TDocPtr MaskedFolder() {
    // The folder at row 1 holds the painted layer at row 0. A move of this folder therefore
    // concerns both a mask and the pixels of another layer.
    TDocPtr d = MakeDoc({{kLayer32bpp, 1, ""}, {kLayerFolder, -1, "a"}});
    PaintBlock(d->Layer(0));
    CMangaLayerMask* mask = d->Layer(1)->AddMask();
    EXPECT_NE(mask, nullptr);
    mask->image.FillRect(50, 50, 60, 60, 0xFFFF);
    mask->OnUpdate();
    d->doc.UpdateActive();
    return d;
}

// Built by hand because MakeDoc takes one side and makes square canvases. The block still starts
// at (10, 10); centring it is left to the command.
TDocPtr Centred1000x800() {
    TDocPtr d = std::make_unique<TCommandDoc>(kLayer32bpp);
    EXPECT_TRUE(d->doc.Initialize(1000, 800, kLayer32bpp));
    EXPECT_TRUE(d->doc.tileCache->Resize(1000, 800));
    PaintBlock(d->Layer());
    d->doc.UpdateActive();
    d->DrawCache();
    d->doc.ClearModified();
    return d;
}

// 0 top, 1 in F, 2 folder F (current), 3 in G, 4 folder G.
TDocPtr TwoFolders() {
    // In ids, layer 2 is in folder 3 and layer 4 is in folder 5, with 1 at the top level.
    TDocPtr d = MakeDoc({{kLayer32bpp, -1, ""},
                         {kLayer32bpp, 2, ""},
                         {kLayerFolder, -1, "a"},
                         {kLayer32bpp, 4, ""},
                         {kLayerFolder, -1, ""}});
    PaintBlock(d->Layer(1));
    return d;
}

// 0 and the folder at 2 with its content 1 selected, 3 not, 4 selected and current, 5 in the
// folder G at 6.
TDocPtr SelectedWithFolder() {
    // In ids: 1, 3 and 5 carry selection flags, 2 belongs to folder 3, and 6 belongs to folder 7.
    // The tests drop the selection between 6 and 7.
    return MakeDoc({{kLayer32bpp, -1, "s"},
                    {kLayer32bpp, 2, ""},
                    {kLayerFolder, -1, "s"},
                    {kLayer32bpp, -1, ""},
                    {kLayer32bpp, -1, "sa"},
                    {kLayer32bpp, 6, ""},
                    {kLayerFolder, -1, ""}});
}

// One pointer step that is released at once, then committed. The offset is only pending after
// DragLayers(); CommitMove() is what moves the pixels and records the step.
void Drag(TCommandDoc& d, double dx, double dy) {
    d.controller.DragLayers(dx, dy, true);
    d.controller.CommitMove(false);
}

// The table behind the main test below. It is built once on first use. A row with code 0 is a
// refusal, and its run function checks the refusing return value itself.
const std::vector<TCommandCase>& CommandCases() {
    static const std::vector<TCommandCase> cases = {
        {"DropOneLayer", FlatFive, [](TCommandDoc& d) { d.controller.DropLayer(3, 0, -1); },
         UNDO_LAYER_INSERT, "Layer (Insert)"},
        {"DropFolderBlock", [] { return MakeFolderDoc(); },
         [](TCommandDoc& d) { d.controller.DropLayer(0, 3, -1); }, UNDO_LAYER_INSERT_MANY,
         "Layer (Inserts)"},
        {"DropFolderInPlaceIntoAnotherFolder", TwoFolders,
         [](TCommandDoc& d) { d.controller.DropLayer(3, 2, 5); }, UNDO_LAYER_INSERT_MANY,
         "Layer (Inserts)"},
        {"DropSelectedLayers", SelectedWithFolder,
         [](TCommandDoc& d) { d.controller.DropLayer(6, 4, -1); }, UNDO_LAYER_INSERT_MANY,
         "Layer (Inserts)", false},
        {"DuplicateLayer", [] { return MakeFlat(3, 1); },
         [](TCommandDoc& d) { d.controller.DuplicateLayer(); }, UNDO_LAYER_ADD,
         "Layer (Duplicate)"},
        {"DuplicateEmptyFolder",
         [] {
             // With nothing inside, a folder is copied like a plain layer, as one added layer. The
             // next row's folder has contents and needs the whole-document step.
             return MakeDoc({{kLayer32bpp, -1, ""}, {kLayerFolder, -1, "a"}});
         },
         [](TCommandDoc& d) { d.controller.DuplicateLayer(); }, UNDO_LAYER_ADD,
         "Layer (Duplicate)"},
        {"DuplicateFolder", [] { return MakeFolderDoc(); },
         [](TCommandDoc& d) { d.controller.DuplicateLayer(); }, UNDO_ALL, "Folder (Duplicate)"},
        {"DuplicateSelectedLayers", TwoSelected,
         [](TCommandDoc& d) { d.controller.DuplicateSelectedLayers(); }, UNDO_ALL,
         "Layers (Duplicate)"},
        {"DeleteLayer", [] { return MakeFlat(3, 1); },
         [](TCommandDoc& d) { EXPECT_TRUE(d.controller.RemoveLayer()); }, UNDO_LAYER_DELETE,
         "Layer (Delete)"},
        {"DeleteFolder", [] { return MakeFolderDoc(); },
         [](TCommandDoc& d) { EXPECT_TRUE(d.controller.RemoveLayer()); }, UNDO_ALL,
         "Layer (Deletes)"},
        {"DeleteSelectedLayers", TwoSelected,
         [](TCommandDoc& d) { EXPECT_TRUE(d.controller.RemoveLayer()); }, UNDO_ALL,
         "Layer (Deletes)"},
        {"DeleteWithMaskTarget", WithMaskTarget,
         [](TCommandDoc& d) { EXPECT_TRUE(d.controller.RemoveLayer()); }, UNDO_LAYER_REMOVE_LM,
         "Remove Mask"},
        {"RemoveMask", WithMaskTarget,
         [](TCommandDoc& d) { EXPECT_NE(d.controller.RemoveMask(), 0); }, UNDO_LAYER_REMOVE_LM,
         "Remove Mask"},
        {"MoveRasterLayer", OneBlock, [](TCommandDoc& d) { Drag(d, 7, -4); }, UNDO_LAYER_MOVE,
         "Move Layer"},
        {"MoveMaskOnly",
         [] {
             TDocPtr d = WithMaskTarget();
             // Unlinking the mask makes the drag move the mask alone while the layer's pixels
             // stay.
             d->Layer(1)->SetMaskLink(0);
             return d;
         },
         [](TCommandDoc& d) { Drag(d, 130, 0); }, UNDO_LAYER_MOVE, "Move Layer"},
        {"MoveText", TextDoc, [](TCommandDoc& d) { Drag(d, 5, 6); }, UNDO_LAYER_MOVE, "Move Text"},
        {"MoveSeveralLayers", TwoSelected, [](TCommandDoc& d) { Drag(d, -3, 140); },
         UNDO_LAYER_MOVE_MANY, "Move Layers"},
        {"MoveFolderMask", MaskedFolder, [](TCommandDoc& d) { Drag(d, 20, 20); },
         UNDO_LAYER_MOVE_MANY, "Move Layers"},
        {"MoveLayerBy", [] { return MakeFlat(2, 1); },
         [](TCommandDoc& d) { d.controller.MoveLayerBy(200, 150); }, UNDO_LAYER_MOVE, "Move Layer"},
        {"AlignToCanvas", Centred1000x800, [](TCommandDoc& d) { d.controller.AlignToCanvas(4); },
         UNDO_LAYER_MOVE, "Move Layer"},
        {"MoveLayersEach", [] { return MakeFlat(3, 2); },
         [](TCommandDoc& d) {
             // The list holds triples of index, x and y: layer 0 moves by (5, 0) and layer 2 by
             // (-130, 260). The latter's square goes from x 40 to -90, wholly off the canvas, and
             // undo must still give it back. The return value is 0 even on success, so the
             // recorded step is the proof.
             EXPECT_EQ(d.controller.MoveLayersEach({0, 5, 0, 2, -130, 260}), 0);
         },
         UNDO_LAYER_MOVE_EACH, "Layer Move Each"},
        // Refusals.
        {"DropInOneLayerDocument", [] { return MakeFlat(1, 0); },
         [](TCommandDoc& d) { EXPECT_EQ(d.controller.DropLayer(1, 0, -1), 0); }, 0, ""},
        {"DeleteOnlyLayer", [] { return MakeFlat(1, 0); },
         [](TCommandDoc& d) { EXPECT_FALSE(d.controller.RemoveLayer()); }, 0, ""},
        {"DeleteEveryLayerSelected",
         [] {
             TDocPtr d = MakeFlat(3, 1);
             // Deleting the whole selection would leave a document without layers, so the command
             // refuses instead of removing some of them.
             for (int i = 0; i < 3; ++i) d->doc.layers.SetSelected(i, true);
             return d;
         },
         [](TCommandDoc& d) { EXPECT_FALSE(d.controller.RemoveLayer()); }, 0, ""},
        // The edited mask would let the delete through, but the layers are still all selected.
        {"DeleteEveryLayerSelectedWithMaskTarget",
         [] {
             TDocPtr d = WithMaskTarget();
             d->doc.layers.SetSelected(0, true);
             return d;
         },
         [](TCommandDoc& d) { EXPECT_FALSE(d.controller.RemoveLayer()); }, 0, ""},
        {"DeleteLockedLayer",
         [] {
             TDocPtr d = MakeFlat(3, 1);
             // The lock is set on the current layer, the one the delete would take.
             d->Layer(1)->SetLocked(1);
             return d;
         },
         [](TCommandDoc& d) { EXPECT_FALSE(d.controller.RemoveLayer()); }, 0, ""},
        {"RemoveMaskWithoutMask", [] { return MakeFlat(2, 1); },
         [](TCommandDoc& d) { EXPECT_EQ(d.controller.RemoveMask(), 0); }, 0, ""},
        {"MoveToSamePlace", OneBlock,
         [](TCommandDoc& d) {
             // Both offsets round to zero: floor(0.49 + 0.5) = 0 and floor(-0.5 + 0.5) = 0. That
             // is reported as kNotMoved, not as a refusal.
             d.controller.DragLayers(0.49, -0.5, true);
             EXPECT_EQ(d.controller.CommitMove(false), kNotMoved);
         },
         0, ""},
    };
    return cases;
}

// Walks the table with a new document for each case. Undo runs twice with a redo between, so the
// redo must also leave the step in a state that can be undone again.
TEST(OrderCommands, EachRecordsItsOneStepAndUndoRedoRestoreIt) {
    for (const TCommandCase& c : CommandCases()) {
        SCOPED_TRACE(c.name);
        TDocPtr d = c.make();
        // Empties the history so that Steps() can hold nothing but what the command records.
        d->undo.ClearAll();
        const TDocumentDigest before = DigestDocument(d->doc);
        c.run(*d);
        const TDocumentDigest after = DigestDocument(d->doc);
        // A refusal must leave both the history and the digest untouched, and there is no step to
        // undo, so the rest of the loop is skipped.
        if (c.code == 0) {
            EXPECT_EQ(d->Steps(), TSteps{});
            EXPECT_EQ(before, after) << DescribeDigestDifference(before, after);
            continue;
        }
        // Fatal, because the undo and redo below make no sense without exactly this step. It ends
        // the whole table walk, and the trace names the case.
        ASSERT_EQ(d->Steps(), (TSteps{{c.code, c.label}}));
        EXPECT_NE(before, after);
        EXPECT_TRUE(d->doc.IsModified());

        // Starts at a value no case uses, so a code that the history failed to write cannot match
        // by accident.
        int code = -1;
        d->undo.Undo(&d->doc, &d->view, &code);
        EXPECT_EQ(code, c.code);
        ExpectState(before, DigestDocument(d->doc), c.panelKept, "after undo");
        d->undo.Redo(&d->doc, &d->view, &code);
        EXPECT_EQ(code, c.code);
        ExpectState(after, DigestDocument(d->doc), c.panelKept, "after redo");
        // The first undo used what the command stored; this one depends on what the redo left
        // behind.
        d->undo.Undo(&d->doc, &d->view, &code);
        ExpectState(before, DigestDocument(d->doc), c.panelKept, "after the second undo");
    }
}

// --- Drops ---------------------------------------------------------------------------------------

// The position counts above the dropped layer's old slot.
TEST(DropLayer, LayerZeroDroppedAtThreeLandsAtTwo) {
    // Position 3 is counted while layer 0 is still in the list. Taking it out shifts the later
    // layers down by one, so it lands at index 2, between ids 3 and 4.
    TDocPtr d = MakeFlat(5, 0);
    EXPECT_EQ(d->controller.DropLayer(3, 0, -1), kPlaced);
    EXPECT_EQ(Order(*d), (std::vector<int32_t>{2, 3, 1, 4, 5}));
    EXPECT_EQ(d->doc.layers.GetCurrent(), 2);
    EXPECT_EQ(d->doc.layers.GetSelectedIndices(), std::vector<int32_t>{2});
    const CMangaUndoItem* step = LastStep(*d);
    ASSERT_NE(step, nullptr);
    // The step stores the index the layer landed at, 2, and its old index, 0. The drop position 3
    // is not what is kept.
    EXPECT_EQ(step->value1, 2);
    EXPECT_EQ(step->value2, 0);
    // Downwards the position is the new index itself.
    EXPECT_EQ(d->controller.DropLayer(0, 4, -1), kPlaced);
    EXPECT_EQ(Order(*d), (std::vector<int32_t>{5, 2, 3, 1, 4}));
    // At the very top.
    EXPECT_EQ(d->controller.DropLayer(5, 0, -1), kPlaced);
    EXPECT_EQ(Order(*d), (std::vector<int32_t>{2, 3, 1, 4, 5}));
}

TEST(DropLayer, FolderMovesAsOneBlockAndOnlyTheFolderTakesTheNewParent) {
    TDocPtr d = MakeFolderDoc();
    // The folder at index 3 takes ids 2 and 3 along, and position 0 is where the bottom of the
    // block goes. The folder itself therefore ends at index 2, which is the current index expected
    // below.
    EXPECT_EQ(d->controller.DropLayer(0, 3, -1), kPlaced);
    EXPECT_EQ(Order(*d), (std::vector<int32_t>{2, 3, 4, 1, 5}));
    // Ids 2 and 3 still name folder 4. Rewriting their parent to that of the drop place would
    // flatten the folder.
    EXPECT_EQ(Parents(*d), (std::vector<int32_t>{4, 4, -1, -1, -1}));
    EXPECT_EQ(d->doc.layers.GetCurrent(), 2);
    EXPECT_TRUE(d->doc.IsTreeConsistent());
}

TEST(DropLayer, ParentMinusOneJoinsTheFolderOfTheLayerBelow) {
    // 0 top (current), 1 inside F at 2, 3 top.
    TDocPtr d = MakeDoc({{kLayer32bpp, -1, "a"},
                         {kLayer32bpp, 2, ""},
                         {kLayerFolder, -1, ""},
                         {kLayer32bpp, -1, ""}});
    // With the dragged layer taken out, position 2 becomes index 1. The layer below is then id 2,
    // which lives in folder 3, so the dropped layer joins that folder.
    EXPECT_EQ(d->controller.DropLayer(2, 0, -1), kPlaced);
    EXPECT_EQ(Order(*d), (std::vector<int32_t>{2, 1, 3, 4}));
    EXPECT_EQ(d->Layer(1)->GetParentId(), 3);
    EXPECT_TRUE(d->doc.IsTreeConsistent());
    // At the bottom there is no layer below: the top level.
    EXPECT_EQ(d->controller.DropLayer(0, 1, -1), kPlaced);
    EXPECT_EQ(d->Layer(0)->GetId(), 1);
    // The layer had parent 3 from the first drop, so this also shows that a drop at the bottom
    // takes it out of the folder.
    EXPECT_EQ(d->Layer(0)->GetParentId(), -1);
}

TEST(DropLayer, SelectedLayersKeepTheirFolderAndStaySelected) {
    TDocPtr d = SelectedWithFolder();
    // The three unselected layers close up as 4, 6, 7, and the selected ones go in between 6 and 7
    // in their old order, the folder still right above its content.
    EXPECT_EQ(d->controller.DropLayer(6, 4, -1), kPlaced);
    EXPECT_EQ(Order(*d), (std::vector<int32_t>{4, 6, 1, 2, 3, 5, 7}));
    // The folder's content keeps it; every other moved layer joins G (id 7), the folder of the
    // layer below the drop.
    EXPECT_EQ(Parents(*d), (std::vector<int32_t>{-1, 7, 7, 3, 7, 7, -1}));
    // The current layer, id 5, is found again by identity at its new index and not left at the old
    // index 4.
    EXPECT_EQ(d->doc.layers.GetCurrent(), 5);
    // Index 3 is id 2, the folder's content: it ends up selected along with the folder, although
    // its own row carries no selection flag.
    EXPECT_EQ(d->doc.layers.GetSelectedIndices(), (std::vector<int32_t>{2, 3, 4, 5}));
    EXPECT_TRUE(d->doc.IsTreeConsistent());
}

// Every refusal leaves the document and the history as they were.
TEST(DropLayer, BadArgumentsAreRefused) {
    // One call of DropLayer() that must be refused. All rows run on five flat layers with index 3
    // current, so valid indices are 0 to 4 and valid positions 0 to 5.
    struct TBad {
        const char* name;
        int position, index;
        int32_t parent;
    };
    // Positions 3 and 4 both leave layer 3 where it is, since 4 still counts the layer itself.
    // Parent 1 exists but is a raster layer, which cannot hold others.
    const TBad bad[] = {
        {"index below the list", 2, -1, -1},    {"index past the list", 2, 5, -1},
        {"position below the list", -1, 2, -1}, {"position past the top", 6, 2, -1},
        {"parent naming no layer", 1, 3, 99},   {"parent naming a plain layer", 1, 3, 1},
        {"an unchanged place", 3, 3, -1},       {"right above itself", 4, 3, -1},
    };
    for (const TBad& b : bad) {
        SCOPED_TRACE(b.name);
        // Each row gets its own document, so a wrongly accepted drop cannot disturb the rows after
        // it.
        TDocPtr d = MakeFlat(5, 3);
        const TDocumentDigest before = DigestDocument(d->doc);
        EXPECT_EQ(d->controller.DropLayer(b.position, b.index, b.parent), 0);
        EXPECT_EQ(d->Steps(), TSteps{});
        EXPECT_EQ(before, DigestDocument(d->doc));
    }
}

TEST(DropLayer, AFolderCannotGoIntoItselfOrWhatItHolds) {
    // 0 in the inner folder 1, which is in the outer folder 2 (current).
    const std::vector<TTreeRow> rows = {
        {kLayer32bpp, 1, ""}, {kLayerFolder, 2, ""}, {kLayerFolder, -1, "a"}};
    // Parent 3 is the dragged folder itself and 2 the folder inside it. Either would close a loop
    // in the tree.
    for (int32_t parent : {3, 2}) {
        SCOPED_TRACE(parent);
        TDocPtr d = MakeDoc(rows);
        const TDocumentDigest before = DigestDocument(d->doc);
        // The position leaves the folder in place. A new parent alone is otherwise a valid drop,
        // as the next test shows, so the refusal here comes from the parent.
        EXPECT_EQ(d->controller.DropLayer(2, 2, parent), 0);
        EXPECT_EQ(d->Steps(), TSteps{});
        EXPECT_EQ(before, DigestDocument(d->doc));
    }
}

// A folder dropped at its own place into another folder changes only its parent, and that change
// is a step too.
TEST(DropLayer, FolderKeepingItsPlaceRecordsTheNewParent) {
    TDocPtr d = TwoFolders();
    // The same place with an unchanged parent is refused in BadArgumentsAreRefused. Here the
    // explicit parent 5 makes the difference, so the comparison must look at both place and
    // parent.
    EXPECT_EQ(d->controller.DropLayer(3, 2, 5), kPlaced);
    EXPECT_EQ(Order(*d), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    // Only folder 3 changes its parent, from -1 to 5. Id 2 keeps naming folder 3 and so moves into
    // the outer folder with it.
    EXPECT_EQ(Parents(*d), (std::vector<int32_t>{-1, 3, 5, 5, -1}));
    EXPECT_EQ(d->Steps(), (TSteps{{UNDO_LAYER_INSERT_MANY, "Layer (Inserts)"}}));
}

TEST(DropLayer, WithoutRecordingNothingIsRecorded) {
    TDocPtr d = MakeFlat(5, 0);
    // The last argument switches recording off. The result and the new order match those of the
    // recorded DropLayer() with the same arguments.
    EXPECT_EQ(d->controller.PlaceLayer(3, 0, -1, false), kPlaced);
    EXPECT_EQ(Order(*d), (std::vector<int32_t>{2, 3, 1, 4, 5}));
    EXPECT_EQ(d->Steps(), TSteps{});
}

// --- Duplicates and deletes ------------------------------------------------------------------

TEST(DuplicateLayer, CopiesTakeNewIdsPastTheHighest) {
    TDocPtr d = MakeFlat(3, 1);
    d->controller.DuplicateLayer();
    // The highest id is 3, so the copy of id 2 becomes 4. It goes in right above its source and
    // becomes current.
    EXPECT_EQ(Order(*d), (std::vector<int32_t>{1, 2, 4, 3}));
    EXPECT_EQ(d->doc.layers.GetCurrent(), 2);

    TDocPtr f = MakeFolderDoc();
    f->controller.DuplicateLayer();
    // The block 2, 3, 4 is copied as 6, 7, 8, above the original folder and below layer 5.
    EXPECT_EQ(Order(*f), (std::vector<int32_t>{1, 2, 3, 4, 6, 7, 8, 5}));
    // The copied contents name folder 8, the copy. Had they kept parent 4, they would belong to
    // the original folder.
    EXPECT_EQ(Parents(*f), (std::vector<int32_t>{-1, 4, 4, -1, 8, 8, -1, -1}));

    TDocPtr s = TwoSelected();
    s->controller.DuplicateSelectedLayers();
    // The copies of ids 1 and 3 go together above the topmost selected layer, not each above its
    // own source.
    EXPECT_EQ(Order(*s), (std::vector<int32_t>{1, 2, 3, 4, 5}));
}

TEST(DuplicateLayer, AtTheLayerLimitNothingIsRecorded) {
    TDocPtr d = MakeFlat(2, 1);
    while (d->doc.layers.GetCount() < kDocumentMaxLayers - 1) d->Append(kLayer1bpp);
    // One below the limit: exactly room for one copy.
    d->controller.DuplicateLayer();
    EXPECT_EQ(d->doc.layers.GetCount(), kDocumentMaxLayers);
    // Appending the filler layers directly goes past the history, so this one step is the
    // duplicate alone.
    EXPECT_EQ(d->undo.GetCount(), 1);
    // At the limit both forms of the command must refuse before touching anything: the layer count
    // and the single step stay as they were.
    d->controller.DuplicateLayer();
    d->controller.DuplicateSelectedLayers();
    EXPECT_EQ(d->doc.layers.GetCount(), kDocumentMaxLayers);
    EXPECT_EQ(d->undo.GetCount(), 1);
}

// Removing index 1 makes index 0 current. When the bottom layer goes there is nothing below, and
// index 0 is then the layer that moved down into its place.
TEST(DeleteLayer, TheLayerBelowBecomesCurrent) {
    TDocPtr d = MakeFlat(3, 1);
    EXPECT_TRUE(d->controller.RemoveLayer());
    EXPECT_EQ(Order(*d), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(d->doc.layers.GetCurrent(), 0);
    // The bottom layer: the new bottom one.
    d->doc.SetActiveLayer(0);
    EXPECT_TRUE(d->controller.RemoveLayer());
    EXPECT_EQ(Order(*d), std::vector<int32_t>{3});
    // The last layer stays.
    EXPECT_FALSE(d->controller.RemoveLayer());
    // Two deletes went through; the refused third one added no step.
    EXPECT_EQ(d->undo.GetCount(), 2);
}

TEST(DeleteLayer, FolderGoesWithItsContentsAndOneUndoBringsAllBack) {
    TDocPtr d = MakeFolderDoc();
    const TDocumentDigest before = DigestDocument(d->doc);
    EXPECT_TRUE(d->controller.RemoveLayer());
    // Folder 4 is removed together with ids 2 and 3. What remains is the layer below the block,
    // now current, and the one above it.
    EXPECT_EQ(Order(*d), (std::vector<int32_t>{1, 5}));
    EXPECT_EQ(d->doc.layers.GetCurrent(), 0);
    // The place for the step code may be null when the caller does not need it.
    d->undo.Undo(&d->doc, &d->view, nullptr);
    EXPECT_EQ(before, DigestDocument(d->doc));
}

TEST(DeleteLayer, MaskTargetRemovesOnlyTheMask) {
    TDocPtr d = WithMaskTarget();
    EXPECT_TRUE(d->controller.RemoveLayer());
    EXPECT_EQ(d->doc.layers.GetCount(), 2);
    EXPECT_FALSE(d->Layer(1)->HasMask());
    // The edit target has to return to the layer's own pixels, as the mask it pointed at is gone.
    EXPECT_EQ(d->Layer(1)->GetEditTarget(), 0);
    EXPECT_EQ(d->Steps(), (TSteps{{UNDO_LAYER_REMOVE_LM, "Remove Mask"}}));
    // With the mask target even the only layer of a document loses its mask.
    TDocPtr one = MakeFlat(1, 0);
    // AddMask() alone already makes the mask the edit target, so no UpdateActive() is needed
    // before the delete. The rule that the last layer stays does not block it, since no layer is
    // removed.
    ASSERT_NE(one->Layer()->AddMask(), nullptr);
    EXPECT_TRUE(one->controller.RemoveLayer());
    EXPECT_EQ(one->doc.layers.GetCount(), 1);
    EXPECT_FALSE(one->Layer()->HasMask());
}

// The allocation points a walk arms: 1 to 16 one by one, then steps of a quarter, always landing
// on the last point and on one past it, where nothing fails.
int64_t NextPoint(int64_t n, int64_t total) {
    // For a total of 100 the walk goes from 16 to 20, 25, 31, 38, 47, 58, 72 and 90. The next
    // would be 112, so it is cut to 100, and then 101 follows. From 101 the next value is past the
    // caller's loop limit, which ends the walk.
    if (n == total) return total + 1;
    const int64_t next = n < 16 ? n + 1 : n + n / 4;
    return n < total && next > total ? total : next;
}

// Makes allocations fail across the whole-document steps, on a one-tile canvas: a failure before
// the step records nothing and changes nothing; one after it (the refresh of the backups) leaves
// the finished command. The document copy alone passes some two thousand allocation points, all
// walked by the history's own tests, so here they are sampled.
TEST(DeleteLayer, WholeDocumentStepWithoutMemoryChangesNothing) {
    // One command walked with failing allocations. The several flag selects the bottom layer as
    // well as the folder when the document is made.
    struct TWalk {
        const char* name;
        bool several;
        std::function<void(TCommandDoc&)> run;
    };
    const TWalk walks[] = {
        {"folder delete", false, [](TCommandDoc& d) { d.controller.RemoveLayer(); }},
        {"several deleted", true, [](TCommandDoc& d) { d.controller.RemoveLayer(); }},
        {"folder duplicate", false, [](TCommandDoc& d) { d.controller.DuplicateLayer(); }},
    };
    for (const TWalk& walk : walks) {
        SCOPED_TRACE(walk.name);
        // A first run sets the reference: how many allocation points the command passes and the
        // digest of its finished result.
        TDocPtr done = MakeFolderDoc(128, walk.several);
        // Armed so far away that nothing fails; arming is still needed, because it starts the
        // count read after the run.
        ArmAllocationFailure(int64_t(1) << 40);
        walk.run(*done);
        const int64_t total = AllocationPointsPassed();
        DisarmAllocationFailure();
        ASSERT_EQ(done->undo.GetCount(), 1);
        // Taken after disarming, since building a digest allocates too and would otherwise add to
        // the count.
        const TDocumentDigest finished = DigestDocument(done->doc);
        int refusals = 0;
        for (int64_t n = 1; n <= total + 1; n = NextPoint(n, total)) {
            TDocPtr d = MakeFolderDoc(128, walk.several);
            // The document and its digest are made before arming, so point n counts from the start
            // of the command, as in the reference run.
            const TDocumentDigest before = DigestDocument(d->doc);
            ArmAllocationFailure(n);
            walk.run(*d);
            // Read before disarming, and the checks come after it so that their own allocations
            // cannot fail.
            const bool fired = AllocationFailureFired();
            DisarmAllocationFailure();
            // Points up to the total must fire and the one past it must not. This also shows that
            // each run passes the same number of points as the reference.
            EXPECT_EQ(fired, n <= total);
            // The history tells on which side of the step the failure fell. Without a step the
            // document must be untouched; with one it must equal the finished reference, with no
            // state in between.
            if (d->undo.GetCount() == 0) {
                ++refusals;
                EXPECT_EQ(before, DigestDocument(d->doc)) << "n = " << n;
            } else {
                EXPECT_EQ(d->undo.GetCount(), 1);
                EXPECT_EQ(finished, DigestDocument(d->doc)) << "n = " << n;
            }
        }
        // Guards the walk itself: if no run had been refused, the branch for an unchanged document
        // would not have been tested.
        EXPECT_GT(refusals, 0);
    }
}

// --- Moves ---------------------------------------------------------------------------------------

// floor(v + 0.5) on the pending offset: exactly on each threshold.
TEST(CommitMove, PendingOffsetRoundsHalfUp) {
    // One pending offset with the whole-pixel move expected from it.
    struct TRound {
        double x, y;
        int dx, dy;
    };
    // Halves go up, also below zero: -0.5 gives 0 and -1.5 gives -1, while -0.51 gives
    // floor(-0.01) = -1. Rounding away from zero would give -1 and -2 for the first two.
    const TRound cases[] = {
        {2.5, -0.5, 3, 0},   {0.5, 0.0, 1, 0},   {0.0, -0.51, 0, -1},
        {-1.5, 1.49, -1, 1}, {0.49, -0.5, 0, 0}, {-0.5, 0.4999, 0, 0},
    };
    for (const TRound& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        TDocPtr d = OneBlock();
        d->controller.DragLayers(c.x, c.y, true);
        const int flags = d->controller.CommitMove(false);
        // The pending offset is used up in either outcome. If it stayed after a commit without
        // movement, it would add to the next drag.
        EXPECT_FALSE(d->Layer()->HasMoveOffset());
        if (c.dx == 0 && c.dy == 0) {
            EXPECT_EQ(flags, kNotMoved);
            EXPECT_EQ(d->undo.GetCount(), 0);
            continue;
        }
        EXPECT_EQ(flags, kMoved);
        const CMangaUndoItem* step = LastStep(*d);
        ASSERT_NE(step, nullptr);
        // The step keeps the rounded whole-pixel offset, not the fractional one, so undo can
        // reverse it exactly.
        EXPECT_EQ(step->value2, c.dx);
        EXPECT_EQ(step->value3, c.dy);
        EXPECT_EQ(d->Layer()->GetPixelBoundsInDocument(), TRect(10 + c.dx, 10 + c.dy, 100, 50));
    }
}

TEST(CommitMove, AxisLockDropsTheMinorAxis) {
    TDocPtr d = OneBlock();
    // The larger part of the drag wins: of (10, 3) the 3 is dropped, and the block goes from (10,
    // 10) to (20, 10).
    d->doc.SetAxisConstrained(true);
    d->controller.DragLayers(10, 3, true);
    EXPECT_EQ(d->controller.CommitMove(false), kMoved);
    EXPECT_EQ(d->Layer()->GetPixelBoundsInDocument(), TRect(20, 10, 100, 50));
}

// A drag adds each pointer step; on release the current offset becomes the move start.
TEST(CommitMove, DragStepsAddUp) {
    TDocPtr d = OneBlock();
    // The steps are summed before rounding: 1.25 + 1.25 = 2.5 becomes 3, so x ends at 13. Rounding
    // each step alone would give 1 + 1 = 2.
    d->controller.DragLayers(1.25, 2, false);
    d->controller.DragLayers(1.25, 2, false);
    // Stands for the release of the pointer, which the two drag calls leave out by passing false.
    d->Layer()->BeginMove();
    EXPECT_EQ(d->controller.CommitMove(false), kMoved);
    EXPECT_EQ(d->Layer()->GetPixelBoundsInDocument(), TRect(13, 14, 100, 50));
}

TEST(CommitMove, HiddenOrLockedLayerIsRefusedAndItsOffsetCleared) {
    for (const char* flag : {"h", "l"}) {
        SCOPED_TRACE(flag);
        TDocPtr d = MakeDoc({{kLayer32bpp, -1, flag}});
        PaintBlock(d->Layer());
        const TDocumentDigest before = DigestDocument(d->doc);
        d->controller.DragLayers(5, 5, true);
        // A refusal returns 0 and not kNotMoved. The pending offset must go as well, or the layer
        // would stay displaced on screen without any step for it.
        EXPECT_EQ(d->controller.ApplyPendingMove(false), 0);
        EXPECT_FALSE(d->Layer()->HasMoveOffset());
        EXPECT_EQ(d->undo.GetCount(), 0);
        EXPECT_EQ(before, DigestDocument(d->doc));
    }
}

// Pen strokes are moved by their own editor, not built yet: their moves are refused whole, also
// among other layers. A vector layer alone moves its selected shapes ("Move Vector", its own
// tests); among other layers it goes with them, every shape of it.
TEST(CommitMove, PenContentIsRefusedAndShapesGoWithOtherLayers) {
    // One kind of second layer, tried alone and beside a raster layer. The moved list holds the
    // indices the step must name when both are selected.
    struct TKindCase {
        const char* name;
        int32_t kind;
        bool content;
        int aloneFlags;
        bool othersMove;  // beside a selected raster layer
        std::vector<int32_t> moved;
    };
    // The empty pen layer differs from the others: beside a raster layer it is left out of the
    // step's indices, and alone it reports kMoved although no step is recorded. The vector layer
    // with a shape, when alone, is judged by its own branch below.
    const TKindCase cases[] = {
        {"vector without shapes", kLayerVector, false, 0, true, {0, 1}},
        {"vector with a shape", kLayerVector, true, 0, true, {0, 1}},
        {"pen with strokes", kLayerPen, true, 0, false, {}},
        {"empty pen", kLayerPen, false, kMoved, true, {0}},
    };
    for (const TKindCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool withOther : {false, true}) {
            SCOPED_TRACE(withOther ? "with a raster layer" : "alone");
            // Row 0 has to be a raster layer, so it exists in both variants. Alone means that it
            // is not selected and must stay where it is.
            TDocPtr d = MakeDoc(
                {{kLayer32bpp, -1, withOther ? "s" : ""}, {c.kind, -1, withOther ? "sa" : "a"}});
            PaintBlock(d->Layer(0));
            if (c.content && c.kind == kLayerVector) {
                CShapeObject* shape = d->doc.AddShape(d->Layer(1), 0);
                ASSERT_NE(shape, nullptr);
                shape->SetRect(5, 5, 10, 10);
            } else if (c.content) {
                PaintBlock(d->Layer(1));
            }
            const TDocumentDigest before = DigestDocument(d->doc);
            d->controller.DragLayers(5, 5, true);
            const int flags = d->controller.CommitMove(false);
            // The shape of a lone vector layer moves through the vector step, so this case is
            // settled before the general checks, which expect no step here.
            if (!withOther && c.content && c.kind == kLayerVector) {
                EXPECT_EQ(flags, kMoved);
                EXPECT_EQ(d->Steps(), (TSteps{{UNDO_VECTOR_MOVES, "Move Vector"}}));
                continue;
            }
            if (withOther && c.othersMove) {
                EXPECT_EQ(flags, kMoved);
                EXPECT_EQ(d->Steps(), (TSteps{{UNDO_LAYER_MOVE_MANY, "Move Layers"}}));
                // The indices matter for undo, which reverses the move on exactly the layers named
                // here.
                EXPECT_EQ(LastStep(*d)->indices, c.moved);
                if (c.content && c.kind == kLayerVector)
                    EXPECT_EQ(d->Layer(1)->GetVectorList().GetItem(0)->box, TRect(10, 10, 10, 10));
                continue;
            }
            // With pen strokes in the selection the result is 0 and the digest is unchanged, so
            // the raster layer beside them does not move either.
            EXPECT_EQ(flags, withOther ? 0 : c.aloneFlags);
            EXPECT_EQ(d->Steps(), TSteps{});
            EXPECT_EQ(before, DigestDocument(d->doc))
                << DescribeDigestDifference(before, DigestDocument(d->doc));
        }
    }
}

TEST(CommitMove, TwoSelectedLayersMoveAsOneStep) {
    TDocPtr d = TwoSelected();
    const TDocumentDigest before = DigestDocument(d->doc);
    d->controller.DragLayers(30, 0, true);
    EXPECT_EQ(d->controller.CommitMove(false), kMoved);
    EXPECT_EQ(d->Steps(), (TSteps{{UNDO_LAYER_MOVE_MANY, "Move Layers"}}));
    // The step names the two selected layers and skips index 1, whose square must still be at x =
    // 20 below.
    EXPECT_EQ(LastStep(*d)->indices, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(d->Layer(0)->GetPixelBoundsInDocument(), TRect(30, 10, 16, 16));
    EXPECT_EQ(d->Layer(2)->GetPixelBoundsInDocument(), TRect(70, 10, 16, 16));
    EXPECT_EQ(d->Layer(1)->GetPixelBoundsInDocument(), TRect(20, 10, 16, 16));
    d->undo.Undo(&d->doc, &d->view, nullptr);
    EXPECT_EQ(before, DigestDocument(d->doc));
}

// The step records one offset, so every layer moves by it even when a pending offset of another
// layer differs; otherwise undo would leave that layer displaced.
TEST(CommitMove, SeveralLayersAllMoveByTheRecordedOffset) {
    TDocPtr d = TwoSelected();
    const TDocumentDigest before = DigestDocument(d->doc);
    // The offsets are set apart by hand, 9 on one layer and 5 on the current one. The current
    // layer's offset is used for both, so layer 0 ends at 5 and layer 2 at 40 + 5 = 45.
    d->Layer(0)->SetMoveOffset(9, 0);
    d->Layer(2)->SetMoveOffset(5, 0);
    EXPECT_EQ(d->controller.CommitMove(false), kMoved);
    EXPECT_EQ(d->Layer(0)->GetPixelBoundsInDocument(), TRect(5, 10, 16, 16));
    EXPECT_EQ(d->Layer(2)->GetPixelBoundsInDocument(), TRect(45, 10, 16, 16));
    d->undo.Undo(&d->doc, &d->view, nullptr);
    EXPECT_EQ(before, DigestDocument(d->doc))
        << DescribeDigestDifference(before, DigestDocument(d->doc));
}

TEST(CommitMove, NonFiniteOrHugeOffsetsMoveNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double v : {nan, inf, -inf}) {
        TDocPtr d = OneBlock();
        const TDocumentDigest before = DigestDocument(d->doc);
        // One non-finite part spoils the whole step: the valid 1 for y is not taken over either.
        d->controller.DragLayers(v, 1, true);
        EXPECT_FALSE(d->Layer()->HasMoveOffset());
        // Sets a good offset first, so the next call shows that a bad step leaves the pending
        // value at 3 and does not overwrite or clear it.
        d->controller.DragLayers(3, 3, true);
        d->controller.DragLayers(v, v, false);
        EXPECT_EQ(d->Layer()->GetMoveX(), 3);
        // Drops the pending offset of 3 without committing it, so the digest can be compared with
        // the starting one.
        d->controller.ClearPendingMoves();
        EXPECT_EQ(before, DigestDocument(d->doc));
    }
    // Far past any canvas: the image cannot be laid out there, so nothing moves.
    TDocPtr d = OneBlock();
    const TDocumentDigest before = DigestDocument(d->doc);
    // The last value still fits a 32-bit integer, unlike 1e12, so a plain range check on the
    // offset would let it through.
    for (double v : {1e12, -1e12, 2147483000.0}) {
        d->controller.DragLayers(v, 0, true);
        EXPECT_EQ(d->controller.CommitMove(false), 0);
    }
    EXPECT_EQ(d->undo.GetCount(), 0);
    EXPECT_EQ(before, DigestDocument(d->doc));
}

TEST(NudgeLayers, AddsToThePendingOffsetOfEveryMovedLayer) {
    // Each nudge adds to the pending offset: x 1 + 1 = 2 and y 0 - 1 = -1, on both selected layers
    // but not on layer 1.
    TDocPtr d = TwoSelected();
    d->controller.NudgeLayers(1, 0);
    d->controller.NudgeLayers(1, -1);
    EXPECT_TRUE(d->controller.pendingNudge);
    for (int i : {0, 2}) {
        EXPECT_EQ(d->Layer(i)->GetMoveX(), 2);
        EXPECT_EQ(d->Layer(i)->GetMoveY(), -1);
    }
    EXPECT_FALSE(d->Layer(1)->HasMoveOffset());
    // The move start follows the nudge, so a drag that comes next continues from the nudged place.
    EXPECT_EQ(d->Layer(2)->GetMoveStartX(), 2.0);
    // Nudges stay pending without a step. The single commit below turns them into one move, from
    // (0, 10) to (2, 9).
    EXPECT_EQ(d->undo.GetCount(), 0);
    EXPECT_EQ(d->controller.CommitMove(false), kMoved);
    EXPECT_EQ(d->Layer(0)->GetPixelBoundsInDocument(), TRect(2, 9, 16, 16));
}

// With a selection the arrows would move the selected pixels in the floating transform, which
// does not exist yet: nothing happens.
TEST(NudgeLayers, WithASelectionIsRefused) {
    TDocPtr d = MakeFlat(2, 1);
    d->Selection()->mask.FillRect(0, 0, 8, 8, 255);
    // Fatal, because without a real selection the nudge would be accepted and the test would check
    // something else.
    ASSERT_TRUE(d->Selection()->IsSelected());
    const TDocumentDigest before = DigestDocument(d->doc);
    d->controller.NudgeLayers(4, 4);
    EXPECT_FALSE(d->controller.pendingNudge);
    EXPECT_FALSE(d->Layer(1)->HasMoveOffset());
    EXPECT_EQ(before, DigestDocument(d->doc));
}

// --- Align and per-layer moves -------------------------------------------------------------------

TEST(AlignToCanvas, CentreMovesTheExampleContentBy440And365) {
    TDocPtr d = Centred1000x800();
    d->controller.AlignToCanvas(4);
    const CMangaUndoItem* step = LastStep(*d);
    ASSERT_NE(step, nullptr);
    // The centred block starts at (1000 - 100) / 2 = 450 and (800 - 50) / 2 = 375. Less its start
    // at (10, 10), that leaves a move of 440 and 365.
    EXPECT_EQ(step->value2, 440);
    EXPECT_EQ(step->value3, 365);
    EXPECT_EQ(d->Layer()->GetPixelBoundsInDocument(), TRect(450, 375, 100, 50));
}

// Content of 101 x 51 at (10, 10) on the 512 x 384 canvas; halves truncate, each on its own.
TEST(AlignToCanvas, EveryAnchor) {
    // An anchor number with the top left corner where the content should end up.
    struct TAnchor {
        int anchor;
        int x, y;
    };
    // Anchors run row by row from the top left. The centre is 512 / 2 - 101 / 2 = 256 - 50 = 206,
    // whereas halving the difference of 411 would give 205. Likewise 192 - 25 = 167. The numbers 9
    // and -1, outside the range, end in the top left corner.
    const TAnchor anchors[] = {
        {0, 0, 0},   {1, 206, 0},   {2, 411, 0},   {3, 0, 167}, {4, 206, 167}, {5, 411, 167},
        {6, 0, 333}, {7, 206, 333}, {8, 411, 333}, {9, 0, 0},   {-1, 0, 0},
    };
    for (const TAnchor& a : anchors) {
        SCOPED_TRACE(a.anchor);
        TDocPtr d = MakeDoc({{kLayer32bpp, -1, ""}});
        PaintBlock(d->Layer(), TRect(10, 10, 101, 51));
        d->controller.AlignToCanvas(a.anchor);
        EXPECT_EQ(d->Layer()->GetPixelBoundsInDocument(), TRect(a.x, a.y, 101, 51));
    }
}

TEST(AlignToCanvas, SelectedLayersMoveTogetherByTheirUnion) {
    TDocPtr d = TwoSelected();
    // Squares at x 0 and 40: united 56 x 16 at (0, 10), put in the top right corner.
    d->controller.AlignToCanvas(2);
    EXPECT_EQ(d->Steps(), (TSteps{{UNDO_LAYER_MOVE_MANY, "Move Layers"}}));
    // The union starts at 512 - 56 = 456, and layer 2 keeps its distance of 40 and lands at 496.
    // Aligned separately, both squares would end at 496.
    EXPECT_EQ(d->Layer(0)->GetPixelBoundsInDocument(), TRect(456, 0, 16, 16));
    EXPECT_EQ(d->Layer(2)->GetPixelBoundsInDocument(), TRect(496, 0, 16, 16));
}

TEST(AlignToCanvas, FoldersOnlyOrEmptyLayersDoNothing) {
    // Only the empty folder is current here, so the painted layer outside it must not be moved in
    // its place. The second document has two selected layers without any pixels, hence no bounds
    // to align.
    TDocPtr folders = MakeDoc({{kLayer32bpp, -1, ""}, {kLayerFolder, -1, "a"}});
    PaintBlock(folders->Layer(0));
    TDocPtr empty = MakeDoc({{kLayer32bpp, -1, "s"}, {kLayer32bpp, -1, "a"}});
    for (TCommandDoc* d : {folders.get(), empty.get()}) {
        const TDocumentDigest before = DigestDocument(d->doc);
        for (int anchor = 0; anchor < 9; ++anchor) d->controller.AlignToCanvas(anchor);
        EXPECT_EQ(d->undo.GetCount(), 0);
        EXPECT_EQ(before, DigestDocument(d->doc));
    }
}

TEST(MoveLayersEach, EachLayerByItsOwnOffset) {
    TDocPtr d = MakeFlat(3, 2);
    // Layer 0 moves by (5, 0) and layer 2 by (-40, 100), from (40, 10) to (0, 110). Layer 1 is not
    // named in the list and stays.
    EXPECT_EQ(d->controller.MoveLayersEach({0, 5, 0, 2, -40, 100}), 0);
    EXPECT_EQ(d->Layer(0)->GetPixelBoundsInDocument(), TRect(5, 10, 16, 16));
    EXPECT_EQ(d->Layer(1)->GetPixelBoundsInDocument(), TRect(20, 10, 16, 16));
    EXPECT_EQ(d->Layer(2)->GetPixelBoundsInDocument(), TRect(0, 110, 16, 16));
}

TEST(MoveLayersEach, BadListsRecordNothing) {
    // The smallest 32-bit integer has no positive counterpart in that type, so an undo by the
    // opposite offset could not be expressed.
    const int32_t kMin = std::numeric_limits<int32_t>::min();
    // In the list with an index past the end the first triple is valid, yet nothing may move: the
    // whole list has to be checked before any layer is touched.
    const std::vector<std::pair<const char*, std::vector<int32_t>>> bad = {
        {"empty", {}},
        {"not triples", {0, 1}},
        {"index past the list", {0, 1, 1, 3, 1, 1}},
        {"negative index", {-1, 1, 1}},
        {"offset without opposite", {0, kMin, 0}},
        {"no move at all", {0, 0, 0, 1, 0, 0}},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.first);
        TDocPtr d =
            MakeDoc({{kLayer32bpp, -1, ""}, {kLayerVector, -1, ""}, {kLayer32bpp, -1, "a"}});
        ASSERT_NE(d->doc.AddShape(d->Layer(1), 0), nullptr);
        const TDocumentDigest before = DigestDocument(d->doc);
        // Success returns 0 as well, so the refusal shows only in the empty history and the
        // unchanged digest.
        EXPECT_EQ(d->controller.MoveLayersEach(b.second), 0);
        EXPECT_EQ(d->undo.GetCount(), 0);
        EXPECT_EQ(before, DigestDocument(d->doc));
    }
    // Pen strokes are moved by their own editor: a list naming a pen layer with content records
    // nothing. A vector layer's shapes go with their layer (vector_move_snap_test.cpp).
    TDocPtr d = MakeDoc({{kLayer32bpp, -1, ""}, {kLayerPen, -1, "a"}});
    PaintBlock(d->Layer(1));
    const TDocumentDigest before = DigestDocument(d->doc);
    // Layer 0 could move by itself, but the painted pen layer in the second triple refuses the
    // whole list.
    EXPECT_EQ(d->controller.MoveLayersEach({0, 4, 4, 1, 4, 4}), 0);
    EXPECT_EQ(d->undo.GetCount(), 0);
    EXPECT_EQ(before, DigestDocument(d->doc));
}

}  // namespace commands_order_test
}  // namespace neet
