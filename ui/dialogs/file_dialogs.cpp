#include "ui/dialogs/file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

DialogFileChooser gDefaultChooser;
DialogFileChooser* gChooser = &gDefaultChooser;

}  // namespace

QString DialogFileChooser::openFile(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QStringList DialogFileChooser::openFiles(QWidget* parent, const QString& caption,
                                         const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
}

QString DialogFileChooser::saveFile(QWidget* parent, const QString& caption, const QString& start,
                                    const QString& filter, QString* selectedFilter) {
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    if (selectedFilter) *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().first();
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
    if (path.isEmpty()) return QString();
    if (endedOn) *endedOn = selectedFilter;
    if (QFileInfo(path).suffix().isEmpty()) {
        const QString suffix = FilterSuffix(selectedFilter);
        if (!suffix.isEmpty()) path += "." + suffix;
    }
    return path;
}
