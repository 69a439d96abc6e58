// The texture fill of the Japanese patterns: a 512 x 512 colour texture laid over a fully
// allocated 4096 x 4096 32-bit layer, turned by 30 degrees and sampled bilinearly with repeat,
// on the calling thread and as tile jobs; beside pixman compositing the same texture with
// PIXMAN_OP_OVER, an affine transform, PIXMAN_FILTER_BILINEAR and PIXMAN_REPEAT_NORMAL over the
// same destination (premultiplied a8r8g8b8; the texture is opaque, so straight equals
// premultiplied). Items are destination pixels, so items_per_second / 1e6 is Mpixel/s. The
// paired runs time ours and pixman in turn in one benchmark, so both meet the same machine load;
// their counters give the medians (ours_ms, peer_ms) and ours over pixman's. The pool's speed-up
// over our own single thread is timed the same way.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/system/parallel.h"
#include "bench/paired_timing.h"
#include "image/raster/halftone.h"
#include "image/raster/texture_fill.h"
#include "image/tiles/tile_image.h"

#if BRELVANE_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int kLayer = 4096;
constexpr int kTexture = 512;
constexpr double kAngle = 30.0 * 3.14159265358979323846 / 180.0;

using Tile32 = neet::CImageTile<neet::CImage32, 128>;

uint32_t TexturePixel(int x, int y) {
    // Opaque and varied, so that few bilinear taps are equal.
    const uint32_t r = uint32_t(x * 3 + (y >> 2)) & 255, g = uint32_t(y * 5 + (x >> 3)) & 255;
    const uint32_t b = uint32_t((x ^ y) * 7) & 255;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

const Tile32& Texture() {
    static Tile32* image = [] {
        auto* t = new Tile32(kTexture, kTexture);
        for (int y = 0; y < kTexture; ++y)
            for (int x = 0; x < kTexture; ++x) t->SetPixel(x, y, TexturePixel(x, y));
        return t;
    }();
    return *image;
}

Tile32& Layer() {
    static Tile32* image = [] {
        auto* t = new Tile32(kLayer, kLayer);
        t->EnsureTilesInRect(0, 0, kLayer, kLayer);
        return t;
    }();
    return *image;
}

void Finish(benchmark::State& state, int threads) {
    state.SetItemsProcessed(state.iterations() * int64_t(kLayer) * kLayer);
    state.counters["threads"] = threads;
}

void FillOnce() {
    neet::TTextureFillParam param;
    param.angle = kAngle;
    param.bilinear = true;
    static const neet::CDitherSettings dither;
    const bool ok =
        neet::TextureFill8(&Layer(), nullptr, nullptr, neet::TRect(0, 0, kLayer, kLayer), nullptr,
                           Texture(), param, dither);
    benchmark::DoNotOptimize(ok);
}

void Fill(benchmark::State& state, bool threaded) {
    neet::SetMultiThreaded(threaded);
    for (auto _ : state) FillOnce();
    neet::SetMultiThreaded(true);
    Finish(state, threaded ? neet::GetThreadLimit() : 1);
}

void BM_TextureFillSerial(benchmark::State& state) {
    Fill(state, false);
}
BENCHMARK(BM_TextureFillSerial)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TextureFillThreads(benchmark::State& state) {
    Fill(state, true);
}
BENCHMARK(BM_TextureFillThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

// Process CPU milliseconds: the pool's threads count as well as the caller.
double ProcessCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

// Ours on the pool against ours on the calling thread, timed in turn (which goes first
// alternates) so that both meet the same load: the medians of wall and process CPU time, and
// how many times faster the pool's wall time is.
void BM_TextureFillThreadsAgainstSerial(benchmark::State& state) {
    std::vector<double> wall[2], cpu[2];
    const auto timed = [&](int threaded) {
        neet::SetMultiThreaded(threaded != 0);
        const auto w0 = std::chrono::steady_clock::now();
        const double c0 = ProcessCpuMs();
        FillOnce();
        cpu[threaded].push_back(ProcessCpuMs() - c0);
        wall[threaded].push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0)
                .count());
        neet::SetMultiThreaded(true);
    };
    bool threadsFirst = true;
    for (auto _ : state) {
        timed(threadsFirst ? 1 : 0);
        timed(threadsFirst ? 0 : 1);
        threadsFirst = !threadsFirst;
    }
    const double threadsMs = MedianOf(wall[1]), serialMs = MedianOf(wall[0]);
    state.counters["threads_ms"] = threadsMs;
    state.counters["serial_ms"] = serialMs;
    state.counters["speedup"] = threadsMs > 0 ? serialMs / threadsMs : 0;
    state.counters["threads_cpu_ms"] = MedianOf(cpu[1]);
    state.counters["serial_cpu_ms"] = MedianOf(cpu[0]);
    state.counters["threads"] = neet::GetThreadLimit();
}
BENCHMARK(BM_TextureFillThreadsAgainstSerial)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(15);

#if BRELVANE_HAVE_PIXMAN

// The same texture, transform, filter and repeat in pixman, over a plain destination.
struct TPixmanFill {
    std::vector<uint32_t> srcPixels, dstPixels;
    pixman_image_t* src = nullptr;
    pixman_image_t* dst = nullptr;

    TPixmanFill() : srcPixels(size_t(kTexture) * kTexture), dstPixels(size_t(kLayer) * kLayer, 0) {
        for (int y = 0; y < kTexture; ++y)
            for (int x = 0; x < kTexture; ++x)
                srcPixels[size_t(y) * kTexture + x] = TexturePixel(x, y);
        src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kTexture, kTexture, srcPixels.data(),
                                       kTexture * 4);
        dst =
            pixman_image_create_bits(PIXMAN_a8r8g8b8, kLayer, kLayer, dstPixels.data(), kLayer * 4);
        const double c = std::cos(-kAngle), s = std::sin(-kAngle), h = kTexture / 2.0;
        pixman_f_transform ft;
        ft.m[0][0] = c;
        ft.m[0][1] = -s;
        ft.m[0][2] = h;
        ft.m[1][0] = s;
        ft.m[1][1] = c;
        ft.m[1][2] = h;
        ft.m[2][0] = 0;
        ft.m[2][1] = 0;
        ft.m[2][2] = 1;
        pixman_transform_t t;
        pixman_transform_from_pixman_f_transform(&t, &ft);
        pixman_image_set_transform(src, &t);
        pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_set_repeat(src, PIXMAN_REPEAT_NORMAL);
    }
    ~TPixmanFill() {
        pixman_image_unref(src);
        pixman_image_unref(dst);
    }
    void Run() {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kLayer,
                                 kLayer);
        benchmark::DoNotOptimize(dstPixels.data());
    }
};

// Ours on one thread or on the pool, pixman on one thread, timed in turn.
void Paired(benchmark::State& state, bool threaded) {
    TPixmanFill peer;
    RunPaired(
        state,
        [threaded] {
            neet::SetMultiThreaded(threaded);
            FillOnce();
            neet::SetMultiThreaded(true);
        },
        [&peer] { peer.Run(); });
    state.counters["threads"] = threaded ? neet::GetThreadLimit() : 1;
}

void BM_TextureFillPairedSerial(benchmark::State& state) {
    Paired(state, false);
}
BENCHMARK(BM_TextureFillPairedSerial)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);

void BM_TextureFillPairedThreads(benchmark::State& state) {
    Paired(state, true);
}
BENCHMARK(BM_TextureFillPairedThreads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);

void BM_PixmanTextureRepeat(benchmark::State& state) {
    TPixmanFill peer;
    for (auto _ : state) peer.Run();
    Finish(state, 1);
}
BENCHMARK(BM_PixmanTextureRepeat)->Unit(benchmark::kMillisecond)->UseRealTime();

#endif

}  // namespace
