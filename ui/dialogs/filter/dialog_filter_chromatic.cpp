/*
 * Shifts colour channels by an X and a Y amount set on two sliders, with a preview on the canvas
 * and a final run on OK. A slider move goes through onValueChange, which updates the labels and
 * the remembered values and then marks the dialog changed for the base class. The preview and the
 * final run both read the sliders, not the memory, which serves to start the next dialog where
 * this one ended.
 */
#include "ui/dialogs/filter/dialog_filter_chromatic.h"

#include <QLabel>
#include <QSlider>

#include "canvas/controller/controller.h"
#include "canvas/input/canvas.h"
#include "filters/kernels/channel_ops.h"
#include "ui/dialogs/dialog_memory.h"

namespace {

constexpr int kChromaticText = 400;
constexpr TFilterPreviewTiming kChromaticTiming{100, 50};

}  // namespace

DialogFilterChromaticAbe::DialogFilterChromaticAbe(QWidget* parent)
    : DialogFilterFrame(FilterMemory().chromatic.position, kChromaticText, kChromaticTiming,
                        parent) {
    setWindowTitle(text(0));
    // The range is symmetric, so 0, meaning no shift, lies in the middle.
    sliderX = HorizontalSlider(this, -neet::kMaxChromaticShift, neet::kMaxChromaticShift,
                               FilterMemory().chromatic.x);
    sliderY = HorizontalSlider(this, -neet::kMaxChromaticShift, neet::kMaxChromaticShift,
                               FilterMemory().chromatic.y);
    // Placeholders until the first show writes the values.
    valueX = new QLabel("100", this);
    valueY = new QLabel("100", this);
    addRow(new QLabel("X", this), sliderX, valueX, 1, 5, 1);
    addRow(new QLabel("Y", this), sliderY, valueY, 1, 5, 1);
    addButtons();
    // The sliders got their remembered values before this connection, so no change signal reaches
    // the labels during construction; showEvent fills them in.
    connect(sliderX, &QSlider::valueChanged, this, &DialogFilterChromaticAbe::onValueChange);
    connect(sliderY, &QSlider::valueChanged, this, &DialogFilterChromaticAbe::onValueChange);
    finishConstruction();
}

void DialogFilterChromaticAbe::forgetSession() {
    FilterMemory().chromatic = {};
}

// Besides the labels this writes the filter memory, so the values are remembered even when the
// dialog is cancelled later.
void DialogFilterChromaticAbe::updateLabels() {
    valueX->setText(QString::number(sliderX->value()));
    valueY->setText(QString::number(sliderY->value()));
    FilterMemory().chromatic.x = sliderX->value();
    FilterMemory().chromatic.y = sliderY->value();
}

void DialogFilterChromaticAbe::showEvent(QShowEvent* event) {
    DialogFilterFrame::showEvent(event);
    // Without this call an untouched slider would keep showing the "100" placeholder, whatever its
    // value.
    updateLabels();
}

void DialogFilterChromaticAbe::onValueChange(int) {
    // Labels and memory are brought up to date first, so they already match the sliders when the
    // base class hears of the change.
    updateLabels();
    markChanged();
}

void DialogFilterChromaticAbe::updatePreview(neet::KeshelCanvas& canvas) {
    // Unlike the final run, the preview has no shortcut for a shift of 0, 0: moving both sliders
    // back to the middle must replace the shifted picture shown before.
    neet::PreviewChromaticAberration(canvas, sliderX->value(), sliderY->value());
}

void DialogFilterChromaticAbe::applyFilter() {
    // Read once into locals, which the lambda captures by value, so the run works with the same
    // two numbers the zero test saw and does not touch the widgets.
    const int x = sliderX->value();
    const int y = sliderY->value();
    // No shift: nothing to record, and no timing line either.
    if (x == 0 && y == 0) return;
    TFilterApplySteps steps;
    steps.repaint = false;
    runApply(
        "ChromaticAbe: ",
        [x, y](neet::KeshelCanvas& canvas, neet::TProgressFunc progress) {
            return neet::FilterChromaticAberration(canvas.GetController()->Frame(), x, y, progress);
        },
        steps);
}
