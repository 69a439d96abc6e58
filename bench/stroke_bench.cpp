// Whole strokes of the pen through the stroke engine on a 4096 x 4096 32-bit layer, as the brush
// tool feeds them: one pen sample added, then DrawSegment, 200 times with changing pressure, at
// radius 5, 50 and 500, with the thread pool off and on. Where libmypaint is installed its hard
// round brush paints the same samples on its fixed tiled surface in the same run, serially and
// with its OpenMP threads, and a table of speed ratios (libmypaint time / ours) closes the run;
// with --benchmark_repetitions the table takes the medians.
//
// Matching the two brushes:
// - Radius: our dab radius is half the stroke size, so size = 2r, with the pen's size control
//   switched off so pressure leaves the radius alone; libmypaint's radius_logarithmic = ln r (no
//   radius mappings).
// - Edge: our pen is hard with an anti-aliased rim; libmypaint hardness 1, anti_aliasing 1.
// - Opacity: our pen takes pressure into opacity (the opacity control's pressure input on), so a
//   dab's opacity is the pressure; libmypaint opaque 1 with opaque_multiply = pressure (its
//   default mapping) and opaque_linearize 0, so its per-dab opacity is the pressure too.
// - Spacing: the pen's base interval is 0.1, measured in mean radii of consecutive dabs (not in
//   dab sizes), and its candidates lie 0.1 r (r < 15) or 0.02 r apart, so most dabs are 0.1 r
//   apart and a few 0.2 r, where a candidate falls a rounding error short of the bound. The run
//   measures the spacing ours painted (path length / dabs, over the radius) and gives libmypaint
//   dabs_per_actual_radius = r / spacing (about 7.5 at r 5, 9 above; 5 would be the nominal 0.2 r
//   of a base interval taken in dab sizes, and would halve libmypaint's dabs), with
//   dabs_per_basic_radius and dabs_per_second 0, so both paint the same number of dabs; the figure
//   is printed in the table.
// - Time: 8 ms between samples (dtime 0.008); no slow tracking, no random offsets.
//
// A unified brush (one parameter set, one hard circle tip, colour destination, its size control
// off and its opacity on pressure like the pen) paints the same samples at radius 50, and
// libmypaint paints them once more with the spacing the unified stroke painted; the table closes
// with that pair.
//
// The soft brush illustrators use most, the airbrush (its size control off, opacity on pressure),
// paints 300 samples of the same wave at radius 50; its soft dabs are drawn larger than the
// nominal radius, so libmypaint gets the radius and spacing ours painted, a soft edge (hardness
// 0.2: its per-pixel cost does not depend on the curve) and the same per-dab opacity. It also
// runs at exactly eight threads, with the engine's threshold for painting a call's dabs tile by
// tile and with every call's dabs so painted, and closing lines set those runs against its
// serial one and against libmypaint's. The airbrush's runs count the whole process's CPU time.
// A paired run paints the airbrush's stroke serially and at eight threads in turn in every
// iteration, so that on a loaded machine both meet the same load.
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
#include "base/numeric/random.h"
#include "base/system/clock.h"
#include "base/system/parallel.h"
#include "bench/mypaint_peer.h"
#include "bench/paired_timing.h"
#include "bench/ratio_reporter.h"
#include "brush/engine/brush_engine.h"
#include "brush/model/brush_info.h"
#include "brush/model/brush_param.h"
#include "brush/model/stroke_input.h"
#include "engine/document/work_buffer.h"

namespace {

constexpr int kLayerSide = 4096;
constexpr int kSamples = 200;
constexpr int kAirSamples = 300;
constexpr int kAirRadius = 50;
constexpr uint64_t kSampleMs = 8;

struct TSample {
    double x;
    double y;
    double pressure;
    uint64_t time;
};

// A wave across the layer, kept a large dab's radius from every edge; the pressure rises and
// falls three times between 0.25 and 1 so opacity changes from dab to dab.
std::vector<TSample> MakeSamples(int count) {
    std::vector<TSample> out;
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / (count - 1);
        TSample s;
        s.x = 600.0 + 2900.0 * t;
        s.y = 2048.0 + 1100.0 * std::sin(2.0 * pi * 1.5 * t);
        s.pressure = 0.625 - 0.375 * std::cos(2.0 * pi * 3.0 * t);
        s.time = 1000 + kSampleMs * static_cast<uint64_t>(i);
        out.push_back(s);
    }
    return out;
}

// The brushes the runs compare: the pen by radius, its unified twin and the airbrush at one.
enum EStrokeBrush { kPenStroke, kUnifiedStroke, kAirStroke };

const std::vector<TSample>& StrokeSamples(EStrokeBrush kind = kPenStroke) {
    static const std::vector<TSample> samples = MakeSamples(kSamples);
    static const std::vector<TSample> air = MakeSamples(kAirSamples);
    return kind == kAirStroke ? air : samples;
}

int64_t FixedClock() {
    return 424242;
}

// Dabs and spacing of the last stroke ours painted at each radius, read from the engine's stroke
// records; the libmypaint runs take their spacing (and the airbrush its drawn radius) from here.
struct TStrokeFigures {
    int64_t dabs = 0;
    double spacingOverRadius = 0.0;
    double radius = 0.0;  // of the dabs painted
};
std::map<int, TStrokeFigures>& OurFigures(EStrokeBrush kind = kPenStroke) {
    static std::map<int, TStrokeFigures> figures[3];
    return figures[kind];
}

// The layer, its stroke backup (the clear layer) and the document's work buffer, tiles made
// before the clock starts as libmypaint's fixed surface makes its whole buffer when it is made.
struct TOurCanvas {
    neet::CBrushWorkBuffer work;
    neet::CImageTile32 layer;
    neet::CImageTile32 backup;

    bool Make() {
        if (!work.Prepare(kLayerSide, kLayerSide)) return false;
        if (!work.ResizeStrokeImages(kLayerSide, kLayerSide)) return false;
        if (!layer.Resize(kLayerSide, kLayerSide) || !layer.AllocateAllTiles()) return false;
        if (!backup.Resize(kLayerSide, kLayerSide)) return false;
        return backup.CopyFrom(layer);
    }
    // Back to the state before a stroke: the work images freed, the layer equal to its backup.
    bool Reset() {
        work.Clear(true);
        return layer.CopyFrom(backup);
    }
};

// The pen, or the airbrush: size control off, opacity on pressure.
neet::CBrushInfo MakeRound(int32_t type, double radius) {
    neet::CBrushInfo brush;
    brush.SetType(type);
    neet::CBrushParam& set = brush.GetParam(0);
    set.uEnabled = 1;
    set.uSizeControl.inputs[neet::kControlPressure] = 0;
    set.uSizeControl.inputs[neet::kControlSpeed] = 0;
    set.uOpacityControl.inputs[neet::kControlPressure] = 1;
    brush.SetSize(2.0 * radius, true);
    return brush;
}

// The unified twin of the pen: one set with one hard circle tip painting colour. Its spacing is a
// fraction of the dab size, half the pen's fraction of the radius.
neet::CBrushInfo MakeUnified(double radius) {
    neet::CBrushInfo brush;
    brush.SetType(neet::kBrushUnified);
    brush.property.uDest = 1;
    neet::CBrushParam& set = brush.GetParam(0);
    set.uEnabled = 1;
    set.uSizeControl.inputs[neet::kControlPressure] = 0;
    set.uSizeControl.inputs[neet::kControlSpeed] = 0;
    set.uOpacityControl.inputs[neet::kControlPressure] = 1;
    set.SetInterval(0.05);
    set.tips.resize(1);
    set.tips[0].uType = neet::kTipCircle;
    set.tips[0].uRotType = neet::kRotNone;
    brush.SetSize(2.0 * radius, true);
    return brush;
}

neet::CBrushInfo MakeBrush(EStrokeBrush kind, double radius) {
    if (kind == kUnifiedStroke) return MakeUnified(radius);
    return MakeRound(kind == kAirStroke ? neet::kBrushAir : neet::kBrushPen, radius);
}

// One stroke sample by sample, as the tool draws it; the figures of set 0's dabs afterwards. The
// engine lives from stroke to stroke, as the brush manager's does, and starts each stroke afresh
// when the first segment of a new input comes.
TStrokeFigures PaintOurStroke(neet::CBrushEngine& engine, TOurCanvas& canvas,
                              neet::CBrushInfo& brush, const neet::TStrokeSettings& settings,
                              const std::vector<TSample>& samples) {
    engine.SetBrushKind(brush.kind);
    engine.StartTimer();
    neet::CStrokeInput input;
    input.SetBrush(&brush);
    for (const TSample& s : samples) {
        neet::TStrokePoint p;
        p.Set(s.x, s.y, s.pressure);
        p.time = s.time;
        const int before = input.GetCount();
        if (!input.AddPoint(p)) continue;
        engine.SetCanvasInfo(kLayerSide, kLayerSide, 600, 0.0, 1.0);
        engine.SetOrigin(0, 0);
        engine.SetProtectAlpha(0);
        engine.SetTargetLayer32(nullptr, &canvas.layer, &canvas.backup, nullptr, &canvas.work);
        neet::TRect rect;
        neet::CDirtyTileGrid grid(kLayerSide, kLayerSide, 128);
        const bool changed = engine.DrawSegment(input, settings, before, rect, grid);
        benchmark::DoNotOptimize(changed);
    }
    const std::vector<neet::TDabContext>& records = engine.GetStrokeRecords(0);
    TStrokeFigures figures;
    figures.dabs = static_cast<int64_t>(records.size());
    if (!records.empty()) figures.radius = records.front().radius;
    return figures;
}

double PathLength(const std::vector<TSample>& samples) {
    double length = 0.0;
    for (size_t i = 1; i < samples.size(); ++i)
        length += std::hypot(samples[i].x - samples[i - 1].x, samples[i].y - samples[i - 1].y);
    return length;
}

// threads: the thread count set for the run with the pool on; 0 leaves the machine's. gatherAll:
// every call's dabs painted tile by tile, not only those past the engine's threshold.
void OurStroke(benchmark::State& state, bool threaded, EStrokeBrush kind = kPenStroke,
               int threads = 0, bool gatherAll = false) {
    const int radius = static_cast<int>(state.range(0));
    TOurCanvas canvas;
    if (!canvas.Make()) {
        state.SkipWithError("no memory for the layer");
        return;
    }
    neet::CBrushInfo brush = MakeBrush(kind, radius);
    const std::vector<TSample>& samples = StrokeSamples(kind);
    neet::TStrokeSettings settings;
    settings.baseSize = 2.0 * radius;
    settings.opacity = 1.0;
    const int configured = neet::GetConfiguredThreadCount();
    neet::SetMultiThreaded(threaded);
    neet::SetThreadCount(threads);
    neet::SetTimeSource(FixedClock);
    TStrokeFigures figures;
    neet::CBrushEngine engine;
    if (gatherAll) engine.gatherPixels = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool reset = canvas.Reset();
        neet::SRand(1234);
        state.ResumeTiming();
        if (!reset) {
            state.SkipWithError("no memory to restore the layer");
            break;
        }
        figures = PaintOurStroke(engine, canvas, brush, settings, samples);
    }
    const int ran = threaded ? neet::GetThreadLimit() : 1;
    neet::SetTimeSource(nullptr);
    neet::SetMultiThreaded(true);
    neet::SetThreadCount(configured);
    const double drawn = kind == kAirStroke ? figures.radius : radius;
    if (figures.dabs > 0 && drawn > 0) {
        figures.spacingOverRadius = PathLength(samples) / figures.dabs / drawn;
        figures.radius = drawn;
        OurFigures(kind)[radius] = figures;
    }
    state.counters["dabs"] = static_cast<double>(figures.dabs);
    state.counters["dabs_per_s"] = benchmark::Counter(
        static_cast<double>(figures.dabs), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["threads"] = ran;
}

void BM_StrokePen32Serial(benchmark::State& state) {
    OurStroke(state, false);
}
void BM_StrokePen32Threaded(benchmark::State& state) {
    OurStroke(state, true);
}
void BM_StrokeUnified32Serial(benchmark::State& state) {
    OurStroke(state, false, kUnifiedStroke);
}
void BM_StrokeUnified32Threaded(benchmark::State& state) {
    OurStroke(state, true, kUnifiedStroke);
}
void BM_StrokeAir32Serial(benchmark::State& state) {
    OurStroke(state, false, kAirStroke);
}
void BM_StrokeAir32Threaded(benchmark::State& state) {
    OurStroke(state, true, kAirStroke);
}
// The airbrush's stroke with exactly eight threads, beside its serial run.
void BM_StrokeAir32Threads8(benchmark::State& state) {
    OurStroke(state, true, kAirStroke, 8);
}
void BM_StrokeAir32Threads8Gathered(benchmark::State& state) {
    OurStroke(state, true, kAirStroke, 8, true);
}
// The airbrush's stroke serially and at eight threads in turn in every iteration (which goes
// first alternates), so both meet the same load of a shared machine: the counters give the median
// wall and whole-process CPU milliseconds of each and the serial wall time over the eight-thread
// one. A loaded machine may give the eight-thread runs fewer cores than asked; their CPU time
// over their wall time tells how many they had.
void BM_StrokeAir32EightAgainstSerial(benchmark::State& state) {
    const int radius = static_cast<int>(state.range(0));
    TOurCanvas canvas;
    if (!canvas.Make()) {
        state.SkipWithError("no memory for the layer");
        return;
    }
    neet::CBrushInfo brush = MakeBrush(kAirStroke, radius);
    const std::vector<TSample>& samples = StrokeSamples(kAirStroke);
    neet::TStrokeSettings settings;
    settings.baseSize = 2.0 * radius;
    settings.opacity = 1.0;
    const int configured = neet::GetConfiguredThreadCount();
    neet::SetTimeSource(FixedClock);
    neet::CBrushEngine engine;
    std::vector<double> wall[2], cpu[2];
    bool ok = true;
    // who 0: serial, 1: eight threads.
    const auto timed = [&](int who) {
        state.PauseTiming();
        ok = ok && canvas.Reset();
        neet::SRand(1234);
        neet::SetMultiThreaded(who == 1);
        neet::SetThreadCount(who == 1 ? 8 : configured);
        state.ResumeTiming();
        const auto w0 = std::chrono::steady_clock::now();
        const double c0 = ProcessCpuMs();
        PaintOurStroke(engine, canvas, brush, settings, samples);
        cpu[who].push_back(ProcessCpuMs() - c0);
        wall[who].push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0)
                .count());
    };
    bool serialFirst = true;
    for (auto _ : state) {
        timed(serialFirst ? 0 : 1);
        timed(serialFirst ? 1 : 0);
        serialFirst = !serialFirst;
    }
    neet::SetTimeSource(nullptr);
    neet::SetMultiThreaded(true);
    neet::SetThreadCount(configured);
    if (!ok) {
        state.SkipWithError("no memory to restore the layer");
        return;
    }
    const double sw = MedianOf(wall[0]), ew = MedianOf(wall[1]);
    state.counters["serial_ms"] = sw;
    state.counters["eight_ms"] = ew;
    state.counters["serial_cpu_ms"] = MedianOf(cpu[0]);
    state.counters["eight_cpu_ms"] = MedianOf(cpu[1]);
    state.counters["serial_over_eight"] = ew > 0 ? sw / ew : 0;
}
BENCHMARK(BM_StrokeAir32EightAgainstSerial)
    ->Arg(kAirRadius)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_StrokePen32Serial)
    ->Arg(5)
    ->Arg(50)
    ->Arg(500)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokePen32Threaded)
    ->Arg(5)
    ->Arg(50)
    ->Arg(500)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_StrokeUnified32Serial)->Arg(50)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeUnified32Threaded)->Arg(50)->UseRealTime()->Unit(benchmark::kMillisecond);
// The airbrush runs count the whole process's CPU, the pool's workers included.
BENCHMARK(BM_StrokeAir32Serial)
    ->Arg(kAirRadius)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeAir32Threaded)
    ->Arg(kAirRadius)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeAir32Threads8)
    ->Arg(kAirRadius)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeAir32Threads8Gathered)
    ->Arg(kAirRadius)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

#if defined(BRELVANE_HAVE_MYPAINT)

using mypaint_peer::DefaultOmpThreads;
using mypaint_peer::SetOmpThreads;

// Spacing in libmypaint's terms: dabs per actual radius for the spacing ours painted, the
// nominal 0.2 r before ours has run at that radius.
double MyPaintDabsPerRadius(int radius, EStrokeBrush kind = kPenStroke) {
    const std::map<int, TStrokeFigures>& figures = OurFigures(kind);
    const auto found = figures.find(radius);
    if (found == figures.end() || found->second.spacingOverRadius <= 0.0) return 5.0;
    return 1.0 / found->second.spacingOverRadius;
}

// The radius of the dabs ours painted: the airbrush's are larger than its nominal one.
double MyPaintRadius(int radius, EStrokeBrush kind) {
    const auto found = OurFigures(kind).find(radius);
    if (kind != kAirStroke || found == OurFigures(kind).end() || !(found->second.radius > 0.0))
        return radius;
    return found->second.radius;
}

MyPaintBrush* MakeMyPaintBrush(int radius, EStrokeBrush kind) {
    return mypaint_peer::MakeRoundBrush(MyPaintRadius(radius, kind),
                                        kind == kAirStroke ? 0.2f : 1.0f,
                                        MyPaintDabsPerRadius(radius, kind));
}

// One stroke sample by sample, each bracketed as MyPaint brackets a motion event.
void PaintMyPaintStroke(MyPaintBrush* brush, MyPaintSurface* surface,
                        const std::vector<TSample>& samples) {
    mypaint_brush_reset(brush);
    mypaint_brush_new_stroke(brush);
    bool first = true;
    for (const TSample& s : samples) {
        mypaint_surface_begin_atomic(surface);
        mypaint_brush_stroke_to(brush, surface, static_cast<float>(s.x), static_cast<float>(s.y),
                                static_cast<float>(s.pressure), 0.0f, 0.0f,
                                first ? 0.0 : kSampleMs / 1000.0);
        MyPaintRectangle roi;
        mypaint_surface_end_atomic(surface, &roi);
        benchmark::DoNotOptimize(roi);
        first = false;
    }
}

void MyPaintStroke(benchmark::State& state, bool threaded, EStrokeBrush kind = kPenStroke) {
    const int radius = static_cast<int>(state.range(0));
    MyPaintFixedTiledSurface* fixed = mypaint_fixed_tiled_surface_new(kLayerSide, kLayerSide);
    if (!fixed) {
        state.SkipWithError("no memory for libmypaint's surface");
        return;
    }
    MyPaintSurface* surface = mypaint_fixed_tiled_surface_interface(fixed);
    MyPaintBrush* brush = MakeMyPaintBrush(radius, kind);
    const std::vector<TSample>& samples = StrokeSamples(kind);
    const int threads = threaded ? DefaultOmpThreads() : 1;
    SetOmpThreads(threads);

    mypaint_peer::TCountingSurface counting(surface);
    PaintMyPaintStroke(brush, counting.Surface(), samples);

    for (auto _ : state) PaintMyPaintStroke(brush, surface, samples);

    SetOmpThreads(DefaultOmpThreads());
    mypaint_brush_unref(brush);
    mypaint_surface_unref(surface);
    state.counters["dabs"] = static_cast<double>(counting.dabs);
    state.counters["dabs_per_s"] = benchmark::Counter(
        static_cast<double>(counting.dabs), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["threads"] = threads;
    state.counters["dabs_per_r"] = MyPaintDabsPerRadius(radius, kind);
}

void BM_StrokeMyPaintSerial(benchmark::State& state) {
    MyPaintStroke(state, false);
}
void BM_StrokeMyPaintThreaded(benchmark::State& state) {
    MyPaintStroke(state, true);
}
// The same samples with the unified stroke's spacing (registered after the unified runs).
void BM_StrokeMyPaintUnifiedSerial(benchmark::State& state) {
    MyPaintStroke(state, false, kUnifiedStroke);
}
void BM_StrokeMyPaintUnifiedThreaded(benchmark::State& state) {
    MyPaintStroke(state, true, kUnifiedStroke);
}
// The airbrush's samples, radius and spacing, with a soft edge.
void BM_StrokeMyPaintAirSerial(benchmark::State& state) {
    MyPaintStroke(state, false, kAirStroke);
}
void BM_StrokeMyPaintAirThreaded(benchmark::State& state) {
    MyPaintStroke(state, true, kAirStroke);
}
BENCHMARK(BM_StrokeMyPaintSerial)
    ->Arg(5)
    ->Arg(50)
    ->Arg(500)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeMyPaintThreaded)
    ->Arg(5)
    ->Arg(50)
    ->Arg(500)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeMyPaintUnifiedSerial)->Arg(50)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeMyPaintUnifiedThreaded)->Arg(50)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeMyPaintAirSerial)
    ->Arg(kAirRadius)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeMyPaintAirThreaded)
    ->Arg(kAirRadius)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

#endif

// Keeps the real time per stroke of every run (the median when repetitions are asked for, else
// the last plain run) and prints the speed ratios after the console table.
class CRatioReporter : public CRatioReporterBase {
public:
    CRatioReporter() : CRatioReporterBase(true) {}

    void Finalize() override {
        benchmark::ConsoleReporter::Finalize();
        std::printf(
            "\nSpeed ratio per radius: libmypaint ms per stroke / ours (>= 1: ours as fast "
            "or faster)\n");
        std::printf("%8s %12s %12s %10s %12s %12s %10s %10s\n", "radius", "ours ser", "mypaint ser",
                    "ratio ser", "ours thr", "mypaint thr", "ratio thr", "dabs/r");
        for (int radius : {5, 50, 500})
            Row(std::to_string(radius).c_str(), "Pen32", "MyPaint", radius, kPenStroke);
        Row("u 50", "Unified32", "MyPaintUnified", 50, kUnifiedStroke);
        Row("a 50", "Air32", "MyPaintAir", kAirRadius, kAirStroke);
        // The airbrush at eight threads against its own serial run and both libmypaint runs; the
        // CPU milliseconds are the whole process's.
        const std::string r = RunSuffix(kAirRadius, kAirStroke);
        const double serial = Time("BM_StrokeAir32Serial" + r);
        const double theirSerial = Time("BM_StrokeMyPaintAirSerial" + r);
        const double theirThreaded = Time("BM_StrokeMyPaintAirThreaded" + r);
        std::printf(
            "\nAirbrush r %d at 8 threads: ms, CPU ms, serial / it, libmypaint serial / it, "
            "libmypaint threaded / it\n",
            kAirRadius);
        std::printf("%18s %10.3f %10.3f\n", "Serial", serial, CpuTime("BM_StrokeAir32Serial" + r));
        for (const char* run : {"Threads8", "Threads8Gathered"}) {
            const std::string name = std::string("BM_StrokeAir32") + run + r;
            const double eight = Time(name);
            std::printf("%18s %10.3f %10.3f %10.3f %10.3f %10.3f\n", run, eight, CpuTime(name),
                        Ratio(serial, eight), Ratio(theirSerial, eight),
                        Ratio(theirThreaded, eight));
        }
    }

private:
    // The runs' name ends: the airbrush's count the process's CPU time.
    static std::string RunSuffix(int radius, EStrokeBrush kind) {
        return "/" + std::to_string(radius) +
               (kind == kAirStroke ? "/process_time/real_time" : "/real_time");
    }

    // One closing row: ours (BM_Stroke<ours>...) against libmypaint (BM_Stroke<theirs>...).
    void Row(const char* label, const std::string& ours, const std::string& theirs, int radius,
             EStrokeBrush kind) const {
        const std::string r = RunSuffix(radius, kind);
        const double ourSerial = Time("BM_Stroke" + ours + "Serial" + r);
        const double ourThreaded = Time("BM_Stroke" + ours + "Threaded" + r);
        const double theirSerial = Time("BM_Stroke" + theirs + "Serial" + r);
        const double theirThreaded = Time("BM_Stroke" + theirs + "Threaded" + r);
        const auto found = OurFigures(kind).find(radius);
        const double dabsPerRadius =
            found == OurFigures(kind).end() ? 0.0 : 1.0 / found->second.spacingOverRadius;
        std::printf("%8s %12.3f %12.3f %10.3f %12.3f %12.3f %10.3f %10.3f\n", label, ourSerial,
                    theirSerial, Ratio(theirSerial, ourSerial), ourThreaded, theirThreaded,
                    Ratio(theirThreaded, ourThreaded), dabsPerRadius);
    }
};

}  // namespace

int main(int argc, char** argv) {
#if defined(BRELVANE_HAVE_MYPAINT)
    DefaultOmpThreads();  // before any run changes it
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
