// Help's settings backup: the export into a dated folder of "_backup_settings", the import of a
// chosen backup with everything it holds put in force at once, and the folder copy both run.
#include <QDateTime>
#include <QMessageBox>

#include "app/start/settings_copy.h"
#include "app/start/settings_names.h"
#include "app/start/shell_open.h"
#include "app/window/main_window.h"
#include "base/system/wait_cursor.h"
#include "text/messages/tool_text.h"
#include "ui/dialogs/dialog_settings_import.h"
#include "ui/dialogs/gradient/dialog_grad_edit.h"

namespace {

constexpr int kToolTextBackedUp = 313;
constexpr int kToolTextBackUpQuestion = 314;
constexpr int kToolTextDiscardQuestion = 315;

}  // namespace

QString MainWindow::settingsBackupPath() const {
    return backupSettingsFolder;
}

void MainWindow::setSettingsClock(std::function<QDateTime()> clock) {
    settingsClock = std::move(clock);
}

void MainWindow::exportSettings() {
    // Asked before anything is written: a No leaves even the settings files as they were.
    if (QMessageBox::question(this, QString(), uiTextToolWrap(kToolTextBackUpQuestion),
                              QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    saveAll();
    const QDateTime now = settingsClock ? settingsClock() : QDateTime::currentDateTime();
    const QString folder = settingsBackupPath() + settingsBackupName(now) + "/";
    copySettingsFolder(folder, dataFolder, false);
    if (QMessageBox::question(this, QString(), uiTextToolWrap(kToolTextBackedUp) + "\n\n" + folder,
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        openFolderInShell(folder);
}

void MainWindow::importSettings() {
    QString chosen;
    {
        DialogSettingsImport dialog(settingsBackupPath(), this);
        if (dialog.exec() != QDialog::Accepted) return;
        chosen = dialog.selectedFolder();
    }
    if (chosen.isEmpty()) return;
    if (QMessageBox::question(this, QString(), uiTextToolWrap(kToolTextDiscardQuestion),
                              QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    copySettingsFolder(dataFolder, settingsBackupPath() + chosen + "/", true);
}

void MainWindow::copySettingsFolder(const QString& target, const QString& source, bool importing) {
    neet::CWaitCursorScope wait;
    const QString lastBrushItem = SettingsNames::brushPath();
    const QString gradients = SettingsNames::grad();
    const QString lastPalette = paletteFileName(neet::kPaletteGroupCount - 1);
    const QString shortcuts = SettingsNames::shortcut();
    copySettingsItems(target, source, !importing, [&](const QString& item) {
        if (!importing) return;
        // Each part is put in force once all of its files are in place, whether copied or kept.
        if (item == lastBrushItem) {
            reloadBrushLists();
        } else if (item == gradients) {
            openGradients();
            // An open editor drops the rows it drew from the replaced list.
            DialogGradEdit::refreshIfVisible();
        } else if (item == lastPalette) {
            openSettingsColorPalette();
        } else if (item == shortcuts) {
            reloadShortcuts();
        }
    });
}

void MainWindow::reloadBrushLists() {
    // The lists end by making their current entry current again, so no stroke keeps a brush of
    // the replaced lists.
    openBrushLists();
    openSettingsBrushSize();
}
