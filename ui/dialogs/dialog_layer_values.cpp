/*
 * Asks for a layer's opacity, a move offset or merge options in three small dialogs that open with
 * the values last remembered in LayerDialogMemory. SetUpDialog and AddEditRow build their common
 * parts, and the free functions turn typed text into numbers. The dialogs differ in when they
 * remember: reading opacity() stores the percentage at once, while the move and merge dialogs
 * store nothing until remember or rememberChoices is called.
 */
#include "ui/dialogs/dialog_layer_values.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

#include "base/numeric/math_util.h"
#include "base/system/ui_scale.h"
#include "image/qt/window_util.h"
#include "text/messages/general_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/ok_cancel.h"

namespace {

constexpr int kTextOpacityTitle = 2900;
constexpr int kTextOpacity = 2901;
constexpr int kTextMoveTitle = 4800;
constexpr int kTextMoveX = 4801;
constexpr int kTextMoveY = 4802;
// These numbers are looked up with uiTextLayer, the opacity and move ones above with
// uiTextGeneral, so the two groups cannot be mixed.
constexpr int kTextMergeTitle = 200;
constexpr int kTextMergeBackground = 203;
constexpr int kTextMergeInvisible = 204;
constexpr int kTextMergeText = 205;

// Hands the new layout back through box. The dialog owns it, and rows appear in the order they are
// added, so this must run before any row is made.
void SetUpDialog(QDialog& dialog, const QString& title, QVBoxLayout*& box) {
    neet::RemoveHelpButton(dialog);
    dialog.setWindowTitle(title);
    dialog.setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    box = new QVBoxLayout(&dialog);
}

// A row of caption, edit and unit, 1 : 1 : 1.
QLineEdit* AddEditRow(QDialog& dialog, QVBoxLayout* box, const QString& caption,
                      const QString& unit, const QString& value) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(caption, &dialog), 1);
    auto* edit = new QLineEdit(value, &dialog);
    row->addWidget(edit, 1);
    row->addWidget(new QLabel(unit, &dialog), 1);
    box->addLayout(row);
    return edit;
}

// Both limits are themselves allowed. An empty text, a non-number or a number beyond them returns
// false and leaves value untouched; unlike the opacity, an offset is not clamped.
bool OffsetOfText(const QString& text, int& value) {
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok || v < -kLayerOffsetLimit || v > kLayerOffsetLimit) return false;
    value = v;
    return true;
}

}  // namespace

// Any text gives a usable percentage: "150" becomes 100, "-5" becomes 0, and an empty text or a
// non-number becomes 0.
int LayerOpacityPercentOfText(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? qBound(0, value, 100) : 0;
}

// Both texts are parsed into locals first, so the results change together or not at all: "12" with
// "abc" returns false and leaves dx as well as dy alone.
bool LayerOffsetsOfTexts(const QString& x, const QString& y, int& dx, int& dy) {
    int vx = 0, vy = 0;
    if (!OffsetOfText(x, vx) || !OffsetOfText(y, vy)) return false;
    dx = vx;
    dy = vy;
    return true;
}

// --- DialogLayerOpacity --------------------------------------------------------------------------

DialogLayerOpacity::DialogLayerOpacity(QWidget* parent)
    : DialogKeptPosition(parent, LayerDialogMemory().opacity.position) {
    QVBoxLayout* box = nullptr;
    SetUpDialog(*this, uiTextGeneral(kTextOpacityTitle), box);
    edit = AddEditRow(*this, box, uiTextGeneral(kTextOpacity), QStringLiteral("%"),
                      QString::number(LayerDialogMemory().opacity.custom));
    box->addWidget(okCancelButtons(this));
    edit->setFocus();
}

// Reading also remembers: the clamped percentage is stored for the next dialog, and its byte value
// is returned. Call it only once the dialog has been accepted, or a cancelled entry is kept too.
int DialogLayerOpacity::opacity() {
    LayerDialogMemory().opacity.custom = LayerOpacityPercentOfText(edit->text());
    return neet::PercentToByte(LayerDialogMemory().opacity.custom);
}

QSize DialogLayerOpacity::sizeHint() const {
    // Only the width matters here; the layout's minimum size raises the height of 1 to what the
    // rows need.
    return QSize(neet::ScaleUI(250), 1);
}

int DialogLayerOpacity::customOpacity() {
    return LayerDialogMemory().opacity.custom;
}

void DialogLayerOpacity::setCustomOpacity(int percent) {
    // The same 0 to 100 range as typed text, so the memory holds no percentage outside it by
    // either way.
    LayerDialogMemory().opacity.custom = qBound(0, percent, 100);
}

// The window position sits in the same record and is reset along with the percentage.
void DialogLayerOpacity::resetRemembered() {
    LayerDialogMemory().opacity = {};
}

// --- DialogLayerMove -----------------------------------------------------------------------------

DialogLayerMove::DialogLayerMove(QWidget* parent)
    : DialogKeptPosition(parent, LayerDialogMemory().move.position) {
    QVBoxLayout* box = nullptr;
    SetUpDialog(*this, uiTextGeneral(kTextMoveTitle), box);
    const QString px = QStringLiteral("px");
    xEdit = AddEditRow(*this, box, uiTextGeneral(kTextMoveX), px,
                       QString::number(LayerDialogMemory().move.offsetX));
    yEdit = AddEditRow(*this, box, uiTextGeneral(kTextMoveY), px,
                       QString::number(LayerDialogMemory().move.offsetY));
    box->addWidget(okCancelButtons(this));
}

// Does not touch the memory; a caller that wants the offsets shown next time passes them to
// remember.
bool DialogLayerMove::offsets(int& dx, int& dy) const {
    return LayerOffsetsOfTexts(xEdit->text(), yEdit->text(), dx, dy);
}

QSize DialogLayerMove::sizeHint() const {
    return QSize(neet::ScaleUI(300), 1);
}

// Stores the numbers as given, without the limit check that typed offsets go through.
void DialogLayerMove::remember(int dx, int dy) {
    LayerDialogMemory().move.offsetX = dx;
    LayerDialogMemory().move.offsetY = dy;
}

int DialogLayerMove::rememberedX() {
    return LayerDialogMemory().move.offsetX;
}

int DialogLayerMove::rememberedY() {
    return LayerDialogMemory().move.offsetY;
}

void DialogLayerMove::resetRemembered() {
    LayerDialogMemory().move = {};
}

// --- DialogLayerMerge ----------------------------------------------------------------------------

DialogLayerMerge::DialogLayerMerge(bool backgroundAllowed, QWidget* parent)
    : DialogKeptPosition(parent, LayerDialogMemory().merge.position) {
    QVBoxLayout* box = nullptr;
    SetUpDialog(*this, uiTextLayer(kTextMergeTitle), box);
    keepInvisible = new QCheckBox(uiTextLayer(kTextMergeInvisible), this);
    keepText = new QCheckBox(uiTextLayer(kTextMergeText), this);
    withBackground = new QCheckBox(uiTextLayer(kTextMergeBackground), this);
    keepInvisible->setChecked(LayerDialogMemory().merge.keepInvisible);
    keepText->setChecked(LayerDialogMemory().merge.keepText);
    // Where the background is not allowed the box shows unchecked, whatever is remembered, and
    // cannot be changed.
    withBackground->setChecked(backgroundAllowed && LayerDialogMemory().merge.withBackground);
    withBackground->setEnabled(backgroundAllowed);
    box->addWidget(keepInvisible);
    box->addWidget(keepText);
    box->addWidget(withBackground);
    box->addWidget(okCancelButtons(this));
}

QSize DialogLayerMerge::sizeHint() const {
    return QSize(neet::ScaleUI(250), 1);
}

// Takes the boxes as they stand, so it belongs after the dialog has been accepted; without this
// call the choices are lost with the dialog.
void DialogLayerMerge::rememberChoices() const {
    LayerDialogMemory().merge.keepInvisible = keepInvisible->isChecked();
    LayerDialogMemory().merge.keepText = keepText->isChecked();
    LayerDialogMemory().merge.withBackground = withBackground->isChecked();
}

bool DialogLayerMerge::rememberedWithBackground() {
    return LayerDialogMemory().merge.withBackground;
}

void DialogLayerMerge::resetRemembered() {
    LayerDialogMemory().merge = {};
}
