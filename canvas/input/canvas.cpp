// The canvas keeps no lock of its own: its pointer entry points run on one thread at a time
// (the GUI thread, or the canvas thread while that one holds queued events).
#include "canvas/input/canvas.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "base/geometry/rect.h"
#include "base/numeric/clamped_int.h"
#include "base/system/clock.h"
#include "base/system/ui_scale.h"
#include "canvas/controller/controller.h"
#include "canvas/controller/dispatch.h"
#include "canvas/core/manager.h"
#include "canvas/tools/brush_tool.h"
#include "canvas/view/view.h"
#include "canvas/view/view_commands.h"
#include "engine/command/transform_layers.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/tool_state.h"
#include "engine/history/undo.h"
#include "image/qt/screen_image.h"
#include "image/transform/transform.h"

namespace neet {

namespace {

// Atomic, so canvases made on different threads still get different serials.
std::atomic<int32_t> canvasSerial{0};

bool IsMouseType(int32_t type) {
    return type == kButtonLeft || type == kButtonMiddle || type == kButtonRight;
}

bool IsPenType(int32_t type) {
    return type == kButtonPen || type == kButtonPenSecondary;
}

bool IsFinite(double x, double y) {
    return std::isfinite(x) && std::isfinite(y);
}

}  // namespace

void TPenTransition::Update(double pressure) {
    // The transition is worked out from the old `down` before that is updated: 0 is the first
    // sample with pressure, 2 the first without, 1 no change. Starting with the pen up, pressures
    // 0, 0.5, 0.7, 0 give 1, 0, 1, 2. A NaN pressure counts as none.
    if (pressure > 0.0) {
        transition = down ? 1 : 0;
        down = true;
    } else {
        transition = down ? 2 : 1;
        down = false;
    }
}

KeshelCanvas::KeshelCanvas(CMangaManager* m) : manager(m) {
    serial = canvasSerial.fetch_add(1);
    // The session is null when the table is full or memory ran out; Init then makes neither view
    // nor controller.
    if (manager) session = manager->AttachSession();
    Init();
}

KeshelCanvas::KeshelCanvas(CMangaManager* m, CMangaSession* d) : manager(m) {
    serial = canvasSerial.fetch_add(1);
    // Canvases on one session share its engine and undo history, while each has its own view,
    // controller and contacts.
    if (manager && d) session = manager->AddRefSession(d);
    Init();
}

KeshelCanvas::~KeshelCanvas() {
    // The controller's stroke and the view both point into the session: they go first.
    controller.reset();
    view.reset();
    // Gives back the count taken in the constructor; the session lives on while another canvas
    // holds it.
    if (manager && session) manager->ReleaseSession(session);
    session = nullptr;
}

void KeshelCanvas::Init() {
    pinchScale = 1.0;
    pinchRotation = 0.0;
    mouseSuppressMs = kMouseSuppressMs;
    if (!manager || !session || !session->IsValid()) return;
    view.reset(new (std::nothrow) CMangaView(session->GetEngine()));
    // The controller is built on the view, so without a view there is none either.
    if (!view) return;
    controller.reset(new (std::nothrow)
                         CMangaCanvasController(view.get(), session->GetUndo(), *manager));
}

CMangaEngine* KeshelCanvas::GetEngine() const {
    return session ? session->GetEngine() : nullptr;
}

CMangaUndo* KeshelCanvas::GetUndo() const {
    return session ? session->GetUndo() : nullptr;
}

int KeshelCanvas::FindContact(int32_t id) const {
    // Contacts stay in the order they were pressed, so index 0 is the oldest; the gesture code
    // relies on this when it takes the first two.
    for (size_t i = 0; i < contacts.size(); ++i)
        if (contacts[i].id == id) return int(i);
    return -1;
}

int KeshelCanvas::GetButton(int32_t id) const {
    // A finger, or an id that is not a contact, gives 0 unless single-touch painting is on. Press
    // and Release read 0 as "no tool", which leaves a lone finger without a stroke.
    int button = manager && manager->IsSingleTouchPaint() ? 1 : 0;
    const int i = FindContact(id);
    if (i < 0) return button;
    switch (contacts[i].type) {
        case kButtonPen:
        case kButtonLeft:
            return 1;
        case kButtonPenSecondary:
        case kButtonRight:
            return 2;
        case kButtonMiddle:
            return 4;
        default:
            return button;
    }
}

bool KeshelCanvas::IsStrokeRunning() const {
    const CMangaBrushTool* tool = controller ? controller->GetBrushTool() : nullptr;
    return tool && tool->IsStroking();
}

void KeshelCanvas::HoldStrokeView(bool hold) {
    if (CMangaBrushTool* tool = controller ? controller->GetBrushTool() : nullptr)
        tool->HoldView(hold);
}

void KeshelCanvas::ShowHeldStrokeView() {
    if (CMangaBrushTool* tool = controller ? controller->GetBrushTool() : nullptr)
        tool->ShowHeldView();
}

bool KeshelCanvas::IsTransforming() const {
    const CTransform* tr = view ? view->GetTransform() : nullptr;
    return tr && !tr->IsIdle();
}

bool KeshelCanvas::AnimateSelection(int phase) {
    if (!IsValid()) return false;
    const CMangaToolState* tools = manager->GetToolState();
    const bool selectionTool = tools && tools->IsSelectFamily();
    const CMangaEngine* engine = GetEngine();
    // With a selection tool the outline keeps moving even during a drag; with other tools the step
    // is skipped while a stroke, a gesture, a held tool or a working engine would compete with it.
    if (!selectionTool &&
        (IsStrokeRunning() || IsMultiTouch() || IsToolBusy() || !engine || engine->IsWorking()))
        return false;
    const CVectorEditTool* dispatcher = controller->GetDispatcher();
    const bool dragging = dispatcher && dispatcher->MovesSelection();
    return DrawSelectionAnts(*view, phase, int(std::lround(controller->DragDeltaX())),
                             int(std::lround(controller->DragDeltaY())), dragging);
}

bool KeshelCanvas::StepSelectionAnimation() {
    // One phase for every canvas, so that two views of a selection march together.
    static std::atomic<int> phase{0};
    return AnimateSelection(++phase);
}

bool KeshelCanvas::IsToolBusy() const {
    return controller && controller->GetDispatcher() && controller->GetDispatcher()->IsPenDown();
}

bool KeshelCanvas::CanUndo() const {
    const CMangaEngine* engine = GetEngine();
    const CMangaUndo* undo = GetUndo();
    if (!engine || !undo || !engine->GetLayer(engine->GetLayers()->GetCurrent())) return false;
    // A pending edit or a running transform can be taken back even when the history itself is
    // empty.
    return undo->CanUndo() || (controller && controller->HasPendingEdit()) || IsTransforming();
}

bool KeshelCanvas::CanRedo() const {
    const CMangaUndo* undo = GetUndo();
    // Unlike undo, redo is not offered while a transform runs.
    return undo && !IsTransforming() && undo->CanRedo();
}

// OnPress, OnMove and OnRelease stamp the event with the current time and then use the same
// handlers as OnPointer, whose events bring their own time. Taps and mouse suppression compare
// these times, so both must come from the same clock.
int KeshelCanvas::OnPress(double x, double y, const TPenInput& pen, int32_t id, int32_t type) {
    if (!IsValid()) return 0;
    return Press(
        MakePointerEvent(*view, TPointerEvent::kPress, x, y, pen, id, type, uint64_t(GetTimeMs())));
}

int KeshelCanvas::OnMove(double x, double y, const TPenInput& pen, int32_t id, int32_t type) {
    if (!IsValid()) return 0;
    return Move(
        MakePointerEvent(*view, TPointerEvent::kMove, x, y, pen, id, type, uint64_t(GetTimeMs())));
}

int KeshelCanvas::OnRelease(double x, double y, const TPenInput& pen, int32_t id, int32_t type) {
    if (!IsValid()) return 0;
    return Release(MakePointerEvent(*view, TPointerEvent::kRelease, x, y, pen, id, type,
                                    uint64_t(GetTimeMs())));
}

int KeshelCanvas::OnPointer(const TPointerEvent& event) {
    switch (event.kind) {
        case TPointerEvent::kPress:
            return Press(event);
        case TPointerEvent::kRelease:
            return Release(event);
        // Any kind other than press and release is treated as a move.
        default:
            return Move(event);
    }
}

// Filters the press, records it as a contact, then either starts the tool with a lone contact or
// begins a gesture with two or more. The result combines the controller's refresh flags; it is 0
// for an ignored press.
int KeshelCanvas::Press(const TPointerEvent& e) {
    const int32_t id = e.id, type = e.type;
    const double x = e.viewX, y = e.viewY;
    // A NaN stored in a contact would spread into the pinch scale and the centroids. The range
    // test on the type relies on touch being the first button value and right the last.
    if (!IsValid() || !IsFinite(x, y) || !IsFinite(e.x, e.y) || type < kButtonTouch ||
        type > kButtonRight)
        return 0;
    const int64_t now = int64_t(e.time);
    const double pressure = e.pen.pressure;
    // The first contact opens a new sequence; Release uses this time and the peak contact count to
    // recognise taps.
    if (contacts.empty()) {
        firstPressTime = now;
        maxContacts = 0;
    }
    CMangaToolState* tools = manager->GetToolState();
    const bool liquifyCurrent = tools && tools->IsBrushFamily() && tools->IsLiquify();
    // Liquify stays pending from press to press, and a press with any other tool commits it before
    // that tool can work on the layer. It comes ahead of the filters below, so a press they ignore
    // still commits.
    if (liquifyCurrent) {
        GetEngine()->liquifyPending = true;
    } else {
        controller->Frame().CommitLiquifyIfPending(false);
    }
    // Systems can send mouse events made from a touch or pen just after it lifts; those would
    // paint a second time, so a mouse press too soon after either release is dropped.
    if (IsMouseType(type) &&
        (now - lastTouchRelease < mouseSuppressMs || now - lastPenRelease < mouseSuppressMs))
        return 0;

    const int existing = FindContact(id);
    // A repeated press of a known id only refreshes its position, pressure and time; the start
    // point and type stay, and no second entry is made.
    if (existing >= 0) {
        TouchPoint& c = contacts[existing];
        c.x = x;
        c.y = y;
        c.docX = e.x;
        c.docY = e.y;
        c.pressure = pressure;
        c.time = now;
    }
    // While the pen is down no other press gets through, and neither does a repeat of the pen's
    // own.
    for (const TouchPoint& c : contacts)
        if (c.type == kButtonPen) return 0;
    bool touchDown = false;
    for (const TouchPoint& c : contacts) touchDown = touchDown || c.type == kButtonTouch;
    // Once a finger is down, pen and mouse presses are ignored until no finger is left.
    if (touchDown && type != kButtonTouch) {
        if (IsMouseType(type)) ++ignoredMouse;
        return 0;
    }
    // A new finger ends the stroke in progress, so that the contacts can become a gesture instead
    // of leaving a mark. The stroke is also undone when the controller asks for it through
    // undoAfter.
    if (type == kButtonTouch) {
        if (IsStrokeRunning()) ++cancelledStrokes;
        // Read before the cancel, which can change it.
        const bool toolHeld = IsToolBusy();
        bool undoAfter = false;
        controller->CancelTabletStroke(undoAfter);
        if (undoAfter) Undo();
        // The press the tool had is gone with its stroke: its release no longer reaches it.
        if (toolHeld) toolContacts = 0;
    }
    if (existing < 0) {
        // A contact beyond the limit is not recorded: its later moves count as hover and its
        // release is ignored.
        if (int(contacts.size()) >= kMaxContacts) return 0;
        if (!contacts.empty()) controller->GetDispatcher()->SetMultiContact(true);
        TouchPoint c;
        c.x = c.startX = x;
        c.y = c.startY = y;
        c.docX = e.x;
        c.docY = e.y;
        c.pressure = c.startPressure = pressure;
        c.time = now;
        c.id = id;
        c.type = type;
        contacts.push_back(c);
    }

    int result = 0;
    if (contacts.size() == 1) {
        const int button = GetButton(id);
        if (button != 0) {
            // A repeated press of the contact the tool holds is not a second stroke.
            if (toolContacts > 0) {
                TPointerEvent repeat = e;
                repeat.kind = TPointerEvent::kRelease;
                result = controller->OnPointerRelease(button, repeat);
                toolContacts = 0;
            }
            // Joined with the flags of the release above, so neither refresh is lost.
            result |= controller->OnPointerPress(button, e);
            ++toolContacts;
        }
    }
    // Both starts move to the current positions when the second contact lands, so the gesture
    // begins at scale 1. If the first finger slid from 0 to 100 and the second lands at 200, the
    // distance is 100 against 100; with the old start it would be 100 against 200, and the view
    // would jump to half size.
    if (contacts.size() == 2) {
        for (TouchPoint& c : contacts) {
            c.startX = c.x;
            c.startY = c.y;
            c.startPressure = c.pressure;
        }
    }
    if (contacts.size() >= 2) {
        ComputeGesture();
        gestureActive = true;
    }
    // Keeps the peak, since the fingers of a tap lift one at a time.
    maxContacts = std::max(maxContacts, int32_t(contacts.size()));
    return result;
}

int KeshelCanvas::Move(const TPointerEvent& e) {
    if (!IsValid() || !IsFinite(e.viewX, e.viewY) || !IsFinite(e.x, e.y)) return 0;
    const int i = FindContact(e.id);
    // An id without a contact is a hovering pointer or one whose press was ignored; it only
    // updates the hover.
    if (i < 0) return controller->OnPointerMove(e);
    int result = 0;
    // A lone contact's hover goes with its drag below, the two sharing one reading of the
    // controller's state.
    if (i == 0 && contacts.size() >= 2) result = controller->OnPointerMove(e);
    TouchPoint& c = contacts[i];
    c.x = e.viewX;
    c.y = e.viewY;
    c.docX = e.x;
    c.docY = e.y;
    c.pressure = e.pen.pressure;
    c.time = int64_t(e.time);
    if (contacts.size() < 2) {
        result |= controller->OnPointerMoveDrag(GetButton(e.id), e);
        controller->RefreshPreviewAfterMove();
        return result;
    }
    ComputeGesture();
    // Only a move of the last contact in the list redraws, so fingers reported one after another
    // cost one redraw per round instead of one each.
    if (manager->GetSettings() && manager->GetSettings()->twoFingerGestures &&
        i == int(contacts.size()) - 1)
        RedrawGestureLive();
    controller->RefreshPreviewAfterMove();
    return result;
}

int KeshelCanvas::Release(const TPointerEvent& event) {
    if (!IsValid()) return 0;
    const int i = FindContact(event.id);
    if (i < 0) return 0;
    const int64_t now = int64_t(event.time);
    TPointerEvent e = event;
    // A release without a usable position ends where the contact last was.
    if (!IsFinite(e.viewX, e.viewY) || !IsFinite(e.x, e.y)) {
        e.viewX = contacts[i].x;
        e.viewY = contacts[i].y;
        e.x = contacts[i].docX;
        e.y = contacts[i].docY;
    }
    // These times start the period in which Press ignores the mouse.
    if (contacts[i].type == kButtonTouch) lastTouchRelease = now;
    if (IsPenType(contacts[i].type)) lastPenRelease = now;
    if (contacts.size() <= 1) controller->GetDispatcher()->SetMultiContact(false);
    int result = 0;
    // Only the release of a lone contact reaches the tool; a finger lifted out of a gesture does
    // not.
    if (contacts.size() == 1) {
        const int button = GetButton(e.id);
        if (button != 0 && toolContacts > 0) {
            result = controller->OnPointerRelease(button, e);
            --toolContacts;
        }
    }
    // The size still includes the contact being lifted, so going from three fingers to two keeps
    // the gesture and going from two to one commits it. CommitGesture reads both positions, which
    // is why the contact is erased only afterwards.
    if (gestureActive && contacts.size() <= 2) {
        CommitGesture();
        gestureActive = false;
        pinchScale = 1.0;
        pinchRotation = 0.0;
    }
    controller->RunPreviewCallback();
    contacts.erase(contacts.begin() + i);
    // All contacts must be up within kTapMs of the first press. The peak count picks the action,
    // so the order in which the fingers lift does not matter.
    if (contacts.empty() && now - firstPressTime < kTapMs) {
        const CMangaSettings* settings = manager->GetSettings();
        if (settings && settings->doubleTapUndo && maxContacts == 2) result |= Undo();
        if (settings && settings->tripleTapRedo && maxContacts == 3) result |= Redo();
    }
    return result;
}

void KeshelCanvas::ComputeGesture() {
    pinchScale = 1.0;
    pinchRotation = 0.0;
    if (contacts.size() < 2) return;
    const TouchPoint& a = contacts[0];
    const TouchPoint& b = contacts[1];
    const double d0 = std::hypot(a.startX - b.startX, a.startY - b.startY);
    const double d1 = std::hypot(a.x - b.x, a.y - b.y);
    // Fingers that were 100 apart and are now 150 apart give 1.5. When either distance is 0 the
    // scale stays 1, which avoids a division by zero and a zoom of 0.
    if (d0 > 0.0 && d1 > 0.0) pinchScale = d1 / d0;
    if (manager->IsMultiTouchRotate()) {
        // The raw difference of two angles can be anywhere between minus and plus a full turn;
        // CommitGesture folds it into range.
        pinchRotation =
            std::atan2(a.startY - b.startY, a.startX - b.startX) - std::atan2(a.y - b.y, a.x - b.x);
        // In a mirrored view the same finger motion turns the document the other way.
        if (view->GetParam()->IsFlippedX()) pinchRotation = -pinchRotation;
    }
}

namespace {

void Centroids(const std::vector<TouchPoint>& contacts, double& sx, double& sy, double& cx,
               double& cy) {
    // Limited to the two contacts ComputeGesture measures, so a third finger does not shift the
    // picture.
    const size_t n = std::min<size_t>(contacts.size(), 2);
    sx = sy = cx = cy = 0.0;
    if (n == 0) return;
    for (size_t i = 0; i < n; ++i) {
        sx += contacts[i].startX;
        sy += contacts[i].startY;
        cx += contacts[i].x;
        cy += contacts[i].y;
    }
    sx /= n;
    sy /= n;
    cx /= n;
    cy /= n;
}

}  // namespace

void KeshelCanvas::RedrawGestureLive() {
    CMangaViewParam* param = view->GetParam();
    // The view's parameters are changed only for this redraw and then put back, so each one starts
    // from the state before the gesture. With a zoom of 2, pinches of 1.1 and then 1.2 show 2.2
    // and 2.4; without the restore the second would show 2.64.
    const CMangaViewParam saved = *param;
    double sx, sy, cx, cy, dx, dy;
    Centroids(contacts, sx, sy, cx, cy);
    // Finds the document point under the fingers' starting centre while the old zoom and angle
    // still apply; placing it under their present centre below is what pans the view.
    view->ScreenToDocument(sx, sy, dx, dy);
    param->SetZoom(saved.GetZoom() * pinchScale);
    param->SetAngle(saved.GetAngle() + pinchRotation);
    view->PlaceDocumentPoint(dx, dy, int(cx), int(cy));
    view->UpdateAll();
    *param = saved;
}

void KeshelCanvas::CommitGesture() {
    CMangaViewParam* param = view->GetParam();
    double sx, sy, cx, cy, dx, dy;
    Centroids(contacts, sx, sy, cx, cy);
    view->ScreenToDocument(sx, sy, dx, dy);
    // The lasting counterpart of RedrawGestureLive: the same change, but kept, with the angle
    // folded into 0 up to a full turn. fmod keeps the sign, so -0.5 stays negative and becomes
    // about 5.78 after the addition.
    double angle = param->GetAngle() + pinchRotation;
    if (std::isfinite(angle)) {
        angle = std::fmod(angle, 2.0 * kPi);
        if (angle < 0.0) angle += 2.0 * kPi;
    } else {
        angle = param->GetAngle();
    }
    const CMangaSettings* settings = manager->GetSettings();
    const double degrees = angle * 180.0 / kPi;
    // Nearly upright shows up at both ends of the range, just above 0 and just below 360 degrees,
    // so both are tested.
    if (settings && settings->rotateSnap &&
        (degrees < kRotateSnapDegrees || degrees > 360.0 - kRotateSnapDegrees))
        angle = 0.0;
    param->SetZoom(param->GetZoom() * pinchScale);
    param->SetAngle(angle);
    // Comes after zoom and angle, because both decide where the document point falls on the
    // screen.
    view->PlaceDocumentPoint(dx, dy, int(cx), int(cy));
    view->UpdateAll();
}

int KeshelCanvas::OnWheel(int32_t delta, double x, double y) {
    if (!IsValid() || !IsFinite(x, y)) return 0;
    // One event counts for one wheel notch at most, however large its delta.
    delta = std::max(-120, std::min(120, delta));
    const CMangaSettings* settings = manager->GetSettings();
    int result = 0;
    if (settings && settings->wheelSmooth) {
        // Floor comes first, so -0.5 becomes -1 and not 0; the limit keeps the value within the
        // range of int.
        WheelZoom(*view, TruncToIntWithin(std::floor(x), 1e9), TruncToIntWithin(std::floor(y), 1e9),
                  delta);
        result = kRefreshView;
    } else {
        // Fine wheels send small deltas, which add up until a full step is reached: of three
        // deltas of 40 the first two only wait and the third zooms out once.
        wheelAccumulator += delta;
        if (wheelAccumulator <= -120) {
            BeginBusy();
            result = controller->ZoomInAt(x, y);
            EndBusy();
        } else if (wheelAccumulator >= 120) {
            BeginBusy();
            result = controller->ZoomOutAt(x, y);
            EndBusy();
        }
        // The excess is dropped and not carried over: 100 and then 100 give one step, and the next
        // starts from 0.
        if (wheelAccumulator <= -120 || wheelAccumulator >= 120) wheelAccumulator = 0;
    }
    controller->RunPreviewCallback();
    return result;
}

bool KeshelCanvas::CanStartTransform() const {
    if (!IsValid() || IsTransforming() || IsStrokeRunning() || IsToolBusy()) return false;
    // Asked last, as it needs the engine that IsValid vouches for; an empty area leaves nothing to
    // transform.
    const TRect source = GetTransformSourceBounds(*GetEngine());
    return source.w > 0 && source.h > 0;
}

bool KeshelCanvas::StartTransform(int kind, int columns, int rows) {
    if (!CanStartTransform()) return false;
    CTransform& transform = *view->GetTransform();
    ETransformStart how = ETransformStart::kFree;
    // Kind 1 is a mesh, 2 a distortion and any other value a free transform; columns and rows
    // matter only for the mesh.
    if (kind == 1) {
        transform.SetMeshSize(columns, rows);
        how = ETransformStart::kMesh;
    } else if (kind == 2) {
        how = ETransformStart::kDistort;
    }
    // The qualifier is needed because the member of the same name hides the free function.
    if (!neet::StartTransform(transform, *GetEngine(), how, true, view.get())) return false;
    view->RebuildAll();
    return true;
}

void KeshelCanvas::CancelTransform() {
    if (!IsTransforming()) return;
    neet::CancelTransform(*view->GetTransform(), *GetEngine(), view.get());
    controller->transformHover.Reset();
    view->RebuildAll();
}

int KeshelCanvas::Undo() {
    if (!IsValid()) return 0;
    if (IsTransforming()) {
        // Inside a transform the steps are its own; at its start state it is cancelled whole.
        UndoTransformStep(*view->GetTransform(), *GetEngine(), view.get());
        view->RebuildAll();
        return 0x100;
    }
    int code = -1;
    return GetUndo()->Undo(GetEngine(), view.get(), &code);
}

int KeshelCanvas::Redo() {
    if (!IsValid()) return 0;
    int code = -1;
    return GetUndo()->Redo(GetEngine(), view.get(), &code);
}

bool KeshelCanvas::Repaint(const TRepaintFunc& repaint) {
    if (!view) return false;
    // The list is taken whole under the view's mutex, so a stroke on the canvas thread goes on
    // adding to a fresh one while these rectangles are painted.
    CDirtyImageList list;
    view->TakePending(list);
    if (list.Size() == 0) return false;
    // The pending list is already taken at this point, so without a callback its rectangles are
    // gone and only their existence is reported.
    if (!repaint) return true;
    if (IsBrushDirtyView() && IsStrokeRunning()) {
        for (int i = 0; i < list.Size(); ++i) {
            const TDirtyImageEntry* entry = list.At(i);
            if (!entry) continue;
            const TRect bounds = entry->grid.GetBounds();
            if (bounds.IsEmpty()) continue;
            // Small areas are painted as their exact dirty rectangles, large ones in a single
            // call. The product is taken in 64 bits, since 50000 by 50000 exceeds a 32-bit int.
            if (int64_t(bounds.w) * bounds.h < kWholeRepaintPixels) {
                std::vector<TRect> rects;
                entry->grid.GetDirtyRects(rects);
                for (const TRect& r : rects) repaint(r, entry->target);
            } else {
                repaint(bounds, entry->target);
            }
        }
    } else {
        const TRect bounds = list.BoundsOfFirst();
        if (!bounds.IsEmpty()) repaint(bounds, list.FirstImage());
    }
    return true;
}

const CImage32& KeshelCanvas::RenderReduced(int width, int height,
                                            const CMangaReducedDrawOptions& options, bool reuse) {
    if (!IsValid()) return reducedImage;
    // The engine keeps no state link that tells a changed document, so a picture is reused only
    // while nothing could have changed it: the same history step and transform state, and the
    // document not marked modified since.
    const CMangaUndo* undo = GetUndo();
    // The pointer is only a key to compare and must never be dereferenced. Position 3, count 5 and
    // offset 1 pack into 0x300050001 on a 64-bit build.
    const void* link =
        reinterpret_cast<const void*>((uintptr_t(uint32_t(undo->GetPosition())) << 32) ^
                                      (uintptr_t(uint32_t(undo->GetCount())) << 16) ^
                                      uintptr_t(uint32_t(undo->GetUndoneOffset())));
    const CTransform* transform = view->GetTransform();
    const bool noTransform = !transform || transform->IsIdle();
    // Width, height and options are not compared, so reuse is for callers that ask for the same
    // picture again.
    if (reuse && reducedImage.HasPixels() && link == reducedStateLink &&
        noTransform == reducedNoTransform && !GetEngine()->IsModified())
        return reducedImage;
    reducedStateLink = link;
    reducedNoTransform = noTransform;
    const int64_t start = GetTimeMs();
    double scale = 1.0;
    RenderFitPow2(*view, reducedImage, width, height, options, scale);
    reducedRenderMs = GetTimeMs() - start;
    return reducedImage;
}

const CImage32& KeshelCanvas::RenderReducedForBench(int width, int height, bool reuse) {
    CMangaReducedDrawOptions options;
    if (GetEngine() && GetView()) options.background = GetDisplayBackground(*GetView());
    const CTransform* transform = view ? view->GetTransform() : nullptr;
    // The selection is left out while a transform is running.
    options.showSelection = !transform || transform->IsIdle() ? 1 : 0;
    options.includeDraft = 1;
    options.applyFlipX = 1;
    return RenderReduced(width, height, options, reuse);
}

int KeshelCanvas::EndFloating(bool endLiquify) {
    if (!IsValid()) return 0;
    controller->operationHover.Reset();
    int result = controller->CommitPendingEdit();
    // An untouched box holds the layers' pixels aside all the same: they go back, or a save or
    // a filter would see the layers without them.
    if (IsTransforming()) {
        CancelTransform();
        result |= 0x121;
    }
    if (endLiquify) {
        // FinishLiquify's result is read from the history: a changed count or position means a
        // step was recorded. Both are compared because a new step can replace undone ones and
        // leave the count as it was.
        const int steps = GetUndo()->GetCount();
        const int position = GetUndo()->GetPosition();
        controller->Frame().FinishLiquify();
        if (GetUndo()->GetCount() != steps || GetUndo()->GetPosition() != position) result |= 0x21;
    }
    return result;
}

void KeshelCanvas::BeginFilterPreview(std::function<void(CMangaCanvasController&)> callback) {
    if (!IsValid()) return;
    controller->SetMode(1);
    controller->SetPreviewCallback(std::move(callback));
    // Cached pictures were drawn without the preview, so they have to be made anew.
    view->InvalidateCache();
}

bool KeshelCanvas::InitDocument(int width, int height, int32_t kind, int32_t dpi) {
    CMangaEngine* engine = GetEngine();
    // The engine would clamp an absurd size; the new-document request is refused instead.
    if (width < 1 || height < 1 || width > kDocumentMaxSide || height > kDocumentMaxSide)
        return false;
    if (!IsValid() || !engine->Initialize(width, height, kind)) return false;
    // A dpi of 0 or less leaves the engine's own value in place.
    if (dpi > 0) engine->SetDpi(dpi);
    view->UpdateAll();
    return true;
}

void KeshelCanvas::OnTimer(bool& longPressHandled, bool& redrawNeeded) {
    // Both flags are cleared first, so a canvas that is not valid still gives the caller defined
    // answers.
    longPressHandled = false;
    redrawNeeded = false;
    if (IsValid()) controller->OnTimer(longPressHandled, redrawNeeded);
}

int KeshelCanvas::OnDoubleClick() {
    if (!IsValid() || !controller->GetDispatcher()) return 0;
    return controller->OnDoubleClick();
}

bool KeshelCanvas::Resize(int width, int height) {
    if (!view || !view->SetSize(width, height)) return false;
    view->UpdateAll();
    return true;
}

void KeshelCanvas::UpdateView() {
    if (view) view->UpdateAll();
}

void KeshelCanvas::RebuildView() {
    if (view) view->RebuildAll();
}

void KeshelCanvas::RefreshPreview() {
    if (!view) return;
    if (view->Settings().previewRedraw)
        view->RedrawPreview(false);
    else
        view->RebuildAll();
}

void KeshelCanvas::ReleaseCaches() {
    if (!IsValid()) return;
    view->InvalidateCache();
    // The undo history goes along with the caches, so earlier steps can no longer be undone after
    // this call.
    GetUndo()->ClearAll();
}

// Drops the contacts without sending the tool a release or committing the gesture, so the view
// keeps the zoom and angle from before the pinch. Releases that still arrive for the dropped ids
// find no contact and are ignored.
void KeshelCanvas::ResetContacts() {
    if (controller && controller->GetDispatcher()) {
        controller->GetDispatcher()->CancelPress();
        controller->GetDispatcher()->SetMultiContact(false);
    }
    toolContacts = 0;
    contacts.clear();
    gestureActive = false;
    pinchScale = 1.0;
    pinchRotation = 0.0;
}

void KeshelCanvas::ResetContactsIfPenNear() {
    const CMangaTabletState* tablet = manager ? manager->GetTabletState() : nullptr;
    // With the pen in proximity the recorded contacts, such as those of a resting hand, are
    // dropped; otherwise a finger among them would make Press ignore the pen.
    if (tablet && tablet->inProximity) ResetContacts();
}

}  // namespace neet
