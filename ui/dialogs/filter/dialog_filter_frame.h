// The frame every filter dialog of the Filter menu builds on: rows of caption, control and value
// label over OK and Cancel, texts from the dialog's group of the filter text table, the kept
// position, the preview on the view's cache copies (at once, or after the controls rest for the
// dialog's pause) and the apply sequence with its busy state, failure message and timing line.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

#include "base/system/progress.h"
#include "filters/core/filter_canvas.h"
#include "ui/dialogs/kept_position.h"

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QSlider;
class QVBoxLayout;
class WidgetCanvas;

// A dialog's preview timer: its tick, and the rest after the last change that a tick waits for
// (strictly longer). No tick: the dialog previews at once and keeps no timer.
struct TFilterPreviewTiming {
    int tickMs = 0;
    int pauseMs = 0;
};

// What the apply sequence does besides running the filter.
struct TFilterApplySteps {
    bool processing = true;  // busy state, progress bar and Stop while it runs
    bool warn = true;        // the failure message when no step was recorded
    bool repaint = true;     // the canvas repainted afterwards
};

// A horizontal slider of the filter dialogs over min..max at value; hd gives the finer-stepping
// slider.
QSlider* HorizontalSlider(QWidget* parent, int min, int max, int value, bool hd = true);

class DialogFilterFrame : public DialogKeptPosition {
    Q_OBJECT

public:
    ~DialogFilterFrame() override;

    // Called once the dialog was accepted: the whole filter on the active document. The preview
    // timer is stopped first, since the progress of an apply lets events through and a tick then
    // would start a preview in the middle of it.
    void apply();

    // Whether a change waits for its preview.
    bool isPreviewPending() const { return pending; }
    // The preview box, or null for a dialog without one.
    QCheckBox* previewBox() const { return box; }
    // The running preview timer's id, 0 when none runs.
    int previewTimer() const { return timerId; }

protected:
    DialogFilterFrame(KeptPosition& position, int textBase, TFilterPreviewTiming timing,
                      QWidget* parent);

    // Item n of the dialog's text group.
    QString text(int item) const;

    // Building, in order: rows, the preview box where the dialog has one, the buttons, then
    // finishConstruction at the end of the derived constructor.
    QVBoxLayout* rows() const { return layout; }
    // A row of caption, control and value label (any may be null) with their stretch factors.
    QHBoxLayout* addRow(QWidget* caption, QWidget* control, QWidget* value, int captionStretch,
                        int controlStretch, int valueStretch);
    QCheckBox* addPreviewBox(int item);
    void addButtons();
    void finishConstruction() { constructed = true; }

    // A control changed: the next tick past the pause previews.
    void markChanged();
    // The preview now, under the wait cursor or not: the dialog's own preview on the active
    // canvas (the unfiltered copy while the preview box is unchecked), then the canvas repainted.
    void preview();
    void previewWithWaitCursor();

    // The canvas of the active document window, or null.
    WidgetCanvas* activeCanvas() const;

    // The common apply sequence around one engine call; the timing label is empty for none.
    using TApplyCall = std::function<neet::TFilterResult(neet::KeshelCanvas&, neet::TProgressFunc)>;
    neet::TFilterResult runApply(const QString& timingLabel, const TApplyCall& call,
                                 TFilterApplySteps steps = {});

    // The dialog's parts.
    virtual void updatePreview(neet::KeshelCanvas& canvas) = 0;
    virtual void applyFilter() = 0;
    // Whether showing the dialog previews at once (defaults that change the image).
    virtual bool previewsOnShow() const { return false; }

    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void done(int result) override;

protected slots:
    void onPreviewChecked(bool b);

private:
    void stopPreviewTimer();

    const int textBase;
    const TFilterPreviewTiming timing;
    QVBoxLayout* layout = nullptr;
    QCheckBox* box = nullptr;
    int64_t lastChange = 0;
    bool pending = false;
    int timerId = 0;
    bool constructed = false;
    bool timerStarted = false;
};
