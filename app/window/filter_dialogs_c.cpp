/*
 * Registers launchers for four colour filters with the main window and clears what their dialog
 * classes remember. Three of them come from a common template, while line extraction reuses the
 * level dialog in another mode.
 */
#include "app/window/filter_dialogs_c.h"

#include "app/window/main_window.h"
#include "filters/core/filter_canvas.h"
#include "ui/canvas/filter_launcher.h"
#include "ui/dialogs/filter/dialog_filter_colour.h"
#include "ui/dialogs/filter/dialog_filter_level.h"

namespace {

// The dialog sits over the canvas's window, which it is centred on the first time.
template <class Dialog>
TFilterLauncher FilterDialogLauncherC() {
    return makeFilterLauncher<Dialog>(
        [](WidgetCanvas& canvas) { return new Dialog(canvas.window()); });
}

}  // namespace

void InstallFilterDialogsC(MainWindow& window) {
    window.setFilterLauncher(neet::kFilterHue, FilterDialogLauncherC<DialogFilterHue>());
    window.setFilterLauncher(neet::kFilterColorBalance,
                             FilterDialogLauncherC<DialogFilterColorBalance>());
    window.setFilterLauncher(neet::kFilterChannelOp,
                             FilterDialogLauncherC<DialogFilterChannelOp>());
    // Written out by hand because this dialog takes a mode ahead of its parent, which the template
    // has no way to pass.
    window.setFilterLauncher(
        neet::kFilterExtract, makeFilterLauncher<DialogFilterLevel>([](WidgetCanvas& canvas) {
            return new DialogFilterLevel(kLevelModeLineExtract, canvas.window());
        }));
}

void ForgetFilterDialogsC() {
    DialogFilterHue::forgetSession();
    DialogFilterColorBalance::forgetSession();
    DialogFilterChannelOp::forgetSession();
    // The position belongs to the dialog class, so this also covers the plain levels dialog
    // installed by InstallFilterDialogsB.
    DialogFilterLevel::forgetPosition();
}
