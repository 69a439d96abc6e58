/*
 * Builds the property panel of the gradient editor and turns its controls' signals into edits of
 * the dialog's current gradient. The panel, the anchor bar and the swatch hold no copy of the
 * gradient: they ask the dialog for it each time, and the selected stop is just an index kept by
 * the bar. A typical edit writes the gradient and calls refreshAll, while a slider drag redraws
 * only the bar and its label and leaves the rest to the release. The bar and the swatch reach the
 * panel through the dialog's properties(), which must therefore be ready before they get events.
 */
#include "ui/dialogs/gradient/widget_grad_prop.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "base/numeric/pixel_value.h"
#include "base/system/ui_scale.h"
#include "image/plain/gradient_edit.h"
#include "ui/dialogs/gradient/dialog_grad_edit.h"
#include "ui/widgets/grad_list_view.h"

namespace {

// Number of entries in the curve list, whose texts have the ids 40 to 45. A stop's interpolation
// is the entry's index, 0 to 5.
constexpr int kInterpolationItems = 6;

QString Percent(int value) {
    return QString::number(value) + " %";
}

// The stop at the bar's selected index, null when the gradient has none there.
neet::TGradientStop* SelectedStop(DialogGradEdit* dialog, int selected) {
    // The pointer leads into the gradient's own stop vector, so it must not be used after stops
    // are added or removed or the list of gradients changes. The test for a negative index has to
    // come before the cast, which would turn -1 into a huge number.
    neet::CGradient& g = dialog->currentGradient();
    return selected >= 0 && size_t(selected) < g.stops.size() ? &g.stops[size_t(selected)]
                                                              : nullptr;
}

// The colour a stop paints with, as the tool resolves its kind.
uint32_t StopColour(const neet::TGradientStop& s, uint32_t fore, uint32_t back) {
    // Foreground and background stops ignore their own colour field. The top byte is forced to
    // opaque because a stop's opacity is kept apart in alpha: 0x00336699 becomes 0xFF336699.
    if (s.colourType == neet::TGradientStop::kForeground) return fore | 0xFF000000u;
    if (s.colourType == neet::TGradientStop::kBackground) return back | 0xFF000000u;
    return s.colour | 0xFF000000u;
}

QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, bool stretchFirst = false,
                 bool stretchLast = false) {
    // The row is made without a parent; the addLayout call that receives it takes ownership.
    auto* row = new QHBoxLayout;
    if (stretchFirst) row->addStretch();
    for (QWidget* w : widgets) row->addWidget(w);
    if (stretchLast) row->addStretch();
    return row;
}

}  // namespace

// --- Anchor bar ---------------------------------------------------------------------------

WidgetGradEdit::WidgetGradEdit(DialogGradEdit* owner)
    : QWidget(owner), dialog(owner), editBar(std::make_unique<GradEditBar>()) {
    // Without tracking, move events would arrive only while a button is held, and the cursor could
    // not change when the mouse merely passes over an anchor.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

// Defined here because the header only forward-declares GradEditBar, and unique_ptr needs the
// complete type to delete it.
WidgetGradEdit::~WidgetGradEdit() = default;

QSize WidgetGradEdit::sizeHint() const {
    // The width of 1 is nominal: the layout gives the real one, which resizeEvent passes on to the
    // bar.
    return QSize(1, neet::ScaleUI(60));
}

void WidgetGradEdit::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    editBar->paint(&painter, dialog->host().foreColor(), dialog->host().backColor(),
                   dialog->currentGradient(), palette().window().color().rgba(), 0, 0);
}

void WidgetGradEdit::resizeEvent(QResizeEvent*) {
    editBar->resize(width(), height());
}

void WidgetGradEdit::mousePressEvent(QMouseEvent* event) {
    // The press can change which stop is selected, so the controls are reloaded after it, not
    // before.
    editBar->mousePress(dialog->currentGradient(), event->pos().x(), event->pos().y());
    update();
    dialog->properties()->updateControls();
}

void WidgetGradEdit::mouseMoveEvent(QMouseEvent* event) {
    neet::CGradient& g = dialog->currentGradient();
    // This runs for plain hovering too. Only a drag, told by a dragged anchor of 0 or more, calls
    // for repainting the bar.
    editBar->mouseMove(g, event->pos().x());
    if (editBar->draggedAnchor() >= 0) update();
    int over = -1;
    setCursor(editBar->anchorAt(g, event->pos().x(), event->pos().y(), over) ? Qt::SizeHorCursor
                                                                             : Qt::ArrowCursor);
    dialog->properties()->updatePositionLabel();
}

void WidgetGradEdit::mouseReleaseEvent(QMouseEvent*) {
    // The drag ends first, then everything that shows the gradient is refreshed. Leaving the list
    // and the previews until now keeps the work per mouse move down to the bar and the position
    // label.
    editBar->mouseRelease();
    dialog->gradientList()->listView().invalidateCache();
    dialog->gradientList()->updateList();
    dialog->update();
    dialog->gradientList()->update();
    dialog->host().updateGradPreview();
    dialog->properties()->updateControls();
    dialog->previewIfMapMode();
}

// --- Swatch -------------------------------------------------------------------------------

WidgetGradColor::WidgetGradColor(DialogGradEdit* owner) : QWidget(owner), dialog(owner) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

QSize WidgetGradColor::sizeHint() const {
    return QSize(neet::ScaleUI(24), neet::ScaleUI(24));
}

void WidgetGradColor::paintEvent(QPaintEvent*) {
    const neet::TGradientStop* s = SelectedStop(dialog, dialog->properties()->selectedAnchor());
    if (!s) return;
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(StopColour(*s, dialog->host().foreColor(),
                                                         dialog->host().backColor())));
    // A one-pixel pen makes drawRect cover one pixel more than the given width and height, hence
    // the - 1 and - 3. On a 24-pixel swatch the accent frame lies on pixels 0 and 23, the white
    // one on 1 and 22.
    painter.setPen(QColor::fromRgba(neet::UIColorAccent()));
    painter.drawRect(0, 0, width() - 1, height() - 1);
    painter.setPen(Qt::white);
    painter.drawRect(1, 1, width() - 3, height() - 3);
}

void WidgetGradColor::mousePressEvent(QMouseEvent*) {
    neet::TGradientStop* s = SelectedStop(dialog, dialog->properties()->selectedAnchor());
    // Foreground and background stops take their colour from the host, so there is nothing to pick
    // for them.
    if (!s || s->colourType != neet::TGradientStop::kOwnColour) return;
    const QColor chosen = QColorDialog::getColor(QColor::fromRgba(s->colour), this);
    // The dialog may have run events that changed the list: look the stop up again.
    s = SelectedStop(dialog, dialog->properties()->selectedAnchor());
    // Cancelling the colour dialog yields an invalid colour, which leaves the stop as it was.
    if (chosen.isValid() && s) s->colour = chosen.rgba() | 0xFF000000u;
    dialog->properties()->refreshAfterRelease();
    update();
}

// --- Panel --------------------------------------------------------------------------------

WidgetGradProp::WidgetGradProp(DialogGradEdit* owner) : QWidget(owner), dialog(owner) {
    // The constructor only builds and connects the controls. They show the gradient's values once
    // updateControls has run.
    nameEdit = new QLineEdit(this);
    shapeCombo = new QComboBox(this);
    shapeCombo->addItems(
        {DialogGradEdit::text(10), DialogGradEdit::text(11), DialogGradEdit::text(12)});
    spreadCombo = new QComboBox(this);
    spreadCombo->addItems(
        {DialogGradEdit::text(31), DialogGradEdit::text(32), DialogGradEdit::text(33)});
    hueSlider = new QSlider(Qt::Horizontal, this);
    hueSlider->setRange(0, 360);
    hueLabel = new QLabel("0", this);
    repeatCombo = new QComboBox(this);
    // Count i sits at index i - 1; updateControls and onComboRepeat convert between the two.
    for (int i = 1; i <= neet::CGradient::kMaxRepeat; ++i) repeatCombo->addItem(QString::number(i));
    repeatCombo->setMaxVisibleItems(100);
    // The bar's constructor takes the dialog, which also becomes its parent, so it is moved into
    // the panel afterwards. The swatch below is handled the same way.
    anchorBar = new WidgetGradEdit(owner);
    anchorBar->setParent(this);
    addButton = new QPushButton(DialogGradEdit::text(15), this);
    removeButton = new QPushButton(DialogGradEdit::text(16), this);
    invertButton = new QPushButton(DialogGradEdit::text(34), this);
    positionLabel = new QLabel("Pos: ", this);
    anchorGroup = new QGroupBox(DialogGradEdit::text(20), this);
    // The three radio buttons share anchorGroup as their parent, which makes them exclusive:
    // checking one clears the others.
    foreRadio = new QRadioButton(DialogGradEdit::text(21), anchorGroup);
    backRadio = new QRadioButton(DialogGradEdit::text(22), anchorGroup);
    colorRadio = new QRadioButton(DialogGradEdit::text(23), anchorGroup);
    swatch = new WidgetGradColor(owner);
    swatch->setParent(anchorGroup);
    applyForeButton = new QPushButton(DialogGradEdit::text(36), anchorGroup);
    opacitySlider = new QSlider(Qt::Horizontal, anchorGroup);
    opacitySlider->setRange(0, 100);
    opacityLabel = new QLabel(Percent(100), anchorGroup);
    interpCombo = new QComboBox(anchorGroup);
    for (int i = 0; i < kInterpolationItems; ++i)
        interpCombo->addItem(DialogGradEdit::text(40 + i));
    interpAllButton = new QPushButton(DialogGradEdit::text(53), anchorGroup);
    revertButton = new QPushButton(DialogGradEdit::text(50), this);
    defaultButton = new QPushButton(DialogGradEdit::text(51), this);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* group = new QVBoxLayout(anchorGroup);
    group->addWidget(foreRadio);
    group->addWidget(backRadio);
    group->addWidget(colorRadio);
    group->addLayout(Row({swatch, applyForeButton}, false, true));
    group->addLayout(
        Row({new QLabel(DialogGradEdit::text(24), anchorGroup), opacitySlider, opacityLabel}));
    group->addLayout(Row({new QLabel(DialogGradEdit::text(25), anchorGroup), interpCombo}));
    group->addLayout(Row({interpAllButton}, true));

    auto* all = new QVBoxLayout(this);
    all->addLayout(Row({new QLabel(DialogGradEdit::text(5), this), nameEdit}));
    all->addLayout(Row({new QLabel(DialogGradEdit::text(6), this), shapeCombo}));
    all->addLayout(Row({new QLabel(DialogGradEdit::text(30), this), spreadCombo}));
    all->addLayout(Row({new QLabel(DialogGradEdit::text(29), this), hueSlider, hueLabel}));
    all->addLayout(Row({new QLabel(DialogGradEdit::text(35), this), repeatCombo}, false, true));
    all->addWidget(anchorBar);
    all->addLayout(Row({addButton, removeButton}));
    all->addLayout(Row({invertButton, positionLabel}));
    all->addWidget(anchorGroup);
    all->addStretch();
    all->addLayout(Row({revertButton, defaultButton}));
    all->addWidget(buttonBox);

    // These signals come from the user's actions, not from setText, setCurrentIndex, setChecked or
    // setValue. That lets updateControls load the controls without setting off the slots that
    // write to the gradient.
    connect(foreRadio, SIGNAL(clicked(bool)), this, SLOT(onRadioFore(bool)));
    connect(backRadio, SIGNAL(clicked(bool)), this, SLOT(onRadioBG(bool)));
    connect(colorRadio, SIGNAL(clicked(bool)), this, SLOT(onRadioColor(bool)));
    connect(applyForeButton, SIGNAL(clicked(bool)), this, SLOT(onApplyFore(bool)));
    connect(nameEdit, SIGNAL(textEdited(QString)), this, SLOT(onEditName(QString)));
    connect(shapeCombo, SIGNAL(activated(int)), this, SLOT(onComboType(int)));
    connect(spreadCombo, SIGNAL(activated(int)), this, SLOT(onComboSpread(int)));
    connect(repeatCombo, SIGNAL(activated(int)), this, SLOT(onComboRepeat(int)));
    connect(interpCombo, SIGNAL(activated(int)), this, SLOT(onComboInterpolate(int)));
    connect(addButton, SIGNAL(clicked(bool)), this, SLOT(onAnchorAdd(bool)));
    connect(removeButton, SIGNAL(clicked(bool)), this, SLOT(onAnchorRemove(bool)));
    connect(invertButton, SIGNAL(clicked(bool)), this, SLOT(onAnchorInvert(bool)));
    connect(interpAllButton, SIGNAL(clicked(bool)), this, SLOT(onButtonInterpAll(bool)));
    connect(revertButton, SIGNAL(clicked(bool)), this, SLOT(onButtonRevert(bool)));
    connect(defaultButton, SIGNAL(clicked(bool)), this, SLOT(onButtonDefault(bool)));
    connect(opacitySlider, SIGNAL(sliderMoved(int)), this, SLOT(onSliderOpacity(int)));
    connect(hueSlider, SIGNAL(sliderMoved(int)), this, SLOT(onSliderHue(int)));
    connect(opacitySlider, SIGNAL(sliderReleased()), this, SLOT(onSliderOpacityRelase()));
    connect(hueSlider, SIGNAL(sliderReleased()), this, SLOT(onSliderHueRelase()));
    connect(buttonBox, SIGNAL(accepted()), this, SLOT(onOk()));
    connect(buttonBox, SIGNAL(rejected()), this, SLOT(onCancel()));
}

QSize WidgetGradProp::sizeHint() const {
    return QSize(1, neet::ScaleUI(320));
}

int WidgetGradProp::selectedAnchor() const {
    return anchorBar->bar().selectedAnchor();
}

void WidgetGradProp::setSelectedAnchor(int n) {
    anchorBar->bar().setSelectedAnchor(n);
}

void WidgetGradProp::setMapMode(bool map) {
    shapeCombo->setEnabled(!map);
    spreadCombo->setEnabled(!map);
    buttonBox->setVisible(map);
}

void WidgetGradProp::updatePositionLabel() {
    // With no selected stop the old text stays. The fraction is cut off, so a position of 0.666
    // reads 66 %.
    const neet::TGradientStop* s = SelectedStop(dialog, selectedAnchor());
    if (s)
        positionLabel->setText(DialogGradEdit::text(38) + QString::number(int(s->position * 100)) +
                               " %");
}

void WidgetGradProp::updateControls() {
    const neet::CGradient& g = dialog->currentGradient();
    nameEdit->setText(QString::fromStdWString(g.name));
    shapeCombo->setCurrentIndex(g.type);
    spreadCombo->setCurrentIndex(g.spread);
    hueSlider->setValue(g.hue);
    hueLabel->setText(QString::number(g.hue));
    // The clamp protects the list index only and does not alter the gradient: a repeat of 0 is
    // shown as 1, at index 0.
    repeatCombo->setCurrentIndex(std::clamp(g.repeat, 1, neet::CGradient::kMaxRepeat) - 1);
    revertButton->setEnabled(neet::IsModifiedStored(g));
    defaultButton->setEnabled(g.IsModified());
    anchorBar->update();
    const int s = selectedAnchor();
    const int n = int(g.stops.size());
    // Leaving here keeps the anchor controls at their earlier values. That does no harm to the
    // gradient, since the slots that edit a stop look it up again and do nothing when it is
    // missing.
    if (s < 0 || s >= n) return;
    const neet::TGradientStop& stop = g.stops[size_t(s)];
    updatePositionLabel();
    // No stop follows the last one, so there is no gap in which to add a stop or for a curve to
    // act on. Remove is for inner stops: of three, only index 1 qualifies.
    const bool last = s == n - 1;
    addButton->setEnabled(!last);
    removeButton->setEnabled(!last && s != 0 && n > 2);
    foreRadio->setChecked(stop.colourType == neet::TGradientStop::kForeground);
    backRadio->setChecked(stop.colourType == neet::TGradientStop::kBackground);
    colorRadio->setChecked(stop.colourType == neet::TGradientStop::kOwnColour);
    swatch->update();
    applyForeButton->setEnabled(stop.colourType == neet::TGradientStop::kOwnColour);
    const int opacity = int(stop.alpha * 100);
    opacitySlider->setValue(opacity);
    opacityLabel->setText(Percent(opacity));
    // An interpolation the list does not have is shown as entry 1, but the stop keeps its value
    // until the user picks a curve.
    const bool known = stop.interpolation >= 0 && stop.interpolation < kInterpolationItems;
    interpCombo->setCurrentIndex(known ? stop.interpolation : 1);
    interpCombo->setEnabled(!last);
}

void WidgetGradProp::refreshAfterRelease() {
    // The view's cache is dropped before the list is updated and repainted, so that it is not
    // drawn from what was cached before the edit.
    dialog->gradientList()->listView().invalidateCache();
    dialog->gradientList()->updateList();
    dialog->update();
    dialog->gradientList()->update();
    anchorBar->update();
    dialog->host().updateGradPreview();
    dialog->previewIfMapMode();
}

void WidgetGradProp::refreshAll() {
    updateControls();
    refreshAfterRelease();
}

void WidgetGradProp::setColourKind(int kind) {
    neet::TGradientStop* s = SelectedStop(dialog, selectedAnchor());
    if (!s) return;
    // Only the kind changes. The stop's own colour stays stored and shows again when the kind
    // returns to own colour.
    s->colourType = kind;
    refreshAll();
}

void WidgetGradProp::onRadioFore(bool) {
    setColourKind(neet::TGradientStop::kForeground);
}

void WidgetGradProp::onRadioBG(bool) {
    setColourKind(neet::TGradientStop::kBackground);
}

void WidgetGradProp::onRadioColor(bool) {
    setColourKind(neet::TGradientStop::kOwnColour);
}

void WidgetGradProp::onApplyFore(bool) {
    neet::TGradientStop* s = SelectedStop(dialog, selectedAnchor());
    if (!s) return;
    // This copies the foreground colour as it is now, so later changes of the foreground do not
    // reach the stop. The kind is left alone; updateControls enables the button only for stops
    // with their own colour.
    s->colour = dialog->host().foreColor() | 0xFF000000u;
    refreshAll();
}

void WidgetGradProp::onEditName(QString s) {
    dialog->currentGradient().name = s.toStdWString();
    updateControls();
}

void WidgetGradProp::onComboType(int idx) {
    // The list index is stored as the type itself, so the order of the three entries must match
    // the type values. The same holds for the spread below.
    dialog->currentGradient().type = std::clamp(idx, 0, 2);
    refreshAll();
}

void WidgetGradProp::onComboSpread(int idx) {
    dialog->currentGradient().spread = std::clamp(idx, 0, 2);
    refreshAll();
}

void WidgetGradProp::onComboRepeat(int idx) {
    // The reverse of the step in updateControls: index 2 is a repeat count of 3.
    dialog->currentGradient().repeat = std::clamp(idx + 1, 1, neet::CGradient::kMaxRepeat);
    refreshAll();
}

void WidgetGradProp::onComboInterpolate(int idx) {
    neet::TGradientStop* s = SelectedStop(dialog, selectedAnchor());
    if (!s) return;
    s->interpolation = idx >= 0 && idx < kInterpolationItems ? idx : 1;
    refreshAll();
}

void WidgetGradProp::onAnchorAdd(bool) {
    // The stop is only tested for, and its pointer is not kept, because the insertion may move the
    // vector's storage.
    if (!SelectedStop(dialog, selectedAnchor())) return;
    neet::InsertGradientStopAfter(dialog->currentGradient(), selectedAnchor(),
                                  dialog->host().foreColor(), dialog->host().backColor());
    refreshAll();
}

void WidgetGradProp::onAnchorRemove(bool) {
    neet::CGradient& g = dialog->currentGradient();
    const int s = selectedAnchor();
    // The ends stay: a gradient keeps its first and last stops.
    if (s <= 0 || s + 1 >= int(g.stops.size()) || g.stops.size() <= 2) return;
    neet::RemoveGradientStop(g, s);
    refreshAll();
}

void WidgetGradProp::onAnchorInvert(bool) {
    neet::InvertGradient(dialog->currentGradient());
    refreshAll();
}

void WidgetGradProp::onButtonInterpAll(bool) {
    const neet::TGradientStop* s = SelectedStop(dialog, selectedAnchor());
    if (!s) return;
    const int curve = s->interpolation;
    // The last stop gets the curve too, although its own curve list is disabled.
    for (neet::TGradientStop& stop : dialog->currentGradient().stops) stop.interpolation = curve;
    refreshAll();
}

void WidgetGradProp::onButtonRevert(bool) {
    // The restored gradient may have fewer stops than the selected index needs; updateControls
    // checks the index again before it reads a stop.
    dialog->currentGradient().Revert();
    refreshAll();
}

void WidgetGradProp::onButtonDefault(bool) {
    // Sets the state that a later Revert goes back to. The refresh then brings the revert and
    // default buttons up to date.
    dialog->currentGradient().SetRevertPoint();
    refreshAll();
}

void WidgetGradProp::onSliderOpacity(int value) {
    neet::TGradientStop* s = SelectedStop(dialog, selectedAnchor());
    if (!s) return;
    // The slider's 0 to 100 becomes 0 to 1, so 35 is stored as 0.35. This runs for each step of a
    // drag, so only the label and the bar follow; the list and the previews wait for
    // onSliderOpacityRelase.
    s->alpha = value / 100.0;
    opacityLabel->setText(Percent(value));
    anchorBar->update();
}

void WidgetGradProp::onSliderHue(int value) {
    // Hue belongs to the whole gradient, so no selected stop is needed. The value is stored
    // unscaled, 0 to 360.
    dialog->currentGradient().hue = value;
    hueLabel->setText(QString::number(value));
    anchorBar->update();
}

void WidgetGradProp::onSliderOpacityRelase() {
    // The label and the gradient already followed the drag, so the controls are not reloaded.
    refreshAfterRelease();
}

void WidgetGradProp::onSliderHueRelase() {
    refreshAfterRelease();
}

void WidgetGradProp::onOk() {
    // Reached from the button box, which setMapMode shows only for a gradient map.
    dialog->accept();
}

void WidgetGradProp::onCancel() {
    dialog->reject();
}
