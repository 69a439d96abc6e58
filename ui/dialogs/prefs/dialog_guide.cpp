/*
 * Provides a length field that keeps whole pixels beside the typed text, and the dialog that asks
 * for a guide's direction and position with it. Typing runs from text to pixels through
 * readSizeField; picking a unit runs from pixels back to text through showSizeInUnit. The dialog
 * opens with the values in PrefsDialogMemory().guide and writes them back when it is hidden, so
 * Cancel remembers them just as OK does.
 */
#include "ui/dialogs/prefs/dialog_guide.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

#include "image/qt/window_util.h"
#include "text/messages/general_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/ok_cancel.h"
#include "ui/dialogs/size_fields.h"

namespace {

constexpr int kTextTitle = 3600;
constexpr int kTextDirection = 3601;
constexpr int kTextVertical = 3602;
constexpr int kTextHorizontal = 3603;
constexpr int kTextPosition = 3604;

}  // namespace

WidgetSizeUnit::WidgetSizeUnit(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    field = new QLineEdit(this);
    // Keeps an input method from composing text here, so digits arrive as plain key input.
    field->setAttribute(Qt::WA_InputMethodEnabled, false);
    combo = new QComboBox(this);
    fillUnitCombo(combo);
    row->addWidget(field, 1);
    row->addWidget(combo, 1);
    field->setText(QStringLiteral("0"));
    // textEdited and activated fire only on the user's actions, not on setText or setCurrentIndex.
    // setValue can therefore fill both controls without starting a conversion, and has to call
    // updatePixels itself.
    connect(field, &QLineEdit::textEdited, this, &WidgetSizeUnit::onSizeKeyUp);
    connect(combo, QOverload<int>::of(&QComboBox::activated), this, &WidgetSizeUnit::onUnitChanged);
}

void WidgetSizeUnit::setValue(const QString& text, int unit, int dpi) {
    dpiValue = dpi;
    // The resolution and unit must be stored before updatePixels, which reads the text by them.
    unitIndex = unit;
    field->setText(text);
    combo->setCurrentIndex(unit);
    updatePixels();
}

void WidgetSizeUnit::onSizeKeyUp() {
    updatePixels();
}

void WidgetSizeUnit::onUnitChanged(int value) {
    // activated also fires when the current unit is picked again; returning here keeps the typed
    // text from being rewritten from the rounded pixels.
    if (value == unitIndex) return;
    showSizeInUnit(pixelValue, dpiValue, value, field);
    unitIndex = value;
}

void WidgetSizeUnit::updatePixels() {
    readSizeField(pixelValue, dpiValue, unitIndex, field);
}

DialogGuide::DialogGuide(int dpi, QWidget* parent) : QDialog(parent) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(uiTextGeneral(kTextTitle));
    auto* box = new QVBoxLayout(this);
    auto* group = new QGroupBox(uiTextGeneral(kTextDirection), this);
    auto* groupBox = new QVBoxLayout(group);
    vertical = new QRadioButton(uiTextGeneral(kTextVertical), group);
    horizontal = new QRadioButton(uiTextGeneral(kTextHorizontal), group);
    groupBox->addWidget(vertical);
    groupBox->addWidget(horizontal);
    box->addWidget(group);
    (PrefsDialogMemory().guide.direction == 1 ? horizontal : vertical)->setChecked(true);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(uiTextGeneral(kTextPosition), this), 1);
    field = new WidgetSizeUnit(this);
    row->addWidget(field, 2);
    box->addLayout(row);
    // Six significant digits are shown, so a remembered 12.3456789 comes back as "12.3457".
    field->setValue(QString::number(PrefsDialogMemory().guide.number, 'g', 6),
                    PrefsDialogMemory().guide.unit, dpi);

    box->addWidget(okCancelButtons(this));
}

int DialogGuide::isHorizontal() const {
    return horizontal->isChecked() ? 1 : 0;
}

double DialogGuide::position() const {
    return double(field->pixels());
}

void DialogGuide::resetRemembered() {
    PrefsDialogMemory().guide = {};
}

void DialogGuide::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    PrefsDialogMemory().guide.position.Restore(*this);
}

void DialogGuide::hideEvent(QHideEvent* event) {
    PrefsDialogMemory().guide.position.Keep(*this);
    PrefsDialogMemory().guide.direction = isHorizontal();
    bool ok = false;
    // The typed number is remembered in its own unit, not as pixels. Text that does not parse,
    // such as an empty field, leaves ok false and is stored as 0.
    const double number = field->edit()->text().toDouble(&ok);
    // "nan" and "inf" read as numbers but would come back as text no field can use.
    PrefsDialogMemory().guide.number = ok && std::isfinite(number) ? number : 0.0;
    PrefsDialogMemory().guide.unit = field->unit();
    QDialog::hideEvent(event);
}
