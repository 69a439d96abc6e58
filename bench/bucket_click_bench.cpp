// A bucket click to the repainted view on a 4096 x 4096 document shown in a 1600 x 1200 view:
// press and release through the canvas, the fill recorded as one step, then the view repainted.
// The picture is a maze of ink walls every 64 pixels with doors wider than any gap closing
// bridges, so the region is nearly the whole document either way. The click with gap closing
// "+++" (8 pixels) runs beside the same click with gap closing off, its peer; the goals are
// 150 ms without and 500 ms with gap closing.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <cstdio>
#include <memory>

#include "bench/bench_results.h"
#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/input/canvas_thread.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/tool_state.h"
#include "engine/layer/layer.h"
#include "image/tiles/tile_image.h"
#include "tools/fill/bucket.h"

namespace {

constexpr int kSide = 4096;
constexpr int kViewW = 1600;
constexpr int kViewH = 1200;
constexpr int kCell = 64;
constexpr int kDoor = 40;  // wider than twice the largest gap, so no door closes

struct TBucketCanvas {
    std::unique_ptr<neet::CMangaManager> manager;
    std::unique_ptr<neet::KeshelCanvas> canvas;
    std::unique_ptr<neet::KeshelCanvasThread> thread;

    bool Make(int gap) {
        neet::InstallBucketTools();
        manager = std::make_unique<neet::CMangaManager>();
        canvas = std::make_unique<neet::KeshelCanvas>(manager.get());
        neet::CMangaEngine* engine = canvas->GetEngine();
        if (!canvas->IsValid() || !engine->Initialize(kSide, kSide, neet::kLayer32bpp))
            return false;
        neet::CImageTile32& image =
            engine->GetLayer(engine->GetLayers()->GetCurrent())->GetImage32();
        for (int at = kCell - 1; at < kSide; at += kCell) {
            image.FillRect(at, 0, 1, kSide, 0xff000000u);
            image.FillRect(0, at, kSide, 1, 0xff000000u);
        }
        for (int y = 0; y < kSide; y += kCell)
            for (int x = 0; x < kSide; x += kCell) {
                image.FillRect(x + kCell - 1, y + 10, 1, kDoor, 0);
                image.FillRect(x + 10, y + kCell - 1, kDoor, 1, 0);
            }
        if (!canvas->Resize(kViewW, kViewH)) return false;
        canvas->GetView()->GetParam()->SetZoom(1.0);
        canvas->GetView()->PlaceDocumentPoint(kSide / 2, kSide / 2, kViewW / 2, kViewH / 2);
        canvas->UpdateView();
        manager->GetSettings()->canvasThread = false;
        manager->GetToolState()->SetBucket();
        neet::CBrushManager& options = *manager->GetBrushManager();
        options.foreColor = 0xff2040c0u;
        options.bucketGapClose = gap;
        options.bucketAntialias = 1;
        thread = std::make_unique<neet::KeshelCanvasThread>();
        thread->SetCanvas(canvas.get());
        return true;
    }
    ~TBucketCanvas() {
        thread.reset();
        canvas.reset();
        manager.reset();
    }

    // A click in the middle of a cell near the view's centre.
    void Click() {
        const double x = kViewW / 2 + 20, y = kViewH / 2 + 20;
        thread->Press(x, y, neet::TPenInput(1.0), -1, neet::kButtonLeft);
        thread->Release(x, y, neet::TPenInput(1.0), -1, neet::kButtonLeft);
        thread->WaitDrained(600000);
        canvas->Repaint(nullptr);
    }
};

void BM_BucketClick(benchmark::State& state, int gap, const char* key) {
    TBucketCanvas bench;
    if (!bench.Make(gap)) {
        state.SkipWithError("no canvas");
        return;
    }
    double total = 0.0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        bench.Click();
        total += double(timer.nsecsElapsed()) * 1e-6;
        state.PauseTiming();
        if (!bench.canvas->CanUndo()) state.SkipWithError("the click recorded no step");
        bench.canvas->Undo();
        bench.canvas->Repaint(nullptr);
        state.ResumeTiming();
    }
    if (state.iterations() > 0) BenchResults()[key] = total / double(state.iterations());
}

void BM_BucketClickGapOff(benchmark::State& state) {
    BM_BucketClick(state, 0, "gap off");
}
void BM_BucketClickGap8(benchmark::State& state) {
    BM_BucketClick(state, 8, "gap +++");
}

BENCHMARK(BM_BucketClickGapOff)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BucketClickGap8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!RunBenchmarksWithQt(argc, argv)) return 1;
    const auto& r = BenchResults();
    if (r.count("gap off") && r.count("gap +++"))
        std::printf(
            "click to repainted view: gap off %.1f ms (goal 150), gap +++ %.1f ms (goal "
            "500), gap +++ / gap off = %.2f\n",
            r.at("gap off"), r.at("gap +++"), r.at("gap +++") / r.at("gap off"));
    return 0;
}
