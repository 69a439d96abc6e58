/*
 * Converts between the text of a size field and a pixel count. Reading goes through double, and
 * the result is compared with the limits before it becomes an int, so no typed text can overflow.
 * Writing back uses the same units and the same percent base. The unit lists and sizeUnitAt share
 * one entry order and must change together.
 */
#include "ui/dialogs/size/size_units.h"

#include <QComboBox>
#include <QIcon>
#include <QRegExp>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/numeric/math_util.h"
#include "ui/dialogs/size_fields.h"

void fillSizeUnits(QComboBox* combo, bool withPercent) {
    combo->addItem(QIcon(), QStringLiteral("pixel"));
    if (withPercent) combo->addItem(QIcon(), QStringLiteral("%"));
    combo->addItem(QIcon(), QStringLiteral("cm"));
    combo->addItem(QIcon(), QStringLiteral("inch"));
}

TSizeFieldUnit sizeUnitAt(int index, bool withPercent) {
    // In the order fillSizeUnits appends the entries, with and without "%".
    static const TSizeFieldUnit kWith[] = {kFieldPixel, kFieldPercent, kFieldCm, kFieldInch};
    static const TSizeFieldUnit kWithout[] = {kFieldPixel, kFieldCm, kFieldInch};
    if (withPercent) return index >= 0 && index < 4 ? kWith[index] : kFieldPixel;
    return index >= 0 && index < 3 ? kWithout[index] : kFieldPixel;
}

int sizeTextToPixels(const QString& text, TSizeFieldUnit unit, int dpi, int base, int minimum) {
    bool ok = false;
    // Qt reads "inf", "nan" and numbers too large for a double ("1e999" fails): each is handled
    // before any conversion to int.
    double value = text.trimmed().toDouble(&ok);
    if (!ok) {
        // Only digits with a non-negative exponent count as overflow here; "abc" or an empty text
        // falls through to the minimum.
        const QString t = text.trimmed();
        // A number that only overflowed keeps its sign: the limit on that side.
        const bool digits =
            !t.isEmpty() && t.contains(QRegExp(QStringLiteral("^[+-]?[0-9.]+[eE][+]?[0-9]+$")));
        if (!digits) return minimum;
        value = t.startsWith('-') ? -HUGE_VAL : HUGE_VAL;
    }
    if (std::isnan(value)) return minimum;
    double pixels = 0;
    switch (unit) {
        case kFieldPixel:
            pixels = std::trunc(value);
            break;
        case kFieldPercent:
            // Cut twice, first the percentage and then the product: "50.9" of 801 is 50 percent,
            // 400.5, so 400.
            pixels = std::isfinite(value) ? std::trunc(std::trunc(value) * base / 100.0) : value;
            break;
        case kFieldCm:
        case kFieldInch:
            if (!std::isfinite(value)) {
                // Without a positive resolution a length has no pixel size, so even an infinite
                // one ends at the minimum.
                pixels = dpi > 0 ? value : 0;
            } else if (std::fabs(value) < 1e9) {
                pixels = sizeToPixels(value, unit == kFieldCm ? kUnitCm : kUnitInch, dpi);
            } else {
                // From 1e9 on the conversion is skipped; the value itself is enough to reach the
                // limit on its side.
                pixels = value;
            }
            break;
    }
    // Written as a negation so that a NaN would also end at the minimum.
    if (!(pixels >= minimum)) return minimum;
    if (pixels >= kSizeDialogMaxSide) return kSizeDialogMaxSide;
    return int(pixels);
}

QString pixelsToSizeText(int pixels, TSizeFieldUnit unit, int dpi, int base) {
    switch (unit) {
        case kFieldPercent:
            // 64 bits because the product passes the int range above some 21 million pixels.
            return QString::number(base == 0 ? 0 : int64_t(pixels) * 100 / base);
        case kFieldCm:
            return QString::number(dpi == 0 ? 0.0 : pixels * 2.54 / dpi, 'f', 2);
        case kFieldInch:
            return QString::number(dpi == 0 ? 0.0 : double(pixels) / dpi, 'f', 2);
        case kFieldPixel:
        default:
            return QString::number(pixels);
    }
}

int integerOrZero(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}
