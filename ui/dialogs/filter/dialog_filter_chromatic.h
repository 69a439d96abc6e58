// The chromatic aberration dialog: an X and a Y shift of the colour channels, each -64..64 on
// its own slider, previewed once the sliders rest and remembered while the program runs.
#pragma once

#include "ui/dialogs/filter/dialog_filter_frame.h"

class QLabel;
class QSlider;

class DialogFilterChromaticAbe : public DialogFilterFrame {
    Q_OBJECT

public:
    explicit DialogFilterChromaticAbe(QWidget* parent = nullptr);
    // Forgets what a run of the program remembers: centred, X 5 and Y 0 at the next opening.
    static void forgetSession();

    QSlider* xSlider() const { return sliderX; }
    QSlider* ySlider() const { return sliderY; }
    QLabel* xLabel() const { return valueX; }
    QLabel* yLabel() const { return valueY; }

protected:
    void updatePreview(neet::KeshelCanvas& canvas) override;
    void applyFilter() override;
    bool previewsOnShow() const override { return true; }
    void showEvent(QShowEvent* event) override;

private slots:
    void onValueChange(int value);

private:
    void updateLabels();

    QSlider* sliderX = nullptr;
    QSlider* sliderY = nullptr;
    QLabel* valueX = nullptr;
    QLabel* valueY = nullptr;
};
