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
// GetSize is compared with this on each drag step, so the speed changes mid-drag. At zoom 1 a move
// of 10 view pixels adds 2.5 at or below 100, and 5 above it.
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

using Req = EToolRequest;

// Shapes that two positions define. Nothing is collected during the press: ReleaseTool builds them
// from the press point and the release point.
bool IsBrushShapeBox(int32_t shape) {
    return shape == 1 || shape == 4 || shape == 5 || shape == 6;
}
// Shapes built click by click. AppendShapePoint adds their points, which outlive each release, and
// a double click or a long press finishes them.
bool IsBrushShapePoints(int32_t shape) {
    return shape == 2 || shape == 3 || shape == 7 || shape == 8;
}

}  // namespace

// Events can arrive while an earlier one still has a step waiting for the owner. That step is
// parked on waitingBelow with its refill and latch marks before the fields are cleared, and
// TakeAnswer brings it back once the newer event has no step left. Clearing first would lose the
// older gesture's remaining steps.
void CVectorEditTool::Begin(const TToolContext& c) {
    if (Waiting()) waitingBelow.push_back({std::move(next), refillNext, latchAsked});
    context = c;
    answer = TToolAnswer();
    // Takes the storage that ReturnRequests kept, so a stream of move events need not allocate a
    // new request list each time. The swap leaves the fresh answer's empty list in spareRequests.
    answer.requests.swap(spareRequests);
    next = nullptr;
    refillNext = false;
    latchAsked = false;
}

// Takes back a request list the owner has finished with. Its contents are dropped first, and its
// storage is kept only when larger than the one already held, so a short list cannot displace a
// roomy one.
void CVectorEditTool::ReturnRequests(std::vector<TToolRequest>&& requests) {
    requests.clear();
    if (requests.capacity() > spareRequests.capacity()) spareRequests.swap(requests);
}

// Hands the owner what has been gathered so far. When more is set, a step still waits and the
// owner has to call Continue after carrying out the requests. When refill is set too, Continue
// must bring a context taken at the refill point.
TToolAnswer CVectorEditTool::TakeAnswer() {
    TToolAnswer out = std::move(answer);
    answer = TToolAnswer();
    out.more = Waiting();
    out.refill = out.more && refillNext;
    // Only a finished event uncovers the one parked beneath it, newest first. Because more was
    // computed before this, the answer speaks for the finished event, not for the restored step.
    // The fields are moved out before pop_back, since w refers to the element being removed.
    if (!out.more && !waitingBelow.empty()) {
        TWaiting& w = waitingBelow.back();
        next = std::move(w.next);
        refillNext = w.refillNext;
        latchAsked = w.latchAsked;
        waitingBelow.pop_back();
    }
    return out;
}

// With no requests queued the step runs at once, inside this call, with result 0; otherwise it is
// kept for Continue. Code after an Await can therefore run before or after the step, so callers
// either end there or test Waiting(). There is one slot, so a second Await in the same pass would
// replace the first step.
void CVectorEditTool::Await(TStep step) {
    if (answer.requests.empty()) {
        step(0);
        return;
    }
    next = std::move(step);
}

// Unlike Await this defers even when no request is queued, because the new context can only arrive
// through Continue. The point tells the owner where that context is to be taken.
void CVectorEditTool::AwaitContext(double x, double y, TStep step) {
    next = std::move(step);
    refillNext = true;
    answer.refillX = x;
    answer.refillY = y;
}

// Resumes the waiting step with the result of the owner's work. The step is moved out and next is
// cleared before it runs, so the step can itself call Await or AwaitContext for the following
// stage. With nothing waiting the answer is empty.
TToolAnswer CVectorEditTool::Continue(const TToolContext& c, int result) {
    answer = TToolAnswer();
    TStep step = std::move(next);
    next = nullptr;
    if (!step) return answer;
    // A step from plain Await goes on with the context its event began with; the one passed here
    // is taken over only when AwaitContext asked for it.
    if (refillNext) context = c;
    refillNext = false;
    step(result);
    return TakeAnswer();
}

// Stamps the request with the positions as they are now. The owner carries it out later, and the
// copy keeps it tied to the event that asked.
void CVectorEditTool::AskAtPointer(TToolRequest request) {
    request.pointer = Pointer();
    Ask(std::move(request));
}

TToolPointer CVectorEditTool::Pointer() const {
    TToolPointer p;
    p.view = TPoint2(viewX, viewY);
    p.doc = TPoint2(docX, docY);
    p.snap = TPoint2(snapX, snapY);
    p.pressDoc = TPoint2(pressDocX, pressDocY);
    p.pressSnap = TPoint2(pressSnapX, pressSnapY);
    return p;
}

// The old mode's flag is cleared before the new one's is set, so a call with the same mode on both
// sides ends with the flag set.
void CVectorEditTool::FollowTempMode(int32_t from, int32_t to) {
    if (from == kTempHand) handFlag = false;
    if (from == kTempRotate) rotateFlag = false;
    if (to == kTempHand) handFlag = true;
    if (to == kTempRotate) rotateFlag = true;
}

// Moves the view anchors of a gesture by one common offset. Drag steps are measured from dragLastX
// and dragLastY and zoom distances from the press, so both must shift together. The press point in
// document coordinates stays.
void CVectorEditTool::ScrollPress(double dx, double dy) {
    pressViewX += dx;
    pressViewY += dy;
    dragLastX += dx;
    dragLastY += dy;
}

void CVectorEditTool::PreviewFromLastStrokeEnd() {
    previewInput.lastBrushX = lastStrokeEnd.x;
    previewInput.lastBrushY = lastStrokeEnd.y;
}

uint64_t CVectorEditTool::NowMs() const {
    return static_cast<uint64_t>(GetTimeMs());
}

// The range is half open: in a view 800 wide, 799.5 is inside and 800 is not. Positions that are
// not finite count as outside.
bool CVectorEditTool::IsInsideView(double vx, double vy) const {
    const CMangaView* view = links.view;
    return std::isfinite(vx) && std::isfinite(vy) && vx >= 0.0 && vy >= 0.0 &&
           vx < view->GetWidth() && vy < view->GetHeight();
}

// The right button picks a colour only while no shape points are collected. With points on the
// list the same button removes the last one, in AppendShapePoint.
bool CVectorEditTool::RightButtonPicks() const {
    return links.settings->rightSpoit && penDown && button == 2 && links.shapePoints->empty();
}

// Judges by the registered button, not by an argument, so it describes the press that is running.
// An active select tool is accepted before the layer's editability is looked at, since that answer
// does not depend on the layer's content being writable.
bool CVectorEditTool::CanDrawOnLayer(const TToolContext& c) const {
    if (!c.normalMode || c.freeTransform || button == 4 || links.toolState->IsViewTool())
        return false;
    if (links.settings->selectToolActive) return true;
    return c.layerEditable && !RightButtonPicks();
}

// Leaves out the layer test of CanDrawOnLayer: a selection can be made over a layer that cannot be
// edited.
bool CVectorEditTool::CanUseSelectionTools(const TToolContext& c) const {
    if (!c.normalMode || c.freeTransform || button == 4) return false;
    return !RightButtonPicks();
}

bool CVectorEditTool::KeyHeld(int vk) const {
    return CMangaKeyState::IsHeld(vk, context.keyQuery);
}

// Takes an event as the current pointer position. An event with any coordinate that is not finite
// is ignored as a whole, so the last good position stands and a release without a usable place
// still ends where the pointer was.
void CVectorEditTool::MapPoint(const TPointerEvent& e) {
    if (!std::isfinite(e.viewX) || !std::isfinite(e.viewY) || !std::isfinite(e.x) ||
        !std::isfinite(e.y))
        return;
    // The movement has to be computed before viewX and viewY are overwritten: from 100 to 103
    // gives 3, and a repeat of the same point gives 0. The first event has nothing to compare with
    // and counts as no movement.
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

// brushPointer and previewInput hold copies of the gesture state, not references to it. After a
// change to the press, the pointer, the latch, the drag marks or the shape points, this has to run
// before the brush tool or a preview reads them.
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
    // Without a document the previous shift state is kept, as the context then has no captured
    // value to offer.
    if (context.hasDocument) previewInput.shiftDown = context.shiftCaptured;
    previewInput.clicked = *links.shapePoints;
}

// Redraws the outline of the shape in progress. It goes on without a held button while points are
// collected, so a polygon follows the pointer between clicks. With neither a press nor points it
// leaves the outline segments alone.
void CVectorEditTool::UpdatePreview() {
    if (!penDown && links.shapePoints->empty()) return;
    // Each preview replaces the one before it.
    GetOutlineSegments().Clear();
    const CMangaToolState* ts = links.toolState;
    const int32_t shape = links.options->shapeMode;
    CMangaShapePreview* preview = links.shapePreview;
    // The order of the branches matters: polygon and line tools are tested before the general
    // select and fill branch, which needs a held button. Reached through that branch, a polygon
    // would lose its preview between clicks.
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
               CanUseSelectionTools(context) && context.rubberBand) {
        preview->RubberBandRect();
    }
}

// --- Press -----------------------------------------------------------------------------------

TToolAnswer CVectorEditTool::OnPress(int pressButton, const TPointerEvent& e,
                                     const TToolContext& c) {
    Begin(c);
    // A second press without a release first ends the gesture that ran, so no stroke is left
    // half open.
    if (penDown) {
        TPointerEvent end = lastEvent;
        end.kind = TPointerEvent::kRelease;
        end.pen = pressPen;
        end.time = e.time;
        // The new press is handed over as a callback because the release can stop several times
        // for the owner. By then OnPress has returned, so the lambda carries its own copies of the
        // button and the event.
        ReleaseAt(button, end, [this, pressButton, e]() {
            // The release may have changed the keys, the latch and the layers.
            AwaitContext(e.x, e.y, [this, pressButton, e](int) { PressAt(pressButton, e); });
        });
    } else {
        PressAt(pressButton, e);
    }
    return TakeAnswer();
}

// The move handler runs first, while penDown is still false, so it treats the point as a hover and
// brings the pointer position up to date. The press anchors are then copied from that position.
// Only after the inside and button checks does the press count.
void CVectorEditTool::PressAt(int pressButton, const TPointerEvent& e) {
    pressTime = e.time;
    pressPen = e.pen;
    answer.flags |= OnMoveAt(e);
    pressViewX = viewX;
    pressViewY = viewY;
    pressDocX = docX;
    pressDocY = docY;
    // The path begins with the press point, so a list longer than one means that at least one drag
    // followed.
    bucketDrag.assign(1, TPoint2(docX, docY));
    bucketReach = 0.0;
    pressSnapX = snapX;
    pressSnapY = snapY;
    dragLastX = viewX;
    dragLastY = viewY;
    pressInside = IsInsideView(e.viewX, e.viewY);
    // A press that stops here leaves penDown false. The drags after it are then handled as plain
    // moves, and its release reaches no tool and only asks for a tool reset.
    if (!pressInside) return;
    if (pressButton != 1 && pressButton != 2 && pressButton != 4) {
        pressInside = false;
        return;
    }
    if (!context.freeTransform) AskAtPointer(TToolRequest(Req::kUpdateStatusText));
    // The snap ruler takes its presses first, then the transform box's handles (PressGesture).

    penDown = true;
    button = pressButton;
    // Remembered because the space key may be let go before the button. ReleaseTool and
    // PressTransformBox ask how the gesture started, not what is held now.
    spaceAtPress = KeyHeld(kVkSpace);
    // A right press can itself remove the last point. With one point on the list the press empties
    // it, and at the release the list alone would look as if a colour pick were meant; this mark
    // prevents the pick.
    pointsAtPress = !links.shapePoints->empty();
    longPressDone = false;
    zoomSteps = 0;
    zoomAccum = 0.0;
    Ask(TToolRequest(Req::kBeginPointerGesture, {double(links.toolState->IsLiquify())}));
    // Pending liquify work is on the layer before any tool acts on it.
    Await([this, pressButton, e](int) { PressGesture(pressButton, e); });
}

// Offers the press in turn to the snap ruler, the transform box and the tool; the first that takes
// it ends the search. The inputs are synced before the ruler, and the rest waits for whatever the
// ruler asked of the owner.
void CVectorEditTool::PressGesture(int pressButton, const TPointerEvent& e) {
    SyncToolInputs();
    bool rulerUsed = false;
    answer.flags |= OnSnapRulerPress(pressButton, rulerUsed);
    if (rulerUsed) return;
    Await([this, pressButton, e](int) {
        if (PressTransformBox(pressButton, e)) {
            answer.flags |= kFlagTransform;
            return;
        }
        PressTool(pressButton, e);
        // When the tool left a step waiting, the gesture's state is not final yet, and that step
        // does its own sync at its end.
        if (!Waiting()) SyncToolInputs();
    });
}

// Button 1 adds a point and button 2 takes the last one back. The key rules differ by family: fill
// shapes want no key at all, brush shapes refuse shift, and a locked layer stops everything but
// the select family.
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
    // Brush points go to pixel centres, the others to the nearest pixel corner. A position of 10.7
    // gives 10.5 for a brush and 11 otherwise; 10.2 gives 10.5 and 10.
    TPoint2 p = ts->IsBrushFamily() ? TPoint2(std::floor(snapX) + 0.5, std::floor(snapY) + 0.5)
                                    : TPoint2(std::floor(snapX + 0.5), std::floor(snapY + 0.5));
    // Both sides are already rounded, so exact comparison works. The second press of a double
    // click on one spot is dropped here instead of adding an edge of zero length.
    if (!points.empty() && points.back().x == p.x && points.back().y == p.y) return;
    points.push_back(p);
}

// Chooses one action for the press; most branches return, so their order decides who wins. Colour
// picking and the view gestures come before the drawing tools, so a temporary mode held by a key
// overrides the selected tool.
void CVectorEditTool::PressTool(int pressButton, const TPointerEvent& e) {
    CMangaToolState* ts = links.toolState;
    CBrushManager* options = links.options;
    const int32_t mode = context.tempMode;
    const bool eyedropChord = context.noKey || context.shiftChord;

    if (((ts->IsEyedropper() && eyedropChord) ||
         ((mode == kTempEyedropper || mode == kTempEyedropperInvert) &&
          ts->AllowsAltEyedropper())) &&
        !ts->IsPatternBrush()) {
        // Positions are turned into pixels with floor, not by truncation, so -0.3 belongs to pixel
        // -1 and not to pixel 0. Outside the document the pick goes ahead only with
        // spoitTransparent set.
        if (pressButton == 1 && (context.pointerInDocument || options->spoitTransparent))
            Ask(TToolRequest(Req::kPickColor,
                             {std::floor(docX), std::floor(docY), double(KeyHeld(kVkShift))}));
        return;
    }
    if (mode == kTempPatternSource && pressButton == 1) {
        options->patternBrush.options.anchorX = docX;
        options->patternBrush.options.anchorY = docY;
        answer.flags |= kFlagPatternSource;
        return;
    }
    // View gestures act in the drag and release.
    if (pressButton == 4 || mode == kTempHand || mode == kTempRotate || mode == kTempZoomIn ||
        mode == kTempZoomOut || mode == kTempLayerPick || ts->IsViewTool())
        return;

    if (ts->IsBrushFamilyOrSelectPen()) {
        CBrushInfo* brush = options->GetCurrentBrush();
        if (mode == kTempBrushSize) {
            if (brush->kind == 4) return;
            // From here on the drags change the brush radius and no stroke starts. sizeDragMoved
            // begins at 0 so that the release can tell a plain click from a drag.
            brushSizeDrag = true;
            sizeDragStart = brush->GetSize();
            sizeDragMoved = 0.0;
            return;
        }
        const int32_t shape = options->shapeMode;
        if (mode == kTempStraightLine && pressButton == 1 && shape == kBrushShapeFreehand &&
            !links.snapState->editing) {
            // EndBusy is in the awaited step, so the busy state spans the owner's drawing of the
            // line, and the step has to run to close it. The request copies the old stroke end
            // before the step replaces it: after a stroke ending at (10, 10), a press at (50, 10)
            // draws between the two, and the next line starts at (50, 10).
            BeginBusy();
            TToolRequest line(Req::kBrushShape, {0, 0});
            line.points = {lastStrokeEnd, TPoint2(docX, docY)};
            Ask(std::move(line));
            Await([this](int) {
                lastStrokeEnd = TPoint2(docX, docY);
                EndBusy();
                SyncToolInputs();
            });
            return;
        }
        if (shape == kBrushShapeFreehand) {
            if ((mode == kTempNone || mode == kTempCtrl) && links.brushTool->IsThreadEligible()) {
                Ask(TToolRequest(Req::kBeginCtrlLatch, {}, false));
                // The stroke starts with the latch as the owner left it.
                Await([this, pressButton, e](int latched) {
                    context.ctrlLatched = latched != 0;
                    // Copies the latch into brushPointer before the first point is added. The
                    // second sync passes on the stroke end that StrokeTo has just moved.
                    SyncToolInputs();
                    answer.flags |= StrokeTo(pressButton, e);
                    SyncToolInputs();
                });
            }
            return;
        }
        if (IsBrushShapePoints(shape)) AppendShapePoint(pressButton);
        return;
    }
    if (ts->IsFillFamily()) {
        if (ts->IsFillShape3() || ts->IsFillLine() || ts->IsFillLine2() || ts->IsFillFrame())
            AppendShapePoint(pressButton);
        // The bucket fills at the release, the shapes when their outline is finished.
        return;
    }
    if (ts->IsSelectFamily()) {
        const CMangaSettings* settings = links.settings;
        // A plain left press inside the selection grabs it instead of starting a new one. It
        // returns before AppendShapePoint, so the polygon tool does not begin an outline with the
        // same press. A held key, a combine mode or points already collected rule the grab out.
        if (pressButton == 1 && context.noKey && context.combineMode == 0 &&
            !settings->selectToolActive && links.shapePoints->empty() &&
            context.pointerInSelection) {
            selectionMove = true;
            return;
        }
        if (ts->IsSelectShape3()) AppendShapePoint(pressButton);
        return;
    }
    if (ts->IsMove()) {
        if (context.toolKeys && CanUseSelectionTools(context) && options->movePickLayer) {
            Ask(TToolRequest(Req::kPickLayer, {pressDocX, pressDocY, 0}));
            // The grab reads the layer the pick made current.
            AwaitContext(docX, docY, [this, pressButton](int) {
                PressMoveTool(pressButton);
                if (!Waiting()) SyncToolInputs();
            });
            return;
        }
        PressMoveTool(pressButton);
        return;
    }
    if (ts->IsOperation())
        AskAtPointer(TToolRequest(Req::kPressObjects,
                                  {double(pressButton), double(CanDrawOnLayer(context))}));
    // The gradient and the panel division are made at the release; the text tool's clicks are
    // the canvas widget's.
}

// layerMove is set only in the step, once the owner has begun the move; until then DragTool sends
// no layer offsets. Shift is read here, at the press.
void CVectorEditTool::PressMoveTool(int pressButton) {
    if (!CanDrawOnLayer(context) || !context.moveKeys || pressButton != 1) return;
    Ask(TToolRequest(Req::kBeginLayerMove, {double(KeyHeld(kVkShift))}));
    // The document's snapshot of the modifiers reaches the previews.
    AwaitContext(docX, docY, [this](int) {
        layerMove = true;
        SyncToolInputs();
    });
}

// --- Move and drag ---------------------------------------------------------------------------

TToolAnswer CVectorEditTool::OnMove(const TPointerEvent& e, const TToolContext& c) {
    Begin(c);
    answer.flags |= OnMoveAt(e);
    return TakeAnswer();
}

// Shared by hovering, presses and drags. Besides mapping the pointer it asks the owner for the
// status and hover updates. The returned flags are the ruler's when the ruler takes the move,
// otherwise 0.
int CVectorEditTool::OnMoveAt(const TPointerEvent& e) {
    if (!std::isfinite(e.viewX) || !std::isfinite(e.viewY) || !std::isfinite(e.x) ||
        !std::isfinite(e.y))
        return 0;
    MapPoint(e);
    // Hovering shows what a press would do to a running transform.
    if (CTransform* t = RunningTransform(); t && !penDown && links.transformHover)
        HitTestTransform(*t, TransformView(), TransformPointer(e), KeyHeld(kVkControl), false,
                         *links.transformHover);
    // A fading sum of the movements in which recent ones weigh most. Steady steps of 10 give 7,
    // then 11.9, then 15.33, and approach about 23.3, so one jittery event cannot turn the
    // direction round.
    CMangaBrushTool* brush = links.brushTool;
    brush->direction[0] = (brush->direction[0] + moveDX) * 0.7;
    brush->direction[1] = (brush->direction[1] + moveDY) * 0.7;

    CBrushInfo* current = links.options->GetCurrentBrush();
    // The base point of such a brush follows the pointer. While its cross is shown, drawing the
    // cross is all this move does: status text, ruler, preview and object hover are skipped.
    if (current->options.GetUseBase(current->kind)) {
        current->options.baseX = docX;
        current->options.baseY = docY;
        if (context.baseCrossShown && !context.freeTransform) {
            AskAtPointer(TToolRequest(Req::kDrawBaseCross));
            return 0;
        }
    }
    AskAtPointer(TToolRequest(Req::kUpdateStatusText));
    CMangaSnapState* snap = links.snapState;
    snap->cursor = TPoint2(docX, docY);
    if (int rulerFlags = 0; SnapRulerMove(rulerFlags)) return rulerFlags;
    const CMangaToolState* ts = links.toolState;
    const int32_t mode = context.tempMode;
    if (ts->IsEyedropper() ||
        ((mode == kTempEyedropper || mode == kTempEyedropperInvert) && !ts->IsPatternBrush()))
        AskAtPointer(TToolRequest(Req::kUpdatePickStatus));
    // The preview reads the copies in previewInput, so they have to be refreshed before it draws.
    SyncToolInputs();
    UpdatePreview();
    // Every tool: the hover of the Operation tool is forgotten under the others.
    AskAtPointer(TToolRequest(Req::kHoverObjects));
    return 0;
}

// zoomSteps serves both kinds of zoom drag: it counts the steps of the stepwise kind and marks the
// continuous kind as started. While it is 0, ReleaseTool takes the gesture for a click and zooms
// once.
int CVectorEditTool::DragZoom(double vx, double vy) {
    const CMangaSettings* settings = links.settings;
    // The distance is measured from the press along one axis. The wheel's reversal applies to the
    // vertical direction only.
    double d = settings->zoomDir == 1 ? vx - pressViewX : vy - pressViewY;
    if (settings->zoomDir != 1 && settings->wheelReverse) d = -d;
    if (settings->zoomType == 0) {
        // Each step is measured from the distance at the step before. A drag reaching 61 steps
        // once and stores 61, and the next step comes beyond 91; exactly 60 does not step yet. One
        // event makes at most one step, however far it jumped, and turning back counts from the
        // stored distance as well.
        const double moved = d - zoomAccum;
        const double need = zoomSteps == 0 ? kZoomStepPixels : kZoomNextStepPixels;
        if (std::fabs(moved) > need) {
            // The steps answer nothing: the view refreshes itself.
            Ask(TToolRequest(moved > 0 ? Req::kZoomIn : Req::kZoomOut, {pressViewX, pressViewY},
                             false));
            zoomAccum = d;
            ++zoomSteps;
        }
        return 0;
    }
    // The threshold holds only until the zoom has started. After that, distances within 15 pixels
    // are followed too, so the pointer can come back smoothly to where it began.
    if (zoomSteps == 0 && std::fabs(d) <= kZoomContinuousPixels) return 0;
    if (zoomSteps == 0) {
        zoomDragStartZoom = links.view->GetParam()->GetZoom();
        zoomSteps = 1;
    }
    // The starting zoom is restored before the whole distance from the press is applied. The steps
    // therefore do not compound, and the result depends on where the pointer is, not on how many
    // events brought it there.
    links.view->GetParam()->SetZoom(zoomDragStartZoom);
    Ask(TToolRequest(Req::kZoomByDrag, {pressDocX, pressDocY, pressViewX, pressViewY, -d}));
    return 0;
}

// Turns or scrolls the view by one drag step. Rotation is tested before scrolling, so shift with
// the hand or with button 4 rotates. Control, or a running selection move, stops both.
int CVectorEditTool::DragView(int dragButton, double vx, double vy, double ddx, double ddy) {
    CMangaView* view = links.view;
    CMangaViewParam* param = view->GetParam();
    const CMangaToolState* ts = links.toolState;
    const int32_t mode = context.tempMode;
    if (KeyHeld(kVkControl) || selectionMove) return 0;
    const bool hand = ts->IsHand() || mode == kTempHand || dragButton == 4;
    const bool rotate = (ts->IsRotateTool() && !context.freeTransform) || mode == kTempRotate ||
                        ((ts->IsHand() || dragButton == 4) && KeyHeld(kVkShift));
    // During a free transform the hand tool itself stays still, while the temporary hand and
    // button 4 can still scroll.
    if (ts->IsHand() && mode == kTempNone && dragButton != 4 && context.freeTransform) return 0;
    if (rotate) {
        // A double click has just set the angle to zero. Small movements while the button is still
        // down would turn the view again, so rotation stays locked for kRotateLockMs.
        if (rotateResetTime != 0 && NowMs() - rotateResetTime < kRotateLockMs) return 0;
        const double cx = view->GetWidth() * 0.5, cy = view->GetHeight() * 0.5;
        // Compares the pointer's angle about the view centre before and after this step. With the
        // centre at (400, 300), moving from (500, 300) to (400, 400) goes from 0 to a quarter
        // turn. The sign is reversed for a view that is not mirrored.
        const double a0 = std::atan2(vy - ddy - cy, vx - ddx - cx);
        const double a1 = std::atan2(vy - cy, vx - cx);
        double change = a1 - a0;
        param->RotateBy(param->IsFlippedX() ? change : -change);
        return 0;
    }
    if (hand) param->ScrollByRotated(ddx, ddy);
    return 0;
}

// Without a registered press this is only a move. A running stroke takes a short path that adds a
// point and skips the status and hover work; everything else runs the move handler first and then
// DragTool.
TToolAnswer CVectorEditTool::OnDrag(int dragButton, const TPointerEvent& e, const TToolContext& c) {
    Begin(c);
    const double vx = e.viewX, vy = e.viewY;
    if (!std::isfinite(vx) || !std::isfinite(vy) || !std::isfinite(e.x) || !std::isfinite(e.y))
        return TakeAnswer();
    if (!penDown) {
        answer.flags |= OnMoveAt(e);
        return TakeAnswer();
    }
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
        // Synced before the point is added, so the brush tool sees the pointer of this event. The
        // registered button is passed on, which keeps one stroke on one button even if the event
        // names another.
        SyncToolInputs();
        answer.flags |= StrokeTo(button, e);
        return TakeAnswer();
    }
    // The move's flags, its requests' among them, are dropped: the drag answers for itself.
    OnMoveAt(e);
    for (TToolRequest& r : answer.requests) r.joinsFlags = false;
    // The view and the tools move once the owner carried out what the move asked (its hover
    // reads the view as it was).
    Await([this, dragButton, e, ddx, ddy](int) {
        // The step's ddx and ddy are captured, because dragLastX and dragLastY already hold the
        // new position and the difference could no longer be found.
        answer.flags |= DragTool(dragButton, e, ddx, ddy);
    });
    return TakeAnswer();
}

// The first matching use of the drag wins: the ruler, the transform box, the gestures that were
// fixed at the press, then the tools. snapDrag.consumed keeps the ruler in charge of every further
// drag until the release clears it.
int CVectorEditTool::DragTool(int dragButton, const TPointerEvent& e, double ddx, double ddy) {
    const double vx = e.viewX, vy = e.viewY;
    if (snapDrag.consumed) return 0;
    if (DragTransformBox(e)) return kFlagTransform;
    const CMangaToolState* ts = links.toolState;
    const int32_t mode = context.tempMode;
    CBrushManager* options = links.options;

    if (brushSizeDrag) {
        CBrushInfo* current = options->GetCurrentBrush();
        const double zoom = links.view->GetParam()->GetZoom();
        // Dividing by the zoom ties the radius to the distance seen on screen. At zoom 2 a step of
        // 8 view pixels changes it by 1, or by 2 when the radius is above 100.
        double change = ddx * kSizePerPixel / zoom;
        if (current->GetSize() > kSizeFastRadius) change *= 2.0;
        current->SetCurrentSize(current->GetSize() + change);
        // Sums absolute movement, so a drag out and back to the start still counts as a drag and
        // does not trigger the reset at the release.
        sizeDragMoved += std::fabs(ddx);
        return 0;
    }
    if (mode == kTempZoomIn || mode == kTempZoomOut) return DragZoom(vx, vy);
    if (dragButton == 4 || mode == kTempHand || mode == kTempRotate || ts->IsHand() ||
        ts->IsRotateTool())
        return DragView(dragButton, vx, vy, ddx, ddy);
    if (ts->IsBucket() && button == 1 && context.toolKeys && !bucketDrag.empty()) {
        // The path is only gathered here and filled at the release. The reach keeps the greatest
        // distance from the press, so going 12 pixels out and back still counts as 12.
        bucketDrag.push_back(TPoint2(docX, docY));
        bucketReach = std::max(bucketReach, std::hypot(vx - pressViewX, vy - pressViewY));
        return 0;
    }
    if ((ts->IsLasso() || ts->IsLassoFill()) && button == 1 && context.toolKeys) {
        // Each drag adds its exact position, without the rounding of clicked points. The sync then
        // copies the longer list into previewInput.
        links.shapePoints->push_back(TPoint2(docX, docY));
        SyncToolInputs();
        return 0;
    }
    if (ts->IsEyedropper() && options->spoitDrag && button == 1 &&
        (context.pointerInDocument || options->spoitTransparent)) {
        Ask(TToolRequest(Req::kPickColor,
                         {std::floor(docX), std::floor(docY), double(KeyHeld(kVkShift))}));
        return 0;
    }
    // The offset is the whole distance from the press, not the last step: with a press at 100,
    // pointers at 130 and 135 send 30 and 35.
    if (layerMove) Ask(TToolRequest(Req::kDragLayers, {docX - pressDocX, docY - pressDocY, 1}));
    if (ts->IsOperation() && button == 1) AskAtPointer(TToolRequest(Req::kDragObjects));
    return 0;
}

// --- Brush stroke --------------------------------------------------------------------------

int CVectorEditTool::StrokeTo(int strokeButton, const TPointerEvent& e) {
    if (strokeButton != 1 && strokeButton != 2) return 0;
    // Works on a copy of the pen values. With pressure switched off each point gets full pressure,
    // and button 2 is carried in the point as an altitude of -1, which EndStroke repeats for the
    // last one.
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
    // A pen leaving the surface may report little pressure. With pressure switched off the last
    // point has to match the full pressure StrokeTo gave the others.
    if (!links.options->usePressure) release.pen.pressure = 1.0;
    release.pen.altitude = strokeButton == 2 ? -1.0 : 0.0;
    const int flags = links.brushTool->EndStroke(release);
    lastStrokeEnd = TPoint2(docX, docY);
    hasLastStrokeEnd = true;
    return flags;
}

// --- Release ---------------------------------------------------------------------------------

TToolRequest CVectorEditTool::FinishShapeRequest() const {
    // The points are copied into the request; the tool's own list is not cleared here.
    TToolRequest finish(Req::kFinishShape, {double(selectionMove)});
    finish.points = *links.shapePoints;
    return finish;
}

int CVectorEditTool::ReleaseBox(int releaseButton) {
    const CMangaToolState* ts = links.toolState;
    if (!context.toolKeys || !context.shapeOnLayer || links.snapState->editing) return 0;
    if (!ts->IsSelectFamily()) {
        // A fill box needs extent on both axes, so a click or a perfectly horizontal or vertical
        // drag fills nothing. The two snapped corners go out as they are, without the constraint
        // and centre options that select boxes use.
        if (!CanDrawOnLayer(context) || snapX == pressSnapX || snapY == pressSnapY) return 0;
        TToolRequest fill(Req::kFillShape, {double(ts->fillMode)});
        fill.points = {TPoint2(pressSnapX, pressSnapY), TPoint2(snapX, snapY)};
        Ask(std::move(fill));
        return 0;
    }
    if (releaseButton != 1 || !CanUseSelectionTools(context) || selectionMove) return 0;
    const CBrushManager* options = links.options;
    const TRectD b = DragToBox(pressSnapX, pressSnapY, snapX, snapY, options->selectConstrain != 0,
                               options->selectFromCenter != 0);
    const double x = b.x, y = b.y, w = b.w, h = b.h;
    const double combine = context.combineMode;
    if (ts->IsSelectShape0())
        Ask(TToolRequest(Req::kSelectRect, {x, y, w, h, w, h, combine}));
    else if (ts->IsSelectShape1())
        Ask(TToolRequest(Req::kSelectEllipse, {x, y, w, h, w, h, combine}));
    else if (ts->IsSelectShape2())
        Ask(TToolRequest(Req::kSelectSuperEllipse,
                         {x, y, w, h, w, h, options->GetSlider3Pos(), combine}));
    return 0;
}

// Completes whatever the press began. What was fixed at the press, such as a stroke or a size
// drag, is tested before the temporary mode, since the keys may have changed during the drag.
int CVectorEditTool::ReleaseTool(int releaseButton, const TPointerEvent& e) {
    const double vx = viewX, vy = viewY;
    CMangaToolState* ts = links.toolState;
    CBrushManager* options = links.options;
    const int32_t mode = context.tempMode;

    if (links.brushTool->IsStroking()) {
        const int flags = EndStroke(button, e);
        Ask(TToolRequest(Req::kEndCtrlLatch, {}, false));
        // The stroke has been ended under its latch before the latch is released. This mark tells
        // the step in ReleaseAt that the owner's result is the new latch state.
        latchAsked = true;
        return flags;
    }
    if (brushSizeDrag) {
        CBrushInfo* current = options->GetCurrentBrush();
        // A click without any horizontal movement puts the radius back to the brush's R.
        if (sizeDragMoved == 0.0) current->SetCurrentSize(current->R);
        links.view->UpdateAll();
        return kFlagBrushSize;
    }
    if (mode == kTempZoomIn || mode == kTempZoomOut) {
        if (zoomSteps == 0)
            Ask(TToolRequest(mode == kTempZoomIn ? Req::kZoomIn : Req::kZoomOut, {vx, vy}));
        return 0;
    }
    if (releaseButton == 4 || mode == kTempHand || mode == kTempRotate || ts->IsHand() ||
        ts->IsRotateTool()) {
        if (context.noKey || releaseButton == 4) Ask(TToolRequest(Req::kRefreshView));
        return kRefreshNavi;
    }
    if (links.settings->rightSpoit && releaseButton == 2) {
        if (!pointsAtPress && links.shapePoints->empty())
            Ask(TToolRequest(Req::kPickColor,
                             {std::floor(docX), std::floor(docY), double(KeyHeld(kVkShift))}));
        return 0;
    }
    if (mode == kTempLayerPick) {
        if (CanUseSelectionTools(context))
            Ask(TToolRequest(Req::kPickLayer, {pressDocX, pressDocY, 0}));
        return 0;
    }
    if (selectionMove) {
        // Rounds to whole pixels with halves going up: 2.5 becomes 3, -2.5 becomes -2 and -0.3
        // becomes 0. A shift of 0 on both axes sends no request.
        const int dx = static_cast<int>(std::floor(docX - pressDocX + 0.5));
        const int dy = static_cast<int>(std::floor(docY - pressDocY + 0.5));
        if (dx != 0 || dy != 0) Ask(TToolRequest(Req::kSelectMove, {double(dx), double(dy)}));
        return 0;
    }
    if (ts->IsBrushFamilyOrSelectPen()) {
        const int32_t shape = options->shapeMode;
        if (IsBrushShapeBox(shape) && CanDrawOnLayer(context) &&
            links.brushTool->CheckModifierKeys()) {
            TToolRequest box(Req::kBrushShape, {0, 0});
            box.points = {TPoint2(pressDocX, pressDocY), TPoint2(docX, docY)};
            Ask(std::move(box));
        }
        return 0;
    }
    if (ts->IsFillLine2()) {
        // The press gave the line's first point and the release gives its end. If both round to
        // the same corner, AppendShapePoint drops the second.
        AppendShapePoint(1);
        Ask(FinishShapeRequest());
        return 0;
    }
    if (ts->IsLasso()) {
        if (context.toolKeys) Ask(FinishShapeRequest());
        return 0;
    }
    if (ts->IsLassoFill()) {
        Ask(FinishShapeRequest());
        return 0;
    }
    if (ts->IsSelectShape0() || ts->IsSelectShape1() || ts->IsSelectShape2() ||
        ts->IsFillShape0() || ts->IsFillShape1() || ts->IsFillShape2() || ts->IsFillRectFrame() ||
        ts->IsFillEllipse2())
        return ReleaseBox(releaseButton);
    const bool toolKeys = context.toolKeys && !spaceAtPress;
    if (ts->IsBucket()) {
        // A drag of 10 view pixels or more fills every region it crossed; less is a click.
        std::vector<TPoint2> drag;
        // The swap empties the member before the conditions are checked, so the path is gone even
        // when nothing is filled. A click fills at the press point, not at the place of release.
        drag.swap(bucketDrag);
        if (releaseButton == 1 && toolKeys) {
            if (options->bucketDrag && bucketReach >= kBucketDragReach && drag.size() > 1) {
                TToolRequest fill(Req::kFillBucketDrag, {double(context.ctrlChord)});
                fill.points = std::move(drag);
                Ask(std::move(fill));
            } else {
                Ask(TToolRequest(Req::kFillBucket, {std::floor(pressDocX), std::floor(pressDocY)}));
            }
        }
        return 0;
    }
    if (ts->IsMagicWand()) {
        if (releaseButton == 1 && toolKeys && !selectionMove)
            Ask(TToolRequest(Req::kSelectAuto, {std::floor(pressDocX), std::floor(pressDocY),
                                                double(context.combineMode)}));
        return 0;
    }
    if (ts->IsGradient()) {
        if (toolKeys)
            Ask(TToolRequest(Req::kDrawGradient,
                             {std::floor(pressSnapX) + 0.5, std::floor(pressSnapY) + 0.5,
                              std::floor(snapX) + 0.5, std::floor(snapY) + 0.5},
                             false));
        return kFlagGradient;
    }
    if (ts->IsPanelDivide()) {
        if (!links.snapState->editing)
            Ask(TToolRequest(Req::kDividePanel,
                             {double(static_cast<int>(pressDocX)),
                              double(static_cast<int>(pressDocY)), double(static_cast<int>(docX)),
                              double(static_cast<int>(docY)), double(KeyHeld(kVkControl))},
                             false));
        return kFlagPanelDivide;
    }
    // The drags have only offset the layers so far. When none of the three conditions asks for a
    // commit now, the move stays pending, and CommitPendingEdit or DropPendingMoves deals with it
    // later.
    if (ts->IsMove() && layerMove) {
        // The release commits with snapping: shapes moved alone land on the grid or a guide.
        if (options->moveEachDrag || context.layerVector || context.axisConstrained)
            Ask(TToolRequest(Req::kCommitMove, {1}));
        return 0;
    }
    if (ts->IsOperation())
        AskAtPointer(TToolRequest(Req::kReleaseObjects, {double(releaseButton)}));
    // The text tool's release is the canvas widget's: it opens the text dialog there.
    return 0;
}

TToolAnswer CVectorEditTool::OnRelease(int releaseButton, const TPointerEvent& e,
                                       const TToolContext& c) {
    Begin(c);
    ReleaseAt(releaseButton, e, [] {});
    return TakeAnswer();
}

// Runs the release as a chain: tool, ruler, keys, final reset, then the caller's callback. Each
// link waits for the owner's work of the one before. penDown remains true until ReleaseKeys, so
// requests made by the tool still meet a gesture in progress.
void CVectorEditTool::ReleaseAt(int releaseButton, const TPointerEvent& e,
                                std::function<void()> then) {
    MapPoint(e);
    latchAsked = false;
    if (!penDown) {
        // No press was registered, for example because it began outside the view. The rest of the
        // chain still runs, so key and drag state are put in order here too.
        Ask(TToolRequest(Req::kResetTool, {0}));
    } else if (ReleaseTransformBox(e)) {
        answer.flags |= kFlagTransform;
    } else if (snapDrag.consumed) {
        snapDrag.consumed = false;
    } else {
        SyncToolInputs();
        answer.flags |= ReleaseTool(releaseButton, e);
    }
    // The tool's commands run while the gesture still stands as it was at the release.
    Await([this, then](int result) {
        // The result means the latch only when ReleaseTool ended a stroke; otherwise it belongs to
        // some other request, or is the 0 of an Await that did not wait, and must not reach the
        // latch.
        if (latchAsked) {
            context.ctrlLatched = result != 0;
            brushPointer.ctrlLatched = context.ctrlLatched;
        }
        latchAsked = false;
        ReleaseRuler(then);
    });
}

// When the ruler needs no follow-up the key stage comes next directly. Otherwise the owner's
// answer, whether something was placed, goes to SnapRulerEllipse first.
void CVectorEditTool::ReleaseRuler(std::function<void()> then) {
    if (!SnapRulerRelease()) {
        ReleaseKeys(then);
        return;
    }
    Await([this, then](int placed) {
        answer.flags |= SnapRulerEllipse(placed != 0);
        ReleaseKeys(then);
    });
}

void CVectorEditTool::ReleaseKeys(std::function<void()> then) {
    if (context.keyDuringStroke) Ask(TToolRequest(Req::kRefreshView));
    if (CMangaKeyState::NoKeyPhysicallyHeld(context.keyQuery))
        Ask(TToolRequest(Req::kResetKeyState));
    // The owner's temporary mode follows the keys while the press still counts.
    Await([this, then](int) {
        // penDown drops only after the key requests were carried out and before the gesture's end
        // is asked for. That request makes the Await below wait, so the final reset follows the
        // owner's own ending.
        penDown = false;
        Ask(TToolRequest(Req::kEndPointerGesture));
        Await([this, then](int) {
            ReleaseEnd();
            then();
        });
    });
}

// Returns to the state between presses, where button is 1. The outline is removed only when no
// points are left, so a polygon in progress keeps its outline from one click to the next.
void CVectorEditTool::ReleaseEnd() {
    button = 1;
    zoomSteps = 0;
    zoomAccum = 0.0;
    if (links.shapePoints->empty() && GetOutlineSegments().Count() > 0) {
        GetOutlineSegments().Clear();
        // The guides drawn over the canvas go with the next whole paint.
        links.view->InvalidateScreen();
    }
    // The marks are cleared before the sync; the other way round the preview would go on seeing a
    // selection move.
    ResetDrag();
    SyncToolInputs();
}

// --- Transform box ---------------------------------------------------------------------------

CTransform* CVectorEditTool::RunningTransform() const {
    // Gives null both for a view without a transform and for a transform that is not active, so
    // callers need a single test.
    CTransform* t = links.view ? links.view->GetTransform() : nullptr;
    return t && t->IsActive() ? t : nullptr;
}

TTransformViewInfo CVectorEditTool::TransformView() const {
    TTransformViewInfo info;
    const CMangaView* view = links.view;
    // The conversion keeps a plain pointer to the view, so the info is meant for immediate use and
    // must not outlive the view.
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
    // The previous position comes from transformLast. Callers must therefore build the pointer
    // before they update transformLast if they want the step, or after it if they want no
    // movement.
    p.prevDocX = transformLast.x;
    p.prevDocY = transformLast.y;
    p.pressViewX = pressViewX;
    p.pressViewY = pressViewY;
    return p;
}

// While a transform runs it takes every left press that no view mode, view tool or space key
// claims, whether or not a handle was hit. The drawing tools do not see those presses.
bool CVectorEditTool::PressTransformBox(int pressButton, const TPointerEvent& e) {
    CTransform* t = RunningTransform();
    if (!t || !links.transformHover || pressButton != 1 || spaceAtPress) return false;
    const int32_t mode = context.tempMode;
    // The view chords and view tools keep the press.
    if (mode == kTempHand || mode == kTempRotate || mode == kTempZoomIn || mode == kTempZoomOut ||
        links.toolState->IsViewTool())
        return false;
    // Set before the pointer is built, so the press starts with a movement of zero.
    transformLast = TPoint2(e.x, e.y);
    PressTransform(*t, TransformView(), TransformPointer(e), KeyHeld(kVkControl),
                   *links.transformHover);
    links.view->UpdateAll();
    return true;
}

bool CVectorEditTool::DragTransformBox(const TPointerEvent& e) {
    CTransform* t = RunningTransform();
    if (!t || !links.transformHover || !links.transformHover->IsDragging()) return false;
    // Built before transformLast advances, so it holds both ends of this step. The drag counts as
    // taken even when the transform did not change; only the redraw depends on that.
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
    // The handle under the pointer is looked up again, because the box may have changed and no
    // move event has to follow the release.
    HitTestTransform(*t, TransformView(), TransformPointer(e), KeyHeld(kVkControl), false,
                     *links.transformHover);
    return true;
}

// --- Double click, long press and state ------------------------------------------------------

TToolAnswer CVectorEditTool::OnDoubleClick(const TToolContext& c) {
    Begin(c);
    DoubleClickAt();
    return TakeAnswer();
}

// Also the ending of a long press. The ruler may take the double click whole; otherwise a shape in
// progress is finished, and the view's part follows once the owner has done that.
void CVectorEditTool::DoubleClickAt() {
    const CMangaToolState* ts = links.toolState;
    const int32_t shape = links.options->shapeMode;
    int flags = 0;
    if (SnapRulerDoubleClick(flags)) {
        answer.flags |= flags;
        return;
    }
    const bool polygonRow = (ts->IsBrushFamily() && IsBrushShapePoints(shape)) ||
                            ts->IsFillShape3() || ts->IsSelectShape3() || ts->IsFillLine() ||
                            ts->IsFillLine2() || ts->IsFillFrame();
    if (polygonRow && context.toolKeys) Ask(FinishShapeRequest());
    if (ts->IsOperation()) Ask(TToolRequest(Req::kDoubleClickObjects));
    // The lasso and the view act on what the finished shape left.
    Await([this](int) { DoubleClickView(); });
}

void CVectorEditTool::DoubleClickView() {
    const CMangaToolState* ts = links.toolState;
    // For the lasso a double click drops the points and clears the selection, except during a free
    // transform.
    if (ts->IsLasso() && context.toolKeys && !context.freeTransform) {
        links.shapePoints->clear();
        Ask(TToolRequest(Req::kSelectClear));
    }
    if (ts->IsRotateTool() || context.tempMode == kTempRotate ||
        (ts->IsHand() && KeyHeld(kVkShift))) {
        BeginBusy();
        links.view->GetParam()->SetAngle(0.0);
        EndBusy();
        Ask(TToolRequest(Req::kRefreshView));
        // Starts the lock that DragView checks, so the rest of this gesture cannot turn the view
        // away from zero at once.
        rotateResetTime = NowMs();
        answer.flags |= kRefreshNavi;
    }
}

TToolAnswer CVectorEditTool::CheckLongPress(uint64_t nowMs, const TToolContext& c) {
    // The times are unsigned, so a time before the press has to be refused first: 990 minus 1000
    // would wrap to a huge number and pass as a long press.
    if (!penDown || longPressDone || nowMs < pressTime || nowMs - pressTime < kLongPressMs)
        return TToolAnswer();
    const CMangaToolState* ts = links.toolState;
    // The lasso is left out because its list fills while dragging, so points there do not mean a
    // clicked outline waiting to be finished.
    const bool family =
        ts->IsFillFamily() || (ts->IsSelectFamily() && !ts->IsLasso()) || ts->IsBrushFamily();
    const bool rulerPlacing =
        ts->IsBrushFamily() && links.snapState->editing && !links.brushTool->IsStroking();
    if (!(family && !links.shapePoints->empty()) && !rulerPlacing) return TToolAnswer();
    longPressDone = true;
    // Begin comes only after the checks, so a poll that finds nothing does not park a waiting step
    // or replace the context. longPressDone is already set, which limits this to once per press.
    Begin(c);
    answer.flags |= kFlagLongPress;
    DoubleClickAt();
    return TakeAnswer();
}

void CVectorEditTool::ResetDrag() {
    selectionMove = false;
    brushSizeDrag = false;
    layerMove = false;
    zoomSteps = 0;
    zoomAccum = 0.0;
    sizeDragMoved = 0.0;
}

// Puts the tool back between presses with a new context. It gives no answer and so asks nothing of
// the owner; the sync passes the cleared state on to the brush and the previews.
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

// An offset on either axis of a single layer is enough. A move dragged back to exactly zero counts
// as none, empty layer slots are skipped, and without an engine nothing is pending.
bool CVectorEditTool::HasPendingMove() const {
    const CMangaEngine* e = links.view->GetEngine();
    if (!e) return false;
    for (int i = 0; i < e->GetLayers()->GetCount(); ++i) {
        const CMangaLayer* layer = e->GetLayer(i);
        if (layer && (layer->GetMoveStartX() != 0.0 || layer->GetMoveStartY() != 0.0)) return true;
    }
    return false;
}

// Builds its own answer and leaves the tool's untouched, so it does not disturb a waiting step.
// The 0 stands against the 1 that the release passes for a commit with snapping.
TToolAnswer CVectorEditTool::CommitPendingEdit() const {
    TToolAnswer out;
    if (HasPendingMove())
        out.requests.emplace_back(Req::kCommitMove, std::initializer_list<double>{0});
    return out;
}

// The refresh flags are set only when there was a move to drop, so a call with nothing pending
// causes no redraw.
TToolAnswer CVectorEditTool::DropPendingMoves() const {
    TToolAnswer out;
    if (!HasPendingMove()) return out;
    out.requests.emplace_back(Req::kClearPendingMoves);
    out.flags = kFlagDropMoves;
    return out;
}

}  // namespace neet
