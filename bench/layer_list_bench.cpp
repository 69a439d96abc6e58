// The layer list on a 100-layer document (mixed depths, 20 masks, folders three deep): a press on
// a row through to the repainted list image, at UI scales 1 and 2, beside a QListWidget of the
// same 100 rows (40 px icon, name) rendered into a QImage; and the list's refresh (scroll range
// and hover from the visible rows) on 1024 layers. Goals: a press within one 60 Hz frame
// (16.7 ms), within 2x of the QListWidget, and the 1024-layer refresh within 2 ms.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QScrollBar>
#include <cstdio>
#include <memory>

#include "base/system/ui_scale.h"
#include "bench/bench_results.h"
#include "engine/command/controller.h"
#include "engine/command/document_view.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "image/qt/screen_image.h"
#include "ui/panels/layers/layer_icons.h"
#include "ui/panels/layers/layer_list_view.h"

namespace {

constexpr int kSide = 256;
constexpr int kListW = 320;
constexpr int kListH = 600;

struct TBenchDoc {
    neet::CMangaEngine doc;
    neet::CMangaDocumentView view{&doc};
    neet::CMangaUndo undo{&doc};
    neet::CMangaController controller{&view, &undo};

    // count layers in blocks of ten, bottom to top: two layers in F3, F3 and one layer in F2,
    // F2 and one layer in F1, F1 at the top level, three top-level layers; so folders nest three
    // deep. Every fifth layer that is not a folder has a mask, twenty at most.
    explicit TBenchDoc(int count) {
        doc.Initialize(kSide, kSide, neet::kLayer32bpp);
        for (int i = 1; i < count; ++i) {
            int32_t index = -1;
            neet::CMangaLayer* l = doc.layers.Append(&index);
            if (!l) break;
            const int k = i % 10;
            l->Init(k == 2 || k == 4 || k == 6 ? neet::kLayerFolder : neet::kLayer32bpp, kSide,
                    kSide, &doc);
            l->SetId(i + 1);
            l->SetName(L"Layer " + std::to_wstring(i));
        }
        const int n = doc.layers.GetCount();
        int masks = 0;
        for (int i = 0; i < n; ++i) {
            neet::CMangaLayer* l = doc.GetLayer(i);
            const int k = i % 10, base = i - k;
            const int parentOffset = k <= 1 ? 2 : k <= 3 ? 4 : k <= 5 ? 6 : -1;
            if (parentOffset > 0 && base + parentOffset < n)
                l->SetParentId(doc.GetLayer(base + parentOffset)->GetId());
            if (!l->IsFolder() && i % 5 == 0 && masks < 20 && l->AddMask(0)) ++masks;
            l->RefreshAll(true);
        }
        doc.RebuildParentIndices();
        doc.SetActiveLayer(0);
    }
};

void BM_PressToRepaint(benchmark::State& state) {
    const double scale = state.range(0) / 10.0;
    neet::SetUIScale(scale);
    TBenchDoc d(100);
    QScrollBar bar(Qt::Vertical);
    LayerListView view;
    TLayerListIcons icons;
    MakeLayerListIcons(icons);
    GiveLayerListIcons(view, icons);
    view.attach(&bar, 0);
    view.resize(&d.controller, neet::ScaleUI(kListW), neet::ScaleUI(kListH));
    const TLayerListKeys none;
    const int h = LayerListView::rowHeight();
    int row = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        // Two rows in turn, so each press makes another layer current.
        const int y = (row ? 3 : 5) * h + h / 2;
        row ^= 1;
        TLayerListAction action;
        view.mouseMove(&d.controller, neet::ScaleUI(150), y, none);
        view.mousePress(nullptr, &d.controller, neet::ScaleUI(150), y, 1, none, action);
        view.mouseRelease(&d.controller, neet::ScaleUI(150), y, action);
        view.paintRows(nullptr, &d.controller, none);
        benchmark::DoNotOptimize(view.image().Image());
    }
    BenchRecord(state, timer, scale >= 2 ? "press x2" : "press x1");
    neet::SetUIScale(1.0);
}

// The peer: a plain list widget of the same rows, each a 40 px icon and its name.
void BM_QListWidgetRepaint(benchmark::State& state) {
    QListWidget list;
    list.setIconSize(QSize(40, 40));
    list.resize(kListW, kListH);
    QPixmap icon(40, 40);
    icon.fill(Qt::gray);
    for (int i = 0; i < 100; ++i)
        list.addItem(new QListWidgetItem(QIcon(icon), QStringLiteral("Layer %1").arg(i)));
    QImage image(kListW, kListH, QImage::Format_RGB32);
    int current = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        list.setCurrentRow(current ? 3 : 5);
        current ^= 1;
        list.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    BenchRecord(state, timer, "qlistwidget");
}

void BM_Refresh1024(benchmark::State& state) {
    TBenchDoc d(1024);
    QScrollBar bar(Qt::Vertical);
    LayerListView view;
    view.attach(&bar, 0);
    const TLayerListKeys none;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        view.resize(&d.controller, kListW, kListH);
        view.mouseMove(&d.controller, 150, 100, none);
        benchmark::DoNotOptimize(view.hoveredRow());
    }
    BenchRecord(state, timer, "refresh 1024");
}

BENCHMARK(BM_PressToRepaint)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QListWidgetRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Refresh1024)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!RunBenchmarksWithQt(argc, argv)) return 1;
    const auto& r = BenchResults();
    PrintFrameShare("press x1");
    PrintFrameShare("press x2");
    if (r.count("press x1") && r.count("qlistwidget") && r.at("qlistwidget") > 0)
        std::printf("press at scale 1 / QListWidget repaint: %.2f (goal within 2)\n",
                    r.at("press x1") / r.at("qlistwidget"));
    if (r.count("refresh 1024"))
        std::printf("1024-layer refresh: %.3f ms (goal within 2 ms)\n", r.at("refresh 1024"));
    return 0;
}
