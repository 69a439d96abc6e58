/*
 * Builds the selection-border dialog from choices held in the process-wide dialog memory and hands
 * out what its widgets show. The widgets write nothing back: a caller that wants the next opening
 * to start from the present choices passes them to storeSettings. The window's place sits in the
 * same memory record, so resetting the choices resets it too.
 */
#include "ui/dialogs/dialog_border.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include "image/qt/window_util.h"
#include "text/messages/select_border_text.h"
#include "text/messages/tool_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/ok_cancel.h"

namespace {

constexpr int kTextTitle = 0;
constexpr int kTextFirstPosition = 1;
constexpr int kPositionCount = 3;
constexpr int kTextRoundCorners = 150;

}  // namespace

DialogBorder::DialogBorder(QWidget* parent)
    : DialogKeptPosition(parent, SelectionDialogMemory().border.place) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(text(kTextTitle));
    auto* box = new QVBoxLayout(this);

    positions = new QComboBox(this);
    // The text ids follow the position index: index 0 takes text 1 and index 2 takes text 3, so
    // the texts must stay consecutive and in this order.
    for (int i = 0; i < kPositionCount; ++i) positions->addItem(text(kTextFirstPosition + i));
    positions->setCurrentIndex(SelectionDialogMemory().border.position);
    box->addWidget(positions);

    auto* row = new QHBoxLayout;
    width = new QSpinBox(this);
    // The range comes before the value because a spin box clamps to its range, and Qt's default
    // top of 99 would cut a stored width of 128.
    width->setRange(kBorderWidthMin, kBorderWidthMax);
    width->setValue(SelectionDialogMemory().border.width);
    row->addWidget(width);
    row->addWidget(new QLabel(QStringLiteral("pixel"), this));
    box->addLayout(row);

    round = new QCheckBox(uiTextTool(kTextRoundCorners), this);
    round->setChecked(SelectionDialogMemory().border.round);
    box->addWidget(round);

    box->addWidget(okCancelButtons(this));
}

int DialogBorder::position() const {
    return positions->currentIndex();
}

int DialogBorder::borderWidth() const {
    return width->value();
}

bool DialogBorder::roundCorners() const {
    return round->isChecked();
}

void DialogBorder::storeSettings(int position, int width, bool round) {
    // Each value is checked by itself: position 5 with width 10 keeps the old position but still
    // stores the width and the round flag.
    if (position >= 0 && position < kPositionCount)
        SelectionDialogMemory().border.position = position;
    if (width >= kBorderWidthMin && width <= kBorderWidthMax)
        SelectionDialogMemory().border.width = width;
    SelectionDialogMemory().border.round = round;
}

int DialogBorder::storedPosition() {
    return SelectionDialogMemory().border.position;
}

int DialogBorder::storedWidth() {
    return SelectionDialogMemory().border.width;
}

bool DialogBorder::storedRound() {
    return SelectionDialogMemory().border.round;
}

void DialogBorder::resetStored() {
    SelectionDialogMemory().border = {};
}

QString DialogBorder::text(int id) {
    return uiTextSelectBorder(id);
}
