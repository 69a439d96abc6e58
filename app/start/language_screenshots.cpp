/*
 * Takes Preferences, colour management and the open File menu in one chain of timers, then closes
 * the window. The language code read from the environment only goes into the file names here. A
 * modal dialog holds up the code that opened it, so the timer that grabs or accepts it is started
 * first and fires inside the dialog's own event loop.
 */
#include "app/start/language_screenshots.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include "app/form/main_window_form.h"
#include "app/window/main_window.h"

const char* const kLanguageScreenshotVariable = "BRELVANE_SCREENSHOT_LANGUAGE";

namespace {

// Grabs the modal dialog half a second after it opens, on its first tab, and cancels it; run
// blocks until then.
void GrabFirstTab(MainWindow& window, const QString& path, const std::function<void()>& run) {
    QTimer::singleShot(500, &window, [path] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        if (auto* tabs = dialog->findChild<QTabWidget*>()) tabs->setCurrentIndex(0);
        dialog->grab().save(path);
        dialog->reject();
    });
    run();
}

}  // namespace

bool scheduleLanguageScreenshots(MainWindow& window, const QString& folder) {
    const QString code = qEnvironmentVariable(kLanguageScreenshotVariable);
    if (code.isEmpty()) return false;
    QDir().mkpath(folder);
    const QString prefix = folder + "/lang_" + code + "_";
    if (QScreen* screen = window.screen()) window.setGeometry(screen->availableGeometry());
    QTimer::singleShot(1000, &window, [&window, prefix] {
        GrabFirstTab(window, prefix + "preferences_ui.png",
                     [&window] { window.form()->action_FileEnv->trigger(); });
        // Accepts the new-document dialog with the values it opens with; started before the
        // trigger below, which does not return while that dialog is open.
        QTimer::singleShot(500, &window, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->accept();
        });
        window.form()->action_FileNew->trigger();
        if (window.currentCanvas())
            GrabFirstTab(window, prefix + "color_management.png",
                         [&window] { window.form()->action_ViewCMSSettings->trigger(); });
        QMenu* menu = window.form()->menu_File;
        window.menuBar()->setActiveAction(menu->menuAction());
        QTimer::singleShot(500, &window, [&window, prefix, menu] {
            // Activating the title may not have opened the menu: if it is still hidden after half
            // a second, it is popped up at the bottom left of its title instead.
            if (!menu->isVisible()) {
                const QRect title = window.menuBar()->actionGeometry(menu->menuAction());
                menu->popup(window.menuBar()->mapToGlobal(title.bottomLeft()));
            }
            QTimer::singleShot(500, &window, [&window, prefix, menu] {
                if (QScreen* screen = window.screen()) {
                    // An open menu is a top-level window of its own, which a grab of the main
                    // window would leave out, so the whole screen is taken.
                    screen->grabWindow(0).save(prefix + "menu_file.png");
                }
                menu->hide();
                window.menuBar()->setActiveAction(nullptr);
                if (window.currentCanvas()) window.form()->action_FileClose->trigger();
                window.close();
            });
        });
    });
    // Only the first timer has been started by now; the pictures follow once the event loop runs.
    return true;
}
