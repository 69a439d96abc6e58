/*
 * Asks the user for file paths through one installed chooser object and tidies the names that go
 * into and come out of the save dialog. The wrapper functions forward to whichever chooser is
 * installed; the default one builds a Qt dialog for each call, sets its mode and runs it modally.
 * An empty string or list means cancelled all the way up. Only saving does more: it cuts the
 * suggestion's suffix beforehand and may add one from the chosen filter afterwards.
 */
#include "ui/dialogs/file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>

#include "base/system/thread_checker.h"

namespace {

DialogFileChooser gDefaultChooser;
// Not null at any time: it starts at the default chooser and set() turns null back into it, so
// get() can dereference it unchecked. An installed chooser is not owned and must live until
// another replaces it.
DialogFileChooser* gChooser = &gDefaultChooser;

// The chosen files of a dialog run to its end; empty when cancelled.
QStringList RunFileDialog(QFileDialog& dialog, QString* selectedFilter) {
    // A cancelled dialog returns before the filter is read, so the caller's selectedFilter keeps
    // its old value.
    if (dialog.exec() != QDialog::Accepted) return QStringList();
    if (selectedFilter) *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles();
}

}  // namespace

// Qt's file dialog starts the information thread of its file-system model as it is built. That
// thread runs only Qt's code and hands its findings to the GUI thread in events posted under
// Qt's own locks, unseen by the thread checker, which is told to leave it out before it starts.
std::unique_ptr<QFileDialog> NewQtFileDialog(QWidget* parent, const QString& caption,
                                             const QString& folder, const QString& filter) {
    neet::LeaveQtOwnThreadsUnchecked();
    return std::make_unique<QFileDialog>(parent, caption, folder, filter);
}

QString DialogFileChooser::openFile(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filter) {
    const std::unique_ptr<QFileDialog> dialog = NewQtFileDialog(parent, caption, folder, filter);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // value(0) on the empty list of a cancelled dialog gives an empty string, so no separate
    // branch is needed.
    return RunFileDialog(*dialog, nullptr).value(0);
}

QStringList DialogFileChooser::openFiles(QWidget* parent, const QString& caption,
                                         const QString& folder, const QString& filter) {
    const std::unique_ptr<QFileDialog> dialog = NewQtFileDialog(parent, caption, folder, filter);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    return RunFileDialog(*dialog, nullptr);
}

QString DialogFileChooser::saveFile(QWidget* parent, const QString& caption, const QString& start,
                                    const QString& filter, QString* selectedFilter) {
    const std::unique_ptr<QFileDialog> dialog = NewQtFileDialog(parent, caption, start, filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile accepts a name that does not exist yet, which the two open modes refuse.
    dialog->setFileMode(QFileDialog::AnyFile);
    return RunFileDialog(*dialog, selectedFilter).value(0);
}

void DialogFileChooser::set(DialogFileChooser* chooser) {
    gChooser = chooser ? chooser : &gDefaultChooser;
}

DialogFileChooser& DialogFileChooser::get() {
    return *gChooser;
}

QString CutBeforeLastDot(const QString& path) {
    const int dot = path.lastIndexOf('.');
    return dot < 0 ? path : path.left(dot);
}

// For "Images (*.png *.jpg)" star is 8, so end starts at 10 and stops at the space at 13; the 3
// characters from 10 on are "png". Later patterns of the entry are ignored.
QString FilterSuffix(const QString& filter) {
    const int star = filter.indexOf("*.");
    if (star < 0) return QString();
    int end = star + 2;
    while (end < filter.size() && filter[end] != ' ' && filter[end] != ')' && filter[end] != ';')
        ++end;
    return filter.mid(star + 2, end - star - 2);
}

QString getOpenFileNameWrap(QWidget* parent, const QString& caption, const QString& folder,
                            const QString& filter) {
    return DialogFileChooser::get().openFile(parent, caption, folder, filter);
}

QStringList getOpenFileNamesWrap(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter) {
    return DialogFileChooser::get().openFiles(parent, caption, folder, filter);
}

QString getSaveFileNameNoSuffix(QWidget* parent, const QString& caption, const QString& suggested,
                                const QString& filter, QString* endedOn) {
    QString selectedFilter;
    QString path = DialogFileChooser::get().saveFile(parent, caption, CutBeforeLastDot(suggested),
                                                     filter, &selectedFilter);
    // This must come before the suffix step: an empty path has no suffix either and would come
    // back as ".png", which looks like a choice. endedOn also stays untouched on cancel.
    if (path.isEmpty()) return QString();
    if (endedOn) *endedOn = selectedFilter;
    // QFileInfo looks at the file name alone, so a dot in a folder does not count: "/a.b/page"
    // still gets its suffix.
    if (QFileInfo(path).suffix().isEmpty()) {
        const QString suffix = FilterSuffix(selectedFilter);
        if (!suffix.isEmpty()) path += "." + suffix;
    }
    return path;
}
