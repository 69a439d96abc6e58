/*
 * Builds three small option dialogs, for JPEG, PNG and PSD, on a shared frame. Each constructor
 * opens the frame, adds its own controls and closes it with the buttons, in that order. The
 * choices live in the controls themselves and the getters read them from there; what is remembered
 * between openings through ExportMemory is the window position.
 */
#include "ui/dialogs/dialog_save_options.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QShowEvent>
#include <QSlider>
#include <QVBoxLayout>

#include "base/system/ui_scale.h"
#include "image/qt/window_util.h"
#include "text/messages/general_text.h"
#include "text/messages/save_option_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/ok_cancel.h"

namespace {

constexpr int kTextPsdTitle = 1700;
constexpr int kTextPsdNoAlpha = 1701;

// The common frame: no help button, the width hint's policy, OK and Cancel at the bottom.
QVBoxLayout* BeginOptionDialog(QDialog& dialog, const QString& title) {
    neet::RemoveHelpButton(dialog);
    dialog.setWindowTitle(title);
    dialog.setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    return new QVBoxLayout(&dialog);
}

// Call after the other rows are added: the layout stacks in order, and this puts the buttons at
// the bottom.
void EndOptionDialog(QDialog& dialog, QVBoxLayout* box) {
    box->addWidget(okCancelButtons(&dialog));
}

}  // namespace

DialogJpeg::DialogJpeg(QWidget* parent) : DialogKeptPosition(parent, ExportMemory().jpegPosition) {
    QVBoxLayout* box = BeginOptionDialog(*this, text(kSaveOptionTitle) + QStringLiteral(" (JPEG)"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(text(kSaveOptionQuality), this), 1);
    slider = new QSlider(Qt::Horizontal, this);
    // Set before the label is made: the range lifts the slider's initial 0 to 5, so the number
    // starts at a value the slider can have.
    slider->setRange(5, 100);
    row->addWidget(slider, 3);
    number = new QLabel(QString::number(slider->value()), this);
    row->addWidget(number, 1);
    box->addLayout(row);
    box->addWidget(new QLabel(text(kSaveOptionJpegNote), this));
    box->addWidget(new QLabel(text(kSaveOptionPngAdvice), this));
    EndOptionDialog(*this, box);
    connect(slider, &QSlider::valueChanged, this, &DialogJpeg::onSliderChange);
}

void DialogJpeg::setQuality(int quality) {
    slider->setValue(quality);
    // Read back from the slider, not from the argument: 250 is shown as 100. Setting an unchanged
    // value emits no valueChanged, so the label is written here as well.
    number->setText(QString::number(slider->value()));
}

int DialogJpeg::quality() const {
    return slider->value();
}

QString DialogJpeg::text(int id) const {
    return uiTextSaveOption(id);
}

QSize DialogJpeg::sizeHint() const {
    // The height of 1 is nominal; the layout's minimum size raises it to what the rows need.
    return QSize(neet::ScaleUI(100), 1);
}

void DialogJpeg::resetRemembered() {
    ExportMemory().jpegPosition.Forget();
}

void DialogJpeg::onSliderChange(int value) {
    number->setText(QString::number(value));
}

DialogPng::DialogPng(QWidget* parent) : DialogKeptPosition(parent, ExportMemory().pngPosition) {
    QVBoxLayout* box = BeginOptionDialog(*this, text(kSaveOptionTitle) + QStringLiteral(" (PNG)"));
    // Radio buttons with the same parent exclude each other, so checking one clears the other.
    // That is why setTransparent checks the wanted button instead of unchecking one, and
    // isTransparent needs to read just one.
    transparentButton = new QRadioButton(text(kSaveOptionTransparentPng), this);
    opaqueButton = new QRadioButton(text(kSaveOptionOpaquePng), this);
    box->addWidget(transparentButton);
    box->addWidget(opaqueButton);
    transparentButton->setChecked(true);
    EndOptionDialog(*this, box);
}

void DialogPng::setTransparent(bool transparent) {
    (transparent ? transparentButton : opaqueButton)->setChecked(true);
}

bool DialogPng::isTransparent() const {
    return transparentButton->isChecked();
}

QString DialogPng::text(int id) const {
    return uiTextSaveOption(id);
}

QSize DialogPng::sizeHint() const {
    return QSize(neet::ScaleUI(100), 1);
}

void DialogPng::resetRemembered() {
    ExportMemory().pngPosition.Forget();
}

DialogPsd::DialogPsd(QWidget* parent) : DialogKeptPosition(parent, ExportMemory().psdPosition) {
    QVBoxLayout* box = BeginOptionDialog(*this, uiTextGeneral(kTextPsdTitle));
    noAlpha = new QCheckBox(uiTextGeneral(kTextPsdNoAlpha), this);
    noAlpha->setChecked(true);
    box->addWidget(noAlpha);
    EndOptionDialog(*this, box);
}

void DialogPsd::updateForDocument(bool singlePlainLayer) {
    // Disabling leaves the check mark alone, so isChecked returns true for a greyed box that was
    // checked.
    noAlpha->setEnabled(singlePlainLayer);
}

bool DialogPsd::isChecked() const {
    return noAlpha->isChecked();
}

QSize DialogPsd::sizeHint() const {
    return QSize(neet::ScaleUI(100), 1);
}

void DialogPsd::resetRemembered() {
    ExportMemory().psdPosition.Forget();
}
