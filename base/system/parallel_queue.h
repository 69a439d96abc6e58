// A parallel-for over independent work items on the shared index queue: every thread takes the
// next item as soon as it has finished one, with no rounds and no wait between items, the workers
// woken once per run; progress and stopping come from the calling thread.
#pragma once

#include <cstddef>
#include <vector>

#include "base/system/index_queue.h"
#include "base/system/parallel.h"
#include "base/system/progress.h"

namespace neet {

// Runs job once per item on GetThreadCount(threads) threads, the caller among them (all on the
// caller with the multithreading switch off), and returns when no job of it is running any more.
// The items run in any order and side by side, so none may depend on another. A job's
// threadIndex is its thread's slot in the run (the caller's is 0): distinct between the threads
// of one run and below threadCount, so it can pick per-thread scratch; jobId is the item's index
// plus 1000000.
// With progress, the caller reports the share of items done after each job of its own when a
// report is due (IsProgressReportDue), and once more at the end; the other threads start no job
// while the callback runs, so it never sees a job under way. False when the callback asked to
// stop: the items not begun by then are skipped (a stop at the end leaves every item run).
// With linger, the workers wait for a run that follows closely before they go back to the pool
// (ELinger of index_queue.h): for runs that come one after another, a drag's (kLingerStroke) or
// a filter's passes (kLingerPass).
bool RunParallelQueue(TParallelJobFunc job, void* const* items, size_t count, int threads = 0,
                      TProgressFunc progress = nullptr, ELinger linger = kLingerNone);

inline bool RunParallelQueue(TParallelJobFunc job, const std::vector<void*>& items, int threads = 0,
                             TProgressFunc progress = nullptr, ELinger linger = kLingerNone) {
    return RunParallelQueue(job, items.data(), items.size(), threads, progress, linger);
}

}  // namespace neet
