// The File menu's recent entries and the menu roles of the two About entries.
#include <QAction>
#include <QKeySequence>

#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "app/window/main_window.h"

// Position n ties a menu action, its slot and its entry in AppState together: files[3] is
// action_File3, is stored as recentFileActions[3] and triggers onFileMRU3(). The four tables must
// keep the same order.
void MainWindow::connectRecentActions() {
    AppState* state = AppState::instance();
    QAction* const files[] = {ui->action_File0, ui->action_File1, ui->action_File2,
                              ui->action_File3, ui->action_File4, ui->action_File5,
                              ui->action_File6, ui->action_File7};
    QAction* const folders[] = {ui->action_FileFolder0, ui->action_FileFolder1,
                                ui->action_FileFolder2, ui->action_FileFolder3,
                                ui->action_FileFolder4, ui->action_FileFolder5,
                                ui->action_FileFolder6, ui->action_FileFolder7};
    // SLOT() makes strings that Qt looks up at run time, so a renamed slot still compiles but its
    // connection fails with a warning.
    static const char* const kFileSlots[] = {
        SLOT(onFileMRU0()), SLOT(onFileMRU1()), SLOT(onFileMRU2()), SLOT(onFileMRU3()),
        SLOT(onFileMRU4()), SLOT(onFileMRU5()), SLOT(onFileMRU6()), SLOT(onFileMRU7())};
    static const char* const kFolderSlots[] = {SLOT(onFileMRUFolder0()), SLOT(onFileMRUFolder1()),
                                               SLOT(onFileMRUFolder2()), SLOT(onFileMRUFolder3()),
                                               SLOT(onFileMRUFolder4()), SLOT(onFileMRUFolder5()),
                                               SLOT(onFileMRUFolder6()), SLOT(onFileMRUFolder7())};
    // The bound comes from AppState while each table holds eight entries, so kRecentMax must not
    // grow past eight without longer tables.
    for (int n = 0; n < AppState::kRecentMax; ++n) {
        // A null action is stored as well, which keeps the positions aligned; just the connection
        // is skipped.
        state->recentFileActions[n] = files[n];
        if (files[n]) connect(files[n], SIGNAL(triggered()), this, kFileSlots[n]);
    }
    for (int n = 0; n < AppState::kRecentMax; ++n) {
        state->recentFolderActions[n] = folders[n];
        if (folders[n]) connect(folders[n], SIGNAL(triggered()), this, kFolderSlots[n]);
    }
}

// On macOS Qt moves entries with these roles into the application menu, whatever menu they were
// created in.
void MainWindow::setupMenuRoles() {
    if (ui->action_HelpQt) ui->action_HelpQt->setMenuRole(QAction::AboutQtRole);
    if (ui->action_HelpAbout) ui->action_HelpAbout->setMenuRole(QAction::AboutRole);
    if (ui->action_WindowShowHide)
        ui->action_WindowShowHide->setShortcut(QKeySequence(Qt::Key_Tab));
    applyShortcuts();
}

// The connected triggered() signal carries no number, so each entry has a slot of its own that
// passes its position to the shared handler.
void MainWindow::onFileMRU0() {
    onFileMRU(0);
}
void MainWindow::onFileMRU1() {
    onFileMRU(1);
}
void MainWindow::onFileMRU2() {
    onFileMRU(2);
}
void MainWindow::onFileMRU3() {
    onFileMRU(3);
}
void MainWindow::onFileMRU4() {
    onFileMRU(4);
}
void MainWindow::onFileMRU5() {
    onFileMRU(5);
}
void MainWindow::onFileMRU6() {
    onFileMRU(6);
}
void MainWindow::onFileMRU7() {
    onFileMRU(7);
}
// The folder entries work the same way, with onFileMRUFolder() as their shared handler.
void MainWindow::onFileMRUFolder0() {
    onFileMRUFolder(0);
}
void MainWindow::onFileMRUFolder1() {
    onFileMRUFolder(1);
}
void MainWindow::onFileMRUFolder2() {
    onFileMRUFolder(2);
}
void MainWindow::onFileMRUFolder3() {
    onFileMRUFolder(3);
}
void MainWindow::onFileMRUFolder4() {
    onFileMRUFolder(4);
}
void MainWindow::onFileMRUFolder5() {
    onFileMRUFolder(5);
}
void MainWindow::onFileMRUFolder6() {
    onFileMRUFolder(6);
}
void MainWindow::onFileMRUFolder7() {
    onFileMRUFolder(7);
}
