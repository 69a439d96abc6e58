/*
 * Builds two dialogs over one shared body of size rows, a resolution field and a check box that
 * ties the two sides together. The base constructor leaves its layout open, so a subclass
 * constructor has to call finishLayout once to add its own row and the buttons last. An edit
 * arrives through widthTyped or heightTyped, and with the box checked updateOther rewrites the
 * opposite field.
 */
#include "ui/dialogs/size/dialog_image_size.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cmath>
#include <cstdint>

#include "image/qt/window_util.h"
#include "text/messages/size_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/ok_cancel.h"
#include "ui/dialogs/size/size_units.h"

DialogImageSizeBase::DialogImageSizeBase(QWidget* parent, bool validated, KeptPosition& kept)
    : DialogSizeFields(parent, kept) {
    neet::RemoveHelpButton(*this);
    auto* box = new QVBoxLayout(this);
    addSizeRows(box, text(kImageSizeTextWidth), text(kImageSizeTextHeight), validated);
    auto* dpiLine = new QHBoxLayout();
    dpiLine->addStretch();
    dpiEdit = new QLineEdit(this);
    dpiLine->addWidget(dpiEdit);
    dpiLine->addWidget(new QLabel(QStringLiteral("dpi"), this));
    box->addLayout(dpiLine);
    constrain = new QCheckBox(text(kImageSizeTextConstrain), this);
    constrain->setChecked(true);
    box->addWidget(constrain);
    setWindowTitle(text(kImageSizeTextTitle));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
}

// The cast relies on the constructor having installed a QVBoxLayout. The extra row is laid out
// only when both widgets are given.
void DialogImageSizeBase::finishLayout(QWidget* extraLabel, QWidget* extraControl) {
    auto* box = static_cast<QVBoxLayout*>(layout());
    if (extraLabel && extraControl) {
        auto* line = new QHBoxLayout();
        line->addWidget(extraLabel);
        line->addWidget(extraControl, 2);
        box->addLayout(line);
    }
    box->addWidget(okCancelButtons(this));
}

QString DialogImageSizeBase::text(int id) {
    return uiTextImageSize(id);
}

void DialogImageSizeBase::setValues(int w, int h, int dpi) {
    // updateOther divides by the opening sizes, so a zero must not get into them.
    if (w <= 0 || h <= 0) return;
    startAt(w, h);
    dpiEdit->setText(QString::number(dpi));
}

int DialogImageSizeBase::dpiValue() const {
    return integerOrZero(dpiEdit->text());
}

void DialogImageSizeBase::updateOther(const TSide& typed, const TSide& other) {
    const TSizeFieldUnit from = sizeUnitAt(typed.unit->currentIndex(), true);
    const TSizeFieldUnit to = sizeUnitAt(other.unit->currentIndex(), true);
    // Already held to 1..20000 by pixelsOf, so an emptied field scales the other side as 1 pixel
    // would.
    const int a = pixelsOf(typed);
    if (to == kFieldPercent) {
        // Both in percent: the same number, as typed.
        other.field->setText(from == kFieldPercent
                                 ? typed.field->text()
                                 : QString::number(int64_t(a) * 100 / typed.start));
        return;
    }
    // Kept unrounded, so that cm and inch lose nothing here. From 800 x 600, a typed width of 333
    // gives 249.75, written as 250 in pixels.
    const double e = double(a) * other.start / typed.start;
    if (to == kFieldPixel) {
        other.field->setText(QString::number(int64_t(std::round(e))));
        return;
    }
    const int r = dpiValue();
    // A resolution of 0 or no number shows 0.00 instead of dividing by it; 300 pixels at 600 dpi
    // are 1.27 cm.
    const double length = r == 0 ? 0.0 : to == kFieldCm ? e * 2.54 / r : e / r;
    other.field->setText(QString::number(length, 'f', 2));
}

void DialogImageSizeBase::updateHeightFromWidth() {
    // The field is filled with setText, which emits no textEdited, so the two sides don't keep
    // triggering each other.
    updateOther(widthSide, heightSide);
}

void DialogImageSizeBase::updateWidthFromHeight() {
    updateOther(heightSide, widthSide);
}

void DialogImageSizeBase::widthTyped() {
    if (constrain->isChecked()) updateHeightFromWidth();
}

void DialogImageSizeBase::heightTyped() {
    if (constrain->isChecked()) updateWidthFromHeight();
}

DialogCanvasReso2::DialogCanvasReso2(QWidget* parent)
    : DialogImageSizeBase(parent, true, CanvasDialogMemory().resolutionPosition) {
    // interpolation() goes by position: the nearest entry has to stay at index 1.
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
