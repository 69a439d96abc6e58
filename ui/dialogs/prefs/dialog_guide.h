// The add-guide dialog and its position field: a length typed in pixels, centimetres or inches,
// kept as whole pixels at the document's resolution.
#pragma once

#include <QDialog>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QRadioButton;

class WidgetSizeUnit : public QWidget {
    Q_OBJECT

public:
    explicit WidgetSizeUnit(QWidget* parent = nullptr);

    // Stores dpi and unit, shows the text in that unit and reads the pixels from it.
    void setValue(const QString& text, int unit, int dpi);
    int pixels() const { return pixelValue; }
    int unit() const { return unitIndex; }
    QLineEdit* edit() const { return field; }
    QComboBox* unitCombo() const { return combo; }

public slots:
    void onSizeKeyUp();
    // The text shows the kept pixels in the new unit; the pixels themselves stay exact.
    void onUnitChanged(int value);

private:
    void updatePixels();

    QLineEdit* field = nullptr;
    QComboBox* combo = nullptr;
    int pixelValue = 0;
    int unitIndex = 0;
    int dpiValue = 600;
};

class DialogGuide : public QDialog {
    Q_OBJECT

public:
    // The remembered direction, number and unit, read at dpi.
    DialogGuide(int dpi, QWidget* parent = nullptr);

    // 1 for a horizontal line, else 0.
    int isHorizontal() const;
    double position() const;
    QRadioButton* verticalButton() const { return vertical; }
    QRadioButton* horizontalButton() const { return horizontal; }
    WidgetSizeUnit* positionField() const { return field; }

    // Back to the first opening's direction, number, unit and place.
    static void resetRemembered();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QRadioButton* vertical = nullptr;
    QRadioButton* horizontal = nullptr;
    WidgetSizeUnit* field = nullptr;
};
