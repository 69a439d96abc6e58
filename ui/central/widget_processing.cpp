#include "ui/central/widget_processing.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QWheelEvent>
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

// A copy of an input event to deliver later; null for input that is not worth replaying
// (moves, hovering, enter and leave: the pointer's state then is what counts).
std::unique_ptr<QEvent> CopyInput(const QEvent* e) {
    switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return std::make_unique<QKeyEvent>(*static_cast<const QKeyEvent*>(e));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return std::make_unique<QMouseEvent>(*static_cast<const QMouseEvent*>(e));
        case QEvent::Wheel:
            return std::make_unique<QWheelEvent>(*static_cast<const QWheelEvent*>(e));
        default:
            return nullptr;
    }
}

bool IsUserInput(QEvent::Type t) {
    switch (t) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
    }
}

}  // namespace

WidgetProcessing::WidgetProcessing(QWidget* parent)
    : QWidget(parent),
      bar(new QProgressBar(this)),
      stop(new QPushButton(QStringLiteral("Stop"), this)),
      startTime(neet::GetTimeMs()) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(stop);
    stop->hide();
    connect(stop, &QPushButton::clicked, this, &WidgetProcessing::requestStop);
}

void WidgetProcessing::begin(bool stoppableWork) {
    // A second begin before the end keeps the first kept cursor: taking the wait cursor as the
    // one to come back to would leave it up for good.
    if (!busy) keptCursor = neet::BeginWaitCursor();
    busy = 1;
    startTime = neet::GetTimeMs();
    stopRequested = false;
    if (stoppableWork && !stoppable && QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    stoppable = stoppable || stoppableWork;
    stop->setVisible(stoppable);
}

void WidgetProcessing::requestStop() {
    if (stoppable) stopRequested = true;
}

bool WidgetProcessing::eventFilter(QObject* watched, QEvent* event) {
    if (!stoppable || !IsUserInput(event->type())) return false;
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        requestStop();
        return true;
    }
    // The Stop button takes its own clicks.
    if (watched == stop && event->type() != QEvent::ShortcutOverride) return false;
    // An accepted override keeps the key's shortcut from running now; the key press itself is
    // held and runs its shortcut when delivered again.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (std::unique_ptr<QEvent> copy = CopyInput(event))
        held.push_back(THeldEvent{QPointer<QObject>(watched), std::move(copy)});
    return true;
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
    if (!stoppable) return;
    stoppable = false;
    stop->hide();
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    // The input held back is delivered in its order, after the operation.
    std::vector<THeldEvent> pending;
    pending.swap(held);
    for (THeldEvent& h : pending)
        if (h.receiver) QCoreApplication::postEvent(h.receiver, h.event.release());
}

void setProcessingBar(WidgetProcessing* bar) {
    gProcessingBar = bar;
}

WidgetProcessing* processingBar() {
    return gProcessingBar.data();
}

void beginProcessing(bool stoppable) {
    if (gProcessingBar) gProcessingBar->begin(stoppable);
}

bool processingProgress(neet::TProgressInfo* info) {
    if (gProcessingBar && info) gProcessingBar->progress(*info);
    if (!QCoreApplication::instance()) return true;
    if (gProcessingBar && gProcessingBar->isBusy() && gProcessingBar->isStopRequested())
        return false;
    // A stoppable operation takes every event: its filter keeps the input for later but Esc and
    // the Stop button.
    const bool gated = gProcessingBar && gProcessingBar->isStoppable();
    QCoreApplication::processEvents(gated ? QEventLoop::AllEvents
                                          : QEventLoop::ExcludeUserInputEvents);
    return !(gProcessingBar && gProcessingBar->isStopRequested());
}

void endProcessing() {
    if (gProcessingBar) gProcessingBar->end();
}
