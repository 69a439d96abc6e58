// Decoding a 1024 x 1024 brush tip: CBrushTipImage::SetImage (copy, ink mask, the ten 32-bit and
// ten 8-bit halved levels, each averaged from the full picture), on the thread pool and on one
// thread, beside pixman scaling the same picture to the same ten 32-bit level sizes with
// PIXMAN_FILTER_GOOD in the same run. Compare the times per iteration.
#include <benchmark/benchmark.h>

#include <cstdint>

#if BRELVANE_HAVE_PIXMAN
#include <pixman.h>
#endif

#include "base/system/parallel.h"
#include "brush/model/tip_image.h"
#include "image/plain/image.h"

namespace neet {
namespace {

constexpr int kSide = 1024;

// A tip-like picture: dark noise whose alpha falls off toward the edges.
void Picture(CImage32& img) {
    uint32_t s = 12345;
    for (int y = 0; y < img.height; ++y) {
        uint32_t* row = img.RowPtr(y);
        for (int x = 0; x < img.width; ++x) {
            s = s * 1664525u + 1013904223u;
            const int dx = x - img.width / 2, dy = y - img.height / 2;
            const int d = (dx * dx + dy * dy) >> 11;
            const uint32_t alpha = d >= 255 ? 0u : 255u - uint32_t(d);
            row[x] = alpha << 24 | (s >> 8 & 0x3F3F3Fu);
        }
    }
}

int LevelSide(int side, int k) {
    const int s = (side + (1 << k) - 1) >> k;
    return s < 1 ? 1 : s;
}

void BM_TipSetImage(benchmark::State& state) {
    const bool threaded = state.range(0) != 0;
    CImage32 picture(kSide, kSide);
    Picture(picture);
    CBrushTipImage tip;
    SetMultiThreaded(threaded);
    for (auto _ : state) {
        if (!tip.SetImage(picture, L"tip", 0)) state.SkipWithError("SetImage failed");
        benchmark::ClobberMemory();
    }
    SetMultiThreaded(true);
}
BENCHMARK(BM_TipSetImage)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#if BRELVANE_HAVE_PIXMAN
void BM_PixmanLevels(benchmark::State& state) {
    CImage32 picture(kSide, kSide);
    Picture(picture);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide,
                                                   reinterpret_cast<uint32_t*>(picture.RowPtr(0)),
                                                   picture.bytesPerRow);
    pixman_image_set_filter(src, PIXMAN_FILTER_GOOD, nullptr, 0);
    CImage32* levels[CBrushTipImage::kLevelCount] = {};
    pixman_image_t* dst[CBrushTipImage::kLevelCount] = {};
    pixman_transform_t transforms[CBrushTipImage::kLevelCount];
    for (int k = 1; k < CBrushTipImage::kLevelCount; ++k) {
        const int w = LevelSide(kSide, k), h = LevelSide(kSide, k);
        levels[k] = new CImage32(w, h);
        dst[k] = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h,
                                          reinterpret_cast<uint32_t*>(levels[k]->RowPtr(0)),
                                          levels[k]->bytesPerRow);
        pixman_transform_init_scale(&transforms[k], pixman_double_to_fixed(double(kSide) / w),
                                    pixman_double_to_fixed(double(kSide) / h));
    }
    for (auto _ : state) {
        for (int k = 1; k < CBrushTipImage::kLevelCount; ++k) {
            pixman_image_set_transform(src, &transforms[k]);
            pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst[k], 0, 0, 0, 0, 0, 0,
                                     levels[k]->width, levels[k]->height);
        }
        benchmark::ClobberMemory();
    }
    for (int k = 1; k < CBrushTipImage::kLevelCount; ++k) {
        pixman_image_unref(dst[k]);
        delete levels[k];
    }
    pixman_image_unref(src);
}
BENCHMARK(BM_PixmanLevels)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
}  // namespace neet
