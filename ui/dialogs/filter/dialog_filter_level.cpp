/*
 * Builds a levels or line-extraction dialog from a histogram and two knob bars. A knob event
 * reaches a static callback, which finds the open dialog through a shared pointer, redraws the
 * histogram range and asks for a preview. Preview and apply both read the knobs through params(),
 * so they work from the same record. The mode fixed at construction picks the engine call in both
 * places.
 */
#include "ui/dialogs/filter/dialog_filter_level.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QShowEvent>
#include <cmath>

#include "canvas/controller/controller.h"
#include "canvas/input/canvas.h"
#include "filters/core/lut_filters.h"
#include "filters/kernels/monochrome.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/widgets/trackbar_model.h"
#include "ui/widgets/widget_histogram.h"
#include "ui/widgets/widget_trackbar.h"

namespace {

constexpr int kLevelTextInput = 0;
constexpr int kLevelTextOutput = 1;
constexpr int kLevelTextTitle = 2;
constexpr int kLineExtractTextTitle = 3;

}  // namespace

// The range is black to white + 1, so the divisor is at least 1 while white is not below black.
// With black 0 and white 255, middle 64 gives t = 0.25 and gamma 0.5, and middle 192 gives t =
// 0.75 and gamma 3. The halves meet at t = 0.5 with gamma 1. There the centre is 128, and a middle
// from 127 up to, but not including, 130 snaps to exactly 1.
double LevelGamma(double black, double middle, double white) {
    const double top = white + 1;
    const double t = (middle - black) / (top - black);
    const double g = t < 0.5 ? 2 * t : 8 * (t - 0.5) + 1;
    const double centre = std::trunc((black + top) * 0.5);
    const double knob = std::trunc(middle);
    return std::abs(centre - knob) <= 1 ? 1.0 : g;
}

neet::TLevelParam LevelParamFromKnobs(double black, double middle, double white, double outputBlack,
                                      double outputWhite) {
    neet::TLevelParam p;
    p.inputLow = black / 255;
    p.inputMiddle = middle / 255;
    p.inputHigh = white / 255;
    p.outputLow = outputBlack / 255;
    p.outputHigh = outputWhite / 255;
    p.gamma = LevelGamma(black, middle, white);
    return p;
}

DialogFilterLevel* DialogFilterLevel::shown = nullptr;

void DialogFilterLevel::forgetPosition() {
    FilterMemory().level = {};
}

DialogFilterLevel::DialogFilterLevel(QWidget* parent)
    : DialogFilterLevel(kLevelModeLevels, parent) {}

DialogFilterLevel::DialogFilterLevel(int mode, QWidget* parent)
    : DialogFilterFrame(FilterMemory().level.position, 0, {}, parent), levelMode(mode) {
    const bool levels = mode == kLevelModeLevels;
    setWindowTitle(text(levels ? kLevelTextTitle : kLineExtractTextTitle));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    histogramWidget = new WidgetHistogram(this);
    // The histogram is counted here, once; later knob moves just repaint it with new limits.
    // Without a canvas nothing is counted.
    if (WidgetCanvas* canvas = activeCanvas())
        if (canvas->canvas()) histogramWidget->computeLevelHistogram(canvas->canvas()->GetEngine());
    rows()->addWidget(histogramWidget);
    input = new WidgetLevelTrackbar(3, this);
    output = new WidgetLevelTrackbar(2, this);
    addRow(new QLabel(text(kLevelTextInput), this), input, nullptr, 1, 3, 0);
    // Line extraction keeps the output bar at its start, out of sight.
    if (levels)
        addRow(new QLabel(text(kLevelTextOutput), this), output, nullptr, 1, 3, 0);
    else
        output->hide();
    for (WidgetLevelTrackbar* bar : {input, output}) {
        bar->setPressCallback(&DialogFilterLevel::onTrackbarChange);
        bar->setMoveCallback(&DialogFilterLevel::onTrackbarChange);
        bar->setReleaseCallback(&DialogFilterLevel::onTrackbarChange);
    }
    addButtons();
    shown = this;
    finishConstruction();
}

DialogFilterLevel::~DialogFilterLevel() {
    // A dialog built later may have taken over the pointer, so it is cleared only when it still
    // refers to this one.
    if (shown == this) shown = nullptr;
}

// In line extraction the hidden output bar is still read, so it must exist in both modes.
neet::TLevelParam DialogFilterLevel::params() const {
    TrackbarModel& in = input->model();
    TrackbarModel& out = output->model();
    return LevelParamFromKnobs(in.knobAt(0), in.knobAt(1), in.knobAt(2), out.knobAt(0),
                               out.knobAt(1));
}

void DialogFilterLevel::paintHistogramRange() {
    TrackbarModel& in = input->model();
    histogramWidget->paintHistogram(int(in.knobAt(0)), int(in.knobAt(2)));
    histogramWidget->update();
}

void DialogFilterLevel::onTrackbarChange() {
    // Knob events that come before the dialog is visible, or after it is hidden, are dropped here.
    if (!shown || !shown->isVisible()) return;
    shown->paintHistogramRange();
    shown->preview();
}

void DialogFilterLevel::updatePreview(neet::KeshelCanvas& canvas) {
    if (levelMode == kLevelModeLevels)
        neet::PreviewLevel(canvas, params());
    else
        neet::PreviewLineExtract(canvas, params());
}

void DialogFilterLevel::applyFilter() {
    // The record is taken once and the lambda holds it by reference, so runApply must be finished
    // with the lambda before this function returns.
    const neet::TLevelParam p = params();
    const bool levels = levelMode == kLevelModeLevels;
    runApply("Level: ", [&p, levels](neet::KeshelCanvas& canvas, neet::TProgressFunc progress) {
        return levels ? neet::FilterLevel(canvas.GetController()->Frame(), p, progress)
                      : neet::FilterLineExtract(canvas.GetController()->Frame(), p, progress);
    });
}

void DialogFilterLevel::showEvent(QShowEvent* event) {
    paintHistogramRange();
    DialogFilterFrame::showEvent(event);
}

void DialogFilterLevel::resizeEvent(QResizeEvent* event) {
    DialogFilterFrame::resizeEvent(event);
    paintHistogramRange();
}
