// The unit fields of the canvas-size, image-size and expansion dialogs: which unit a list entry
// is, a field's text read into pixels whatever was typed, and pixels written back in a unit.
#pragma once

#include <QString>

class QComboBox;

// The largest canvas side these dialogs ask for.
constexpr int kSizeDialogMaxSide = 20000;

// What an entry of a unit list measures.
enum TSizeFieldUnit { kFieldPixel, kFieldPercent, kFieldCm, kFieldInch };

// Appends "pixel", "%" (withPercent only), "cm", "inch", each with an empty icon.
void fillSizeUnits(QComboBox* combo, bool withPercent);
// The unit of list index `index` in a list filled with or without "%"; pixels for an index
// outside it.
TSizeFieldUnit sizeUnitAt(int index, bool withPercent);

// The field's text as pixels, held to minimum..kSizeDialogMaxSide. Pixels and percent take the
// typed number cut to a whole one ("12.5" is 12), percent of `base`; cm and inch convert at dpi
// and truncate. Text that is no number ("", "abc", "nan") gives minimum; infinities and numbers
// beyond every side give the limit on their side.
int sizeTextToPixels(const QString& text, TSizeFieldUnit unit, int dpi, int base, int minimum);

// Pixels in the unit: whole pixels, whole percent of base (integer arithmetic, 0 when base is
// 0), cm and inch with two decimals in fixed notation (0 when dpi is 0).
QString pixelsToSizeText(int pixels, TSizeFieldUnit unit, int dpi, int base);

// A base-10 integer of the whole text, 0 when it is none (the resolution field).
int integerOrZero(const QString& text);
