// The colour picker: the saturation/value plane render beside QPainter filling the same plane with
// two QLinearGradients into a QImage (goal: within 2 times), setValue on a 1000 x 800 picker in
// both layouts, one press-drag step on a 400 x 300 panel picker (pick, foreground, repaint), and
// the same step on the whole colour panel (swatches and colour code too) beside stock Qt widgets
// doing the same; the steps and setValue each within one 60 Hz frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBoxLayout>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <cstdio>

#include "bench/bench_results.h"
#include "engine/document/tool_options.h"
#include "image/plain/image.h"
#include "ui/panels/widget_color.h"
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

// Presses on the picker's plane, then times one drag step per iteration: a move to the next
// point, the pick, the foreground with whatever follows it, and a synchronous repaint of the
// widget shown.
void dragSteps(benchmark::State& state, WidgetColorPicker& picker, QWidget& shown,
               const neet::CToolOptions& options, const char* key) {
    const neet::TRect r = picker.model().planeRect();
    const QPoint start(r.x + 1, r.y + 1);
    QMouseEvent press(QEvent::MouseButtonPress, start, picker.mapToGlobal(start), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&picker, &press);
    if (!picker.model().isDragging()) {
        state.SkipWithError("the press did not start a drag on the plane");
        return;
    }
    int step = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        const QPoint at(r.x + step % r.w, r.y + (step * 7) % r.h);
        ++step;
        QMouseEvent move(QEvent::MouseMove, at, picker.mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&picker, &move);
        shown.repaint();
        benchmark::DoNotOptimize(options.GetForeColor());
    }
    BenchRecord(state, timer, key);
}

// The picker the drag steps run on.
constexpr int kPickerW = 400;
constexpr int kPickerH = 300;

// The colour panel's picker alone, in its first layout.
void BM_PressDragStep(benchmark::State& state) {
    neet::CToolOptions options;
    WidgetColorPicker picker(nullptr, &options);
    picker.resize(kPickerW, kPickerH);
    picker.show();
    QApplication::processEvents();
    dragSteps(state, picker, picker, options, "press-drag step");
}

// The whole colour panel with a 400 x 300 picker in the layout: the swatches and the colour code
// follow each pick and the whole panel repaints.
void panelDragRun(benchmark::State& state, int mode, const char* key) {
    neet::CToolOptions options;
    WidgetColor panel(nullptr, &options);
    panel.setMode(mode);
    panel.resize(kPickerW + 120, kPickerH + 4);
    panel.show();
    QApplication::processEvents();
    WidgetColorPicker* picker = panel.picker();
    panel.resize(panel.width() + kPickerW - picker->width(),
                 panel.height() + kPickerH - picker->height());
    QApplication::processEvents();
    if (picker->width() != kPickerW || picker->height() != kPickerH) {
        state.SkipWithError("the picker did not take 400 x 300");
        return;
    }
    dragSteps(state, *picker, panel, options, key);
}

void BM_PanelDragStepBar(benchmark::State& state) {
    panelDragRun(state, ColorPicker::kBar, "panel drag step bar");
}

void BM_PanelDragStepRing(benchmark::State& state) {
    panelDragRun(state, ColorPicker::kRing, "panel drag step ring");
}

// The peer: the same panel built from stock Qt widgets. A plane drawn with two QLinearGradients
// and a hue strip with QPainter, two swatches and a code label; a step turns the position into
// the colour (QColor's HSV), moves the marker, sets the swatch and the code and repaints.
class PeerPlane : public QWidget {
public:
    QColor hue = QColor::fromHsv(200, 255, 255);
    QPoint marker;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect plane(0, 0, width() - 24, height());
        QLinearGradient across(plane.left(), 0, plane.right(), 0);
        across.setColorAt(0, Qt::white);
        across.setColorAt(1, hue);
        painter.fillRect(plane, across);
        QLinearGradient down(0, 0, 0, plane.bottom());
        down.setColorAt(0, QColor(0, 0, 0, 0));
        down.setColorAt(1, QColor(0, 0, 0, 255));
        painter.fillRect(plane, down);
        QLinearGradient strip(0, 0, 0, height());
        for (int i = 0; i <= 6; ++i)
            strip.setColorAt(i / 6.0, QColor::fromHsv(i * 60 % 360, 255, 255));
        painter.fillRect(QRect(width() - 20, 0, 20, height()), strip);
        painter.setPen(Qt::white);
        painter.drawEllipse(marker, 5, 5);
    }
};

void BM_PanelDragStepQt(benchmark::State& state) {
    QWidget panel;
    auto* layout = new QHBoxLayout(&panel);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* column = new QVBoxLayout;
    QLabel* swatches[2] = {new QLabel(&panel), new QLabel(&panel)};
    for (QLabel* swatch : swatches) {
        swatch->setFixedSize(40, 40);
        swatch->setAutoFillBackground(true);
        column->addWidget(swatch);
    }
    auto* code = new QLabel(QStringLiteral("#000000"), &panel);
    column->addWidget(code);
    layout->addLayout(column);
    auto* plane = new PeerPlane;
    plane->setFixedSize(kPickerW, kPickerH);
    layout->addWidget(plane);
    panel.show();
    QApplication::processEvents();
    const int w = kPickerW - 24;
    int step = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        const QPoint at(step % w, (step * 7) % kPickerH);
        ++step;
        plane->marker = at;
        const QColor colour =
            QColor::fromHsv(200, at.x() * 255 / (w - 1), 255 - at.y() * 255 / (kPickerH - 1));
        QPalette palette = swatches[0]->palette();
        palette.setColor(QPalette::Window, colour);
        swatches[0]->setPalette(palette);
        code->setText(colour.name().toUpper());
        panel.repaint();
        benchmark::DoNotOptimize(colour.rgb());
    }
    BenchRecord(state, timer, "panel drag step qt");
}

BENCHMARK(BM_PlaneRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaneQPainter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetValueBar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetValueRing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PressDragStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelDragStepBar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelDragStepRing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelDragStepQt)->Unit(benchmark::kMillisecond);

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
    for (const char* key : {"panel drag step bar", "panel drag step ring"})
        if (r.count(key) && r.count("panel drag step qt") && r.at("panel drag step qt") > 0)
            std::printf("%s %d x %d: %.3f ms, stock Qt widgets %.3f ms, ratio %.2f\n", key,
                        kPickerW, kPickerH, r.at(key), r.at("panel drag step qt"),
                        r.at(key) / r.at("panel drag step qt"));
    for (const char* key : {"setValue bar", "setValue ring", "press-drag step",
                            "panel drag step bar", "panel drag step ring"})
        if (r.count(key))
            std::printf("%s: %.3f ms, %.0f%% of a 16.7 ms frame\n", key, r.at(key),
                        r.at(key) / 16.7 * 100);
    return 0;
}
