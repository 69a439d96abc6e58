// Putting a 4096 x 4096 stroke coverage onto a 32-bit layer: the row compositor, the tile-aligned
// serial form and the tile-aligned parallel form (threads on and off). Items are pixels, so
// items_per_second / 1e6 is Mpixel/s.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "base/parallel.h"
#include "image/plain/image.h"
#include "image/spans/paint.h"
#include "image/spans/paint_init.h"
#include "image/tiles/composite.h"
#include "image/tiles/tile_image.h"

namespace {

constexpr int kSize = 4096;

using Tile8 = neet::CImageTile<neet::CImage8, 128>;
using Tile32 = neet::CImageTile<neet::CImage32, 128>;

// Every tile allocated with varied coverage, so no shortcut applies.
const Tile8& Coverage() {
    static Tile8* image = [] {
        auto* t = new Tile8(kSize, kSize);
        t->EnsureTilesInRect(0, 0, kSize, kSize);
        for (int i = 0; i < t->tileCount; ++i) {
            uint8_t* p = t->tiles[i]->pixels;
            for (int k = 0; k < 128 * 128; ++k) p[k] = uint8_t((k * 37 + i * 11) >> 3);
        }
        return t;
    }();
    return *image;
}

// An opaque layer, every tile allocated.
Tile32& Layer() {
    static Tile32* image = [] {
        auto* t = new Tile32(kSize, kSize);
        t->FillRect(0, 0, kSize, kSize, 0xFF8090A0u);
        t->EnsureTilesInRect(0, 0, kSize, kSize);
        return t;
    }();
    return *image;
}

void InitContext(neet::TPaintContext32& ctx) {
    neet::InitPaintContext32(ctx, neet::kOpNormal);
    ctx.colour = neet::TPixel32::FromWord(0xFF2050A0u);
    ctx.opacity = 200;
}

void Finish(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * int64_t(kSize) * kSize);
    state.counters["threads"] = neet::IsMultiThreaded() ? neet::GetThreadLimit() : 1;
}

void BM_CompositeRows(benchmark::State& state) {
    const Tile8& src = Coverage();
    Tile32& dst = Layer();
    for (auto _ : state) {
        neet::TPaintContext32 ctx;
        InitContext(ctx);
        neet::CompositeFrom8(ctx, dst, 0, 0, src, 0, 0, kSize, kSize);
        benchmark::DoNotOptimize(ctx.dirty);
    }
    Finish(state);
}

void BM_CompositeTilesSerial(benchmark::State& state) {
    const Tile8& src = Coverage();
    Tile32& dst = Layer();
    for (auto _ : state) {
        neet::TPaintContext32 ctx;
        InitContext(ctx);
        neet::CompositeTilesFrom8(ctx, dst, 0, 0, src, neet::TRect(0, 0, kSize, kSize));
        benchmark::ClobberMemory();
    }
    Finish(state);
}

void RunParallel(benchmark::State& state, bool threads) {
    const Tile8& src = Coverage();
    Tile32& dst = Layer();
    const bool was = neet::IsMultiThreaded();
    neet::SetMultiThreaded(threads);
    for (auto _ : state) {
        neet::TPaintContext32 ctx;
        InitContext(ctx);
        neet::CompositeTilesFrom8Parallel(ctx, dst, 0, 0, src, neet::TRect(0, 0, kSize, kSize));
        benchmark::ClobberMemory();
    }
    Finish(state);
    neet::SetMultiThreaded(was);
}

void BM_CompositeTilesParallel(benchmark::State& state) {
    RunParallel(state, true);
}
void BM_CompositeTilesParallelSwitchOff(benchmark::State& state) {
    RunParallel(state, false);
}

BENCHMARK(BM_CompositeRows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompositeTilesSerial)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompositeTilesParallel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompositeTilesParallelSwitchOff)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
