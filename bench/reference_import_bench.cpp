// A 6000 x 4000 PNG imported as a reference picture (decode with the size read first, reduce to
// 2048 by area averaging, write the PNG copy) beside Qt doing the same work in the same run:
// decode, smooth scale to the same size, save. The last benchmark prints the ratio (goal: within
// 1.2x Qt).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>

#include "image/plain/image.h"
#include "image/qt/qt_image.h"
#include "ui/panels/reference/reference_files.h"

namespace {

// Times two import routes over one generated PNG and compares their fastest passes. Source writes
// the picture into the temporary folder on first use, and both import benchmarks fetch it before
// their loops. They leave their best times in the shared TBest, which Goals reads afterwards, so
// Goals has to run last.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct TBest {
    double ours = 0, qt = 0;
};
TBest& Best() {
    static TBest best;
    return best;
}
// Zero marks a slot with no time yet. Times of 2.0, 1.5 and 1.8 leave 1.5, which keeps passing
// load on the machine out of the ratio.
void Keep(double& slot, double seconds) {
    if (slot == 0 || seconds < slot) slot = seconds;
}

QTemporaryDir& Folder() {
    // The folder and whatever is left in it are removed when this static is destroyed at program
    // exit.
    static QTemporaryDir dir;
    return dir;
}

// A photograph-like picture: smooth gradients with grain, so that the file is neither tiny nor
// noise.
const QString& Source() {
    static const QString path = [] {
        QImage image(kWidth, kHeight, QImage::Format_ARGB32);
        // A fixed seed gives the same picture on every run.
        uint32_t state = 12345;
        for (int y = 0; y < kHeight; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
            for (int x = 0; x < kWidth; ++x) {
                state = state * 1664525u + 1013904223u;
                // Takes three of the generator's upper bits, as its low bits repeat with short
                // periods; grain is 0 to 7.
                const uint32_t grain = (state >> 24) & 7;
                // The wave spans 20 to 220, so with grain a channel reaches at most 227: never
                // negative before the cast, and never spilling into the next channel.
                const uint32_t r = uint32_t(120 + 100 * std::sin(x / 500.0)) + grain;
                const uint32_t g = uint32_t(120 + 100 * std::cos(y / 400.0)) + grain;
                const uint32_t b = uint32_t(120 + 100 * std::sin((x + y) / 900.0)) + grain;
                row[x] = 0xFF000000u | r << 16 | g << 8 | b;
            }
        }
        const QString file = Folder().path() + "/source.png";
        image.save(file, "PNG");
        return file;
    }();
    return path;
}

void OurImport(benchmark::State& state) {
    const QString& source = Source();
    int n = 0;
    for (auto _ : state) {
        // The counter gives each pass its own number, and the name is made before the clock
        // starts.
        const QString copy = referenceCopyName(Folder().path() + "/", 1, n++);
        const auto started = std::chrono::steady_clock::now();
        std::unique_ptr<neet::CImage32> image;
        if (readReferencePicture(source, image, nullptr) != EReferenceRead::kOk)
            return state.SkipWithError("import failed");
        QImage written(image->width, image->height, QImage::Format_ARGB32);
        neet::CopyToQImage(*image, written, 0);
        if (!writeReferenceCopy(copy, written)) return state.SkipWithError("copy failed");
        // Taken before the file is removed, so deletion stays out of the kept time.
        Keep(Best().ours, Seconds(started));
        QFile::remove(copy);
    }
}

void QtImport(benchmark::State& state) {
    const QString& source = Source();
    const QString copy = Folder().path() + "/qt.png";
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const QImage image(source);
        if (image.isNull()) return state.SkipWithError("Qt decode failed");
        // Fitting 6000 x 4000 into the square while keeping its shape gives 2048 x 1365.
        const QImage scaled =
            image.scaled(2048, 2048, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (!scaled.save(copy, "PNG")) return state.SkipWithError("Qt save failed");
        Keep(Best().qt, Seconds(started));
        QFile::remove(copy);
    }
}

void Goals(benchmark::State& state) {
    for (auto _ : state) benchmark::ClobberMemory();
    const TBest& b = Best();
    // Without a Qt time there is nothing to divide by, so no counter is shown.
    if (b.qt > 0) state.counters["ours/qt(<=1.2)"] = b.ours / b.qt;
}

}  // namespace

// Benchmarks run in the order registered here, which puts Goals after both times are stored.
BENCHMARK(OurImport)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(QtImport)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Goals)->Iterations(1);
