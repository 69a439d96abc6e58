// The colour dialogs of the Filter menu: hue, saturation and brightness in a chosen colour space,
// the colour balance with its three colour sliders and Reset, and the channel operation that
// rebuilds each channel from a chosen source, with presets and Reset. Sliders preview after their
// pause; combos and buttons at once.
#pragma once

#include "filters/kernels/channel_ops.h"
#include "ui/dialogs/filter/dialog_filter_frame.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

class DialogFilterHue : public DialogFilterFrame {
    Q_OBJECT

public:
    explicit DialogFilterHue(QWidget* parent = nullptr);
    // Forgets what a run of the program remembers: centred, HCL again at the next opening.
    static void forgetSession();

    QComboBox* spaceCombo() const { return space; }
    QSlider* hueSlider() const { return hue; }
    QSlider* saturationSlider() const { return saturation; }
    QSlider* brightnessSlider() const { return brightness; }
    QLabel* hueLabel() const { return hueValue; }
    QLabel* saturationLabel() const { return saturationValue; }
    QLabel* brightnessLabel() const { return brightnessValue; }

protected:
    void updatePreview(neet::KeshelCanvas& canvas) override;
    void applyFilter() override;

private slots:
    void onColorSpace(int idx);
    void onHueChange(int value);
    void onSChange(int value);
    void onVChange(int value);

private:
    QComboBox* space = nullptr;
    QSlider* hue = nullptr;
    QSlider* saturation = nullptr;
    QSlider* brightness = nullptr;
    QLabel* hueValue = nullptr;
    QLabel* saturationValue = nullptr;
    QLabel* brightnessValue = nullptr;
};

class DialogFilterColorBalance : public DialogFilterFrame {
    Q_OBJECT

public:
    explicit DialogFilterColorBalance(QWidget* parent = nullptr);
    static void forgetSession();

    // Slider 0 cyan/red, 1 magenta/green, 2 yellow/blue.
    QSlider* slider(int i) const { return sliders[i]; }
    QLabel* valueLabel(int i) const { return values[i]; }
    QPushButton* resetButton() const { return reset; }
    neet::TColorBalance amounts() const;

protected:
    void updatePreview(neet::KeshelCanvas& canvas) override;
    void applyFilter() override;

private slots:
    void onSlider1Change(int value);
    void onSlider2Change(int value);
    void onSlider3Change(int value);
    void onReset(bool b);

private:
    void sliderChanged(int i, int value);

    QSlider* sliders[3] = {};
    QLabel* values[3] = {};
    QPushButton* reset = nullptr;
};

class DialogFilterChannelOp : public DialogFilterFrame {
    Q_OBJECT

public:
    explicit DialogFilterChannelOp(QWidget* parent = nullptr);
    static void forgetSession();

    // Combo 0 alpha, 1 red, 2 green, 3 blue.
    QComboBox* channelCombo(int i) const { return channels[i]; }
    QComboBox* presetCombo() const { return preset; }
    QPushButton* resetButton() const { return reset; }

protected:
    void updatePreview(neet::KeshelCanvas& canvas) override;
    void applyFilter() override;
    bool previewsOnShow() const override { return true; }

private slots:
    void onComboChanged(int idx);
    void onComboPreset(int idx);
    void onReset(bool b);

private:
    // The four combos set in A, R, G, B order; each real change previews.
    void setSources(const int sources[4]);

    QComboBox* channels[4] = {};
    QComboBox* preset = nullptr;
    QPushButton* reset = nullptr;
};
