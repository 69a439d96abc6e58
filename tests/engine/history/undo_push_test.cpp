// The push operations: what each writes into its step, the null-rectangle rules, and pushes that
// run out of memory leaving the history exactly as it was.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/geometry/rect.h"
#include "base/system/alloc_fault.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/history/undo_payload.h"
#include "engine/history/undo_tiles.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace undo_push_test {

constexpr int kW = 300;
constexpr int kH = 260;

// Bottom to top: 32-bit "A" (painted, masked, offset), folder "F", 8-bit "B" inside it, 1-bit
// "C" on top, current.
std::unique_ptr<CMangaEngine> MakeDocument() {
    auto doc = std::make_unique<CMangaEngine>();
    EXPECT_TRUE(doc->Initialize(kW, kH, kLayer32bpp));
    CMangaLayer* a = doc->GetLayer(0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) a->GetImage32().SetPixel(100 + x, 120 + y, 0xFF102030u + x);
    a->SetName(L"A");
    CMangaLayerMask* mask = a->AddMask(kW, kH);
    EXPECT_NE(mask, nullptr);
    mask->image.SetPixel(3, 4, 40000);
    mask->SetOffset(-128, 0);
    int index = -1;
    CMangaLayer* f = doc->AddFolder(&index, false, false);
    f->SetName(L"F");
    CMangaLayer* b = doc->Add8bppLayer(0, &index, true, false);
    b->SetName(L"B");
    b->GetImage8().SetPixel(10, 10, 200);
    CMangaLayer* c = doc->Add1bppLayer(&index, false, false);
    c->SetName(L"C");
    doc->SetActiveLayer(index);
    return doc;
}

TEST(UndoPush, RectangleStepKeepsTheTilesOfTheRectangle) {
    auto doc = MakeDocument();
    CMangaUndo undo(doc.get());
    const CMangaLayer* a = doc->GetLayer(0);
    const TRect rect(130, 5, 1, 1);
    ASSERT_TRUE(undo.PushRect32(a->GetImage32(), rect, 0, "Brush"));
    const CMangaUndoItem* item = undo.GetUndoItem(0);
    EXPECT_EQ(item->code, UNDO_RECT_32);
    EXPECT_EQ(item->label, "Brush");
    EXPECT_EQ(item->rect, rect);
    EXPECT_EQ(item->value1, 0);
    ASSERT_TRUE(item->tiles32);
    EXPECT_TRUE(item->tiles32->IsSaved());
    EXPECT_FALSE(item->tiles64 || item->tiles8 || item->tiles1 || item->tilesMask);
}

TEST(UndoPush, EachDepthGoesIntoItsOwnStore) {
    auto doc = MakeDocument();
    CMangaUndo undo(doc.get());
    const TRect r(0, 0, 10, 10);
    CImageTile<CImage64, 128> i64(kW, kH);
    CImageTile<CImage8, 128> i8(kW, kH);
    CImageTile<CImage1, 128> i1(kW, kH);
    CImageTile<CImage16, 128> i16(kW, kH);
    CImageTile<CImage32, 128> i32(kW, kH);
    ASSERT_TRUE(undo.PushRect64(i64, r, 1, "x"));
    ASSERT_TRUE(undo.PushRect8(i8, r, 2, "x"));
    ASSERT_TRUE(undo.PushRect1(i1, r, 3, "x"));
    ASSERT_TRUE(undo.PushRectMask(i16, r, 4, "x"));
    ASSERT_TRUE(undo.PushPen32(i32, r, 5, "Brush"));
    EXPECT_EQ(undo.GetUndoItem(0)->code, UNDO_RECT_64);
    EXPECT_TRUE(undo.GetUndoItem(0)->tiles64);
    EXPECT_EQ(undo.GetUndoItem(1)->code, UNDO_RECT_8);
    EXPECT_TRUE(undo.GetUndoItem(1)->tiles8);
    EXPECT_EQ(undo.GetUndoItem(2)->code, UNDO_RECT_1);
    EXPECT_TRUE(undo.GetUndoItem(2)->tiles1);
    EXPECT_EQ(undo.GetUndoItem(3)->code, UNDO_RECT_LM);
    EXPECT_TRUE(undo.GetUndoItem(3)->tilesMask);
    EXPECT_EQ(undo.GetUndoItem(4)->code, UNDO_PEN_32);
    EXPECT_TRUE(undo.GetUndoItem(4)->tiles32);
    EXPECT_EQ(undo.GetUndoItem(4)->value1, 5);
}

TEST(UndoPush, TheNullRectangleRecordsNothingButAZeroWidthOneDoes) {
    auto doc = MakeDocument();
    CMangaUndo undo(doc.get());
    const CMangaLayer* a = doc->GetLayer(0);
    ASSERT_TRUE(undo.PushRect32(a->GetImage32(), TRect(), 0, "Brush"));
    ASSERT_TRUE(undo.PushRectMask(a->GetMask()->image, TRect(), 0, "Brush"));
    ASSERT_TRUE(undo.PushPen32(a->GetImage32(), TRect(), 0, "Brush"));
    EXPECT_EQ(undo.GetCount(), 0);
    EXPECT_EQ(undo.changeCounter, 1u);

    // Not the null rectangle: a step with no tiles.
    ASSERT_TRUE(undo.PushRect32(a->GetImage32(), TRect(5, 0, 0, 10), 0, "Brush"));
    EXPECT_EQ(undo.GetCount(), 1);
    ASSERT_TRUE(undo.GetUndoItem(0)->tiles32);
    EXPECT_TRUE(undo.GetUndoItem(0)->tiles32->IsSaved());
}

TEST(UndoPush, ASelectionStepIsRecordedForTheNullRectangleToo) {
    auto doc = MakeDocument();
    CMangaUndo undo(doc.get());
    CMangaSelection* sel = doc->GetSelection(0);
    ASSERT_NE(sel, nullptr);
    ASSERT_TRUE(undo.PushRectSelection(sel->mask, TRect(), 0, 2, "Select (All)"));
    ASSERT_EQ(undo.GetCount(), 1);
    const CMangaUndoItem* item = undo.GetUndoItem(0);
    EXPECT_EQ(item->code, UNDO_RECT_S);
    EXPECT_EQ(item->selectionState, 2);
    ASSERT_TRUE(item->tiles8);
    EXPECT_TRUE(item->tiles8->IsSaved());
}

TEST(UndoPush, DirtyGridStepsKeepTheGridBoundsAndOnlyItsCells) {
    auto doc = MakeDocument();
    CMangaUndo undo(doc.get());
    const CMangaLayer* a = doc->GetLayer(0);
    CDirtyTileGrid grid(kW, kH);
    ASSERT_TRUE(undo.PushDirty32(a->GetImage32(), grid, 0, "Brush"));
    EXPECT_EQ(undo.GetCount(), 0);  // a clean grid records nothing
    grid.MarkCell(1, 1);
    ASSERT_TRUE(undo.PushDirty32(a->GetImage32(), grid, 0, "Brush"));
    ASSERT_EQ(undo.GetCount(), 1);
    const CMangaUndoItem* item = undo.GetUndoItem(0);
    EXPECT_EQ(item->rect, grid.GetBounds());
    ASSERT_TRUE(item->tiles32);
    CImageTile<CImage32, 128> probe(kW, kH);
    ASSERT_TRUE(item->tiles32->Restore(probe));
    EXPECT_EQ(probe.GetPixel(100 + 30, 120 + 10), a->GetImage32().GetPixel(130, 130));
    EXPECT_FALSE(probe.IsTileAllocated(0, 0));
}

TEST(UndoPush, LayerStructureFields) {
    auto doc = MakeDocument();
    CMangaUndo undo(doc.get());
    const CMangaObjectList* list = doc->GetLayers();
    ASSERT_EQ(list->GetCount(), 4);

    ASSERT_TRUE(undo.PushLayerInsertMany(doc.get(), "Layer (Inserts)"));
    const CMangaUndoItem* many = undo.GetUndoItem(0);
    ASSERT_EQ(many->ids.size(), 4u);
    ASSERT_EQ(many->indices.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(many->ids[i], list->GetItem(i)->GetId());
        EXPECT_EQ(many->indices[i], list->GetItem(i)->GetParentId());
    }
    EXPECT_EQ(many->value1, list->GetCurrent());

    ASSERT_TRUE(undo.PushLayerInsert(doc.get(), 3, 1, "Layer (Insert)"));
    EXPECT_EQ(undo.GetUndoItem(1)->value1, 3);
    EXPECT_EQ(undo.GetUndoItem(1)->value2, 1);
    EXPECT_EQ(undo.GetUndoItem(1)->indices, many->indices);

    int folder = 0;
    while (!doc->GetLayer(folder)->IsFolder()) ++folder;
    EXPECT_FALSE(undo.PushCancelFolder(doc.get(), doc->GetLayer(0), 0, "Cancel Folder"));
    ASSERT_TRUE(undo.PushCancelFolder(doc.get(), doc->GetLayer(folder), folder, "Cancel Folder"));
    EXPECT_EQ(undo.GetUndoItem(2)->code, UNDO_LAYER_CANCEL_FOLDER);
    EXPECT_TRUE(undo.GetUndoItem(2)->layerCopy);
    EXPECT_EQ(undo.GetUndoItem(2)->indices, many->indices);

    doc->GetLayer(2)->SetVisible(0);
    ASSERT_TRUE(undo.PushLayerVisibles(doc.get(), "Layer Visible"));
    EXPECT_EQ(undo.GetUndoItem(3)->indices, (std::vector<int32_t>{1, 1, 0, 1}));

    ASSERT_TRUE(undo.PushCombineInFolder(doc.get(), "Combine In Folder"));
    ASSERT_EQ(undo.GetUndoItem(4)->layerProps.size(), 4u);
    EXPECT_EQ(undo.GetUndoItem(4)->layerProps[0].name, L"A");
    EXPECT_EQ(undo.GetUndoItem(4)->value1, list->GetCurrent());

    ASSERT_TRUE(undo.PushLayerPropMany(doc.get(), {0, 3}, "Opacity2"));
    ASSERT_EQ(undo.GetUndoItem(5)->layerProps.size(), 2u);
    EXPECT_EQ(undo.GetUndoItem(5)->layerProps[1].name, L"C");

    ASSERT_TRUE(undo.PushLayerMoveEach({0, 5, -6, 3, 1, 2}, "Layer Move Each"));
    EXPECT_EQ(undo.GetUndoItem(6)->indices, (std::vector<int32_t>{0, 5, -6, 3, 1, 2}));

    ASSERT_TRUE(undo.PushLayerMove(doc->GetLayer(0), 0, 7, -8, "Move Layer"));
    EXPECT_EQ(undo.GetUndoItem(7)->value2, 7);
    EXPECT_EQ(undo.GetUndoItem(7)->value3, -8);

    ASSERT_TRUE(undo.PushLayerAdd(4, 3, "Layer Add (32bpp)"));
    EXPECT_EQ(undo.GetUndoItem(8)->value1, 4);
    EXPECT_EQ(undo.GetUndoItem(8)->value2, 3);
    EXPECT_EQ(undo.GetCount(), 9);
}

TEST(UndoPush, MaskStepsOnLayersWithAndWithoutAMask) {
    auto doc = MakeDocument();
    CMangaUndo undo(doc.get());
    const CMangaLayer* masked = doc->GetLayer(0);
    const CMangaLayer* bare = doc->GetLayer(3);

    ASSERT_TRUE(undo.PushLayerRemoveMask(bare, 3, "Remove Mask"));
    const CMangaUndoItem* none = undo.GetUndoItem(0);
    EXPECT_EQ(none->value1, 3);
    EXPECT_FALSE(none->tilesMask);
    EXPECT_EQ(none->value2, 0);

    ASSERT_TRUE(undo.PushLayerRemoveMask(masked, 0, "Remove Mask"));
    const CMangaUndoItem* with = undo.GetUndoItem(1);
    ASSERT_TRUE(with->tilesMask);
    EXPECT_EQ(with->value2, 1);
    EXPECT_EQ(with->value3, -128);
    EXPECT_EQ(with->value4, 0);
    EXPECT_EQ(with->rect,
              TRect(0, 0, masked->GetMask()->GetWidth(), masked->GetMask()->GetHeight()));
    EXPECT_EQ(with->real1, masked->GetEditTarget());

    ASSERT_TRUE(undo.PushLayerMaskEnable(bare, 3, "Enable LM"));
    EXPECT_EQ(undo.GetUndoItem(2)->value2, 0);
    ASSERT_TRUE(undo.PushLayerMaskEnable(masked, 0, "Enable LM"));
    EXPECT_EQ(undo.GetUndoItem(3)->value2, 1);
    ASSERT_EQ(masked->GetEditTarget(), 1);
    EXPECT_EQ(undo.GetUndoItem(3)->value3, 1);
}

TEST(UndoPush, AnEmptyDocumentRecordsEmptyListsAndNoCurrentLayer) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.Reset(64, 64));
    CMangaUndo undo(&doc);
    ASSERT_TRUE(undo.PushLayerInsertMany(&doc, "Layer (Inserts)"));
    ASSERT_TRUE(undo.PushCombineInFolder(&doc, "Combine In Folder"));
    EXPECT_TRUE(undo.GetUndoItem(0)->ids.empty());
    EXPECT_TRUE(undo.GetUndoItem(0)->indices.empty());
    EXPECT_EQ(undo.GetUndoItem(0)->value1, -1);
    EXPECT_TRUE(undo.GetUndoItem(1)->layerProps.empty());
    EXPECT_EQ(undo.GetUndoItem(1)->value1, -1);
}

TEST(UndoPush, DocumentWideFields) {
    auto doc = MakeDocument();
    CMangaUndo undo(doc.get());
    doc->bgColor = 0xFF123456u;
    doc->checkerBG = true;
    doc->guides.resize(2);
    doc->guides[1].position = 17.5;
    ASSERT_TRUE(undo.PushBackground(doc.get(), "Change Background Color"));
    ASSERT_TRUE(undo.PushDpi(300, 600, ""));
    ASSERT_TRUE(undo.PushRotate(3, "Rotate (Mirror)"));
    ASSERT_TRUE(undo.PushGuides(doc.get(), "Guide Add"));
    ASSERT_TRUE(undo.PushHighDepth(1, ""));
    const CMangaUndoItem* bg = undo.GetUndoItem(0);
    EXPECT_EQ(bg->value1, 1);
    EXPECT_EQ(bg->value2, 0x12);
    EXPECT_EQ(bg->value3, 0x34);
    EXPECT_EQ(bg->value4, 0x56);
    EXPECT_EQ(undo.GetUndoItem(1)->value1, 300);
    EXPECT_EQ(undo.GetUndoItem(1)->value2, 600);
    EXPECT_EQ(undo.GetUndoItem(2)->rotation, 3);
    ASSERT_EQ(undo.GetUndoItem(3)->guides.size(), 2u);
    EXPECT_EQ(undo.GetUndoItem(3)->guides[1].position, 17.5);
    EXPECT_EQ(undo.GetUndoItem(4)->code, UNDO_HIGH_DEPTH);
    EXPECT_EQ(undo.GetUndoItem(4)->value1, 1);
}

TEST(UndoPush, PayloadStepsHoldTheirCopies) {
    auto doc = MakeDocument();
    CMangaUndo undo(doc.get());
    ASSERT_TRUE(undo.PushLayer(doc->GetLayer(0), 0, "Apply Mask"));
    ASSERT_TRUE(undo.PushLayers(doc.get(), {0, 2}, true, "Layer (to 32bpp)"));
    ASSERT_TRUE(undo.PushLayersRect(doc.get(), {0, 3}, TRect(0, 0, 64, 64), false, "Brushes"));
    ASSERT_TRUE(undo.PushLayerMerge(doc->GetLayer(3), 3, doc->GetLayer(2), 2, "Merge Down"));
    ASSERT_TRUE(undo.PushLayerDelete(doc->GetLayer(2), 2, "Layer (Delete)"));
    ASSERT_TRUE(undo.PushLayerSelect(doc->GetLayer(0), 0, doc->GetSelection(0), "Transform"));
    ASSERT_TRUE(undo.PushAll(doc.get(), "Resize", nullptr));
    EXPECT_TRUE(undo.GetUndoItem(0)->layerCopy);
    EXPECT_EQ(undo.GetUndoItem(1)->indices, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(undo.GetUndoItem(1)->value1, 1);
    ASSERT_TRUE(undo.GetUndoItem(1)->document);
    EXPECT_EQ(undo.GetUndoItem(1)->document->layerCount, 2);
    EXPECT_EQ(undo.GetUndoItem(2)->rect, TRect(0, 0, 64, 64));
    EXPECT_TRUE(undo.GetUndoItem(2)->document);
    EXPECT_TRUE(undo.GetUndoItem(3)->layerCopy && undo.GetUndoItem(3)->layerCopy2);
    EXPECT_EQ(undo.GetUndoItem(3)->value1, 3);
    EXPECT_EQ(undo.GetUndoItem(3)->value2, 2);
    EXPECT_TRUE(undo.GetUndoItem(4)->layerCopy);
    EXPECT_TRUE(undo.GetUndoItem(5)->layerCopy && undo.GetUndoItem(5)->tiles8);
    ASSERT_TRUE(undo.GetUndoItem(6)->document);
    EXPECT_EQ(undo.GetUndoItem(6)->document->layerCount, 4);
    for (int s = 0; s < 7; ++s) EXPECT_GT(undo.GetUndoItem(s)->GetMemorySize(), 0) << s;
}

TEST(UndoPush, ListsNamingNoLayerAreRefused) {
    auto doc = MakeDocument();
    CMangaUndo undo(doc.get());
    EXPECT_FALSE(undo.PushLayers(doc.get(), {0, 4}, false, "x"));
    EXPECT_FALSE(undo.PushLayersRect(doc.get(), {-1}, TRect(0, 0, 8, 8), false, "x"));
    EXPECT_FALSE(undo.PushLayerPropMany(doc.get(), {9}, "x"));
    EXPECT_FALSE(undo.PushLayer(nullptr, 0, "x"));
    EXPECT_FALSE(undo.PushLayerMoveEach({1, 2}, "x"));
    EXPECT_FALSE(undo.PushAll(nullptr, "x", nullptr));
    EXPECT_EQ(undo.GetCount(), 0);
    EXPECT_EQ(undo.changeCounter, 1u);
}

// Everything of the history a failed push must leave as it was.
struct THistoryState {
    int count, position, undone, level;
    uint64_t changeCounter;
    int64_t memory;
    std::vector<std::string> slots;
    bool operator==(const THistoryState& o) const {
        return count == o.count && position == o.position && undone == o.undone &&
               level == o.level && changeCounter == o.changeCounter && memory == o.memory &&
               slots == o.slots;
    }
};

THistoryState StateOf(CMangaUndo& undo) {
    THistoryState s{undo.GetCount(),
                    undo.GetPosition(),
                    undo.GetUndoneOffset(),
                    undo.level,
                    undo.changeCounter,
                    undo.GetMemorySize(),
                    {}};
    for (int i = 0; i < kUndoSteps; ++i)
        s.slots.push_back(std::to_string(undo.GetUndoItem(i)->code) + ":" +
                          undo.GetUndoItem(i)->label + "/" +
                          std::to_string(undo.GetRedoItem(i)->code));
    return s;
}

TEST(UndoPush, APushThatRunsOutOfMemoryLeavesTheHistoryAsItWas) {
    auto doc = MakeDocument();
    CMangaUndo undo(doc.get());
    ASSERT_TRUE(undo.PushDpi(1, 2, "one"));
    ASSERT_TRUE(undo.PushDpi(2, 3, "two"));
    const CMangaLayer* a = doc->GetLayer(0);
    std::vector<std::pair<const char*, std::function<bool()>>> pushes = {
        {"rect", [&] { return undo.PushRect32(a->GetImage32(), TRect(90, 100, 200, 90), 0, "B"); }},
        {"mask", [&] { return undo.PushRectMask(a->GetMask()->image, TRect(0, 0, 9, 9), 0, "B"); }},
        {"selection",
         [&] { return undo.PushRectSelection(doc->GetSelection(0)->mask, TRect(), 0, 0, "S"); }},
        {"layer", [&] { return undo.PushLayer(a, 0, "L"); }},
        {"layers",
         [&] {
             return undo.PushLayers(doc.get(), {0, 2}, true, "L");
         }},
        {"layers rect",
         [&] {
             return undo.PushLayersRect(doc.get(), {0, 2}, TRect(0, 0, 200, 200), true, "L");
         }},
        {"merge",
         [&] { return undo.PushLayerMerge(doc->GetLayer(3), 3, doc->GetLayer(2), 2, "M"); }},
        {"remove mask", [&] { return undo.PushLayerRemoveMask(a, 0, "R"); }},
        {"all", [&] { return undo.PushAll(doc.get(), "A", nullptr); }},
    };
    for (auto& push : pushes) {
        int failures = 0;
        for (int64_t n = 1;; ++n) {
            const THistoryState before = StateOf(undo);
            ArmAllocationFailure(n);
            const bool ok = push.second();
            const int64_t passed = AllocationPointsPassed();
            DisarmAllocationFailure();
            if (passed < n) {
                ASSERT_TRUE(ok) << push.first;
                EXPECT_EQ(undo.GetCount(), before.count + 1) << push.first;
                break;
            }
            ++failures;
            ASSERT_FALSE(ok) << push.first << " n=" << n;
            ASSERT_TRUE(StateOf(undo) == before) << push.first << " n=" << n;
            ASSERT_LT(n, 2000) << push.first;
        }
        EXPECT_GT(failures, 0) << push.first << " reached no allocation";
    }
}

}  // namespace undo_push_test
}  // namespace neet
