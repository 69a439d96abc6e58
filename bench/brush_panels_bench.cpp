// A brush change through to the repainted brush control and brush preview panels (the options,
// fields and discs refreshed, the preview stroke painted, both panels rendered into images), at
// UI scales 1 and 2, beside a QListWidget of 200 rows with 175 x 35 icons rendered into a QImage.
// Goals: the panels' share of a row click within one 60 Hz frame (16.7 ms), within 2x the
// QListWidget. The engine's preview stroke is also timed alone, to tell the panels' own share.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <cstdio>

#include "base/system/ui_scale.h"
#include "bench/bench_results.h"
#include "bench/list_widget_peer.h"
#include "brush/engine/brush_manager.h"
#include "brush/engine/preview.h"
#include "brush/model/brush_info.h"
#include "brush/model/brush_presets.h"
#include "canvas/core/manager.h"
#include "ui/hub/ui_hub.h"
#include "ui/panels/brush/widget_brush_control.h"
#include "ui/panels/brush/widget_brush_preview.h"

namespace {

void BM_BrushChangeToRepaint(benchmark::State& state) {
    const double scale = state.range(0) / 10.0;
    neet::SetUIScale(scale);
    neet::CBrushManager* manager = neet::CMangaManager::Instance().GetBrushManager();
    // Two plain presets in turn: the pen and the one after it, with other sizes and options.
    neet::CBrushInfo brushes[2];
    neet::MakePresetBrush(brushes[0], 0);
    neet::MakePresetBrush(brushes[1], 1);
    {
        WidgetBrushControl control;
        WidgetBrushPreview preview;
        UIHub::instance()->brushPreview = &preview;
        control.resize(neet::ScaleUI(240), neet::ScaleUI(300));
        preview.resize(neet::ScaleUI(240), neet::ScaleUI(80));
        control.show();
        preview.show();
        QImage controlImage(control.size(), QImage::Format_RGB32);
        QImage previewImage(preview.size(), QImage::Format_RGB32);
        int turn = 0;
        QElapsedTimer timer;
        timer.start();
        for (auto _ : state) {
            manager->SetBrush(&brushes[turn]);
            turn ^= 1;
            control.updateControl();
            preview.updatePreview();
            control.render(&controlImage);
            preview.render(&previewImage);
            benchmark::DoNotOptimize(controlImage.constBits());
            benchmark::DoNotOptimize(previewImage.constBits());
        }
        BenchRecord(state, timer, scale >= 2 ? "change x2" : "change x1");
        UIHub::instance()->brushPreview = nullptr;
    }
    manager->SetBrush(nullptr);
    neet::SetUIScale(1.0);
}

// The engine's part of the above: the preview stroke of the two brushes in turn, alone, at the
// stroke image's size (the panels' own share is the difference).
void BM_PreviewStrokeAlone(benchmark::State& state) {
    neet::CBrushInfo brushes[2];
    neet::MakePresetBrush(brushes[0], 0);
    neet::MakePresetBrush(brushes[1], 1);
    const TBrushPreviewGeometry g = brushPreviewGeometry(240, 80);
    neet::CImage32 image(g.strokeWidth, 80);
    int turn = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        neet::RenderBrushPreview(brushes[turn], image, 0);
        turn ^= 1;
        benchmark::DoNotOptimize(image.RowPtr(0));
    }
    BenchRecord(state, timer, "stroke alone");
}

// The peer: a plain list widget of 200 rows, each a 175 x 35 icon and a name.
void BM_QListWidgetRepaint(benchmark::State& state) {
    RunQListWidgetPeer(state, QSize(175, 35), QSize(240, 600), 200, QStringLiteral("Brush"));
}

BENCHMARK(BM_BrushChangeToRepaint)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewStrokeAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QListWidgetRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!RunBenchmarksWithQt(argc, argv)) return 1;
    const auto& r = BenchResults();
    PrintFrameShare("change x1");
    PrintFrameShare("change x2");
    for (const char* key : {"change x1", "change x2"}) {
        if (r.count(key) && r.count("qlistwidget") && r.at("qlistwidget") > 0)
            std::printf("%s / QListWidget repaint: %.2f (goal within 2)\n", key,
                        r.at(key) / r.at("qlistwidget"));
    }
    if (r.count("change x1") && r.count("stroke alone"))
        std::printf("panels' own share at scale 1 (without the preview stroke): %.3f ms\n",
                    r.at("change x1") - r.at("stroke alone"));
    return 0;
}
