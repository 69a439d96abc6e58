// The transform preview keeping up with the pointer: a fully painted 4096 x 4096 32-bit layer
// floating in a free box, a distort and a 12 x 12 cell mesh, shown in a 1920 x 1080 view at fit
// and at 100 %. One drag step moves the box (or a corner, or a mesh point) by a pixel and
// repaints the view from the captured copies as the canvas's drag does (the part of the view
// the step changed, on the thread pool). A 60 Hz frame is 16.7 ms (33 ms for the mesh). In the same
// run pixman redraws the same view from the flattened layer with the view's affine transform and a
// bilinear filter (the view redraw anchor). After the runs the program prints each step as a share
// of its frame and as a multiple of pixman's redraw. Items are view pixels, so items_per_second /
// 1e6 is Mpixel/s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/system/parallel.h"
#include "bench/transform_bench_support.h"
#include "canvas/view/view.h"
#include "engine/command/transform_layers.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/tiles/tile_image.h"
#include "image/transform/transform.h"

namespace {

constexpr int kDoc = 4096;
constexpr int kViewW = 1920;
constexpr int kViewH = 1080;
constexpr double kFit = double(kViewH) / kDoc;

using transform_bench::Results;
using transform_bench::SourcePixel;

neet::CMangaEngine& Document() {
    static neet::CMangaEngine* doc = [] {
        auto* d = new neet::CMangaEngine();
        d->Initialize(kDoc, kDoc, neet::kLayer32bpp);
        d->checkerBG = false;
        neet::CMangaLayer* layer = d->GetLayer(0);
        std::vector<uint32_t> row(kDoc);
        for (int y = 0; y < kDoc; ++y) {
            for (int x = 0; x < kDoc; ++x) row[size_t(x)] = SourcePixel(x, y);
            layer->GetImage32().PutSpan(row.data(), 0, y, kDoc);
        }
        layer->RefreshAll(false);
        return d;
    }();
    return *doc;
}

std::unique_ptr<neet::CMangaView> MakeView(double zoom) {
    std::unique_ptr<neet::CMangaView> view(new neet::CMangaView(&Document()));
    view->SetSize(kViewW, kViewH);
    view->GetParam()->SetZoom(zoom);
    view->GetParam()->SetScroll(0, 0);
    return view;
}

enum EMode { kFree = 0, kDistort = 1, kMesh = 2 };
const char* const kModeNames[] = {"free", "distort", "mesh"};

// One pixel of pointer movement, back and forth so the box stays where it started.
void Step(neet::CTransform& t, EMode mode, int i) {
    const double d = (i & 1) ? -1.0 : 1.0;
    switch (mode) {
        case kFree:
            t.SetX(t.GetX() + d);
            break;
        case kDistort:
            t.GetCorner(2)->x += d;
            break;
        case kMesh:
            t.GetMeshPoint(6, 6)->x += d;
            break;
    }
}

// args: mode, zoom (0 fit, 1 100 %).
void BM_TransformDragStep(benchmark::State& state) {
    const EMode mode = EMode(state.range(0));
    const bool full = state.range(1) != 0;
    std::unique_ptr<neet::CMangaView> view = MakeView(full ? 1.0 : kFit);
    neet::CMangaEngine& doc = Document();
    neet::CTransform& t = *view->GetTransform();
    if (mode == kMesh) t.SetMeshSize(13, 13);
    const neet::ETransformStart how = mode == kFree      ? neet::ETransformStart::kFree
                                      : mode == kDistort ? neet::ETransformStart::kDistort
                                                         : neet::ETransformStart::kMesh;
    if (!neet::StartTransform(t, doc, how, true, view.get())) {
        state.SkipWithError("no transform");
        return;
    }
    neet::SetMultiThreaded(true);
    view->UpdateAll();
    neet::TViewUpdateOptions options;
    options.queueRepaint = false;
    double total = 0;
    int i = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        Step(t, mode, i++);
        view->UpdateTransformStep(options);
        benchmark::DoNotOptimize(view->GetScreenImage()->Pixels());
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                     .count();
    }
    neet::CancelTransform(t, doc, view.get());
    if (state.iterations() > 0)
        Results()[std::string(kModeNames[mode]) + (full ? " 100%" : " fit")] =
            total / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * int64_t(kViewW) * kViewH);
    state.counters["threads"] = neet::GetThreadLimit();
}
BENCHMARK(BM_TransformDragStep)
    ->ArgNames({"mode", "full"})
    ->ArgsProduct({{kFree, kDistort, kMesh}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#if BRELVANE_HAVE_PIXMAN

// The view redraw anchor: the layer drawn into the view through the view's own mapping.
void BM_PixmanViewRedraw(benchmark::State& state) {
    const bool full = state.range(0) != 0;
    std::unique_ptr<neet::CMangaView> view = MakeView(full ? 1.0 : kFit);
    std::vector<uint32_t> src(size_t(kDoc) * kDoc);
    for (int y = 0; y < kDoc; ++y)
        for (int x = 0; x < kDoc; ++x) src[size_t(y) * kDoc + size_t(x)] = SourcePixel(x, y);
    std::vector<uint32_t> dst(size_t(kViewW) * kViewH, 0);
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kDoc, kDoc, src.data(), kDoc * 4);
    pixman_image_t* d =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kViewW, kViewH, dst.data(), kViewW * 4);
    transform_bench::MapThroughView(s, *view);
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, kViewW, kViewH);
        benchmark::DoNotOptimize(dst.data());
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                     .count();
    }
    if (state.iterations() > 0)
        Results()[std::string("pixman") + (full ? " 100%" : " fit")] =
            total / double(state.iterations());
    pixman_image_unref(s);
    pixman_image_unref(d);
    state.SetItemsProcessed(state.iterations() * int64_t(kViewW) * kViewH);
    state.counters["threads"] = 1;
}
BENCHMARK(BM_PixmanViewRedraw)->ArgName("full")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#endif

void PrintStep(const char* mode, const char* zoom, double frameMs) {
    const auto& r = Results();
    const auto a = r.find(std::string(mode) + " " + zoom);
    if (a == r.end()) return;
    std::printf("%-8s %-5s %7.2f ms: %.2f of a %.1f ms frame", mode, zoom, a->second,
                a->second / frameMs, frameMs);
    const auto b = r.find(std::string("pixman ") + zoom);
    if (b != r.end() && a->second > 0)
        std::printf(", %.2fx pixman's redraw (%.2f ms)", b->second / a->second, b->second);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const char* zoom : {"fit", "100%"}) {
        PrintStep("free", zoom, 1000.0 / 60.0);
        PrintStep("distort", zoom, 1000.0 / 60.0);
        PrintStep("mesh", zoom, 2000.0 / 60.0);
    }
    return 0;
}
