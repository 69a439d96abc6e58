#include "ui/dialogs/size_fields.h"

#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/numeric/math_util.h"

void fillUnitCombo(QComboBox* combo) {
    combo->addItem(QStringLiteral("pixel"));
    combo->addItem(QStringLiteral("cm"));
    combo->addItem(QStringLiteral("inch"));
}

int sizeToPixels(double value, int unit, int dpi) {
    switch (unit) {
        case kUnitPixel:
            return neet::TruncToInt(value);
        case kUnitCm:
            return neet::CmToPixelsInt(value, dpi);
        case kUnitInch:
            return neet::InchesToPixelsInt(value, dpi);
        default:
            return 0;
    }
}

bool readSizeField(int& pixels, int dpi, int unit, QLineEdit* field) {
    const QString text = field->text();
    bool ok = false;
    if (unit == kUnitPixel) {
        // A whole number of any length: one too long for int is still above the limit.
        const qlonglong value = text.toLongLong(&ok);
        if (!ok) return false;
        if (value > kNewImageMaxSide) {
            field->setText(QString::number(kNewImageMaxSide));
            pixels = kNewImageMaxSide;
            return true;
        }
        pixels =
            value < std::numeric_limits<int>::min() ? std::numeric_limits<int>::min() : int(value);
        return false;
    }
    if (unit != kUnitCm && unit != kUnitInch) return false;
    const double value = text.toDouble(&ok);
    // Qt reads "nan" and "inf" as numbers; they are no length.
    if (!ok || !std::isfinite(value)) return false;
    const int count = sizeToPixels(value, unit, dpi);
    pixels = std::clamp(count, 1, kNewImageMaxSide);
    return count > kNewImageMaxSide;
}

QString sizeInUnitText(int pixels, int dpi, int unit) {
    double length = 0;
    if (unit == kUnitPixel) return QString::number(pixels);
    if (unit == kUnitCm) {
        length = neet::PixelsToCm(pixels, dpi);
    } else if (unit == kUnitInch) {
        length = neet::SafeDivide(pixels, dpi);
    } else {
        return QString();
    }
    return QString::number(std::trunc(length * 100) / 100, 'g', 6);
}

void showSizeInUnit(int pixels, int dpi, int unit, QLineEdit* field) {
    if (unit < kUnitPixel || unit > kUnitInch) return;
    field->setText(sizeInUnitText(pixels, dpi, unit));
}

void switchSizeUnit(int pixels, int dpi, int& unit, int value, QLineEdit* field) {
    if (value == unit) return;
    showSizeInUnit(pixels, dpi, value, field);
    unit = value;
}

void exchangeSizeFields(QLineEdit* width, QLineEdit* height, QComboBox* widthUnit,
                        QComboBox* heightUnit) {
    const QString text = width->text();
    width->setText(height->text());
    height->setText(text);
    const int unit = widthUnit->currentIndex();
    widthUnit->setCurrentIndex(heightUnit->currentIndex());
    heightUnit->setCurrentIndex(unit);
}
