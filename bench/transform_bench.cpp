// Rotating a fully painted 4096 x 4096 32-bit tiled image by 30 degrees with bilinear sampling:
// the rotate entry on the calling thread and as tile jobs, beside pixman drawing the same
// destination pixels (premultiplied a8r8g8b8, converted before timing) with PIXMAN_OP_SRC, an
// affine transform and PIXMAN_FILTER_BILINEAR, row by row over the same spans; and the 8- and
// 64-bit rows on a smaller source. Items are the source pixels drawn, so items_per_second / 1e6
// is Mpixel/s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/system/parallel.h"
#include "bench/transform_bench_support.h"
#include "image/tiles/tile_image.h"
#include "image/transform/quad.h"

#if BRELVANE_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int kSize = 4096;
constexpr double kAngle = 30.0 * 3.14159265358979323846 / 180.0;
// The rotated square's bounds: 4096 x (cos 30 + sin 30) is just under 5596.
constexpr int kDstSize = 5600;
constexpr double kCentre = kDstSize / 2.0;

using Tile32 = neet::CImageTile<neet::CImage32, 128>;

using transform_bench::SourcePixel;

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

// Every tile made up front, so each run writes the same tiles in place.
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

void Rotate(benchmark::State& state, bool threaded) {
    const Tile32& src = Source();
    Tile32& dst = Destination();
    neet::SetMultiThreaded(threaded);
    neet::CQuadPlotter plotter;
    plotter.quality = 1;
    for (auto _ : state) {
        const bool ok = plotter.RenderRotated32(dst, src, kCentre, kCentre, kAngle, 1.0, 1.0, false,
                                                false, nullptr);
        benchmark::DoNotOptimize(ok);
    }
    neet::SetMultiThreaded(true);
    Finish(state, threaded ? neet::GetThreadLimit() : 1);
}

void BM_RotateSerial(benchmark::State& state) {
    Rotate(state, false);
}
void BM_RotateTileJobs(benchmark::State& state) {
    Rotate(state, true);
}
BENCHMARK(BM_RotateSerial)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RotateTileJobs)->Unit(benchmark::kMillisecond)->UseRealTime();

// The other depths' bilinear rows, serial, on a 2048 x 2048 source turned by the same angle:
// 8-bit (masks, selections) and 64-bit layers.
template <class Tile>
void RotateDepth(benchmark::State& state) {
    constexpr int kSmall = 2048, kSmallDst = 2800;
    Tile src(kSmall, kSmall), dst(kSmallDst, kSmallDst);
    src.EnsureTilesInRect(0, 0, kSmall, kSmall);
    dst.EnsureTilesInRect(0, 0, kSmallDst, kSmallDst);
    for (int y = 0; y < kSmall; ++y)
        for (int x = 0; x < kSmall; ++x) {
            const uint64_t p = SourcePixel(x, y);
            if constexpr (Tile::kBitsPerPixel == 8) {
                src.SetPixel(x, y, uint8_t(p));
            } else {
                // Every 8-bit channel widened to 16 bits, alpha opaque.
                src.SetPixel(x, y,
                             (p & 0xFF) * 0x101 | ((p >> 8) & 0xFF) * 0x101 << 16 |
                                 ((p >> 16) & 0xFF) * 0x101 << 32 | uint64_t(0xFFFF) << 48);
            }
        }
    neet::SetMultiThreaded(false);
    neet::CQuadPlotter plotter;
    plotter.quality = 1;
    for (auto _ : state) {
        bool ok;
        if constexpr (Tile::kBitsPerPixel == 8) {
            ok = plotter.RenderRotated8(dst, src, kSmallDst / 2.0, kSmallDst / 2.0, kAngle, 1.0,
                                        1.0, false, false, nullptr);
        } else {
            ok = plotter.RenderRotated64(dst, src, kSmallDst / 2.0, kSmallDst / 2.0, kAngle, 1.0,
                                         1.0, false, false, nullptr);
        }
        benchmark::DoNotOptimize(ok);
    }
    neet::SetMultiThreaded(true);
    state.SetItemsProcessed(state.iterations() * int64_t(kSmall) * kSmall);
    state.counters["threads"] = 1;
}
void BM_RotateSerial8(benchmark::State& state) {
    RotateDepth<neet::CImageTile<neet::CImage8, 128>>(state);
}
void BM_RotateSerial64(benchmark::State& state) {
    RotateDepth<neet::CImageTile<neet::CImage64, 128>>(state);
}
BENCHMARK(BM_RotateSerial8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RotateSerial64)->Unit(benchmark::kMillisecond)->UseRealTime();

#if BRELVANE_HAVE_PIXMAN

// Column span [s, e) of each destination row inside the rotated square (pixel centres).
struct TSpan {
    int s, e;
};
std::vector<TSpan> RotatedSpans() {
    const double c = std::cos(kAngle), s = std::sin(kAngle), h = kSize / 2.0;
    double x[4], y[4];
    const double ox[4] = {-h, h, h, -h}, oy[4] = {-h, -h, h, h};
    for (int i = 0; i < 4; ++i) {
        x[i] = kCentre + ox[i] * c - oy[i] * s;
        y[i] = kCentre + oy[i] * c + ox[i] * s;
    }
    std::vector<TSpan> spans(kDstSize, TSpan{0, 0});
    for (int r = 0; r < kDstSize; ++r) {
        const double yc = r + 0.5;
        double lo = 1e300, hi = -1e300;
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) % 4;
            const double ya = std::min(y[i], y[j]), yb = std::max(y[i], y[j]);
            if (ya == yb || yc < ya || yc >= yb) continue;
            const double xc = x[i] + (x[j] - x[i]) * (yc - y[i]) / (y[j] - y[i]);
            lo = std::min(lo, xc);
            hi = std::max(hi, xc);
        }
        if (lo < hi) {
            spans[r].s = std::max(0, int(std::ceil(lo - 0.5)));
            spans[r].e = std::min(kDstSize, int(std::ceil(hi - 0.5)));
        }
    }
    return spans;
}

void BM_PixmanRotate(benchmark::State& state) {
    // Converted outside the timing: opaque, so premultiplied equals straight.
    std::vector<uint32_t> srcPixels(size_t(kSize) * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) srcPixels[size_t(y) * kSize + x] = SourcePixel(x, y);
    std::vector<uint32_t> dstPixels(size_t(kDstSize) * kDstSize, 0);
    pixman_image_t* src =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, srcPixels.data(), kSize * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kDstSize, kDstSize,
                                                   dstPixels.data(), kDstSize * 4);
    // Destination to source: the inverse rotation about the centres.
    transform_bench::MapRotated(src, -kAngle, 1.0, kCentre, kCentre, kSize / 2.0, kSize / 2.0);
    const std::vector<TSpan> spans = RotatedSpans();
    for (auto _ : state) {
        for (int r = 0; r < kDstSize; ++r) {
            const TSpan& sp = spans[r];
            if (sp.s >= sp.e) continue;
            pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, sp.s, r, 0, 0, sp.s, r,
                                     sp.e - sp.s, 1);
        }
        benchmark::DoNotOptimize(dstPixels.data());
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    Finish(state, 1);
}
BENCHMARK(BM_PixmanRotate)->Unit(benchmark::kMillisecond)->UseRealTime();

#endif

}  // namespace
