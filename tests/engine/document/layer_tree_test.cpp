// The layer tree queries over small table-built documents: ids and names, folder blocks, flags
// through folders, clipping groups, pass-through folders, panel rows, the placement of new
// layers, layer sets, and corrupt trees from files that must neither hang a query nor survive
// the repair.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/document/tree_fixture.h"

namespace neet {
namespace layer_tree_test {

using tree_fixture::MakeFlat;
using tree_fixture::MakeTree;
using tree_fixture::TTreeRow;

using Ids = std::vector<int32_t>;

// Rows: 0 in G, 1 in G, 2 G (in F), 3 in F, 4 F, 5 top-level layer, 6 empty folder E.
std::unique_ptr<CMangaEngine> NestedTree(const char* f = "", const char* g = "",
                                         const char* inner = "") {
    // The second field of a row is the row of its parent folder, or -1 for the top level, and the
    // third is its flag letters. A folder comes after its contents, so G at row 2 covers rows 0
    // and 1, and F at row 4 covers rows 0 to 3. The arguments f, g and inner put flags on rows 4,
    // 2 and 0, which form one chain from the outer folder down to a layer.
    return MakeTree({{kLayer32bpp, 2, inner},
                     {kLayer8bpp, 2, ""},
                     {kLayerFolder, 4, g},
                     {kLayer32bpp, 4, ""},
                     {kLayerFolder, -1, f},
                     {kLayer32bpp, -1, ""},
                     {kLayerFolder, -1, ""}});
}

// --- Ids and names -----------------------------------------------------------------------------

TEST(LayerTreeIds, LookupByIdAndIndex) {
    auto doc = NestedTree();
    // Ids are row + 1.
    EXPECT_EQ(doc->GetLayerById(3), doc->GetLayer(2));
    // With seven rows, id 7 is the last valid id and 8 the first that no layer holds. A failed
    // lookup gives nullptr or -1, depending on whether a layer or an index is asked for.
    EXPECT_EQ(doc->GetLayerIndexById(7), 6);
    EXPECT_EQ(doc->GetLayerById(-1), nullptr);
    EXPECT_EQ(doc->GetLayerById(8), nullptr);
    EXPECT_EQ(doc->GetLayerIndexById(0), -1);
    // The answer is a row, not an id: layer 0 lies in G at row 2, whose id is 3.
    EXPECT_EQ(doc->GetParentIndex(0), 2);
    EXPECT_EQ(doc->GetParentIndex(5), -1);
    EXPECT_EQ(doc->GetMaxLayerId(), 7);
    EXPECT_EQ(doc->GetMinLayerId(), 1);
    EXPECT_EQ(doc->GetNextLayerId(), 8);
    // Only F, the plain layer 5 and E count. The four layers inside F do not.
    EXPECT_EQ(doc->CountTopLevelLayers(), 3);
    // The list holds rows while the second argument is an id, so {0, 4} contains id 5 through row
    // 4. In the next check, 99 and -3 name no layer and must be passed over, and id 6 belongs to
    // row 5, which is not listed.
    EXPECT_TRUE(doc->ListContainsLayerId({0, 4}, 5));
    EXPECT_FALSE(doc->ListContainsLayerId({0, 4, 99, -3}, 6));
}

TEST(LayerTreeIds, EmptyDocumentIdsAndFirstId) {
    CMangaEngine doc;
    EXPECT_EQ(doc.GetMaxLayerId(), 0);
    // With no layers, the smallest id keeps the high value 9999999 while the largest is 0, so the
    // next id becomes 0 + 1 = 1.
    EXPECT_EQ(doc.GetMinLayerId(), 9999999);
    EXPECT_EQ(doc.GetNextLayerId(), 1);
    EXPECT_EQ(doc.GetLayer(0), nullptr);
    EXPECT_EQ(doc.CountTopLevelLayers(), 0);
}

TEST(LayerTreeIds, LargestIdDoesNotWrap) {
    auto doc = MakeFlat(2);
    // One more than INT32_MAX would overflow a signed 32-bit id, so the next id stays at the
    // maximum instead of wrapping to a negative number.
    doc->GetLayer(1)->SetId(INT32_MAX);
    EXPECT_EQ(doc->GetNextLayerId(), INT32_MAX);
}

TEST(LayerTreeIds, GeneratedNamesTakeTheSmallestFreeNumber) {
    // Each case names the layers of a flat document, then asks for a new name from base. A number
    // counts as taken only when a whole name equals base plus the plain decimal number, so
    // "Layer01", "Layer 1" and "Layer1x" leave 1 free, and with "Layer1" and "Layer3" present the
    // gap at 2 is filled first.
    struct Case {
        std::vector<std::wstring> names;
        std::wstring base;
        std::wstring expected;
    };
    const Case cases[] = {
        {{}, L"Layer", L"Layer1"},
        {{L"B1", L"B2"}, L"B", L"B3"},
        {{L"b1"}, L"B", L"B1"},  // letter case differs: not the same name
        {{L"Layer1", L"Layer3"}, L"Layer", L"Layer2"},
        {{L"Layer01", L"Layer 1", L"Layer1x"}, L"Layer", L"Layer1"},
        {{L"Folder1", L"Mask1"}, L"Folder", L"Folder2"},
        {{L"Stencil2", L"Stencil1", L"Stencil3"}, L"Stencil", L"Stencil4"},
    };
    for (const Case& c : cases) {
        auto doc = MakeFlat(static_cast<int>(c.names.size()));
        for (size_t i = 0; i < c.names.size(); ++i)
            doc->GetLayer(static_cast<int>(i))->SetName(c.names[i]);
        EXPECT_EQ(doc->GenerateLayerName(c.base), c.expected) << c.base;
    }
}

TEST(LayerTreeIds, GeneratedNameWhenEveryNumberUpToCountIsTaken) {
    auto doc = MakeFlat(40);
    // The names run downwards, row 0 holding "Layer40" and row 39 "Layer1", so the result cannot
    // depend on the list being in number order. Forty layers can block at most forty numbers,
    // which makes 41 the highest answer a list of this size can need.
    for (int i = 0; i < 40; ++i) doc->GetLayer(i)->SetName(L"Layer" + std::to_wstring(40 - i));
    EXPECT_EQ(doc->GenerateLayerName(L"Layer"), L"Layer41");
}

TEST(LayerTreeIds, VectorObjectOnlyInsideTheList) {
    auto doc = MakeTree({{kLayerVector, -1, ""}, {kLayer32bpp, -1, ""}});
    // Two additions make 0 and 1 the valid object indices, so 2 is the first one past the end.
    doc->GetLayer(0)->GetVectorList().AddObject(nullptr);
    doc->GetLayer(0)->GetVectorList().AddObject(nullptr);
    EXPECT_EQ(doc->GetVectorObject(0, 1), doc->GetLayer(0)->GetVectorList().GetItem(1));
    EXPECT_EQ(doc->GetVectorObject(0, 2), nullptr);
    EXPECT_EQ(doc->GetVectorObject(0, -1), nullptr);
    // Layer 1 is a raster layer with no vector objects, and row 5 below is outside the document.
    // Both give nullptr, like a bad object index.
    EXPECT_EQ(doc->GetVectorObject(1, 0), nullptr);
    EXPECT_EQ(doc->GetVectorObject(5, 0), nullptr);
}

// --- Folder structure --------------------------------------------------------------------------

TEST(LayerTreeFolders, BlocksRangesAndDepths) {
    auto doc = NestedTree();
    // A block runs from the lowest content row to the folder itself, so for F it is 0 to 4. The
    // fields first and last are compared only where block or range is true. Depth counts the
    // folders above a layer: layer 0 lies in G and F, which gives 2.
    struct Case {
        int index;
        bool block;
        int first, last;
        bool range;
        int depth;
    };
    const Case cases[] = {
        {0, false, 0, 0, false, 2}, {1, false, 0, 0, false, 2}, {2, true, 0, 2, true, 1},
        {3, false, 0, 0, false, 1}, {4, true, 0, 4, true, 0},   {5, false, 0, 0, false, 0},
        {6, true, 6, 6, false, 0},  // an empty folder: a block of itself, no content range
    };
    for (const Case& c : cases) {
        // The value -9 is no row, so a query that reports success without writing its output is
        // caught.
        int first = -9, last = -9;
        EXPECT_EQ(doc->GetFolderBlock(c.index, first, last), c.block) << c.index;
        if (c.block) {
            EXPECT_EQ(first, c.first) << c.index;
            EXPECT_EQ(last, c.last) << c.index;
        }
        first = -9;
        EXPECT_EQ(doc->GetFolderContentRange(c.index, first, last), c.range) << c.index;
        if (c.range) {
            EXPECT_EQ(first, c.first) << c.index;
            EXPECT_EQ(last, c.last) << c.index;
        }
        EXPECT_EQ(doc->GetFolderDepth(c.index), c.depth) << c.index;
    }
    // Contents are listed through all levels, in row order and without the folder itself: F yields
    // G at row 2 as well as G's own layers 0 and 1.
    EXPECT_EQ(doc->GetFolderContents(4), (Ids{0, 1, 2, 3}));
    EXPECT_EQ(doc->GetFolderContents(2), (Ids{0, 1}));
    EXPECT_EQ(doc->GetFolderContents(6), Ids{});
    EXPECT_EQ(doc->GetFolderContents(5), Ids{});
    // The climb goes from row 0 to G at 2 and on to F at 4, and stops at the layer that has no
    // parent.
    EXPECT_EQ(doc->GetTopLevelIndex(0), 4);
    EXPECT_EQ(doc->GetTopLevelIndex(5), 5);
    // These lookups take ids, not rows: id 1 is row 0 and id 2 is row 1, both inside F.
    EXPECT_EQ(doc->GetTopFolderById(1), doc->GetLayer(4));
    EXPECT_EQ(doc->GetTopFolderByIdCached(2), doc->GetLayer(4));
    EXPECT_EQ(doc->GetTopFolderById(6), nullptr);  // a top-level layer that is no folder
    EXPECT_EQ(doc->GetTopFolderById(7), doc->GetLayer(6));
    // It starts as true so that the check below proves the call writes false for a layer that does
    // not clip.
    bool clipMark = true;
    EXPECT_EQ(doc->GetPanelIndent(1, clipMark), 2);
    EXPECT_FALSE(clipMark);
}

TEST(LayerTreeFolders, DescendantsByFolderId) {
    // The first argument of IsDescendantOf is a row and the second a folder id. F is row 4 with id
    // 5, and G is row 2 with id 3.
    auto doc = NestedTree();
    EXPECT_TRUE(doc->IsDescendantOf(0, 5));  // F, two levels up
    EXPECT_TRUE(doc->IsDescendantOf(0, 3));  // G
    EXPECT_TRUE(doc->IsDescendantOf(3, 5));
    // Layer 3 lies in F beside G, so sharing an outer folder does not make it part of G.
    EXPECT_FALSE(doc->IsDescendantOf(3, 3));
    EXPECT_FALSE(doc->IsDescendantOf(4, 5));  // not inside itself
    // A top-level layer lies in no folder, whatever id is asked.
    for (int32_t id : {-1, 0, 1, 3, 5, 6, 7, 8}) EXPECT_FALSE(doc->IsDescendantOf(5, id)) << id;
    // Rows -1 and 7 are just outside the list on either side and are inside nothing.
    EXPECT_FALSE(doc->IsDescendantOf(-1, 5));
    EXPECT_FALSE(doc->IsDescendantOf(7, 5));
}

// --- Flags through the tree --------------------------------------------------------------------

TEST(LayerTreeFlags, FolderFlagsReachTheirContents) {
    // The fields f, g and inner flag the outer folder, the inner folder and the layer itself. One
    // hidden link in that chain is enough to make layer 0 invisible, while one locked, draft or
    // reference link is enough to turn that state on, at whatever level it sits.
    struct Case {
        const char* f;
        const char* g;
        const char* inner;
        bool visible, locked, draft, reference;
    };
    const Case cases[] = {
        {"", "", "", true, false, false, false},   {"h", "", "", false, false, false, false},
        {"", "h", "", false, false, false, false}, {"", "", "h", false, false, false, false},
        {"l", "", "", true, true, false, false},   {"", "d", "", true, false, true, false},
        {"", "", "r", true, false, false, true},   {"r", "", "", true, false, false, true},
    };
    for (const Case& c : cases) {
        auto doc = NestedTree(c.f, c.g, c.inner);
        // It starts as true so that the cached query must clear it on a sound tree.
        bool broken = true;
        EXPECT_EQ(doc->IsVisibleInTree(0), c.visible) << c.f << c.g << c.inner;
        EXPECT_EQ(doc->IsVisibleInTreeCached(0, broken), c.visible);
        EXPECT_FALSE(broken);
        EXPECT_EQ(doc->IsLockedInTree(0), c.locked);
        EXPECT_EQ(doc->IsDraftInTree(0), c.draft);
        EXPECT_EQ(doc->IsReferenceInTree(0), c.reference);
        // The top-level layer beside the folders never inherits.
        EXPECT_TRUE(doc->IsVisibleInTree(5));
        EXPECT_FALSE(doc->IsLockedInTree(5));
    }
}

TEST(LayerTreeFlags, SelectedFolderSelectsItsContents) {
    // Only G at row 2 carries the selection flag. The queries below differ in how far that flag
    // spreads.
    auto doc = NestedTree("", "s");
    EXPECT_TRUE(doc->IsSelectedInTree(0));
    EXPECT_TRUE(doc->IsAncestorSelected(1));
    EXPECT_FALSE(doc->IsAncestorSelected(2));  // its own flag is no ancestor's
    EXPECT_TRUE(doc->IsLayerSelected(2));
    // Selection flows down from a folder to its contents, not sideways to layer 3 or up to F.
    EXPECT_FALSE(doc->IsSelectedInTree(3));
    EXPECT_FALSE(doc->IsSelectedInTree(4));
    // The panel selection lists only rows with their own flag. GetSelectedLayers adds what lies
    // inside them, and GetSelectedRoots keeps the topmost selected rows, so a command acting on
    // roots does not handle layers 0 and 1 twice.
    EXPECT_EQ(doc->GetPanelSelection(), (Ids{2}));
    EXPECT_EQ(doc->GetSelectedLayers(), (Ids{0, 1, 2}));
    EXPECT_EQ(doc->GetSelectedLayersExpanded(), (Ids{0, 1, 2}));
    EXPECT_EQ(doc->GetSelectedRoots(), (Ids{2}));
    // The active layer first, then the other flagged ones.
    EXPECT_EQ(doc->SaveLayerSelection(), (Ids{6, 2}));
}

TEST(LayerTreeFlags, ClosedFoldersHideRowsOfThePanel) {
    // The flag x closes G. Its contents, rows 0 and 1, vanish from the panel, while G's own row
    // stays because only the folders above a layer decide whether it is shown.
    auto doc = NestedTree("", "x");
    EXPECT_FALSE(doc->AreAncestorsOpen(0));
    EXPECT_TRUE(doc->AreAncestorsOpen(2));
    EXPECT_TRUE(doc->AreAncestorsOpen(5));
    // A row outside the list counts as not shown.
    EXPECT_FALSE(doc->AreAncestorsOpen(-1));
    std::vector<CMangaLayer*> shown;
    Ids indices;
    doc->GetPanelLayers(shown, indices);
    EXPECT_EQ(indices, (Ids{2, 3, 4, 5, 6}));
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0], doc->GetLayer(2));
    // Rows count from the top.
    EXPECT_EQ(doc->GetPanelRow(6), 0);
    // The panel runs opposite to the layer list: the shown rows 6, 5, 4, 3, 2 take panel rows 0 to
    // 4, so G is fifth from the top.
    EXPECT_EQ(doc->GetPanelRow(2), 4);
    // A layer inside a closed folder has no panel row.
    EXPECT_EQ(doc->GetPanelRow(0), -1);
    // The number passed here is a position in the indices list, counted from its start and not
    // from the top of the panel: indices is {2, 3, 4, 5, 6}, so position 1 is layer 3. Positions
    // outside the list are clamped to an end rather than refused.
    EXPECT_EQ(doc->RowToLayerIndex(indices, 1), 3);
    EXPECT_EQ(doc->RowToLayerIndex(indices, 5), 7);  // past the list: the layer count
    EXPECT_EQ(doc->RowToLayerIndex(indices, -2), 0);
    // Opening the folders above layer 0 reopens G, so the layer gets its row back.
    doc->OpenAncestors(0);
    EXPECT_TRUE(doc->AreAncestorsOpen(0));
}

TEST(LayerTreeFlags, HiddenRasterInsideAFolder) {
    // The hidden layer 0 sits two levels below F, so asking F needs a search through nested
    // contents. Asking layer 0 tests the layer itself.
    auto doc = NestedTree("", "", "h");
    EXPECT_TRUE(doc->IsOrContainsHiddenRaster(4));
    EXPECT_TRUE(doc->IsOrContainsHiddenRaster(0));
    EXPECT_FALSE(doc->IsOrContainsHiddenRaster(3));
    // The empty folder has nothing hidden inside it.
    EXPECT_FALSE(doc->IsOrContainsHiddenRaster(6));
}

TEST(LayerTreeFlags, FolderContentFromItsRasterLayers) {
    auto doc = NestedTree();
    EXPECT_FALSE(doc->HasContent(doc->GetLayer(4)));
    // One pixel in the 8-bit layer 1 is enough to give content to that layer and to both folders
    // around it.
    doc->GetLayer(1)->GetImage8().SetPixel(3, 4, 200);
    EXPECT_TRUE(doc->HasContent(doc->GetLayer(1)));
    EXPECT_TRUE(doc->HasContent(doc->GetLayer(4)));
    EXPECT_TRUE(doc->HasContent(doc->GetLayer(2)));
    // The question is answered for the folder asked, not for the active one.
    EXPECT_FALSE(doc->HasContent(doc->GetLayer(6)));
    EXPECT_FALSE(doc->HasContent(nullptr));
    // With false, the bounds are the full 32 by 32 extent of the image. With true, they shrink to
    // the painted pixel at (3, 4).
    EXPECT_EQ(doc->GetFolderContentBounds(4, false), TRect(0, 0, 32, 32));
    EXPECT_EQ(doc->GetFolderContentBounds(4, true), TRect(3, 4, 1, 1));
    doc->GetLayer(1)->SetOffset(10, -2);
    // Bounds are in document coordinates, so the layer offset is added: 3 + 10 = 13 and 4 - 2 = 2.
    EXPECT_EQ(doc->GetFolderContentBounds(4, true), TRect(13, 2, 1, 1));
    // Layer 5 is no folder, so it has no folder contents to measure.
    EXPECT_TRUE(doc->GetFolderContentBounds(5, true).IsEmpty());
}

// --- Clipping groups ---------------------------------------------------------------------------

TEST(LayerTreeClipping, GroupOfThreeReportsItsBaseOnlyAtTheTop) {
    // 0 base, 1..3 clipping, 4 plain, 5 masking over 4.
    auto doc = MakeTree({{kLayer32bpp, -1, ""},
                         {kLayer32bpp, -1, "c"},
                         {kLayer32bpp, -1, "c"},
                         {kLayer32bpp, -1, "c"},
                         {kLayer32bpp, -1, ""},
                         {kLayer8bpp, -1, "m"}});
    // GetClipGroupBaseIfLast names the base only for the topmost member, here layers 3 and 5.
    // GetClipBase names it for each member, so layers 1 to 3 all give 0. A base itself gives -1 in
    // both tables.
    const int baseIfLast[] = {-1, -1, -1, 0, -1, 4};
    const int clipBase[] = {-1, 0, 0, 0, -1, 4};
    const bool groupBase[] = {true, false, false, false, true, false};
    const bool ends[] = {false, false, false, true, false, true};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(doc->GetClipGroupBaseIfLast(i), baseIfLast[i]) << i;
        EXPECT_EQ(doc->GetClipBase(i), clipBase[i]) << i;
        EXPECT_EQ(doc->IsClipGroupBase(i), groupBase[i]) << i;
        // Starting from the opposite of the expected value proves that the output is written for
        // both answers, and that it agrees with the return value.
        bool e = !ends[i];
        EXPECT_EQ(doc->EndsClipGroup(i, e), ends[i]) << i;
        EXPECT_EQ(e, ends[i]) << i;
    }
    EXPECT_EQ(doc->FindClipBaseIndex(2), 0);
    // For a layer that does not clip, FindClipBaseIndex returns the layer itself, where
    // GetClipBase gives -1. The two are not interchangeable.
    EXPECT_EQ(doc->FindClipBaseIndex(4), 4);
}

TEST(LayerTreeClipping, FolderBoundariesEndGroups) {
    // 0 base in F, 1 clipping in F (top of F), 2 F, 3 clipping at top level over F.
    auto doc = MakeTree({{kLayer32bpp, 2, ""},
                         {kLayer32bpp, 2, "c"},
                         {kLayerFolder, -1, ""},
                         {kLayer32bpp, -1, "c"}});
    bool ends = false;
    EXPECT_TRUE(doc->EndsClipGroup(1, ends));  // the layer above has another parent
    EXPECT_TRUE(doc->EndsClipGroup(3, ends));  // nothing above
    // Layer 1 is the last member inside F, so it reports base 0 although another clipping layer
    // follows in the list at the top level.
    EXPECT_EQ(doc->GetClipGroupBaseIfLast(1), 0);
    EXPECT_EQ(doc->GetClipBase(3), 2);  // the folder is the base of the top-level group
    // Groups form among layers with the same parent. Layer 3 therefore clips to the folder at row
    // 2, and the clipping layer 1 inside that folder belongs to the separate group of layer 0.
    EXPECT_TRUE(doc->IsClipGroupBase(2));
    EXPECT_TRUE(doc->IsClipGroupBase(0));
    // A hidden folder above the group: not processed, so not ending it.
    doc->GetLayer(2)->SetVisible(0);
    // The variable still holds true from the calls above, so the next check also proves that false
    // is written.
    EXPECT_FALSE(doc->EndsClipGroup(1, ends));
    EXPECT_FALSE(ends);
}

TEST(LayerTreeClipping, PassThroughFolderCanBeABaseButIsNoLaterMember) {
    // 0 base, 1 clipping, 2 empty pass-through folder with the clipping flag, 3 clipping.
    auto doc = MakeTree({{kLayer32bpp, -1, ""},
                         {kLayer32bpp, -1, "c"},
                         {kLayerFolder, -1, "ct"},
                         {kLayer32bpp, -1, "c"}});
    // The flagged pass-through folder is no member hiding the base from layer 1, but 3 is.
    EXPECT_EQ(doc->GetClipGroupBaseIfLast(1), -1);
    // The climb down from layer 3 passes the pass-through folder and layer 1 and reaches the base
    // at 0.
    EXPECT_EQ(doc->GetClipGroupBaseIfLast(3), 0);
    // Without its clipping flag, layer 3 leaves the group. Layer 1 becomes the last member,
    // because the flagged pass-through folder above it does not count as one.
    doc->GetLayer(3)->SetClipping(0);
    EXPECT_EQ(doc->GetClipGroupBaseIfLast(1), 0);
    // For the clip buffers the pass-through folder is a base of its own.
    EXPECT_EQ(doc->FindClipBaseIndex(2), 2);
    // GetClipBase still gives the layer below the group as the folder's base, so the two queries
    // disagree about this folder.
    EXPECT_EQ(doc->GetClipBase(2), 0);
}

TEST(LayerTreeClipping, ClipBuffersOfTheBaseBySlot) {
    // Both a clipping and a masking layer draw on the buffers of their base, layer 0. The results
    // are compared with that layer's own buffers, slot by slot.
    auto doc = MakeTree({{kLayer32bpp, -1, ""}, {kLayer32bpp, -1, "c"}, {kLayer32bpp, -1, "m"}});
    TRect* rect = nullptr;
    int base = -9;
    EXPECT_EQ(doc->GetClipBaseCache32(2, rect, base, 3), doc->GetLayer(0)->GetClipBuffer32(3));
    EXPECT_EQ(base, 0);
    EXPECT_EQ(rect, doc->GetLayer(0)->GetClipBufferRect(3));
    // Slot -1 falls back to slot 0, as the comparison on the next line shows.
    EXPECT_NE(doc->GetClipBaseCache64(1, rect, base, -1), nullptr);
    EXPECT_EQ(doc->GetClipBaseCache64(1, rect, base, -1), doc->GetLayer(0)->GetClipBuffer64(0));
    EXPECT_EQ(doc->GetClipBaseCache32(1, rect, base, 15), doc->GetLayer(0)->GetClipBuffer32(15));
    // Slot 15 is the last one. Slot 16 gives no buffer, not the one in slot 0.
    EXPECT_EQ(doc->GetClipBaseCache32(1, rect, base, 16), nullptr);
    // No base below a clipping layer at the bottom.
    doc->GetLayer(0)->SetClipping(1);
    EXPECT_EQ(doc->GetClipBaseCache32(1, rect, base, 0), nullptr);
    // Both outputs still held values from the earlier calls, so a failed search must reset them.
    // Otherwise a caller could go on using the buffer rectangle of a former base.
    EXPECT_EQ(base, -1);
    EXPECT_EQ(rect, nullptr);
    EXPECT_EQ(doc->GetClipBaseCache64(99, rect, base, 0), nullptr);
}

// --- Pass-through folders ----------------------------------------------------------------------

// 0 layer in T1, 1 T1 pass-through at half opacity in T2, 2 T2 pass-through in N, 3 N normal.
std::unique_ptr<CMangaEngine> ThroughTree(const char* t2Flags) {
    auto doc = MakeTree({{kLayer32bpp, 1, ""},
                         {kLayerFolder, 2, "t"},
                         {kLayerFolder, 3, t2Flags},
                         {kLayerFolder, -1, ""},
                         {kLayer32bpp, -1, ""}});
    // Two different opacities, neither of them full, let a result show which folders were
    // multiplied in.
    doc->GetLayer(1)->SetAlpha(128);
    doc->GetLayer(2)->SetAlpha(200);
    return doc;
}

TEST(LayerTreeThrough, DestinationOpacityAndVisibility) {
    // The walk starts at layer 0 and climbs through pass-through folders to the first normal one,
    // the destination. Each folder passed scales the opacity by its alpha over 255 and can clear
    // visible; skip names one folder to leave out. The destination's own alpha is not applied, so
    // with a normal T2 the opacity stays 128.
    struct Case {
        const char* t2;
        int skip;
        int start;
        int destination;
        bool visible;
        int opacity;
    };
    const Case cases[] = {
        {"t", -1, 255, 3, true, 128 * 200 / 255},
        {"th", -1, 255, 3, false, 100},
        {"th", 2, 255, 3, true, 128},  // the skipped folder changes nothing
        {"t", -1, 100, 3, true, 200 * (128 * 100 / 255) / 255},
        {"", -1, 255, 2, true, 128},  // a normal folder is the destination
    };
    // Division truncates at every step, nearest folder first. From 255 the steps give 128 and then
    // 128 * 200 / 255 = 100. From 100 they give 12800 / 255 = 50 and then 10000 / 255 = 39. A
    // hidden folder clears visible, but its alpha is still multiplied in.
    for (const Case& c : cases) {
        auto doc = ThroughTree(c.t2);
        bool visible = true;
        int opacity = c.start;
        EXPECT_EQ(doc->GetThroughDestination(0, visible, opacity, c.skip), c.destination) << c.t2;
        EXPECT_EQ(visible, c.visible) << c.t2 << c.skip;
        EXPECT_EQ(opacity, c.opacity) << c.t2 << c.skip;
    }
    auto doc = ThroughTree("t");
    bool visible = true;
    int opacity = 255;
    // Layer 4 has no folder above it, so there is no destination and the opacity passed in comes
    // back unchanged.
    EXPECT_EQ(doc->GetThroughDestination(4, visible, opacity, -1), -1);
    EXPECT_EQ(opacity, 255);
    // An opacity far outside 0..255 scales without overflowing.
    opacity = INT_MAX;
    visible = true;
    EXPECT_EQ(doc->GetThroughDestination(0, visible, opacity, -1), 3);
    // The product 128 * INT_MAX does not fit in 32 bits, so each step has to multiply in 64 bits.
    // The steps give 1077952575 and then 845453000, which fits an int again.
    EXPECT_EQ(opacity, static_cast<int>(int64_t(200) * (int64_t(128) * INT_MAX / 255) / 255));
    // Every pass-through ancestor to the top: no destination folder.
    doc->GetLayer(3)->SetBlendMode(0);
    EXPECT_EQ(doc->GetThroughDestination(0, visible, opacity, -1), -1);
}

TEST(LayerTreeThrough, AncestorListsNearestFirst) {
    auto doc = ThroughTree("t");
    // Passing false collects the whole run of pass-through folders, T1 and then T2. Passing true
    // stops after the nearest one.
    EXPECT_EQ(doc->GetThroughAncestors(0, false), (Ids{1, 2}));
    EXPECT_EQ(doc->GetThroughAncestors(0, true), (Ids{1}));
    EXPECT_EQ(doc->GetThroughAncestors(1, false), Ids{});  // folders have none
    EXPECT_EQ(doc->GetThroughAncestors(4, false), Ids{});
    EXPECT_EQ(doc->GetThroughAncestors(-3, false), Ids{});
    // The rebuild stores one list per layer, which GetThroughList then reads. With five layers,
    // index 5 is just past the end and reads as an empty list.
    doc->RebuildThroughLists(false);
    EXPECT_EQ(doc->GetThroughList(0), (Ids{1, 2}));
    EXPECT_EQ(doc->GetThroughList(4), Ids{});
    EXPECT_EQ(doc->GetThroughList(5), Ids{});
    // Hidden in the tree: no list.
    doc->GetLayer(3)->SetVisible(0);
    // The stored lists do not stand for the new visibility until they are rebuilt. Hiding the
    // outermost folder empties the list of a layer three levels below it.
    doc->RebuildThroughLists(true);
    EXPECT_EQ(doc->GetThroughList(0), Ids{});
    doc->GetLayer(3)->SetVisible(1);
    // The rebuild replaces the stored lists, and with true each keeps only the nearest folder.
    doc->RebuildThroughLists(true);
    EXPECT_EQ(doc->GetThroughList(0), (Ids{1}));
}

TEST(LayerTreeThrough, InvalidatingCachesSetsTheSlotFlagOfEveryLayer) {
    auto doc = ThroughTree("t");
    // The slots are independent: marking slot 5 and, through the fallback, slot 0 must leave slot
    // 6 untouched on all layers.
    doc->InvalidateLayerCaches(5);
    doc->InvalidateLayerCaches(99);  // outside 0..15: slot 0
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(doc->GetLayer(i)->GetFolderBufferPending(5), 1) << i;
        EXPECT_EQ(doc->GetLayer(i)->GetFolderBufferPending(0), 1) << i;
        EXPECT_EQ(doc->GetLayer(i)->GetFolderBufferPending(6), 0) << i;
    }
}

// --- Placement of a new layer ------------------------------------------------------------------

TEST(LayerTreePlacement, InsertParentTable) {
    // One row gives the active layer, the flags of folder F and the three input switches, then the
    // expected parent row, insert index and inFolder. The insert index is the position the new
    // layer takes: index 1 with parent F puts it directly below the folder row, which makes it F's
    // topmost content, while index 2 puts it above F at the top level.
    struct Case {
        int active;
        const char* folderFlags;
        bool emptyClosed, useActive, atActiveIn;
        int expectParent;  // row, -1 for top level
        int insertIndex;
        bool inFolder;
    };
    // Rows: 0 in F, 1 F, 2 top layer, 3 empty folder E.
    const Case cases[] = {
        {2, "", false, false, false, -1, 3, false},  // without use-active: above, at top level
        {2, "", false, true, false, -1, 3, false},
        {2, "", false, true, true, -1, 2, false},  // at active: below the active layer
        {1, "", false, true, false, 1, 1, true},   // open folder: its topmost content
        {1, "x", false, true, false, -1, 2, false},
        {0, "", false, true, false, 1, 1, true},  // inside a folder: that folder
        {0, "", false, true, true, 1, 0, true},
        {3, "", false, true, false, 3, 3, true},   // open empty folder: inside
        {3, "", true, true, false, -1, 4, false},  // counted as closed: above it
    };
    for (const Case& c : cases) {
        auto doc = MakeTree({{kLayer32bpp, 1, ""},
                             {kLayerFolder, -1, c.folderFlags},
                             {kLayer32bpp, -1, ""},
                             {kLayerFolder, -1, ""}});
        // The active layer is set through the list after building, so the same tree serves each
        // case.
        doc->layers.SetCurrent(c.active);
        bool inFolder = false;
        // The call takes this argument by reference and can change it, so each case passes its own
        // copy.
        bool atActive = c.atActiveIn;
        int insert = -9;
        CMangaLayer* parent =
            doc->GetInsertParent(inFolder, atActive, c.emptyClosed, c.useActive, insert);
        // A parent of -1 turns into nullptr through GetLayer, which is also what the query returns
        // for the top level.
        EXPECT_EQ(parent, doc->GetLayer(c.expectParent)) << c.active << c.emptyClosed;
        EXPECT_EQ(insert, c.insertIndex) << c.active << c.emptyClosed << c.atActiveIn;
        EXPECT_EQ(inFolder, c.inFolder) << c.active << c.emptyClosed;
    }
}

TEST(LayerTreePlacement, EmptyDocumentAndClipOfNewLayer) {
    CMangaEngine empty;
    bool inFolder = false, atActive = false;
    int insert = -9;
    EXPECT_EQ(empty.GetInsertParent(inFolder, atActive, false, true, insert), nullptr);
    // In an empty document the insert index depends on useActive: -1 when placement should follow
    // an active layer that does not exist, and 0 otherwise. A caller has to handle -1 before using
    // it as a position.
    EXPECT_EQ(insert, -1);
    EXPECT_TRUE(inFolder);
    EXPECT_TRUE(atActive);
    insert = -9;
    EXPECT_EQ(empty.GetInsertParent(inFolder, atActive, false, false, insert), nullptr);
    EXPECT_EQ(insert, 0);
    bool clip = true;
    EXPECT_FALSE(empty.ShouldNewLayerClip(clip));
    // The variable started as true, so an empty document must write false as well as return it.
    EXPECT_FALSE(clip);

    auto doc = MakeTree({{kLayer32bpp, -1, "a"}, {kLayer32bpp, -1, "c"}});
    // The active layer 0 has a clipping layer directly above it. A new layer placed between them
    // would split the group, so it has to clip as well.
    EXPECT_TRUE(doc->ShouldNewLayerClip(clip));
    // Once the active layer is a folder, the new layer is not asked to clip, although layer 1
    // above still carries its flag.
    doc->GetLayer(0)->SetKind(kLayerFolder);
    EXPECT_FALSE(doc->ShouldNewLayerClip(clip));
}

// --- Layer sets for commands -------------------------------------------------------------------

TEST(LayerTreeSets, FilterTargetsOfASelectedFolder) {
    // 0 raster in F, 1 hidden raster in F, 2 locked raster in F, 3 text in F, 4 F selected
    // and active, 5 raster not selected.
    auto doc = MakeTree({{kLayer8bpp, 4, ""},
                         {kLayer32bpp, 4, "h"},
                         {kLayer32bpp, 4, "l"},
                         {kLayerText, 4, ""},
                         {kLayerFolder, -1, "sa"},
                         {kLayer32bpp, -1, ""}});
    // Selecting F offers all its contents, but a filter may only change visible, unlocked raster
    // layers. That drops layers 1, 2 and 3, and the remaining 8-bit layer sets the depth to 8.
    EXPECT_EQ(doc->GetFilterTargets(), (Ids{0}));
    EXPECT_EQ(doc->GetFilterTargetDepth(), 8);
    EXPECT_EQ(doc->GetSelectedBitmapLayers(), (Ids{0}));
    EXPECT_EQ(doc->GetSelectedTextLayers(), (Ids{3}));
    // This query does not look at visibility or locks. Passing true narrows the result to raster
    // layers, which removes the text layer and the folder itself.
    EXPECT_EQ(doc->GetSelectedWithContents(false), (Ids{0, 1, 2, 3, 4}));
    EXPECT_EQ(doc->GetSelectedWithContents(true), (Ids{0, 1, 2}));
    // A folder whose mask is the edit target is filtered alone.
    ASSERT_NE(doc->GetLayer(4)->AddMask(), nullptr);
    // The mask has to exist before it can be the edit target, hence the ASSERT above, which stops
    // the test if none was added. From then on the contents of the folder are no longer targets.
    doc->GetLayer(4)->SetEditTarget(1);
    EXPECT_EQ(doc->GetFilterTargets(), (Ids{4}));
}

TEST(LayerTreeSets, FilterTargetDepthTable) {
    // The flags in flagsA go to both layers. The result is the deepest target, reported as 1, 8 or
    // 32: a 16-bit layer counts as 8 and a 64-bit one as 32. The order of the layers does not
    // matter, as 32-bit followed by 1-bit still gives 32. Without a usable raster target the depth
    // is 0.
    struct Case {
        int32_t a, b;
        const char* flagsA;
        int depth;
    };
    const Case cases[] = {
        {kLayer1bpp, kLayer1bpp, "s", 1},
        {kLayer1bpp, kLayer16bpp, "s", 8},
        {kLayer8bpp, kLayer64bpp, "s", 32},
        {kLayer32bpp, kLayer1bpp, "s", 32},
        {kLayerText, kLayerText, "s", 0},
        {kLayer32bpp, kLayer8bpp, "sh", 0},  // only hidden layers selected
    };
    for (const Case& c : cases) {
        auto doc = MakeTree({{c.a, -1, c.flagsA}, {c.b, -1, c.flagsA}});
        EXPECT_EQ(doc->GetFilterTargetDepth(), c.depth) << c.a << " " << c.b << c.flagsA;
    }
}

TEST(LayerTreeSets, LayersInRectSkipHiddenLockedFoldersAndClipping) {
    // 0 plain, 1 clipping, 2 inside the hidden folder 3, 4 locked, 5 selected.
    auto doc = MakeTree({{kLayer32bpp, -1, ""},
                         {kLayer32bpp, -1, "c"},
                         {kLayer32bpp, 3, ""},
                         {kLayerFolder, -1, "h"},
                         {kLayer32bpp, -1, "l"},
                         {kLayer32bpp, -1, "s"}});
    // Row 3 is left out because it is a folder. The other layers all get a pixel inside the query
    // rectangle, so only their flags can exclude them.
    for (int i : {0, 1, 2, 4, 5}) doc->GetLayer(i)->GetImage32().SetPixel(5, 5, 0xFF000000u);
    EXPECT_EQ(doc->GetLayersInRect(TRect(0, 0, 8, 8), false, false), (Ids{0, 1, 5}));
    // The last argument leaves out clipping layers, which drops layer 1. The second argument, set
    // in the next check, keeps only selected layers.
    EXPECT_EQ(doc->GetLayersInRect(TRect(0, 0, 8, 8), false, true), (Ids{0, 5}));
    EXPECT_EQ(doc->GetLayersInRect(TRect(0, 0, 8, 8), true, false), (Ids{5}));
    // The layer offset moves the bounds: the image at 0..31 shifted by 200 misses the rect.
    doc->GetLayer(0)->SetOffset(200, 0);
    EXPECT_EQ(doc->GetLayersInRect(TRect(0, 0, 8, 8), false, false), (Ids{1, 5}));
    // The image spans 32 columns, so after the shift its last column is 200 + 31 = 231, and 232 is
    // the first one outside. The painted pixel is now at x = 205, so the test is against the image
    // extent and not the painted area.
    EXPECT_EQ(doc->GetLayersInRect(TRect(231, 0, 1, 1), false, false), (Ids{0}));
    EXPECT_EQ(doc->GetLayersInRect(TRect(232, 0, 1, 1), false, false), Ids{});
}

TEST(LayerTreeSets, DocumentWideTests) {
    auto doc = MakeTree({{kLayer8bpp, -1, ""}, {kLayer64bpp, -1, ""}, {kLayerFolder, -1, ""}});
    EXPECT_FALSE(doc->HasTextLayer());
    EXPECT_FALSE(doc->AnyLayerDirty());
    EXPECT_FALSE(doc->HasMisplacedRasterLayers());
    // Layers without any painted pixel count as 0 bytes, whatever their size.
    EXPECT_EQ(doc->GetLargestLayerBytes(), 0u);
    doc->GetLayer(0)->GetImage8().SetPixel(1, 1, 9);
    EXPECT_EQ(doc->GetLargestLayerBytes(), 16384u);
    doc->GetLayer(1)->GetImage64().SetPixel(1, 1, 0x0004000300020001ull);
    // The figure is the largest single layer, not a sum. At 8 bytes per pixel against 1, the
    // 64-bit layer needs 8 * 16384 = 131072 bytes for its one pixel.
    EXPECT_EQ(doc->GetLargestLayerBytes(), 131072u);
    // A raster layer counts as misplaced as soon as its offset is not zero, here by a single row.
    doc->GetLayer(0)->SetOffset(0, 1);
    EXPECT_TRUE(doc->HasMisplacedRasterLayers());
    doc->GetLayer(2)->SetKind(kLayerText);
    EXPECT_TRUE(doc->HasTextLayer());
}

TEST(LayerTreeSets, EditBoundsOfSelectedLayersGrowByOne) {
    auto doc = MakeTree({{kLayer32bpp, -1, "s"}, {kLayer32bpp, -1, ""}});
    // With nothing painted the result stays empty. Growing an empty rectangle by one on each side
    // would otherwise invent an area to edit.
    EXPECT_TRUE(doc->GetEditBounds(true).IsEmpty());
    doc->GetLayer(0)->GetImage32().SetPixel(10, 20, 0xFF000000u);
    doc->GetLayer(1)->GetImage32().SetPixel(30, 30, 0xFF000000u);  // not selected
    // The pixel at (10, 20) grows by one on each side, to x = 9 and y = 19 with a size of 3. The
    // pixel of the unselected layer 1 would have stretched the bounds to x = 31.
    EXPECT_EQ(doc->GetEditBounds(true), TRect(9, 19, 3, 3));
    // With false, the full 32 by 32 extent grows instead, from -1 to a size of 34.
    EXPECT_EQ(doc->GetEditBounds(false), TRect(-1, -1, 34, 34));
}

// --- Bad indices -------------------------------------------------------------------------------

TEST(LayerTreeBadInput, IndicesOutsideTheListGiveNone) {
    auto doc = NestedTree();
    // The values cover one below the list, the first past its end, one far outside, and both int
    // limits, where index arithmetic such as adding or subtracting one would overflow.
    for (int bad : {-1, 7, 1024, INT_MIN, INT_MAX}) {
        bool broken = false;
        int first = 0, last = 0;
        bool visible = true;
        int opacity = 255;
        EXPECT_EQ(doc->GetLayer(bad), nullptr);
        EXPECT_EQ(doc->GetParentIndex(bad), -1);
        EXPECT_EQ(doc->GetTopLevelIndex(bad), -1);
        EXPECT_FALSE(doc->GetFolderBlock(bad, first, last));
        EXPECT_FALSE(doc->GetFolderContentRange(bad, first, last));
        // A bad index has depth 0, the same as a real top-level layer, so depth alone cannot tell
        // a caller whether the layer exists.
        EXPECT_EQ(doc->GetFolderDepth(bad), 0);
        EXPECT_FALSE(doc->IsVisibleInTree(bad));
        EXPECT_FALSE(doc->IsVisibleInTreeCached(bad, broken));
        // An index outside the list is reported as a broken tree, not merely as an invisible
        // layer.
        EXPECT_TRUE(broken);
        EXPECT_FALSE(doc->IsLockedInTree(bad));
        EXPECT_FALSE(doc->IsSelectedInTree(bad));
        EXPECT_FALSE(doc->IsLayerSelected(bad));
        EXPECT_FALSE(doc->IsClipGroupBase(bad));
        EXPECT_EQ(doc->GetClipBase(bad), -1);
        EXPECT_EQ(doc->GetClipGroupBaseIfLast(bad), -1);
        EXPECT_EQ(doc->GetThroughDestination(bad, visible, opacity, -1), -1);
        EXPECT_EQ(doc->GetPanelRow(bad), -1);
        EXPECT_FALSE(doc->IsOrContainsHiddenRaster(bad));
        EXPECT_FALSE(doc->IsInsideParentBlock(bad));
        // There is no result to check here; the call only has to return.
        doc->OpenAncestors(bad);
    }
}

// --- Corrupt trees from files ------------------------------------------------------------------

// Every query over every index of a document; it must come back, whatever the tree holds.
void AskEverything(CMangaEngine& doc) {
    // The results are dropped on purpose, because a damaged tree has no right answers. What counts
    // is that each climb ends, and a query caught in a loop shows up as a test that does not
    // finish. The move check below uses rows 0 and n - 1, so the document needs at least one
    // layer.
    const int n = doc.layers.GetCount();
    for (int i = 0; i < n; ++i) {
        bool broken = false, ends = false, clip = false, visible = true;
        int first = 0, last = 0, opacity = 255, base = 0;
        TRect* rect = nullptr;
        const int32_t id = doc.GetLayer(i)->GetId();
        doc.IsVisibleInTree(i);
        doc.IsVisibleInTreeCached(i, broken);
        doc.IsLockedInTree(i);
        doc.IsReferenceInTree(i);
        doc.IsDraftInTree(i);
        doc.IsSelectedInTree(i);
        doc.IsLayerSelected(i);
        doc.AreAncestorsOpen(i);
        doc.GetFolderDepth(i);
        doc.GetPanelIndent(i, clip);
        doc.GetTopLevelIndex(i);
        doc.GetTopFolderById(id);
        doc.GetTopFolderByIdCached(id);
        doc.GetFolderBlock(i, first, last);
        doc.GetFolderContentRange(i, first, last);
        doc.GetFolderContents(i);
        doc.IsOrContainsHiddenRaster(i);
        doc.GetThroughDestination(i, visible, opacity, -1);
        doc.GetThroughAncestors(i, false);
        doc.EndsClipGroup(i, ends);
        doc.GetClipGroupBaseIfLast(i);
        doc.GetClipBaseCache32(i, rect, base, 0);
        doc.IsLayerEditableInTree(i);
        doc.IsInsideParentBlock(i);
        doc.GetPanelRow(i);
        // Each layer is asked about each id in the document, its own included, so a climb also
        // meets ids that are repeated or part of a loop.
        for (int j = 0; j < n; ++j) doc.IsDescendantOf(i, doc.GetLayer(j)->GetId());
    }
    doc.GetSelectedLayers();
    doc.GetSelectedLayersExpanded();
    doc.GetSelectedRoots();
    doc.GetFilterTargets();
    doc.GetLayersInRect(TRect(0, 0, 8, 8), true, true);
    doc.RebuildThroughLists(false);
    doc.IsTreeConsistent();
    doc.CanRemoveLayer();
    doc.CanMoveLayer(0, n - 1, -1);
    doc.OpenAncestors(0);
}

// Rows: 0 in folder 1, 1 folder, 2 in folder 3, 3 folder, 4 plain top-level layer.
std::unique_ptr<CMangaEngine> TwoFolders() {
    // Ids are row + 1, so layer 0 names parent id 2 and layer 2 names parent id 4. Folder 1 is
    // selected, which gives the selection queries contents to gather when the links are damaged.
    return MakeTree({{kLayer32bpp, 1, ""},
                     {kLayerFolder, -1, "s"},
                     {kLayer32bpp, 3, ""},
                     {kLayerFolder, -1, ""},
                     {kLayer32bpp, -1, ""}});
}

TEST(LayerTreeCorrupt, ParentIdNamingNothing) {
    auto doc = TwoFolders();
    doc->GetLayer(0)->SetParentId(77);
    // The rebuild derives the cached parent indices from the parent ids, so it follows the change
    // of an id.
    doc->RebuildParentIndices();
    AskEverything(*doc);
    // A layer whose parent is missing is treated as invisible, not as a top-level layer. Its depth
    // is 0, yet it has no top-level index, because the climb never arrives at a layer without a
    // parent.
    EXPECT_FALSE(doc->IsVisibleInTree(0));
    EXPECT_EQ(doc->GetFolderDepth(0), 0);
    EXPECT_EQ(doc->GetTopLevelIndex(0), -1);
    doc->GetLayer(3)->SetLocked(1);
    // Layer 2 used to lie in folder 3, which has just been locked. Pointing it at the missing id
    // 77 must cut it off from that lock.
    doc->GetLayer(2)->SetParentId(77);
    doc->GetLayer(3)->SetParentId(-1);
    EXPECT_FALSE(doc->IsLockedInTree(2));  // the climb ends at the missing id
    EXPECT_FALSE(doc->IsTreeConsistent());
    doc->RepairTree();
    // The repair turns a parent id that nothing holds into -1, so both layers move to the top
    // level and become visible again.
    EXPECT_EQ(doc->GetLayer(0)->GetParentId(), -1);
    EXPECT_EQ(doc->GetLayer(2)->GetParentId(), -1);
    EXPECT_TRUE(doc->IsTreeConsistent());
    EXPECT_TRUE(doc->IsVisibleInTree(0));
}

TEST(LayerTreeCorrupt, FolderThatIsItsOwnParent) {
    auto doc = TwoFolders();
    doc->GetLayer(1)->SetParentId(doc->GetLayer(1)->GetId());
    doc->RebuildParentIndices();
    // The rebuild copies the bad link faithfully: it resolves ids and does not judge them.
    // Breaking the loop is the job of RepairTree.
    EXPECT_EQ(doc->GetLayer(1)->GetParentIndex(), 1);
    AskEverything(*doc);
    bool broken = false;
    EXPECT_FALSE(doc->IsVisibleInTreeCached(1, broken));
    EXPECT_TRUE(broken);
    // Layer 0 is not in the loop itself, but its climb leads into folder 1 and can never reach the
    // top, so it is broken too.
    EXPECT_FALSE(doc->IsVisibleInTreeCached(0, broken));
    EXPECT_TRUE(broken);
    EXPECT_FALSE(doc->IsVisibleInTree(0));
    EXPECT_FALSE(doc->IsInsideParentBlock(1));
    EXPECT_FALSE(doc->IsTreeConsistent());
    // The repair must not keep the loop: the folder's own block covers its index, which is
    // no reason to stay inside itself.
    doc->RepairTree();
    EXPECT_EQ(doc->GetLayer(1)->GetParentId(), -1);
    EXPECT_EQ(doc->GetLayer(1)->GetParentIndex(), -1);
    EXPECT_EQ(doc->GetLayer(0)->GetParentId(), 2);  // its content stays inside
    EXPECT_TRUE(doc->IsTreeConsistent());
    // After the repair the cached climb works again, and it must clear the flag left over from the
    // checks above.
    EXPECT_TRUE(doc->IsVisibleInTreeCached(0, broken));
    EXPECT_FALSE(broken);
    AskEverything(*doc);
}

TEST(LayerTreeCorrupt, TwoFoldersNamingEachOther) {
    auto doc = TwoFolders();
    // Folder 1 lies in folder 3 and folder 3 in folder 1, so a climb from either one, or from
    // their contents, goes round without an end.
    doc->GetLayer(1)->SetParentId(doc->GetLayer(3)->GetId());
    doc->GetLayer(3)->SetParentId(doc->GetLayer(1)->GetId());
    doc->RebuildParentIndices();
    AskEverything(*doc);
    EXPECT_FALSE(doc->IsVisibleInTree(0));
    bool broken = false;
    EXPECT_FALSE(doc->IsVisibleInTreeCached(0, broken));
    EXPECT_TRUE(broken);
    // Inside a loop no depth is correct, so only a limit is checked: the climb may not count more
    // folders than there are layers.
    EXPECT_LE(doc->GetFolderDepth(0), doc->layers.GetCount());
    doc->RepairTree();
    // Folder 3 lies above folder 1 and keeps it; folder 3's link down to 1 is broken.
    EXPECT_EQ(doc->GetLayer(3)->GetParentId(), -1);
    EXPECT_TRUE(doc->IsTreeConsistent());
    AskEverything(*doc);
}

TEST(LayerTreeCorrupt, LongerCycleWithEveryLayerInIt) {
    auto doc = MakeFlat(6);
    for (int i = 0; i < 6; ++i) {
        doc->GetLayer(i)->SetKind(kLayerFolder);
        // Row i names the id of the row above it, and the last row wraps round: row 0 gets id 2,
        // row 4 gets id 6, and row 5 gets id 1, which closes the circle.
        doc->GetLayer(i)->SetParentId(((i + 1) % 6) + 1);
    }
    doc->RebuildParentIndices();
    AskEverything(*doc);
    doc->RepairTree();
    EXPECT_TRUE(doc->IsTreeConsistent());
    // A folder has to lie above its contents in the list. Only the link from row 5 down to row 0
    // breaks that rule, so it alone is cut and the other five stay, leaving layer 0 inside five
    // nested folders.
    EXPECT_EQ(doc->GetLayer(5)->GetParentId(), -1);
    EXPECT_EQ(doc->GetFolderDepth(0), 5);
}

TEST(LayerTreeCorrupt, CachedParentIndexOutOfRange) {
    auto doc = TwoFolders();
    // The value 5 is the first index past the five layers. -1 is not among them because it is the
    // regular value for no parent.
    for (int bad : {5, 1024, -7, INT_MAX}) {
        // Only the cached index is damaged while the parent id still names folder 1. The queries
        // that use the cache must notice a bad index before they read through it.
        doc->GetLayer(0)->SetParentIndex(bad);
        AskEverything(*doc);
        bool broken = false;
        EXPECT_FALSE(doc->IsVisibleInTreeCached(0, broken)) << bad;
        EXPECT_TRUE(broken) << bad;
        EXPECT_TRUE(doc->IsDescendantOf(0, 2)) << bad;  // its own parent id still answers
        EXPECT_FALSE(doc->IsDescendantOf(0, 99)) << bad;
    }
    doc->RebuildParentIndices();
    // The parent id was intact, so a rebuild is enough to restore the cached index and no repair
    // is needed.
    EXPECT_EQ(doc->GetLayer(0)->GetParentIndex(), 1);
}

TEST(LayerTreeCorrupt, LayerOutsideItsFolderBlockAndNonFolderParent) {
    // 0 claims folder 2 but layer 1 of the top level separates it from the folder.
    auto doc = MakeTree({{kLayer32bpp, 2, ""},
                         {kLayer32bpp, -1, ""},
                         {kLayerFolder, -1, ""},
                         {kLayer32bpp, 4, ""},
                         {kLayer32bpp, -1, ""}});
    // A folder's contents must form one unbroken run directly below it. Layer 1 interrupts the
    // run, so the block of folder 2 does not reach down to layer 0.
    EXPECT_FALSE(doc->IsInsideParentBlock(0));
    EXPECT_FALSE(doc->IsInsideParentBlock(3));  // its parent is no folder
    EXPECT_FALSE(doc->IsTreeConsistent());
    doc->RepairTree();
    EXPECT_EQ(doc->GetLayer(0)->GetParentId(), -1);
    EXPECT_EQ(doc->GetLayer(3)->GetParentId(), -1);
    EXPECT_TRUE(doc->IsTreeConsistent());
    // The repair changes links only; layers that lose their folder stay in the document.
    EXPECT_EQ(doc->layers.GetCount(), 5);
}

TEST(LayerTreeCorrupt, DuplicateIdsGetFreshOnes) {
    auto doc = TwoFolders();
    doc->GetLayer(3)->SetId(2);  // folder 3 takes folder 1's id
    doc->RebuildParentIndices();
    AskEverything(*doc);
    doc->FixDuplicateIds();
    // The first holder in list order keeps the id. The later one gets the largest id plus one,
    // here 5 + 1 = 6, because layer 4 holds id 5.
    EXPECT_EQ(doc->GetLayer(1)->GetId(), 2);
    EXPECT_EQ(doc->GetLayer(3)->GetId(), 6);
    // Layer 0 named id 2 while two folders held it, and it ends up at the top level instead of in
    // either of them.
    EXPECT_EQ(doc->GetLayer(0)->GetParentId(), -1);
    for (int i = 0; i < 5; ++i)
        for (int j = i + 1; j < 5; ++j)
            EXPECT_NE(doc->GetLayer(i)->GetId(), doc->GetLayer(j)->GetId()) << i << j;
    // Layer 2 named the old id 4, which no layer holds now; the repair settles it.
    doc->RepairTree();
    EXPECT_TRUE(doc->IsTreeConsistent());
}

TEST(LayerTreeCorrupt, DuplicateOfTheLargestPossibleId) {
    auto doc = MakeFlat(3);
    doc->GetLayer(0)->SetId(INT32_MAX);
    doc->GetLayer(2)->SetId(INT32_MAX);
    doc->FixDuplicateIds();
    EXPECT_EQ(doc->GetLayer(0)->GetId(), INT32_MAX);
    // No id above INT32_MAX exists, and GetNextLayerId would hand back the very value that is
    // already taken. The second holder gets 0 instead, and the first keeps its id.
    EXPECT_EQ(doc->GetLayer(2)->GetId(), 0);
}

TEST(LayerTreeCorrupt, RandomParentLinksEndAndRepairToAConsistentTree) {
    // Parent ids anywhere (themselves, below, above, nothing, repeated ids), cached indices
    // stale or out of range: every query comes back and one repair leaves a consistent tree
    // that a second repair does not change.
    std::mt19937 random(1234);
    // The fixed seed together with plain remainders gives the same documents on each run, so a
    // round number in a failure message can be reproduced.
    for (int round = 0; round < 40; ++round) {
        const int n = 2 + static_cast<int>(random() % 14);
        auto doc = MakeFlat(n);
        for (int i = 0; i < n; ++i) {
            CMangaLayer* l = doc->GetLayer(i);
            if (random() % 2) l->SetKind(kLayerFolder);
            // About one layer in eight takes an id from 1 to n, which another layer may already
            // hold.
            if (random() % 8 == 0) l->SetId(1 + static_cast<int32_t>(random() % n));
            const int pick = static_cast<int>(random() % (n + 3));
            // The picks run from 0 to n + 2. Those below n name an id from 1 to n, n itself means
            // the top level, and the last two name nothing: with n = 5, picks 6 and 7 give 1006
            // and 1007.
            l->SetParentId(pick < n ? pick + 1 : pick == n ? -1 : 1000 + pick);
            // The range reaches past both ends of the list: for n = 6 it is -3 to 8, while 0 to 5
            // are valid. No rebuild follows, so the queries meet these stale values as they are.
            if (random() % 4 == 0) l->SetParentIndex(static_cast<int>(random() % (2 * n)) - n / 2);
        }
        AskEverything(*doc);
        doc->RepairTree();
        EXPECT_TRUE(doc->IsTreeConsistent()) << round;
        // The links after the first repair are kept so that the second one can be shown to change
        // nothing.
        std::vector<int32_t> parents;
        for (int i = 0; i < n; ++i) parents.push_back(doc->GetLayer(i)->GetParentId());
        AskEverything(*doc);
        doc->RepairTree();
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(doc->GetLayer(i)->GetParentId(), parents[static_cast<size_t>(i)]) << round;
        for (int i = 0; i < n; ++i) {
            bool broken = true;
            // The test does not rebuild the cached indices itself, so a cleared flag proves that
            // RepairTree leaves them in step with the parent ids.
            doc->IsVisibleInTreeCached(i, broken);
            EXPECT_FALSE(broken) << round << " " << i;
            // A layer can lie in at most all the others, so in a sound tree the depth stays below
            // n.
            EXPECT_LT(doc->GetFolderDepth(i), n);
        }
    }
}

TEST(LayerTreeCorrupt, RepairKeepsASoundTreeAsItIs) {
    auto doc = NestedTree();
    // The parent ids are compared with a copy taken beforehand, since a consistent result alone
    // would not show that a sound nested tree was left as it was.
    std::vector<int32_t> before;
    for (int i = 0; i < 7; ++i) before.push_back(doc->GetLayer(i)->GetParentId());
    EXPECT_TRUE(doc->IsTreeConsistent());
    doc->RepairTree();
    doc->FixDuplicateIds();
    for (int i = 0; i < 7; ++i) EXPECT_EQ(doc->GetLayer(i)->GetParentId(), before[i]) << i;
}

}  // namespace layer_tree_test
}  // namespace neet
