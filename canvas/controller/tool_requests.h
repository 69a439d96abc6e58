// What the tool dispatcher asks of its owner: one small record per command (kind and arguments),
// the answer an entry point returns with them, and the table that carries a request out on any
// owner that has the commands of the same names.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "base/geometry/point.h"

namespace neet {

// Where the pointer stood when the dispatcher asked: view, document and grid-snapped document
// pixels now, document and grid-snapped document pixels at the registered press.
struct TToolPointer {
    TPoint2 view;
    TPoint2 doc;
    TPoint2 snap;
    TPoint2 pressDoc;
    TPoint2 pressSnap;
};

// The owner's commands; the arguments each takes, in order, are listed beside it (document
// pixels for picks, view pixels for zooms). Flags are 0 or 1. [pointer] marks the commands that
// read the pointer the request carries.
enum class EToolRequest : int32_t {
    // A press is registered: key events wait for its release; pending liquify work is committed
    // unless the liquify tool is current. (liquifyTool)
    kBeginPointerGesture,
    // Its release: deferred key events are applied and the gesture's hovers forgotten.
    kEndPointerGesture,
    // A release without a registered press: the tool starts over. (resetKeys)
    kResetTool,
    // No key is held any longer: the recorded chord is dropped.
    kResetKeyState,
    kRefreshView,
    kUpdateStatusText,  // [pointer]
    kUpdatePickStatus,  // [pointer]
    kDrawBaseCross,     // [pointer]
    // The Ctrl latch of a stroke; each answers the latch as it stands afterwards.
    kBeginCtrlLatch,
    kEndCtrlLatch,
    // The points stroked with the brush as one step. (closed, curve) + points
    kBrushShape,
    // The collected shape points become the current tool's shape, fill or selection; a moving
    // selection makes none. (selectionMove) + points
    kFinishShape,
    kPickColor,           // (x, y, invert)
    kPickLayer,           // (x, y, toggle) at the press
    kZoomIn,              // (x, y)
    kZoomOut,             // (x, y)
    kZoomByDrag,          // (x0, y0, x1, y1, amount)
    kSelectRect,          // (x, y, w, h, shapeWidth, shapeHeight, combine)
    kSelectEllipse,       // (x, y, w, h, shapeWidth, shapeHeight, combine)
    kSelectSuperEllipse,  // (x, y, w, h, shapeWidth, shapeHeight, exponent, combine)
    kSelectMove,          // (dx, dy)
    kSelectAuto,          // (x, y, combine)
    kSelectClear,
    kFillShape,   // (fillMode) + points
    kFillBucket,  // (x, y)
    // Every region a bucket drag crossed filled as one step; Ctrl lets it fill on line art.
    // (ctrlHeld) + points, the press first
    kFillBucketDrag,
    kDrawGradient,  // (x0, y0, x1, y1)
    kDividePanel,   // (x0, y0, x1, y1, ctrl)
    // The ruler ellipse from the press to the pointer; answers 0 when refused. (check) [pointer]
    kSetRulerEllipse,
    // The move tool grabs the layers: the document notes the modifiers and the axis lock.
    // (axisConstrained)
    kBeginLayerMove,
    kDragLayers,  // (dx, dy, set)
    kCommitMove,  // (snap)
    kClearPendingMoves,
    // The operation tool on vector shapes; the hover runs at every pointer move, whatever the
    // tool.
    kHoverObjects,  // [pointer]
    // (button, edits: the press may change the current layer) [pointer]
    kPressObjects,
    kDragObjects,     // [pointer]
    kReleaseObjects,  // (button) [pointer]
    kDoubleClickObjects,
};

struct TToolRequest {
    static constexpr int kMaxArgs = 8;

    EToolRequest kind = EToolRequest::kRefreshView;
    double args[kMaxArgs] = {};
    std::vector<TPoint2> points;
    TToolPointer pointer;
    // The command's answer joins the event's refresh flags; off where the answer is a yes or no,
    // or where the gesture's own flags stand for it.
    bool joinsFlags = true;

    TToolRequest() = default;
    TToolRequest(EToolRequest k, std::initializer_list<double> a = {}, bool joins = true)
        : kind(k), joinsFlags(joins) {
        int i = 0;
        for (double v : a)
            if (i < kMaxArgs) args[i++] = v;
    }

    int Int(int i) const { return static_cast<int>(args[i]); }
    bool Flag(int i) const { return args[i] != 0.0; }
};

// What an entry point of the dispatcher answers: its own refresh flags and the requests to carry
// out, in order, after it returned. With more set, the event is not done: the owner carries out
// the requests, then calls the dispatcher's Continue, first filling its state again at
// (refillX, refillY) when refill is set.
struct TToolAnswer {
    int flags = 0;
    std::vector<TToolRequest> requests;
    bool more = false;
    bool refill = false;
    double refillX = 0.0;
    double refillY = 0.0;
};

// Carries one request out on an owner with the commands of the same names; the command's answer
// (refresh flags, or 1 for a yes), 0 for a command that answers nothing.
template <class Owner>
int CarryToolRequest(Owner& o, const TToolRequest& r) {
    const double* a = r.args;
    switch (r.kind) {
        case EToolRequest::kBeginPointerGesture:
            o.BeginPointerGesture(r.Flag(0));
            return 0;
        case EToolRequest::kEndPointerGesture:
            o.EndPointerGesture();
            return 0;
        case EToolRequest::kResetTool:
            o.ResetTool(r.Flag(0));
            return 0;
        case EToolRequest::kResetKeyState:
            o.ResetKeyState();
            return 0;
        case EToolRequest::kRefreshView:
            o.RefreshView();
            return 0;
        case EToolRequest::kUpdateStatusText:
            o.UpdateStatusText(r.pointer);
            return 0;
        case EToolRequest::kUpdatePickStatus:
            o.UpdatePickStatus(r.pointer);
            return 0;
        case EToolRequest::kDrawBaseCross:
            o.DrawBaseCross(r.pointer);
            return 0;
        case EToolRequest::kBeginCtrlLatch:
            return o.BeginCtrlLatch() ? 1 : 0;
        case EToolRequest::kEndCtrlLatch:
            return o.EndCtrlLatch() ? 1 : 0;
        case EToolRequest::kBrushShape:
            return o.BrushShape(r.points, r.Flag(0), r.Flag(1));
        case EToolRequest::kFinishShape:
            return o.FinishShape(r.points, r.Flag(0));
        case EToolRequest::kPickColor:
            return o.PickColorAt(r.Int(0), r.Int(1), r.Flag(2));
        case EToolRequest::kPickLayer:
            return o.PickLayerAtPoint(a[0], a[1], r.Flag(2));
        case EToolRequest::kZoomIn:
            return o.ZoomInAt(a[0], a[1]);
        case EToolRequest::kZoomOut:
            return o.ZoomOutAt(a[0], a[1]);
        case EToolRequest::kZoomByDrag:
            o.ZoomByDrag(a[0], a[1], a[2], a[3], a[4]);
            return 0;
        case EToolRequest::kSelectRect:
            o.SelectRect(a[0], a[1], a[2], a[3], a[4], a[5], r.Int(6));
            return 0;
        case EToolRequest::kSelectEllipse:
            o.SelectEllipse(a[0], a[1], a[2], a[3], a[4], a[5], r.Int(6));
            return 0;
        case EToolRequest::kSelectSuperEllipse:
            o.SelectSuperEllipse(a[0], a[1], a[2], a[3], a[4], a[5], a[6], r.Int(7));
            return 0;
        case EToolRequest::kSelectMove:
            o.SelectMove(r.Int(0), r.Int(1));
            return 0;
        case EToolRequest::kSelectAuto:
            return o.SelectAuto(r.Int(0), r.Int(1), r.Int(2));
        case EToolRequest::kSelectClear:
            o.SelectClear();
            return 0;
        case EToolRequest::kFillShape:
            return o.FillShape(static_cast<int32_t>(r.Int(0)), r.points);
        case EToolRequest::kFillBucket:
            return o.FillBucket(r.Int(0), r.Int(1));
        case EToolRequest::kFillBucketDrag:
            return o.FillBucketDrag(r.points, r.Flag(0));
        case EToolRequest::kDrawGradient:
            return o.DrawGradient(a[0], a[1], a[2], a[3]);
        case EToolRequest::kDividePanel:
            return o.DividePanel(r.Int(0), r.Int(1), r.Int(2), r.Int(3), r.Flag(4));
        case EToolRequest::kSetRulerEllipse:
            return o.SetRulerEllipseFromDrag(r.pointer.pressDoc, r.pointer.doc, r.Flag(0)) ? 1 : 0;
        case EToolRequest::kBeginLayerMove:
            o.BeginLayerMove(r.Flag(0));
            return 0;
        case EToolRequest::kDragLayers:
            o.DragLayers(a[0], a[1], r.Flag(2));
            return 0;
        case EToolRequest::kCommitMove:
            return o.CommitMove(r.Flag(0));
        case EToolRequest::kClearPendingMoves:
            o.ClearPendingMoves();
            return 0;
        case EToolRequest::kHoverObjects:
            return o.HoverObjects(r.pointer);
        case EToolRequest::kPressObjects:
            return o.PressObjects(r.Int(0), r.Flag(1), r.pointer);
        case EToolRequest::kDragObjects:
            return o.DragObjects(r.pointer);
        case EToolRequest::kReleaseObjects:
            return o.ReleaseObjects(r.Int(0), r.pointer);
        case EToolRequest::kDoubleClickObjects:
            return o.DoubleClickObjects();
    }
    return 0;
}

}  // namespace neet
