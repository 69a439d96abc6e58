// The comic panel dialogs: the panel frame to add, the grid to divide a panel into and a
// frame's line width and colour.
#include "ui/dialogs/dialog_material.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/io/convert.h"
#include "base/numeric/math_util.h"
#include "base/system/ui_scale.h"
#include "image/qt/window_util.h"
#include "text/messages/koma_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/ok_cancel.h"
#include "ui/widgets/widget_color_picker.h"

// The pixel count goes through centimetres, times ten: 35 pixels at 350 dpi are a tenth of an
// inch, so "2.54 mm". It has no check of its own for a resolution of 0; onSpin makes that check
// before calling.
QString MaterialWidthMillimetres(int pixels, int dpi) {
    const double mm = neet::PixelsToCm(pixels, dpi) * 10.0;
    return QString::fromStdString(neet::FormatDouble(mm, 2)) + QStringLiteral(" mm");
}

DialogMaterialWidth::DialogMaterialWidth(QWidget* parent, KeptPosition& position)
    : DialogKeptPosition(parent, position) {}

// Each derived constructor has to call this before it lays the two widgets out, because lineWidth,
// setDpi and showEvent use widthSpin without a null check. The label's first text is only a
// placeholder until a resolution above 0 is set.
void DialogMaterialWidth::makeWidthWidgets() {
    widthSpin = new QSpinBox(this);
    widthSpin->setRange(1, 100);
    mmLabel = new QLabel(QStringLiteral("1 mm"), this);
    connect(widthSpin, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &DialogMaterialWidth::onSpin);
}

int DialogMaterialWidth::lineWidth() const {
    return widthSpin->value();
}

// The label is rewritten at once, since a new resolution changes the millimetres while the spin
// box, whose value stays the same, sends no signal.
void DialogMaterialWidth::setDpi(int value) {
    dpi = value;
    onSpin(widthSpin->value());
}

void DialogMaterialWidth::onSpin(int value) {
    if (dpi > 0) mmLabel->setText(MaterialWidthMillimetres(value, dpi));
}

// Selecting the whole number lets the first typed digit replace it. The label is refreshed here as
// well, because setting the spin box to the value it already has emits nothing.
void DialogMaterialWidth::showEvent(QShowEvent* event) {
    DialogKeptPosition::showEvent(event);
    widthSpin->setFocus();
    widthSpin->selectAll();
    onSpin(widthSpin->value());
}

DialogMaterialKoma::DialogMaterialKoma(QWidget* parent)
    : DialogMaterialWidth(parent, ComicDialogMemory().komaPosition) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(uiTextKoma(kKomaTextPanelTitle));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto* box = new QVBoxLayout(this);
    auto* grid = new QGridLayout();
    grid->addWidget(new QLabel(uiTextKoma(kKomaTextPosition), this), 0, 0);
    positionCombo = new QComboBox(this);
    // The order of the entries is the meaning of position(): 0 unspecified, 1 safe line, 2 finish
    // line. setComicGuideAvailable picks by the same numbers.
    positionCombo->addItems({uiTextKoma(kKomaTextUnspecified), uiTextKoma(kKomaTextSafeLine),
                             uiTextKoma(kKomaTextFinishLine)});
    grid->addWidget(positionCombo, 0, 1);
    grid->addWidget(new QLabel(uiTextKoma(kKomaTextLineWidth), this), 1, 0);
    // Qt's default tab order follows creation, so making the width box here puts it between the
    // position and the colour.
    makeWidthWidgets();
    grid->addWidget(widthSpin, 1, 1);
    grid->addWidget(mmLabel, 2, 1, Qt::AlignRight);
    grid->addWidget(new QLabel(uiTextKoma(kKomaTextBorderColor), this), 3, 0);
    colourCombo = new QComboBox(this);
    colourCombo->addItem(uiTextKoma(kKomaTextBlack), 0);
    // isSecondChoice tests the index, not the item data, so this entry has to stay second.
    colourCombo->addItem(uiTextKoma(kKomaTextForeground), 1);
    grid->addWidget(colourCombo, 3, 1);
    box->addLayout(grid);
    box->addWidget(okCancelButtons(this));
}

// Each call sets the choice anew, so a position the user picked earlier is lost.
void DialogMaterialKoma::setComicGuideAvailable(bool available) {
    positionCombo->setEnabled(available);
    positionCombo->setCurrentIndex(available ? 1 : 0);
}

// The spin box holds the width to its range: 0 becomes 1 and 250 becomes 100.
void DialogMaterialKoma::setValue(int width) {
    widthSpin->setValue(width);
}

int DialogMaterialKoma::position() const {
    return positionCombo->currentIndex();
}

bool DialogMaterialKoma::isSecondChoice() const {
    return colourCombo->currentIndex() == 1;
}

// The width is fixed and scaled with the interface, while the height is what the layout asks for.
QSize DialogMaterialKoma::sizeHint() const {
    return QSize(neet::ScaleUI(250), QDialog::sizeHint().height());
}

DialogMaterialDivide::DialogMaterialDivide(QWidget* parent)
    : DialogKeptPosition(parent, ComicDialogMemory().dividePosition) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(uiTextKoma(kKomaTextDivideTitle));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto* box = new QVBoxLayout(this);
    // Builds one labelled row and returns its spin box, so that both counts share the range 1 to
    // 20 and start as a 2 by 2 division.
    auto addRow = [&](const QString& text) {
        auto* row = new QHBoxLayout();
        auto* spin = new QSpinBox(this);
        spin->setRange(1, 20);
        spin->setValue(2);
        row->addWidget(new QLabel(text, this), 4);
        row->addWidget(spin, 1);
        box->addLayout(row);
        return spin;
    };
    rowsSpin = addRow(uiTextKoma(kKomaTextHorizontalCount));
    columnsSpin = addRow(uiTextKoma(kKomaTextVerticalCount));
    box->addWidget(okCancelButtons(this));
}

void DialogMaterialDivide::counts(int& horizontal, int& vertical) const {
    horizontal = rowsSpin->value();
    vertical = columnsSpin->value();
}

QSize DialogMaterialDivide::sizeHint() const {
    return QSize(neet::ScaleUI(300), QDialog::sizeHint().height());
}

DialogMaterialProp::DialogMaterialProp(QWidget* parent)
    : DialogMaterialWidth(parent, ComicDialogMemory().materialPropPosition) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(uiTextKoma(kKomaTextPanelTitle));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto* box = new QVBoxLayout(this);
    auto* widthRow = new QHBoxLayout();
    makeWidthWidgets();
    widthRow->addWidget(widthSpin);
    widthRow->addWidget(new QLabel(QStringLiteral("pixel"), this));
    box->addLayout(widthRow);
    auto* mmRow = new QHBoxLayout();
    mmRow->addStretch();
    mmRow->addWidget(mmLabel);
    box->addLayout(mmRow);
    colorPicker = new WidgetColorLayer(this);
    box->addWidget(colorPicker);
    box->addStretch();
    box->addWidget(okCancelButtons(this));
}

void DialogMaterialProp::setValues(int width, bool) {
    widthSpin->setValue(width);
}

// The colour is kept besides being given to the picker, because showEvent applies it again. A
// colour the user picks does not come back into shownColour; read it through color().
void DialogMaterialProp::setColor(uint32_t argb) {
    shownColour = argb;
    colorPicker->model().setValue(argb);
}

uint32_t DialogMaterialProp::color() const {
    return colorPicker->model().color();
}

QSize DialogMaterialProp::sizeHint() const {
    return QSize(neet::ScaleUI(200), QDialog::sizeHint().height());
}

// Showing the dialog returns the picker to the last setColor value, so a colour picked during an
// earlier showing does not carry over.
void DialogMaterialProp::showEvent(QShowEvent* event) {
    DialogMaterialWidth::showEvent(event);
    colorPicker->model().setValue(shownColour);
    update();
}
