// Construction, closing and the input path of the canvas widget: mouse, wheel, keys, enter and
// leave, and the press, move and release entries every pointer source ends in.
#include "ui/canvas/widget_canvas.h"

#include <QCloseEvent>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <ctime>

#include "base/system/clock.h"
#include "base/system/key_state.h"
#include "base/system/ui_scale.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/controller.h"
#include "canvas/controller/dispatch.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/input/canvas_thread.h"
#include "canvas/overlay/overlay_painter.h"
#include "canvas/tools/brush_tool.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/snap_state.h"
#include "engine/document/tool_state.h"
#include "engine/history/undo.h"
#include "filters/core/filter_canvas.h"
#include "formats/lapse/time_lapse.h"
#include "formats/mdp/auto_save.h"
#include "image/plain/image_ops.h"
#include "image/plain/resample.h"
#include "image/qt/qt_image.h"
#include "text/messages/tool_text.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas_internal.h"
#include "ui/hub/ui_hub.h"
#include "ui/panels/layers/widget_layer_list.h"

namespace {

// g_host points at this do-nothing host until a window installs its own and again after
// setHost(nullptr), so host() can dereference it without a test. hasHost tells the two states
// apart by address.
WidgetCanvasHost g_defaultHost;
WidgetCanvasHost* g_host = &g_defaultHost;

// The overlay buttons' presses reach the window's menus for the active canvas.
int ServiceButtonPressed(void* user, double, double) {
    // The user pointer is the canvas whose button was pressed, set in the constructor. The menu
    // opens for the window's active canvas and falls back to the pressed one when the host names
    // none.
    auto* canvas = static_cast<WidgetCanvas*>(user);
    WidgetCanvas* active = WidgetCanvas::host().currentCanvas();
    WidgetCanvas::host().showServiceMenu(active ? active : canvas);
    return 0;
}

// The overlay icons are the program's own resources; the file loader never reads resources, so
// a user's file named like one cannot stand in for it. A missing one leaves a 1 x 1 clear image.
void LoadIconResource(const QString& name, neet::CImage32& image) {
    UIIconManager::instance();  // the icon resources come with the manager
    const QImage icon(QStringLiteral(":/images/") + name);
    if (!icon.isNull() && neet::QImageToImage32(icon, image)) return;
    if (image.Resize(1, 1)) neet::Fill(image, 0u);
}

int SketchButtonPressed(void* user, double, double) {
    auto* canvas = static_cast<WidgetCanvas*>(user);
    WidgetCanvas* active = WidgetCanvas::host().currentCanvas();
    WidgetCanvas::host().showSketchMenu(active ? active : canvas);
    return 0;
}

}  // namespace

void WidgetCanvas::setHost(WidgetCanvasHost* h) {
    g_host = h ? h : &g_defaultHost;
}

WidgetCanvasHost& WidgetCanvas::host() {
    return *g_host;
}

bool WidgetCanvas::hasHost() {
    return g_host != &g_defaultHost;
}

// Builds the parts in the order they depend on each other: the images, the canvas with its
// session, the view's buttons that copy those images, the thread that works on the canvas, then
// the auto-save that asks the thread whether it is busy. The timers start last, when everything
// their handlers may use exists.
WidgetCanvas::WidgetCanvas(QWidget* parent, neet::CMangaSession* shared,
                           neet::CMangaManager* manager)
    : QWidget(parent), core(manager ? manager : &neet::CMangaManager::Instance()) {
    // Overlay button images; a missing resource leaves an empty image and an invisible button.
    LoadIconResource(QStringLiteral("brelvane32.png"), serviceImage);
    LoadIconResource(QStringLiteral("skrawl32.png"), sketchImage);
    if (serviceImage.HasPixels()) neet::ScaleImage32(&serviceImage, 1.0);
    if (sketchImage.HasPixels()) neet::ScaleImage32(&sketchImage, 1.0);
    // The recording mark has its place even when the service icon could not be loaded.
    const bool icon = serviceImage.width > 1 && serviceImage.height > 1;
    const int markWidth = icon ? serviceImage.width : neet::ScaleUI(32);
    const int markHeight = icon ? serviceImage.height : neet::ScaleUI(32);
    if (indicatorImage.Resize(markWidth, markHeight)) neet::Fill(indicatorImage, 0u);

    // A canvas over a shared session shows a document that already has its id; only a session
    // created here gets a new one, made from the current time.
    if (shared) {
        keshel.reset(new neet::KeshelCanvas(core, shared));
    } else {
        keshel.reset(new neet::KeshelCanvas(core));
        if (keshel->GetSession())
            keshel->GetSession()->SetId(core->MakeDocumentId(int64_t(std::time(nullptr))));
    }

    if (neet::CMangaView* v = view()) {
        std::vector<neet::CMangaViewButton>& buttons = v->GetPainter()->Buttons();
        neet::CMangaViewButton service;
        service.userAction = ServiceButtonPressed;
        service.user = this;
        if (serviceImage.HasPixels()) neet::CopyFrom(service.image, serviceImage);
        neet::CMangaViewButton sketch;
        sketch.userAction = SketchButtonPressed;
        sketch.user = this;
        if (sketchImage.HasPixels()) neet::CopyFrom(sketch.image, sketchImage);
        neet::CMangaViewButton indicator;
        if (indicatorImage.HasPixels()) neet::CopyFrom(indicator.image, indicatorImage);
        // Shown, and taking presses, only while a recording runs.
        indicator.visible = false;
        buttons.push_back(service);
        buttons.push_back(sketch);
        buttons.push_back(indicator);
    }

    thread.reset(new neet::KeshelCanvasThread());
    thread->SetCanvas(keshel.get());
    autoSave.reset(new neet::CAutoSave());
    lapse.reset(new neet::CMangaTimeLapse());
    // The busy check captures the raw thread pointer, not the owning one, so the auto-save must
    // not outlive the thread; the destructor resets them in that order.
    neet::KeshelCanvasThread* queue = thread.get();
    autoSave->SetBusyCheck([queue] { return queue->HasPending(); });

    setMouseTracking(true);
    // Keys reach the tools directly, never an input method.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // Fingers arrive as touch points, each its own contact; Qt then makes no mouse of them.
    setAttribute(Qt::WA_AcceptTouchEvents, true);
    loadCursors();
    createScrollBars();
    if (shared) updateMaterialButtons();

    // Two timers run for the widget's whole life: a coarse one for periodic work, whose lateness
    // does no harm, and a precise one that drives timerBrush, where uneven ticks would show in a
    // running stroke.
    timerId = startTimer(kCoarseTimerMs, Qt::CoarseTimer);
    strokeTimer = new QTimer(this);
    strokeTimer->setTimerType(Qt::PreciseTimer);
    connect(strokeTimer, &QTimer::timeout, this, &WidgetCanvas::timerBrush);
    strokeTimer->start(kStrokeTimerMs);
}

// The order matters: the thread stops before anything it works on goes away, the session is
// questioned while the canvas still exists, the auto-save goes before the thread its busy check
// reads, and the canvas itself goes last.
WidgetCanvas::~WidgetCanvas() {
    // The thread works on the canvas: it ends first.
    if (thread) thread->Stop();
    // A recording still running is finished, so its file plays.
    lapse.reset();
    // A reference count of 1 means this canvas is the last one on the document, so the auto-save
    // file goes with it. While another canvas shares the session the file stays.
    if (keshel && core && keshel->GetSession() && core->GetSlotRefCount(keshel->GetSession()) == 1)
        host().removeAutoSave(this);
    // The view lets go of the scroll bars while the canvas that owns it is still there.
    if (neet::CMangaView* v = view()) v->SetScrollBars(nullptr, nullptr);
    autoSave.reset();
    thread.reset();
    keshel.reset();
}

void WidgetCanvas::createScrollBars() {
    hBar = new QScrollBar(Qt::Horizontal, this);
    vBar = new QScrollBar(Qt::Vertical, this);
    // Both bars feed the same three slots. They take no focus, so a click on one leaves the
    // keyboard with the canvas and its key shortcuts.
    for (QScrollBar* bar : {hBar, vBar}) {
        bar->setFocusPolicy(Qt::NoFocus);
        connect(bar, &QScrollBar::sliderMoved, this, &WidgetCanvas::onScrollBarMoved);
        connect(bar, &QScrollBar::sliderReleased, this, &WidgetCanvas::onScrollBarReleased);
        connect(bar, &QScrollBar::actionTriggered, this, &WidgetCanvas::onScrollAction);
    }
    hLink.reset(new ScrollBarLink(hBar));
    vLink.reset(new ScrollBarLink(vBar));
    scrollPending = false;
}

// --- Links and state ---------------------------------------------------------------------------

bool WidgetCanvas::isValid() const {
    // The input entries test this before they use view(), thread or keshel. The four accessors
    // below give null when there is no canvas, so callers that may run without one test the
    // pointer instead.
    return keshel && keshel->IsValid();
}

neet::CMangaSession* WidgetCanvas::session() const {
    return keshel ? keshel->GetSession() : nullptr;
}

neet::CMangaEngine* WidgetCanvas::engine() const {
    return keshel ? keshel->GetEngine() : nullptr;
}

neet::CMangaView* WidgetCanvas::view() const {
    return keshel ? keshel->GetView() : nullptr;
}

neet::CMangaCanvasController* WidgetCanvas::controller() const {
    return keshel ? keshel->GetController() : nullptr;
}

void WidgetCanvas::setAttached(bool on) {
    attached = on;
    if (on) update();
}

bool WidgetCanvas::hasUnsavedEdits() const {
    const neet::CMangaUndo* undoList = keshel ? keshel->GetUndo() : nullptr;
    const neet::CMangaEngine* e = engine();
    // Both conditions are needed: a modified flag with an empty undo list, or undo steps in a
    // document not marked as modified, do not count as unsaved edits.
    return undoList && e && undoList->GetCount() > 0 && e->IsModified();
}

QString WidgetCanvas::autoSaveId() const {
    const neet::CMangaSession* d = session();
    return QString::number(d ? d->GetId() : 0);
}

// Packs the undo list's position, count and undone offset into one number that is meant to be
// compared for equality, not read. With position 3, count 2 and offset 1 the low part is 512 ^ 1 =
// 513 under 3 in the upper half. A press stores the mark and pointerRelease compares it to learn
// whether the stroke changed the history.
int64_t WidgetCanvasHistoryMark(const neet::KeshelCanvas* canvas) {
    const neet::CMangaUndo* undoList = canvas ? canvas->GetUndo() : nullptr;
    if (!undoList) return 0;
    // The count alone stops growing once the ring is full; the position still moves.
    return (int64_t(undoList->GetPosition()) << 32) ^ (int64_t(undoList->GetCount()) << 8) ^
           int64_t(undoList->GetUndoneOffset());
}

// --- Input rules -------------------------------------------------------------------------------

int WidgetCanvas::buttonKind(Qt::MouseButton button) {
    // Buttons other than right and middle, the side buttons included, count as left.
    if (button == Qt::RightButton) return kKindRight;
    if (button == Qt::MiddleButton) return kKindMiddle;
    return kKindLeft;
}

// Turns Qt's vertical angle into the canvas's wheel delta, held to -120..120. A forward turn of
// 240 becomes -240 and then -120; with invert it becomes 120. The sign is changed in 64 bits,
// since negating the smallest int would overflow.
int WidgetCanvas::wheelDelta(int angleDelta, bool invert) {
    // Qt counts a turn forward (away from the user) positive; the wheel table zooms in on a
    // negative delta.
    const int64_t d = invert ? int64_t(angleDelta) : -int64_t(angleDelta);
    return int(std::max<int64_t>(-120, std::min<int64_t>(120, d)));
}

// Turns a stream of pressures into contact steps: 0 when the pen touches, 2 when it lifts and 1
// for anything between, hovering included. The caller keeps the down flag from sample to sample.
// Pressures 0, 0.3, 0.5, 0 give 1, 0, 1, 2. While the pen is down only a pressure of exactly 0
// lifts it.
int WidgetCanvas::penTransition(bool& down, double pressure) {
    if (down) {
        if (pressure == 0.0) {
            down = false;
            return 2;
        }
        return 1;
    }
    if (pressure > 0.0) {
        down = true;
        return 0;
    }
    return 1;
}

// Decides whether a mouse event may drive the canvas while a pen could be doing so. With the
// thread off, or without settings or a controller, the mouse is let through. In Qt tablet mode it
// waits while an active pen's stroke runs; in pointer or default mode it waits while the pen
// touches the surface.
bool WidgetCanvas::mouseInputAllowed() const {
    if (!thread || !thread->IsEnabled()) return true;
    const neet::CMangaSettings* settings = core->GetSettings();
    const neet::CMangaCanvasController* c = controller();
    if (!settings || !c) return true;
    if (settings->IsQtTabletMode() && c->IsPenActive() && thread->IsStrokeRunning()) return false;
    if (settings->IsPointerOrDefaultMode() && host().isPenContact()) return false;
    return true;
}

// Answers from the thread's record once the thread is enabled and started, and from the canvas
// itself otherwise; false without a canvas.
bool WidgetCanvasStrokeInProgress(const neet::KeshelCanvas* canvas,
                                  neet::KeshelCanvasThread* thread) {
    if (!canvas) return false;
    // While the thread runs events only its own record of the stroke may be read.
    if (thread && thread->IsEnabled() && thread->IsStarted()) return thread->IsStrokeRunning();
    return canvas->IsStrokeRunning();
}

// --- Mouse -------------------------------------------------------------------------------------

namespace {

QString Num(double v) {
    return QString::number(v, 'g', 6);
}

}  // namespace

uint32_t WidgetCanvasModifiers(Qt::KeyboardModifiers modifiers) {
    return (modifiers & Qt::ShiftModifier ? neet::kModifierShift : 0u) |
           (modifiers & Qt::ControlModifier ? neet::kModifierControl : 0u) |
           (modifiers & Qt::AltModifier ? neet::kModifierAlt : 0u) |
           (modifiers & Qt::MetaModifier ? neet::kModifierMeta : 0u);
}

uint32_t WidgetCanvasButtons(Qt::MouseButtons buttons) {
    return (buttons & Qt::LeftButton ? neet::kPointerButtonPrimary : 0u) |
           (buttons & Qt::RightButton ? neet::kPointerButtonSecondary : 0u) |
           (buttons & Qt::MiddleButton ? neet::kPointerButtonMiddle : 0u);
}

// Fills out and returns true only for an event that came from a real mouse on a valid canvas;
// otherwise out is left as it was. Callers must stop on false, since the later steps use the
// canvas unchecked.
bool WidgetCanvas::mousePointer(const QMouseEvent* event, int type, int kind,
                                neet::TPointerEvent& out) const {
    // Tablet events and touch points are taken whole (see tabletEvent and touchInput): a mouse
    // event made of either would repeat their samples, so only the mouse's own events count.
    if (!isValid()) return false;
    if (event->source() != Qt::MouseEventNotSynthesized) return false;
    // A mouse has no pen sample of its own, so it gets a fixed one of 1.0 and the contact id -1.
    out = pointerEvent(type, event->localPos().x(), event->localPos().y(), neet::TPenInput(1.0), -1,
                       kind);
    out.modifiers = WidgetCanvasModifiers(event->modifiers());
    out.buttons = WidgetCanvasButtons(event->buttons());
    return true;
}

void WidgetCanvas::mousePressEvent(QMouseEvent* event) {
    neet::TPointerEvent e;
    if (!mousePointer(event, neet::TPointerEvent::kPress, buttonKind(event->button()), e)) return;
    rawSamples.clear();
    // A press of the mouse itself means the pen has gone, whether or not its leave was reported.
    core->GetTabletState()->inProximity = false;
    // The stale samples and the proximity flag are already cleared by now; only the stroke itself
    // is withheld while pointer messages handle a pen.
    if (host().isPointerPen()) {
        host().debugLog(QStringLiteral("mousePress Canceled"));
        return;
    }
    // Taken before the press is submitted, so that a step the stroke records makes the mark differ
    // when pointerRelease compares it.
    historyAtPress = WidgetCanvasHistoryMark(keshel.get());
    if (!mouseInputAllowed()) return;
    const int64_t t0 = neet::GetTimeMs();
    pointerPress(e);
    host().debugStatusTiming(0, QStringLiteral("mousePress"), uint64_t(neet::GetTimeMs() - t0));
    host().debugLog(QStringLiteral("mousePressEvent [") + Num(e.viewX) + "," + Num(e.viewY) + "]");
}

void WidgetCanvas::mouseMoveEvent(QMouseEvent* event) {
    // Set for each move, even one that is then dropped for the pen.
    moved = true;
    neet::TPointerEvent e;
    // A move changes no button, so it goes out as left; the buttons held down travel in the
    // event's button mask.
    if (host().isPointerPen() || !mousePointer(event, neet::TPointerEvent::kMove, kKindLeft, e))
        return;
    if (mouseInputAllowed()) {
        const int64_t t0 = neet::GetTimeMs();
        pointerMove(e);
        host().debugStatusTiming(1, QStringLiteral("mouseMove"), uint64_t(neet::GetTimeMs() - t0));
    }
    host().pointerLog(QStringLiteral("mouseMoveEvent: x ") + Num(e.viewX) + " y " + Num(e.viewY) +
                      " p " + Num(e.pen.pressure));
}

void WidgetCanvas::mouseReleaseEvent(QMouseEvent* event) {
    neet::TPointerEvent e;
    if (!mousePointer(event, neet::TPointerEvent::kRelease, buttonKind(event->button()), e)) return;
    lastReleaseTime = neet::GetTimeMs();
    if (host().isPointerPen()) {
        host().debugLog(QStringLiteral("mouseRelease Canceled"));
        return;
    }
    // Releases of the other buttons get through even while the mouse is held back. If a right
    // release were lost, rightDrag would stay set and pointerPress would refuse the presses that
    // follow.
    if (mouseInputAllowed() || event->button() != Qt::LeftButton) {
        const int64_t t0 = neet::GetTimeMs();
        pointerRelease(e);
        host().debugStatusTiming(2, QStringLiteral("mouseRelease"),
                                 uint64_t(neet::GetTimeMs() - t0));
        host().debugLog(QStringLiteral("mouseReleaseEvent [") + Num(e.viewX) + "," + Num(e.viewY) +
                        "]");
    }
    // The text tool hears of a left release even when the canvas was not given it.
    if (event->button() == Qt::LeftButton) textToolRelease(e);
}

// Qt sends a double click in place of the second press. The text tool is asked first, then the
// canvas; if neither uses it, the event is handed on as an ordinary press, so two quick dabs with
// a brush both draw.
void WidgetCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    neet::TPointerEvent e;
    if (!mousePointer(event, neet::TPointerEvent::kPress, buttonKind(event->button()), e)) return;
    if (event->button() == Qt::LeftButton && textToolDoubleClick(e)) return;
    host().debugLog(QStringLiteral("mouseDoubleClickEvent [") + Num(e.viewX) + "," + Num(e.viewY) +
                    "]");
    int flags = 0;
    if (event->button() == Qt::LeftButton) {
        flags = keshel->OnDoubleClick();
        const bool done = flags != 0;
        host().debugLog(done ? QStringLiteral("OnDoubleClick: somethingDone (true)")
                             : QStringLiteral("OnDoubleClick: somethingDone (false)"));
        if (!done) pointerPress(e);
    }
    refresh(flags);
}

// --- Pointer events ----------------------------------------------------------------------------

neet::TPointerEvent WidgetCanvas::pointerEvent(int type, double x, double y,
                                               const neet::TPenInput& sample, int id,
                                               int kind) const {
    // Stamped on the program's clock, which the canvas's timers read too; Qt's event times
    // count from elsewhere.
    return neet::MakePointerEvent(*view(), type, x, y, sample, id, kind,
                                  uint64_t(neet::GetTimeMs()));
}

void WidgetCanvas::strokePress(double x, double y, const neet::TPenInput& sample, int id,
                               int kind) {
    // pointerEvent dereferences the view, so validity is tested before the event is built, here
    // and in the move and release below.
    if (isValid()) pointerPress(pointerEvent(neet::TPointerEvent::kPress, x, y, sample, id, kind));
}

void WidgetCanvas::strokeMove(double x, double y, const neet::TPenInput& sample, int id, int kind) {
    if (isValid()) pointerMove(pointerEvent(neet::TPointerEvent::kMove, x, y, sample, id, kind));
}

void WidgetCanvas::strokeRelease(double x, double y, const neet::TPenInput& sample, int id,
                                 int kind) {
    if (isValid())
        pointerRelease(pointerEvent(neet::TPointerEvent::kRelease, x, y, sample, id, kind));
}

// The overlay buttons come first: a press on one runs its action and never reaches the canvas. Any
// other press goes to the thread, after which the dirty area, status, panels and cursor follow.
void WidgetCanvas::pointerPress(const neet::TPointerEvent& event) {
    if (!isValid()) return;
    neet::TPointerEvent e = event;
    // Here e.kind holds press, move or release and e.type the button. The kind is set again so
    // that the entry called decides it, whatever the event carried.
    e.kind = neet::TPointerEvent::kPress;
    std::vector<neet::CMangaViewButton>& buttons = view()->GetPainter()->Buttons();
    if (neet::CMangaViewButton* b = neet::FindHandle(buttons, int(e.viewX), int(e.viewY))) {
        b->Invoke(e.viewX, e.viewY);
        return;
    }
    // During a right drag no further press is submitted, so a left click cannot start a stroke in
    // the middle of it.
    if (rightDrag) return;
    if (e.type == kKindRight) rightDrag = true;
    const int flags = thread->Submit(e);
    repaintDirty();
    updateStatus();
    refreshUnlessQueued(flags);
    updateCursorIfChanged();
}

// Submits the move and then updates only what a move can change. Anything that reads the document
// or the controller directly is skipped while events are still queued, because the canvas thread
// may be using it.
void WidgetCanvas::pointerMove(const neet::TPointerEvent& event) {
    if (!isValid()) return;
    neet::TPointerEvent e = event;
    e.kind = neet::TPointerEvent::kMove;
    setLastMovePos(e.viewX, e.viewY);
    const bool onButton =
        neet::FindHandle(view()->GetPainter()->Buttons(), int(e.viewX), int(e.viewY)) != nullptr;
    // The widget is repainted in full only when the pointer crosses a button's edge, not for each
    // move over it.
    if (onButton != buttonHover) {
        buttonHover = onButton;
        repaint();
        host().debugLog(QStringLiteral("Canvas Button transitioned"));
    }
    const int64_t t0 = neet::GetTimeMs();
    const int flags = thread->Submit(e);
    repaintDirty();
    neet::CMangaSnapState* snap = core->GetSnapState();
    const bool queued = thread->HasPending();
    // The canvas is asked only once the queue is empty. With events pending, busy stays false and
    // the transform strip is left alone for this move.
    const bool busy = !queued && keshel->IsToolBusy();
    const bool rulerEdit = snap && snap->editing;
    // Measures the submit and the repaint together. The time is reported while a ruler is edited
    // or a tool is busy; a plain hover reports 0.
    host().setFrameTime(rulerEdit || busy ? neet::GetTimeMs() - t0 : 0);
    updateStatus();
    // A drag on a running transform's box: the strip's angle follows.
    if (busy && keshel->IsTransforming()) host().transformChanged();
    // Flag 0x4 refreshes the panels at once. Flag 0x1000 does so only while an eyedropper is in
    // use, as the tool or as a temporary mode, so the same flag under a brush costs no panel
    // update for each sample.
    if (flags & 0x4) {
        refresh(flags);
    } else if (flags & 0x1000) {
        // While events are queued the controller is not read and the mode counts as 0; the chosen
        // tool can still pass the test below.
        const int32_t mode = queued ? 0 : controller()->GetTempMode();
        const neet::CMangaToolState* tools = core->GetToolState();
        if (mode == neet::kTempEyedropper || mode == neet::kTempEyedropperInvert ||
            (tools && tools->IsEyedropper()))
            refresh(flags);
    }
    updateCursorIfChanged();
    if (!queued && brushOutlineVisible()) showBrushSizePreview(0.0, false);
}

// Ends what pointerPress began and runs the follow-ups that wait for the end of a stroke: snap
// button, navigator, colour history, view options and auto-save.
void WidgetCanvas::pointerRelease(const neet::TPointerEvent& event) {
    if (!isValid()) return;
    neet::TPointerEvent e = event;
    e.kind = neet::TPointerEvent::kRelease;
    const int kind = e.type;
    // Matches pointerPress, which submits no left press during a right drag. The flag is cleared
    // by the right release before that event is submitted, so the next press is accepted again.
    if (kind == kKindLeft && rightDrag) return;
    if (kind == kKindRight) rightDrag = false;
    const int flags = thread->Submit(e);
    repaintDirty();
    updateStatus();
    refreshUnlessQueued(flags);
    host().updateSnapButton();
    updateCursorIfChanged();
    host().updateNavigator();
    const neet::CMangaToolState* tools = core->GetToolState();
    // The colour history is refreshed only when the queue is drained, the history moved since the
    // press and the tool is not liquify, a selection tool or move. A click that recorded nothing
    // leaves the mark equal and skips it.
    if (!thread->HasPending() && WidgetCanvasHistoryMark(keshel.get()) != historyAtPress && tools &&
        !tools->IsLiquify() && !tools->IsSelectFamily() && !tools->IsMove())
        host().refreshColorHistoryIfVisible();
    if (kind == kKindRight) {
        core->GetTabletState()->ReleaseRightButton();
        updateCursor();
    }
    repaintForViewOptions();
    // Tells the auto-save that the user has just been working.
    autoSave->NoteUserInput();
    // A tool command that ran out of memory left the document as it was; the user hears why.
    if (controller()->TakeOutOfMemory())
        QMessageBox::warning(this, QString(), uiTextTool(kToolTextProcessFailed));
}

// --- Wheel, enter and leave --------------------------------------------------------------------

void WidgetCanvas::wheelEvent(QWheelEvent* event) {
    // The wheel acts on the canvas directly, not through the thread's queue, so it is dropped
    // while queued events are being worked through.
    if (!isValid() || host().isWheelForbidden() || thread->HasPending()) return;
    if (event->angleDelta().isNull() && event->pixelDelta().isNull()) return;
    const neet::CMangaSettings* settings = core->GetSettings();
    // Only the vertical angle counts. One notch forward, 120, gives -120, or 120 with the reversed
    // wheel setting.
    const int delta = wheelDelta(event->angleDelta().y(), settings && settings->wheelReverse);
    host().updateNavigator();
    const int flags = keshel->OnWheel(delta, event->posF().x(), event->posF().y());
    refresh(flags);
    repaintDirty();
    updateTitle();
    updateStatus();
    updateCursorIfChanged();
}

void WidgetCanvas::pointerEnter() {
    pointerInside = true;
    if (neet::CMangaView* v = view()) v->SetPointerInside(true);
    if (thread && !thread->HasPending()) repaint();
    // Keys pressed or let go while another widget had the focus did not reach this one, so the
    // controller's key state starts afresh before the focus is taken.
    if (neet::CMangaCanvasController* c = controller()) c->ResetKeyState();
    setFocus(Qt::OtherFocusReason);
    trackCursor();
    updateCursor();
}

void WidgetCanvas::enterEvent(QEvent*) {
    pointerEnter();
}

// The focus is not given up, so the tools' keys keep working until another widget takes it.
void WidgetCanvas::leaveEvent(QEvent*) {
    pointerInside = false;
    if (neet::CMangaView* v = view()) v->SetPointerInside(false);
    if (thread && !thread->HasPending()) repaint();
    trackCursor();
    updateCursor();
}

// --- Keys --------------------------------------------------------------------------------------

namespace {

// Windows-style virtual-key codes of the keys the tools and chords know; 0 for any other key.
uint64_t VirtualKeyOf(const QKeyEvent* event) {
    const int vk = neet::VirtualKeyOf(event->key());
    // A key without a code becomes 0, which the callers take as a sign not to tell the controller.
    return vk > 0 ? uint64_t(vk) : 0;
}

}  // namespace

// Ctrl on the canvas marks the layer list's thumbnail under the pointer as on the list itself.
static void FeedLayerCtrlMark(const QKeyEvent* event, bool down) {
    if (event->key() != Qt::Key_Control) return;
    // The layer panel may not exist, in which case there is nothing to mark.
    if (WidgetLayer* panel = UIHub::instance()->layer) panel->list()->updateCtrlHover(down);
}

// The key handlers use the controller directly, so they wait for an empty queue. Repeats of a held
// key are refused too: Qt marks repeated presses and releases alike, and a repeated release would
// look like the key being let go.
static bool KeysRefused(neet::KeshelCanvasThread* thread, QKeyEvent* event) {
    return (thread->IsEnabled() && thread->HasPending()) || event->isAutoRepeat();
}

// Handles Return and Escape first, then the zoom chord, and passes the key on to the controller.
// Return and Escape are not consumed by their own branches, so the controller hears of them as
// well.
void WidgetCanvas::keyPress(QKeyEvent* event) {
    if (!event || !isValid() || KeysRefused(thread.get(), event) ||
        WidgetCanvasStrokeInProgress(keshel.get(), thread.get()))
        return;
    FeedLayerCtrlMark(event, true);
    neet::CMangaCanvasController* c = controller();
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // A running transform is applied before the controller's pending edit is committed; the
        // flags of that commit are added to a fixed set, so the panels refresh even when it
        // returns 0.
        applyTransform();
        const int flags = c->CommitPendingEdit();
        refresh(0x221 | flags);
    } else if (key == Qt::Key_Escape) {
        // Escape ends one thing at a time: with a transform running it drops that alone, and the
        // pending moves are left for a second press.
        if (keshel->IsTransforming()) {
            dropTransform();
        } else {
            c->DropPendingMoves();
            refresh(0x220);
            // Forgets a right drag whose release never arrived, which would otherwise keep
            // blocking presses.
            rightDrag = false;
            host().onPenTail(false);
            if (neet::CBrushManager* options = c->GetToolSettings()) options->sideButton = 0;
            if (keshel->IsToolBusy()) c->OnMove(0.0, 0.0);
            if (keshel->IsStrokeRunning()) {
                bool undoAfter = false;
                c->CancelTabletStroke(undoAfter);
                if (undoAfter) undo();
            }
        }
    }
    // Returns before the controller sees the key, so a tool that knows the semicolon does not act
    // on the chord.
    if ((event->modifiers() & Qt::ControlModifier) && key == Qt::Key_Semicolon) {
        zoomIn();
        return;
    }
    const uint64_t vk = VirtualKeyOf(event);
    if (vk != 0) refresh(c->OnKeyPress(vk));
    // Checked after the controller has handled the key, since a held key can change the tool's
    // mode and with it the cursor.
    if (cursorChanged()) {
        updateCursor();
        host().debugLog(QStringLiteral("onKeyPress update"));
        onUpdate();
    }
    updateTitle();
    updateStatus();
}

// Unlike keyPress this is not refused during a stroke, so a key held when the stroke began is
// still released in the controller.
void WidgetCanvas::keyRelease(QKeyEvent* event) {
    if (!event || !isValid() || KeysRefused(thread.get(), event)) return;
    FeedLayerCtrlMark(event, false);
    neet::CMangaCanvasController* c = controller();
    const uint64_t vk = VirtualKeyOf(event);
    if (vk != 0) refresh(c->OnKeyRelease(vk));
    host().updateSnapButton();
    if (cursorChanged()) updateCursor();
    updateTitle();
    updateStatus();
}

// --- Closing -----------------------------------------------------------------------------------

void WidgetCanvas::closeEvent(QCloseEvent* event) {
    const neet::CMangaEngine* e = engine();
    // Closing is refused outright, with no question asked, while the document is working, events
    // are queued, or a tool or filter is busy.
    if ((e && e->IsWorking()) || (thread && thread->HasPending()) ||
        (keshel && (keshel->IsToolBusy() || neet::IsFilterBusy(*keshel)))) {
        event->ignore();
        return;
    }
    // Accepted first; each branch below that must keep the window open takes it back with
    // ignore(), and the last steps ask the event which it was.
    event->accept();
    if (modified || hasUnsavedEdits()) {
        const QString title = e ? QString::fromStdWString(e->GetTitle()) : QString();
        const int answer = QMessageBox::question(
            this, QString(), QStringLiteral("Save data before closing?") + "\n\n" + title,
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Yes) {
            // Closing goes on only if the save succeeded; a failed or cancelled one keeps the
            // window open and the auto-save file in place.
            if (save()) {
                host().removeAutoSave(this);
            } else {
                event->ignore();
            }
        } else if (answer != QMessageBox::No) {
            event->ignore();
        }
    }
    // Outside always-record, closing ends the recording with the offer to convert it.
    if (event->isAccepted() && recording && !lapseAlwaysOn()) endTimelapse(true);
    // Sent only for a close that goes ahead, after the save and the end of the recording, so
    // listeners find both finished.
    if (event->isAccepted()) emit closed(this);
}

// --- Small helpers -----------------------------------------------------------------------------

void WidgetCanvas::refresh(int flags) {
    host().refreshPanels(unsigned(flags));
}

void WidgetCanvas::refreshUnlessQueued(int flags) {
    // While the canvas thread works through queued events the document and its history are the
    // thread's: the title and the panels read them once it is drained (timerBrush).
    if (thread->HasPending()) return;
    updateTitle();
    refresh(flags);
}

void WidgetCanvas::setLastMovePos(double x, double y) {
    lastMoveX = x;
    lastMoveY = y;
}

void WidgetCanvas::updateTitle() {
    host().updateCanvasTitle(this);
}

void WidgetCanvas::updateStatus() {
    // The status line reads the document, its history and the tool; while the canvas thread works
    // through queued events they are the thread's, and the line is rebuilt once it is drained
    // (timerBrush).
    if (thread && thread->HasPending()) return;
    host().updateStatusText(this);
}
