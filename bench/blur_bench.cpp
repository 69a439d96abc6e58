// Gaussian blur of a 2048 x 2048 32-bit tiled image at radius 4 (direct convolution) and 40 (box
// passes), on the thread pool and on one thread, beside pixman's separable Gaussian convolution
// of the same pixels (PIXMAN_FILTER_SEPARABLE_CONVOLUTION with a PIXMAN_KERNEL_GAUSSIAN sample
// kernel of the same deviation) in the same run. pixman evaluates every tap of the 2-D kernel
// per pixel, so at radius 40 it runs on a 256 x 256 window of the image; compare Mpix/s.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#if BRELVANE_HAVE_PIXMAN
#include <pixman.h>
#endif

#include "base/system/parallel.h"
#include "image/plain/image.h"
#include "image/tiles/filter_context.h"
#include "image/tiles/gauss_blur.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace {

constexpr int kSize = 2048;

// A painted-looking picture: opaque noise under translucent bands, every tile with content.
void Picture(CImage32& img) {
    uint32_t s = 12345;
    for (int y = 0; y < img.height; ++y) {
        uint32_t* row = img.RowPtr(y);
        for (int x = 0; x < img.width; ++x) {
            s = s * 1664525u + 1013904223u;
            const uint32_t alpha = ((x / 64 + y / 64) & 1) ? 0xFFu : 0x80u;
            row[x] = alpha << 24 | (s >> 8 & 0xFFFFFFu);
        }
    }
}

void Rate(benchmark::State& state, int64_t pixels) {
    state.SetItemsProcessed(state.iterations() * pixels);
    state.counters["Mpix/s"] =
        benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Blur32(benchmark::State& state) {
    const double radius = double(state.range(0));
    const bool threaded = state.range(1) != 0;
    CImage32 plain(kSize, kSize);
    Picture(plain);
    CImageTile32 img(plain);
    CImageFilter ctx;
    ctx.SetTarget(img, nullptr);
    SetMultiThreaded(threaded);
    for (auto _ : state) {
        // Blurring in place again and again: the picture stays full, so every pass costs alike.
        if (!CGaussBlur::Blur32(ctx, img, radius)) state.SkipWithError("blur failed");
        benchmark::ClobberMemory();
    }
    SetMultiThreaded(true);
    Rate(state, int64_t(kSize) * kSize);
}
BENCHMARK(BM_Blur32)
    ->ArgsProduct({{4, 40}, {1, 0}})
    ->ArgNames({"radius", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#if BRELVANE_HAVE_PIXMAN
void BM_PixmanGauss(benchmark::State& state) {
    const double radius = double(state.range(0));
    const int side = radius > 10 ? 256 : kSize;
    CImage32 src(kSize, kSize), dst(kSize, kSize);
    Picture(src);
    pixman_image_t* s = pixman_image_create_bits(
        PIXMAN_a8r8g8b8, kSize, kSize, reinterpret_cast<uint32_t*>(src.RowPtr(0)), src.bytesPerRow);
    pixman_image_t* d = pixman_image_create_bits(
        PIXMAN_a8r8g8b8, kSize, kSize, reinterpret_cast<uint32_t*>(dst.RowPtr(0)), dst.bytesPerRow);
    // pixman's Gaussian has a deviation of sqrt(2) / 2 at scale 1.
    const pixman_fixed_t scale = pixman_double_to_fixed(radius * std::sqrt(2.0));
    int n = 0;
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &n, scale, scale, PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_GAUSSIAN,
        PIXMAN_KERNEL_GAUSSIAN, 0, 0);
    pixman_image_set_filter(s, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
    state.counters["taps"] = pixman_fixed_to_int(params[0]);
    const int origin = (kSize - side) / 2;
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, origin, origin, 0, 0, origin, origin,
                                 side, side);
        benchmark::ClobberMemory();
    }
    std::free(params);
    pixman_image_unref(s);
    pixman_image_unref(d);
    Rate(state, int64_t(side) * side);
}
BENCHMARK(BM_PixmanGauss)
    ->Arg(4)
    ->Arg(40)
    ->ArgName("radius")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

}  // namespace
}  // namespace neet
