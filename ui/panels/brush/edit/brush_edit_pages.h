// The brush editor's pages: the option rows, the pen post-processing controls and the paper
// texture choice.
#pragma once

#include <QStringList>
#include <QWidget>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class WidgetTrackbarSimple2;

namespace neet {
class CBrushInfo;
struct TBrushPP;
}  // namespace neet

// One row per option of the brush's table: a slider, or a check box for a 0/1 switch.
class WidgetBrushEditOption : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRows = 10;
    explicit WidgetBrushEditOption(QWidget* parent = nullptr);
    QSize sizeHint() const override;

    void loadFromBrush(const neet::CBrushInfo* brush);
    QLabel* emptyText() const { return noOptions; }
    QLabel* name(int i) const { return names[size_t(i)]; }
    QSlider* slider(int i) const { return sliders[size_t(i)]; }
    QCheckBox* check(int i) const { return checks[size_t(i)]; }
    QLabel* value(int i) const { return values[size_t(i)]; }

private:
    QLabel* noOptions = nullptr;
    std::array<QLabel*, kRows> names{};
    std::array<QSlider*, kRows> sliders{};
    std::array<QCheckBox*, kRows> checks{};
    std::array<QLabel*, kRows> values{};
};

// The pen post-processing block: a switch, presets, eight percentages and two shapes.
class WidgetBrushEditPP : public QWidget {
    Q_OBJECT

public:
    enum Slider {
        kStylus,
        kMouse,
        kFadeIn,
        kFadeOut,
        kInkLenIn,
        kInkLenOut,
        kInkAddIn,
        kInkAddOut,
        kSliderCount
    };
    explicit WidgetBrushEditPP(QWidget* parent = nullptr);
    QSize sizeHint() const override;

    void loadFromBrush(const neet::TBrushPP& pp, bool allowed);
    void storeToBrush(neet::TBrushPP& pp) const;
    void updateEnabled();
    void updateValueLabels();

    QCheckBox* enableBox() const { return enable; }
    QComboBox* presetCombo() const { return preset; }
    QComboBox* fadeCombo() const { return fadeShape; }
    QSlider* slider(int i) const { return sliders[size_t(i)]; }
    QLabel* value(int i) const { return values[size_t(i)]; }

private slots:
    void onSlider(int value);
    void onSliderReleased();
    void onClick(bool b);
    void onCombo(int index);
    void onComboPreset(int index);

private:
    void applyToEditor();

    QCheckBox* enable = nullptr;
    QComboBox* preset = nullptr;
    QComboBox* fadeShape = nullptr;
    QComboBox* inkShape = nullptr;
    std::array<QSlider*, kSliderCount> sliders{};
    std::array<QLabel*, kSliderCount> values{};
    bool loading = false;
};

// The paper texture of the first parameter set: file, operation, strength and random offset.
class WidgetBrushEditTexture : public QWidget {
    Q_OBJECT

public:
    explicit WidgetBrushEditTexture(QWidget* parent = nullptr);
    QSize sizeHint() const override;

    // Lists the texture folder: "---" first, then its PNG files and MDP files (named by the
    // layer titled for the interface language), whatever the suffix's letter case.
    void fillTextureCombo();
    void updateEnabled();
    // Loading step of the editor: the brush's texture choice into the controls.
    void loadFromBrush(const neet::CBrushInfo* brush);

    QComboBox* textureCombo() const { return texture; }
    QComboBox* opCombo() const { return operation; }
    WidgetTrackbarSimple2* effectBar() const { return effect; }
    QLabel* effectText() const { return effectLabel; }
    const QStringList& files() const { return fileList; }

public slots:
    void onComboTexture(int index);
    void onComboOp(int index);
    void onCheckRandom(bool b);

private:
    QComboBox* texture = nullptr;
    QComboBox* operation = nullptr;
    WidgetTrackbarSimple2* effect = nullptr;
    QLabel* effectLabel = nullptr;
    QCheckBox* random = nullptr;
    QStringList fileList;
};
