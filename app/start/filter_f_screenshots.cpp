/*
 * Adds the swirl and wave dialogs to the document's steps, moving one slider in each so that the
 * distortion shows. Opening, saving and cancelling are left to the shared helper, called with a
 * settling time of 1200 ms instead of its default 400.
 */
#include "app/start/filter_f_screenshots.h"

#include <QAction>
#include <QSlider>

#include "app/form/main_window_form.h"
#include "app/start/filter_e_screenshots.h"
#include "app/window/main_window.h"
#include "ui/dialogs/filter/dialog_filter_distort.h"

void addFilterScreenshotStepsF(std::vector<std::function<void()>>& steps, MainWindow* w,
                               const QString& folder) {
    steps.push_back([w, folder] {
        // Past the slider's rest and the render.
        shootFilterDialog(
            w, w->form()->action_FilterSwirl, folder, "swirl",
            [](QDialog* d) {
                // If the cast fails, the picture is still taken, with the dialog's settings as
                // they opened.
                if (auto* swirl = qobject_cast<DialogFilterSwirl*>(d))
                    swirl->slider()->setValue(240);
            },
            1200);
    });
    steps.push_back([w, folder] {
        shootFilterDialog(
            w, w->form()->action_FilterWave, folder, "wave",
            [](QDialog* d) {
                if (auto* wave = qobject_cast<DialogFilterWave*>(d))
                    wave->amplitudeSlider()->setValue(24);
            },
            1200);
    });
}
