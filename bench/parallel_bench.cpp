// Cost of the parallel-for itself, and what it and the item queue buy on a whole-image fill.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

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

}  // namespace
