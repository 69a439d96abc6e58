// Drawing the halftone preview of a fully covered 2048 x 2048 8-bit layer (every grey level, a
// circle screen at 45 lines and 600 dpi) with multithreading off and on, beside Qt's ordered
// dithering of the same grey image to a 1-bit image (QImage::convertToFormat with
// Qt::OrderedDither, single-threaded), the nearest thing a peer offers to a screened 1-bit
// conversion. Items are pixels, so items_per_second / 1e6 is Mpixel/s.
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdint>

#include "base/system/parallel.h"
#include "engine/layer/derived/halftone_preview.h"
#include "image/plain/image.h"
#include "image/raster/halftone.h"
#include "image/tiles/tile_image.h"

namespace {

constexpr int kSize = 2048;

uint8_t Grey(int x, int y) {
    return uint8_t((x * 5 + y * 3) & 0xFF);
}

const neet::CImageTile8& Coverage() {
    static neet::CImageTile8* image = [] {
        auto* t = new neet::CImageTile8(kSize, kSize);
        t->EnsureTilesInRect(0, 0, kSize, kSize);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) t->SetPixel(x, y, Grey(x, y));
        return t;
    }();
    return *image;
}

void Preview(benchmark::State& state, bool threaded) {
    const bool was = neet::IsMultiThreaded();
    neet::SetMultiThreaded(threaded);
    neet::CHalftoneScreen screen;
    neet::CImageTile1 bits(kSize, kSize);
    if (!screen.Build(neet::kHalftoneCircle, 45, 600)) state.SkipWithError("no screen");
    const neet::CImageTile8& coverage = Coverage();
    for (auto _ : state) {
        const bool ok =
            neet::RenderHalftoneTiles(screen, bits, coverage, 0, 0, kSize, kSize, -100, -37);
        benchmark::DoNotOptimize(ok);
    }
    neet::SetMultiThreaded(was);
    state.SetItemsProcessed(state.iterations() * int64_t(kSize) * kSize);
}

void BM_HalftonePreviewSerial(benchmark::State& state) {
    Preview(state, false);
}
void BM_HalftonePreviewParallel(benchmark::State& state) {
    Preview(state, true);
}

void BM_QtOrderedDitherToMono(benchmark::State& state) {
    QImage grey(kSize, kSize, QImage::Format_Grayscale8);
    for (int y = 0; y < kSize; ++y) {
        uchar* row = grey.scanLine(y);
        for (int x = 0; x < kSize; ++x) row[x] = Grey(x, y);
    }
    for (auto _ : state) {
        QImage mono = grey.convertToFormat(QImage::Format_Mono, Qt::OrderedDither);
        benchmark::DoNotOptimize(mono.constBits());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSize) * kSize);
}

BENCHMARK(BM_HalftonePreviewSerial)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HalftonePreviewParallel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QtOrderedDitherToMono)->Unit(benchmark::kMillisecond);

}  // namespace
