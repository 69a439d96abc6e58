// The levels dialog: the active layer's histogram over an input bar with black, middle and white
// knobs and an output bar with black and white knobs; every knob movement previews at once, and
// OK applies the levels as one step. In its line-extraction mode the same dialog shows only the
// input bar and extracts the lines instead.
#pragma once

#include "image/plain/lut.h"
#include "ui/dialogs/filter/dialog_filter_frame.h"

class WidgetHistogram;
class WidgetLevelTrackbar;

// The gamma the middle knob gives between the black and white knobs (0..255): 0 to 1 on the left
// half, 1 to 5 on the right, exactly 1 within a knob's step of the centre.
double LevelGamma(double black, double middle, double white);
// The engine's record from the knobs: fractions of 255 and the gamma above.
neet::TLevelParam LevelParamFromKnobs(double black, double middle, double white, double outputBlack,
                                      double outputWhite);

// The dialog's two filters.
enum TLevelMode : int { kLevelModeLevels = 0, kLevelModeLineExtract = 1 };

class DialogFilterLevel : public DialogFilterFrame {
    Q_OBJECT

public:
    explicit DialogFilterLevel(QWidget* parent = nullptr);
    DialogFilterLevel(int mode, QWidget* parent);

    int mode() const { return levelMode; }
    ~DialogFilterLevel() override;

    WidgetHistogram* histogram() const { return histogramWidget; }
    WidgetLevelTrackbar* inputBar() const { return input; }
    WidgetLevelTrackbar* outputBar() const { return output; }
    // The record the knobs give now.
    neet::TLevelParam params() const;

    // The kept position, for tests that start from a fresh run.
    static void forgetPosition();

protected:
    void updatePreview(neet::KeshelCanvas& canvas) override;
    void applyFilter() override;
    bool previewsOnShow() const override { return true; }
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The knob callbacks are plain functions: they reach the dialog being shown through this.
    static DialogFilterLevel* shown;
    static void onTrackbarChange();
    void paintHistogramRange();

    const int levelMode;
    WidgetHistogram* histogramWidget = nullptr;
    WidgetLevelTrackbar* input = nullptr;
    WidgetLevelTrackbar* output = nullptr;
};
