// Where a dialog opens: centred on the main window the first time, then where it was last hidden,
// for the life of the process.
#pragma once

#include <QPoint>

class QWidget;

class KeptPosition {
public:
    // From the dialog's showEvent: back to the kept place, or centred on its owner's window.
    void Restore(QWidget& dialog) const;
    // From the dialog's hideEvent.
    void Keep(const QWidget& dialog);
    void Forget() { kept = false; }

private:
    bool kept = false;
    QPoint position;
};
