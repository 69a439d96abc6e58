// The OK and Cancel buttons most dialogs close with.
#pragma once

#include <QDialog>
#include <QDialogButtonBox>

// The two buttons, owned by the dialog, accepting and rejecting it (through its own accept and
// reject where it overrides them).
inline QDialogButtonBox* okCancelButtons(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}
