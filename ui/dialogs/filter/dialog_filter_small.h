// The small filter dialogs: brightness/contrast, Gaussian blur, unsharp mask, noise, mosaic and
// posterization, each a row or two of controls on the filter dialog frame. Sliders preview after
// their pause, spin boxes at once; a few values are remembered while the program runs.
#pragma once

#include "ui/dialogs/filter/dialog_filter_frame.h"

// Six independent dialogs share one pattern: the widgets hold the settings, the slots react to a
// change, and the frame calls back through two overrides. updatePreview() shows the current
// settings on the canvas it is given, and applyFilter() carries out the filter for good. Both have
// to work from the same widget values, or OK would give something other than what was previewed.
// Each class has its own static forgetSession(), so clearing one dialog's remembered state needs
// no open dialog and leaves the choice of the others to the caller.
class QComboBox;
class QLabel;
class QSlider;
class QSpinBox;

// Unlike the five dialogs below, this one does not override previewsOnShow(), so the frame's
// default decides whether opening it draws a preview.
class DialogFilterBright : public DialogFilterFrame {
    Q_OBJECT

public:
    explicit DialogFilterBright(QWidget* parent = nullptr);
    // Forgets what a run of the program remembers: centred again at the next opening.
    static void forgetSession();

    QSlider* brightSlider() const { return bright; }
    QSlider* contrastSlider() const { return contrast; }
    QLabel* brightLabel() const { return brightValue; }
    QLabel* contrastLabel() const { return contrastValue; }

protected:
    void updatePreview(neet::KeshelCanvas& canvas) override;
    void applyFilter() override;

private slots:
    void onBrightChange(int value);
    void onContrastChange(int value);

private:
    QSlider* bright = nullptr;
    QSlider* contrast = nullptr;
    QLabel* brightValue = nullptr;
    QLabel* contrastValue = nullptr;
};

class DialogFilterGauss : public DialogFilterFrame {
    Q_OBJECT

public:
    explicit DialogFilterGauss(QWidget* parent = nullptr);
    static void forgetSession();

    QSlider* slider() const { return radiusSlider; }
    QLabel* valueLabel() const { return value; }
    // A QSlider holds whole numbers only, so the radius is offered separately as a double. Take it
    // from here and do not use the slider's position as the radius.
    double radius() const;

protected:
    void updatePreview(neet::KeshelCanvas& canvas) override;
    void applyFilter() override;
    bool previewsOnShow() const override { return true; }

private slots:
    void onValueChange(int position);

private:
    QSlider* radiusSlider = nullptr;
    QLabel* value = nullptr;
};

class DialogFilterUnsharpMask : public DialogFilterFrame {
    Q_OBJECT

public:
    explicit DialogFilterUnsharpMask(QWidget* parent = nullptr);
    static void forgetSession();

    QSlider* radiusSlider() const { return radiusPos; }
    QSlider* amountSlider() const { return amount; }
    QLabel* radiusLabel() const { return radiusValue; }
    double radius() const;
    QSize sizeHint() const override;

protected:
    void updatePreview(neet::KeshelCanvas& canvas) override;
    void applyFilter() override;
    bool previewsOnShow() const override { return true; }

private slots:
    void onValueChange(int value);

private:
    // Takes no value because two sliders share onValueChange(), whose argument does not tell which
    // of them moved.
    void updateLabels();

    QSlider* radiusPos = nullptr;
    QSlider* amount = nullptr;
    QLabel* radiusValue = nullptr;
    QLabel* amountValue = nullptr;
};

class DialogFilterNoise : public DialogFilterFrame {
    Q_OBJECT

public:
    explicit DialogFilterNoise(QWidget* parent = nullptr);
    static void forgetSession();

    QSlider* slider() const { return strength; }
    QLabel* valueLabel() const { return value; }
    QComboBox* typeCombo() const { return type; }
    QSize sizeHint() const override;

protected:
    void updatePreview(neet::KeshelCanvas& canvas) override;
    void applyFilter() override;
    bool previewsOnShow() const override { return true; }

private slots:
    void onValueChange(int value);
    void onCombo(int index);

private:
    QSlider* strength = nullptr;
    QLabel* value = nullptr;
    QComboBox* type = nullptr;
};

class DialogFilterMosaic : public DialogFilterFrame {
    Q_OBJECT

public:
    explicit DialogFilterMosaic(QWidget* parent = nullptr);
    static void forgetSession();

    QSpinBox* spin() const { return size; }

protected:
    void updatePreview(neet::KeshelCanvas& canvas) override;
    void applyFilter() override;
    bool previewsOnShow() const override { return true; }
    // Qt sends this whenever the dialog disappears, whether by OK, by cancelling or by closing, so
    // code here cannot assume that the filter was applied.
    void hideEvent(QHideEvent* event) override;

private slots:
    void onSpinChange(int value);

private:
    QSpinBox* size = nullptr;
};

class DialogFilterPoster : public DialogFilterFrame {
    Q_OBJECT

public:
    explicit DialogFilterPoster(QWidget* parent = nullptr);
    static void forgetSession();

    QSpinBox* spin() const { return steps; }

protected:
    void updatePreview(neet::KeshelCanvas& canvas) override;
    void applyFilter() override;
    bool previewsOnShow() const override { return true; }

private slots:
    void onSpin(int value);

private:
    QSpinBox* steps = nullptr;
};
