#include "ui/dialogs/size/dialog_image_size.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cmath>
#include <cstdint>

#include "image/qt/window_util.h"
#include "text/messages/size_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/kept_position.h"
#include "ui/dialogs/size/size_units.h"

namespace {}  // namespace

DialogImageSizeBase::DialogImageSizeBase(QWidget* parent, bool validated, KeptPosition& kept)
    : QDialog(parent), position(kept) {
    neet::RemoveHelpButton(*this);
    auto* box = new QVBoxLayout(this);
    const auto addRow = [this, box, validated](int label, QLineEdit*& edit, QComboBox*& unit) {
        auto* line = new QHBoxLayout();
        line->addWidget(new QLabel(text(label), this));
        edit = new QLineEdit(this);
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        if (validated) neet::SetSizeValidator(*edit, this);
        line->addWidget(edit, 1);
        unit = new QComboBox(this);
        fillSizeUnits(unit, true);
        line->addWidget(unit, 1);
        box->addLayout(line);
    };
    addRow(kImageSizeTextWidth, widthEdit, widthUnit);
    addRow(kImageSizeTextHeight, heightEdit, heightUnit);
    auto* dpiLine = new QHBoxLayout();
    dpiLine->addStretch();
    dpiEdit = new QLineEdit(this);
    dpiLine->addWidget(dpiEdit);
    dpiLine->addWidget(new QLabel(QStringLiteral("dpi"), this));
    box->addLayout(dpiLine);
    constrain = new QCheckBox(text(kImageSizeTextConstrain), this);
    constrain->setChecked(true);
    box->addWidget(constrain);
    connect(widthEdit, &QLineEdit::textEdited, this, &DialogImageSizeBase::onEditWidth);
    connect(heightEdit, &QLineEdit::textEdited, this, &DialogImageSizeBase::onEditHeight);
    connect(widthUnit, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DialogImageSizeBase::onComboWidthUnit);
    connect(heightUnit, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DialogImageSizeBase::onComboHeightUnit);
    setWindowTitle(text(kImageSizeTextTitle));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
}

void DialogImageSizeBase::finishLayout(QWidget* extraLabel, QWidget* extraControl) {
    auto* box = static_cast<QVBoxLayout*>(layout());
    if (extraLabel && extraControl) {
        auto* line = new QHBoxLayout();
        line->addWidget(extraLabel);
        line->addWidget(extraControl, 2);
        box->addLayout(line);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    box->addWidget(buttons);
}

QString DialogImageSizeBase::text(int id) {
    return uiTextImageSize(id);
}

void DialogImageSizeBase::setValues(int w, int h, int dpi) {
    if (w <= 0 || h <= 0) return;
    widthEdit->setText(QString::number(w));
    heightEdit->setText(QString::number(h));
    dpiEdit->setText(QString::number(dpi));
    startWidth = currentWidth = w;
    startHeight = currentHeight = h;
}

int DialogImageSizeBase::dpiValue() const {
    return integerOrZero(dpiEdit->text());
}

int DialogImageSizeBase::widthPixels() const {
    return sizeTextToPixels(widthEdit->text(), sizeUnitAt(widthUnit->currentIndex(), true),
                            dpiValue(), startWidth, 1);
}

int DialogImageSizeBase::heightPixels() const {
    return sizeTextToPixels(heightEdit->text(), sizeUnitAt(heightUnit->currentIndex(), true),
                            dpiValue(), startHeight, 1);
}

void DialogImageSizeBase::updateOther(QLineEdit* typed, QComboBox* typedUnit, QLineEdit* other,
                                      QComboBox* otherUnit, int typedBase, int otherBase) {
    const TSizeFieldUnit from = sizeUnitAt(typedUnit->currentIndex(), true);
    const TSizeFieldUnit to = sizeUnitAt(otherUnit->currentIndex(), true);
    const int a = sizeTextToPixels(typed->text(), from, dpiValue(), typedBase, 1);
    if (to == kFieldPercent) {
        // Both in percent: the same number, as typed.
        other->setText(from == kFieldPercent ? typed->text()
                                             : QString::number(int64_t(a) * 100 / typedBase));
        return;
    }
    const double e = double(a) * otherBase / typedBase;
    if (to == kFieldPixel) {
        other->setText(QString::number(int64_t(std::round(e))));
        return;
    }
    const int r = dpiValue();
    const double length = r == 0 ? 0.0 : to == kFieldCm ? e * 2.54 / r : e / r;
    other->setText(QString::number(length, 'f', 2));
}

void DialogImageSizeBase::updateHeightFromWidth() {
    updateOther(widthEdit, widthUnit, heightEdit, heightUnit, startWidth, startHeight);
}

void DialogImageSizeBase::updateWidthFromHeight() {
    updateOther(heightEdit, heightUnit, widthEdit, widthUnit, startHeight, startWidth);
}

void DialogImageSizeBase::onEditWidth(const QString&) {
    currentWidth = widthPixels();
    if (constrain->isChecked()) updateHeightFromWidth();
}

void DialogImageSizeBase::onEditHeight(const QString&) {
    currentHeight = heightPixels();
    if (constrain->isChecked()) updateWidthFromHeight();
}

void DialogImageSizeBase::onComboWidthUnit(int index) {
    widthEdit->setText(
        pixelsToSizeText(currentWidth, sizeUnitAt(index, true), dpiValue(), startWidth));
}

void DialogImageSizeBase::onComboHeightUnit(int index) {
    heightEdit->setText(
        pixelsToSizeText(currentHeight, sizeUnitAt(index, true), dpiValue(), startHeight));
}

void DialogImageSizeBase::showEvent(QShowEvent* event) {
    position.Restore(*this);
    QDialog::showEvent(event);
    widthEdit->setFocus();
    widthEdit->selectAll();
}

void DialogImageSizeBase::hideEvent(QHideEvent* event) {
    position.Keep(*this);
    QDialog::hideEvent(event);
}

DialogCanvasReso2::DialogCanvasReso2(QWidget* parent)
    : DialogImageSizeBase(parent, true, CanvasDialogMemory().resolutionPosition) {
    method = new QComboBox(this);
    method->addItem(text(kImageSizeTextStandard));
    method->addItem(text(kImageSizeTextNearest));
    finishLayout(new QLabel(text(kImageSizeTextInterpolation), this), method);
}

int DialogCanvasReso2::interpolation() const {
    return method->currentIndex() == 1 ? 1 : 0;
}

DialogTimeline::DialogTimeline(QWidget* parent)
    : DialogImageSizeBase(parent, false, CanvasDialogMemory().timelinePosition) {
    finishLayout(nullptr, nullptr);
}
