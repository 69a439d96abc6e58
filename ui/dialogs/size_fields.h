// The width and height fields of the new-document tabs: the unit list, a field's text read into a
// pixel count at a resolution, a pixel count written back in a unit, and the two fields traded.
#pragma once

class QComboBox;
class QLineEdit;
class QString;

// Indices of the unit lists.
enum TSizeUnit { kUnitPixel = 0, kUnitCm = 1, kUnitInch = 2 };

// The largest side a new document gets from these fields.
constexpr int kNewImageMaxSide = 20000;

// Appends "pixel", "cm", "inch".
void fillUnitCombo(QComboBox* combo);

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
