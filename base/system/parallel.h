// Parallel-for over a list of work items on the process-wide thread pool, with progress between
// rounds, cancellation, a time budget that a later run resumes from, and the global switches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/system/progress.h"

#if !defined(__x86_64__) && !defined(__i386__)
#include <thread>
#endif

namespace neet {

// One step of a thread spinning while it waits for others: the processor's pause hint, which
// leaves the core to its other hardware thread.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// What one job receives: its slot in the round (picks per-thread scratch), the threads of the
// run, its job id (item index + 1000000 threaded, + 2000000 serial) and its item.
struct TParallelFuncParam {
    int threadIndex = 0;
    int threadCount = 1;
    int jobId = 0;
    void* item = nullptr;

    static void* GetItem(const TParallelFuncParam* param) { return param->item; }
};

using TParallelJobFunc = void (*)(TParallelFuncParam* param);

// TParallelFunc::state.
constexpr int kParallelRunning = 0;  // also stopped by the time budget, to be resumed
constexpr int kParallelCancelled = 1;
constexpr int kParallelFinished = 2;

// One parallel-for; a plain record owned by the caller. Run it again with the same item list to
// continue after the time budget stopped it.
struct TParallelFunc {
    TParallelJobFunc job = nullptr;
    TProgressFunc progress = nullptr;
    int threads = 0;         // requested; 0 automatic
    int roundsDone = 0;      // not reset by Run
    int64_t timeBudget = 0;  // milliseconds; 0 none
    int state = kParallelRunning;

    explicit TParallelFunc(TParallelJobFunc jobFunc, TProgressFunc progressFunc = nullptr)
        : job(jobFunc), progress(progressFunc) {}

    // Runs the job once per item and returns when no job of it is running any more.
    void Run(void* const* items, size_t count);
    void Run(const std::vector<void*>& items) { Run(items.data(), items.size()); }
    template <typename T>
    void Run(const std::vector<T*>& items) {
        std::vector<void*> untyped(items.begin(), items.end());
        Run(untyped.data(), untyped.size());
    }
};

// Jobs begin with one of these.
void* GetParallelParam(const TParallelFuncParam* param, int* threadIndex, int* threadCount,
                       int* jobId);

// One job submitted to the global pool on its own; wait for it before `param` goes away.
class CParallelJobFuture {
public:
    CParallelJobFuture() = default;
    bool IsValid() const { return state_ != nullptr; }
    bool IsFinished() const;
    void WaitForFinished();

    struct TState;

private:
    friend CParallelJobFuture RunParallelJob(TParallelJobFunc job, TParallelFuncParam* param);
    std::shared_ptr<TState> state_;
};
CParallelJobFuture RunParallelJob(TParallelJobFunc job, TParallelFuncParam* param);

// The global switch: off runs every parallel-for serially on the calling thread.
void SetMultiThreaded(bool on);
bool IsMultiThreaded();

// Configured thread count: 0 or less is automatic, above 16 is 16.
void SetThreadCount(int count);
int GetConfiguredThreadCount();

// Most threads a parallel-for runs; tiled images keep one row-buffer slot per thread.
constexpr int kMaxThreads = 16;

// The configured count, else the processor's ideal count (at least 1) capped at 16.
int GetThreadLimit();
// `requested` when 0 < requested < limit, else the limit.
int GetThreadCount(int requested);
// min(n, limit), and 1 when that is not positive.
int ClampThreadCount(int n);
// Halves the limit until every thread gets at least `minimumPerThread` items.
int GetThreadsForItems(int items, int minimumPerThread);
// The processor's ideal thread count, at least 1, uncapped.
int GetIdealThreadCount();

// Developer benchmark: one compute-bound item per thread; mode 0 streams large buffers, mode 1
// loops over a small block. Elapsed milliseconds, or -1 for an unknown mode or no memory.
int64_t BenchParallel(int mode);

}  // namespace neet
