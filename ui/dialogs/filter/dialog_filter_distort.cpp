/*
 * Builds the swirl and wave dialogs, which turn slider values into kernel arguments and leave
 * timing, preview and apply sequence to DialogFilterFrame. A slider change updates the label and
 * calls markChanged; the frame's timer later calls updatePreview, and applyFilter reads the
 * sliders again for the run on the controller's frame. The swirl keeps only its window position in
 * FilterMemory, while the wave also stores both values on each change and opens with them.
 */
#include "ui/dialogs/filter/dialog_filter_distort.h"

#include <QLabel>
#include <QSlider>

#include "base/numeric/math_util.h"
#include "base/system/ui_scale.h"
#include "canvas/controller/controller.h"
#include "canvas/input/canvas.h"
#include "filters/kernels/swirl_wave.h"
#include "ui/dialogs/dialog_memory.h"

namespace {

constexpr int kSwirlText = 1400;
constexpr int kWaveText = 1500;

// Both wait for the slider to rest, as the blurs do; a preview of a whole turn costs as much.
constexpr TFilterPreviewTiming kDistortTiming{100, 300};
// Unscaled width; both sizeHint overrides pass it through ScaleUI.
constexpr int kDistortDialogWidth = 350;

// The wave's captions have no row in the text table; like the menu entries themselves they read
// the same in every language.
const char* const kWaveAmplitudeCaption = "Amplitude";
const char* const kWaveLengthCaption = "Wavelength";

QString PixelsText(int value) {
    return QString::number(value) + " px";
}

}  // namespace

// --- Swirl ---------------------------------------------------------------------------------------

DialogFilterSwirl::DialogFilterSwirl(QWidget* parent)
    : DialogFilterFrame(FilterMemory().swirl.position, kSwirlText, kDistortTiming, parent) {
    setWindowTitle(text(0));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    // Every opening starts unturned.
    angle = HorizontalSlider(this, -720, 720, 0, false);
    // Written by hand to match the slider's start at 0, as no signal is connected yet to fill it.
    value = new QLabel("0 deg", this);
    addRow(nullptr, angle, value, 0, 7, 1);
    addButtons();
    connect(angle, &QSlider::valueChanged, this, &DialogFilterSwirl::onValueChange);
    finishConstruction();
}

void DialogFilterSwirl::forgetSession() {
    FilterMemory().swirl = {};
}

QSize DialogFilterSwirl::sizeHint() const {
    // Only the width is fixed by the dialog; the height stays what the frame's layout asks for.
    return QSize(neet::ScaleUI(kDistortDialogWidth), DialogFilterFrame::sizeHint().height());
}

// The slider counts degrees and the kernel takes radians: 180 gives about 3.14, and the end stop
// of 720, two full turns, about 12.57. Preview and apply both go through here.
double DialogFilterSwirl::radians() const {
    return neet::DegToRad(angle->value());
}

void DialogFilterSwirl::onValueChange(int degrees) {
    value->setText(QString::number(degrees) + " deg");
    markChanged();
}

void DialogFilterSwirl::updatePreview(neet::KeshelCanvas& canvas) {
    neet::PreviewSwirlFilter(canvas, radians());
}

void DialogFilterSwirl::applyFilter() {
    const double a = radians();
    runApply("Swirl: ", [a](neet::KeshelCanvas& canvas, neet::TProgressFunc progress) {
        return neet::ApplySwirlFilter(canvas.GetController()->Frame(), a, progress);
    });
}

// --- Wave ----------------------------------------------------------------------------------------

DialogFilterWave::DialogFilterWave(QWidget* parent)
    : DialogFilterFrame(FilterMemory().wave.position, kWaveText, kDistortTiming, parent) {
    setWindowTitle(text(0));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    // Both sliders open at the remembered values, and setValue clamps them to the range. The
    // wavelength's lower bound of 4 also keeps a zero length from reaching the kernel.
    amplitude = HorizontalSlider(this, 0, 100, FilterMemory().wave.amplitude, false);
    length = HorizontalSlider(this, 4, 400, FilterMemory().wave.length, false);
    amplitudeValue = new QLabel(this);
    lengthValue = new QLabel(this);
    addRow(new QLabel(kWaveAmplitudeCaption, this), amplitude, amplitudeValue, 2, 6, 1);
    addRow(new QLabel(kWaveLengthCaption, this), length, lengthValue, 2, 6, 1);
    addButtons();
    // The sliders got their values before the connections below, so no signal fills the labels;
    // they must exist by now.
    updateLabels();
    connect(amplitude, &QSlider::valueChanged, this, &DialogFilterWave::onValueChange);
    connect(length, &QSlider::valueChanged, this, &DialogFilterWave::onValueChange);
    finishConstruction();
}

void DialogFilterWave::forgetSession() {
    FilterMemory().wave = {};
}

QSize DialogFilterWave::sizeHint() const {
    return QSize(neet::ScaleUI(kDistortDialogWidth), DialogFilterFrame::sizeHint().height());
}

void DialogFilterWave::updateLabels() {
    amplitudeValue->setText(PixelsText(amplitude->value()));
    lengthValue->setText(PixelsText(length->value()));
}

// Shared by both sliders, so the argument does not tell which one moved; labels and memory are
// refreshed from both. Memory is written here and not on OK, so the values stay after a Cancel as
// well.
void DialogFilterWave::onValueChange(int) {
    updateLabels();
    FilterMemory().wave.amplitude = amplitude->value();
    FilterMemory().wave.length = length->value();
    markChanged();
}

void DialogFilterWave::updatePreview(neet::KeshelCanvas& canvas) {
    neet::PreviewWaveFilter(canvas, amplitude->value(), length->value());
}

void DialogFilterWave::applyFilter() {
    // Copied out of the sliders before the run, so the kernel works with fixed numbers while its
    // progress lets events through.
    const double a = amplitude->value(), l = length->value();
    runApply("Wave: ", [a, l](neet::KeshelCanvas& canvas, neet::TProgressFunc progress) {
        return neet::ApplyWaveFilter(canvas.GetController()->Frame(), a, l, progress);
    });
}
