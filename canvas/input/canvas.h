// The engine side of one canvas window: the contacts of mouse, pen and touch, what each event
// means (a tool event for the controller, a two-finger pan, pinch and rotation of the view, a
// two- or three-finger tap for undo or redo), wheel zoom, undo and redo, the drain of the view's
// pending repaints and the reduced copy of the whole document.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/geometry/rect.h"
#include "brush/model/stroke_input.h"
#include "canvas/input/pointer_event.h"
#include "canvas/view/reduced_draw.h"
#include "image/plain/image.h"

namespace neet {

class CMangaCanvasController;
class CMangaSession;
class CMangaEngine;
class CMangaManager;
class CMangaUndo;
class CMangaView;

// One active contact.
struct TouchPoint {
    double x = 0.0;  // current position, view pixels
    double y = 0.0;
    double docX = 0.0;  // the same, document pixels
    double docY = 0.0;
    double pressure = 0.0;
    double startX = 0.0;  // at the press, or where the gesture was anchored
    double startY = 0.0;
    double startPressure = 0.0;
    int64_t time = 0;  // ms of the contact's last event
    int32_t id = -1;   // -1 the mouse
    int32_t type = kButtonLeft;
};

// Press, move and release from the pointer-message hook of a pen that reports only pressure.
struct TPenTransition {
    bool down = false;
    int32_t transition = 1;  // 0 press, 1 move, 2 release

    void Update(double pressure);
    int32_t Get() const { return transition; }
};

// What the widget receives when the view's pending rectangles are drained: one immediate
// repaint per rectangle, in view pixels, with the image to paint that rectangle from.
using TRepaintFunc = std::function<void(const TRect& rect, const CImage32* source)>;

class KeshelCanvas {
public:
    static constexpr int64_t kMouseSuppressMs = 500;
    static constexpr int64_t kTapMs = 200;
    static constexpr double kRotateSnapDegrees = 3.0;
    // A stroke's dirty grid at least this large repaints as one rectangle.
    static constexpr int64_t kWholeRepaintPixels = 0x40000;
    // Contacts beyond this many are not tracked (they carry no meaning to any gesture).
    static constexpr int kMaxContacts = 16;

    // A canvas on a new document slot of the manager; IsValid is false when no slot or no
    // document could be had.
    explicit KeshelCanvas(CMangaManager* manager);
    // A further window on a document the manager holds.
    KeshelCanvas(CMangaManager* manager, CMangaSession* session);
    ~KeshelCanvas();
    KeshelCanvas(const KeshelCanvas&) = delete;
    KeshelCanvas& operator=(const KeshelCanvas&) = delete;

    bool IsValid() const { return session && controller && view; }

    // --- Pointer events (results are refresh flags) ---------------------------------------------
    // Every pointer event arrives here, on whichever thread runs the input queue.
    int OnPointer(const TPointerEvent& event);
    // An event built here at the view position (x, y), stamped now: for callers without a widget.
    int OnPress(double x, double y, const TPenInput& pen, int32_t id, int32_t type);
    int OnMove(double x, double y, const TPenInput& pen, int32_t id, int32_t type);
    int OnRelease(double x, double y, const TPenInput& pen, int32_t id, int32_t type);
    // delta in the wheel table's units (negative zooms in, 120 a notch); (x, y) the pointer,
    // which keeps its document point.
    int OnWheel(int32_t delta, double x, double y);
    int Undo();
    int Redo();

    // The controller's button code for the contact of the id: 1 primary, 2 secondary, 4 middle,
    // 0 none.
    int GetButton(int32_t id) const;

    // Drains the view's pending list into repaints; false when nothing was pending.
    bool Repaint(const TRepaintFunc& repaint);

    // --- Reduced copies ------------------------------------------------------------------------
    const CImage32& RenderReduced(int width, int height, const CMangaReducedDrawOptions& options,
                                  bool reuse);
    const CImage32& RenderReducedForBench(int width, int height, bool reuse);

    // --- Queries and forwards ------------------------------------------------------------------
    CMangaManager* GetManager() const { return manager; }
    CMangaSession* GetSession() const { return session; }
    CMangaEngine* GetEngine() const;
    CMangaUndo* GetUndo() const;
    CMangaView* GetView() const { return view.get(); }
    CMangaCanvasController* GetController() const { return controller.get(); }
    int32_t GetSerial() const { return serial; }
    int GetContactCount() const { return int(contacts.size()); }
    const std::vector<TouchPoint>& GetContacts() const { return contacts; }
    bool IsMultiTouch() const { return contacts.size() >= 2; }
    bool IsGestureActive() const { return gestureActive; }
    int32_t GetCancelledStrokes() const { return cancelledStrokes; }
    int32_t GetIgnoredMouse() const { return ignoredMouse; }
    int32_t GetToolContacts() const { return toolContacts; }
    int32_t GetWheelAccumulator() const { return wheelAccumulator; }
    double GetPinchScale() const { return pinchScale; }
    bool IsStrokeRunning() const;
    // On the thread that runs the stroke: while held, the brush tool gathers what its segments
    // change instead of drawing the view after each; releasing the hold or ShowHeldStrokeView
    // draws what was gathered.
    void HoldStrokeView(bool hold);
    void ShowHeldStrokeView();
    bool IsTransforming() const;
    // No transform running, no stroke or tool at work, and the selected layers (or the
    // selection) hold something to take.
    bool CanStartTransform() const;
    // Starts the view's transform: kind 0 the free box, 1 the mesh of columns x rows points, 2
    // the four free corners. False, nothing started or changed, when it cannot start.
    bool StartTransform(int kind, int columns, int rows);
    // The running transform ended without applying it: the layers exactly as before its start.
    void CancelTransform();
    bool IsToolBusy() const;
    bool CanUndo() const;
    bool CanRedo() const;
    // What floats is made permanent, each as its own history step: a pending layer move, a
    // floating selection and a changed free or mesh transform; with endLiquify also pending
    // liquify work ("Liquify Done"). An untouched transform ends, its layers as they were.
    // Refresh flags, 0 when nothing was pending.
    int EndFloating(bool endLiquify);
    // A filter dialog with live preview opens: the callback runs after each move and release.
    void BeginFilterPreview(std::function<void(CMangaCanvasController&)> callback);
    // A new document of the size and kind; false, nothing changed, when it cannot be had.
    bool InitDocument(int width, int height, int32_t kind, int32_t dpi);
    void OnTimer(bool& longPressHandled, bool& redrawNeeded);
    // Marching ants of the selection at the phase, offset by the selection being dragged. Apart
    // from the selection tools' own, no ants are drawn while a stroke, a gesture, a held tool or
    // a working document would be slowed by them. True when they were drawn (the whole view is
    // then queued for repainting).
    bool AnimateSelection(int phase);
    // The same at a process-wide phase one step further than the last call's.
    bool StepSelectionAnimation();
    int OnDoubleClick();
    bool Resize(int width, int height);
    void UpdateView();
    void RebuildView();
    // A filter preview changed the view cache's copies: redrawn progressively from the kept
    // tiles when the preview-redraw switch is on (the idle tick finishes it), else rebuilt.
    void RefreshPreview();
    void ReleaseCaches();
    // The main window lost activation: every contact is forgotten.
    void ResetContacts();
    void ResetContactsIfPenNear();

private:
    void Init();
    int Press(const TPointerEvent& e);
    int Move(const TPointerEvent& e);
    int Release(const TPointerEvent& e);
    int FindContact(int32_t id) const;
    void ComputeGesture();
    void RedrawGestureLive();
    void CommitGesture();

    CMangaManager* manager = nullptr;
    CMangaSession* session = nullptr;
    std::unique_ptr<CMangaCanvasController> controller;
    std::unique_ptr<CMangaView> view;
    int32_t serial = 0;
    std::vector<TouchPoint> contacts;
    bool gestureActive = false;
    int64_t lastTouchRelease = INT64_MIN / 2;
    int64_t lastPenRelease = INT64_MIN / 2;
    int64_t mouseSuppressMs = kMouseSuppressMs;
    int64_t firstPressTime = 0;
    int32_t maxContacts = 0;
    int32_t toolContacts = 0;
    int32_t cancelledStrokes = 0;
    int32_t ignoredMouse = 0;
    int32_t wheelAccumulator = 0;
    CImage32 reducedImage;
    int64_t reducedRenderMs = 0;
    const void* reducedStateLink = reinterpret_cast<const void*>(~uintptr_t(0));
    bool reducedNoTransform = true;
    double pinchScale = 1.0;
    double pinchRotation = 0.0;
};

}  // namespace neet
