#include "base/system/worker_placement.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include <QThreadPool>

#include <gtest/gtest.h>

#include "base/system/index_queue.h"
#include "base/system/parallel.h"
#include "base/system/pool_task.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace worker_placement_test {

#if defined(__linux__)

// What one thread of a run saw of its own placement, while every thread of the run was in it.
struct TSeen {
    bool caller = false;
    std::vector<int> cpus;
    int held = -1;
};

struct TRun {
    std::thread::id caller;
    int participants = 0;
    std::atomic<int> arrived{0};
    std::vector<TSeen> seen;
};

std::vector<int> ThreadCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
    return cpus;
}

// Each call holds its thread until every participant has one, so no thread takes two indices.
void Record(void* context, int64_t index) {
    auto* run = static_cast<TRun*>(context);
    TSeen& seen = run->seen[static_cast<size_t>(index)];
    seen.caller = std::this_thread::get_id() == run->caller;
    seen.cpus = ThreadCpus();
    seen.held = neet::HeldCpu();
    run->arrived.fetch_add(1);
    while (run->arrived.load() < run->participants) std::this_thread::yield();
}

// Runs one pass on `threads` threads and returns what its workers (not the caller) saw.
std::vector<TSeen> WorkersOfAPass(int threads) {
    neet::SetThreadCount(threads);
    TRun run;
    run.caller = std::this_thread::get_id();
    // Qt's pool may hold fewer threads than asked for: every participant must get one.
    run.participants = std::min(threads, QThreadPool::globalInstance()->maxThreadCount() + 1);
    run.seen.resize(static_cast<size_t>(run.participants));
    neet::RunIndexQueueAllAtOnce(Record, &run, run.participants, threads, neet::kLingerNone);
    std::vector<TSeen> workers;
    for (const TSeen& seen : run.seen)
        if (!seen.caller) workers.push_back(seen);
    return workers;
}

TEST(WorkerPlacementTest, PinnedWorkersHoldDistinctAllowedProcessorsAndOthersKeepTheAllowedSet) {
    const std::vector<int>& allowed = neet::AllowedCpus();
    ASSERT_FALSE(allowed.empty());
    EXPECT_EQ(allowed, ThreadCpus());
    const int count = static_cast<int>(allowed.size());
    const int fits = std::max(2, std::min(count, neet::kMaxThreads));
    // Pinning holds only with two processors or more and no more threads than processors.
    const auto pins = [&](int threads) {
        return count >= 2 && std::min(threads, neet::kMaxThreads) <= count;
    };
    const bool wasPinning = neet::IsWorkerPinning();
    const struct {
        const char* what;
        bool pinning;
        int threads;
        bool endThreadsFirst;
    } cases[] = {
        {"on", true, fits, false},
        {"off after on: the pinned workers are let go", false, fits, false},
        {"on again", true, fits, false},
        // New threads find the processors of the ended ones free.
        {"on, after the pool's threads ended", true, fits, true},
        {"on, more threads than processors", true, fits + 1, false},
        {"on, two threads", true, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        neet::SetWorkerPinning(c.pinning);
        if (c.endThreadsFirst) {
            QThreadPool::globalInstance()->waitForDone();
            // Each thread gives its processor back as it ends, just after Qt has joined it.
            for (int spin = 0; spin < (1 << 24) && neet::HeldCpuCount() != 0; ++spin)
                std::this_thread::yield();
            EXPECT_EQ(neet::HeldCpuCount(), 0);
        }
        const std::vector<TSeen> workers = WorkersOfAPass(c.threads);
        EXPECT_FALSE(workers.empty());
        const bool pinned = c.pinning && pins(c.threads);
        std::set<int> held;
        for (const TSeen& seen : workers) {
            if (pinned) {
                ASSERT_EQ(seen.cpus.size(), 1u);
                EXPECT_EQ(seen.held, seen.cpus[0]);
                EXPECT_TRUE(std::count(allowed.begin(), allowed.end(), seen.held) == 1);
                EXPECT_TRUE(held.insert(seen.held).second) << "processor " << seen.held;
            } else {
                EXPECT_EQ(seen.cpus, allowed);
                EXPECT_EQ(seen.held, -1);
            }
        }
    }
    neet::SetThreadCount(0);
    neet::SetWorkerPinning(wasPinning);
}

struct TJob {
    std::vector<int> cpus;
    int held = -2;
};

void RecordJob(TJob* job) {
    job->cpus = ThreadCpus();
    job->held = neet::HeldCpu();
}

// Eight single jobs on the pool, waited for.
void RunSingleJobs(TJob* jobs) {
    neet::TParallelFuncParam params[8];
    std::vector<neet::CParallelJobFuture> futures;
    for (int i = 0; i < 8; ++i) {
        params[i].item = &jobs[i];
        futures.push_back(neet::RunParallelJob(
            [](neet::TParallelFuncParam* param) { RecordJob(static_cast<TJob*>(param->item)); },
            &params[i]));
    }
    for (neet::CParallelJobFuture& future : futures) future.WaitForFinished();
}

// Eight pool tasks, waited for through a count each one bumps when done (what Qt's pool does to
// wait is out of ThreadSanitizer's sight).
void RunPoolTasks(TJob* jobs) {
    std::atomic<int> done{0};
    for (int i = 0; i < 8; ++i) {
        neet::StartPoolTask([job = &jobs[i], &done] {
            RecordJob(job);
            done.fetch_add(1, std::memory_order_release);
        });
    }
    while (done.load(std::memory_order_acquire) < 8) std::this_thread::yield();
}

// Work that is not a pass runs on every allowed processor, even on a worker a pass pinned.
TEST(WorkerPlacementTest, SingleJobsAndPoolTasksRunOnTheAllowedSet) {
    const std::vector<int>& allowed = neet::AllowedCpus();
    const bool wasPinning = neet::IsWorkerPinning();
    neet::SetWorkerPinning(true);
    const struct {
        const char* what;
        void (*run)(TJob* jobs);
    } cases[] = {{"single jobs", RunSingleJobs}, {"pool tasks", RunPoolTasks}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every thread of the pool it can pinned by passes first.
        for (int k = 0; k < 3; ++k) WorkersOfAPass(QThreadPool::globalInstance()->maxThreadCount());
        neet::SetThreadCount(0);
        TJob jobs[8];
        c.run(jobs);
        for (const TJob& job : jobs) {
            EXPECT_EQ(job.cpus, allowed);
            EXPECT_EQ(job.held, -1);
        }
    }
    neet::SetWorkerPinning(wasPinning);
}

#endif

}  // namespace worker_placement_test
