// A colour dialog's slider step as it reaches the canvas: the preview entries of hue (HCL),
// colour balance, channel operation, levels, line extraction, Gaussian blur and unsharp mask
// over ten selected 4096 x 4096 RGBA layers, redrawing a 1920 x 1080 view at zoom 1 and 0.25,
// beside the plain redraw of the same view (the anchor) in the same run. A slider step must land
// within the dialog's pause + 100 ms, a knob or combo step within one 60 Hz frame. The CPU column
// is every thread's time, which a loaded machine stretches less than the wall clock. Each measure
// starts after one preview, as a dialog previews when it opens: the steps then reuse its copies.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "base/system/cpu_dispatch.h"
#include "bench/filter_bench_support.h"
#include "bench/paired_timing.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "filters/core/filter_canvas.h"
#include "filters/core/lut_filters.h"
#include "filters/core/table_apply.h"
#include "filters/kernels/channel_ops.h"
#include "filters/kernels/colour_adjust.h"
#include "filters/kernels/colour_balance.h"
#include "filters/kernels/filter_kernels.h"
#include "filters/kernels/monochrome.h"
#include "filters/kernels/unsharp.h"
#include "image/plain/lut.h"
#include "image/tiles/gauss_blur.h"

namespace neet {
namespace {

constexpr int kColourSide = 4096;
constexpr int kColourLayers = 10;

uint32_t ColourPixel(uint32_t& s, int, int) {
    s = s * 1664525u + 1013904223u;
    return 0xFF000000u | (s >> 8 & 0xFFFFFFu);
}

// Ten selected layers of noise, the view centred at the zoom, the dialog's preview mode on.
struct TColourDocument {
    std::unique_ptr<CMangaManager> manager = std::make_unique<CMangaManager>();
    std::unique_ptr<KeshelCanvas> canvas = std::make_unique<KeshelCanvas>(manager.get());

    explicit TColourDocument(double zoom) {
        CMangaEngine& doc = *canvas->GetEngine();
        doc.Initialize(kColourSide, kColourSide, kLayer32bpp);
        for (int i = 1; i < kColourLayers; ++i) doc.AddLayer(nullptr, false, false);
        for (int i = 0; i < doc.GetLayers()->GetCount(); ++i) {
            CMangaLayer* layer = doc.GetLayer(i);
            FilterBenchPicture32(layer->GetImage32(), nullptr, kColourSide, 777u + uint32_t(i),
                                 ColourPixel);
            layer->OnUpdate();
            doc.layers.SetSelected(i, true);
        }
        canvas->Resize(1920, 1080);
        canvas->GetView()->GetParam()->SetZoom(zoom);
        canvas->GetView()->CenterOn(kColourSide / 2, kColourSide / 2);
        canvas->UpdateView();
        BeforeFilter(*canvas);
    }
    ~TColourDocument() { AfterFilter(*canvas); }
};

double ColourZoom(benchmark::State& state) {
    return state.range(0) / 100.0;
}

void BM_ColourViewRedraw(benchmark::State& state) {
    TColourDocument d(ColourZoom(state));
    for (auto _ : state) d.canvas->RebuildView();
}

void BM_ColourPreviewHue(benchmark::State& state) {
    TColourDocument d(ColourZoom(state));
    int hue = 0;
    PreviewHCL(*d.canvas, 359.0f, 0.2f, -0.1f);
    for (auto _ : state) PreviewHCL(*d.canvas, float(hue++ % 360), 0.2f, -0.1f);
}

void BM_ColourPreviewBalance(benchmark::State& state) {
    TColourDocument d(ColourZoom(state));
    int step = 0;
    PreviewColorBalance(*d.canvas, TColorBalance());
    for (auto _ : state) {
        TColorBalance b;
        b.amounts[0] = 40 + step++ % 100;
        b.amounts[4] = 90;
        PreviewColorBalance(*d.canvas, b);
    }
}

void BM_ColourPreviewChannelOp(benchmark::State& state) {
    TColourDocument d(ColourZoom(state));
    int step = 0;
    PreviewChannelOp(*d.canvas, kChannelFull, kChannelRed, kChannelGreen, kChannelBlue);
    for (auto _ : state)
        PreviewChannelOp(*d.canvas, kChannelFull, kChannelAverage, step++ % 12, kChannelBlue);
}

void BM_ColourPreviewLineExtract(benchmark::State& state) {
    TColourDocument d(ColourZoom(state));
    TLevelParam p;
    p.inputMiddle = 0.4;
    p.gamma = 0.8;
    PreviewLineExtract(*d.canvas, p);
    for (auto _ : state) PreviewLineExtract(*d.canvas, p);
}

void BM_ColourPreviewLevels(benchmark::State& state) {
    TColourDocument d(ColourZoom(state));
    int step = 0;
    PreviewLevel(*d.canvas, TLevelParam());
    for (auto _ : state) {
        TLevelParam p;
        p.inputMiddle = 0.3 + (step++ % 40) * 0.01;
        p.gamma = 0.8;
        PreviewLevel(*d.canvas, p);
    }
}

void BM_ColourPreviewGauss(benchmark::State& state) {
    TColourDocument d(ColourZoom(state));
    int step = 0;
    PreviewGaussBlurFilter(*d.canvas, 3.0);
    for (auto _ : state) PreviewGaussBlurFilter(*d.canvas, 4.0 + step++ % 2);
}

void BM_ColourPreviewUnsharp(benchmark::State& state) {
    TColourDocument d(ColourZoom(state));
    int step = 0;
    PreviewUnsharpFilter(*d.canvas, 4.0, 10);
    for (auto _ : state) PreviewUnsharpFilter(*d.canvas, 4.0, 50 + step++ % 50);
}

// The dialogs' preview steps, each run in turn with the view redraw it is anchored to, so that
// both meet the same load of a shared machine (ours_ms the step, peer_ms the redraw).
enum TPairedStep : int {
    kStepHCL,
    kStepHLS,
    kStepHSV,
    kStepBalance,
    kStepChannelOp,
    kStepLevels,
    kStepLineExtract,
    kStepGauss,
    kStepUnsharp,
    kStepCount
};

const char* const kStepNames[kStepCount] = {
    "hcl", "hls", "hsv", "balance", "channel_op", "levels", "line_extract", "gauss", "unsharp"};

// One step of the kind, each call with a new value as a dialog's next change gives.
void PreviewStep(KeshelCanvas& canvas, int kind, int step) {
    switch (kind) {
        case kStepHCL:
            PreviewHCL(canvas, float(step % 360), 0.2f, -0.1f);
            break;
        case kStepHLS:
            PreviewHLS(canvas, step % 360, 120, 90);
            break;
        case kStepHSV:
            PreviewHSV(canvas, step % 360, 120, 90);
            break;
        case kStepBalance: {
            TColorBalance b;
            b.amounts[0] = 40 + step % 100;
            b.amounts[4] = 90;
            PreviewColorBalance(canvas, b);
            break;
        }
        case kStepChannelOp:
            PreviewChannelOp(canvas, kChannelFull, kChannelAverage, step % 12, kChannelBlue);
            break;
        case kStepLevels:
        case kStepLineExtract: {
            TLevelParam p;
            p.inputMiddle = 0.3 + (step % 40) * 0.01;
            p.gamma = 0.8;
            if (kind == kStepLevels)
                PreviewLevel(canvas, p);
            else
                PreviewLineExtract(canvas, p);
            break;
        }
        case kStepGauss:
            PreviewGaussBlurFilter(canvas, 4.0 + step % 2);
            break;
        default:
            PreviewUnsharpFilter(canvas, 4.0, 50 + step % 50);
            break;
    }
}

void BM_ColourPreviewPaired(benchmark::State& state) {
    const int kind = int(state.range(0));
    TColourDocument d(state.range(1) / 100.0);
    state.SetLabel(kStepNames[kind]);
    int step = 0;
    // The opening preview, as the dialog shows before its first change.
    PreviewStep(*d.canvas, kind, step++);
    RunPaired(
        state, [&] { PreviewStep(*d.canvas, kind, step++); }, [&] { d.canvas->RebuildView(); },
        ProcessCpuMs);
}

void PairedArgs(benchmark::internal::Benchmark* b) {
    for (int kind = 0; kind < kStepCount; ++kind)
        for (int zoom : {100, 25}) b->Args({kind, zoom});
}

// The vector rows against the plain per-pixel loops in the same steps (ours_ms the best build the
// processor has, peer_ms the SSE2 loop), for the models, channel picks, tables, blur and sharpen
// rows that have both.
bool SetRowLevel(int kind, int level) {
    switch (kind) {
        case kStepHLS:
            return SetHLSRowLevel(level);
        case kStepHSV:
            return SetHSVRowLevel(level);
        case kStepGauss:
            return SetGaussBlurKernelLevel(level);
        case kStepUnsharp:
            return SetGaussBlurKernelLevel(level) && SetUnsharpRowLevel(level);
        case kStepChannelOp:
            return SetChannelOpRowLevel(level);
        default:
            return SetTableRowLevel(level);
    }
}

void BM_ColourPreviewRows(benchmark::State& state) {
    const int kind = int(state.range(0));
    TColourDocument d(state.range(1) / 100.0);
    state.SetLabel(kStepNames[kind]);
    int step = 0;
    PreviewStep(*d.canvas, kind, step++);
    RunPaired(
        state,
        [&] {
            SetRowLevel(kind, -1);
            PreviewStep(*d.canvas, kind, step++);
        },
        [&] {
            SetRowLevel(kind, kCpuSse2);
            PreviewStep(*d.canvas, kind, step++);
        },
        ProcessCpuMs);
    SetRowLevel(kind, -1);
}

BENCHMARK(BM_ColourPreviewRows)
    ->ArgsProduct({{kStepHLS, kStepHSV, kStepChannelOp, kStepLevels, kStepGauss, kStepUnsharp},
                   {100, 25}})
    ->ArgNames({"step", "zoom%"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_ColourPreviewPaired)
    ->Apply(PairedArgs)
    ->ArgNames({"step", "zoom%"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_ColourViewRedraw)
    ->Arg(100)
    ->Arg(25)
    ->ArgName("zoom%")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_ColourPreviewHue)
    ->Arg(100)
    ->Arg(25)
    ->ArgName("zoom%")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_ColourPreviewBalance)
    ->Arg(100)
    ->Arg(25)
    ->ArgName("zoom%")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_ColourPreviewChannelOp)
    ->Arg(100)
    ->Arg(25)
    ->ArgName("zoom%")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_ColourPreviewLineExtract)
    ->Arg(100)
    ->Arg(25)
    ->ArgName("zoom%")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

BENCHMARK(BM_ColourPreviewLevels)
    ->Arg(100)
    ->Arg(25)
    ->ArgName("zoom%")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_ColourPreviewGauss)
    ->Arg(100)
    ->Arg(25)
    ->ArgName("zoom%")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_ColourPreviewUnsharp)
    ->Arg(100)
    ->Arg(25)
    ->ArgName("zoom%")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
}  // namespace neet
