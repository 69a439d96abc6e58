#include "base/system/parallel_queue.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <QThreadPool>

#include <gtest/gtest.h>

#include "base/system/clock.h"
#include "base/system/index_queue.h"
#include "base/system/progress.h"
#include "tests/base/system/jumping_clock.h"

namespace parallel_queue_test {

// A clock that stands still, away from every other clock's readings: after one report the
// throttle lets no other through.
int64_t StillClock() {
    return int64_t(1) << 40;
}

std::atomic<int> g_inFlight{0};
std::atomic<int> g_finished{0};
// Yields each job makes while it holds its slot, so that threads overlap on their slots.
std::atomic<int> g_yields{0};
// One flag per slot: a slot two jobs hold at once is a slot two threads share.
std::atomic<int> g_slotHeld[neet::kMaxThreads];
std::atomic<int> g_sharedSlot{0};

struct TItem {
    std::atomic<int> runs{0};
    int threadIndex = -1;
    int threadCount = -1;
    int jobId = -1;
    std::thread::id thread;
};

// With the hold on, workers start their first job only once the caller has run one, so that a
// caller's report (made after a job of its own) is certain however fast the workers are.
bool g_holdWorkers = false;
std::thread::id g_caller;
std::mutex g_callerMutex;
std::condition_variable g_callerRanChanged;
bool g_callerRan = false;

void HoldForCaller() {
    std::unique_lock<std::mutex> lock(g_callerMutex);
    if (std::this_thread::get_id() == g_caller) {
        g_callerRan = true;
        g_callerRanChanged.notify_all();
    } else {
        g_callerRanChanged.wait(lock, [] { return g_callerRan; });
    }
}

void RecordingJob(neet::TParallelFuncParam* param) {
    auto* item = static_cast<TItem*>(param->item);
    if (g_holdWorkers) HoldForCaller();
    g_inFlight.fetch_add(1);
    const int slot = param->threadIndex;
    if (slot >= 0 && slot < neet::kMaxThreads && g_slotHeld[slot].exchange(1) != 0)
        g_sharedSlot.fetch_add(1);
    item->runs.fetch_add(1);
    item->threadIndex = slot;
    item->threadCount = param->threadCount;
    item->jobId = param->jobId;
    item->thread = std::this_thread::get_id();
    for (int k = g_yields.load(); k > 0; --k) std::this_thread::yield();
    if (slot >= 0 && slot < neet::kMaxThreads) g_slotHeld[slot].store(0);
    g_inFlight.fetch_sub(1);
    g_finished.fetch_add(1);
}

struct TProgressCall {
    double percent;
    std::thread::id thread;
    int inFlight;
    int finished;
};
std::vector<TProgressCall> g_progress;
int g_stopAtCall = -1;  // answer false on this call (from 0); -1 never

bool RecordProgress(neet::TProgressInfo* info) {
    g_progress.push_back(
        {info->percent, std::this_thread::get_id(), g_inFlight.load(), g_finished.load()});
    return int(g_progress.size()) - 1 != g_stopAtCall;
}

class ParallelQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        neet::SetMultiThreaded(true);
        neet::SetThreadCount(4);
        g_inFlight = g_finished = g_sharedSlot = 0;
        for (auto& held : g_slotHeld) held = 0;
        g_yields = 0;
        g_progress.clear();
        g_stopAtCall = -1;
        g_holdWorkers = false;
        g_caller = std::this_thread::get_id();
        g_callerRan = false;
    }
    void TearDown() override {
        neet::SetIndexQueueLingerMicroseconds(-1);
        neet::SetTimeSource(nullptr);
        neet::SetThreadCount(0);
        neet::SetMultiThreaded(true);
    }

    void MakeItems(int n) {
        items_ = std::vector<TItem>(size_t(n));
        pointers_.clear();
        for (TItem& item : items_) pointers_.push_back(&item);
    }

    std::vector<TItem> items_;
    std::vector<void*> pointers_;
};

// Every item runs once with its own job id; a thread keeps one slot for the whole run, no two
// threads share one, and the caller's is 0.
TEST_F(ParallelQueueTest, EveryItemRunsOnceOnADistinctSlotPerThread) {
    struct TCase {
        int threads;
        bool multi;
        neet::ELinger linger;
    };
    const TCase cases[] = {{1, true, neet::kLingerNone},   {2, true, neet::kLingerNone},
                           {4, true, neet::kLingerStroke}, {8, true, neet::kLingerNone},
                           {8, true, neet::kLingerStroke}, {8, true, neet::kLingerPass},
                           {8, false, neet::kLingerNone},  {4, true, neet::kLingerPass}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.threads << " threads, multi " << c.multi << ", linger " << c.linger);
        neet::SetThreadCount(c.threads);
        neet::SetMultiThreaded(c.multi);
        g_yields = 2000;
        MakeItems(40);
        EXPECT_TRUE(neet::RunParallelQueue(RecordingJob, pointers_, 0, nullptr, c.linger));
        const int expectedCount = c.multi ? c.threads : 1;
        std::vector<std::set<int>> slotsOfThread;
        std::vector<std::thread::id> threads;
        for (size_t i = 0; i < items_.size(); ++i) {
            const TItem& item = items_[i];
            EXPECT_EQ(item.runs, 1);
            EXPECT_EQ(item.jobId, int(i) + 1000000);
            EXPECT_EQ(item.threadCount, expectedCount);
            EXPECT_GE(item.threadIndex, 0);
            EXPECT_LT(item.threadIndex, expectedCount);
            if (item.thread == std::this_thread::get_id()) {
                EXPECT_EQ(item.threadIndex, 0);
            }
            size_t k = 0;
            while (k < threads.size() && threads[k] != item.thread) ++k;
            if (k == threads.size()) {
                threads.push_back(item.thread);
                slotsOfThread.emplace_back();
            }
            slotsOfThread[k].insert(item.threadIndex);
        }
        std::set<int> allSlots;
        for (const auto& held : slotsOfThread) {
            EXPECT_EQ(held.size(), 1u);
            allSlots.insert(*held.begin());
        }
        EXPECT_EQ(allSlots.size(), threads.size());
        EXPECT_EQ(g_sharedSlot, 0);
    }
}

TEST_F(ParallelQueueTest, EmptyListOrNoJobRunsNothing) {
    MakeItems(3);
    EXPECT_TRUE(neet::RunParallelQueue(RecordingJob, pointers_.data(), 0));
    EXPECT_TRUE(neet::RunParallelQueue(nullptr, pointers_));
    for (const TItem& item : items_) EXPECT_EQ(item.runs, 0);
}

// Reports come from the calling thread with no job under way, and their share grows.
TEST_F(ParallelQueueTest, ProgressIsReportedByTheCallerWhileNoJobRuns) {
    neet::SetThreadCount(8);
    const neet::TJumpingClockScope clock;  // every job makes a report due
    g_yields = 1000;
    g_holdWorkers = true;
    MakeItems(64);
    EXPECT_TRUE(neet::RunParallelQueue(RecordingJob, pointers_, 0, RecordProgress));
    for (const TItem& item : items_) EXPECT_EQ(item.runs, 1);
    ASSERT_FALSE(g_progress.empty());
    double last = -1;
    for (const TProgressCall& call : g_progress) {
        EXPECT_EQ(call.thread, std::this_thread::get_id());
        EXPECT_EQ(call.inFlight, 0);
        EXPECT_NEAR(call.percent, 100.0 * call.finished / 64, 1e-9);
        EXPECT_GE(call.percent, last);
        last = call.percent;
    }
}

// Reports follow the throttle: with the clock standing still only the first gets through.
TEST_F(ParallelQueueTest, ProgressWaitsForTheThrottle) {
    neet::SetTimeSource(StillClock);
    g_holdWorkers = true;
    MakeItems(30);
    EXPECT_TRUE(neet::RunParallelQueue(RecordingJob, pointers_, 0, RecordProgress));
    EXPECT_EQ(g_progress.size(), 1u);
}

// A stop skips the items not begun, runs none twice and is the answer.
TEST_F(ParallelQueueTest, StopFromProgressSkipsTheItemsNotBegun) {
    for (const bool multi : {true, false}) {
        SCOPED_TRACE(multi);
        SetUp();
        neet::SetMultiThreaded(multi);
        const neet::TJumpingClockScope clock;
        g_stopAtCall = 0;
        g_holdWorkers = true;
        MakeItems(200);
        EXPECT_FALSE(neet::RunParallelQueue(RecordingJob, pointers_, 0, RecordProgress));
        EXPECT_EQ(g_progress.size(), 1u);
        int ran = 0;
        for (const TItem& item : items_) {
            EXPECT_LE(item.runs, 1);
            ran += item.runs;
        }
        EXPECT_EQ(ran, g_progress[0].finished);
        // On one thread the first report follows the first job; threaded, the workers run on
        // until the caller closes the gate for it.
        if (!multi) {
            EXPECT_EQ(ran, 1);
        }
    }
}

// Each outer job runs a queue of its own: with the pool's two threads busy with outer jobs the
// inner runs must get through on their callers.
struct TNested {
    std::vector<TItem> inner;
    std::vector<void*> pointers;
};
void NestedJob(neet::TParallelFuncParam* param) {
    auto* nested = static_cast<TNested*>(param->item);
    neet::RunParallelQueue(RecordingJob, nested->pointers);
}

TEST_F(ParallelQueueTest, QueueInsideAJobFinishesWhenThePoolIsFull) {
    QThreadPool* pool = QThreadPool::globalInstance();
    const int poolThreads = pool->maxThreadCount();
    pool->setMaxThreadCount(2);
    neet::SetThreadCount(8);
    std::vector<TNested> outer(8);
    std::vector<void*> pointers;
    for (TNested& nested : outer) {
        nested.inner = std::vector<TItem>(16);
        for (TItem& item : nested.inner) nested.pointers.push_back(&item);
        pointers.push_back(&nested);
    }
    EXPECT_TRUE(neet::RunParallelQueue(NestedJob, pointers));
    // Workers sent but never started find nothing when they do; none outlives the test.
    pool->waitForDone();
    pool->setMaxThreadCount(poolThreads);
    for (const TNested& nested : outer)
        for (const TItem& item : nested.inner) EXPECT_EQ(item.runs, 1);
}

}  // namespace parallel_queue_test
