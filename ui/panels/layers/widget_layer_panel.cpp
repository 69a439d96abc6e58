/*
 * Shows the current layer's opacity, blend mode and flags, and passes the user's changes on to the
 * document. A change first ends a running transform, then goes through the controller or the
 * canvas; after it the panel is read back from the layer or the host is asked to refresh. The flag
 * boxes also commit floating work beforehand. The trackbar's callbacks are bound to no object, so
 * they find the panel through a file-wide pointer that the constructor sets. The "below" box is
 * different: it changes no document and is only read through addBelow().
 */
#include "ui/panels/layers/widget_layer_panel.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QMenu>

#include "base/numeric/math_util.h"
#include "base/system/ui_scale.h"
#include "base/system/wait_cursor.h"
#include "brush/model/brush_enums.h"
#include "canvas/controller/controller.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "text/messages/general_text.h"
#include "text/messages/layer_text.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/widgets/clickable_label.h"
#include "ui/widgets/widget_trackbar.h"

namespace {

// The panel built last; null before the first and after that one is destroyed.
WidgetLayerPanel* gPanel = nullptr;

// Offered by the menu until customPercent holds a value.
constexpr int kDefaultCustomPercent = 66;
constexpr int kMaxVisibleBlendItems = 30;
// The table's order is the one BlendModeToListIndex and ListIndexToBlendMode count in, so a moved
// or added entry needs the matching change there.
constexpr int kBlendItemCount = 22;
constexpr int kBlendMinimumChars = 4;
// The blend list's texts in order (layer table ids); a folder's list has "Pass Through" first.
constexpr int kBlendTextIds[kBlendItemCount] = {310, 311, 312, 335, 330, 328, 313, 314,
                                                316, 317, 318, 329, 319, 320, 333, 321,
                                                322, 323, 324, 325, 326, 334};
constexpr int kPassThroughText = 315;
constexpr unsigned kRefreshLayer = 0x1;
constexpr unsigned kRefreshNaviR = 0x20;
constexpr unsigned kRefreshChild = 0x100;

// The canvas of the window's current document, with its controller; null without one.
WidgetCanvas* ActiveCanvas() {
    WidgetCanvas* canvas = WidgetCanvas::host().currentCanvas();
    return canvas && canvas->controller() && canvas->engine() ? canvas : nullptr;
}

// Accepts null, so the result of ActiveCanvas() can be passed in untested.
const neet::CMangaLayer* CurrentLayer(WidgetCanvas* canvas) {
    return canvas ? canvas->engine()->layers.GetCurrentItem() : nullptr;
}

// What every check box does first: a running transform ended, floating work committed; then
// the canvas to work on, or null.
WidgetCanvas* CommitFloating() {
    if (WidgetCanvas* canvas = ActiveCanvas()) canvas->endTransform();
    WidgetCanvas::host().endFloating(true);
    // Asked for again and not kept from above, so the caller gets the canvas that is current after
    // the host's endFloating.
    return ActiveCanvas();
}

}  // namespace

WidgetLayerPanel::WidgetLayerPanel(QWidget* parent) : QWidget(parent) {
    gPanel = this;
    blend = new QComboBox(this);
    blend->setFocusPolicy(Qt::NoFocus);
    blend->setMaxVisibleItems(kMaxVisibleBlendItems);
    // The dock may be narrow: the list's width does not follow its longest name.
    blend->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    blend->setMinimumContentsLength(kBlendMinimumChars);
    addLayerBlend(blend);
    // activated fires only for a user's choice. With currentIndexChanged, each rebuild of the list
    // in updateFromLayer would set a blend mode on the layer.
    connect(blend, QOverload<int>::of(&QComboBox::activated), this, &WidgetLayerPanel::modeChange);

    opacity = new WidgetTrackbarSimple(this);
    // The knob works on the layer's byte scale up to 255; only the label shows percent.
    opacity->model().setRange(kMinOpacity, 255, 255);
    opacity->model().setEnabled(false);
    opacity->setEnabled(false);
    // Press and move share one callback that changes just the label; the layer is changed on
    // release.
    opacity->setPressCallback(&WidgetLayerPanel::onOpacityDrag);
    opacity->setMoveCallback(&WidgetLayerPanel::onOpacityDrag);
    opacity->setReleaseCallback(&WidgetLayerPanel::onOpacityRelease);

    percent = new ClickableLabel(this);
    percent->setText("100 %");
    percent->setCursor(Qt::PointingHandCursor);
    connect(percent, &ClickableLabel::clicked, this, &WidgetLayerPanel::onLabelAlpha);

    for (int i = 0; i < kPresetCount; ++i) {
        presets[i] = new QAction(QString::number(10 * (i + 1)) + " %", this);
        // The index is captured by value, since the loop variable is gone when the action fires.
        // Index 0 is 10 %, index 4 is 50 %.
        connect(presets[i], &QAction::triggered, this, [this, i] { onActAlpha(i); });
    }
    // Has no text yet; onLabelAlpha writes it each time the menu opens.
    custom = new QAction(this);
    connect(custom, &QAction::triggered, this, &WidgetLayerPanel::onActAlphaCustom);
    dialog = new QAction(uiTextGeneral(2902), this);
    connect(dialog, &QAction::triggered, this, &WidgetLayerPanel::onActAlphaDialog);

    // Both numbers are item offsets for text(): the caption first, then the tooltip.
    protect = makeBox(2, 50);
    clipping = makeBox(3, 51);
    lock = makeBox(4, 52);
    showActive = makeBox(31, 53);
    reference = makeBox(8, 54);
    below = makeBox(9, 55);
    // clicked, unlike toggled, is not sent by setChecked, so showing another layer in
    // updateFromLayer cannot toggle that layer's flags.
    connect(protect, &QCheckBox::clicked, this, &WidgetLayerPanel::onProtect);
    connect(clipping, &QCheckBox::clicked, this, &WidgetLayerPanel::onClip);
    connect(lock, &QCheckBox::clicked, this, &WidgetLayerPanel::onLock);
    connect(showActive, &QCheckBox::clicked, this, &WidgetLayerPanel::onShowActive);
    connect(reference, &QCheckBox::clicked, this, &WidgetLayerPanel::onReference);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    auto* row1 = new QHBoxLayout;
    row1->addWidget(new QLabel(text(0), this), 2);
    row1->addWidget(opacity, 5);
    row1->addWidget(percent, 1);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(new QLabel(text(1), this), 2);
    row2->addWidget(blend, 6);
    auto* row3 = new QHBoxLayout;
    for (QCheckBox* box : {protect, clipping, lock}) row3->addWidget(box);
    auto* row4 = new QHBoxLayout;
    for (QCheckBox* box : {showActive, reference, below}) row4->addWidget(box);
    for (QHBoxLayout* row : {row1, row2, row3, row4}) column->addLayout(row);
    // Takes up the spare height below, so the four rows stay together at the top.
    column->addStretch();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Must come last, because it writes to the controls created above.
    updateFromLayer();
}

WidgetLayerPanel::~WidgetLayerPanel() {
    // A newer panel may have taken the pointer already; it is cleared only while it still refers
    // to this one.
    if (gPanel == this) gPanel = nullptr;
}

// Asks for no more than the minimum width, so a narrow dock is not pushed wider, while the height
// stays Qt's usual hint.
QSize WidgetLayerPanel::sizeHint() const {
    return QSize(minimumSizeHint().width(), QWidget::sizeHint().height());
}

WidgetLayerPanel* WidgetLayerPanel::instance() {
    return gPanel;
}

QString WidgetLayerPanel::text(int item) {
    return uiTextLayer(kLayerTextPanel + item);
}

QString WidgetLayerPanel::percentText(double value) {
    return QString::number(neet::ByteToPercent(value)) + " %";
}

void WidgetLayerPanel::addLayerBlend(QComboBox* combo) {
    for (int id : kBlendTextIds) combo->addItem(uiTextLayer(id));
}

QCheckBox* WidgetLayerPanel::makeBox(int textItem, int tipItem) {
    auto* box = new QCheckBox(text(textItem), this);
    box->setToolTip(text(tipItem));
    box->setCheckable(true);
    box->setMinimumWidth(neet::ScaleUI(10));
    return box;
}

QLabel* WidgetLayerPanel::opacityLabel() const {
    return percent;
}

// The same order as in the menu that onLabelAlpha builds: presets, custom, dialog.
QList<QAction*> WidgetLayerPanel::presetActions() const {
    QList<QAction*> actions;
    for (QAction* action : presets) actions << action;
    actions << custom << dialog;
    return actions;
}

int WidgetLayerPanel::customOpacity() const {
    return customPercent ? *customPercent : kDefaultCustomPercent;
}

bool WidgetLayerPanel::addBelow() const {
    return below->isChecked();
}

// --- Showing the current layer -----------------------------------------------------------------

void WidgetLayerPanel::rebuildBlendCombo(bool noPassThrough) {
    blend->clear();
    const neet::CMangaLayer* layer = CurrentLayer(ActiveCanvas());
    // The extra entry moves the others down by one: text 311 is at index 1 for a plain layer but
    // at 2 for a folder. This is why the index conversions also take the folder state.
    if (!noPassThrough && layer && layer->IsFolder()) blend->addItem(uiTextLayer(kPassThroughText));
    addLayerBlend(blend);
}

void WidgetLayerPanel::updateFromLayer() {
    WidgetCanvas* canvas = ActiveCanvas();
    const neet::CMangaLayer* layer = CurrentLayer(canvas);
    if (!layer) {
        rebuildBlendCombo(true);
        blend->setCurrentIndex(0);
        blend->setEnabled(false);
        opacity->setEnabled(false);
        opacity->model().setEnabled(false);
        // The "below" box is left out of this loop: it is a choice of the user and not a layer's
        // flag, so it is disabled but keeps its check mark.
        for (QCheckBox* box : {protect, clipping, lock, showActive, reference}) {
            box->setEnabled(false);
            box->setChecked(false);
        }
        below->setEnabled(false);
        percent->setEnabled(false);
        percent->setText("---");
        update();
        return;
    }
    const neet::CMangaEngine& e = *canvas->engine();
    // Rebuilt on each update because the current layer may have changed between folder and plain
    // layer. It must come before the index is set, as clearing the list loses the choice.
    rebuildBlendCombo(false);
    blend->setEnabled(true);
    blend->setCurrentIndex(neet::BlendModeToListIndex(layer->GetBlendMode(), layer->IsFolder()));
    opacity->setEnabled(true);
    opacity->model().setEnabled(true);
    opacity->model().setKnob(0, layer->GetAlpha());
    opacity->update();
    // Alpha protection is offered only for layers of 32 or 64 bits per pixel; the check mark still
    // shows the layer's own state.
    protect->setEnabled(layer->Is32or64bpp());
    protect->setChecked(layer->GetProtectAlpha());
    // The engine decides this from the layer's index, not from the layer alone.
    clipping->setEnabled(e.CanSetClipping(e.layers.GetCurrent()));
    clipping->setChecked(layer->GetClipping());
    lock->setEnabled(true);
    lock->setChecked(layer->GetLocked());
    showActive->setEnabled(true);
    // Belongs to the document, so it stays the same whichever layer is current.
    showActive->setChecked(e.GetShowActiveOnly());
    reference->setEnabled(true);
    reference->setChecked(layer->IsReference());
    below->setEnabled(true);
    percent->setEnabled(true);
    percent->setText(percentText(layer->GetAlpha()));
    update();
}

// --- Opacity -------------------------------------------------------------------------------------

void WidgetLayerPanel::onOpacityDrag() {
    // Only the label follows the drag, so a whole drag ends in a single opacity change, made by
    // onOpacityRelease.
    if (!gPanel || !ActiveCanvas()) return;
    // The opacity the release will set, whole as it sets it: a label of the fractional knob
    // could read a percent more than the layer then gets.
    gPanel->percent->setText(percentText(int(gPanel->opacity->model().knobAt(0))));
}

void WidgetLayerPanel::onOpacityRelease() {
    if (!gPanel) return;
    if (WidgetCanvas* canvas = ActiveCanvas()) canvas->endTransform();
    // The cast cuts the fraction off: a knob at 127.8 sets 127, the value the label was worked out
    // from during the drag.
    gPanel->setLayerAlpha(int(gPanel->opacity->model().knobAt(0)));
}

// The common end of the trackbar and the presets. Callers end a running transform first; without a
// canvas nothing happens.
void WidgetLayerPanel::setLayerAlpha(int value) {
    WidgetCanvas* canvas = ActiveCanvas();
    if (!canvas) return;
    {
        // The inner block ends the wait cursor before the canvas and panels are updated.
        neet::CWaitCursorScope wait;
        canvas->controller()->Frame().SetLayerOpacity(value);
    }
    canvas->onUpdateDirty();
    // Reads the opacity back from the layer, which also moves the knob after a preset was chosen.
    updateFromLayer();
    WidgetCanvas::host().refreshPanels(kRefreshLayer | kRefreshNaviR);
}

void WidgetLayerPanel::applyPreset(int value) {
    if (WidgetCanvas* canvas = ActiveCanvas()) canvas->endTransform();
    setLayerAlpha(value);
}

void WidgetLayerPanel::onLabelAlpha() {
    // Written at each opening, so a changed custom percentage shows up the next time.
    custom->setText(QString::number(customOpacity()) + " %");
    // The menu lives only for this call; the actions belong to the panel and outlast it.
    QMenu menu(this);
    for (QAction* action : presets) menu.addAction(action);
    menu.addSeparator();
    menu.addAction(custom);
    menu.addAction(dialog);
    menu.exec(QCursor::pos());
}

void WidgetLayerPanel::onActAlpha(int idx) {
    if (idx < 0 || idx >= kPresetCount) return;
    // Index 4 stands for 50 percent, which PercentToByte turns into the byte scale that
    // SetLayerOpacity is given.
    applyPreset(neet::PercentToByte(10 * (idx + 1)));
}

void WidgetLayerPanel::onActAlphaCustom() {
    applyPreset(neet::PercentToByte(customOpacity()));
}

void WidgetLayerPanel::onActAlphaDialog() {
    emit opacityDialogRequested();
}

// --- Blend mode and flags ------------------------------------------------------------------------

void WidgetLayerPanel::modeChange(int index) {
    if (WidgetCanvas* canvas = ActiveCanvas()) canvas->endTransform();
    WidgetCanvas* canvas = ActiveCanvas();
    const neet::CMangaLayer* layer = CurrentLayer(canvas);
    if (!layer) return;
    // Reverses the mapping used in updateFromLayer. The index means something only together with
    // the folder state the list was built for: 0 is "Pass Through" for a folder and the first
    // blend mode for other layers.
    canvas->controller()->Frame().SetLayerBlendMode(
        neet::ListIndexToBlendMode(index, layer->IsFolder()));
    WidgetCanvas::host().refreshPanels(kRefreshLayer | kRefreshNaviR | kRefreshChild);
}

void WidgetLayerPanel::onProtect() {
    WidgetCanvas* canvas = CommitFloating();
    // The click has already flipped the box, so without a canvas the panel is reset to show the
    // true state. The other flag handlers do the same.
    if (!canvas) return updateFromLayer();
    // Flips the layer's own flag; the box's check mark is not read.
    canvas->controller()->Frame().ToggleProtectAlpha();
    WidgetCanvas::host().refreshPanels(kRefreshLayer);
}

void WidgetLayerPanel::onClip() {
    WidgetCanvas* canvas = CommitFloating();
    if (!canvas) return updateFromLayer();
    {
        neet::CWaitCursorScope wait;
        canvas->controller()->Frame().ToggleClipping();
    }
    // Clipping changes how the layers combine, so the canvas is marked for an update too, which
    // onProtect and onLock do not do.
    canvas->onUpdateDirty();
    WidgetCanvas::host().refreshPanels(kRefreshLayer | kRefreshNaviR);
}

void WidgetLayerPanel::onLock() {
    WidgetCanvas* canvas = CommitFloating();
    if (!canvas) return updateFromLayer();
    canvas->controller()->Frame().ToggleLock();
    WidgetCanvas::host().refreshPanels(kRefreshLayer);
}

void WidgetLayerPanel::onShowActive() {
    WidgetCanvas* canvas = CommitFloating();
    if (!canvas) return updateFromLayer();
    // Goes through the canvas and not the controller's frame, as this sets how the document is
    // shown. The panel then rereads its own boxes directly.
    canvas->toggleActiveLayerOnly();
    updateFromLayer();
}

void WidgetLayerPanel::onReference() {
    WidgetCanvas* canvas = CommitFloating();
    if (!canvas) return updateFromLayer();
    // The index is read after the floating work was committed, so it names the layer that is
    // current at that point.
    canvas->controller()->Frame().ToggleReference(canvas->engine()->layers.GetCurrent());
    WidgetCanvas::host().refreshPanels(kRefreshLayer);
}
