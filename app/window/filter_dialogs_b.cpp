/*
 * Registers launchers for levels, tone curve and three line filters with the main window. A single
 * template builds each of them from the dialog type alone, and its factory ignores the canvas it
 * is given. There is no forget function here; the level dialog's position is cleared by
 * ForgetFilterDialogsC, which shares that class.
 */
#include "app/window/filter_dialogs_b.h"

#include "app/window/main_window.h"
#include "filters/core/filter_canvas.h"
#include "ui/canvas/filter_launcher.h"
#include "ui/dialogs/filter/dialog_filter_level.h"
#include "ui/dialogs/filter/dialog_filter_speed_lines.h"
#include "ui/dialogs/filter/dialog_filter_tone_curve.h"

namespace {

// The dialogs open without a parent widget, as modal windows of their own.
template <class Dialog>
TFilterLauncher FilterDialogLauncherB() {
    // Passing nullptr means no parent widget will delete the dialog.
    return makeFilterLauncher<Dialog>([](WidgetCanvas&) { return new Dialog(nullptr); });
}

}  // namespace

void InstallFilterDialogsB(MainWindow& window) {
    window.setFilterLauncher(neet::kFilterLevel, FilterDialogLauncherB<DialogFilterLevel>());
    window.setFilterLauncher(neet::kFilterToneCurve,
                             FilterDialogLauncherB<DialogFilterToneCurve>());
    window.setFilterLauncher(neet::kFilterLineConcent,
                             FilterDialogLauncherB<DialogFilterLineConcent>());
    window.setFilterLauncher(neet::kFilterLineRyusen,
                             FilterDialogLauncherB<DialogFilterLineRyusen>());
    window.setFilterLauncher(neet::kFilterLineUrchin,
                             FilterDialogLauncherB<DialogFilterLineUrchin>());
}
