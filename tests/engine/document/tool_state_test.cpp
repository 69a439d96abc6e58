/*
 * Pins down which tool and sub-mode numbers make each tested CMangaToolState predicate true, and
 * which fields its setters write. StateOf builds a state from two numbers, a table row lists the
 * pairs where a predicate holds, and CheckRows sweeps a grid of states, so a predicate that is
 * true too often fails just as one that is true too rarely. The alt modifier setting and the two
 * symmetry records live outside the state, so the tests that change them put a plain value back
 * before they end.
 */
#include "engine/document/tool_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/system/ui_scale.h"

namespace tool_state_test {

using namespace neet;

// A state of tool t whose own sub-mode field is m; tools without sub-modes get m in every field,
// so that no stray field makes a predicate true.
CMangaToolState StateOf(int32_t t, int32_t m) {
    // Fields that the switch leaves alone keep their initial 0. StateOf(5, 6) therefore has
    // selectMode 6 and brushMode 0, and a predicate that looked at brushMode without checking the
    // tool would show up as true there.
    CMangaToolState s;
    s.tool = t;
    switch (t) {
        case kToolBrush:
            s.brushMode = m;
            break;
        case kToolFill:
            s.fillMode = m;
            break;
        case kToolOperation:
            s.operationMode = m;
            break;
        case kToolSelect:
            s.selectMode = m;
            break;
        case kToolMove:
            s.moveMode = m;
            break;
        case kToolView:
            s.viewMode = m;
            break;
        default:
            // Reached by tools 2, 4, 8, 9 and 10 of the sweep. With m in all six fields, a
            // predicate that skips its tool check becomes true here for its own mode and fails the
            // row.
            s.brushMode = s.fillMode = s.selectMode = s.operationMode = s.moveMode = s.viewMode = m;
            break;
    }
    return s;
}

// (tool, sub-mode) pairs; sub-mode -1 stands for every sub-mode of the tool.
struct TPair {
    int32_t tool;
    int32_t mode;
};

bool InPairs(const std::vector<TPair>& pairs, int32_t t, int32_t m) {
    // A negative mode in the pair is the wildcard: {0, -1} matches (0, 11) and also (0, -1), while
    // {0, 0} matches (0, 0) alone. The sweep itself passes m = -1, so a family predicate has to
    // hold even for a sub-mode outside the usual range.
    for (const TPair& p : pairs)
        if (p.tool == t && (p.mode < 0 || p.mode == m)) return true;
    return false;
}

// One predicate and the complete list of states where it is true. A pair left out of trueFor is a
// claim that the predicate is false there, so a new sub-mode that a predicate accepts must be
// added to its row.
struct TPredicateRow {
    const char* name;
    std::function<bool(const CMangaToolState&)> test;
    std::vector<TPair> trueFor;
};

// Every predicate over every tool 0..10 and sub-mode -1..11 is true exactly on its row's pairs.
void CheckRows(const std::vector<TPredicateRow>& rows, const std::string& context) {
    // Each row is tried on 11 tools times 13 sub-modes, 143 states. The expectations are not
    // fatal, so one run reports every state that disagrees.
    for (const TPredicateRow& r : rows)
        for (int32_t t = 0; t <= 10; ++t)
            for (int32_t m = -1; m <= 11; ++m)
                EXPECT_EQ(r.test(StateOf(t, m)), InPairs(r.trueFor, t, m))
                    << context << r.name << " tool " << t << " mode " << m;
}

TEST(ToolState, NewStateIsTheBrush) {
    const CMangaToolState s;
    EXPECT_EQ(s.tool, 0);
    EXPECT_EQ(s.brushMode + s.fillMode + s.selectMode + s.operationMode + s.moveMode + s.viewMode +
                  s.reserved1 + s.reserved2,
              0);
    EXPECT_TRUE(s.IsBrush());
    // The tool, six sub-modes and two reserved fields make nine 32-bit values with no padding.
    // Adding a field or changing the width of one breaks this line.
    EXPECT_EQ(sizeof(CMangaToolState), 9 * sizeof(int32_t));
}

TEST(ToolState, SettersSetTheToolAndOneSubModeOnly) {
    using S = CMangaToolState;
    // One setter and what it may touch. The setter and the field are member pointers, so one loop
    // can run them all on a fresh state.
    struct Case {
        const char* name;
        void (S::*set)();
        int32_t tool;
        int32_t S::*field;  // null: no sub-mode
        // Not looked at when field is null.
        int32_t mode;
    };
    const Case cases[] = {
        {"brush", &S::SetBrush, 0, &S::brushMode, 0},
        {"eraser", &S::SetEraser, 0, &S::brushMode, 1},
        {"dot", &S::SetDotBrush, 0, &S::brushMode, 2},
        {"liquify", &S::SetLiquify, 0, &S::brushMode, 4},
        {"divide", &S::SetPanelDivide, 4, nullptr, 0},
        {"bucket", &S::SetBucket, 1, &S::fillMode, 6},
        {"fill0", &S::SetFillShape0, 1, &S::fillMode, 0},
        {"fill1", &S::SetFillShape1, 1, &S::fillMode, 1},
        {"fill2", &S::SetFillShape2, 1, &S::fillMode, 2},
        {"fill3", &S::SetFillShape3, 1, &S::fillMode, 3},
        {"lasso fill", &S::SetLassoFill, 1, &S::fillMode, 10},
        {"gradient", &S::SetGradient, 9, nullptr, 0},
        {"move", &S::SetMove, 6, &S::moveMode, 0},
        {"operation objects", &S::SetOperationObjects, 3, &S::operationMode, 0},
        {"operation layers", &S::SetOperationLayers, 3, &S::operationMode, 1},
        {"select0", &S::SetSelectShape0, 5, &S::selectMode, 0},
        {"select1", &S::SetSelectShape1, 5, &S::selectMode, 1},
        {"select2", &S::SetSelectShape2, 5, &S::selectMode, 2},
        {"select3", &S::SetSelectShape3, 5, &S::selectMode, 3},
        {"lasso", &S::SetLasso, 5, &S::selectMode, 4},
        {"wand", &S::SetMagicWand, 5, &S::selectMode, 5},
        {"select pen", &S::SetSelectPen, 5, &S::selectMode, 6},
        {"text", &S::SetText, 8, nullptr, 0},
        {"hand", &S::SetHand, 7, &S::viewMode, 0},
        {"eyedropper", &S::SetEyedropper, 7, &S::viewMode, 2},
    };
    int32_t S::*const fields[] = {&S::brushMode,     &S::fillMode, &S::selectMode,
                                  &S::operationMode, &S::moveMode, &S::viewMode};
    for (const Case& c : cases) {
        S s;
        // 7 is a marker that no row expects as its mode. A field still holding 7 after the call
        // was left alone, and a setter that writes 0 is told apart from one that writes nothing.
        for (auto f : fields) s.*f = 7;
        (s.*c.set)();
        EXPECT_EQ(s.tool, c.tool) << c.name;
        // When c.field is null no f equals it, so all six fields must still be 7. For the bucket
        // row only fillMode must have become 6.
        for (auto f : fields) EXPECT_EQ(s.*f, f == c.field ? c.mode : 7) << c.name;
    }
}

TEST(ToolState, OperationKeepsTheLastObjectOrLayerChoice) {
    CMangaToolState s;
    // SetOperation has no row in the setter table because its result depends on the past: it picks
    // the tool and leaves operationMode as it was. Here operationMode becomes 1, survives the
    // change to the brush, and SetOperation returns to (3, 1), the layers state.
    s.SetOperationLayers();
    s.SetBrush();
    s.SetOperation();
    EXPECT_TRUE(s.IsOperationLayers());
    s.SetOperationObjects();
    s.SetHand();
    s.SetOperation();
    EXPECT_TRUE(s.IsOperationObjects());
}

TEST(ToolState, BrushAfterTheEraserIsTheBrush) {
    CMangaToolState s;
    // The brush tool does not remember its sub-mode as the operation tool does. SetEraser leaves
    // brushMode at 1, so SetBrush has to write 0 as well as the tool, or the state would still be
    // the eraser.
    s.SetEraser();
    s.SetBrush();
    EXPECT_TRUE(s.IsBrush());
    EXPECT_FALSE(s.IsEraser());
}

TEST(ToolState, PlainPredicatesHoldExactlyOnTheirStates) {
    using S = CMangaToolState;
    // Wraps a const predicate without arguments so that it fits the row's std::function. The
    // member pointer is captured by value, since the returned callable outlives this call.
    auto P = [](bool (S::*f)() const) { return [f](const S& s) { return (s.*f)(); }; };
    // The combined predicates in the lower rows differ in small ways that are easy to lose.
    // UsesBrushCursor leaves out (0, 2), UsesSnappedPointer takes (5, 3) but not (5, 2), and
    // UsesFillSymmetry skips fill modes 6, 9 and 10. The argument of UsesBrushSymmetry adds tools
    // 6 and 3 to the brush family.
    const std::vector<TPredicateRow> rows = {
        {"IsBrushFamily", P(&S::IsBrushFamily), {{0, -1}}},
        {"IsBrush", P(&S::IsBrush), {{0, 0}}},
        {"IsEraser", P(&S::IsEraser), {{0, 1}}},
        {"IsDotBrush", P(&S::IsDotBrush), {{0, 2}}},
        {"IsPatternBrush", P(&S::IsPatternBrush), {{0, 3}}},
        {"IsLiquify", P(&S::IsLiquify), {{0, 4}}},
        {"IsFillFamily", P(&S::IsFillFamily), {{1, -1}}},
        {"IsFillShape0", P(&S::IsFillShape0), {{1, 0}}},
        {"IsFillShape3", P(&S::IsFillShape3), {{1, 3}}},
        {"IsBucket", P(&S::IsBucket), {{1, 6}}},
        {"IsLassoFill", P(&S::IsLassoFill), {{1, 10}}},
        {"IsFillLine", P(&S::IsFillLine), {{1, 4}}},
        {"IsFillLine2", P(&S::IsFillLine2), {{1, 5}}},
        {"IsFillFrame", P(&S::IsFillFrame), {{1, 7}}},
        {"IsFillRectFrame", P(&S::IsFillRectFrame), {{1, 8}}},
        {"IsFillEllipse2", P(&S::IsFillEllipse2), {{1, 9}}},
        {"IsOperation", P(&S::IsOperation), {{3, -1}}},
        {"IsOperationObjects", P(&S::IsOperationObjects), {{3, 0}}},
        {"IsOperationLayers", P(&S::IsOperationLayers), {{3, 1}}},
        {"IsOperation4", P(&S::IsOperation4), {{3, 4}}},
        {"IsPanelDivide", P(&S::IsPanelDivide), {{4, -1}}},
        {"IsSelectFamily", P(&S::IsSelectFamily), {{5, -1}}},
        {"IsSelectShape2", P(&S::IsSelectShape2), {{5, 2}}},
        {"IsLasso", P(&S::IsLasso), {{5, 4}}},
        {"IsMagicWand", P(&S::IsMagicWand), {{5, 5}}},
        {"IsSelectPen", P(&S::IsSelectPen), {{5, 6}}},
        {"IsMove", P(&S::IsMove), {{6, -1}}},
        {"IsMoveLayer", P(&S::IsMoveLayer), {{6, 0}}},
        {"IsMove2", P(&S::IsMove2), {{6, 1}}},
        {"IsViewTool", P(&S::IsViewTool), {{7, -1}}},
        {"IsHand", P(&S::IsHand), {{7, 0}}},
        {"IsRotateTool", P(&S::IsRotateTool), {{7, 1}}},
        {"IsEyedropper", P(&S::IsEyedropper), {{7, 2}}},
        {"IsZoomInTool", P(&S::IsZoomInTool), {{7, 3}}},
        {"IsZoomOutTool", P(&S::IsZoomOutTool), {{7, 4}}},
        {"IsViewTool5", P(&S::IsViewTool5), {{7, 5}}},
        {"IsText", P(&S::IsText), {{8, -1}}},
        {"IsGradient", P(&S::IsGradient), {{9, -1}}},
        {"IsBrushFamilyOrSelectPen", P(&S::IsBrushFamilyOrSelectPen), {{0, -1}, {5, 6}}},
        {"IsBrushOrSelectPen", P(&S::IsBrushOrSelectPen), {{0, 0}, {5, 6}}},
        {"UsesBrushCursor", P(&S::UsesBrushCursor), {{0, 0}, {0, 1}, {0, 3}, {0, 4}, {5, 6}}},
        {"IsFreehandTool",
         P(&S::IsFreehandTool),
         {{0, 0}, {0, 1}, {0, 3}, {0, 4}, {5, 4}, {5, 6}, {1, 10}}},
        {"UsesFillSymmetry",
         P(&S::UsesFillSymmetry),
         {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 7}, {1, 8}}},
        {"IsLayerEditingTool",
         P(&S::IsLayerEditingTool),
         {{0, -1}, {1, -1}, {3, -1}, {6, -1}, {8, -1}, {9, -1}}},
        {"IsBoxShapeTool",
         P(&S::IsBoxShapeTool),
         {{1, 0}, {1, 1}, {1, 2}, {1, 8}, {1, 9}, {5, 0}, {5, 1}, {5, 2}}},
        {"IsDragShapeTool",
         P(&S::IsDragShapeTool),
         {{1, 0}, {1, 1}, {1, 2}, {1, 8}, {1, 9}, {5, 0}, {5, 1}, {5, 2}}},
        {"UsesSnappedPointer",
         P(&S::UsesSnappedPointer),
         {{1, 0},
          {1, 1},
          {1, 2},
          {1, 3},
          {1, 4},
          {1, 5},
          {1, 7},
          {1, 8},
          {1, 9},
          {5, 0},
          {5, 1},
          {5, 3}}},
        {"UsesBrushSymmetry(false)",
         [](const S& s) { return s.UsesBrushSymmetry(false); },
         {{0, -1}}},
        {"UsesBrushSymmetry(true)",
         [](const S& s) { return s.UsesBrushSymmetry(true); },
         {{0, -1}, {6, -1}, {3, -1}}},
    };
    CheckRows(rows, "");
}

// The predicates that read the brush shape mode, for each mode 0..9 of the tool options.
TEST(ToolState, ShapeModePredicatesHoldExactlyOnTheirStates) {
    using S = CMangaToolState;
    // Shape -1 is tried too. For -1, 0 and 9 none of the conditions below adds a brush pair, so
    // the brush must stay out of all five predicates.
    for (int32_t shape = -1; shape <= 9; ++shape) {
        auto in = [shape](std::initializer_list<int> l) {
            for (int v : l)
                if (v == shape) return true;
            return false;
        };
        std::vector<TPair> box = {{1, 0}, {1, 1}, {1, 2}, {1, 8}, {1, 9}, {5, 0}, {5, 1}, {5, 2}};
        // The pairs of tools 1 and 5 hold for any shape; only the brush depends on it. Shape 5
        // makes the whole brush family a box tool but adds nothing to the cornered list below.
        if (in({4, 5, 6})) box.push_back({0, -1});
        std::vector<TPair> cornered = {{1, 0}, {1, 2}, {1, 3}, {5, 0}, {5, 2}, {5, 3}};
        // Narrower than the box case: with shape 4 or 6 only brush modes 0 and 1 count as
        // cornered, so (0, 2) is a box tool with shape 4 but not a cornered one.
        if (in({4, 6})) cornered.insert(cornered.end(), {{0, 0}, {0, 1}});
        std::vector<TPair> shapeTool = {{1, 3}, {1, 4}, {1, 5}, {1, 7}, {5, 3}};
        if (in({2, 3})) shapeTool.push_back({0, -1});
        // Stays empty unless the shape is 7 or 8, which demands false from IsBrushCurveShape on
        // the whole grid.
        std::vector<TPair> curve;
        if (in({7, 8})) curve.push_back({0, -1});
        std::vector<TPair> line = {{9, -1}, {7, 5}, {4, -1}};
        if (shape == 1) line.push_back({0, -1});
        // Rebuilt for every shape, because both the expected pairs and the argument captured by
        // the lambdas change with it.
        const std::vector<TPredicateRow> rows = {
            {"IsBoxShapeToolOrBrushBox",
             [shape](const S& s) { return s.IsBoxShapeToolOrBrushBox(shape); }, box},
            {"IsCorneredShapeTool", [shape](const S& s) { return s.IsCorneredShapeTool(shape); },
             cornered},
            {"IsShapeTool", [shape](const S& s) { return s.IsShapeTool(shape); }, shapeTool},
            {"IsBrushCurveShape", [shape](const S& s) { return s.IsBrushCurveShape(shape); },
             curve},
            {"ShowsLinePreview", [shape](const S& s) { return s.ShowsLinePreview(shape); }, line},
        };
        CheckRows(rows, "shape " + std::to_string(shape) + ": ");
    }
}

TEST(ToolState, AltEyedropperFollowsTheSubtractKey) {
    for (bool altSubtracts : {false, true}) {
        SetUseAltModifier(altSubtracts);
        // Brush sub-mode 3 is refused under either setting. Every selection sub-mode is refused
        // only while alt subtracts, so (5, 0) allows the eyedropper in the first pass and refuses
        // it in the second.
        std::vector<TPair> refused = {{0, 3}};
        if (altSubtracts) refused.push_back({5, -1});
        for (int32_t t = 0; t <= 10; ++t)
            for (int32_t m = -1; m <= 11; ++m)
                EXPECT_EQ(StateOf(t, m).AllowsAltEyedropper(), !InPairs(refused, t, m))
                    << "alt " << altSubtracts << " tool " << t << " mode " << m;
    }
    // The setting is not part of the state and outlives this test, so later tests would otherwise
    // run with alt still subtracting.
    SetUseAltModifier(false);
}

TEST(ToolState, SymmetryLookupHandsOutTheProcessRecords) {
    struct Case {
        int32_t tool;
        int32_t mode;
        // Passed to GetSymmetry; true lets tools 3 and 6 share the brush record and changes
        // nothing for the other tools listed.
        bool include;
        TSymmetry* want;
    };
    TSymmetry* brush = &GetBrushSymmetry();
    TSymmetry* fill = &GetFillSymmetry();
    // The table tells the records apart by address, so it would prove nothing if both lookups gave
    // the same object.
    ASSERT_NE(brush, fill);
    // Compares pointers, not contents: a caller has to get the shared record itself, so that a
    // change made through it is seen by everyone. Null means the tool has no symmetry, as for (1,
    // 6), and callers must expect it.
    const Case cases[] = {
        {0, 0, false, brush},    {0, 4, false, brush},   {6, 0, false, nullptr},
        {6, 0, true, brush},     {3, 1, false, nullptr}, {3, 1, true, brush},
        {1, 0, false, fill},     {1, 5, true, fill},     {1, 6, false, nullptr},
        {1, 7, false, fill},     {1, 8, false, fill},    {1, 9, false, nullptr},
        {1, 10, false, nullptr}, {5, 0, true, nullptr},  {7, 0, true, nullptr},
        {9, 0, true, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StateOf(c.tool, c.mode).GetSymmetry(c.include), c.want)
            << c.tool << "/" << c.mode << " " << c.include;
}

TEST(ToolState, CopySymmetryIsTheWholeRecordOrADefault) {
    // Three fields are moved off their defaults so that a copy which dropped one of them would be
    // noticed.
    GetBrushSymmetry().mode = TSymmetry::kRotation;
    GetBrushSymmetry().count = 6;
    GetBrushSymmetry().centreLatch = true;
    const TSymmetry copy = StateOf(0, 0).CopySymmetry(false);
    EXPECT_EQ(copy.mode, TSymmetry::kRotation);
    EXPECT_EQ(copy.count, 6);
    EXPECT_TRUE(copy.centreLatch);
    // The view tool has no record even with the argument true, so the result is a default one
    // rather than a null to check for. Its copy count is 1, not 0.
    const TSymmetry none = StateOf(7, 0).CopySymmetry(true);
    EXPECT_EQ(none.mode, TSymmetry::kNone);
    EXPECT_EQ(none.GetCopyCount(), 1u);
    // The record is shared by the process; without this reset a later test would find a rotation
    // of 6 in it.
    GetBrushSymmetry() = TSymmetry();
}

}  // namespace tool_state_test
