// The history ring: slots, counters, wrapping, the memory budget, code names and debug text.
#include <gtest/gtest.h>

#include <memory>

#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/history/undo_tiles.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace undo_ring_test {

// Pins down how CMangaUndo keeps its books as steps are committed, undone, redone, discarded and
// dropped. Some tests fill items by hand between Begin and Commit, using images of a known tile
// count as weight, so that sizes can be predicted to the byte. Others go through PushDpi or
// PushRect32 on an initialized document, because a real undo has to change that document. The
// checks then read the slots, count, position, level, change counter and the document's edit
// count, which follow different rules and must not be taken for one another.
constexpr int64_t kTileBytes = 65536;  // one 128 x 128 tile of 32-bit pixels

// A material image holding exactly `tiles` allocated tiles: a step of tiles x 64 KiB.
std::unique_ptr<CImageTile<CImage32, 128>> ImageOfTiles(int tiles) {
    auto image = std::make_unique<CImageTile<CImage32, 128>>(128 * tiles, 128);
    // EXPECT is used here because gtest's ASSERT macros return without a value and so do not
    // compile in a function that returns the image.
    EXPECT_TRUE(image->EnsureTilesInRect(0, 0, 128 * tiles, 128));
    EXPECT_EQ(image->CountAllocatedTiles(), tiles);
    return image;
}

// Commits one step through Begin and Commit, as a push does.
void CommitStep(CMangaUndo& undo, int code, int value, int tiles = 0) {
    // Everything the step holds is set before Commit, because the tests expect the budget to be
    // already applied, this step's tiles included, when Commit returns.
    CMangaUndoItem* item = undo.Begin();
    item->code = code;
    item->value1 = value;
    if (tiles > 0) item->materialImage = ImageOfTiles(tiles);
    undo.Commit();
}

TEST(UndoRing, NewHistoryIsEmpty) {
    CMangaEngine doc;
    CMangaUndo undo(&doc);
    EXPECT_EQ(undo.GetCount(), 0);
    EXPECT_EQ(undo.GetPosition(), 0);
    // The change counter starts at 1, so it reads n + 1 after n commits: 2 after the first, 130
    // after the 129th.
    EXPECT_EQ(undo.changeCounter, 1u);
    EXPECT_EQ(undo.level, 0);
    EXPECT_EQ(undo.tileCompression, 1);
    EXPECT_FALSE(undo.CanUndo());
    EXPECT_FALSE(undo.CanRedo());
    EXPECT_EQ(undo.GetMemorySize(), 0);
    for (int s = 0; s < kUndoSteps; ++s) {
        EXPECT_TRUE(undo.GetUndoItem(s)->IsEmpty());
        EXPECT_TRUE(undo.GetRedoItem(s)->IsEmpty());
    }
}

TEST(UndoRing, CommitMovesCountersAndTheDocumentsEditCount) {
    CMangaEngine doc;
    CMangaUndo undo(&doc);
    // The edit count belongs to the document, so it is compared with its value before the commit
    // and no starting number is assumed.
    const int64_t edits = doc.GetEditCount();
    CommitStep(undo, UNDO_DPI, 7);
    EXPECT_EQ(undo.GetCount(), 1);
    EXPECT_EQ(undo.GetPosition(), 1);
    EXPECT_EQ(undo.changeCounter, 2u);
    EXPECT_EQ(undo.level, 1);
    EXPECT_EQ(doc.GetEditCount(), edits + 1);
    EXPECT_TRUE(undo.CanUndo());
    EXPECT_FALSE(undo.CanRedo());
    EXPECT_EQ(undo.GetUndoItem(0)->value1, 7);
    EXPECT_EQ(undo.GetUndoableSlots(), std::vector<int>{0});
}

TEST(UndoRing, The129thCommitWrapsAndReplacesTheOldestStep) {
    CMangaEngine doc;
    CMangaUndo undo(&doc);
    // Values start at 1, so step i lies in slot i - 1. Step 128 fills slot 127 and the position
    // wraps to 0, the slot of the oldest step, which stays intact until the next commit.
    for (int i = 1; i <= 128; ++i) CommitStep(undo, UNDO_DPI, i);
    EXPECT_EQ(undo.GetCount(), 128);
    EXPECT_EQ(undo.GetPosition(), 0);
    EXPECT_EQ(undo.GetUndoItem(0)->value1, 1);

    CommitStep(undo, UNDO_DPI, 129);
    EXPECT_EQ(undo.GetCount(), 128);
    EXPECT_EQ(undo.GetPosition(), 1);
    EXPECT_EQ(undo.GetUndoItem(0)->value1, 129);
    // The level is not capped by the ring: it counts all 129 commits while the count stays at 128.
    EXPECT_EQ(undo.level, 129);
    EXPECT_EQ(undo.changeCounter, 130u);
    // Oldest first: step 2 in slot 1 up to step 129 in slot 0.
    const std::vector<int> slots = undo.GetUndoableSlots();
    // This has to be fatal, since front and back on an empty vector are undefined.
    ASSERT_EQ(slots.size(), 128u);
    EXPECT_EQ(slots.front(), 1);
    EXPECT_EQ(slots.back(), 0);
    EXPECT_EQ(undo.GetUndoItem(slots.front())->value1, 2);
}

TEST(UndoRing, ClearAllResetsTheLevelButNotTheChangeCounter) {
    CMangaEngine doc;
    CMangaUndo undo(&doc);
    for (int i = 0; i < 5; ++i) CommitStep(undo, UNDO_DPI, i, 1);
    EXPECT_GT(undo.GetMemorySize(), 0);
    const uint64_t counter = undo.changeCounter;
    undo.ClearAll();
    EXPECT_EQ(undo.level, 0);
    EXPECT_EQ(undo.GetCount(), 0);
    // The change counter survives the clearing, so a value noted earlier does not come round again
    // for a different history.
    EXPECT_EQ(undo.changeCounter, counter);
    EXPECT_EQ(undo.GetMemorySize(), 0);
    EXPECT_FALSE(undo.CanUndo());
    CommitStep(undo, UNDO_DPI, 42);
    EXPECT_EQ(undo.GetUndoItem(0)->value1, 42);
    EXPECT_EQ(undo.GetPosition(), 1);
}

TEST(UndoRing, StepsSummingToExactlyTheBudgetAreKept) {
    CMangaEngine doc;
    CMangaUndo undo(&doc);
    // Four steps of 256 tiles make 1024 tiles, and 1024 x 65536 = 67108864 bytes is exactly the
    // budget. The limit is inclusive: a step is dropped only when the sum goes above it.
    for (int i = 0; i < 4; ++i) CommitStep(undo, UNDO_DPI, i, 256);
    EXPECT_EQ(undo.GetHeldMemorySize(), kUndoMemoryBudget);
    EXPECT_EQ(undo.GetCount(), 4);

    // One tile more and the oldest step goes, freed at once.
    CommitStep(undo, UNDO_DPI, 4, 1);
    EXPECT_EQ(undo.GetCount(), 4);
    EXPECT_EQ(undo.GetHeldMemorySize(), 3 * 256 * kTileBytes + kTileBytes);
    // The two totals must agree after a drop, which shows that the dropped step no longer takes
    // memory outside the steps still held.
    EXPECT_EQ(undo.GetMemorySize(), undo.GetHeldMemorySize());
    EXPECT_TRUE(undo.GetUndoItem(0)->IsEmpty());
    // Dropping the oldest step does not move the others: slot 0 is left empty and the list now
    // starts at slot 1.
    EXPECT_EQ(undo.GetUndoableSlots().front(), 1);
}

TEST(UndoRing, AStepAloneAboveTheBudgetLeavesOnlyItself) {
    CMangaEngine doc;
    CMangaUndo undo(&doc);
    for (int i = 0; i < 3; ++i) CommitStep(undo, UNDO_DPI, i, 2);
    // 1025 tiles is one more than the budget of 1024, so dropping the three older steps still does
    // not make it fit. The newest step is kept regardless, in slot 3 where it was committed.
    CommitStep(undo, UNDO_DPI, 3, 1025);
    EXPECT_EQ(undo.GetCount(), 1);
    EXPECT_EQ(undo.GetMemorySize(), 1025 * kTileBytes);
    for (int s = 0; s < kUndoSteps; ++s)
        if (s != 3) EXPECT_TRUE(undo.GetUndoItem(s)->IsEmpty()) << s;
    EXPECT_EQ(undo.GetUndoableSlots(), std::vector<int>{3});
    // The next small step drops the large one.
    CommitStep(undo, UNDO_DPI, 4, 1);
    EXPECT_EQ(undo.GetCount(), 1);
    EXPECT_EQ(undo.GetMemorySize(), kTileBytes);
}

TEST(UndoRing, MaskStoresCountAgainstTheBudget) {
    CMangaEngine doc;
    CMangaUndo undo(&doc);
    // This step fills the budget exactly, so the mask store needs to add only a single byte to
    // push the older step out.
    CommitStep(undo, UNDO_DPI, 0, 1024);
    EXPECT_EQ(undo.GetCount(), 1);

    CImageTile<CImage16, 128> mask(256, 256);
    mask.SetPixel(5, 5, 1234);
    CMangaUndoItem* item = undo.Begin();
    item->code = UNDO_RECT_LM;
    item->tilesMask = std::make_unique<CMangaUndoTiles16>(1);
    ASSERT_TRUE(item->tilesMask->SaveRect(mask, nullptr, true));
    // Guards the setup: a store of zero bytes would leave the sum at the budget, and the older
    // step would rightly stay.
    ASSERT_GT(item->tilesMask->GetMemorySize(), 0);
    undo.Commit();
    // The full step plus the mask store pass the budget: the older step goes.
    EXPECT_EQ(undo.GetCount(), 1);
    EXPECT_EQ(undo.GetUndoItem(1)->code, UNDO_RECT_LM);
    EXPECT_TRUE(undo.GetUndoItem(0)->IsEmpty());
}

TEST(UndoRing, CodeNames) {
    // Codes without a name must give empty text, whether they lie between named ones, as 5 does
    // between 4 and 6, or beyond them, as 50 and -1 do.
    struct Case {
        int code;
        const char* name;
    } cases[] = {{0, ""},
                 {1, "UNDO_ALL"},
                 {4, "UNDO_ROT"},
                 {5, ""},
                 {6, "UNDO_GUIDE"},
                 {11, "UNDO_RECT_S"},
                 {24, "UNDO_LAYER_INSERT_MANY"},
                 {32, "UNDO_LAYER_COMBINE_IN_FOLDER"},
                 {49, "UNDO_PEN_MOVE"},
                 {50, ""},
                 {-1, ""}};
    for (const Case& c : cases) {
        CMangaUndoItem item;
        item.code = c.code;
        EXPECT_EQ(item.GetCodeName(), c.name) << c.code;
    }
}

TEST(UndoRing, DebugText) {
    CMangaUndoItem item;
    item.code = UNDO_LAYER_INDEX;
    item.indices = {3, 5};
    EXPECT_EQ(item.GetDebugText(), L"UNDO_LAYER_INDEX ,Indexes [3, 5, ] ");

    // The same item is used again, so its indices are still set: the rectangle has to come before
    // them in the text. Each index is followed by a comma and a space, the last one too.
    item.code = UNDO_LAYER_INDEX_RECT;
    item.rect = TRect(1, 2, 3, 4);
    EXPECT_EQ(item.GetDebugText(), L"UNDO_LAYER_INDEX_RECT ,Rect [1,2,3,4]  ,Indexes [3, 5, ] ");

    CMangaUndoItem add;
    add.code = UNDO_LAYER_ADD;
    add.value1 = 4;
    add.value2 = 3;
    EXPECT_EQ(add.GetDebugText(), L"UNDO_LAYER_ADD ,Add 4, Active3 ");

    CMangaUndoItem two;
    two.code = UNDO_LAYER2;
    two.value1 = -1;
    two.value2 = 9;
    EXPECT_EQ(two.GetDebugText(), L"UNDO_LAYER2 ,Index2 [-1,9] ");

    CMangaUndoItem del;
    del.code = UNDO_LAYER_DELETE;
    // Zero is a real value here and must be printed, not treated as unset.
    del.value1 = 0;
    EXPECT_EQ(del.GetDebugText(), L"UNDO_LAYER_DELETE ,Delete 0 ");

    CMangaUndoItem liquify;
    liquify.code = UNDO_LAYER_LIQUIFY;
    liquify.rect = TRect(-5, 0, 10, 20);
    EXPECT_EQ(liquify.GetDebugText(), L"UNDO_LAYER_LIQUIFY ,Rect [-5,0,10,20] ");

    CMangaUndoItem none;
    none.code = 5;
    EXPECT_EQ(none.GetDebugText(), L"");
}

TEST(UndoRing, ClearItemEmptiesEveryField) {
    CMangaUndoItem item;
    // Each field checked below first gets something other than its default, otherwise a field that
    // ClearItem skipped would still pass.
    item.code = UNDO_LAYER_PROP;
    item.label = "Opacity";
    item.materialImage = ImageOfTiles(1);
    item.layerProp = std::make_unique<CMangaLayerProp>();
    item.indices = {1, 2};
    item.ids = {3};
    item.layerProps.resize(2);
    item.value3 = 9;
    item.real2 = 1.5;
    item.guides.resize(1);
    CMangaUndo::ClearItem(&item);
    EXPECT_TRUE(item.IsEmpty());
    EXPECT_TRUE(item.label.empty());
    EXPECT_FALSE(item.materialImage);
    EXPECT_FALSE(item.layerProp);
    EXPECT_TRUE(item.indices.empty());
    EXPECT_TRUE(item.ids.empty());
    EXPECT_TRUE(item.layerProps.empty());
    EXPECT_TRUE(item.guides.empty());
    EXPECT_EQ(item.value3, 0);
    EXPECT_EQ(item.real2, 0.0);
    EXPECT_EQ(item.GetMemorySize(), 0);
}

}  // namespace undo_ring_test
}  // namespace neet

namespace neet {
namespace undo_ring_test {

// Ring moves through real undo and redo of resolution steps.
class UndoRingMoves : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(doc.Initialize(64, 64, kLayer32bpp)); }
    void Steps(int n) {
        // The pairs chain, 100 and 101, then 101 and 102, so each step starts from the number
        // where the one before it ended.
        for (int i = 0; i < n; ++i) ASSERT_TRUE(undo.PushDpi(100 + i, 101 + i, ""));
    }
    int UndoOnce() {
        // Starts at 0, so a call that never wrote the code cannot pass for the -1 that reports
        // nothing left to undo.
        int code = 0;
        undo.Undo(&doc, nullptr, &code);
        return code;
    }
    int RedoOnce() {
        int code = 0;
        undo.Redo(&doc, nullptr, &code);
        return code;
    }
    // Must be declared before the history, which is built with a pointer to it. Members are
    // destroyed in reverse order, so the document also outlives the history.
    CMangaEngine doc;
    CMangaUndo undo{&doc};
};

TEST_F(UndoRingMoves, ANewStepAfterUndosDropsTheUndoneSteps) {
    Steps(5);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(UndoOnce(), UNDO_DPI);
    // Undone steps stay in the ring as a negative offset: five steps with three undone give -3,
    // and the level falls to 5 - 3 = 2.
    EXPECT_EQ(undo.GetUndoneOffset(), -3);
    EXPECT_EQ(undo.level, 2);
    EXPECT_TRUE(undo.CanRedo());
    // The undone steps' redo items hold their captures until the next step drops them.
    EXPECT_EQ(undo.GetRedoItem(4)->code, UNDO_DPI);

    ASSERT_TRUE(undo.PushDpi(7, 8, ""));
    // Two steps were still applied and the new one makes three. It takes slot 2, the first undone
    // slot, which is why only slots 3 and 4 are expected to be empty.
    EXPECT_EQ(undo.GetCount(), 3);
    EXPECT_EQ(undo.GetPosition(), 3);
    EXPECT_EQ(undo.GetUndoneOffset(), 0);
    EXPECT_FALSE(undo.CanRedo());
    EXPECT_EQ(undo.level, 3);
    // The dropped slots are emptied at once.
    for (int s = 3; s < 5; ++s) {
        EXPECT_TRUE(undo.GetUndoItem(s)->IsEmpty()) << s;
        EXPECT_TRUE(undo.GetRedoItem(s)->IsEmpty()) << s;
    }
    EXPECT_EQ(undo.GetUndoableSlots(), (std::vector<int>{0, 1, 2}));
}

TEST_F(UndoRingMoves, AllStepsUndoneThenRedoneAgain) {
    Steps(3);
    const uint64_t counter = undo.changeCounter;
    const int64_t edits = doc.GetEditCount();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(UndoOnce(), UNDO_DPI);
    EXPECT_FALSE(undo.CanUndo());
    EXPECT_TRUE(undo.CanRedo());
    EXPECT_EQ(undo.level, 0);
    // The change counter rises on undo as well, while the edit count falls. After three undos and
    // three redos the counter is 6 higher and the edit count is back where it was. A refused move
    // changes neither.
    EXPECT_EQ(undo.changeCounter, counter + 3);
    EXPECT_EQ(doc.GetEditCount(), edits - 3);
    EXPECT_TRUE(undo.GetUndoableSlots().empty());
    EXPECT_EQ(UndoOnce(), -1);
    EXPECT_EQ(undo.changeCounter, counter + 3);

    for (int i = 0; i < 3; ++i) ASSERT_EQ(RedoOnce(), UNDO_DPI);
    EXPECT_EQ(RedoOnce(), -1);
    EXPECT_EQ(undo.level, 3);
    EXPECT_EQ(undo.changeCounter, counter + 6);
    EXPECT_EQ(doc.GetEditCount(), edits);
}

TEST_F(UndoRingMoves, UndoStopsAtTheOldestOf128Steps) {
    // The first two of the 130 steps are overwritten, so 128 undos succeed and the next one
    // reports -1 although the level is not yet 0.
    Steps(130);
    EXPECT_EQ(undo.GetCount(), 128);
    for (int i = 0; i < 128; ++i) ASSERT_EQ(UndoOnce(), UNDO_DPI) << i;
    EXPECT_EQ(UndoOnce(), -1);
    EXPECT_EQ(undo.GetUndoneOffset(), -128);
    // Every held step undone: a new step is then the only one.
    ASSERT_TRUE(undo.PushDpi(1, 2, ""));
    EXPECT_EQ(undo.GetCount(), 1);
    EXPECT_TRUE(undo.CanUndo());
    EXPECT_FALSE(undo.CanRedo());
    EXPECT_EQ(undo.GetMemorySize(), 0);
}

TEST_F(UndoRingMoves, ANullRectangleStepLeavesTheUndoneStepsRedoable) {
    Steps(2);
    ASSERT_EQ(UndoOnce(), UNDO_DPI);
    // An empty rectangle makes the push succeed without recording a step. Had it begun one, the
    // undone step would have been dropped and the redo below would be refused.
    ASSERT_TRUE(undo.PushRect32(doc.GetLayer(0)->GetImage32(), TRect(), 0, "Brush"));
    EXPECT_TRUE(undo.CanRedo());
    EXPECT_EQ(RedoOnce(), UNDO_DPI);
}

}  // namespace undo_ring_test
}  // namespace neet

namespace neet {
namespace undo_ring_test {

TEST(UndoRingBudget, AnUndosRedoCaptureKeepsTheHeldStepsWithinTheBudget) {
    // Uncompressed noisy tiles make every step about 19 MiB: three fit, the third's redo
    // capture does not.
    constexpr int kTiles = 300;
    CMangaEngine doc;
    ASSERT_TRUE(doc.Initialize(128, 128 * kTiles, kLayer32bpp));
    CMangaLayer* layer = doc.GetLayer(0);
    auto paint = [&](uint32_t seed) {
        for (int t = 0; t < kTiles; ++t)
            for (int y = 0; y < 128; ++y)
                for (int x = 0; x < 128; ++x)
                    layer->GetImage32().SetPixel(
                        x, 128 * t + y,
                        0xFF000000u | (seed * 2654435761u ^ (x * 7919u + y * 104729u + t)));
    };
    CMangaUndo undo(&doc);
    // Set before the first push so that every store keeps its full size: 300 x 65536 = 19660800
    // bytes a step.
    undo.tileCompression = 0;
    const TRect whole(0, 0, 128, 128 * kTiles);
    const int probeY = 5 + 128 * 7;
    for (uint32_t i = 1; i <= 3; ++i) {
        // A push saves the pixels as they are before the next painting covers them. Step 3
        // therefore holds painting 3, and undoing it after painting 4 must bring painting 3 back.
        paint(i);
        ASSERT_TRUE(undo.PushRect32(layer->GetImage32(), whole, 0, "Brush"));
    }
    const uint32_t third = layer->GetImage32().GetPixel(5, probeY);
    paint(4);
    const uint32_t last = layer->GetImage32().GetPixel(5, probeY);
    // Without a difference at the probe pixel, the checks after undo and redo could not tell the
    // two paintings apart.
    ASSERT_NE(last, third);
    ASSERT_EQ(undo.GetCount(), 3);
    ASSERT_LE(undo.GetHeldMemorySize(), kUndoMemoryBudget);

    int code = 0;
    undo.Undo(&doc, nullptr, &code);
    ASSERT_EQ(code, UNDO_RECT_32);
    // Three captures take 58982400 bytes and fit. The redo capture would be a fourth, 78643200 in
    // all against 67108864, so the oldest step goes.
    EXPECT_LE(undo.GetHeldMemorySize(), kUndoMemoryBudget);
    EXPECT_EQ(undo.GetMemorySize(), undo.GetHeldMemorySize());
    EXPECT_EQ(undo.GetCount(), 2);
    // The count of 2 includes the undone step, so just one is left to undo.
    EXPECT_EQ(undo.GetUndoableSlots().size(), 1u);
    EXPECT_EQ(doc.GetLayer(0)->GetImage32().GetPixel(5, probeY), third);
    // The step just undone can still be redone, back to the last painting.
    undo.Redo(&doc, nullptr, &code);
    EXPECT_EQ(code, UNDO_RECT_32);
    EXPECT_EQ(doc.GetLayer(0)->GetImage32().GetPixel(5, probeY), last);
}

}  // namespace undo_ring_test
}  // namespace neet

namespace neet {
namespace undo_ring_test {

TEST(UndoRingDiscard, TheNewestStepGoesAsIfNeverPushed) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.Initialize(64, 64, kLayer32bpp));
    CMangaUndo undo(&doc);
    EXPECT_FALSE(undo.DiscardNewest());
    ASSERT_TRUE(undo.PushDpi(1, 2, "a"));
    ASSERT_TRUE(undo.PushDpi(2, 3, "b"));
    const int64_t edits = doc.GetEditCount();
    const uint64_t counter = undo.changeCounter;
    ASSERT_TRUE(undo.DiscardNewest());
    EXPECT_EQ(undo.GetCount(), 1);
    EXPECT_EQ(undo.GetPosition(), 1);
    EXPECT_EQ(undo.level, 1);
    EXPECT_EQ(doc.GetEditCount(), edits - 1);
    // Discarding takes back the level and the edit count, but the change counter still goes up,
    // because the history has changed.
    EXPECT_EQ(undo.changeCounter, counter + 1);
    EXPECT_TRUE(undo.GetUndoItem(1)->IsEmpty());
    EXPECT_EQ(undo.GetUndoableSlots(), std::vector<int>{0});
    // The next push takes the freed slot.
    ASSERT_TRUE(undo.PushDpi(5, 6, "c"));
    EXPECT_EQ(undo.GetUndoItem(1)->label, "c");

    // An undone newest step is not discarded: it is the user's redo.
    int code = 0;
    undo.Undo(&doc, nullptr, &code);
    ASSERT_EQ(code, UNDO_DPI);
    EXPECT_FALSE(undo.DiscardNewest());
    EXPECT_TRUE(undo.CanRedo());
}

TEST(UndoRing, DropUndoneForgetsTheUndoneStepsAtOnce) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.Initialize(64, 64, kLayer32bpp));
    CMangaUndo undo(&doc);
    EXPECT_FALSE(undo.DropUndone());
    ASSERT_TRUE(undo.PushDpi(1, 2, "a"));
    ASSERT_TRUE(undo.PushDpi(2, 3, "b"));
    ASSERT_TRUE(undo.PushDpi(3, 4, "c"));
    EXPECT_FALSE(undo.DropUndone());  // nothing undone
    int code = 0;
    undo.Undo(&doc, nullptr, &code);
    undo.Undo(&doc, nullptr, &code);
    // Noted after the two undos, which have already lowered the level and the edit count.
    // DropUndone must not subtract the same steps a second time; only the change counter moves.
    const int64_t edits = doc.GetEditCount();
    const int level = undo.level;
    const uint64_t counter = undo.changeCounter;
    ASSERT_TRUE(undo.DropUndone());
    EXPECT_FALSE(undo.CanRedo());
    EXPECT_EQ(undo.GetCount(), 1);
    EXPECT_EQ(undo.GetUndoneOffset(), 0);
    EXPECT_EQ(undo.GetPosition(), 1);
    EXPECT_EQ(undo.level, level);
    EXPECT_EQ(doc.GetEditCount(), edits);
    EXPECT_EQ(undo.changeCounter, counter + 1);
    EXPECT_TRUE(undo.GetUndoItem(1)->IsEmpty());
    EXPECT_TRUE(undo.GetUndoItem(2)->IsEmpty());
    EXPECT_EQ(undo.GetUndoableSlots(), std::vector<int>{0});
    ASSERT_TRUE(undo.PushDpi(5, 6, "d"));
    EXPECT_EQ(undo.GetUndoItem(1)->label, "d");
}

}  // namespace undo_ring_test
}  // namespace neet
