/*
 * Holds six small filter dialogs built to one pattern: the constructor fills the rows from session
 * memory or fixed defaults, connects the signals and calls finishConstruction() last. Brightness,
 * Gaussian blur, unsharp mask and noise report a change through markChanged(), leaving the preview
 * to the frame's timing, while mosaic and posterization call preview() straight from their slots.
 * updatePreview() reads the widgets live. applyFilter() copies the values first and hands runApply
 * a lambda that works on the controller's frame.
 */
#include "ui/dialogs/filter/dialog_filter_small.h"

#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>

#include "base/system/clock.h"
#include "base/system/ui_scale.h"
#include "canvas/controller/controller.h"
#include "canvas/input/canvas.h"
#include "filters/core/lut_filters.h"
#include "filters/kernels/filter_kernels.h"
#include "filters/kernels/noise.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/filter/filter_values.h"

namespace {

// Text group bases.
constexpr int kBrightText = 1700;
constexpr int kGaussText = 600;
constexpr int kUnsharpText = 500;
constexpr int kNoiseText = 1600;
constexpr int kMosaicText = 900;
constexpr int kPosterText = 1800;

constexpr TFilterPreviewTiming kBrightTiming{100, 50};
constexpr TFilterPreviewTiming kBlurTiming{100, 500};
// Used by the two spin box dialogs, which preview from their own slots and do not go through
// markChanged().
constexpr TFilterPreviewTiming kImmediate{};

// Design width of the one-row dialogs.
constexpr int kWideDialog = 350;

// Replaces just the width with the scaled design width; the height stays what the frame worked
// out.
QSize WideHint(const QSize& hint) {
    return QSize(neet::ScaleUI(kWideDialog), hint.height());
}

}  // namespace

// --- Brightness / contrast -----------------------------------------------------------------------

DialogFilterBright::DialogFilterBright(QWidget* parent)
    : DialogFilterFrame(FilterMemory().bright.position, kBrightText, kBrightTiming, parent) {
    setWindowTitle(text(0));
    // Both sliders start at 0 for each new dialog, and their values are not written to the session
    // memory; the labels start at "0" to match.
    bright = HorizontalSlider(this, -100, 100, 0, false);
    contrast = HorizontalSlider(this, -100, 100, 0, false);
    brightValue = new QLabel("0", this);
    contrastValue = new QLabel("0", this);
    addRow(new QLabel(text(1), this), bright, brightValue, 2, 6, 1);
    addRow(new QLabel(text(2), this), contrast, contrastValue, 2, 6, 1);
    addPreviewBox(3);
    addButtons();
    connect(bright, &QSlider::valueChanged, this, &DialogFilterBright::onBrightChange);
    connect(contrast, &QSlider::valueChanged, this, &DialogFilterBright::onContrastChange);
    finishConstruction();
}

void DialogFilterBright::forgetSession() {
    FilterMemory().bright = {};
}

// Updates the label before reporting the change, so the number follows the drag even while the
// preview waits. onContrastChange() does the same for the other slider.
void DialogFilterBright::onBrightChange(int value) {
    brightValue->setText(signedValueText(value));
    markChanged();
}

void DialogFilterBright::onContrastChange(int value) {
    contrastValue->setText(signedValueText(value));
    markChanged();
}

void DialogFilterBright::updatePreview(neet::KeshelCanvas& canvas) {
    neet::PreviewBrightness(canvas, bright->value(), contrast->value());
}

void DialogFilterBright::applyFilter() {
    // The values are copied so that the lambda does not refer to the sliders.
    const int b = bright->value();
    const int c = contrast->value();
    runApply("Bright: ", [b, c](neet::KeshelCanvas& canvas, neet::TProgressFunc progress) {
        return neet::FilterBrightness(canvas.GetController()->Frame(), b, c, progress);
    });
}

// --- Gaussian blur -------------------------------------------------------------------------------

DialogFilterGauss::DialogFilterGauss(QWidget* parent)
    : DialogFilterFrame(FilterMemory().gauss.position, kGaussText, kBlurTiming, parent) {
    setWindowTitle(text(0));
    // A negative position means that no radius has been chosen yet. The default radius of 4 is
    // then turned into a slider position and stored, so the next dialog finds a valid position.
    // The memory keeps the position on the non-linear scale, not the radius.
    if (FilterMemory().gauss.radiusPos < 0)
        FilterMemory().gauss.radiusPos = radiusPosition(gaussRadiusScale(), 4.0);
    radiusSlider =
        HorizontalSlider(this, 0, kRadiusSliderMax, FilterMemory().gauss.radiusPos, true);
    // radius() reads the slider, so the slider has to exist before this label is made.
    value = new QLabel(radiusText(radius()), this);
    addRow(new QLabel(text(1), this), radiusSlider, value, 1, 5, 1);
    addPreviewBox(2);
    addButtons();
    connect(radiusSlider, &QSlider::valueChanged, this, &DialogFilterGauss::onValueChange);
    finishConstruction();
}

void DialogFilterGauss::forgetSession() {
    FilterMemory().gauss = {};
}

// The label, the preview and the final filter all take the radius from here, so the three agree on
// one slider position.
double DialogFilterGauss::radius() const {
    return radiusAt(gaussRadiusScale(), radiusSlider->value());
}

// The position is remembered on each change, not on OK, so a cancelled dialog still passes its
// last radius to the next one.
void DialogFilterGauss::onValueChange(int position) {
    value->setText(radiusText(radius()));
    markChanged();
    FilterMemory().gauss.radiusPos = position;
}

void DialogFilterGauss::updatePreview(neet::KeshelCanvas& canvas) {
    neet::PreviewGaussBlurFilter(canvas, radius());
}

void DialogFilterGauss::applyFilter() {
    const double r = radius();
    runApply("Gaussian Blur: ", [r](neet::KeshelCanvas& canvas, neet::TProgressFunc progress) {
        return neet::ApplyGaussBlurFilter(canvas.GetController()->Frame(), r, progress);
    });
}

// --- Unsharp mask --------------------------------------------------------------------------------

DialogFilterUnsharpMask::DialogFilterUnsharpMask(QWidget* parent)
    : DialogFilterFrame(FilterMemory().unsharp.position, kUnsharpText, kBlurTiming, parent) {
    setWindowTitle(text(0));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    // Same rule as in the Gaussian dialog, but with a default radius of 1 on this dialog's own
    // scale.
    if (FilterMemory().unsharp.radiusPos < 0)
        FilterMemory().unsharp.radiusPos = radiusPosition(unsharpRadiusScale(), 1.0);
    radiusPos =
        HorizontalSlider(this, 0, kRadiusSliderMax, FilterMemory().unsharp.radiusPos, false);
    // The amount is a percentage from 1 to 300, so it cannot be set to zero.
    amount = HorizontalSlider(this, 1, 300, FilterMemory().unsharp.amount, false);
    radiusValue = new QLabel(this);
    amountValue = new QLabel(this);
    addRow(new QLabel(text(1), this), radiusPos, radiusValue, 0, 1, 0);
    addRow(new QLabel(text(2), this), amount, amountValue, 0, 1, 0);
    addPreviewBox(3);
    addButtons();
    // Both labels are created empty. This fills them once the sliders hold their values, and it
    // must come after the labels exist.
    updateLabels();
    connect(radiusPos, &QSlider::valueChanged, this, &DialogFilterUnsharpMask::onValueChange);
    connect(amount, &QSlider::valueChanged, this, &DialogFilterUnsharpMask::onValueChange);
    finishConstruction();
}

void DialogFilterUnsharpMask::forgetSession() {
    FilterMemory().unsharp = {};
}

QSize DialogFilterUnsharpMask::sizeHint() const {
    return WideHint(DialogFilterFrame::sizeHint());
}

double DialogFilterUnsharpMask::radius() const {
    return radiusAt(unsharpRadiusScale(), radiusPos->value());
}

void DialogFilterUnsharpMask::updateLabels() {
    radiusValue->setText(radiusText(radius()));
    amountValue->setText(QString::number(amount->value()) + " %");
}

// One slot serves both sliders. It ignores the argument, which could come from either, and reads
// both values again.
void DialogFilterUnsharpMask::onValueChange(int) {
    updateLabels();
    markChanged();
    FilterMemory().unsharp.radiusPos = radiusPos->value();
    FilterMemory().unsharp.amount = amount->value();
}

void DialogFilterUnsharpMask::updatePreview(neet::KeshelCanvas& canvas) {
    neet::PreviewUnsharpFilter(canvas, radius(), amount->value());
}

void DialogFilterUnsharpMask::applyFilter() {
    // Radius and amount are fixed here, before the filter starts; the radius is the converted
    // value, not the slider position.
    const double r = radius();
    const int a = amount->value();
    runApply("UnsharpMask: ", [r, a](neet::KeshelCanvas& canvas, neet::TProgressFunc progress) {
        return neet::ApplyUnsharpFilter(canvas.GetController()->Frame(), r, a, progress);
    });
}

// --- Noise ---------------------------------------------------------------------------------------

DialogFilterNoise::DialogFilterNoise(QWidget* parent)
    : DialogFilterFrame(FilterMemory().noise.position, kNoiseText, kBlurTiming, parent) {
    setWindowTitle(text(0));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    // The strength is restored from the session, but the type is not: each new dialog starts with
    // the first entry.
    strength = HorizontalSlider(this, 1, 255, FilterMemory().noise.strength, true);
    value = new QLabel(QString::number(FilterMemory().noise.strength), this);
    addRow(new QLabel(text(1), this), strength, value, 0, 1, 0);
    type = new QComboBox(this);
    // The order of the entries matters, because the index (0 or 1) is handed to the noise kernel
    // as the kind.
    type->addItem(text(3));
    type->addItem(text(4));
    addRow(new QLabel(text(2), this), type, nullptr, 1, 2, 0);
    addButtons();
    connect(strength, &QSlider::valueChanged, this, &DialogFilterNoise::onValueChange);
    // Connected after the entries are added. Adding the first entry to an empty combo box moves
    // the index from -1 to 0 and emits this signal, which would otherwise report a change during
    // construction.
    connect(type, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DialogFilterNoise::onCombo);
    finishConstruction();
}

void DialogFilterNoise::forgetSession() {
    FilterMemory().noise = {};
}

QSize DialogFilterNoise::sizeHint() const {
    return WideHint(DialogFilterFrame::sizeHint());
}

// Receives the raw slider value from 1 to 255, which is what the label shows and the memory keeps.
// The conversion by noiseAmount() happens later, in the preview and in the apply.
void DialogFilterNoise::onValueChange(int v) {
    value->setText(QString::number(v));
    FilterMemory().noise.strength = v;
    markChanged();
}

// The type waits for the pause like the slider.
void DialogFilterNoise::onCombo(int) {
    markChanged();
}

void DialogFilterNoise::updatePreview(neet::KeshelCanvas& canvas) {
    // Uses the same conversion and type index as applyFilter(); change both together, or the
    // preview will differ from the result.
    neet::PreviewNoiseFilter(canvas, noiseAmount(strength->value()), type->currentIndex());
}

void DialogFilterNoise::applyFilter() {
    const double a = noiseAmount(strength->value());
    const int kind = type->currentIndex();
    // With the processing bar, whose Esc and Stop reach the kernel through the progress.
    runApply("Noise: ",
             [a, kind](neet::KeshelCanvas& canvas, neet::TProgressFunc progress) {
                 return neet::ApplyNoiseFilter(canvas.GetController()->Frame(), a, kind, progress);
             },
             {true, false, true});
}

// --- Mosaic --------------------------------------------------------------------------------------

DialogFilterMosaic::DialogFilterMosaic(QWidget* parent)
    : DialogFilterFrame(FilterMemory().mosaic.position, kMosaicText, kImmediate, parent) {
    setWindowTitle(text(0));
    size = new QSpinBox(this);
    // The range has to be set before the value: a spin box starts with a range of 0 to 99, so a
    // remembered size of 200 would be cut to 99.
    size->setRange(2, 256);
    size->setValue(FilterMemory().mosaic.size);
    addRow(new QLabel(text(1), this), size, nullptr, 1, 3, 0);
    addButtons();
    // Connected after setValue(), so restoring the size does not start a preview.
    connect(size, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &DialogFilterMosaic::onSpinChange);
    finishConstruction();
}

void DialogFilterMosaic::forgetSession() {
    FilterMemory().mosaic = {};
}

// The size is saved when the dialog hides, whichever way it closes, and not on each change. A
// forgetSession() call while the dialog is visible is therefore partly undone when it hides.
void DialogFilterMosaic::hideEvent(QHideEvent* event) {
    FilterMemory().mosaic.size = size->value();
    DialogFilterFrame::hideEvent(event);
}

void DialogFilterMosaic::onSpinChange(int) {
    preview();
}

// Passes the one size for both dimensions, as applyFilter() does, and logs how long the preview
// took.
void DialogFilterMosaic::updatePreview(neet::KeshelCanvas& canvas) {
    const int64_t start = neet::GetTimeMs();
    const int s = size->value();
    neet::PreviewMosaicFilter(canvas, s, s, true);
    WidgetCanvas::host().benchLog("Mosaic_Preview: " + QString::number(neet::GetTimeMs() - start) +
                                  " [ms]");
}

void DialogFilterMosaic::applyFilter() {
    const int s = size->value();
    runApply("Mosai: ",
             [s](neet::KeshelCanvas& canvas, neet::TProgressFunc progress) {
                 return neet::ApplyMosaicFilter(canvas.GetController()->Frame(), s, s, true,
                                                progress);
             },
             {true, true, false});
}

// --- Posterization -------------------------------------------------------------------------------

DialogFilterPoster::DialogFilterPoster(QWidget* parent)
    : DialogFilterFrame(FilterMemory().poster.position, kPosterText, kImmediate, parent) {
    setWindowTitle(text(0));
    steps = new QSpinBox(this);
    // The range comes first here too: with the default maximum of 99, a remembered 120 would be
    // cut down.
    steps->setRange(2, 128);
    steps->setValue(FilterMemory().poster.steps);
    addRow(new QLabel(text(1), this), steps, nullptr, 0, 1, 0);
    addButtons();
    // Connecting last keeps setValue() above from calling onSpin(), which would preview before
    // construction is finished.
    connect(steps, QOverload<int>::of(&QSpinBox::valueChanged), this, &DialogFilterPoster::onSpin);
    finishConstruction();
}

void DialogFilterPoster::forgetSession() {
    FilterMemory().poster = {};
}

// Unlike the mosaic size, the step count is remembered on each change, before the preview is
// drawn.
void DialogFilterPoster::onSpin(int value) {
    FilterMemory().poster.steps = value;
    preview();
}

void DialogFilterPoster::updatePreview(neet::KeshelCanvas& canvas) {
    neet::PreviewPosterize(canvas, steps->value());
}

void DialogFilterPoster::applyFilter() {
    // Takes the count from the spin box, the same source as the preview, and copies it for the
    // lambda.
    const int s = steps->value();
    runApply("Poster: ",
             [s](neet::KeshelCanvas& canvas, neet::TProgressFunc progress) {
                 return neet::FilterPosterize(canvas.GetController()->Frame(), s, progress);
             },
             {true, true, false});
}
