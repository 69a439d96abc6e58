// The questions a save asks before it writes a flat picture or a one-layer PSD: JPEG quality,
// transparent or 24-bit PNG, and whether the PSD leaves its alpha channel out. The save presets
// each one and reads it after OK.
#pragma once

#include <QDialog>
#include <QSize>

#include "ui/dialogs/kept_position.h"

class QCheckBox;
class QLabel;
class QRadioButton;
class QSlider;

class DialogJpeg : public DialogKeptPosition {
    Q_OBJECT

public:
    explicit DialogJpeg(QWidget* parent = nullptr);

    // Held to the slider's 5..100; the number beside it follows.
    void setQuality(int quality);
    int quality() const;
    QString text(int id) const;
    QSize sizeHint() const override;

    QSlider* qualitySlider() const { return slider; }
    QLabel* qualityNumber() const { return number; }

    static void resetRemembered();

public slots:
    void onSliderChange(int value);

private:
    QSlider* slider = nullptr;
    QLabel* number = nullptr;
};

class DialogPng : public DialogKeptPosition {
    Q_OBJECT

public:
    explicit DialogPng(QWidget* parent = nullptr);

    // True checks "Transparent PNG", false "24-bit PNG".
    void setTransparent(bool transparent);
    bool isTransparent() const;
    QString text(int id) const;
    QSize sizeHint() const override;

    QRadioButton* transparentChoice() const { return transparentButton; }
    QRadioButton* opaqueChoice() const { return opaqueButton; }

    static void resetRemembered();

private:
    QRadioButton* transparentButton = nullptr;
    QRadioButton* opaqueButton = nullptr;
};

class DialogPsd : public DialogKeptPosition {
    Q_OBJECT

public:
    // The box is checked at every opening.
    explicit DialogPsd(QWidget* parent = nullptr);

    // Only a document of one plain layer can leave its alpha channel out.
    void updateForDocument(bool singlePlainLayer);
    bool isChecked() const;
    QSize sizeHint() const override;

    QCheckBox* noAlphaBox() const { return noAlpha; }

    static void resetRemembered();

private:
    QCheckBox* noAlpha = nullptr;
};
