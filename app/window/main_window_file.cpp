// The File and Edit commands that act on documents: New, Open and the recent entries, Save, Save
// As, Save as date, Close, Undo and Redo; opening a file into a new document window by its
// suffix; and the File and Edit menus' entry states.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "app/window/main_window.h"
#include "base/system/wait_cursor.h"
#include "canvas/clipboard/clipboard.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "formats/mdp/mdp_file.h"
#include "image/plain/image.h"
#include "image/qt/qt_image.h"
#include "text/language/ui_language.h"
#include "text/messages/tool_text.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/central/widget_central.h"
#include "ui/dialogs/file_dialogs.h"
#include "ui/dialogs/new_document.h"

namespace {

bool IsStillSuffix(const QString& suffix) {
    static const char* const kStill[] = {"jpg", "jpeg", "jpe", "png", "bmp", "gif"};
    for (const char* s : kStill) {
        if (suffix == QLatin1String(s)) return true;
    }
    return false;
}

// Why an existing path cannot be read as a file (a folder, no permission), in the system's
// words; empty when it opens for reading.
QString UnreadableReason(const QString& path) {
    // Opening a folder succeeds here; Qt refuses it in words of its own.
    if (QFileInfo(path).isDir()) return QString::fromLocal8Bit(std::strerror(EISDIR));
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) return QString();
    return file.errorString();
}

// Dots per metre to dots per inch, halves away from zero.
int DpiFromDotsPerMeter(int dotsPerMeter) {
    return int(std::round(dotsPerMeter / 39.37007874015748));
}

}  // namespace

// --- Opening -----------------------------------------------------------------------------------

QString MainWindow::openFileDialogMain(const QString& folder) {
    const QString filter = uiTextTool(kToolTextImages) +
                           " (*.mdp *.png *.jpg *.jpeg *.jpe *.bmp *.gif *.psd)" +
                           ";;Brelvane (*.mdp)" + ";;PNG (*.png)" + ";;JPEG (*.jpg *.jpeg *.jpe)" +
                           ";;Bitmap (*.bmp)" + ";;GIF (*.gif)" + ";;PSD (*.psd)";
    return getOpenFileNameWrap(this, uiTextTool(kToolTextOpenImage), folder, filter);
}

QString MainWindow::askOpenFile() {
    return openFileDialogMain(openFolder());
}

void MainWindow::openRecentFolder(const QString& folder) {
    const QString path = openFileDialogMain(folder);
    if (!path.isEmpty()) openFileInNewCanvas(path, true, false);
}

WidgetCanvas* MainWindow::openStillImage(const QString& path) {
    neet::CWaitCursorScope wait;
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull()) return nullptr;
    if (image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    neet::CImage32 pixels;
    if (image.isNull() || !neet::QImageToImage32(image, pixels)) return nullptr;
    auto* canvas = new WidgetCanvas(this);
    neet::CMangaEngine* e = canvas->engine();
    if (!canvas->isValid() || !e || !e->InitializeFromImage32(pixels)) {
        delete canvas;
        return nullptr;
    }
    canvas->canvas()->RebuildView();
    canvas->updateMaterialButtons();
    addCanvasWindow(canvas, path);
    e->SetDpi(DpiFromDotsPerMeter(image.dotsPerMeterX()));
    return canvas;
}

WidgetCanvas* MainWindow::openMdpFile(const QString& path) {
    if (!neet::IsValidMDP(path.toStdWString())) {
        QMessageBox box(QMessageBox::Critical, QString(), uiTextTool(kToolTextInvalidMdp),
                        QMessageBox::Ok);
        box.setInformativeText(uiTextTool(kToolTextInvalidMdpInfo).replace("%1", path));
        box.exec();
        return nullptr;
    }
    auto* canvas = new WidgetCanvas(this);
    // A file that does not read whole gets no window: saving that window would replace the file
    // with what little was read.
    const WidgetCanvas::OpenResult result =
        canvas->isValid() ? canvas->openMdp(path) : WidgetCanvas::OpenResult::kFailed;
    if (result != WidgetCanvas::OpenResult::kOpened) {
        delete canvas;
        if (result == WidgetCanvas::OpenResult::kFailed) warnFailedToOpen(path);
        return nullptr;
    }
    addCanvasWindow(canvas, path);
    return canvas;
}

void MainWindow::warnFailedToOpen(const QString& path) {
    QMessageBox::warning(this, QString(), uiTextTool(kToolTextFailedToOpen) + "\n\n" + path);
}

WidgetCanvas* MainWindow::openFileInNewCanvas(const QString& path, bool remember, bool asUntitled) {
    const QString p = QDir::toNativeSeparators(path);
    const QFileInfo info(p);
    if (p.isEmpty() || !info.exists()) {
        QMessageBox::warning(this, QString(), uiTextTool(kToolTextFileMissing) + "\n\n" + p);
        return nullptr;
    }
    const QString unreadable = UnreadableReason(p);
    if (!unreadable.isEmpty()) {
        QMessageBox::warning(
            this, QString(),
            uiTextTool(kToolTextCannotRead) + "\n\n" + p + "\n\n(" + unreadable + ")");
        return nullptr;
    }
    if (WidgetCanvas* open = findCanvasWindow(p)) {
        UILanguage::instance()->setTextArgument(info.fileName());
        const int answer =
            QMessageBox::question(this, QString(), uiTextTool(kToolTextAlreadyOpen) + "\n\n" + p,
                                  QMessageBox::Ok | QMessageBox::Cancel);
        if (answer != QMessageBox::Ok) {
            if (QMdiArea* area = documentArea()) {
                for (QMdiSubWindow* sub : area->subWindowList()) {
                    if (sub->widget() == open) area->setActiveSubWindow(sub);
                }
            }
            return nullptr;
        }
    }
    if (remember) setOpenFolder(info.absolutePath());

    const QString suffix = info.suffix().toLower();
    WidgetCanvas* created = nullptr;
    if (IsStillSuffix(suffix)) {
        created = openStillImage(p);
    } else if (suffix == "mdp") {
        // Every failure of an MDP file reports itself.
        created = openMdpFile(p);
        if (!created) return nullptr;
    }
    // Animated PNG and PSD wait for their readers: they fail like any other suffix.

    if (created && asUntitled) {
        if (neet::CMangaEngine* e = created->engine()) e->SetTitle(L"Untitled");
        created->updateTitle();
    }
    if (!created) {
        warnFailedToOpen(p);
        return nullptr;
    }
    if (remember) AppState::instance()->addRecentFile(p);
    return created;
}

// --- File commands -----------------------------------------------------------------------------

void MainWindow::onFileNew() {
    if (isMenuForbidden()) return;
    endFloating(true);
    if (!neet::CMangaManager::Instance().HasFreeSlot()) return;
    WidgetCanvas* canvas = ::onFileNew(this, configSettings.get(), newHistoryFile);
    if (canvas) addCanvasWindow(canvas, "Untitled");
}

void MainWindow::onFileOpen() {
    endFloating(true);
    const QString path = askOpenFile();
    if (!path.isEmpty()) openFileInNewCanvas(path, true, false);
}

void MainWindow::onFileMRU(int index) {
    endFloating(true);
    AppState* state = AppState::instance();
    const QStringList files = state->recentFiles();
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
    if (QMessageBox::question(this, QString(), text, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    state->removeRecentFile(path);
    updateFileMenu();
}

void MainWindow::onFileMRUFolder(int index) {
    endFloating(true);
    const QStringList folders = AppState::instance()->recentFolders();
    if (index < 0 || index >= folders.size()) return;
    openRecentFolder(folders[index]);
}

void MainWindow::onFileSave() {
    endFloating(true);
    if (WidgetCanvas* canvas = currentCanvas()) canvas->save();
}

void MainWindow::onFileSaveAs() {
    endFloating(true);
    if (WidgetCanvas* canvas = currentCanvas()) canvas->saveAs();
}

void MainWindow::onFileSaveAsDate() {
    endFloating(true);
    if (WidgetCanvas* canvas = currentCanvas()) canvas->saveAsDate();
}

void MainWindow::onFileClose() {
    endFloating(true);
    QMdiArea* area = documentArea();
    if (QMdiSubWindow* sub = area ? area->currentSubWindow() : nullptr) sub->close();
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
    canvas->editRedo();
}

// --- Menu states -------------------------------------------------------------------------------

void MainWindow::updateFileMenu() {
    WidgetCanvas* canvas = currentCanvas();
    const bool freeSlot = neet::CMangaManager::Instance().HasFreeSlot();
    const neet::CMangaEngine* e = canvas ? canvas->engine() : nullptr;
    const bool layers = e && e->GetLayers()->GetCount() > 1;
    ui->action_FileNew->setEnabled(freeSlot);
    ui->action_FileNewClip->setEnabled(freeSlot && neet::CMangaClipboard::HasImage());
    for (QAction* action :
         {ui->action_FileOpenAsLayer, ui->action_FileSave, ui->action_FileSaveAs,
          ui->action_FileSaveAsDate, ui->action_FileExport, ui->action_FileExportCMYK,
          ui->action_FileExportICO, ui->action_FileExportBase64, ui->action_FilePrint,
          ui->action_FileClose})
        action->setEnabled(canvas != nullptr);
    ui->action_FileAutoBackup->setEnabled(true);
    ui->action_FileRasterize->setEnabled(canvas && freeSlot);
    for (QAction* action : {ui->action_FileSerial, ui->action_FileExportAGIF,
                            ui->action_FileExportAPNG, ui->action_FileExportMP4})
        action->setEnabled(layers);
    ui->action_FileStylusAPI->setVisible(true);
    AppState* state = AppState::instance();
    state->updateRecentActions();
    ui->menu_FileRecent->setEnabled(!state->recentFiles().isEmpty());
    ui->menu_FileRecentFolder->setEnabled(!state->recentFolders().isEmpty());
}

void MainWindow::onFileMenu() {
    updateFileMenu();
}

void MainWindow::onEditMenu() {
    updateEditMenu();
}
