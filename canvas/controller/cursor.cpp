// The cursor choice: an ordered list of rules, each of which, when it applies, replaces the id
// the earlier ones left. Vector shapes, comic materials and pen strokes cannot be hovered yet,
// so the rules about them see nothing under the pointer.
#include "canvas/controller/cursor.h"

#include <cmath>

#include "base/geometry/rect.h"
#include "base/system/ui_scale.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/controller.h"
#include "canvas/controller/dispatch.h"
#include "canvas/core/key_chords.h"
#include "canvas/core/manager.h"
#include "canvas/tools/brush_tool.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/snap_state.h"
#include "engine/document/tool_state.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "engine/vector/vector_layer.h"
#include "image/transform/transform.h"

namespace neet {

namespace {

constexpr uint64_t kShift = 16;
constexpr uint64_t kCtrl = 17;
constexpr uint64_t kAlt = 18;
constexpr uint64_t kSpace = 32;

// The selection shapes' cursors for combine modes new, add, subtract and intersect.
constexpr int32_t kRectCursors[4] = {22, 24, 25, 26};
constexpr int32_t kEllipseCursors[4] = {39, 40, 41, 42};
constexpr int32_t kPolygonCursors[4] = {35, 36, 37, 38};
constexpr int32_t kWandCursors[4] = {27, 28, 29, 30};
constexpr int32_t kLassoCursors[4] = {31, 32, 33, 34};

// The test is half-open, so neighbouring rectangles never both claim a shared edge: with x 10 and
// w 5, 10 is inside and 15 is not. A rectangle with zero or negative size contains nothing, so a
// button that has not been laid out cannot be hit. The far edges are summed as doubles to avoid
// integer overflow.
bool Contains(const TRect& r, double x, double y) {
    return r.w > 0 && r.h > 0 && x >= r.x && y >= r.y && x < double(r.x) + r.w &&
           y < double(r.y) + r.h;
}

// The pointer's document pixel; false when it is not a finite position.
bool PointerPixel(const CVectorEditTool& d, int& x, int& y) {
    const TPoint2 at = d.Pointer().doc;
    // The check must come before the casts, because converting NaN, infinity or an out-of-range
    // double to int is undefined. The limit of 1e9 still fits a 32-bit int. On failure x and y are
    // left as the caller set them.
    if (!std::isfinite(at.x) || !std::isfinite(at.y) || std::fabs(at.x) > 1e9 ||
        std::fabs(at.y) > 1e9)
        return false;
    // Floor, not a plain cast, keeps pixels left of and above the origin apart from pixel 0: -0.5
    // becomes -1, where truncation would give 0.
    x = int(std::floor(at.x));
    y = int(std::floor(at.y));
    return true;
}

// Protected alpha keeps transparent pixels transparent: the brush can do nothing there.
bool OverProtectedTransparency(const CMangaLayer& layer, const CVectorEditTool& d) {
    // Only 32-bit layers with alpha protection are tested; for the rest the answer is false and
    // the brush cursor stands.
    if (!layer.Is32bpp() || !layer.GetProtectAlpha()) return false;
    int x = 0, y = 0;
    if (!PointerPixel(d, x, y)) return false;
    // The image is stored relative to the layer's offset, so the document pixel is shifted first.
    // With an offset of 100, document x 90 becomes -10, which lies outside the image.
    x -= layer.GetOffsetX();
    y -= layer.GetOffsetY();
    const CImageTile<CImage32, 128>& image = layer.GetImage32();
    // Outside the stored image there is no pixel to protect, so the spot counts as transparent.
    // This test also keeps GetPixel within bounds.
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return true;
    // Alpha sits in the top 8 bits, so only a fully transparent pixel counts; an alpha of 1 is
    // already paintable.
    return (image.GetPixel(x, y) >> 24) == 0;
}

// Everything the rules read, gathered once per cursor choice. It holds references, so ChooseCursor
// must finish its null checks before building it, and it must not outlive that call.
struct TCursorContext {
    CMangaCanvasController& c;
    CMangaEngine& engine;
    CMangaLayer& layer;
    int32_t layerIndex;
    const CMangaToolState& tools;
    const CMangaSettings& settings;
    const CMangaSnapState& snap;
    CBrushManager& options;
    const CVectorEditTool& d;
    const CMangaKeyState& keys;
};

// Chooses the cursor for brush tools and for the selection pen, and sets brushContext when either
// is in use. CurveRulerRules later needs that flag, so this must run before it. Within the
// function later lines win, and several of them test for kCursorForbidden so as not to hide a
// refusal.
int32_t BrushRules(TCursorContext& x, int32_t id, bool& brushContext) {
    const bool brushFamily = x.tools.IsBrushFamily();
    const bool selectPen = x.settings.selectToolActive;
    const CBrushInfo* brush = x.options.GetCurrentBrush();
    // With no current brush the rules proceed as for a pen, so the pointer is not dereferenced
    // when null.
    const int32_t kind = brush ? brush->kind : kBrushPen;
    if (brushFamily) {
        brushContext = true;
        id = kind == kBrushErase ? kCursorEraser : kCursorBrush;
        if (kind == kBrushKind16)
            id = x.keys.IsChordAlt() ? kCursorBrushKind16Alt : kCursorBrushKind16;
        if (kind == kBrushPattern) id = kCursorPattern;
        // The pen's eraser end arrives as a negative altitude.
        const CMangaTabletState* pen = x.c.GetPenInput();
        if (pen && x.c.IsPenActive() && pen->altitude < 0) id = kCursorEraser;
    }
    // The selection pen is tested after the brush family and replaces its choice, so the current
    // brush's kind does not affect the cursor while the selection pen is active.
    if (selectPen) {
        brushContext = true;
        id = x.settings.selectPenMode == 1 ? kCursorEraser : kCursorBrush;
    }
    if (brushFamily || selectPen) {
        if (x.keys.IsChordZ()) id = kCursorBrushLine;
        // A mask can take the stroke in place of the layer's pixels, but only when it is both
        // active and enabled. Then a layer that is neither bitmap nor pen does not forbid the
        // brush.
        const bool throughMask = x.layer.IsMaskActive() && x.layer.IsMaskEnabled();
        if (!selectPen && kind != kBrushErase && kind != kBrushLiquify &&
            !x.layer.IsBitmapOrPen() && !throughMask)
            id = kCursorForbidden;
    }
    // The remaining rules concern strokes. They are skipped for other tools and while the ruler
    // itself is being edited.
    if (!brushContext || x.snap.editing) return id;
    if (x.d.IsPenDown() && x.d.PressedButton() == 2 && id != kCursorForbidden) id = kCursorEraser;
    // This follows the eraser rules, so with snapping on, the ruler cursor replaces the eraser
    // cursor too.
    if (x.snap.kind != kSnapOff && id != kCursorForbidden) id = kCursorBrushRuler;
    if (x.layer.IsPen() && x.layer.HasPendingPenWork()) id = kCursorForbidden;
    if (!selectPen) {
        const bool vector = x.layer.IsVector();
        if (x.c.GetTempMode() == kTempStraightLine && id != kCursorForbidden)
            id = vector ? kCursorForbidden : kCursorBrushLine;
        if (x.options.shapeMode != kBrushShapeFreehand)
            id = vector ? kCursorForbidden : kCursorBrushLine;
        // A selection value of 0 under the pointer means the brush has no effect there; partly
        // selected pixels keep the normal cursor.
        if (x.c.SelectionValueAtPointer() == 0) id = kCursorBrushBlocked;
        if (OverProtectedTransparency(x.layer, x.d)) id = kCursorBrushBlocked;
    }
    const CMangaBrushTool* tool = x.c.GetBrushTool();
    // Tested last, so a brush tool that refuses strokes overrides the line, ruler and blocked
    // cursors chosen above.
    if (tool && !tool->CanStroke()) id = kCursorForbidden;
    return id;
}

// Cursors for navigation, the eyedropper and layer moving. Hand and rotate can come from the
// chosen tool, the dispatcher's mode or a temporary mode. Rotate is tested second, so it wins if
// both hold.
int32_t ViewAndMoveRules(TCursorContext& x, int32_t id) {
    const CMangaToolState& t = x.tools;
    const int32_t temp = x.c.GetTempMode();
    if (t.IsHand() || x.d.HandMode() || temp == kTempHand) id = kCursorHand;
    if (t.IsRotateTool() || x.d.RotateMode() || temp == kTempRotate) id = kCursorHandRotate;
    if (t.IsZoomInTool()) id = kCursorZoomIn;
    if (t.IsZoomOutTool()) id = kCursorZoomOut;
    if (t.IsViewTool5()) id = kCursorViewLine;
    if (t.IsEyedropper())
        id =
            x.c.CanPickColorAtPointer(x.c.IsKeyHeld(kShift)) ? kCursorEyedropper : kCursorForbidden;

    if (t.IsMoveLayer()) {
        // Starts from a refusal, which is lifted for a layer that is not locked in the tree. The
        // lock is asked of the tree by index, not of the layer alone.
        id = kCursorForbidden;
        if (!x.engine.IsLockedInTree(x.layerIndex))
            id = x.layer.IsFolder() ? kCursorMoveFolder : kCursorMove;
        if (x.engine.GetLayers()->GetSelectedIndices().size() > 1) id = kCursorMoveFolder;
        if (x.layer.IsBitmap() && x.c.IsPointerInSelection())
            id = x.c.IsKeyHeld(kCtrl) ? kCursorMoveSelectionCtrl : kCursorMoveSelection;
    }
    // No vector layer has shapes yet, so none can be turned.
    if (t.IsMove2()) id = kCursorForbidden;
    return id;
}

// Besides the cursor this reports, through textFound and hitLayer, what lies under the pointer.
// ChooseCursor uses both afterwards to decide whether the text tool may act, so this must run
// before that permission check.
int32_t FillGradientTextRules(TCursorContext& x, int32_t id, bool& textFound, int32_t& hitLayer) {
    const CMangaToolState& t = x.tools;
    if (t.IsFillFamily()) {
        id = t.IsBucket() ? kCursorBucket : kCursorCross;
        if (t.IsBucket() && x.layer.IsVector()) id = kCursorForbidden;
        if (!x.c.CanUseShapeOnLayer()) id = kCursorForbidden;
        // Fills go into pixels, a mask or vector shapes; a folder or text layer has none.
        const bool fillable =
            x.layer.IsBitmapOrPen() || x.layer.IsVector() || x.layer.IsMaskActive();
        if (!fillable) id = kCursorForbidden;
    }
    // Gradients are narrower than fills: they need a bitmap layer or an active mask, so pen and
    // vector layers are refused here although a fill can accept them.
    if (t.IsGradient()) {
        id = kCursorGradient;
        if (!x.layer.IsMaskActive() && !x.layer.IsBitmap()) id = kCursorForbidden;
    }
    if (t.IsText()) {
        int32_t shape = -1;
        textFound = x.c.PickVectorLayerAt(hitLayer, shape, false);
        id = textFound ? kCursorMove : kCursorTextBeam;
        int32_t textLayer = -1;
        // The text target is looked up second and replaces both the layer and the cursor from the
        // first lookup, so hitLayer names the text's layer when both succeed.
        if (x.c.PickTextTarget(textLayer)) {
            textFound = true;
            hitLayer = textLayer;
            id = kCursorMove;
        }
    }
    return id;
}

// What a press of the operation tool would do to the hovered shape.
int32_t VectorObjectCursor(TCursorContext& x) {
    const TOperationHover& h = x.c.operationHover;
    const CShapeList& list = x.layer.GetVectorList().GetList();
    const CShapeObject* shape = list.GetItem(h.shape);
    // The hover result counts only if its shape still exists, it belongs to the current layer and
    // the list has a current item. Because current implies a non-null shape, the branches below
    // may dereference it.
    const bool current = shape && h.layer == x.layerIndex && list.GetCurrentItem();
    const bool add = x.keys.IsAddChord(), subtract = x.keys.IsSubtractChord();
    // Segment, anchor and body are tested in that order, and the first hit returns. A pointer on
    // both a segment and the body therefore gets the segment's cursor.
    if (current && h.segmentHit)
        return IsPositionKind(shape->GetKind()) ? kCursorForbidden
                                                : (add ? kCursorAnchorAdd : kCursorObject);
    if (current && h.anchorHit) {
        const int kind = shape->GetKind();
        if (kind == kShapeBitmap || kind == kShapeText) return kCursorForbidden;
        if (subtract) return IsPositionKind(kind) ? kCursorForbidden : kCursorAnchorRemove;
        // Box handles resize along their side; vertices go anywhere.
        return IsSizeBoxKind(kind) ? kCursorResizeHandle : kCursorMoveAll;
    }
    if (current && h.bodyHit) return kCursorMove;
    // Reached when no part of the current shape is hit; the chords then concern the selection of
    // objects, not the anchors of one.
    if (add) return kCursorObjectAdd;
    if (subtract) return kCursorObjectSubtract;
    return kCursorObject;
}

// Later lines override earlier ones here: the object or layer mode first, then the pen layer's
// arrow, which wins in both modes.
int32_t OperationRules(TCursorContext& x, int32_t id) {
    const CMangaToolState& t = x.tools;
    if (!t.IsOperation()) return id;
    if (x.layer.IsVector()) id = VectorObjectCursor(x);
    if (t.IsOperationObjects() && !x.layer.IsVector()) id = kCursorForbidden;
    // Comic materials of a raster layer are picked and dragged in either mode.
    if (x.layer.IsBitmap() && x.layer.GetOverlay().HasItems()) id = kCursorObject;
    if (t.IsOperationLayers()) {
        id = kCursorLayer;
        if (x.keys.IsAddChord()) id = kCursorLayerAdd;
        if (x.keys.IsSubtractChord()) id = kCursorLayerSubtract;
    }
    // A pen layer's strokes: none can be hovered or selected yet.
    if (x.layer.IsPen()) id = kCursorArrow;
    return id;
}

// The panel division rule stands before the early return, so it applies whether or not that tool
// belongs to the selection family.
int32_t SelectionRules(TCursorContext& x, int32_t id) {
    const CMangaToolState& t = x.tools;
    if (t.IsPanelDivide() && !x.layer.GetOverlay().HasFrames()) id = kCursorForbidden;
    if (!t.IsSelectFamily()) return id;
    int m = x.c.SelectCombineMode();
    // The mode indexes four-entry cursor tables, so anything outside 0 to 3 falls back to 0, the
    // new-selection cursor. Mode 2 with the rectangle, for example, gives 25.
    if (m < 0 || m > 3) m = 0;
    if (t.IsSelectShape0()) id = kRectCursors[m];
    if (t.IsSelectShape1()) id = kEllipseCursors[m];
    if (t.IsSelectShape3()) id = kPolygonCursors[m];
    if (t.IsMagicWand()) id = x.c.IsPointerInDocument() ? kWandCursors[m] : kCursorForbidden;
    if (t.IsLasso()) id = kLassoCursors[m];
    // Without a combine chord, a pointer inside the selection shows the move cursor instead of the
    // shape's. The selection pen is excluded because it paints there.
    if (!x.settings.selectToolActive && x.keys.HasNoCombineChord() && x.c.IsPointerInSelection())
        id = kCursorSelectMove;
    return id;
}

// While a free transform is active this replaces whatever the tool rules chose, because each
// hitPart value sets an id. When none is active the id passes through untouched.
int32_t TransformRules(TCursorContext& x, int32_t id) {
    if (!x.c.IsFreeTransformActive()) return id;
    const TTransformHover& h = x.c.transformHover;
    const CTransform* transform = x.c.GetCanvasView()->GetTransform();
    switch (h.hitPart) {
        case 0:
            id = kCursorMoveAll;
            if (transform && transform->mode == CTransform::kModeFree) {
                // In free mode the handles 1 and 5 resize vertically, 3 and 7 horizontally; the
                // others keep kCursorMoveAll.
                if (h.handle == 1 || h.handle == 5) id = kCursorResizeVertical;
                if (h.handle == 3 || h.handle == 7) id = kCursorResizeHorizontal;
            }
            break;
        case 1:
            id = kCursorMove;
            break;
        case 2:
            id = kCursorRotate;
            break;
        default:
            id = kCursorForbidden;
            break;
    }
    // A locked mesh neither moves nor turns: presses inside and outside do nothing.
    if (transform && transform->mode == CTransform::kModeMesh && transform->GetMeshLock() &&
        (h.hitPart == 1 || h.hitPart == 2))
        id = kCursorForbidden;
    return id;
}

// Handles the curve ruler's on-canvas panel and points while a brush or the selection pen is in
// use. Hit tests here use view coordinates, not document ones. Tests run from general to specific,
// so buttons override the panel and a curve point overrides them all.
int32_t CurveRulerRules(TCursorContext& x, int32_t id, bool brushContext) {
    const CMangaSnapState& s = x.snap;
    if (!s.IsCurve() || s.editing || !x.tools.IsBrushFamilyOrSelectPen()) return id;
    const CMangaBrushTool* tool = x.c.GetBrushTool();
    if (brushContext && tool && tool->FindCurveRulerPoint() < 0) id = kCursorBrushBlocked;
    const TPoint2 view = x.d.Pointer().view;
    const double vx = view.x, vy = view.y;
    if (Contains(s.panel, vx, vy)) {
        const TRect& third = s.flipHButton;
        // The part of the panel to the right of this button drags it: with x 100 and w 20 that
        // starts at 120. The width test skips a button without a layout. Buttons are tested
        // afterwards, so they keep their own cursors.
        if (third.w > 0 && vx >= double(third.x) + third.w) id = kCursorMove;
        if (Contains(s.closeButton, vx, vy) || Contains(s.flipVButton, vx, vy) ||
            Contains(third, vx, vy))
            id = kCursorArrow;
        if (Contains(s.rotateButton, vx, vy)) id = kCursorRotate;
    }
    if (Contains(s.scaleXHandle, vx, vy) || Contains(s.scaleYHandle, vx, vy) ||
        Contains(s.scaleBothHandle, vx, vy))
        id = kCursorArrow;
    if (x.c.CurvePointAtPointer() >= 0) id = kCursorResizeHandle;
    return id;
}

}  // namespace

// Runs the rule groups in a fixed order, and the order is the priority: tools first, then
// permission, free transform, key chords, the curve ruler, navigation keys and buttons, and last
// the filter preview. Moving a rule changes which one wins. It returns the arrow when the engine,
// the layer or any needed state is absent.
int32_t ChooseCursor(CMangaCanvasController& controller) {
    CMangaEngine* engine = controller.Frame().GetEngine();
    if (!engine) return kCursorArrow;
    const int32_t index = engine->GetLayers()->GetCurrent();
    CMangaLayer* layer = engine->GetLayer(index);
    const CMangaToolState* tools = controller.GetToolState();
    const CMangaSettings* settings = controller.GetSettings();
    const CMangaSnapState* snap = controller.GetSnapState();
    CBrushManager* options = controller.GetToolSettings();
    const CVectorEditTool* dispatcher = controller.GetDispatcher();
    if (!layer || !tools || !settings || !snap || !options || !dispatcher) return kCursorArrow;
    TCursorContext x{controller, *engine, *layer,   index,       *tools,
                     *settings,  *snap,   *options, *dispatcher, controller.GetKeys()};
    const CMangaKeyState& keys = x.keys;

    int32_t id = kCursorArrow;
    bool brushContext = false;
    id = BrushRules(x, id, brushContext);
    id = ViewAndMoveRules(x, id);
    bool textFound = false;
    // The text found under the pointer is the layer the text tool would edit.
    int32_t hitLayer = -1;
    id = FillGradientTextRules(x, id, textFound, hitLayer);
    id = OperationRules(x, id);
    id = SelectionRules(x, id);

    // Editing permission of the layer-editing tools.
    if (tools->IsLayerEditingTool()) {
        // The text tool has its own permission test, told whether the press would find no existing
        // text and which layer was hit; other editing tools ask only about drawing on the layer.
        const bool allowed = tools->IsText() ? controller.CanUseTextTool(!textFound, hitLayer)
                                             : controller.CanDrawOnLayer();
        if (!allowed) id = kCursorForbidden;
    }
    // Placed after the permission check, so a refusal of the tool does not hide the transform
    // handles' cursors.
    id = TransformRules(x, id);

    if (keys.IsChordAltCtrl() && !tools->IsOperation()) id = kCursorEmpty;
    if (keys.IsChordA()) id = kCursorLayer;
    // Alt picks a colour only with tools that allow it. Shift is accepted in the chord because it
    // is passed on to the pick test.
    if ((keys.IsChordAlt() || keys.IsChordAltShift()) && tools->AllowsAltEyedropper())
        id = controller.CanPickColorAtPointer(controller.IsKeyHeld(kShift)) ? kCursorEyedropper
                                                                            : kCursorForbidden;
    id = CurveRulerRules(x, id, brushContext);

    // Navigation comes after the tool and ruler rules so that it wins over them, even where the
    // tool itself is forbidden.
    if (keys.IsChordSpace()) id = kCursorHand;
    if (keys.IsRotateChord()) id = kCursorHandRotate;
    if (dispatcher->PressedButton() == 4) id = kCursorHand;
    if (keys.IsChordSpaceCtrl()) id = kCursorZoomIn;
    if (keys.IsChordSpaceCtrlAlt()) id = kCursorZoomOut;

    // Overlay handles of the view come with the overlay painter's canvas buttons; none yet.

    if (dispatcher->IsPenDown() && dispatcher->PressedButton() == 2 && settings->rightSpoit &&
        controller.shapePoints.empty())
        id = controller.CanPickColorAtPointer(controller.IsKeyHeld(kShift)) ? kCursorEyedropper
                                                                            : kCursorForbidden;

    // A filter preview leaves only the hand.
    if (controller.GetMode() == 1 && id != kCursorHand) id = kCursorForbidden;
    // The preview test above runs last, so during a preview the zoom, rotate and eyedropper
    // cursors also become kCursorForbidden; only kCursorHand passes.
    return id;
}

}  // namespace neet
