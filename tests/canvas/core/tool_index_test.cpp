/*
 * Checks the mapping between an index of the tool bar and the tool state with its settings, in
 * both directions. SetToolByIndex writes the state for a slot, and CurrentToolIndex reads a state
 * back as the index of the row it matches, or 0 if none does. CPenEraserSwitch builds on the two:
 * Enter remembers the current index and changes to an eraser, Leave goes back to the remembered
 * one. Several tests make new state objects for each case, because one tool's sub-mode can stay
 * behind when another is chosen.
 */
#include "canvas/core/tool_index.h"

#include <gtest/gtest.h>

#include "engine/document/app_settings.h"
#include "engine/document/tool_state.h"

namespace tool_index_test {

using namespace neet;

// Googletest makes a new object for each test, so both records start from their defaults every
// time.
class ToolIndexTest : public ::testing::Test {
protected:
    CMangaToolState state;
    CMangaSettings settings;
};

TEST_F(ToolIndexTest, NewStateIsTheBrush) {
    EXPECT_EQ(CurrentToolIndex(state, settings), kToolIndexBrush);
}

// Running the slot of each row gives the state that row matches first.
TEST_F(ToolIndexTest, EveryRowRoundTrips) {
    for (int32_t i = 0; i < kToolIndexCount; ++i) {
        CMangaToolState s;
        CMangaSettings st;
        ASSERT_TRUE(SetToolByIndex(i, s, st)) << i;
        EXPECT_EQ(CurrentToolIndex(s, st), i) << i;
        // The flag is on for the two selection brush slots and off for all the others.
        EXPECT_EQ(st.selectToolActive, i == kToolIndexSelectPen || i == kToolIndexSelectEraser)
            << i;
    }
}

TEST_F(ToolIndexTest, ShapeBoxEntriesOfFillAndSelect) {
    // The fourth argument picks a fill shape and the fifth a selection shape; -1 stands for no
    // entry.
    ASSERT_TRUE(SetToolByIndex(kToolIndexFill, state, settings, 2));
    EXPECT_EQ(state.tool, kToolFill);
    EXPECT_EQ(state.fillMode, kFillSuperEllipse);
    EXPECT_EQ(CurrentToolIndex(state, settings), kToolIndexFill);
    ASSERT_TRUE(SetToolByIndex(kToolIndexSelect, state, settings, -1, 2));
    EXPECT_EQ(state.tool, kToolSelect);
    EXPECT_EQ(state.selectMode, kSelectSuperEllipse);
    EXPECT_EQ(CurrentToolIndex(state, settings), kToolIndexSelect);
    // Without an entry the slot keeps the shape chosen last; out-of-box entries are held to it.
    SetToolByIndex(kToolIndexBrush, state, settings);
    SetToolByIndex(kToolIndexFill, state, settings);
    EXPECT_EQ(state.fillMode, kFillSuperEllipse);
    // 99 lies past the last entry and is held to it, which is the polygon.
    SetToolByIndex(kToolIndexFill, state, settings, 99);
    EXPECT_EQ(state.fillMode, kFillPolygon);
    // The bucket replaces the remembered shape, so the fill slot has nothing to return to and
    // starts at the rectangle.
    state.SetBucket();
    SetToolByIndex(kToolIndexFill, state, settings);
    EXPECT_EQ(state.fillMode, kFillRect);
}

TEST_F(ToolIndexTest, IndicesOutsideTheBarChangeNothing) {
    // Both values differ from a new state, so any write by a refused index would show.
    state.SetLasso();
    settings.selectToolActive = true;
    for (int32_t i : {-1, 19, 1000, INT32_MIN}) {
        EXPECT_FALSE(SetToolByIndex(i, state, settings)) << i;
        EXPECT_TRUE(state.IsLasso()) << i;
        EXPECT_TRUE(settings.selectToolActive) << i;
    }
}

// States no row matches answer 0; the selection pen needs its mode flag.
TEST_F(ToolIndexTest, UnmatchedStatesAnswerTheBrush) {
    const struct {
        int32_t tool;
        int32_t mode;
        int32_t penMode;
        int32_t index;
    } cases[] = {
        {kToolBrush, kBrushModePattern, 0, 0},
        {kToolFill, kFillLine, 0, 0},
        {kToolView, kViewRotate, 0, 0},
        {kToolMove, 1, 0, 0},
        {2, 0, 0, 0},
        {kToolSelect, kSelectPen, 1, 13},
        {kToolSelect, kSelectPen, 2, 0},
        {kToolOperation, 4, 0, 15},
    };
    for (const auto& c : cases) {
        CMangaToolState s;
        s.tool = c.tool;
        // Every mode field gets the same number, so a row need not say which of them its tool
        // reads.
        s.brushMode = s.fillMode = s.selectMode = s.operationMode = s.moveMode = s.viewMode =
            c.mode;
        settings.selectPenMode = c.penMode;
        EXPECT_EQ(CurrentToolIndex(s, settings), c.index) << c.tool << "/" << c.mode;
    }
}

TEST_F(ToolIndexTest, PenEraserEndReturnsToTheToolItLeft) {
    // The eraser chosen depends on the tool being left: the selection pen changes to the selection
    // eraser, the other tools listed to the ordinary one.
    const struct {
        int32_t from;
        int32_t eraser;
    } cases[] = {{kToolIndexLiquify, kToolIndexEraser},
                 {kToolIndexLassoFill, kToolIndexEraser},
                 {kToolIndexBrush, kToolIndexEraser},
                 {kToolIndexHand, kToolIndexEraser},
                 {kToolIndexSelectPen, kToolIndexSelectEraser}};
    for (const auto& c : cases) {
        CMangaToolState s;
        CMangaSettings st;
        CPenEraserSwitch pen;
        SetToolByIndex(c.from, s, st);
        pen.Enter(s, st);
        EXPECT_EQ(CurrentToolIndex(s, st), c.eraser) << c.from;
        EXPECT_EQ(pen.GetStoredIndex(), c.from);
        pen.Leave(s, st);
        EXPECT_EQ(CurrentToolIndex(s, st), c.from) << c.from;
        // Leaving forgets the stored index, and -1 means that nothing is waiting to be restored.
        EXPECT_EQ(pen.GetStoredIndex(), -1);
    }
}

TEST_F(ToolIndexTest, PenEraserEndLeavesAnEraserAlone) {
    for (int32_t from : {kToolIndexEraser, kToolIndexSelectEraser}) {
        CMangaToolState s;
        CMangaSettings st;
        CPenEraserSwitch pen;
        SetToolByIndex(from, s, st);
        // With an eraser already chosen there is nothing to switch, so Enter must not arrange a
        // return that would later undo the user's own choice.
        pen.Enter(s, st);
        EXPECT_EQ(CurrentToolIndex(s, st), from);
        // The user picks another tool while the eraser end is down: leaving restores nothing.
        SetToolByIndex(kToolIndexText, s, st);
        pen.Leave(s, st);
        EXPECT_EQ(CurrentToolIndex(s, st), kToolIndexText) << from;
    }
}

}  // namespace tool_index_test
