/*
 * Builds the size and resolution rows and converts between field text and pixel counts. The pixel
 * count and the unit belong to the caller: readSizeField updates the count from the text,
 * showSizeInUnit writes it back, and switchSizeUnit does the latter and then changes the caller's
 * unit. Both directions take the resolution as an argument, so the caller has to pass the current
 * one each time.
 */
#include "ui/dialogs/size_fields.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/numeric/math_util.h"
#include "image/qt/window_util.h"
#include "text/messages/new_image_text.h"
#include "ui/dialogs/number_box.h"

// The entries must follow TSizeUnit, because a list index is used directly as the unit.
void fillUnitCombo(QComboBox* combo) {
    combo->addItem(QStringLiteral("pixel"));
    combo->addItem(QStringLiteral("cm"));
    combo->addItem(QStringLiteral("inch"));
}

void makeSizeField(QLineEdit* field) {
    field->setAttribute(Qt::WA_InputMethodEnabled, false);
    neet::SetSizeValidator(*field, field);
}

// The new field and unit list are handed back through the two reference arguments.
void addSizeRow(QWidget* parent, QVBoxLayout* box, int captionId, QLineEdit*& field,
                QComboBox*& units, const char* text) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(uiTextNewImage(captionId), parent), 1);
    field = new QLineEdit(QString::fromLatin1(text), parent);
    makeSizeField(field);
    row->addWidget(field, 2);
    units = new QComboBox(parent);
    fillUnitCombo(units);
    row->addWidget(units, 1);
    box->addLayout(row);
}

QPushButton* addExchangeRow(QWidget* parent, QVBoxLayout* box) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* button = new QPushButton(uiTextNewImage(9), parent);
    row->addWidget(button);
    box->addLayout(row);
    return button;
}

QComboBox* addDpiRow(QWidget* parent, QVBoxLayout* box, const QStringList& offered,
                     const QString& shown) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(uiTextNewImage(21), parent), 1);
    auto* resolution = new QComboBox(parent);
    makeNumberBox(resolution);
    resolution->addItems(offered);
    // Has to follow addItems: the first items put into an empty QComboBox select entry 0, which
    // overwrites the edit text.
    resolution->setEditText(shown);
    row->addWidget(resolution, 2);
    row->addWidget(new QLabel(QStringLiteral("dpi"), parent), 1);
    box->addLayout(row);
    return resolution;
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
        // Leaves the caller's count as it was, so a field emptied while typing doesn't lose the
        // last size.
        if (!ok) return false;
        if (value > kNewImageMaxSide) {
            field->setText(QString::number(kNewImageMaxSide));
            pixels = kNewImageMaxSide;
            return true;
        }
        // Pixels have no lower bound of 1 here, unlike cm and inch: "0" gives 0 and "-5" gives -5.
        // Only values below the int range are raised to its end.
        pixels =
            value < std::numeric_limits<int>::min() ? std::numeric_limits<int>::min() : int(value);
        return false;
    }
    if (unit != kUnitCm && unit != kUnitInch) return false;
    const double value = text.toDouble(&ok);
    // Qt reads "nan" and "inf" as numbers; they are no length.
    if (!ok || !std::isfinite(value)) return false;
    const int count = sizeToPixels(value, unit, dpi);
    // At 600 dpi, 0.001 inch truncates to 0 and is raised to 1, while 60 inches are 36000, held to
    // 20000 and reported as true.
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
    // Cutting keeps the shown length from exceeding the real one: 1000 pixels at 600 dpi are 1.666
    // inch, shown as 1.66. The 'g' format drops trailing zeros, so 300 pixels show as 0.5.
    return QString::number(std::trunc(length * 100) / 100, 'g', 6);
}

void showSizeInUnit(int pixels, int dpi, int unit, QLineEdit* field) {
    // Without this check an unknown unit would blank the field, as sizeInUnitText returns an empty
    // string for it.
    if (unit < kUnitPixel || unit > kUnitInch) return;
    field->setText(sizeInUnitText(pixels, dpi, unit));
}

void switchSizeUnit(int pixels, int dpi, int& unit, int value, QLineEdit* field) {
    // Choosing the same unit again must not replace a typed length with its version cut to two
    // decimals.
    if (value == unit) return;
    showSizeInUnit(pixels, dpi, value, field);
    unit = value;
}

void exchangeSizeFields(QLineEdit* width, QLineEdit* height, QComboBox* widthUnit,
                        QComboBox* heightUnit) {
    // The texts are traded before the lists, so a slot connected to a unit list runs with both
    // texts already in their new places.
    const QString text = width->text();
    width->setText(height->text());
    height->setText(text);
    const int unit = widthUnit->currentIndex();
    widthUnit->setCurrentIndex(heightUnit->currentIndex());
    heightUnit->setCurrentIndex(unit);
}
