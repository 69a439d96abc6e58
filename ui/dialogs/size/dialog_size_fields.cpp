/*
 * Keeps two sides, each as a text field, a unit list, an opening size and a last typed size in
 * pixels. Typing turns the text into pixels, stores them and then calls the subclass hook; a unit
 * change goes the other way and writes the stored pixels again. A subclass calls addSizeRows
 * before startAt or any accessor is used, since the field and unit pointers are null until then.
 */
#include "ui/dialogs/size/dialog_size_fields.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "image/qt/window_util.h"
#include "ui/dialogs/kept_position.h"
#include "ui/dialogs/size/size_units.h"

DialogSizeFields::DialogSizeFields(QWidget* parent, KeptPosition& kept)
    : QDialog(parent), position(kept) {}

void DialogSizeFields::addSizeRows(QVBoxLayout* box, const QString& widthCaption,
                                   const QString& heightCaption, bool validated) {
    for (TSide* side : {&widthSide, &heightSide}) {
        auto* line = new QHBoxLayout();
        line->addWidget(new QLabel(side == &widthSide ? widthCaption : heightCaption, this));
        side->field = new QLineEdit(this);
        side->field->setAttribute(Qt::WA_InputMethodEnabled, false);
        if (validated) neet::SetSizeValidator(*side->field, this);
        line->addWidget(side->field, 1);
        side->unit = new QComboBox(this);
        fillSizeUnits(side->unit, true);
        line->addWidget(side->unit, 1);
        box->addLayout(line);
    }
    // currentIndexChanged is overloaded in Qt 5, so the int form is picked by hand. The fields use
    // textEdited, which only user input emits: text written by startAt or showInUnit leaves the
    // last typed size alone.
    const auto unitChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(widthSide.field, &QLineEdit::textEdited, this, &DialogSizeFields::onEditWidth);
    connect(heightSide.field, &QLineEdit::textEdited, this, &DialogSizeFields::onEditHeight);
    connect(widthSide.unit, unitChanged, this, &DialogSizeFields::onComboWidthUnit);
    connect(heightSide.unit, unitChanged, this, &DialogSizeFields::onComboHeightUnit);
}

void DialogSizeFields::startAt(int w, int h) {
    widthSide.field->setText(QString::number(w));
    heightSide.field->setText(QString::number(h));
    widthSide.start = widthSide.current = w;
    heightSide.start = heightSide.current = h;
}

// The minimum of 1 keeps empty or unreadable text from giving a size of 0.
int DialogSizeFields::pixelsOf(const TSide& side) const {
    return sizeTextToPixels(side.field->text(), sizeUnitAt(side.unit->currentIndex(), true),
                            fieldDpi(), side.start, 1);
}

// Starts from the stored pixels, not from the rounded text, so switching units back and forth
// loses nothing. 1000 pixels at 600 dpi show as 4.23 cm, which is only about 999.2 pixels, yet
// going back to pixel shows 1000.
void DialogSizeFields::showInUnit(TSide& side, int index) {
    side.field->setText(
        pixelsToSizeText(side.current, sizeUnitAt(index, true), fieldDpi(), side.start));
}

void DialogSizeFields::onEditWidth(const QString&) {
    // Stored before the hook runs, so the subclass already finds the new size.
    widthSide.current = widthPixels();
    widthTyped();
}

void DialogSizeFields::onEditHeight(const QString&) {
    heightSide.current = heightPixels();
    heightTyped();
}

void DialogSizeFields::onComboWidthUnit(int index) {
    showInUnit(widthSide, index);
}

void DialogSizeFields::onComboHeightUnit(int index) {
    showInUnit(heightSide, index);
}

void DialogSizeFields::showEvent(QShowEvent* event) {
    position.Restore(*this);
    QDialog::showEvent(event);
    widthSide.field->setFocus();
    // With the whole text selected, the first key typed replaces the old width.
    widthSide.field->selectAll();
}

void DialogSizeFields::hideEvent(QHideEvent* event) {
    position.Keep(*this);
    QDialog::hideEvent(event);
}
