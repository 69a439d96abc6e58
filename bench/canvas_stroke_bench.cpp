// The benchmark stroke through the canvas: 1000 samples on a circle on a 5000 x 5000 document
// shown in a 2000 x 2000 view, as press, moves and release reach the canvas, with the canvas
// thread off and on; and in the same run the bare stroke engine painting the same accepted
// points on a layer of the same size. Time per sample for each; the closing table gives the
// canvas's cost over the bare engine (the goal is at most 1.5: canvas, tool and view together
// cost no more than half again the engine's own work), by wall and by CPU time. Each warms up
// for half a second (caches, the tile pool and the pages of the images it paints) and then
// runs for two, so a figure averages a hundred strokes or more. Under load, run it with
// --benchmark_repetitions=N --benchmark_enable_random_interleaving=true so that the three take
// turns; a second table then sets the fastest repetitions side by side. Two further runs stroke
// the canvas (thread on, thread off) and the bare engine in turn, one after the other, so that
// both sides meet the same load; their table of medians is the figure to trust on a shared
// machine. A last row has the bare engine paint the canvas document's own layer, backup and work
// buffer, apart from everything else the canvas does.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/geometry/rect.h"
#include "bench/paired_timing.h"
#include "bench/ratio_reporter.h"
#include "brush/engine/brush_engine.h"
#include "brush/engine/brush_manager.h"
#include "brush/model/brush_info.h"
#include "brush/model/stroke_input.h"
#include "canvas/controller/controller.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/input/canvas_thread.h"
#include "canvas/tools/brush_tool.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/work_buffer.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "image/tiles/tile_image.h"

namespace {

constexpr int kDocumentSide = 5000;
constexpr int kViewSide = 2000;
constexpr int kSamples = 1000;

// Minor page faults of the process so far: new memory touched in the timed part shows here.
long MinorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

struct TSample {
    double x;
    double y;
    double pressure;
};

// One turn on a circle in the middle of the view, the pressure rising and falling twice.
const std::vector<TSample>& Samples() {
    static const std::vector<TSample> samples = [] {
        std::vector<TSample> out;
        const double pi = 3.14159265358979323846;
        for (int i = 0; i < kSamples; ++i) {
            const double a = 2.0 * pi * i / kSamples;
            out.push_back({kViewSide / 2 + 700.0 * std::cos(a), kViewSide / 2 + 700.0 * std::sin(a),
                           0.6 - 0.3 * std::cos(2.0 * a)});
        }
        return out;
    }();
    return samples;
}

// The accepted points and stroke settings of the last canvas stroke, which the bare engine
// paints again.
struct TCapturedStroke {
    std::vector<neet::TStrokePoint> points;
    neet::TStrokeSettings settings;
    neet::CBrushInfo brush;
    bool valid = false;
};
TCapturedStroke& Captured() {
    static TCapturedStroke captured;
    return captured;
}

struct TBenchCanvas {
    std::unique_ptr<neet::CMangaManager> manager;
    std::unique_ptr<neet::KeshelCanvas> canvas;
    std::unique_ptr<neet::KeshelCanvasThread> thread;

    bool Make(bool threaded) {
        manager = std::make_unique<neet::CMangaManager>();
        canvas = std::make_unique<neet::KeshelCanvas>(manager.get());
        if (!canvas->IsValid()) return false;
        if (!canvas->GetEngine()->Initialize(kDocumentSide, kDocumentSide, neet::kLayer32bpp))
            return false;
        if (!canvas->Resize(kViewSide, kViewSide)) return false;
        canvas->GetView()->GetParam()->SetZoom(1.0);
        canvas->GetView()->PlaceDocumentPoint(kDocumentSide / 2, kDocumentSide / 2, kViewSide / 2,
                                              kViewSide / 2);
        canvas->UpdateView();
        manager->GetSettings()->canvasThread = threaded;
        thread = std::make_unique<neet::KeshelCanvasThread>();
        thread->SetCanvas(canvas.get());
        return true;
    }
    ~TBenchCanvas() {
        thread.reset();
        canvas.reset();
        manager.reset();
    }

    // The tool's accepted points before the release ends the stroke.
    void Capture() {
        neet::CBrushManager& bm = *manager->GetBrushManager();
        TCapturedStroke& c = Captured();
        c.points = bm.strokeInput.points;
        c.settings = canvas->GetController()->GetBrushTool()->GetDrawColor();
        c.brush = *bm.GetCurrentBrush();
        c.valid = !c.points.empty();
    }

    void Stroke() {
        const std::vector<TSample>& s = Samples();
        thread->Press(s[0].x, s[0].y, neet::TPenInput(s[0].pressure), -1, neet::kButtonLeft);
        for (int i = 1; i < kSamples; ++i)
            thread->Move(s[i].x, s[i].y, neet::TPenInput(s[i].pressure), -1, neet::kButtonLeft);
        if (!manager->GetSettings()->canvasThread) Capture();
        thread->Release(s.back().x, s.back().y, neet::TPenInput(s.back().pressure), -1,
                        neet::kButtonLeft);
        thread->WaitDrained(600000);
        canvas->Repaint(nullptr);
    }
};

void BM_CanvasStroke(benchmark::State& state, bool threaded) {
    TBenchCanvas bench;
    if (!bench.Make(threaded)) {
        state.SkipWithError("no canvas");
        return;
    }
    long faults = 0;
    for (auto _ : state) {
        const long before = MinorFaults();
        bench.Stroke();
        faults += MinorFaults() - before;
        state.PauseTiming();
        bench.canvas->Undo();
        state.ResumeTiming();
    }
    state.counters["faults_per_stroke"] = double(faults) / double(state.iterations());
    state.counters["us_per_sample"] =
        benchmark::Counter(double(kSamples) * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CanvasStrokeThreadOff(benchmark::State& state) {
    BM_CanvasStroke(state, false);
}
void BM_CanvasStrokeThreadOn(benchmark::State& state) {
    BM_CanvasStroke(state, true);
}

// The bare engine on a layer, its backup and the work buffer of the document's size, painting
// the points of the last canvas stroke.
struct TBareEngine {
    neet::CBrushWorkBuffer work;
    neet::CImageTile32 layer, backup;
    // What is painted: the images above, or those of a canvas document (PaintOn).
    neet::CImageTile32* target = &layer;
    neet::CImageTile32* targetBackup = &backup;
    neet::CBrushWorkBuffer* targetWork = &work;
    neet::CBrushInfo brush;
    // The engine, its input and the segment grid stay from stroke to stroke, as the brush
    // manager and the brush tool keep theirs: a fresh engine a stroke would make its buffers
    // anew inside the timed stroke, which the canvas never does.
    neet::CBrushEngine engine;
    neet::CStrokeInput input;
    neet::CDirtyTileGrid grid;

    // Empty when ready, else why not.
    const char* Make() {
        TCapturedStroke& c = Captured();
        if (!c.valid) {
            // Run alone or first (interleaved repetitions): one canvas stroke, untimed, gives
            // the points.
            TBenchCanvas canvas;
            if (canvas.Make(false)) canvas.Stroke();
        }
        if (!c.valid) return "no canvas stroke to repeat";
        if (!work.Prepare(kDocumentSide, kDocumentSide) ||
            !work.ResizeStrokeImages(kDocumentSide, kDocumentSide) ||
            !layer.Resize(kDocumentSide, kDocumentSide) ||
            !backup.Resize(kDocumentSide, kDocumentSide))
            return "no memory";
        brush = c.brush;
        input.SetBrush(&brush);
        return "";
    }

    // The document's current layer, its stroke backup and brush work buffer instead of the
    // bench's own: empty when ready, else why not.
    const char* PaintOn(neet::CMangaEngine& document) {
        neet::CMangaLayer* current = document.layers.GetCurrentItem();
        if (!current || !current->Is32bpp() || !document.backup32) return "no 32-bit layer";
        target = &current->GetImage32();
        targetBackup = document.backup32.get();
        targetWork = &document.brushWork;
        return "";
    }

    // Untimed, before each stroke.
    void Prepare() {
        target->ClearToDefault();
        targetWork->Clear(true);
        // What the brush tool clears at a stroke's end.
        input.Clear();
        engine.strokeRect = neet::TRect();
        engine.strokeGrid.Reset();
    }

    void Stroke() {
        const TCapturedStroke& c = Captured();
        engine.SetBrushKind(brush.kind);
        engine.StartTimer();
        for (const neet::TStrokePoint& p : c.points) {
            const int count = input.GetCount();
            input.points.push_back(p);
            engine.SetCanvasInfo(kDocumentSide, kDocumentSide, 350, 0.0, 1.0);
            engine.SetOrigin(0, 0);
            engine.SetProtectAlpha(0);
            engine.SetTargetLayer32(nullptr, target, targetBackup, nullptr, targetWork);
            neet::TRect rect;
            grid.Resize(kDocumentSide, kDocumentSide, 128, true);
            benchmark::DoNotOptimize(engine.DrawSegment(input, c.settings, count, rect, grid));
        }
    }
};

void RunBareEngine(benchmark::State& state, TBareEngine& bare, const char* why) {
    if (*why) {
        state.SkipWithError(why);
        return;
    }
    long faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bare.Prepare();
        state.ResumeTiming();
        const long before = MinorFaults();
        bare.Stroke();
        faults += MinorFaults() - before;
    }
    state.counters["faults_per_stroke"] = double(faults) / double(state.iterations());
    state.counters["us_per_sample"] =
        benchmark::Counter(double(kSamples) * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BareEngine(benchmark::State& state) {
    TBareEngine bare;
    RunBareEngine(state, bare, bare.Make());
}

// The bare engine painting the canvas document's own layer, backup and brush work buffer: beside
// the bare engine's row it tells whether the canvas's images (their tiles, memory and settings)
// cost the engine anything, apart from the canvas's other work.
void BM_BareEngineOnCanvasImages(benchmark::State& state) {
    TBareEngine bare;
    TBenchCanvas canvas;
    const char* why = bare.Make();
    if (!*why) why = canvas.Make(false) ? bare.PaintOn(*canvas.canvas->GetEngine()) : "no canvas";
    RunBareEngine(state, bare, why);
}

// The canvas stroke and the bare engine's in turn within one run (which goes first alternates),
// so that both meet the same load of a shared machine: the medians of each side's strokes and
// their ratio, by wall time and by the CPU time of every thread, are the steadiest figures of
// this benchmark where others work beside it.
void BM_CanvasBesideBareEngine(benchmark::State& state, bool threaded) {
    TBareEngine bare;
    const char* why = bare.Make();
    TBenchCanvas canvas;
    if (!*why && !canvas.Make(threaded)) why = "no canvas";
    if (*why) {
        state.SkipWithError(why);
        return;
    }
    bool painted = false;
    RunPaired(
        state,
        [&] {
            canvas.Stroke();
            painted = true;
        },
        [&] { bare.Stroke(); }, ProcessCpuMs,
        [&] {
            if (painted) canvas.canvas->Undo();
            painted = false;
        },
        [&] { bare.Prepare(); });
}

void BM_ThreadOnBesideBareEngine(benchmark::State& state) {
    BM_CanvasBesideBareEngine(state, true);
}
void BM_ThreadOffBesideBareEngine(benchmark::State& state) {
    BM_CanvasBesideBareEngine(state, false);
}

// The fastest of a run's repetitions: on a shared machine the slower ones are the others' load
// (the same stroke on one thread varies by half between two-second repetitions), so the
// fastest of each side is the nearest to what it costs alone.
double Fastest(const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

// What every run shares. CPU time is the whole process's: with the canvas thread on, the work
// is not on this thread.
void Configure(benchmark::internal::Benchmark* run) {
    run->UseRealTime()
        ->MeasureProcessCPUTime()
        ->MinWarmUpTime(0.5)
        ->MinTime(2.0)
        ->ComputeStatistics("min", Fastest)
        ->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_CanvasStrokeThreadOff)->Apply(Configure);
BENCHMARK(BM_CanvasStrokeThreadOn)->Apply(Configure);
BENCHMARK(BM_BareEngine)->Apply(Configure);
BENCHMARK(BM_BareEngineOnCanvasImages)->Apply(Configure);
BENCHMARK(BM_ThreadOnBesideBareEngine)->Apply(Configure);
BENCHMARK(BM_ThreadOffBesideBareEngine)->Apply(Configure);

// Prints the canvas's time per sample over the bare engine's after the console table, by wall
// time and by the CPU time of every thread of the process (the canvas thread and the pool's
// workers included), from the median of repetitions when there are any.
class CRatioReporter : public CRatioReporterBase {
public:
    CRatioReporter() : CRatioReporterBase(false) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        CRatioReporterBase::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string& name = run.run_name.function_name;
            const bool paired = name.find("Beside") != std::string::npos;
            if (paired && run.run_type == Run::RT_Iteration) {
                // One set of medians a repetition.
                std::vector<double>* side = paired_[name].data();
                for (const char* counter : {"ours_ms", "peer_ms", "ours_cpu_ms", "peer_cpu_ms"}) {
                    const auto c = run.counters.find(counter);
                    side->push_back(c != run.counters.end() ? double(c->second) : 0.0);
                    ++side;
                }
            } else if (!paired && run.run_type == Run::RT_Aggregate &&
                       run.aggregate_name == "min") {
                fastest_[name] = run.GetAdjustedRealTime();
            }
        }
    }
    void Finalize() override {
        CRatioReporterBase::Finalize();
        const double bare = Time("BM_BareEngine"), bareCpu = CpuTime("BM_BareEngine");
        std::printf("\nCanvas stroke over the bare engine (goal <= 1.5)\n");
        std::printf("%-28s %14s %8s %14s %8s\n", "", "wall us/sample", "ratio", "CPU us/sample",
                    "ratio");
        for (const char* name : {"BM_CanvasStrokeThreadOff", "BM_CanvasStrokeThreadOn",
                                 "BM_BareEngine", "BM_BareEngineOnCanvasImages"}) {
            const double t = Time(name), c = CpuTime(name);
            if (t <= 0.0) continue;  // not run (filtered out)
            std::printf("%-28s %14.3f %8.3f %14.3f %8.3f\n", name, t * 1000.0 / kSamples,
                        Ratio(t, bare), c * 1000.0 / kSamples, Ratio(c, bareCpu));
        }
        if (!paired_.empty()) {
            std::printf(
                "\nIn turn with the bare engine (medians of strokes; of repetitions when any)\n"
                "%-30s %9s %9s %8s %9s %9s %8s\n",
                "", "wall us", "bare us", "ratio", "CPU us", "bare CPU", "ratio");
            for (const auto& entry : paired_) {
                const double ours = MedianOf(entry.second[0]), peer = MedianOf(entry.second[1]);
                const double oursCpu = MedianOf(entry.second[2]);
                const double peerCpu = MedianOf(entry.second[3]);
                std::printf("%-30s %9.3f %9.3f %8.3f %9.3f %9.3f %8.3f\n", entry.first.c_str(),
                            ours * 1000.0 / kSamples, peer * 1000.0 / kSamples, Ratio(ours, peer),
                            oursCpu * 1000.0 / kSamples, peerCpu * 1000.0 / kSamples,
                            Ratio(oursCpu, peerCpu));
            }
        }
        const auto fastestBare = fastest_.find("BM_BareEngine");
        if (fastestBare == fastest_.end()) return;
        std::printf("\nThe fastest repetition of each\n%-28s %14s %8s\n", "", "wall us/sample",
                    "ratio");
        for (const auto& entry : fastest_)
            std::printf("%-28s %14.3f %8.3f\n", entry.first.c_str(),
                        entry.second * 1000.0 / kSamples, Ratio(entry.second, fastestBare->second));
    }

private:
    std::map<std::string, double> fastest_;
    // Per paired run: its medians of canvas wall, bare wall, canvas CPU and bare CPU
    // milliseconds, one of each a repetition.
    std::map<std::string, std::array<std::vector<double>, 4>> paired_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
