// Brush previews of every built-in preset (the 41 of the brush list and the two textured erasers)
// at 200 x 60, each against the bare stroke: the same 65-point preview stroke painted with the pen
// preset straight into a 200 x 60 tiled image by an engine that is set up once, in the same run.
// A preview builds its throw-away document, engine and background every time, which is what the
// ratio measures. The presets' pictures are loaded once before the runs (as the brush list keeps
// them); a last run times CBrushEngine::RenderPreview, which loads them itself, for a tip preset.
// The table after the console output gives each preview over the bare stroke; the goal is at
// most 3 for the plain kinds (those without tip pictures or scripts). A last column sets each
// preview against its own brush's stroke painted the same bare way over the same background, to
// tell what the preview adds from what the kind costs, and one more the ratio by CPU time. On a
// loaded machine the paired runs (each plain preset's preview and the bare stroke in turn) give
// the ratio both met under the same load.
#include <benchmark/benchmark.h>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/numeric/random.h"
#include "base/system/resource_folders.h"
#include "bench/paired_timing.h"
#include "brush/engine/brush_engine.h"
#include "brush/engine/preview.h"
#include "brush/model/brush_info.h"
#include "brush/model/brush_presets.h"
#include "brush/model/stroke_input.h"
#include "brush/model/tip_image.h"
#include "brush/script/script_resources.h"
#include "engine/document/work_buffer.h"
#include "image/plain/image_ops.h"
#include "image/tiles/tile_image.h"

namespace {

using namespace neet;

constexpr int kW = 200;
constexpr int kH = 60;
constexpr int kPresetCount = kPresetBrushCount + kPresetEraserCount;

struct TPreset {
    CBrushInfo brush;
    std::unique_ptr<CBrushTipCacheSet> caches;
};

// The scripts live in a scratch folder for the whole run.
QTemporaryDir& ScratchFolder() {
    static QTemporaryDir dir;
    return dir;
}

std::vector<TPreset>& Presets() {
    static std::vector<TPreset> presets = [] {
        const std::wstring folder =
            QDir(ScratchFolder().path()).absolutePath().toStdWString() + L"/";
        SetScriptFolder(folder);
        SetBrushImageFolder(folder);
        SetBrushFolder5(folder);
        CopyBuiltInScripts(folder);
        std::vector<TPreset> out(kPresetCount);
        for (int n = 0; n < kPresetCount; ++n) {
            TPreset& p = out[static_cast<size_t>(n)];
            if (n < kPresetBrushCount)
                MakePresetBrush(p.brush, n);
            else
                MakePresetEraser(p.brush, n - kPresetBrushCount);
            p.caches.reset(new CBrushTipCacheSet);
            p.caches->LoadPreviewImages(p.brush);
            p.brush.PrepareTables(0xFF000000u, 0xFFFFFFFFu);
        }
        return out;
    }();
    return presets;
}

bool IsPlainKind(const CBrushInfo& brush) {
    return !brush.UsesTipImage() && !brush.IsScriptBrush() && !brush.IsUnified();
}

// The pen preset's preview stroke straight into a tiled image: no document, no background, the
// engine and work images made once.
class CBareStroke {
public:
    CBareStroke() : layer(kW, kH), backup(kW, kH), settings(Pen()) {
        work.Prepare(kW, kH);
        work.ResizeStrokeImages(kW, kH);
        engine.SetCanvasInfo(kW, kH, 150, 0.0, 1.0);
        engine.SetTargetLayer32(nullptr, &layer, &backup, nullptr, &work);
        engine.targetDepth = kTarget32;
        engine.SetBrushKind(brush.kind);
    }

    void Paint() {
        SRand(0);
        layer.Clear(0u);
        work.Clear(true);
        CStrokeInput input;
        MakePreviewStroke(kW, kH, brush, input);
        grid.Resize(kW, kH, 128, true);
        TRect rect;
        engine.DrawWholeStroke(input, settings, rect, grid);
        benchmark::DoNotOptimize(layer.GetPixel(100, 30));
    }

private:
    const CBrushInfo& Pen() {
        MakePresetBrush(brush, 0);
        brush.PrepareTables(0xFF000000u, 0xFFFFFFFFu);
        return brush;
    }

    CBrushInfo brush;
    CBrushWorkBuffer work;
    CImageTile<CImage32, 128> layer, backup;
    CBrushEngine engine;
    TStrokeSettings settings;
    CDirtyTileGrid grid;
};

void BM_BareStroke(benchmark::State& state) {
    CBareStroke bare;
    for (auto _ : state) bare.Paint();
}
BENCHMARK(BM_BareStroke)->Unit(benchmark::kMicrosecond);

// Preset n's own stroke straight into a tiled image that starts as its preview background, by an
// engine set up once: what the preview adds over painting the stroke itself.
void BM_BareKind(benchmark::State& state) {
    const TPreset& preset = Presets()[static_cast<size_t>(state.range(0))];
    CBrushInfo brush(preset.brush);
    CImage32 background(kW, kH);
    Fill(background, 0u);
    brush.DrawPreviewBackground(background);
    CBrushWorkBuffer work;
    work.Prepare(kW, kH);
    work.ResizeStrokeImages(kW, kH);
    CImageTile<CImage32, 128> layer(kW, kH), backup(kW, kH);
    backup.SetFromImage(background);
    CBrushEngine engine;
    engine.SetCanvasInfo(kW, kH, 150, 0.0, 1.0);
    engine.SetTargetLayer32(nullptr, &layer, &backup, nullptr, &work);
    engine.targetDepth = kTarget32;
    engine.SetBrushKind(brush.kind);
    engine.SetEraseMode(brush.GetParam(0).IsColorTrans() ? 1 : 0);
    TStrokeSettings settings(brush);
    CDirtyTileGrid grid;
    for (auto _ : state) {
        SRand(0);
        layer.SetFromImage(background);
        work.Clear(true);
        CStrokeInput input;
        MakePreviewStroke(kW, kH, brush, input);
        grid.Resize(kW, kH, 128, true);
        TRect rect;
        engine.DrawWholeStroke(input, settings, rect, grid);
        benchmark::DoNotOptimize(layer.GetPixel(100, 30));
    }
    state.SetLabel(QString::fromStdWString(brush.name).toStdString());
}
BENCHMARK(BM_BareKind)->DenseRange(0, kPresetCount - 1)->Unit(benchmark::kMicrosecond);

void BM_Preview(benchmark::State& state) {
    const TPreset& preset = Presets()[static_cast<size_t>(state.range(0))];
    CImageTile<CImage32, 128> out;
    for (auto _ : state) {
        RenderPreviewStroke(&preset.brush, kW, kH, out, 0, nullptr);
        benchmark::DoNotOptimize(out.GetPixel(100, 30));
    }
    state.SetLabel(QString::fromStdWString(preset.brush.name).toStdString());
}
BENCHMARK(BM_Preview)->DenseRange(0, kPresetCount - 1)->Unit(benchmark::kMicrosecond);

// Preset n's preview and the bare stroke in turn, so that both meet the same load of a shared
// machine; the counters give their medians and the ratios (plain kinds only).
void BM_PreviewPaired(benchmark::State& state) {
    const TPreset& preset = Presets()[static_cast<size_t>(state.range(0))];
    CImageTile<CImage32, 128> out;
    CBareStroke bare;
    RunPaired(
        state,
        [&] {
            RenderPreviewStroke(&preset.brush, kW, kH, out, 0, nullptr);
            benchmark::DoNotOptimize(out.GetPixel(100, 30));
        },
        [&] { bare.Paint(); });
    state.SetLabel(QString::fromStdWString(preset.brush.name).toStdString());
}
void RegisterPaired() {
    for (int n = 0; n < kPresetCount; ++n)
        if (IsPlainKind(Presets()[static_cast<size_t>(n)].brush))
            benchmark::RegisterBenchmark("BM_PreviewPaired", BM_PreviewPaired)
                ->Arg(n)
                ->Unit(benchmark::kMicrosecond);
}

// The brush list's timer path: pictures loaded into a private cache set on every call.
void BM_RenderPreviewLoading(benchmark::State& state) {
    const TPreset& preset = Presets()[static_cast<size_t>(state.range(0))];
    CImage32 image(kW, kH);
    for (auto _ : state) {
        CBrushEngine::RenderPreview(preset.brush, image, 0);
        benchmark::DoNotOptimize(*image.PixelPtr(100, 30));
    }
    state.SetLabel(QString::fromStdWString(preset.brush.name).toStdString());
}
BENCHMARK(BM_RenderPreviewLoading)->Arg(0)->Arg(19)->Unit(benchmark::kMicrosecond);

// Keeps the real time of every run (the median when repetitions are asked for, else the plain
// run) and prints the ratios after the console table.
class CRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string name = run.run_name.str();
            const auto paired = run.counters.find("ratio_cpu");
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_[name] = run.GetAdjustedRealTime();
                cpuMedians_[name] = run.GetAdjustedCPUTime();
                if (paired != run.counters.end()) pairedMedians_[name] = paired->second.value;
            } else if (run.run_type == Run::RT_Iteration) {
                plain_[name] = run.GetAdjustedRealTime();
                cpuPlain_[name] = run.GetAdjustedCPUTime();
                if (paired != run.counters.end()) pairedPlain_[name] = paired->second.value;
            }
        }
    }

    void Finalize() override {
        benchmark::ConsoleReporter::Finalize();
        const double bare = Time("BM_BareStroke");
        if (bare <= 0.0) return;
        std::printf("\nPreview over the bare pen stroke (%.1f us); goal <= 3 for plain kinds\n",
                    bare);
        // On a loaded machine the real times count the waits for a processor; the CPU times'
        // ratio (last column) shows the work alone.
        const double bareCpu = Time("BM_BareStroke", true);
        std::printf("%4s %-24s %5s %10s %8s %7s %10s %8s %9s %10s\n", "n", "name", "kind", "us",
                    "ratio", "goal", "own us", "over own", "cpu ratio", "paired cpu");
        int plain = 0, met = 0;
        for (int n = 0; n < kPresetCount; ++n) {
            const double t = Time("BM_Preview/" + std::to_string(n));
            if (t <= 0.0) continue;
            const CBrushInfo& brush = Presets()[static_cast<size_t>(n)].brush;
            const double ratio = t / bare;
            const bool isPlain = IsPlainKind(brush);
            plain += isPlain ? 1 : 0;
            met += isPlain && ratio <= 3.0 ? 1 : 0;
            const double own = Time("BM_BareKind/" + std::to_string(n));
            const double cpu = Time("BM_Preview/" + std::to_string(n), true);
            const double paired = Paired("BM_PreviewPaired/" + std::to_string(n));
            std::printf("%4d %-24s %5d %10.1f %8.2f %7s %10.1f %8.2f %9.2f %10.2f\n", n,
                        QString::fromStdWString(brush.name).toStdString().c_str(), brush.kind, t,
                        ratio, isPlain ? (ratio <= 3.0 ? "met" : "MISSED") : "-", own,
                        own > 0.0 ? t / own : 0.0, bareCpu > 0.0 ? cpu / bareCpu : 0.0, paired);
        }
        std::printf("plain kinds within the goal: %d of %d\n", met, plain);
    }

private:
    double Time(const std::string& name, bool cpu = false) const {
        const std::map<std::string, double>& medians = cpu ? cpuMedians_ : medians_;
        const std::map<std::string, double>& plain = cpu ? cpuPlain_ : plain_;
        const auto m = medians.find(name);
        if (m != medians.end()) return m->second;
        const auto p = plain.find(name);
        return p != plain.end() ? p->second : 0.0;
    }

    // The paired runs' CPU ratio, 0 where none ran.
    double Paired(const std::string& name) const {
        const auto m = pairedMedians_.find(name);
        if (m != pairedMedians_.end()) return m->second;
        const auto p = pairedPlain_.find(name);
        return p != pairedPlain_.end() ? p->second : 0.0;
    }

    std::map<std::string, double> pairedMedians_;
    std::map<std::string, double> pairedPlain_;
    std::map<std::string, double> medians_;
    std::map<std::string, double> plain_;
    std::map<std::string, double> cpuMedians_;
    std::map<std::string, double> cpuPlain_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Presets();
    RegisterPaired();
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
