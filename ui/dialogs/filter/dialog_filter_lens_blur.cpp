/*
 * Runs the lens blur dialog, whose preview is rendered in slices instead of in one call.
 * startPreview sets up the CLensBlur object for the current radius and brightness, and stepPreview
 * advances it on each tick until it reports the end. The dialog keeps its own timer, pending mark
 * and preview box, as the frame's timer is switched off by an empty timing. The lens state is
 * reset and running cleared when the dialog hides and before an apply, so no tick goes on with a
 * dropped render.
 */
#include "ui/dialogs/filter/dialog_filter_lens_blur.h"

#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "base/system/clock.h"
#include "base/system/wait_cursor.h"
#include "canvas/controller/controller.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "canvas/view/view_layer_cache.h"
#include "filters/kernels/lens_blur.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/filter/blur_values.h"
#include "ui/dialogs/filter/filter_values.h"

namespace {

constexpr int kLensText = 800;
constexpr int kBrightnessMin = 200;
constexpr int kBrightnessMax = 400;
constexpr double kFirstRadius = 4.0;

}  // namespace

DialogFilterLensBlur::DialogFilterLensBlur(QWidget* parent)
    : DialogFilterFrame(FilterMemory().lens.position, kLensText, {}, parent),
      lens(std::make_unique<neet::CLensBlur>()) {
    setWindowTitle(text(0));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    // A negative position means none has been chosen yet; the one for a radius of 4.0 is worked
    // out and stored.
    if (FilterMemory().lens.radiusPos < 0)
        FilterMemory().lens.radiusPos = radiusPosition(lensRadiusScale(), kFirstRadius);
    radiusPos = HorizontalSlider(this, 0, kRadiusSliderMax, FilterMemory().lens.radiusPos);
    // Unlike the radius, the brightness is not remembered and starts at its minimum each time.
    brightness = HorizontalSlider(this, kBrightnessMin, kBrightnessMax, kBrightnessMin);
    radiusValue = new QLabel("1", this);
    brightnessValue = new QLabel("2.0", this);
    addRow(new QLabel(text(1), this), radiusPos, radiusValue, 2, 5, 1);
    addRow(new QLabel(text(3), this), brightness, brightnessValue, 2, 5, 1);
    check = new QCheckBox(text(2), this);
    check->setChecked(true);
    rows()->addWidget(check);
    addButtons();
    updateLabels();
    connect(radiusPos, &QSlider::valueChanged, this, &DialogFilterLensBlur::onValueChange);
    connect(brightness, &QSlider::valueChanged, this, &DialogFilterLensBlur::onValueChange);
    connect(check, &QCheckBox::clicked, this, &DialogFilterLensBlur::onPreviewChecked);
    // Lets showEvent start the timer; a show before this point would find the dialog half built.
    ready = true;
}

DialogFilterLensBlur::~DialogFilterLensBlur() = default;

void DialogFilterLensBlur::forgetSession() {
    FilterMemory().lens = {};
}

double DialogFilterLensBlur::radius() const {
    return radiusAt(lensRadiusScale(), radiusPos->value());
}

void DialogFilterLensBlur::updateLabels() {
    radiusValue->setText(radiusText(radius()));
    brightnessValue->setText(lensBrightnessText(brightness->value()));
}

// Only notes the change. A render already under way goes on in slices until the pause is over and
// timerEvent restarts it with the new values.
void DialogFilterLensBlur::onValueChange(int) {
    updateLabels();
    pending = true;
    lastChange = neet::GetTimeMs();
    FilterMemory().lens.radiusPos = radiusPos->value();
}

void DialogFilterLensBlur::startPreview() {
    WidgetCanvas* canvas = activeCanvas();
    if (!canvas || !canvas->canvas()) return;
    neet::KeshelCanvas& keshel = *canvas->canvas();
    // The engine scales a whole radius to the level; hand it the one whose scaled value is the
    // level radius of the unrounded one.
    const double scale = keshel.GetView()->GetLayerCache()->GetScale();
    int r = lensRenderRadius(radius(), scale);
    // Undoes the engine's scaling in advance: a level radius of 3 at scale 0.5 is passed as 6,
    // which the engine brings back to 3. The cap keeps small scales from exceeding the largest
    // radius.
    if (scale < 1.0) r = std::min(neet::kMaxLensBlurRadius, int(r / scale));
    neet::StartLensBlurPreview(keshel, *lens, r, lensBrightness(brightness->value()));
    // Nothing is rendered yet; this lets stepPreview do its work.
    running = true;
}

void DialogFilterLensBlur::stepPreview() {
    WidgetCanvas* canvas = activeCanvas();
    if (!canvas || !canvas->canvas() || !running) return;
    if (check->isChecked()) {
        // A true result means the render is complete; later ticks then return early until running
        // is set again.
        if (neet::StepLensBlurPreview(*canvas->canvas(), *lens, kSliceMs)) running = false;
    } else {
        // Dropping once is enough to show the unfiltered image, so stepping stops as well.
        neet::DropPreview(*canvas->canvas());
        running = false;
    }
    canvas->onUpdateDirty();
}

// The progressive preview runs on its own tick, not the frame's delayed preview.
void DialogFilterLensBlur::updatePreview(neet::KeshelCanvas&) {
    // stepPreview returns at once unless running is set, and a finished or dropped preview has
    // cleared it.
    running = true;
    stepPreview();
}

void DialogFilterLensBlur::onPreviewChecked(bool) {
    // Handles both directions: unchecking drops the preview in this step, checking again goes on
    // with the lens object as it stands.
    running = true;
    stepPreview();
}

void DialogFilterLensBlur::showEvent(QShowEvent* event) {
    DialogFilterFrame::showEvent(event);
    // stopTimer zeroes the id, so a dialog shown again after closing gets a new timer and a new
    // start.
    if (ready && timerId == 0) {
        timerId = startTimer(kTickMs, Qt::CoarseTimer);
        // The first tick past the pause starts once more from a fresh copy.
        pending = true;
        lastChange = neet::GetTimeMs();
        startPreview();
    }
    stepPreview();
}

void DialogFilterLensBlur::hideEvent(QHideEvent* event) {
    DialogFilterFrame::hideEvent(event);
    // Lets go of the render state; clearing running keeps a tick that still arrives from stepping
    // it.
    lens->Reset();
    running = false;
}

void DialogFilterLensBlur::timerEvent(QTimerEvent* event) {
    if (timerId == 0 || event->timerId() != timerId) {
        DialogFilterFrame::timerEvent(event);
        return;
    }
    if (pending && neet::GetTimeMs() - lastChange > kPauseMs) {
        // The wait cursor covers the start only, not the slices that follow.
        neet::CWaitCursorScope wait;
        startPreview();
        pending = false;
    }
    // Runs on every tick, so the first slice follows in the same tick as a restart.
    stepPreview();
}

void DialogFilterLensBlur::stopTimer() {
    if (timerId != 0) killTimer(timerId);
    timerId = 0;
}

void DialogFilterLensBlur::done(int result) {
    // Stops this dialog's own timer; the frame's done only knows about its own.
    stopTimer();
    DialogFilterFrame::done(result);
}

void DialogFilterLensBlur::applyFilter() {
    // The apply's progress lets events through: no tick may render into the view meanwhile.
    stopTimer();
    lens->Reset();
    running = false;
    // Scale 1.0 gives the radius for the full-size image, where the preview uses that of the shown
    // level.
    const int r = lensRenderRadius(radius(), 1.0);
    const double exponent = lensBrightness(brightness->value());
    runApply("LensBlur: ", [r, exponent](neet::KeshelCanvas& canvas, neet::TProgressFunc progress) {
        return neet::ApplyLensBlurFilter(canvas.GetController()->Frame(), r, exponent, progress,
                                         "");
    });
}
