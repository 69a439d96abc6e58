// The controller's construction, its pointer and key entry points, the temporary tool modes and
// the long-press timer.
#include "canvas/controller/controller.h"

#include <cmath>
#include <cstdlib>

#include "base/system/clock.h"
#include "base/system/key_state.h"
#include "base/system/wait_cursor.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/dispatch.h"
#include "canvas/core/manager.h"
#include "canvas/tools/brush_tool.h"
#include "canvas/tools/shape_preview.h"
#include "canvas/view/view.h"
#include "canvas/view/view_renderer.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/snap_state.h"
#include "engine/document/tool_state.h"
#include "engine/layer/layer.h"
#include "engine/selection/selection.h"
#include "image/transform/transform.h"

namespace neet {

// Turns the pointer, key and timer events of a canvas into tool actions. A pointer event goes to
// the dispatcher with a context read from the keys, document, layer and selection; the dispatcher
// answers with requests, and running them yields the flags returned. Key events change the set of
// held keys, from which the temporary tool mode is derived, and may be put off until a pointer
// gesture ends. Construction order matters: the brush tool and the shape preview receive pointers
// into the dispatcher, which is then linked back to them before the first tool reset.
CMangaCanvasController::CMangaCanvasController(CMangaView* view, CMangaUndo* history,
                                               CMangaManager& core)
    : frame(view, history),
      canvasView(view),
      toolSettings(core.GetBrushManager()),
      penInput(core.GetTabletState()),
      toolState(core.GetToolState()),
      snapState(core.GetSnapState()),
      settings(core.GetSettings()),
      core(core) {
    operationHover.Reset();
    transformHover.Reset();
    dispatcher = std::make_unique<CVectorEditTool>();

    TBrushToolLinks links;
    links.engine = frame.GetEngine();
    links.undo = history;
    links.view = view;
    links.brushManager = toolSettings;
    links.toolState = toolState;
    links.snapState = snapState;
    links.settings = settings;
    links.keys = &keys;
    links.pointer = &dispatcher->brushPointer;
    brushTool = std::make_unique<CMangaBrushTool>(links);
    if (view && toolSettings) view->strokeEngine = &toolSettings->engine;
    frame.SetToolOptions(toolSettings);
    frame.SetSnapState(snapState);
    frame.SetSettings(settings);
    if (view) {
        view->toolState = toolState;
        view->toolOptions = toolSettings;
        view->snapState = snapState;
        view->settings = settings;
    }

    TShapePreviewLinks previewLinks;
    previewLinks.view = view;
    previewLinks.engine = frame.GetEngine();
    previewLinks.toolState = toolState;
    previewLinks.options = toolSettings;
    previewLinks.snapState = snapState;
    previewLinks.input = &dispatcher->previewInput;
    shapePreview = std::make_unique<CMangaShapePreview>(previewLinks);

    TDispatchLinks dispatchLinks;
    dispatchLinks.view = view;
    dispatchLinks.toolState = toolState;
    dispatchLinks.options = toolSettings;
    dispatchLinks.snapState = snapState;
    dispatchLinks.settings = settings;
    dispatchLinks.brushTool = brushTool.get();
    dispatchLinks.shapePreview = shapePreview.get();
    dispatchLinks.shapePoints = &shapePoints;
    dispatchLinks.transformHover = &transformHover;
    dispatcher->SetLinks(dispatchLinks);

    ResetTool(true);
}

// Defaulted here, where the types held by the unique pointers are complete, as deleting them
// requires.
CMangaCanvasController::~CMangaCanvasController() = default;

bool CMangaCanvasController::IsKeyHeld(int vk) const {
    return CMangaKeyState::IsHeld(vk, keyQuery);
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
    if (CMangaEngine* e = frame.GetEngine()) e->CaptureModifierKeys();
}

// --- Pointer ---------------------------------------------------------------------------------

TPointerEvent CMangaCanvasController::EventAt(int32_t kind, double x, double y,
                                              const TPenInput& pen) const {
    // The time comes from GetTimeMs, the same clock that OnTimer passes to CheckLongPress. The
    // view is dereferenced, so it must exist.
    return MakePointerEvent(*canvasView, kind, x, y, pen, -1, kButtonLeft, uint64_t(GetTimeMs()));
}

TToolContext CMangaCanvasController::ContextAt(double x, double y) const {
    TToolContext context;
    FillToolContext(context, x, y);
    return context;
}

TToolContext CMangaCanvasController::OwnerContext() const {
    // Calls without a pointer position pass NaN, which FillToolContext turns into false for both
    // pointer tests. A real position such as (0, 0) could lie in the document or the selection.
    return ContextAt(std::nan(""), std::nan(""));
}

void CMangaCanvasController::FillToolContext(TToolContext& c, double x, double y) const {
    c.tempMode = tempMode;
    c.noKey = keys.IsEmpty();
    if (c.noKey) {
        // No chord held, as through a stroke's every event: each chord test answers as for the
        // empty chord, without taking the key state's lock once a test.
        c.toolKeys = true;
        c.moveKeys = true;
        c.ctrlChord = false;
        c.shiftChord = false;
        c.combineMode = selectCombineOption;
    } else {
        c.toolKeys = keys.AllowsToolKeys();
        c.moveKeys = keys.AllowsMoveKeys();
        c.ctrlChord = IsCtrlChord();
        c.shiftChord = keys.IsExactlyKey(kVkShift);
        c.combineMode = SelectCombineMode();
    }
    c.keyQuery = keyQuery;
    c.normalMode = IsNormalMode();
    c.freeTransform = IsFreeTransformActive();
    c.penActive = IsPenActive();
    c.ctrlLatched = ctrlLatch;
    c.baseCrossShown = baseCrossShown;
    c.keyDuringStroke = keyDuringStroke;
    const CMangaEngine* e = frame.GetEngine();
    const int current = e ? e->GetLayers()->GetCurrent() : -1;
    const CMangaLayer* layer = e ? e->GetLayer(current) : nullptr;
    c.hasDocument = e != nullptr;
    // Visibility and lock are asked of the layer tree, not of the layer alone. Without a layer the
    // && chain stops before the engine is used.
    c.layerEditable = layer && e->IsVisibleInTree(current) && !e->IsLockedInTree(current);
    // Without a document the layer counts as locked, so layerEditable and layerLocked agree that
    // nothing can be drawn.
    c.layerLocked = !e || e->IsLockedInTree(current);
    c.layerVector = layer && layer->IsVector();
    c.shapeOnLayer = CanUseShapeOnLayer();
    c.axisConstrained = e && e->IsAxisConstrained();
    c.shiftCaptured = e && e->IsShiftDown();
    // IsInDocument and IsSelectedAt are called for finite positions only, because && stops at the
    // first false operand.
    const bool point = std::isfinite(x) && std::isfinite(y);
    c.pointerInDocument = point && IsInDocument(x, y);
    c.pointerInSelection = point && IsSelectedAt(x, y);
    c.rubberBand = RubberBandShown();
}

int CMangaCanvasController::CarryOut(const TToolRequest& request) {
    return CarryToolRequest(*this, request);
}

int CMangaCanvasController::Run(TToolAnswer answer) {
    return RunToolAnswer(*dispatcher, std::move(answer), *this);
}

// The pointer entry points share this pattern: build the context at the event's position, let the
// dispatcher answer, and run the answer. The context is a snapshot and does not follow changes
// made while the answer runs.
int CMangaCanvasController::OnPointerPress(int button, const TPointerEvent& event) {
    return Run(dispatcher->OnPress(button, event, ContextAt(event.x, event.y)));
}

int CMangaCanvasController::OnPointerMove(const TPointerEvent& event) {
    return Run(dispatcher->OnMove(event, ContextAt(event.x, event.y)));
}

int CMangaCanvasController::OnPointerDrag(int button, const TPointerEvent& event) {
    return Run(dispatcher->OnDrag(button, event, ContextAt(event.x, event.y)));
}

int CMangaCanvasController::OnPointerMoveDrag(int button, const TPointerEvent& event) {
    TToolContext context = ContextAt(event.x, event.y);
    TToolAnswer hover = dispatcher->OnMove(event, context);
    // The status texts and the hover of a tool other than the Operation tool leave everything
    // the context reads as it was; any other request has the state read again for the drag.
    bool keepsContext = !hover.more;
    // This check has to come before Run, which takes the answer over by move. An answer with no
    // requests and more unset keeps the context.
    for (const TToolRequest& r : hover.requests) {
        const bool statusOnly =
            r.kind == EToolRequest::kUpdateStatusText || r.kind == EToolRequest::kUpdatePickStatus;
        const bool plainHover = r.kind == EToolRequest::kHoverObjects && !toolState->IsOperation();
        keepsContext = keepsContext && (statusOnly || plainHover);
    }
    const int flags = Run(std::move(hover));
    if (!keepsContext) FillToolContext(context, event.x, event.y);
    // The flags of the hover and of the drag are joined, so a refresh asked for by either half
    // reaches the caller.
    return flags | Run(dispatcher->OnDrag(button, event, context));
}

int CMangaCanvasController::OnPointerRelease(int button, const TPointerEvent& event) {
    return Run(dispatcher->OnRelease(button, event, ContextAt(event.x, event.y)));
}

int CMangaCanvasController::OnPress(int button, double x, double y, double pressure) {
    return OnPressPen(button, x, y, TPenInput(pressure));
}

int CMangaCanvasController::OnPressPen(int button, double x, double y, const TPenInput& pen) {
    return OnPointerPress(button, EventAt(TPointerEvent::kPress, x, y, pen));
}

int CMangaCanvasController::OnMove(double x, double y) {
    return OnPointerMove(EventAt(TPointerEvent::kMove, x, y, TPenInput()));
}

int CMangaCanvasController::OnDrag(int button, double x, double y, double pressure) {
    return OnDragPen(button, x, y, TPenInput(pressure));
}

int CMangaCanvasController::OnDragPen(int button, double x, double y, const TPenInput& pen) {
    // A drag carries the same kMove kind as a hover; what sets it apart is the entry point and the
    // button passed with it.
    return OnPointerDrag(button, EventAt(TPointerEvent::kMove, x, y, pen));
}

int CMangaCanvasController::OnRelease(int button, double x, double y, double pressure) {
    return OnPointerRelease(button, EventAt(TPointerEvent::kRelease, x, y, TPenInput(pressure)));
}

int CMangaCanvasController::OnDoubleClick() {
    return Run(dispatcher->OnDoubleClick(OwnerContext()));
}

void CMangaCanvasController::CancelTabletStroke(bool& undoAfter) {
    undoAfter = false;
    // With no press held there is nothing to cancel, and undoAfter stays false.
    if (!dispatcher->IsPenDown()) return;
    dispatcher->CancelPress();
    // The brush tool decides through undoAfter whether the caller has an undo to do after the
    // cancel.
    brushTool->CancelStroke(undoAfter);
    shapePoints.clear();
}

void CMangaCanvasController::OnTimer(bool& longPressHandled, bool& redrawNeeded) {
    // The owner's state is read only while a press is held, the one time a long press can act.
    longPressHandled =
        dispatcher->IsPenDown() &&
        Run(dispatcher->CheckLongPress(static_cast<uint64_t>(GetTimeMs()), OwnerContext())) != 0;
    redrawNeeded = false;
    // The conditions run from cheap to costly: RedrawPreview is called only with the setting on,
    // no stroke running and tiles left to draw.
    if (settings->previewRedraw && !IsStroking() && canvasView->CountTilesLeft() > 0 &&
        canvasView->RedrawPreview(true))
        redrawNeeded = true;
    // Pen redraws also wait for the stroke to end. This test is separate from the one above, so a
    // single tick can do both kinds of work.
    if (!IsStroking() && RenderPenSlice()) redrawNeeded = true;
}

bool CMangaCanvasController::RenderPenSlice() {
    // A frame's worth at a time, so that a long redraw never holds the window.
    constexpr int64_t kPenSliceMs = 16;
    CMangaEngine* e = frame.GetEngine();
    CMangaLayer* layer = e ? e->GetLayer(e->GetLayers()->GetCurrent()) : nullptr;
    if (!layer || !layer->IsPen() || !layer->HasPendingPenWork()) return false;
    TRect changed;
    bool done = false;
    layer->RenderPendingPen(kPenSliceMs, changed, done);
    // No changed area means nothing to show, so the caller is not asked to redraw even though a
    // slice was run.
    if (changed.IsEmpty()) return false;
    // The view's picture is drawn again here: invalidating the composite alone left the old
    // pixels on the canvas until something else redrew it.
    changed.Offset(layer->GetOffsetX(), layer->GetOffsetY());
    canvasView->InvalidateRect(changed);
    canvasView->RenderRect(changed, TViewUpdateOptions());
    return true;
}

void CMangaCanvasController::RefreshPreviewAfterMove() {
    // Rebuilding the view matters here only in mode 1 with a preview callback set; otherwise the
    // call does nothing.
    if (mode != 1 || !previewCallback) return;
    if (CMangaEngine* e = frame.GetEngine()) e->InvalidateLayerCaches(-1);
    canvasView->RebuildAll();
}

void CMangaCanvasController::RunPreviewCallback() {
    if (mode == 1 && previewCallback) previewCallback(*this);
}

// --- Keys ------------------------------------------------------------------------------------

bool CMangaCanvasController::DeferKeyEvent() {
    // With the canvas thread on, a key event during a pointer gesture just leaves a flag. However
    // many keys arrive, ApplyDeferredKeys then needs to derive the mode once.
    if (!settings->canvasThread || !pointerBusy.load()) return false;
    keysDeferred.store(true);
    return true;
}

void CMangaCanvasController::BeginPointerGesture(bool liquifyTool) {
    // The busy flag is raised before any other work, so keys arriving from now on are deferred.
    pointerBusy.store(true);
    frame.CommitLiquifyIfPending(liquifyTool);
    // Once set, the flag is kept: a later gesture with another tool does not clear it.
    frame.liquifyUsed = frame.liquifyUsed || liquifyTool;
}

void CMangaCanvasController::EndPointerGesture() {
    // The flag is lowered first, so new key events are handled directly again, and then the
    // deferred ones are applied.
    pointerBusy.store(false);
    ApplyDeferredKeys();
    keyDuringStroke = false;
    // An unfinished material gesture must be cancelled while its record still exists; the next
    // line replaces the record with an empty one.
    if (materialGesture.IsActive()) CancelMaterial(*this, materialGesture);
    materialGesture = TMaterialGesture();
    operationHover.Reset();
    transformHover.Reset();
}

void CMangaCanvasController::ApplyDeferredKeys() {
    // exchange reads and clears the flag in one step, so the same deferral is not applied twice.
    if (!keysDeferred.exchange(false)) return;
    UpdateTempMode();
    RefreshView();
}

void CMangaCanvasController::UpdateTempMode() {
    // The mode is worked out afresh from the whole chord, and a later match replaces an earlier
    // one. Space alone gives the hand, Space with Ctrl zooms in, and adding Alt zooms out. A chord
    // that matches nothing gives kTempNone.
    int32_t m = kTempNone;
    if (keys.IsExactly({kVkSpace})) m = kTempHand;
    if (keys.IsExactly({kVkNonConvert}) || keys.IsExactly({kVkSpace, kVkShift}) ||
        keys.IsExactly({kVkSpace, kVkAlt}))
        m = kTempRotate;
    if (keys.IsExactly({kVkSpace, kVkControl})) m = kTempZoomIn;
    if (keys.IsExactly({kVkSpace, kVkControl, kVkAlt})) m = kTempZoomOut;
    // Alt depends on the tool: a pattern brush picks its source with it, other tools get the
    // eyedropper. Alt with Shift has a meaning in the second case only.
    if (toolState->IsPatternBrush()) {
        if (keys.IsExactly({kVkAlt})) m = kTempPatternSource;
    } else {
        if (keys.IsExactly({kVkAlt})) m = kTempEyedropper;
        if (keys.IsExactly({kVkAlt, kVkShift})) m = kTempEyedropperInvert;
    }
    // Shift alone means a straight line only while the pointer is inside the view.
    if (canvasView->IsPointerInside() && keys.IsExactly({kVkShift})) m = kTempStraightLine;
    if (keys.IsExactly({kVkAlt, kVkControl})) m = kTempBrushSize;
    if (keys.IsExactly({kVkA})) m = kTempLayerPick;
    if (keys.IsExactly({kVkControl})) m = kTempCtrl;

    // An unchanged mode ends here, so the dispatcher hears of real changes only and repeated calls
    // cost little.
    if (m == tempMode) return;
    // Leaving hand or rotate in the middle of a press redraws the whole view before the mode
    // changes.
    if ((tempMode == kTempHand || tempMode == kTempRotate) && dispatcher->IsPenDown()) {
        BeginBusy();
        FullUpdate();
        EndBusy();
    }
    // The dispatcher needs both the old and the new mode, so tempMode is overwritten after this
    // call.
    dispatcher->FollowTempMode(tempMode, m);
    tempMode = m;
}

void CMangaCanvasController::ResetKeyState() {
    keys.Clear();
    UpdateTempMode();
}

int CMangaCanvasController::OnKeyPress(uint64_t vk) {
    // The modifiers are captured before either early return, so the engine has them even when the
    // key event is deferred.
    SnapshotModifiers();
    if (!keys.Press(vk)) return 0;
    // The key is already in the set at this point; what is put off is everything derived from it.
    if (DeferKeyEvent()) return 0;
    int flags = 0;
    UpdateTempMode();
    CBrushInfo* brush = toolSettings->GetCurrentBrush();
    canvasView->SetCurrentBrush(brush);

    if (toolState->IsBrush() && brush->options.GetUseBase(brush->kind) &&
        !IsFreeTransformActive()) {
        // The base cross belongs to Ctrl held alone. Any further key breaks the exact match, and a
        // full update wipes the cross.
        if (keys.IsExactly({kVkControl})) {
            DrawBaseCross(dispatcher->Pointer());
            baseCrossShown = true;
        } else if (baseCrossShown) {
            FullUpdate();
            baseCrossShown = false;
        }
    }
    UpdateStatusText();

    if (CMangaKeyState::IsEscapeDown(keyQuery)) {
        // Escape drops the collected shape points in every case; the snap curve is reverted only
        // while it is being edited.
        shapePoints.clear();
        if (snapState->editing) {
            snapState->RevertCurve();
            snapState->editing = false;
            flags |= 0x40;
        }
        FullUpdate();
    }
    // The mark lasts until EndPointerGesture clears it, so releasing the key during the stroke
    // does not remove it.
    if (IsStroking()) keyDuringStroke = true;

    // tempMode is tested here, so UpdateTempMode must have run earlier in this method. The
    // dispatcher is called before the preview, which is linked to the dispatcher's previewInput.
    if (toolSettings->shapeMode == kBrushShapeFreehand && toolState->IsBrushFamily() &&
        tempMode == kTempStraightLine && !IsFreeTransformActive() && frame.GetEngine() &&
        frame.GetEngine()->IsActiveEditable(false, false)) {
        dispatcher->PreviewFromLastStrokeEnd();
        shapePreview->LinePreviewFromLastPoint();
    }
    if (toolState->ShowsLinePreview(toolSettings->shapeMode) && dispatcher->IsPenDown())
        shapePreview->LinePreview();

    if (snapState->kind == kSnapRadial && snapState->editing) FullUpdate();
    if ((dispatcher->IsPenDown() && toolState->IsMove()) || IsFreeTransformActive() ||
        operationHover.refreshAtRelease)
        FullUpdate();
    return flags;
}

int CMangaCanvasController::OnKeyRelease(uint64_t vk) {
    SnapshotModifiers();
    CBrushInfo* brush = toolSettings->GetCurrentBrush();
    canvasView->SetCurrentBrush(brush);
    // The cross is removed before the early returns, so it goes away even when the release is not
    // accepted or is deferred.
    if (baseCrossShown && brush->options.GetUseBase(brush->kind)) FullUpdate();
    baseCrossShown = false;

    if (!keys.Release(vk)) return 0;
    if (DeferKeyEvent()) return 0;
    int flags = 0;

    // The latch outlives the key while a stroke runs, and is dropped together with the auxiliary
    // buffer at a later release once the chord is no longer Ctrl alone.
    if (ctrlLatch && !IsStroking() && !keys.IsExactly({kVkControl})) {
        if (CMangaEngine* e = frame.GetEngine()) e->brushWork.ResetAux8();
        ctrlLatch = false;
    }
    // A quick tap of this key sets the view angle back to 0, while holding it gives the rotate
    // mode in UpdateTempMode.
    if (keys.WasQuickTap(kVkNonConvert)) {
        canvasView->GetParam()->SetAngle(0.0);
        canvasView->SyncScrollBars();
        flags |= kRefreshNavi;
    }
    // tempMode still names the mode held before this release, because UpdateTempMode runs further
    // down. Moving that call up would skip the scroll snap.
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
    if ((dispatcher->IsPenDown() && toolState->IsMove()) || IsFreeTransformActive() ||
        operationHover.refreshAtRelease)
        FullUpdate();

    UpdateTempMode();
    UpdateStatusText();
    // If the system reports no key down, the set is emptied. A key whose release never arrived
    // would otherwise stay in it and keep its temporary mode alive.
    if (CMangaKeyState::NoKeyPhysicallyHeld(keyQuery)) {
        keys.Clear();
        UpdateTempMode();
    }
    canvasView->InvalidateScreen();
    if (toolState->ShowsLinePreview(toolSettings->shapeMode) && dispatcher->IsPenDown())
        shapePreview->LinePreview();
    return flags;
}

int CMangaCanvasController::CommitPendingEdit() {
    // The tool's own pending edit is committed first, and the state of the transform is read after
    // that.
    int flags = Run(dispatcher->CommitPendingEdit());
    // A changed transform is written with the preview's filter; an untouched one stays open.
    const CTransform* t = canvasView ? canvasView->GetTransform() : nullptr;
    if (t && t->IsActive() && t->IsModified()) {
        CWaitCursorScope wait;
        flags |= frame.CommitTransform(int(canvasView->GetRenderer()->filter), false, nullptr,
                                       toolState && toolState->IsOperation());
        transformHover.Reset();
    }
    return flags;
}

int CMangaCanvasController::DropPendingMoves() {
    return Run(dispatcher->DropPendingMoves());
}

void CMangaCanvasController::ResetTool(bool resetKeys) {
    // The drag is ended first and a running stroke second; clearing strokeInput and the shape
    // points follows, so the stroke is finished while its input still exists.
    dispatcher->ResetDrag();
    // A stroke still running here (the tool was switched mid-stroke) is recorded as it stands,
    // so the pixels it painted never lie outside the history.
    if (IsStroking()) brushTool->EndStrokeAtLastPoint();
    toolSettings->strokeInput.Clear();
    shapePoints.clear();
    // The context is built after the clearing above, so the dispatcher resets against the cleaned
    // state.
    dispatcher->ResetState(OwnerContext());
    // The keys are kept unless asked for, so a tool switched while a key is held can keep its
    // temporary mode.
    if (resetKeys) {
        keys.Clear();
        UpdateTempMode();
    }
}

void CMangaCanvasController::SetMode(uint32_t m) {
    mode = m;
    // Changing the mode drops the callback, so a caller must set the callback after SetMode, not
    // before.
    previewCallback = nullptr;
}

}  // namespace neet
