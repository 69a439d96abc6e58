// Putting a 4096 x 4096 stroke coverage onto a 32-bit layer: Composite(), the tile-aligned serial
// form and the tile-aligned parallel form (threads on and off). Then a 4096 x 4096 32-bit layer
// OVER a half-transparent and an opaque 32-bit layer: Composite() (the tile walk every tiled
// compositor takes), its tile-aligned entry serially and threaded, the same span over plain rows
// and pixman's OVER on plain premultiplied rows. Then 16-bit stroke
// coverage onto 32- and 64-bit layers through the tile-aligned serial and threaded forms, beside
// pixman putting the same coverage (as an a8 mask) OVER a solid colour onto a 32-bit image. Items
// are pixels, so items_per_second / 1e6 is Mpixel/s. The layer composites' ratios to pixman close
// the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "base/system/parallel.h"
#include "image/plain/image.h"
#include "image/spans/paint.h"
#include "image/spans/paint_init.h"
#include "image/tiles/composite.h"
#include "image/tiles/composite_aligned.h"
#include "image/tiles/tile_image.h"
#include "ratio_reporter.h"

#if BRELVANE_HAVE_PIXMAN
#include <pixman.h>
#endif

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

void BM_CompositeFrom8(benchmark::State& state) {
    const Tile8& src = Coverage();
    Tile32& dst = Layer();
    for (auto _ : state) {
        neet::TPaintContext32 ctx;
        InitContext(ctx);
        neet::Composite(ctx, dst, 0, 0, src, 0, 0, kSize, kSize);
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

// The argument is the thread count, so the run shows how the composite scales on this machine.
void BM_CompositeTilesParallel(benchmark::State& state) {
    const int was = neet::GetConfiguredThreadCount();
    neet::SetThreadCount(static_cast<int>(state.range(0)));
    RunParallel(state, true);
    neet::SetThreadCount(was);
}
void BM_CompositeTilesParallelSwitchOff(benchmark::State& state) {
    RunParallel(state, false);
}

// --- 32-bit layer OVER 32-bit layer --------------------------------------------------------------

constexpr int64_t kPixels = int64_t(kSize) * kSize;
constexpr uint32_t kOpaqueWord = 0xFFA0B4C8u;
constexpr uint32_t kHalfWord = 0x80968270u;  // straight (150, 130, 110, 128)
constexpr uint32_t kHalfPremulWord = 0x804B4137u;

// A colourful layer with every kind of alpha, as the plain-row benchmarks use.
uint32_t LayerPixel(int64_t i) {
    const neet::TPixel32 p{uint8_t(i * 7), uint8_t(i * 13), uint8_t(i * 3),
                           uint8_t((i * 5) ^ (i >> 7))};
    return p.ToWord();
}

const Tile32& SourceLayer() {
    static Tile32* image = [] {
        auto* t = new Tile32(kSize, kSize);
        t->EnsureTilesInRect(0, 0, kSize, kSize);
        for (int i = 0; i < t->tileCount; ++i) {
            auto* p = reinterpret_cast<uint32_t*>(t->tiles[i]->pixels);
            for (int k = 0; k < 128 * 128; ++k) p[k] = LayerPixel(int64_t(i) * 128 * 128 + k);
        }
        return t;
    }();
    return *image;
}

// Every tile allocated at one value.
void FillLayer(Tile32& t, uint32_t value) {
    t.EnsureTilesInRect(0, 0, kSize, kSize);
    for (int i = 0; i < t.tileCount; ++i) {
        auto* p = reinterpret_cast<uint32_t*>(t.tiles[i]->pixels);
        std::fill_n(p, 128 * 128, value);
    }
}

Tile32& DestinationLayer() {
    static Tile32* image = new Tile32(kSize, kSize);
    return *image;
}

void InitOver(neet::TPaintContext32& ctx) {
    neet::InitPaintContext32(ctx, neet::kOpNormal);
}

// A half-transparent destination is refilled outside the timing before every pass, since OVER
// makes it more opaque; an opaque one stays opaque.
template <class Pass>
void RunLayerOver(benchmark::State& state, bool half, Pass pass) {
    const Tile32& src = SourceLayer();
    Tile32& dst = DestinationLayer();
    FillLayer(dst, half ? kHalfWord : kOpaqueWord);
    for (auto _ : state) {
        if (half) {
            state.PauseTiming();
            FillLayer(dst, kHalfWord);
            state.ResumeTiming();
        }
        neet::TPaintContext32 ctx;
        InitOver(ctx);
        pass(ctx, dst, src);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void BM_LayerOverComposite(benchmark::State& state, bool half) {
    RunLayerOver(state, half, [](neet::TPaintContext32& ctx, Tile32& dst, const Tile32& src) {
        neet::Composite(ctx, dst, 0, 0, src, 0, 0, kSize, kSize);
    });
}

// The tile walk: the span runs in the destination's tile rows.
void BM_LayerOverTiles(benchmark::State& state, bool half) {
    RunLayerOver(state, half, [](neet::TPaintContext32& ctx, Tile32& dst, const Tile32& src) {
        neet::CompositeImageTiles(ctx, dst, 0, 0, src, neet::TRect(0, 0, kSize, kSize));
    });
}

void BM_LayerOverTilesParallel(benchmark::State& state, bool half) {
    RunLayerOver(state, half, [](neet::TPaintContext32& ctx, Tile32& dst, const Tile32& src) {
        neet::CompositeImageTilesParallel(ctx, dst, 0, 0, src, neet::TRect(0, 0, kSize, kSize));
    });
    state.counters["threads"] = neet::IsMultiThreaded() ? neet::GetThreadLimit() : 1;
}

// The same span over plain 4096 x 4096 rows: what the tiled walk can at best reach.
void BM_LayerOverPlainRows(benchmark::State& state, bool half) {
    std::vector<neet::TPixel32> src(static_cast<size_t>(kPixels));
    for (int64_t i = 0; i < kPixels; ++i) src[size_t(i)] = neet::TPixel32::FromWord(LayerPixel(i));
    const neet::TPixel32 bg = neet::TPixel32::FromWord(half ? kHalfWord : kOpaqueWord);
    std::vector<neet::TPixel32> dst(static_cast<size_t>(kPixels), bg);
    neet::TPaintContext32 ctx;
    InitOver(ctx);
    const neet::TPaintContext32::SpanImage32 span = ctx.GetSpanFuncImage32();
    for (auto _ : state) {
        if (half) {
            state.PauseTiming();
            std::fill(dst.begin(), dst.end(), bg);
            state.ResumeTiming();
        }
        for (int y = 0; y < kSize; ++y) {
            const size_t row = size_t(y) * kSize;
            ctx.x = 0;
            ctx.y = y;
            span(ctx, dst.data() + row, src.data() + row, kSize);
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

#if BRELVANE_HAVE_PIXMAN
// pixman_image_composite32(OVER) of the premultiplied layer onto plain premultiplied rows.
void BM_PixmanLayerOver(benchmark::State& state, bool half) {
    std::vector<uint32_t> src(static_cast<size_t>(kPixels));
    for (int64_t i = 0; i < kPixels; ++i) {
        neet::TPixel32 p = neet::TPixel32::FromWord(LayerPixel(i));
        p.b = uint8_t((p.b * p.a + 127) / 255);
        p.g = uint8_t((p.g * p.a + 127) / 255);
        p.r = uint8_t((p.r * p.a + 127) / 255);
        src[size_t(i)] = p.ToWord();
    }
    const uint32_t bg = half ? kHalfPremulWord : kOpaqueWord;
    std::vector<uint32_t> dst(static_cast<size_t>(kPixels), bg);
    pixman_image_t* srcImage =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, src.data(), kSize * 4);
    pixman_image_t* dstImage =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, dst.data(), kSize * 4);
    for (auto _ : state) {
        if (half) {
            state.PauseTiming();
            std::fill(dst.begin(), dst.end(), bg);
            state.ResumeTiming();
        }
        pixman_image_composite32(PIXMAN_OP_OVER, srcImage, nullptr, dstImage, 0, 0, 0, 0, 0, 0,
                                 kSize, kSize);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    pixman_image_unref(dstImage);
    pixman_image_unref(srcImage);
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK_CAPTURE(BM_PixmanLayerOver, half_dst, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PixmanLayerOver, opaque_dst, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

BENCHMARK_CAPTURE(BM_LayerOverComposite, half_dst, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LayerOverComposite, opaque_dst, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LayerOverTiles, half_dst, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LayerOverTiles, opaque_dst, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LayerOverTilesParallel, half_dst, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LayerOverTilesParallel, opaque_dst, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LayerOverPlainRows, half_dst, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LayerOverPlainRows, opaque_dst, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_CompositeFrom8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompositeTilesSerial)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompositeTilesParallel)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CompositeTilesParallelSwitchOff)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- 16-bit stroke coverage onto 32- and 64-bit layers
// ---------------------------------------------

using Tile16 = neet::CImageTile<neet::CImage16, 128>;
using Tile64 = neet::CImageTile<neet::CImage64, 128>;

// Coverage of a stroke over the whole rectangle, every tile allocated; the value of pixel k of
// tile i, so pixman's mask can hold the same high bytes.
inline uint16_t StrokeCoverage(int i, int k) {
    return uint16_t((k * 37 + i * 11) * 13);
}

const Tile16& Coverage16() {
    static Tile16* image = [] {
        auto* t = new Tile16(kSize, kSize);
        t->EnsureTilesInRect(0, 0, kSize, kSize);
        for (int i = 0; i < t->tileCount; ++i) {
            auto* p = reinterpret_cast<uint16_t*>(t->tiles[i]->pixels);
            for (int k = 0; k < 128 * 128; ++k) p[k] = StrokeCoverage(i, k);
        }
        return t;
    }();
    return *image;
}

Tile64& Layer64() {
    static Tile64* image = [] {
        auto* t = new Tile64(kSize, kSize);
        t->FillRect(0, 0, kSize, kSize, 0xFFFF800090A0B000ull);
        t->EnsureTilesInRect(0, 0, kSize, kSize);
        return t;
    }();
    return *image;
}

// Opacity 200 / 255, or full (which some spans have a faster path for).
template <class Ctx>
void InitStroke(Ctx& ctx, bool full) {
    ctx = Ctx();
    ctx.op = neet::kOpNormal;
    if constexpr (std::is_same_v<Ctx, neet::TPaintContext32>) {
        ctx.colour = neet::TPixel32::FromWord(0xFF2050A0u);
        ctx.opacity = full ? 255 : 200;
    } else {
        ctx.colour = neet::TPixel64::FromWord(0xFFFF20005000A000ull);
        ctx.opacity = full ? 65535 : 51400;
    }
}

// Arguments: 0 for the serial form, else the threaded entry with that many threads; 1 for full
// opacity.
template <class Ctx, class Dst>
void RunStroke16(benchmark::State& state, Dst& dst) {
    const Tile16& src = Coverage16();
    const int threads = static_cast<int>(state.range(0));
    const bool full = state.range(1) != 0;
    const bool was = neet::IsMultiThreaded();
    const int wasCount = neet::GetConfiguredThreadCount();
    neet::SetMultiThreaded(threads > 0);
    if (threads > 0) neet::SetThreadCount(threads);
    const neet::TRect all(0, 0, kSize, kSize);
    for (auto _ : state) {
        Ctx ctx;
        InitStroke(ctx, full);
        if (threads > 0)
            neet::BlendTilesAlignedMT(ctx, dst, 0, 0, src, all);
        else
            neet::BlendTilesAligned(ctx, dst, 0, 0, src, all);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
    state.counters["threads"] = std::max(threads, 1);
    neet::SetMultiThreaded(was);
    neet::SetThreadCount(wasCount);
}

void BM_Stroke16To32(benchmark::State& state) {
    RunStroke16<neet::TPaintContext32>(state, Layer());
}
void BM_Stroke16To64(benchmark::State& state) {
    RunStroke16<neet::TPaintContext64>(state, Layer64());
}
BENCHMARK(BM_Stroke16To32)
    ->ArgsProduct({{0, 1, 2, 4, 8}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Stroke16To64)
    ->ArgsProduct({{0, 1, 2, 4, 8}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#if BRELVANE_HAVE_PIXMAN
// The same coverage's high bytes as an a8 mask, a solid colour OVER an opaque a8r8g8b8 image: the
// reference for one thread. Argument: 1 for full opacity.
void BM_PixmanStrokeMaskOver(benchmark::State& state) {
    const uint32_t opacity = state.range(0) != 0 ? 255 : 200;
    std::vector<uint8_t> mask(static_cast<size_t>(kPixels));
    const int columns = kSize / 128;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int i = x / 128 + (y / 128) * columns, k = (x % 128) + (y % 128) * 128;
            mask[size_t(y) * kSize + size_t(x)] = uint8_t(StrokeCoverage(i, k) >> 8);
        }
    std::vector<uint32_t> dst(static_cast<size_t>(kPixels), 0xFF8090A0u);
    pixman_image_t* maskImage = pixman_image_create_bits(
        PIXMAN_a8, kSize, kSize, reinterpret_cast<uint32_t*>(mask.data()), kSize);
    pixman_image_t* dstImage =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, dst.data(), kSize * 4);
    // (0x20, 0x50, 0xA0) at the opacity, premultiplied.
    const pixman_color_t colour{uint16_t(0x2020 * opacity / 255), uint16_t(0x5050 * opacity / 255),
                                uint16_t(0xA0A0 * opacity / 255), uint16_t(0xFFFF * opacity / 255)};
    pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, solid, maskImage, dstImage, 0, 0, 0, 0, 0, 0,
                                 kSize, kSize);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    pixman_image_unref(solid);
    pixman_image_unref(dstImage);
    pixman_image_unref(maskImage);
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_PixmanStrokeMaskOver)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// Keeps each run's real time (the median with repetitions) and prints the layer composites beside
// pixman's at the end.
class CCompositeReporter : public CRatioReporterBase {
public:
    CCompositeReporter() : CRatioReporterBase(true) {}

    void Finalize() override {
        benchmark::ConsoleReporter::Finalize();
        std::printf("\nLayer OVER layer: pixman's time over ours (>= 1: ours as fast)\n");
        std::printf("%-28s %12s %12s\n", "ours", "half dst", "opaque dst");
        for (const char* run : {"BM_LayerOverComposite", "BM_LayerOverTiles",
                                "BM_LayerOverTilesParallel", "BM_LayerOverPlainRows"}) {
            double ratios[2];
            int k = 0;
            for (const char* dst : {"half_dst", "opaque_dst"}) {
                const std::string suffix = std::string("/") + dst + "/real_time";
                ratios[k++] = Ratio(Time("BM_PixmanLayerOver" + suffix), Time(run + suffix));
            }
            std::printf("%-28s %12.2f %12.2f\n", run + 3, ratios[0], ratios[1]);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CCompositeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
