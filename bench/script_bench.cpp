// Brush scripts against the built-in pen: dabs per second of a script whose main makes one
// bs_ellipse call per dab, beside the pen painting the same round dab along the same stroke in
// the same run (goal: the script at least 0.3x the pen), and the same script with the time hook
// armed and unarmed (goal: armed at most 10% slower). Each stroke goes through the engine as the
// brush tool feeds it, on a 1024 x 1024 32-bit layer; the counters report dabs per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "base/geometry/rect.h"
#include "base/io/convert.h"
#include "brush/engine/brush_engine.h"
#include "brush/model/brush_info.h"
#include "brush/model/stroke_input.h"
#include "brush/script/lua_sandbox.h"
#include "engine/document/work_buffer.h"

namespace {

using namespace neet;

constexpr int kSide = 1024;
constexpr int kSamples = 200;

// Coverage mode, one call per dab: the script counterpart of the pen's hard round dab.
const char* const kScript =
    "bs_setmode(1)\n"
    "function main(x, y, p)\n"
    "  local w = bs_width()\n"
    "  bs_ellipse(x, y, w, w, 0, 0, 0, 0, 255)\n"
    "end\n";

std::string ScriptPath() {
    static const std::string path = [] {
        const std::string p = "/tmp/brelvane_script_bench_" + std::to_string(getpid()) + ".bs";
        std::ofstream(p) << kScript;
        return p;
    }();
    return path;
}

struct TTarget {
    CBrushWorkBuffer work;
    CImageTile<CImage32, 128> layer;
    CImageTile<CImage32, 128> backup;

    TTarget() {
        work.Prepare(kSide, kSide);
        work.ResizeStrokeImages(kSide, kSide);
        layer.Resize(kSide, kSide);
        backup.Resize(kSide, kSide);
    }
};

CBrushInfo MakeBrush(int32_t kind, double size) {
    CBrushInfo brush;
    brush.SetType(kind);
    brush.GetParam(0).uEnabled = 1;
    brush.SetSize(size, true);
    if (kind == kBrushScript) brush.options.scriptFile = Utf8ToWString(ScriptPath());
    return brush;
}

// One stroke along a gentle curve; returns the dabs placed.
size_t Stroke(CBrushEngine& engine, TTarget& target, CBrushInfo& brush) {
    TStrokeSettings settings(brush);
    engine.SetBrushKind(brush.kind);
    engine.SetCanvasInfo(kSide, kSide, 600, 0.0, 1.0);
    engine.SetReloadScripts(1);
    CStrokeInput input;
    input.SetBrush(&brush);
    input.smooth = 0;
    for (int i = 0; i < kSamples; ++i) {
        TStrokePoint p;
        p.Set(100 + i * 4.0, 300 + 100 * std::sin(i * 0.05), 0.5 + 0.5 * std::sin(i * 0.1));
        p.time = uint64_t(i) * 8;
        const int before = input.GetCount();
        if (!input.AddPoint(p)) continue;
        engine.SetOrigin(0, 0);
        engine.SetTargetLayer32(nullptr, &target.layer, &target.backup, nullptr, &target.work);
        TRect rect;
        CDirtyTileGrid grid(kSide, kSide, 128);
        engine.DrawSegment(input, settings, before, rect, grid);
    }
    engine.SetReloadScripts(1);
    return engine.GetStrokeRecords(0).size();
}

void RunStrokes(benchmark::State& state, int32_t kind, bool hookArmed) {
    SetScriptTimeHookArmed(hookArmed);
    TTarget target;
    CBrushInfo brush = MakeBrush(kind, double(state.range(0)));
    size_t dabs = 0;
    for (auto _ : state) {
        CBrushEngine engine;
        dabs += Stroke(engine, target, brush);
    }
    SetScriptTimeHookArmed(true);
    state.counters["dabs/s"] = benchmark::Counter(double(dabs), benchmark::Counter::kIsRate);
    state.counters["dabs/stroke"] = double(dabs) / double(state.iterations());
}

void BM_PenDabs(benchmark::State& state) {
    RunStrokes(state, kBrushPen, true);
}

void BM_ScriptDabs(benchmark::State& state) {
    RunStrokes(state, kBrushScript, true);
}

void BM_ScriptDabsUnarmed(benchmark::State& state) {
    RunStrokes(state, kBrushScript, false);
}

BENCHMARK(BM_PenDabs)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptDabs)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptDabsUnarmed)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace
