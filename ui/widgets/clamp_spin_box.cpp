#include "ui/widgets/clamp_spin_box.h"

#include <QRegularExpression>
#include <algorithm>

ClampSpinBox::ClampSpinBox(QWidget* parent) : QSpinBox(parent) {}

bool ClampSpinBox::clamped(const QString& text, int& value) const {
    const QString digits = text.trimmed();
    bool ok = false;
    // Read wide, so a run of digits past int's range still clamps instead of being refused.
    const qlonglong wide = digits.toLongLong(&ok, 10);
    if (!ok) {
        // Longer than 64 bits: only a run of digits (with one sign) still counts.
        static const QRegularExpression kWhole(QStringLiteral("^[+-]?[0-9]+$"));
        if (!kWhole.match(digits).hasMatch()) return false;
        value = digits.startsWith('-') ? minimum() : maximum();
        return true;
    }
    value = int(std::clamp<qlonglong>(wide, minimum(), maximum()));
    return true;
}

QValidator::State ClampSpinBox::validate(QString& text, int& pos) const {
    const QString body = text.trimmed();
    if (body.isEmpty() || body == "-" || body == "+") return QValidator::Intermediate;
    int value = 0;
    if (clamped(body, value)) return QValidator::Acceptable;
    return QSpinBox::validate(text, pos);
}

int ClampSpinBox::valueFromText(const QString& text) const {
    int value = 0;
    if (clamped(text.trimmed(), value)) return value;
    return QSpinBox::valueFromText(text);
}

void ClampSpinBox::fixup(QString& text) const {
    int value = 0;
    if (clamped(text.trimmed(), value)) text = textFromValue(value);
}
