/*
 * Registers launchers for the swirl and wave filters with the main window and clears what their
 * dialog classes remember. A shared template builds both launchers, each creating its dialog with
 * the canvas's window as parent.
 */
#include "app/window/filter_dialogs_f.h"

#include "app/window/main_window.h"
#include "filters/core/filter_canvas.h"
#include "ui/canvas/filter_launcher.h"
#include "ui/dialogs/filter/dialog_filter_distort.h"

namespace {

// Over the canvas's window, centred on it the first time.
template <class Dialog>
TFilterLauncher DistortLauncher() {
    return makeFilterLauncher<Dialog>(
        [](WidgetCanvas& canvas) { return new Dialog(canvas.window()); });
}

}  // namespace

void InstallFilterDialogsF(MainWindow& window) {
    window.setFilterLauncher(neet::kFilterSwirl, DistortLauncher<DialogFilterSwirl>());
    window.setFilterLauncher(neet::kFilterWave, DistortLauncher<DialogFilterWave>());
}

void ForgetFilterDialogsF() {
    DialogFilterSwirl::forgetSession();
    DialogFilterWave::forgetSession();
}
