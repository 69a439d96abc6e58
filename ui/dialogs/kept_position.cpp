/*
 * Remembers where a dialog stood when it was hidden and puts it back there when it is next shown;
 * before that, it is centred on its parent's window, if it has one.
 */
#include "ui/dialogs/kept_position.h"

#include <QWidget>

#include "image/qt/window_util.h"

void KeptPosition::Restore(QWidget& dialog) const {
    if (kept) {
        dialog.move(position);
    } else if (QWidget* owner = dialog.parentWidget()) {
        neet::CenterOnMainWindow(dialog, *owner->window());
    }
}

void KeptPosition::Keep(const QWidget& dialog) {
    position = dialog.pos();
    kept = true;
}

void DialogKeptPosition::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    position.Restore(*this);
}

void DialogKeptPosition::hideEvent(QHideEvent* event) {
    position.Keep(*this);
    QDialog::hideEvent(event);
}
