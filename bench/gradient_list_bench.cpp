// The gradient editor's drawing: the list painting all 109 built-in rows afresh (no row cache),
// beside QPainter filling the same rows with a QLinearGradient of the same stops; an anchor drag
// step with the bar repainted; and the built-ins read in. Goals: the list within 2x of QPainter
// and within a 60 Hz frame, a drag step within a frame, the built-ins within 20 ms.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cstdio>
#include <vector>

#include "bench/bench_results.h"
#include "image/plain/gradient.h"
#include "ui/dialogs/default_gradients.h"
#include "ui/widgets/grad_list_view.h"

namespace {

constexpr int kWidth = 300;

std::vector<neet::CGradient>& Builtins() {
    static std::vector<neet::CGradient> list = [] {
        std::vector<neet::CGradient> l;
        defaultGradients(l);
        return l;
    }();
    return list;
}

void BM_GradListPaint109(benchmark::State& state) {
    GradListView view;
    view.attach(&Builtins(), nullptr);
    view.resize(kWidth, int(Builtins().size()) * view.rowHeight());
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        view.invalidateCache();
        view.paint(0xFF000000u, 0xFFFFFFFFu);
        benchmark::DoNotOptimize(view.image().Width());
    }
    BenchRecord(state, timer, "list 109 rows");
}
BENCHMARK(BM_GradListPaint109)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: the same rows as QPainter draws them, one QLinearGradient per row with every stop
// (own colours; fore and back as black and white), over a checkerboard brush.
void BM_QPainterRows109(benchmark::State& state) {
    const int r = 30;
    const std::vector<neet::CGradient>& list = Builtins();
    QImage image(kWidth, int(list.size()) * r, QImage::Format_ARGB32_Premultiplied);
    QImage checker(16, 16, QImage::Format_RGB32);
    checker.fill(Qt::white);
    QPainter(&checker).fillRect(0, 0, 8, 8, QColor(0xD0, 0xD0, 0xD0));
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        QPainter painter(&image);
        for (size_t i = 0; i < list.size(); ++i) {
            const QRect row(0, int(i) * r, kWidth, r);
            painter.fillRect(row, QBrush(checker));
            QLinearGradient g(0, row.center().y(), kWidth, row.center().y());
            for (const neet::TGradientStop& s : list[i].stops) {
                uint32_t c = s.colourType == neet::TGradientStop::kOwnColour    ? s.colour
                             : s.colourType == neet::TGradientStop::kForeground ? 0xFF000000u
                                                                                : 0xFFFFFFFFu;
                QColor colour = QColor::fromRgba(c);
                colour.setAlphaF(s.alpha);
                g.setColorAt(s.position, colour);
            }
            g.setSpread(list[i].spread == 1   ? QGradient::RepeatSpread
                        : list[i].spread == 2 ? QGradient::ReflectSpread
                                              : QGradient::PadSpread);
            painter.fillRect(row, g);
            painter.setPen(QColor(0x40, 0x40, 0x40));
            painter.drawRect(row);
        }
        painter.end();
        benchmark::DoNotOptimize(image.bits());
    }
    BenchRecord(state, timer, "QPainter 109 rows");
}
BENCHMARK(BM_QPainterRows109)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AnchorDragStep(benchmark::State& state) {
    GradEditBar bar;
    bar.resize(400, 60);
    neet::CGradient g = Builtins()[20];
    bar.mousePress(g, bar.anchorX(g.stops[1].position), 30);
    int x = bar.anchorX(g.stops[1].position);
    int step = 1;
    QImage target(400, 60, QImage::Format_RGB32);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        if (!bar.mouseMove(g, x + step)) step = -step;
        x += step;
        QPainter painter(&target);
        bar.paint(&painter, 0xFF000000u, 0xFFFFFFFFu, g, 0xFFF0F0F0u, 0, 0);
    }
    BenchRecord(state, timer, "anchor drag step");
}
BENCHMARK(BM_AnchorDragStep)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuiltinsLoad(benchmark::State& state) {
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        std::vector<neet::CGradient> list;
        defaultGradients(list);
        benchmark::DoNotOptimize(list.size());
    }
    BenchRecord(state, timer, "built-ins load");
}
BENCHMARK(BM_BuiltinsLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!RunBenchmarksWithQt(argc, argv)) return 1;
    const auto& r = BenchResults();
    if (r.count("list 109 rows") && r.count("QPainter 109 rows") && r.at("QPainter 109 rows") > 0)
        std::printf("list / QPainter %.2f (goal <= 2)\n",
                    r.at("list 109 rows") / r.at("QPainter 109 rows"));
    PrintFrameShare("list 109 rows");
    PrintFrameShare("anchor drag step");
    if (r.count("built-ins load"))
        std::printf("built-ins load: %.3f ms (goal <= 20)\n", r.at("built-ins load"));
    return 0;
}
