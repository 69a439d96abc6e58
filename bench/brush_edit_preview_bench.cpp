// The brush editor's preview at its own size (300 x 100): for every plain preset, the preview
// widget rendering and repainting its stroke; an option change (the width) reaching the repainted
// editor preview, the list's thumbnail and the brush control; and, as the peer, libmypaint painting
// the same 65-point stroke (points, pressure and the pen preset's radius) on a fixed tiled surface
// of the same size. Goals: the pen's editor preview within 2x libmypaint; an option change within
// one 60 Hz frame (16.7 ms) for every plain preset.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QImage>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/system/ui_scale.h"
#include "bench/bench_results.h"
#include "brush/engine/brush_manager.h"
#include "brush/engine/preview.h"
#include "brush/model/brush_info.h"
#include "brush/model/brush_presets.h"
#include "brush/model/stroke_input.h"
#include "canvas/core/manager.h"
#include "image/plain/image.h"
#include "ui/panels/brush/edit/brush_edit_preview.h"
#include "ui/panels/brush/widget_brush_control.h"

#if defined(BRELVANE_HAVE_MYPAINT)
#include <mypaint-brush.h>
#include <mypaint-fixed-tiled-surface.h>
#include <mypaint-surface.h>
#endif

namespace {

// Registers benchmarks at run time for the presets that pass a filter, times them, and has main
// turn the recorded times into ratios and counts. PlainPresets decides which presets take part,
// both for RegisterPresets before the run and for the report after it, so the two cover the same
// indices. The benchmark bodies and main meet only in the BenchResults map, under keys that Key
// builds from a word and a preset index. The libmypaint stroke is compiled only where the library
// is present; otherwise its key stays absent and the ratio is not printed.
constexpr int kPresetCount = neet::kPresetBrushCount + neet::kPresetEraserCount;
// The list's thumbnail cell.
constexpr int kThumbW = 175;
constexpr int kThumbH = 35;

// Brushes and erasers share one index range: n below kPresetBrushCount picks a brush, and n equal
// to it picks eraser 0. The result is false when the preset could not be made.
bool MakePreset(neet::CBrushInfo& brush, int n) {
    return n < neet::kPresetBrushCount ? neet::MakePresetBrush(brush, n)
                                       : neet::MakePresetEraser(brush, n - neet::kPresetBrushCount);
}

bool IsPlain(const neet::CBrushInfo& brush) {
    return !brush.UsesTipImage() && !brush.IsScriptBrush() && !brush.IsUnified();
}

// The list is built on the first call and kept for the life of the process, so later calls cost
// nothing and return the same indices in rising order.
std::vector<int>& PlainPresets() {
    static std::vector<int> plain = [] {
        std::vector<int> out;
        for (int n = 0; n < kPresetCount; ++n) {
            neet::CBrushInfo brush;
            // A preset that cannot be made is left out here, which is why the benchmarks can
            // ignore MakePreset's result for these indices.
            if (MakePreset(brush, n) && IsPlain(brush)) out.push_back(n);
        }
        return out;
    }();
    return plain;
}

// Key("preview", 3) gives "preview 3". The words passed by the benchmarks and by main must match
// exactly, or the report silently drops the entry.
std::string Key(const char* what, int n) {
    return std::string(what) + " " + std::to_string(n);
}

void BM_EditorPreview(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    neet::CBrushInfo brush;
    MakePreset(brush, n);
    brush.PrepareTables(0xFF000000u, 0xFFFFFFFFu);
    WidgetBrushEditPreview preview;
    preview.resize(preview.sizeHint());
    preview.show();
    QElapsedTimer timer;
    // The clock starts after the brush tables and the widget are ready, so their setup stays out
    // of the recorded time.
    timer.start();
    for (auto _ : state) {
        preview.updateBrushPreview(&brush);
        benchmark::DoNotOptimize(preview.strokeImage().PixelPtr(150, 50));
    }
    BenchRecord(state, timer, Key("preview", n).c_str());
    state.SetLabel(QString::fromStdWString(brush.name).toStdString());
}

// The width moves between two values; each change repaints the editor's preview, renders the
// list's thumbnail and refreshes and renders the brush control.
void BM_OptionChangeToRepaint(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    neet::CBrushInfo brush;
    MakePreset(brush, n);
    brush.PrepareTables(0xFF000000u, 0xFFFFFFFFu);
    // The second width always follows from the first: an R of 10 alternates between 10 and 6. Both
    // are fixed before the loop, since SetSize changes the brush as it runs.
    const double widths[2] = {brush.R, brush.R * 0.5 + 1.0};
    neet::CBrushManager* manager = neet::CMangaManager::Instance().GetBrushManager();
    // The manager is given the address of a local brush, so it has to be reset to null before this
    // function returns.
    manager->SetBrush(&brush);
    {
        WidgetBrushEditPreview preview;
        WidgetBrushControl control;
        preview.resize(preview.sizeHint());
        control.resize(neet::ScaleUI(240), neet::ScaleUI(300));
        preview.show();
        control.show();
        QImage controlImage(control.size(), QImage::Format_RGB32);
        neet::CImage32 thumbnail(kThumbW, kThumbH);
        int turn = 0;
        QElapsedTimer timer;
        timer.start();
        for (auto _ : state) {
            // The first pass sets the width the brush started with; the flip of turn below makes
            // the next pass use the other one.
            brush.SetSize(widths[turn], true);
            turn ^= 1;
            preview.updateBrushPreview(&brush);
            neet::RenderBrushThumbnail(brush, thumbnail, 0);
            control.updateControl();
            control.render(&controlImage);
            benchmark::DoNotOptimize(controlImage.constBits());
            benchmark::DoNotOptimize(thumbnail.PixelPtr(0, 0));
        }
        // Recorded while the widgets still exist, so their destruction at the end of the block is
        // not timed.
        BenchRecord(state, timer, Key("option change", n).c_str());
    }
    // Comes after the inner block, so the control is destroyed while the manager still has its
    // brush, and before the brush itself goes out of scope.
    manager->SetBrush(nullptr);
    state.SetLabel(QString::fromStdWString(brush.name).toStdString());
}

// Has to run before the benchmarks start. The argument is the preset index itself, so a run's name
// ends in that index, such as BM_EditorPreview/3.
void RegisterPresets() {
    for (int n : PlainPresets()) {
        benchmark::RegisterBenchmark("BM_EditorPreview", BM_EditorPreview)
            ->Arg(n)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_OptionChangeToRepaint", BM_OptionChangeToRepaint)
            ->Arg(n)
            ->Unit(benchmark::kMicrosecond);
    }
}

#if defined(BRELVANE_HAVE_MYPAINT)

// The pen preset's preview stroke as the engine builds it (after smoothing), in editor pixels.
struct TPoint {
    float x, y, pressure;
};

// Returns the points and, through radius, half of the brush's curR, because libmypaint is set by
// radius. The sizes go through ScaleUI just as the surface's do, so the stroke fits it at any
// scale.
std::vector<TPoint> PenPreviewPoints(double& radius) {
    neet::CBrushInfo brush;
    neet::MakePresetBrush(brush, 0);
    const int w = neet::ScaleUI(300), h = neet::ScaleUI(100);
    neet::CStrokeInput input;
    neet::MakePreviewStroke(w, h, brush, input);
    radius = brush.curR * 0.5;
    std::vector<TPoint> out;
    for (int i = 0; i < input.GetCount(); ++i) {
        const neet::TStrokePoint* p = input.GetPoint(i);
        out.push_back({static_cast<float>(p->x), static_cast<float>(p->y),
                       static_cast<float>(p->pen.pressure)});
    }
    return out;
}

// A hard, anti-aliased round brush whose radius follows the pressure from a tenth to the whole,
// as the pen preset's size does; dabs at a fifth of the radius apart.
MyPaintBrush* MakePenLike(double radius) {
    // The caller owns the returned reference and must unref it. The radius must be above zero,
    // since its logarithm is taken below.
    MyPaintBrush* brush = mypaint_brush_new();
    mypaint_brush_from_defaults(brush);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC,
                                 static_cast<float>(std::log(radius)));
    mypaint_brush_set_mapping_n(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC,
                                MYPAINT_BRUSH_INPUT_PRESSURE, 2);
    // The mapped value is added to the base logarithm, so it multiplies the radius. With radius
    // 10, pressure 1 adds 0 and gives 10, pressure 0 adds ln 0.1 and gives 1, and pressure 0.5
    // adds half of that and gives about 3.2.
    mypaint_brush_set_mapping_point(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC,
                                    MYPAINT_BRUSH_INPUT_PRESSURE, 0, 0.0f,
                                    static_cast<float>(std::log(0.1)));
    mypaint_brush_set_mapping_point(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC,
                                    MYPAINT_BRUSH_INPUT_PRESSURE, 1, 1.0f, 0.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_HARDNESS, 1.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_ANTI_ALIASING, 1.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_OPAQUE, 1.0f);
    // The defaults map pressure onto this setting; a base of 1 keeps the dabs fully opaque at
    // light pressure too.
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_OPAQUE_MULTIPLY, 1.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_DABS_PER_ACTUAL_RADIUS, 5.0f);
    // libmypaint adds up the three dab rates, so this one and the per-second one are zeroed to
    // leave the spacing to the actual radius alone.
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_DABS_PER_BASIC_RADIUS, 0.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_DABS_PER_SECOND, 0.0f);
    // The points are already smoothed, so tracking delay is switched off, and the noise and random
    // settings below are zeroed to keep the dabs on the path and alike in every pass.
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_SLOW_TRACKING, 0.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_SLOW_TRACKING_PER_DAB, 0.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_TRACKING_NOISE, 0.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_OFFSET_BY_RANDOM, 0.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_RADIUS_BY_RANDOM, 0.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_V, 0.0f);
    return brush;
}

void BM_MyPaintPreviewStroke(benchmark::State& state) {
    double radius = 1.0;
    // Fills in radius as well, so it must come before MakePenLike.
    const std::vector<TPoint> points = PenPreviewPoints(radius);
    MyPaintFixedTiledSurface* fixed =
        mypaint_fixed_tiled_surface_new(neet::ScaleUI(300), neet::ScaleUI(100));
    if (!fixed) {
        state.SkipWithError("no memory for libmypaint's surface");
        return;
    }
    MyPaintSurface* surface = mypaint_fixed_tiled_surface_interface(fixed);
    MyPaintBrush* brush = MakePenLike(radius);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        // Drops the state left by the previous pass; the first point then only places the brush,
        // rather than drawing a line from the old stroke's end.
        mypaint_brush_reset(brush);
        mypaint_brush_new_stroke(brush);
        mypaint_surface_begin_atomic(surface);
        bool first = true;
        for (const TPoint& p : points) {
            mypaint_brush_stroke_to(brush, surface, p.x, p.y, p.pressure, 0.0f, 0.0f,
                                    first ? 0.0 : 0.01);
            first = false;
        }
        MyPaintRectangle roi;
        // libmypaint queues dabs per tile and renders them when the atomic section ends, so this
        // call belongs inside the timed loop.
        mypaint_surface_end_atomic(surface, &roi);
        benchmark::DoNotOptimize(roi);
    }
    BenchRecord(state, timer, "mypaint");
    mypaint_brush_unref(brush);
    // The interface pointer is the fixed surface itself, so this one unref releases it and nothing
    // else needs freeing.
    mypaint_surface_unref(surface);
}
BENCHMARK(BM_MyPaintPreviewStroke)->Unit(benchmark::kMicrosecond);

#endif

}  // namespace

int main(int argc, char** argv) {
    RegisterPresets();
    if (!RunBenchmarksWithQt(argc, argv)) return 1;
    const auto& r = BenchResults();
    const std::string pen = Key("preview", 0);
    // A benchmark filter can leave either key out, and at would throw on a missing one, so both
    // are checked before the division.
    if (r.count(pen) && r.count("mypaint") && r.at("mypaint") > 0)
        std::printf("pen editor preview / libmypaint stroke: %.2f (goal within 2)\n",
                    r.at(pen) / r.at("mypaint"));
    int within = 0;
    for (int n : PlainPresets()) {
        const std::string key = Key("option change", n);
        if (!r.count(key)) continue;
        // Recorded values are read as milliseconds. A time of 8.35 counts as within the frame and
        // is printed as 50% of it.
        within += r.at(key) <= 16.7 ? 1 : 0;
        std::printf("preset %2d: preview %.3f ms, option change %.3f ms (%.0f%% of a frame)\n", n,
                    r.count(Key("preview", n)) ? r.at(Key("preview", n)) : 0.0, r.at(key),
                    r.at(key) / 16.7 * 100);
    }
    // The total is the number of plain presets, including those a filter kept from running.
    std::printf("option changes within one frame: %d of %zu plain presets\n", within,
                PlainPresets().size());
    return 0;
}
