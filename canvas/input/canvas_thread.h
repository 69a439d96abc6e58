// The canvas input queue: every pointer event of the widget enters it. With the settings'
// canvas-thread switch on, the events of a stroke the brush tool allows are queued and replayed
// on a thread of their own, so the GUI thread never waits for stroke computation; otherwise the
// same code hands each event to the canvas at once on the calling thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "brush/model/stroke_input.h"
#include "canvas/input/pointer_event.h"

namespace neet {

class KeshelCanvas;

// The queue holds the widget's events as they were built.
using CanvasInputEvent = TPointerEvent;

class KeshelCanvasThread {
public:
    // While the queue holds further moves of the running stroke, the view is drawn at most once
    // in this many milliseconds (a frame) instead of after every sample.
    static constexpr int64_t kViewHoldMs = 16;

    KeshelCanvasThread();
    // Stops and joins the loop, then frees any events left.
    ~KeshelCanvasThread();
    KeshelCanvasThread(const KeshelCanvasThread&) = delete;
    KeshelCanvasThread& operator=(const KeshelCanvasThread&) = delete;

    // Right after construction; the canvas is not owned.
    void SetCanvas(KeshelCanvas* c) { canvas = c; }

    // GUI thread. A queued event returns 0.
    int Submit(const TPointerEvent& event);
    // An event built here at the view position (x, y), stamped now: for callers without a widget.
    int Press(double x, double y, const TPenInput& pen, int32_t id, int32_t type);
    int Move(double x, double y, const TPenInput& pen, int32_t id, int32_t type);
    int Release(double x, double y, const TPenInput& pen, int32_t id, int32_t type);

    bool IsEnabled() const;
    // Menus, wheel, panels and closing wait while this holds.
    bool HasPending();
    void RecheckEligible();
    bool IsEligible() const { return eligible.load(std::memory_order_acquire); }
    bool IsDrained() const { return drained.load(std::memory_order_acquire); }
    void SetDrained(bool b) { drained.store(b, std::memory_order_release); }
    bool IsStrokeRunning() const { return strokeRunning.load(std::memory_order_acquire); }
    int32_t GetResults() const { return results.load(std::memory_order_acquire); }
    size_t GetQueueSize();
    size_t GetNextIndex();
    bool IsStarted() const { return !notStarted; }
    // Stop was called (it may still be waiting for the loop to end).
    bool IsStopping() const { return stopping.load(std::memory_order_acquire); }

    // Waits (sleeping) until every queued event is dispatched and the queue emptied, or the
    // time runs out; true when drained. Closing a window and tests use it.
    bool WaitDrained(int64_t timeoutMs);
    // Ends and joins the loop; queued events that were not dispatched are dropped. Later events
    // run at once on the calling thread.
    void Stop();

    // Called on the dispatching thread before each event reaches the canvas (the widget's log).
    using TDispatchObserver = std::function<void(const CanvasInputEvent&)>;
    void SetDispatchObserver(TDispatchObserver observer) { dispatchObserver = std::move(observer); }

    // The thread's own work, public for the loop and its tests.
    void Step();
    void Dispatch(const CanvasInputEvent& event);

private:
    void Run();
    // Dispatches event, the one at next, and counts it; true with event replaced by the next one
    // when more are queued.
    bool StepWith(CanvasInputEvent& event);
    int Build(int32_t kind, double x, double y, const TPenInput& pen, int32_t id, int32_t type);
    // Appends under the held lock; true when the loop must be woken.
    bool EnqueueLocked(const TPointerEvent& event);
    void Wake(bool wake);
    // The event's work without counting it done.
    void DispatchEvent(const CanvasInputEvent& event);
    // After a stroke event: with moves still queued the view is held (shown once a frame),
    // otherwise what was held is shown.
    void HoldViewWhileBehind(bool moreMoves);
    bool CanQueue() const;
    bool IsDispatcherBusy() const;

    KeshelCanvas* canvas = nullptr;
    bool notStarted = true;
    std::atomic<bool> drained{false};
    std::atomic<int32_t> results{0};
    std::atomic<bool> strokeRunning{false};
    std::atomic<bool> eligible{true};
    std::atomic<bool> stopping{false};
    std::atomic<bool> stopped{false};
    std::mutex mutex;
    // Both under the mutex: the loop waits on queued, WaitDrained on emptied.
    std::condition_variable queued;
    std::condition_variable emptied;
    // Under the mutex. The events are held by value and the queue keeps its room when emptied,
    // so a stroke's events cost no allocation each; idle tells that the loop waits on queued,
    // so only then is it woken.
    std::vector<CanvasInputEvent> queue;
    size_t next = 0;
    bool idle = false;
    std::thread thread;
    TDispatchObserver dispatchObserver;
    // The loop's own: whether it holds the view, and since when (GetTimeMs).
    bool viewHeld = false;
    int64_t heldSince = 0;
};

}  // namespace neet
