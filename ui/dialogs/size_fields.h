// The width and height fields of the new-document tabs: the rows the tabs build them and their
// resolution in, the unit list, a field's text read into a pixel count at a resolution, a pixel
// count written back in a unit, and the two fields traded.
#pragma once

#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;
class QString;
class QVBoxLayout;
class QWidget;

// Indices of the unit lists.
enum TSizeUnit { kUnitPixel = 0, kUnitCm = 1, kUnitInch = 2 };

// The largest side a new document gets from these fields.
constexpr int kNewImageMaxSide = 20000;

// Appends "pixel", "cm", "inch".
void fillUnitCombo(QComboBox* combo);

// Lets the field take sizes only, typed without the input method.
void makeSizeField(QLineEdit* field);

// The rows below add their widgets, owned by parent, to box in tab order. A side's row: caption
// captionId of the new-image texts, the field starting at text, its unit list.
void addSizeRow(QWidget* parent, QVBoxLayout* box, int captionId, QLineEdit*& field,
                QComboBox*& units, const char* text);
// The button that trades width and height, alone at the right.
QPushButton* addExchangeRow(QWidget* parent, QVBoxLayout* box);
// The resolution: an editable number box offering the values and showing shown, then "dpi".
QComboBox* addDpiRow(QWidget* parent, QVBoxLayout* box, const QStringList& offered,
                     const QString& shown);

// Updates the pixel count from the field's text in the unit at dpi. Pixels: a whole number, above
// 20000 written back as "20000". Cm and inch: trunc(length at dpi), held to 1..20000, the text
// left as typed. Text that is no (finite) number, and any other unit, change nothing. True when
// the count was held to 20000 from above.
bool readSizeField(int& pixels, int dpi, int unit, QLineEdit* field);

// Writes the pixel count into the field: decimal pixels, or cm and inch cut (not rounded) to two
// decimals without trailing zeros. Any other unit writes nothing.
void showSizeInUnit(int pixels, int dpi, int unit, QLineEdit* field);

// The field's unit switched to `value`: its pixel count shown again in that unit and `unit` set
// to it. Nothing when the unit stays.
void switchSizeUnit(int pixels, int dpi, int& unit, int value, QLineEdit* field);

// The width and height fields trade their texts and their unit lists' choices (the pixel counts
// and unit states are the caller's to trade).
void exchangeSizeFields(QLineEdit* width, QLineEdit* height, QComboBox* widthUnit,
                        QComboBox* heightUnit);

// The text shown by showSizeInUnit, for the history list and tests.
QString sizeInUnitText(int pixels, int dpi, int unit);

// A length in the unit as pixels at dpi, truncated and saturated to the int range (NaN gives 0);
// no further limit.
int sizeToPixels(double value, int unit, int dpi);
