// The canvas widget on screen (offscreen platform): the first frame, from a new widget with a
// 1600 x 1200 or an 8000 x 8000 document (fitted into the view) to its first completed paint,
// beside a plain QWidget that fills and paints a checkerboard QImage of the view size (the goal
// is at most 4 times the anchor at 1600 x 1200); and the stroke latency, from a mouse move event
// to its painted tiles (median of 200 moves), beside QPainter drawing the same polyline with a
// round pen into an image and painting the changed rectangle.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "canvas/view/view.h"
#include "canvas/view/view_commands.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "ui/canvas/widget_canvas.h"

namespace {

constexpr int kViewW = 1280;
constexpr int kViewH = 960;
constexpr int kMoves = 200;

std::map<std::string, double>& Results() {
    static std::map<std::string, double> results;
    return results;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The anchor: a widget that fills a checkerboard image of its size and paints it.
class CheckerWidget : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QImage image(size(), QImage::Format_ARGB32);
        const int w = image.width(), h = image.height();
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
            for (int x = 0; x < w; ++x)
                row[x] = ((x >> 4) ^ (y >> 4)) & 1 ? 0xFFCCCCCCu : 0xFFFFFFFFu;
        }
        QPainter painter(this);
        painter.drawImage(0, 0, image);
        ++paints;
    }
};

// Counts the paint events a widget receives.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
    int paints = 0;
};

// Runs the event loop until the widget has painted once (a paint completes inside the call that
// delivers it).
void WaitForPaint(QWidget* widget, const int& paints) {
    QElapsedTimer timer;
    timer.start();
    while (paints == 0 && timer.elapsed() < 5000) {
        widget->repaint();
        if (paints == 0) QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// A new canvas widget with a white document of the size, fitted into the view, shown and
// painted once.
std::unique_ptr<WidgetCanvas> MakeCanvas(neet::CMangaManager& manager, int w, int h) {
    std::unique_ptr<WidgetCanvas> canvas(new WidgetCanvas(nullptr, nullptr, &manager));
    if (!canvas->isValid() || !canvas->engine()->Initialize(w, h, neet::kLayer32bpp)) return {};
    canvas->engine()->checkerBG = false;
    canvas->updateMaterialButtons();
    canvas->setAttached(true);
    canvas->resize(kViewW + WidgetCanvas::kScrollBarDesign,
                   kViewH + WidgetCanvas::kScrollBarDesign);
    // Fitted at the final view size before the first layout renders it.
    canvas->view()->SetSize(kViewW, kViewH);
    neet::ZoomToFit(*canvas->view());
    canvas->show();
    PaintCount count(canvas.get());
    WaitForPaint(canvas.get(), count.paints);
    canvas->removeEventFilter(&count);
    return canvas;
}

void BM_FirstFrameCanvas(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    neet::CMangaManager manager;
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<WidgetCanvas> canvas = MakeCanvas(manager, w, h);
        const double ms = timer.nsecsElapsed() / 1e6;
        if (!canvas) {
            state.SkipWithError("no canvas");
            return;
        }
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        state.PauseTiming();
        canvas.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    Results()["first " + std::to_string(w)] = Median(times);
}

void BM_FirstFrameAnchor(benchmark::State& state) {
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<CheckerWidget> widget(new CheckerWidget());
        widget->resize(kViewW, kViewH);
        widget->show();
        WaitForPaint(widget.get(), widget->paints);
        const double ms = timer.nsecsElapsed() / 1e6;
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        state.PauseTiming();
        widget.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    Results()["first anchor"] = Median(times);
}

QPointF StrokePoint(int i) {
    // A wave across the view.
    const double t = double(i) / kMoves;
    return QPointF(100 + t * (kViewW - 200), kViewH / 2 + 200 * std::sin(t * 6.283185307));
}

void SendMouse(QWidget* w, QEvent::Type type, QPointF p) {
    QMouseEvent event(type, p, w->mapToGlobal(p.toPoint()),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void BM_StrokeLatencyCanvas(benchmark::State& state) {
    neet::CMangaManager manager;
    manager.GetBrushManager()->brush.SetPreset(12, true, false, 0.0);
    std::unique_ptr<WidgetCanvas> canvas = MakeCanvas(manager, 1600, 1200);
    if (!canvas) {
        state.SkipWithError("no canvas");
        return;
    }
    neet::SetZoomAtCenter(*canvas->view(), 1.0);
    canvas->onUpdate();
    PaintCount count(canvas.get());
    std::vector<double> all;
    for (auto _ : state) {
        std::vector<double> times;
        SendMouse(canvas.get(), QEvent::MouseButtonPress, StrokePoint(0));
        for (int i = 1; i <= kMoves; ++i) {
            QElapsedTimer timer;
            timer.start();
            SendMouse(canvas.get(), QEvent::MouseMove, StrokePoint(i));
            times.push_back(timer.nsecsElapsed() / 1e6);
        }
        SendMouse(canvas.get(), QEvent::MouseButtonRelease, StrokePoint(kMoves));
        const double median = Median(times);
        all.push_back(median);
        state.SetIterationTime(median / 1000.0);
        state.PauseTiming();
        canvas->undo();
        state.ResumeTiming();
    }
    Results()["latency canvas"] = Median(all);
    state.counters["median_ms"] = Median(all);
    state.counters["paints_per_move"] =
        double(count.paints) / (double(kMoves) * state.iterations());
}

// The same polyline drawn segment by segment with a round 12-pixel pen into an image of the view
// size, each changed rectangle painted onto a widget.
class PolylineWidget : public QWidget {
public:
    QImage image;
    QRect dirty;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.drawImage(event->rect().topLeft(), image, event->rect());
    }
};

void BM_StrokeLatencyQPainter(benchmark::State& state) {
    PolylineWidget widget;
    widget.resize(kViewW, kViewH);
    widget.image = QImage(kViewW, kViewH, QImage::Format_ARGB32_Premultiplied);
    widget.show();
    {
        PaintCount first(&widget);
        WaitForPaint(&widget, first.paints);
        widget.removeEventFilter(&first);
    }
    PaintCount count(&widget);
    QPen pen(Qt::black, 12.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    std::vector<double> all;
    for (auto _ : state) {
        widget.image.fill(Qt::white);
        std::vector<double> times;
        for (int i = 1; i <= kMoves; ++i) {
            QElapsedTimer timer;
            timer.start();
            const QPointF a = StrokePoint(i - 1), b = StrokePoint(i);
            {
                QPainter painter(&widget.image);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(pen);
                painter.drawLine(a, b);
            }
            const QRect r = QRectF(a, b).normalized().toAlignedRect().adjusted(-8, -8, 8, 8);
            widget.repaint(r);
            times.push_back(timer.nsecsElapsed() / 1e6);
        }
        const double median = Median(times);
        all.push_back(median);
        state.SetIterationTime(median / 1000.0);
    }
    Results()["latency qpainter"] = Median(all);
    state.counters["median_ms"] = Median(all);
    state.counters["paints_per_move"] =
        double(count.paints) / (double(kMoves) * state.iterations());
}

BENCHMARK(BM_FirstFrameAnchor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FirstFrameCanvas)
    ->Args({1600, 1200})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_FirstFrameCanvas)
    ->Args({8000, 8000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_StrokeLatencyCanvas)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StrokeLatencyQPainter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& r = Results();
    if (r.count("first anchor") && r.at("first anchor") > 0) {
        for (const char* key : {"first 1600", "first 8000"})
            if (r.count(key))
                std::printf("\n%s: %.2f ms, anchor %.2f ms, ratio %.2f", key, r.at(key),
                            r.at("first anchor"), r.at(key) / r.at("first anchor"));
        std::printf("\n");
    }
    if (r.count("latency canvas") && r.count("latency qpainter") && r.at("latency qpainter") > 0)
        std::printf("\nstroke latency: canvas %.3f ms, QPainter %.3f ms, ratio %.2f\n",
                    r.at("latency canvas"), r.at("latency qpainter"),
                    r.at("latency canvas") / r.at("latency qpainter"));
    return 0;
}
