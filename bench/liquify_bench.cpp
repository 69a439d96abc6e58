// One liquify step over a fully painted 2048 x 2048 32-bit layer: every pixel drawn from the
// backup through a displacement map that moves every pixel by its own fraction of a pixel
// (bilinear), with multithreading off and on, beside Qt's bilinear resampling of the same
// pixels under a one-degree turn (QImage::transformed with Qt::SmoothTransformation,
// single-threaded). The backup is taken in the first step only, as in a drag, so the timed
// steps render from it. Items are layer pixels, so items_per_second / 1e6 is Mpixel/s.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QTransform>
#include <cstdint>
#include <vector>

#include "base/system/parallel.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/tiles/tile_image.h"

namespace {

constexpr int kSize = 2048;

uint32_t SourcePixel(int x, int y) {
    const uint32_t r = uint32_t(x * 3 + (y >> 2)) & 255, g = uint32_t(y * 5 + (x >> 3)) & 255;
    const uint32_t b = uint32_t((x ^ y) * 7) & 255;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

void Liquify(benchmark::State& state, bool threaded) {
    const bool was = neet::IsMultiThreaded();
    neet::SetMultiThreaded(threaded);
    neet::CMangaEngine doc;
    doc.width = kSize;
    doc.height = kSize;
    neet::CMangaLayer layer;
    neet::CImageTile64 map(kSize, kSize);
    if (!layer.Init(neet::kLayer32bpp, kSize, kSize, &doc)) state.SkipWithError("no layer");
    neet::CImageTile32& image = layer.GetImage32();
    image.EnsureTilesInRect(0, 0, kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            image.SetPixel(x, y, SourcePixel(x, y));
            const int32_t dx = ((x * 977 + y * 131) & 0x1FFFF) - 0x10000;
            const int32_t dy = ((x * 313 + y * 701) & 0x1FFFF) - 0x10000;
            map.SetPixel(x, y, uint64_t(uint32_t(dx)) | uint64_t(uint32_t(dy)) << 32);
        }
    std::vector<neet::TRect> cells;
    layer.GetBackupGrid().MarkRect(neet::TRect(kSize, kSize));
    layer.GetBackupGrid().TakeDirtyRects(cells);
    layer.ApplyLiquify(cells, map, 1, neet::TRect(kSize, kSize));
    cells.clear();
    for (auto _ : state) {
        const bool ok = layer.ApplyLiquify(cells, map, 1, neet::TRect(kSize, kSize));
        benchmark::DoNotOptimize(ok);
    }
    neet::SetMultiThreaded(was);
    state.SetItemsProcessed(state.iterations() * int64_t(kSize) * kSize);
}

void BM_LiquifyStepSerial(benchmark::State& state) {
    Liquify(state, false);
}
void BM_LiquifyStepParallel(benchmark::State& state) {
    Liquify(state, true);
}

void BM_QtBilinearTurn(benchmark::State& state) {
    QImage source(kSize, kSize, QImage::Format_ARGB32);
    for (int y = 0; y < kSize; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(source.scanLine(y));
        for (int x = 0; x < kSize; ++x) row[x] = SourcePixel(x, y);
    }
    QTransform turn;
    turn.rotate(1.0);
    for (auto _ : state) {
        QImage out = source.transformed(turn, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(out.constBits());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSize) * kSize);
}

BENCHMARK(BM_LiquifyStepSerial)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiquifyStepParallel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QtBilinearTurn)->Unit(benchmark::kMillisecond);

}  // namespace
