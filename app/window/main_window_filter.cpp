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

// The Filter menu's action of each filter id.
struct TFilterAction {
    int id;
    QAction* MainWindowForm::*action;
};
constexpr TFilterAction kFilterActions[] = {
    {neet::kFilterLevel, &MainWindowForm::action_FilterLevel},
    {neet::kFilterBright, &MainWindowForm::action_FilterBright},
    {neet::kFilterHue, &MainWindowForm::action_FilterHue},
    {neet::kFilterToneCurve, &MainWindowForm::action_FilterToneCurve},
    {neet::kFilterPoster, &MainWindowForm::action_FilterPoster},
    {neet::kFilterGradMap, &MainWindowForm::action_FilterGradMap},
    {neet::kFilterNegaPosi, &MainWindowForm::action_FilterNegaPosi},
    {neet::kFilterMonoY, &MainWindowForm::action_FilterMonoY},
    {neet::kFilterMonoRGB, &MainWindowForm::action_FilterMonoRGB},
    {neet::kFilterChannelOp, &MainWindowForm::action_FilterChannelOp},
    {neet::kFilterChromaticAberration, &MainWindowForm::action_FilterChromaticAberration},
    {neet::kFilterUnsharpMask, &MainWindowForm::action_FilterUnsharpMask},
    {neet::kFilterGauss, &MainWindowForm::action_FilterGauss},
    {neet::kFilterMotionBlur, &MainWindowForm::action_FilterMotionBlur},
    {neet::kFilterLensBlur, &MainWindowForm::action_FilterLensBlur},
    {neet::kFilterMosaic, &MainWindowForm::action_FilterMosaic},
    {neet::kFilterExtract, &MainWindowForm::action_FilterExtract},
    {neet::kFilterCloud, &MainWindowForm::action_FilterCloud},
    {neet::kFilterSand, &MainWindowForm::action_FilterSand},
    {neet::kFilterWagara, &MainWindowForm::action_FilterWagara},
    {neet::kFilterNoise, &MainWindowForm::action_FilterNoise},
    {neet::kFilterLineConcent, &MainWindowForm::action_FilterLineConcent},
    {neet::kFilterLineRyusen, &MainWindowForm::action_FilterLineRyusen},
    {neet::kFilterLineUrchin, &MainWindowForm::action_FilterLineUrchin},
    {neet::kFilterColorBalance, &MainWindowForm::action_FilterColorBalance},
    {neet::kFilterSwirl, &MainWindowForm::action_FilterSwirl},
    {neet::kFilterWave, &MainWindowForm::action_FilterWave},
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
    return neet::IsFilterEnabled(keshel ? keshel->GetController() : nullptr, id);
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
            const neet::TFilterResult result =
                neet::FilterMono(*canvas->canvas()->GetController(), mode, &processingProgress);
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
        neet::FilterNegaPosi(*canvas.canvas()->GetController(), &processingProgress);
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
        result = neet::ApplyCloudFilter(*keshel.GetController(),
                                        keshel.GetController()->GetToolSettings(), seed,
                                        &processingProgress);
    else
        result = neet::ApplySandFilter(*keshel.GetController(),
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

// --- Slots ---------------------------------------------------------------------------------------

void MainWindow::onFilterLast() {
    if (lastFilter != 0) runFilterCommand(lastFilter);
}
void MainWindow::onFilterLevel() {
    runFilterCommand(neet::kFilterLevel);
}
void MainWindow::onFilterBright() {
    runFilterCommand(neet::kFilterBright);
}
void MainWindow::onFilterHue() {
    runFilterCommand(neet::kFilterHue);
}
void MainWindow::onFilterToneCurve() {
    runFilterCommand(neet::kFilterToneCurve);
}
void MainWindow::onFilterPoster() {
    runFilterCommand(neet::kFilterPoster);
}
void MainWindow::onFilterGradMap() {
    runFilterCommand(neet::kFilterGradMap);
}
void MainWindow::onFilterNegaPosi() {
    runFilterCommand(neet::kFilterNegaPosi);
}
void MainWindow::onFilterMonoY() {
    runFilterCommand(neet::kFilterMonoY);
}
void MainWindow::onFilterMonoRGB() {
    runFilterCommand(neet::kFilterMonoRGB);
}
void MainWindow::onFilterChannelOp() {
    runFilterCommand(neet::kFilterChannelOp);
}
void MainWindow::onFilterChromaticAberration() {
    runFilterCommand(neet::kFilterChromaticAberration);
}
void MainWindow::onFilterUnsharpMask() {
    runFilterCommand(neet::kFilterUnsharpMask);
}
void MainWindow::onFilterGauss() {
    runFilterCommand(neet::kFilterGauss);
}
void MainWindow::onFilterMotionBlur() {
    runFilterCommand(neet::kFilterMotionBlur);
}
void MainWindow::onFilterLensBlur() {
    runFilterCommand(neet::kFilterLensBlur);
}
void MainWindow::onFilterMosaic() {
    runFilterCommand(neet::kFilterMosaic);
}
void MainWindow::onFilterExtract() {
    runFilterCommand(neet::kFilterExtract);
}
void MainWindow::onFilterCloud() {
    runFilterCommand(neet::kFilterCloud);
}
void MainWindow::onFilterSand() {
    runFilterCommand(neet::kFilterSand);
}
void MainWindow::onFilterWagara() {
    runFilterCommand(neet::kFilterWagara);
}
void MainWindow::onFilterNoise() {
    runFilterCommand(neet::kFilterNoise);
}
void MainWindow::onFilterLineConcent() {
    runFilterCommand(neet::kFilterLineConcent);
}
void MainWindow::onFilterLineRyusen() {
    runFilterCommand(neet::kFilterLineRyusen);
}
void MainWindow::onFilterLineUrchin() {
    runFilterCommand(neet::kFilterLineUrchin);
}
// Colour balance runs like the others but is never the last filter.
void MainWindow::onFilterColorBalance() {
    runFilterCommand(neet::kFilterColorBalance);
}
// Swirl and wave run like colour balance, never the last filter.
void MainWindow::onFilterSwirl() {
    runFilterCommand(neet::kFilterSwirl);
}
void MainWindow::onFilterWave() {
    runFilterCommand(neet::kFilterWave);
}
// Median and radial blur have no filter at all.
void MainWindow::onFilterRadialBlur() {}
void MainWindow::onFilterMedian() {}

// --- Menu state
// ------------------------------------------------------------------------------------

void MainWindow::updateFilterMenu() {
    MainWindowForm& f = *ui;
    for (QAction* a : f.menu_Filter->actions()) a->setEnabled(false);
    for (QAction* a : {f.action_FilterRadialBlur, f.action_FilterMedian}) a->setVisible(false);
    f.action_FilterLast->setText(lastFilterMenuText(lastFilter));
    if (!currentCanvas()) return;
    // An entry runs only when it has its command (its dialog, for most) and its test passes.
    auto enabled = [this](int id) { return hasFilterCommand(id) && isFilterEnabled(id); };
    f.action_FilterLast->setEnabled(enabled(lastFilter));
    for (const TFilterAction& entry : kFilterActions)
        (f.*entry.action)->setEnabled(enabled(entry.id));
}

void MainWindow::onFilterMenu() {
    updateFilterMenu();
}
