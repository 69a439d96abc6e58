/*
 * Carries the common life of a filter dialog: building its rows, previewing and applying. Controls
 * call markChanged, which stamps the time; timerEvent compares that stamp with the pause and calls
 * preview, which runs the derived updatePreview and repaints the canvas. Dialogs with a zero tick
 * get no timer and call preview themselves. Closing and applying both stop the timer first, and
 * runApply then wraps the derived dialog's engine call.
 */
#include "ui/dialogs/filter/dialog_filter_frame.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QMessageBox>
#include <QShowEvent>
#include <QSlider>
#include <QTimerEvent>
#include <QVBoxLayout>

#include "base/system/clock.h"
#include "base/system/wait_cursor.h"
#include "image/qt/window_util.h"
#include "text/messages/filter_dialog_text.h"
#include "text/messages/tool_text.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/central/widget_processing.h"
#include "ui/dialogs/kept_position.h"
#include "ui/dialogs/ok_cancel.h"
#include "ui/widgets/slider_alpha.h"

DialogFilterFrame::DialogFilterFrame(KeptPosition& position, int textBase,
                                     TFilterPreviewTiming timing, QWidget* parent)
    : DialogKeptPosition(parent, position), textBase(textBase), timing(timing) {
    neet::RemoveHelpButton(*this);
    layout = new QVBoxLayout(this);
}

DialogFilterFrame::~DialogFilterFrame() = default;

QString DialogFilterFrame::text(int item) const {
    return uiTextFilter(textBase + item);
}

// Null parts are skipped, so a call with three nulls gives an empty row for the caller to fill.
QHBoxLayout* DialogFilterFrame::addRow(QWidget* caption, QWidget* control, QWidget* value,
                                       int captionStretch, int controlStretch, int valueStretch) {
    auto* row = new QHBoxLayout;
    if (caption) row->addWidget(caption, captionStretch);
    if (control) row->addWidget(control, controlStretch);
    if (value) row->addWidget(value, valueStretch);
    layout->addLayout(row);
    return row;
}

QCheckBox* DialogFilterFrame::addPreviewBox(int item) {
    box = new QCheckBox(text(item), this);
    box->setChecked(true);
    // clicked comes from the user only, so setChecked from code starts no preview.
    connect(box, &QCheckBox::clicked, this, &DialogFilterFrame::onPreviewChecked);
    layout->addWidget(box);
    return box;
}

void DialogFilterFrame::addButtons() {
    layout->addWidget(okCancelButtons(this));
}

// Each further change moves the stamp forward, so a slider in motion keeps putting the preview
// off.
void DialogFilterFrame::markChanged() {
    lastChange = neet::GetTimeMs();
    pending = true;
}

WidgetCanvas* DialogFilterFrame::activeCanvas() const {
    return WidgetCanvas::host().currentCanvas();
}

void DialogFilterFrame::preview() {
    WidgetCanvas* canvas = activeCanvas();
    // Returning here leaves pending set, so a running timer tries again at its next tick.
    if (!canvas || !canvas->canvas()) return;
    if (box && !box->isChecked())
        neet::DropPreview(*canvas->canvas());
    else
        updatePreview(*canvas->canvas());
    canvas->repaintDirty();
    pending = false;
}

void DialogFilterFrame::previewWithWaitCursor() {
    neet::CWaitCursorScope wait;
    preview();
}

void DialogFilterFrame::onPreviewChecked(bool) {
    previewWithWaitCursor();
}

void DialogFilterFrame::showEvent(QShowEvent* event) {
    DialogKeptPosition::showEvent(event);
    if (previewsOnShow()) preview();
    // Starts the timer once per dialog object, and not for a show that comes before the derived
    // constructor has finished. Changes marked before this point are dropped with pending.
    if (constructed && !timerStarted && timing.tickMs > 0) {
        timerStarted = true;
        timerId = startTimer(timing.tickMs, Qt::CoarseTimer);
        pending = false;
    }
}

void DialogFilterFrame::timerEvent(QTimerEvent* event) {
    if (timerId == 0 || event->timerId() != timerId) {
        QDialog::timerEvent(event);
        return;
    }
    // Strictly longer: with a pause of 300, a rest of 300 ms still waits and 301 ms previews.
    if (!pending || neet::GetTimeMs() - lastChange <= timing.pauseMs) return;
    // An unchecked box already shows the unfiltered copy.
    if (box && !box->isChecked()) return;
    previewWithWaitCursor();
}

// Zeroing the id makes a second call harmless, which matters because done and apply both come
// here.
void DialogFilterFrame::stopPreviewTimer() {
    if (timerId != 0) killTimer(timerId);
    timerId = 0;
}

// accept and reject both end in done, so the timer is gone before the dialog closes, whichever way
// it does.
void DialogFilterFrame::done(int result) {
    stopPreviewTimer();
    QDialog::done(result);
}

void DialogFilterFrame::apply() {
    stopPreviewTimer();
    applyFilter();
}

neet::TFilterResult DialogFilterFrame::runApply(const QString& timingLabel, const TApplyCall& call,
                                                TFilterApplySteps steps) {
    WidgetCanvas* canvas = activeCanvas();
    // Leaves before beginProcessing, so the busy state is never entered without its endProcessing.
    if (!canvas || !canvas->canvas()) return neet::TFilterResult::kNoTarget;
    neet::CWaitCursorScope wait;
    if (steps.processing) beginProcessing(true);
    const int64_t start = neet::GetTimeMs();
    const neet::TFilterResult result =
        call(*canvas->canvas(), steps.processing ? &processingProgress : nullptr);
    // A stop or a refusal is the user's own doing; only a change without its step needs a word.
    if (steps.warn &&
        (result == neet::TFilterResult::kNoStep || result == neet::TFilterResult::kFailed))
        QMessageBox::warning(this, QString(), uiTextTool(kToolTextProcessFailed));
    if (steps.repaint) canvas->repaintDirty();
    // Gives a line such as "Swirl: 85 [ms]".
    if (!timingLabel.isEmpty())
        WidgetCanvas::host().benchLog(timingLabel + QString::number(neet::GetTimeMs() - start) +
                                      " [ms]");
    if (steps.processing) endProcessing();
    return result;
}

QSlider* HorizontalSlider(QWidget* parent, int min, int max, int value, bool hd) {
    QSlider* slider = hd ? new QSliderHD(parent) : new QSlider(parent);
    slider->setOrientation(Qt::Horizontal);
    // The range comes before the value, since setValue clamps to the current range: a plain
    // QSlider starts at 0..99 and would turn 250 into 99.
    slider->setRange(min, max);
    slider->setValue(value);
    return slider;
}
