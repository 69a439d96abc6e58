// Duplicating and deleting layers: ids past the highest, copies of folders and of the panel
// selection forming the same tree, deleting folders with their contents, the last layers kept,
// masks removed, the full list refused before anything changes, and the tree whole after every
// step of a long random sequence.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/selection/selection.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/document/tree_fixture.h"
#include "tests/engine/document/tree_integrity.h"

namespace neet {
namespace duplicate_delete_test {

using tree_fixture::MakeFlat;
using tree_fixture::MakeTree;

// Lists the layer ids in list order from index 0 upward, so one comparison against a literal
// vector checks the order, the count and the numbering of the list together.
std::vector<int32_t> Ids(const CMangaEngine& doc) {
    std::vector<int32_t> out;
    for (int i = 0; i < doc.layers.GetCount(); ++i) out.push_back(doc.GetLayer(i)->GetId());
    return out;
}

// Same order as Ids, so entry i here belongs to entry i there. A parent is given as a layer id,
// not as a row, and -1 means the top level.
std::vector<int32_t> Parents(const CMangaEngine& doc) {
    std::vector<int32_t> out;
    for (int i = 0; i < doc.layers.GetCount(); ++i) out.push_back(doc.GetLayer(i)->GetParentId());
    return out;
}

// Gives the rows the ids listed (parents follow the renumbering).
void Renumber(CMangaEngine& doc, const std::vector<int32_t>& ids) {
    // The old ids are kept because the parents refer to them. The vector passed in needs at least
    // one entry per layer, as ids[k] and ids[i] are read without a range check.
    std::vector<int32_t> oldIds = Ids(doc);
    for (int i = 0; i < doc.layers.GetCount(); ++i) {
        CMangaLayer* l = doc.GetLayer(i);
        // Looks up which row the parent id belonged to and takes that row's new id. A parent of -1
        // matches no old id and stays at the top level.
        for (size_t k = 0; k < oldIds.size(); ++k)
            if (l->GetParentId() == oldIds[k]) {
                // The break that follows matters because the new parent may equal another old id.
                // With the ids {4, 9, 2, 6}, a parent of 1 becomes 4, and a search that went on
                // would find the old id 4 in the last row and turn it into 6.
                l->SetParentId(ids[k]);
                break;
            }
    }
    for (int i = 0; i < doc.layers.GetCount(); ++i) doc.GetLayer(i)->SetId(ids[size_t(i)]);
    // The ids have changed under the stored parent links, so the parent indices are rebuilt before
    // any call under test uses the tree.
    doc.RebuildParentIndices();
}

// --- Duplicating the active layer ----------------------------------------------------------

TEST(DuplicateLayer, CopyHasTheSameNameAboveItActiveWithHighestIdPlusOne) {
    // The second value of a row is the row index of its folder, not an id, and -1 is the top
    // level. The fixture numbers the ids as row plus one, and the flag "a" marks the active row
    // and "s" a selected one.
    auto doc = MakeTree({{kLayer32bpp, -1, ""},
                         {kLayer32bpp, 3, "a"},
                         {kLayer1bpp, 3, ""},
                         {kLayerFolder, -1, ""}});
    ASSERT_NE(doc, nullptr);
    // The highest id, 9, is put on the source in the middle of the list. A new id taken from the
    // layer count (5) or from the topmost layer (7) would then differ from the expected 10.
    Renumber(*doc, {4, 9, 2, 6});
    CMangaLayer* source = doc->GetLayer(1);
    source->SetName(L"Ink");
    source->GetImage32().SetPixel(3, 5, 0xFF102030u);
    int index = -1;
    CMangaLayer* copy = doc->DuplicateActiveLayer(&index);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(doc->GetLayer(2), copy);
    EXPECT_EQ(copy->GetName(), L"Ink");
    EXPECT_EQ(copy->GetId(), 10);
    // Rows 1 and 2 lay in the folder of row 3, whose id is now 6, so the copy is expected in the
    // same folder as its source.
    EXPECT_EQ(copy->GetParentId(), 6);
    EXPECT_EQ(copy->GetImage32().GetPixel(3, 5), 0xFF102030u);
    EXPECT_TRUE(copy->IsChanged());
    // The copy takes over both the active row and the panel selection. The source in row 1 is no
    // longer selected.
    EXPECT_EQ(doc->layers.GetCurrent(), 2);
    EXPECT_EQ(doc->layers.GetSelectedIndices(), std::vector<int32_t>({2}));
    // The source is untouched.
    EXPECT_EQ(doc->GetLayer(1)->GetId(), 9);
    // The copy sits between its source and the layer that was above it. The other rows keep their
    // ids and only move up.
    EXPECT_EQ(Ids(*doc), std::vector<int32_t>({4, 9, 10, 2, 6}));
    ExpectTreeIntegrity(*doc);
}

// Folder 7 holding 5 and 6 in a document whose highest id is 9: copies 10 and 11 inside the
// copy 12, which stays in the source folder's own parent.
TEST(DuplicateLayer, FolderIsCopiedWithItsContentsAndIdsPastTheHighest) {
    auto doc = MakeTree({{kLayer32bpp, -1, ""},
                         {kLayer32bpp, 3, ""},
                         {kLayer8bpp, 3, ""},
                         {kLayerFolder, 4, "a"},
                         {kLayerFolder, -1, ""}});
    ASSERT_NE(doc, nullptr);
    Renumber(*doc, {8, 5, 6, 7, 9});
    // A folder with contents gives a null result even when the copy succeeds, so null is no sign
    // of failure here. The ids and parents below show what happened.
    EXPECT_EQ(doc->DuplicateActiveLayer(nullptr), nullptr);
    // The block 5, 6, 7 is copied in order directly above the source folder, and the new ids run
    // on from the highest: 9 + 1 = 10, then 11 and 12.
    EXPECT_EQ(Ids(*doc), std::vector<int32_t>({8, 5, 6, 7, 10, 11, 12, 9}));
    // The copies 10 and 11 name the folder copy 12 instead of the source folder 7, while 12 keeps
    // the outer parent 9.
    EXPECT_EQ(Parents(*doc), std::vector<int32_t>({-1, 7, 7, 9, 12, 12, 9, -1}));
    EXPECT_EQ(doc->GetLayer(5)->GetKind(), kLayer8bpp);
    ExpectTreeIntegrity(*doc);
}

TEST(DuplicateLayer, NestedFoldersKeepTheirShapeInTheCopy) {
    // rows: 0 in 2, 1 in 2... a folder 3 holding a folder 2 holding 0 and 1.
    auto doc = MakeTree({{kLayer32bpp, 2, ""},
                         {kLayer32bpp, 2, ""},
                         {kLayerFolder, 3, ""},
                         {kLayerFolder, -1, "a"}});
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->DuplicateActiveLayer(nullptr), nullptr);
    // Ids 1..4 shift by 4.
    EXPECT_EQ(Ids(*doc), std::vector<int32_t>({1, 2, 3, 4, 5, 6, 7, 8}));
    // Each link inside the block moves to the copy: 5 and 6 lie in 7, and 7 lies in 8. Only the
    // copy of the outermost folder takes its parent from the source, here -1.
    EXPECT_EQ(Parents(*doc), std::vector<int32_t>({3, 3, 4, -1, 7, 7, 8, -1}));
    ExpectTreeIntegrity(*doc);
}

TEST(DuplicateLayer, EmptyFolderIsCopiedLikeALayer) {
    auto doc = MakeTree({{kLayer32bpp, -1, ""}, {kLayerFolder, -1, "a"}});
    ASSERT_NE(doc, nullptr);
    int index = -1;
    // A folder without contents is a block of one, so unlike a filled folder it gives back the
    // copy and its index.
    CMangaLayer* copy = doc->DuplicateActiveLayer(&index);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(index, 2);
    EXPECT_TRUE(copy->IsFolder());
    EXPECT_EQ(copy->GetId(), 3);
    ExpectTreeIntegrity(*doc);
}

// --- Duplicating the panel selection --------------------------------------------------------

// Layers 2 and 5 selected (neither a folder): the copies go to 6 and 7 with layer 5's parent.
TEST(DuplicateSelected, CopiesGoAboveTheTopmostWithItsParent) {
    // The ids are 1 to 8, and the folder in row 6 has id 7. Row 2 lies at the top level and row 5
    // in that folder, so the two selected layers have different parents.
    auto doc = MakeTree({{kLayer32bpp, -1, ""},
                         {kLayer32bpp, -1, ""},
                         {kLayer32bpp, -1, "s"},
                         {kLayer32bpp, -1, ""},
                         {kLayer32bpp, 6, ""},
                         {kLayer32bpp, 6, "sa"},
                         {kLayerFolder, -1, ""},
                         {kLayer32bpp, -1, ""}});
    ASSERT_NE(doc, nullptr);
    doc->GetLayer(2)->SetName(L"two");
    ASSERT_TRUE(doc->DuplicateSelectedLayers());
    ASSERT_EQ(doc->layers.GetCount(), 10);
    // The copies keep the order of their sources: the copy of row 2 comes first, then the copy of
    // row 5.
    EXPECT_EQ(doc->GetLayer(6)->GetName(), L"two");
    EXPECT_EQ(doc->GetLayer(6)->GetId(), 9);
    // New ids are given one after another and keep no gaps from the sources. Ids 3 and 6 become 9
    // and 10, not 9 and 12.
    EXPECT_EQ(doc->GetLayer(7)->GetId(), 10);
    // The copy of row 2 leaves the top level for folder 7 because it is placed among that folder's
    // rows. With parent -1 it would split the folder's contents.
    EXPECT_EQ(doc->GetLayer(6)->GetParentId(), 7);
    EXPECT_EQ(doc->GetLayer(7)->GetParentId(), 7);
    // The folder moved from row 6 to row 8, as both copies went in below it.
    EXPECT_TRUE(doc->GetLayer(8)->IsFolder());
    // The last copy is active and alone selected.
    EXPECT_EQ(doc->layers.GetCurrent(), 7);
    EXPECT_EQ(doc->layers.GetSelectedIndices(), std::vector<int32_t>({7}));
    ExpectTreeIntegrity(*doc);
}

TEST(DuplicateSelected, SelectedFolderCopiesLinkToTheFolderCopy) {
    // Only the folder carries the selected flag. Its two layers are expected to be copied with it
    // all the same.
    auto doc = MakeTree({{kLayer32bpp, 2, ""},
                         {kLayer32bpp, 2, ""},
                         {kLayerFolder, -1, "sa"},
                         {kLayer32bpp, -1, ""}});
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->DuplicateSelectedLayers());
    EXPECT_EQ(Ids(*doc), std::vector<int32_t>({1, 2, 3, 5, 6, 7, 4}));
    // The folder copy 7 stays at the top level like its source, and the copies 5 and 6 point to it
    // and not to folder 3.
    EXPECT_EQ(Parents(*doc), std::vector<int32_t>({3, 3, -1, 7, 7, -1, -1}));
    ExpectTreeIntegrity(*doc);
}

// --- The full list ---------------------------------------------------------------------------

TEST(DuplicateSelected, ASetThatDoesNotFitIsRefusedBeforeAnythingChanges) {
    auto doc = MakeFlat(kDocumentMaxLayers - 1);
    ASSERT_NE(doc, nullptr);
    doc->layers.SetCurrent(500);
    doc->layers.SelectOnly(500);
    // Layer 3 is added to the selection while 500 stays active, so two copies are asked for with
    // only one place free.
    doc->layers.SetSelected(3, true);
    const std::vector<int32_t> ids = Ids(*doc);
    const std::vector<int32_t> selected = doc->layers.GetSelectedIndices();
    // 1023 + 2 > 1024.
    EXPECT_FALSE(doc->DuplicateSelectedLayers());
    EXPECT_EQ(Ids(*doc), ids);
    EXPECT_EQ(doc->layers.GetCurrent(), 500);
    EXPECT_EQ(doc->layers.GetSelectedIndices(), selected);
    ExpectTreeIntegrity(*doc);
    // One copy exactly fills the list.
    doc->layers.SelectOnly(500);
    // The limit itself is allowed: 1023 + 1 = 1024 goes through.
    EXPECT_TRUE(doc->DuplicateSelectedLayers());
    EXPECT_EQ(doc->layers.GetCount(), kDocumentMaxLayers);
    ExpectTreeIntegrity(*doc);
}

TEST(DuplicateLayer, AtTheLimitNothingChanges) {
    auto doc = MakeFlat(kDocumentMaxLayers);
    ASSERT_NE(doc, nullptr);
    doc->layers.SetCurrent(10);
    doc->layers.SelectOnly(10);
    const std::vector<int32_t> ids = Ids(*doc);
    // A value no call would give as an index, so the check below shows that a refused call does
    // not write to the out parameter.
    int index = -7;
    EXPECT_EQ(doc->DuplicateActiveLayer(&index), nullptr);
    EXPECT_EQ(index, -7);
    EXPECT_FALSE(doc->DuplicateSelectedLayers());
    // InsertCopies refuses a full list by itself too, with -1 as its failure value.
    EXPECT_EQ(doc->InsertCopies({doc->GetLayer(3)}, 3), -1);
    EXPECT_EQ(Ids(*doc), ids);
    EXPECT_EQ(doc->layers.GetCurrent(), 10);
    EXPECT_EQ(doc->layers.GetSelectedIndices(), std::vector<int32_t>({10}));
    ExpectTreeIntegrity(*doc);
}

// A folder block of three fits in 1021 layers and not in 1022.
TEST(DuplicateLayer, FolderBlockOnTheLimit) {
    // The three block rows are added to these counts. 1024 - 6 + 3 = 1021 leaves room for exactly
    // three copies, while 1024 - 5 + 3 = 1022 would end at 1025.
    for (int others : {kDocumentMaxLayers - 6, kDocumentMaxLayers - 5}) {
        SCOPED_TRACE(others);
        std::vector<tree_fixture::TTreeRow> rows(size_t(others),
                                                 tree_fixture::TTreeRow{kLayer32bpp, -1, ""});
        // The two layers take rows others and others + 1, so the folder pushed after them lands in
        // row others + 2, which is the parent they name.
        rows.push_back({kLayer32bpp, others + 2, ""});
        rows.push_back({kLayer32bpp, others + 2, ""});
        rows.push_back({kLayerFolder, -1, "a"});
        auto doc = MakeTree(rows);
        ASSERT_NE(doc, nullptr);
        const int before = doc->layers.GetCount();
        const std::vector<int32_t> ids = Ids(*doc);
        // Null is expected in both rounds, for a copied folder block as well as for a refusal. The
        // branches below tell the two apart by the count and the ids.
        EXPECT_EQ(doc->DuplicateActiveLayer(nullptr), nullptr);
        if (before + 3 <= kDocumentMaxLayers) {
            EXPECT_EQ(doc->layers.GetCount(), before + 3);
        } else {
            EXPECT_EQ(Ids(*doc), ids);
            // After a refusal the source folder, in the last row, is still the active one.
            EXPECT_EQ(doc->layers.GetCurrent(), before - 1);
        }
        ExpectTreeIntegrity(*doc);
    }
}

TEST(DuplicateLayer, InsertCopiesRefusesBadArguments) {
    auto doc = MakeTree({{kLayer32bpp, 1, ""}, {kLayerFolder, -1, "a"}});
    ASSERT_NE(doc, nullptr);
    auto other = MakeFlat(1);
    const std::vector<int32_t> ids = Ids(*doc);
    EXPECT_EQ(doc->InsertCopies({}, 1), -1);
    // One null entry refuses the whole set, although the layer before it is valid.
    EXPECT_EQ(doc->InsertCopies({doc->GetLayer(0), nullptr}, 1), -1);
    // The sources have to be layers of the document that receives the copies.
    EXPECT_EQ(doc->InsertCopies({other->GetLayer(0)}, 1), -1);
    // The list has two rows, so 5 is past its end. The next line tries the other side with -1.
    EXPECT_EQ(doc->InsertCopies({doc->GetLayer(0), doc->GetLayer(1)}, 5), -1);
    EXPECT_EQ(doc->InsertCopies({doc->GetLayer(0), doc->GetLayer(1)}, -1), -1);
    EXPECT_EQ(Ids(*doc), ids);
    // Ids that would pass the int32 range.
    doc->GetLayer(1)->SetId(INT32_MAX);
    // New ids start at the highest plus one, which does not fit after INT32_MAX. Both duplicate
    // calls below meet the same limit and leave the count at 2.
    EXPECT_EQ(doc->InsertCopies({doc->GetLayer(0), doc->GetLayer(1)}, 1), -1);
    EXPECT_EQ(doc->layers.GetCount(), 2);
    EXPECT_EQ(doc->DuplicateActiveLayer(nullptr), nullptr);
    EXPECT_FALSE(doc->DuplicateSelectedLayers());
    EXPECT_EQ(doc->layers.GetCount(), 2);
}

// A block member naming a parent outside the block (a damaged tree) joins the folder copy's
// parent instead of naming no layer.
TEST(DuplicateLayer, BlockMemberWithAParentOutsideTheBlockStaysInTheTree) {
    // Row 0 lies in the outer folder 4, below the inner folder 3's block (row 1).
    auto doc = MakeTree({{kLayer32bpp, 3, ""},
                         {kLayer32bpp, 2, ""},
                         {kLayerFolder, 3, ""},
                         {kLayerFolder, -1, "a"}});
    ASSERT_NE(doc, nullptr);
    ExpectTreeIntegrity(*doc);
    EXPECT_EQ(doc->InsertCopies({doc->GetLayer(0), doc->GetLayer(1), doc->GetLayer(2)}, 2), 3);
    // Shift 4: the copy of 1 joins folder 4 with the folder copy, the copy of 2 the copy 7.
    EXPECT_EQ(Ids(*doc), std::vector<int32_t>({1, 2, 3, 5, 6, 7, 4}));
    EXPECT_EQ(Parents(*doc), std::vector<int32_t>({4, 3, 4, 4, 7, 4, -1}));
    ExpectTreeIntegrity(*doc);
}

TEST(DeleteLayer, ContentsApartFromTheirFolderGoToTheTop) {
    auto doc = MakeTree({{kLayer32bpp, 3, ""},
                         {kLayer32bpp, -1, ""},
                         {kLayer32bpp, 3, ""},
                         {kLayerFolder, -1, "a"}});
    ASSERT_NE(doc, nullptr);
    // Row 2 lies directly below the folder and goes with it. Row 1 is at the top level and ends
    // the folder's block, so row 0 survives although it names the same folder, and its parent
    // becomes -1.
    EXPECT_TRUE(doc->DeleteLayer(3));
    EXPECT_EQ(Ids(*doc), std::vector<int32_t>({1, 2}));
    EXPECT_EQ(Parents(*doc), std::vector<int32_t>({-1, -1}));
    ExpectTreeIntegrity(*doc);
}

// A copy that cannot be completed (here the mask, which a canvas of width 0 cannot hold) takes
// back every copy made before it, the panel as it was.
TEST(DuplicateLayer, ACopyThatFailsIsTakenBackWithEveryEarlierCopy) {
    auto doc = MakeTree({{kLayer32bpp, 2, "s"},
                         {kLayer32bpp, 2, ""},
                         {kLayerFolder, -1, ""},
                         {kLayer32bpp, -1, "s"},
                         {kLayer32bpp, -1, "sa"}});
    ASSERT_NE(doc, nullptr);
    // The masks have to be added while the canvas still has its size, since a width of 0 would
    // make AddMask fail here as well. Row 0 gets none, so it can still be copied later.
    ASSERT_NE(doc->GetLayer(1)->AddMask(), nullptr);
    ASSERT_NE(doc->GetLayer(3)->AddMask(), nullptr);
    ASSERT_NE(doc->GetLayer(4)->AddMask(), nullptr);
    ExpectTreeIntegrity(*doc);
    const std::vector<int32_t> ids = Ids(*doc);
    const std::vector<int32_t> selected = doc->layers.GetSelectedIndices();
    // Only the document's width is changed. The layers and the masks they already hold stay as
    // they are.
    doc->width = 0;
    // Compares ids, active row, selection and tree with the state before the calls. It runs after
    // each attempt, so a copy left behind by one is not blamed on the next.
    auto unchanged = [&]() {
        EXPECT_EQ(Ids(*doc), ids);
        EXPECT_EQ(doc->layers.GetCurrent(), 4);
        EXPECT_EQ(doc->layers.GetSelectedIndices(), selected);
        ExpectTreeIntegrity(*doc);
    };
    // The active layer 4 has a mask, so the single copy fails with no earlier copy to take back.
    EXPECT_EQ(doc->DuplicateActiveLayer(nullptr), nullptr);
    unchanged();
    // Layer 0 copies, layer 3 fails.
    EXPECT_FALSE(doc->DuplicateSelectedLayers());
    unchanged();
    // Layer 0 copies, layer 1 fails.
    EXPECT_EQ(doc->InsertCopies({doc->GetLayer(0), doc->GetLayer(1), doc->GetLayer(2)}, 2), -1);
    unchanged();
}

// --- Deleting --------------------------------------------------------------------------------

TEST(DeleteLayer, FolderGoesWithItsContentsAndTheClampedIndexBecomesActive) {
    // Folder 4 holds 1 and folder 3, which holds 2.
    auto doc = MakeTree({{kLayer32bpp, -1, ""},
                         {kLayer32bpp, 4, ""},
                         {kLayer32bpp, 3, ""},
                         {kLayerFolder, 4, ""},
                         {kLayerFolder, -1, "a"}});
    ASSERT_NE(doc, nullptr);
    ExpectTreeIntegrity(*doc);
    // Rows 1 to 4 all go, because the contents of the inner folder count as contents of the outer
    // one.
    EXPECT_TRUE(doc->DeleteLayer(4));
    EXPECT_EQ(Ids(*doc), std::vector<int32_t>({1}));
    // The deleted index 4 is past the end of the one layer left, so it is clamped to 0, and that
    // layer is also the one selected.
    EXPECT_EQ(doc->layers.GetCurrent(), 0);
    EXPECT_EQ(doc->layers.GetSelectedIndices(), std::vector<int32_t>({0}));
    ExpectTreeIntegrity(*doc);
}

TEST(DeleteLayer, OneLayerAndBadIndices) {
    auto doc = MakeFlat(3);
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(doc->DeleteLayer(-1));
    EXPECT_FALSE(doc->DeleteLayer(3));
    EXPECT_EQ(doc->layers.GetCount(), 3);
    EXPECT_TRUE(doc->DeleteLayer(1));
    // The layers left keep their ids. Deleting does not renumber them to close the gap.
    EXPECT_EQ(Ids(*doc), std::vector<int32_t>({1, 3}));
    ExpectTreeIntegrity(*doc);
}

TEST(DeleteSelected, EveryLayerSelectedDoesNothingWithoutForce) {
    auto doc = MakeTree({{kLayer32bpp, -1, "s"}, {kLayer32bpp, 2, ""}, {kLayerFolder, -1, "sa"}});
    ASSERT_NE(doc, nullptr);
    // Row 1 is selected through its folder.
    EXPECT_FALSE(doc->DeleteSelectedLayers());
    EXPECT_EQ(doc->layers.GetCount(), 3);
    // With the force argument the same selection is removed and the list may become empty, which
    // the integrity check accepts.
    EXPECT_TRUE(doc->RemoveSelectedLayers(true));
    EXPECT_EQ(doc->layers.GetCount(), 0);
    ExpectTreeIntegrity(*doc);
}

TEST(DeleteSelected, SelectedFolderTakesItsContentsAndOrphansGoToTheTop) {
    auto doc = MakeTree({{kLayer32bpp, -1, ""},
                         {kLayer32bpp, 2, ""},
                         {kLayerFolder, -1, "s"},
                         {kLayer32bpp, -1, "sa"},
                         {kLayer32bpp, -1, ""}});
    ASSERT_NE(doc, nullptr);
    // A damaged entry naming a layer that is not there.
    doc->GetLayer(4)->SetParentId(99);
    EXPECT_TRUE(doc->DeleteSelectedLayers());
    EXPECT_EQ(Ids(*doc), std::vector<int32_t>({1, 5}));
    EXPECT_EQ(Parents(*doc), std::vector<int32_t>({-1, -1}));
    // The active row and the only selected row have to be the same after a deletion, whichever
    // rows went.
    EXPECT_TRUE(doc->layers.IsSelected(doc->layers.GetCurrent()));
    EXPECT_EQ(doc->layers.CountSelected(), 1);
    ExpectTreeIntegrity(*doc);
}

TEST(RemoveMask, OnlyALayerWithAMask) {
    auto doc = MakeFlat(2);
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(doc->RemoveActiveMask());
    CMangaLayer* l = doc->layers.GetCurrentItem();
    ASSERT_NE(l->AddMask(), nullptr);
    // Gives true only when a mask was there to remove, so the second call below gives false. The
    // layer itself stays, and the pointer l remains usable.
    EXPECT_TRUE(doc->RemoveActiveMask());
    EXPECT_FALSE(l->HasMask());
    EXPECT_FALSE(doc->RemoveActiveMask());
    ExpectTreeIntegrity(*doc);
}

// --- The internal clipboard ----------------------------------------------------------------

TEST(CopySelectedLayers, SelectedLayersCutToTheSelectionOnACroppedCanvas) {
    // Folder 3 (selected) holds rows 0 and 1; row 3 selected and active; row 4 not selected.
    auto source = MakeTree({{kLayer32bpp, 2, ""},
                            {kLayer8bpp, 2, ""},
                            {kLayerFolder, -1, "s"},
                            {kLayer32bpp, -1, "sa"},
                            {kLayer32bpp, -1, ""}});
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(source->AddSelect(source->width, source->height));
    CMangaSelection* selection = source->GetSelection(0);
    // Two squares: their bounds are {10, 20, 20, 12}, the point (25, 22) lies between them.
    selection->mask.FillRect(10, 20, 8, 8, 255);
    // Together the squares span x 10 to 30 and y 20 to 32, which gives the width 20 and the height
    // 12 expected of the clipboard canvas.
    selection->mask.FillRect(22, 26, 8, 6, 255);
    CMangaLayer* ink = source->GetLayer(0);
    // The three pixels cover the three cases: (12, 22) is in the first square, (25, 22) is within
    // the bounds but in neither square, as the second starts at y 26, and (1, 1) is outside the
    // bounds.
    ink->GetImage32().SetPixel(12, 22, 0xFF0000FFu);
    ink->GetImage32().SetPixel(25, 22, 0xFF00FF00u);
    ink->GetImage32().SetPixel(1, 1, 0xFFFF0000u);

    CMangaEngine clip;
    ASSERT_TRUE(clip.CopySelectedLayersFrom(*source));
    EXPECT_EQ(clip.width, 20);
    EXPECT_EQ(clip.height, 12);
    // Row 4 was not selected and is missing. Rows 0 and 1 carried no flag and came along with
    // their folder.
    EXPECT_EQ(Ids(clip), std::vector<int32_t>({1, 2, 3, 4}));
    EXPECT_EQ(Parents(clip), std::vector<int32_t>({3, 3, -1, -1}));
    EXPECT_EQ(clip.GetLayer(1)->GetKind(), kLayer8bpp);
    const CMangaLayer* copy = clip.GetLayer(0);
    // Turns a point of the canvas into one of the layer's own image by taking off the layer's
    // offset, so the checks hold wherever the copied image starts.
    auto at = [&](int x, int y) {
        return copy->GetImage32().GetPixel(x - copy->GetOffsetX(), y - copy->GetOffsetY());
    };
    // The bounds start at (10, 20), so the source pixel (12, 22) is found at (2, 2).
    EXPECT_EQ(at(2, 2), 0xFF0000FFu);
    // The source pixel (25, 22) comes to (15, 2) and is cleared: the copy is cut by the mask and
    // not just by its bounding box.
    EXPECT_EQ(at(15, 2), 0u);
    // One empty selection of the new canvas; the topmost layer active and alone selected.
    EXPECT_EQ(clip.GetSelectionCount(), 1);
    EXPECT_FALSE(clip.GetSelection(0)->IsSelected());
    EXPECT_EQ(clip.layers.GetCurrent(), 3);
    EXPECT_EQ(clip.layers.GetSelectedIndices(), std::vector<int32_t>({3}));
    ExpectTreeIntegrity(clip);
    // The source keeps its pixels.
    EXPECT_EQ(ink->GetImage32().GetPixel(25, 22), 0xFF00FF00u);
}

TEST(CopySelectedLayers, WithoutASelectionEveryPixelAndTheSizeStay) {
    // Only the layer in row 0 is selected, not the folder it lies in, so the copy is a single
    // layer.
    auto source = MakeTree({{kLayer32bpp, 1, "s"}, {kLayerFolder, -1, ""}, {kLayer1bpp, -1, ""}});
    ASSERT_NE(source, nullptr);
    source->GetLayer(0)->GetImage32().SetPixel(31, 31, 0xFF123456u);
    CMangaEngine clip;
    ASSERT_TRUE(clip.CopySelectedLayersFrom(*source));
    EXPECT_EQ(clip.width, source->width);
    EXPECT_EQ(clip.height, source->height);
    ASSERT_EQ(clip.layers.GetCount(), 1);
    // Copied without its folder: at the top level.
    EXPECT_EQ(clip.GetLayer(0)->GetParentId(), -1);
    EXPECT_EQ(clip.GetLayer(0)->GetImage32().GetPixel(31, 31), 0xFF123456u);
    ExpectTreeIntegrity(clip);
}

TEST(CopySelectedLayers, NoLayerGivesOneEmptyLayerAndItselfIsRefused) {
    CMangaEngine empty;
    ASSERT_TRUE(empty.SetCanvasSize(50, 40));
    CMangaEngine clip;
    // A document without layers still gives a usable clipboard: one 32bpp layer on a canvas of the
    // source's size.
    ASSERT_TRUE(clip.CopySelectedLayersFrom(empty));
    ASSERT_EQ(clip.layers.GetCount(), 1);
    EXPECT_EQ(clip.GetLayer(0)->GetKind(), kLayer32bpp);
    EXPECT_EQ(clip.width, 50);
    EXPECT_EQ(clip.height, 40);
    ExpectTreeIntegrity(clip);
    // Source and target are the same document here. The call is refused and the layer in it stays.
    EXPECT_FALSE(clip.CopySelectedLayersFrom(clip));
    EXPECT_EQ(clip.layers.GetCount(), 1);
}

// --- Random sequences ------------------------------------------------------------------------

TEST(DuplicateDelete, EveryStepOfARandomSequenceKeepsTheTreeWhole) {
    auto doc = std::make_unique<CMangaEngine>();
    ASSERT_TRUE(doc->SetCanvasSize(40, 40));
    // The fixed seed makes every run take the same steps, so a reported step number can be reached
    // again.
    uint32_t seed = 777;
    auto next = [&seed]() {
        // The unsigned multiplication wraps by definition. The upper 16 bits are returned because
        // the low bits of such a generator repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    ASSERT_NE(doc->AddLayer(nullptr, false, false), nullptr);
    for (int step = 0; step < 400; ++step) {
        const int n = doc->layers.GetCount();
        if (n > 0) {
            const int a = int(next() % uint32_t(n));
            doc->layers.SetCurrent(a);
            doc->layers.SelectOnly(a);
            // Adds up to two more rows to the selection. They may repeat or hit the active row, so
            // the selection holds one to three rows before FixSelection runs.
            for (int extra = int(next() % 3); extra > 0; --extra)
                doc->layers.SetSelected(int(next() % uint32_t(n)), true);
            doc->layers.FixSelection();
        }
        const int op = int(next() % 9);
        const int countBefore = doc->layers.GetCount();
        switch (op) {
            case 0:
                doc->AddLayer(nullptr, true, next() % 2 == 0);
                break;
            case 1:
                doc->AddFolder(nullptr, true, false);
                break;
            // Two of the nine values duplicate the active layer, so the list tends to grow and the
            // deletions have folders and copies to work on.
            case 2:
            case 3:
                doc->DuplicateActiveLayer(nullptr);
                break;
            case 4:
                doc->DuplicateSelectedLayers();
                break;
            case 5:
                // The count n is still valid here, as only the active row and the selection
                // changed since it was read.
                if (n > 0) doc->DeleteLayer(int(next() % uint32_t(n)));
                break;
            case 6:
                doc->DeleteSelectedLayers();
                break;
            case 7:
                // The forced removal can empty the list, so it runs for only one in four of these
                // draws.
                if (next() % 4 == 0) doc->RemoveSelectedLayers(true);
                break;
            default:
                if (doc->layers.GetCount() < 2) doc->AddLayer(nullptr, false, false);
                break;
        }
        // Puts a layer back after a step that emptied the list, so the next step has a row to
        // pick.
        if (doc->layers.GetCount() == 0) {
            ASSERT_NE(doc->AddLayer(nullptr, false, false), nullptr);
        }
        // The check below sees parent indices built anew from the current rows, not those the
        // operation left.
        doc->RebuildParentIndices();
        const ::testing::AssertionResult whole = tree_integrity::TreeIntegrity(*doc);
        // Stops at the first damaged step, before later ones hide its cause, and prints the
        // operation and the count it started from.
        ASSERT_TRUE(whole) << "step " << step << " op " << op << " count " << countBefore;
    }
    // Shows that the sequence did not spend its steps on a nearly empty list. The final count
    // depends on every draw, so another seed or one more call of next can change it.
    EXPECT_GT(doc->layers.GetCount(), 3);
}

}  // namespace duplicate_delete_test
}  // namespace neet
