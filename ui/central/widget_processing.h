// The processing bar of long operations and the three functions every long operation of the
// program calls around its work: it shows up only once an operation has run for a second.
#pragma once

#include <QWidget>
#include <cstdint>

#include "base/system/progress.h"
#include "base/system/wait_cursor.h"

class QProgressBar;

class WidgetProcessing : public QWidget {
    Q_OBJECT

public:
    explicit WidgetProcessing(QWidget* parent = nullptr);

    QProgressBar* progressBar() const { return bar; }
    bool isBusy() const { return busy != 0; }

    // The bar's side of beginProcessing, processingProgress and endProcessing.
    void begin();
    void progress(const neet::TProgressInfo& info);
    void end();

private:
    QProgressBar* bar = nullptr;
    int64_t startTime = 0;
    uint8_t busy = 0;
    neet::TCursorHandle keptCursor;
};

// The process-wide bar that the three functions drive; the central widget sets it, and it goes
// back to null when that bar is destroyed.
void setProcessingBar(WidgetProcessing* bar);
WidgetProcessing* processingBar();

// Shows the wait cursor (keeping the one shown before), marks the bar busy and starts its clock;
// the bar itself stays hidden for now. Not nestable: a second call restarts the clock and keeps
// the cursor kept by the first.
void beginProcessing();
// The progress callback of engine operations: shows the bar once more than 1000 ms have passed,
// sets its format, range and value by the report's kind, lets the windows repaint (user input
// stays queued) and never asks to cancel.
bool processingProgress(neet::TProgressInfo* info);
// Hides the bar, clears the busy flag and brings back the cursor kept by beginProcessing.
void endProcessing();
