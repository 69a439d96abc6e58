/*
 * Builds the template tab and fills its list with the picture file names found in one folder. The
 * folder is fixed at construction, and the combo box keeps bare names only, which chosenPath joins
 * with the folder again when asked. The button hands the folder to the installed opener or,
 * without one, to the desktop.
 */
#include "ui/dialogs/widget_new_file.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "base/system/ui_scale.h"
#include "base/system/wait_cursor.h"
#include "text/messages/new_image_text.h"

namespace {

constexpr int kTextImages = 71;
constexpr int kTextOpenFolder = 72;
constexpr int kTextNote = 73;

// The row layout of the tab: an empty or labelled first column (1) and the control (4).
QHBoxLayout* Row(QWidget* first, QWidget* second) {
    auto* row = new QHBoxLayout();
    row->addWidget(first, 1);
    row->addWidget(second, 4);
    return row;
}

}  // namespace

WidgetNewFile::WidgetNewFile(const QString& folder, QWidget* parent)
    : QWidget(parent), templateFolder(folder) {
    auto* box = new QVBoxLayout(this);
    files = new QComboBox(this);
    box->addLayout(Row(new QLabel(uiTextNewImage(kTextImages), this), files));
    box->addSpacing(neet::ScaleUI(8));
    auto* note = new QLabel(uiTextNewImage(kTextNote), this);
    note->setWordWrap(true);
    box->addLayout(Row(new QWidget(this), note));
    openButton = new QPushButton(uiTextNewImage(kTextOpenFolder), this);
    box->addLayout(Row(new QWidget(this), openButton));
    box->addStretch();
    connect(openButton, &QPushButton::clicked, this, &WidgetNewFile::onButtonFolder);
    // Comes after the combo box is created, since fillList writes into it.
    fillList();
}

// An empty function brings the desktop's file browser back.
void WidgetNewFile::setFolderOpener(std::function<void(const QString&)> opener) {
    openFolder = std::move(opener);
}

void WidgetNewFile::fillList() {
    // Cleared first, so that a repeated call doesn't list files twice.
    files->clear();
    // QDir takes an empty path as the current directory, so without this check the list would show
    // unrelated files.
    if (templateFolder.isEmpty()) return;
    const QStringList filters{"*.mdp", "*.png", "*.jpg", "*.jpeg",
                              "*.jpe", "*.gif", "*.psd", "*.bmp"};
    const QDir dir(templateFolder);
    // Name filters ignore case unless QDir::CaseSensitive is given, so "A.PNG" is listed as well.
    for (const QString& name : dir.entryList(filters, QDir::Files, QDir::Name | QDir::IgnoreCase))
        files->addItem(name);
}

QString WidgetNewFile::chosenPath() const {
    // The index is -1 while the list is empty; joining then would return the folder itself as if
    // it were a file.
    if (files->currentIndex() < 0 || templateFolder.isEmpty()) return QString();
    return QDir(templateFolder).filePath(files->currentText());
}

int WidgetNewFile::chosenIndex() const {
    return files->currentIndex();
}

void WidgetNewFile::onButtonFolder(bool) {
    // Lasts until the function returns, so it spans the call that opens the folder.
    neet::CWaitCursorScope wait;
    if (openFolder)
        openFolder(templateFolder);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(templateFolder));
}
