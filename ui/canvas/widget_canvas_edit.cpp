// The Edit commands of a canvas that change the document as a whole: the clipboard's cut, copy,
// copy merged and paste, the trim to the selection, and the canvas's quarter turns and mirror.
#include <QMessageBox>

#include "base/system/clock.h"
#include "base/system/wait_cursor.h"
#include "canvas/clipboard/clipboard.h"
#include "canvas/clipboard/own_clipboard.h"
#include "canvas/controller/controller.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/input/canvas_thread.h"
#include "canvas/view/view.h"
#include "canvas/view/view_commands.h"
#include "engine/document/document.h"
#include "engine/selection/selection.h"
#include "text/messages/save_text.h"
#include "text/messages/tool_text.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/dialog_clip_select.h"

namespace {

// Applies clipboard commands and whole-document changes to the canvas. Each command first leaves
// if the canvas is invalid or its thread has queued events, then hands the work to the clipboard
// functions or the controller's frame. Commands that can alter the document end with a redraw and
// a refresh. The quarter turns and the mirror share turnCanvas, which also keeps the same part of
// the picture in the middle of the view.
QString Ms(const char* label, int64_t ms) {
    return QString::fromLatin1(label) + QString::number(ms) + QStringLiteral(" [ms]");
}

constexpr int kLayerNaviR = 0x21;
constexpr int kLayerRNaviR = 0x820;

// Turn kinds of CMangaController::RotateCanvas.
constexpr int kTurnRight = 0;
constexpr int kTurnLeft = 1;
constexpr int kTurnMirror = 3;

}  // namespace

void WidgetCanvas::editCopy() {
    if (!isValid() || thread->HasPending()) return;
    const int64_t t0 = neet::GetTimeMs();
    neet::CQtSystemClipboard system;
    neet::CopyToClipboards(*core, controller()->Frame(), system);
    host().debugLog(Ms("Copy: ", neet::GetTimeMs() - t0));
    // Read after the copy, so the logged layer count is that of the clipboard's own document; a
    // clipboard without one logs nothing.
    const neet::CMangaOwnClipboard& own = core->GetOwnClipboard();
    if (own.document && own.document->GetEngine())
        host().debugLog(QStringLiteral("Copy Layers: ") +
                        QString::number(own.document->GetEngine()->GetLayers()->GetCount()));
}

void WidgetCanvas::editCopyMerged() {
    if (!isValid() || thread->HasPending()) return;
    neet::CQtSystemClipboard system;
    neet::CopyMergedToClipboard(controller()->Frame(), system);
}

void WidgetCanvas::editCut() {
    if (!isValid() || thread->HasPending()) return;
    const int64_t t0 = neet::GetTimeMs();
    neet::CQtSystemClipboard system;
    const int flags = neet::CutToClipboards(*core, controller()->Frame(), system);
    host().debugLog(Ms("Cut: ", neet::GetTimeMs() - t0));
    onUpdate();
    // The flags serve only as a yes or no here: any nonzero result refreshes with 0x100, and zero
    // refreshes with 0.
    refresh(flags ? 0x100 : 0);
}

void WidgetCanvas::editPaste() {
    if (!isValid() || thread->HasPending()) return;
    const bool own = neet::HasOwnClipboard(*core);
    // The single-layer test runs only if an own clipboard exists. The dialog is passed as a
    // callback, so it opens only if PickClipboard calls it.
    const EClipSource source = PickClipboard(
        own, own && neet::IsPlainSingleLayer(core->GetOwnClipboard()),
        neet::CMangaClipboard::HasImage(), [this] { return AskClipboardChoice(this); });
    // No source means nothing is pasted, so the redraw is skipped.
    if (source == EClipSource::kNone) {
        refresh(0);
        return;
    }
    neet::CQtSystemClipboard system;
    const int flags =
        neet::PasteOwnClipboard(*core, controller()->Frame(), system, source == EClipSource::kOwn);
    onUpdate();
    refresh(flags);
}

void WidgetCanvas::editTrim() {
    if (!isValid() || thread->HasPending()) return;
    neet::CMangaEngine* e = engine();
    const neet::CMangaSelection* selection = e->GetSelection(e->currentSelection);
    // Without a selection there is nothing to trim to, so the user is not asked.
    if (!selection || !selection->IsSelected()) return;
    const QMessageBox::StandardButton answer =
        QMessageBox::question(this, QString(), uiTextSave(kSaveTextDeleteCropped),
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Yes and No both trim and differ only in the flag passed to Trim. Cancel, which closing the
    // box also yields, leaves the document untouched.
    if (answer != QMessageBox::Yes && answer != QMessageBox::No) return;
    neet::CWaitCursorScope wait;
    const int64_t t0 = neet::GetTimeMs();
    if (!controller()->Frame().Trim(answer == QMessageBox::Yes, nullptr))
        QMessageBox::warning(this, QString(), uiTextTool(kToolTextProcessFailed));
    host().benchLog(Ms("Trimming: ", neet::GetTimeMs() - t0));
    // The document's size may have changed, so the view is centred anew and its scroll range
    // recomputed before the redraw.
    view()->CenterDocument();
    view()->UpdateScrollRange();
    relayout();
    onUpdate();
    refresh(kLayerRNaviR);
}

namespace {

// The document point in the view's middle before a turn, where it lies after it.
void TurnedCentre(int kind, int newWidth, int newHeight, double cx, double cy, double& x,
                  double& y) {
    switch (kind) {
        // An 800 by 600 document becomes 600 by 800. The point (100, 50) goes to x = 50 and y =
        // 800 - 100 = 700.
        case kTurnLeft:
            x = cy;
            y = newHeight - cx;
            break;
        // With the same document and point, x = 600 - 50 = 550 and y = 100.
        case kTurnRight:
            x = newWidth - cy;
            y = cx;
            break;
        // The mirror keeps the size and flips x alone: (100, 50) in a width of 800 goes to (700,
        // 50).
        default:
            x = newWidth - cx;
            y = cy;
            break;
    }
}

}  // namespace

void WidgetCanvas::turnCanvas(int kind, const char* label) {
    if (!isValid() || thread->HasPending()) return;
    neet::CWaitCursorScope wait;
    double cx = 0.0, cy = 0.0;
    // Must be read before the turn: afterwards the document has its new size and the old middle
    // can no longer be asked for.
    view()->GetCenterInDocument(cx, cy);
    const int64_t t0 = neet::GetTimeMs();
    const bool turned = controller()->Frame().RotateCanvas(kind, nullptr);
    host().benchLog(Ms(label, neet::GetTimeMs() - t0));
    if (turned) {
        double x = 0.0, y = 0.0;
        // The engine's width and height are already those after the turn, as TurnedCentre expects.
        TurnedCentre(kind, engine()->GetWidth(), engine()->GetHeight(), cx, cy, x, y);
        // The range has to fit the turned document before the view scrolls to a point in it. If
        // the turn fails, both steps are skipped and the scroll position stays.
        view()->UpdateScrollRange();
        neet::ScrollToCenter(*view(), x, y);
    }
    relayout();
    onUpdate();
    refresh(kLayerNaviR);
}

void WidgetCanvas::rotateCanvasLeft() {
    turnCanvas(kTurnLeft, "Rotate Left: ");
}

void WidgetCanvas::rotateCanvasRight() {
    turnCanvas(kTurnRight, "Rotate Right: ");
}

void WidgetCanvas::editMirror() {
    turnCanvas(kTurnMirror, "Mirror: ");
}
