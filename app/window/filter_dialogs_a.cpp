/*
 * Registers launchers for six filters with the main window and clears what their dialog classes
 * remember. One template supplies all the launchers, so the entries differ only in filter id and
 * dialog type. The two functions list the same six dialogs and have to be kept in step when one is
 * added or removed.
 */
#include "app/window/filter_dialogs_a.h"

#include "app/window/main_window.h"
#include "filters/core/filter_canvas.h"
#include "ui/canvas/filter_launcher.h"
#include "ui/dialogs/filter/dialog_filter_small.h"

namespace {

// The dialog sits over the canvas's window, which it is centred on the first time.
template <class Dialog>
TFilterLauncher Launcher() {
    // The parent is looked up when the dialog is built, so it is the window of the canvas then in
    // use.
    return makeFilterLauncher<Dialog>(
        [](WidgetCanvas& canvas) { return new Dialog(canvas.window()); });
}

}  // namespace

void InstallFilterDialogsA(MainWindow& window) {
    window.setFilterLauncher(neet::kFilterBright, Launcher<DialogFilterBright>());
    window.setFilterLauncher(neet::kFilterGauss, Launcher<DialogFilterGauss>());
    window.setFilterLauncher(neet::kFilterUnsharpMask, Launcher<DialogFilterUnsharpMask>());
    window.setFilterLauncher(neet::kFilterNoise, Launcher<DialogFilterNoise>());
    window.setFilterLauncher(neet::kFilterMosaic, Launcher<DialogFilterMosaic>());
    window.setFilterLauncher(neet::kFilterPoster, Launcher<DialogFilterPoster>());
}

void ForgetFilterDialogsA() {
    DialogFilterBright::forgetSession();
    DialogFilterGauss::forgetSession();
    DialogFilterUnsharpMask::forgetSession();
    DialogFilterNoise::forgetSession();
    DialogFilterMosaic::forgetSession();
    DialogFilterPoster::forgetSession();
}
