/*
 * Asks for the name of a brush group in a single text field. The caller sets the name before
 * showing the dialog and reads it back after OK. The text is returned as typed, so an empty name
 * or one with spaces around it is the caller's to handle.
 */
#include "ui/dialogs/dialog_brush_folder.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "base/system/ui_scale.h"
#include "text/messages/brush_list_text.h"
#include "ui/dialogs/dialog_memory.h"

DialogBrushFolder::DialogBrushFolder(QWidget* parent)
    : DialogKeptPosition(parent, BrushDialogMemory().folderPosition) {
    setWindowTitle(text(0));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(text(1)));
    nameEdit = new QLineEdit;
    row->addWidget(nameEdit);
    // The label and the field were made without a parent; adding their row to the dialog's layout
    // makes them the dialog's children, which it deletes.
    layout->addLayout(row);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttonBox);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
}

QString DialogBrushFolder::text(int id) {
    return uiTextBrushGroup(id);
}

void DialogBrushFolder::setName(const QString& name) {
    nameEdit->setText(name);
}

QString DialogBrushFolder::name() const {
    return nameEdit->text();
}

QSize DialogBrushFolder::sizeHint() const {
    // The height is a token value; the layout's minimum size decides the real one.
    return QSize(neet::ScaleUI(200), neet::ScaleUI(1));
}

void DialogBrushFolder::showEvent(QShowEvent* event) {
    DialogKeptPosition::showEvent(event);
    // Typing replaces the whole name.
    nameEdit->setFocus();
    nameEdit->selectAll();
}
