// Round dabs per second into an 8-bit coverage tiled image (the stroke's work image), by radius:
// the serial renderer, and the banded renderer with the thread pool on and off (600 shows the
// size the bands are made for). Soft dabs into 32- and 64-bit tiled images, 16 per round, at full
// and half opacity, side by side with libmypaint's tiled surface painting the same dabs where it is
// installed (their ratios close the run). Textured dabs
// through the per-tile renderers. The airbrush's soft dabs (radius 75, as its radius 50 is drawn)
// into a 16-bit tiled image through the round-dab tile driver, by build of the per-tile kernels,
// beside libmypaint's soft dabs of that radius.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/system/parallel.h"
#include "brush/raster/round_dab.h"
#include "image/raster/dab.h"
#include "image/raster/dab_depth_internal.h"
#include "image/raster/dab_tile.h"
#include "ratio_reporter.h"

#if defined(BRELVANE_HAVE_MYPAINT)
#include <mypaint-fixed-tiled-surface.h>
#include <mypaint-surface.h>
#endif

namespace {

constexpr int kImageSize = 2048;

// Dab centres along a diagonal stroke with changing sub-pixel offsets, so no two dabs of a run
// hit the pixel grid the same way.
neet::TCircle DabAt(int64_t i, double r) {
    const double step = 0.37 * r + 0.61;
    const double span = kImageSize - 2 * r - 4;
    const double t = std::fmod(i * step, span);
    return neet::TCircle{r + 2 + t, r + 2 + std::fmod(t * 0.73 + i * 0.29, span), r};
}

enum EPath { kSerial, kParallelThreaded, kParallelSingle };

void RunDabs(benchmark::State& state, EPath path, bool soft) {
    const double r = static_cast<double>(state.range(0));
    neet::CImageTile8 image(kImageSize, kImageSize);
    neet::TDabStyle8 style;
    style.opacity = 128;  // mix, not store, so every dab does the full work
    style.falloff = soft;
    neet::SetMultiThreaded(path != kParallelSingle);
    int64_t i = 0;
    for (auto _ : state) {
        const neet::TCircle c = DabAt(i++, r);
        const bool ok = path == kSerial ? neet::RenderDab8(style, image, c)
                                        : neet::RenderDabParallel8(style, image, c);
        benchmark::DoNotOptimize(ok);
    }
    neet::SetMultiThreaded(true);
    state.SetItemsProcessed(state.iterations());
    state.counters["threads"] = path == kParallelThreaded ? neet::ClampThreadCount(8) : 1;
}

void BM_DabSerial(benchmark::State& state) {
    RunDabs(state, kSerial, false);
}
void BM_DabParallel(benchmark::State& state) {
    RunDabs(state, kParallelThreaded, false);
}
void BM_DabParallelSwitchOff(benchmark::State& state) {
    RunDabs(state, kParallelSingle, false);
}
void BM_DabSerialFalloff(benchmark::State& state) {
    RunDabs(state, kSerial, true);
}
void BM_DabParallelFalloff(benchmark::State& state) {
    RunDabs(state, kParallelThreaded, true);
}

// A round of soft dabs, as a stroke's motion event paints them: 16 dabs, each a step further.
constexpr int kDabsPerRound = 16;

// Opaque white at full opacity or half of it; the wide bell is the falloff nearest to libmypaint's
// hardness 0.5 (its weight per pixel costs the same table lookup whatever the curve). libmypaint's
// fixed surface allocates and fills its whole buffer when it is made, so the tiles are made before
// the clock starts too; BM_SoftDab64Lazy leaves them to the first dab that meets each (a fresh
// image's page faults then count as well). A 32-bit layer is the default colour layer.
template <int Bits>
void SoftDab(benchmark::State& state, double r, int opacityPercent, bool tilesFirst = true) {
    typename neet::TDabDepth<Bits>::Tiled image(kImageSize, kImageSize);
    if (tilesFirst && !image.AllocateAllTiles()) {
        state.SkipWithError("no memory for the tiles");
        return;
    }
    typename neet::TDabDepth<Bits>::Style style;
    style.falloff = true;
    style.falloffKind = 1;
    constexpr int kFull = static_cast<int>(neet::TDabDepth<Bits>::kFull);
    style.opacity = static_cast<decltype(style.opacity)>((kFull * opacityPercent + 50) / 100);
    int64_t i = 0;
    for (auto _ : state) {
        bool ok = true;
        for (int k = 0; k < kDabsPerRound; ++k) {
            if constexpr (Bits == 32)
                ok &= neet::RenderDab32(style, image, DabAt(i++, r));
            else
                ok &= neet::RenderDab64(style, image, DabAt(i++, r));
        }
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(state.iterations() * kDabsPerRound);
}
void SoftDab64(benchmark::State& state, double r, bool tilesFirst = true) {
    SoftDab<64>(state, r, 100, tilesFirst);
}
// Arguments: radius, opacity in percent.
void BM_SoftDab32(benchmark::State& state) {
    SoftDab<32>(state, static_cast<double>(state.range(0)), static_cast<int>(state.range(1)));
}
BENCHMARK(BM_SoftDab32)
    ->ArgsProduct({{2, 20, 200}, {100, 50}})
    ->ArgNames({"r", "opacity"})
    ->UseRealTime();
void BM_SoftDab64(benchmark::State& state) {
    SoftDab<64>(state, static_cast<double>(state.range(0)), static_cast<int>(state.range(1)));
}
BENCHMARK(BM_SoftDab64)
    ->ArgsProduct({{2, 20, 200}, {100, 50}})
    ->ArgNames({"r", "opacity"})
    ->UseRealTime();
void BM_SoftDab64Lazy(benchmark::State& state) {
    SoftDab64(state, static_cast<double>(state.range(0)), false);
}
BENCHMARK(BM_SoftDab64Lazy)->Arg(2)->Arg(20)->Arg(200)->UseRealTime();

// The same by each build of the row kernels: 0 SSE2, 1 SSE4.1, 2 AVX2, 3 AVX-512 (skipped where
// missing).
void BM_SoftDab64Level(benchmark::State& state) {
    if (!neet::SetDabKernelLevel(static_cast<int>(state.range(0)))) {
        state.SkipWithError("instruction set missing");
        return;
    }
    SoftDab64(state, static_cast<double>(state.range(1)));
    neet::SetDabKernelLevel(-1);
}
BENCHMARK(BM_SoftDab64Level)->ArgsProduct({{0, 1, 2, 3}, {2, 20, 200}})->UseRealTime();

// The composite row kernel alone by build, on a row of n translucent and opaque pixels with soft
// weights, as the middle of a stroke gives it: pixels per second.
void BM_DabCompositeRowLevel(benchmark::State& state) {
    if (!neet::SetDabKernelLevel(static_cast<int>(state.range(0)))) {
        state.SkipWithError("instruction set missing");
        return;
    }
    const int n = static_cast<int>(state.range(1));
    std::vector<uint64_t> row(n), work(n);
    std::vector<int32_t> vals(n);
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int i = 0; i < n; ++i) {
        const uint64_t a = (next() & 3) == 0 ? 65535 : 20000 + next() % 40000;
        row[i] = (a << 48) | (uint64_t(next() & 0xFFFF) << 32) | (next() & 0xFFFFFFFFu);
        vals[i] = static_cast<int32_t>(next() % 65536);
    }
    for (auto _ : state) {
        work = row;
        neet::DabCompositeRow64(work.data(), vals.data(), 0, 0xFFFFFFFFFFFFFFFFull, n);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
    neet::SetDabKernelLevel(-1);
}
BENCHMARK(BM_DabCompositeRowLevel)->ArgsProduct({{0, 2, 3}, {5, 40, 128}});

// The airbrush's dab as its painter sets it up: 16-bit value, falloff, mixing, the default grid,
// at a partial opacity as pressure gives it.
void AirDab16(benchmark::State& state, int level) {
    if (level >= 0 && !neet::SetDabKernelLevel(level)) {
        state.SkipWithError("instruction set missing");
        return;
    }
    const double r = static_cast<double>(state.range(0));
    neet::CImageTile16 image(kImageSize, kImageSize);
    if (!image.AllocateAllTiles()) {
        state.SkipWithError("no memory for the tiles");
        return;
    }
    neet::TRoundDab16 d;
    d.colour = 65535;
    d.opacity = 40000;
    d.supersample = 5;
    d.falloff = true;
    const neet::TDabMaskTexture extra;
    int64_t i = 0;
    for (auto _ : state) {
        bool ok = true;
        for (int k = 0; k < kDabsPerRound; ++k) {
            neet::TRoundDabStats stats;
            ok &= neet::DrawRoundDab16(d, image, DabAt(i++, r), extra, stats);
        }
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(state.iterations() * kDabsPerRound);
    neet::SetDabKernelLevel(-1);
}
void BM_AirDab16(benchmark::State& state) {
    AirDab16(state, -1);
}
BENCHMARK(BM_AirDab16)->Arg(20)->Arg(75)->Arg(200)->UseRealTime();
// 0 SSE2, 1 SSE4.1, 2 AVX2, 3 AVX-512.
void BM_AirDab16Level(benchmark::State& state) {
    AirDab16(state, static_cast<int>(state.range(1)));
}
BENCHMARK(BM_AirDab16Level)
    ->ArgsProduct({{75}, {0, 1, 2, 3}})
    ->ArgNames({"r", "level"})
    ->UseRealTime();

// Textured dabs through the per-tile renderers, one 128 x 128 tile a dab: the texture mode
// (0 blend, 1 subtract, 2 multiply), its strength (partial, full), the radius (30: the sampled
// edge renderer, 100: the large one) and the tile depth (8 or 64 bits). Items are dab tiles.
void TexturedDabTile(benchmark::State& state, bool wide) {
    neet::CImage8 texture(61, 47);  // odd sides, so the wrap comes every few dozen pixels
    for (int y = 0; y < texture.height; ++y)
        for (int x = 0; x < texture.width; ++x)
            texture.PixelPtr(0, y)[x] = static_cast<uint8_t>(x * 37 + y * 11);
    neet::TDabTileJob job;
    job.x = 64.3;
    job.y = 63.7;
    job.r = static_cast<double>(state.range(2));
    job.w = job.h = 128;
    job.texture = &texture;
    job.textureMode = static_cast<int32_t>(state.range(0));
    job.textureStrength = static_cast<int32_t>(state.range(1));
    neet::TDabStyle8 style8;
    style8.opacity = 200;
    neet::TDabStyle64 style64;
    style64.opacity = 50000;
    neet::CImage8 tile8(128, 128);
    neet::CImage64 tile64(128, 128);
    for (auto _ : state) {
        const bool ok = wide ? neet::PaintDabTile64(style64, tile64, job)
                             : neet::PaintDabTile8(style8, tile8, job);
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
void BM_TexturedDabTile8(benchmark::State& state) {
    TexturedDabTile(state, false);
}
void BM_TexturedDabTile64(benchmark::State& state) {
    TexturedDabTile(state, true);
}
BENCHMARK(BM_TexturedDabTile8)->ArgsProduct({{0, 1, 2}, {200, 255}, {30, 100}});
BENCHMARK(BM_TexturedDabTile64)->ArgsProduct({{0, 1, 2}, {200, 255}, {30, 100}});

#if defined(BRELVANE_HAVE_MYPAINT)
// Arguments: radius, opacity in percent.
void BM_SoftDabMyPaint(benchmark::State& state) {
    const double r = static_cast<double>(state.range(0));
    const float opaque = static_cast<float>(state.range(1)) / 100.0f;
    MyPaintFixedTiledSurface* fixed = mypaint_fixed_tiled_surface_new(kImageSize, kImageSize);
    MyPaintSurface* surface = mypaint_fixed_tiled_surface_interface(fixed);
    int64_t i = 0;
    for (auto _ : state) {
        mypaint_surface_begin_atomic(surface);
        for (int k = 0; k < kDabsPerRound; ++k) {
            const neet::TCircle c = DabAt(i++, r);
            mypaint_surface_draw_dab(surface, float(c.x), float(c.y), float(c.r), 1.0f, 1.0f, 1.0f,
                                     opaque, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        }
        MyPaintRectangle roi;
        mypaint_surface_end_atomic(surface, &roi);
        benchmark::DoNotOptimize(roi);
    }
    state.SetItemsProcessed(state.iterations() * kDabsPerRound);
    mypaint_surface_unref(surface);
}
BENCHMARK(BM_SoftDabMyPaint)
    ->ArgsProduct({{2, 20, 75, 200}, {100, 50}})
    ->ArgNames({"r", "opacity"})
    ->UseRealTime();
#endif

BENCHMARK(BM_DabSerial)->Arg(2)->Arg(20)->Arg(200)->Arg(600)->UseRealTime();
BENCHMARK(BM_DabParallel)->Arg(2)->Arg(20)->Arg(200)->Arg(600)->UseRealTime();
BENCHMARK(BM_DabParallelSwitchOff)->Arg(2)->Arg(20)->Arg(200)->Arg(600)->UseRealTime();
BENCHMARK(BM_DabSerialFalloff)->Arg(2)->Arg(20)->Arg(200)->UseRealTime();
BENCHMARK(BM_DabParallelFalloff)->Arg(2)->Arg(20)->Arg(200)->UseRealTime();

// Keeps each run's real time (the median with repetitions) and prints the soft dabs beside
// libmypaint's at the end.
class CDabReporter : public CRatioReporterBase {
public:
    CDabReporter() : CRatioReporterBase(true) {}

    void Finalize() override {
        benchmark::ConsoleReporter::Finalize();
        std::printf("\nSoft dabs, %d a round: libmypaint's time over ours (>= 1: ours as fast)\n",
                    kDabsPerRound);
        std::printf("%-8s %-8s %10s %10s\n", "r", "opacity", "32-bit", "64-bit");
        for (int r : {2, 20, 200}) {
            for (int opacity : {100, 50}) {
                const std::string args = "/r:" + std::to_string(r) +
                                         "/opacity:" + std::to_string(opacity) + "/real_time";
                const double theirs = Time("BM_SoftDabMyPaint" + args);
                std::printf("%-8d %-8d %10.2f %10.2f\n", r, opacity,
                            Ratio(theirs, Time("BM_SoftDab32" + args)),
                            Ratio(theirs, Time("BM_SoftDab64" + args)));
            }
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CDabReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
