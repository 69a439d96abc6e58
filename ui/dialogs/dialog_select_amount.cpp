/*
 * Asks for a pixel amount for expanding or blurring a selection and remembers it between openings.
 * The constructors load the stored values from SelectionDialogMemory, showEvent restores the
 * window position, and hideEvent writes both back. Since hiding is what stores them, OK and Cancel
 * are treated alike.
 */
#include "ui/dialogs/dialog_select_amount.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "image/qt/window_util.h"
#include "text/messages/tool_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/ok_cancel.h"
#include "ui/widgets/clamp_spin_box.h"

namespace {

constexpr int kTextRound = 140;

// The amount row: a spin box of 1..100 and "pixel".
QSpinBox* AddAmountRow(QDialog* dialog, QVBoxLayout* box, int value) {
    auto* line = new QHBoxLayout();
    auto* spin = new ClampSpinBox(dialog);
    // The range must be set before the value: a spin box starts with a maximum of 99, and a
    // remembered 100 would be cut to that.
    spin->setRange(kSelectAmountMin, kSelectAmountMax);
    spin->setValue(value);
    line->addWidget(spin, 1);
    line->addWidget(new QLabel(QStringLiteral("pixel"), dialog));
    box->addLayout(line);
    return spin;
}

// Typing replaces the value.
void FocusAll(QSpinBox* spin) {
    spin->setFocus();
    spin->selectAll();
}

}  // namespace

DialogSelectExpand::DialogSelectExpand(QWidget* parent) : QDialog(parent) {
    neet::RemoveHelpButton(*this);
    auto* box = new QVBoxLayout(this);
    spin = AddAmountRow(this, box, SelectionDialogMemory().expand.amount);
    round = new QCheckBox(uiTextTool(kTextRound), this);
    round->setChecked(SelectionDialogMemory().expand.round);
    box->addWidget(round);
    box->addWidget(okCancelButtons(this));
}

int DialogSelectExpand::amount() const {
    return spin->value();
}

bool DialogSelectExpand::roundCorners() const {
    return round->isChecked();
}

void DialogSelectExpand::resetStored() {
    // Assigning a fresh value resets the amount, the rounding and the window position together.
    SelectionDialogMemory().expand = {};
}

void DialogSelectExpand::showEvent(QShowEvent* event) {
    // Placed before the base class handles the event, so the window has its old position before
    // the field takes the focus.
    SelectionDialogMemory().expand.position.Restore(*this);
    QDialog::showEvent(event);
    FocusAll(spin);
}

void DialogSelectExpand::hideEvent(QHideEvent* event) {
    SelectionDialogMemory().expand.position.Keep(*this);
    // Kept on Cancel too: the next opening shows what was typed.
    spin->interpretText();
    // Read after interpretText, which turns typed but uncommitted text into a value; otherwise the
    // number from before the typing could be stored.
    SelectionDialogMemory().expand.amount = spin->value();
    SelectionDialogMemory().expand.round = round->isChecked();
    QDialog::hideEvent(event);
}

DialogSelectGauss::DialogSelectGauss(QWidget* parent) : QDialog(parent) {
    neet::RemoveHelpButton(*this);
    auto* box = new QVBoxLayout(this);
    spin = AddAmountRow(this, box, SelectionDialogMemory().gauss.radius);
    box->addWidget(okCancelButtons(this));
}

int DialogSelectGauss::radius() const {
    return spin->value();
}

void DialogSelectGauss::resetStored() {
    SelectionDialogMemory().gauss = {};
}

void DialogSelectGauss::showEvent(QShowEvent* event) {
    SelectionDialogMemory().gauss.position.Restore(*this);
    QDialog::showEvent(event);
    FocusAll(spin);
}

void DialogSelectGauss::hideEvent(QHideEvent* event) {
    SelectionDialogMemory().gauss.position.Keep(*this);
    // QDialog hides before exec returns, so a caller asking for radius() after OK also gets the
    // committed text.
    spin->interpretText();
    SelectionDialogMemory().gauss.radius = spin->value();
    QDialog::hideEvent(event);
}
