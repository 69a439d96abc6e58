// The Level filter's table over a 4096 x 4096 RGBA layer and an 8-bit layer, in the same run as
// libvips's vips_maplut with the same 256-entry table, each on one thread (our pool off,
// vips_concurrency_set(1)) and on 8; vips's operation cache is off so every iteration computes.
// And the preview entries redrawing a 1920 x 1080 view of a 4096 x 4096 document at zoom 1 and
// 0.25 beside the plain redraw of the same view. Compare the times of a pair.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#if BRELVANE_HAVE_VIPS
#include <vips/vips.h>
#endif

#include "base/system/parallel.h"
#include "bench/filter_bench_support.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "filters/core/filter_canvas.h"
#include "filters/core/lut_filters.h"
#include "filters/core/table_apply.h"
#include "image/plain/lut.h"
#include "image/tiles/filter_context.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace {

constexpr int kSize = 4096;

// Both the kernels and vips build their table from these settings through MakeLevelTable8, and
// PreviewLevel takes them too, so a change here moves every Level row together and the pairs stay
// comparable.
TLevelParam Level() {
    TLevelParam p;
    p.inputLow = 0.1;
    p.inputHigh = 0.85;
    p.gamma = 1.4;
    return p;
}

// One step of a linear congruential generator: s is updated in place and wraps modulo 2^32, and
// the position is ignored. Shifting binds before masking, so bits 8 to 31 of the state become the
// low 24 bits under a full top byte: a state of 0x12345678 gives 0xFF123456.
uint32_t Pixel(uint32_t& s, int, int) {
    s = s * 1664525u + 1013904223u;
    return 0xFF000000u | (s >> 8 & 0xFFFFFFu);
}

// Our benchmarks and the previews pass null for rgba as they need only the tiles; the vips
// benchmarks pass a vector to get the pixels as one flat buffer. The constants are the same either
// way, so both sides start from the same picture.
void Picture32(CImageTile32& img, std::vector<uint8_t>* rgba) {
    FilterBenchPicture32(img, rgba, kSize, 12345, Pixel);
}

void Picture8(CImageTile8& img, std::vector<uint8_t>* grey) {
    // The cast keeps the low byte of Pixel's result, which is bits 8 to 15 of the state:
    // 0x12345678 gives 0x56.
    FilterBenchPicture8(img, grey, kSize, 999,
                        [](uint32_t& s, int x, int y) { return uint8_t(Pixel(s, x, y)); });
}

void Rate(benchmark::State& state) {
    FilterBenchRate(state, kSize);
}

// The thread count is argument 0 here, since these benchmarks take no other parameter.
void UseThreads(benchmark::State& state) {
    FilterBenchUseThreads(int(state.range(0)));
}

void Restore() {
    FilterBenchRestoreThreads();
}

// The table maps every value, so applying it again each iteration is the same work.
void BM_OurLevels32(benchmark::State& state) {
    CImageTile32 img;
    Picture32(img, nullptr);
    uint8_t table[256];
    MakeLevelTable8(Level(), table);
    CImageFilter job;
    job.SetTarget(img, nullptr);
    UseThreads(state);
    for (auto _ : state) {
        // One table serves all three colour channels, matching the single one-band table that vips
        // gets.
        if (!ApplyTable32(job, img, table, table, table)) state.SkipWithError("failed");
        benchmark::ClobberMemory();
    }
    Restore();
    Rate(state);
}

void BM_OurLevels8(benchmark::State& state) {
    CImageTile8 img;
    Picture8(img, nullptr);
    uint8_t table[256];
    MakeLevelTable8(Level(), table);
    CImageFilter job;
    job.SetTarget(img, nullptr);
    UseThreads(state);
    for (auto _ : state) {
        if (!ApplyTable8(job, img, table)) state.SkipWithError("failed");
        benchmark::ClobberMemory();
    }
    Restore();
    Rate(state);
}

// Wall time is reported because the default, the CPU time of the calling thread, would leave out
// work done on other threads and flatter the eight-thread row.
BENCHMARK(BM_OurLevels32)
    ->Arg(1)
    ->Arg(8)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_OurLevels8)
    ->Arg(1)
    ->Arg(8)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#if BRELVANE_HAVE_VIPS
void InitVips() {
    // The static initialiser runs once per process, so each vips benchmark can call this first
    // without starting the library again.
    static const bool ready = [] {
        if (VIPS_INIT("filter_levels_bench") != 0) return false;
        vips_cache_set_max(0);
        return true;
    }();
    (void)ready;
}

// vips_maplut with a 256 x 1 one-band table; the RGBA image's alpha band is split off and joined
// back, as the filter keeps alpha.
void RunVipsLevels(benchmark::State& state, int bands) {
    InitVips();
    // vips_image_new_from_memory wraps this buffer without copying it, so the vector must stay
    // alive and unresized until the last image made from it is released.
    std::vector<uint8_t> pixels;
    if (bands == 4) {
        CImageTile32 unused;
        Picture32(unused, &pixels);
    } else {
        CImageTile8 unused;
        Picture8(unused, &pixels);
    }
    uint8_t table[256];
    MakeLevelTable8(Level(), table);
    VipsImage* lut = vips_image_new_from_memory_copy(table, 256, 256, 1, 1, VIPS_FORMAT_UCHAR);
    vips_concurrency_set(int(state.range(0)));
    for (auto _ : state) {
        VipsImage* in = vips_image_new_from_memory(pixels.data(), pixels.size(), kSize, kSize,
                                                   bands, VIPS_FORMAT_UCHAR);
        VipsImage* out = nullptr;
        bool ok;
        if (bands == 4) {
            // All three start null so that the release loop below can tell which steps ran: if the
            // alpha extraction fails, only rgb is set. Releasing them before the write is fine
            // because out holds its own references to its inputs.
            VipsImage *rgb = nullptr, *alpha = nullptr, *mapped = nullptr;
            ok = vips_extract_band(in, &rgb, 0, "n", 3, nullptr) == 0 &&
                 vips_extract_band(in, &alpha, 3, nullptr) == 0 &&
                 vips_maplut(rgb, &mapped, lut, nullptr) == 0 &&
                 vips_bandjoin2(mapped, alpha, &out, nullptr) == 0;
            for (VipsImage* i : {rgb, alpha, mapped})
                if (i) g_object_unref(i);
        } else {
            ok = vips_maplut(in, &out, lut, nullptr) == 0;
        }
        VipsImage* mem = vips_image_new_memory();
        // Building the operations above computes next to nothing, as vips evaluates lazily; this
        // write pulls every pixel through the pipeline and is the work being timed. When a step
        // failed, the test stops before out is used.
        if (!ok || vips_image_write(out, mem) != 0) state.SkipWithError(vips_error_buffer());
        benchmark::ClobberMemory();
        g_object_unref(mem);
        if (out) g_object_unref(out);
        g_object_unref(in);
    }
    // Every iteration shares the one table image, so it is released only after the loop.
    g_object_unref(lut);
    Rate(state);
}

void BM_VipsLevels32(benchmark::State& state) {
    RunVipsLevels(state, 4);
}
void BM_VipsLevels8(benchmark::State& state) {
    RunVipsLevels(state, 1);
}
BENCHMARK(BM_VipsLevels32)
    ->Arg(1)
    ->Arg(8)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_VipsLevels8)
    ->Arg(1)
    ->Arg(8)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

// --- Preview entries on a 1920 x 1080 view ------------------------------------------------------

struct TPreviewDocument {
    // The manager is declared before the canvas because the canvas is built from its pointer;
    // members are destroyed in reverse order, so the canvas also goes first.
    std::unique_ptr<CMangaManager> manager = std::make_unique<CMangaManager>();
    std::unique_ptr<KeshelCanvas> canvas = std::make_unique<KeshelCanvas>(manager.get());

    explicit TPreviewDocument(double zoom) {
        CMangaEngine& doc = *canvas->GetEngine();
        doc.Initialize(kSize, kSize, kLayer32bpp);
        CMangaLayer* layer = doc.GetLayer(doc.GetLayers()->GetCurrent());
        Picture32(layer->GetImage32(), nullptr);
        layer->OnUpdate();
        canvas->Resize(1920, 1080);
        canvas->GetView()->GetParam()->SetZoom(zoom);
        // At zoom 1 the view is filled by the middle 1920 x 1080 pixels of the layer. At 0.25 the
        // whole document shrinks to 1024 x 1024 and leaves part of the view outside it.
        canvas->GetView()->CenterOn(kSize / 2, kSize / 2);
        canvas->UpdateView();
    }
};

double Zoom(benchmark::State& state) {
    // Benchmark arguments are integers, so zoom travels as a percentage; dividing by 100.0 rather
    // than 100 keeps 25 from becoming 0.
    return state.range(0) / 100.0;
}

void BM_ViewRedraw(benchmark::State& state) {
    // The baseline for the preview rows: the same document and view, redrawn with no filter
    // session open.
    TPreviewDocument d(Zoom(state));
    for (auto _ : state) d.canvas->RebuildView();
}
void BM_PreviewLevel(benchmark::State& state) {
    TPreviewDocument d(Zoom(state));
    // BeforeFilter and AfterFilter bracket the whole loop, so their cost stays out of the timing
    // and each iteration is one preview call, as when a slider is dragged.
    BeforeFilter(*d.canvas);
    for (auto _ : state) PreviewLevel(*d.canvas, Level());
    AfterFilter(*d.canvas);
}
void BM_PreviewBrightness(benchmark::State& state) {
    TPreviewDocument d(Zoom(state));
    BeforeFilter(*d.canvas);
    for (auto _ : state) PreviewBrightness(*d.canvas, 30, 20);
    AfterFilter(*d.canvas);
}
void BM_PreviewPosterize(benchmark::State& state) {
    TPreviewDocument d(Zoom(state));
    BeforeFilter(*d.canvas);
    for (auto _ : state) PreviewPosterize(*d.canvas, 4);
    AfterFilter(*d.canvas);
}
void BM_PreviewToneCurve(benchmark::State& state) {
    TPreviewDocument d(Zoom(state));
    TToneCurves curves;
    for (std::vector<double>* c : {&curves.rgb, &curves.red, &curves.green, &curves.blue}) {
        c->resize(65536);
        // Each of the four curves is a full 16-bit inversion, with entry 0 holding 65535 and entry
        // 1000 holding 64535. They are filled before the loop, so only their use is timed.
        for (int i = 0; i < 65536; ++i) (*c)[size_t(i)] = 65535 - i;
    }
    BeforeFilter(*d.canvas);
    for (auto _ : state) PreviewToneCurve(*d.canvas, curves);
    AfterFilter(*d.canvas);
}

BENCHMARK(BM_ViewRedraw)
    ->Arg(100)
    ->Arg(25)
    ->ArgName("zoom%")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PreviewLevel)
    ->Arg(100)
    ->Arg(25)
    ->ArgName("zoom%")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PreviewBrightness)
    ->Arg(100)
    ->Arg(25)
    ->ArgName("zoom%")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PreviewPosterize)
    ->Arg(100)
    ->Arg(25)
    ->ArgName("zoom%")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PreviewToneCurve)
    ->Arg(100)
    ->Arg(25)
    ->ArgName("zoom%")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace neet
