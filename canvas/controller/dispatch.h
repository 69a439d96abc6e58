// The tool dispatcher of one canvas: it keeps the pointer's positions and the state of the
// running gesture (press, button, hand and rotate flags, drags of the view, the brush size, the
// selection and the bucket) and decides, tool by tool, what a press, move, drag and release do.
// It reads its owner through the context each event brings and asks its owner for strokes,
// picks and document commands through CToolCommands.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/point.h"
#include "brush/model/stroke_input.h"
#include "canvas/controller/snap_gestures.h"
#include "canvas/controller/tool_commands.h"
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

    // The commands are not owned and outlive the dispatcher.
    explicit CVectorEditTool(CToolCommands* commands);
    // Before the first event: the tools read the dispatcher's records, so they are made after it.
    void SetLinks(const TDispatchLinks& l) { links = l; }

    // Refresh flags as the owner's entry points answer them. Each event brings the owner's
    // state as it stands just before it.
    int OnPress(int button, const TPointerEvent& event, const TToolContext& context);
    int OnMove(const TPointerEvent& event, const TToolContext& context);
    int OnDrag(int button, const TPointerEvent& event, const TToolContext& context);
    int OnRelease(int button, const TPointerEvent& event, const TToolContext& context);
    int OnDoubleClick(const TToolContext& context);
    // Runs the double click once per press when the press is still held long enough.
    int CheckLongPress(uint64_t nowMs, const TToolContext& context);

    // Forgets the drag state of the running gesture (zoom steps, size drag, selection move,
    // bucket).
    void ResetDrag();
    // Forgets the registered press as well.
    void ResetState(const TToolContext& context);
    // After a cancelled stroke: the layer's state is read again at the next press.
    void UpdateForLayer() {}
    // A pending layer move or free transform is made permanent; refresh flags.
    int CommitPendingEdit();
    // Pending layer offsets are dropped; 0x2A0 when something was pending.
    int DropPendingMoves();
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

    // --- Gesture state, read by the owner ----------------------------------------------------
    bool penDown = false;  // a press is registered and not yet released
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
    double prevX = 0.0;  // the stored previous point of the zoom drags
    double prevY = 0.0;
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

private:
    bool IsInsideView(double vx, double vy) const;
    bool KeyHeld(int vk) const;
    // The context read again from the owner after a step that changed it.
    void ReadContext();
    int OnMoveAt(const TPointerEvent& event);
    int OnReleaseAt(int button, const TPointerEvent& event);
    int OnDoubleClickAt();
    int PressTool(int button, const TPointerEvent& event);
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
    void AppendShapePoint(int button);
    void UpdatePreview();
    uint64_t NowMs() const;
    // The snap ruler's own gestures (snap_gestures.cpp), before any tool sees the event.
    int OnSnapRulerPress(int pressButton, bool& consumed);
    bool SnapRulerMove(int& flags);
    int SnapRulerRelease();
    bool SnapRulerDoubleClick(int& flags);

    CToolCommands* commands;
    TDispatchLinks links;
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

}  // namespace neet
