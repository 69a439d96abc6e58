// The filter kernels on a 4096 x 4096 RGBA layer and an 8-bit layer, in the same run as libvips
// doing the same work in memory: the blur at σ 4 and 40 against vips_gaussblur between
// vips_premultiply and vips_unpremultiply (8-bit: gaussblur alone), the unsharp mask against
// gaussblur, subtract, vips_linear and add, the mosaic against vips_shrink plus vips_zoom. Each
// runs on one thread (our pool off, vips_concurrency_set(1)) and on 8 (threads:1 / threads:8);
// vips's operation cache is off so every iteration computes. Compare the times of a pair.
// The previews redraw a 1920 x 1080 view of a 4096 x 4096 layer at zoom 1 and 0.25 (the goal is
// 100 ms each), beside vips blurring a 1920 x 1080 picture as the blur preview does at zoom 1.
// The Scaling benchmarks time our kernels on one thread and on eight in turn within one run, for
// the eight-thread speed-up under whatever load the machine has. The Ceiling rows are the
// machine's own limit for the mosaic's memory traffic: every tile of the same layer read whole and
// then written whole in place, on threads that spin between runs (no pool, no wake-up); the
// PoolCeiling rows do the same through our pool, in the mosaic's jobs. The blur's Ceiling row is
// the machine's limit for its arithmetic: its own kernels on pictures that stay in cache, on the
// same spinning threads.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#if BRELVANE_HAVE_VIPS
#include <vips/vips.h>
#endif

#include "base/system/index_queue.h"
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
#include "image/tiles/tile_rows.h"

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
// fewer than eight busy while the speed-up falls short; and the workers the pool woke for an
// eight-thread apply against the bursts that workers still running joined.
template <class Img, class Fill, class Run>
void RunScaling(benchmark::State& state, Fill fill, Run run) {
    Img img;
    fill(img, nullptr);
    CImageFilter job;
    job.SetTarget(img, nullptr);
    std::vector<double> wall[2], cpu[2], sent, joins;
    bool oneFirst = true;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const int who = (k == 0) == oneFirst ? 0 : 1;
            FilterBenchUseThreads(who == 0 ? 1 : 8);
            const int64_t s0 = IndexQueueWorkersSent(), j0 = IndexQueueLingerJoins();
            const auto w0 = std::chrono::steady_clock::now();
            const double c0 = ProcessCpuMs();
            if (!run(job, img)) state.SkipWithError("kernel failed");
            cpu[who].push_back(ProcessCpuMs() - c0);
            if (who == 1) {
                sent.push_back(double(IndexQueueWorkersSent() - s0));
                joins.push_back(double(IndexQueueLingerJoins() - j0));
            }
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
    // Workers woken for an eight-thread apply, and bursts that workers still running joined.
    state.counters["woken"] = MedianOf(sent);
    state.counters["joined"] = MedianOf(joins);
}

// What an idle program spends after a filter: the 8-bit mosaic on eight threads, then the process
// CPU milliseconds (all threads) while the caller sleeps 20 ms, in which the workers may still
// wait for a next pass, and while it sleeps the 200 ms after, which must be about none.
void BM_IdleCpuAfterPass(benchmark::State& state) {
    CImageTile8 img;
    Picture8(img, nullptr);
    CImageFilter job;
    job.SetTarget(img, nullptr);
    FilterBenchUseThreads(8);
    std::vector<double> first, after;
    for (auto _ : state) {
        if (!Mosaic8(job, img, kMosaicBlock, kMosaicBlock, true)) state.SkipWithError("failed");
        const double c0 = ProcessCpuMs();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const double c1 = ProcessCpuMs();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        first.push_back(c1 - c0);
        after.push_back(ProcessCpuMs() - c1);
    }
    Restore();
    state.counters["cpu_ms_first_20ms"] = MedianOf(first);
    state.counters["cpu_ms_next_200ms"] = MedianOf(after);
}
BENCHMARK(BM_IdleCpuAfterPass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Threads that spin (yielding to any other thread) between runs, so a run costs no wake-up: a
// bare peer for the pool.
class CSpinTeam {
public:
    explicit CSpinTeam(int threads) {
        for (int k = 1; k < threads; ++k)
            workers_.emplace_back([this] {
                uint64_t seen = 0;
                for (;;) {
                    uint64_t g;
                    while ((g = generation_.load(std::memory_order_acquire)) == seen) {
                        if (quit_.load(std::memory_order_relaxed)) return;
                        std::this_thread::yield();
                    }
                    seen = g;
                    (*work_)();
                    done_.fetch_add(1, std::memory_order_release);
                }
            });
    }
    ~CSpinTeam() {
        quit_.store(true);
        for (std::thread& t : workers_) t.join();
    }
    // Runs work on every thread of the team, this one among them, and returns when all are done.
    void Run(const std::function<void()>& work) {
        work_ = &work;
        done_.store(0, std::memory_order_relaxed);
        generation_.fetch_add(1, std::memory_order_release);
        work();
        while (done_.load(std::memory_order_acquire) < int(workers_.size()))
            std::this_thread::yield();
    }

private:
    std::vector<std::thread> workers_;
    const std::function<void()>* work_ = nullptr;
    std::atomic<uint64_t> generation_{0};
    std::atomic<int> done_{0};
    std::atomic<bool> quit_{false};
};

// Reads every pixel of a tile, then writes every pixel (their sum) back in place: the mosaic's
// memory traffic with no arithmetic to speak of.
template <class Img>
void ReadFillTile(Img& img, int index) {
    using P = typename Img::Pixel;
    if (!img.tiles[index]) return;
    P* p = reinterpret_cast<P*>(img.tiles[index]->pixels);
    constexpr int n = tile_rows::kRowTile * tile_rows::kRowTile;
    P sum = 0;
    for (int i = 0; i < n; ++i) sum = P(sum + p[i]);
    std::fill_n(p, n, sum);
}

// Every tile read and written back on the team, the tiles shared out one at a time.
template <class Img>
void ReadFillTiles(Img& img, CSpinTeam& team) {
    std::atomic<int> next{0};
    const int count = img.columns * img.rows;
    team.Run([&] {
        for (int k; (k = next.fetch_add(1, std::memory_order_relaxed)) < count;)
            ReadFillTile(img, k);
    });
}

template <class Img, class Fill>
void RunCeiling(benchmark::State& state, Fill fill) {
    Img img;
    fill(img, nullptr);
    CSpinTeam team(int(state.range(1)));
    for (auto _ : state) {
        ReadFillTiles(img, team);
        benchmark::ClobberMemory();
    }
    Rate(state);
}
void BM_CeilingMosaic32(benchmark::State& state) {
    RunCeiling<CImageTile32>(state, Picture32);
}
void BM_CeilingMosaic8(benchmark::State& state) {
    RunCeiling<CImageTile8>(state, Picture8);
}
BRELVANE_FILTER_BENCH(BM_CeilingMosaic32, kMosaicBlock);
BRELVANE_FILTER_BENCH(BM_CeilingMosaic8, kMosaicBlock);

// The same traffic through our pool, cut into the mosaic's write jobs (128 KB of a tile row
// band each): the ceiling with the pool's wake-up and hand-out in it.
template <class Img>
struct TReadFillJob {
    Img* img = nullptr;
    int c0 = 0, c1 = 0, row = 0;
    bool failed = false;
    void Run() {
        for (int c = c0; c < c1; ++c) ReadFillTile(*img, c + row * img->columns);
    }
};
template <class Img>
bool ReadFillOnPool(const CImageFilter&, Img& img) {
    constexpr int kTile = tile_rows::kRowTile;
    tile_rows::TClip clip;
    clip.x1 = img.width;
    clip.y1 = img.height;
    const int across =
        int(std::max<size_t>(1, 128 * 1024 / (kTile * kTile * sizeof(typename Img::Pixel))));
    auto jobs =
        tile_rows::CellJobs<TReadFillJob<Img>>(clip, across, 1, [&](int x0, int x1, int y0, int) {
            TReadFillJob<Img> j;
            j.img = &img;
            j.c0 = x0 / kTile;
            j.c1 = (x1 + kTile - 1) / kTile;
            j.row = y0 / kTile;
            return j;
        });
    return tile_rows::RunJobs(jobs, true);
}
void BM_PoolCeilingMosaic32(benchmark::State& state) {
    RunOurs<CImageTile32>(state, Picture32, ReadFillOnPool<CImageTile32>);
}
void BM_PoolCeilingMosaic8(benchmark::State& state) {
    RunOurs<CImageTile8>(state, Picture8, ReadFillOnPool<CImageTile8>);
}
BRELVANE_FILTER_BENCH(BM_PoolCeilingMosaic32, kMosaicBlock);
BRELVANE_FILTER_BENCH(BM_PoolCeilingMosaic8, kMosaicBlock);

// Work on a team of one thread and on a team of eight in turn, as the Scaling rows time ours:
// run(team) does one round on the team it is given.
template <class Run>
void RunTeamsScaling(benchmark::State& state, Run run) {
    CSpinTeam one(1), eight(8);
    std::vector<double> wall[2];
    bool oneFirst = true;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const int who = (k == 0) == oneFirst ? 0 : 1;
            const auto w0 = std::chrono::steady_clock::now();
            run(who == 0 ? one : eight);
            wall[who].push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0)
                    .count());
            benchmark::ClobberMemory();
        }
        oneFirst = !oneFirst;
    }
    const double a = MedianOf(wall[0]), b = MedianOf(wall[1]);
    state.counters["one_ms"] = a;
    state.counters["eight_ms"] = b;
    state.counters["speedup"] = b > 0 ? a / b : 0;
}

template <class Img, class Fill>
void RunCeilingScaling(benchmark::State& state, Fill fill) {
    Img img;
    fill(img, nullptr);
    RunTeamsScaling(state, [&](CSpinTeam& team) { ReadFillTiles(img, team); });
}

// The direct blur's own row and column kernels on 256 x 256 pictures that stay in each core's
// cache, each thread of a team blurring a picture of its own: what eight threads give the blur's
// arithmetic on this machine with no memory traffic to share and no pool to wake, the ceiling for
// the Scaling rows of the 8-bit blur at σ 4.
void BM_ScalingCeilingBlur8(benchmark::State& state) {
    constexpr int kSide = 256, kPasses = 96;
    struct TSeat {
        CImageTile8 source, work;
    };
    std::vector<TSeat> seats(8);
    for (TSeat& seat : seats) {
        FilterBenchPicture8(seat.source, nullptr, kSide, 999, [](uint32_t& s, int x, int y) {
            return uint8_t(FilterBenchNoisePixel(s, x, y) >> 4);
        });
        seat.work.Resize(kSide, kSide);
    }
    CImageFilter job;
    job.SetTarget(seats[0].source, nullptr);
    const double radius = double(state.range(0));
    RunTeamsScaling(state, [&](CSpinTeam& team) {
        std::atomic<int> seated{0}, next{0};
        team.Run([&] {
            TSeat& seat = seats[size_t(seated.fetch_add(1, std::memory_order_relaxed))];
            while (next.fetch_add(1, std::memory_order_relaxed) < kPasses) {
                CGaussBlur::GaussRows(job, seat.work, seat.source, radius);
                CGaussBlur::GaussColumns(job, seat.source, seat.work, radius);
            }
        });
    });
}
void BM_ScalingCeilingMosaic32(benchmark::State& state) {
    RunCeilingScaling<CImageTile32>(state, Picture32);
}
void BM_ScalingCeilingMosaic8(benchmark::State& state) {
    RunCeilingScaling<CImageTile8>(state, Picture8);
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
void BM_ScalingPoolCeilingMosaic32(benchmark::State& state) {
    RunScaling<CImageTile32>(state, Picture32, ReadFillOnPool<CImageTile32>);
}
void BM_ScalingPoolCeilingMosaic8(benchmark::State& state) {
    RunScaling<CImageTile8>(state, Picture8, ReadFillOnPool<CImageTile8>);
}
#define BRELVANE_SCALING_BENCH(name) \
    BENCHMARK(name)->ArgName("param")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)
BRELVANE_SCALING_BENCH(BM_ScalingBlur8)->Arg(4)->Arg(40);
BRELVANE_SCALING_BENCH(BM_ScalingBlur32)->Arg(4)->Arg(40);
BRELVANE_SCALING_BENCH(BM_ScalingMosaic32)->Arg(kMosaicBlock);
BRELVANE_SCALING_BENCH(BM_ScalingMosaic8)->Arg(kMosaicBlock);
BRELVANE_SCALING_BENCH(BM_ScalingCeilingBlur8)->Arg(4);
BRELVANE_SCALING_BENCH(BM_ScalingCeilingMosaic32)->Arg(kMosaicBlock);
BRELVANE_SCALING_BENCH(BM_ScalingCeilingMosaic8)->Arg(kMosaicBlock);
BRELVANE_SCALING_BENCH(BM_ScalingPoolCeilingMosaic32)->Arg(kMosaicBlock);
BRELVANE_SCALING_BENCH(BM_ScalingPoolCeilingMosaic8)->Arg(kMosaicBlock);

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
