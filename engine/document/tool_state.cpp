/*
 * Stores a tool choice as a family in tool plus one sub-mode field, and answers the canvas code's
 * questions from that pair. Sub-mode fields keep their values while another family is current, so
 * a predicate that reads one also checks tool. The brush shape mode is not held here and comes in
 * as an argument. The symmetry rulers live outside the class as process-wide objects; GetSymmetry
 * picks one through its two predicates. A default-constructed state already means the plain brush,
 * so no setter has to run first.
 */
#include "engine/document/tool_state.h"

#include <initializer_list>

#include "base/system/ui_scale.h"

namespace neet {

namespace {

// Sets of sub-modes as bit masks, so each predicate reads as its table row.
constexpr uint32_t Bits(std::initializer_list<int> modes) {
    // Modes must lie in 0..31, the width of the mask. Bits({0, 1, 3, 4}) gives 1 + 2 + 8 + 16 =
    // 27.
    uint32_t m = 0;
    for (int v : modes) m |= 1u << v;
    return m;
}

// The cast turns a negative mode into a huge unsigned value, so one comparison rejects both ends
// before the shift, which is undefined from 32 up. With mask 27, mode 3 gives 27 >> 3 = 3, low bit
// set, true; mode 2 gives 6, low bit clear, false.
bool In(int32_t v, uint32_t mask) {
    return static_cast<uint32_t>(v) < 32u && ((mask >> v) & 1u) != 0;
}

// Leaves out the dot brush (2).
constexpr uint32_t kBrushCursorModes = Bits({0, 1, 3, 4});
// Leaves out the bucket (6), kFillEllipse2 (9) and the lasso (10), so GetSymmetry returns null for
// them.
constexpr uint32_t kFillSymmetryModes = Bits({0, 1, 2, 3, 4, 5, 7, 8});
// Indexed by the tool field, not by a sub-mode: panel divide (4), selection (5) and view (7) are
// out.
constexpr uint32_t kLayerEditingTools = Bits({0, 1, 3, 6, 8, 9});
constexpr uint32_t kFillBoxModes = Bits({0, 1, 2, 8, 9});
constexpr uint32_t kSelectBoxModes = Bits({0, 1, 2});
// Indexed by the brush shape mode of the tool options, not by brushMode; the same holds for the
// other masks named after brush shapes.
constexpr uint32_t kBrushBoxShapes = Bits({4, 5, 6});
// Serves both fill and selection, which works because the first four values of EFillMode and
// ESelectMode agree. Renumbering either enum would break it.
constexpr uint32_t kCorneredModes = Bits({0, 2, 3});
constexpr uint32_t kBrushCorneredShapes = Bits({4, 6});
constexpr uint32_t kFillSnappedModes = Bits({0, 1, 2, 3, 4, 5, 7, 8, 9});
constexpr uint32_t kSelectSnappedModes = Bits({0, 1, 3});
constexpr uint32_t kFillShapeModes = Bits({3, 4, 5, 7});
constexpr uint32_t kBrushShapeShapes = Bits({2, 3});
constexpr uint32_t kBrushCurveShapes = Bits({7, 8});

}  // namespace

// --- Set-tool operations -----------------------------------------------------------------------

void CMangaToolState::SetBrush() {
    tool = kToolBrush;
    brushMode = kBrushModeBrush;
}
void CMangaToolState::SetEraser() {
    tool = kToolBrush;
    brushMode = kBrushModeEraser;
}
void CMangaToolState::SetDotBrush() {
    tool = kToolBrush;
    brushMode = kBrushModeDot;
}
void CMangaToolState::SetLiquify() {
    tool = kToolBrush;
    brushMode = kBrushModeLiquify;
}
void CMangaToolState::SetPanelDivide() {
    tool = kToolPanelDivide;
}
void CMangaToolState::SetBucket() {
    tool = kToolFill;
    fillMode = kFillBucket;
}
void CMangaToolState::SetFillShape0() {
    tool = kToolFill;
    fillMode = kFillRect;
}
void CMangaToolState::SetFillShape1() {
    tool = kToolFill;
    fillMode = kFillEllipse;
}
void CMangaToolState::SetFillShape2() {
    tool = kToolFill;
    fillMode = kFillSuperEllipse;
}
void CMangaToolState::SetFillShape3() {
    tool = kToolFill;
    fillMode = kFillPolygon;
}
void CMangaToolState::SetLassoFill() {
    tool = kToolFill;
    fillMode = kFillLasso;
}
void CMangaToolState::SetGradient() {
    tool = kToolGradient;
}
void CMangaToolState::SetMove() {
    // Unlike SetOperation, this resets the sub-mode, so IsMoveLayer holds afterwards.
    tool = kToolMove;
    moveMode = 0;
}
void CMangaToolState::SetOperation() {
    tool = kToolOperation;
}
void CMangaToolState::SetOperationObjects() {
    tool = kToolOperation;
    operationMode = 0;
}
void CMangaToolState::SetOperationLayers() {
    tool = kToolOperation;
    operationMode = 1;
}
void CMangaToolState::SetSelectShape0() {
    tool = kToolSelect;
    selectMode = kSelectRect;
}
void CMangaToolState::SetSelectShape1() {
    tool = kToolSelect;
    selectMode = kSelectEllipse;
}
void CMangaToolState::SetSelectShape2() {
    tool = kToolSelect;
    selectMode = kSelectSuperEllipse;
}
void CMangaToolState::SetSelectShape3() {
    tool = kToolSelect;
    selectMode = kSelectPolygon;
}
void CMangaToolState::SetLasso() {
    tool = kToolSelect;
    selectMode = kSelectLasso;
}
void CMangaToolState::SetMagicWand() {
    tool = kToolSelect;
    selectMode = kSelectWand;
}
void CMangaToolState::SetSelectPen() {
    tool = kToolSelect;
    selectMode = kSelectPen;
}
void CMangaToolState::SetText() {
    tool = kToolText;
}
void CMangaToolState::SetHand() {
    tool = kToolView;
    viewMode = kViewHand;
}
void CMangaToolState::SetEyedropper() {
    tool = kToolView;
    viewMode = kViewEyedropper;
}

// --- Symmetry ----------------------------------------------------------------------------------

TSymmetry* CMangaToolState::GetSymmetry(bool includeMoveAndOperation) const {
    // The two tests exclude each other, since they need different families. The method is const
    // yet returns a writable pointer: the ruler is shared by the process, so edits through it show
    // up for every tool state.
    if (UsesBrushSymmetry(includeMoveAndOperation)) return &GetBrushSymmetry();
    if (UsesFillSymmetry()) return &GetFillSymmetry();
    return nullptr;
}

TSymmetry CMangaToolState::CopySymmetry(bool includeMoveAndOperation) const {
    // The copy is detached from the shared ruler, so later edits by the user do not reach it.
    const TSymmetry* s = GetSymmetry(includeMoveAndOperation);
    return s ? *s : TSymmetry();
}

TSymmetry& GetBrushSymmetry() {
    // Built on the first call and kept until the process ends, so the reference stays valid for
    // callers that store it.
    static TSymmetry symmetry;
    return symmetry;
}

TSymmetry& GetFillSymmetry() {
    static TSymmetry symmetry;
    return symmetry;
}

// --- Predicates --------------------------------------------------------------------------------

bool CMangaToolState::IsBrushFamilyOrSelectPen() const {
    return tool == kToolBrush || IsSelectPen();
}

bool CMangaToolState::IsBrushOrSelectPen() const {
    return IsBrush() || IsSelectPen();
}

bool CMangaToolState::UsesBrushCursor() const {
    return (tool == kToolBrush && In(brushMode, kBrushCursorModes)) || IsSelectPen();
}

bool CMangaToolState::IsFreehandTool() const {
    return (tool == kToolBrush && In(brushMode, kBrushCursorModes)) || IsLasso() || IsSelectPen() ||
           IsLassoFill();
}

bool CMangaToolState::UsesBrushSymmetry(bool includeMoveAndOperation) const {
    // The brush mode plays no part, so the dot brush has symmetry although it lacks the brush
    // cursor.
    return tool == kToolBrush ||
           (includeMoveAndOperation && (tool == kToolMove || tool == kToolOperation));
}

bool CMangaToolState::UsesFillSymmetry() const {
    return tool == kToolFill && In(fillMode, kFillSymmetryModes);
}

bool CMangaToolState::IsLayerEditingTool() const {
    return In(tool, kLayerEditingTools);
}

bool CMangaToolState::IsBoxShapeTool() const {
    return (tool == kToolFill && In(fillMode, kFillBoxModes)) ||
           (tool == kToolSelect && In(selectMode, kSelectBoxModes));
}

bool CMangaToolState::IsDragShapeTool() const {
    return IsBoxShapeTool();
}

bool CMangaToolState::UsesSnappedPointer() const {
    return (tool == kToolFill && In(fillMode, kFillSnappedModes)) ||
           (tool == kToolSelect && In(selectMode, kSelectSnappedModes));
}

bool CMangaToolState::AllowsAltEyedropper() const {
    // The pattern brush refuses first. After that, UseAltModifier is asked only for the selection
    // family, where a true result keeps Alt from picking a colour.
    if (IsPatternBrush()) return false;
    return tool != kToolSelect || !UseAltModifier();
}

bool CMangaToolState::IsBoxShapeToolOrBrushBox(int32_t brushShapeMode) const {
    // Ignores brushMode: a dot brush with shape mode 4 passes here but fails IsCorneredShapeTool,
    // which accepts just the brush and the eraser.
    return IsBoxShapeTool() || (tool == kToolBrush && In(brushShapeMode, kBrushBoxShapes));
}

bool CMangaToolState::IsCorneredShapeTool(int32_t brushShapeMode) const {
    if (tool == kToolBrush)
        return (brushMode == kBrushModeBrush || brushMode == kBrushModeEraser) &&
               In(brushShapeMode, kBrushCorneredShapes);
    if (tool == kToolFill) return In(fillMode, kCorneredModes);
    if (tool == kToolSelect) return In(selectMode, kCorneredModes);
    return false;
}

bool CMangaToolState::IsShapeTool(int32_t brushShapeMode) const {
    return (tool == kToolFill && In(fillMode, kFillShapeModes)) || IsSelectShape3() ||
           (tool == kToolBrush && In(brushShapeMode, kBrushShapeShapes));
}

bool CMangaToolState::IsBrushCurveShape(int32_t brushShapeMode) const {
    return tool == kToolBrush && In(brushShapeMode, kBrushCurveShapes);
}

bool CMangaToolState::ShowsLinePreview(int32_t brushShapeMode) const {
    // Gradient and panel divide have no sub-mode test, so they qualify in whatever state the other
    // fields are.
    return (tool == kToolBrush && brushShapeMode == kBrushShapeLine) || IsGradient() ||
           IsViewTool5() || IsPanelDivide();
}

}  // namespace neet
