// The font chooser's list scrolled over 500 faces, one row per step, every face drawn in itself:
// a fresh list each run, so every row is drawn from the font engine once; beside QPainter drawing
// the visible names, each in its own QFont, into a QImage at every step. Goal: a step within one
// 60 Hz frame.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_results.h"
#include "engine/text/font_list.h"
#include "ui/dialogs/text/dialog_text_font.h"

namespace {

constexpr int kFaces = 500;
constexpr int kWidth = 450;
constexpr int kHeight = 400;

// 500 entries cycling through the installed families.
struct TFaces {
    std::vector<std::wstring> names;
    std::vector<int32_t> charSets;
};

const TFaces& Faces() {
    static TFaces faces = [] {
        TFaces f;
        QStringList families = QFontDatabase().families();
        if (families.isEmpty()) families << QStringLiteral("Sans");
        for (int i = 0; i < kFaces; ++i) {
            f.names.push_back(families[i % families.size()].toStdWString());
            f.charSets.push_back(0);
        }
        return f;
    }();
    return faces;
}

void BM_ChooserScroll500(benchmark::State& state) {
    QElapsedTimer timer;
    timer.start();
    int64_t steps = 0;
    for (auto _ : state) {
        WidgetTextFont list;
        list.setFonts(Faces().names, Faces().charSets);
        list.resize(kWidth, kHeight);
        const int r = list.rowHeight();
        for (int i = 0; i < kFaces; ++i) {
            list.setScrollValue(i * r);
            ++steps;
        }
        benchmark::DoNotOptimize(list.picture().width);
    }
    const double ms = double(timer.nsecsElapsed()) * 1e-6;
    if (steps > 0) BenchResults()["chooser step"] = ms / double(steps);
}
BENCHMARK(BM_ChooserScroll500)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: every step paints the rows that show, each name in its own font.
void BM_QPainterScroll500(benchmark::State& state) {
    const int r = 28;
    QImage image(kWidth - 20, kHeight, QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer timer;
    timer.start();
    int64_t steps = 0;
    for (auto _ : state) {
        for (int i = 0; i < kFaces; ++i) {
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::TextAntialiasing);
            for (int row = i; row < kFaces && (row - i) * r < kHeight; ++row) {
                QFont font(QString::fromStdWString(Faces().names[size_t(row)]));
                font.setPixelSize(int(r * 0.85));
                painter.setFont(font);
                painter.drawText(4, (row - i) * r + int(r * 0.85),
                                 QString::fromStdWString(Faces().names[size_t(row)]));
            }
            ++steps;
        }
        benchmark::DoNotOptimize(image.bits());
    }
    const double ms = double(timer.nsecsElapsed()) * 1e-6;
    if (steps > 0) BenchResults()["QPainter step"] = ms / double(steps);
}
BENCHMARK(BM_QPainterScroll500)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!RunBenchmarksWithQt(argc, argv)) return 1;
    const auto& r = BenchResults();
    if (r.count("chooser step") && r.count("QPainter step") && r.at("QPainter step") > 0)
        std::printf("chooser / QPainter %.2f per step\n",
                    r.at("chooser step") / r.at("QPainter step"));
    PrintFrameShare("chooser step");
    PrintFrameShare("QPainter step");
    return 0;
}
