/*
 * Shows a layer's id and its parent's id as two editable decimal texts and gives back whatever was
 * typed, unparsed. setIds fills the fields, idText and parentText read them, and refusedText
 * supplies the message for ids the caller turns down.
 */
#include "ui/dialogs/dialog_layer_id.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "image/qt/window_util.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/ok_cancel.h"

// A debugging aid: its words are not translated.

DialogLayerID::DialogLayerID(QWidget* parent)
    : DialogKeptPosition(parent, LayerDialogMemory().idPosition) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(QStringLiteral("Edit Layer ID"));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto* box = new QVBoxLayout(this);
    box->addWidget(new QLabel(QStringLiteral("ID"), this));
    idEdit = new QLineEdit(this);
    box->addWidget(idEdit);
    box->addWidget(new QLabel(QStringLiteral("Parent ID"), this));
    parentEdit = new QLineEdit(this);
    box->addWidget(parentEdit);
    box->addWidget(okCancelButtons(this));
}

void DialogLayerID::setIds(int32_t id, int32_t parentId) {
    idEdit->setText(QString::number(id));
    parentEdit->setText(QString::number(parentId));
}

// The field has no validator, so the text can be empty, out of range or no number at all; the
// caller must parse it with a check.
QString DialogLayerID::idText() const {
    return idEdit->text();
}

QString DialogLayerID::parentText() const {
    return parentEdit->text();
}

QString DialogLayerID::refusedText() {
    return QStringLiteral(
        "The ids were not changed: the id belongs to another layer, or the parent is not a "
        "folder, is the layer itself or lies inside it.");
}
