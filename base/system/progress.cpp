// Throttled progress reports.
#include "base/system/progress.h"

#include <atomic>
#include <cstdint>

#include "base/system/clock.h"

namespace neet {

namespace {

const int64_t kReportIntervalMs = 100;

// Belongs to the thread that runs long operations; atomic only so that a report from another
// thread is merely early or late, never undefined.
std::atomic<int64_t> g_lastReportMs{0};

bool IntervalPassed(int64_t now) {
    // Unsigned, so a clock reading before the last report never blocks reports for good.
    const int64_t last = g_lastReportMs.load(std::memory_order_relaxed);
    const uint64_t elapsed = static_cast<uint64_t>(now) - static_cast<uint64_t>(last);
    return elapsed >= static_cast<uint64_t>(kReportIntervalMs);
}

// True when a report may reach the callback now; remembers the time when it may.
bool PassThrottle() {
    const int64_t now = GetTimeMs();
    if (!IntervalPassed(now)) return false;
    g_lastReportMs.store(now, std::memory_order_relaxed);
    return true;
}

}  // namespace

bool ReportProgressPercent(TProgressFunc progress, double percent) {
    if (!progress) return true;
    if (!PassThrottle()) return true;
    TProgressInfo info;
    info.kind = 0;
    info.percent = percent;
    return progress(&info);
}

bool ReportProgress(TProgressFunc progress, int done, int total) {
    const double percent =
        total == 0 ? 0.0 : static_cast<double>(done) / static_cast<double>(total) * 100.0;
    return ReportProgressPercent(progress, percent);
}

bool ReportProgressRange(TProgressFunc progress, int value, int from, int to) {
    double percent = 0.0;
    if (from != to) {
        int v = value < from ? from : value;
        if (v > to) v = to;
        percent = (static_cast<double>(v) - from) / (static_cast<double>(to) - from) * 100.0;
    }
    return ReportProgressPercent(progress, percent);
}

bool ReportProgressCount(TProgressFunc progress, int done, int total) {
    if (!progress) return true;
    if (!PassThrottle()) return true;
    TProgressInfo info;
    info.kind = 1;
    info.done = done;
    info.total = total;
    return progress(&info);
}

bool IsProgressReportDue() {
    return IntervalPassed(GetTimeMs());
}

bool CProgressStage::operator()(TProgressInfo* info) const {
    if (!outer) return true;
    if (info && info->kind == 0 && count != 0) {
        TProgressInfo scaled = *info;
        // The whole-stage part is an integer division, as the callers expect 66 + x for 2 of 3.
        scaled.percent = static_cast<double>(100 / count) * stage + info->percent / count;
        return outer(&scaled);
    }
    return outer(info);
}

}  // namespace neet
