// The layer list on a 100-layer document (mixed depths, 20 masks, folders three deep): a press on
// a row through to the repainted list image, at UI scales 1 and 2, beside a QListWidget of the
// same 100 rows (40 px icon, name) rendered into a QImage; and the list's refresh (scroll range
// and hover from the visible rows) on 1024 layers. Goals: a press within one 60 Hz frame
// (16.7 ms), within 2x of the QListWidget, and the 1024-layer refresh within 2 ms. In the real
// main window (offscreen, a data folder of its own) a press on the list's row runs to the
// repainted list, properties bar and buttons bar, with the bars' share reported apart; and an
// eye toggle's canvas re-composite is reported apart too, beside plain Qt drawing the same
// layers' pictures over each other.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QImage>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/window/main_window.h"
#include "app/window/main_window_docks.h"
#include "base/system/ui_scale.h"
#include "bench/bench_results.h"
#include "bench/list_widget_peer.h"
#include "canvas/controller/controller.h"
#include "canvas/input/canvas.h"
#include "engine/command/controller.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "image/qt/screen_image.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/panels/layers/layer_icons.h"
#include "ui/panels/layers/layer_list_view.h"
#include "ui/panels/layers/widget_layer_bottom.h"
#include "ui/panels/layers/widget_layer_list.h"
#include "ui/panels/layers/widget_layer_panel.h"

namespace {

constexpr int kSide = 256;
constexpr int kListW = 320;
constexpr int kListH = 600;

// count layers in blocks of ten, bottom to top: two layers in F3, F3 and one layer in F2, F2 and
// one layer in F1, F1 at the top level, three top-level layers; so folders nest three deep. Every
// fifth layer that is not a folder has a mask, twenty at most. With content, each raster layer
// holds a half-transparent rectangle of a quarter of the document, placed by its index.
void FillBenchLayers(neet::CMangaEngine& doc, int count, bool content) {
    const int w = doc.GetWidth(), h = doc.GetHeight();
    for (int i = 1; i < count; ++i) {
        int32_t index = -1;
        neet::CMangaLayer* l = doc.layers.Append(&index);
        if (!l) break;
        const int k = i % 10;
        l->Init(k == 2 || k == 4 || k == 6 ? neet::kLayerFolder : neet::kLayer32bpp, w, h, &doc);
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
        if (content && l->Is32bpp()) {
            const int x0 = (i * 37) % (w / 2), y0 = (i * 53) % (h / 2);
            const uint32_t colour = 0x80000000u | ((i * 0x3a5f17u) & 0xffffffu);
            for (int y = y0; y < y0 + h / 2; ++y)
                for (int x = x0; x < x0 + w / 2; ++x) l->GetImage32().SetPixel(x, y, colour);
        }
        l->RefreshAll(true);
    }
    doc.RebuildParentIndices();
    doc.SetActiveLayer(0);
}

struct TBenchDoc {
    neet::CMangaEngine doc;
    neet::CMangaDocumentView view{&doc};
    neet::CMangaUndo undo{&doc};
    neet::CMangaController controller{&view, &undo};

    explicit TBenchDoc(int count) {
        doc.Initialize(kSide, kSide, neet::kLayer32bpp);
        FillBenchLayers(doc, count, false);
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
    RunQListWidgetPeer(state, QSize(40, 40), QSize(kListW, kListH), 100, QStringLiteral("Layer"));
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

// --- The real window ----------------------------------------------------------------------------

constexpr int kWindowDocW = 1024;
constexpr int kWindowDocH = 768;

MainWindow* gWindow = nullptr;
WidgetCanvas* gCanvas = nullptr;

void SendMouse(QWidget* widget, QEvent::Type type, QPoint at) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A press and release on a row's name in the window's list: the list, its refreshes, the
// properties bar and the buttons bar, then the list repainted. The bars' part is timed apart by
// running only their updates.
void BM_WindowPress(benchmark::State& state) {
    const bool barsOnly = state.range(1) != 0;
    neet::SetUIScale(state.range(0) / 10.0);
    WidgetLayerList* list = gWindow->layerPanel()->list();
    list->updateScrollBar();
    QApplication::processEvents();
    const int h = LayerListView::rowHeight();
    int row = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        const QPoint at(neet::ScaleUI(150), (row ? 3 : 5) * h + h / 2);
        row ^= 1;
        if (barsOnly) {
            gWindow->layerPropertiesBar()->updateFromLayer();
            gWindow->layerBottom()->updatePanel();
            continue;
        }
        SendMouse(list, QEvent::MouseMove, at);
        SendMouse(list, QEvent::MouseButtonPress, at);
        SendMouse(list, QEvent::MouseButtonRelease, at);
        list->repaint();
        gWindow->layerPropertiesBar()->repaint();
        gWindow->layerBottom()->repaint();
    }
    const bool x2 = state.range(0) >= 20;
    BenchRecord(state, timer,
                barsOnly ? (x2 ? "bars x2" : "bars x1") : (x2 ? "window x2" : "window x1"));
    neet::SetUIScale(1.0);
}

// An eye toggle, then the canvas re-composited and repainted as the list's release has it.
void BM_ToggleRecomposite(benchmark::State& state) {
    neet::CMangaCanvasController* controller = gCanvas->controller();
    neet::CMangaEngine* doc = gCanvas->engine();
    const int layer = 51;  // a raster layer with content, at the top level
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        neet::CMangaLayer* l = doc->GetLayer(layer);
        l->SetVisible(l->GetVisible() ? 0 : 1);
        controller->Frame().GetView()->InvalidateDocumentRect(l->GetTileBoundsInDocument());
        gCanvas->onUpdateDirty();
    }
    BenchRecord(state, timer, "toggle recomposite");
}

// The peer: the same raster layers' pictures drawn over each other with QPainter into one
// picture of the document's size, as plain Qt would composite them.
void BM_QPainterComposite(benchmark::State& state) {
    neet::CMangaEngine* doc = gCanvas->engine();
    std::vector<QImage> layers;
    for (int i = 0; i < doc->layers.GetCount(); ++i) {
        const neet::CMangaLayer* l = doc->GetLayer(i);
        if (!l->Is32bpp() || !l->GetVisible()) continue;
        QImage image(kWindowDocW, kWindowDocH, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        const int x0 = (i * 37) % (kWindowDocW / 2), y0 = (i * 53) % (kWindowDocH / 2);
        QPainter(&image).fillRect(x0, y0, kWindowDocW / 2, kWindowDocH / 2,
                                  QColor::fromRgba(0x80000000u | ((i * 0x3a5f17u) & 0xffffffu)));
        layers.push_back(std::move(image));
    }
    QImage target(kWindowDocW, kWindowDocH, QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        target.fill(Qt::white);
        QPainter painter(&target);
        for (const QImage& image : layers) painter.drawImage(0, 0, image);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
    BenchRecord(state, timer, "qpainter composite");
}

BENCHMARK(BM_PressToRepaint)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QListWidgetRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Refresh1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowPress)
    ->Args({10, 0})
    ->Args({20, 0})
    ->Args({10, 1})
    ->Args({20, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ToggleRecomposite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QPainterComposite)->Unit(benchmark::kMillisecond)->UseRealTime();

// The window with the 100-layer document of the window benchmarks, its layer dock shown.
std::unique_ptr<MainWindow> MakeWindow() {
    auto window = std::make_unique<MainWindow>();
    // A pen interface is chosen: the first start's question would stop the runs.
    window->setTabletApiChoice(1);
    window->resize(1600, 1000);
    window->show();
    auto* canvas = new WidgetCanvas(window.get());
    if (!canvas->isValid() ||
        !canvas->canvas()->InitDocument(kWindowDocW, kWindowDocH, neet::kLayer32bpp, 72)) {
        delete canvas;
        return nullptr;
    }
    FillBenchLayers(*canvas->engine(), 100, true);
    window->addCanvasWindow(canvas, "Bench");
    if (QDockWidget* dock = window->dock(kDockLayer)) {
        dock->show();
        window->resizeDocks({dock}, {600}, Qt::Vertical);
    }
    QApplication::processEvents();
    gCanvas = canvas;
    return window;
}

void PrintShare(const char* part, const char* whole) {
    const auto& r = BenchResults();
    if (r.count(part) && r.count(whole) && r.at(whole) > 0)
        std::printf("%s: %.3f ms of %s %.3f ms (%.0f%%)\n", part, r.at(part), whole, r.at(whole),
                    r.at(part) / r.at(whole) * 100);
}

}  // namespace

int main(int argc, char** argv) {
    std::unique_ptr<MainWindow> window;
    const int code = RunWindowBenchmarks(
        argc, argv,
        [&] {
            window = MakeWindow();
            if (!window)
                std::printf("no %d x %d document could be made\n", kWindowDocW, kWindowDocH);
            gWindow = window.get();
            return window != nullptr;
        },
        [&] {
            gWindow = nullptr;
            gCanvas = nullptr;
            window.reset();
        });
    if (code != 0) return code;

    const auto& r = BenchResults();
    PrintFrameShare("press x1");
    PrintFrameShare("press x2");
    if (r.count("press x1") && r.count("qlistwidget") && r.at("qlistwidget") > 0)
        std::printf("press at scale 1 / QListWidget repaint: %.2f (goal within 2)\n",
                    r.at("press x1") / r.at("qlistwidget"));
    if (r.count("refresh 1024"))
        std::printf("1024-layer refresh: %.3f ms (goal within 2 ms)\n", r.at("refresh 1024"));
    PrintFrameShare("window x1");
    PrintFrameShare("window x2");
    PrintShare("bars x1", "window x1");
    PrintShare("bars x2", "window x2");
    if (r.count("toggle recomposite") && r.count("qpainter composite") &&
        r.at("qpainter composite") > 0)
        std::printf(
            "eye toggle re-composite: %.3f ms; QPainter composite of the same layers "
            "%.3f ms; ratio %.2f\n",
            r.at("toggle recomposite"), r.at("qpainter composite"),
            r.at("toggle recomposite") / r.at("qpainter composite"));
    return 0;
}
