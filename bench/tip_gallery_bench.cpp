// The tip-image gallery's thumbnails of 100 tips of 2048 x 2048 (noisy, so the PNG decoder does
// real work) against the peer doing the same work: QImageReader decoding each file straight to
// the 64 x 64 cell. The goal is at most 1.2 times the peer. A last run shows the gallery's first
// paint with nothing loaded yet, which must take a small part of one 60 Hz frame. The paired run
// times both in turn in each iteration, so that a shared machine's load falls on both alike.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

#include "base/system/resource_folders.h"
#include "bench/bench_results.h"
#include "bench/paired_timing.h"
#include "ui/panels/brush/edit/brush_material_gallery.h"

namespace {

constexpr int kTips = 100;
constexpr int kSide = 2048;
constexpr int kCell = 64;

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

const QStringList& Tips() {
    static const QStringList names = [] {
        QImage picture(kSide, kSide, QImage::Format_ARGB32);
        uint32_t state = 12345;
        for (int y = 0; y < kSide; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(picture.scanLine(y));
            for (int x = 0; x < kSide; ++x) {
                state = state * 1664525u + 1013904223u;
                row[x] = 0xff000000u | ((state >> 8) & 0x3f3f3fu) | 0x404040u;
            }
        }
        // One picture written once and copied: the decoder's work is the same for each.
        const QString first = Folder().path() + "/tip000.png";
        picture.save(first, "PNG", 1);
        QStringList list;
        for (int i = 0; i < kTips; ++i) {
            const QString name = QStringLiteral("tip%1.png").arg(i, 3, 10, QChar('0'));
            if (i > 0) QFile::copy(first, Folder().path() + "/" + name);
            list << name;
        }
        return list;
    }();
    return names;
}

void BM_GalleryThumbnails(benchmark::State& state) {
    const QString folder = Folder().path() + "/";
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        for (const QString& name : Tips()) {
            TThumbEntry entry;
            benchmark::DoNotOptimize(ReadTipThumbnail(folder + name, kCell, entry));
        }
    }
    BenchRecord(state, timer, "gallery");
}

void BM_QImageReaderScaled(benchmark::State& state) {
    const QString folder = Folder().path() + "/";
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        for (const QString& name : Tips()) {
            QImageReader reader(folder + name);
            reader.setScaledSize(QSize(kCell, kCell));
            QImage image = reader.read();
            benchmark::DoNotOptimize(image.bits());
        }
    }
    BenchRecord(state, timer, "peer");
}

// The largest tip the gallery decodes, 8192 x 8192, written once.
const QString& LargestTip() {
    static const QString name = [] {
        QImage picture(8192, 8192, QImage::Format_ARGB32);
        for (int y = 0; y < picture.height(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                row[x] = 0xff000000u | (uint32_t((x * 7 + y * 13) ^ ((x >> 3) * y)) & 0x3f3f3fu);
        }
        picture.save(Folder().path() + "/largest.png", "PNG", 1);
        return QStringLiteral("largest.png");
    }();
    return name;
}

// One such thumbnail: the work the gallery keeps off its loading steps.
void BM_LargestTipThumbnail(benchmark::State& state) {
    const QString path = Folder().path() + "/" + LargestTip();
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        TThumbEntry entry;
        benchmark::DoNotOptimize(ReadTipThumbnail(path, kCell, entry));
    }
    BenchRecord(state, timer, "largest tip");
}

// The gallery's first loading step over two largest tips and a row of 2048 x 2048 ones: it hands
// the large ones to the pool and returns. Only the step is timed, not the wait for the decodes.
void BM_GalleryStepWithLargestTips(benchmark::State& state) {
    neet::SetBrushImageFolder((Folder().path() + "/").toStdWString());
    QStringList files = {LargestTip(), LargestTip()};
    for (int i = 0; i < 6; ++i) files << Tips()[i];
    double steps = 0;
    int64_t stepNs = 0;
    for (auto _ : state) {
        WidgetThumbList grid;
        grid.setCellSize(kCell);
        grid.setFiles(files);
        grid.resize(kCell * 8 + 40, kCell * 2);
        grid.layoutGrid();
        QElapsedTimer step;
        step.start();
        grid.render(1);
        stepNs += step.nsecsElapsed();
        ++steps;
        while (grid.render(1)) QThread::msleep(1);
    }
    if (steps > 0) BenchResults()["step with largest tips"] = double(stepNs) * 1e-6 / steps;
}

void BM_ThumbnailsPaired(benchmark::State& state) {
    const QString folder = Folder().path() + "/";
    RunPaired(
        state,
        [&] {
            for (const QString& name : Tips()) {
                TThumbEntry entry;
                benchmark::DoNotOptimize(ReadTipThumbnail(folder + name, kCell, entry));
            }
        },
        [&] {
            for (const QString& name : Tips()) {
                QImageReader reader(folder + name);
                reader.setScaledSize(QSize(kCell, kCell));
                QImage image = reader.read();
                benchmark::DoNotOptimize(image.bits());
            }
        });
}

void BM_GalleryFirstPaint(benchmark::State& state) {
    neet::SetBrushImageFolder((Folder().path() + "/").toStdWString());
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        DialogBrushMaterial dialog;
        dialog.grid()->setFiles(Tips());
        dialog.resize(500, 400);
        dialog.grid()->resize(480, 360);
        dialog.grid()->layoutGrid();
        benchmark::DoNotOptimize(dialog.grid()->render(0));
    }
    BenchRecord(state, timer, "first paint");
}

BENCHMARK(BM_GalleryThumbnails)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QImageReaderScaled)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LargestTipThumbnail)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GalleryStepWithLargestTips)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ThumbnailsPaired)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_GalleryFirstPaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!RunBenchmarksWithQt(argc, argv)) return 1;
    const auto& r = BenchResults();
    if (r.count("gallery") && r.count("peer"))
        std::printf("gallery thumbnails / QImageReader scaled: %.2f (goal 1.2)\n",
                    r.at("gallery") / r.at("peer"));
    PrintFrameShare("first paint");
    if (r.count("largest tip"))
        std::printf("one 8192 x 8192 tip's thumbnail: %.1f ms\n", r.at("largest tip"));
    PrintFrameShare("step with largest tips");
    return 0;
}
