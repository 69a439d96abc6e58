#include "canvas/core/tool_index.h"

#include "engine/document/app_settings.h"
#include "engine/document/tool_state.h"

namespace neet {

namespace {

bool MatchesRow(int32_t index, const CMangaToolState& s, int32_t selectPenMode) {
    const bool fillShape =
        s.IsFillShape0() || s.IsFillShape1() || s.IsFillShape2() || s.IsFillShape3();
    const bool selectShape =
        s.IsSelectShape0() || s.IsSelectShape1() || s.IsSelectShape2() || s.IsSelectShape3();
    switch (index) {
        case kToolIndexBrush:
            return s.IsBrush();
        case kToolIndexEraser:
            return s.IsEraser();
        case kToolIndexDot:
            return s.IsDotBrush();
        case kToolIndexLiquify:
            return s.IsLiquify();
        case kToolIndexMove:
            return s.IsMoveLayer();
        case kToolIndexBucket:
            return s.IsBucket();
        case kToolIndexGradient:
            return s.IsGradient();
        case kToolIndexFill:
            return fillShape;
        case kToolIndexLassoFill:
            return s.IsLassoFill();
        case kToolIndexSelect:
            return selectShape;
        case kToolIndexLasso:
            return s.IsLasso();
        case kToolIndexWand:
            return s.IsMagicWand();
        case kToolIndexSelectPen:
            return s.IsSelectPen() && selectPenMode == 0;
        case kToolIndexSelectEraser:
            return s.IsSelectPen() && selectPenMode == 1;
        case kToolIndexText:
            return s.IsText();
        case kToolIndexOperation:
            return s.IsOperation();
        case kToolIndexPanelDivide:
            return s.IsPanelDivide();
        case kToolIndexEyedropper:
            return s.IsEyedropper();
        case kToolIndexHand:
            return s.IsHand();
        default:
            return false;
    }
}

// The shape box entry a slot applies: the given one held to 0..3, or the state's own shape.
int32_t ShapeEntry(int32_t entry, int32_t current) {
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
    return kToolIndexBrush;
}

bool SetToolByIndex(int32_t index, CMangaToolState& state, CMangaSettings& settings,
                    int32_t fillShapeEntry, int32_t selectShapeEntry) {
    if (index < 0 || index >= kToolIndexCount) return false;
    using Setter = void (CMangaToolState::*)();
    static constexpr Setter kFillShapes[] = {
        &CMangaToolState::SetFillShape0, &CMangaToolState::SetFillShape1,
        &CMangaToolState::SetFillShape2, &CMangaToolState::SetFillShape3};
    static constexpr Setter kSelectShapes[] = {
        &CMangaToolState::SetSelectShape0, &CMangaToolState::SetSelectShape1,
        &CMangaToolState::SetSelectShape2, &CMangaToolState::SetSelectShape3};
    settings.selectToolActive = false;
    switch (index) {
        case kToolIndexBrush:
            state.SetBrush();
            break;
        case kToolIndexEraser:
            state.SetEraser();
            break;
        case kToolIndexDot:
            state.SetDotBrush();
            break;
        case kToolIndexLiquify:
            state.SetLiquify();
            break;
        case kToolIndexMove:
            state.SetMove();
            break;
        case kToolIndexBucket:
            state.SetBucket();
            break;
        case kToolIndexGradient:
            state.SetGradient();
            break;
        case kToolIndexFill:
            (state.*kFillShapes[ShapeEntry(fillShapeEntry, state.fillMode)])();
            break;
        case kToolIndexLassoFill:
            state.SetLassoFill();
            break;
        case kToolIndexSelect:
            (state.*kSelectShapes[ShapeEntry(selectShapeEntry, state.selectMode)])();
            break;
        case kToolIndexLasso:
            state.SetLasso();
            break;
        case kToolIndexWand:
            state.SetMagicWand();
            break;
        case kToolIndexSelectPen:
        case kToolIndexSelectEraser:
            state.SetSelectPen();
            settings.selectToolActive = true;
            settings.selectPenMode = index == kToolIndexSelectEraser ? 1 : 0;
            break;
        case kToolIndexText:
            state.SetText();
            break;
        case kToolIndexOperation:
            state.SetOperation();
            break;
        case kToolIndexPanelDivide:
            state.SetPanelDivide();
            break;
        case kToolIndexEyedropper:
            state.SetEyedropper();
            break;
        case kToolIndexHand:
            state.SetHand();
            break;
        default:
            break;
    }
    return true;
}

void CPenEraserSwitch::Enter(CMangaToolState& state, CMangaSettings& settings) {
    const int32_t current = CurrentToolIndex(state, settings);
    if (current == kToolIndexEraser || current == kToolIndexSelectEraser) {
        storedIndex = -1;
        return;
    }
    storedIndex = current;
    SetToolByIndex(current == kToolIndexSelectPen ? kToolIndexSelectEraser : kToolIndexEraser,
                   state, settings);
}

void CPenEraserSwitch::Leave(CMangaToolState& state, CMangaSettings& settings) {
    if (storedIndex >= 0) SetToolByIndex(storedIndex, state, settings);
    storedIndex = -1;
}

}  // namespace neet
