// The two dialogs of the rulers a document keeps by name: the name of a ruler being saved, and
// the list from which saved rulers are deleted.
#pragma once

#include <QDialog>
#include <QSize>
#include <QString>
#include <vector>

#include "ui/dialogs/kept_position.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace neet {
struct CMangaSnap;
}

// The kind's label, ": " and the name ("Circle: Untitled"); an unknown kind reads as parallel.
QString snapEntryText(const neet::CMangaSnap& snap);

class DialogSnap : public DialogKeptPosition {
    Q_OBJECT

public:
    // The name field starts empty; the caller fills and focuses it.
    explicit DialogSnap(QWidget* parent = nullptr);

    QLineEdit* nameField() const { return name; }
    QSize sizeHint() const override;

    static void resetRemembered();

private:
    QLineEdit* name = nullptr;
};

class DialogSnapEdit : public DialogKeptPosition {
    Q_OBJECT

public:
    explicit DialogSnapEdit(QWidget* parent = nullptr);

    // The list the Delete button removes from, at once; the combo shows one item per entry, in
    // list order. The list must outlive the dialog's run.
    void setSnapList(std::vector<neet::CMangaSnap>* snaps);
    QComboBox* snapList() const { return combo; }
    QPushButton* deleteButton() const { return remove; }
    QSize sizeHint() const override;

    static void resetRemembered();

public slots:
    // Removes the entry of the combo's current item from the list and the combo; nothing with an
    // empty list.
    void onRemove(bool b);

private:
    QComboBox* combo = nullptr;
    QPushButton* remove = nullptr;
    std::vector<neet::CMangaSnap>* list = nullptr;
};
