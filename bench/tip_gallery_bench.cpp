// The tip-image gallery's thumbnails of 100 tips of 2048 x 2048 (noisy, so the PNG decoder does
// real work) against the peer doing the same work: QImageReader decoding each file straight to
// the 64 x 64 cell. The goal is at most 1.2 times the peer. A last run shows the gallery's first
// paint with nothing loaded yet, which must take a small part of one 60 Hz frame.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <cstdio>

#include "base/system/resource_folders.h"
#include "bench/bench_results.h"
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
BENCHMARK(BM_GalleryFirstPaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!RunBenchmarksWithQt(argc, argv)) return 1;
    const auto& r = BenchResults();
    if (r.count("gallery") && r.count("peer"))
        std::printf("gallery thumbnails / QImageReader scaled: %.2f (goal 1.2)\n",
                    r.at("gallery") / r.at("peer"));
    PrintFrameShare("first paint");
    return 0;
}
