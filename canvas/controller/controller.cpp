// The controller's construction, its pointer and key entry points, the temporary tool modes,
// the direct tablet path and the long-press timer.
#include "canvas/controller/controller.h"

#include <cmath>
#include <cstdlib>

#include "base/system/clock.h"
#include "base/system/key_state.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/dispatch.h"
#include "canvas/core/manager.h"
#include "canvas/tools/brush_tool.h"
#include "canvas/tools/shape_preview.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/snap_state.h"
#include "engine/document/tool_state.h"
#include "image/transform/transform.h"

namespace neet {

namespace {

// Brush kinds the direct tablet path leaves to the ordinary events, and the radius from which
// it does so.
constexpr int32_t kBrushKindDirectLimitA = 7;
constexpr int32_t kBrushKindDirectLimitB = 9;
constexpr double kDirectPathMaxRadius = 500.0;
// Samples closer than this to the previous one are averaged at low zoom.
constexpr double kTabletAverageDistance = 3.0;
constexpr double kTabletAverageMaxZoom = 2.0;

}  // namespace

void TOperationHover::Reset() {
    vertexHovered = insertHovered = materialHovered = otherHovered = false;
    anchorMove = shapeTransform = refreshAtRelease = finishAtRelease = false;
    active = changed = false;
    insertSegment = -1;
    insertPoint = TPoint2();
}

void TTransformHover::Reset() {
    handle = -1;
    handleGrabbed = insideGrabbed = outsideGrabbed = false;
}

CMangaCanvasController::CMangaCanvasController(CMangaView* view, CMangaUndo* history,
                                               CMangaManager& core)
    : CMangaController(view, history),
      canvasView(view),
      toolSettings(core.GetBrushManager()),
      penInput(core.GetTabletState()),
      toolState(core.GetToolState()),
      snapState(core.GetSnapState()),
      settings(core.GetSettings()),
      core(core) {
    operationHover.Reset();
    transformHover.Reset();
    dispatcher = std::make_unique<CVectorEditTool>(this);

    TBrushToolLinks links;
    links.engine = GetEngine();
    links.undo = history;
    links.view = view;
    links.brushManager = toolSettings;
    links.toolState = toolState;
    links.snapState = snapState;
    links.settings = settings;
    links.keys = &keys;
    links.pointer = &dispatcher->brushPointer;
    brushTool = std::make_unique<CMangaBrushTool>(links);

    TShapePreviewLinks previewLinks;
    previewLinks.view = view;
    previewLinks.engine = GetEngine();
    previewLinks.toolState = toolState;
    previewLinks.options = toolSettings;
    previewLinks.snapState = snapState;
    previewLinks.input = &dispatcher->previewInput;
    shapePreview = std::make_unique<CMangaShapePreview>(previewLinks);

    ResetTool(true);
}

CMangaCanvasController::~CMangaCanvasController() = default;

bool CMangaCanvasController::IsKeyHeld(int vk) const {
    return keyQuery ? keyQuery(vk) : IsKeyDown(vk);
}

bool CMangaCanvasController::IsFreeTransformActive() const {
    const CTransform* t = canvasView ? canvasView->GetTransform() : nullptr;
    return t && t->inProgress;
}

bool CMangaCanvasController::IsStroking() const {
    return brushTool && brushTool->IsStroking();
}

void CMangaCanvasController::FullUpdate() {
    if (canvasView) canvasView->UpdateAll();
}

void CMangaCanvasController::SnapshotModifiers() {
    if (CMangaEngine* e = GetEngine()) e->CaptureModifierKeys();
}

// --- Pointer ---------------------------------------------------------------------------------

int CMangaCanvasController::OnPress(int button, double x, double y, double pressure) {
    return OnPressPen(button, x, y, TPenInput(pressure));
}

int CMangaCanvasController::OnPressPen(int button, double x, double y, const TPenInput& pen) {
    TPenInput p = pen;
    p.Clamp();
    return dispatcher->OnPress(button, x, y, p);
}

int CMangaCanvasController::OnMove(double x, double y) {
    return dispatcher->OnMove(x, y);
}

int CMangaCanvasController::OnDrag(int button, double x, double y, double pressure) {
    return OnDragPen(button, x, y, TPenInput(pressure));
}

int CMangaCanvasController::OnDragPen(int button, double x, double y, const TPenInput& pen) {
    TPenInput p = pen;
    p.Clamp();
    return dispatcher->OnDrag(button, x, y, p);
}

int CMangaCanvasController::OnRelease(int button, double x, double y, double pressure) {
    subpixelInput = false;
    rulerButtonPressed = false;
    TPenInput p(pressure);
    p.Clamp();
    return dispatcher->OnRelease(button, x, y, p);
}

int CMangaCanvasController::OnDoubleClick() {
    return dispatcher->OnDoubleClick();
}

bool CMangaCanvasController::NeedsOrdinaryPath() const {
    if (toolSettings->tabletViaPointer || rulerButtonPressed || settings->canvasThread ||
        snapState->editing)
        return true;
    if (GetBrushSymmetry().mode != TSymmetry::kNone) return true;
    const CBrushInfo* brush = toolSettings->GetCurrentBrush();
    if (brush->kind >= kBrushKindDirectLimitA && brush->kind <= kBrushKindDirectLimitB) return true;
    return brush->GetSize() >= kDirectPathMaxRadius;
}

int CMangaCanvasController::OnTabletSample(const TStrokePoint& sample, bool& strokeEnded) {
    strokeEnded = false;
    if (!std::isfinite(sample.x) || !std::isfinite(sample.y)) return 0;
    if (!brushTool->IsThreadEligible() || NeedsOrdinaryPath()) return 0;
    TStrokePoint p = sample;
    p.Clamp();
    if (p.x != std::floor(p.x) || p.y != std::floor(p.y)) subpixelInput = true;

    const double rawPressure = std::isfinite(sample.pen.pressure) ? sample.pen.pressure : 1.0;
    const int held = toolSettings->strokeInput.GetCount();
    p.pen.pressure = held == 0 ? 0.0 : p.pen.pressure;
    if (!toolSettings->usePressure) p.pen.pressure = 1.0;

    const TStrokePoint& last = dispatcher->GetSample(0);
    const double zoom = canvasView->GetParam()->GetZoom();
    if (held > 1 && std::hypot(p.x - last.x, p.y - last.y) <= kTabletAverageDistance &&
        zoom < kTabletAverageMaxZoom) {
        const TStrokePoint& older = dispatcher->GetSample(1);
        p.x = (p.x + last.x + older.x) / 3.0;
        p.y = (p.y + last.y + older.y) / 3.0;
        p.pen.pressure = (p.pen.pressure + last.pen.pressure + older.pen.pressure) / 3.0;
    }
    dispatcher->PushSample(p);

    const double vx = p.x, vy = p.y;
    canvasView->ScreenToDocument(vx, vy, p.x, p.y);
    if (p.time == 0) p.time = static_cast<uint64_t>(GetTimeMs());

    if (rawPressure == 0.0) {
        int flags = 0;
        if (toolSettings->strokeInput.GetCount() > 0 || IsStroking()) {
            flags = EndTabletStroke(p);
            strokeEnded = true;
        }
        subpixelInput = false;
        lastPenWindow = nullptr;
        return flags;
    }

    if (!lastPenWindow && canvasWindow && settings->wintabSens) {
        void* window = windowAt ? windowAt(canvasWindow, vx, vy) : nullptr;
        if (window == canvasWindow && vx >= 0 && vy >= 0 && vx < canvasView->GetWidth() &&
            vy < canvasView->GetHeight()) {
            // The dispatcher's own hit tests of rulers and handles come with the object tools;
            // until then no press is taken by them.
            dispatcher->MapPoint(vx, vy);
            dispatcher->penDown = true;
        }
        lastPenWindow = window;
    }

    if (!IsStroking()) dispatcher->penDown = true;
    dispatcher->SyncToolInputs();
    brushTool->AddPoint(p, false, true);
    lastStrokeEnd = TPoint2(p.x, p.y);
    brushTool->ToDocumentPoint(lastStrokeEnd.x, lastStrokeEnd.y);
    hasLastStrokeEnd = true;
    return 0;
}

int CMangaCanvasController::StrokeTo(int button, double x, double y, const TPenInput& pen) {
    if (button != 1 && button != 2) return 0;
    if (settings->tabletMode < kTabletModeMax && IsPenActive() && !NeedsOrdinaryPath()) return 0;
    double dx = 0.0, dy = 0.0;
    canvasView->ScreenToDocument(x, y, dx, dy);
    if (!std::isfinite(dx) || !std::isfinite(dy)) return 0;
    TPenInput sample = pen;
    if (!toolSettings->usePressure) sample.pressure = 1.0;
    if (button == 2) sample.altitude = -1.0;
    TStrokePoint p(TPenEvent(dx, dy, sample, static_cast<uint64_t>(GetTimeMs())));
    brushTool->AddPoint(p, false, true);
    lastStrokeEnd = TPoint2(dx, dy);
    hasLastStrokeEnd = true;
    return 0;
}

int CMangaCanvasController::EndTabletStroke(const TStrokePoint& p) {
    if (!IsStroking()) return 0;
    const int flags = brushTool->EndStroke(p);
    lastStrokeEnd = TPoint2(p.x, p.y);
    hasLastStrokeEnd = true;
    return flags;
}

void CMangaCanvasController::CancelTabletStroke(bool& undoAfter) {
    undoAfter = false;
    if (!dispatcher->penDown) return;
    dispatcher->penDown = false;
    brushTool->CancelStroke(undoAfter);
    dispatcher->UpdateForLayer();
    shapePoints.clear();
}

void CMangaCanvasController::OnTimer(bool& longPressHandled, bool& redrawNeeded) {
    longPressHandled = dispatcher->CheckLongPress(static_cast<uint64_t>(GetTimeMs())) != 0;
    redrawNeeded = false;
    if (settings->previewRedraw && !IsStroking() && canvasView->RedrawPreview(true))
        redrawNeeded = true;
    // Pen layers rasterise their strokes step by step once pen layers are built (object tools);
    // there is nothing to rasterise before that.
}

void CMangaCanvasController::RefreshPreviewAfterMove() {
    if (mode != 1 || !previewCallback) return;
    if (CMangaEngine* e = GetEngine()) e->InvalidateLayerCaches(-1);
    canvasView->RebuildAll();
}

void CMangaCanvasController::RunPreviewCallback() {
    if (mode == 1 && previewCallback) previewCallback(*this);
}

// --- Keys ------------------------------------------------------------------------------------

bool CMangaCanvasController::DeferKeyEvent() {
    if (!settings->canvasThread || !pointerBusy.load()) return false;
    keysDeferred.store(true);
    return true;
}

void CMangaCanvasController::ApplyDeferredKeys() {
    if (!keysDeferred.exchange(false)) return;
    UpdateTempMode();
    RefreshView();
}

void CMangaCanvasController::UpdateTempMode() {
    int32_t m = kTempNone;
    if (keys.IsExactly({kVkSpace})) m = kTempHand;
    if (keys.IsExactly({kVkNonConvert}) || keys.IsExactly({kVkSpace, kVkShift}) ||
        keys.IsExactly({kVkSpace, kVkAlt}))
        m = kTempRotate;
    if (keys.IsExactly({kVkSpace, kVkControl})) m = kTempZoomIn;
    if (keys.IsExactly({kVkSpace, kVkControl, kVkAlt})) m = kTempZoomOut;
    if (m == kTempZoomIn || m == kTempZoomOut) {
        dispatcher->prevX = dispatcher->viewX;
        dispatcher->prevY = dispatcher->viewY;
    }
    if (toolState->IsPatternBrush()) {
        if (keys.IsExactly({kVkAlt})) m = kTempPatternSource;
    } else {
        if (keys.IsExactly({kVkAlt})) m = kTempEyedropper;
        if (keys.IsExactly({kVkAlt, kVkShift})) m = kTempEyedropperInvert;
    }
    if (canvasView->IsPointerInside() && keys.IsExactly({kVkShift})) m = kTempStraightLine;
    if (keys.IsExactly({kVkAlt, kVkControl})) m = kTempBrushSize;
    if (keys.IsExactly({kVkA})) m = kTempLayerPick;
    if (keys.IsExactly({kVkControl})) m = kTempCtrl;

    if (m == tempMode) return;
    if ((tempMode == kTempHand || tempMode == kTempRotate) && dispatcher->penDown) {
        BeginBusy();
        FullUpdate();
        EndBusy();
    }
    if (tempMode == kTempHand) dispatcher->handFlag = false;
    if (tempMode == kTempRotate) dispatcher->rotateFlag = false;
    if (m == kTempHand) dispatcher->handFlag = true;
    if (m == kTempRotate) dispatcher->rotateFlag = true;
    tempMode = m;
}

void CMangaCanvasController::ResetKeyState() {
    keys.Clear();
    UpdateTempMode();
}

int CMangaCanvasController::OnKeyPress(uint64_t vk) {
    SnapshotModifiers();
    if (!keys.Press(vk)) return 0;
    if (DeferKeyEvent()) return 0;
    int flags = 0;
    UpdateTempMode();
    CBrushInfo* brush = toolSettings->GetCurrentBrush();
    canvasView->SetCurrentBrush(brush);

    if (toolState->IsBrush() && brush->options.GetUseBase(brush->kind) &&
        !IsFreeTransformActive()) {
        if (keys.IsExactly({kVkControl})) {
            DrawBaseCross();
            baseCrossShown = true;
        } else if (baseCrossShown) {
            FullUpdate();
            baseCrossShown = false;
        }
    }
    UpdateStatusText();

    if (CMangaKeyState::IsEscapeDown(keyQuery)) {
        shapePoints.clear();
        if (snapState->editing) {
            snapState->RevertCurve();
            snapState->editing = false;
            flags |= 0x40;
        }
        FullUpdate();
    }
    if (IsStroking()) keyDuringStroke = true;

    if (toolSettings->shapeMode == kBrushShapeFreehand && toolState->IsBrushFamily() &&
        tempMode == kTempStraightLine && !IsFreeTransformActive() && GetEngine() &&
        GetEngine()->IsActiveEditable(false, false)) {
        dispatcher->previewInput.lastBrushX = lastStrokeEnd.x;
        dispatcher->previewInput.lastBrushY = lastStrokeEnd.y;
        shapePreview->LinePreviewFromLastPoint();
    }
    if (toolState->ShowsLinePreview(toolSettings->shapeMode) && dispatcher->penDown)
        shapePreview->LinePreview();

    if (snapState->kind == kSnapRadial && snapState->editing) FullUpdate();
    if ((dispatcher->penDown && toolState->IsMove()) || IsFreeTransformActive() ||
        operationHover.refreshAtRelease)
        FullUpdate();
    return flags;
}

int CMangaCanvasController::OnKeyRelease(uint64_t vk) {
    SnapshotModifiers();
    CBrushInfo* brush = toolSettings->GetCurrentBrush();
    canvasView->SetCurrentBrush(brush);
    if (baseCrossShown && brush->options.GetUseBase(brush->kind)) FullUpdate();
    baseCrossShown = false;

    if (!keys.Release(vk)) return 0;
    if (DeferKeyEvent()) return 0;
    int flags = 0;

    if (ctrlLatch && !IsStroking() && !keys.IsExactly({kVkControl})) {
        if (CMangaEngine* e = GetEngine()) e->brushWork.ResetAux8();
        ctrlLatch = false;
    }
    if (keys.WasQuickTap(kVkNonConvert)) {
        canvasView->GetParam()->SetAngle(0.0);
        canvasView->SyncScrollBars();
        flags |= kRefreshNavi;
    }
    if (tempMode == kTempHand || tempMode == kTempRotate) {
        BeginBusy();
        canvasView->GetParam()->SnapScroll();
        FullUpdate();
        EndBusy();
    }
    if (snapState->kind == kSnapRadial && snapState->editing) FullUpdate();
    if (snapState->IsCurve() && snapState->editing && !snapState->points.empty()) {
        snapState->RevertCurve();
        FullUpdate();
    }
    if ((dispatcher->penDown && toolState->IsMove()) || IsFreeTransformActive() ||
        operationHover.refreshAtRelease)
        FullUpdate();

    UpdateTempMode();
    UpdateStatusText();
    if (CMangaKeyState::NoKeyPhysicallyHeld(keyQuery)) {
        keys.Clear();
        UpdateTempMode();
    }
    canvasView->InvalidateScreen();
    if (toolState->ShowsLinePreview(toolSettings->shapeMode) && dispatcher->penDown)
        shapePreview->LinePreview();
    return flags;
}

int CMangaCanvasController::CommitPendingEdit() {
    return dispatcher->CommitPendingEdit();
}

int CMangaCanvasController::DropPendingMoves() {
    return dispatcher->DropPendingMoves();
}

void CMangaCanvasController::ResetTool(bool resetKeys) {
    dispatcher->ResetDrag();
    // A stroke still running here (the tool was switched mid-stroke) is recorded as it stands,
    // so the pixels it painted never lie outside the history.
    if (IsStroking()) brushTool->EndStrokeAtLastPoint();
    toolSettings->strokeInput.Clear();
    shapePoints.clear();
    dispatcher->ResetState();
    if (resetKeys) {
        keys.Clear();
        UpdateTempMode();
    }
}

void CMangaCanvasController::SetMode(uint32_t m) {
    mode = m;
    previewCallback = nullptr;
}

}  // namespace neet
