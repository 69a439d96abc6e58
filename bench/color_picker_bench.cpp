// The colour picker: the saturation/value plane render beside QPainter filling the same plane with
// two QLinearGradients into a QImage (goal: within 2 times), setValue on a 1000 x 800 picker in
// both layouts, and one press-drag step on a 400 x 300 panel picker (pick, foreground, repaint);
// the last two each within one 60 Hz frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <cstdio>

#include "bench/bench_results.h"
#include "engine/document/tool_options.h"
#include "image/plain/image.h"
#include "ui/widgets/color_picker.h"
#include "ui/widgets/widget_color_picker.h"

namespace {

// The bar plane of a 1000 x 800 picker.
constexpr int kPlaneW = 976;
constexpr int kPlaneH = 800;

constexpr uint32_t kColours[] = {0xFF336699u, 0xFFFF8000u, 0xFF808080u, 0xFF10E0A0u,
                                 0xFFC00060u, 0xFF000000u, 0xFFFFFFFFu, 0xFF2040F0u};

void BM_PlaneRender(benchmark::State& state) {
    neet::CImage32 plane(kPlaneW, kPlaneH);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        ColorPicker::renderPlane(0xFF20C060u, plane);
        benchmark::DoNotOptimize(plane.Pixels());
    }
    BenchRecord(state, timer, "plane");
}

// The peer: white to the hue across, then transparent to black down, as one would draw the plane
// with QPainter.
void BM_PlaneQPainter(benchmark::State& state) {
    QImage image(kPlaneW, kPlaneH, QImage::Format_ARGB32);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        QPainter painter(&image);
        QLinearGradient across(0, 0, kPlaneW, 0);
        across.setColorAt(0, QColor(255, 255, 255));
        across.setColorAt(1, QColor(0x20, 0xC0, 0x60));
        painter.fillRect(image.rect(), across);
        QLinearGradient down(0, 0, 0, kPlaneH);
        down.setColorAt(0, QColor(0, 0, 0, 0));
        down.setColorAt(1, QColor(0, 0, 0, 255));
        painter.fillRect(image.rect(), down);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    BenchRecord(state, timer, "plane qpainter");
}

void setValueRun(benchmark::State& state, int mode, const char* key) {
    ColorPicker picker;
    picker.setMode(mode);
    picker.resize(1000, 800, 1.0);
    size_t i = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        picker.setValue(kColours[i++ % (sizeof kColours / sizeof kColours[0])]);
        benchmark::DoNotOptimize(picker.svX());
    }
    BenchRecord(state, timer, key);
}

void BM_SetValueBar(benchmark::State& state) {
    setValueRun(state, ColorPicker::kBar, "setValue bar");
}

void BM_SetValueRing(benchmark::State& state) {
    setValueRun(state, ColorPicker::kRing, "setValue ring");
}

// One drag step on the plane of the colour panel's picker: the pick, the foreground and a
// synchronous repaint of the widget.
void BM_PressDragStep(benchmark::State& state) {
    neet::CToolOptions options;
    WidgetColorPicker picker(nullptr, &options);
    picker.resize(400, 300);
    picker.show();
    QApplication::processEvents();
    const neet::TRect r = picker.model().planeRect();
    const QPoint start(r.x + 1, r.y + 1);
    QMouseEvent press(QEvent::MouseButtonPress, start, picker.mapToGlobal(start), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&picker, &press);
    int step = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        const QPoint at(r.x + step % r.w, r.y + (step * 7) % r.h);
        ++step;
        QMouseEvent move(QEvent::MouseMove, at, picker.mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&picker, &move);
        picker.repaint();
        benchmark::DoNotOptimize(options.GetForeColor());
    }
    BenchRecord(state, timer, "press-drag step");
}

BENCHMARK(BM_PlaneRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaneQPainter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetValueBar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetValueRing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PressDragStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& r = BenchResults();
    if (r.count("plane") && r.count("plane qpainter") && r.at("plane qpainter") > 0)
        std::printf("\nplane %d x %d: %.3f ms, QPainter gradients %.3f ms, ratio %.2f (goal 2)\n",
                    kPlaneW, kPlaneH, r.at("plane"), r.at("plane qpainter"),
                    r.at("plane") / r.at("plane qpainter"));
    for (const char* key : {"setValue bar", "setValue ring", "press-drag step"})
        if (r.count(key))
            std::printf("%s: %.3f ms, %.0f%% of a 16.7 ms frame\n", key, r.at(key),
                        r.at(key) / 16.7 * 100);
    return 0;
}
