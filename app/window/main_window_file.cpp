// The File and Edit commands that act on documents: New, Open and the recent entries, Save, Save
// As, Save as date, Close, Undo and Redo; and the File and Edit menus' entry states. Opening a
// file into a new document window lives in main_window_open.cpp.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>

#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "app/start/shell_open.h"
#include "app/window/main_window.h"
#include "app/window/main_window_lapse.h"
#include "canvas/clipboard/clipboard.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "text/messages/tool_text.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/central/widget_central.h"
#include "ui/dialogs/file_dialogs.h"
#include "ui/dialogs/new_document.h"

// --- Opening -----------------------------------------------------------------------------------

QString MainWindow::openFileDialogMain(const QString& folder) {
    // In a Qt filter string ";;" separates the entries and the brackets hold the patterns. The
    // first entry joins every format and is the one preselected, so a new extension has to be
    // added there as well as in its own entry.
    const QString filter = uiTextTool(kToolTextImages) +
                           " (*.mdp *.png *.jpg *.jpeg *.jpe *.bmp *.gif *.psd)" +
                           ";;Brelvane (*.mdp)" + ";;PNG (*.png)" + ";;JPEG (*.jpg *.jpeg *.jpe)" +
                           ";;Bitmap (*.bmp)" + ";;GIF (*.gif)" + ";;PSD (*.psd)";
    return getOpenFileNameWrap(this, uiTextTool(kToolTextOpenImage), folder, filter);
}

// Returns an empty string when the user cancels; the caller has to test for that before opening
// anything.
QString MainWindow::askOpenFile() {
    return openFileDialogMain(openFolder());
}

// Differs from the Open command only in the folder the dialog starts in; a cancelled dialog opens
// nothing.
void MainWindow::openRecentFolder(const QString& folder) {
    const QString path = openFileDialogMain(folder);
    if (!path.isEmpty()) openFileInNewCanvas(path, true, false);
}

// --- File commands -----------------------------------------------------------------------------

void MainWindow::onFileNew() {
    // Tested before the floating work is committed, so a refused command leaves the document as it
    // was.
    if (isMenuForbidden()) return;
    endFloating(true);
    // Without a free document slot the command ends here, before the user fills in a dialog.
    if (!neet::CMangaManager::Instance().HasFreeSlot()) return;
    // A template opens as an untitled document of its own, not added to the recent files.
    TNewTemplates templates{newTemplateFolder,
                            [this](const QString& path) { openFileInNewCanvas(path, false, true); },
                            &openFolderInShell};
    // The leading :: selects the free function; without it the name would resolve to this member,
    // which takes no arguments.
    WidgetCanvas* canvas = ::onFileNew(this, configSettings.get(), newHistoryFile, templates);
    if (canvas) addCanvasWindow(canvas, "Untitled");
}

// The action itself does not commit floating work as the recent entries do: the row's guard flag
// stands for that. The empty braces leave the row without an enable rule.
void MainWindow::addOpenCommands() {
    commandRows.add({QStringLiteral("action_FileOpen"),
                     [this] {
                         const QString path = askOpenFile();
                         if (!path.isEmpty()) openFileInNewCanvas(path, true, false);
                     },
                     {},
                     kGuardCommitsFloating});
}

void MainWindow::onFileMRU(int index) {
    endFloating(true);
    AppState* state = AppState::instance();
    const QStringList files = state->recentFiles();
    // The index comes from a menu entry and may no longer fit the list: with three files 0 to 2
    // pass, while 3 or -1 ends the command silently.
    if (index < 0 || index >= files.size()) return;
    const QString path = files[index];
    if (QFileInfo::exists(path)) {
        openFileInNewCanvas(path, true, false);
        return;
    }
    // A file moved or deleted since: the entry would fail the same way every time.
    const QString text = uiTextTool(kToolTextFileMissing) + "\n\n" +
                         QDir::toNativeSeparators(path) + "\n\n" +
                         uiTextTool(kToolTextRemoveRecent);
    // Any answer but Yes, closing the box included, keeps the entry.
    if (QMessageBox::question(this, QString(), text, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    // Removed by path, not by index: the box ran its own event loop, and positions may have
    // shifted meanwhile.
    state->removeRecentFile(path);
    updateFileMenu();
}

// Unlike a recent file, the folder is not tested for existence; it goes to the dialog as it is.
void MainWindow::onFileMRUFolder(int index) {
    endFloating(true);
    const QStringList folders = AppState::instance()->recentFolders();
    if (index < 0 || index >= folders.size()) return;
    openRecentFolder(folders[index]);
}

// --- Edit commands -----------------------------------------------------------------------------

void MainWindow::onEditUndo() {
    if (isMenuForbidden()) return;
    if (WidgetCanvas* canvas = currentCanvas()) canvas->undo();
}

void MainWindow::onEditRedo() {
    if (isMenuForbidden()) return;
    WidgetCanvas* canvas = currentCanvas();
    if (!canvas) return;
    // A running transform is applied before the redo.
    if (canvas->canvas() && canvas->canvas()->IsTransforming()) canvas->applyTransform();
    // Reached whether or not a transform was running.
    canvas->editRedo();
}

// --- Menu states -------------------------------------------------------------------------------

void MainWindow::updateFileMenu() {
    WidgetCanvas* canvas = currentCanvas();
    // Read once, so the entries that would create a document agree with each other.
    const bool freeSlot = neet::CMangaManager::Instance().HasFreeSlot();
    ui->action_FileNew->setEnabled(freeSlot);
    // Needs both a slot for the new document and an image to fill it.
    ui->action_FileNewClip->setEnabled(freeSlot && neet::CMangaClipboard::HasImage());
    ui->action_FileOpenAsLayer->setEnabled(canvas != nullptr);
    ui->action_FileAutoBackup->setEnabled(true);
    ui->action_FileRasterize->setEnabled(canvas && freeSlot);
    commandRows.applyEnableRules(ui->menu_File);
    ui->action_FileStylusAPI->setVisible(true);
    AppState* state = AppState::instance();
    // Refreshes the entries inside the two submenus; the lines below only grey out a submenu whose
    // list is empty.
    state->updateRecentActions();
    ui->menu_FileRecent->setEnabled(!state->recentFiles().isEmpty());
    ui->menu_FileRecentFolder->setEnabled(!state->recentFolders().isEmpty());
    UpdateLapseActions(*this);
}

void MainWindow::onFileMenu() {
    updateFileMenu();
}

void MainWindow::onEditMenu() {
    updateEditMenu();
}
