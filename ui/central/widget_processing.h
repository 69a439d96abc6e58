// The processing bar of long operations and the three functions every long operation of the
// program calls around its work: it shows up only once an operation has run for a second. A
// stoppable operation (a filter) can be stopped by Esc or the bar's Stop button; the rest of the
// input given meanwhile waits until the operation is over.
#pragma once

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/system/progress.h"
#include "base/system/wait_cursor.h"

class QProgressBar;
class QPushButton;

class WidgetProcessing : public QWidget {
    Q_OBJECT

public:
    explicit WidgetProcessing(QWidget* parent = nullptr);

    QProgressBar* progressBar() const { return bar; }
    QPushButton* stopButton() const { return stop; }
    bool isBusy() const { return busy != 0; }
    bool isStopRequested() const { return stopRequested; }
    bool isStoppable() const { return stoppable; }

    // The bar's side of beginProcessing, processingProgress and endProcessing.
    void begin(bool stoppable = false);
    void progress(const neet::TProgressInfo& info);
    void end();
    void requestStop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct THeldEvent {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };

    QProgressBar* bar = nullptr;
    QPushButton* stop = nullptr;
    int64_t startTime = 0;
    uint8_t busy = 0;
    bool stoppable = false;
    bool stopRequested = false;
    neet::TCursorHandle keptCursor;
    // Input that arrived while a stoppable operation ran, delivered again at its end.
    std::vector<THeldEvent> held;
};

// The process-wide bar that the three functions drive; the central widget sets it, and it goes
// back to null when that bar is destroyed.
void setProcessingBar(WidgetProcessing* bar);
WidgetProcessing* processingBar();

// Shows the wait cursor (keeping the one shown before), marks the bar busy and starts its clock;
// the bar itself stays hidden for now. Not nestable: a second call restarts the clock and keeps
// the cursor kept by the first. A stoppable operation shows the Stop button.
void beginProcessing(bool stoppable = false);
// The progress callback of engine operations: shows the bar once more than 1000 ms have passed,
// sets its format, range and value by the report's kind and lets the windows repaint. User input
// stays queued; for a stoppable operation Esc and the Stop button are taken at once, and the
// answer is false (stop) once either was used.
bool processingProgress(neet::TProgressInfo* info);
// Hides the bar, clears the busy flag and brings back the cursor kept by beginProcessing.
void endProcessing();
