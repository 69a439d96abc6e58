// The current tool and the sub-mode of each tool family, shared by every canvas of the process,
// with the set-tool operations of the tool slots, the predicates the canvas code asks, and the
// two process-wide symmetry rulers of the brush and the fill tools.
#pragma once

#include <cstdint>

#include "base/geometry/symmetry.h"

namespace neet {

// Tool families (the tool field). 2 is not used.
enum EToolFamily : int32_t {
    kToolBrush = 0,
    kToolFill = 1,
    kToolOperation = 3,
    kToolPanelDivide = 4,
    kToolSelect = 5,
    kToolMove = 6,
    kToolView = 7,
    kToolText = 8,
    kToolGradient = 9,
};

enum EBrushMode : int32_t {
    kBrushModeBrush = 0,
    kBrushModeEraser = 1,
    kBrushModeDot = 2,
    kBrushModePattern = 3,
    kBrushModeLiquify = 4,
};

// Fill family: the four shapes of the shape box, then lines, the bucket, frames and the lasso.
enum EFillMode : int32_t {
    kFillRect = 0,
    kFillEllipse = 1,
    kFillSuperEllipse = 2,
    kFillPolygon = 3,
    kFillLine = 4,
    kFillLine2 = 5,
    kFillBucket = 6,
    kFillEllipseFrame = 7,
    kFillRectFrame = 8,
    kFillEllipse2 = 9,
    kFillLasso = 10,
};

// Selection family: the four shapes of the shape box, lasso, magic wand, selection pen.
enum ESelectMode : int32_t {
    kSelectRect = 0,
    kSelectEllipse = 1,
    kSelectSuperEllipse = 2,
    kSelectPolygon = 3,
    kSelectLasso = 4,
    kSelectWand = 5,
    kSelectPen = 6,
};

enum EViewMode : int32_t {
    kViewHand = 0,
    kViewRotate = 1,
    kViewEyedropper = 2,
    kViewZoomIn = 3,
    kViewZoomOut = 4,
    kViewTwoPointLine = 5,
};

// Brush shape modes of the tool options that some predicates read (0 freehand).
enum EBrushShapeMode : int32_t {
    kBrushShapeFreehand = 0,
    kBrushShapeLine = 1,
};

class CMangaToolState {
public:
    CMangaToolState() = default;

    int32_t tool = kToolBrush;
    int32_t brushMode = 0;
    int32_t fillMode = 0;
    int32_t selectMode = 0;
    int32_t operationMode = 0;  // 0 objects, 1 layers; 2..4 further object operations
    int32_t moveMode = 0;
    int32_t viewMode = 0;
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;

    // --- Set-tool operations: the tool and one sub-mode; the other sub-modes stay -------------
    void SetBrush();
    void SetEraser();
    void SetDotBrush();
    void SetLiquify();
    void SetPanelDivide();
    void SetBucket();
    void SetFillShape0();
    void SetFillShape1();
    void SetFillShape2();
    void SetFillShape3();
    void SetLassoFill();
    void SetGradient();
    void SetMove();
    void SetOperation();  // keeps the operation sub-mode chosen last
    void SetOperationObjects();
    void SetOperationLayers();
    void SetSelectShape0();
    void SetSelectShape1();
    void SetSelectShape2();
    void SetSelectShape3();
    void SetLasso();
    void SetMagicWand();
    void SetSelectPen();
    void SetText();
    void SetHand();
    void SetEyedropper();

    // --- Symmetry ------------------------------------------------------------------------------
    // The brush ruler for the brush family (and for move and operation when asked), the fill
    // ruler for the fill shapes and lines; null for every other tool.
    TSymmetry* GetSymmetry(bool includeMoveAndOperation) const;
    // The same choice as a copy; a default record (no symmetry) when there is none.
    TSymmetry CopySymmetry(bool includeMoveAndOperation) const;

    // --- Predicates ----------------------------------------------------------------------------
    bool IsBrushFamily() const { return tool == kToolBrush; }
    bool IsBrush() const { return IsBrushMode(kBrushModeBrush); }
    bool IsEraser() const { return IsBrushMode(kBrushModeEraser); }
    bool IsDotBrush() const { return IsBrushMode(kBrushModeDot); }
    bool IsPatternBrush() const { return IsBrushMode(kBrushModePattern); }
    bool IsLiquify() const { return IsBrushMode(kBrushModeLiquify); }
    bool IsFillFamily() const { return tool == kToolFill; }
    bool IsFillShape0() const { return IsFillMode(kFillRect); }
    bool IsFillShape1() const { return IsFillMode(kFillEllipse); }
    bool IsFillShape2() const { return IsFillMode(kFillSuperEllipse); }
    bool IsFillShape3() const { return IsFillMode(kFillPolygon); }
    bool IsBucket() const { return IsFillMode(kFillBucket); }
    bool IsLassoFill() const { return IsFillMode(kFillLasso); }
    bool IsFillLine() const { return IsFillMode(kFillLine); }
    bool IsFillLine2() const { return IsFillMode(kFillLine2); }
    bool IsFillFrame() const { return IsFillMode(kFillEllipseFrame); }
    bool IsFillRectFrame() const { return IsFillMode(kFillRectFrame); }
    bool IsFillEllipse2() const { return IsFillMode(kFillEllipse2); }
    bool IsOperation() const { return tool == kToolOperation; }
    bool IsOperationObjects() const { return IsOperationMode(0); }
    bool IsOperationLayers() const { return IsOperationMode(1); }
    bool IsOperation2() const { return IsOperationMode(2); }
    bool IsOperation3() const { return IsOperationMode(3); }
    bool IsOperation4() const { return IsOperationMode(4); }
    bool IsPanelDivide() const { return tool == kToolPanelDivide; }
    bool IsSelectFamily() const { return tool == kToolSelect; }
    bool IsSelectShape0() const { return IsSelectMode(kSelectRect); }
    bool IsSelectShape1() const { return IsSelectMode(kSelectEllipse); }
    bool IsSelectShape2() const { return IsSelectMode(kSelectSuperEllipse); }
    bool IsSelectShape3() const { return IsSelectMode(kSelectPolygon); }
    bool IsLasso() const { return IsSelectMode(kSelectLasso); }
    bool IsMagicWand() const { return IsSelectMode(kSelectWand); }
    bool IsSelectPen() const { return IsSelectMode(kSelectPen); }
    bool IsMove() const { return tool == kToolMove; }
    bool IsMoveLayer() const { return tool == kToolMove && moveMode == 0; }
    bool IsMove2() const { return tool == kToolMove && moveMode == 1; }
    bool IsViewTool() const { return tool == kToolView; }
    bool IsHand() const { return IsViewMode(kViewHand); }
    bool IsRotateTool() const { return IsViewMode(kViewRotate); }
    bool IsEyedropper() const { return IsViewMode(kViewEyedropper); }
    bool IsZoomInTool() const { return IsViewMode(kViewZoomIn); }
    bool IsZoomOutTool() const { return IsViewMode(kViewZoomOut); }
    bool IsViewTool5() const { return IsViewMode(kViewTwoPointLine); }
    bool IsText() const { return tool == kToolText; }
    bool IsGradient() const { return tool == kToolGradient; }

    bool IsBrushFamilyOrSelectPen() const;
    bool IsBrushOrSelectPen() const;
    bool UsesBrushCursor() const;
    bool IsFreehandTool() const;
    bool UsesBrushSymmetry(bool includeMoveAndOperation) const;
    bool UsesFillSymmetry() const;
    bool IsLayerEditingTool() const;
    bool IsBoxShapeTool() const;
    bool IsDragShapeTool() const;
    bool UsesSnappedPointer() const;
    bool AllowsAltEyedropper() const;
    // These read the brush shape mode of the tool options; pass kBrushShapeFreehand when asked
    // without them.
    bool IsBoxShapeToolOrBrushBox(int32_t brushShapeMode) const;
    bool IsCorneredShapeTool(int32_t brushShapeMode) const;
    bool IsShapeTool(int32_t brushShapeMode) const;
    bool IsBrushCurveShape(int32_t brushShapeMode) const;
    bool ShowsLinePreview(int32_t brushShapeMode) const;

private:
    bool IsBrushMode(int32_t m) const { return tool == kToolBrush && brushMode == m; }
    bool IsFillMode(int32_t m) const { return tool == kToolFill && fillMode == m; }
    bool IsSelectMode(int32_t m) const { return tool == kToolSelect && selectMode == m; }
    bool IsOperationMode(int32_t m) const { return tool == kToolOperation && operationMode == m; }
    bool IsViewMode(int32_t m) const { return tool == kToolView && viewMode == m; }
};

// The two process-wide symmetry rulers the user edits: one for the brush family (and move and
// operation on pen layers), one for the fill shapes and lines.
TSymmetry& GetBrushSymmetry();
TSymmetry& GetFillSymmetry();

}  // namespace neet
