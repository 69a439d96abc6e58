/*
 * Builds and runs the three speed-line dialogs from one base class, where the line kind selects
 * the slider rows, the picker, the line parameters and the remembered values. Slider values travel
 * from the memory into the sliders at construction and on Reset, and from the sliders into a plain
 * array for each preview and for the final apply. Direction and seed are read straight from the
 * memory, so they must be stored there before a preview. The centre is derived data, computed
 * again from the document, selection and picker each time lines are drawn.
 */
#include "ui/dialogs/filter/dialog_filter_speed_lines.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

#include "base/system/clock.h"
#include "base/system/ui_scale.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/controller.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "engine/selection/selection.h"
#include "filters/kernels/filter_kernels.h"
#include "text/messages/filter_dialog_text.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/kept_position.h"
#include "ui/widgets/slider_alpha.h"
#include "ui/widgets/widget_direction.h"

namespace {

// The selection's content bounds when it holds any tile; false without.
bool SpeedLineSelectionBounds(const neet::CMangaEngine& engine, neet::TRect& bounds) {
    // On false, bounds is left as it was, which lets computeCentre() fill in the whole document
    // first and ignore the result.
    const neet::CMangaSelection* selection = engine.GetSelection(engine.currentSelection);
    if (!selection || !selection->mask.HasAnyTile()) return false;
    bounds = selection->mask.GetContentBounds();
    return true;
}

const char* SpeedLineTimingLabel(TSpeedLineKind kind) {
    switch (kind) {
        case TSpeedLineKind::kFlow:
            return "LineRyusen: ";
        case TSpeedLineKind::kUrchin:
            return "LineUrchin: ";
        default:
            return "LineConcent: ";
    }
}

}  // namespace

// Clears the window positions only; slider values, seeds, direction and the picked centre stay
// remembered.
void ForgetSpeedLinePositions() {
    TFilterDialogMemory::TSpeedLines& kept = FilterMemory().speedLines;
    for (KeptPosition* place : {&kept.concent, &kept.ryusen, &kept.urchin}) place->Forget();
}

// The base class arguments use the parameter kind, since the member lineKind is not yet set while
// the frame is being constructed.
DialogFilterSpeedLines::DialogFilterSpeedLines(TSpeedLineKind kind, KeptPosition& position,
                                               QWidget* parent)
    : DialogFilterFrame(position, SpeedLineTextBase(kind), {kTickMs, kPauseMs}, parent),
      lineKind(kind) {
    setWindowTitle(text(0));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto* sliderColumn = new QVBoxLayout;
    // Urchin lines have no picker, so their sliders take the full width; the other kinds put the
    // picker to the left of them.
    if (kind == TSpeedLineKind::kUrchin) {
        rows()->addLayout(sliderColumn);
    } else {
        auto* top = new QHBoxLayout;
        auto* left = new QVBoxLayout;
        QWidget* picker = nullptr;
        if (kind == TSpeedLineKind::kConcentrated) {
            // The picker is handed the address of the kept centre, the same value computeCentre()
            // reads, so its release only needs a preview.
            centrePicker = new WidgetLineConcentCenter(&FilterMemory().speedLines.centre, this);
            centrePicker->onRelease = [this] { preview(); };
            picker = centrePicker;
        } else {
            directionDial = new WidgetImageDir(this);
            directionDial->setAngle(SpeedLineMemory(kind).direction);
            // The dial reports its angle instead, and it has to be stored before preview() because
            // updatePreview() takes the direction from the memory.
            directionDial->onRelease = [this](double angle) {
                SpeedLineMemory(lineKind).direction = angle;
                preview();
            };
            picker = directionDial;
        }
        left->addWidget(picker);
        left->addWidget(new QLabel(uiTextFilter(SpeedLinePickerText(kind)), this));
        left->addStretch();
        top->addLayout(left);
        top->addLayout(sliderColumn);
        rows()->addLayout(top);
    }
    buildSliderRows(sliderColumn);
    reset = new QPushButton(uiTextFilter(SpeedLineResetText(kind)), this);
    seed = new QPushButton(uiTextFilter(SpeedLineSeedText(kind)), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(reset);
    buttons->addWidget(seed);
    rows()->addLayout(buttons);
    addButtons();

    // Runs before the signals are connected, so filling the sliders does not mark the dialog as
    // changed. The labels keep their "---" until updateLabels() runs, as it does at the start of
    // each preview.
    setDefaults(false);
    for (QSliderHD* s : sliders) {
        // A drag can raise both signals for one step, which only repeats the label update and the
        // change mark. valueChanged is also needed for changes without a drag, such as by keyboard
        // or setValue().
        connect(s, &QSlider::sliderMoved, this, &DialogFilterSpeedLines::onSliderMove);
        connect(s, &QSlider::valueChanged, this, &DialogFilterSpeedLines::onSliderMove);
        connect(s, &QSlider::sliderReleased, this, &DialogFilterSpeedLines::onSliderRelease);
    }
    connect(reset, &QPushButton::pressed, this, &DialogFilterSpeedLines::onPushReset);
    connect(seed, &QPushButton::pressed, this, &DialogFilterSpeedLines::onPushSeed);
    finishConstruction();
}

void DialogFilterSpeedLines::buildSliderRows(QVBoxLayout* column) {
    // The order of the row table is the shared index: sliders[i], labels[i], the remembered
    // values[i] and the parameter array all mean row i.
    for (const TSpeedLineRow& row : SpeedLineRows(lineKind)) {
        auto* slider = new QSliderHD(this);
        slider->setOrientation(Qt::Horizontal);
        slider->setRange(row.min, row.max);
        auto* label = new QLabel("---", this);
        auto* line = new QHBoxLayout;
        // Both layouts share out 12 parts, 3:8:1 normally and 3:6:3 for an aspect row, which gives
        // its value text more room at the slider's expense.
        const bool aspect = row.unit == TSpeedLineUnit::kAspect;
        line->addWidget(new QLabel(uiTextFilter(row.textId), this), 3);
        line->addWidget(slider, aspect ? 6 : 8);
        line->addWidget(label, aspect ? 3 : 1);
        column->addLayout(line);
        sliders.push_back(slider);
        labels.push_back(label);
    }
}

// The memory is reset before it is read, so the sliders receive the defaults. Once the signals are
// connected, each changed slider runs onSliderMove(), which does not store anything and so cannot
// overwrite the values still to be read in this loop. Without a canvas the centre keeps its last
// value.
void DialogFilterSpeedLines::setDefaults(bool resetValues) {
    if (WidgetCanvas* canvas = activeCanvas())
        if (canvas->canvas()) computeCentre(*canvas->canvas());
    if (resetValues) ResetSpeedLineMemory(lineKind);
    const TSpeedLineMemory& memory = SpeedLineMemory(lineKind);
    for (size_t i = 0; i < sliders.size(); ++i) sliders[i]->setValue(memory.values[i]);
}

void DialogFilterSpeedLines::computeCentre(neet::KeshelCanvas& canvas) {
    if (!canvas.IsValid()) return;
    const neet::CMangaEngine& engine = *canvas.GetEngine();
    neet::TRect area(0, 0, engine.GetWidth(), engine.GetHeight());
    // Narrows the area to the selection's content if there is one; otherwise the whole document
    // set above remains.
    SpeedLineSelectionBounds(engine, area);
    if (lineKind == TSpeedLineKind::kConcentrated) {
        // The picked point is a fraction of the area, not a pixel: 0.25 in an area that starts at
        // 100 and is 400 wide gives 100 + 0.25 * 400 = 200.
        const QPointF& picked = FilterMemory().speedLines.centre;
        centre[0] = area.x + picked.x() * area.w;
        centre[1] = area.y + picked.y() * area.h;
    } else {
        // The size is a whole number and the half is rounded down, so a width of 401 adds 200.
        centre[0] = area.x + area.w / 2;
        centre[1] = area.y + area.h / 2;
    }
}

// Writes one entry per slider without a bounds check, so out needs room for all rows; the callers
// here pass kSpeedLineMaxRows entries or the memory's own array.
void DialogFilterSpeedLines::values(int* out) const {
    for (size_t i = 0; i < sliders.size(); ++i) out[i] = sliders[i]->value();
}

void DialogFilterSpeedLines::updateLabels() {
    const std::vector<TSpeedLineRow>& rowTable = SpeedLineRows(lineKind);
    for (size_t i = 0; i < labels.size(); ++i)
        labels[i]->setText(SpeedLineValueText(rowTable[i], sliders[i]->value()));
}

void DialogFilterSpeedLines::storeSettings() {
    values(SpeedLineMemory(lineKind).values);
}

// The argument is ignored, since all labels are read afresh from their sliders. The preview is
// left to the frame's pause timing.
void DialogFilterSpeedLines::onSliderMove(int) {
    updateLabels();
    markChanged();
}

// Letting go previews at once instead of waiting for the pause, then stores all rows, not just the
// released one.
void DialogFilterSpeedLines::onSliderRelease() {
    updateLabels();
    preview();
    storeSettings();
}

// setDefaults() still computes the centre from the old pick. That does no harm because the preview
// comes last, after the pick is reset, and updatePreview() computes the centre again.
void DialogFilterSpeedLines::onPushReset() {
    setDefaults(true);
    updateLabels();
    if (centrePicker) {
        // A freshly made TSpeedLines supplies the default centre; copying just this member leaves
        // the kept window positions alone.
        FilterMemory().speedLines.centre = TFilterDialogMemory::TSpeedLines().centre;
        centrePicker->update();
    }
    if (directionDial) directionDial->setAngle(0.0);
    preview();
}

// The seed stays in the memory until the next press, so moving a slider, previewing again and
// applying all use the same random sequence.
void DialogFilterSpeedLines::onPushSeed() {
    SpeedLineMemory(lineKind).seed = NextSpeedLineSeed(neet::GetTimeMs());
    preview();
}

void DialogFilterSpeedLines::updatePreview(neet::KeshelCanvas& canvas) {
    updateLabels();
    computeCentre(canvas);
    // Sized for the kind with the most rows and zeroed, so entries beyond this kind's rows are 0.
    int v[kSpeedLineMaxRows] = {};
    values(v);
    const TSpeedLineMemory& memory = SpeedLineMemory(lineKind);
    switch (lineKind) {
        case TSpeedLineKind::kConcentrated: {
            neet::CConcentratedLines lines;
            SetSpeedLineParams(v, lines);
            neet::PreviewSpeedLineFilter(canvas, lines, centre[0], centre[1], memory.seed);
            break;
        }
        case TSpeedLineKind::kFlow: {
            neet::CFlowLines lines;
            SetSpeedLineParams(v, lines);
            lines.direction = memory.direction;
            neet::PreviewSpeedLineFilter(canvas, lines, memory.seed);
            break;
        }
        case TSpeedLineKind::kUrchin: {
            neet::CUrchinLines lines;
            SetSpeedLineParams(v, lines);
            neet::PreviewSpeedLineFilter(canvas, lines, centre[0], centre[1], memory.seed);
            break;
        }
    }
}

// Slider values, seed and direction are copied before runApply() is entered. The function passed
// to it refers to these locals and to this object, so it must not be kept beyond this call.
void DialogFilterSpeedLines::applyFilter() {
    int v[kSpeedLineMaxRows] = {};
    values(v);
    const TSpeedLineKind kind = lineKind;
    const uint32_t seedValue = SpeedLineMemory(kind).seed;
    const double direction = SpeedLineMemory(kind).direction;
    // Lines only: the dialog is gone by now, and nothing was changed without a step.
    TFilterApplySteps steps;
    steps.warn = false;
    steps.repaint = false;
    runApply(
        SpeedLineTimingLabel(kind),
        [&](neet::KeshelCanvas& canvas, neet::TProgressFunc progress) {
            // Measured on the canvas that receives the lines, so the result does not rely on the
            // centre left by the last preview.
            computeCentre(canvas);
            switch (kind) {
                case TSpeedLineKind::kConcentrated: {
                    neet::CConcentratedLines lines;
                    SetSpeedLineParams(v, lines);
                    return neet::ApplySpeedLineFilter(
                        canvas.GetController()->Frame(), canvas.GetController()->GetToolSettings(),
                        lines, centre[0], centre[1], seedValue, progress);
                }
                case TSpeedLineKind::kFlow: {
                    neet::CFlowLines lines;
                    SetSpeedLineParams(v, lines);
                    lines.direction = direction;
                    return neet::ApplySpeedLineFilter(canvas.GetController()->Frame(),
                                                      canvas.GetController()->GetToolSettings(),
                                                      lines, seedValue, progress);
                }
                // Urchin lines are handled as the default so that every path through the function
                // returns a value.
                default: {
                    neet::CUrchinLines lines;
                    SetSpeedLineParams(v, lines);
                    return neet::ApplySpeedLineFilter(
                        canvas.GetController()->Frame(), canvas.GetController()->GetToolSettings(),
                        lines, centre[0], centre[1], seedValue, progress);
                }
            }
        },
        steps);
}

DialogFilterLineConcent::DialogFilterLineConcent(QWidget* parent)
    : DialogFilterSpeedLines(TSpeedLineKind::kConcentrated, FilterMemory().speedLines.concent,
                             parent) {}

// Only the width matters here: with a height of 1, the layout's minimum decides how tall the
// dialog becomes.
QSize DialogFilterLineConcent::sizeHint() const {
    return QSize(neet::ScaleUI(600), 1);
}

DialogFilterLineRyusen::DialogFilterLineRyusen(QWidget* parent)
    : DialogFilterSpeedLines(TSpeedLineKind::kFlow, FilterMemory().speedLines.ryusen, parent) {}

QSize DialogFilterLineRyusen::sizeHint() const {
    return QSize(neet::ScaleUI(500), 1);
}

DialogFilterLineUrchin::DialogFilterLineUrchin(QWidget* parent)
    : DialogFilterSpeedLines(TSpeedLineKind::kUrchin, FilterMemory().speedLines.urchin, parent) {}

QSize DialogFilterLineUrchin::sizeHint() const {
    return QSize(neet::ScaleUI(500), 1);
}
