// Cost of the parallel-for itself, what it and the item queue buy on a whole-image fill, and how
// long the index queue takes to have every worker running after they slept.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "base/system/index_queue.h"
#include "base/system/parallel.h"
#include "base/system/parallel_queue.h"
#include "image/plain/image.h"

namespace {

// --- overhead per item: jobs that do almost nothing ---

struct TTrivialItem {
    int64_t value;
};

void TrivialJob(neet::TParallelFuncParam* param) {
    auto* item = static_cast<TTrivialItem*>(param->item);
    item->value += param->jobId;
}

void RunTrivial(benchmark::State& state, bool threaded) {
    const int n = static_cast<int>(state.range(0));
    std::vector<TTrivialItem> items(n);
    std::vector<void*> pointers;
    for (TTrivialItem& item : items) pointers.push_back(&item);
    neet::SetMultiThreaded(threaded);
    for (auto _ : state) {
        neet::TParallelFunc func(TrivialJob);
        func.Run(pointers);
        benchmark::DoNotOptimize(items.data());
    }
    neet::SetMultiThreaded(true);
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["threads"] = neet::GetThreadLimit();
}

void BM_ParallelForTrivialThreaded(benchmark::State& state) {
    RunTrivial(state, true);
}
void BM_ParallelForTrivialSerial(benchmark::State& state) {
    RunTrivial(state, false);
}
BENCHMARK(BM_ParallelForTrivialThreaded)->Arg(16)->Arg(256)->Arg(4096)->UseRealTime();
BENCHMARK(BM_ParallelForTrivialSerial)->Arg(16)->Arg(256)->Arg(4096)->UseRealTime();

// --- filling a 4096 x 4096 32-bit image ---

const int kSide = 4096;

inline uint32_t PatternPixel(int x, int y) {
    return 0xFF000000u | (static_cast<uint32_t>(x * 7 + y * 13) & 0x00FFFFFFu);
}

void FillRows(neet::CImage32& image, int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
        uint32_t* row = image.RowPtr(y);
        for (int x = 0; x < kSide; ++x) row[x] = PatternPixel(x, y);
    }
}

struct TBand {
    neet::CImage32* image;
    int y0, y1;
};

void BandJob(neet::TParallelFuncParam* param) {
    auto* band = static_cast<TBand*>(param->item);
    FillRows(*band->image, band->y0, band->y1);
}

// Splits the image into bands of `rows` rows, one parallel-for item each.
std::vector<TBand> MakeBands(neet::CImage32& image, int rows) {
    std::vector<TBand> bands;
    for (int y = 0; y < kSide; y += rows) bands.push_back({&image, y, std::min(kSide, y + rows)});
    return bands;
}

// A new image's pages are mapped on first write; that cost belongs to neither way of filling.
void Prefault(neet::CImage32& image) {
    FillRows(image, 0, kSide);
}

void BM_FillImageSerial(benchmark::State& state) {
    neet::CImage32 image(kSide, kSide);
    Prefault(image);
    for (auto _ : state) {
        FillRows(image, 0, kSide);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 4);
}
BENCHMARK(BM_FillImageSerial)->UseRealTime()->Unit(benchmark::kMillisecond);

// Argument: rows per item (1 = by rows; 0 = one band per thread). The parallel-for hands the
// items out in rounds of one per thread with a wait at each; the item queue lets every thread
// take the next item as it finishes one.
void RunFillParallel(benchmark::State& state, bool queue) {
    neet::CImage32 image(kSide, kSide);
    Prefault(image);
    const int threads = neet::GetThreadLimit();
    const int rows =
        state.range(0) > 0 ? static_cast<int>(state.range(0)) : (kSide + threads - 1) / threads;
    std::vector<TBand> bands = MakeBands(image, rows);
    std::vector<void*> pointers;
    for (TBand& band : bands) pointers.push_back(&band);
    for (auto _ : state) {
        if (queue) {
            neet::RunParallelQueue(BandJob, pointers);
        } else {
            neet::TParallelFunc func(BandJob);
            func.Run(pointers);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 4);
    state.counters["threads"] = threads;
    state.counters["items"] = static_cast<double>(bands.size());
}

void BM_FillImageParallel(benchmark::State& state) {
    RunFillParallel(state, false);
}
void BM_FillImageItemQueue(benchmark::State& state) {
    RunFillParallel(state, true);
}
void FillArgs(benchmark::internal::Benchmark* b) {
    b->Arg(0)->Arg(1)->Arg(16)->Arg(128)->UseRealTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_FillImageParallel)->Apply(FillArgs);
BENCHMARK(BM_FillImageItemQueue)->Apply(FillArgs);

// --- waking sleeping workers ---

constexpr int kWakeThreads = 8;
using WakeClock = std::chrono::steady_clock;

// One run's items: each counts itself in and holds its thread until every item has begun (or
// 50 ms have passed), so each item is a thread of its own and the run's time is that of the
// last thread to arrive.
struct TWakeRun {
    WakeClock::time_point start = WakeClock::now();
    std::atomic<int> arrived{0};
    std::atomic<int64_t> allInNs{0};

    void Arrive() {
        const WakeClock::time_point now = WakeClock::now();
        if (arrived.fetch_add(1) + 1 == kWakeThreads)
            allInNs = std::chrono::duration_cast<std::chrono::nanoseconds>(now - start).count();
        const WakeClock::time_point until = now + std::chrono::milliseconds(50);
        while (arrived.load() < kWakeThreads && WakeClock::now() < until) std::this_thread::yield();
    }
};

// The peer: threads of its own, each asleep on a condition variable of its own that the caller
// signals in turn (one broadcast to all of them wakes them later on a virtual machine).
class CSignalTeam {
public:
    explicit CSignalTeam(int threads) : slots_(size_t(std::max(0, threads - 1))) {
        for (TSlot& slot : slots_)
            workers_.emplace_back([this, &slot] {
                for (;;) {
                    std::unique_lock<std::mutex> lock(slot.mutex);
                    slot.wake.wait(lock, [&] { return slot.go; });
                    slot.go = false;
                    lock.unlock();
                    if (quit_) return;
                    (*work_)();
                    done_.fetch_add(1);
                }
            });
    }
    ~CSignalTeam() {
        quit_ = true;
        Signal();
        for (std::thread& t : workers_) t.join();
    }
    // Runs work on every thread of the team, this one among them, and returns when all are done.
    void Run(const std::function<void()>& work) {
        done_ = 0;
        work_ = &work;
        Signal();
        work();
        while (done_.load() < int(workers_.size())) std::this_thread::yield();
    }

private:
    struct TSlot {
        std::mutex mutex;
        std::condition_variable wake;
        bool go = false;
    };
    void Signal() {
        for (TSlot& slot : slots_) {
            {
                std::lock_guard<std::mutex> lock(slot.mutex);
                slot.go = true;
            }
            slot.wake.notify_one();
        }
    }

    std::vector<TSlot> slots_;
    std::vector<std::thread> workers_;
    const std::function<void()>* work_ = nullptr;
    std::atomic<bool> quit_{false};
    std::atomic<int> done_{0};
};

// Microseconds until all eight threads of a run have begun, after 2 ms asleep (the workers have
// gone back to the pool and their processors are idle, as before a filter the user starts): our
// index queue sending every worker at once (as a tile pass does), against the peer's own threads
// signalled one by one, in turn within each iteration. Counters: the medians of each and
// ours over the peer's.
void BM_WakeAllAfterSleep(benchmark::State& state) {
    neet::SetMultiThreaded(true);
    neet::SetThreadCount(kWakeThreads);
    CSignalTeam team(kWakeThreads);
    std::vector<double> us[2];
    bool oursFirst = true;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const bool ours = (k == 0) == oursFirst;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            TWakeRun run;
            if (ours)
                neet::RunIndexQueueAllAtOnce(
                    [](void* context, int64_t) { static_cast<TWakeRun*>(context)->Arrive(); }, &run,
                    kWakeThreads, kWakeThreads, neet::kLingerStroke);
            else
                team.Run([&run] { run.Arrive(); });
            us[ours ? 0 : 1].push_back(run.arrived.load() >= kWakeThreads ? run.allInNs * 1e-3
                                                                          : 5e4);
        }
        oursFirst = !oursFirst;
    }
    neet::SetThreadCount(0);
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double o = median(us[0]), p = median(us[1]);
    state.counters["ours_us"] = o;
    state.counters["peer_us"] = p;
    state.counters["ratio"] = p > 0 ? o / p : 0;
}
BENCHMARK(BM_WakeAllAfterSleep)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
