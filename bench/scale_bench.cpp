// Area-average scaling of a fully painted 4096 x 4096 32-bit tiled image to 1536 x 1536, on the
// calling thread and as one job per destination tile, beside Qt's smooth scaling of the same
// pixels (QImage::scaled with Qt::SmoothTransformation on a premultiplied image, converted before
// timing). Items are source pixels, so items_per_second / 1e6 is source Mpixel/s.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QThreadPool>
#include <cstdint>

#include "base/system/parallel.h"
#include "image/plain/resample.h"
#include "image/tiles/scale.h"
#include "image/tiles/tile_image.h"

namespace {

constexpr int kSize = 4096;
constexpr int kDstSize = 1536;

using Tile32 = neet::CImageTile<neet::CImage32, 128>;

uint32_t SourcePixel(int x, int y) {
    // Opaque and varied, so that no area is uniform.
    const uint32_t r = uint32_t(x * 3 + (y >> 2)) & 255, g = uint32_t(y * 5 + (x >> 3)) & 255;
    const uint32_t b = uint32_t((x ^ y) * 7) & 255;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

const Tile32& Source() {
    static Tile32* image = [] {
        auto* t = new Tile32(kSize, kSize);
        t->EnsureTilesInRect(0, 0, kSize, kSize);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) t->SetPixel(x, y, SourcePixel(x, y));
        return t;
    }();
    return *image;
}

Tile32& Destination() {
    static Tile32* image = [] {
        auto* t = new Tile32(kDstSize, kDstSize);
        t->EnsureTilesInRect(0, 0, kDstSize, kDstSize);
        return t;
    }();
    return *image;
}

void Finish(benchmark::State& state, int threads) {
    state.SetItemsProcessed(state.iterations() * int64_t(kSize) * kSize);
    state.counters["threads"] = threads;
}

void BM_ScaleAreaSerial(benchmark::State& state) {
    const Tile32& src = Source();
    Tile32& dst = Destination();
    for (auto _ : state) {
        const bool ok =
            neet::ScaleTile32(dst, src, 0, 0, kDstSize, kDstSize, neet::kResampleArea, nullptr);
        benchmark::DoNotOptimize(ok);
    }
    Finish(state, 1);
}
BENCHMARK(BM_ScaleAreaSerial)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScaleAreaPerTile(benchmark::State& state) {
    const Tile32& src = Source();
    Tile32& dst = Destination();
    neet::SetMultiThreaded(true);
    for (auto _ : state) {
        const bool ok = neet::ScaleTile32Parallel(dst, src, 0, 0, kDstSize, kDstSize,
                                                  neet::kResampleArea, nullptr);
        benchmark::DoNotOptimize(ok);
    }
    Finish(state, neet::GetThreadLimit());
}
BENCHMARK(BM_ScaleAreaPerTile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Qt splits a large smooth scale over its global thread pool; with the pool held to one thread
// it runs on the calling thread, the peer of the serial scale.
void QtSmoothScale(benchmark::State& state, bool threaded) {
    QImage src(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < kSize; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(src.scanLine(y));
        for (int x = 0; x < kSize; ++x) row[x] = SourcePixel(x, y);
    }
    QThreadPool* pool = QThreadPool::globalInstance();
    const int poolThreads = pool->maxThreadCount();
    if (!threaded) pool->setMaxThreadCount(1);
    for (auto _ : state) {
        QImage out =
            src.scaled(kDstSize, kDstSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(out.constBits());
    }
    pool->setMaxThreadCount(poolThreads);
    Finish(state, threaded ? poolThreads : 1);
}

void BM_QtSmoothScaleOneThread(benchmark::State& state) {
    QtSmoothScale(state, false);
}
BENCHMARK(BM_QtSmoothScaleOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QtSmoothScaleThreaded(benchmark::State& state) {
    QtSmoothScale(state, true);
}
BENCHMARK(BM_QtSmoothScaleThreaded)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
