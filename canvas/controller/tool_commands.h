// What the tool dispatcher knows of its owner: the temporary tool modes of the held keys, the
// refresh flags its entry points answer, the owner's state it reads for one pointer event
// (TToolContext) and the commands it asks of the owner (CToolCommands).
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/point.h"

namespace neet {

// Temporary tool modes of the held keys.
enum ETempMode : int32_t {
    kTempNone = 0,
    kTempHand = 1,
    kTempRotate = 2,
    kTempEyedropper = 3,
    kTempEyedropperInvert = 4,
    kTempPatternSource = 5,
    kTempZoomIn = 6,
    kTempZoomOut = 7,
    kTempStraightLine = 8,
    kTempBrushSize = 10,
    kTempLayerPick = 12,
    kTempCtrl = 13,
};

// Refresh flags of the main window's panels that the entry points answer.
constexpr int kRefreshNavi = 16;
constexpr int kRefreshColorChange = 0x1000;
constexpr int kRefreshLayerPick = 0x20202;
constexpr int kRefreshView = 0x40014;
constexpr int kRefreshShapeFinish = 0x13;

// The owner's state as the dispatcher reads it during one pointer event. The owner fills it just
// before the event; the dispatcher has it filled again after a step that changes it (a gesture
// ended by a new press, a layer picked or grabbed). The defaults are an idle owner with no key
// held, in its normal mode, over an editable layer.
struct TToolContext {
    // The chord of the keys the canvas recorded.
    int32_t tempMode = kTempNone;  // ETempMode
    bool noKey = true;
    bool toolKeys = true;    // the chord leaves the tools their own keys
    bool moveKeys = true;    // the chord lets the move tool drag
    bool ctrlChord = false;  // Ctrl alone
    bool shiftChord = false;
    int32_t combineMode = 0;  // selection: 0 new, 1 add, 2 subtract, 3 intersect

    // Asks whether the platform holds a key now (null asks the window system). Asked only where
    // a tool needs the answer, since the window system may answer slowly; the brush tool gets it
    // too.
    bool (*keyQuery)(int virtualKey) = nullptr;

    // The owner's modes and the flags it shares with the gesture.
    bool normalMode = true;  // no filter preview runs
    bool freeTransform = false;
    bool penActive = false;
    bool ctrlLatched = false;
    bool baseCrossShown = false;
    bool keyDuringStroke = false;

    // The document and its current layer.
    bool hasDocument = true;
    bool layerEditable = true;  // the current layer exists, visible and unlocked in its tree
    bool layerLocked = false;   // no document, or the current layer is locked in its tree
    bool layerVector = false;
    bool shapeOnLayer = true;  // shape tools may act on the current layer at this view
    bool axisConstrained = false;
    bool shiftCaptured = false;  // the document's snapshot of Shift

    // At the document point the context was filled for (the event's).
    bool pointerInDocument = true;
    bool pointerInSelection = false;
};

// The commands the dispatcher asks of its owner, each carried out at once: their refresh flags
// go into the event's answer, and the steps after them see what they changed.
class CToolCommands {
public:
    virtual ~CToolCommands() = default;

    // The owner's state now, its point questions answered at document point (x, y).
    virtual void FillToolContext(TToolContext& context, double x, double y) const = 0;

    // --- The frame of a gesture --------------------------------------------------------------
    // A press is registered: key events wait for its release; pending liquify work is committed
    // unless the liquify tool is current.
    virtual void BeginPointerGesture(bool liquifyTool) = 0;
    // Its release: deferred key events are applied and the gesture's hovers forgotten.
    virtual void EndPointerGesture() = 0;
    // A release without a registered press: the tool starts over.
    virtual void ResetTool(bool resetKeys) = 0;
    // No key is held any longer: the recorded chord is dropped.
    virtual void ResetKeyState() = 0;
    virtual void RefreshView() = 0;
    virtual void UpdateStatusText() = 0;
    virtual void UpdatePickStatus() = 0;
    virtual void DrawBaseCross() = 0;

    // --- Brush -------------------------------------------------------------------------------
    // Each answers the Ctrl latch as it stands afterwards.
    virtual bool BeginCtrlLatch() = 0;
    virtual bool EndCtrlLatch() = 0;
    virtual int BrushShape(const std::vector<TPoint2>& points, bool closed, bool curve) = 0;
    // The collected shape points become the current tool's shape, fill or selection.
    virtual int FinishShape() = 0;

    // --- Picks and the view (document pixels for picks, view pixels for zooms) ---------------
    virtual int PickColorAt(int x, int y, bool invert) = 0;
    virtual int PickLayerAtPress(bool toggle) = 0;
    virtual int ZoomInAt(double x, double y) = 0;
    virtual int ZoomOutAt(double x, double y) = 0;
    virtual void ZoomByDrag(double x0, double y0, double x1, double y1, double amount) = 0;

    // --- Selection, fill, gradient, panels ---------------------------------------------------
    virtual void SelectRect(double x, double y, double w, double h, double shapeWidth,
                            double shapeHeight, int mode) = 0;
    virtual void SelectEllipse(double x, double y, double w, double h, double shapeWidth,
                               double shapeHeight, int mode) = 0;
    virtual void SelectSuperEllipse(double x, double y, double w, double h, double shapeWidth,
                                    double shapeHeight, double exponent, int mode) = 0;
    virtual void SelectMove(int dx, int dy) = 0;
    virtual int SelectAuto(int x, int y, int combine) = 0;
    virtual void SelectClear() = 0;
    virtual int FillShape(int32_t fillMode, const std::vector<TPoint2>& points) = 0;
    virtual int FillBucket(int x, int y) = 0;
    // A bucket drag through points (document pixels, the press first): every region it crossed
    // filled as one step. ctrlHeld lets it fill on line art.
    virtual int FillBucketDrag(const std::vector<TPoint2>& points, bool ctrlHeld) = 0;
    virtual int DrawGradient(double x0, double y0, double x1, double y1) = 0;
    virtual int DividePanel(int x0, int y0, int x1, int y1, bool ctrl) = 0;
    // The ruler ellipse from the press to the pointer; false when refused.
    virtual bool SetRulerEllipseFromDrag(bool check) = 0;

    // --- Layer moves -------------------------------------------------------------------------
    // The move tool grabs the layers: the document notes the modifiers and the axis lock.
    virtual void BeginLayerMove(bool axisConstrained) = 0;
    virtual void DragLayers(double dx, double dy, bool set) = 0;
    virtual int CommitMove(bool snap) = 0;
    virtual void ClearPendingMoves() = 0;

    // --- The operation tool on vector shapes -------------------------------------------------
    // Each answers refresh flags; owners without shapes do nothing. The hover runs at every
    // pointer move, whatever the tool.
    virtual int HoverObjects() { return 0; }
    virtual int PressObjects(int /*button*/) { return 0; }
    // Drags take the pointer in document pixels.
    virtual int DragObjects(double /*x*/, double /*y*/) { return 0; }
    virtual int ReleaseObjects(int /*button*/) { return 0; }
    virtual int DoubleClickObjects() { return 0; }
    // An operation-tool drag would select by rectangle: nothing under the press is being moved.
    virtual bool RubberBandShown() const { return false; }
};

}  // namespace neet
