// Where a small modal dialog stood when it was last hidden, kept for the life of the process so
// that its next opening shows it there; the first opening centres it on the main window.
#pragma once

#include <QPoint>

class QDialog;

struct TKeptPosition {
    bool kept = false;
    QPoint position;
};

// At show: the kept position, else centred on the window of the dialog's parent.
void PlaceOnShow(QDialog& dialog, const TKeptPosition& kept);
// At hide: the dialog's position becomes the kept one.
void KeepOnHide(const QDialog& dialog, TKeptPosition& kept);
