// The tool dispatcher of one canvas: it keeps the pointer's positions and the state of the
// running gesture (press, button, hand and rotate flags, drags of the view, the brush size, the
// selection and the bucket) and decides, tool by tool, what a press, move, drag and release do.
// It holds no link to its owner: it reads the owner through the context each event brings and
// answers each event with the strokes, picks and document commands it asks for, which the owner
// carries out after the step returns (RunToolAnswer).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/geometry/point.h"
#include "brush/model/stroke_input.h"
#include "canvas/controller/snap_gestures.h"
#include "canvas/controller/tool_commands.h"
#include "canvas/controller/tool_requests.h"
#include "canvas/controller/transform_handles.h"
#include "canvas/input/pointer_event.h"
#include "canvas/tools/brush_tool.h"
#include "canvas/tools/shape_preview.h"

namespace neet {

class CBrushManager;
class CMangaSettings;
class CMangaToolState;
class CMangaView;
class CTransform;
struct CMangaSnapState;

// The records the dispatcher reads and the tools it drives, none owned.
struct TDispatchLinks {
    CMangaView* view = nullptr;
    CMangaToolState* toolState = nullptr;
    CBrushManager* options = nullptr;
    CMangaSnapState* snapState = nullptr;
    CMangaSettings* settings = nullptr;
    CMangaBrushTool* brushTool = nullptr;
    CMangaShapePreview* shapePreview = nullptr;
    // The points a polygon, line or lasso tool collects, shared with the owner that finishes
    // the shape.
    std::vector<TPoint2>* shapePoints = nullptr;
    // The hover and gesture state of a running transform's handles.
    TTransformHover* transformHover = nullptr;
};

class CVectorEditTool {
public:
    // A press held this long acts once as a double click while shape points are collected.
    static constexpr uint64_t kLongPressMs = 500;
    // No rotation for this long after a double click reset it.
    static constexpr uint64_t kRotateLockMs = 500;

    // Before the first event: the tools read the dispatcher's records, so they are made after it.
    void SetLinks(const TDispatchLinks& l) { links = l; }

    // Each event brings the owner's state as it stands just before it and is answered with the
    // dispatcher's refresh flags and the requests the owner carries out in order. Where a later
    // step of the event needs what a request did, the answer says so (more): the owner carries
    // out the requests and calls Continue, which runs the rest of the event.
    TToolAnswer OnPress(int button, const TPointerEvent& event, const TToolContext& context);
    TToolAnswer OnMove(const TPointerEvent& event, const TToolContext& context);
    TToolAnswer OnDrag(int button, const TPointerEvent& event, const TToolContext& context);
    TToolAnswer OnRelease(int button, const TPointerEvent& event, const TToolContext& context);
    TToolAnswer OnDoubleClick(const TToolContext& context);
    // Runs the double click once per press when the press is still held long enough.
    TToolAnswer CheckLongPress(uint64_t nowMs, const TToolContext& context);
    // The rest of the event: context is the owner's state filled again when the answer asked
    // for it (else unread), result what the last request carried out answered.
    TToolAnswer Continue(const TToolContext& context, int result);

    // Forgets the drag state of the running gesture (zoom steps, size drag, selection move,
    // bucket).
    void ResetDrag();
    // Forgets the registered press as well.
    void ResetState(const TToolContext& context);
    // A cancelled tablet stroke: the press no longer counts, and the layer's state is read again
    // at the next press.
    void CancelPress() { penDown = false; }
    // The owner's temporary mode changed from one to the other: the hand and rotate flags follow.
    void FollowTempMode(int32_t from, int32_t to);
    // The straight-line preview starts where the last brush input ended.
    void PreviewFromLastStrokeEnd();
    // The canvas has more than one contact down, or no longer.
    void SetMultiContact(bool on) { multiContact = on; }
    // The view scrolled by (dx, dy) view pixels under a held press: the press keeps its
    // document point, so in view pixels it moves with the picture, as does the last drag.
    void ScrollPress(double dx, double dy);
    // A pending layer move is made permanent.
    TToolAnswer CommitPendingEdit() const;
    // Pending layer offsets are dropped; 0x2A0 when something was pending.
    TToolAnswer DropPendingMoves() const;
    bool HasPendingMove() const;

    // The owner's editing predicates joined with the gesture's: a middle-button drag never
    // edits, nor does a secondary press that picks colours.
    bool CanDrawOnLayer(const TToolContext& context) const;
    bool CanUseSelectionTools(const TToolContext& context) const;
    // The secondary button picks colours instead of editing while no shape points are collected.
    bool RightButtonPicks() const;

    // Stores the event's position in the pointer fields (view, document, grid-snapped).
    void MapPoint(const TPointerEvent& event);
    // The same for a view position, converted here (tests and hovers without an event).
    void MapPoint(double vx, double vy);
    // Copies the gesture into the records the brush tool and the previews read.
    void SyncToolInputs();

    // --- What the owner asks outside the requests (cursor, keys, window) ---------------------
    TToolPointer Pointer() const;
    bool IsPenDown() const { return penDown; }
    // The button of the registered press, 1 between presses.
    int PressedButton() const { return button; }
    bool MovesSelection() const { return selectionMove; }
    // The hand or rotate chord held (the owner's temporary mode, until the tool is reset).
    bool HandMode() const { return handFlag; }
    bool RotateMode() const { return rotateFlag; }

    // --- Gesture state ----------------------------------------------------------------------
    // A press is registered and not yet released. Atomic: the window asks whether the tool is
    // busy while the canvas thread registers presses and releases.
    std::atomic<bool> penDown{false};
    // Set by the canvas while more than one contact is down (needs: read it where a second
    // contact matters to a tool).
    bool multiContact = false;
    int button = 1;  // button of the registered press, 1 between presses
    bool handFlag = false;
    bool rotateFlag = false;
    bool selectionMove = false;
    bool brushSizeDrag = false;

    double viewX = 0.0;  // pointer, view pixels
    double viewY = 0.0;
    double moveDX = 0.0;  // movement since the previous event, view pixels
    double moveDY = 0.0;
    double docX = 0.0;  // pointer, document pixels
    double docY = 0.0;
    double snapX = 0.0;  // pointer, grid-snapped document pixels
    double snapY = 0.0;
    double pressViewX = 0.0;
    double pressViewY = 0.0;
    double pressDocX = 0.0;
    double pressDocY = 0.0;
    double pressSnapX = 0.0;
    double pressSnapY = 0.0;
    uint64_t pressTime = 0;
    TPenInput pressPen;
    // What the brush tool and the shape previews read of the gesture; kept current here.
    TBrushPointerState brushPointer;
    TShapePreviewInput previewInput;
    double dragLastX = 0.0;  // view position of the previous drag (the press at first)
    double dragLastY = 0.0;
    // The bucket's drag since the press, document pixels (the press first), and its farthest
    // reach from the press in view pixels.
    std::vector<TPoint2> bucketDrag;
    double bucketReach = 0.0;
    // The end of the last brush input, document pixels, for the straight-line mode.
    TPoint2 lastStrokeEnd;
    bool hasLastStrokeEnd = false;
    // Space was held at the registered press; the text tool then places nothing.
    bool SpaceAtPress() const { return spaceAtPress; }
    // An answer's requests once carried out: the next event asks into their room, so a move
    // allocates no list.
    void ReturnRequests(std::vector<TToolRequest>&& requests);

private:
    using TStep = std::function<void(int result)>;

    // A new event: its context, an empty answer and no step left waiting.
    void Begin(const TToolContext& context);
    TToolAnswer TakeAnswer();
    void Ask(TToolRequest request) { answer.requests.push_back(std::move(request)); }
    // The same for a command that reads the pointer: it carries the pointer as it stands now.
    void AskAtPointer(TToolRequest request);
    // Runs step once the owner carried out what was asked so far, at once when nothing was.
    // The caller does nothing after it: the rest of the event is in step.
    void Await(TStep step);
    // The same, with the owner's state filled again at the document point (x, y) first.
    void AwaitContext(double x, double y, TStep step);
    bool Waiting() const { return static_cast<bool>(next); }

    bool IsInsideView(double vx, double vy) const;
    bool KeyHeld(int vk) const;
    int OnMoveAt(const TPointerEvent& event);
    // The press once a gesture it ends has been released.
    void PressAt(int button, const TPointerEvent& event);
    void PressGesture(int button, const TPointerEvent& event);
    // The release in its steps; then runs once the gesture is over.
    void ReleaseAt(int button, const TPointerEvent& event, std::function<void()> then);
    void ReleaseRuler(std::function<void()> then);
    void ReleaseKeys(std::function<void()> then);
    void ReleaseEnd();
    void DoubleClickAt();
    void DoubleClickView();
    void PressTool(int button, const TPointerEvent& event);
    void PressMoveTool(int button);
    int DragTool(int button, const TPointerEvent& event, double ddx, double ddy);
    // The brush tool's stroke takes the event's point; the release point ends it.
    int StrokeTo(int button, const TPointerEvent& event);
    int EndStroke(int button, const TPointerEvent& event);
    int DragView(int button, double vx, double vy, double ddx, double ddy);
    int DragZoom(double vx, double vy);
    int ReleaseTool(int button, const TPointerEvent& event);
    // The running transform of the view, or null; its handles take presses before any tool.
    CTransform* RunningTransform() const;
    TTransformViewInfo TransformView() const;
    TTransformPointer TransformPointer(const TPointerEvent& event) const;
    bool PressTransformBox(int button, const TPointerEvent& event);
    bool DragTransformBox(const TPointerEvent& event);
    bool ReleaseTransformBox(const TPointerEvent& event);
    int ReleaseBox(int button);
    // The collected points and the selection move as they stand now.
    TToolRequest FinishShapeRequest() const;
    void AppendShapePoint(int button);
    void UpdatePreview();
    uint64_t NowMs() const;
    // The snap ruler's own gestures (snap_gestures.cpp), before any tool sees the event.
    int OnSnapRulerPress(int pressButton, bool& consumed);
    bool SnapRulerMove(int& flags);
    // True when it asked whether the ruler ellipse can be placed; SnapRulerEllipse takes the
    // answer.
    bool SnapRulerRelease();
    int SnapRulerEllipse(bool placed);
    bool SnapRulerDoubleClick(int& flags);

    TDispatchLinks links;
    // The answer of the event being run, and the step that waits for the owner.
    TToolAnswer answer;
    // The room of a carried-out request list, empty, for the next event's answer.
    std::vector<TToolRequest> spareRequests;
    TStep next;
    bool refillNext = false;
    // The release asked for the end of the Ctrl latch; its answer is the latch.
    bool latchAsked = false;
    // Events the owner runs while carrying out a request of another (a zoom step drags a
    // running transform): the waiting steps of the events below, resumed once it is done.
    struct TWaiting {
        TStep next;
        bool refillNext = false;
        bool latchAsked = false;
    };
    std::vector<TWaiting> waitingBelow;
    TToolContext context;
    TPointerEvent lastEvent;
    bool hasLastEvent = false;
    bool pressInside = false;
    bool spaceAtPress = false;
    bool pointsAtPress = false;
    bool longPressDone = false;
    bool layerMove = false;
    int zoomSteps = 0;
    double zoomAccum = 0.0;
    double zoomDragStartZoom = 1.0;
    double sizeDragStart = 0.0;
    double sizeDragMoved = 0.0;
    uint64_t rotateResetTime = 0;
    // The document position of the transform drag's previous event.
    TPoint2 transformLast;
    TSnapRulerDrag snapDrag;
};

// Carries an answer of the dispatcher out on owner (CarryOut for one request, FillToolContext
// for its state): each request in order, then the rest of the event, its context filled again
// where the answer asks for it, until the event is done. The event's refresh flags.
template <class Owner>
int RunToolAnswer(CVectorEditTool& dispatcher, TToolAnswer answer, Owner& owner) {
    int flags = 0;
    TToolContext context;
    for (;;) {
        flags |= answer.flags;
        int result = 0;
        for (const TToolRequest& r : answer.requests) {
            result = owner.CarryOut(r);
            if (r.joinsFlags) flags |= result;
        }
        if (!answer.more) {
            dispatcher.ReturnRequests(std::move(answer.requests));
            return flags;
        }
        if (answer.refill) owner.FillToolContext(context, answer.refillX, answer.refillY);
        answer = dispatcher.Continue(context, result);
    }
}

}  // namespace neet
