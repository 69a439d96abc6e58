#include "app/start/filter_f_screenshots.h"

#include <QAction>
#include <QApplication>
#include <QSlider>
#include <QTimer>

#include "app/form/main_window_form.h"
#include "app/window/main_window.h"
#include "ui/dialogs/filter/dialog_filter_distort.h"

namespace {

// Runs the entry; from inside its modal dialog the change, then, past the slider's rest and the
// preview, the two pictures and Cancel.
void ShootDistortDialog(MainWindow* w, QAction* entry, const QString& folder, const QString& name,
                        std::function<void(DialogFilterFrame*)> change) {
    QTimer::singleShot(700, w, [w, folder, name, change] {
        auto* dialog = qobject_cast<DialogFilterFrame*>(QApplication::activeModalWidget());
        if (!dialog) return;
        change(dialog);
        QTimer::singleShot(1200, w, [w, dialog, folder, name] {
            w->grab().save(folder + "/filter_" + name + ".png");
            dialog->grab().save(folder + "/dialog_filter_" + name + ".png");
            dialog->reject();
        });
    });
    w->updateFilterMenu();
    if (entry->isEnabled()) entry->trigger();
}

}  // namespace

void addFilterScreenshotStepsF(std::vector<std::function<void()>>& steps, MainWindow* w,
                               const QString& folder) {
    steps.push_back([w, folder] {
        ShootDistortDialog(w, w->form()->action_FilterSwirl, folder, "swirl",
                           [](DialogFilterFrame* d) {
                               if (auto* swirl = qobject_cast<DialogFilterSwirl*>(d))
                                   swirl->slider()->setValue(240);
                           });
    });
    steps.push_back([w, folder] {
        ShootDistortDialog(w, w->form()->action_FilterWave, folder, "wave",
                           [](DialogFilterFrame* d) {
                               if (auto* wave = qobject_cast<DialogFilterWave*>(d))
                                   wave->amplitudeSlider()->setValue(24);
                           });
    });
}
