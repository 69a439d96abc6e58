/*
 * Registers launchers for three blur and aberration filters with the main window and clears what
 * their dialog classes remember. The template needs only the dialog type, as its factory takes no
 * parent from the canvas. Both functions name the same three dialogs, so a change to one list
 * belongs in the other too.
 */
#include "app/window/filter_dialogs_d.h"

#include "app/window/main_window.h"
#include "filters/core/filter_canvas.h"
#include "ui/canvas/filter_launcher.h"
#include "ui/dialogs/filter/dialog_filter_chromatic.h"
#include "ui/dialogs/filter/dialog_filter_lens_blur.h"
#include "ui/dialogs/filter/dialog_filter_motion_blur.h"

namespace {

// The dialogs open without a parent widget, as modal windows of their own.
template <class Dialog>
TFilterLauncher FilterDialogLauncherD() {
    return makeFilterLauncher<Dialog>([](WidgetCanvas&) { return new Dialog(nullptr); });
}

}  // namespace

void InstallFilterDialogsD(MainWindow& window) {
    window.setFilterLauncher(neet::kFilterChromaticAberration,
                             FilterDialogLauncherD<DialogFilterChromaticAbe>());
    window.setFilterLauncher(neet::kFilterLensBlur, FilterDialogLauncherD<DialogFilterLensBlur>());
    window.setFilterLauncher(neet::kFilterMotionBlur,
                             FilterDialogLauncherD<DialogFilterMotionBlur>());
}

void ForgetFilterDialogsD() {
    DialogFilterChromaticAbe::forgetSession();
    DialogFilterLensBlur::forgetSession();
    DialogFilterMotionBlur::forgetSession();
}
