// The queue's mutex guards only the queue and the next index; the flags the widget polls are
// atomics, drained stored last (release) so results are complete when it is seen.
#include "canvas/input/canvas_thread.h"

#include <algorithm>
#include <chrono>
#include <new>

#include "base/system/clock.h"
#include "canvas/controller/controller.h"
#include "canvas/controller/dispatch.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/tools/brush_tool.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"

namespace neet {

KeshelCanvasThread::KeshelCanvasThread() = default;

KeshelCanvasThread::~KeshelCanvasThread() {
    Stop();
}

void KeshelCanvasThread::Stop() {
    {
        // Stored under the mutex so the loop cannot miss the wake between its look and its wait.
        std::lock_guard<std::mutex> lock(mutex);
        stopping.store(true, std::memory_order_release);
    }
    queued.notify_all();
    if (thread.joinable()) thread.join();
    stopped.store(true, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(mutex);
        queue.clear();
        next = 0;
    }
    emptied.notify_all();
}

bool KeshelCanvasThread::IsEnabled() const {
    const CMangaManager* manager = canvas ? canvas->GetManager() : nullptr;
    const CMangaSettings* settings = manager ? manager->GetSettings() : nullptr;
    return settings && settings->canvasThread;
}

bool KeshelCanvasThread::CanQueue() const {
    return IsEnabled() && !stopped.load(std::memory_order_acquire) &&
           eligible.load(std::memory_order_acquire);
}

bool KeshelCanvasThread::IsDispatcherBusy() const {
    return canvas && canvas->IsToolBusy();
}

bool KeshelCanvasThread::HasPending() {
    if (!IsEnabled()) return false;
    std::lock_guard<std::mutex> lock(mutex);
    return !queue.empty();
}

size_t KeshelCanvasThread::GetQueueSize() {
    std::lock_guard<std::mutex> lock(mutex);
    return queue.size();
}

size_t KeshelCanvasThread::GetNextIndex() {
    std::lock_guard<std::mutex> lock(mutex);
    return next;
}

void KeshelCanvasThread::RecheckEligible() {
    if (!canvas) return;
    if (IsEnabled() && HasPending()) return;
    const CMangaCanvasController* controller = canvas->GetController();
    const CMangaBrushTool* tool = controller ? controller->GetBrushTool() : nullptr;
    eligible.store(tool && tool->IsThreadEligible(), std::memory_order_release);
}

int KeshelCanvasThread::Build(int32_t kind, double x, double y, const TPenInput& pen, int32_t id,
                              int32_t type) {
    const CMangaView* view = canvas ? canvas->GetView() : nullptr;
    if (!view) return 0;
    return Submit(MakePointerEvent(*view, kind, x, y, pen, id, type, uint64_t(GetTimeMs())));
}

int KeshelCanvasThread::Press(double x, double y, const TPenInput& pen, int32_t id, int32_t type) {
    return Build(TPointerEvent::kPress, x, y, pen, id, type);
}

int KeshelCanvasThread::Move(double x, double y, const TPenInput& pen, int32_t id, int32_t type) {
    return Build(TPointerEvent::kMove, x, y, pen, id, type);
}

int KeshelCanvasThread::Release(double x, double y, const TPenInput& pen, int32_t id,
                                int32_t type) {
    return Build(TPointerEvent::kRelease, x, y, pen, id, type);
}

int KeshelCanvasThread::Submit(const TPointerEvent& event) {
    if (!canvas) return 0;
    if (event.kind == TPointerEvent::kPress) RecheckEligible();
    if (!CanQueue()) return canvas->OnPointer(event);
    bool wake = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        // A hover with nothing waiting runs here: with the queue empty the thread is idle, so
        // reading the dispatcher does not race it. Any other event is queued under this lock.
        if (event.kind == TPointerEvent::kMove && queue.empty()) {
            lock.unlock();
            if (!IsDispatcherBusy()) {
                canvas->OnPointer(event);
                return 0;
            }
            lock.lock();
        }
        wake = EnqueueLocked(event);
    }
    Wake(wake);
    return 0;
}

bool KeshelCanvasThread::EnqueueLocked(const TPointerEvent& event) {
    // Room for a long stroke at once, so its events rarely grow the queue.
    if (queue.capacity() == 0) queue.reserve(1024);
    queue.push_back(event);
    return idle;
}

void KeshelCanvasThread::Wake(bool wake) {
    if (wake) queued.notify_one();
    if (notStarted) {
        notStarted = false;
        thread = std::thread([this] { Run(); });
    }
}

void KeshelCanvasThread::Run() {
    // The event at next, taken under the lock that counted the one before it: a backlog costs
    // one lock an event.
    CanvasInputEvent event;
    bool taken = false;
    while (!stopping.load(std::memory_order_acquire)) {
        if (!taken) {
            std::unique_lock<std::mutex> lock(mutex);
            if (next >= queue.size()) {
                // Asleep until an event or the stop: both wake it under this mutex's protocol,
                // so an idle canvas costs no wake-ups at all.
                idle = true;
                queued.wait(lock, [this] {
                    return next < queue.size() || stopping.load(std::memory_order_acquire);
                });
                idle = false;
                continue;
            }
            event = queue[next];
        }
        taken = StepWith(event);
    }
    // Stopped in the middle of a backlog: later events run on another thread, unheld.
    if (viewHeld && canvas) canvas->HoldStrokeView(false);
    viewHeld = false;
}

void KeshelCanvasThread::Step() {
    CanvasInputEvent event;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (next >= queue.size()) return;
        event = queue[next];
    }
    StepWith(event);
}

bool KeshelCanvasThread::StepWith(CanvasInputEvent& event) {
    DispatchEvent(event);
    bool moreMoves = false, last = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++next;
        last = next >= queue.size();
        if (!last) {
            event = queue[next];
            moreMoves = event.kind == TPointerEvent::kMove;
        }
    }
    HoldViewWhileBehind(moreMoves);
    if (!last) return true;
    bool cleared = false;
    {
        // With nothing left, the queue is emptied under one lock.
        std::lock_guard<std::mutex> lock(mutex);
        if (!IsDispatcherBusy() && next >= queue.size()) {
            queue.clear();
            next = 0;
            cleared = true;
        }
    }
    if (cleared) {
        drained.store(true, std::memory_order_release);
        emptied.notify_all();
    }
    return false;
}

void KeshelCanvasThread::HoldViewWhileBehind(bool moreMoves) {
    if (!canvas) return;
    if (!moreMoves || !canvas->IsStrokeRunning()) {
        if (viewHeld) canvas->HoldStrokeView(false);
        viewHeld = false;
        return;
    }
    const int64_t now = GetTimeMs();
    if (!viewHeld) {
        canvas->HoldStrokeView(true);
        viewHeld = true;
        heldSince = now;
    } else if (now - heldSince >= kViewHoldMs) {
        // Still behind after a frame: what the stroke did so far is shown, and the hold goes on.
        canvas->ShowHeldStrokeView();
        heldSince = now;
    }
}

void KeshelCanvasThread::Dispatch(const CanvasInputEvent& event) {
    DispatchEvent(event);
    std::lock_guard<std::mutex> lock(mutex);
    ++next;
}

void KeshelCanvasThread::DispatchEvent(const CanvasInputEvent& event) {
    if (!canvas) return;
    if (dispatchObserver) dispatchObserver(event);
    if (event.kind == TPointerEvent::kPress) results.store(0, std::memory_order_relaxed);
    if (event.kind == TPointerEvent::kMove && !canvas->IsStrokeRunning()) {
        // Hover moves in a run collapse to the first and the last.
        std::lock_guard<std::mutex> lock(mutex);
        size_t last = next;
        while (last + 1 < queue.size() && queue[last + 1].kind == TPointerEvent::kMove) ++last;
        if (last > next + 1) next = last - 1;
    }
    results.fetch_or(canvas->OnPointer(event), std::memory_order_release);
    strokeRunning.store(canvas->IsStrokeRunning(), std::memory_order_release);
}

bool KeshelCanvasThread::WaitDrained(int64_t timeoutMs) {
    // The loop and Stop notify emptied under the mutex's protocol, so the wait sleeps until one
    // of them or the deadline: no wake every millisecond while a long stroke runs.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(std::max<int64_t>(timeoutMs, 0));
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        if (queue.empty()) return true;
        if (notStarted || stopped.load(std::memory_order_acquire)) return false;
        if (emptied.wait_until(lock, deadline) == std::cv_status::timeout) return queue.empty();
    }
}

}  // namespace neet
