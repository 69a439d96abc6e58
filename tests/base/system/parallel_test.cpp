#include "base/system/parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <QThreadPool>

#include <gtest/gtest.h>

#include "base/system/clock.h"
#include "base/system/index_queue.h"
#include "base/system/pass_spin.h"
#include "base/system/pool_task.h"
#include "base/system/progress.h"

namespace parallel_test {

// A clock that only the jobs move, so throttles and budgets see exactly what a test sets up.
std::atomic<int64_t> g_nowMs{0};
std::atomic<int64_t> g_msPerJob{0};
int64_t FakeClock() {
    return g_nowMs.load();
}

// What each job saw and how the round it ran in related to the others.
std::atomic<int> g_started{0};
std::atomic<int> g_finished{0};
std::atomic<int> g_inFlight{0};
std::atomic<int> g_maxInFlight{0};
std::atomic<int> g_sleepUs{0};

struct TItem {
    int index = 0;
    std::atomic<int> runs{0};
    int threadIndex = -1;
    int threadCount = -1;
    int jobId = -1;
    int finishedAtStart = -1;
    std::thread::id thread;
    int order = -1;
};

void RecordingJob(neet::TParallelFuncParam* param) {
    int threadIndex = -1, threadCount = -1, jobId = -1;
    auto* item =
        static_cast<TItem*>(neet::GetParallelParam(param, &threadIndex, &threadCount, &jobId));
    EXPECT_EQ(item, neet::TParallelFuncParam::GetItem(param));
    item->order = g_started.fetch_add(1);
    item->finishedAtStart = g_finished.load();
    const int inFlight = g_inFlight.fetch_add(1) + 1;
    int seen = g_maxInFlight.load();
    while (inFlight > seen && !g_maxInFlight.compare_exchange_weak(seen, inFlight)) {
    }
    item->runs.fetch_add(1);
    item->threadIndex = threadIndex;
    item->threadCount = threadCount;
    item->jobId = jobId;
    item->thread = std::this_thread::get_id();
    if (g_sleepUs.load() > 0) std::this_thread::sleep_for(std::chrono::microseconds(g_sleepUs));
    g_nowMs.fetch_add(g_msPerJob.load());
    g_inFlight.fetch_sub(1);
    g_finished.fetch_add(1);
}

struct TProgressCall {
    double percent;
    std::thread::id thread;
    int finishedJobs;
};
std::vector<TProgressCall> g_progress;
int g_cancelAtCall = -1;  // answer false on this call (from 0); -1 never

bool RecordProgress(neet::TProgressInfo* info) {
    g_progress.push_back({info->percent, std::this_thread::get_id(), g_finished.load()});
    return static_cast<int>(g_progress.size()) - 1 != g_cancelAtCall;
}

class ParallelTest : public ::testing::Test {
protected:
    void SetUp() override {
        neet::SetMultiThreaded(true);
        neet::SetThreadCount(4);
        neet::SetTimeSource(FakeClock);
        // Far past every earlier report, and each job moves the clock past the throttle.
        g_nowMs += 1000000;
        g_msPerJob = 1000;
        g_started = g_finished = g_inFlight = g_maxInFlight = 0;
        g_sleepUs = 0;
        g_progress.clear();
        g_cancelAtCall = -1;
    }
    void TearDown() override {
        neet::SetIndexQueueLingerMicroseconds(-1);  // none lingers for ever past a failed test
        neet::SetTimeSource(nullptr);
        neet::SetThreadCount(0);
        neet::SetMultiThreaded(true);
    }

    void MakeItems(int n) {
        items_ = std::vector<TItem>(n);
        pointers_.clear();
        for (int i = 0; i < n; ++i) {
            items_[i].index = i;
            pointers_.push_back(&items_[i]);
        }
    }

    std::vector<TItem> items_;
    std::vector<TItem*> pointers_;
};

TEST_F(ParallelTest, TenItemsOnFourThreadsRunInRoundsOfFourFourTwo) {
    MakeItems(10);
    g_sleepUs = 2000;
    neet::TParallelFunc func(RecordingJob, RecordProgress);
    func.Run(pointers_);

    EXPECT_EQ(func.state, neet::kParallelFinished);
    EXPECT_EQ(func.roundsDone, 3);
    for (const TItem& item : items_) {
        EXPECT_EQ(item.runs, 1) << item.index;
        EXPECT_EQ(item.jobId, 1000000 + item.index);
        EXPECT_EQ(item.threadIndex, item.index % 4);
        EXPECT_EQ(item.threadCount, 4);
        // Every job of the rounds before had finished when this one started.
        EXPECT_GE(item.finishedAtStart, item.index / 4 * 4) << item.index;
    }
    EXPECT_LE(g_maxInFlight, 4);

    // One report after each round but the last is dropped by nobody: the jobs move the clock.
    ASSERT_EQ(g_progress.size(), 3u);
    const double expected[] = {0.0, 100.0 / 3.0, 200.0 / 3.0};
    const int finishedBefore[] = {4, 8, 10};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(g_progress[i].percent, expected[i]);
        EXPECT_EQ(g_progress[i].thread, std::this_thread::get_id());
        EXPECT_EQ(g_progress[i].finishedJobs, finishedBefore[i]);
    }
}

TEST_F(ParallelTest, EveryItemRunsExactlyOnceForManyItemsAndThreadCounts) {
    for (int threads : {1, 2, 3, 4, 7, 16}) {
        for (int n : {2, 3, 15, 16, 17, 1000}) {
            neet::SetThreadCount(threads);
            MakeItems(n);
            g_started = g_finished = g_inFlight = g_maxInFlight = 0;
            neet::TParallelFunc func(RecordingJob);
            func.Run(pointers_);
            ASSERT_EQ(func.state, neet::kParallelFinished) << threads << " " << n;
            const int rounds = (n + threads - 1) / threads;
            EXPECT_EQ(func.roundsDone, rounds);
            for (const TItem& item : items_) {
                ASSERT_EQ(item.runs, 1) << threads << " " << n << " " << item.index;
                ASSERT_EQ(item.threadIndex, item.index % threads);
                ASSERT_EQ(item.threadCount, threads);
                ASSERT_GE(item.finishedAtStart, item.index / threads * threads);
            }
            EXPECT_LE(g_maxInFlight, threads);
        }
    }
}

// Each job of the round waits until all of them have arrived: only possible when they run at
// the same time on different threads. A job gives up after a minute, so a slow machine only waits
// longer and a pool that runs the jobs one after another fails.
std::atomic<int> g_arrived{0};
void BarrierJob(neet::TParallelFuncParam* param) {
    g_arrived.fetch_add(1);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (g_arrived.load() < param->threadCount && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    static_cast<TItem*>(param->item)->finishedAtStart = g_arrived.load();
    static_cast<TItem*>(param->item)->thread = std::this_thread::get_id();
}

TEST_F(ParallelTest, JobsOfARoundRunAtTheSameTimeOnThePool) {
    if (QThreadPool::globalInstance()->maxThreadCount() < 3) GTEST_SKIP() << "pool too small";
    MakeItems(4);
    g_arrived = 0;
    neet::TParallelFunc func(BarrierJob);
    func.Run(pointers_);
    EXPECT_EQ(func.state, neet::kParallelFinished);
    std::vector<std::thread::id> threads;
    for (const TItem& item : items_) {
        EXPECT_EQ(item.finishedAtStart, 4);
        threads.push_back(item.thread);
    }
    std::sort(threads.begin(), threads.end());
    EXPECT_EQ(std::unique(threads.begin(), threads.end()) - threads.begin(), 4);
}

TEST_F(ParallelTest, RequestedThreadsBelowTheLimitAreUsed) {
    neet::SetThreadCount(8);
    MakeItems(7);
    neet::TParallelFunc func(RecordingJob);
    func.threads = 3;
    func.Run(pointers_);
    EXPECT_EQ(func.roundsDone, 3);
    for (const TItem& item : items_) {
        EXPECT_EQ(item.threadCount, 3);
        EXPECT_EQ(item.threadIndex, item.index % 3);
    }
}

TEST_F(ParallelTest, ProgressCallbackCancelsAfterTheRoundOrItemItFollows) {
    const struct {
        bool threaded;
        int cancelAtCall;
        int ran;         // items that ran
        int roundsDone;  // threaded only
    } cases[] = {
        {true, 0, 4, 0},   {true, 1, 8, 1},
        {true, 2, 10, 2},  // the last round's report still cancels
        {false, 0, 1, 0},  {false, 2, 3, 0},
        {false, 9, 10, 0},
    };
    for (const auto& c : cases) {
        neet::SetMultiThreaded(c.threaded);
        MakeItems(10);
        g_progress.clear();
        g_cancelAtCall = c.cancelAtCall;
        neet::TParallelFunc func(RecordingJob, RecordProgress);
        func.Run(pointers_);
        EXPECT_EQ(func.state, neet::kParallelCancelled) << c.threaded << " " << c.cancelAtCall;
        EXPECT_EQ(func.roundsDone, c.roundsDone);
        EXPECT_EQ(static_cast<int>(g_progress.size()), c.cancelAtCall + 1);
        for (const TItem& item : items_)
            EXPECT_EQ(item.runs, item.index < c.ran ? 1 : 0)
                << c.threaded << " " << c.cancelAtCall << " item " << item.index;
    }
}

TEST_F(ParallelTest, TimeBudgetStopsAfterARoundAndTheNextRunResumes) {
    MakeItems(10);
    g_msPerJob = 10;  // a round of four jobs takes 40 ms of the fake clock
    neet::TParallelFunc func(RecordingJob, RecordProgress);
    func.timeBudget = 1;

    const int expectedRounds[] = {1, 2, 3};
    const int expectedRan[] = {4, 8, 10};
    for (int call = 0; call < 3; ++call) {
        func.Run(pointers_);
        EXPECT_EQ(func.roundsDone, expectedRounds[call]);
        EXPECT_EQ(func.state, call < 2 ? neet::kParallelRunning : neet::kParallelFinished);
        int ran = 0;
        for (const TItem& item : items_) {
            EXPECT_LE(item.runs, 1);
            ran += item.runs;
            // Job ids keep counting from where the previous call stopped.
            if (item.runs) {
                EXPECT_EQ(item.jobId, 1000000 + item.index);
            }
        }
        EXPECT_EQ(ran, expectedRan[call]);
        for (int i = 0; i < 10; ++i) EXPECT_EQ(items_[i].runs, i < expectedRan[call] ? 1 : 0);
    }
}

TEST_F(ParallelTest, RunningAFinishedOrDamagedContextRunsNoItemTwiceOrOutsideTheList) {
    MakeItems(10);
    neet::TParallelFunc func(RecordingJob);
    func.Run(pointers_);
    ASSERT_EQ(func.state, neet::kParallelFinished);
    func.Run(pointers_);  // every round is done already
    EXPECT_EQ(func.state, neet::kParallelFinished);
    for (const TItem& item : items_) EXPECT_EQ(item.runs, 1);

    MakeItems(10);
    neet::TParallelFunc damaged(RecordingJob);
    damaged.roundsDone = -3;
    damaged.Run(pointers_);
    EXPECT_EQ(damaged.state, neet::kParallelFinished);
    for (const TItem& item : items_) EXPECT_EQ(item.runs, 1);
}

TEST_F(ParallelTest, AmpleTimeBudgetRunsEverythingInOneCall) {
    MakeItems(10);
    g_msPerJob = 10;
    neet::TParallelFunc func(RecordingJob);
    func.timeBudget = 1000;
    func.Run(pointers_);
    EXPECT_EQ(func.state, neet::kParallelFinished);
    EXPECT_EQ(func.roundsDone, 3);
}

TEST_F(ParallelTest, ProgressFromTheParallelForIsThrottled) {
    MakeItems(40);
    g_msPerJob = 0;  // the clock stands still: only the first report may pass
    neet::TParallelFunc func(RecordingJob, RecordProgress);
    func.Run(pointers_);
    EXPECT_EQ(func.state, neet::kParallelFinished);
    EXPECT_EQ(g_progress.size(), 1u);
}

TEST_F(ParallelTest, SwitchOffRunsSeriallyOnTheCallingThread) {
    neet::SetMultiThreaded(false);
    EXPECT_FALSE(neet::IsMultiThreaded());
    MakeItems(10);
    neet::TParallelFunc func(RecordingJob, RecordProgress);
    func.roundsDone = 5;  // ignored by the serial run
    func.timeBudget = 1;
    func.Run(pointers_);
    EXPECT_EQ(func.state, neet::kParallelFinished);
    for (const TItem& item : items_) {
        EXPECT_EQ(item.runs, 1);
        EXPECT_EQ(item.order, item.index);
        EXPECT_EQ(item.jobId, 2000000 + item.index);
        EXPECT_EQ(item.threadIndex, 0);
        EXPECT_EQ(item.threadCount, 4);
        EXPECT_EQ(item.thread, std::this_thread::get_id());
    }
    // Progress after every item: 0 of 10 … 9 of 10.
    ASSERT_EQ(g_progress.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(g_progress[i].percent, i * 10.0);
}

TEST_F(ParallelTest, ASingleItemRunsSeriallyEvenWithTheSwitchOn) {
    neet::SetThreadCount(8);
    MakeItems(1);
    neet::TParallelFunc func(RecordingJob);
    func.Run(pointers_);
    EXPECT_EQ(func.state, neet::kParallelFinished);
    EXPECT_EQ(items_[0].jobId, 2000000);
    EXPECT_EQ(items_[0].threadIndex, 0);
    EXPECT_EQ(items_[0].threadCount, 8);
    EXPECT_EQ(items_[0].thread, std::this_thread::get_id());
}

TEST_F(ParallelTest, AnEmptyListOrNoJobDoesNothing) {
    neet::TParallelFunc func(RecordingJob, RecordProgress);
    func.state = neet::kParallelCancelled;
    func.Run(std::vector<void*>());
    EXPECT_EQ(func.state, neet::kParallelCancelled);
    EXPECT_EQ(g_started, 0);
    EXPECT_TRUE(g_progress.empty());

    MakeItems(3);
    neet::TParallelFunc none(nullptr);
    none.Run(pointers_);
    EXPECT_EQ(none.state, neet::kParallelRunning);
}

// Each outer job runs a parallel-for of its own from inside the pool.
struct TNested {
    std::vector<TItem> inner;
    std::vector<TItem*> pointers;
};
void NestedJob(neet::TParallelFuncParam* param) {
    auto* nested = static_cast<TNested*>(param->item);
    neet::TParallelFunc func(RecordingJob);
    func.Run(nested->pointers);
}

TEST_F(ParallelTest, ParallelForInsideAJobFinishesWhenThePoolIsFull) {
    QThreadPool* pool = QThreadPool::globalInstance();
    const int poolThreads = pool->maxThreadCount();
    pool->setMaxThreadCount(2);
    neet::SetThreadCount(8);
    g_msPerJob = 0;
    std::vector<TNested> outer(8);
    std::vector<TNested*> pointers;
    for (TNested& nested : outer) {
        nested.inner = std::vector<TItem>(16);
        for (int i = 0; i < 16; ++i) {
            nested.inner[i].index = i;
            nested.pointers.push_back(&nested.inner[i]);
        }
        pointers.push_back(&nested);
    }
    neet::TParallelFunc func(NestedJob);
    func.Run(pointers);
    pool->setMaxThreadCount(poolThreads);
    EXPECT_EQ(func.state, neet::kParallelFinished);
    for (const TNested& nested : outer)
        for (const TItem& item : nested.inner) EXPECT_EQ(item.runs, 1);
}

// A flag another thread waits for, woken when it is set rather than polled.
class TGate {
public:
    void Reset() {
        std::lock_guard<std::mutex> lock(mutex);
        open = false;
    }
    void Set() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        opened.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex);
        opened.wait(lock, [this] { return open; });
    }

private:
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
};

TGate g_blockerStarted;
TGate g_releaseBlocker;
void BlockingJob(neet::TParallelFuncParam*) {
    g_blockerStarted.Set();
    g_releaseBlocker.Wait();
}

TEST_F(ParallelTest, SingleJobRunsOnThePoolAndCanBeWaitedFor) {
    MakeItems(1);
    neet::TParallelFuncParam param;
    param.threadIndex = 2;
    param.item = &items_[0];
    neet::CParallelJobFuture future = neet::RunParallelJob(RecordingJob, &param);
    ASSERT_TRUE(future.IsValid());
    future.WaitForFinished();
    EXPECT_TRUE(future.IsFinished());
    EXPECT_EQ(items_[0].runs, 1);
    EXPECT_EQ(items_[0].threadIndex, 2);
    future.WaitForFinished();  // again: nothing more
    EXPECT_EQ(items_[0].runs, 1);

    EXPECT_FALSE(neet::RunParallelJob(nullptr, &param).IsValid());
    neet::CParallelJobFuture empty;
    empty.WaitForFinished();
    EXPECT_TRUE(empty.IsFinished());
}

TEST_F(ParallelTest, WaitingForAQueuedJobRunsItHereWhenThePoolIsBusy) {
    QThreadPool* pool = QThreadPool::globalInstance();
    const int poolThreads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    g_blockerStarted.Reset();
    g_releaseBlocker.Reset();
    neet::TParallelFuncParam blockerParam;
    neet::CParallelJobFuture blocker = neet::RunParallelJob(BlockingJob, &blockerParam);
    g_blockerStarted.Wait();

    MakeItems(1);
    neet::TParallelFuncParam param;
    param.item = &items_[0];
    neet::CParallelJobFuture queued = neet::RunParallelJob(RecordingJob, &param);
    queued.WaitForFinished();  // would wait for ever if it waited for the pool
    EXPECT_EQ(items_[0].runs, 1);
    EXPECT_EQ(items_[0].thread, std::this_thread::get_id());

    g_releaseBlocker.Set();
    blocker.WaitForFinished();
    pool->setMaxThreadCount(poolThreads);
}

// The index queue: each call records its index's run count and thread.
struct TIndexRecord {
    std::vector<std::atomic<int>> runs;
    std::vector<std::thread::id> threads;
    explicit TIndexRecord(int64_t n) : runs(size_t(n)), threads(size_t(n)) {}
};

// While set, the caller's first call holds until a pool thread has run a call (given up after a
// minute), so that sharing is shown by the event itself, not by the machine's speed.
std::atomic<bool> g_holdCaller{false};
std::atomic<bool> g_workerRan{false};
std::thread::id g_caller;

void RecordIndex(void* context, int64_t index) {
    auto* record = static_cast<TIndexRecord*>(context);
    record->runs[size_t(index)].fetch_add(1);
    record->threads[size_t(index)] = std::this_thread::get_id();
    if (std::this_thread::get_id() != g_caller) g_workerRan = true;
    if (g_holdCaller && std::this_thread::get_id() == g_caller) {
        g_holdCaller = false;
        for (int i = 0; i < 60000 && !g_workerRan; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST_F(ParallelTest, IndexQueueRunsEveryIndexOnceForEveryCountAndThreadCount) {
    for (bool multi : {false, true}) {
        neet::SetMultiThreaded(multi);
        for (int threads : {0, 1, 2, 4, 8}) {
            for (int64_t count : {0, 1, 2, 7, 300}) {
                TIndexRecord record(count);
                neet::RunIndexQueue(RecordIndex, &record, count, threads);
                for (int64_t i = 0; i < count; ++i)
                    ASSERT_EQ(record.runs[size_t(i)].load(), 1)
                        << multi << " " << threads << " " << count << " " << i;
            }
        }
    }
    neet::RunIndexQueue(nullptr, nullptr, 5, 4);  // no call: nothing happens
    TIndexRecord none(1);
    neet::RunIndexQueue(RecordIndex, &none, -3, 4);
    EXPECT_EQ(none.runs[0].load(), 0);
}

TEST_F(ParallelTest, IndexQueueSharesCallsWithThePoolAndStaysOnTheCallerWhenSwitchedOff) {
    g_caller = std::this_thread::get_id();
    g_workerRan = false;
    g_holdCaller = true;
    TIndexRecord record(12);
    neet::RunIndexQueue(RecordIndex, &record, 12, 4);
    bool elsewhere = false;
    for (const std::thread::id& t : record.threads) elsewhere |= t != std::this_thread::get_id();
    EXPECT_TRUE(elsewhere);
    neet::SetMultiThreaded(false);
    TIndexRecord serial(8);
    neet::RunIndexQueue(RecordIndex, &serial, 8, 4);
    for (const std::thread::id& t : serial.threads) EXPECT_EQ(t, std::this_thread::get_id());
}

// With every pool thread held up, the caller runs every call itself and returns without waiting
// for the workers it sent; they start after the caller is gone and find nothing to do.
TEST_F(ParallelTest, IndexQueueDoesNotWaitForWorkersThatHaveNotStarted) {
    QThreadPool* pool = QThreadPool::globalInstance();
    const int poolThreads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    g_blockerStarted.Reset();
    g_releaseBlocker.Reset();
    neet::TParallelFuncParam blockerParam;
    neet::CParallelJobFuture blocker = neet::RunParallelJob(BlockingJob, &blockerParam);
    g_blockerStarted.Wait();

    const int64_t sentBefore = neet::IndexQueueWorkersSent();
    {
        TIndexRecord record(6);
        neet::RunIndexQueue(RecordIndex, &record, 6, 4);  // would wait for ever for the workers
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(record.runs[size_t(i)].load(), 1);
            EXPECT_EQ(record.threads[size_t(i)], std::this_thread::get_id());
        }
    }  // the record is gone before any worker runs
    // One worker was sent, not three; when it starts it finds nothing and sends no other.
    EXPECT_EQ(neet::IndexQueueWorkersSent() - sentBefore, 1);

    g_releaseBlocker.Set();
    blocker.WaitForFinished();
    pool->waitForDone();
    EXPECT_EQ(neet::IndexQueueWorkersSent() - sentBefore, 1);
    pool->setMaxThreadCount(poolThreads);
}

// A burst of four calls a thread or more sends every worker from the caller at once; one call
// fewer sends one, which would send the rest, unless every worker is asked for at once. The pool
// is held up, so no worker sends another.
TEST_F(ParallelTest, ALongBurstSendsEveryWorkerAtOnce) {
    QThreadPool* pool = QThreadPool::globalInstance();
    const int poolThreads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    g_blockerStarted.Reset();
    g_releaseBlocker.Reset();
    neet::TParallelFuncParam blockerParam;
    neet::CParallelJobFuture blocker = neet::RunParallelJob(BlockingJob, &blockerParam);
    g_blockerStarted.Wait();
    const int threads = 4;
    const struct {
        int64_t count;
        bool allAtOnce;
        int64_t sent;
    } cases[] = {{4 * threads - 1, false, 1},
                 {4 * threads, false, 3},
                 {4 * threads - 1, true, 3},
                 {3, true, 2},
                 {1, true, 0}};
    for (const auto& c : cases) {
        const int64_t sentBefore = neet::IndexQueueWorkersSent();
        TIndexRecord record(c.count);
        if (c.allAtOnce)
            neet::RunIndexQueueAllAtOnce(RecordIndex, &record, c.count, threads, neet::kLingerNone);
        else
            neet::RunIndexQueue(RecordIndex, &record, c.count, threads);
        for (int64_t i = 0; i < c.count; ++i) EXPECT_EQ(record.runs[size_t(i)].load(), 1) << i;
        EXPECT_EQ(neet::IndexQueueWorkersSent() - sentBefore, c.sent)
            << c.count << (c.allAtOnce ? " all at once" : "");
    }
    g_releaseBlocker.Set();
    blocker.WaitForFinished();
    pool->waitForDone();
    pool->setMaxThreadCount(poolThreads);
}

// Calls that can only end side by side: each holds until all three have begun (no limit), so
// the queue returns only if the worker it sent sent the second one.
std::atomic<int> g_callsBegun{0};
void MeetAllThree(void* context, int64_t index) {
    RecordIndex(context, index);
    g_callsBegun.fetch_add(1);
    while (g_callsBegun.load() < 3) std::this_thread::yield();
}

TEST_F(ParallelTest, EachWorkerThatFindsCallsLeftSendsTheNext) {
    QThreadPool* pool = QThreadPool::globalInstance();
    const int poolThreads = pool->maxThreadCount();
    pool->setMaxThreadCount(std::max(poolThreads, 2));
    g_caller = std::this_thread::get_id();
    g_callsBegun = 0;
    const int64_t sentBefore = neet::IndexQueueWorkersSent();
    TIndexRecord record(3);
    neet::RunIndexQueue(MeetAllThree, &record, 3, 3);
    EXPECT_EQ(neet::IndexQueueWorkersSent() - sentBefore, 2);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(record.runs[size_t(i)].load(), 1);
    EXPECT_NE(record.threads[0], record.threads[1]);
    EXPECT_NE(record.threads[1], record.threads[2]);
    EXPECT_NE(record.threads[0], record.threads[2]);
    pool->waitForDone();
    pool->setMaxThreadCount(poolThreads);
}

// The stroke's lingering queue and the filter passes' one, whose workers linger longer.
TEST_F(ParallelTest, LingeringQueueRunsEveryIndexOnceForEveryCountAndThreadCount) {
    const struct {
        const char* name;
        void (*run)(neet::TIndexJobFunc, void*, int64_t, int);
    } queues[] = {{"stroke", neet::RunIndexQueueLingering}, {"pass", neet::RunIndexQueuePass}};
    for (const auto& q : queues) {
        for (bool multi : {false, true}) {
            neet::SetMultiThreaded(multi);
            for (int threads : {0, 1, 2, 4, 8}) {
                for (int64_t count : {0, 1, 2, 7, 300}) {
                    TIndexRecord record(count);
                    q.run(RecordIndex, &record, count, threads);
                    for (int64_t i = 0; i < count; ++i)
                        ASSERT_EQ(record.runs[size_t(i)].load(), 1)
                            << q.name << " " << multi << " " << threads << " " << count << " " << i;
                }
            }
        }
        q.run(nullptr, nullptr, 5, 4);
        TIndexRecord none(1);
        q.run(RecordIndex, &none, -3, 4);
        EXPECT_EQ(none.runs[0].load(), 0) << q.name;
        neet::SetMultiThreaded(false);
        TIndexRecord serial(8);
        q.run(RecordIndex, &serial, 8, 4);
        for (const std::thread::id& t : serial.threads)
            EXPECT_EQ(t, std::this_thread::get_id()) << q.name;
    }
}

// Waits until the count reads exactly `n`: the workers' own state decides, the 1 ms naps only
// keep the wait from spinning, and the step bound (a minute) only ends a wait that failed.
bool WaitForCount(int64_t (*count)(), int64_t n) {
    for (int i = 0; i < 60000; ++i) {
        if (count() == n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Until exactly `n` workers linger.
bool WaitForLingering(int64_t n) {
    return WaitForCount(neet::IndexQueueLingeringWorkers, n);
}

// Calls that end only side by side: each holds until `g_meetCount` have begun.
std::atomic<int> g_meetCount{0};
void MeetAll(void* context, int64_t index) {
    RecordIndex(context, index);
    g_callsBegun.fetch_add(1);
    while (g_callsBegun.load() < g_meetCount.load()) std::this_thread::yield();
}

// Leaves exactly `n` workers lingering until StopLingering, the pool at four threads or more:
// n + 1 calls that end only side by side send n workers, which then linger.
bool StartLingering(int n) {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(std::max(pool->maxThreadCount(), 4));
    pool->waitForDone();
    neet::SetIndexQueueLingerMicroseconds(int64_t(1) << 40);
    if (!WaitForLingering(0)) return false;
    g_callsBegun = 0;
    g_meetCount = n + 1;
    TIndexRecord record(n + 1);
    neet::RunIndexQueueLingering(MeetAll, &record, n + 1, n + 1);
    return WaitForLingering(n);
}

// Sends every lingering worker back and gives the pool its thread count again.
void StopLingering(int poolThreads) {
    neet::SetIndexQueueLingerMicroseconds(0);
    EXPECT_TRUE(WaitForLingering(0));
    neet::SetIndexQueueLingerMicroseconds(-1);
    QThreadPool::globalInstance()->waitForDone();
    QThreadPool::globalInstance()->setMaxThreadCount(poolThreads);
}

size_t DistinctThreads(const TIndexRecord& record) {
    std::vector<std::thread::id> seen;
    for (const std::thread::id& t : record.threads)
        if (std::find(seen.begin(), seen.end(), t) == seen.end()) seen.push_back(t);
    return seen.size();
}

// A worker that finished one burst spins for the next: the next burst sends no worker, the
// lingering one joins it, and no burst runs on more threads than it asked for.
TEST_F(ParallelTest, LingeringWorkersJoinTheNextBurstWithinItsSeats) {
    const int poolThreads = QThreadPool::globalInstance()->maxThreadCount();
    ASSERT_TRUE(StartLingering(3));

    // A burst of two threads: no worker sent, one seat, so one other thread at most.
    const int64_t sentBefore = neet::IndexQueueWorkersSent();
    const int64_t joinsBefore = neet::IndexQueueLingerJoins();
    g_caller = std::this_thread::get_id();
    g_workerRan = false;
    g_holdCaller = true;  // the caller's first call waits for a lingering worker's call
    TIndexRecord two(200);
    neet::RunIndexQueueLingering(RecordIndex, &two, 200, 2);
    g_holdCaller = false;
    EXPECT_EQ(neet::IndexQueueWorkersSent() - sentBefore, 0);
    EXPECT_EQ(neet::IndexQueueLingerJoins() - joinsBefore, 1);
    EXPECT_LE(DistinctThreads(two), 2u);
    EXPECT_TRUE(g_workerRan.load());
    for (int64_t i = 0; i < 200; ++i) EXPECT_EQ(two.runs[size_t(i)].load(), 1);

    // Plain queues neither use nor wait for lingering workers' seats: they send their own.
    const int64_t joinsPlain = neet::IndexQueueLingerJoins();
    TIndexRecord plain(7);
    neet::RunIndexQueue(RecordIndex, &plain, 7, 4);
    EXPECT_EQ(neet::IndexQueueLingerJoins(), joinsPlain);
    StopLingering(poolThreads);
}

// Four calls that end only side by side, so that they need four threads, run by `run`: the
// workers it sent, the lingering ones that joined it and the threads its calls ran on.
struct TFourCalls {
    int64_t sent = 0;
    int64_t joins = 0;
    size_t threads = 0;
};
TFourCalls RunFourSideBySide(void (*run)(neet::TIndexJobFunc, void*, int64_t, int)) {
    const int64_t sentBefore = neet::IndexQueueWorkersSent();
    const int64_t joinsBefore = neet::IndexQueueLingerJoins();
    g_callsBegun = 0;
    g_meetCount = 4;
    TIndexRecord four(4);
    run(MeetAll, &four, 4, 4);
    return {neet::IndexQueueWorkersSent() - sentBefore, neet::IndexQueueLingerJoins() - joinsBefore,
            DistinctThreads(four)};
}

// A burst asking for more threads than linger leaves the sending to the worker that joins it,
// which sends the rest as a sent worker would: every thread the burst asked for still comes.
TEST_F(ParallelTest, ALingeringWorkerThatJoinsSendsTheWorkersTheBurstLacks) {
    const int poolThreads = QThreadPool::globalInstance()->maxThreadCount();
    ASSERT_TRUE(StartLingering(1));
    // Two more workers must come, sent by the joiner.
    const TFourCalls four = RunFourSideBySide(neet::RunIndexQueueLingering);
    EXPECT_EQ(four.sent, 2);
    EXPECT_EQ(four.joins, 1);
    EXPECT_EQ(four.threads, 4u);
    StopLingering(poolThreads);
}

// With three workers lingering, a pass of four side-by-side calls sends none and all three join.
void ExpectAPassJoinedByThreeWithoutSending() {
    const TFourCalls four = RunFourSideBySide(neet::RunIndexQueuePass);
    EXPECT_EQ(four.sent, 0);
    EXPECT_EQ(four.joins, 3);
    EXPECT_EQ(four.threads, 4u);
}

// Past a pass's spinning time lingering workers sleep: a pass wakes them all, sends no worker
// and is joined by every one.
TEST_F(ParallelTest, WorkersAsleepAfterTheirSpinJoinTheNextPass) {
    const int poolThreads = QThreadPool::globalInstance()->maxThreadCount();
    ASSERT_TRUE(StartLingering(3));
    ASSERT_TRUE(WaitForCount(neet::IndexQueueParkedWorkers, 3));
    ExpectAPassJoinedByThreeWithoutSending();
    StopLingering(poolThreads);
}

// Woken ahead of a pass, the workers it lacks are sent once (those under way count), linger, and
// join it without another being sent; with the switch off none is sent.
TEST_F(ParallelTest, WakingAheadOfAPassSendsTheWorkersItLacksOnce) {
    QThreadPool* pool = QThreadPool::globalInstance();
    const int poolThreads = pool->maxThreadCount();
    pool->setMaxThreadCount(std::max(poolThreads, 4));
    neet::SetIndexQueueLingerMicroseconds(int64_t(1) << 40);
    ASSERT_TRUE(WaitForLingering(0));
    const int64_t sentBefore = neet::IndexQueueWorkersSent();
    neet::WakeWorkersForPass(4);
    EXPECT_EQ(neet::IndexQueueWorkersSent() - sentBefore, 3);
    neet::WakeWorkersForPass(4);
    neet::WakeWorkersForPass(2);
    EXPECT_EQ(neet::IndexQueueWorkersSent() - sentBefore, 3);
    ASSERT_TRUE(WaitForLingering(3));
    ExpectAPassJoinedByThreeWithoutSending();
    StopLingering(poolThreads);
    neet::SetMultiThreaded(false);
    const int64_t sentOff = neet::IndexQueueWorkersSent();
    neet::WakeWorkersForPass(4);
    EXPECT_EQ(neet::IndexQueueWorkersSent(), sentOff);
    EXPECT_EQ(neet::IndexQueueLingeringWorkers(), 0);
}

// Waits (bounded by steps, failing only) until exactly `n` workers linger past the stroke's time.
bool WaitForPassLingering(int64_t n) {
    return WaitForCount(neet::IndexQueuePassLingeringWorkers, n);
}

void RunPlainQueue() {
    TIndexRecord plain(7);
    neet::RunIndexQueue(RecordIndex, &plain, 7, 4);
    for (int64_t i = 0; i < 7; ++i) EXPECT_EQ(plain.runs[size_t(i)].load(), 1) << i;
}

void RunParallelFor() {
    std::vector<TItem> items(4);
    std::vector<void*> pointers;
    for (TItem& item : items) pointers.push_back(&item);
    neet::TParallelFunc func(RecordingJob);
    func.Run(pointers);
    EXPECT_EQ(func.state, neet::kParallelFinished);
    for (const TItem& item : items) EXPECT_EQ(item.runs.load(), 1);
}

void RunSingleJob() {
    TItem item;
    neet::TParallelFuncParam param;
    param.item = &item;
    neet::RunParallelJob(RecordingJob, &param).WaitForFinished();
    EXPECT_EQ(item.runs.load(), 1);
}

std::atomic<int64_t> g_poolTaskRuns{0};
int64_t PoolTaskRuns() {
    return g_poolTaskRuns.load();
}

void RunPoolTask() {
    g_poolTaskRuns = 0;
    neet::StartPoolTask([] { g_poolTaskRuns.fetch_add(1); });
    EXPECT_TRUE(WaitForCount(PoolTaskRuns, 1));
}

// Workers that linger past the stroke's time (as after a filter's pass) would hold the pool's
// threads from other work: every other start of pool work sends them back, though their linger
// time (here endless) has not run out, and that work still runs every item once.
TEST_F(ParallelTest, WorkersLingeringPastTheStrokeTimeLeaveForOtherPoolWork) {
    const struct {
        const char* name;
        void (*start)();
    } starts[] = {{"plain queue", RunPlainQueue},
                  {"parallel-for", RunParallelFor},
                  {"single job", RunSingleJob},
                  {"pool task", RunPoolTask}};
    const int poolThreads = QThreadPool::globalInstance()->maxThreadCount();
    for (const auto& s : starts) {
        // Still spinning or, past their spinning time, asleep.
        for (bool asleep : {false, true}) {
            ASSERT_TRUE(StartLingering(3)) << s.name;
            ASSERT_TRUE(WaitForPassLingering(3)) << s.name;
            if (asleep) ASSERT_TRUE(WaitForCount(neet::IndexQueueParkedWorkers, 3)) << s.name;
            s.start();
            EXPECT_TRUE(WaitForLingering(0)) << s.name << " " << asleep;
            EXPECT_EQ(neet::IndexQueuePassLingeringWorkers(), 0) << s.name << " " << asleep;
            StopLingering(poolThreads);
        }
    }
}

// The spinning time after a pass that the environment may give: a count of microseconds kept
// between a stroke's linger time (60) and the program's own (5000, also for none or a bad one).
TEST(ParallelSettingsTest, PassSpinTimeFromTheEnvironment) {
    const struct {
        const char* text;
        int64_t microseconds;
    } cases[] = {{nullptr, 5000}, {"", 5000},
                 {"abc", 5000},   {"12x", 5000},
                 {"-1", 5000},    {"0", 60},
                 {"59", 60},      {"60", 60},
                 {"61", 61},      {"800", 800},
                 {"4999", 4999},  {"5000", 5000},
                 {"5001", 5000},  {"99999999999999999999", 5000}};
    for (const auto& c : cases)
        EXPECT_EQ(neet::PassSpinMicroseconds(c.text), c.microseconds) << (c.text ? c.text : "null");
}

TEST(ParallelSettingsTest, ThreadCountQueries) {
    neet::SetThreadCount(8);
    EXPECT_EQ(neet::GetThreadLimit(), 8);
    const struct {
        int requested, count;
    } counts[] = {{3, 3}, {7, 7}, {8, 8}, {12, 8}, {0, 8}, {-4, 8}};
    for (const auto& c : counts)
        EXPECT_EQ(neet::GetThreadCount(c.requested), c.count) << c.requested;
    const struct { int n, clamped; } clamps[] = {{5, 5}, {8, 8}, {20, 8}, {1, 1}, {0, 1}, {-5, 1}};
    for (const auto& c : clamps) EXPECT_EQ(neet::ClampThreadCount(c.n), c.clamped) << c.n;

    neet::SetThreadCount(16);
    const struct {
        int items, minimum, threads;
    } splits[] = {{100, 30, 2},
                  {100, 100, 1},
                  {100, 150, 1},
                  {1000, 10, 16},
                  {100, 50, 2},
                  {100, 60, 1},
                  {100, 7, 16},
                  {100, 8, 8},
                  {0, 0, 1},
                  {2000000000, 1, 16},
                  {INT32_MAX, 200000000, 8}};
    for (const auto& c : splits)
        EXPECT_EQ(neet::GetThreadsForItems(c.items, c.minimum), c.threads)
            << c.items << " " << c.minimum;
    neet::SetThreadCount(0);
}

TEST(ParallelSettingsTest, ConfiguredCountIsKeptBetweenAutomaticAndSixteen) {
    const struct {
        int set, stored;
    } cases[] = {{40, 16}, {16, 16}, {5, 5}, {1, 1}, {0, 0}, {-1, 0}, {INT32_MIN, 0}};
    for (const auto& c : cases) {
        neet::SetThreadCount(c.set);
        EXPECT_EQ(neet::GetConfiguredThreadCount(), c.stored) << c.set;
    }
    neet::SetThreadCount(-1);
    const int ideal = neet::GetIdealThreadCount();
    EXPECT_GE(ideal, 1);
    EXPECT_EQ(neet::GetThreadLimit(), ideal < 16 ? ideal : 16);
    neet::SetThreadCount(40);
    EXPECT_EQ(neet::GetThreadLimit(), 16);
    neet::SetThreadCount(0);
}

TEST(ParallelSettingsTest, MultithreadingSwitchStartsOnAndToggles) {
    EXPECT_TRUE(neet::IsMultiThreaded());
    neet::SetMultiThreaded(false);
    EXPECT_FALSE(neet::IsMultiThreaded());
    neet::SetMultiThreaded(true);
    EXPECT_TRUE(neet::IsMultiThreaded());
}

TEST(ParallelBenchTest, RunsBothModesSeriallyAndThreadedAndRejectsUnknownModes) {
    neet::SetThreadCount(2);
    EXPECT_EQ(neet::BenchParallel(2), -1);
    EXPECT_EQ(neet::BenchParallel(-1), -1);
    EXPECT_GE(neet::BenchParallel(1), 0);
    neet::SetMultiThreaded(false);
    EXPECT_GE(neet::BenchParallel(1), 0);
    neet::SetMultiThreaded(true);
    neet::SetThreadCount(0);
}

}  // namespace parallel_test
