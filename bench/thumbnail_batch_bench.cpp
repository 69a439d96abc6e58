// 200 brush-list thumbnails at 175 x 35 (the built-in presets and erasers in turn) rendered as one
// batch against the same 200 made by bare RenderBrushThumbnail calls, one per brush, in the same
// run. The batch pays the preview lock and the throw-away document with its work images once;
// the line after the console table gives batch over bare (goal: below 1).
#include <benchmark/benchmark.h>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

#include "base/system/resource_folders.h"
#include "bench/bench_results.h"
#include "brush/engine/preview.h"
#include "brush/model/brush_info.h"
#include "brush/model/brush_presets.h"
#include "brush/model/tip_image.h"
#include "brush/script/script_resources.h"
#include "image/plain/image.h"

namespace {

using namespace neet;

constexpr int kW = 175;
constexpr int kH = 35;
constexpr int kThumbnails = 200;
constexpr int kPresetCount = kPresetBrushCount + kPresetEraserCount;

// brushes and caches run in parallel: entry n of one belongs to entry n of the other. pictures is
// indexed by thumbnail instead, with 200 entries however many presets there are.
struct TLibrary {
    std::vector<CBrushInfo> brushes;
    std::vector<std::unique_ptr<CBrushTipCacheSet>> caches;
    std::vector<CImage32> pictures;
};

// The folder is made on first use and removed at exit. Library calls this while it is still being
// built, so the folder is completed first and destroyed after the library.
QTemporaryDir& ScratchFolder() {
    static QTemporaryDir dir;
    return dir;
}

// The presets with their pictures loaded once, as the brush list keeps them; 200 entries.
TLibrary& Library() {
    static TLibrary library = [] {
        // The trailing slash makes this a prefix to which file names can be appended directly.
        const std::wstring folder =
            QDir(ScratchFolder().path()).absolutePath().toStdWString() + L"/";
        SetScriptFolder(folder);
        SetBrushImageFolder(folder);
        SetBrushFolder5(folder);
        CopyBuiltInScripts(folder);
        TLibrary out;
        // Sized up front, so the elements do not move while the loop fills them through
        // references.
        out.brushes.resize(kPresetCount);
        out.caches.resize(kPresetCount);
        for (int n = 0; n < kPresetCount; ++n) {
            CBrushInfo& brush = out.brushes[size_t(n)];
            // Indices from kPresetBrushCount on are erasers, renumbered from 0: n =
            // kPresetBrushCount gives eraser 0.
            if (n < kPresetBrushCount)
                MakePresetBrush(brush, n);
            else
                MakePresetEraser(brush, n - kPresetBrushCount);
            out.caches[size_t(n)].reset(new CBrushTipCacheSet);
            out.caches[size_t(n)]->LoadPreviewImages(brush);
            brush.PrepareTables(0xFF000000u, 0xFFFFFFFFu);
        }
        out.pictures.resize(kThumbnails);
        // Both benchmarks draw into these same pictures, sized here so that this first allocation
        // stays out of the timings.
        for (CImage32& picture : out.pictures) picture.Resize(kW, kH);
        return out;
    }();
    return library;
}

// Wraps around the presets, so thumbnails i and i + kPresetCount share a brush but have separate
// pictures. Both benchmarks choose brushes through this, which keeps their work the same.
const CBrushInfo& Entry(TLibrary& library, int i) {
    return library.brushes[size_t(i % kPresetCount)];
}

void BM_BareThumbnails(benchmark::State& state) {
    TLibrary& library = Library();
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        for (int i = 0; i < kThumbnails; ++i)
            RenderBrushThumbnail(Entry(library, i), library.pictures[size_t(i)], 0);
        benchmark::DoNotOptimize(*library.pictures[0].PixelPtr(80, 17));
    }
    BenchRecord(state, timer, "bare");
}
BENCHMARK(BM_BareThumbnails)->Unit(benchmark::kMillisecond);

// The job vector is allocated once, but its pointers are filled in again in every iteration, so
// the time includes preparing the list. The pointers stay valid because the library is static and
// its vectors are not resized after it is built.
void BM_BatchThumbnails(benchmark::State& state) {
    TLibrary& library = Library();
    std::vector<TThumbnailJob> jobs(kThumbnails);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        for (int i = 0; i < kThumbnails; ++i) {
            jobs[size_t(i)].brush = &Entry(library, i);
            jobs[size_t(i)].destination = &library.pictures[size_t(i)];
        }
        RenderBrushThumbnails(jobs);
        benchmark::DoNotOptimize(*library.pictures[0].PixelPtr(80, 17));
    }
    BenchRecord(state, timer, "batch");
}
BENCHMARK(BM_BatchThumbnails)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Builds the library before any benchmark runs; otherwise the first one to ask for it would do
    // the loading within its own call. Bad arguments have already ended the program by then.
    Library();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& r = BenchResults();
    // Both results are needed, and a filter may have dropped one. For example, bare 50 ms and
    // batch 40 ms give a ratio of 0.800 and (50 - 40) / 200 = 0.050 ms saved per thumbnail; a
    // slower batch makes the saving negative.
    if (r.count("bare") && r.count("batch") && r.at("bare") > 0.0)
        std::printf(
            "\n%d thumbnails: bare %.2f ms, batch %.2f ms, batch / bare %.3f (goal < 1), "
            "%.3f ms saved per thumbnail\n",
            kThumbnails, r.at("bare"), r.at("batch"), r.at("batch") / r.at("bare"),
            (r.at("bare") - r.at("batch")) / kThumbnails);
    return 0;
}
