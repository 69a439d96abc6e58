// A spin box that takes any typed whole number and holds it to its range, instead of refusing
// the digit that would pass the maximum ("250" in 1..100 becomes 100, not "25").
#pragma once

#include <QSpinBox>

class ClampSpinBox : public QSpinBox {
    Q_OBJECT

public:
    explicit ClampSpinBox(QWidget* parent = nullptr);

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    int valueFromText(const QString& text) const override;
    void fixup(QString& text) const override;

private:
    // The typed number held to the range; false when the text is no whole number.
    bool clamped(const QString& text, int& value) const;
};
