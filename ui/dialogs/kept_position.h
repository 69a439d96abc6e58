// Where a dialog opens: centred on the main window the first time, then where it was last hidden,
// for the life of the process; and the dialog that does no more than that when shown and hidden.
#pragma once

#include <QDialog>
#include <QPoint>

class QHideEvent;
class QShowEvent;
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

// A dialog that goes back to its kept place once shown and keeps it when hidden.
class DialogKeptPosition : public QDialog {
    Q_OBJECT

protected:
    DialogKeptPosition(QWidget* parent, KeptPosition& kept) : QDialog(parent), position(kept) {}

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    KeptPosition& position;
};
