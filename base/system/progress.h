// Progress reports of long operations: the record a progress callback receives, the 100 ms
// throttle, and the stage scaling of operations made of several sub-operations.
#pragma once

namespace neet {

struct TProgressInfo {
    int kind = 0;          // 0 a percentage, 1 a done/total pair, 2 a running count
    double percent = 0.0;  // kind 0
    int done = 0;          // kind 1
    int total = 0;         // kind 1
    int count = 0;         // kind 2
};

// Returns false to ask the operation to cancel. A null callback means no progress is wanted.
using TProgressFunc = bool (*)(TProgressInfo* info);

// Each report returns the callback's answer, or true when the callback was not called (null,
// or less than 100 ms since the last report reached a callback).
bool ReportProgressPercent(TProgressFunc progress, double percent);
bool ReportProgress(TProgressFunc progress, int done, int total);
bool ReportProgressRange(TProgressFunc progress, int value, int from, int to);
bool ReportProgressCount(TProgressFunc progress, int done, int total);

// Whether a report made now would reach its callback (the throttle's interval has passed); asks
// without taking the turn, so a caller can get ready for the callback before it reports.
bool IsProgressReportDue();

// Before sub-operation `stage` (from 0) of `count`, so percentages cover the whole operation.
void SetProgressStage(int stage, int count);
void ClearProgressStage();

// Stage `stage` of `count` while it lives, cleared after; work without a progress callback (such
// as a preview on another thread) leaves the stage alone.
class CProgressStageScope {
public:
    CProgressStageScope(TProgressFunc progress, int stage, int count) : on(progress != nullptr) {
        if (on) SetProgressStage(stage, count);
    }
    ~CProgressStageScope() {
        if (on) ClearProgressStage();
    }
    CProgressStageScope(const CProgressStageScope&) = delete;
    CProgressStageScope& operator=(const CProgressStageScope&) = delete;

private:
    bool on;
};

}  // namespace neet
