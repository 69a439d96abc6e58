// Per-pixel cost of the blend kernels over one row, inlined into the loop (as the span functions
// instantiate them) and called through a kernel pointer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "image/pixel/blend.h"

namespace {

// Blends a random source row onto a random destination row, one kernel per benchmark, and reports
// the pixel rate. The kernel is either a template argument, fixed when the loop is compiled, or a
// pointer looked up from a blend mode at run time. The rows come from fixed seeds, so every run
// sees the same pixels.
constexpr int kRow = 4096;

template <class P>
std::vector<P> RandomRow(uint64_t seed, bool opaque) {
    std::mt19937_64 rng(seed);
    std::vector<P> row(kRow);
    for (P& p : row) {
        p = P::FromWord(rng());
        // Narrowing ~0u to the type of the alpha channel sets all its bits, which is 255 for an
        // 8-bit channel.
        if (opaque) p.a = decltype(p.a)(~0u);
    }
    return row;
}

template <class P, void (*K)(P&, const P&, decltype(P::a))>
void Inlined(benchmark::State& state) {
    const std::vector<P> src = RandomRow<P>(1, false);
    const std::vector<P> base = RandomRow<P>(2, state.range(0) != 0);
    std::vector<P> dst = base;
    for (auto _ : state) {
        for (int i = 0; i < kRow; ++i) K(dst[i], src[i], decltype(P::a)(~0u));
        benchmark::DoNotOptimize(dst.data());
        state.PauseTiming();
        // The kernel wrote its result into dst; without this untimed copy the next iteration would
        // blend onto that result instead of the same starting row.
        dst = base;
        state.ResumeTiming();
    }
    // Items are pixels: 10 iterations count as 40960.
    state.SetItemsProcessed(state.iterations() * kRow);
}

void ThroughPointer32(benchmark::State& state) {
    // The argument is the blend mode here, not the opacity switch of Inlined; the destination
    // alpha is random for each mode.
    const neet::TBlendFunc32 f = neet::GetBlendFunc32(int(state.range(0)), true);
    const std::vector<neet::TPixel32> src = RandomRow<neet::TPixel32>(1, false);
    const std::vector<neet::TPixel32> base = RandomRow<neet::TPixel32>(2, false);
    std::vector<neet::TPixel32> dst = base;
    for (auto _ : state) {
        for (int i = 0; i < kRow; ++i) f(dst[i], src[i], 255);
        benchmark::DoNotOptimize(dst.data());
        state.PauseTiming();
        dst = base;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRow);
}

using neet::TPixel32;
using neet::TPixel64;

// Argument: 1 = opaque destination, 0 = random destination alpha.
BENCHMARK_TEMPLATE(Inlined, TPixel32, neet::BlendNormal32)->Arg(1);
// Kernels with Layer in their name run on random destination alpha, the others on an opaque row.
BENCHMARK_TEMPLATE(Inlined, TPixel32, neet::BlendLayerNormal32)->Arg(0);
BENCHMARK_TEMPLATE(Inlined, TPixel32, neet::BlendMul32)->Arg(1);
BENCHMARK_TEMPLATE(Inlined, TPixel32, neet::BlendLayerMul32)->Arg(0);
BENCHMARK_TEMPLATE(Inlined, TPixel32, neet::BlendSoftLight32)->Arg(1);
BENCHMARK_TEMPLATE(Inlined, TPixel32, neet::BlendHue32)->Arg(1);
BENCHMARK_TEMPLATE(Inlined, TPixel64, neet::BlendNormal64)->Arg(1);
BENCHMARK_TEMPLATE(Inlined, TPixel64, neet::BlendLayerNormal64)->Arg(0);
BENCHMARK_TEMPLATE(Inlined, TPixel64, neet::BlendLayerOverlay64)->Arg(0);
BENCHMARK_TEMPLATE(Inlined, TPixel64, neet::BlendSoftLight64)->Arg(1);
BENCHMARK(ThroughPointer32)->Arg(neet::kBlendNormal)->Arg(neet::kBlendMul)->Arg(neet::kBlendHue);

}  // namespace
