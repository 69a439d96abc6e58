// The view's rotated drawing: a 4096 x 4096 32-bit image into a 2560 x 1440 screen-sized image,
// turned 30 degrees at zoom 0.5 with bilinear sampling, through the row-block parallel entry with
// the multithreading switch off and on, beside pixman drawing the same destination (premultiplied
// a8r8g8b8, converted before timing) with PIXMAN_OP_SRC, an affine transform and
// PIXMAN_FILTER_BILINEAR. Items are destination pixels, so items_per_second / 1e6 is Mpixel/s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/system/parallel.h"
#include "bench/transform_bench_support.h"
#include "image/plain/image.h"
#include "image/plain/rotator.h"

#if BRELVANE_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int kSize = 4096;
constexpr int kDstW = 2560;
constexpr int kDstH = 1440;
constexpr double kAngle = 30.0 * 3.14159265358979323846 / 180.0;
constexpr double kZoom = 0.5;
constexpr int kOrigin = kSize / 2;

using transform_bench::SourcePixel;

const neet::CImage32& Source() {
    static neet::CImage32* image = [] {
        auto* img = new neet::CImage32(kSize, kSize);
        for (int y = 0; y < kSize; ++y) {
            uint32_t* row = img->RowPtr(y);
            for (int x = 0; x < kSize; ++x) row[x] = SourcePixel(x, y);
        }
        return img;
    }();
    return *image;
}

neet::CImage32& Destination() {
    static neet::CImage32* image = new neet::CImage32(kDstW, kDstH);
    return *image;
}

void Finish(benchmark::State& state, int threads) {
    state.SetItemsProcessed(state.iterations() * int64_t(kDstW) * kDstH);
    state.counters["threads"] = threads;
}

void Rotate(benchmark::State& state, bool threaded) {
    const neet::CImage32& src = Source();
    neet::CImage32& dst = Destination();
    neet::SetMultiThreaded(threaded);
    for (auto _ : state) {
        neet::CImageRotator::DrawParallel(dst, src, kAngle, kZoom, true, nullptr, kOrigin, kOrigin);
        benchmark::DoNotOptimize(dst.Pixels());
    }
    neet::SetMultiThreaded(true);
    Finish(state, threaded ? neet::GetThreadLimit() : 1);
}

void BM_RotatorSerial(benchmark::State& state) {
    Rotate(state, false);
}
void BM_RotatorParallel(benchmark::State& state) {
    Rotate(state, true);
}
BENCHMARK(BM_RotatorSerial)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RotatorParallel)->Unit(benchmark::kMillisecond)->UseRealTime();

#if BRELVANE_HAVE_PIXMAN

void BM_PixmanRotate(benchmark::State& state) {
    // Converted outside the timing: opaque, so premultiplied equals straight.
    std::vector<uint32_t> srcPixels(size_t(kSize) * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) srcPixels[size_t(y) * kSize + x] = SourcePixel(x, y);
    std::vector<uint32_t> dstPixels(size_t(kDstW) * kDstH, 0);
    pixman_image_t* src =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, srcPixels.data(), kSize * 4);
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kDstW, kDstH, dstPixels.data(), kDstW * 4);
    // The rotator's mapping without mirror factors, about the destination's centre.
    transform_bench::MapRotated(src, kAngle, kZoom, kDstW / 2.0, kDstH / 2.0, kOrigin, kOrigin);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kDstW, kDstH);
        benchmark::DoNotOptimize(dstPixels.data());
    }
    Finish(state, 1);

    // That both drew the same picture, over the pixels that both drew opaque (pixman fades the
    // source's edge where the rotator clears it): the mean and largest channel differences. The
    // rotator's 16.16 steps are truncated, so its samples drift by up to about 0.05 pixel toward
    // the far corner, which the steep blue pattern turns into differences of up to about 20.
    neet::CImage32 ours(kDstW, kDstH);
    neet::CImageRotator::Draw(ours, Source(), kAngle, kZoom, true, nullptr, kOrigin, kOrigin);
    int maxDiff = 0;
    int64_t compared = 0, total = 0;
    for (int y = 0; y < kDstH; ++y) {
        const uint32_t* a = ours.RowPtr(y);
        const uint32_t* b = dstPixels.data() + size_t(y) * kDstW;
        for (int x = 0; x < kDstW; ++x) {
            if ((a[x] >> 24) != 255 || (b[x] >> 24) != 255) continue;
            ++compared;
            for (int shift = 0; shift < 24; shift += 8) {
                const int d = std::abs(int(a[x] >> shift & 255) - int(b[x] >> shift & 255));
                maxDiff = std::max(maxDiff, d);
                total += d;
            }
        }
    }
    state.counters["compared"] = double(compared);
    state.counters["meandiff"] = compared ? double(total) / double(compared * 3) : 0.0;
    state.counters["maxdiff"] = maxDiff;
    pixman_image_unref(src);
    pixman_image_unref(dst);
}
BENCHMARK(BM_PixmanRotate)->Unit(benchmark::kMillisecond)->UseRealTime();

#endif

}  // namespace
