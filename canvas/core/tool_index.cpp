/*
 * Translates between tool-bar indexes and the tool state in both directions. Tools that stand
 * alone are rows of one table, each with the member function that tests for the tool and the one
 * that sets it; the remaining indexes go through the switches in MatchesRow and SetToolByIndex.
 * CurrentToolIndex tries the indexes in order with the same test that ToolIndexMatches uses.
 * CPenEraserSwitch builds on both directions: it reads the current index, sets an eraser, and
 * later sets the remembered index again.
 */
#include "canvas/core/tool_index.h"

#include "engine/document/app_settings.h"
#include "engine/document/tool_state.h"

namespace neet {

namespace {

// The rows that are one tool alone: how the state shows it and how a slot sets it. The fill,
// select and selection pen rows also read the shape or the pen mode and stand in switches below.
struct TToolRow {
    int32_t index;
    bool (CMangaToolState::*is)() const;
    void (CMangaToolState::*set)();
};

// Indexes 7, 9, 12 and 13 are left out on purpose; a new index needs either a row here or a case
// in both switches. Row order does not matter, as rows are found by index.
constexpr TToolRow kToolRows[] = {
    {kToolIndexBrush, &CMangaToolState::IsBrush, &CMangaToolState::SetBrush},
    {kToolIndexEraser, &CMangaToolState::IsEraser, &CMangaToolState::SetEraser},
    {kToolIndexDot, &CMangaToolState::IsDotBrush, &CMangaToolState::SetDotBrush},
    {kToolIndexLiquify, &CMangaToolState::IsLiquify, &CMangaToolState::SetLiquify},
    {kToolIndexMove, &CMangaToolState::IsMoveLayer, &CMangaToolState::SetMove},
    {kToolIndexBucket, &CMangaToolState::IsBucket, &CMangaToolState::SetBucket},
    {kToolIndexGradient, &CMangaToolState::IsGradient, &CMangaToolState::SetGradient},
    {kToolIndexLassoFill, &CMangaToolState::IsLassoFill, &CMangaToolState::SetLassoFill},
    {kToolIndexLasso, &CMangaToolState::IsLasso, &CMangaToolState::SetLasso},
    {kToolIndexWand, &CMangaToolState::IsMagicWand, &CMangaToolState::SetMagicWand},
    {kToolIndexText, &CMangaToolState::IsText, &CMangaToolState::SetText},
    {kToolIndexOperation, &CMangaToolState::IsOperation, &CMangaToolState::SetOperation},
    {kToolIndexPanelDivide, &CMangaToolState::IsPanelDivide, &CMangaToolState::SetPanelDivide},
    {kToolIndexEyedropper, &CMangaToolState::IsEyedropper, &CMangaToolState::SetEyedropper},
    {kToolIndexHand, &CMangaToolState::IsHand, &CMangaToolState::SetHand},
};

const TToolRow* FindToolRow(int32_t index) {
    for (const TToolRow& row : kToolRows)
        if (row.index == index) return &row;
    return nullptr;
}

bool MatchesRow(int32_t index, const CMangaToolState& s, int32_t selectPenMode) {
    if (const TToolRow* row = FindToolRow(index)) return (s.*row->is)();
    switch (index) {
        case kToolIndexFill:
            return s.IsFillShape0() || s.IsFillShape1() || s.IsFillShape2() || s.IsFillShape3();
        case kToolIndexSelect:
            return s.IsSelectShape0() || s.IsSelectShape1() || s.IsSelectShape2() ||
                   s.IsSelectShape3();
        // Pen and eraser are one tool in the state and differ only by the mode; with a mode other
        // than 0 or 1 neither row matches.
        case kToolIndexSelectPen:
            return s.IsSelectPen() && selectPenMode == 0;
        case kToolIndexSelectEraser:
            return s.IsSelectPen() && selectPenMode == 1;
        default:
            return false;
    }
}

// The shape box entry a slot applies: the given one held to 0..3, or the state's own shape.
int32_t ShapeEntry(int32_t entry, int32_t current) {
    // An entry of -1 gives 2 when the state's shape is 2 and 0 when it is 7; an entry of 9 gives
    // 3. The result therefore always fits the four-element setter arrays.
    if (entry < 0) return (current >= 0 && current <= 3) ? current : 0;
    return entry > 3 ? 3 : entry;
}

}  // namespace

bool ToolIndexMatches(int32_t index, const CMangaToolState& state, const CMangaSettings& settings) {
    return MatchesRow(index, state, settings.selectPenMode);
}

int32_t CurrentToolIndex(const CMangaToolState& state, const CMangaSettings& settings) {
    for (int32_t i = 0; i < kToolIndexCount; ++i)
        if (MatchesRow(i, state, settings.selectPenMode)) return i;
    // A caller cannot tell this fallback from a state that really is the brush.
    return kToolIndexBrush;
}

bool SetToolByIndex(int32_t index, CMangaToolState& state, CMangaSettings& settings,
                    int32_t fillShapeEntry, int32_t selectShapeEntry) {
    if (index < 0 || index >= kToolIndexCount) return false;
    using Setter = void (CMangaToolState::*)();
    // The position in the array is the shape number, so the order of the setters must not change.
    static constexpr Setter kFillShapes[] = {
        &CMangaToolState::SetFillShape0, &CMangaToolState::SetFillShape1,
        &CMangaToolState::SetFillShape2, &CMangaToolState::SetFillShape3};
    static constexpr Setter kSelectShapes[] = {
        &CMangaToolState::SetSelectShape0, &CMangaToolState::SetSelectShape1,
        &CMangaToolState::SetSelectShape2, &CMangaToolState::SetSelectShape3};
    // Cleared for every tool first; only the selection pen and eraser cases set it again.
    settings.selectToolActive = false;
    if (const TToolRow* row = FindToolRow(index)) {
        (state.*row->set)();
        return true;
    }
    switch (index) {
        case kToolIndexFill:
            (state.*kFillShapes[ShapeEntry(fillShapeEntry, state.fillMode)])();
            break;
        case kToolIndexSelect:
            (state.*kSelectShapes[ShapeEntry(selectShapeEntry, state.selectMode)])();
            break;
        case kToolIndexSelectPen:
        case kToolIndexSelectEraser:
            state.SetSelectPen();
            settings.selectToolActive = true;
            settings.selectPenMode = index == kToolIndexSelectEraser ? 1 : 0;
            break;
        default:
            break;
    }
    return true;
}

void CPenEraserSwitch::Enter(CMangaToolState& state, CMangaSettings& settings) {
    const int32_t current = CurrentToolIndex(state, settings);
    if (current == kToolIndexEraser || current == kToolIndexSelectEraser) {
        // Also drops an index left from an earlier Enter, so Leave has nothing to restore.
        storedIndex = -1;
        return;
    }
    // From the selection pen (12) this stores 12 and sets 13; from the hand (18) it stores 18 and
    // sets 1. Enter and Leave must alternate, since a second Enter finds an eraser current and
    // forgets the stored tool.
    storedIndex = current;
    SetToolByIndex(current == kToolIndexSelectPen ? kToolIndexSelectEraser : kToolIndexEraser,
                   state, settings);
}

void CPenEraserSwitch::Leave(CMangaToolState& state, CMangaSettings& settings) {
    // No shape entries are passed, so a fill or select tool returns with the shape the state holds
    // at that moment.
    if (storedIndex >= 0) SetToolByIndex(storedIndex, state, settings);
    storedIndex = -1;
}

}  // namespace neet
