// The Edit and View commands the main window forwards to the active canvas (undo, redo, zoom,
// flip and rotation of the view, the active layer alone, the transform's commit and cancel) and the
// widget's two timers.
#include <QApplication>
#include <QTimerEvent>

#include "base/system/clock.h"
#include "base/system/wait_cursor.h"
#include "canvas/controller/controller.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/input/canvas_thread.h"
#include "canvas/view/view.h"
#include "canvas/view/view_commands.h"
#include "canvas/view/view_renderer.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "image/transform/transform.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas.h"

namespace {

// Carries out menu commands on the canvas and its periodic work. The undo, zoom and view commands
// leave at once if the canvas is not valid or its thread still has queued events; otherwise they
// change the state, redraw, and tell the panels what changed through refresh flags. Starting,
// committing and cancelling a transform go through keshel, which holds the running one. Two timer
// handlers work beside the commands: one ticks the tools and the selection outline, the other
// shows what the canvas thread has drawn so far and finishes up once its queue has drained.
QString Ms(const char* label, int64_t ms) {
    return QString::fromLatin1(label) + QString::number(ms) + QStringLiteral("[ms]");
}

}  // namespace

// --- Undo and redo -----------------------------------------------------------------------------

void WidgetCanvas::undo() {
    // With events still queued the request is dropped, not postponed: the user has to ask again
    // once the thread is idle.
    if (!isValid() || thread->HasPending()) return;
    // Floating work is settled before stepping back. A running transform is spared, because there
    // Undo moves through the transform's own states and ending it first would leave nothing to
    // step through.
    if (!keshel->IsTransforming()) host().endFloating(false);
    const int64_t t0 = neet::GetTimeMs();
    const int flags = keshel->Undo();
    // A restored rectangle only invalidates the view's caches: the picture is redrawn here.
    onUpdate();
    refresh(flags);
    host().onEditMenu();
    host().benchLog(Ms("Undo: ", neet::GetTimeMs() - t0));
    repaintForViewOptions();
    // A step back inside a transform: the strips show the state it went back to.
    if (keshel->IsTransforming())
        host().transformChanged();
    else
        hideTransformPanels();
}

// Ends floating work unconditionally, where undo spares a running transform. The clock starts
// after that, so the logged time covers Redo and the redraw but not the ending.
void WidgetCanvas::editRedo() {
    if (!isValid() || thread->HasPending()) return;
    host().endFloating(false);
    const int64_t t0 = neet::GetTimeMs();
    const int flags = keshel->Redo();
    onUpdate();
    refresh(flags);
    host().onEditMenu();
    host().benchLog(Ms("Redo: ", neet::GetTimeMs() - t0));
    repaintForViewOptions();
}

void WidgetCanvas::repaintForViewOptions() {
    // The developer displays of stroke points and dabs are not offered: nothing to redraw.
}

// --- View commands -----------------------------------------------------------------------------

namespace {

// The zoom rows share their ending: scroll range, full redraw, panels and navigator.
void FinishZoom(WidgetCanvas& canvas) {
    // Callers set the zoom first. The scroll range depends on it, so it is recomputed before the
    // picture is redrawn and the navigator updated.
    canvas.view()->UpdateScrollRange();
    canvas.onUpdate();
    WidgetCanvas::host().refreshPanels(0x14);
    WidgetCanvas::host().updateNavigator();
}

}  // namespace

// The factor is absolute, not relative to the current zoom: 1.0 here and 2.0 in zoom200, whatever
// the zoom was before.
void WidgetCanvas::zoom100() {
    if (!isValid() || thread->HasPending()) return;
    neet::CWaitCursorScope wait;
    neet::SetZoomAtCenter(*view(), 1.0);
    FinishZoom(*this);
}

void WidgetCanvas::zoom200() {
    if (!isValid() || thread->HasPending()) return;
    neet::CWaitCursorScope wait;
    neet::SetZoomAtCenter(*view(), 2.0);
    FinishZoom(*this);
}

void WidgetCanvas::zoomFit() {
    if (!isValid() || thread->HasPending()) return;
    neet::CWaitCursorScope wait;
    neet::ZoomToFit(*view());
    FinishZoom(*this);
}

void WidgetCanvas::zoomIn() {
    if (!isValid() || thread->HasPending()) return;
    neet::CWaitCursorScope wait;
    neet::ZoomIn(*view());
    FinishZoom(*this);
}

void WidgetCanvas::zoomOut() {
    if (!isValid() || thread->HasPending()) return;
    neet::CWaitCursorScope wait;
    neet::ZoomOut(*view());
    FinishZoom(*this);
}

// A toggle, so a second call undoes the first; resetViewFlipRotation clears the flip and the
// rotation together instead.
void WidgetCanvas::flipView() {
    if (!isValid() || thread->HasPending()) return;
    neet::CWaitCursorScope wait;
    neet::ToggleFlipX(*view());
    view()->UpdateScrollRange();
    onUpdate();
    refresh(0x20);
    host().updateNavigator();
}

void WidgetCanvas::resetViewFlipRotation() {
    if (!isValid() || thread->HasPending()) return;
    neet::CWaitCursorScope wait;
    neet::ResetRotationAndFlip(*view());
    view()->UpdateScrollRange();
    onUpdate();
    refresh(0x20);
    host().updateNavigator();
}

void WidgetCanvas::rotateViewStep(bool clockwise) {
    if (!isValid() || thread->HasPending()) return;
    neet::CWaitCursorScope wait;
    const neet::CMangaSettings* settings = core->GetSettings();
    // The controller returns the refresh flags for a step, so they are passed on in place of the
    // fixed 0x20 used by the flip. Without settings the step falls back to 90.
    const int flags = controller()->RotateViewStep(clockwise, settings ? settings->rotateStep : 90);
    view()->UpdateScrollRange();
    onUpdate();
    refresh(flags);
    host().updateNavigator();
}

void WidgetCanvas::rotateViewLeft() {
    rotateViewStep(false);
}

void WidgetCanvas::rotateViewRight() {
    rotateViewStep(true);
}

void WidgetCanvas::toggleActiveLayerOnly() {
    neet::CMangaEngine* e = engine();
    if (!e || thread->HasPending()) return;
    neet::CWaitCursorScope wait;
    // Reads the current state and sets its opposite, so the composite cleared next has to be
    // rebuilt under the new setting.
    e->SetShowActiveOnly(!e->GetShowActiveOnly());
    // The merged rows and the view's tiles were composited with the other layers.
    e->ClearComposite();
    onUpdateDirty();
    refresh(0x30);
}

// --- Transform ---------------------------------------------------------------------------------

bool WidgetCanvas::canStartTransform() const {
    return isValid() && !thread->HasPending() && keshel->CanStartTransform();
}

// Returns true only if the transform has really started. A refusal, by canStartTransform or by
// StartTransform itself, returns before the redraw and the refresh.
bool WidgetCanvas::beginTransform(int kind, int meshColumns, int meshRows) {
    if (!canStartTransform()) return false;
    neet::CWaitCursorScope wait;
    if (!keshel->StartTransform(kind, meshColumns, meshRows)) return false;
    onUpdate();
    refresh(0x21);
    return true;
}

// Commits the running transform. The flags from EndFloating decide what is refreshed, so they are
// kept until the redraw is done; without a running transform the call does nothing.
void WidgetCanvas::applyTransform() {
    if (!isValid() || !keshel->IsTransforming()) return;
    neet::CWaitCursorScope wait;
    hideTransformPanels();
    const int64_t t0 = neet::GetTimeMs();
    // An untouched transform records nothing and only ends.
    const int flags = keshel->EndFloating(false);
    host().debugLog(QStringLiteral("Transform: ") + QString::number(neet::GetTimeMs() - t0) +
                    QStringLiteral(" [ms]"));
    onUpdate();
    refresh(flags);
    relayout();
}

// Cancels a transform unless it was started by a move, which is left running. dropTransform makes
// no such exception and cancels either kind.
void WidgetCanvas::endTransform() {
    if (!isValid() || !keshel->IsTransforming() || view()->GetTransform()->IsStartedByMove())
        return;
    dropTransform();
}

void WidgetCanvas::dropTransform() {
    if (!isValid() || !keshel->IsTransforming()) return;
    neet::CWaitCursorScope wait;
    hideTransformPanels();
    keshel->CancelTransform();
    onUpdate();
    repaintDirty();
    refresh(0x21);
}

void WidgetCanvas::hideTransformPanels() {
    host().hideTransformPanels();
}

void WidgetCanvas::setTransformFilter(int filter) {
    // The range check comes before the cast to uint32_t, which would turn -1 into a huge filter
    // number. Values 0 to 2 are accepted and others leave the filter as it was.
    if (!isValid() || filter < 0 || filter > 2) return;
    view()->GetRenderer()->filter = uint32_t(filter);
    relayout();
}

int WidgetCanvas::transformFilter() const {
    // Falls back to 0, itself an accepted filter number, so a caller cannot tell an invalid canvas
    // from filter 0.
    return isValid() ? int(view()->GetRenderer()->filter) : 0;
}

// --- Timers ------------------------------------------------------------------------------------

void WidgetCanvas::timerEvent(QTimerEvent* event) {
    // Ticks of other timers on this widget are ignored by comparing the id.
    if (!event || event->timerId() != timerId || !isValid()) return;
    // The canvas tick reads the tools, which belong to the thread while it has events.
    if (!thread->HasPending()) {
        bool longHold = false, redraw = false;
        keshel->OnTimer(longHold, redraw);
        if (longHold) host().debugLog(QStringLiteral("Long Hold"));
        // The ants march one step a tick.
        if (keshel->StepSelectionAnimation()) redraw = true;
        // Both the tool tick and the marching outline can ask for a redraw; their requests are
        // merged so that one tick repaints at most once here.
        if (redraw) repaintDirty();
    }
    timelapseTick();
    // The flag gathers scroll changes: however often it was set since the last tick,
    // scrollBarChanged runs once. This and the timelapse tick also run while the thread is busy.
    if (scrollPending) {
        scrollBarChanged();
        scrollPending = false;
    }
}

void WidgetCanvas::timerBrush() {
    // Static, so the count runs on across strokes and is shared by all canvases; it only numbers
    // the debug lines, starting at 0.
    static int counter = 0;
    if (!isValid() || !thread->IsEnabled()) return;
    // Tested before the progress branch, and the mark is cleared inside, so the closing update of
    // title, status and panels runs once for each drain.
    if (thread->IsDrained()) {
        host().debugLog(QStringLiteral("[") + QString::number(counter++) +
                        QStringLiteral("] ACT Timer Done"));
        host().debugLog(QString());
        thread->SetDrained(false);
        repaintDirty();
        updateTitle();
        updateStatus();
        refresh(thread->GetResults());
    } else if (thread->IsStarted() && thread->HasPending()) {
        // Work is still queued: the part drawn so far is shown, while title, status and panels
        // wait for the drained branch.
        repaintDirty();
        host().debugLog(QStringLiteral("[") + QString::number(counter++) +
                        QStringLiteral("] ACT Timer -> ") +
                        QString::number(thread->GetNextIndex()) + "/" +
                        QString::number(thread->GetQueueSize()));
    }
}
