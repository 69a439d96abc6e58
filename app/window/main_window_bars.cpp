// The sixteen tool option bars: building them in order with their here-made connections, the
// option bars' slots, the reader that polls every control into the tool options, the bar shown
// for each tool, and the "tool/" keys of Config.ini.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSizePolicy>
#include <QSpinBox>
#include <QToolBar>
#include <algorithm>
#include <initializer_list>
#include <limits>
#include <tuple>
#include <utility>

#include "app/window/grad_editor_host.h"
#include "app/window/main_window.h"
#include "app/window/option_bars_internal.h"
#include "app/window/refresh_flags.h"
#include "base/system/ui_scale.h"
#include "base/system/wait_cursor.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/controller.h"
#include "canvas/core/manager.h"
#include "canvas/core/tool_index.h"
#include "engine/document/snap_state.h"
#include "engine/document/tool_state.h"
#include "image/plain/gradient_draw.h"
#include "text/language/ui_language.h"
#include "text/messages/general_text.h"
#include "text/messages/tool_text.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/gradient/dialog_grad_edit.h"
#include "ui/hub/ui_hub.h"
#include "ui/settings/setting_values.h"
#include "ui/widgets/slider_alpha.h"
#include "ui/widgets/widget_grad.h"

using namespace OptionBarTables;

namespace {

// Unscaled pixels: newLabel passes the margin through neet::ScaleUI, so a caller should not scale
// it again.
constexpr int kLabelMargin = 4;
// Unscaled maximum width of the move bar's step field; InitOptionBars scales it where the field is
// made.
constexpr int kMoveStepWidth = 64;

// The manager's shared brush options: what readOptionBars fills from the controls is the same
// object that writeToolBarSettings saves and the slots below change. It is a reference into the
// singleton, so a write takes effect at once and needs no hand-back.
neet::CBrushManager& toolOptions() {
    return *neet::CMangaManager::Instance().GetBrushManager();
}

// The label is made without a parent; the QToolBar it is added to takes it over and deletes it. A
// label that is never put on a bar would need an owner of its own.
QLabel* newLabel(const QString& text, bool margin = true) {
    auto* label = new QLabel(text);
    if (margin) label->setMargin(neet::ScaleUI(kLabelMargin));
    return label;
}

// The state is set before the caller can connect anything, so building a bar runs no slot. With
// noFocus a click leaves the keyboard focus where it was, for instance on the canvas.
QCheckBox* newCheck(const QString& text, bool checked, bool noFocus) {
    auto* box = new QCheckBox(text);
    box->setChecked(checked);
    if (noFocus) box->setFocusPolicy(Qt::NoFocus);
    return box;
}

// The start index is set before any connection exists, so currentIndexChanged reaches no slot
// while the bars are being built. Entries are told apart by position: the readers store the index,
// not the text.
QComboBox* newCombo(const QStringList& items, int index, bool noFocus) {
    auto* combo = new QComboBox;
    combo->addItems(items);
    combo->setCurrentIndex(index);
    if (noFocus) combo->setFocusPolicy(Qt::NoFocus);
    return combo;
}

QPushButton* newButton(const QString& text, bool enabled, bool noFocus) {
    auto* button = new QPushButton(text);
    button->setEnabled(enabled);
    if (noFocus) button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The range has to come before the value. A slider bounds a value by the range it has at that
// moment, so a start value above the default maximum would be cut if it were set first.
QSliderAlpha* newSlider(int minimum, int maximum, int value, bool noFocus) {
    auto* slider = new QSliderAlpha;
    slider->setRange(minimum, maximum);
    slider->setValue(value);
    if (noFocus) slider->setFocusPolicy(Qt::NoFocus);
    return slider;
}

// A plain widget that takes the bar's remaining width.
QWidget* newSpacer() {
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    return spacer;
}

// QMainWindow's saveState and restoreState recognise a toolbar by its object name. The name
// therefore has to be unique among the bars, and a renamed bar no longer matches a layout stored
// under the old name.
QToolBar* newBar(const char* name) {
    auto* bar = new QToolBar;
    bar->setObjectName(name);
    return bar;
}

// The texts come back in the order of the ids, and that order becomes the entry index which
// readOptionBars stores. Reordering ids in a caller changes the meaning of the option as well as
// the look of the list.
QStringList toolTexts(const MainWindow& window, std::initializer_list<int> ids) {
    QStringList texts;
    for (int id : ids) texts << window.uiTextToolWrap(id);
    return texts;
}

// The shape boxes of the fill and select bars: one icon per entry.
QComboBox* newShapeCombo(const MainWindow& window, const char* const icons[kShapeBoxCount]) {
    // The icons and kShapeBoxTextIds run in parallel, entry by entry. The array parameter is
    // really a pointer, so the compiler does not check that a caller passes kShapeBoxCount icons.
    // Entry 0 becomes the current one when it is added to the empty box.
    auto* combo = new QComboBox;
    for (int i = 0; i < kShapeBoxCount; ++i)
        combo->addItem(UIHub::createIcon(icons[i]), window.uiTextToolWrap(kShapeBoxTextIds[i]));
    combo->setFocusPolicy(Qt::NoFocus);
    return combo;
}

// The group helpers add their controls to the bar and hand back the bar's actions for them.
using TActions = QList<QAction*>;

// A widget on a QToolBar has to be shown and hidden through the action addWidget returns, not
// through the widget itself. The actions come back in the order of the widgets, and addSymmetry
// and layoutFillLassoBar rely on that.
TActions addWidgets(QToolBar* bar, std::initializer_list<QWidget*> widgets) {
    TActions actions;
    for (QWidget* widget : widgets) actions << bar->addWidget(widget);
    return actions;
}

// Adds two actions, the label and the box. Entry 0 is the one that samples the canvas, as
// readOptionBars assumes when it enables the eyedropper's ignore boxes, so it has to stay first.
TActions addReference(QToolBar* bar, const MainWindow& window, OptionReference& group) {
    group.label = newLabel(window.uiTextToolWrap(24));
    group.combo = newCombo(toolTexts(window, {425, 426, 427}), 0, true);
    return addWidgets(bar, {group.label, group.combo});
}

// Tolerance and opacity: a label, the slider and its value as text.
TActions addSlider(QToolBar* bar, OptionSlider& group, const QString& label, int minimum, int value,
                   const QString& valueText) {
    group.label = newLabel(label);
    // The minimum also tells which of the two kinds of slider is wanted: kToleranceMin selects the
    // tolerance maximum, and any other value selects the opacity maximum. The two minimums must
    // therefore stay different, or an opacity slider would end at the tolerance limit.
    group.slider =
        newSlider(minimum, minimum == kToleranceMin ? kToleranceMax : kOpacityMax, value, true);
    group.value = newLabel(valueText);
    return addWidgets(bar, {group.label, group.slider, group.value});
}

// Starts at the lowest tolerance. The value label gets its first text here, because no
// valueChanged slot is connected yet; later texts come from the bar's own tolerance slot.
TActions addTolerance(QToolBar* bar, const MainWindow& window, OptionSlider& group) {
    return addSlider(bar, group, window.uiTextToolWrap(162), kToleranceMin, kToleranceMin,
                     QString::number(kToleranceMin));
}

// Starts fully opaque, with the label written out to match. Once the slider moves, the bar's slot
// replaces it with UILanguage's percent text.
TActions addOpacity(QToolBar* bar, const MainWindow& window, OptionSlider& group) {
    return addSlider(bar, group, window.uiTextToolWrap(23), kOpacityMin, kOpacityMax, "100%");
}

// The entries are signed pixel counts with 0 at kExpandZeroIndex: the entry two places after it
// reads "2" and the one just before it reads "-1". Readers get the pixel count back by subtracting
// kExpandZeroIndex from the index, so the list must stay gapless and ascending.
TActions addExpand(QToolBar* bar, const MainWindow& window, OptionExpand& group) {
    group.label = newLabel(window.uiTextToolWrap(27));
    QStringList items;
    for (int i = 0; i < kExpandCount; ++i) items << QString::number(i - kExpandZeroIndex);
    group.combo = newCombo(items, kExpandZeroIndex, true);
    group.unit = newLabel("pixel");
    return addWidgets(bar, {group.label, group.combo, group.unit});
}

// Level i is shown as i plus signs, so index 0 is "+" and index 1, the start, is "++". The level
// box starts disabled because its check box starts off; setGapLevelEnable or
// updateFillLassoEnables keeps the two in step afterwards.
TActions addGapClose(QToolBar* bar, const MainWindow& window, OptionGapClose& group) {
    group.check = newCheck(window.uiTextToolWrap(160), false, false);
    QStringList items;
    for (int i = 1; i <= kGapLevelCount; ++i) items << QString(i, QChar('+'));
    group.level = newCombo(items, 1, false);
    group.level->setEnabled(false);
    return addWidgets(bar, {group.check, group.level});
}

// The combo box keeps its normal focus policy, since its percentage can be typed and typing needs
// the keyboard focus. The actions are dropped: the bars that use this helper enable and disable
// these controls but do not hide them.
void addRoundness(QToolBar* bar, const MainWindow& window, OptionRoundness& group) {
    group.check = newCheck(window.uiTextToolWrap(22), false, true);
    group.combo = new QComboBox;
    setupRoundnessCombo(group.combo);
    group.percent = newLabel("%");
    addWidgets(bar, {group.check, group.combo, group.percent});
}

// An action with the icon and no text, as the bars' icon buttons are made.
QAction* newIconAction(MainWindow* window, const char* icon, int tipId, bool checkable) {
    QAction* action = UIHub::createAction(icon, QString(), window, true);
    // The action has no text of its own, so this tooltip is what names the button to the user.
    action->setToolTip(window->uiTextToolWrap(tipId));
    action->setCheckable(checkable);
    return action;
}

// Enough for the bucket and the wand, where the level depends on nothing but its box. The fill
// lasso has a second condition, closed-area mode, which updateFillLassoEnables adds.
void setGapLevelEnable(const OptionGapClose& group) {
    group.level->setEnabled(group.check->isChecked());
}

// An index outside the range leaves every action unchecked. setChecked does not emit triggered, so
// the mode slots connected to these actions are not run again from here.
void checkOnly(QAction* const* actions, int count, int index) {
    for (int i = 0; i < count; ++i) actions[i]->setChecked(i == index);
}

// Whether a symmetry ruler has a centre the user can move.
bool hasCentre(const neet::TSymmetry& symmetry) {
    return symmetry.mode == neet::TSymmetry::kMirror || symmetry.mode == neet::TSymmetry::kRotation;
}

// readOptionBars uses this answer twice: such a tool gets no brush shape, and its grid snapping
// comes from the select bar's box.
bool isSelectionTool(int tool) {
    return tool == neet::kToolIndexSelect || tool == neet::kToolIndexLasso ||
           tool == neet::kToolIndexWand || tool == neet::kToolIndexSelectPen ||
           tool == neet::kToolIndexSelectEraser;
}

}  // namespace

// Ten entries, 100 down to 10, with "80" put in as edit text. Setting the text does not select the
// matching row, so the current index is no guide to the value and readers must parse currentText.
// The box has to be editable before the text and the completer are set, as both act on its line
// edit. Without a completer, a typed "1" is not filled out to one of the entries.
void setupRoundnessCombo(QComboBox* combo) {
    combo->setEditable(true);
    combo->setMaxVisibleItems(kRoundnessVisible);
    for (int percent = 100; percent >= 10; percent -= 10) combo->addItem(QString::number(percent));
    combo->setEditText("80");
    combo->setCompleter(nullptr);
}

// The list order is the bar numbering: it must agree with the indices BarOfTool gives to
// showToolBar. Null means either an index out of range or a bar that is not built yet, so callers
// have to check.
QToolBar* OptionBarWidgets::bar(int index) const {
    QToolBar* const all[kBarCount] = {brush.bar,  dot.bar,     fill.bar,      fillLasso.bar,
                                      bucket.bar, grad.bar,    move.bar,      divide.bar,
                                      select.bar, wand.bar,    selectPen.bar, text.bar,
                                      spoit.bar,  liquify.bar, path.bar,      none.bar};
    return index >= 0 && index < kBarCount ? all[index] : nullptr;
}

// --- Building ---------------------------------------------------------------------------------

namespace {

// The first `count` symmetry kinds, in a box left disabled until its "Symmetry" is checked.
void fillSymmetryKinds(QComboBox* combo, int count) {
    // The entry index is later used as the index into the preset list in applySymmetry, so the
    // kinds and the presets must be in the same order. Clearing first lets the box be filled again
    // without doubled entries.
    combo->setMaxVisibleItems(kSymmetryVisible);
    combo->setFocusPolicy(Qt::NoFocus);
    combo->clear();
    for (int i = 0; i < count; ++i) combo->addItem(symmetryText(i));
    combo->setEnabled(false);
}

// "Symmetry", the box of its first `count` kinds and "Specify Center"; the bar's actions of the
// last two, for the bars that show them only while "Symmetry" is checked.
std::pair<QAction*, QAction*> addSymmetry(QToolBar* bar, const MainWindow& window, int count,
                                          QCheckBox*& check, QComboBox*& kind,
                                          QPushButton*& centre) {
    // The three controls are returned through the reference parameters and two of the actions as
    // the result. The check box's own action, actions[0], is left out because that box stays
    // visible to switch symmetry on. The fill bar ignores the result: its kind and centre controls
    // stay in view and are just disabled.
    check = newCheck(window.uiTextToolWrap(205), false, false);
    kind = new QComboBox;
    fillSymmetryKinds(kind, count);
    centre = newButton(window.uiTextToolWrap(207), false, false);
    const TActions actions = addWidgets(bar, {check, kind, centre});
    return {actions[1], actions[2]};
}

// The fill and select bars' corner and box controls, each group closed by a separator.
void addBoxOptions(QToolBar* bar, const MainWindow& window, OptionRoundness& roundness,
                   QCheckBox*& fromCenter, QCheckBox*& constrain) {
    // The trailing separator belongs to the group, so a caller adds its next control directly
    // after this call.
    bar->addSeparator();
    addRoundness(bar, window, roundness);
    bar->addSeparator();
    fromCenter = newCheck(window.uiTextToolWrap(85), false, true);
    constrain = newCheck(window.uiTextToolWrap(86), false, true);
    addWidgets(bar, {fromCenter, constrain});
    bar->addSeparator();
}

}  // namespace

// Has to run before layoutDotBar, which copies the shape entries made here. The slots are
// connected after the controls have their start values, so none runs while the bar is half built.
// The closing visibility update needs all the saved actions, which is why it comes last.
void MainWindow::layoutBrushBar() {
    OptionBrushBar& b = bars.brush;
    // Three bars are made with the snap controls, and each hands over its own place in snapLabels:
    // 0 here, 1 for the dot bar and 2 for the select pen bar.
    b.bar = makeSnapBar("BrushBar", snapLabels[0]);
    b.bar->setFocusPolicy(Qt::NoFocus);
    b.bar->addSeparator();
    b.shape = newCheck(uiTextToolWrap(117), false, false);
    b.bar->addWidget(b.shape);
    QStringList kinds;
    // The position in this list is the kind that BrushShapeMode, BrushShapeConstrained and
    // updateShapeEnables receive. A kind added in the middle would shift those after it.
    for (int id : kBrushShapeTextIds) kinds << uiTextToolWrap(id);
    b.shapeKind = newCombo(kinds, 0, true);
    b.shapeKind->setEnabled(false);
    // The action is kept because updateBrushBarVisibility hides this control while "shape" is
    // unchecked; the same goes for the other stored actions of this bar.
    b.shapeKindAction = b.bar->addWidget(b.shapeKind);
    b.fromCenter = newCheck(uiTextToolWrap(85), false, false);
    b.fromCenter->setEnabled(false);
    b.fromCenterAction = b.bar->addWidget(b.fromCenter);
    b.roundness.check = newCheck(uiTextToolWrap(22), false, true);
    b.roundness.check->setEnabled(false);
    b.roundCheckAction = b.bar->addWidget(b.roundness.check);
    b.roundness.combo = new QComboBox;
    setupRoundnessCombo(b.roundness.combo);
    b.roundness.combo->setEnabled(false);
    b.roundComboAction = b.bar->addWidget(b.roundness.combo);
    b.roundness.percent = newLabel("%");
    b.percentAction = b.bar->addWidget(b.roundness.percent);
    b.bar->addSeparator();
    std::tie(b.symmetryKindAction, b.symmetryCenterAction) =
        addSymmetry(b.bar, *this, kSymmetryCount, b.symmetry, b.symmetryKind, b.symmetryCenter);
    b.bar->addSeparator();
    const QString global = " " + uiTextGeneral(kGeneralTextGlobal);
    b.antialias = newCheck(uiTextToolWrap(20) + global, true, true);
    b.bar->addWidget(b.antialias);
    b.bar->addSeparator();
    b.stabilizerLabel = newLabel(uiTextToolWrap(21) + global);
    b.bar->addWidget(b.stabilizerLabel);
    QStringList levels;
    // stabilizerLevelForIndex maps entries to levels both here and in readOptionBars. Changing the
    // mapping there keeps the label and the stored level together; changing it in just one of
    // these places would not.
    for (int i = 0; i < kStabilizerItems; ++i)
        levels << QString::number(stabilizerLevelForIndex(i));
    b.stabilizer = newCombo(levels, 0, true);
    b.stabilizer->setMaxVisibleItems(kStabilizerVisible);
    b.bar->addWidget(b.stabilizer);
    b.bar->addSeparator();
    b.bothEndsZero = newCheck(uiTextToolWrap(172), false, true);
    b.bar->addWidget(b.bothEndsZero);
    // Kept with the brush bar's controls but on no bar, so it never shows.
    b.softEdge = newCheck(uiTextToolWrap(71), false, true);
    b.softEdge->setEnabled(false);
    // The box does not go through addWidget, which would have given it an owner, so it gets its
    // parent by hand. The bar then deletes it along with its other children.
    b.softEdge->setParent(b.bar);
    b.softEdge->hide();

    // The check boxes use clicked, which setChecked does not emit, so the brush and dot slots can
    // set each other's box without calling each other. The kind boxes use currentIndexChanged,
    // which setCurrentIndex does emit; their slots have to end the round trip themselves.
    connect(b.shape, SIGNAL(clicked(bool)), this, SLOT(onBrushShape(bool)));
    connect(b.shapeKind, SIGNAL(currentIndexChanged(int)), this, SLOT(onBrushTypeIndex(int)));
    connect(b.symmetry, SIGNAL(clicked(bool)), this, SLOT(onBrushSymmetry(bool)));
    connect(b.symmetryKind, SIGNAL(currentIndexChanged(int)), this,
            SLOT(onBrushSymmetryIndex(int)));
    connect(b.symmetryCenter, SIGNAL(clicked(bool)), this, SLOT(onBrushSymmetryCenter(bool)));
    updateBrushBarVisibility();
}

void MainWindow::layoutDotBar() {
    OptionDotBar& d = bars.dot;
    d.bar = makeSnapBar("DotBar", snapLabels[1]);
    d.bar->addSeparator();
    // Entry i stands for i + 1 pixels. Config.ini keeps the pixel count, which is why
    // readToolBarSettings reads this box with a first value of 1.
    d.size = newCombo({"1", "2", "3"}, 0, true);
    d.bar->addWidget(d.size);
    d.sizeUnit = newLabel("pixel");
    d.bar->addWidget(d.sizeUnit);
    d.bar->addSeparator();
    d.shape = newCheck(uiTextToolWrap(117), false, false);
    d.bar->addWidget(d.shape);
    d.shapeKind = new QComboBox;
    // The entries are copied from the brush bar so that both boxes have the same indices:
    // onBrushTypeIndex and onDotTypeIndex pass the index across unchanged. With no brush bar
    // built, bars.brush.shapeKind could not be read here.
    for (int i = 0; i < bars.brush.shapeKind->count(); ++i)
        d.shapeKind->addItem(bars.brush.shapeKind->itemText(i));
    d.shapeKind->setEnabled(false);
    d.shapeKind->setFocusPolicy(Qt::NoFocus);
    d.shapeKindAction = d.bar->addWidget(d.shapeKind);
    d.bar->addSeparator();
    std::tie(d.symmetryKindAction, d.symmetryCenterAction) =
        addSymmetry(d.bar, *this, kSymmetryCount, d.symmetry, d.symmetryKind, d.symmetryCenter);
    d.bar->addSeparator();
    addOpacity(d.bar, *this, d.opacity);
    d.antialias = newCheck(uiTextToolWrap(20), false, true);
    d.bar->addWidget(d.antialias);

    connect(d.shape, SIGNAL(clicked(bool)), this, SLOT(onDotShape(bool)));
    connect(d.shapeKind, SIGNAL(currentIndexChanged(int)), this, SLOT(onDotTypeIndex(int)));
    connect(d.symmetry, SIGNAL(clicked(bool)), this, SLOT(onDotSymmetry(bool)));
    connect(d.symmetryKind, SIGNAL(currentIndexChanged(int)), this, SLOT(onDotSymmetryIndex(int)));
    connect(d.symmetryCenter, SIGNAL(clicked(bool)), this, SLOT(onDotSymmetryCenter(bool)));
    updateDotBarVisibility();
}

// "kept" collects, in order, the actions of the controls that apply to closed-area mode. The
// antialias box and the opacity group are added without being collected, so they stay visible in
// both modes.
void MainWindow::layoutFillLassoBar() {
    OptionFillLassoBar& f = bars.fillLasso;
    f.bar = newBar("FillLassoBar");
    f.closedArea = newCheck(uiTextToolWrap(211), false, true);
    f.bar->addWidget(f.closedArea);
    TActions kept = addReference(f.bar, *this, f.reference);
    f.area = newCombo(toolTexts(*this, {212, 213, 214, 215}), 0, true);
    kept << f.bar->addWidget(f.area);
    kept << addTolerance(f.bar, *this, f.tolerance);
    f.narrow = newCheck(uiTextToolWrap(219), true, true);
    kept << f.bar->addWidget(f.narrow);
    kept << addGapClose(f.bar, *this, f.gap);
    kept << addExpand(f.bar, *this, f.expand);
    // Twelve actions are collected: two for the reference, one for the area, three for the
    // tolerance, one for the narrow box, two for the gap and three for the expansion.
    // kClosedActionCount has to match. If it is too small, the last controls are not hidden with
    // the rest; if it is too large, updateFillLassoBarVisibility goes through entries that were
    // not filled here.
    for (int i = 0; i < OptionFillLassoBar::kClosedActionCount && i < kept.size(); ++i)
        f.closedActions[i] = kept[i];
    f.bar->addSeparator();
    f.antialias = newCheck(uiTextToolWrap(20), true, true);
    f.bar->addWidget(f.antialias);
    f.bar->addSeparator();
    addOpacity(f.bar, *this, f.opacity);
    f.spacer = newSpacer();
    f.bar->addWidget(f.spacer);

    connect(f.closedArea, SIGNAL(clicked(bool)), this, SLOT(onFillLassoClosed(bool)));
    updateFillLassoBarVisibility();
}

// The order matters in three places. The brush bar precedes the dot bar, which copies its shape
// entries; the select bar precedes the wand bar, which shares its mode actions; and the empty bar
// comes last, because readOptionBars takes it as the sign that the others exist.
// connectOptionBarSignals uses the controls made here, so it can run only afterwards.
void MainWindow::InitOptionBars() {
    // The bars go into the top area in the order of these calls. All but the brush bar start
    // hidden; showToolBar brings up the one for the chosen tool.
    const auto place = [this](QToolBar* bar, bool shown) {
        addToolBar(Qt::TopToolBarArea, bar);
        if (!shown) bar->hide();
    };
    layoutBrushBar();
    place(bars.brush.bar, true);
    layoutDotBar();
    place(bars.dot.bar, false);

    OptionFillBar& fill = bars.fill;
    fill.bar = newBar("FillBar");
    fill.shapeKind = newShapeCombo(*this, kFillShapeIcons);
    fill.bar->addWidget(fill.shapeKind);
    fill.bar->addSeparator();
    fill.snapGrid = newCheck(uiTextToolWrap(123), false, true);
    fill.bar->addWidget(fill.snapGrid);
    fill.bar->addSeparator();
    // The returned actions are not kept, so unlike the brush and dot bars this one has no controls
    // that come and go with its symmetry box.
    addSymmetry(fill.bar, *this, kShapeSymmetryCount, fill.symmetry, fill.symmetryKind,
                fill.symmetryCenter);
    fill.bar->addSeparator();
    fill.antialias = newCheck(uiTextToolWrap(20), true, true);
    fill.bar->addWidget(fill.antialias);
    addBoxOptions(fill.bar, *this, fill.roundness, fill.fromCenter, fill.constrain);
    addOpacity(fill.bar, *this, fill.opacity);
    fill.spacer = newSpacer();
    fill.bar->addWidget(fill.spacer);
    connect(fill.symmetry, SIGNAL(clicked(bool)), this, SLOT(onShapeSymmetry(bool)));
    connect(fill.symmetryKind, SIGNAL(currentIndexChanged(int)), this,
            SLOT(onShapeSymmetryIndex(int)));
    connect(fill.symmetryCenter, SIGNAL(clicked(bool)), this, SLOT(onShapeSymmetryCenter(bool)));
    place(fill.bar, false);

    layoutFillLassoBar();
    place(bars.fillLasso.bar, false);

    OptionBucketBar& bucket = bars.bucket;
    bucket.bar = newBar("BucketBar");
    addReference(bucket.bar, *this, bucket.reference);
    bucket.bar->addSeparator();
    addTolerance(bucket.bar, *this, bucket.tolerance);
    bucket.bar->addSeparator();
    bucket.erase = newCheck(uiTextToolWrap(165), false, true);
    bucket.bar->addWidget(bucket.erase);
    bucket.bar->addSeparator();
    bucket.antialias = newCheck(uiTextToolWrap(20), true, true);
    bucket.bar->addWidget(bucket.antialias);
    bucket.bar->addSeparator();
    addExpand(bucket.bar, *this, bucket.expand);
    bucket.bar->addSeparator();
    addGapClose(bucket.bar, *this, bucket.gap);
    place(bucket.bar, false);

    OptionGradBar& grad = bars.grad;
    grad.bar = newBar("GradBar");
    grad.typeLabel = newLabel(uiTextToolWrap(29));
    grad.bar->addWidget(grad.typeLabel);
    // The index becomes gradientColorSource, and kGradientCustom is compared with it to decide
    // whether the gradient editor is opened.
    grad.type = newCombo(toolTexts(*this, {32, 33, 163, 164}), 0, true);
    grad.bar->addWidget(grad.type);
    grad.bar->addSeparator();
    grad.shapeLabel = newLabel(uiTextToolWrap(28));
    grad.bar->addWidget(grad.shapeLabel);
    grad.shape = newCombo(toolTexts(*this, {30, 31}), 0, true);
    grad.bar->addWidget(grad.shape);
    grad.bar->addSeparator();
    grad.spreadLabel = newLabel(uiTextToolWrap(136));
    grad.bar->addWidget(grad.spreadLabel);
    grad.spread = newCombo(toolTexts(*this, {137, 138, 139}), 0, true);
    grad.bar->addWidget(grad.spread);
    grad.bar->addSeparator();
    grad.preview = new WidgetGrad;
    grad.bar->addWidget(grad.preview);
    grad.bar->addSeparator();
    grad.snapGrid = newCheck(uiTextToolWrap(123), false, true);
    grad.bar->addWidget(grad.snapGrid);
    // activated is emitted when the user picks an entry, even the same one again, and not by
    // setCurrentIndex. Choosing Custom twice therefore reopens the editor, while code that sets
    // these boxes has to call updateGradPreview itself.
    connect(grad.type, SIGNAL(activated(int)), this, SLOT(onGradFill(int)));
    connect(grad.shape, SIGNAL(activated(int)), this, SLOT(updateGradPreview(int)));
    connect(grad.spread, SIGNAL(activated(int)), this, SLOT(updateGradPreview(int)));
    connect(grad.preview, SIGNAL(clicked()), this, SLOT(onColorGradEdit()));
    place(grad.bar, false);

    OptionMoveBar& move = bars.move;
    move.bar = newBar("MoveBar");
    move.eachDrag = newCheck(uiTextToolWrap(170), false, true);
    move.bar->addWidget(move.eachDrag);
    move.determine = newButton(uiTextToolWrap(171), false, true);
    move.bar->addWidget(move.determine);
    move.bar->addSeparator();
    move.pickLayer = newCheck(uiTextToolWrap(73), false, true);
    move.bar->addWidget(move.pickLayer);
    move.bar->addSeparator();
    move.stepLabel = newLabel(uiTextToolWrap(173), false);
    move.bar->addWidget(move.stepLabel);
    move.left = newIconAction(this, ":/images/move_left", 174, false);
    move.up = newIconAction(this, ":/images/move_up", 175, false);
    move.down = newIconAction(this, ":/images/move_down", 176, false);
    move.right = newIconAction(this, ":/images/move_right", 177, false);
    for (QAction* action : {move.left, move.up, move.down, move.right}) move.bar->addAction(action);
    move.amount = newCheck(uiTextToolWrap(178), false, true);
    move.bar->addWidget(move.amount);
    move.step = new QLineEdit(QString::number(kMoveStepDefault));
    move.step->setMaximumWidth(neet::ScaleUI(kMoveStepWidth));
    // Disabled together with the unchecked "amount" box: until that is checked, moveStep answers 1
    // whatever this field shows.
    move.step->setEnabled(false);
    move.bar->addWidget(move.step);
    move.stepUnit = newLabel(" px", false);
    move.bar->addWidget(move.stepUnit);
    connect(move.eachDrag, SIGNAL(clicked(bool)), this, SLOT(onBarMoveEach(bool)));
    connect(move.determine, SIGNAL(pressed()), this, SLOT(onBarMoveDetermin()));
    connect(move.left, SIGNAL(triggered(bool)), this, SLOT(onBarMoveLeft(bool)));
    connect(move.up, SIGNAL(triggered(bool)), this, SLOT(onBarMoveUp(bool)));
    connect(move.down, SIGNAL(triggered(bool)), this, SLOT(onBarMoveDown(bool)));
    connect(move.right, SIGNAL(triggered(bool)), this, SLOT(onBarMoveRight(bool)));
    connect(move.amount, SIGNAL(clicked(bool)), this, SLOT(onBarMoveAmount(bool)));
    place(move.bar, false);

    OptionDivideBar& divide = bars.divide;
    divide.bar = newBar("DivideBar");
    // The references let one helper fill the members of either gap. Unit entry 0 is pixels and
    // entry 1, the start, is millimetres, so the bar opens with 2 mm for kerning and 6 mm for
    // leading.
    const auto addGap = [this, &divide](int textId, QLabel*& label, QSpinBox*& spin, int value,
                                        QComboBox*& unit) {
        label = newLabel(uiTextToolWrap(textId), false);
        spin = new QSpinBox;
        spin->setRange(kDivideMin, kDivideMax);
        spin->setSingleStep(1);
        spin->setValue(value);
        spin->setFocusPolicy(Qt::NoFocus);
        unit = newCombo({"pixel", "mm"}, 1, true);
        divide.bar->addWidget(label);
        divide.bar->addWidget(spin);
        divide.bar->addWidget(unit);
    };
    addGap(82, divide.kerningLabel, divide.kerning, 2, divide.kerningUnit);
    divide.bar->addSeparator();
    addGap(83, divide.leadingLabel, divide.leading, 6, divide.leadingUnit);
    divide.bar->addSeparator();
    divide.addPanel = newButton(uiTextToolWrap(84), false, true);
    divide.bar->addWidget(divide.addPanel);
    divide.divide = newButton(uiTextToolWrap(99), false, true);
    divide.bar->addWidget(divide.divide);
    place(divide.bar, false);

    OptionSelectBar& select = bars.select;
    select.bar = newBar("SelectBar");
    select.shapeKind = newShapeCombo(*this, kSelectShapeIcons);
    select.bar->addWidget(select.shapeKind);
    select.bar->addSeparator();
    // The first mode starts checked. The action's position is the mode number that setSelectMode
    // checks and passes to the canvases.
    for (int i = 0; i < OptionSelectBar::kModeCount; ++i) {
        select.modes[i] = newIconAction(this, kSelectModeIcons[i], kSelectModeTextIds[i], true);
        select.modes[i]->setChecked(i == 0);
        select.bar->addAction(select.modes[i]);
    }
    select.bar->addSeparator();
    select.snapGrid = newCheck(uiTextToolWrap(123), false, true);
    select.bar->addWidget(select.snapGrid);
    select.antialias = newCheck(uiTextToolWrap(20), true, true);
    select.bar->addWidget(select.antialias);
    addBoxOptions(select.bar, *this, select.roundness, select.fromCenter, select.constrain);
    select.deselect = newButton(uiTextToolWrap(122), true, true);
    select.bar->addWidget(select.deselect);
    select.bar->addSeparator();
    select.transform = newButton(uiTextToolWrap(190), true, true);
    select.freeTransform = newButton(uiTextToolWrap(191), true, true);
    select.meshTransform = newButton(uiTextToolWrap(192), true, true);
    for (QPushButton* button : {select.transform, select.freeTransform, select.meshTransform})
        select.bar->addWidget(button);
    connect(select.deselect, SIGNAL(pressed()), this, SLOT(onSelectDeselect()));
    connect(select.transform, SIGNAL(pressed()), this, SLOT(onSelectTransformTransform()));
    connect(select.freeTransform, SIGNAL(pressed()), this, SLOT(onSelectTransformFree()));
    connect(select.meshTransform, SIGNAL(pressed()), this, SLOT(onSelectTransformMesh()));
    place(select.bar, false);

    OptionWandBar& wand = bars.wand;
    wand.bar = newBar("WandBar");
    // These are the select bar's own actions, not copies: a QAction can sit on several bars and
    // has one checked state. A mode chosen on either bar is therefore shown on both, and
    // connecting the actions once is enough.
    for (QAction* mode : select.modes) wand.bar->addAction(mode);
    wand.bar->addSeparator();
    addReference(wand.bar, *this, wand.reference);
    wand.bar->addSeparator();
    addTolerance(wand.bar, *this, wand.tolerance);
    wand.bar->addSeparator();
    wand.antialias = newCheck(uiTextToolWrap(20), true, true);
    wand.bar->addWidget(wand.antialias);
    wand.bar->addSeparator();
    addExpand(wand.bar, *this, wand.expand);
    wand.bar->addSeparator();
    addGapClose(wand.bar, *this, wand.gap);
    wand.bar->addSeparator();
    wand.deselect = newButton(uiTextToolWrap(122), true, true);
    wand.bar->addWidget(wand.deselect);
    connect(wand.deselect, SIGNAL(pressed()), this, SLOT(onSelectDeselect()));
    place(wand.bar, false);

    OptionSelectPenBar& pen = bars.selectPen;
    pen.bar = makeSnapBar("SelectPenBar", snapLabels[2]);
    pen.bar->setFocusPolicy(Qt::NoFocus);
    pen.bar->addSeparator();
    pen.antialias = newCheck(uiTextToolWrap(20), true, true);
    pen.bar->addWidget(pen.antialias);
    pen.bar->addSeparator();
    pen.deselect = newButton(uiTextToolWrap(122), true, true);
    pen.bar->addWidget(pen.deselect);
    connect(pen.deselect, SIGNAL(pressed()), this, SLOT(onSelectDeselect()));
    place(pen.bar, false);

    bars.text.bar = newBar("TextBar");
    bars.text.antialias = newCheck(uiTextToolWrap(20), true, true);
    bars.text.bar->addWidget(bars.text.antialias);
    place(bars.text.bar, false);

    OptionSpoitBar& spoit = bars.spoit;
    spoit.bar = newBar("SpoitBar");
    addReference(spoit.bar, *this, spoit.reference);
    spoit.bar->addSeparator();
    // Each row holds the address of a member pointer, so the loop can create the box and store it
    // in the bar's struct. The check boxes appear in row order, each followed by a separator.
    const struct {
        QCheckBox** box;
        int textId;
    } spoitChecks[] = {{&spoit.ignoreLayerColor, 124},
                       {&spoit.ignoreDraft, 125},
                       {&spoit.transparent, 300},
                       {&spoit.drag, 440}};
    for (const auto& check : spoitChecks) {
        *check.box = newCheck(uiTextToolWrap(check.textId), false, false);
        spoit.bar->addWidget(*check.box);
        spoit.bar->addSeparator();
    }
    spoit.averagingLabel = newLabel(uiTextToolWrap(126));
    spoit.bar->addWidget(spoit.averagingLabel);
    spoit.averaging = newCombo(toolTexts(*this, {127, 128, 129}), 0, true);
    spoit.bar->addWidget(spoit.averaging);
    place(spoit.bar, false);

    OptionLiquifyBar& liquify = bars.liquify;
    liquify.bar = newBar("LiquifyBar");
    for (int i = 0; i < OptionLiquifyBar::kModeCount; ++i) {
        liquify.modes[i] = newIconAction(this, kLiquifyModeIcons[i], kLiquifyModeTextIds[i], true);
        liquify.modes[i]->setChecked(i == 0);
        liquify.bar->addAction(liquify.modes[i]);
    }
    liquify.bar->addSeparator();
    liquify.strengthLabel = newLabel(uiTextToolWrap(230), false);
    liquify.bar->addWidget(liquify.strengthLabel);
    // The range starts at 1, so the strength cannot be set to zero from the bar.
    liquify.strength = newSlider(1, kLiquifyMax, kLiquifyDefault, false);
    liquify.bar->addWidget(liquify.strength);
    liquify.strengthValue = newLabel(QString::number(kLiquifyDefault), false);
    liquify.bar->addWidget(liquify.strengthValue);
    liquify.bar->addSeparator();
    liquify.fixedPerStroke = newCheck(uiTextToolWrap(231), false, true);
    liquify.bar->addWidget(liquify.fixedPerStroke);
    liquify.fix = newButton(uiTextToolWrap(232), true, false);
    liquify.bar->addWidget(liquify.fix);
    place(liquify.bar, false);

    OptionPathBar& path = bars.path;
    path.bar = newBar("PathBar");
    // Qt makes radio buttons with the same parent exclusive. addWidget gives both of them the bar
    // as parent, so checking one unchecks the other without a button group.
    path.objects = new QRadioButton(uiTextToolWrap(320));
    path.objects->setChecked(true);
    path.layers = new QRadioButton(uiTextToolWrap(321));
    path.bar->addWidget(path.objects);
    path.bar->addWidget(path.layers);
    path.bar->addSeparator();
    path.ignoreDraft = newCheck(uiTextToolWrap(125), true, false);
    path.bar->addWidget(path.ignoreDraft);
    path.bar->addSeparator();
    path.frameLayers = newCheck(uiTextToolWrap(270), false, false);
    path.bar->addWidget(path.frameLayers);
    place(path.bar, false);

    // Must stay the last bar built. readOptionBars returns early while bars.none.bar is null and
    // after that reads controls of the other bars without checking them.
    bars.none.bar = newBar("NullBar");
    bars.none.label = newLabel(uiTextToolWrap(37), false);
    bars.none.bar->addWidget(bars.none.label);
    place(bars.none.bar, false);
}

// The text form of SIGNAL and SLOT is resolved by name at run time. A renamed slot or a changed
// argument list still compiles, and the connection is then simply not made, with a warning in the
// log.
void MainWindow::connectOptionBarSignals() {
    const OptionBarWidgets& b = bars;
    connect(b.brush.softEdge, SIGNAL(clicked()), this, SLOT(updateBrushPreview()));
    connect(b.dot.size, SIGNAL(currentIndexChanged(int)), this, SLOT(onBarDotPxChange(int)));
    connect(b.dot.opacity.slider, SIGNAL(valueChanged(int)), this, SLOT(onBarDotAlphaChange(int)));
    connect(b.dot.antialias, SIGNAL(clicked(bool)), this, SLOT(onBarDotAAChange(bool)));
    connect(b.fill.opacity.slider, SIGNAL(valueChanged(int)), this,
            SLOT(onBarFillAlphaChange(int)));
    connect(b.fillLasso.opacity.slider, SIGNAL(valueChanged(int)), this,
            SLOT(onBarFillLassoAlphaChange(int)));
    // A slot may take fewer arguments than the signal sends: the new index is dropped here, so
    // setFillTool and setSelectTool have to look at the box if they need it.
    connect(b.fill.shapeKind, SIGNAL(currentIndexChanged(int)), this, SLOT(setFillTool()));
    connect(b.select.shapeKind, SIGNAL(currentIndexChanged(int)), this, SLOT(setSelectTool()));
    connect(b.path.objects, SIGNAL(clicked(bool)), this, SLOT(onPathOp0(bool)));
    connect(b.path.layers, SIGNAL(clicked(bool)), this, SLOT(onPathOp1(bool)));
    connect(b.divide.addPanel, SIGNAL(pressed()), this, SLOT(onDivideAddButton()));
    connect(b.divide.divide, SIGNAL(pressed()), this, SLOT(onDivideDivButton()));
    connect(b.bucket.tolerance.slider, SIGNAL(valueChanged(int)), this,
            SLOT(onBarBucketToleranceChange(int)));
    connect(b.wand.tolerance.slider, SIGNAL(valueChanged(int)), this,
            SLOT(onBarWandToleranceChange(int)));
    connect(b.fillLasso.tolerance.slider, SIGNAL(valueChanged(int)), this,
            SLOT(onBarFillLassoToleranceChange(int)));
    // The number beside the slider follows every step of a drag, while the brush preview waits for
    // the release, which saves rendering it for each value in between.
    connect(b.liquify.strength, SIGNAL(valueChanged(int)), this,
            SLOT(onBarLiquifyValueChange(int)));
    connect(b.liquify.strength, SIGNAL(sliderReleased()), this, SLOT(onBarLiquifyValueReleased()));
    // Slot i is connected to mode action i and passes i on as the mode, so this list has to follow
    // the order of the buttons and hold one slot for each. The liquify list below works the same
    // way.
    const char* const selectSlots[] = {SLOT(onSelectNew()), SLOT(onSelectAdd()),
                                       SLOT(onSelectSub()), SLOT(onSelectAnd())};
    for (int i = 0; i < OptionSelectBar::kModeCount; ++i)
        connect(b.select.modes[i], SIGNAL(triggered(bool)), this, selectSlots[i]);
    const char* const liquifySlots[] = {SLOT(onLiquify0()), SLOT(onLiquify1()), SLOT(onLiquify2()),
                                        SLOT(onLiquify3()), SLOT(onLiquify4())};
    for (int i = 0; i < OptionLiquifyBar::kModeCount; ++i)
        connect(b.liquify.modes[i], SIGNAL(triggered(bool)), this, liquifySlots[i]);
    connect(b.liquify.fix, SIGNAL(clicked(bool)), this, SLOT(onLiquifyDone(bool)));
    connect(b.bucket.gap.check, SIGNAL(clicked(bool)), this, SLOT(onBucketLeakChanged(bool)));
    connect(b.wand.gap.check, SIGNAL(clicked(bool)), this, SLOT(onWandLeakChanged(bool)));
    connect(b.fillLasso.gap.check, SIGNAL(clicked(bool)), this, SLOT(onFillLassoLeakChanged(bool)));
}

// --- Visibility and enables ------------------------------------------------------------------

void MainWindow::updateBrushBarVisibility() {
    // Hiding a control does not change its value, so a kind or roundness chosen earlier is back
    // when its box is checked again. Showing may undo a disabled state, so a caller that cares
    // about enables sets them after this.
    const OptionBrushBar& b = bars.brush;
    const bool shape = b.shape->isChecked();
    for (QAction* action : {b.shapeKindAction, b.fromCenterAction, b.roundCheckAction,
                            b.roundComboAction, b.percentAction})
        action->setVisible(shape);
    const bool symmetry = b.symmetry->isChecked();
    b.symmetryKindAction->setVisible(symmetry);
    b.symmetryCenterAction->setVisible(symmetry);
}

void MainWindow::updateDotBarVisibility() {
    const OptionDotBar& d = bars.dot;
    d.shapeKindAction->setVisible(d.shape->isChecked());
    d.symmetryKindAction->setVisible(d.symmetry->isChecked());
    d.symmetryCenterAction->setVisible(d.symmetry->isChecked());
}

void MainWindow::updateFillLassoBarVisibility() {
    // Expects closedActions to be filled, which layoutFillLassoBar does before its first call.
    const bool closed = bars.fillLasso.closedArea->isChecked();
    for (QAction* action : bars.fillLasso.closedActions) action->setVisible(closed);
}

void MainWindow::updateFillLassoEnables() {
    // Closed-area controls work only in closed-area mode; the gap level also needs its box.
    const OptionFillLassoBar& lasso = bars.fillLasso;
    const bool closed = lasso.closedArea->isChecked();
    for (QWidget* widget :
         std::initializer_list<QWidget*>{lasso.reference.combo, lasso.area, lasso.tolerance.slider,
                                         lasso.expand.combo, lasso.narrow, lasso.gap.check})
        widget->setEnabled(closed);
    lasso.gap.level->setEnabled(closed && lasso.gap.check->isChecked());
}

void MainWindow::updateShapeEnables() {
    // Brush shapes: boxes can start from their centre; rectangles and super ellipses round.
    const OptionBrushBar& b = bars.brush;
    // With the box unchecked the kind becomes -1, an index no entry has. The entry still selected
    // in the box thus cannot switch on the corner and centre controls.
    const int kind = b.shape->isChecked() ? b.shapeKind->currentIndex() : -1;
    b.fromCenter->setEnabled(BrushShapeIsBox(kind));
    b.roundness.check->setEnabled(BrushShapeRounds(kind));
    b.roundness.combo->setEnabled(BrushShapeRounds(kind));
    // Fill and select boxes: rectangle 0 and super ellipse 2 round, the polygon has no box.
    const struct {
        QComboBox* shape;
        const OptionRoundness* roundness;
        QCheckBox* fromCenter;
        QCheckBox* constrain;
    } boxes[] = {
        {bars.fill.shapeKind, &bars.fill.roundness, bars.fill.fromCenter, bars.fill.constrain},
        {bars.select.shapeKind, &bars.select.roundness, bars.select.fromCenter,
         bars.select.constrain}};
    for (const auto& box : boxes) {
        // The enabled state of the shape box says whether its entry applies. showToolBar disables
        // the select bar's box for the lasso, so the entry becomes -1 there, although the box
        // still shows the last rectangle or ellipse.
        const int entry = box.shape->isEnabled() ? box.shape->currentIndex() : -1;
        box.roundness->check->setEnabled(BoxShapeRounds(entry));
        box.roundness->combo->setEnabled(BoxShapeRounds(entry));
        box.fromCenter->setEnabled(BoxShapeIsBox(entry));
        box.constrain->setEnabled(BoxShapeIsBox(entry));
    }
}

// Bars not built yet come back as null and are passed over, so this can run at any time.
void MainWindow::hideOptionBars() {
    for (int i = 0; i < OptionBarWidgets::kBarCount; ++i) {
        if (QToolBar* bar = bars.bar(i)) bar->hide();
    }
}

// Shows the tool's bar and leaves the others as they are: changing tools takes hideOptionBars
// first, or two bars would be up at once. A tool whose bar is missing changes nothing.
void MainWindow::showToolBar(int index) {
    QToolBar* bar = bars.bar(BarOfTool(index));
    if (!bar) return;
    if (index == neet::kToolIndexBrush || index == neet::kToolIndexEraser)
        bars.brush.softEdge->setEnabled(index == neet::kToolIndexEraser);
    // These lines have to precede updateShapeEnables, which reads the shape boxes' enabled state.
    // The lasso draws a free outline, so it switches the select bar's shape box off and the select
    // tool switches it on again.
    if (index == neet::kToolIndexFill) bars.fill.shapeKind->setEnabled(true);
    if (index == neet::kToolIndexSelect) bars.select.shapeKind->setEnabled(true);
    if (index == neet::kToolIndexLasso) bars.select.shapeKind->setEnabled(false);
    updateShapeEnables();
    bar->show();
}

// --- Reading the bars into the tool options ---------------------------------------------------

void MainWindow::readOptionBars() {
    // Slots and polls can arrive before InitOptionBars has finished. The empty bar is built last,
    // so its presence means that every control read below exists.
    if (!bars.none.bar) return;
    neet::CMangaManager& manager = neet::CMangaManager::Instance();
    neet::CBrushManager& o = *manager.GetBrushManager();
    const int tool = currentToolIndex();
    const bool selecting = isSelectionTool(tool);

    const OptionBrushBar& b = bars.brush;
    const int kind = b.shapeKind->currentIndex();
    // An unchecked box keeps the square and circle flag for when it is checked again; the
    // selection tools draw no brush shape whatever the box says.
    const bool shapeOn = b.shape->isChecked();
    o.shapeMode = shapeOn && !selecting ? BrushShapeMode(kind) : 0;
    if (shapeOn) o.shapeConstrain = BrushShapeConstrained(kind);
    o.shapeFromCenter = b.fromCenter->isChecked();
    o.shapeRoundCorner = b.roundness.check->isChecked();
    o.shapeRoundness = RoundnessFromText(b.roundness.combo->currentText());
    o.brushAA = b.antialias->isChecked();
    // The option holds the stabilizer level, not the entry index, so the mapping used to label the
    // entries is applied here too.
    o.correction = stabilizerLevelForIndex(b.stabilizer->currentIndex());
    o.bothEndsZero = b.bothEndsZero->isChecked();

    o.SetDotSizeIndex(bars.dot.size->currentIndex());
    o.SetDotOpacity(bars.dot.opacity.slider->value());
    o.SetDotAntialias(bars.dot.antialias->isChecked());

    const OptionFillBar& fill = bars.fill;
    o.fillShapeAntialias = fill.antialias->isChecked();
    o.fillShapeRoundCorner = fill.roundness.check->isChecked();
    o.fillShapeRoundness = RoundnessFromText(fill.roundness.combo->currentText());
    o.fillShapeFromCenter = fill.fromCenter->isChecked();
    o.fillShapeConstrain = fill.constrain->isChecked();
    o.fillShapeOpacity = fill.opacity.slider->value();

    const OptionFillLassoBar& lasso = bars.fillLasso;
    o.lassoFillClosedArea = lasso.closedArea->isChecked();
    o.lassoFillList1 = lasso.reference.combo->currentIndex();
    o.lassoFillList2 = lasso.area->currentIndex();
    o.lassoFillTolerance = lasso.tolerance.slider->value();
    o.lassoFillNarrow = lasso.narrow->isChecked();
    // The check box and the level entry become one number here. Config.ini keeps them as two keys,
    // so an unchecked box does not lose its level between runs.
    o.lassoFillGapClose = GapLevel(lasso.gap.check->isChecked(), lasso.gap.level->currentIndex());
    // Turns the entry index into a signed pixel count: index kExpandZeroIndex gives 0, and three
    // entries further up gives 3.
    o.lassoFillExpand = lasso.expand.combo->currentIndex() - kExpandZeroIndex;
    o.lassoFillAntialias = lasso.antialias->isChecked();
    o.lassoFillOpacity = lasso.opacity.slider->value();

    const OptionBucketBar& bucket = bars.bucket;
    o.bucketReference = bucket.reference.combo->currentIndex();
    o.bucketTolerance = bucket.tolerance.slider->value();
    o.bucketErase = bucket.erase->isChecked();
    o.bucketAntialias = bucket.antialias->isChecked();
    o.bucketExpand = bucket.expand.combo->currentIndex() - kExpandZeroIndex;
    o.bucketGapClose = GapLevel(bucket.gap.check->isChecked(), bucket.gap.level->currentIndex());
    // No control on the bar feeds this option, so every read puts it back to 0 and a value set
    // elsewhere does not last.
    o.bucketLineCheck = 0;

    // The names cross over: the "shape" box goes into gradientType and the "spread" box into
    // gradientShape. updateGradPreview uses the same pairing, and the two must agree, as both
    // write these fields.
    o.gradientColorSource = bars.grad.type->currentIndex();
    o.gradientType = bars.grad.shape->currentIndex();
    o.gradientShape = bars.grad.spread->currentIndex();

    o.moveEachDrag = bars.move.eachDrag->isChecked();
    o.movePickLayer = bars.move.pickLayer->isChecked();

    // The number and its unit are stored side by side without conversion: 6 with unit index 1
    // means 6 mm and with index 0 means 6 pixels.
    o.divideX = bars.divide.kerning->value();
    o.divideUnitX = bars.divide.kerningUnit->currentIndex();
    o.divideY = bars.divide.leading->value();
    o.divideUnitY = bars.divide.leadingUnit->currentIndex();

    const OptionSelectBar& select = bars.select;
    o.selectAntialias = select.antialias->isChecked();
    o.selectRounding = select.roundness.check->isChecked();
    o.selectRoundingAmount = RoundnessFromText(select.roundness.combo->currentText());
    o.selectFromCenter = select.fromCenter->isChecked();
    o.selectConstrain = select.constrain->isChecked();

    const OptionWandBar& wand = bars.wand;
    o.wandReference = wand.reference.combo->currentIndex();
    o.wandTolerance = wand.tolerance.slider->value();
    o.wandAntialias = wand.antialias->isChecked();
    o.wandExpand = wand.expand.combo->currentIndex() - kExpandZeroIndex;
    o.wandGapClose = GapLevel(wand.gap.check->isChecked(), wand.gap.level->currentIndex());

    o.selectPenAntialias = bars.selectPen.antialias->isChecked();

    const OptionSpoitBar& spoit = bars.spoit;
    o.spoitReference = spoit.reference.combo->currentIndex();
    o.spoitIgnoreLayerColor = spoit.ignoreLayerColor->isChecked();
    o.spoitIgnoreDraft = spoit.ignoreDraft->isChecked();
    o.spoitTransparent = spoit.transparent->isChecked();
    o.spoitDrag = spoit.drag->isChecked();
    o.spoitAveraging = spoit.averaging->currentIndex();

    o.SetLiquifyStrength(bars.liquify.strength->value());
    o.SetLiquifyFixedPerStroke(bars.liquify.fixedPerStroke->isChecked());
    o.pathIgnoreDraft = bars.path.ignoreDraft->isChecked();

    // Every poll also brings the fill lasso's enables up to date, so a change made by code, which
    // emits no clicked signal, is caught here at the latest.
    updateFillLassoEnables();
    // The sampled image's own colours count only when the canvas is sampled.
    const bool canvas = spoit.reference.combo->currentIndex() == 0;
    spoit.ignoreLayerColor->setEnabled(canvas);
    spoit.ignoreDraft->setEnabled(canvas);

    // The lasso fill and bucket bars have no grid box of their own, so all three fill tools follow
    // the one on the fill bar.
    const bool fillTool = tool == neet::kToolIndexFill || tool == neet::kToolIndexLassoFill ||
                          tool == neet::kToolIndexBucket;
    const bool gridSnap = (fillTool && fill.snapGrid->isChecked()) ||
                          (selecting && select.snapGrid->isChecked()) ||
                          (tool == neet::kToolIndexGradient && bars.grad.snapGrid->isChecked());
    // There is one grid flag for the current tool, not one for each bar. After a change of tool it
    // holds the old tool's answer until this runs again.
    manager.GetSnapState()->gridSnap = gridSnap ? 1 : 0;
}

// The single-pixel step is the default; the typed text counts only while its box is checked. It is
// limited on each use to 1 through kMoveStepMax, since the field itself accepts any text.
int MainWindow::moveStep() const {
    if (!bars.move.amount->isChecked()) return 1;
    return settingClamped(QVariant(bars.move.step->text()), 1, kMoveStepMax);
}

void MainWindow::setCurrentGradientIndex(int index) {
    // A later first read would clamp the index chosen here.
    readGradientsOnce();
    // Stored without a range check. currentGradientCopy does the check when the index is used, so
    // an index beyond the list ends in the default gradient.
    currentGradient = index;
    updateGradPreview();
}

// Returns a copy, so the caller's gradient stays valid if the list is edited meanwhile. A negative
// index is ruled out before the cast to size_t, which would turn -1 into a huge number. An empty
// list or an index past its end gives a default gradient with no name.
neet::CGradient MainWindow::currentGradientCopy() {
    readGradientsOnce();
    if (currentGradient < 0 || size_t(currentGradient) >= gradientList.size())
        return neet::CGradient::MakeDefault(std::wstring());
    return gradientList[size_t(currentGradient)];
}

// --- Slots ------------------------------------------------------------------------------------

void MainWindow::onBrushShape(bool on) {
    // The brush and dot bars share one shape setting, so each mirrors the other. setChecked does
    // not emit clicked, so onDotShape is not called from here.
    bars.dot.shape->setChecked(on);
    // Showing a control through its action enables it again: the enables come after.
    updateBrushBarVisibility();
    updateDotBarVisibility();
    bars.brush.shapeKind->setEnabled(on);
    bars.dot.shapeKind->setEnabled(on);
    // The options are read before the last enables are set; updateShapeEnables then narrows what
    // was switched on, by the kind of shape chosen.
    readOptionBars();
    updateShapeEnables();
}

void MainWindow::onDotShape(bool on) {
    // The brush bar's box is the one readOptionBars and updateShapeEnables look at, so it has to
    // be set before the shared work in onBrushShape begins.
    bars.brush.shape->setChecked(on);
    onBrushShape(on);
}

// Setting the other box emits its own signal, and the loop ends because an unchanged index emits
// nothing. Picking 2 on the brush bar moves the dot box to 2, onDotTypeIndex(2) sets the brush box
// to the 2 it already has, and nothing more is sent.
void MainWindow::onBrushTypeIndex(int index) {
    bars.dot.shapeKind->setCurrentIndex(index);
    readOptionBars();
    updateShapeEnables();
}

void MainWindow::onDotTypeIndex(int index) {
    bars.brush.shapeKind->setCurrentIndex(index);
    readOptionBars();
    updateShapeEnables();
}

namespace {

// Makes the preset at the index (or none) the ruler and sets the bar's symmetry controls.
void applySymmetry(neet::TSymmetry& ruler, const std::vector<neet::TSymmetry>& presets, bool on,
                   int index, QComboBox* kind, QPushButton* centre) {
    // An empty box has index -1 and a preset list may be shorter than the box; both cases give a
    // default-constructed ruler, as does switching symmetry off. The ruler receives a copy, so
    // changes made to it do not reach the preset and are gone after the next call. The centre
    // button depends on the new ruler and has to be set after it.
    const bool valid = index >= 0 && index < int(presets.size());
    ruler = on && valid ? presets[size_t(index)] : neet::TSymmetry();
    kind->setEnabled(on);
    centre->setEnabled(on && hasCentre(ruler));
}

}  // namespace

// The brush bar is the source and the dot bar the copy, for one ruler used by both. The dot slots
// first write their choice into the brush bar and then come here. The rulers are set by these
// slots alone among the bar's code: readOptionBars does not touch them.
void MainWindow::onBrushSymmetry(bool on) {
    const OptionBrushBar& from = bars.brush;
    const OptionDotBar& to = bars.dot;
    to.symmetry->setChecked(on);
    updateBrushBarVisibility();
    updateDotBarVisibility();
    applySymmetry(neet::GetBrushSymmetry(), brushSymmetryPresets, on,
                  from.symmetryKind->currentIndex(), from.symmetryKind, from.symmetryCenter);
    // Without the blocker, copying the index would send the dot box's signal to
    // onDotSymmetryIndex, which would enter this function again before it has finished. The
    // blocker ends with the function.
    const QSignalBlocker block(to.symmetryKind);
    to.symmetryKind->setEnabled(from.symmetryKind->isEnabled());
    to.symmetryKind->setCurrentIndex(from.symmetryKind->currentIndex());
    to.symmetryCenter->setEnabled(from.symmetryCenter->isEnabled());
    // The canvas is repainted to show the changed ruler; with no document open there is nothing to
    // repaint.
    if (WidgetCanvas* canvas = currentCanvas()) canvas->update();
}

// The brush box is blocked while it takes the dot box's index. Otherwise onBrushSymmetryIndex
// would run the whole update once on its own, and the call at the end would run it again.
void MainWindow::onDotSymmetry(bool on) {
    const QSignalBlocker block(bars.brush.symmetryKind);
    bars.brush.symmetry->setChecked(on);
    bars.brush.symmetryKind->setCurrentIndex(bars.dot.symmetryKind->currentIndex());
    onBrushSymmetry(on);
}

// The index is not needed: onBrushSymmetry reads it from the box. With symmetry unchecked the call
// leaves the ruler empty.
void MainWindow::onBrushSymmetryIndex(int) {
    onBrushSymmetry(bars.brush.symmetry->isChecked());
}

void MainWindow::onDotSymmetryIndex(int index) {
    const QSignalBlocker block(bars.brush.symmetryKind);
    bars.brush.symmetryKind->setCurrentIndex(index);
    onBrushSymmetry(bars.brush.symmetry->isChecked());
}

// The fill shapes have their own ruler and their own presets, apart from the brush and dot pair,
// so nothing is mirrored to another bar. The preset index is the entry index of the fill bar's
// shorter list.
void MainWindow::onShapeSymmetry(bool on) {
    const OptionFillBar& fill = bars.fill;
    applySymmetry(neet::GetFillSymmetry(), shapeSymmetryPresets, on,
                  fill.symmetryKind->currentIndex(), fill.symmetryKind, fill.symmetryCenter);
    if (WidgetCanvas* canvas = currentCanvas()) canvas->update();
}

void MainWindow::onShapeSymmetryIndex(int) {
    onShapeSymmetry(bars.fill.symmetry->isChecked());
}

// The centre buttons of all three bars lead here and flip the same state. They are plain push
// buttons, whose clicked signal sends false each time, so the argument says nothing and the option
// has to be toggled.
void MainWindow::onBrushSymmetryCenter(bool) {
    toolOptions().ToggleSymmetryCenter();
    if (WidgetCanvas* canvas = currentCanvas()) canvas->update();
}

void MainWindow::onDotSymmetryCenter(bool on) {
    onBrushSymmetryCenter(on);
}

void MainWindow::onShapeSymmetryCenter(bool on) {
    onBrushSymmetryCenter(on);
}

// The options must be read before the panel is refreshed, or the preview would be drawn with the
// values from the previous read.
void MainWindow::updateBrushPreview() {
    readOptionBars();
    refreshPanels(RefreshFlag::BRUSHCONTROLFIXED);
}

void MainWindow::onBarDotPxChange(int) {
    readOptionBars();
}

void MainWindow::onBarDotAlphaChange(int value) {
    bars.dot.opacity.value->setText(UILanguage::instance()->percentText(value));
    readOptionBars();
}

void MainWindow::onBarDotAAChange(bool) {
    readOptionBars();
}

// Updates just the number beside the slider. The option itself takes the new opacity at the next
// readOptionBars, unlike the dot's opacity, which is read at once.
void MainWindow::onBarFillAlphaChange(int value) {
    bars.fill.opacity.value->setText(UILanguage::instance()->percentText(value));
}

void MainWindow::onBarFillLassoAlphaChange(int value) {
    bars.fillLasso.opacity.value->setText(UILanguage::instance()->percentText(value));
}

// The tolerance is shown as a bare number, not a percentage. As with the wand and the fill lasso,
// the option follows at the next read of the bars.
void MainWindow::onBarBucketToleranceChange(int value) {
    bars.bucket.tolerance.value->setText(QString::number(value));
}

void MainWindow::onBarWandToleranceChange(int value) {
    bars.wand.tolerance.value->setText(QString::number(value));
}

void MainWindow::onBarFillLassoToleranceChange(int value) {
    bars.fillLasso.tolerance.value->setText(QString::number(value));
}

void MainWindow::onBarLiquifyValueChange(int value) {
    bars.liquify.strengthValue->setText(QString::number(value));
}

void MainWindow::onBarLiquifyValueReleased() {
    // The brush preview panel renders the new strength once it exists.
    refreshPanels(RefreshFlag::BRUSHCONTROLFIXED);
}

void MainWindow::onBucketLeakChanged(bool) {
    setGapLevelEnable(bars.bucket.gap);
}

void MainWindow::onWandLeakChanged(bool) {
    setGapLevelEnable(bars.wand.gap);
}

// Uses the full update rather than setGapLevelEnable, because the level must also stay off outside
// closed-area mode.
void MainWindow::onFillLassoLeakChanged(bool) {
    updateFillLassoEnables();
}

void MainWindow::onFillLassoClosed(bool) {
    // Visibility first and enables second, as in onBrushShape: showing the controls could enable a
    // gap level whose box is unchecked.
    updateFillLassoBarVisibility();
    updateFillLassoEnables();
    // The mode decides what the next lasso does: the tools take it now, not at the next poll.
    readOptionBars();
}

void MainWindow::onGradFill(int index) {
    // The options and tables are brought up to date before the editor opens. Any source other than
    // Custom closes an editor left open from before.
    updateGradPreview(index);
    // Custom colours come from the editor's current gradient: choosing them opens it.
    if (index == kGradientCustom)
        openGradientEditor(*this);
    else
        DialogGradEdit::hideInstance();
}

// Exists for the activated(int) signal, whose index is not needed: the version without an argument
// reads all three boxes.
void MainWindow::updateGradPreview(int) {
    updateGradPreview();
}

void MainWindow::updateGradPreview() {
    const OptionGradBar& g = bars.grad;
    // setCurrentGradientIndex can be called before the gradient bar is built; without a preview
    // there are no boxes to read either.
    if (!g.preview) return;
    neet::CBrushManager& o = toolOptions();
    o.gradientColorSource = g.type->currentIndex();
    o.gradientType = g.shape->currentIndex();
    o.gradientShape = g.spread->currentIndex();
    // A custom gradient turns off the shape and spread boxes. They keep their entries, which apply
    // again when another source is chosen.
    const bool custom = g.type->currentIndex() == kGradientCustom;
    g.shape->setEnabled(!custom);
    g.spread->setEnabled(!custom);
    // The Custom mode draws from these tables; they follow the gradient and the colours.
    const neet::CGradient gradient = currentGradientCopy();
    // The fore and back colours go into the tables, so a change of either colour needs another
    // call here, not just a change of gradient.
    neet::PrepareGradientTables(gradient, o.GetForeColor(), o.GetBackColor(), o.gradientTable32,
                                o.gradientTable64);
    g.preview->setGradient(o.GetForeColor(), o.GetBackColor(), g.type->currentIndex(),
                           g.shape->currentIndex(), g.spread->currentIndex(), gradient);
}

void MainWindow::onBarMoveEach(bool) {
    // The tools read the option at the next release: it follows the box at once, not at the
    // next poll of the bars.
    readOptionBars();
    endFloating();
}

void MainWindow::onBarMoveDetermin() {
    endFloating();
}

// With "each drag" on, a pending move is ended first, so that this press is a step by itself and
// the layer panel is refreshed as well. With it off, the press goes to NudgeLayers, which leaves
// the commit for later, and fewer panels need a refresh. No document, or a canvas without a
// controller, leaves the picture unchanged.
void MainWindow::moveByBarButtons(int dx, int dy) {
    const bool each = bars.move.eachDrag->isChecked();
    if (each) endFloating();
    WidgetCanvas* canvas = currentCanvas();
    neet::CMangaCanvasController* controller = canvas ? canvas->controller() : nullptr;
    if (!controller) return;
    const neet::CWaitCursorScope wait;
    // Each press is its own step, or it adds to the move the next commit makes.
    if (each) {
        controller->Frame().MoveLayerBy(dx, dy);
        refreshPanels(RefreshFlag::NAVI_R | RefreshFlag::CHILD_R | RefreshFlag::LAYER_R);
    } else {
        controller->Frame().NudgeLayers(dx, dy);
        refreshPanels(RefreshFlag::CHILD_R);
    }
}

// Pixels count to the right and downwards, so left and up are negative: with a typed step of 10,
// left moves by (-10, 0) and up by (0, -10).
void MainWindow::onBarMoveLeft(bool) {
    moveByBarButtons(-moveStep(), 0);
}

void MainWindow::onBarMoveUp(bool) {
    moveByBarButtons(0, -moveStep());
}

void MainWindow::onBarMoveDown(bool) {
    moveByBarButtons(0, moveStep());
}

void MainWindow::onBarMoveRight(bool) {
    moveByBarButtons(moveStep(), 0);
}

void MainWindow::onBarMoveAmount(bool on) {
    bars.move.step->setEnabled(on);
}

void MainWindow::onSelectTransformTransform() {
    endFloating();
    // Runs the command row registered under the menu action's name, so the button and the menu
    // share one implementation. The name is matched as text, so renaming the action means changing
    // it here too; the same holds for the two slots below.
    commandRows.run(QStringLiteral("action_SelectTransform"));
}

void MainWindow::onSelectTransformFree() {
    endFloating();
    commandRows.run(QStringLiteral("action_SelectFree"));
}

void MainWindow::onSelectTransformMesh() {
    endFloating();
    commandRows.run(QStringLiteral("action_SelectMesh"));
}

// The mode number is the button's position: 0 new, 1 add, 2 subtract, 3 intersect. It is handed to
// every open canvas, not just the active one, so switching documents keeps the mode.
// readOptionBars does not read these buttons, so code that changes the mode should go through
// here.
void MainWindow::setSelectMode(int mode) {
    checkOnly(bars.select.modes, OptionSelectBar::kModeCount, mode);
    for (WidgetCanvas* canvas : canvasList()) {
        if (neet::CMangaCanvasController* controller = canvas->controller())
            controller->selectCombineOption = mode;
    }
}

void MainWindow::onSelectNew() {
    setSelectMode(0);
}
void MainWindow::onSelectAdd() {
    setSelectMode(1);
}
void MainWindow::onSelectSub() {
    setSelectMode(2);
}
void MainWindow::onSelectAnd() {
    setSelectMode(3);
}

void MainWindow::setLiquifyMode(int mode) {
    checkOnly(bars.liquify.modes, OptionLiquifyBar::kModeCount, mode);
    // The mode is written straight into the liquify brush, as readOptionBars does not read the
    // mode buttons. It has to be in place before updateBrushPreview refreshes the panel.
    toolOptions().liquifyBrush.options.liquify.mode = mode;
    updateBrushPreview();
}

void MainWindow::onLiquify0() {
    setLiquifyMode(0);
}
void MainWindow::onLiquify1() {
    setLiquifyMode(1);
}
void MainWindow::onLiquify2() {
    setLiquifyMode(2);
}
void MainWindow::onLiquify3() {
    setLiquifyMode(3);
}
void MainWindow::onLiquify4() {
    setLiquifyMode(4);
}

void MainWindow::onLiquifyDone(bool) {
    endFloating();
    updateToolbarEnables();
}

// 0 belongs to the bar's first radio button and 1, set by onPathOp1, to the second. The bars'
// reader skips these radio buttons, so checking one from code does not change the operation mode.
void MainWindow::onPathOp0(bool) {
    neet::CMangaManager::Instance().GetToolState()->operationMode = 0;
}

void MainWindow::onPathOp1(bool) {
    neet::CMangaManager::Instance().GetToolState()->operationMode = 1;
}

void MainWindow::onDivideAddButton() {
    endFloating();
    onLayerMaterialAddKoma();
}

void MainWindow::onDivideDivButton() {
    endFloating();
    onLayerMaterialDivide();
}

// --- Config.ini ---------------------------------------------------------------------------------

namespace {

// Each reader leaves its control alone when the key is absent; the settings table brings a
// present value into the key's range, and a choice outside it keeps the control's.
void readCheck(const QSettings& settings, const char* key, QCheckBox* box) {
    bool on = box->isChecked();
    if (readSettingBool(settings, key, on)) box->setChecked(on);
}

template <typename TRanged>
void readRanged(const QSettings& settings, const char* key, TRanged* control) {
    // Works for sliders and spin boxes alike, since both have value and setValue. The control's
    // current value is passed as the default, so an absent key sets the value already there, which
    // emits no change.
    control->setValue(readSetting(settings, key, control->value()).toInt());
}

// A box whose entries stand for the stored values from `firstValue` on.
void readCombo(const QSettings& settings, const char* key, QComboBox* combo, int firstValue) {
    // With a first value of 1, a stored dot size of 3 becomes index 2. For the expansions the
    // first value is -kExpandZeroIndex, so a stored -2 lands two entries before the zero entry.
    // For an absent key the addition and subtraction cancel out and the current index comes back.
    const int index =
        readSetting(settings, key, combo->currentIndex() + firstValue).toInt() - firstValue;
    if (index >= 0 && index < combo->count()) combo->setCurrentIndex(index);
}

// The eyedropper and operation switches go through the tool options to their boxes.
void readOption(const QSettings& settings, const char* key, uint8_t& option, QCheckBox* box) {
    // Unlike readCheck, this sets the box even when the key is absent, from the option's present
    // value. The two have to agree, because the next readOptionBars copies the box over the
    // option.
    bool on = option != 0;
    if (readSettingBool(settings, key, on)) option = on;
    box->setChecked(option != 0);
}

}  // namespace

// The bars must have been built, as the controls are used without checks. Most keys go to a
// control and reach the tool options at the next readOptionBars; the eyedropper and path switches
// are written to both here.
void MainWindow::readToolBarSettings(QSettings& settings) {
    neet::CBrushManager& o = toolOptions();
    const OptionBarWidgets& b = bars;
    readCheck(settings, "tool/brushAA", b.brush.antialias);
    // Absent, the stabilizer still starts at level 2.
    b.brush.stabilizer->setCurrentIndex(
        readSetting(settings, "tool/brushCorrection", kStabilizerDefaultIndex).toInt());
    readCheck(settings, "tool/eraserEdge", b.brush.softEdge);
    readCheck(settings, "tool/brushBothZero", b.brush.bothEndsZero);
    readCombo(settings, "tool/dotPixel", b.dot.size, 1);
    readCheck(settings, "tool/fillAA", b.fill.antialias);
    readRanged(settings, "tool/fillLassoThre", b.fillLasso.tolerance.slider);
    readCheck(settings, "tool/fillLassoNarrow", b.fillLasso.narrow);
    readCheck(settings, "tool/selectAA", b.select.antialias);
    readCheck(settings, "tool/selectPenAA", b.selectPen.antialias);
    readCheck(settings, "tool/bucketAA", b.bucket.antialias);
    readCombo(settings, "tool/bucketExtend", b.bucket.expand.combo, -kExpandZeroIndex);
    readRanged(settings, "tool/bucketThre", b.bucket.tolerance.slider);
    readCheck(settings, "tool/wandAA", b.wand.antialias);
    readCombo(settings, "tool/wandExtend", b.wand.expand.combo, -kExpandZeroIndex);
    readRanged(settings, "tool/wandThre", b.wand.tolerance.slider);
    readCheck(settings, "tool/moveUndoEach", b.move.eachDrag);
    readRanged(settings, "tool/divideX", b.divide.kerning);
    readRanged(settings, "tool/divideY", b.divide.leading);
    readCombo(settings, "tool/divideUnitX", b.divide.kerningUnit, 0);
    readCombo(settings, "tool/divideUnitY", b.divide.leadingUnit, 0);
    readCheck(settings, "tool/textAA", b.text.antialias);
    // None of the bars built here has a control for the frame width; the number is simply kept in
    // bars and written back from there.
    bars.frameWidth = readSetting(settings, "tool/frameWidth", bars.frameWidth).toInt();
    readOption(settings, "tool/spoitIgnoreLayerColor", o.spoitIgnoreLayerColor,
               b.spoit.ignoreLayerColor);
    readOption(settings, "tool/spoitIgnoreDraft", o.spoitIgnoreDraft, b.spoit.ignoreDraft);
    readOption(settings, "tool/spoitTransparent", o.spoitTransparent, b.spoit.transparent);
    readOption(settings, "tool/spoitDrag", o.spoitDrag, b.spoit.drag);
    readCombo(settings, "tool/spoitAverage", b.spoit.averaging, 0);
    readOption(settings, "tool/pathIgnoreDraft", o.pathIgnoreDraft, b.path.ignoreDraft);

    // The keys read with a default: absent and present alike set their control.
    const struct {
        const char* check;
        const char* level;
        const OptionGapClose* group;
    } gaps[] = {{"tool/BucketLeakChk", "tool/BucketLeakCmbIdx", &b.bucket.gap},
                {"tool/WandLeakChk", "tool/WandLeakCmbIdx", &b.wand.gap},
                {"tool/FillLassoLeakChk", "tool/FillLassoLeakCmbIdx", &b.fillLasso.gap}};
    for (const auto& gap : gaps) {
        gap.group->check->setChecked(readSetting(settings, gap.check, false).toBool());
        QComboBox* level = gap.group->level;
        // An absent level sets entry 0, "+", and not the "++" the box was built with.
        level->setCurrentIndex(settings.contains(gap.level)
                                   ? readSetting(settings, gap.level, level->currentIndex()).toInt()
                                   : 0);
    }
    saveMdpFastOn = readSetting(settings, "tool/saveMdpFast", true).toBool();
    readSettingBool(settings, "env/huion", huion);
    // The stored step passes through toInt and back to text, so the field starts out with a plain
    // number even though it was saved as typed.
    b.move.step->setText(
        QString::number(readSetting(settings, "tool/moveUnit", kMoveStepDefault).toInt()));
    // setChecked emits no clicked signal, so the slots that normally enable the level boxes have
    // not run and the boxes are set here.
    for (const auto& gap : gaps) setGapLevelEnable(*gap.group);
}

void MainWindow::writeToolBarSettings(QSettings& settings) {
    // The options follow the controls only as often as the reader polls them.
    readOptionBars();
    const neet::CBrushManager& o = toolOptions();
    const OptionBarWidgets& b = bars;
    // Many of the switches are small integers in the options. Comparing them with 0 stores true or
    // false, which is the form the readers ask for.
    settings.setValue("tool/brushAA", o.brushAA != 0);
    settings.setValue("tool/brushCorrection", o.correction);
    settings.setValue("tool/brushBothZero", o.bothEndsZero != 0);
    settings.setValue("tool/dotPixel", o.dotBrush.options.dotSize);
    settings.setValue("tool/fillAA", o.fillShapeAntialias != 0);
    settings.setValue("tool/fillLassoThre", o.lassoFillTolerance);
    settings.setValue("tool/fillLassoNarrow", o.lassoFillNarrow != 0);
    settings.setValue("tool/selectAA", o.selectAntialias != 0);
    settings.setValue("tool/selectPenAA", o.selectPenAntialias != 0);
    settings.setValue("tool/bucketAA", o.bucketAntialias != 0);
    // Stores the signed pixel count, not the entry index, and readCombo adds kExpandZeroIndex
    // back. The stored value so keeps its meaning if the list is made longer at either end.
    settings.setValue("tool/bucketExtend", o.bucketExpand);
    settings.setValue("tool/bucketThre", o.bucketTolerance);
    settings.setValue("tool/wandAA", o.wandAntialias != 0);
    settings.setValue("tool/wandExtend", o.wandExpand);
    settings.setValue("tool/wandThre", o.wandTolerance);
    settings.setValue("tool/moveUndoEach", o.moveEachDrag != 0);
    settings.setValue("tool/divideX", b.divide.kerning->value());
    settings.setValue("tool/divideY", b.divide.leading->value());
    settings.setValue("tool/divideUnitX", b.divide.kerningUnit->currentIndex());
    settings.setValue("tool/divideUnitY", b.divide.leadingUnit->currentIndex());
    // Taken from the control, because readOptionBars copies no text option and there is no field
    // to save from.
    settings.setValue("tool/textAA", b.text.antialias->isChecked());
    settings.setValue("tool/frameWidth", bars.frameWidth);
    settings.setValue("tool/spoitIgnoreLayerColor", o.spoitIgnoreLayerColor != 0);
    settings.setValue("tool/spoitIgnoreDraft", o.spoitIgnoreDraft != 0);
    settings.setValue("tool/spoitTransparent", o.spoitTransparent != 0);
    settings.setValue("tool/spoitDrag", o.spoitDrag != 0);
    settings.setValue("tool/spoitAverage", b.spoit.averaging->currentIndex());
    settings.setValue("tool/pathIgnoreDraft", o.pathIgnoreDraft != 0);

    // Saved from the two controls rather than from the combined gap option, so that the level
    // chosen last survives while its box is unchecked.
    settings.setValue("tool/BucketLeakChk", b.bucket.gap.check->isChecked());
    settings.setValue("tool/BucketLeakCmbIdx", b.bucket.gap.level->currentIndex());
    settings.setValue("tool/WandLeakChk", b.wand.gap.check->isChecked());
    settings.setValue("tool/WandLeakCmbIdx", b.wand.gap.level->currentIndex());
    settings.setValue("tool/FillLassoLeakChk", b.fillLasso.gap.check->isChecked());
    settings.setValue("tool/FillLassoLeakCmbIdx", b.fillLasso.gap.level->currentIndex());
    settings.setValue("tool/saveMdpFast", saveMdpFastOn);
    settings.setValue("env/huion", huion);
    // As typed: a step field left at "10" or holding anything else writes what it shows.
    settings.setValue("tool/moveUnit", b.move.step->text());
}
