// The tiled-image samplers on their own: every destination pixel of a 30 degree rotation of a
// fully painted 4096 x 4096 image read at a 16.16 position (32-bit bilinear per sample and by
// rows, 32-bit bicubic, 16- and 64-bit bilinear), beside Qt's smooth transformed draw of the
// same premultiplied pixels (converted outside the timing) into an image of the same size.
// Items are the destination pixels inside the rotated square, so items_per_second / 1e6 is
// Mpixel/s.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <cmath>
#include <cstdint>
#include <vector>

#include "image/tiles/tile_image.h"

namespace {

constexpr int kSize = 4096;
constexpr int kDst = 5600;  // bounds of the rotated square
constexpr double kAngle = 30.0 * 3.14159265358979323846 / 180.0;

uint32_t SourcePixel(int x, int y) {
    const uint32_t r = uint32_t(x * 3 + (y >> 2)) & 255, g = uint32_t(y * 5 + (x >> 3)) & 255;
    const uint32_t b = uint32_t((x ^ y) * 7) & 255;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

template <class Tile, class Make>
const Tile& Painted(Make make) {
    static Tile* image = [&] {
        auto* t = new Tile(kSize, kSize);
        t->EnsureTilesInRect(0, 0, kSize, kSize);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) t->SetPixel(x, y, make(SourcePixel(x, y)));
        return t;
    }();
    return *image;
}

const neet::CImageTile32& Source32() {
    return Painted<neet::CImageTile32>([](uint32_t p) { return p; });
}

// Source position of destination pixel (0, r)'s centre and the step along a row, 16.16, with
// the half pixel the interpolating samplers expect already taken off.
struct TWalk {
    int64_t x, y, dx, dy;
};
TWalk RowStart(int r) {
    const double c = std::cos(kAngle), s = std::sin(kAngle), h = kSize / 2.0, m = kDst / 2.0;
    const double px = 0.5 - m, py = r + 0.5 - m;
    const double u = c * px + s * py + h - 0.5, v = -s * px + c * py + h - 0.5;
    return {int64_t(std::llround(u * 65536)), int64_t(std::llround(v * 65536)),
            int64_t(std::llround(c * 65536)), int64_t(std::llround(-s * 65536))};
}

// The columns of each destination row whose source position lies inside the source, so the
// samplers read the same pixels that a transformed draw writes.
struct TRowSpan {
    TWalk start;
    int n;
};
const std::vector<TRowSpan>& Spans() {
    static const std::vector<TRowSpan> spans = [] {
        std::vector<TRowSpan> out;
        const int64_t lo = -(int64_t(1) << 15), hi = (int64_t(kSize) << 16) - (int64_t(1) << 15);
        for (int r = 0; r < kDst; ++r) {
            TWalk w = RowStart(r);
            int first = -1, last = -1;
            for (int i = 0; i < kDst; ++i) {
                const int64_t u = w.x + i * w.dx, v = w.y + i * w.dy;
                if (u >= lo && u < hi && v >= lo && v < hi) {
                    if (first < 0) first = i;
                    last = i;
                }
            }
            if (first < 0) continue;
            w.x += first * w.dx;
            w.y += first * w.dy;
            out.push_back({w, last - first + 1});
        }
        return out;
    }();
    return spans;
}

template <class Tile, class Sample>
void RunRows(benchmark::State& state, const Tile& src, Sample sample) {
    std::vector<typename Tile::Pixel> row(kDst);
    int64_t pixels = 0;
    for (const TRowSpan& s : Spans()) pixels += s.n;
    for (auto _ : state) {
        for (const TRowSpan& s : Spans()) {
            sample(src, s.start, s.n, row.data());
            benchmark::DoNotOptimize(row.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * pixels);
}

void BM_Bilinear32PerSample(benchmark::State& state) {
    RunRows(state, Source32(), [](const neet::CImageTile32& src, TWalk w, int n, uint32_t* out) {
        for (int i = 0; i < n; ++i)
            src.SampleBilinear(int(w.x + i * w.dx), int(w.y + i * w.dy), out[i]);
    });
}
void BM_Bilinear32Row(benchmark::State& state) {
    RunRows(state, Source32(), [](const neet::CImageTile32& src, TWalk w, int n, uint32_t* out) {
        src.SampleBilinearRow(w.x, w.y, w.dx, w.dy, n, out);
    });
}
void BM_Bicubic32(benchmark::State& state) {
    RunRows(state, Source32(), [](const neet::CImageTile32& src, TWalk w, int n, uint32_t* out) {
        for (int i = 0; i < n; ++i)
            src.SampleBicubic(int(w.x + i * w.dx), int(w.y + i * w.dy), out[i], false);
    });
}
void BM_Bilinear16Row(benchmark::State& state) {
    const auto& src =
        Painted<neet::CImageTile16>([](uint32_t p) { return uint16_t((p & 0xFFFF) * 7); });
    RunRows(state, src, [](const neet::CImageTile16& s, TWalk w, int n, uint16_t* out) {
        s.SampleBilinearRow(w.x, w.y, w.dx, w.dy, n, out);
    });
}
void BM_Bilinear64Row(benchmark::State& state) {
    const auto& src = Painted<neet::CImageTile64>([](uint32_t p) {
        return (uint64_t(0x8000 | (p & 0x7FFF)) << 48) | (uint64_t(p & 0xFF) << 40) |
               (uint64_t((p >> 8) & 0xFF) << 24) | (uint64_t((p >> 16) & 0xFF) << 8);
    });
    RunRows(state, src, [](const neet::CImageTile64& s, TWalk w, int n, uint64_t* out) {
        s.SampleBilinearRow(w.x, w.y, w.dx, w.dy, n, out);
    });
}

// Qt draws the same rotation with bilinear filtering into a premultiplied image.
void BM_QtSmoothRotate(benchmark::State& state) {
    QImage src(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < kSize; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(src.scanLine(y));
        for (int x = 0; x < kSize; ++x) line[x] = SourcePixel(x, y);  // opaque: premultiplied
    }
    QImage dst(kDst, kDst, QImage::Format_ARGB32_Premultiplied);
    QTransform t;
    t.translate(kDst / 2.0, kDst / 2.0);
    t.rotate(30.0);
    t.translate(-kSize / 2.0, -kSize / 2.0);
    for (auto _ : state) {
        QPainter p(&dst);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.setTransform(t);
        p.drawImage(0, 0, src);
        p.end();
        benchmark::DoNotOptimize(dst.constBits());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSize) * kSize);
}

BENCHMARK(BM_Bilinear32PerSample)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Bilinear32Row)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Bicubic32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Bilinear16Row)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Bilinear64Row)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QtSmoothRotate)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
