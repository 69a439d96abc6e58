// The main window's side of auto-save: the driver's settings and folders, and the File menu's
// entry that shows the backups.
#include <QSettings>

#include "app/autosave/auto_save_state.h"
#include "app/start/shell_open.h"
#include "app/window/main_window.h"
#include "base/system/wait_cursor.h"

void MainWindow::initAutoSave() {
    autoSaveDriver = std::make_unique<AutoSaveState>(this);
    autoSaveDriver->setFolders(dataFolder);
    // The switches come from Config.ini, already read into the preferences by openSettings.
    autoSaveDriver->enabled = preferences.autoSave;
    autoSaveDriver->keepHistory = preferences.autoSaveHistory;
}

void MainWindow::onFileAutoBackup() {
    endFloating(true);
    neet::CWaitCursorScope wait;
    openFolderInShell(autoSaveDriver->backupFolder);
    openFolderInShell(autoSaveDriver->historyFolder);
}
