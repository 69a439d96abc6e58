// The Filter menu: each entry remembers itself as the last filter, passes the command guards and
// runs its launcher (a dialog with live preview) or, for the entries without a dialog, applies
// its filter directly as a stoppable long operation; "Last Selected Filter" repeats the
// remembered entry; and the menu's entry states.
#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <utility>

#include "app/form/main_window_form.h"
#include "app/window/main_window.h"
#include "app/window/refresh_flags.h"
#include "base/system/clock.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/controller.h"
#include "canvas/input/canvas.h"
#include "canvas/input/canvas_thread.h"
#include "filters/core/filter_canvas.h"
#include "filters/core/lut_filters.h"
#include "filters/kernels/filter_kernels.h"
#include "filters/kernels/monochrome.h"
#include "text/messages/filter_text.h"
#include "text/messages/tool_text.h"
#include "ui/canvas/filter_launcher.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/central/widget_processing.h"

namespace {

using neet::TFilterId;

constexpr unsigned kAfterDirectFilter =
    RefreshFlag::LAYER_R | RefreshFlag::CHILD_R | RefreshFlag::NAVI_R | RefreshFlag::NAVI;
constexpr unsigned kAfterGenerator =
    RefreshFlag::NAVI_R | RefreshFlag::CHILD_R | RefreshFlag::LAYER_R;
constexpr unsigned kAfterDialog = RefreshFlag::LAYER | RefreshFlag::NAVI_R;

// The Filter menu's action of each filter id, by the action's name.
struct TFilterAction {
    int id;
    const char* action;
};
constexpr TFilterAction kFilterActions[] = {
    {neet::kFilterLevel, "action_FilterLevel"},
    {neet::kFilterBright, "action_FilterBright"},
    {neet::kFilterHue, "action_FilterHue"},
    {neet::kFilterToneCurve, "action_FilterToneCurve"},
    {neet::kFilterPoster, "action_FilterPoster"},
    {neet::kFilterGradMap, "action_FilterGradMap"},
    {neet::kFilterNegaPosi, "action_FilterNegaPosi"},
    {neet::kFilterMonoY, "action_FilterMonoY"},
    {neet::kFilterMonoRGB, "action_FilterMonoRGB"},
    {neet::kFilterChannelOp, "action_FilterChannelOp"},
    {neet::kFilterChromaticAberration, "action_FilterChromaticAberration"},
    {neet::kFilterUnsharpMask, "action_FilterUnsharpMask"},
    {neet::kFilterGauss, "action_FilterGauss"},
    {neet::kFilterMotionBlur, "action_FilterMotionBlur"},
    {neet::kFilterLensBlur, "action_FilterLensBlur"},
    {neet::kFilterMosaic, "action_FilterMosaic"},
    {neet::kFilterExtract, "action_FilterExtract"},
    {neet::kFilterCloud, "action_FilterCloud"},
    {neet::kFilterSand, "action_FilterSand"},
    {neet::kFilterWagara, "action_FilterWagara"},
    {neet::kFilterNoise, "action_FilterNoise"},
    {neet::kFilterLineConcent, "action_FilterLineConcent"},
    {neet::kFilterLineRyusen, "action_FilterLineRyusen"},
    {neet::kFilterLineUrchin, "action_FilterLineUrchin"},
    {neet::kFilterColorBalance, "action_FilterColorBalance"},
    {neet::kFilterSwirl, "action_FilterSwirl"},
    {neet::kFilterWave, "action_FilterWave"},
};

neet::KeshelCanvas* Keshel(WidgetCanvas* canvas) {
    return canvas ? canvas->canvas() : nullptr;
}

}  // namespace

// --- Services ------------------------------------------------------------------------------------

void MainWindow::setFilterLauncher(int id, TFilterLauncher launcher) {
    if (id < 1 || id > neet::kFilterEntryCount) return;
    if (launcher)
        filterLaunchers[id] = std::move(launcher);
    else
        filterLaunchers.erase(id);
}

void MainWindow::setGeneratorFilter(TGeneratorFilter generator) {
    generatorFilter = std::move(generator);
}

bool MainWindow::hasFilterCommand(int id) const {
    switch (id) {
        case neet::kFilterNegaPosi:
        case neet::kFilterMonoY:
        case neet::kFilterMonoRGB:
        case neet::kFilterCloud:
        case neet::kFilterSand:
            return true;
        default:
            return filterLaunchers.count(id) != 0;
    }
}

bool MainWindow::isFilterEnabled(int id) const {
    if (id == 0) return false;
    const neet::KeshelCanvas* keshel = Keshel(currentCanvas());
    const neet::CMangaCanvasController* controller = keshel ? keshel->GetController() : nullptr;
    return neet::IsFilterEnabled(controller ? &controller->Frame() : nullptr, id);
}

// The T, F, E and A guards in that order; null to stop.
WidgetCanvas* MainWindow::filterGuards() {
    if (WidgetCanvas* canvas = currentCanvas()) canvas->endTransform();
    if (isMenuForbidden()) return nullptr;
    endFloating(true);
    WidgetCanvas* canvas = currentCanvas();
    if (!canvas || !canvas->controller() || !canvas->canvas()) return nullptr;
    // Queued input first: a filter over half a stroke would record it in its step.
    if (canvas->canvasThread() && canvas->canvasThread()->HasPending()) return nullptr;
    return canvas;
}

void MainWindow::runFilterCommand(int id) {
    if (id <= neet::kFilterIdCount) lastFilter = id;
    WidgetCanvas* canvas = filterGuards();
    if (!canvas || !isFilterEnabled(id)) return;
    switch (id) {
        case neet::kFilterNegaPosi:
            runNegaPosiFilter(*canvas);
            return;
        case neet::kFilterMonoY:
        case neet::kFilterMonoRGB: {
            const int mode = id == neet::kFilterMonoY ? neet::kMonoLuma : neet::kMonoAverage;
            beginProcessing(true);
            const neet::TFilterResult result = neet::FilterMono(
                canvas->canvas()->GetController()->Frame(), mode, &processingProgress);
            endProcessing();
            refreshPanels(kAfterDirectFilter);
            canvas->onUpdateDirty();
            reportFilterResult(result);
            return;
        }
        case neet::kFilterCloud:
        case neet::kFilterSand:
            runGeneratorFilter(id == neet::kFilterCloud ? 0 : 1);
            return;
        default:
            break;
    }
    auto it = filterLaunchers.find(id);
    if (it == filterLaunchers.end()) return;
    const TFilterLauncher launcher = it->second;  // the launcher may replace the table's entry
    launcher(*canvas);
    // The dialog may have closed its canvas meanwhile.
    if (currentCanvas() == canvas) neet::AfterFilter(*canvas->canvas());
    refreshPanels(kAfterDialog);
}

void MainWindow::runNegaPosiFilter(WidgetCanvas& canvas) {
    beginProcessing(true);
    const neet::TFilterResult result =
        neet::FilterNegaPosi(canvas.canvas()->GetController()->Frame(), &processingProgress);
    endProcessing();
    refreshPanels(kAfterDirectFilter);
    canvas.onUpdateDirty();
    reportFilterResult(result);
}

void MainWindow::runGeneratorFilter(int kind) {
    WidgetCanvas* canvas = currentCanvas();
    if (!canvas || !canvas->canvas()) return;
    neet::KeshelCanvas& keshel = *canvas->canvas();
    // A new pattern every time: the clock seeds it.
    const uint64_t seed = uint64_t(neet::GetTimeTicks());
    beginProcessing(true);
    neet::TFilterResult result;
    if (generatorFilter)
        result = generatorFilter(keshel, kind, &processingProgress);
    else if (kind == 0)
        result = neet::ApplyCloudFilter(keshel.GetController()->Frame(),
                                        keshel.GetController()->GetToolSettings(), seed,
                                        &processingProgress);
    else
        result = neet::ApplySandFilter(keshel.GetController()->Frame(),
                                       keshel.GetController()->GetToolSettings(), seed,
                                       &processingProgress);
    endProcessing();
    refreshPanels(kAfterGenerator);
    canvas->onUpdateDirty();
    reportFilterResult(result);
}

void MainWindow::reportFilterResult(neet::TFilterResult result) {
    // A stop and a refusal of the user's own making need no word; a change without its step is
    // never made, and saying so is all that is left.
    if (result == neet::TFilterResult::kNoStep || result == neet::TFilterResult::kFailed)
        QMessageBox::warning(this, QString(), uiTextTool(kToolTextProcessFailed));
}

// --- Command rows --------------------------------------------------------------------------------

void MainWindow::addFilterCommands() {
    // An entry runs only when it has its command (its dialog, for most) and its test passes.
    auto enabled = [this](int id) {
        return currentCanvas() && hasFilterCommand(id) && isFilterEnabled(id);
    };
    commandRows.add({QStringLiteral("action_FilterLast"),
                     [this] {
                         if (lastFilter != 0) runFilterCommand(lastFilter);
                     },
                     [this, enabled] { return enabled(lastFilter); }});
    // Colour balance, swirl and wave run like the others but are never the last filter.
    for (const TFilterAction& entry : kFilterActions)
        commandRows.add({QLatin1String(entry.action),
                         [this, id = entry.id] { runFilterCommand(id); },
                         [enabled, id = entry.id] { return enabled(id); }});
    // Median and radial blur have no filter at all; their hidden entries stay disabled.
    for (const char* name : {"action_FilterRadialBlur", "action_FilterMedian"})
        commandRows.add({QLatin1String(name), [] {}, {}});
}

void MainWindow::onFilterColorBalance() {
    runFilterCommand(neet::kFilterColorBalance);
}

// --- Menu state
// ------------------------------------------------------------------------------------

void MainWindow::updateFilterMenu() {
    MainWindowForm& f = *ui;
    for (QAction* a : f.menu_Filter->actions()) a->setEnabled(false);
    for (QAction* a : {f.action_FilterRadialBlur, f.action_FilterMedian}) a->setVisible(false);
    f.action_FilterLast->setText(lastFilterMenuText(lastFilter));
    commandRows.applyEnableRules(f.menu_Filter);
}

void MainWindow::onFilterMenu() {
    updateFilterMenu();
}
