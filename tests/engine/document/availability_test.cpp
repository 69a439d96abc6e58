// The availability tests of layer commands: the list capacity at 1023 and 1024 layers,
// duplicating a folder block at 993 and 994 layers, drag and drop of folders, the merge-down
// rules, removal, masks, clipping, transforms, the hiding of non-reference layers and the tests
// on the active layer's comic materials.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "engine/material/layer_overlay.h"
#include "engine/selection/selection.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/document/tree_fixture.h"

namespace neet {
namespace availability_test {

using tree_fixture::AppendLayer;
using tree_fixture::MakeFlat;
using tree_fixture::MakeTree;
using tree_fixture::TTreeRow;

// --- The list capacity -------------------------------------------------------------------------

TEST(LayerAvailability, AddAndDuplicateAtTheListCapacity) {
    auto doc = MakeFlat(kDocumentMaxLayers - 1);
    ASSERT_EQ(doc->layers.GetCount(), 1023);
    EXPECT_TRUE(doc->CanAddLayer());
    EXPECT_TRUE(doc->CanDuplicate());
    EXPECT_TRUE(doc->CanAddTopLevelAboveActive());
    EXPECT_FALSE(doc->FolderHasContents());
    ASSERT_NE(AppendLayer(*doc, kLayer32bpp), nullptr);
    ASSERT_EQ(doc->layers.GetCount(), 1024);
    EXPECT_FALSE(doc->CanAddLayer());
    EXPECT_FALSE(doc->CanDuplicate());
    EXPECT_FALSE(doc->CanAddTopLevelAboveActive());
    // The list itself refuses the 1025th.
    EXPECT_EQ(AppendLayer(*doc, kLayer32bpp), nullptr);
    EXPECT_EQ(doc->layers.GetCount(), 1024);
}

// A folder of 30 layers (its block spans 31 entries) at the top of `total` layers, selected.
std::unique_ptr<CMangaEngine> FolderAtTopOf(int total) {
    const int plain = total - 31;
    std::vector<TTreeRow> rows(static_cast<size_t>(plain), TTreeRow{kLayer32bpp, -1, ""});
    for (int i = 0; i < 30; ++i) rows.push_back(TTreeRow{kLayer32bpp, total - 1, ""});
    rows.push_back(TTreeRow{kLayerFolder, -1, "sa"});
    return MakeTree(rows);
}

TEST(LayerAvailability, DuplicatingAFolderBlockAt993And994Layers) {
    auto at993 = FolderAtTopOf(993);
    ASSERT_EQ(at993->layers.GetCount(), 993);
    EXPECT_EQ(at993->layers.CountSelected(), 1);
    EXPECT_TRUE(at993->CanDuplicate());  // 993 + 31 = 1024
    EXPECT_TRUE(at993->FolderHasContents());
    EXPECT_FALSE(at993->IsSingleOrEmptyFolder());
    auto at994 = FolderAtTopOf(994);
    EXPECT_FALSE(at994->CanDuplicate());  // 1025
    // A plain layer at 994 still fits.
    at994->layers.SetCurrent(0);
    at994->layers.SelectOnly(0);
    EXPECT_TRUE(at994->CanDuplicate());
}

TEST(LayerAvailability, DuplicatingSeveralSelectedLayers) {
    struct Case {
        int layers;
        int selected;
        bool can;
    };
    const Case cases[] = {{1022, 2, true}, {1023, 2, false}, {1020, 4, true}, {1021, 4, false}};
    for (const Case& c : cases) {
        auto doc = MakeFlat(c.layers);
        for (int i = 0; i < c.selected; ++i) doc->layers.SetSelected(i, true);
        ASSERT_EQ(doc->layers.CountSelected(), c.selected + 1);  // the active one too
        doc->layers.SetSelected(c.layers - 1, false);
        EXPECT_EQ(doc->CanDuplicate(), c.can) << c.layers << " " << c.selected;
    }
}

TEST(LayerAvailability, EmptyFolderDuplicatesAsOneLayer) {
    auto doc = MakeTree({{kLayer32bpp, -1, ""}, {kLayerFolder, -1, ""}});
    EXPECT_TRUE(doc->IsSingleOrEmptyFolder());
    EXPECT_FALSE(doc->FolderHasContents());
    EXPECT_TRUE(doc->CanDuplicate());
}

// --- Drag and drop -----------------------------------------------------------------------------

TEST(LayerAvailability, FolderDraggedIntoItselfIsRefused) {
    // 0, 1 in F, 2 F (active, alone selected), 3 layer in G, 4 G, 5 top-level layer.
    auto doc = MakeTree({{kLayer32bpp, 2, ""},
                         {kLayer32bpp, 2, ""},
                         {kLayerFolder, -1, "a"},
                         {kLayer32bpp, 4, ""},
                         {kLayerFolder, -1, ""},
                         {kLayer32bpp, -1, ""}});
    struct Case {
        int target;
        int32_t parentId;
        bool can;
    };
    const Case cases[] = {
        {0, 3, false},                  // onto its own content
        {1, 3, false}, {2, -1, false},  // nowhere
        {2, 5, false},  // the selected folder holds its contents: no target among them
        {3, 5, true},   // onto a layer of another folder, directly above itself
        {4, -1, true},  // above itself by two: G lies at top level
        {5, -1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doc->CanMoveLayer(c.target, 2, c.parentId), c.can) << c.target;
    // The folder dragged while another single layer is selected: its contents are still no
    // place for it, the place directly above it is.
    doc->layers.SetCurrent(5);
    doc->layers.SelectOnly(5);
    const Case alone[] = {{0, 3, false}, {1, 3, false}, {3, 5, true}, {4, -1, true}};
    for (const Case& c : alone)
        EXPECT_EQ(doc->CanMoveLayer(c.target, 2, c.parentId), c.can) << c.target;
    // A plain layer goes anywhere, into a folder too.
    EXPECT_TRUE(doc->CanMoveLayer(0, 5, 3));
    // An empty folder is no content of itself.
    auto empty = MakeTree({{kLayer32bpp, -1, ""}, {kLayerFolder, -1, ""}});
    EXPECT_TRUE(empty->CanMoveLayer(0, 1, -1));
}

TEST(LayerAvailability, DraggingSeveralLayersNotBetweenThem) {
    auto doc = MakeFlat(6);
    doc->layers.ClearSelection();
    doc->layers.SetSelected(1, true);
    doc->layers.SetSelected(3, true);
    for (int t = 0; t < 6; ++t) EXPECT_EQ(doc->CanMoveLayer(t, 3, -1), t < 1 || t > 3) << t;
    auto single = MakeFlat(1);
    EXPECT_FALSE(single->CanMoveLayer(0, 0, 5));
}

TEST(LayerAvailability, DropAndDragStartTests) {
    auto doc = MakeTree({{kLayer32bpp, 1, ""}, {kLayerFolder, -1, ""}});
    EXPECT_TRUE(doc->CanDropIntoFolder());
    EXPECT_FALSE(doc->CanStartLayerDrag());  // nothing in the folder yet
    doc->GetLayer(0)->GetImage32().SetPixel(1, 1, 0xFF00FF00u);
    EXPECT_TRUE(doc->CanStartLayerDrag());
    doc->layers.SetSelected(0, true);
    EXPECT_FALSE(doc->CanDropIntoFolder());
    EXPECT_FALSE(doc->CanStartLayerDrag());
}

// --- Merge down --------------------------------------------------------------------------------

struct MergeCase {
    int32_t lower, upper;
    const char* lowerFlags;
    const char* upperFlags;
    bool can;
};

TEST(LayerAvailability, MergeDownRules) {
    const MergeCase cases[] = {
        {kLayer32bpp, kLayer32bpp, "", "", true},
        {kLayer32bpp, kLayer8bpp, "", "", true},  // both raster
        {kLayer8bpp, kLayer8bpp, "", "", true},
        {kLayer8bpp, kLayer1bpp, "", "", true},
        {kLayer32bpp, kLayerText, "", "", true},   // text onto raster
        {kLayer8bpp, kLayerVector, "", "", true},  // vector onto raster
        {kLayerText, kLayerText, "", "", false},
        {kLayerVector, kLayer32bpp, "", "", false},
        {kLayerFolder, kLayer32bpp, "", "", false},  // directly above a folder
        {kLayer32bpp, kLayerPen, "", "", false},     // pen onto raster: kinds differ
        {kLayerPen, kLayerPen, "", "", false},       // nothing to merge into below
        {kLayer16bpp, kLayer16bpp, "", "", false},
        {kLayer32bpp, kLayer32bpp, "l", "", false},
        {kLayer32bpp, kLayer32bpp, "", "l", false},
        {kLayer32bpp, kLayer8bpp, "", "c", true},  // onto 32 bits a clipping layer merges
        {kLayer64bpp, kLayer8bpp, "", "c", false},
        {kLayer64bpp, kLayer32bpp, "", "c", true},
        {kLayer8bpp, kLayer8bpp, "", "m", false},
    };
    for (const MergeCase& c : cases) {
        auto doc = MakeTree({{c.lower, -1, c.lowerFlags}, {c.upper, -1, c.upperFlags}});
        EXPECT_EQ(doc->CanMergeDown(), c.can)
            << c.lower << " " << c.upper << " " << c.lowerFlags << c.upperFlags;
    }
}

TEST(LayerAvailability, MergeDownNeedsEqualModesBelowHighDepth) {
    auto doc = MakeTree({{kLayer8bpp, -1, ""}, {kLayer8bpp, -1, ""}});
    ASSERT_TRUE(doc->GetLayer(1)->SetBlendMode(3));
    EXPECT_FALSE(doc->CanMergeDown());
    doc->GetLayer(0)->SetKind(kLayer32bpp);
    EXPECT_TRUE(doc->CanMergeDown());
}

TEST(LayerAvailability, MergeDownBottomLayerAndOtherFolder) {
    auto bottom = MakeTree({{kLayer32bpp, -1, "a"}, {kLayer32bpp, -1, ""}});
    EXPECT_FALSE(bottom->CanMergeDown());
    // The lowest layer of a folder over a top-level layer: not the same parent.
    auto doc = MakeTree({{kLayer32bpp, -1, ""}, {kLayer32bpp, 2, "a"}, {kLayerFolder, -1, ""}});
    EXPECT_FALSE(doc->CanMergeDown());
    // Directly above a folder.
    auto above = MakeTree({{kLayer32bpp, 1, ""}, {kLayerFolder, -1, ""}, {kLayer32bpp, -1, ""}});
    EXPECT_FALSE(above->CanMergeDown());
    CMangaEngine empty;
    EXPECT_FALSE(empty.CanMergeDown());
}

// --- Removal, masks, clipping ------------------------------------------------------------------

TEST(LayerAvailability, RemovalLeavesALayer) {
    auto one = MakeFlat(1);
    EXPECT_FALSE(one->CanRemoveLayer());
    auto two = MakeFlat(2);
    EXPECT_TRUE(two->CanRemoveLayer());
    two->layers.SetSelected(0, true);
    EXPECT_FALSE(two->CanRemoveLayer());  // every layer selected
    // A folder holding everything else.
    auto folder = MakeTree({{kLayer32bpp, 2, ""}, {kLayer32bpp, 2, ""}, {kLayerFolder, -1, ""}});
    EXPECT_FALSE(folder->CanRemoveLayer());
    // Its mask as the target: only the mask goes.
    ASSERT_NE(folder->GetLayer(2)->AddMask(), nullptr);
    folder->GetLayer(2)->SetEditTarget(1);
    EXPECT_TRUE(folder->CanRemoveLayer());
    // With one layer beside the folder's block the folder may go.
    auto beside = MakeTree({{kLayer32bpp, 2, ""},
                            {kLayer32bpp, 2, ""},
                            {kLayerFolder, -1, "a"},
                            {kLayer32bpp, -1, ""}});
    EXPECT_TRUE(beside->CanRemoveLayer());
    auto locked = MakeTree({{kLayer32bpp, 1, "a"}, {kLayerFolder, -1, "l"}, {kLayer8bpp, -1, ""}});
    EXPECT_FALSE(locked->CanRemoveLayer());
}

TEST(LayerAvailability, MaskTests) {
    auto doc = MakeTree({{kLayerText, -1, ""}, {kLayer32bpp, -1, ""}});
    EXPECT_TRUE(doc->CanAddMask());
    EXPECT_FALSE(doc->ActiveHasMask());
    EXPECT_FALSE(doc->ActiveMaskEnabled());
    ASSERT_NE(doc->GetLayer(1)->AddMask(), nullptr);
    EXPECT_FALSE(doc->CanAddMask());
    EXPECT_TRUE(doc->ActiveHasMask());
    EXPECT_TRUE(doc->ActiveMaskEnabled());
    doc->GetLayer(1)->GetMask()->SetEnabled(false);
    EXPECT_FALSE(doc->ActiveMaskEnabled());
    doc->layers.SetCurrent(0);
    EXPECT_FALSE(doc->CanAddMask());  // text layers take no mask
}

TEST(LayerAvailability, ClippingAndTopLevelInsertion) {
    auto doc = MakeTree({{kLayer32bpp, -1, "a"}, {kLayer32bpp, -1, "c"}});
    EXPECT_TRUE(doc->CanSetClipping(2));             // layer 0 is not clipping
    EXPECT_FALSE(doc->CanAddTopLevelAboveActive());  // a clipping layer directly above
    doc->GetLayer(0)->SetClipping(1);
    EXPECT_TRUE(doc->CanSetClipping(0));  // clipping already
    doc->GetLayer(0)->SetClipping(0);
    doc->GetLayer(0)->SetMasking(1);
    EXPECT_FALSE(doc->CanSetClipping(2));
    doc->GetLayer(0)->SetMasking(0);
    doc->GetLayer(0)->SetClipping(0);
    EXPECT_FALSE(doc->CanSetClipping(0));  // no layer among none
    EXPECT_TRUE(doc->CanSetClipping(1));
    EXPECT_TRUE(doc->CanSetClipping(1 << 30));  // counts past the list are cut to it
    auto inFolder = MakeTree({{kLayer32bpp, 1, "a"}, {kLayerFolder, -1, ""}});
    EXPECT_FALSE(inFolder->CanAddTopLevelAboveActive());
}

// --- Editing and transforms --------------------------------------------------------------------

TEST(LayerAvailability, EditableInTheTree) {
    struct Case {
        int32_t kind;
        const char* own;
        const char* folder;
        bool editable;
    };
    const Case cases[] = {
        {kLayer32bpp, "", "", true},    {kLayer32bpp, "h", "", true},  // own flags not looked at
        {kLayer32bpp, "", "h", false},  {kLayer32bpp, "", "l", false},
        {kLayerVector, "h", "", false}, {kLayerVector, "", "l", false},
        {kLayerVector, "", "", true},   {kLayerFolder, "l", "", false},
    };
    for (const Case& c : cases) {
        auto doc = MakeTree({{c.kind, 1, c.own}, {kLayerFolder, -1, c.folder}});
        EXPECT_EQ(doc->IsLayerEditableInTree(0), c.editable) << c.kind << c.own << c.folder;
    }
}

TEST(LayerAvailability, ActiveEditableAndFilterable) {
    struct Case {
        int32_t kind;
        const char* flags;
        bool editable, editableWithFolder, filterable;
    };
    const Case cases[] = {
        {kLayer32bpp, "", true, true, true},    {kLayerPen, "", true, true, false},
        {kLayerFolder, "", false, true, false}, {kLayerVector, "", false, true, true},
        {kLayerText, "", false, false, false},  {kLayer32bpp, "h", false, false, false},
        {kLayer8bpp, "l", false, false, false},
    };
    for (const Case& c : cases) {
        auto doc = MakeTree({{c.kind, -1, c.flags}});
        EXPECT_EQ(doc->IsActiveEditable(false, false), c.editable) << c.kind << c.flags;
        EXPECT_EQ(doc->IsActiveEditable(true, false), c.editableWithFolder) << c.kind;
        EXPECT_EQ(doc->IsActiveFilterable(), c.filterable) << c.kind << c.flags;
    }
    CMangaEngine empty;
    EXPECT_FALSE(empty.IsActiveEditable(true, true));
    EXPECT_FALSE(empty.IsActiveFilterable());
}

TEST(LayerAvailability, TransformNeedsSomethingWhereItEdits) {
    auto doc = MakeTree({{kLayer32bpp, -1, ""}, {kLayerVector, -1, ""}, {kLayerText, -1, ""}});
    CMangaLayer* raster = doc->GetLayer(0);
    EXPECT_FALSE(doc->CanTransformLayer(raster));
    raster->GetImage32().SetPixel(2, 2, 0xFF000000u);
    EXPECT_TRUE(doc->CanTransformLayer(raster));
    // The mask as target: the mask needs content.
    ASSERT_NE(raster->AddMask(), nullptr);
    raster->SetEditTarget(1);
    EXPECT_FALSE(doc->CanTransformLayer(raster));
    raster->GetMask()->image.SetPixel(3, 3, 500);
    EXPECT_TRUE(doc->CanTransformLayer(raster));
    raster->SetVisible(0);
    EXPECT_FALSE(doc->CanTransformLayer(raster));
    EXPECT_FALSE(doc->CanTransformLayer(doc->GetLayer(1)));
    doc->GetLayer(1)->GetVectorList().AddObject(nullptr);
    EXPECT_TRUE(doc->CanTransformLayer(doc->GetLayer(1)));
    EXPECT_FALSE(doc->CanTransformLayer(doc->GetLayer(2)));
    EXPECT_FALSE(doc->CanTransformLayer(nullptr));
    CMangaLayer stray;
    EXPECT_FALSE(doc->CanTransformLayer(&stray));  // not in this document
    // Several selected: one that can is enough.
    doc->layers.SetSelected(1, true);
    doc->layers.SetSelected(2, true);
    EXPECT_TRUE(doc->CanTransformSelected());
    EXPECT_FALSE(doc->CanTransformSelection(true));  // more than one selected
    doc->layers.SelectOnly(2);
    doc->layers.SetCurrent(2);
    EXPECT_FALSE(doc->CanTransformSelected());
    EXPECT_TRUE(doc->CanTransformSelection(true));
    EXPECT_FALSE(doc->CanTransformSelection(false));  // no selection mask
    EXPECT_FALSE(doc->HasSelection());
}

TEST(LayerAvailability, MoveSingleAndSelectedContent) {
    auto doc = MakeTree({{kLayer32bpp, 1, "s"}, {kLayerFolder, -1, "sa"}});
    EXPECT_FALSE(doc->CanMoveSingle());  // two selected
    EXPECT_FALSE(doc->AnySelectedHasContent());
    doc->GetLayer(0)->GetImage32().SetPixel(0, 0, 0x80000000u);
    EXPECT_TRUE(doc->AnySelectedHasContent());
    EXPECT_TRUE(doc->HasMultipleSelected());
    doc->GetLayer(1)->SetLocked(1);
    EXPECT_FALSE(doc->AnySelectedHasContent());  // locked through its folder
    doc->layers.SetCurrent(0);
    doc->layers.SelectOnly(0);
    doc->GetLayer(1)->SetLocked(0);
    EXPECT_TRUE(doc->CanMoveSingle());
    EXPECT_FALSE(doc->HasMultipleSelected());
}

TEST(LayerAvailability, HidingEveryLayerButReferences) {
    // 0 in reference folder 1, 2 reference layer, 3 plain, 4 folder.
    auto doc = MakeTree({{kLayer32bpp, 1, ""},
                         {kLayerFolder, -1, "r"},
                         {kLayer8bpp, -1, "r"},
                         {kLayer32bpp, -1, ""},
                         {kLayerFolder, -1, ""}});
    doc->HideNonReferenceLayers();
    const int visible[] = {1, 1, 1, 0, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(doc->GetLayer(i)->GetVisible(), visible[i]) << i;
}

TEST(LayerAvailability, InsideParentBlockAndConsistency) {
    auto doc = MakeTree({{kLayer32bpp, 2, ""}, {kLayer32bpp, 2, ""}, {kLayerFolder, -1, ""}});
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(doc->IsInsideParentBlock(i)) << i;
    EXPECT_TRUE(doc->IsTreeConsistent());
    // Moving the folder's first content above the folder leaves it outside the block.
    doc->layers.Move(2, 0);
    doc->RebuildParentIndices();
    EXPECT_FALSE(doc->IsInsideParentBlock(2));
    EXPECT_FALSE(doc->IsTreeConsistent());
}

// --- Comic materials of the active layer --------------------------------------------------------

// A bitmap, a rectangular frame and a polygon frame, in that order, with each current in turn;
// then a single item and an empty list.
TEST(LayerAvailability, MaterialStepsAndKindsFollowTheCurrentItem) {
    auto doc = MakeFlat(2);
    CMangaLayerOverlay& m = doc->GetLayer(doc->layers.GetCurrent())->GetOverlay();
    CImage32 picture;
    ASSERT_TRUE(picture.Resize(4, 4));
    CMaterialItem placed;
    placed.SetPlacement(10, 10, 1, 1, 0);
    CMaterialItem rect;
    rect.SetFrameRect(0, 0, 40, 30, 2);
    CMaterialItem poly;
    poly.SetPolygon({{0, 0}, {40, 0}, {20, 30}}, 2);
    ASSERT_TRUE(m.AddBitmap(picture, placed, false));
    ASSERT_TRUE(m.AddFrame(rect, true, false));
    ASSERT_TRUE(m.AddFrame(poly, false, false));
    const struct {
        int current;
        bool prev, next, editable, isKind1;
    } cases[] = {
        {0, false, true, false, false},
        {1, true, true, true, true},
        {2, true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        m.items.SetCurrent(c.current);
        EXPECT_EQ(doc->CanSelectPrevMaterial(), c.prev);
        EXPECT_EQ(doc->CanSelectNextMaterial(), c.next);
        bool editable = !c.editable, isKind1 = !c.isKind1;
        doc->GetMaterialKindFlags(editable, isKind1);
        EXPECT_EQ(editable, c.editable);
        EXPECT_EQ(isKind1, c.isKind1);
    }
    // One item is both first and last; none gives nothing.
    m.Clear();
    ASSERT_TRUE(m.AddFrame(rect, true, false));
    EXPECT_FALSE(doc->CanSelectPrevMaterial());
    EXPECT_FALSE(doc->CanSelectNextMaterial());
    m.Clear();
    bool editable = true, isKind1 = true;
    doc->GetMaterialKindFlags(editable, isKind1);
    EXPECT_FALSE(editable || isKind1 || doc->CanSelectPrevMaterial() ||
                 doc->CanSelectNextMaterial());
}

}  // namespace availability_test
}  // namespace neet
