#include "app/start/settings_screenshots.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include "app/form/main_window_form.h"
#include "app/window/main_window.h"
#include "ui/dialogs/dialog_settings_import.h"

void scheduleSettingsImportScreenshots(MainWindow& window, const QString& folder,
                                       const std::function<void()>& next) {
    const QString backups = window.settingsBackupPath();
    if (settingsBackupNames(backups).isEmpty()) {
        for (const char* name : {"20261201_0930", "20261213_2107"}) QDir().mkpath(backups + name);
    }
    QTimer::singleShot(500, &window, [&window, folder] {
        auto* dialog = qobject_cast<DialogSettingsImport*>(QApplication::activeModalWidget());
        if (!dialog) return;
        dialog->grab().save(folder + "/settings_import.png");
        dialog->backupList()->showPopup();
        QTimer::singleShot(500, &window, [folder, dialog] {
            QScreen* screen = dialog->screen();
            const QPixmap shot = screen ? screen->grabWindow(0) : QPixmap();
            (shot.isNull() ? dialog->grab() : shot).save(folder + "/settings_import_list.png");
            dialog->backupList()->hidePopup();
            dialog->reject();
        });
    });
    // Runs until the timers above cancel the dialog; Cancel imports nothing.
    window.form()->action_HelpImportSettings->trigger();
    next();
}
