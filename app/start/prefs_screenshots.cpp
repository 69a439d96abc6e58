/*
 * Opens the settings dialogs one after another inside a single timer callback, saving and
 * cancelling each. This works in sequence because a modal call returns only when its dialog is
 * dismissed, which the timer started just before it does. next follows the last dialog, whether or
 * not a document could be opened.
 */
#include "app/start/prefs_screenshots.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPrinter>
#include <QTimer>

#include "app/form/main_window_form.h"
#include "app/window/main_window.h"
#include "app/window/settings_commands.h"

namespace {

// Grabs the modal dialog half a second after it opens and cancels it; run blocks until then.
void GrabModal(MainWindow& window, const QString& path, const std::function<void()>& run) {
    // Has to be started before run, which does not return while the dialog is open. It takes
    // whichever modal dialog is active when it fires, and saves nothing if there is none.
    QTimer::singleShot(500, &window, [path] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        dialog->grab().save(path);
        dialog->reject();
    });
    run();
}

}  // namespace

void scheduleSettingsDialogScreenshots(MainWindow& window, const QString& folder,
                                       const std::function<void()>& next) {
    QTimer::singleShot(500, &window, [&window, folder, next] {
        GrabModal(window, folder + "/preferences.png",
                  [&window] { window.form()->action_FileEnv->trigger(); });
        // The document dialogs need a document: a new one of its own when none is open.
        const bool opened = !window.currentCanvas();
        // Remembered so that only a document created here is closed at the end; one that was
        // already open stays.
        if (opened) {
            QTimer::singleShot(500, &window, [] {
                if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    dialog->accept();
            });
            window.form()->action_FileNew->trigger();
        }
        // Asked again because the new document may not have come about; the document dialogs are
        // then skipped.
        if (window.currentCanvas()) {
            GrabModal(window, folder + "/color_management.png",
                      [&window] { window.form()->action_ViewCMSSettings->trigger(); });
            GrabModal(window, folder + "/image_size.png",
                      [&window] { window.form()->action_EditResolution->trigger(); });
            GrabModal(window, folder + "/print.png", [&window] {
                // PDF output needs no installed printer, so the dialog can be pictured on a
                // machine without one.
                QPrinter printer(QPrinter::HighResolution);
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(QDir::tempPath() + "/screenshot-print.pdf");
                runPrint(window, window.currentCanvas(), &printer);
            });
            if (opened) window.form()->action_FileClose->trigger();
        }
        next();
    });
}
