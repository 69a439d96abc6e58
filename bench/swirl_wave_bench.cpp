// The swirl and wave kernels on a 4096 x 4096 RGBA layer, in the same run as two peers doing the
// same remap: a plain scalar loop over flat pixels (the formula, premultiplied bilinear in
// floats, one thread) and libvips's vips_mapim (bilinear) between vips_premultiply and
// vips_unpremultiply (edges extended by copy, as ours clamp) over an index image made once
// before timing, so vips does only the sampling. Ours runs on one thread and on 8 (threads:1 /
// threads:8), vips likewise with its operation cache off. Compare the times of a pair.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#if BRELVANE_HAVE_VIPS
#include <vips/vips.h>
#endif

#include "bench/filter_bench_support.h"
#include "filters/kernels/swirl_wave.h"
#include "image/tiles/filter_context.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace {

constexpr int kSwirlBenchSize = 4096;
constexpr double kSwirlBenchAngle = 2 * 3.14159265358979323846;
constexpr double kWaveBenchAmplitude = 12.0;
constexpr double kWaveBenchLength = 80.0;

void SwirlBenchPicture(CImageTile32& img, std::vector<uint8_t>* rgba) {
    FilterBenchPicture32(img, rgba, kSwirlBenchSize, 4242, FilterBenchNoisePixel);
}

// Where a pixel centre reads from, by kind (0 swirl, 1 wave).
void SourceOf(int kind, double px, double py, double& sx, double& sy) {
    if (kind == 0)
        SwirlSource(kSwirlBenchSize, kSwirlBenchSize, kSwirlBenchAngle, px, py, sx, sy);
    else
        WaveSource(kSwirlBenchSize, kSwirlBenchSize, kWaveBenchAmplitude, kWaveBenchLength, px, py,
                   sx, sy);
}

void BM_OurDistort(benchmark::State& state) {
    CImageTile32 img, copy;
    SwirlBenchPicture(copy, nullptr);
    img.Resize(kSwirlBenchSize, kSwirlBenchSize);
    img.CopyFrom(copy);
    CImageFilter job;
    job.SetTarget(img, nullptr);
    const int kind = int(state.range(0));
    FilterBenchUseThreads(int(state.range(1)));
    for (auto _ : state) {
        const bool ok = kind == 0 ? Swirl32(job, img, copy, kSwirlBenchAngle)
                                  : Wave32(job, img, copy, kWaveBenchAmplitude, kWaveBenchLength);
        if (!ok) state.SkipWithError("kernel failed");
        benchmark::ClobberMemory();
    }
    FilterBenchRestoreThreads();
    FilterBenchRate(state, kSwirlBenchSize);
}

// The straightforward version: flat B, G, R, A words, the map per pixel, premultiplied bilinear
// in floats with the coordinates clamped to the image.
void BM_ScalarDistort(benchmark::State& state) {
    CImageTile32 unused;
    std::vector<uint8_t> rgba;
    SwirlBenchPicture(unused, &rgba);
    const int n = kSwirlBenchSize;
    std::vector<uint8_t> out(rgba.size());
    const int kind = int(state.range(0));
    for (auto _ : state) {
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                double sx = 0, sy = 0;
                SourceOf(kind, x + 0.5, y + 0.5, sx, sy);
                const double u = std::min(std::max(sx - 0.5, 0.0), double(n - 1));
                const double v = std::min(std::max(sy - 0.5, 0.0), double(n - 1));
                const int x0 = int(u), y0 = int(v);
                const int x1 = std::min(x0 + 1, n - 1), y1 = std::min(y0 + 1, n - 1);
                const float fx = float(u - x0), fy = float(v - y0);
                const float w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
                const uint8_t* p[4] = {
                    &rgba[(size_t(y0) * n + x0) * 4], &rgba[(size_t(y0) * n + x1) * 4],
                    &rgba[(size_t(y1) * n + x0) * 4], &rgba[(size_t(y1) * n + x1) * 4]};
                float a = 0, c[3] = {0, 0, 0};
                for (int i = 0; i < 4; ++i) {
                    const float wa = w[i] * p[i][3];
                    a += wa;
                    for (int k = 0; k < 3; ++k) c[k] += wa * p[i][k];
                }
                uint8_t* o = &out[(size_t(y) * n + x) * 4];
                const float inv = a > 0 ? 1.0f / a : 0.0f;
                for (int k = 0; k < 3; ++k) o[k] = uint8_t(c[k] * inv + 0.5f);
                o[3] = uint8_t(a + 0.5f);
            }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    FilterBenchRate(state, kSwirlBenchSize);
}

BENCHMARK(BM_OurDistort)
    ->ArgsProduct({{0, 1}, {1, 8}})
    ->ArgNames({"wave", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ScalarDistort)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("wave")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#if BRELVANE_HAVE_VIPS
void BM_VipsMapim(benchmark::State& state) {
    static const bool ready = [] {
        if (VIPS_INIT("swirl_wave_bench") != 0) return false;
        vips_cache_set_max(0);
        return true;
    }();
    if (!ready) {
        state.SkipWithError("no vips");
        return;
    }
    CImageTile32 unused;
    std::vector<uint8_t> rgba;
    SwirlBenchPicture(unused, &rgba);
    const int n = kSwirlBenchSize;
    const int kind = int(state.range(0));
    // vips reads index (x, y) as the pixel whose top-left corner is there.
    std::vector<float> index(size_t(n) * n * 2);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            double sx = 0, sy = 0;
            SourceOf(kind, x + 0.5, y + 0.5, sx, sy);
            index[(size_t(y) * n + x) * 2] = float(sx - 0.5);
            index[(size_t(y) * n + x) * 2 + 1] = float(sy - 0.5);
        }
    vips_concurrency_set(int(state.range(1)));
    for (auto _ : state) {
        VipsImage* in =
            vips_image_new_from_memory(rgba.data(), rgba.size(), n, n, 4, VIPS_FORMAT_UCHAR);
        VipsImage* map = vips_image_new_from_memory(index.data(), index.size() * sizeof(float), n,
                                                    n, 2, VIPS_FORMAT_FLOAT);
        VipsImage *pre = nullptr, *mapped = nullptr, *un = nullptr, *out = nullptr;
        bool ok = vips_premultiply(in, &pre, nullptr) == 0 &&
                  vips_mapim(pre, &mapped, map, "premultiplied", TRUE, "extend", VIPS_EXTEND_COPY,
                             nullptr) == 0 &&
                  vips_unpremultiply(mapped, &un, nullptr) == 0 &&
                  vips_cast(un, &out, VIPS_FORMAT_UCHAR, nullptr) == 0;
        VipsImage* mem = vips_image_new_memory();
        if (!ok || vips_image_write(out, mem) != 0) state.SkipWithError(vips_error_buffer());
        benchmark::ClobberMemory();
        for (VipsImage* image : {mem, out, un, mapped, pre, map, in})
            if (image) g_object_unref(image);
    }
    FilterBenchRate(state, kSwirlBenchSize);
}
BENCHMARK(BM_VipsMapim)
    ->ArgsProduct({{0, 1}, {1, 8}})
    ->ArgNames({"wave", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

}  // namespace
}  // namespace neet
