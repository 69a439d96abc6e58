// Adding layers of every kind (placement in the tree, ids, default names, the full list), the
// background layer, layers from images, copies and pasted ids, shapes, masks, selection slots,
// the panel selection after a paste and dissolving folders.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anime/anime.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "engine/render/drawer.h"
#include "engine/selection/selection.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/document/tree_fixture.h"
#include "tests/engine/document/tree_integrity.h"

namespace neet {
namespace add_layer_test {

using tree_fixture::MakeFlat;
using tree_fixture::MakeTree;
using tree_fixture::TTreeRow;

// Gives a document with a sized canvas and no layers. The size is checked with EXPECT because
// gtest's ASSERT macros return void and cannot stand in a function that returns a value.
std::unique_ptr<CMangaEngine> MakeEmpty(int w = 64, int h = 64) {
    auto doc = std::make_unique<CMangaEngine>();
    EXPECT_TRUE(doc->SetCanvasSize(w, h));
    return doc;
}

using tree_integrity::LayerIds;
using tree_integrity::LayerParents;

using TAdder = std::function<CMangaLayer*(CMangaEngine&, int*, bool, bool)>;

// One way of adding a layer together with what it must give in an empty document. The adder takes
// the index to fill in (may be null), then the relative and below switches, so that one loop can
// drive every kind alike.
struct TAdderCase {
    const char* label;
    TAdder add;
    int32_t kind;
    // The default name when no other layer is there. An adjustment layer is expected to have an
    // empty one.
    const wchar_t* name;
};

// The table the loops below share, so a kind added here is also tested at the layer limit and on
// the random tree. Add8bppLayer has three rows because its first argument chooses between a plain,
// a mask and a stencil layer, each with its own default name.
std::vector<TAdderCase> AllAdders() {
    return {
        {"32", [](CMangaEngine& d, int* i, bool r, bool b) { return d.AddLayer(i, r, b); },
         kLayer32bpp, L"Layer1"},
        {"64", [](CMangaEngine& d, int* i, bool r, bool b) { return d.Add64bppLayer(i, r, b); },
         kLayer64bpp, L"Layer1"},
        {"16", [](CMangaEngine& d, int* i, bool r, bool b) { return d.Add16bppLayer(0, i, r, b); },
         kLayer16bpp, L"Layer1"},
        {"8", [](CMangaEngine& d, int* i, bool r, bool b) { return d.Add8bppLayer(0, i, r, b); },
         kLayer8bpp, L"Layer1"},
        {"8 mask",
         [](CMangaEngine& d, int* i, bool r, bool b) { return d.Add8bppLayer(1, i, r, b); },
         kLayer8bpp, L"Mask1"},
        {"8 stencil",
         [](CMangaEngine& d, int* i, bool r, bool b) { return d.Add8bppLayer(2, i, r, b); },
         kLayer8bpp, L"Stencil1"},
        {"1", [](CMangaEngine& d, int* i, bool r, bool b) { return d.Add1bppLayer(i, r, b); },
         kLayer1bpp, L"Layer1"},
        {"folder", [](CMangaEngine& d, int* i, bool r, bool b) { return d.AddFolder(i, r, b); },
         kLayerFolder, L"Folder1"},
        {"vector",
         [](CMangaEngine& d, int* i, bool r, bool b) { return d.AddVectorLayer(i, r, b); },
         kLayerVector, L"Layer1"},
        {"text", [](CMangaEngine& d, int* i, bool r, bool b) { return d.AddTextLayer(i, r, b); },
         kLayerText, L"Layer1"},
        {"pen", [](CMangaEngine& d, int* i, bool r, bool b) { return d.AddPenLayer(i, r, b); },
         kLayerPen, L"Layer1"},
        {"adjust",
         [](CMangaEngine& d, int* i, bool r, bool b) { return d.AddAdjustLayer(i, r, b); },
         kLayerAdjust, L""},
    };
}

// --- Kinds, ids and names --------------------------------------------------------------------

TEST(AddLayer, EveryKindIntoAnEmptyDocumentIsIndexZeroIdOneWithItsName) {
    for (const TAdderCase& c : AllAdders()) {
        SCOPED_TRACE(c.label);
        auto doc = MakeEmpty();
        // A value no add can return, so the check for 0 proves that the adder wrote the index.
        int index = -7;
        CMangaLayer* l = c.add(*doc, &index, true, false);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(index, 0);
        EXPECT_EQ(doc->layers.GetCount(), 1);
        EXPECT_EQ(doc->GetLayer(0), l);
        EXPECT_EQ(l->GetKind(), c.kind);
        EXPECT_EQ(l->GetId(), 1);
        EXPECT_EQ(l->GetName(), c.name);
        EXPECT_EQ(l->GetParentId(), -1);
        EXPECT_EQ(doc->layers.GetCurrent(), 0);
        EXPECT_EQ(doc->layers.GetSelectedIndices(), std::vector<int32_t>({0}));
        ExpectTreeIntegrity(*doc);
    }
}

TEST(AddLayer, MaskAndStencilLayersMask) {
    auto doc = MakeEmpty();
    CMangaLayer* mask = doc->Add8bppLayer(1, nullptr, true, false);
    CMangaLayer* stencil = doc->Add8bppLayer(2, nullptr, true, false);
    // Only 1 and 2 have a meaning of their own here; 7 gives a plain layer. It is still named
    // Layer1 with two layers below it, because those took Mask1 and Stencil1 and left that name
    // free.
    CMangaLayer* plain = doc->Add8bppLayer(7, nullptr, true, false);
    ASSERT_TRUE(mask && stencil && plain);
    EXPECT_EQ(mask->GetMasking(), 1);
    EXPECT_EQ(mask->GetMaskingType(), 0);
    EXPECT_EQ(stencil->GetMasking(), 1);
    EXPECT_EQ(stencil->GetMaskingType(), 1);
    EXPECT_EQ(plain->GetMasking(), 0);
    EXPECT_EQ(plain->GetName(), L"Layer1");
}

TEST(AddLayer, VectorLayerRefitsTheNavigatorImages) {
    auto doc = MakeEmpty(64, 64);
    // The scales checked below rest on this: a navigator 1 pixel wide against a canvas of 64 gives
    // 1/64.
    ASSERT_EQ(doc->naviImage->width, 1);
    ASSERT_NE(doc->AddLayer(nullptr, true, false), nullptr);
    // Adding a raster layer leaves the scale at 0.25, so the change seen next comes from the
    // vector layer.
    EXPECT_EQ(doc->reducedScale, 0.25);
    ASSERT_NE(doc->AddVectorLayer(nullptr, true, false), nullptr);
    // A 1 x 1 navigator holds the canvas at 1/64: the reduced image follows at 1/32.
    EXPECT_EQ(doc->reducedScale, 1.0 / 32);
    // 64 canvas pixels at 1/32 are 2, so the image was resized along with the scale.
    EXPECT_EQ(doc->reducedImage->width, 2);
    EXPECT_EQ(doc->reducedImage->height, 2);
}

TEST(AddLayer, FolderIsPassThrough) {
    auto doc = MakeEmpty();
    CMangaLayer* f = doc->AddFolder(nullptr, true, false);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetBlendMode(), 0);
}

// A new 16-bit layer used to come with a 400 x 300 block of full coverage at (100, 100).
TEST(AddLayer, New16BitLayerIsEmpty) {
    // Large enough to contain the whole block from (100, 100) to (499, 399); on the default 64 x
    // 64 canvas the pixels read below would lie outside the image.
    auto doc = MakeEmpty(512, 512);
    CMangaLayer* l = doc->Add16bppLayer(0, nullptr, true, false);
    ASSERT_NE(l, nullptr);
    EXPECT_FALSE(l->HasContent());
    const CMangaLayer::Image16& image = l->GetImage16();
    // The first corner of that block, a point inside it and its last corner: 100 + 400 - 1 = 499
    // and 100 + 300 - 1 = 399.
    for (auto p : {std::pair<int, int>{100, 100}, {250, 250}, {499, 399}})
        EXPECT_EQ(image.GetPixel(p.first, p.second), 0) << p.first << "," << p.second;
}

// A new document's first layer keeps the constructor's id 0; the next added layer is 1.
TEST(AddLayer, FirstLayerKeepsIdZeroAndTheNextIsOne) {
    auto doc = MakeEmpty();
    CMangaLayer* first = tree_fixture::AppendLayer(*doc, kLayer32bpp);
    ASSERT_NE(first, nullptr);
    // Set by hand so that the test does not depend on the id the fixture gives.
    first->SetId(0);
    CMangaLayer* next = doc->AddLayer(nullptr, true, false);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(first->GetId(), 0);
    EXPECT_EQ(next->GetId(), 1);
    // Added below the active layer, unlike the one before: the id counts on from the highest one,
    // 1 + 1 = 2, wherever the layer is placed.
    CMangaLayer* third = doc->AddFolder(nullptr, true, true);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetId(), 2);
    ExpectTreeIntegrity(*doc);
}

TEST(AddLayer, IdIsHighestPlusOneWithGaps) {
    auto doc = MakeFlat(3);
    // The ids 3, 7 and 0 keep the possible rules apart: highest plus one gives 8, while count plus
    // one would give 4, and both the top row's id plus one and the smallest free positive id would
    // give 1.
    doc->GetLayer(0)->SetId(3);
    doc->GetLayer(1)->SetId(7);
    doc->GetLayer(2)->SetId(0);
    CMangaLayer* l = doc->AddLayer(nullptr, true, false);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->GetId(), 8);
    ExpectTreeIntegrity(*doc);
}

// A damaged file whose highest id is the int32 limit: no overflow, a free id instead.
TEST(AddLayer, IdAtTheInt32LimitTakesTheSmallestFreeId) {
    auto doc = MakeFlat(3);  // ids 1, 2, 3
    // The ids are now 1, INT32_MAX and 3. One more than the highest does not fit an int32, and 2
    // is the first gap.
    doc->GetLayer(1)->SetId(INT32_MAX);
    CMangaLayer* l = doc->AddLayer(nullptr, true, false);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->GetId(), 2);
    ExpectTreeIntegrity(*doc);
}

TEST(AddLayer, DefaultNameTakesTheSmallestFreeNumberCaseSensitive) {
    auto doc = MakeFlat(3);
    doc->GetLayer(0)->SetName(L"Layer1");
    doc->GetLayer(1)->SetName(L"Layer3");
    // Differs from Layer2 only in its first letter, so it does not take that name. The first add
    // gets Layer2, and with 1, 2 and 3 then in use the second gets Layer4.
    doc->GetLayer(2)->SetName(L"layer2");
    CMangaLayer* l = doc->AddLayer(nullptr, true, false);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->GetName(), L"Layer2");
    CMangaLayer* next = doc->AddLayer(nullptr, true, false);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetName(), L"Layer4");
}

// --- Placement -------------------------------------------------------------------------------

// Rows bottom up: 0 a, 1 b (in F), 2 c (in F), 3 F folder (in G), 4 d (in G), 5 G folder, 6 top.
std::vector<TTreeRow> NestedRows(const char* fFlags, const char* cFlags, const char* topFlags) {
    // The second column is the row of the parent folder, -1 for the top level. In the flags "a"
    // makes a row the active one and "x" closes a folder, so "xa" is a closed active folder.
    // Callers should mark one row active at most.
    return {
        {kLayer32bpp, -1, ""},       {kLayer32bpp, 3, ""}, {kLayer32bpp, 3, cFlags},
        {kLayerFolder, 5, fFlags},   {kLayer32bpp, 5, ""}, {kLayerFolder, -1, ""},
        {kLayer32bpp, -1, topFlags},
    };
}

TEST(AddLayer, PlacementByTheActiveLayerKeepsTheTreeWhole) {
    struct TCase {
        const char* label;
        const char* fFlags;  // folder F (row 3, id 4, inside G id 6)
        const char* cFlags;  // layer c (row 2, inside F)
        bool relative;
        bool below;
        bool folder;
        // The row the new layer itself must take; everything from that row up moves one higher.
        int wantIndex;
        int32_t wantParent;
    };
    // F fills rows 1 to 3 and its block starts at b. Inside the open F the new layer takes row 3
    // and pushes F to 4, and below makes no difference. With c active it takes row 3 or, below,
    // row 2. With F closed it goes to row 4, just above F, or to row 1, under b, and belongs to G
    // (id 6) both times. Not relative, it goes above G at row 5, so to row 6, and below is again
    // ignored.
    const TCase cases[] = {
        // Inside an open active folder: its topmost content.
        {"open folder", "a", "", true, false, false, 3, 4},
        {"open folder below", "a", "", true, true, false, 3, 4},
        // Beside a layer inside a folder: same folder, above or below it.
        {"beside c", "", "a", true, false, false, 3, 4},
        {"below c", "", "a", true, true, false, 2, 4},
        // A closed folder: above it, or below its whole block, in its parent.
        {"above closed", "xa", "", true, false, false, 4, 6},
        {"below closed", "xa", "", true, true, false, 1, 6},
        // Not relative: a top-level layer above the top-level entry holding the active layer.
        {"not relative", "", "a", false, false, false, 6, -1},
        {"not relative below", "", "a", false, true, false, 6, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        auto doc = MakeTree(NestedRows(c.fFlags, c.cFlags, ""));
        ASSERT_NE(doc, nullptr);
        // Checked before the add as well, so that a tree built wrong is not taken for a wrong
        // placement.
        ExpectTreeIntegrity(*doc);
        int index = -1;
        CMangaLayer* l = doc->AddLayer(&index, c.relative, c.below);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(index, c.wantIndex);
        EXPECT_EQ(doc->GetLayer(index), l);
        EXPECT_EQ(l->GetParentId(), c.wantParent);
        EXPECT_EQ(doc->layers.GetCurrent(), index);
        ExpectTreeIntegrity(*doc);
    }
}

TEST(AddLayer, FolderIntoAnOpenEmptyFolderGoesAboveIt) {
    // 0 a, 1 E (empty open folder, active)
    auto doc = MakeTree({{kLayer32bpp, -1, ""}, {kLayerFolder, -1, "a"}});
    ASSERT_NE(doc, nullptr);
    int index = -1;
    CMangaLayer* f = doc->AddFolder(&index, true, false);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(f->GetParentId(), -1);
    ExpectTreeIntegrity(*doc);
    // A layer goes inside it.
    doc->layers.SetCurrent(1);
    // The folder added above became the active layer, so E at row 1 has to be made current and
    // alone selected again before the next add.
    doc->layers.SelectOnly(1);
    CMangaLayer* l = doc->AddLayer(&index, true, false);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(index, 1);
    // The layer took row 1 and pushed E up to row 2, so its parent is looked up there.
    EXPECT_EQ(l->GetParentId(), doc->GetLayer(2)->GetId());
    ExpectTreeIntegrity(*doc);
}

TEST(AddLayer, EveryAddOnARandomTreeKeepsItWhole) {
    auto doc = MakeEmpty();
    const std::vector<TAdderCase> adders = AllAdders();
    // A fixed seed makes every run take the same steps, so the step number in a failure message is
    // enough to find the case again.
    uint32_t seed = 12345;
    // A linear congruential generator in unsigned arithmetic, where wrapping around is defined.
    // The low bits of such a sequence repeat after a short period, so the upper 16 are returned, a
    // value from 0 to 65535.
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int step = 0; step < 300; ++step) {
        const TAdderCase& c = adders[next() % adders.size()];
        const int n = doc->layers.GetCount();
        // The first step finds an empty list, where the modulo would divide by zero and there is
        // no layer to activate.
        if (n > 0) {
            const int a = int(next() % uint32_t(n));
            doc->layers.SetCurrent(a);
            doc->layers.SelectOnly(a);
            // Open and closed folders are placed into differently, so an active folder gets a
            // random state to reach both paths.
            if (CMangaLayer* l = doc->GetLayer(a); l->IsFolder()) l->SetFolderOpen(next() % 2);
        }
        // True in about three of four steps, since placing relative to the active layer has more
        // cases than placing at the top level.
        const bool relative = next() % 4 != 0;
        const bool below = next() % 2 == 0;
        // Null is always a failure here: 300 adds on an empty document stay far below
        // kDocumentMaxLayers.
        ASSERT_NE(c.add(*doc, nullptr, relative, below), nullptr);
        doc->RebuildParentIndices();
        // Checked after every step and stopped at the first failure, so the message names the add
        // that broke the tree and not a later one that built on it.
        const ::testing::AssertionResult whole = tree_integrity::TreeIntegrity(*doc);
        ASSERT_TRUE(whole) << "step " << step << " " << c.label << " relative " << relative
                           << " below " << below;
    }
}

// --- The full list ---------------------------------------------------------------------------

TEST(AddLayer, AtTheLimitEveryAdderRefusesAndChangesNothing) {
    auto doc = MakeFlat(kDocumentMaxLayers - 1);
    ASSERT_NE(doc, nullptr);
    // One below the limit: the add that reaches 1024 succeeds.
    ASSERT_NE(doc->AddLayer(nullptr, true, false), nullptr);
    ASSERT_EQ(doc->layers.GetCount(), kDocumentMaxLayers);
    // A panel state that is not just the active layer, so that a clearing would show.
    doc->layers.SetCurrent(500);
    doc->layers.SelectOnly(500);
    // Current 500 with rows 3 and 500 selected. An adder that touched the panel before refusing
    // would leave another current layer or lose row 3.
    doc->layers.SetSelected(3, true);
    const std::vector<int32_t> ids = LayerIds(*doc);
    const std::vector<int32_t> selected = doc->layers.GetSelectedIndices();
    for (const TAdderCase& c : AllAdders()) {
        SCOPED_TRACE(c.label);
        int index = -7;
        EXPECT_EQ(c.add(*doc, &index, true, false), nullptr);
        // The caller's index is not written on a refusal, so callers must test the returned
        // pointer and not the index.
        EXPECT_EQ(index, -7);
        EXPECT_EQ(doc->layers.GetCount(), kDocumentMaxLayers);
        EXPECT_EQ(LayerIds(*doc), ids);
        EXPECT_EQ(doc->layers.GetCurrent(), 500);
        EXPECT_EQ(doc->layers.GetSelectedIndices(), selected);
    }
    // A usable image, as the layer copied below is a usable source, so that only the full list can
    // be the reason for the refusals.
    CImage32 image(4, 4);
    EXPECT_EQ(doc->AddBackgroundLayer(0xFF000000u), nullptr);
    EXPECT_EQ(doc->AddLayerFromImages(0, &image, nullptr, nullptr), nullptr);
    EXPECT_EQ(doc->InsertLayerCopy(0, doc->GetLayer(0)), nullptr);
    EXPECT_EQ(LayerIds(*doc), ids);
    EXPECT_EQ(doc->layers.GetSelectedIndices(), selected);
    ExpectTreeIntegrity(*doc);
}

// An adjustment layer is linked and numbered but never sized, so it costs no image memory, the
// compositor draws nothing of it and nothing merges into or out of it.
TEST(AddLayer, AdjustmentLayerIsNotSizedAndDrawsNothing) {
    auto doc = MakeEmpty(300, 200);
    CMangaLayer* below = doc->AddLayer(nullptr, true, false);
    ASSERT_NE(below, nullptr);
    // An opaque fill of one known colour: whatever the adjustment layer drew over it would show in
    // the composed pixel at the end.
    below->GetImage32().Clear(0xFF336699u);
    CMangaLayer* adjust = doc->AddAdjustLayer(nullptr, true, false);
    ASSERT_NE(adjust, nullptr);
    EXPECT_EQ(adjust->GetEngine(), doc.get());
    EXPECT_EQ(adjust->GetKind(), kLayerAdjust);
    EXPECT_EQ(adjust->GetId(), below->GetId() + 1);
    // No image was sized: it holds what a layer holds before any size, and reports the canvas
    // size as a folder does.
    const CMangaLayer unsized;
    // Compared with a layer just constructed, not with a number, so the test holds when the size
    // of a layer object changes.
    EXPECT_EQ(adjust->GetMemoryUsage(), unsized.GetMemoryUsage());
    EXPECT_EQ(adjust->GetImage32().width, 0);
    EXPECT_EQ(adjust->GetWidth(), 300);
    EXPECT_EQ(adjust->GetHeight(), 200);
    EXPECT_FALSE(adjust->HasContent());
    // Row 1 is the adjustment layer, with a raster layer right below it to merge into, so the
    // refusal comes from the kind and not from a missing partner.
    doc->SetActiveLayer(1);
    EXPECT_FALSE(doc->CanMergeDown());
    EXPECT_FALSE(doc->MergeDown(1));
    EXPECT_EQ(doc->layers.GetCount(), 2);
    CMangaDrawOption o;
    o.Init();
    // As wide as the canvas but only 128 of its 200 rows high, so the pixel read below, (299,
    // 127), is the band's last one and still lies on the canvas.
    CImage32 band(300, 128);
    doc->drawer->Draw(&band, nullptr, o, 0, 0, -1);
    EXPECT_EQ(*band.PixelPtr(299, 127), 0xFF336699u);
    ExpectTreeIntegrity(*doc);
}

// A layer that cannot be sized is taken back, the panel as it was.
TEST(AddLayer, ALayerThatCannotBeSizedIsTakenBack) {
    auto doc = MakeFlat(3);
    doc->layers.SetCurrent(1);
    doc->layers.SelectOnly(1);
    doc->layers.SetSelected(0, true);
    const std::vector<int32_t> ids = LayerIds(*doc);
    // Written straight to the field, past SetCanvasSize. The three layers already on the list keep
    // their images; only a new one meets the bad size.
    doc->width = 0;  // a canvas no layer can take
    EXPECT_EQ(doc->AddLayer(nullptr, true, false), nullptr);
    EXPECT_EQ(doc->AddBackgroundLayer(0), nullptr);
    EXPECT_EQ(LayerIds(*doc), ids);
    EXPECT_EQ(doc->layers.GetCurrent(), 1);
    // Row 0 is still selected beside the active row 1. Selecting only the active layer again after
    // the failure would not be enough.
    EXPECT_EQ(doc->layers.GetSelectedIndices(), std::vector<int32_t>({0, 1}));
    ExpectTreeIntegrity(*doc);
}

// --- Animation frames ------------------------------------------------------------------------

TEST(AddLayer, NewFrameGoesAboveTheActiveFrameAtTopLevel) {
    // Three frames of one layer each; the second frame (row 3) active.
    auto doc = MakeTree({{kLayer32bpp, 1, ""},
                         {kLayerFolder, -1, ""},
                         {kLayer32bpp, 3, ""},
                         {kLayerFolder, -1, "a"},
                         {kLayer32bpp, 5, ""},
                         {kLayerFolder, -1, ""}});
    ASSERT_NE(doc, nullptr);
    // This alone changes the placement: the active frame is an open folder with content, and
    // without animation the new folder would go inside it, as the second half shows.
    doc->GetAnime()->enabled = true;
    int index = -1;
    CMangaLayer* f = doc->AddFolder(&index, true, false);
    ASSERT_NE(f, nullptr);
    // Directly above the active frame at row 3, not on top of the list; the third frame's layer
    // and folder move up to rows 5 and 6.
    EXPECT_EQ(index, 4);
    EXPECT_EQ(f->GetParentId(), -1);
    EXPECT_EQ(f->GetName(), L"Frame 4");
    ExpectTreeIntegrity(*doc);
    // Outside animation mode the same add goes into the open folder.
    auto plain = MakeTree({{kLayer32bpp, 1, ""}, {kLayerFolder, -1, "a"}});
    CMangaLayer* inner = plain->AddFolder(&index, true, false);
    ASSERT_NE(inner, nullptr);
    // The folder already holds a layer, so unlike an empty open folder it takes the new one in.
    // That pushes it from row 1 to row 2, where its id is read.
    EXPECT_EQ(inner->GetParentId(), plain->GetLayer(2)->GetId());
    EXPECT_EQ(inner->GetName(), L"Folder1");
}

// --- Other insertions ------------------------------------------------------------------------

TEST(AddLayer, BackgroundLayerAtTheBottom) {
    // Row 0 is the content of the folder at row 1: the new bottom layer stays outside it.
    auto doc = MakeTree({{kLayer32bpp, 1, ""}, {kLayerFolder, -1, ""}, {kLayer32bpp, -1, "a"}});
    ASSERT_NE(doc, nullptr);
    CMangaLayer* bg = doc->AddBackgroundLayer(0xFF123456u);
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(doc->GetLayer(0), bg);
    // The background keeps its colour in the layer and not in pixels: a 1-bit image with every bit
    // set, drawn in the layer's colour.
    EXPECT_EQ(bg->GetKind(), kLayer1bpp);
    EXPECT_EQ(bg->GetName(), L"BG");
    EXPECT_EQ(bg->GetColor(), 0xFF123456u);
    EXPECT_EQ(bg->GetId(), 4);
    EXPECT_EQ(bg->GetParentId(), -1);
    const CMangaLayer::Image1& bits = bg->GetImage1();
    // The first pixel, one in the last column and the last corner: a fill that stopped short of
    // the right or bottom edge would leave one of them 0.
    for (auto p : {std::pair<int, int>{0, 0},
                   {tree_fixture::kTreeSide - 1, 17},
                   {tree_fixture::kTreeSide - 1, tree_fixture::kTreeSide - 1}})
        EXPECT_EQ(bits.GetPixel(p.first, p.second), 1);
    EXPECT_EQ(doc->layers.GetSelectedIndices(), std::vector<int32_t>({0}));
    ExpectTreeIntegrity(*doc);
}

TEST(AddLayer, LayerFromImagesTakesTheLastImageForItsKind) {
    auto doc = MakeFlat(2);
    // The two images differ in size, 20 x 10 and 30 x 12, so the width and height of the result
    // show which one was used.
    CImage32 colour(20, 10);
    *colour.PixelPtr(3, 4) = 0xFF00FF00u;
    CImage8 coverage(30, 12);
    // The largest sum is 29 + 11 = 40, so nothing wraps in 8 bits. Neighbours differ by one, and a
    // shifted row or column would show: (28, 11) must read 39.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 30; ++x) *coverage.PixelPtr(x, y) = uint8_t(x + y);
    *coverage.PixelPtr(29, 11) = 200;
    CMangaLayer* l = doc->AddLayerFromImages(1, &colour, &coverage, nullptr);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(doc->GetLayer(1), l);
    EXPECT_EQ(l->GetKind(), kLayer8bpp);
    // The layer takes the size of the image, not that of the canvas.
    EXPECT_EQ(l->GetWidth(), 30);
    EXPECT_EQ(l->GetHeight(), 12);
    EXPECT_EQ(l->GetImage8().GetPixel(29, 11), 200);
    EXPECT_EQ(l->GetImage8().GetPixel(28, 11), 39);
    EXPECT_EQ(l->GetImage8().GetPixel(0, 0), 0);
    EXPECT_EQ(l->GetId(), 3);
    EXPECT_EQ(l->GetName(), L"Layer1");
    ExpectTreeIntegrity(*doc);

    CMangaLayer* only32 = doc->AddLayerFromImages(0, &colour, nullptr, nullptr);
    ASSERT_NE(only32, nullptr);
    EXPECT_EQ(only32->GetKind(), kLayer32bpp);
    EXPECT_EQ(only32->GetImage32().GetPixel(3, 4), 0xFF00FF00u);
}

TEST(AddLayer, CopyGoesAboveItsIndexWithTheSourceId) {
    auto doc = MakeFlat(3);
    doc->GetLayer(1)->GetImage32().SetPixel(5, 6, 0xFF0000FFu);
    CMangaLayer* copy = doc->InsertLayerCopy(1, doc->GetLayer(1));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(doc->GetLayer(2), copy);
    // The copy keeps id 2, so two rows now carry the same id. A caller that needs distinct ids has
    // to renumber the copy itself, as the next test does with RemapPastedId.
    EXPECT_EQ(copy->GetId(), 2);
    EXPECT_EQ(copy->GetName(), L"L1");
    EXPECT_EQ(copy->GetImage32().GetPixel(5, 6), 0xFF0000FFu);
    EXPECT_EQ(doc->InsertLayerCopy(0, nullptr), nullptr);
    EXPECT_EQ(doc->layers.GetCount(), 4);
}

TEST(AddLayer, PastedFolderAndChildStayLinked) {
    // Source: 0 child (id 6, in 5), 1 folder (id 5), 2 loose layer (id 9, parent 77 names nothing).
    auto source = MakeTree({{kLayer32bpp, 1, ""}, {kLayerFolder, -1, ""}, {kLayer32bpp, -1, ""}});
    ASSERT_NE(source, nullptr);
    // The ids get gaps and no longer follow the row order, so a new id derived from the row would
    // not pass the checks below.
    source->GetLayer(0)->SetId(6);
    source->GetLayer(0)->SetParentId(5);
    source->GetLayer(1)->SetId(5);
    source->GetLayer(2)->SetId(9);
    source->GetLayer(2)->SetParentId(77);
    // Stand for the copies made by a paste: they carry the ids and parents of their source layers,
    // which must keep the old values while the copies are renumbered.
    CMangaLayer folder, child, loose;
    folder.SetId(5);
    child.SetId(6);
    child.SetParentId(5);
    loose.SetId(9);
    loose.SetParentId(77);
    // Each call works on one copy alone. The new parent comes from the source document and not
    // from other copies, so the order of the calls does not matter.
    CMangaEngine::RemapPastedId(&folder, source.get(), source->GetLayer(1), 20);
    CMangaEngine::RemapPastedId(&child, source.get(), source->GetLayer(0), 20);
    CMangaEngine::RemapPastedId(&loose, source.get(), source->GetLayer(2), 20);
    EXPECT_EQ(folder.GetId(), 21);
    EXPECT_EQ(folder.GetParentId(), -1);
    // The spacing of the ids is kept: 5, 6 and 9 become 21, 22 and 25, each 16 more. The child's
    // parent 5 moves by the same amount to 21 and so still names the folder, while 77, which no
    // source layer has, becomes -1.
    EXPECT_EQ(child.GetId(), 22);
    EXPECT_EQ(child.GetParentId(), 21);
    EXPECT_EQ(loose.GetId(), 25);
    EXPECT_EQ(loose.GetParentId(), -1);

    // A base near the int32 limit would overflow: the copy is left as it was.
    CMangaLayer far;
    far.SetId(6);
    far.SetParentId(5);
    CMangaEngine::RemapPastedId(&far, source.get(), source->GetLayer(0), INT32_MAX);
    EXPECT_EQ(far.GetId(), 6);
    EXPECT_EQ(far.GetParentId(), 5);
    CMangaEngine::RemapPastedId(nullptr, source.get(), source->GetLayer(0), 1);
    CMangaEngine::RemapPastedId(&far, nullptr, source->GetLayer(0), 1);
    EXPECT_EQ(far.GetId(), 6);
}

TEST(AddLayer, ShapesOfVectorLayers) {
    auto doc = MakeEmpty();
    CMangaLayer* raster = doc->AddLayer(nullptr, true, false);
    // Only vector layers take shapes; a raster layer and a null layer both give null.
    EXPECT_EQ(doc->AddShape(raster, 0), nullptr);
    EXPECT_EQ(doc->AddShape(nullptr, 0), nullptr);
    CMangaLayer* vector = doc->AddVectorLayer(nullptr, true, false);
    ASSERT_NE(vector, nullptr);
    CMangaLayerVector& list = vector->GetVectorList();
    ASSERT_NE(doc->AddShape(vector, 0), nullptr);
    // Marks the first shape, which reads as kind 11 afterwards. The second is set to 12 below and
    // a new shape is 0, so the order 11, 0, 12 proves that the insertion at 1 went between them.
    list.GetItem(0)->SetComic(L"page");
    ASSERT_NE(doc->AddShape(vector, 5), nullptr);  // past the end: appended
    list.GetItem(1)->style.kind = 12;
    CShapeObject* between = doc->AddShape(vector, 1);
    ASSERT_NE(between, nullptr);
    EXPECT_EQ(between->GetOwner(), doc.get());
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetItem(0)->GetKind(), 11);
    EXPECT_EQ(list.GetItem(1)->GetKind(), 0);
    EXPECT_EQ(list.GetItem(2)->GetKind(), 12);
    // The new shape becomes the current one and the only one selected, as a new layer does in the
    // panel.
    EXPECT_EQ(list.GetList().GetCurrent(), 1);
    EXPECT_EQ(list.GetList().GetSelectedIndices(), std::vector<int32_t>({1}));
    // Exactly at 1024 shapes the next one is refused.
    while (list.GetCount() < 1023) ASSERT_NE(doc->AddShape(vector, -1), nullptr);
    // The list holds exactly 1023 shapes here, so this add is the last that fits. Index -1
    // appends, like one past the end.
    EXPECT_NE(doc->AddShape(vector, -1), nullptr);
    EXPECT_EQ(list.GetCount(), 1024);
    EXPECT_EQ(doc->AddShape(vector, 0), nullptr);
    EXPECT_EQ(list.GetCount(), 1024);
}

TEST(AddLayer, MaskToActiveOnlyOnce) {
    auto doc = MakeEmpty();
    doc->AddMaskToActive();  // no layer: nothing
    CMangaLayer* l = doc->AddLayer(nullptr, true, false);
    ASSERT_FALSE(l->HasMask());
    doc->AddMaskToActive();
    ASSERT_TRUE(l->HasMask());
    // The pointer is compared and not just HasMask, because replacing the mask by a new one would
    // lose what was painted in it.
    CMangaLayerMask* first = l->GetMask();
    doc->AddMaskToActive();
    EXPECT_EQ(l->GetMask(), first);
}

TEST(AddLayer, ClippedOnlyWhenAsked) {
    auto doc = MakeFlat(2);
    // The layer passed in comes back whether or not it was clipped, and null passes through, so
    // the result of an add can be handed on without a check in between.
    EXPECT_EQ(doc->SetClippedIf(doc->GetLayer(0), false), doc->GetLayer(0));
    EXPECT_EQ(doc->GetLayer(0)->GetClipping(), 0);
    EXPECT_EQ(doc->SetClippedIf(doc->GetLayer(1), true), doc->GetLayer(1));
    EXPECT_EQ(doc->GetLayer(1)->GetClipping(), 1);
    EXPECT_EQ(doc->SetClippedIf(nullptr, true), nullptr);
}

TEST(AddLayer, SelectionSlotsUpToSixteen) {
    auto doc = MakeEmpty(40, 30);
    ASSERT_EQ(doc->GetSelectionCount(), 0);
    for (int i = 0; i < kDocumentMaxSelections; ++i) {
        ASSERT_TRUE(doc->AddSelect(40, 30)) << i;
        // Each new slot becomes the current selection at once.
        EXPECT_EQ(doc->currentSelection, i);
        ASSERT_NE(doc->GetSelection(i), nullptr);
        EXPECT_EQ(doc->GetSelection(i)->mask.width, 40);
        EXPECT_EQ(doc->GetSelection(i)->mask.height, 30);
        EXPECT_EQ(doc->GetSelection(i)->engine, doc.get());
    }
    // The loop runs to the constant; the literal here fixes its value at sixteen.
    EXPECT_EQ(doc->GetSelectionCount(), 16);
    EXPECT_FALSE(doc->AddSelect(40, 30));
    EXPECT_EQ(doc->GetSelectionCount(), 16);
    EXPECT_EQ(doc->currentSelection, 15);
}

TEST(AddLayer, SelectionSlotOfABadSizeIsRefused) {
    auto doc = MakeEmpty(40, 30);
    // One good slot first, so that a refused call that still added a slot or moved the current one
    // would show against 1 and 0.
    ASSERT_TRUE(doc->AddSelect(40, 30));
    for (auto wh : {std::pair<int, int>{0, 30}, {40, -1}, {INT_MAX, 30}, {INT_MIN, INT_MIN}}) {
        EXPECT_FALSE(doc->AddSelect(wh.first, wh.second));
        EXPECT_EQ(doc->GetSelectionCount(), 1);
        EXPECT_EQ(doc->currentSelection, 0);
    }
}

TEST(AddLayer, SelectLayersAddsValidIndicesToThePanel) {
    auto doc = MakeFlat(5);
    doc->layers.SetCurrent(2);
    doc->layers.SelectOnly(2);
    // Row 2 is selected already and must stay selected, not be toggled. The last three lie outside
    // the list of five and are skipped without giving up the rest.
    doc->SelectLayers({0, 2, 4, -1, 5, INT_MAX});
    EXPECT_EQ(doc->layers.GetSelectedIndices(), std::vector<int32_t>({0, 2, 4}));
    EXPECT_EQ(doc->layers.GetCurrent(), 2);
    ExpectTreeIntegrity(*doc);
}

// --- Dissolving folders ----------------------------------------------------------------------

TEST(AddLayer, DissolvingAFolderKeepsItsContentsAtItsParent) {
    // 0 a, 1 b (in F), 2 c (in F), 3 F (in G), 4 d (in G), 5 G, 6 top
    auto doc = MakeTree(NestedRows("", "", ""));
    ASSERT_NE(doc, nullptr);
    // Kept as pointers to prove that the contents stay the same objects and are not copied when
    // the folder goes.
    const CMangaLayer* b = doc->GetLayer(1);
    const CMangaLayer* c = doc->GetLayer(2);
    const CMangaLayer* d = doc->GetLayer(4);
    // The result is false although the folder is dissolved, so the tests judge the outcome by the
    // list.
    EXPECT_FALSE(doc->CancelFolder(3));
    ASSERT_EQ(doc->layers.GetCount(), 6);
    EXPECT_EQ(doc->GetLayer(1), b);
    EXPECT_EQ(doc->GetLayer(2), c);
    EXPECT_EQ(doc->GetLayer(3), d);
    EXPECT_EQ(LayerIds(*doc), std::vector<int32_t>({1, 2, 3, 5, 6, 7}));
    // Only F's id 4 is gone. Its contents b and c now name F's own parent G (id 6) and stand
    // beside d, which was there before.
    EXPECT_EQ(LayerParents(*doc), std::vector<int32_t>({-1, 6, 6, 6, -1, -1}));
    EXPECT_EQ(doc->layers.GetCurrent(), 3);  // the former folder position
    ExpectTreeIntegrity(*doc);
}

TEST(AddLayer, DissolvingTheTopFolderLeavesTheNewTopActive) {
    // 0 a, 1 b (in F), 2 c (in F), 3 F
    auto doc = MakeTree({{kLayer32bpp, -1, ""},
                         {kLayer32bpp, 3, ""},
                         {kLayer32bpp, 3, ""},
                         {kLayerFolder, -1, ""}});
    EXPECT_FALSE(doc->CancelFolder(3));
    ASSERT_EQ(doc->layers.GetCount(), 3);
    EXPECT_EQ(LayerParents(*doc), std::vector<int32_t>({-1, -1, -1}));
    // F was the top row 3. The list now ends at row 2, so the active index is brought down to it.
    EXPECT_EQ(doc->layers.GetCurrent(), 2);
    ExpectTreeIntegrity(*doc);
}

TEST(AddLayer, DissolvingSomethingElseRemovesNothing) {
    auto doc = MakeTree(NestedRows("", "", ""));
    const std::vector<int32_t> ids = LayerIds(*doc);
    EXPECT_FALSE(doc->CancelFolder(2));  // a plain layer: it just becomes active
    EXPECT_EQ(LayerIds(*doc), ids);
    EXPECT_EQ(doc->layers.GetCurrent(), 2);
    // An index past the list is clamped to the top layer, which is no folder.
    EXPECT_FALSE(doc->CancelFolder(INT_MAX));
    EXPECT_EQ(LayerIds(*doc), ids);
    EXPECT_EQ(doc->layers.GetCurrent(), 6);
    ExpectTreeIntegrity(*doc);
    auto empty = MakeEmpty();
    EXPECT_FALSE(empty->CancelFolder(0));
    EXPECT_EQ(empty->layers.GetCount(), 0);
}

}  // namespace add_layer_test
}  // namespace neet
