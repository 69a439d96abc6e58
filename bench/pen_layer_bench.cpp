// A pen layer of 500 pressure strokes (radius 4 to 24, opacity on pressure) on a 4096 x 4096
// document, two ways:
// - Redraw: every stroke's dabs rebuilt and every tile rendered again, with the thread pool off
//   and at 2, 4, 8 and the machine's threads; libmypaint paints the same points with the same
//   radii, opacities and spacing on its fixed tiled surface in the same run, serially and with
//   its OpenMP threads. A closing table gives libmypaint's time over ours (>= 1: ours as fast).
// - Move: one selected stroke dragged by the Operation tool through the canvas (press, one move
//   per step, the canvas timer's slices until the layer is drawn, the view's picture updated),
//   at half zoom with the whole page shown. Each step's time from the move to the finished
//   picture is kept: median and 99th percentile, and the canvas timer's slices still needed
//   after the step (the step draws the first slice itself; each further one waits for a tick).
//   Beside it the full redraw of the layer and the whole view after the same move.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/geometry/rect.h"
#include "base/system/parallel.h"
#include "bench/mypaint_peer.h"
#include "bench/ratio_reporter.h"
#include "brush/engine/brush_engine.h"
#include "brush/model/brush_info.h"
#include "brush/model/brush_param.h"
#include "brush/model/stroke_input.h"
#include "brush/pen/pen_strokes.h"
#include "canvas/controller/controller.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/input/canvas_thread.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/tool_state.h"
#include "engine/layer/layer.h"
#include "image/tiles/tile_image.h"

namespace {

constexpr int kSide = 4096;
constexpr int kStrokes = 500;
constexpr int kPoints = 40;
constexpr uint64_t kSampleMs = 8;
constexpr int kMovedStroke = 250;
constexpr int kViewSide = 2048;
constexpr int kMoveSteps = 400;

struct TSample {
    double x;
    double y;
    double pressure;
};

struct TStrokePlan {
    int radius;
    std::vector<TSample> samples;
};

// A small generator of its own, so every run draws the same strokes.
struct TLcg {
    uint64_t state = 0x2545F4914F6CDD1Dull;
    double Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return double(state >> 11) * (1.0 / 9007199254740992.0);
    }
};

// Curved strokes 150 to 650 pixels long across the page; the pressure rises and falls once or
// twice between 0.2 and 1.
const std::vector<TStrokePlan>& Plans() {
    static const std::vector<TStrokePlan> plans = [] {
        std::vector<TStrokePlan> out;
        TLcg random;
        const double pi = 3.14159265358979323846;
        for (int i = 0; i < kStrokes; ++i) {
            TStrokePlan plan;
            plan.radius = 4 + (i * 7) % 21;
            const double x0 = 200.0 + random.Next() * (kSide - 400.0);
            const double y0 = 200.0 + random.Next() * (kSide - 400.0);
            const double angle = random.Next() * 2.0 * pi;
            const double length = 150.0 + random.Next() * 500.0;
            const double bend = (random.Next() - 0.5) * 1.5;
            const double waves = 1.0 + std::floor(random.Next() * 2.0);
            for (int k = 0; k < kPoints; ++k) {
                const double t = double(k) / (kPoints - 1);
                const double a = angle + bend * t;
                TSample s;
                s.x = std::clamp(x0 + std::cos(a) * length * t, 30.0, kSide - 30.0);
                s.y = std::clamp(y0 + std::sin(a) * length * t, 30.0, kSide - 30.0);
                s.pressure = 0.6 - 0.4 * std::cos(2.0 * pi * waves * t);
                plan.samples.push_back(s);
            }
            out.push_back(plan);
        }
        return out;
    }();
    return plans;
}

// The pen with its size control off and opacity on pressure, as the stroke bench matches it to
// libmypaint's hard round brush.
neet::CBrushInfo MakePen(int radius) {
    neet::CBrushInfo brush;
    brush.SetType(neet::kBrushPen);
    neet::CBrushParam& set = brush.GetParam(0);
    set.uEnabled = 1;
    set.uSizeControl.inputs[neet::kControlPressure] = 0;
    set.uSizeControl.inputs[neet::kControlSpeed] = 0;
    set.uOpacityControl.inputs[neet::kControlPressure] = 1;
    brush.SetSize(2.0 * radius, true);
    return brush;
}

// Records the planned strokes in the layer's pen list, as the brush tool hands them over.
bool AddStrokes(neet::CMangaLayerPen& pen) {
    neet::CBrushEngine recorder;
    for (const TStrokePlan& plan : Plans()) {
        neet::CBrushInfo brush = MakePen(plan.radius);
        neet::CStrokeInput input;
        input.SetBrush(&brush);
        uint64_t time = 1000;
        for (const TSample& s : plan.samples) {
            neet::TStrokePoint p;
            p.Set(s.x, s.y, s.pressure);
            p.time = time;
            time += kSampleMs;
            input.points.push_back(p);
        }
        neet::TStrokeSettings colour;
        colour.baseSize = 2.0 * plan.radius;
        recorder.SetBrushKind(brush.kind);
        if (!neet::AddPenStroke(pen, input, recorder, colour, neet::TRect(),
                                neet::CDirtyTileGrid()))
            return false;
    }
    return true;
}

double PathLength(const std::vector<TSample>& samples) {
    double length = 0.0;
    for (size_t i = 1; i < samples.size(); ++i)
        length += std::hypot(samples[i].x - samples[i - 1].x, samples[i].y - samples[i - 1].y);
    return length;
}

// Dabs per radius of path each stroke painted on our side, for libmypaint's spacing.
std::vector<double>& OurDabsPerRadius() {
    static std::vector<double> figures;
    return figures;
}
int64_t& OurDabCount() {
    static int64_t count = 0;
    return count;
}

// --- Redraw -------------------------------------------------------------------------------------

void BM_PenRedraw(benchmark::State& state, int threads) {
    neet::CMangaLayerPen pen;
    if (!AddStrokes(pen)) {
        state.SkipWithError("no strokes");
        return;
    }
    neet::CPenStrokeList* list = neet::CPenStrokeList::Find(pen);
    neet::CImageTile32 target;
    if (!list || !target.Resize(kSide, kSide)) {
        state.SkipWithError("no memory");
        return;
    }
    const int configured = neet::GetConfiguredThreadCount();
    neet::SetMultiThreaded(threads != 1);
    neet::SetThreadCount(threads > 1 ? threads : 0);
    // Once before the clock, as libmypaint paints its page once to count the dabs: both sides
    // time a redraw over memory they already hold.
    list->MarkAllChanged();
    list->Rasterize(target, nullptr, 600, true);
    for (bool done = false; !done;) list->Render(target, nullptr, done, INT64_MAX);
    for (auto _ : state) {
        list->MarkAllChanged();
        list->Rasterize(target, nullptr, 600, true);
        bool done = false;
        while (!done) list->Render(target, nullptr, done, INT64_MAX);
    }
    const int ran = threads == 1 ? 1 : neet::GetThreadLimit();
    neet::SetMultiThreaded(true);
    neet::SetThreadCount(configured);
    int64_t dabs = 0;
    std::vector<double>& perRadius = OurDabsPerRadius();
    perRadius.assign(kStrokes, 0.0);
    for (int i = 0; i < list->GetCount(); ++i) {
        const neet::CPenStroke& s = list->GetStrokes()[i];
        dabs += int64_t(s.dabs.size());
        const double length = PathLength(Plans()[i].samples);
        if (length > 0.0) perRadius[i] = double(s.dabs.size()) * Plans()[i].radius / length;
    }
    OurDabCount() = dabs;
    state.counters["dabs"] = double(dabs);
    state.counters["threads"] = ran;
    state.counters["dabs_per_s"] =
        benchmark::Counter(double(dabs), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PenRedrawSerial(benchmark::State& state) {
    BM_PenRedraw(state, 1);
}
void BM_PenRedrawThreads2(benchmark::State& state) {
    BM_PenRedraw(state, 2);
}
void BM_PenRedrawThreads4(benchmark::State& state) {
    BM_PenRedraw(state, 4);
}
void BM_PenRedrawThreads8(benchmark::State& state) {
    BM_PenRedraw(state, 8);
}
void BM_PenRedrawMachine(benchmark::State& state) {
    BM_PenRedraw(state, 0);
}
BENCHMARK(BM_PenRedrawSerial)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PenRedrawThreads2)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PenRedrawThreads4)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PenRedrawThreads8)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PenRedrawMachine)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

#if defined(BRELVANE_HAVE_MYPAINT)

using mypaint_peer::DefaultOmpThreads;
using mypaint_peer::SetOmpThreads;

// Every planned stroke, each with its radius and the spacing ours painted it with.
void PaintMyPaintPage(MyPaintBrush* brush, MyPaintSurface* surface) {
    const std::vector<double>& perRadius = OurDabsPerRadius();
    for (size_t i = 0; i < Plans().size(); ++i) {
        const TStrokePlan& plan = Plans()[i];
        const double spacing = i < perRadius.size() && perRadius[i] > 0.0 ? perRadius[i] : 5.0;
        mypaint_peer::SetRoundSize(brush, plan.radius, spacing);
        mypaint_brush_reset(brush);
        mypaint_brush_new_stroke(brush);
        bool first = true;
        for (const TSample& s : plan.samples) {
            mypaint_surface_begin_atomic(surface);
            mypaint_brush_stroke_to(brush, surface, static_cast<float>(s.x),
                                    static_cast<float>(s.y), static_cast<float>(s.pressure), 0.0f,
                                    0.0f, first ? 0.0 : kSampleMs / 1000.0);
            MyPaintRectangle roi;
            mypaint_surface_end_atomic(surface, &roi);
            benchmark::DoNotOptimize(roi);
            first = false;
        }
    }
}

void BM_MyPaintPage(benchmark::State& state, bool threaded) {
    MyPaintFixedTiledSurface* fixed = mypaint_fixed_tiled_surface_new(kSide, kSide);
    if (!fixed) {
        state.SkipWithError("no memory for libmypaint's surface");
        return;
    }
    MyPaintSurface* surface = mypaint_fixed_tiled_surface_interface(fixed);
    // A hard round brush with opacity on pressure; each stroke sets its radius and spacing.
    MyPaintBrush* brush = mypaint_peer::MakeRoundBrush(4.0, 1.0f, 5.0);
    const int threads = threaded ? DefaultOmpThreads() : 1;
    SetOmpThreads(threads);
    mypaint_peer::TCountingSurface counting(surface);
    PaintMyPaintPage(brush, counting.Surface());
    for (auto _ : state) PaintMyPaintPage(brush, surface);
    SetOmpThreads(DefaultOmpThreads());
    mypaint_brush_unref(brush);
    mypaint_surface_unref(surface);
    state.counters["dabs"] = double(counting.dabs);
    state.counters["threads"] = threads;
    state.counters["dabs_per_s"] =
        benchmark::Counter(double(counting.dabs), benchmark::Counter::kIsIterationInvariantRate);
}
void BM_MyPaintPageSerial(benchmark::State& state) {
    BM_MyPaintPage(state, false);
}
void BM_MyPaintPageThreaded(benchmark::State& state) {
    BM_MyPaintPage(state, true);
}
BENCHMARK(BM_MyPaintPageSerial)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MyPaintPageThreaded)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

#endif

// --- Move ---------------------------------------------------------------------------------------

struct TMoveFigures {
    double medianMs = 0.0;
    double p99Ms = 0.0;
    double worstMs = 0.0;
    int mostSlices = 0;
    double meanSlices = 0.0;
};
std::map<std::string, TMoveFigures>& MoveFigures() {
    static std::map<std::string, TMoveFigures> figures;
    return figures;
}

struct TMoveCanvas {
    std::unique_ptr<neet::CMangaManager> manager;
    std::unique_ptr<neet::KeshelCanvas> canvas;
    std::unique_ptr<neet::KeshelCanvasThread> thread;
    neet::CMangaLayer* layer = nullptr;
    neet::CPenStrokeList* list = nullptr;
    double pressX = 0.0, pressY = 0.0;

    bool Make() {
        manager = std::make_unique<neet::CMangaManager>();
        canvas = std::make_unique<neet::KeshelCanvas>(manager.get());
        if (!canvas->IsValid()) return false;
        neet::CMangaEngine* e = canvas->GetEngine();
        if (!e->Initialize(kSide, kSide, neet::kLayer32bpp)) return false;
        int32_t index = -1;
        layer = e->AddPenLayer(&index, false, false);
        if (!layer) return false;
        e->SetActiveLayer(index);
        if (!AddStrokes(layer->GetPen())) return false;
        layer->RasterizePen();
        list = neet::CPenStrokeList::Find(layer->GetPen());
        if (!list) return false;
        if (!canvas->Resize(kViewSide, kViewSide)) return false;
        canvas->GetView()->GetParam()->SetZoom(0.5);
        canvas->GetView()->PlaceDocumentPoint(kSide / 2, kSide / 2, kViewSide / 2, kViewSide / 2);
        canvas->UpdateView();
        manager->GetSettings()->canvasThread = false;
        manager->GetToolState()->SetOperationObjects();
        thread = std::make_unique<neet::KeshelCanvasThread>();
        thread->SetCanvas(canvas.get());
        list->ClearSelection();
        list->GetStroke(kMovedStroke)->selected = true;
        // Pressed on the stroke's point farthest from the box's handles, so the drag moves it.
        const neet::TRect box = list->GetSelectionBounds();
        double best = -1.0;
        for (const neet::TStrokePoint& p : list->GetStroke(kMovedStroke)->input.points) {
            double nearest = 1e300;
            for (int hy = 0; hy < 3; ++hy)
                for (int hx = 0; hx < 3; ++hx)
                    nearest = std::min(nearest, std::hypot(p.x - (box.x + box.w * 0.5 * hx),
                                                           p.y - (box.y + box.h * 0.5 * hy)));
            if (nearest > best) {
                best = nearest;
                canvas->GetView()->DocumentToScreen(p.x, p.y, pressX, pressY);
            }
        }
        return best * 0.5 > 10.0;
    }
    ~TMoveCanvas() {
        thread.reset();
        canvas.reset();
        manager.reset();
    }
    // The canvas timer's ticks until the layer is drawn; the ticks it took.
    int Settle() {
        int slices = 0;
        while (layer->HasPendingPenWork()) {
            bool longPress = false, redraw = false;
            canvas->OnTimer(longPress, redraw);
            ++slices;
        }
        canvas->Repaint(nullptr);
        return slices;
    }
};

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t at = std::min(v.size() - 1, size_t(std::ceil(q * v.size())) - 1);
    return v[at];
}

void KeepFigures(benchmark::State& state, const std::string& name, const std::vector<double>& ms,
                 const std::vector<int>& slices) {
    TMoveFigures f;
    f.medianMs = Percentile(ms, 0.5);
    f.p99Ms = Percentile(ms, 0.99);
    f.worstMs = ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end());
    for (int s : slices) {
        f.mostSlices = std::max(f.mostSlices, s);
        f.meanSlices += s;
    }
    if (!slices.empty()) f.meanSlices /= double(slices.size());
    MoveFigures()[name] = f;
    state.counters["median_ms"] = f.medianMs;
    state.counters["p99_ms"] = f.p99Ms;
    state.counters["slices_max"] = f.mostSlices;
    state.counters["slices_mean"] = f.meanSlices;
}

using TClock = std::chrono::steady_clock;

double MsSince(TClock::time_point start) {
    return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

// One drag of the selected stroke: each step moves it 16 pixels right or back and waits for the
// picture; the pixels the step drew are the ones the canvas shows.
void BM_PenMoveStep(benchmark::State& state, bool threaded) {
    TMoveCanvas bench;
    if (!bench.Make()) {
        state.SkipWithError("no canvas");
        return;
    }
    neet::SetMultiThreaded(threaded);
    std::vector<double> ms;
    std::vector<int> slices;
    bench.thread->Press(bench.pressX, bench.pressY, neet::TPenInput(1.0), -1, neet::kButtonLeft);
    const double firstX = bench.list->GetStroke(kMovedStroke)->input.points[0].x;
    int moved = 0;
    int step = 0;
    for (auto _ : state) {
        const double x = bench.pressX + ((step++ & 1) ? 0.0 : 8.0);
        const TClock::time_point start = TClock::now();
        bench.thread->Move(x, bench.pressY, neet::TPenInput(1.0), -1, neet::kButtonLeft);
        slices.push_back(bench.Settle());
        ms.push_back(MsSince(start));
        moved += bench.list->GetStroke(kMovedStroke)->input.points[0].x != firstX ? 1 : 0;
    }
    bench.thread->Release(bench.pressX, bench.pressY, neet::TPenInput(1.0), -1, neet::kButtonLeft);
    bench.Settle();
    neet::SetMultiThreaded(true);
    if (moved * 2 < step) {
        state.SkipWithError("the drag did not move the stroke");
        return;
    }
    KeepFigures(state, threaded ? "move" : "move serial", ms, slices);
}

// The same step drawn the long way: every stroke again and the whole view.
void BM_PenMoveFullRedraw(benchmark::State& state) {
    TMoveCanvas bench;
    if (!bench.Make()) {
        state.SkipWithError("no canvas");
        return;
    }
    std::vector<double> ms;
    int step = 0;
    neet::CMangaView* view = bench.canvas->GetView();
    for (auto _ : state) {
        const double dx = (step++ & 1) ? -16.0 : 16.0;
        const TClock::time_point start = TClock::now();
        bench.list->MoveSelected(dx, 0.0);
        bench.layer->RenderPen();
        view->InvalidateRect(neet::TRect(0, 0, kSide, kSide));
        view->RenderRect(neet::TRect(0, 0, kSide, kSide), neet::TViewUpdateOptions());
        bench.canvas->Repaint(nullptr);
        ms.push_back(MsSince(start));
    }
    KeepFigures(state, "full redraw", ms, std::vector<int>());
}

void BM_PenMoveStepThreaded(benchmark::State& state) {
    BM_PenMoveStep(state, true);
}
void BM_PenMoveStepSerial(benchmark::State& state) {
    BM_PenMoveStep(state, false);
}
BENCHMARK(BM_PenMoveStepThreaded)
    ->Iterations(kMoveSteps)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PenMoveStepSerial)
    ->Iterations(kMoveSteps)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PenMoveFullRedraw)
    ->Iterations(20)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// Keeps each run's real time (the median with repetitions) and prints the closing tables.
class CPenReporter : public CRatioReporterBase {
public:
    CPenReporter() : CRatioReporterBase(false) {}

    void Finalize() override {
        benchmark::ConsoleReporter::Finalize();
        std::printf(
            "\nRedraw of %d strokes on %d x %d, ms (ratio: libmypaint / ours, >= 1 ours "
            "as fast or faster); ours painted %lld dabs\n",
            kStrokes, kSide, kSide, static_cast<long long>(OurDabCount()));
        const double theirSerial = Time("BM_MyPaintPageSerial");
        const double theirThreaded = Time("BM_MyPaintPageThreaded");
        std::printf("%-22s %10s %14s %14s\n", "ours", "ms", "vs mp serial", "vs mp threaded");
        for (const char* run :
             {"BM_PenRedrawSerial", "BM_PenRedrawThreads2", "BM_PenRedrawThreads4",
              "BM_PenRedrawThreads8", "BM_PenRedrawMachine"}) {
            const double ours = Time(run);
            std::printf("%-22s %10.2f %14.3f %14.3f\n", run + 3, ours, Ratio(theirSerial, ours),
                        Ratio(theirThreaded, ours));
        }
        std::printf("%-22s %10.2f\n%-22s %10.2f\n", "MyPaintPageSerial", theirSerial,
                    "MyPaintPageThreaded", theirThreaded);
        std::printf("\nMoving stroke %d of %d: move to finished picture, ms (goal: within 100)\n",
                    kMovedStroke, kStrokes);
        std::printf("%-14s %10s %10s %10s %12s %12s\n", "run", "median", "p99", "worst",
                    "slices max", "slices mean");
        for (const auto& [name, f] : MoveFigures())
            std::printf("%-14s %10.2f %10.2f %10.2f %12d %12.2f\n", name.c_str(), f.medianMs,
                        f.p99Ms, f.worstMs, f.mostSlices, f.meanSlices);
        const auto move = MoveFigures().find("move");
        const auto full = MoveFigures().find("full redraw");
        if (move != MoveFigures().end() && full != MoveFigures().end())
            std::printf("full redraw median / move median: %.1f\n",
                        Ratio(full->second.medianMs, move->second.medianMs));
    }
};

}  // namespace

int main(int argc, char** argv) {
#if defined(BRELVANE_HAVE_MYPAINT)
    DefaultOmpThreads();
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CPenReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
