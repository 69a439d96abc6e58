/*
 * Builds two small dialogs, one with a line edit for a ruler's name and one with a combo and a
 * Delete button that removes rulers from a vector the caller lends. The second works only after
 * setSnapList, which fills the combo in vector order; from then on the combo index serves as the
 * vector index, and onRemove keeps the two in step. Each dialog keeps its screen position in its
 * own slot of the shared dialog memory, which resetRemembered clears.
 */
#include "ui/dialogs/dialog_snap.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/system/ui_scale.h"
#include "engine/document/drawing_aids.h"
#include "image/qt/window_util.h"
#include "text/messages/general_text.h"
#include "text/messages/tool_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/ok_cancel.h"

namespace {

constexpr int kTextEditTitle = 4200;
constexpr int kTextDelete = 4201;
constexpr int kTextNameTitle = 4220;
// The tools-and-messages labels of the ruler kinds 0 to 4.
constexpr int kKindTexts[] = {75, 76, 77, 78, 79};
constexpr int kDialogWidth = 300;

}  // namespace

QString snapEntryText(const neet::CMangaSnap& snap) {
    const int kinds = int(sizeof(kKindTexts) / sizeof(kKindTexts[0]));
    // A type outside 0 to 4 falls back to 0, so type 7 takes label 75 and the table is not read
    // past its end.
    const int kind = snap.type >= 0 && snap.type < kinds ? snap.type : 0;
    return uiTextTool(kKindTexts[kind]) + QStringLiteral(": ") + QString::fromStdWString(snap.name);
}

DialogSnap::DialogSnap(QWidget* parent)
    : DialogKeptPosition(parent, OtherDialogMemory().snapNamePosition) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(uiTextGeneral(kTextNameTitle));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto* box = new QVBoxLayout(this);
    name = new QLineEdit(this);
    box->addWidget(name);
    box->addWidget(okCancelButtons(this));
}

QSize DialogSnap::sizeHint() const {
    // The height of 1 is only a floor: the layout raises the dialog to the minimum its rows need.
    return QSize(neet::ScaleUI(kDialogWidth), neet::ScaleUI(1));
}

void DialogSnap::resetRemembered() {
    OtherDialogMemory().snapNamePosition.Forget();
}

DialogSnapEdit::DialogSnapEdit(QWidget* parent)
    : DialogKeptPosition(parent, OtherDialogMemory().snapEditPosition) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(uiTextGeneral(kTextEditTitle));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto* box = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    combo = new QComboBox(this);
    remove = new QPushButton(uiTextGeneral(kTextDelete), this);
    row->addWidget(combo, 3);
    row->addWidget(remove, 1);
    box->addLayout(row);
    box->addWidget(okCancelButtons(this));
    connect(remove, &QPushButton::clicked, this, &DialogSnapEdit::onRemove);
}

// Keeps the pointer, not a copy. A null list leaves the combo empty and makes onRemove do nothing.
void DialogSnapEdit::setSnapList(std::vector<neet::CMangaSnap>* snaps) {
    list = snaps;
    combo->clear();
    if (!list) return;
    for (const neet::CMangaSnap& snap : *list) combo->addItem(QIcon(), snapEntryText(snap));
}

void DialogSnapEdit::onRemove(bool) {
    if (!list || list->empty()) return;
    const int index = combo->currentIndex();
    // The combo reports -1 when it has no current item.
    if (index < 0 || index >= int(list->size())) return;
    // Both sides drop the same index: removing 1 from A, B, C leaves A, C in each. The caller's
    // vector changes here, and no copy is kept for Cancel.
    list->erase(list->begin() + index);
    combo->removeItem(index);
}

QSize DialogSnapEdit::sizeHint() const {
    return QSize(neet::ScaleUI(kDialogWidth), neet::ScaleUI(1));
}

void DialogSnapEdit::resetRemembered() {
    OtherDialogMemory().snapEditPosition.Forget();
}
