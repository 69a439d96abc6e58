// The comic panel dialogs of the Layer > Material menu: adding a panel frame (where, how thick,
// which colour), dividing the selected panel into rows and columns, and a frame's properties.
#pragma once

#include <QDialog>

#include <cstdint>

#include "ui/dialogs/kept_position.h"

class QComboBox;
class QLabel;
class QSpinBox;
class WidgetColorLayer;

// What the panel-frame dialogs share: a line width in pixels, shown again in millimetres at the
// document's resolution.
class DialogMaterialWidth : public DialogKeptPosition {
    Q_OBJECT
public:
    int lineWidth() const;
    // Document resolution for the millimetre label; 0 leaves the label as it is.
    void setDpi(int dpi);

public slots:
    void onSpin(int value);

protected:
    DialogMaterialWidth(QWidget* parent, KeptPosition& position);
    // The width box (1 to 100) and its millimetre label, made where the dialog's focus order
    // wants them.
    void makeWidthWidgets();
    void showEvent(QShowEvent* event) override;

    QSpinBox* widthSpin = nullptr;
    QLabel* mmLabel = nullptr;

private:
    int dpi = 0;
};

class DialogMaterialKoma : public DialogMaterialWidth {
    Q_OBJECT
public:
    explicit DialogMaterialKoma(QWidget* parent = nullptr);

    // true enables the position and chooses "Safe Line"; false disables it at "Unspecified".
    void setComicGuideAvailable(bool available);
    void setValue(int width);
    int position() const;
    bool isSecondChoice() const;

    QSize sizeHint() const override;

private:
    QComboBox* positionCombo = nullptr;
    QComboBox* colourCombo = nullptr;
};

class DialogMaterialDivide : public DialogKeptPosition {
    Q_OBJECT
public:
    explicit DialogMaterialDivide(QWidget* parent = nullptr);
    // Horizontal divisions (rows), then vertical ones (columns).
    void counts(int& horizontal, int& vertical) const;
    QSpinBox* horizontalSpin() const { return rowsSpin; }
    QSpinBox* verticalSpin() const { return columnsSpin; }

    QSize sizeHint() const override;

private:
    QSpinBox* rowsSpin = nullptr;
    QSpinBox* columnsSpin = nullptr;
};

// The line width and colour of the selected panel frame.
class DialogMaterialProp : public DialogMaterialWidth {
    Q_OBJECT
public:
    explicit DialogMaterialProp(QWidget* parent = nullptr);

    // The second argument is kept for the callers' sake and changes nothing.
    void setValues(int width, bool unused);
    void setColor(uint32_t argb);
    uint32_t color() const;
    QSpinBox* widthSpinBox() const { return widthSpin; }
    WidgetColorLayer* picker() const { return colorPicker; }

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    WidgetColorLayer* colorPicker = nullptr;
    uint32_t shownColour = 0xff000000u;
};

// "10 pixels" at 350 dpi as "0.73 mm": whole numbers without decimals, else up to two.
QString MaterialWidthMillimetres(int pixels, int dpi);
