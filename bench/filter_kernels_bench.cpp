// The filter kernels on a 4096 x 4096 RGBA layer and an 8-bit layer, in the same run as libvips
// doing the same work in memory: the blur at σ 4 and 40 against vips_gaussblur between
// vips_premultiply and vips_unpremultiply (8-bit: gaussblur alone), the unsharp mask against
// gaussblur, subtract, vips_linear and add, the mosaic against vips_shrink plus vips_zoom. Each
// runs on one thread (our pool off, vips_concurrency_set(1)) and on 8 (threads:1 / threads:8);
// vips's operation cache is off so every iteration computes. Compare the times of a pair.
// The previews redraw a 1920 x 1080 view of a 4096 x 4096 layer at zoom 1 and 0.25 (the goal is
// 100 ms each), beside vips blurring a 1920 x 1080 picture as the blur preview does at zoom 1.
// The Scaling benchmarks time our kernels on one thread and on eight in turn within one run, for
// the eight-thread speed-up under whatever load the machine has.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#if BRELVANE_HAVE_VIPS
#include <vips/vips.h>
#endif

#include "base/system/parallel.h"
#include "bench/filter_bench_support.h"
#include "bench/paired_timing.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "canvas/view/view_param.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "filters/kernels/filter_kernels.h"
#include "filters/kernels/mosaic.h"
#include "filters/kernels/noise.h"
#include "filters/kernels/unsharp.h"
#include "image/plain/image.h"
#include "image/tiles/filter_context.h"
#include "image/tiles/gauss_blur.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace {

constexpr int kSize = 4096;
constexpr int kMosaicBlock = 16;
constexpr int kUnsharpAmount = 80;
constexpr double kUnsharpRadius = 4.0;

void Picture32(CImageTile32& img, std::vector<uint8_t>* rgba) {
    FilterBenchPicture32(img, rgba, kSize, 12345, FilterBenchNoisePixel);
}

void Picture8(CImageTile8& img, std::vector<uint8_t>* grey) {
    FilterBenchPicture8(img, grey, kSize, 999, [](uint32_t& s, int x, int y) {
        return uint8_t(FilterBenchNoisePixel(s, x, y) >> 4);
    });
}

void Rate(benchmark::State& state) {
    FilterBenchRate(state, kSize);
}

void UseThreads(benchmark::State& state) {
    FilterBenchUseThreads(int(state.range(1)));
}

void Restore() {
    FilterBenchRestoreThreads();
}

template <class Img, class Fill, class Run>
void RunOurs(benchmark::State& state, Fill fill, Run run) {
    Img img;
    fill(img, nullptr);
    CImageFilter job;
    job.SetTarget(img, nullptr);
    UseThreads(state);
    for (auto _ : state) {
        if (!run(job, img)) state.SkipWithError("kernel failed");
        benchmark::ClobberMemory();
    }
    Restore();
    Rate(state);
}

void BM_OurBlur32(benchmark::State& state) {
    RunOurs<CImageTile32>(state, Picture32, [&](const CImageFilter& job, CImageTile32& img) {
        return CGaussBlur::Blur32(job, img, double(state.range(0)));
    });
}
void BM_OurBlur8(benchmark::State& state) {
    RunOurs<CImageTile8>(state, Picture8, [&](const CImageFilter& job, CImageTile8& img) {
        return CGaussBlur::Blur8(job, img, double(state.range(0)));
    });
}
void BM_OurUnsharp32(benchmark::State& state) {
    RunOurs<CImageTile32>(state, Picture32, [&](const CImageFilter& job, CImageTile32& img) {
        return UnsharpMask32(job, img, kUnsharpRadius, kUnsharpAmount);
    });
}
void BM_OurMosaic32(benchmark::State& state) {
    RunOurs<CImageTile32>(state, Picture32, [&](const CImageFilter& job, CImageTile32& img) {
        return Mosaic32(job, img, int(state.range(0)), int(state.range(0)), true);
    });
}
void BM_OurMosaic8(benchmark::State& state) {
    RunOurs<CImageTile8>(state, Picture8, [&](const CImageFilter& job, CImageTile8& img) {
        return Mosaic8(job, img, int(state.range(0)), int(state.range(0)), true);
    });
}

#define BRELVANE_FILTER_BENCH(name, first) \
    BENCHMARK(name)                        \
        ->ArgsProduct({{first}, {1, 8}})   \
        ->ArgNames({"param", "threads"})   \
        ->Unit(benchmark::kMillisecond)    \
        ->UseRealTime()

BRELVANE_FILTER_BENCH(BM_OurBlur32, 4)->Args({40, 1})->Args({40, 8});
BRELVANE_FILTER_BENCH(BM_OurBlur8, 4)->Args({40, 1})->Args({40, 8});
BRELVANE_FILTER_BENCH(BM_OurUnsharp32, 4);
BRELVANE_FILTER_BENCH(BM_OurMosaic32, kMosaicBlock);
BRELVANE_FILTER_BENCH(BM_OurMosaic8, kMosaicBlock);

double ProcessCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

// Eight threads against one on the same kernel and picture, timed in turn within each iteration
// (which goes first alternates) so both meet the same load of a shared machine. Counters: the
// median wall and process CPU milliseconds (all threads) of each, the speed-up (one's wall over
// eight's) and the processors eight kept busy (its CPU over its wall): a serial part shows as
// fewer than eight busy while the speed-up falls short.
template <class Img, class Fill, class Run>
void RunScaling(benchmark::State& state, Fill fill, Run run) {
    Img img;
    fill(img, nullptr);
    CImageFilter job;
    job.SetTarget(img, nullptr);
    std::vector<double> wall[2], cpu[2];
    bool oneFirst = true;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const int who = (k == 0) == oneFirst ? 0 : 1;
            FilterBenchUseThreads(who == 0 ? 1 : 8);
            const auto w0 = std::chrono::steady_clock::now();
            const double c0 = ProcessCpuMs();
            if (!run(job, img)) state.SkipWithError("kernel failed");
            cpu[who].push_back(ProcessCpuMs() - c0);
            wall[who].push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0)
                    .count());
            benchmark::ClobberMemory();
        }
        oneFirst = !oneFirst;
    }
    Restore();
    const double one = MedianOf(wall[0]), eight = MedianOf(wall[1]);
    state.counters["one_ms"] = one;
    state.counters["eight_ms"] = eight;
    state.counters["one_cpu_ms"] = MedianOf(cpu[0]);
    state.counters["eight_cpu_ms"] = MedianOf(cpu[1]);
    state.counters["speedup"] = eight > 0 ? one / eight : 0;
    state.counters["eight_busy"] = eight > 0 ? MedianOf(cpu[1]) / eight : 0;
}

void BM_ScalingBlur8(benchmark::State& state) {
    RunScaling<CImageTile8>(state, Picture8, [&](const CImageFilter& job, CImageTile8& img) {
        return CGaussBlur::Blur8(job, img, double(state.range(0)));
    });
}
void BM_ScalingBlur32(benchmark::State& state) {
    RunScaling<CImageTile32>(state, Picture32, [&](const CImageFilter& job, CImageTile32& img) {
        return CGaussBlur::Blur32(job, img, double(state.range(0)));
    });
}
void BM_ScalingMosaic32(benchmark::State& state) {
    RunScaling<CImageTile32>(state, Picture32, [&](const CImageFilter& job, CImageTile32& img) {
        return Mosaic32(job, img, int(state.range(0)), int(state.range(0)), true);
    });
}
void BM_ScalingMosaic8(benchmark::State& state) {
    RunScaling<CImageTile8>(state, Picture8, [&](const CImageFilter& job, CImageTile8& img) {
        return Mosaic8(job, img, int(state.range(0)), int(state.range(0)), true);
    });
}
#define BRELVANE_SCALING_BENCH(name) \
    BENCHMARK(name)->ArgName("param")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)
BRELVANE_SCALING_BENCH(BM_ScalingBlur8)->Arg(4)->Arg(40);
BRELVANE_SCALING_BENCH(BM_ScalingBlur32)->Arg(4)->Arg(40);
BRELVANE_SCALING_BENCH(BM_ScalingMosaic32)->Arg(kMosaicBlock);
BRELVANE_SCALING_BENCH(BM_ScalingMosaic8)->Arg(kMosaicBlock);

// A 4096 x 4096 picture layer in a 1920 x 1080 view at the zoom (percent); each iteration
// rebuilds the preview copies, filters them and redraws the view.
template <class Preview>
void RunPreview(benchmark::State& state, Preview preview) {
    CMangaManager manager;
    KeshelCanvas canvas(&manager);
    if (!canvas.IsValid() || !canvas.GetEngine()->Initialize(kSize, kSize, kLayer32bpp)) {
        state.SkipWithError("no canvas");
        return;
    }
    Picture32(canvas.GetEngine()->GetLayer(0)->GetImage32(), nullptr);
    canvas.Resize(1920, 1080);
    canvas.GetView()->GetParam()->SetZoom(double(state.range(0)) / 100.0);
    canvas.GetView()->PlaceDocumentPoint(kSize / 2, kSize / 2, 960, 540);
    canvas.UpdateView();
    BeforeFilter(canvas);
    for (auto _ : state) {
        preview(canvas);
        benchmark::ClobberMemory();
    }
    AfterFilter(canvas);
}

void BM_PreviewGauss(benchmark::State& state) {
    RunPreview(state, [](KeshelCanvas& c) { PreviewGaussBlurFilter(c, 4.0); });
}
void BM_PreviewMosaic(benchmark::State& state) {
    RunPreview(state,
               [](KeshelCanvas& c) { PreviewMosaicFilter(c, kMosaicBlock, kMosaicBlock, true); });
}
void BM_PreviewNoise(benchmark::State& state) {
    RunPreview(state, [](KeshelCanvas& c) { PreviewNoiseFilter(c, 0.3, kNoiseColor); });
}
void BM_PreviewUnsharp(benchmark::State& state) {
    RunPreview(state,
               [](KeshelCanvas& c) { PreviewUnsharpFilter(c, kUnsharpRadius, kUnsharpAmount); });
}
void BM_PreviewSpeedLines(benchmark::State& state) {
    RunPreview(state, [](KeshelCanvas& c) {
        PreviewSpeedLineFilter(c, CConcentratedLines(), kSize / 2, kSize / 2, 7);
    });
}
#define BRELVANE_PREVIEW_BENCH(name)    \
    BENCHMARK(name)                     \
        ->Arg(100)                      \
        ->Arg(25)                       \
        ->ArgName("zoom")               \
        ->Unit(benchmark::kMillisecond) \
        ->UseRealTime()
BRELVANE_PREVIEW_BENCH(BM_PreviewGauss);
BRELVANE_PREVIEW_BENCH(BM_PreviewMosaic);
BRELVANE_PREVIEW_BENCH(BM_PreviewNoise);
BRELVANE_PREVIEW_BENCH(BM_PreviewUnsharp);
BRELVANE_PREVIEW_BENCH(BM_PreviewSpeedLines);

#if BRELVANE_HAVE_VIPS
void InitVips() {
    static const bool ready = [] {
        if (VIPS_INIT("filter_kernels_bench") != 0) return false;
        vips_cache_set_max(0);
        return true;
    }();
    (void)ready;
}

// Builds the pipeline from the input image and computes it into memory, per iteration.
template <class Build>
void RunVips(benchmark::State& state, int bands, Build build) {
    InitVips();
    std::vector<uint8_t> pixels;
    if (bands == 4) {
        CImageTile32 unused;
        Picture32(unused, &pixels);
    } else {
        CImageTile8 unused;
        Picture8(unused, &pixels);
    }
    vips_concurrency_set(int(state.range(1)));
    for (auto _ : state) {
        VipsImage* in = vips_image_new_from_memory(pixels.data(), pixels.size(), kSize, kSize,
                                                   bands, VIPS_FORMAT_UCHAR);
        VipsImage* out = build(in, double(state.range(0)));
        VipsImage* mem = vips_image_new_memory();
        if (!out || vips_image_write(out, mem) != 0) state.SkipWithError(vips_error_buffer());
        benchmark::ClobberMemory();
        g_object_unref(mem);
        if (out) g_object_unref(out);
        g_object_unref(in);
    }
    Rate(state);
}

// One step of a chain: out = step(in), then in is released; null when the step failed.
template <class Step>
VipsImage* Then(VipsImage* in, Step step) {
    VipsImage* out = nullptr;
    const bool ok = step(in, &out) == 0;
    g_object_unref(in);
    if (ok) return out;
    if (out) g_object_unref(out);
    return nullptr;
}

VipsImage* PremultipliedBlur(VipsImage* in, double sigma) {
    VipsImage* pre = nullptr;
    if (vips_premultiply(in, &pre, nullptr)) return nullptr;
    VipsImage* blur = Then(
        pre, [&](VipsImage* a, VipsImage** b) { return vips_gaussblur(a, b, sigma, nullptr); });
    if (!blur) return nullptr;
    VipsImage* un =
        Then(blur, [](VipsImage* a, VipsImage** b) { return vips_unpremultiply(a, b, nullptr); });
    if (!un) return nullptr;
    return Then(un, [](VipsImage* a, VipsImage** b) {
        return vips_cast(a, b, VIPS_FORMAT_UCHAR, nullptr);
    });
}

void BM_VipsBlur32(benchmark::State& state) {
    RunVips(state, 4, PremultipliedBlur);
}
void BM_VipsBlur8(benchmark::State& state) {
    RunVips(state, 1, [](VipsImage* in, double sigma) -> VipsImage* {
        VipsImage* out = nullptr;
        return vips_gaussblur(in, &out, sigma, "precision", VIPS_PRECISION_INTEGER, nullptr)
                   ? nullptr
                   : out;
    });
}
void BM_VipsUnsharp32(benchmark::State& state) {
    RunVips(state, 4, [](VipsImage* in, double sigma) -> VipsImage* {
        VipsImage* blur = PremultipliedBlur(in, sigma);
        if (!blur) return nullptr;
        VipsImage* diff = nullptr;
        const bool ok = vips_subtract(in, blur, &diff, nullptr) == 0;
        g_object_unref(blur);
        if (!ok) return nullptr;
        VipsImage* scaled = Then(diff, [](VipsImage* a, VipsImage** b) {
            return vips_linear1(a, b, kUnsharpAmount / 100.0, 0.0, nullptr);
        });
        if (!scaled) return nullptr;
        VipsImage* sum =
            Then(scaled, [&](VipsImage* a, VipsImage** b) { return vips_add(in, a, b, nullptr); });
        if (!sum) return nullptr;
        return Then(sum, [](VipsImage* a, VipsImage** b) {
            return vips_cast(a, b, VIPS_FORMAT_UCHAR, nullptr);
        });
    });
}
VipsImage* ShrinkZoom(VipsImage* in, double block) {
    VipsImage* small = nullptr;
    if (vips_shrink(in, &small, block, block, nullptr)) return nullptr;
    return Then(small, [&](VipsImage* a, VipsImage** b) {
        return vips_zoom(a, b, int(block), int(block), nullptr);
    });
}
void BM_VipsMosaic32(benchmark::State& state) {
    RunVips(state, 4, ShrinkZoom);
}
void BM_VipsMosaic8(benchmark::State& state) {
    RunVips(state, 1, ShrinkZoom);
}

// The blur preview's work at zoom 1: a 1920 x 1080 picture, all threads.
void BM_VipsViewBlur(benchmark::State& state) {
    InitVips();
    std::vector<uint8_t> pixels;
    CImageTile32 unused;
    Picture32(unused, &pixels);
    vips_concurrency_set(0);
    for (auto _ : state) {
        VipsImage* in = vips_image_new_from_memory(pixels.data(), pixels.size(), kSize, kSize, 4,
                                                   VIPS_FORMAT_UCHAR);
        VipsImage* view = nullptr;
        VipsImage* out = nullptr;
        if (!vips_extract_area(in, &view, 0, 0, 1920, 1080, nullptr)) {
            out = PremultipliedBlur(view, 4.0);
            g_object_unref(view);
        }
        VipsImage* mem = vips_image_new_memory();
        if (!out || vips_image_write(out, mem) != 0) state.SkipWithError(vips_error_buffer());
        g_object_unref(mem);
        if (out) g_object_unref(out);
        g_object_unref(in);
    }
}
BENCHMARK(BM_VipsViewBlur)->Unit(benchmark::kMillisecond)->UseRealTime();

BRELVANE_FILTER_BENCH(BM_VipsBlur32, 4)->Args({40, 1})->Args({40, 8});
BRELVANE_FILTER_BENCH(BM_VipsBlur8, 4)->Args({40, 1})->Args({40, 8});
BRELVANE_FILTER_BENCH(BM_VipsUnsharp32, 4);
BRELVANE_FILTER_BENCH(BM_VipsMosaic32, kMosaicBlock);
BRELVANE_FILTER_BENCH(BM_VipsMosaic8, kMosaicBlock);
#endif

}  // namespace
}  // namespace neet
