// The item queue over the index queue: thread slots, and the gate that holds jobs back while the
// caller reports progress.
#include "base/system/parallel_queue.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "base/system/index_queue.h"

namespace neet {

namespace {

constexpr int kQueuedJobIdBase = 1000000;

// Tells runs apart in the threads' slot records: a run's address may be reused by the next.
std::atomic<uint64_t> g_runSerial{0};

// The slot a thread holds in the run it last took an item of.
struct TThreadSlot {
    uint64_t run = 0;
    int slot = 0;
};
thread_local TThreadSlot t_slot;

struct TQueueRun {
    TParallelJobFunc job = nullptr;
    void* const* items = nullptr;
    int64_t count = 0;
    int threadCount = 1;
    uint64_t serial = 0;
    std::thread::id caller;
    TProgressFunc progress = nullptr;
    std::atomic<int> nextSlot{1};
    std::atomic<int64_t> finished{0};
    std::atomic<bool> stopped{false};
    // While closed, threads other than the caller start no job; running counts theirs under way.
    std::atomic<bool> closed{false};
    std::atomic<int> running{0};
    std::mutex mutex;
    std::condition_variable changed;

    void RunJob(int slot, int64_t index) {
        if (stopped.load(std::memory_order_relaxed)) return;
        TParallelFuncParam param;
        param.threadIndex = slot;
        param.threadCount = threadCount;
        param.jobId = static_cast<int>(index) + kQueuedJobIdBase;
        param.item = items[index];
        job(&param);
        finished.fetch_add(1, std::memory_order_relaxed);
    }

    // A worker's job, held back while the gate is closed. The count goes up before the gate is
    // read and the caller closes the gate before it reads the count: one of the two sees the
    // other.
    void RunGated(int slot, int64_t index) {
        for (;;) {
            running.fetch_add(1, std::memory_order_seq_cst);
            if (!closed.load(std::memory_order_seq_cst)) break;
            Leave();
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return !closed.load(std::memory_order_seq_cst); });
        }
        RunJob(slot, index);
        Leave();
    }

    void Leave() {
        if (running.fetch_sub(1, std::memory_order_seq_cst) == 1 &&
            closed.load(std::memory_order_seq_cst)) {
            std::lock_guard<std::mutex> lock(mutex);
            changed.notify_all();
        }
    }

    // The caller's report: the gate closes, the jobs under way finish, the callback runs alone.
    void Report() {
        closed.store(true, std::memory_order_seq_cst);
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return running.load(std::memory_order_seq_cst) == 0; });
        }
        const int64_t done = finished.load(std::memory_order_relaxed);
        if (!ReportProgress(progress, static_cast<int>(done), static_cast<int>(count)))
            stopped.store(true, std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> lock(mutex);
            closed.store(false, std::memory_order_seq_cst);
        }
        changed.notify_all();
    }

    void Take(int64_t index) {
        if (std::this_thread::get_id() == caller) {
            RunJob(0, index);
            if (progress && !stopped.load(std::memory_order_relaxed) && IsProgressReportDue())
                Report();
            return;
        }
        if (t_slot.run != serial) t_slot = {serial, nextSlot.fetch_add(1)};
        // A job may run a queue of its own on this thread, which takes the record over.
        const TThreadSlot mine = t_slot;
        if (progress)
            RunGated(mine.slot, index);
        else
            RunJob(mine.slot, index);
        t_slot = mine;
    }
};

}  // namespace

bool RunParallelQueue(TParallelJobFunc job, void* const* items, size_t count, int threads,
                      TProgressFunc progress, ELinger linger) {
    if (!job || count == 0) return true;
    TQueueRun run;
    run.job = job;
    run.items = items;
    run.count = static_cast<int64_t>(count);
    run.threadCount = IsMultiThreaded() ? GetThreadCount(threads) : 1;
    run.serial = g_runSerial.fetch_add(1, std::memory_order_relaxed) + 1;
    run.caller = std::this_thread::get_id();
    run.progress = progress;
    const auto take = [](void* context, int64_t index) {
        static_cast<TQueueRun*>(context)->Take(index);
    };
    // An item is a tile's work or more: a worker left to be sent by another would idle.
    RunIndexQueueAllAtOnce(take, &run, run.count, threads, linger);
    if (run.stopped.load(std::memory_order_relaxed)) return false;
    // The workers may have taken every item before the caller took one, so that no report was
    // made: one at the end still lets a stop asked for meanwhile be the answer.
    return !progress || !IsProgressReportDue() ||
           ReportProgress(progress, static_cast<int>(count), static_cast<int>(count));
}

}  // namespace neet
