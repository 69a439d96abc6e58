// The texture fill of the Japanese patterns: a 512 x 512 colour texture laid over a fully
// allocated 4096 x 4096 32-bit layer, turned by 30 degrees and sampled bilinearly with repeat,
// on the calling thread and as tile jobs; beside pixman compositing the same texture with
// PIXMAN_OP_OVER, an affine transform, PIXMAN_FILTER_BILINEAR and PIXMAN_REPEAT_NORMAL over the
// same destination (premultiplied a8r8g8b8; the texture is opaque, so straight equals
// premultiplied). Items are destination pixels, so items_per_second / 1e6 is Mpixel/s.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/system/parallel.h"
#include "image/raster/halftone.h"
#include "image/raster/texture_fill.h"
#include "image/tiles/tile_image.h"

#if BRELVANE_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int kLayer = 4096;
constexpr int kTexture = 512;
constexpr double kAngle = 30.0 * 3.14159265358979323846 / 180.0;

using Tile32 = neet::CImageTile<neet::CImage32, 128>;

uint32_t TexturePixel(int x, int y) {
    // Opaque and varied, so that few bilinear taps are equal.
    const uint32_t r = uint32_t(x * 3 + (y >> 2)) & 255, g = uint32_t(y * 5 + (x >> 3)) & 255;
    const uint32_t b = uint32_t((x ^ y) * 7) & 255;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

const Tile32& Texture() {
    static Tile32* image = [] {
        auto* t = new Tile32(kTexture, kTexture);
        for (int y = 0; y < kTexture; ++y)
            for (int x = 0; x < kTexture; ++x) t->SetPixel(x, y, TexturePixel(x, y));
        return t;
    }();
    return *image;
}

Tile32& Layer() {
    static Tile32* image = [] {
        auto* t = new Tile32(kLayer, kLayer);
        t->EnsureTilesInRect(0, 0, kLayer, kLayer);
        return t;
    }();
    return *image;
}

void Finish(benchmark::State& state, int threads) {
    state.SetItemsProcessed(state.iterations() * int64_t(kLayer) * kLayer);
    state.counters["threads"] = threads;
}

void Fill(benchmark::State& state, bool threaded) {
    const Tile32& texture = Texture();
    Tile32& layer = Layer();
    neet::TTextureFillParam param;
    param.angle = kAngle;
    param.bilinear = true;
    const neet::CDitherSettings dither;
    neet::SetMultiThreaded(threaded);
    for (auto _ : state) {
        const bool ok =
            neet::TextureFill8(&layer, nullptr, nullptr, neet::TRect(0, 0, kLayer, kLayer), nullptr,
                               texture, param, dither);
        benchmark::DoNotOptimize(ok);
    }
    neet::SetMultiThreaded(true);
    Finish(state, threaded ? neet::GetThreadLimit() : 1);
}

void BM_TextureFillSerial(benchmark::State& state) {
    Fill(state, false);
}
BENCHMARK(BM_TextureFillSerial)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TextureFillThreads(benchmark::State& state) {
    Fill(state, true);
}
BENCHMARK(BM_TextureFillThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

#if BRELVANE_HAVE_PIXMAN

void BM_PixmanTextureRepeat(benchmark::State& state) {
    std::vector<uint32_t> srcPixels(size_t(kTexture) * kTexture);
    for (int y = 0; y < kTexture; ++y)
        for (int x = 0; x < kTexture; ++x) srcPixels[size_t(y) * kTexture + x] = TexturePixel(x, y);
    std::vector<uint32_t> dstPixels(size_t(kLayer) * kLayer, 0);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kTexture, kTexture,
                                                   srcPixels.data(), kTexture * 4);
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kLayer, kLayer, dstPixels.data(), kLayer * 4);
    // Destination to texture: turned back by the angle, the texture's centre at the origin.
    const double c = std::cos(-kAngle), s = std::sin(-kAngle), h = kTexture / 2.0;
    pixman_f_transform ft;
    ft.m[0][0] = c;
    ft.m[0][1] = -s;
    ft.m[0][2] = h;
    ft.m[1][0] = s;
    ft.m[1][1] = c;
    ft.m[1][2] = h;
    ft.m[2][0] = 0;
    ft.m[2][1] = 0;
    ft.m[2][2] = 1;
    pixman_transform_t t;
    pixman_transform_from_pixman_f_transform(&t, &ft);
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_NORMAL);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kLayer,
                                 kLayer);
        benchmark::DoNotOptimize(dstPixels.data());
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    Finish(state, 1);
}
BENCHMARK(BM_PixmanTextureRepeat)->Unit(benchmark::kMillisecond)->UseRealTime();

#endif

}  // namespace
