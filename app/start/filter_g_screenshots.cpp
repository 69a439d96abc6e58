/*
 * Queues one step per filter dialog from a table that pairs a menu action with a picture name, an
 * optional change to the dialog and a settling time, then one more step for layer alignment. No
 * dialog opens while the steps are appended: each closure passes its values to shootFilterDialog
 * when the caller runs it. The setters cast the plain QDialog to the class they expect and do
 * nothing when it is another one. The steps hold the window by bare pointer, so it must outlive
 * them.
 */
#include "app/start/filter_g_screenshots.h"

#include <QAction>
#include <QDialog>
#include <QSlider>
#include <QSpinBox>

#include "app/form/main_window_form.h"
#include "app/start/filter_e_screenshots.h"
#include "app/window/main_window.h"
#include "ui/dialogs/filter/dialog_filter_small.h"

namespace {

// The slider's dialog: the value set, the picture taken once its pause has passed.
template <class Dialog>
std::function<void(QDialog*)> SetSlider(QSlider* (Dialog::*slider)() const, int value) {
    return [slider, value](QDialog* d) {
        if (auto* dialog = qobject_cast<Dialog*>(d)) (dialog->*slider)()->setValue(value);
    };
}

template <class Dialog>
std::function<void(QDialog*)> SetSpin(int value) {
    // Dialog has to be named at the call, as in SetSpin<DialogFilterMosaic>(12), since the
    // argument does not reveal it; SetSlider deduces it from the member pointer.
    return [value](QDialog* d) {
        if (auto* dialog = qobject_cast<Dialog*>(d)) dialog->spin()->setValue(value);
    };
}

}  // namespace

void addFilterScreenshotStepsG(std::vector<std::function<void()>>& steps, MainWindow* w,
                               const QString& folder) {
    MainWindowForm* f = w->form();
    const struct {
        QAction* action;
        const char* name;
        std::function<void(QDialog*)> work;
        int settleMs;
    } shots[] = {
        {f->action_FilterBright, "bright", SetSlider(&DialogFilterBright::brightSlider, 45), 600},
        {f->action_FilterGauss, "gauss", SetSlider(&DialogFilterGauss::slider, 70), 1200},
        {f->action_FilterUnsharpMask, "unsharp",
         SetSlider(&DialogFilterUnsharpMask::amountSlider, 250), 1200},
        {f->action_FilterNoise, "noise", SetSlider(&DialogFilterNoise::slider, 120), 1200},
        {f->action_FilterMosaic, "mosaic", SetSpin<DialogFilterMosaic>(12), 800},
        {f->action_FilterPoster, "poster", SetSpin<DialogFilterPoster>(3), 800},
        // These preview their start values as they open.
        {f->action_FilterLevel, "levels", nullptr, 600},
        {f->action_FilterToneCurve, "tone_curve", nullptr, 600},
        {f->action_FilterLineConcent, "line_concent", nullptr, 800},
        {f->action_FilterLineRyusen, "line_ryusen", nullptr, 800},
        {f->action_FilterLineUrchin, "line_urchin", nullptr, 800},
    };
    // The table is a local and gone by the time the steps run, so each closure takes copies of its
    // row's fields; a captured reference to s would dangle.
    for (const auto& s : shots) {
        QAction* action = s.action;
        const QString name = s.name;
        const auto work = s.work;
        const int settle = s.settleMs;
        steps.push_back([w, action, folder, name, work, settle] {
            shootFilterDialog(w, action, folder, name, work, settle);
        });
    }
    steps.push_back([w, folder] {
        // Layer > Align: its entry follows the layer menu's states, not the Filter menu's.
        w->updateLayerMenu();
        shootFilterDialog(w, w->form()->action_LayerAlign, folder, "align", nullptr, 600);
    });
}
