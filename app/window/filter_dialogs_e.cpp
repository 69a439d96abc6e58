/*
 * Registers the pattern dialog and the gradient map command, and carries out the map itself. The
 * command runs the gradient editor modally over a host that forwards to the window's own gradient
 * host but turns gradient changes into canvas previews. On OK, the window's current gradient is
 * read back and applied through the filter with progress shown. Nothing is handed over directly
 * between dialog and filter: the window's list and index are the shared state.
 */
#include "app/window/filter_dialogs_e.h"

#include <QMessageBox>
#include <vector>

#include "app/window/grad_editor_host.h"
#include "app/window/main_window.h"
#include "base/system/clock.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/controller.h"
#include "canvas/input/canvas.h"
#include "filters/core/filter_canvas.h"
#include "filters/kernels/monochrome.h"
#include "text/messages/tool_text.h"
#include "ui/canvas/filter_launcher.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/central/widget_processing.h"
#include "ui/dialogs/filter/dialog_filter_wagara.h"
#include "ui/dialogs/gradient/dialog_grad_edit.h"
#include "ui/dialogs/gradient/grad_list_ops.h"

namespace {

// The window's gradient host, with every change of the current gradient previewed as a map on
// the canvas the command started from.
class GradMapHost : public GradEditHost {
public:
    // Holds references only, so it must not outlive the base host or the canvas; RunGradientMap
    // keeps it on the stack for a single dialog run.
    GradMapHost(GradEditHost& base, WidgetCanvas& canvas) : base(base), canvas(canvas) {}

    // Hands out the window's own list and not a copy, so edits made in the dialog take effect at
    // once.
    std::vector<neet::CGradient>& gradients() override { return base.gradients(); }
    int currentGradientIndex() const override { return base.currentGradientIndex(); }
    void setCurrentGradientIndex(int index) override { base.setCurrentGradientIndex(index); }
    void updateGradPreview() override { base.updateGradPreview(); }
    uint32_t foreColor() const override { return base.foreColor(); }
    uint32_t backColor() const override { return base.backColor(); }
    QWidget* window() override { return base.window(); }
    void previewGradientMap(const neet::CGradient& gradient) override {
        if (!canvas.canvas()) return;
        neet::PreviewGradientMap(*canvas.canvas(), gradient);
        canvas.repaintDirty();
    }

private:
    GradEditHost& base;
    WidgetCanvas& canvas;
};

void RunGradientMap(MainWindow& window, WidgetCanvas& canvas) {
    // The modeless editor would edit the same list behind the modal one.
    DialogGradEdit::hideInstance();
    neet::KeshelCanvas* keshel = canvas.canvas();
    if (!keshel) return;
    // Called ahead of the dialog, so it has run before the first preview can touch the canvas.
    neet::BeforeFilter(*keshel);
    GradMapHost host(*gradEditHost(window), canvas);
    DialogGradEdit dialog(&host, nullptr);
    dialog.setMode(DialogGradEdit::kModeGradientMap);
    // List edits stay whichever way the run ends; only OK applies.
    if (dialog.exec() != 1) return;
    applyGradientMap(window);
    window.refreshPanels(kFilterDialogRefresh);
}

}  // namespace

void applyGradientMap(MainWindow& window) {
    WidgetCanvas* canvas = window.currentCanvas();
    if (!canvas || !canvas->canvas()) return;
    std::vector<neet::CGradient>& list = window.gradients();
    // An empty list has no entry that a clamped index could point to, so this test must come
    // before the lookup.
    if (list.empty()) return;
    const neet::CGradient gradient =
        list[size_t(neet::ClampGradientIndex(list, window.currentGradientIndex()))];
    const int64_t start = neet::GetTimeMs();
    // endProcessing follows straight after the filter, ahead of the result check, so a warning
    // never opens while the processing state is still on.
    beginProcessing(true);
    const neet::TFilterResult result = neet::FilterGradientMap(
        canvas->canvas()->GetController()->Frame(),
        canvas->canvas()->GetController()->GetToolSettings(), gradient, &processingProgress);
    endProcessing();
    // Read before the message box can open, so the time a user takes to close it is not counted.
    const int64_t end = neet::GetTimeMs();
    // A stop is the user's own; a map without its step is never made, and saying so is left.
    if (result == neet::TFilterResult::kNoStep || result == neet::TFilterResult::kFailed)
        QMessageBox::warning(&window, QString(), uiTextTool(kToolTextProcessFailed));
    window.benchLog("Gradient Map: " + QString::number(end - start) + " [ms]");
    canvas->onUpdateDirty();
}

void InstallFilterDialogsE(MainWindow& window) {
    window.setFilterLauncher(neet::kFilterWagara,
                             makeFilterLauncher<DialogFilterWagara>([](WidgetCanvas& canvas) {
                                 return new DialogFilterWagara(canvas.window());
                             }));
    MainWindow* w = &window;
    // Registered as a bare function because this command builds its dialog anew on each run, with
    // a host tied to the canvas it was started from.
    window.setFilterLauncher(neet::kFilterGradMap,
                             [w](WidgetCanvas& canvas) { RunGradientMap(*w, canvas); });
}

void ForgetFilterDialogsE() {
    DialogFilterWagara::forgetSession();
    DialogGradEdit::resetStoredPosition();
}
