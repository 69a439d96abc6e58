/*
 * Photographs filter dialogs from within their own modal loop, on a document that earlier steps
 * have left open. The appended steps go through one shared helper, which takes an optional
 * callback to adjust the dialog before the pictures.
 */
#include "app/start/filter_e_screenshots.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QTimer>

#include "app/form/main_window_form.h"
#include "app/start/screenshot_steps.h"
#include "app/window/main_window.h"
#include "ui/dialogs/filter/dialog_filter_wagara.h"

void shootFilterDialog(MainWindow* w, QAction* entry, const QString& folder, const QString& name,
                       std::function<void(QDialog*)> work, int settleMs) {
    // Armed before the trigger below, which blocks while the dialog is open. If the entry is
    // disabled, the tick finds no modal dialog and does nothing.
    QTimer::singleShot(700, w, [w, folder, name, work, settleMs] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        if (work) work(dialog);
        // A second timer, not a wait, so the dialog's event loop keeps running and can paint the
        // preview.
        QTimer::singleShot(settleMs, w, [w, dialog, folder, name] {
            saveDialogOver(*w, *dialog, folder + "/filter_" + name + ".png");
            dialog->grab().save(folder + "/dialog_filter_" + name + ".png");
            dialog->reject();
        });
    });
    w->updateFilterMenu();
    if (entry->isEnabled()) entry->trigger();
}

void addFilterScreenshotStepsE(std::vector<std::function<void()>>& steps, MainWindow* w,
                               const QString& folder) {
    steps.push_back([w, folder] {
        shootFilterDialog(w, w->form()->action_FilterWagara, folder, "wagara", [](QDialog* d) {
            // Hemp leaves, which show the pattern and its cell better than the first one.
            if (auto* wagara = qobject_cast<DialogFilterWagara*>(d)) wagara->chooseType(13);
        });
    });
    steps.push_back([w, folder] {
        shootFilterDialog(w, w->form()->action_FilterGradMap, folder, "gradmap", nullptr);
    });
}
