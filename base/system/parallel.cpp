// Parallel-for on Qt's global thread pool.
#include "base/system/parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>
#endif

#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include "base/system/clock.h"
#include "base/system/index_queue.h"
#include "base/system/pass_spin.h"
#include "base/system/pool_task.h"
#include "base/system/thread_checker.h"
#include "base/system/worker_placement.h"

namespace neet {

namespace {

#ifdef BRELVANE_THREAD_SANITIZER
// Between two of our runnables a pool thread runs only Qt's pool code: it files itself among
// the waiting threads, takes the next runnable and deletes the last, all under Qt's own mutex,
// which ThreadSanitizer cannot see. What it sees of that code, the allocations and copies of
// the pool's lists, carries no frame of Qt's pool but only QListData's, which the project's own
// lists share; a suppression that named it would hide every race on a QList. So a pool thread
// goes unchecked from the end of one of our runs to the start of the next, and is checked
// while our code runs on it. A thread leaves unchecked stretches before it exits (TSan refuses
// a thread that ends inside one).
thread_local TUncheckedStretch t_poolUnchecked;
#endif

// Held for the whole of a runnable's run on a pool thread: checked inside, unchecked from the
// return to Qt's pool on. A runnable lets go of what it owns before its run ends, so that none
// of the project's objects is destroyed in the unchecked stretch.
class CPoolRunScope {
public:
#ifdef BRELVANE_THREAD_SANITIZER
    CPoolRunScope() {
        t_poolUnchecked.End();
    }
    ~CPoolRunScope() {
        t_poolUnchecked.Begin();
    }
#else
    CPoolRunScope() = default;
#endif
    CPoolRunScope(const CPoolRunScope&) = delete;
    CPoolRunScope& operator=(const CPoolRunScope&) = delete;
};

const int kThreadedJobIdBase = 1000000;
const int kSerialJobIdBase = 2000000;

// Set from the GUI thread, read by whoever starts a parallel-for.
std::atomic<bool> g_multiThreaded{true};
std::atomic<int> g_configuredThreads{0};

// Counts the jobs of one round down to zero.
class CRoundLatch {
public:
    explicit CRoundLatch(int pending) : pending_(pending) {}

    void Done() {
        // Notify under the lock: the waiter may destroy the latch as soon as it can lock.
        std::lock_guard<std::mutex> lock(mutex_);
        if (--pending_ == 0) done_.notify_all();
    }

    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return pending_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    int pending_;
};

// Qt's pool passes a runnable to a worker under a mutex that ThreadSanitizer cannot see (Qt is
// not instrumented). A release by the starter and an acquire by the runner, free on x86, state
// that ordering where TSan can see it; without them every job's item would look raced.
class CHandOff {
public:
    void Release() { flag_.store(true, std::memory_order_release); }
    void Acquire() const { (void)flag_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> flag_{false};
};

// One slot of a round; lives in Run's frame, so the pool must not delete it.
class CSlotRunnable : public QRunnable {
public:
    CSlotRunnable() { setAutoDelete(false); }

    // On a pool worker.
    void run() override {
        const CPoolRunScope scope;
        PlaceWorkerForPass();
        RunHere();
    }

    // On the caller, when it takes the slot back from the pool.
    void RunHere() {
        handOff.Acquire();
        job(&param);
        latch->Done();  // last touch of anything the caller owns
    }

    TParallelJobFunc job = nullptr;
    TParallelFuncParam param;
    CRoundLatch* latch = nullptr;
    CHandOff handOff;
};

// Bumped by every start of pool work other than a lingering burst: a worker lingering past the
// stroke's time leaves for it, so that work finds the pool's threads and their cores free.
std::atomic<uint64_t> g_otherPoolWork{0};
// Workers lingering past the stroke's time.
std::atomic<int64_t> g_lingeringLong{0};

// Workers lingering after a pass sleep once their spinning time is over, on this word (a futex
// on Linux): every change they wait for bumps it and wakes them all in one system call. With a
// mutex and condition variable instead, each woken worker would take the mutex in turn, and one
// that found it held would sleep again and wait for another wake-up.
std::atomic<uint32_t> g_parkEpoch{0};
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
                  std::atomic<uint32_t>::is_always_lock_free,
              "the futex word is the atomic's own storage");
// Workers asleep on it now, read by whoever changes what they wait for: each change is stored
// before the count is read, and a worker counts itself before it reads the state, so one of the
// two sees the other.
std::atomic<int64_t> g_parked{0};
#if !defined(__linux__)
struct TParking {
    std::mutex mutex;
    std::condition_variable wake;
};
// Never destroyed: a worker may still sleep here while the process's statics go.
TParking& Parking() {
    static TParking* const parking = new TParking();
    return *parking;
}
#endif

// Wakes every parked worker to look again at what it waits for: a burst, other pool work or a new
// linger time. Free when none sleeps.
void WakeParked() {
    g_parkEpoch.fetch_add(1, std::memory_order_seq_cst);
    if (g_parked.load(std::memory_order_seq_cst) == 0) return;
#if defined(__linux__)
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&g_parkEpoch), FUTEX_WAKE_PRIVATE, INT_MAX,
            nullptr, nullptr, 0);
#else
    TParking& parking = Parking();
    { std::lock_guard<std::mutex> lock(parking.mutex); }
    parking.wake.notify_all();
#endif
}

// Sleeps until `deadline` unless `wake` already holds, or until the epoch moves on from `epoch`
// (read before the worker counted itself parked); the caller looks again either way.
template <class Wake>
void SleepParked(std::chrono::steady_clock::time_point deadline, uint32_t epoch, Wake wake) {
    g_parked.fetch_add(1, std::memory_order_seq_cst);
    if (!wake()) {
#if defined(__linux__)
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left > std::chrono::steady_clock::duration::zero()) {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            timespec timeout{};
            timeout.tv_sec = time_t(ns / 1000000000);
            timeout.tv_nsec = long(ns % 1000000000);
            syscall(SYS_futex, reinterpret_cast<uint32_t*>(&g_parkEpoch), FUTEX_WAIT_PRIVATE, epoch,
                    &timeout, nullptr, 0);
        }
#else
        TParking& parking = Parking();
        std::unique_lock<std::mutex> lock(parking.mutex);
        parking.wake.wait_until(lock, deadline, [&] {
            return g_parkEpoch.load(std::memory_order_seq_cst) != epoch || wake();
        });
#endif
    }
    g_parked.fetch_sub(1, std::memory_order_relaxed);
}

// Steps a parallel-for spins for such workers to leave: they look every few microseconds.
constexpr int kStepAsideSpins = 1 << 12;

// Pool work other than a lingering burst is about to start: workers lingering past the stroke's
// time leave for it. With wait, spins a bounded while until they have left: a parallel-for takes
// back what no thread has picked up, and would run it all itself beside spinning workers.
void StepAsideForPoolWork(bool wait) {
    g_otherPoolWork.fetch_add(1, std::memory_order_seq_cst);
    WakeParked();
    for (int spin = 0; wait && spin < kStepAsideSpins; ++spin) {
        if (g_lingeringLong.load(std::memory_order_acquire) == 0) return;
        CpuRelax();
    }
}

void RunSerial(TParallelFunc& func, void* const* items, size_t count) {
    TParallelFuncParam param;
    param.threadIndex = 0;
    param.threadCount = GetThreadLimit();
    for (size_t i = 0; i < count; ++i) {
        param.jobId = static_cast<int>(i) + kSerialJobIdBase;
        param.item = items[i];
        func.job(&param);
        if (!ReportProgress(func.progress, static_cast<int>(i), static_cast<int>(count))) {
            func.state = kParallelCancelled;
            return;
        }
    }
    func.state = kParallelFinished;
}

void RunThreaded(TParallelFunc& func, void* const* items, size_t count) {
    const int64_t n = static_cast<int64_t>(count);
    const int threads = GetThreadCount(func.threads);
    const int rounds = static_cast<int>((n + threads - 1) / threads);
    const int64_t t0 = GetTimeMs();
    QThreadPool* pool = QThreadPool::globalInstance();
    StepAsideForPoolWork(true);
    CSlotRunnable slotJobs[kMaxThreads];
    // A negative count would index before the list.
    if (func.roundsDone < 0) func.roundsDone = 0;

    for (;;) {
        const int64_t first = static_cast<int64_t>(func.roundsDone) * threads;
        const int jobs =
            static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(threads, n - first)));
        CRoundLatch latch(jobs);
        for (int i = 0; i < jobs; ++i) {
            CSlotRunnable& slot = slotJobs[i];
            slot.job = func.job;
            slot.latch = &latch;
            slot.param.threadIndex = i;
            slot.param.threadCount = threads;
            slot.param.jobId = static_cast<int>(first + i) + kThreadedJobIdBase;
            slot.param.item = items[first + i];
            slot.handOff.Release();
            pool->start(&slot);
        }
        // Run what no worker has picked up yet here: the caller would only wait otherwise, and
        // a parallel-for started from inside a job cannot starve a full pool this way.
        for (int i = jobs - 1; i >= 0; --i) {
            if (pool->tryTake(&slotJobs[i])) slotJobs[i].RunHere();
        }
        latch.Wait();

        if (!ReportProgress(func.progress, func.roundsDone, rounds)) {
            func.state = kParallelCancelled;
            return;
        }
        ++func.roundsDone;
        if (static_cast<int64_t>(func.roundsDone) * threads >= n) {
            func.state = kParallelFinished;
            return;
        }
        if (func.timeBudget != 0 && GetTimeMs() - t0 >= func.timeBudget) return;
    }
}

}  // namespace

void TParallelFunc::Run(void* const* items, size_t count) {
    if (count == 0 || !job) return;
    if (count >= 2 && IsMultiThreaded())
        RunThreaded(*this, items, count);
    else
        RunSerial(*this, items, count);
}

void* GetParallelParam(const TParallelFuncParam* param, int* threadIndex, int* threadCount,
                       int* jobId) {
    if (threadIndex) *threadIndex = param->threadIndex;
    if (threadCount) *threadCount = param->threadCount;
    if (jobId) *jobId = param->jobId;
    return param->item;
}

struct CParallelJobFuture::TState {
    std::mutex mutex;
    std::condition_variable finished;
    bool started = false;
    bool done = false;
    QRunnable* runnable = nullptr;  // valid while not started
};

namespace {

class CSingleJobRunnable : public QRunnable {
public:
    CSingleJobRunnable(std::shared_ptr<CParallelJobFuture::TState> state, TParallelJobFunc job,
                       TParallelFuncParam* param)
        : state_(std::move(state)), job_(job), param_(param) {}

    // On a pool worker: a single job is not a pass, so it runs wherever the system puts it.
    void run() override {
        const CPoolRunScope scope;
        ReleaseWorkerPlacement();
        RunHere();
        state_.reset();
    }

    // On the thread that waits for it, when it takes the job back from the pool.
    void RunHere() {
        handOff.Acquire();
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            state_->started = true;
        }
        job_(param_);
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->done = true;
        state_->finished.notify_all();
    }

    CHandOff handOff;

private:
    std::shared_ptr<CParallelJobFuture::TState> state_;
    TParallelJobFunc job_;
    TParallelFuncParam* param_;
};

}  // namespace

CParallelJobFuture RunParallelJob(TParallelJobFunc job, TParallelFuncParam* param) {
    CParallelJobFuture future;
    if (!job) return future;
    future.state_ = std::make_shared<CParallelJobFuture::TState>();
    StepAsideForPoolWork(false);
    auto* runnable = new CSingleJobRunnable(future.state_, job, param);
    future.state_->runnable = runnable;
    runnable->handOff.Release();
    QThreadPool::globalInstance()->start(runnable, 0);
    return future;
}

namespace {

// A task of its own: not a pass, so it runs wherever the system puts it.
class CPoolTaskRunnable : public QRunnable {
public:
    explicit CPoolTaskRunnable(std::function<void()> task) : task_(std::move(task)) {}

    void run() override {
        const CPoolRunScope scope;
        handOff.Acquire();
        ReleaseWorkerPlacement();
        task_();
        task_ = nullptr;
    }

    CHandOff handOff;

private:
    std::function<void()> task_;
};

}  // namespace

void StartPoolTask(std::function<void()> task) {
    if (!task) return;
    StepAsideForPoolWork(false);
    auto* runnable = new CPoolTaskRunnable(std::move(task));
    runnable->handOff.Release();
    QThreadPool::globalInstance()->start(runnable);
}

bool CParallelJobFuture::IsFinished() const {
    if (!state_) return true;
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->done;
}

void CParallelJobFuture::WaitForFinished() {
    if (!state_) return;
    std::unique_lock<std::mutex> lock(state_->mutex);
    // Not started yet: take it back and run it here rather than wait behind a busy pool. The
    // runnable cannot be deleted meanwhile, since it must take this lock before it runs.
    if (!state_->started && !state_->done &&
        QThreadPool::globalInstance()->tryTake(state_->runnable)) {
        auto* runnable = static_cast<CSingleJobRunnable*>(state_->runnable);
        lock.unlock();
        runnable->RunHere();
        delete runnable;
        return;
    }
    state_->finished.wait(lock, [this] { return state_->done; });
}

namespace {

// Steps the caller of RunIndexQueue spins for calls under way before it sleeps: a few hundred
// microseconds, about the longest a tile's call takes.
constexpr int kIndexQueueSpins = 1 << 14;

// Calls per thread from which a burst sends every worker at once.
constexpr int64_t kLongBurstCallsPerThread = 4;

std::atomic<int64_t> g_indexQueueWorkersSent{0};

// The shared state of one RunIndexQueue: owned jointly by the caller and every worker sent for
// it, so a worker that starts late only finds the indices gone.
struct TIndexQueue {
    TIndexJobFunc run = nullptr;
    void* context = nullptr;
    int64_t count = 0;
    std::atomic<int64_t> next{0};
    std::atomic<int64_t> done{0};
    // Workers not yet sent for: each worker that finds indices left sends two more, so a burst
    // the caller finishes alone wakes one worker, not every one.
    std::atomic<int64_t> spare{0};
    // Lingering bursts: drainers the burst still takes besides its caller, sent or lingering, and
    // how long a worker waits for the next burst after this one (0: it does not).
    bool linger = false;
    int64_t lingerMicroseconds = 0;
    std::atomic<int64_t> seats{0};
    std::mutex mutex;
    std::condition_variable finished;

    void Drain() {
        for (int64_t i = next.fetch_add(1, std::memory_order_relaxed); i < count;
             i = next.fetch_add(1, std::memory_order_relaxed)) {
            run(context, i);
            // Release: the caller reads what the call wrote once it sees the count.
            if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
                std::lock_guard<std::mutex> lock(mutex);
                finished.notify_all();
            }
        }
    }
};

// The lingering burst under way, if any; a new one takes the place of the last. Never destroyed:
// a worker may still linger while the process's statics go.
struct TBurstSlot {
    std::mutex mutex;
    std::shared_ptr<TIndexQueue> burst;
};

// Tries for the burst slot's lock before sleeping for it: it is held for a pointer copy, and the
// workers lingering for a burst all ask for it the moment it is published, so those that slept
// in the kernel for it each took a wake-up (microseconds on a virtual machine) to join.
constexpr int kSlotLockSpins = 256;

class CSlotLock {
public:
    explicit CSlotLock(std::mutex& mutex) : mutex_(mutex) {
        for (int i = 0; i < kSlotLockSpins; ++i) {
            if (mutex_.try_lock()) return;
            CpuRelax();
        }
        mutex_.lock();
    }
    ~CSlotLock() { mutex_.unlock(); }
    CSlotLock(const CSlotLock&) = delete;
    CSlotLock& operator=(const CSlotLock&) = delete;

private:
    std::mutex& mutex_;
};
TBurstSlot& BurstSlot() {
    static TBurstSlot* const slot = new TBurstSlot();
    return *slot;
}
// Bumped with every burst published, so lingering workers poll one word, not the mutex.
std::atomic<uint64_t> g_burstSerial{0};
// Workers spinning for the next burst (not those draining one).
std::atomic<int64_t> g_lingering{0};
// Workers sent ahead of a pass that have not begun to linger yet: a burst counts them with the
// lingering ones rather than send others in their place.
std::atomic<int64_t> g_wakesUnderWay{0};
std::atomic<int64_t> g_lingerJoins{0};

// How long a worker waits for the next lingering burst: a few times a stroke segment's own set-up
// between its bursts, short enough that a worker left over costs little. Measured by the clock,
// as a pause instruction takes from a few to a hundred and more cycles by processor.
constexpr int64_t kLingerMicroseconds = 60;
// After a filter's pass a worker waits longer: waking a worker whose processor went idle takes
// 0.1 to 0.2 ms on a virtual machine, and one that just woke runs slowly for a while more, which
// a pass of a few milliseconds on eight threads feels as a fifth of its time; the next pass, or
// the next filter the user applies at once, mostly comes within a few milliseconds. Past the
// stroke's time the worker gives its core away between spins and leaves at once for other work
// of the pool, so an idle program stops spinning a few milliseconds after its last pass.
constexpr int64_t kPassSpinMicroseconds = 5000;
// Then it sleeps for the rest of this time, costing no processor, until a burst wakes it: a pass
// that follows a longer serial step (a layer's one-thread work, the next layer of an apply) wakes
// every sleeping worker with one system call. Waking an idle processor still costs the caller some
// microseconds a worker on a virtual machine, but its first call of an eight-thread pass came
// about 110 microseconds in, against 150 to 220 when the pool handed each worker its job in turn.
constexpr int64_t kPassLingerMicroseconds = 50000;
// A time every worker lingers for, whatever the burst (tests); negative: each burst's own.
std::atomic<int64_t> g_lingerOverride{-1};

// For the first part of the linger time a worker keeps its core: the next segment's burst most
// often comes within it (its caller's set-up and the tail of this burst), and a worker that gave
// its core to another program on a busy machine was seldom back in time for it. Giving the core
// away for the rest of the time still lets a caller that waits for a core have one soon.
constexpr int64_t kLingerSpinMicroseconds = 30;

// The pass's spinning time, read once from the environment (PassSpinMicroseconds).
int64_t PassSpin() {
    static const int64_t spin =
        PassSpinMicroseconds(std::getenv("BRELVANE_PASS_SPIN_MICROSECONDS"));
    return spin;
}

// Up to two more workers for the burst while it has indices left and workers not yet sent.
void SendSpareWorkers(const std::shared_ptr<TIndexQueue>& queue);

// Sleeps until `deadline` or until a burst after `seen`, other pool work after `otherWork` or a
// linger time other than `override` is set.
void Park(std::chrono::steady_clock::time_point deadline, uint64_t seen, uint64_t otherWork,
          int64_t override) {
    const uint32_t epoch = g_parkEpoch.load(std::memory_order_seq_cst);
    SleepParked(deadline, epoch, [&] {
        return g_burstSerial.load(std::memory_order_seq_cst) != seen ||
               g_otherPoolWork.load(std::memory_order_seq_cst) != otherWork ||
               g_lingerOverride.load(std::memory_order_seq_cst) != override;
    });
}

// Waits for bursts until none has come for the linger time (that of the last burst drained),
// draining each one that still has indices and a seat. Past its first spin it gives its core away
// between short spins: on a busy machine the thread that would run next may be the caller's own.
// Past the stroke's time it leaves as soon as other pool work starts; past a pass's spinning
// time it sleeps for the rest of its linger.
void Linger(int64_t lingerMicroseconds, bool woken = false) {
    using Clock = std::chrono::steady_clock;
    g_lingering.fetch_add(1, std::memory_order_relaxed);
    if (woken) g_wakesUnderWay.fetch_sub(1, std::memory_order_release);
    // The first look is at once: a burst may have been published while this worker drained.
    uint64_t seen = g_burstSerial.load(std::memory_order_acquire) - 1;
    const uint64_t otherWork = g_otherPoolWork.load(std::memory_order_acquire);
    bool long_ = false;
    Clock::time_point since = Clock::now();
    for (uint32_t step = 1;; ++step) {
        const uint64_t serial = g_burstSerial.load(std::memory_order_acquire);
        if (serial != seen) {
            seen = serial;
            std::shared_ptr<TIndexQueue> queue;
            {
                TBurstSlot& slot = BurstSlot();
                CSlotLock lock(slot.mutex);
                queue = slot.burst;
            }
            if (queue && queue->next.load(std::memory_order_relaxed) < queue->count &&
                queue->seats.fetch_sub(1, std::memory_order_relaxed) > 0) {
                g_lingering.fetch_sub(1, std::memory_order_relaxed);
                if (long_) g_lingeringLong.fetch_sub(1, std::memory_order_relaxed);
                long_ = false;
                g_lingerJoins.fetch_add(1, std::memory_order_relaxed);
                SendSpareWorkers(queue);
                queue->Drain();
                lingerMicroseconds = queue->lingerMicroseconds;
                queue.reset();
                g_lingering.fetch_add(1, std::memory_order_relaxed);
                since = Clock::now();
                continue;
            }
        }
        if (step % 16 != 0) {
            CpuRelax();
            continue;
        }
        const int64_t waited =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - since).count();
        const int64_t override = g_lingerOverride.load(std::memory_order_relaxed);
        const int64_t lingerFor = override >= 0 ? override : lingerMicroseconds;
        if (waited >= lingerFor) break;
        if (waited >= kLingerMicroseconds) {
            if (g_otherPoolWork.load(std::memory_order_acquire) != otherWork) break;
            if (!long_) g_lingeringLong.fetch_add(1, std::memory_order_relaxed);
            long_ = true;
        }
        if (waited >= PassSpin()) {
            Park(since + std::chrono::microseconds(lingerFor), seen, otherWork, override);
            continue;
        }
        if (waited >= kLingerSpinMicroseconds) std::this_thread::yield();
    }
    if (long_) g_lingeringLong.fetch_sub(1, std::memory_order_relaxed);
    g_lingering.fetch_sub(1, std::memory_order_relaxed);
}

class CIndexQueueRunnable : public QRunnable {
public:
    explicit CIndexQueueRunnable(std::shared_ptr<TIndexQueue> queue) : queue_(std::move(queue)) {}

    static void Send(const std::shared_ptr<TIndexQueue>& queue) {
        g_indexQueueWorkersSent.fetch_add(1, std::memory_order_relaxed);
        auto* runnable = new CIndexQueueRunnable(queue);
        runnable->handOff.Release();
        QThreadPool::globalInstance()->start(runnable);
    }

    void run() override {
        const CPoolRunScope scope;
        handOff.Acquire();
        PlaceWorkerForPass();
        SendSpareWorkers(queue_);
        if (!queue_->linger) {
            queue_->Drain();
            queue_.reset();
            return;
        }
        if (queue_->seats.fetch_sub(1, std::memory_order_relaxed) > 0) queue_->Drain();
        const int64_t lingerMicroseconds = queue_->lingerMicroseconds;
        queue_.reset();
        Linger(lingerMicroseconds);
    }

    CHandOff handOff;

private:
    std::shared_ptr<TIndexQueue> queue_;
};

// A worker sent ahead of a pass: it lingers as after one.
class CWakeRunnable : public QRunnable {
public:
    void run() override {
        const CPoolRunScope scope;
        handOff.Acquire();  // the pool deletes the runnable on this thread, after the run
        PlaceWorkerForPass();
        Linger(kPassLingerMicroseconds, true);
    }

    CHandOff handOff;
};

void SendSpareWorkers(const std::shared_ptr<TIndexQueue>& queue) {
    // Two each, so a long run has every worker after a few hand-offs.
    for (int k = 0; k < 2; ++k) {
        if (queue->next.load(std::memory_order_relaxed) >= queue->count ||
            queue->spare.fetch_sub(1, std::memory_order_relaxed) <= 0)
            break;
        CIndexQueueRunnable::Send(queue);
    }
}

}  // namespace

namespace {

void RunIndexQueueImpl(TIndexJobFunc run, void* context, int64_t count, int threads,
                       int64_t lingerMicroseconds, bool allAtOnce = false) {
    const bool linger = lingerMicroseconds > 0;
    if (!run || count <= 0) return;
    const int64_t workers =
        IsMultiThreaded() ? std::min<int64_t>(GetThreadCount(threads), count) - 1 : 0;
    if (workers <= 0) {
        for (int64_t i = 0; i < count; ++i) run(context, i);
        return;
    }
    if (!linger) StepAsideForPoolWork(false);
    auto queue = std::make_shared<TIndexQueue>();
    queue->run = run;
    queue->context = context;
    queue->count = count;
    // Workers already lingering join by themselves; the rest are sent.
    const int64_t lingering =
        linger ? std::min(workers, g_wakesUnderWay.load(std::memory_order_acquire) +
                                       g_lingering.load(std::memory_order_relaxed))
               : 0;
    const int64_t send = workers - lingering;
    // A long burst has calls for every worker for a while: sending them all here saves the
    // hand-offs of each worker sending the next two, a wake-up each, before all are busy. A short
    // one that workers linger for leaves the sending to those that join: a wake-up is a system
    // call the caller would make before its first index, a fair part of such a burst.
    const bool longBurst = allAtOnce || count >= kLongBurstCallsPerThread * (workers + 1);
    const int64_t now = longBurst ? send : lingering > 0 ? 0 : 1;
    // Set before the burst is published, so the first worker to join finds it.
    queue->spare.store(send - now, std::memory_order_relaxed);
    if (linger) {
        queue->linger = true;
        queue->lingerMicroseconds = lingerMicroseconds;
        queue->seats.store(workers, std::memory_order_relaxed);
        {
            TBurstSlot& slot = BurstSlot();
            CSlotLock lock(slot.mutex);
            slot.burst = queue;
        }
        g_burstSerial.fetch_add(1, std::memory_order_seq_cst);
        // Workers still spinning see the burst by themselves; a worker on its way to sleep reads
        // the serial once it has counted itself parked. Those that sleep are woken only when the
        // spinning ones do not fill the burst: a pass's worker left without a seat for a while
        // sleeps, and waking it at every pass would cost the caller a system call each time.
        if (g_lingering.load(std::memory_order_seq_cst) - g_parked.load(std::memory_order_seq_cst) <
            workers)
            WakeParked();
    }
    for (int64_t k = 0; k < now; ++k) CIndexQueueRunnable::Send(queue);
    queue->Drain();
    if (linger) {
        // Late lingering workers find the indices gone; the slot holds no stale burst.
        TBurstSlot& slot = BurstSlot();
        CSlotLock lock(slot.mutex);
        if (slot.burst == queue) slot.burst.reset();
    }
    // The calls still under way are one tile's work each: spin a bounded number of steps for
    // them before sleeping, since on a busy machine a sleeping caller can wait a whole scheduler
    // quantum to run again, far longer than the calls it waited for.
    for (int spin = 0; spin < kIndexQueueSpins; ++spin) {
        if (queue->done.load(std::memory_order_acquire) == count) return;
        CpuRelax();
    }
    std::unique_lock<std::mutex> lock(queue->mutex);
    queue->finished.wait(lock,
                         [&] { return queue->done.load(std::memory_order_acquire) == count; });
}

}  // namespace

void RunIndexQueue(TIndexJobFunc run, void* context, int64_t count, int threads) {
    RunIndexQueueImpl(run, context, count, threads, 0);
}

void RunIndexQueueLingering(TIndexJobFunc run, void* context, int64_t count, int threads) {
    RunIndexQueueImpl(run, context, count, threads, kLingerMicroseconds);
}

void RunIndexQueuePass(TIndexJobFunc run, void* context, int64_t count, int threads) {
    RunIndexQueueImpl(run, context, count, threads, kPassLingerMicroseconds);
}

void RunIndexQueueAllAtOnce(TIndexJobFunc run, void* context, int64_t count, int threads,
                            ELinger linger) {
    const int64_t microseconds = linger == kLingerPass     ? kPassLingerMicroseconds
                                 : linger == kLingerStroke ? kLingerMicroseconds
                                                           : 0;
    RunIndexQueueImpl(run, context, count, threads, microseconds, true);
}

void WakeWorkersForPass(int threads) {
    if (!IsMultiThreaded()) return;
    const int64_t workers = GetThreadCount(threads) - 1;
    // Under way first: one that has begun to linger counts itself there before it leaves this.
    const int64_t underWay = g_wakesUnderWay.load(std::memory_order_acquire);
    const int64_t coming = underWay + g_lingering.load(std::memory_order_relaxed);
    for (int64_t k = coming; k < workers; ++k) {
        g_indexQueueWorkersSent.fetch_add(1, std::memory_order_relaxed);
        g_wakesUnderWay.fetch_add(1, std::memory_order_relaxed);
        auto* runnable = new CWakeRunnable();
        runnable->handOff.Release();
        QThreadPool::globalInstance()->start(runnable);
    }
}

int64_t IndexQueueWorkersSent() {
    return g_indexQueueWorkersSent.load(std::memory_order_relaxed);
}

int64_t IndexQueueLingerJoins() {
    return g_lingerJoins.load(std::memory_order_relaxed);
}

int64_t IndexQueueLingeringWorkers() {
    return g_lingering.load(std::memory_order_relaxed);
}

int64_t PassSpinMicroseconds(const char* text) {
    if (!text || !*text) return kPassSpinMicroseconds;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (*end != '\0' || value < 0) return kPassSpinMicroseconds;
    return std::min<int64_t>(std::max<int64_t>(value, kLingerMicroseconds), kPassSpinMicroseconds);
}

void SetIndexQueueLingerMicroseconds(int64_t microseconds) {
    g_lingerOverride.store(microseconds < 0 ? -1 : microseconds, std::memory_order_seq_cst);
    WakeParked();
}

int64_t IndexQueueParkedWorkers() {
    return g_parked.load(std::memory_order_relaxed);
}

int64_t IndexQueuePassLingeringWorkers() {
    return g_lingeringLong.load(std::memory_order_relaxed);
}

void SetMultiThreaded(bool on) {
    g_multiThreaded.store(on, std::memory_order_relaxed);
}

bool IsMultiThreaded() {
    return g_multiThreaded.load(std::memory_order_relaxed);
}

void SetThreadCount(int count) {
    if (count <= 0) count = 0;
    if (count > kMaxThreads) count = kMaxThreads;
    g_configuredThreads.store(count, std::memory_order_relaxed);
}

int GetConfiguredThreadCount() {
    return g_configuredThreads.load(std::memory_order_relaxed);
}

int GetIdealThreadCount() {
    // Qt reads the system's processor list on every call (microseconds); it does not change
    // while we run.
    static const int ideal = std::max(1, QThread::idealThreadCount());
    return ideal;
}

int GetThreadLimit() {
    const int configured = GetConfiguredThreadCount();
    if (configured != 0) return configured;
    return std::min(GetIdealThreadCount(), kMaxThreads);
}

int GetThreadCount(int requested) {
    const int limit = GetThreadLimit();
    return (requested > 0 && requested < limit) ? requested : limit;
}

int ClampThreadCount(int n) {
    const int count = std::min(n, GetThreadLimit());
    return count > 0 ? count : 1;
}

int GetThreadsForItems(int items, int minimumPerThread) {
    if (minimumPerThread >= items) return 1;
    int count = GetThreadLimit();
    // Items per thread, rounded up, in 64 bits so huge item counts cannot overflow.
    while ((static_cast<int64_t>(items) + count - 1) / count < minimumPerThread) {
        count /= 2;
        if (count <= 1) return 1;
    }
    return count;
}

namespace {

struct TBenchItem {
    int mode;
    int32_t* buffer;
    int64_t sum;
};

const size_t kBenchBufferBytes = 9000000;

// 32-bit wrapping arithmetic without signed overflow.
inline int32_t Wrap(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}
inline int32_t Divide(int32_t a, int32_t b) {
    return Wrap(b == 0 ? int64_t{a} : int64_t{a} / int64_t{b});
}

void BenchKernel(TParallelFuncParam* param) {
    auto* item = static_cast<TBenchItem*>(param->item);
    const int kFirst = 20;
    const int kEnd = item->mode == 0 ? 50 : 3020;
    const int cells = item->mode == 0 ? 1500 * 1500 : 128 * 128;
    int32_t* data = item->buffer;
    int64_t sum = 0;
    for (int k = kFirst; k < kEnd; ++k) {
        for (int i = 0; i < cells; ++i) {
            const int32_t v = data[i];
            const int32_t p = Wrap(int64_t{v} * (int64_t{v} + k - 18));
            const int32_t q = Divide(p, Wrap(int64_t{p} + k - 19));
            const int32_t r = Wrap(int64_t{q} * (int64_t{q} + k));
            const int32_t s = Divide(r, Wrap(int64_t{r} + k - 10));
            data[i] = s;
            sum += s;
        }
    }
    item->sum += sum;
}

}  // namespace

int64_t BenchParallel(int mode) {
    if (mode != 0 && mode != 1) return -1;
    const int count = GetThreadLimit();
    TBenchItem items[kMaxThreads];
    void* pointers[kMaxThreads];
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        items[i] = {mode, static_cast<int32_t*>(std::calloc(kBenchBufferBytes, 1)), 0};
        pointers[i] = &items[i];
        if (!items[i].buffer) ok = false;
    }
    int64_t elapsed = -1;
    if (ok) {
        TParallelFunc func(BenchKernel);
        const int64_t t0 = GetTimeMs();
        func.Run(pointers, static_cast<size_t>(count));
        elapsed = GetTimeMs() - t0;
    }
    for (int i = 0; i < count; ++i) std::free(items[i].buffer);
    return elapsed;
}

}  // namespace neet
