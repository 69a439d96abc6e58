// The tool dispatch of a canvas: what a press, move, drag and release do for each tool, in the
// order the handlers take their steps.
#include "canvas/controller/dispatch.h"

#include <algorithm>
#include <cmath>

#include "base/system/clock.h"
#include "base/system/key_state.h"
#include "brush/engine/brush_manager.h"
#include "canvas/core/key_chords.h"
#include "canvas/core/manager.h"
#include "canvas/tools/drag_box.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/snap_state.h"
#include "engine/document/tool_state.h"
#include "engine/layer/layer.h"
#include "image/raster/overlay_segments.h"
#include "image/transform/transform.h"

namespace neet {

namespace {

constexpr uint64_t kAlt = 18;
// Zoom drags: steps of this many view pixels (the first is longer), or the continuous zoom
// once the pointer moved this far.
constexpr double kZoomStepPixels = 60.0;
constexpr double kZoomNextStepPixels = 30.0;
constexpr double kZoomContinuousPixels = 15.0;
// Brush-size drags: radius change per view pixel at zoom 1, doubled above this radius.
constexpr double kSizePerPixel = 0.25;
// View pixels a bucket press must travel before it fills as a drag.
constexpr double kBucketDragReach = 10.0;
constexpr double kSizeFastRadius = 100.0;
// Refresh flags the dispatcher adds.
constexpr int kFlagLongPress = 0x100;
constexpr int kFlagBrushSize = 0x404;
constexpr int kFlagPatternSource = 0x2000;
constexpr int kFlagDropMoves = 0x2A0;
constexpr int kFlagGradient = 657;
constexpr int kFlagPanelDivide = 161;
// A transform handle moved: the view and the strip's values follow.
constexpr int kFlagTransform = 0x21;

bool IsBrushShapeBox(int32_t shape) {
    return shape == 1 || shape == 4 || shape == 5 || shape == 6;
}
bool IsBrushShapePoints(int32_t shape) {
    return shape == 2 || shape == 3 || shape == 7 || shape == 8;
}

}  // namespace

CVectorEditTool::CVectorEditTool(CToolCommands* commands) : commands(commands) {}

uint64_t CVectorEditTool::NowMs() const {
    return static_cast<uint64_t>(GetTimeMs());
}

bool CVectorEditTool::IsInsideView(double vx, double vy) const {
    const CMangaView* view = links.view;
    return std::isfinite(vx) && std::isfinite(vy) && vx >= 0.0 && vy >= 0.0 &&
           vx < view->GetWidth() && vy < view->GetHeight();
}

bool CVectorEditTool::RightButtonPicks() const {
    return links.settings->rightSpoit && penDown && button == 2 && links.shapePoints->empty();
}

bool CVectorEditTool::CanDrawOnLayer(const TToolContext& c) const {
    if (!c.normalMode || c.freeTransform || button == 4 || links.toolState->IsViewTool())
        return false;
    if (links.settings->selectToolActive) return true;
    return c.layerEditable && !RightButtonPicks();
}

bool CVectorEditTool::CanUseSelectionTools(const TToolContext& c) const {
    if (!c.normalMode || c.freeTransform || button == 4) return false;
    return !RightButtonPicks();
}

bool CVectorEditTool::KeyHeld(int vk) const {
    return CMangaKeyState::IsHeld(vk, context.keyQuery);
}

void CVectorEditTool::ReadContext() {
    commands->FillToolContext(context, docX, docY);
}

void CVectorEditTool::MapPoint(const TPointerEvent& e) {
    if (!std::isfinite(e.viewX) || !std::isfinite(e.viewY) || !std::isfinite(e.x) ||
        !std::isfinite(e.y))
        return;
    if (hasLastEvent) {
        moveDX = e.viewX - viewX;
        moveDY = e.viewY - viewY;
    } else {
        moveDX = moveDY = 0.0;
    }
    hasLastEvent = true;
    lastEvent = e;
    viewX = e.viewX;
    viewY = e.viewY;
    docX = e.x;
    docY = e.y;
    // Grid snapping of shape drags comes with the grid tools; the snapped point is the pointer.
    snapX = docX;
    snapY = docY;
}

void CVectorEditTool::MapPoint(double vx, double vy) {
    MapPoint(MakePointerEvent(*links.view, TPointerEvent::kMove, vx, vy, TPenInput(), -1,
                              kButtonLeft, NowMs()));
}

void CVectorEditTool::SyncToolInputs() {
    // The button of the registered press, 1 between presses (eligibility asks before a press).
    brushPointer.pressedButton = button;
    brushPointer.pressX = pressDocX;
    brushPointer.pressY = pressDocY;
    brushPointer.lastBrushX = lastStrokeEnd.x;
    brushPointer.lastBrushY = lastStrokeEnd.y;
    brushPointer.pointerX = docX;
    brushPointer.pointerY = docY;
    brushPointer.penActive = context.penActive;
    brushPointer.ctrlLatched = context.ctrlLatched;
    brushPointer.normalMode = context.normalMode;
    brushPointer.transformRunning = context.freeTransform;
    brushPointer.isKeyDown = context.keyQuery;

    previewInput.pressX = pressDocX;
    previewInput.pressY = pressDocY;
    previewInput.pressSnappedX = pressSnapX;
    previewInput.pressSnappedY = pressSnapY;
    previewInput.pointerX = docX;
    previewInput.pointerY = docY;
    previewInput.pointerSnappedX = snapX;
    previewInput.pointerSnappedY = snapY;
    previewInput.lastBrushX = lastStrokeEnd.x;
    previewInput.lastBrushY = lastStrokeEnd.y;
    previewInput.selectionMoving = selectionMove;
    previewInput.shapeOnLayer = context.shapeOnLayer;
    if (context.hasDocument) previewInput.shiftDown = context.shiftCaptured;
    previewInput.clicked = *links.shapePoints;
}

void CVectorEditTool::UpdatePreview() {
    if (!penDown && links.shapePoints->empty()) return;
    // Each preview replaces the one before it.
    GetOutlineSegments().Clear();
    const CMangaToolState* ts = links.toolState;
    const int32_t shape = links.options->shapeMode;
    CMangaShapePreview* preview = links.shapePreview;
    if (ts->IsBrushFamily()) {
        if (shape == 1)
            preview->LinePreview();
        else if (shape == 4)
            preview->RectanglePreview();
        else if (shape == 5 || shape == 6)
            preview->EllipsePreview(shape == 6);
        else if (IsBrushShapePoints(shape))
            preview->PolylinePreview(shape == 3 || shape == 8);
    } else if (ts->IsFillShape3() || ts->IsSelectShape3()) {
        preview->PolygonPreview(true);
    } else if (ts->IsFillLine() || ts->IsFillLine2() || ts->IsFillFrame()) {
        preview->PolylinePreview(ts->IsFillFrame());
    } else if ((ts->IsSelectFamily() || ts->IsFillFamily()) && penDown && !selectionMove) {
        if (ts->IsSelectShape0() || ts->IsSelectShape1() || ts->IsSelectShape2() ||
            ts->IsFillShape0() || ts->IsFillShape1() || ts->IsFillShape2())
            preview->RubberBandRect();
    } else if ((ts->IsGradient() || ts->IsPanelDivide()) && penDown) {
        preview->LinePreview();
    } else if (ts->IsOperation() && penDown && button == 1 && context.toolKeys && !selectionMove &&
               CanUseSelectionTools(context) && commands->RubberBandShown()) {
        preview->RubberBandRect();
    }
}

// --- Press -----------------------------------------------------------------------------------

int CVectorEditTool::OnPress(int pressButton, const TPointerEvent& e, const TToolContext& c) {
    context = c;
    int flags = 0;
    // A second press without a release first ends the gesture that ran, so no stroke is left
    // half open.
    if (penDown) {
        TPointerEvent end = lastEvent;
        end.kind = TPointerEvent::kRelease;
        end.pen = pressPen;
        end.time = e.time;
        flags |= OnReleaseAt(button, end);
        // The release may have changed the keys, the latch and the layers.
        commands->FillToolContext(context, e.x, e.y);
    }

    pressTime = e.time;
    pressPen = e.pen;
    flags |= OnMoveAt(e);
    pressViewX = viewX;
    pressViewY = viewY;
    pressDocX = docX;
    pressDocY = docY;
    bucketDrag.assign(1, TPoint2(docX, docY));
    bucketReach = 0.0;
    pressSnapX = snapX;
    pressSnapY = snapY;
    dragLastX = viewX;
    dragLastY = viewY;
    pressInside = IsInsideView(e.viewX, e.viewY);
    if (!pressInside) return flags;
    if (pressButton != 1 && pressButton != 2 && pressButton != 4) {
        pressInside = false;
        return flags;
    }
    if (!context.freeTransform) commands->UpdateStatusText();
    // The snap ruler takes its presses below; hit tests of handles and overlay buttons, and
    // symmetry placement by press, come with the object tools.

    penDown = true;
    button = pressButton;
    spaceAtPress = KeyHeld(kVkSpace);
    pointsAtPress = !links.shapePoints->empty();
    longPressDone = false;
    zoomSteps = 0;
    zoomAccum = 0.0;
    commands->BeginPointerGesture(links.toolState->IsLiquify());
    SyncToolInputs();
    bool rulerUsed = false;
    flags |= OnSnapRulerPress(pressButton, rulerUsed);
    if (rulerUsed) return flags;
    if (PressTransformBox(pressButton, e)) return flags | kFlagTransform;
    flags |= PressTool(pressButton, e);
    SyncToolInputs();
    return flags;
}

void CVectorEditTool::AppendShapePoint(int pressButton) {
    const CMangaToolState* ts = links.toolState;
    if (!context.toolKeys) return;
    if (ts->IsFillFamily() && !context.noKey) return;
    if (ts->IsBrushFamily() && KeyHeld(kVkShift)) return;
    if (!ts->IsSelectFamily() && context.layerLocked) return;
    std::vector<TPoint2>& points = *links.shapePoints;
    if (pressButton == 2) {
        if (!points.empty()) points.pop_back();
        return;
    }
    if (pressButton != 1) return;
    TPoint2 p = ts->IsBrushFamily() ? TPoint2(std::floor(snapX) + 0.5, std::floor(snapY) + 0.5)
                                    : TPoint2(std::floor(snapX + 0.5), std::floor(snapY + 0.5));
    if (!points.empty() && points.back().x == p.x && points.back().y == p.y) return;
    points.push_back(p);
}

int CVectorEditTool::PressTool(int pressButton, const TPointerEvent& e) {
    CMangaToolState* ts = links.toolState;
    CBrushManager* options = links.options;
    const int32_t mode = context.tempMode;
    const bool eyedropChord = context.noKey || context.shiftChord;

    if (((ts->IsEyedropper() && eyedropChord) ||
         ((mode == kTempEyedropper || mode == kTempEyedropperInvert) &&
          ts->AllowsAltEyedropper())) &&
        !ts->IsPatternBrush()) {
        if (pressButton == 1 && (context.pointerInDocument || options->spoitTransparent))
            return commands->PickColorAt(static_cast<int>(std::floor(docX)),
                                         static_cast<int>(std::floor(docY)), KeyHeld(kVkShift));
        return 0;
    }
    if (mode == kTempPatternSource && pressButton == 1) {
        options->patternBrush.options.anchorX = docX;
        options->patternBrush.options.anchorY = docY;
        return kFlagPatternSource;
    }
    // View gestures act in the drag and release.
    if (pressButton == 4 || mode == kTempHand || mode == kTempRotate || mode == kTempZoomIn ||
        mode == kTempZoomOut || mode == kTempLayerPick || ts->IsViewTool())
        return 0;

    if (ts->IsBrushFamilyOrSelectPen()) {
        CBrushInfo* brush = options->GetCurrentBrush();
        if (mode == kTempBrushSize) {
            if (brush->kind == 4) return 0;
            brushSizeDrag = true;
            sizeDragStart = brush->GetSize();
            sizeDragMoved = 0.0;
            return 0;
        }
        const int32_t shape = options->shapeMode;
        if (mode == kTempStraightLine && pressButton == 1 && shape == kBrushShapeFreehand &&
            !links.snapState->editing) {
            BeginBusy();
            std::vector<TPoint2> line = {lastStrokeEnd, TPoint2(docX, docY)};
            const int flags = commands->BrushShape(line, false, false);
            lastStrokeEnd = TPoint2(docX, docY);
            EndBusy();
            return flags;
        }
        if (shape == kBrushShapeFreehand) {
            if ((mode == kTempNone || mode == kTempCtrl) && links.brushTool->IsThreadEligible()) {
                context.ctrlLatched = commands->BeginCtrlLatch();
                SyncToolInputs();
                return StrokeTo(pressButton, e);
            }
            return 0;
        }
        if (IsBrushShapePoints(shape)) AppendShapePoint(pressButton);
        return 0;
    }
    if (ts->IsFillFamily()) {
        if (ts->IsFillShape3() || ts->IsFillLine() || ts->IsFillLine2() || ts->IsFillFrame())
            AppendShapePoint(pressButton);
        // The bucket and the shape fills are fill commands that come with the fill tools.
        return 0;
    }
    if (ts->IsSelectFamily()) {
        const CMangaSettings* settings = links.settings;
        if (pressButton == 1 && context.noKey && context.combineMode == 0 &&
            !settings->selectToolActive && links.shapePoints->empty() &&
            context.pointerInSelection) {
            selectionMove = true;
            return 0;
        }
        if (ts->IsSelectShape3()) AppendShapePoint(pressButton);
        return 0;
    }
    if (ts->IsMove()) {
        int flags = 0;
        if (context.toolKeys && CanUseSelectionTools(context) && options->movePickLayer) {
            flags |= commands->PickLayerAtPress(false);
            ReadContext();
        }
        if (CanDrawOnLayer(context) && context.moveKeys && pressButton == 1) {
            commands->BeginLayerMove(KeyHeld(kVkShift));
            ReadContext();
            layerMove = true;
        }
        return flags;
    }
    if (ts->IsOperation()) return commands->PressObjects(pressButton);
    // Text, panel-divide and gradient presses belong to the text, object, comic and
    // gradient tools, which come with their own issue.
    return 0;
}

// --- Move and drag ---------------------------------------------------------------------------

int CVectorEditTool::OnMove(const TPointerEvent& e, const TToolContext& c) {
    context = c;
    return OnMoveAt(e);
}

int CVectorEditTool::OnMoveAt(const TPointerEvent& e) {
    if (!std::isfinite(e.viewX) || !std::isfinite(e.viewY) || !std::isfinite(e.x) ||
        !std::isfinite(e.y))
        return 0;
    MapPoint(e);
    // Hovering shows what a press would do to a running transform.
    if (CTransform* t = RunningTransform(); t && !penDown && links.transformHover)
        HitTestTransform(*t, TransformView(), TransformPointer(e), KeyHeld(kVkControl), false,
                         *links.transformHover);
    CMangaBrushTool* brush = links.brushTool;
    brush->direction[0] = (brush->direction[0] + moveDX) * 0.7;
    brush->direction[1] = (brush->direction[1] + moveDY) * 0.7;

    CBrushInfo* current = links.options->GetCurrentBrush();
    if (current->options.GetUseBase(current->kind)) {
        current->options.baseX = docX;
        current->options.baseY = docY;
        if (context.baseCrossShown && !context.freeTransform) {
            commands->DrawBaseCross();
            return 0;
        }
    }
    commands->UpdateStatusText();
    CMangaSnapState* snap = links.snapState;
    snap->cursor = TPoint2(docX, docY);
    if (int rulerFlags = 0; SnapRulerMove(rulerFlags)) return rulerFlags;
    const CMangaToolState* ts = links.toolState;
    const int32_t mode = context.tempMode;
    if (ts->IsEyedropper() ||
        ((mode == kTempEyedropper || mode == kTempEyedropperInvert) && !ts->IsPatternBrush()))
        commands->UpdatePickStatus();
    SyncToolInputs();
    UpdatePreview();
    // Every tool: the hover of the Operation tool is forgotten under the others.
    return commands->HoverObjects();
}

int CVectorEditTool::DragZoom(double vx, double vy) {
    const CMangaSettings* settings = links.settings;
    double d = settings->zoomDir == 1 ? vx - pressViewX : vy - pressViewY;
    if (settings->zoomDir != 1 && settings->wheelReverse) d = -d;
    if (settings->zoomType == 0) {
        const double moved = d - zoomAccum;
        const double need = zoomSteps == 0 ? kZoomStepPixels : kZoomNextStepPixels;
        if (std::fabs(moved) > need) {
            moved > 0 ? commands->ZoomInAt(pressViewX, pressViewY)
                      : commands->ZoomOutAt(pressViewX, pressViewY);
            zoomAccum = d;
            ++zoomSteps;
        }
        return 0;
    }
    if (zoomSteps == 0 && std::fabs(d) <= kZoomContinuousPixels) return 0;
    if (zoomSteps == 0) {
        zoomDragStartZoom = links.view->GetParam()->GetZoom();
        zoomSteps = 1;
    }
    links.view->GetParam()->SetZoom(zoomDragStartZoom);
    commands->ZoomByDrag(pressDocX, pressDocY, pressViewX, pressViewY, -d);
    return 0;
}

int CVectorEditTool::DragView(int dragButton, double vx, double vy, double ddx, double ddy) {
    CMangaView* view = links.view;
    CMangaViewParam* param = view->GetParam();
    const CMangaToolState* ts = links.toolState;
    const int32_t mode = context.tempMode;
    if (KeyHeld(kVkControl) || selectionMove) return 0;
    const bool hand = ts->IsHand() || mode == kTempHand || dragButton == 4;
    const bool rotate = (ts->IsRotateTool() && !context.freeTransform) || mode == kTempRotate ||
                        ((ts->IsHand() || dragButton == 4) && KeyHeld(kVkShift));
    if (ts->IsHand() && mode == kTempNone && dragButton != 4 && context.freeTransform) return 0;
    if (rotate) {
        if (rotateResetTime != 0 && NowMs() - rotateResetTime < kRotateLockMs) return 0;
        const double cx = view->GetWidth() * 0.5, cy = view->GetHeight() * 0.5;
        const double a0 = std::atan2(vy - ddy - cy, vx - ddx - cx);
        const double a1 = std::atan2(vy - cy, vx - cx);
        double change = a1 - a0;
        param->RotateBy(param->IsFlippedX() ? change : -change);
        return 0;
    }
    if (hand) param->ScrollByRotated(ddx, ddy);
    return 0;
}

int CVectorEditTool::OnDrag(int dragButton, const TPointerEvent& e, const TToolContext& c) {
    context = c;
    const double vx = e.viewX, vy = e.viewY;
    if (!std::isfinite(vx) || !std::isfinite(vy) || !std::isfinite(e.x) || !std::isfinite(e.y))
        return 0;
    if (!penDown) return OnMoveAt(e);
    // The canvas may run the move handler at the same point first, so drags measure from the
    // previous drag rather than from the previous event.
    const double ddx = vx - dragLastX, ddy = vy - dragLastY;
    dragLastX = vx;
    dragLastY = vy;
    CMangaBrushTool* brush = links.brushTool;
    if (brush->IsStroking()) {
        MapPoint(e);
        // The direction takes each movement once, whether or not the move handler saw it.
        if (moveDX != 0.0 || moveDY != 0.0) {
            brush->direction[0] = (brush->direction[0] + moveDX) * 0.7;
            brush->direction[1] = (brush->direction[1] + moveDY) * 0.7;
        }
        SyncToolInputs();
        return StrokeTo(button, e);
    }
    OnMoveAt(e);
    if (snapDrag.consumed) return 0;
    if (DragTransformBox(e)) return kFlagTransform;
    const CMangaToolState* ts = links.toolState;
    const int32_t mode = context.tempMode;
    CBrushManager* options = links.options;

    if (brushSizeDrag) {
        CBrushInfo* current = options->GetCurrentBrush();
        const double zoom = links.view->GetParam()->GetZoom();
        double change = ddx * kSizePerPixel / zoom;
        if (current->GetSize() > kSizeFastRadius) change *= 2.0;
        current->SetCurrentSize(current->GetSize() + change);
        sizeDragMoved += std::fabs(ddx);
        return 0;
    }
    if (mode == kTempZoomIn || mode == kTempZoomOut) return DragZoom(vx, vy);
    if (dragButton == 4 || mode == kTempHand || mode == kTempRotate || ts->IsHand() ||
        ts->IsRotateTool())
        return DragView(dragButton, vx, vy, ddx, ddy);
    if (ts->IsBucket() && button == 1 && context.toolKeys && !bucketDrag.empty()) {
        bucketDrag.push_back(TPoint2(docX, docY));
        bucketReach = std::max(bucketReach, std::hypot(vx - pressViewX, vy - pressViewY));
        return 0;
    }
    if ((ts->IsLasso() || ts->IsLassoFill()) && button == 1 && context.toolKeys) {
        links.shapePoints->push_back(TPoint2(docX, docY));
        SyncToolInputs();
        return 0;
    }
    if (ts->IsEyedropper() && options->spoitDrag && button == 1 &&
        (context.pointerInDocument || options->spoitTransparent))
        return commands->PickColorAt(static_cast<int>(std::floor(docX)),
                                     static_cast<int>(std::floor(docY)), KeyHeld(kVkShift));
    if (layerMove) commands->DragLayers(docX - pressDocX, docY - pressDocY, true);
    if (ts->IsOperation() && button == 1) return commands->DragObjects(docX, docY);
    return 0;
}

// --- Brush stroke --------------------------------------------------------------------------

int CVectorEditTool::StrokeTo(int strokeButton, const TPointerEvent& e) {
    if (strokeButton != 1 && strokeButton != 2) return 0;
    TPenInput sample = e.pen;
    if (!links.options->usePressure) sample.pressure = 1.0;
    if (strokeButton == 2) sample.altitude = -1.0;
    TStrokePoint p(TPenEvent(e.x, e.y, sample, e.time));
    links.brushTool->AddPoint(p, false, true);
    lastStrokeEnd = TPoint2(e.x, e.y);
    hasLastStrokeEnd = true;
    return 0;
}

int CVectorEditTool::EndStroke(int strokeButton, const TPointerEvent& e) {
    // The release lands where the pointer last was when the event carried no usable position.
    TStrokePoint release(TPenEvent(docX, docY, e.pen, e.time));
    if (!links.options->usePressure) release.pen.pressure = 1.0;
    release.pen.altitude = strokeButton == 2 ? -1.0 : 0.0;
    const int flags = links.brushTool->EndStroke(release);
    lastStrokeEnd = TPoint2(docX, docY);
    hasLastStrokeEnd = true;
    return flags;
}

// --- Release ---------------------------------------------------------------------------------

int CVectorEditTool::ReleaseBox(int releaseButton) {
    const CMangaToolState* ts = links.toolState;
    if (!context.toolKeys || !context.shapeOnLayer || links.snapState->editing) return 0;
    if (!ts->IsSelectFamily()) {
        if (!CanDrawOnLayer(context) || snapX == pressSnapX || snapY == pressSnapY) return 0;
        const std::vector<TPoint2> box = {TPoint2(pressSnapX, pressSnapY), TPoint2(snapX, snapY)};
        return commands->FillShape(ts->fillMode, box);
    }
    if (releaseButton != 1 || !CanUseSelectionTools(context) || selectionMove) return 0;
    const CBrushManager* options = links.options;
    const TRectD b = DragToBox(pressSnapX, pressSnapY, snapX, snapY, options->selectConstrain != 0,
                               options->selectFromCenter != 0);
    const double x = b.x, y = b.y, w = b.w, h = b.h;
    const int combine = context.combineMode;
    if (ts->IsSelectShape0())
        commands->SelectRect(x, y, w, h, w, h, combine);
    else if (ts->IsSelectShape1())
        commands->SelectEllipse(x, y, w, h, w, h, combine);
    else if (ts->IsSelectShape2())
        commands->SelectSuperEllipse(x, y, w, h, w, h, options->GetSlider3Pos(), combine);
    return 0;
}

int CVectorEditTool::ReleaseTool(int releaseButton, const TPointerEvent& e) {
    const double vx = viewX, vy = viewY;
    CMangaToolState* ts = links.toolState;
    CBrushManager* options = links.options;
    const int32_t mode = context.tempMode;
    int flags = 0;

    if (links.brushTool->IsStroking()) {
        flags |= EndStroke(button, e);
        context.ctrlLatched = commands->EndCtrlLatch();
        return flags;
    }
    if (brushSizeDrag) {
        CBrushInfo* current = options->GetCurrentBrush();
        if (sizeDragMoved == 0.0) current->SetCurrentSize(current->R);
        links.view->UpdateAll();
        return kFlagBrushSize;
    }
    if (mode == kTempZoomIn || mode == kTempZoomOut) {
        if (zoomSteps == 0)
            flags |= mode == kTempZoomIn ? commands->ZoomInAt(vx, vy) : commands->ZoomOutAt(vx, vy);
        return flags;
    }
    if (releaseButton == 4 || mode == kTempHand || mode == kTempRotate || ts->IsHand() ||
        ts->IsRotateTool()) {
        if (context.noKey || releaseButton == 4) commands->RefreshView();
        return kRefreshNavi;
    }
    if (links.settings->rightSpoit && releaseButton == 2) {
        if (!pointsAtPress && links.shapePoints->empty())
            flags |= commands->PickColorAt(static_cast<int>(std::floor(docX)),
                                           static_cast<int>(std::floor(docY)), KeyHeld(kVkShift));
        return flags;
    }
    if (mode == kTempLayerPick) {
        if (CanUseSelectionTools(context)) flags |= commands->PickLayerAtPress(false);
        return flags;
    }
    if (selectionMove) {
        const int dx = static_cast<int>(std::floor(docX - pressDocX + 0.5));
        const int dy = static_cast<int>(std::floor(docY - pressDocY + 0.5));
        if (dx != 0 || dy != 0) commands->SelectMove(dx, dy);
        return flags;
    }
    if (ts->IsBrushFamilyOrSelectPen()) {
        const int32_t shape = options->shapeMode;
        if (IsBrushShapeBox(shape) && CanDrawOnLayer(context) &&
            links.brushTool->CheckModifierKeys()) {
            std::vector<TPoint2> box = {TPoint2(pressDocX, pressDocY), TPoint2(docX, docY)};
            flags |= commands->BrushShape(box, false, false);
        }
        return flags;
    }
    if (ts->IsFillLine2()) {
        AppendShapePoint(1);
        return flags | commands->FinishShape();
    }
    if (ts->IsLasso()) {
        if (context.toolKeys) flags |= commands->FinishShape();
        return flags;
    }
    if (ts->IsLassoFill()) return flags | commands->FinishShape();
    if (ts->IsSelectShape0() || ts->IsSelectShape1() || ts->IsSelectShape2() ||
        ts->IsFillShape0() || ts->IsFillShape1() || ts->IsFillShape2() || ts->IsFillRectFrame() ||
        ts->IsFillEllipse2())
        return flags | ReleaseBox(releaseButton);
    const bool toolKeys = context.toolKeys && !spaceAtPress;
    if (ts->IsBucket()) {
        // A drag of 10 view pixels or more fills every region it crossed; less is a click.
        std::vector<TPoint2> drag;
        drag.swap(bucketDrag);
        if (releaseButton == 1 && toolKeys) {
            if (options->bucketDrag && bucketReach >= kBucketDragReach && drag.size() > 1)
                flags |= commands->FillBucketDrag(drag, context.ctrlChord);
            else
                flags |= commands->FillBucket(static_cast<int>(std::floor(pressDocX)),
                                              static_cast<int>(std::floor(pressDocY)));
        }
        return flags;
    }
    if (ts->IsMagicWand()) {
        if (releaseButton == 1 && toolKeys && !selectionMove)
            flags |=
                commands->SelectAuto(static_cast<int>(std::floor(pressDocX)),
                                     static_cast<int>(std::floor(pressDocY)), context.combineMode);
        return flags;
    }
    if (ts->IsGradient()) {
        if (toolKeys)
            commands->DrawGradient(std::floor(pressSnapX) + 0.5, std::floor(pressSnapY) + 0.5,
                                   std::floor(snapX) + 0.5, std::floor(snapY) + 0.5);
        return kFlagGradient;
    }
    if (ts->IsPanelDivide()) {
        if (!links.snapState->editing)
            commands->DividePanel(static_cast<int>(pressDocX), static_cast<int>(pressDocY),
                                  static_cast<int>(docX), static_cast<int>(docY),
                                  KeyHeld(kVkControl));
        return kFlagPanelDivide;
    }
    if (ts->IsMove() && layerMove) {
        // The release commits with snapping: shapes moved alone land on the grid or a guide.
        if (options->moveEachDrag || context.layerVector || context.axisConstrained)
            flags |= commands->CommitMove(true);
        return flags;
    }
    if (ts->IsOperation()) return flags | commands->ReleaseObjects(releaseButton);
    // Text releases come with the text tool.
    return flags;
}

int CVectorEditTool::OnRelease(int releaseButton, const TPointerEvent& e, const TToolContext& c) {
    context = c;
    return OnReleaseAt(releaseButton, e);
}

int CVectorEditTool::OnReleaseAt(int releaseButton, const TPointerEvent& e) {
    int flags = 0;
    MapPoint(e);
    if (!penDown) {
        commands->ResetTool(false);
    } else if (ReleaseTransformBox(e)) {
        flags |= kFlagTransform;
    } else if (snapDrag.consumed) {
        snapDrag.consumed = false;
    } else {
        SyncToolInputs();
        flags |= ReleaseTool(releaseButton, e);
    }

    flags |= SnapRulerRelease();
    if (context.keyDuringStroke) commands->RefreshView();
    if (CMangaKeyState::NoKeyPhysicallyHeld(context.keyQuery)) commands->ResetKeyState();
    penDown = false;
    commands->EndPointerGesture();
    button = 1;
    zoomSteps = 0;
    zoomAccum = 0.0;
    if (links.shapePoints->empty() && GetOutlineSegments().Count() > 0) {
        GetOutlineSegments().Clear();
        // The guides drawn over the canvas go with the next whole paint.
        links.view->InvalidateScreen();
    }
    ResetDrag();
    SyncToolInputs();
    return flags;
}

// --- Transform box ---------------------------------------------------------------------------

CTransform* CVectorEditTool::RunningTransform() const {
    CTransform* t = links.view ? links.view->GetTransform() : nullptr;
    return t && t->IsActive() ? t : nullptr;
}

TTransformViewInfo CVectorEditTool::TransformView() const {
    TTransformViewInfo info;
    const CMangaView* view = links.view;
    info.toView = [view](double dx, double dy, double& vx, double& vy) {
        view->DocumentToScreen(dx, dy, vx, vy);
    };
    info.zoom = view->GetParam()->GetZoom();
    info.mirrored = view->GetParam()->IsFlippedX();
    if (links.settings) info.radius = links.settings->handleRadius;
    return info;
}

TTransformPointer CVectorEditTool::TransformPointer(const TPointerEvent& e) const {
    TTransformPointer p;
    p.viewX = e.viewX;
    p.viewY = e.viewY;
    p.docX = e.x;
    p.docY = e.y;
    p.prevDocX = transformLast.x;
    p.prevDocY = transformLast.y;
    p.pressViewX = pressViewX;
    p.pressViewY = pressViewY;
    return p;
}

bool CVectorEditTool::PressTransformBox(int pressButton, const TPointerEvent& e) {
    CTransform* t = RunningTransform();
    if (!t || !links.transformHover || pressButton != 1 || spaceAtPress) return false;
    const int32_t mode = context.tempMode;
    // The view chords and view tools keep the press.
    if (mode == kTempHand || mode == kTempRotate || mode == kTempZoomIn || mode == kTempZoomOut ||
        links.toolState->IsViewTool())
        return false;
    transformLast = TPoint2(e.x, e.y);
    PressTransform(*t, TransformView(), TransformPointer(e), KeyHeld(kVkControl),
                   *links.transformHover);
    links.view->UpdateAll();
    return true;
}

bool CVectorEditTool::DragTransformBox(const TPointerEvent& e) {
    CTransform* t = RunningTransform();
    if (!t || !links.transformHover || !links.transformHover->IsDragging()) return false;
    const TTransformPointer p = TransformPointer(e);
    transformLast = TPoint2(e.x, e.y);
    if (DragTransform(*t, TransformView(), p, KeyHeld(kVkShift), *links.transformHover))
        links.view->UpdateTransformStep(TViewUpdateOptions());
    return true;
}

bool CVectorEditTool::ReleaseTransformBox(const TPointerEvent& e) {
    CTransform* t = RunningTransform();
    if (!t || !links.transformHover || !links.transformHover->IsDragging()) return false;
    BeginBusy();
    ReleaseTransform(*t, *links.transformHover);
    links.view->RebuildAll();
    EndBusy();
    transformLast = TPoint2(e.x, e.y);
    HitTestTransform(*t, TransformView(), TransformPointer(e), KeyHeld(kVkControl), false,
                     *links.transformHover);
    return true;
}

// --- Double click, long press and state ------------------------------------------------------

int CVectorEditTool::OnDoubleClick(const TToolContext& c) {
    context = c;
    return OnDoubleClickAt();
}

int CVectorEditTool::OnDoubleClickAt() {
    const CMangaToolState* ts = links.toolState;
    const int32_t shape = links.options->shapeMode;
    int flags = 0;
    if (SnapRulerDoubleClick(flags)) return flags;
    const bool polygonRow = (ts->IsBrushFamily() && IsBrushShapePoints(shape)) ||
                            ts->IsFillShape3() || ts->IsSelectShape3() || ts->IsFillLine() ||
                            ts->IsFillLine2() || ts->IsFillFrame();
    if (polygonRow && context.toolKeys) flags |= commands->FinishShape();
    if (ts->IsOperation()) flags |= commands->DoubleClickObjects();
    if (ts->IsLasso() && context.toolKeys && !context.freeTransform) {
        links.shapePoints->clear();
        commands->SelectClear();
    }
    if (ts->IsRotateTool() || context.tempMode == kTempRotate ||
        (ts->IsHand() && KeyHeld(kVkShift))) {
        BeginBusy();
        links.view->GetParam()->SetAngle(0.0);
        EndBusy();
        commands->RefreshView();
        rotateResetTime = NowMs();
        flags |= kRefreshNavi;
    }
    return flags;
}

int CVectorEditTool::CheckLongPress(uint64_t nowMs, const TToolContext& c) {
    if (!penDown || longPressDone || nowMs < pressTime || nowMs - pressTime < kLongPressMs)
        return 0;
    const CMangaToolState* ts = links.toolState;
    const bool family =
        ts->IsFillFamily() || (ts->IsSelectFamily() && !ts->IsLasso()) || ts->IsBrushFamily();
    const bool rulerPlacing =
        ts->IsBrushFamily() && links.snapState->editing && !links.brushTool->IsStroking();
    if (!(family && !links.shapePoints->empty()) && !rulerPlacing) return 0;
    longPressDone = true;
    context = c;
    return OnDoubleClickAt() | kFlagLongPress;
}

void CVectorEditTool::ResetDrag() {
    selectionMove = false;
    brushSizeDrag = false;
    layerMove = false;
    zoomSteps = 0;
    zoomAccum = 0.0;
    sizeDragMoved = 0.0;
}

void CVectorEditTool::ResetState(const TToolContext& c) {
    context = c;
    ResetDrag();
    penDown = false;
    button = 1;
    handFlag = false;
    rotateFlag = false;
    pressInside = false;
    longPressDone = false;
    SyncToolInputs();
}

bool CVectorEditTool::HasPendingMove() const {
    const CMangaEngine* e = links.view->GetEngine();
    if (!e) return false;
    for (int i = 0; i < e->GetLayers()->GetCount(); ++i) {
        const CMangaLayer* layer = e->GetLayer(i);
        if (layer && (layer->GetMoveStartX() != 0.0 || layer->GetMoveStartY() != 0.0)) return true;
    }
    return false;
}

int CVectorEditTool::CommitPendingEdit() {
    if (!HasPendingMove()) return 0;
    return commands->CommitMove(false);
}

int CVectorEditTool::DropPendingMoves() {
    if (!HasPendingMove()) return 0;
    commands->ClearPendingMoves();
    return kFlagDropMoves;
}

}  // namespace neet
