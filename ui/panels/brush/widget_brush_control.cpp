/*
 * Edits the brush that strokes use and shows its values. The brush is fetched from the brush
 * manager at each use, so the panel keeps no brush pointer between events. updateControl and
 * updateOptions carry values from the brush to the widgets; the slots and trackbar callbacks carry
 * them back, and a finished edit emits brushEdited. Option sliders are stored late: a move only
 * marks an edit as pending, and releasing the slider or a timed commitPending writes it. Drags do
 * little work at each step and leave the full refresh to their end.
 */
#include "ui/panels/brush/widget_brush_control.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "base/system/clock.h"
#include "base/system/ui_scale.h"
#include "base/system/wait_cursor.h"
#include "brush/engine/brush_manager.h"
#include "brush/model/brush_info.h"
#include "brush/model/tip_image.h"
#include "canvas/core/manager.h"
#include "text/hints/canvas_hint.h"
#include "text/messages/general_text.h"
#include "text/messages/tool_text.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/hub/ui_hub.h"
#include "ui/panels/brush/brush_option_labels.h"
#include "ui/panels/brush/widget_brush_preview.h"
#include "ui/widgets/slider_alpha.h"
#include "ui/widgets/widget_trackbar.h"

namespace {

WidgetBrushControl* gControl = nullptr;

// One item for -1, 41 for 0 to 40 and six for 50 to 100 in tens: 1 + 41 + 6 = 48. It must match
// the items the constructor adds, because updateControl clamps the index with it.
constexpr int kStabilizerItems = 48;

// NaN, which no comparison holds back, becomes the smallest size.
double clampSize(double x) {
    if (std::isnan(x)) return neet::CBrushInfo::kMinSize;
    return std::clamp(x, neet::CBrushInfo::kMinSize, neet::CBrushInfo::kMaxSize);
}

// The trackbars report through plain functions; with no panel there is nothing to do.
void onSizeDragStep() {
    if (gControl) gControl->sizeDragStep();
}
void onSizeDragEnd() {
    if (gControl) gControl->sizeDragEnd();
}
void onOpacityDragStep() {
    if (gControl) gControl->opacityDragStep();
}
void onOpacityDragEnd() {
    if (gControl) gControl->opacityDragEnd();
}

QComboBox* newCombo(int maxVisible) {
    auto* combo = new QComboBox;
    combo->setMaxVisibleItems(maxVisible);
    combo->setMinimumWidth(neet::ScaleUI(10));
    return combo;
}

// A label and its combo, 1 : 2.
QHBoxLayout* comboRow(const QString& label, QComboBox* combo) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(label), 1);
    row->addWidget(combo, 2);
    return row;
}

}  // namespace

// The last branch is the line through the tens: index 42 gives 420 - 370 = 50 and index 47 gives
// 100. Index 41 still belongs to the single steps and gives 40.
int stabilizerIndexToCorrection(int index) {
    if (index <= 0) return -1;
    if (index <= 41) return index - 1;
    return 10 * index - 370;
}

// Integer division rounds a value between the tens down to the step below: 45 gives 5 / 10 + 41 =
// 41, the item for 40, and 50 gives 42. The way back from the index therefore does not restore 45.
int correctionToStabilizerIndex(int correction) {
    if (correction > 40) return (correction - 40) / 10 + 41;
    return correction + 1;
}

// From 15 up the fraction is cut off, not rounded, so 15.9 reads 15. Below that 7.34 becomes 73 *
// 0.1 and reads 7.3; six significant digits hide the binary remainder of the multiplication.
QString brushSizeFieldText(double size) {
    if (size >= 15) return QString::number(int(size));
    return QString::number(std::round(size * 10) * 0.1, 'g', 6);
}

double parseBrushSizeField(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (ok) return std::isfinite(value) ? value : 0.0;
    QString dotted = text;
    // Commas turn into points before double points are merged, so a mixed entry such as "3,.5"
    // becomes "3..5" and then "3.5".
    dotted.replace(QLatin1Char(','), QLatin1Char('.'));
    dotted.replace(QStringLiteral(".."), QStringLiteral("."));
    const double again = dotted.toDouble(&ok);
    return ok && std::isfinite(again) ? again : 0.0;
}

// Accepting the event at the end of the range is what stops it: an ignored wheel event would go up
// to the panel, whose wheelEvent changes the brush size. When all rows fit, minimum and maximum
// are equal and both directions stop here.
void CustomScrollArea::wheelEvent(QWheelEvent* event) {
    const int dy = event->angleDelta().y();
    const QScrollBar* bar = verticalScrollBar();
    if ((dy > 0 && bar->value() == bar->minimum()) || (dy < 0 && bar->value() == bar->maximum())) {
        event->accept();
        return;
    }
    QScrollArea::wheelEvent(event);
}

WidgetBrushControl::WidgetBrushControl(QWidget* parent)
    : WidgetPanelFrame(QStringLiteral("WidgetBrushControl"), parent) {
    // Set before the trackbars get their callbacks, which find the panel through this pointer. A
    // panel built later takes it over.
    gControl = this;

    sizeTrack = new WidgetTrackbarSimple2;
    TrackbarScaleModel& scale = sizeTrack->model();
    scale.clearScale();
    // The bar spans 0.1 to 150; dragging on past its end reaches 2000 at twice its width.
    const double points[][2] = {{0, 0.1},   {0.5, 25},    {0.75, 50}, {1, 150},
                                {1.5, 500}, {1.75, 1000}, {2, 2000}};
    for (const auto& p : points) scale.addScalePoint(p[0], p[1]);
    scale.setMinValue(neet::CBrushInfo::kMinSize);
    // Press and move share one step function, so a plain click on the bar sets the size just as a
    // drag does.
    sizeTrack->setPressCallback(onSizeDragStep);
    sizeTrack->setMoveCallback(onSizeDragStep);
    sizeTrack->setReleaseCallback(onSizeDragEnd);

    sizeEdit = new QLineEdit(QStringLiteral("xxx"));
    sizeEdit->setMaximumWidth(neet::ScaleUI(35));
    auto* validator = new QDoubleValidator(1, 1000, 1, sizeEdit);
    validator->setNotation(QDoubleValidator::StandardNotation);
    sizeEdit->setValidator(validator);
    sizeEdit->setAttribute(Qt::WA_InputMethodEnabled, false);
    // textEdited fires for typing only. The setText calls elsewhere in this class therefore do not
    // run onEditChange again.
    connect(sizeEdit, &QLineEdit::textEdited, this, &WidgetBrushControl::onEditChange);

    opacityTrack = new WidgetTrackbarSimple;
    // The knob counts in percent and starts at 1, while the brush keeps its opacity as a fraction
    // of 1.
    opacityTrack->model().setRange(1, 100, 100);
    opacityTrack->model().addKnob(100);
    opacityTrack->setPressCallback(onOpacityDragStep);
    opacityTrack->setMoveCallback(onOpacityDragStep);
    opacityTrack->setReleaseCallback(onOpacityDragEnd);
    opacityLabel = new QLabel(QStringLiteral("100%"));

    stabilizer = newCombo(50);
    stabilizer->addItem(uiTextGeneral(2201));
    for (int i = 0; i <= 40; ++i) stabilizer->addItem(QString::number(i));
    for (int v = 50; v <= 100; v += 10) stabilizer->addItem(QString::number(v));
    // Connected after the items are in: adding the first item to an empty combo moves its index
    // from -1 to 0, and that change would otherwise write a correction into the current brush.
    connect(stabilizer, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &WidgetBrushControl::onStabilizer);

    antiAlias = newCombo(3);
    for (int id : {2201, 2206, 2207}) antiAlias->addItem(uiTextGeneral(id));
    // Connected after filling for the same reason as the stabilizer.
    connect(antiAlias, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &WidgetBrushControl::onAA);

    // What the texture choice should offer is still open; it drives nothing.
    texture = newCombo(30);
    texture->addItem(QStringLiteral("------"));

    optionArea = new CustomScrollArea;
    optionArea->setContentsMargins(0, 0, 0, 0);
    optionArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    optionArea->setFrameShape(QFrame::NoFrame);
    optionArea->setWidgetResizable(true);
    optionContent = new QWidget;
    optionContent->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* options = new QVBoxLayout(optionContent);
    options->setContentsMargins(2, 2, 2, 2);
    hintLabel = new QLabel(QString::fromStdWString(uiTextCanvasHint(33)));
    hintLabel->setWordWrap(true);
    hintLabel->setAlignment(Qt::AlignCenter);
    options->addWidget(hintLabel);
    // Each row holds both a slider and a check box in equal shares of the width; updateOptions
    // shows the one that suits the option. A slider move goes to onSlider and waits, while a
    // release or a click on the box goes to onOption and is stored at once.
    for (TOptionRow& row : rows) {
        auto* line = new QHBoxLayout;
        row.name = new QLabel(QStringLiteral("Option"));
        row.slider = new QSlider(Qt::Horizontal);
        setMinimumHeightScaled(row.slider);
        row.check = new QCheckBox;
        row.check->hide();
        row.value = new QLabel(QStringLiteral("100"));
        line->addWidget(row.name, 3);
        line->addWidget(row.slider, 6);
        line->addWidget(row.check, 6);
        line->addWidget(row.value, 2);
        options->addLayout(line);
        connect(row.slider, &QSlider::valueChanged, this, &WidgetBrushControl::onSlider);
        connect(row.slider, &QSlider::sliderReleased, this, &WidgetBrushControl::onOption);
        connect(row.check, &QCheckBox::clicked, this, &WidgetBrushControl::onOption);
    }
    options->addStretch();
    optionArea->setWidget(optionContent);

    auto* outer = new QVBoxLayout(this);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(sizeTrack, 100);
    sizeRow->addWidget(sizeEdit);
    outer->addLayout(sizeRow);
    auto* opacityRow = new QHBoxLayout;
    opacityRow->addWidget(opacityTrack, 100);
    opacityRow->addWidget(opacityLabel);
    outer->addLayout(opacityRow);
    // The left docks stack, and at UI scale 2 a window 800 pixels high must still hold them: the
    // panel keeps only its size and opacity rows however low the window (minimumSizeHint). What
    // lies below them takes what height is left, down to none, and the option rows scroll.
    choices = new QWidget;
    auto* lower = new QVBoxLayout(choices);
    lower->setContentsMargins(0, 0, 0, 0);
    lower->addLayout(comboRow(uiTextTool(21), stabilizer));
    lower->addLayout(comboRow(uiTextGeneral(2205), antiAlias));
    lower->addLayout(comboRow(QStringLiteral("Texture"), texture));
    lower->addWidget(optionArea);
    choices->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    outer->addWidget(choices);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Fills the widgets from the current brush, so the brush manager must already have one when
    // the panel is built.
    updateControl();
}

WidgetBrushControl::~WidgetBrushControl() {
    // If a later panel has taken the pointer over, it must stay with that panel.
    if (gControl == this) gControl = nullptr;
}

WidgetBrushControl* WidgetBrushControl::instance() {
    return gControl;
}

namespace {

// The height of a layout's first rows, with its margins and the spacing between them.
int RowsHeight(const QLayout* layout, int rows) {
    if (!layout) return 0;
    const QMargins margins = layout->contentsMargins();
    const int spacing = std::max(layout->spacing(), 0);
    int height = margins.top() + margins.bottom();
    for (int i = 0; i < rows && i < layout->count(); ++i)
        height += layout->itemAt(i)->sizeHint().height() + (i > 0 ? spacing : 0);
    return height;
}

}  // namespace

QSize WidgetBrushControl::sizeHint() const {
    // The sliders, the three choices and a few option rows; the brush list below takes the rest
    // of the column.
    const QLayout* outer = layout();
    // This is the gap between the opacity row and the choices below it, which neither RowsHeight
    // call counts. A layout may report a negative spacing, which is taken as 0.
    const int spacing = outer ? std::max(outer->spacing(), 0) : 0;
    return QSize(neet::ScaleUI(240), RowsHeight(outer, 2) + spacing +
                                         RowsHeight(choices->layout(), 3) + neet::ScaleUI(60));
}

QSize WidgetBrushControl::minimumSizeHint() const {
    // As narrow as the rows allow, as before; only the height is the sliders' alone.
    return QSize(WidgetPanelFrame::minimumSizeHint().width(), RowsHeight(layout(), 2));
}

// Callers use the result without testing it, and should fetch it again for each event: the current
// brush can be an entry of the brush list, which moves when that list grows or shrinks.
neet::CBrushInfo* WidgetBrushControl::brush() {
    return neet::CMangaManager::Instance().GetBrushManager()->GetCurrentBrush();
}

// Also runs on every step of a size or opacity drag, so it only shows values: it neither renders
// previews nor emits brushEdited.
void WidgetBrushControl::updateControl() {
    neet::CBrushInfo* b = brush();
    sizeTrack->model().setValue(b->curR);
    opacityTrack->model().setKnob(0, b->alpha * 100);
    sizeEdit->setText(brushSizeFieldText(b->curR));
    opacityLabel->setText(QString::number(std::lround(b->alpha * 100)) + QStringLiteral(" %"));
    {
        // Showing the brush is not choosing for it: a correction between the combo's steps
        // (45) must survive being shown.
        const QSignalBlocker stabilizerQuiet(stabilizer);
        const QSignalBlocker antiAliasQuiet(antiAlias);
        // The clamp keeps corrections above the last step on the last item: 500 would give (500 -
        // 40) / 10 + 41 = 87 and is shown as 47.
        stabilizer->setCurrentIndex(
            std::clamp(correctionToStabilizerIndex(b->correction), 0, kStabilizerItems - 1));
        antiAlias->setCurrentIndex(std::clamp(int(b->aa), 0, 2));
    }
    updateOptions();
    sizeTrack->update();
    update();
}

// Rewrites the option rows from the brush's table. A slider move that was not yet stored is lost
// here, which is why onOption stores the values before it calls this.
void WidgetBrushControl::updateOptions() {
    neet::CBrushInfo* b = brush();
    const neet::CBrushScriptParam& table = b->options;
    const int n = std::clamp(int(table.count), 0, kOptionRows);
    const neet::CBrushTipCache* tips = b->GetParam(0).tipCache;
    // Options marked in needsTips are greyed out unless more than one tip image is filled.
    const bool severalTips = tips && tips->CountFilled() > 1;
    for (int i = 0; i < kOptionRows; ++i) {
        TOptionRow& row = rows[size_t(i)];
        // Setting the rows is not the user moving them.
        const QSignalBlocker sliderQuiet(row.slider);
        if (i >= n) {
            row.name->hide();
            row.slider->hide();
            row.check->hide();
            row.value->hide();
            continue;
        }
        // An option whose largest value is 1 is shown as a check box instead of a slider; its
        // value is then 1 for checked.
        const bool checkBox = table.maxs[i] == 1;
        row.name->show();
        row.slider->setVisible(!checkBox);
        row.check->setVisible(checkBox);
        row.value->setVisible(!checkBox);
        row.slider->setRange(table.mins[i], table.maxs[i]);
        row.slider->setValue(table.values[i]);
        // The check box needs no blocker: it is connected through clicked, which setChecked does
        // not emit.
        row.check->setChecked(table.values[i] == 1);
        row.name->setText(QString::fromStdWString(table.names[i]));
        row.name->setToolTip(QString::fromStdWString(table.toolTips[i]));
        // The table keeps the raw value and the offset is added for display only: a value of 3
        // with an offset of 1 reads 4.
        row.value->setText(QString::number(table.values[i] + table.offsets[i]));
        const bool enabled = !table.needsTips[i] || severalTips;
        row.name->setEnabled(enabled);
        row.slider->setEnabled(enabled);
        row.check->setEnabled(enabled);
    }
    hintLabel->setVisible(b->kind == neet::kBrushScript && table.GetUseBase(b->kind));
    QLabel* names[kOptionRows];
    for (int i = 0; i < kOptionRows; ++i) names[i] = rows[size_t(i)].name;
    // Runs after the table's names are set, so that it can replace them, and before the layout key
    // is built, which has to contain the final texts.
    setOptionLabels(b, names, kOptionRows);
    // The rows now show what the brush holds, so there is no edit left to apply.
    pending = false;
    optionArea->setVisible(n > 0);
    optionContent->setVisible(n > 0);
    // Brushes of one kind share their rows: a click between them changes values, not the layout,
    // and sizing the rows again would cost more than the rest of the refresh. The scroll area
    // fits the content to its width, so new value texts need no sizing here.
    QString key = QString::number(n) + (hintLabel->isVisibleTo(this) ? 'h' : '-');
    for (int i = 0; i < n; ++i) {
        const TOptionRow& row = rows[size_t(i)];
        key += QChar(row.check->isVisibleTo(this) ? 'c' : 's') + row.name->text() + QChar(0);
    }
    if (key != optionLayoutKey) {
        optionLayoutKey = key;
        optionContent->adjustSize();
    }
}

// Reads the sliders and not the table, since during a pending edit the table still holds the old
// values.
void WidgetBrushControl::updateOptionLabels() {
    const neet::CBrushScriptParam& table = brush()->options;
    const int n = std::clamp(int(table.count), 0, kOptionRows);
    for (int i = 0; i < n; ++i)
        rows[size_t(i)].value->setText(
            QString::number(rows[size_t(i)].slider->value() + table.offsets[i]));
}

// The visible widget of the row decides where the value comes from. A row that shows neither keeps
// the value in the table.
void WidgetBrushControl::storeOptionValues() {
    neet::CBrushScriptParam& table = brush()->options;
    const int n = std::clamp(int(table.count), 0, kOptionRows);
    for (int i = 0; i < n; ++i) {
        const TOptionRow& row = rows[size_t(i)];
        if (row.slider->isVisible()) table.values[i] = row.slider->value();
        if (row.check->isVisible()) table.values[i] = row.check->isChecked() ? 1 : 0;
    }
}

void WidgetBrushControl::renderPreviews() {
    if (WidgetBrushPreview* preview = UIHub::instance()->brushPreview) {
        preview->renderStrokeImage();
        preview->renderSizeImage();
    }
}

void WidgetBrushControl::refreshAfterEdit() {
    renderPreviews();
    emit brushEdited();
}

// Each change restarts the delay: moves at 0, 200 and 400 ms are applied by the first timer call
// at 900 ms or later. The delay serves wheel and keyboard moves, which change the slider without a
// sliderReleased signal.
void WidgetBrushControl::onSlider(int) {
    pending = true;
    lastChange = uint64_t(neet::GetTimeMs());
    updateOptionLabels();
}

// The order matters: the rows are stored first, the previews then draw the new values, and
// updateOptions last reads the table back into the rows.
void WidgetBrushControl::onOption() {
    const neet::CWaitCursorScope wait;
    storeOptionValues();
    refreshAfterEdit();
    updateOptions();
    pending = false;
}

void WidgetBrushControl::commitPending() {
    if (!pending) return;
    if (uint64_t(neet::GetTimeMs()) - lastChange < uint64_t(kPendingDelayMs)) return;
    onOption();
}

// Runs at each typed character. Typing 5000 sets the size to 2000 and rewrites the field, while an
// emptied field gives 0, sets the size to 0.1 and stays empty.
void WidgetBrushControl::onEditChange() {
    const double value = parseBrushSizeField(sizeEdit->text());
    const double c = clampSize(value);
    // An empty or partial entry (0) is clamped without rewriting, so the user can go on typing.
    if (value != 0 && c != value) sizeEdit->setText(QString::number(c, 'g', 6));
    brush()->curR = c;
    sizeTrack->model().setValue(c);
    sizeTrack->update();
    refreshAfterEdit();
}

void WidgetBrushControl::setSize(double x) {
    x = clampSize(x);
    sizeEdit->setText(QString::number(x, 'g', 6));
    brush()->curR = x;
    sizeTrack->model().setValue(x);
    sizeTrack->update();
    refreshAfterEdit();
}

void WidgetBrushControl::stepSize(bool down) {
    // The step starts from the text shown and not from curR, so a size of 15.9, shown as 15, steps
    // up to 16.
    double x = parseBrushSizeField(sizeEdit->text());
    // A step up and then down comes back to where it started: the bounds differ by direction.
    if (down)
        x -= x <= 1 ? 0.1 : x <= 15 ? 0.5 : 1;
    else
        x += x < 1 ? 0.1 : x < 15 ? 0.5 : 1;
    brush()->curR = clampSize(x);
    updateControl();
    refreshAfterEdit();
}

void WidgetBrushControl::increaseBrushSize() {
    stepSize(false);
}

void WidgetBrushControl::decreaseBrushSize() {
    stepSize(true);
}

// Only the size picture is drawn while dragging. The stroke picture and the brushEdited signal
// wait for sizeDragEnd.
void WidgetBrushControl::sizeDragStep() {
    neet::CBrushInfo* b = brush();
    b->curR = sizeTrack->model().value();
    updateControl();
    if (WidgetCanvas* c = canvas()) c->showBrushSizePreview(b->curR, true);
    if (WidgetBrushPreview* preview = UIHub::instance()->brushPreview) preview->renderSizeImage();
}

void WidgetBrushControl::sizeDragEnd() {
    if (WidgetCanvas* c = canvas()) c->onUpdate();
    refreshAfterEdit();
}

void WidgetBrushControl::opacityDragStep() {
    brush()->alpha = opacityTrack->model().knobAt(0) / 100;
    updateControl();
}

void WidgetBrushControl::opacityDragEnd() {
    // The brush editor, when open, follows the opacity once it exists.
    refreshAfterEdit();
}

// Emits the signal without drawing the previews again. Item 43, for example, stores 430 - 370 =
// 60.
void WidgetBrushControl::onStabilizer(int index) {
    brush()->correction = std::clamp(stabilizerIndexToCorrection(index), -1, 100);
    emit brushEdited();
}

// The combo's index is the stored value itself, so the order of its three items must not change.
void WidgetBrushControl::onAA(int index) {
    brush()->aa = index;
    emit brushEdited();
}

void WidgetBrushControl::wheelEvent(QWheelEvent* event) {
    if (event->angleDelta().isNull() && event->pixelDelta().isNull()) return;
    // Small deltas from fine wheels and touchpads add up until they reach 120, one notch of an
    // ordinary wheel: three events of 40 make one step. The sum then starts again from 0, so a
    // single event of 240 is also one step.
    wheelAccumulator += event->angleDelta().y();
    if (std::abs(wheelAccumulator) >= 120) {
        stepSize(wheelAccumulator < 0);
        wheelAccumulator = 0;
    }
}
