/*
 * Lets the user bend tone curves and shows the result on the canvas. The curve widget's model is
 * the single source of the settings: the channel choice and Reset act on it, and both the preview
 * and the final apply build their lookup tables from it, so they agree. The combo box only selects
 * which channel is edited.
 */
#include "ui/dialogs/filter/dialog_filter_tone_curve.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "canvas/controller/controller.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "filters/core/lut_filters.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/widgets/widget_tone_curve.h"

namespace {

constexpr int kToneCurveTextTitle = 0;
constexpr int kToneCurveTextReset = 1;

// Colour layers and folders have channel curves; 8-bit and 1-bit layers only the master.
bool HasChannelCurves(neet::KeshelCanvas* canvas) {
    // A null or invalid canvas, or no current layer, counts as having no channel curves.
    if (!canvas || !canvas->IsValid()) return false;
    const neet::CMangaLayer* layer = canvas->GetEngine()->layers.GetCurrentItem();
    return layer && (layer->Is32bpp() || layer->Is64bpp() || layer->IsFolder());
}

}  // namespace

void DialogFilterToneCurve::forgetPosition() {
    // Replaces the whole tone-curve entry, so anything else kept in it besides the position goes
    // back to its default too.
    FilterMemory().toneCurve = {};
}

DialogFilterToneCurve::DialogFilterToneCurve(QWidget* parent)
    : DialogFilterFrame(FilterMemory().toneCurve.position, 200, {}, parent) {
    setWindowTitle(text(kToneCurveTextTitle));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    curves = new WidgetToneCurve(this);
    curves->onRelease = [this] { preview(); };
    combo = new QComboBox(this);
    // The position in this list is the channel number given to setChannel(): 0 for RGB, then 1 to
    // 3 for R, G and B.
    for (const char* name : {"RGB", "R", "G", "B"}) combo->addItem(name);
    reset = new QPushButton(text(kToneCurveTextReset), this);
    auto* side = new QVBoxLayout;
    side->addWidget(combo);
    side->addWidget(reset);
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(curves);
    top->addLayout(side);
    top->addStretch();
    rows()->addLayout(top);
    addButtons();
    // activated is raised by the user's choice only, so setCurrentIndex() in onReset() does not
    // call onComboSelect().
    connect(combo, QOverload<int>::of(&QComboBox::activated), this,
            &DialogFilterToneCurve::onComboSelect);
    connect(reset, &QPushButton::clicked, this, &DialogFilterToneCurve::onReset);
    finishConstruction();
}

void DialogFilterToneCurve::showEvent(QShowEvent* event) {
    WidgetCanvas* canvas = activeCanvas();
    // Checked at each showing, as the current layer may be of another kind than last time.
    combo->setEnabled(HasChannelCurves(canvas ? canvas->canvas() : nullptr));
    DialogFilterFrame::showEvent(event);
}

// No preview is needed, because switching the edited channel changes no curve.
void DialogFilterToneCurve::onComboSelect(int idx) {
    curves->model().setChannel(idx);
    curves->update();
}

void DialogFilterToneCurve::onReset(bool) {
    curves->model().reset();
    combo->setCurrentIndex(0);
    curves->update();
    preview();
}

void DialogFilterToneCurve::updatePreview(neet::KeshelCanvas& canvas) {
    neet::PreviewToneCurve(canvas, curves->model().buildTables());
}

void DialogFilterToneCurve::applyFilter() {
    const neet::TToneCurves tables = curves->model().buildTables();
    TFilterApplySteps steps;
    steps.repaint = false;
    runApply(
        "ToneCurve: ",
        [&tables](neet::KeshelCanvas& canvas, neet::TProgressFunc progress) {
            return neet::FilterToneCurve(canvas.GetController()->Frame(), tables, progress);
        },
        steps);
}
