// The size commands of the Edit menu (canvas size, image size, canvas expansion), the animation
// menu's image size, the Select menu's grow, shrink and blur, and View > Background Color. Each
// runs its dialog for the active document and applies the result as one history step; a size
// whose memory cannot be had is refused before anything is allocated.
#include <QMessageBox>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "app/window/main_window.h"
#include "app/window/refresh_flags.h"
#include "base/system/clock.h"
#include "base/system/memory_budget.h"
#include "base/system/wait_cursor.h"
#include "canvas/controller/controller.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "text/messages/size_text.h"
#include "text/messages/tool_text.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/central/widget_processing.h"
#include "ui/dialogs/dialog_bg_color.h"
#include "ui/dialogs/dialog_select_amount.h"
#include "ui/dialogs/size/dialog_canvas_expansion.h"
#include "ui/dialogs/size/dialog_canvas_resize.h"
#include "ui/dialogs/size/dialog_image_size.h"
#include "ui/dialogs/size/size_units.h"
#include "ui/widgets/widget_color_picker.h"

namespace {

constexpr unsigned kLayerRNaviR = RefreshFlag::LAYER_R | RefreshFlag::NAVI_R;

QString Ms(const char* label, int64_t ms) {
    return QString::fromLatin1(label) + QString::number(ms) + QStringLiteral(" [ms]");
}

// The common guards of the menu commands: a running transform ends unapplied, a stroke or press
// refuses, floating work is committed; then the active canvas, or null to stop.
WidgetCanvas* SizeGuards(MainWindow& window) {
    if (WidgetCanvas* canvas = window.currentCanvas()) canvas->endTransform();
    if (window.isMenuForbidden()) return nullptr;
    window.endFloating(true);
    WidgetCanvas* canvas = window.currentCanvas();
    return canvas && canvas->engine() && canvas->canvas() ? canvas : nullptr;
}

// Whether the document can become w x h: its whole-document step holds what it has now,
// `copies` more copies of it are kept while it changes, and its layers and selections grow by
// the area ratio.
bool SizeFits(const neet::CMangaEngine& e, int w, int h, int copies) {
    const uint64_t held = e.GetMemorySize();
    const double ratio = double(w) * double(h) / (double(e.GetWidth()) * double(e.GetHeight()));
    const double grown = std::ceil(double(held) * std::max(ratio, 1.0));
    const double total = double(held) * (1 + copies) + grown;
    if (!(total < 1.8e19)) return false;
    return neet::MemoryFits(uint64_t(total), 0);
}

void WarnMemory(QWidget* parent) {
    QMessageBox::warning(parent, QString(), uiTextTool(kToolTextProcessFailed));
}

// The live dialog's colour goes into the document and the picker repaints.
void ApplyPickedBackground() {
    DialogBgColor* dialog = DialogBgColor::current();
    if (!dialog) return;
    dialog->picker()->update();
    dialog->picker()->applyToDocument();
}

}  // namespace

// --- Edit > Canvas Size ------------------------------------------------------------------------

void MainWindow::onEditResize() {
    WidgetCanvas* canvas = SizeGuards(*this);
    if (!canvas) return;
    neet::CMangaEngine* e = canvas->engine();
    auto dialog = std::make_unique<DialogCanvasResize>(canvas);
    dialog->setDpi(e->GetDpi());
    dialog->setSize(e->GetWidth(), e->GetHeight());
    dialog->preview()->setDocument(*e);
    // The dialog's loop may have closed the document.
    if (dialog->exec() != QDialog::Accepted || currentCanvas() != canvas) return;
    const int w = dialog->widthPixels(), h = dialog->heightPixels();
    const bool crop = dialog->deleteCropped();
    if (w == e->GetWidth() && h == e->GetHeight() && !(crop && e->HasLayersOutsideCanvas())) return;
    if (!SizeFits(*e, w, h, 0)) {
        WarnMemory(dialog.get());
        return;
    }
    int x = 0, y = 0;
    e->GetAnchorOffset(w, h, dialog->anchor(), x, y);
    const int64_t t0 = neet::GetTimeMs();
    beginProcessing();
    // The dialog's step carries no label, unlike the expansion's "Resize".
    const bool done = canvas->controller()->Frame().ResizeCanvas(
        neet::TRect(x, y, w, h), crop, &processingProgress, std::string());
    endProcessing();
    benchLog(Ms("Resize (Execute): ", neet::GetTimeMs() - t0));
    if (!done) WarnMemory(dialog.get());
    canvas->view()->CenterDocument();
    canvas->relayout();
    canvas->onUpdate();
    refreshPanels(kLayerRNaviR);
}

// --- Edit > Image Size and the timeline's image size --------------------------------------------

namespace {

// The image-size command on either dialog: a new size resamples, a new resolution alone is one
// step that resamples nothing. The timeline's step carries no label.
template <class Dialog>
void RunImageSize(MainWindow& window, WidgetCanvas* canvas, bool refreshAfterDpi,
                  const std::string& label) {
    neet::CMangaEngine* e = canvas->engine();
    auto dialog = std::make_unique<Dialog>(canvas);
    dialog->setValues(e->GetWidth(), e->GetHeight(), e->GetDpi());
    if (dialog->exec() != QDialog::Accepted || window.currentCanvas() != canvas) return;
    const int w = dialog->widthPixels(), h = dialog->heightPixels();
    const int d = dialog->dpiValue();
    neet::CWaitCursorScope wait;
    if (w != e->GetWidth() || h != e->GetHeight()) {
        if (!SizeFits(*e, w, h, 1)) {
            WarnMemory(dialog.get());
            return;
        }
        int64_t pushMs = 0, executeMs = 0;
        beginProcessing();
        const bool done = canvas->controller()->Frame().ChangeResolution(
            w, h, d, &pushMs, &executeMs, &processingProgress, label, dialog->interpolation() == 1);
        endProcessing();
        if (done) {
            window.benchLog(Ms("Resolution (Push Undo): ", pushMs));
            window.benchLog(Ms("Resolution (Execute): ", executeMs));
        } else {
            WarnMemory(dialog.get());
        }
        canvas->view()->CenterDocument();
    } else if (d != e->GetDpi()) {
        // 0 or less is stored as the default; nothing else changes.
        const int stored = d > 0 ? d : neet::kDocumentDefaultDpi;
        if (stored == e->GetDpi()) return;
        if (!canvas->canvas()->GetUndo()->PushDpi(e->GetDpi(), stored, std::string())) {
            WarnMemory(dialog.get());
            return;
        }
        e->SetModified();
        e->SetDpiAndRefresh(stored);
        if (!refreshAfterDpi) {
            canvas->relayout();
            window.updateStatusText(canvas);
            return;
        }
    } else {
        return;
    }
    canvas->relayout();
    canvas->onUpdate();
    window.refreshPanels(kLayerRNaviR);
    window.updateStatusText(canvas);
}

}  // namespace

void MainWindow::onEditResolution() {
    if (WidgetCanvas* canvas = SizeGuards(*this))
        RunImageSize<DialogCanvasReso2>(*this, canvas, true, "Resolution");
}

void MainWindow::onAnimeTimelineSettings() {
    WidgetCanvas* canvas = SizeGuards(*this);
    if (!canvas) return;
    RunImageSize<DialogTimeline>(*this, canvas, false, std::string());
    if (currentCanvas() != canvas) return;
    neet::CWaitCursorScope wait;
    canvas->engine()->UpdateActive();
    refreshPanels(RefreshFlag::CHILD_R | RefreshFlag::NAVI_R);
}

// --- Edit > Canvas Expansion -------------------------------------------------------------------

void MainWindow::onEditExpansion() {
    WidgetCanvas* canvas = SizeGuards(*this);
    if (!canvas) return;
    neet::CMangaEngine* e = canvas->engine();
    auto dialog = std::make_unique<DialogCanvasExpansion>(canvas);
    dialog->setCanvas(canvas->canvas());
    if (dialog->exec() != QDialog::Accepted || currentCanvas() != canvas) return;
    int a[DialogCanvasExpansion::kEdges];
    for (int i = 0; i < DialogCanvasExpansion::kEdges; ++i) a[i] = dialog->edgePixels(i);
    const int64_t w =
        int64_t(e->GetWidth()) + a[DialogCanvasExpansion::kLeft] + a[DialogCanvasExpansion::kRight];
    const int64_t h = int64_t(e->GetHeight()) + a[DialogCanvasExpansion::kAbove] +
                      a[DialogCanvasExpansion::kBelow];
    // Only growth past the largest side is refused: a larger document may still take nothing.
    const bool tooWide = w > std::max<int64_t>(kSizeDialogMaxSide, e->GetWidth());
    const bool tooHigh = h > std::max<int64_t>(kSizeDialogMaxSide, e->GetHeight());
    if (tooWide || tooHigh) {
        QMessageBox::warning(dialog.get(), QString(), uiTextSizeLimit(kSizeDialogMaxSide));
        return;
    }
    if (!SizeFits(*e, int(w), int(h), 0)) {
        WarnMemory(dialog.get());
        return;
    }
    const neet::TRect rect(-a[DialogCanvasExpansion::kLeft], -a[DialogCanvasExpansion::kAbove],
                           int(w), int(h));
    if (!canvas->controller()->Frame().ResizeCanvas(rect, false, nullptr)) WarnMemory(dialog.get());
    canvas->relayout();
    canvas->onUpdate();
    refreshPanels(kLayerRNaviR);
}

// --- Select > Expand, Contract, Gaussian Blur --------------------------------------------------

namespace {

// kind 0 grows the selection, 1 shrinks it; any other kind asks and changes nothing.
void SelectExpandContract(MainWindow& window, int kind) {
    WidgetCanvas* canvas = window.currentCanvas();
    if (!canvas || !canvas->controller()) return;
    auto dialog = std::make_unique<DialogSelectExpand>(canvas);
    if (kind == 0 || kind == 1) dialog->setWindowTitle(uiTextTool(kind == 0 ? 60 : 61));
    if (dialog->exec() != QDialog::Accepted || window.currentCanvas() != canvas) return;
    {
        neet::CWaitCursorScope wait;
        if (kind == 0)
            canvas->controller()->Frame().SelectExtend(dialog->amount(), dialog->roundCorners(),
                                                       nullptr);
        else if (kind == 1)
            canvas->controller()->Frame().SelectShrink(dialog->amount(), dialog->roundCorners(),
                                                       nullptr);
        canvas->onUpdateDirty();
        window.refreshPanels(RefreshFlag::LAYER | RefreshFlag::NAVI_R);
    }
}

}  // namespace

void MainWindow::addSelectSizeCommands() {
    for (int kind : {0, 1})
        commandRows.add({QLatin1String(kind == 0 ? "action_SelectExpand" : "action_SelectContract"),
                         [this, kind] { SelectExpandContract(*this, kind); },
                         [this] { return hasActiveSelection(); },
                         kGuardMenuForbidden | kGuardCommitsFloating});
}

void MainWindow::onSelectGauss() {
    if (isMenuForbidden()) return;
    endFloating(true);
    WidgetCanvas* canvas = currentCanvas();
    if (!canvas || !canvas->controller()) return;
    auto dialog = std::make_unique<DialogSelectGauss>(canvas);
    dialog->setWindowTitle(uiTextTool(141));
    if (dialog->exec() != QDialog::Accepted || currentCanvas() != canvas) return;
    neet::CWaitCursorScope wait;
    canvas->controller()->Frame().SelectGauss(dialog->radius(), nullptr);
    canvas->onUpdateDirty();
    refreshPanels(RefreshFlag::LAYER | RefreshFlag::NAVI_R);
}

// --- View > Background Color -------------------------------------------------------------------

void MainWindow::onViewBG() {
    if (isMenuForbidden()) return;
    WidgetCanvas* canvas = currentCanvas();
    neet::CMangaEngine* e = canvas ? canvas->engine() : nullptr;
    if (!e || !canvas->canvas()) return;
    const uint32_t oldColour = e->bgColor;
    const bool oldChecker = e->checkerBG;
    // The colour shows while the dialog is open.
    e->checkerBG = false;
    canvas->onUpdateDirty();
    auto dialog = std::make_unique<DialogBgColor>(canvas, canvas);
    dialog->setColor(oldColour);
    dialog->linkCodeToPicker(&ApplyPickedBackground);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    const uint32_t picked = dialog->color();
    dialog.reset();
    // The dialog's loop may have closed the document.
    if (currentCanvas() != canvas) return;
    e->bgColor = oldColour;
    e->checkerBG = oldChecker;
    if (accepted && (picked != oldColour || oldChecker)) {
        if (canvas->canvas()->GetUndo()->PushBackground(e, "Change Background Color")) {
            e->bgColor = picked;
            e->checkerBG = false;
            e->SetModified();
            canvas->updateTitle();
        } else {
            WarnMemory(this);
        }
    }
    canvas->onUpdateDirty();
    canvas->relayout();
    refreshPanels(RefreshFlag::NAVI_R);
    updateViewMenu();
}
