#include "ui/central/widget_processing.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <cmath>

#include "base/system/clock.h"

namespace {

QPointer<WidgetProcessing> gProcessingBar;

// Operations that end within this many milliseconds never show the bar.
constexpr int64_t kShowAfterMs = 1000;

// A percentage as the bar's value: truncated, and held to the bar's range so that a stray NaN
// or an overshoot cannot reach an int conversion out of range.
int percentValue(double percent) {
    if (!(percent > 0.0)) return 0;
    if (percent >= 100.0) return 100;
    return int(percent);
}

}  // namespace

WidgetProcessing::WidgetProcessing(QWidget* parent)
    : QWidget(parent), bar(new QProgressBar(this)), startTime(neet::GetTimeMs()) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
}

void WidgetProcessing::begin() {
    // A second begin before the end keeps the first kept cursor: taking the wait cursor as the
    // one to come back to would leave it up for good.
    if (!busy) keptCursor = neet::BeginWaitCursor();
    busy = 1;
    startTime = neet::GetTimeMs();
}

void WidgetProcessing::progress(const neet::TProgressInfo& info) {
    if (isHidden() && neet::GetTimeMs() - startTime > kShowAfterMs) show();
    switch (info.kind) {
        case 0:
            bar->setFormat("%p%");
            bar->setRange(0, 100);
            bar->setValue(percentValue(info.percent));
            break;
        case 1:
            bar->setFormat("%v/%m");
            bar->setRange(0, info.total);
            bar->setValue(info.done);
            break;
        case 2: {
            bar->setFormat("%v");
            bar->setRange(0, 100);
            // A count that went negative still lands inside the range.
            const int rest = info.count % 100;
            bar->setValue(rest < 0 ? rest + 100 : rest);
            break;
        }
        default:
            break;
    }
}

void WidgetProcessing::end() {
    hide();
    busy = 0;
    neet::EndWaitCursor(keptCursor);
}

void setProcessingBar(WidgetProcessing* bar) {
    gProcessingBar = bar;
}

WidgetProcessing* processingBar() {
    return gProcessingBar.data();
}

void beginProcessing() {
    if (gProcessingBar) gProcessingBar->begin();
}

bool processingProgress(neet::TProgressInfo* info) {
    if (gProcessingBar && info) gProcessingBar->progress(*info);
    if (QCoreApplication::instance()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    return true;
}

void endProcessing() {
    if (gProcessingBar) gProcessingBar->end();
}
