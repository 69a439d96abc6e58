// The swatch grid with 1000 entries, all on screen: the grid's own render beside QPainter filling
// the same cells into a QImage, and a synchronous repaint of the list widget, which should fit in
// one 60 Hz frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <cstdio>

#include "base/system/ui_scale.h"
#include "bench/bench_results.h"
#include "ui/widgets/palette_grid.h"
#include "ui/widgets/widget_palette_grid.h"

namespace {

constexpr int kEntries = 1000;
// 41 columns of 14 and 25 rows: every entry shows.
constexpr int kViewW = 580;
constexpr int kViewH = 420;
constexpr int kCell = 14;

PaletteGridEntries makeEntries() {
    PaletteGridEntries entries(kEntries);
    for (int i = 0; i < kEntries; ++i)
        entries[i].color = 0xFF000000u | (static_cast<uint32_t>(i) * 0x9E3779u & 0xFFFFFFu);
    return entries;
}

void BM_GridRender(benchmark::State& state) {
    PaletteGridEntries entries = makeEntries();
    PaletteGrid grid;
    grid.attach(nullptr, &entries);
    grid.resize(kViewW, kViewH);
    grid.setCurrentIndex(500);
    grid.mouseMove(100, 100);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        grid.render(nullptr);
        benchmark::DoNotOptimize(grid.view().Image());
    }
    BenchRecord(state, timer, "grid");
}

// The peer: the same background, white cells, inset colours and faint outlines with QPainter.
void BM_QPainterCells(benchmark::State& state) {
    const PaletteGridEntries entries = makeEntries();
    QImage image(kViewW, kViewH, QImage::Format_RGB32);
    const int columns = (kViewW - 1) / kCell;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor(0xFF, 0xFF, 0xFF));
        for (int i = 0; i < kEntries; ++i) {
            const int x = (i % columns) * kCell, y = (i / columns) * kCell;
            painter.fillRect(x, y, kCell, kCell, Qt::white);
            painter.fillRect(x + 1, y + 1, kCell - 2, kCell - 2, QColor::fromRgb(entries[i].color));
            painter.setPen(QColor(0, 0, 0, 24));
            painter.drawRect(x, y, kCell - 1, kCell - 1);
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    BenchRecord(state, timer, "qpainter");
}

void BM_WidgetRepaint(benchmark::State& state) {
    PaletteGridEntries entries = makeEntries();
    WidgetPaletteGrid widget;
    widget.resize(kViewW + neet::ScaleUI(20), kViewH);  // the scroll bar's strip
    widget.setEntries(&entries);
    widget.show();
    QApplication::processEvents();
    widget.selectColor(entries[700].color);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        widget.repaint();
        benchmark::DoNotOptimize(widget.grid().currentIndex());
    }
    BenchRecord(state, timer, "widget repaint");
}

BENCHMARK(BM_GridRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPainterCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WidgetRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!RunBenchmarksWithQt(argc, argv)) return 1;
    const auto& r = BenchResults();
    if (r.count("grid") && r.count("qpainter") && r.at("qpainter") > 0)
        std::printf("\n%d-entry grid render: %.3f ms, QPainter cells %.3f ms, ratio %.2f\n",
                    kEntries, r.at("grid"), r.at("qpainter"), r.at("grid") / r.at("qpainter"));
    PrintFrameShare("widget repaint");
    return 0;
}
