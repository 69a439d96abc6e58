#include "ui/dialogs/kept_position.h"

#include <QDialog>

#include "image/qt/window_util.h"

void PlaceOnShow(QDialog& dialog, const TKeptPosition& kept) {
    if (kept.kept) {
        dialog.move(kept.position);
    } else if (QWidget* owner = dialog.parentWidget()) {
        neet::CenterOnMainWindow(dialog, *owner->window());
    }
}

void KeepOnHide(const QDialog& dialog, TKeptPosition& kept) {
    kept.position = dialog.pos();
    kept.kept = true;
}
