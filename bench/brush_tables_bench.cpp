// Preparing the lookup tables of a unified brush with every input of every control on in all
// three sets (108 curve tables of 65536 doubles and the six gradient tables), beside std::fill of
// the same number of bytes in the same run, and one evaluation of a control with pressure and
// speed. Compare the times per iteration: preparing should stay within three fills.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "brush/model/brush_info.h"

namespace neet {
namespace {

constexpr int kSets = CBrushProperty::kParamCount;
constexpr int kControls = CBrushParam::kControlCount;

// The unified brush with every flag on; the water-colour and texture controls keep their falling
// curves, the others are the identity, and the offset control gets a three-point curve.
CBrushInfo AllInputsBrush() {
    CBrushInfo b;
    b.SetType(kBrushUnified);
    for (int n = 0; n < kSets; ++n) {
        CBrushParam& p = b.GetParam(n);
        p.uEnabled = 1;
        for (int k = 0; k < kControls; ++k)
            for (int i = 0; i < kControlInputCount; ++i) p.GetControl(k)->inputs[i] = 1;
        p.uOfsControl.curves[kControlSpeed].SetPoints({{0, 0.1}, {0.4, 0.8}, {1, 0.3}});
    }
    return b;
}

void BM_PrepareTables(benchmark::State& state) {
    CBrushInfo b = AllInputsBrush();
    b.PrepareTables(0xFF000000u, 0xFFFFFFFFu);
    for (auto _ : state) {
        b.ReleaseTables();
        b.PrepareTables(0xFF203040u, 0xFFF0E0D0u);
        benchmark::ClobberMemory();
    }
    const int64_t bytes = int64_t(kSets) * kControls * kControlInputCount * 65536 * 8 +
                          int64_t(kSets) * 65536 * (4 + 8);
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_PrepareTables)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes in the same pieces, each written by std::fill.
void BM_FillSameBytes(benchmark::State& state) {
    std::vector<std::vector<double>> tables(kSets * kControls * kControlInputCount,
                                            std::vector<double>(65536));
    std::vector<std::vector<uint32_t>> grad32(kSets, std::vector<uint32_t>(65536));
    std::vector<std::vector<uint64_t>> grad64(kSets, std::vector<uint64_t>(65536));
    double v = 0.0;
    for (auto _ : state) {
        v += 1.0;
        for (std::vector<double>& t : tables) std::fill(t.begin(), t.end(), v);
        for (std::vector<uint32_t>& t : grad32) std::fill(t.begin(), t.end(), uint32_t(v));
        for (std::vector<uint64_t>& t : grad64) std::fill(t.begin(), t.end(), uint64_t(v));
        benchmark::ClobberMemory();
    }
    const int64_t bytes = int64_t(tables.size()) * 65536 * 8 + int64_t(kSets) * 65536 * (4 + 8);
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_FillSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Evaluate(benchmark::State& state) {
    CBrushControl c;
    c.inputs[kControlPressure] = 1;
    c.inputs[kControlSpeed] = 1;
    c.curves[kControlPressure].Invert();
    c.curves[kControlSpeed].SetPoints({{0, 0.1}, {0.4, 0.8}, {1, 0.3}});
    c.BuildTables();
    double p = 0.0;
    for (auto _ : state) {
        p += 0.0001;
        if (p > 1.0) p = 0.0;
        benchmark::DoNotOptimize(c.Evaluate(p, 1.0 - p));
    }
}
BENCHMARK(BM_Evaluate);

}  // namespace
}  // namespace neet
