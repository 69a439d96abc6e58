// The editor's commands that bring a script in or store it: samples, the two imports, Save As
// and dropped files.
#include <QCursor>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include "base/io/atomic_file.h"
#include "brush/model/brush_info.h"
#include "text/messages/general_text.h"
#include "ui/dialogs/file_dialogs.h"
#include "ui/panels/brush/script/bs_samples.h"
#include "ui/panels/brush/script/code_editor.h"
#include "ui/panels/brush/script/dialog_bs.h"
#include "ui/panels/brush/script/widget_bs.h"

namespace {

// Only the last suffix counts, in either case: "Pen.BS" and "a.b.bs" pass, a file named just "bs"
// does not.
bool isScriptFile(const QString& path) {
    return QFileInfo(path).suffix().toLower() == "bs";
}

}  // namespace

// Blocks until the box is closed. Every answer but Ok is a refusal, and the callers then return
// before they have changed anything.
bool DialogBS::askImport(const QString& name) {
    QMessageBox box(QMessageBox::Question, QString(), text(20) + "\n\n" + name,
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setDefaultButton(static_cast<QPushButton*>(nullptr));
    return box.exec() == QMessageBox::Ok;
}

void DialogBS::setEditorText(const QString& script) {
    editor->setPlainText(script);
}

// The menu only borrows the actions, so they outlive this local menu and can be shown again by the
// next call.
void DialogBS::onSample() {
    QMenu menu(this);
    for (QAction* action : samples) menu.addAction(action);
    menu.exec(QCursor::pos());
}

// Replaces the text only after a yes, except for the default sample, which loads without a
// question. The working file is saved before the run, because the run goes through that file and
// not through the editor.
void DialogBS::loadSample(int n) {
    const QString script = brushScriptSample(n);
    if (script.isEmpty()) return;
    if (n != kDefaultBrushScript && !askImport(uiTextGeneral(brushScriptSampleTextId(n)))) return;
    setEditorText(script);
    saveWorkFile();
    if (!workFileFailed) runScript(true);
    updateButtons();
}

// Fills the editor only; writing the working file and running it are left to the caller. On false
// the editor keeps its text.
bool DialogBS::loadScriptText(const QString& path) {
    QByteArray bytes;
    QString error;
    if (!readBrushScriptFile(path, bytes, &error)) {
        // A missing or empty file changes nothing, as before; a refused one says why.
        if (QFile::exists(path) && QFileInfo(path).size() > 0) setStatus(error, true);
        return false;
    }
    // The text ends at the first zero byte: the five bytes "ab\0cd" load as "ab". indexOf gives -1
    // when there is none, and the bytes then stay whole.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    setEditorText(QString::fromUtf8(bytes));
    return true;
}

void DialogBS::importScript(const QString& source, const QString& workFile) {
    // A file too large to be a script is refused before the working file is touched.
    if (QFileInfo(source).size() > kMaxBrushScriptFileBytes) {
        // The read is bound to be refused at this size, so this call serves to put the reason on
        // the status line.
        loadScriptText(source);
        return;
    }
    loadScriptText(source);
    // QFile::copy does not overwrite, so the old working file has to go first, and the copy must
    // be in place before the run.
    removeWorkFile();
    QFile::copy(source, workFile);
    runScript(true);
    // A copy takes over the permissions of its source, so one made from a read-only file needs
    // write access added. The OR keeps the bits it already has.
    QFile::setPermissions(workFile, QFile::permissions(workFile) | QFile::ReadOwner |
                                        QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    updateButtons();
}

// Does nothing unless the list's current brush is a script. That brush is only read: its file is
// copied to the working file, and the editor works on the copy.
void DialogBS::onImport() {
    const neet::CBrushInfo* current = owner->currentBrush();
    if (!current || current->kind != neet::kBrushScript) return;
    const QString file = QString::fromStdWString(current->options.scriptFile);
    if (!askImport(file)) return;
    // A brush may carry a full path; a bare name lives in the brush-script folder.
    const QString source =
        file.contains('/') || file.contains('\\') ? file : owner->scriptFolder() + file;
    importScript(source, workFilePath());
}

void DialogBS::onImport2() {
    const QString path = getOpenFileNameWrap(this, text(6), owner->editorFolder(), text(23));
    if (path.isEmpty()) return;
    importScript(path, workFilePath());
    owner->setEditorFolder(QFileInfo(path).absolutePath());
}

// Stores the bytes of the working file, not the text of the editor, so what is saved is what was
// last written there.
void DialogBS::onSaveAs() {
    const QString path =
        DialogFileChooser::get().saveFile(this, text(24), owner->editorFolder(), text(23), nullptr);
    if (path.isEmpty()) return;
    QByteArray bytes;
    if (readBrushScriptFile(workFilePath(), bytes, nullptr)) {
        // Written beside and renamed over, so that a failure keeps the file the user chose to
        // replace.
        if (!neet::WriteFileAtomically(path.toStdWString(), bytes.constData(),
                                       size_t(bytes.size())))
            setStatus(brushScriptFileFault(EBrushScriptFileFault::kWrite, path), true);
    }
    owner->setEditorFolder(QFileInfo(path).absolutePath());
}

// Scripts are taken in turn, each replacing the one before, so of several dropped files the last
// accepted one stays. A URL that is not a local file gives an empty path, which fails the suffix
// test.
void DialogBS::dropEvent(QDropEvent* event) {
    if (!event->mimeData()) return;
    for (const QUrl& url : event->mimeData()->urls()) {
        const QString path = url.toLocalFile();
        if (!isScriptFile(path)) continue;
        if (QFileInfo(path).size() > kMaxBrushScriptFileBytes) {
            loadScriptText(path);
            continue;
        }
        removeWorkFile();
        QFile::copy(path, workFilePath());
        loadScriptText(path);
        runScript(true);
        saveAs->setEnabled(true);
    }
}

// Takes every drag; the choice by suffix is made in dropEvent.
void DialogBS::dragEnterEvent(QDragEnterEvent* event) {
    event->accept();
}
