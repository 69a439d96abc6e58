/*
 * Runs a dialog with one line per edge, each with a tick box, an amount field and a unit. Every
 * line starts from the remembered state, and the slots write each change straight back to it, so
 * nothing has to be saved on closing. The amount in pixels is kept beside the text: typing
 * converts text to pixels, and choosing a unit converts the kept pixels to new text. Conversion
 * uses the canvas resolution, so setCanvas should come before the user edits.
 */
#include "ui/dialogs/size/dialog_canvas_expansion.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "image/qt/window_util.h"
#include "text/messages/general_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/ok_cancel.h"
#include "ui/dialogs/size/size_units.h"

namespace {

constexpr int kTextTitle = 3800;
constexpr int kTextEdgeFirst = 3810;  // above, below, left, right

// The constructor and the slots use one index for both the dialog's arrays and the remembered
// ones.
static_assert(TCanvasDialogMemory::TExpansion::kEdges == DialogCanvasExpansion::kEdges,
              "the remembered edges match the dialog's");

}  // namespace

DialogCanvasExpansion::DialogCanvasExpansion(QWidget* parent) : QDialog(parent) {
    neet::RemoveHelpButton(*this);
    auto* box = new QVBoxLayout(this);
    for (int i = 0; i < kEdges; ++i) {
        auto* line = new QHBoxLayout();
        boxes[i] = new QCheckBox(uiTextGeneral(kTextEdgeFirst + i), this);
        boxes[i]->setChecked(CanvasDialogMemory().expansion.checked[i]);
        line->addWidget(boxes[i], 2);
        edits[i] = new QLineEdit(CanvasDialogMemory().expansion.texts[i], this);
        line->addWidget(edits[i], 2);
        units[i] = new QComboBox(this);
        fillSizeUnits(units[i], false);
        units[i]->setCurrentIndex(CanvasDialogMemory().expansion.units[i]);
        line->addWidget(units[i], 1);
        // Taken from memory instead of converted from the text, because no canvas is set yet and
        // dpi() would return 0.
        amount[i] = CanvasDialogMemory().expansion.amounts[i];
        edits[i]->setEnabled(CanvasDialogMemory().expansion.checked[i]);
        units[i]->setEnabled(CanvasDialogMemory().expansion.checked[i]);
        box->addLayout(line);
        connect(boxes[i], &QCheckBox::clicked, this, &DialogCanvasExpansion::onCheck);
    }
    // textEdited is not emitted by setText, so the text showEdgeInUnit writes does not pass
    // through edited() and replace the kept amount with a rounded one.
    connect(edits[0], &QLineEdit::textEdited, this, &DialogCanvasExpansion::onEdit0);
    connect(edits[1], &QLineEdit::textEdited, this, &DialogCanvasExpansion::onEdit1);
    connect(edits[2], &QLineEdit::textEdited, this, &DialogCanvasExpansion::onEdit2);
    connect(edits[3], &QLineEdit::textEdited, this, &DialogCanvasExpansion::onEdit3);
    const auto changed = QOverload<int>::of(&QComboBox::currentIndexChanged);
    // Connected only after the remembered unit has been selected above; otherwise that selection
    // would already rewrite the remembered text.
    connect(units[0], changed, this, &DialogCanvasExpansion::onCombo0);
    connect(units[1], changed, this, &DialogCanvasExpansion::onCombo1);
    connect(units[2], changed, this, &DialogCanvasExpansion::onCombo2);
    connect(units[3], changed, this, &DialogCanvasExpansion::onCombo3);
    box->addWidget(okCancelButtons(this));
    setWindowTitle(uiTextGeneral(kTextTitle));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
}

// The window position is part of the same record, so it is reset too.
void DialogCanvasExpansion::resetStored() {
    CanvasDialogMemory().expansion = {};
}

// Returns 0 when there is no canvas or the canvas has no engine.
int DialogCanvasExpansion::dpi() const {
    const neet::CMangaEngine* e = canvas ? canvas->GetEngine() : nullptr;
    return e ? e->GetDpi() : 0;
}

int DialogCanvasExpansion::edgePixels(int i) const {
    if (i < 0 || i >= kEdges || !boxes[i]->isChecked()) return 0;
    return sizeTextToPixels(edits[i]->text(), sizeUnitAt(units[i]->currentIndex(), false), dpi(), 0,
                            0);
}

// Starts from the kept pixels, not from the text on show, so switching units back and forth does
// not add up rounding errors. An amount of 300 pixels remains 300 whatever the field displays.
void DialogCanvasExpansion::showEdgeInUnit(int i, int unit) {
    if (i < 0 || i >= kEdges) return;
    edits[i]->setText(pixelsToSizeText(amount[i], sizeUnitAt(unit, false), dpi(), 0));
    CanvasDialogMemory().expansion.units[i] = unit;
    CanvasDialogMemory().expansion.texts[i] = edits[i]->text();
}

// All four boxes share this slot, so it reads each box instead of using the argument. Texts and
// amounts are left alone, so ticking an edge again brings its old entry back.
void DialogCanvasExpansion::onCheck(bool) {
    for (int i = 0; i < kEdges; ++i) {
        const bool on = boxes[i]->isChecked();
        edits[i]->setEnabled(on);
        units[i]->setEnabled(on);
        CanvasDialogMemory().expansion.checked[i] = on;
    }
}

// Keeps both forms: the text returns exactly as typed at the next opening, and the pixels serve
// the next change of unit.
void DialogCanvasExpansion::edited(int i) {
    amount[i] = edgePixels(i);
    CanvasDialogMemory().expansion.amounts[i] = amount[i];
    CanvasDialogMemory().expansion.texts[i] = edits[i]->text();
}

void DialogCanvasExpansion::onEdit0(const QString&) {
    edited(0);
}
void DialogCanvasExpansion::onEdit1(const QString&) {
    edited(1);
}
void DialogCanvasExpansion::onEdit2(const QString&) {
    edited(2);
}
void DialogCanvasExpansion::onEdit3(const QString&) {
    edited(3);
}
void DialogCanvasExpansion::onCombo0(int index) {
    showEdgeInUnit(0, index);
}
void DialogCanvasExpansion::onCombo1(int index) {
    showEdgeInUnit(1, index);
}
void DialogCanvasExpansion::onCombo2(int index) {
    showEdgeInUnit(2, index);
}
void DialogCanvasExpansion::onCombo3(int index) {
    showEdgeInUnit(3, index);
}

void DialogCanvasExpansion::showEvent(QShowEvent* event) {
    CanvasDialogMemory().expansion.position.Restore(*this);
    QDialog::showEvent(event);
}

void DialogCanvasExpansion::hideEvent(QHideEvent* event) {
    // Hiding happens on OK and on Cancel alike, so the position is kept either way.
    CanvasDialogMemory().expansion.position.Keep(*this);
    QDialog::hideEvent(event);
}
