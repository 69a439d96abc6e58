// Mip-map chains: the full ten-level rebuild of a fully painted 4096 x 4096 32-bit tiled image on
// the calling thread and over the thread pool, and the rebuild of a 256 x 256 rectangle, beside
// pixman halving the same pixels ten times (a8r8g8b8, PIXMAN_OP_SRC, a 2:1 scale transform with
// PIXMAN_FILTER_BILINEAR, whose taps at that scale fall midway between the pixels of each 2 x 2
// block, so it averages them). Items are the source pixels of the ten reductions (4096^2 + 2048^2
// + ... + 8^2), the same for both, so items_per_second / 1e6 is Mpixel/s of source read.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/system/parallel.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"

#if BRELVANE_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int kSize = 4096;

using Tile32 = neet::CImageTile<neet::CImage32, 128>;

uint32_t OpaquePixel(int x, int y) {
    // Opaque and varied, so that no tile is uniform and few blocks are alike.
    const uint32_t r = uint32_t(x * 3 + (y >> 2)) & 255, g = uint32_t(y * 5 + (x >> 3)) & 255;
    const uint32_t b = uint32_t((x ^ y) * 7) & 255;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// Soft brush work: alpha varies from pixel to pixel, so most blocks take the weighted rule.
uint32_t TranslucentPixel(int x, int y) {
    const uint32_t a = 1 + (uint32_t(x * 7 + y * 13) % 255);
    return (a << 24) | (OpaquePixel(x, y) & 0xFFFFFFu);
}

int64_t ReducedPixels() {
    int64_t n = 0;
    for (int side = kSize, k = 0; k < neet::kMipLevelCount; ++k, side /= 2)
        n += int64_t(side) * side;
    return n;
}

Tile32* MakeImage(uint32_t (*pixel)(int, int)) {
    auto* t = new Tile32(kSize, kSize);
    t->EnsureTilesInRect(0, 0, kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) t->SetPixel(x, y, pixel(x, y));
    return t;
}

Tile32& Image(bool translucent) {
    static Tile32* opaque = MakeImage(OpaquePixel);
    static Tile32* soft = MakeImage(TranslucentPixel);
    return translucent ? *soft : *opaque;
}

// Levels sized and built once, so every timed run rewrites the same tiles, as a layer's chain
// does after each stroke.
neet::CImageTileMip32& Chain(bool translucent) {
    static neet::CImageTileMip32* chains[2] = {};
    neet::CImageTileMip32*& c = chains[translucent ? 1 : 0];
    if (!c) {
        c = new neet::CImageTileMip32();
        c->AttachBase(&Image(translucent));
        c->RebuildLevels();
    }
    return *c;
}

void Full(benchmark::State& state, bool threaded, bool translucent) {
    neet::CImageTileMip32& chain = Chain(translucent);
    neet::SetMultiThreaded(threaded);
    // The argument, when given, sets the thread count (0 automatic).
    neet::SetThreadCount(state.range(0));
    for (auto _ : state) {
        const bool ok = threaded ? chain.RebuildFull() : chain.RebuildLevels();
        benchmark::DoNotOptimize(ok);
    }
    state.counters["threads"] = threaded ? neet::GetThreadLimit() : 1;
    neet::SetMultiThreaded(true);
    neet::SetThreadCount(0);
    state.SetItemsProcessed(state.iterations() * ReducedPixels());
}

void BM_MipFullSerial(benchmark::State& state) {
    Full(state, false, false);
}
void BM_MipFullParallel(benchmark::State& state) {
    Full(state, true, false);
}
void BM_MipFullSerialTranslucent(benchmark::State& state) {
    Full(state, false, true);
}
void BM_MipFullParallelTranslucent(benchmark::State& state) {
    Full(state, true, true);
}
BENCHMARK(BM_MipFullSerial)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MipFullParallel)->Arg(0)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MipFullSerialTranslucent)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MipFullParallelTranslucent)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 256 x 256 change off the tile grid (a 3 x 3 tile range at the base) through all ten levels.
void Rect(benchmark::State& state, bool threaded) {
    neet::CImageTileMip32& chain = Chain(false);
    neet::SetMultiThreaded(threaded);
    const neet::TRect rect(1000, 1000, 256, 256);
    for (auto _ : state) {
        const bool ok = threaded ? chain.RebuildRect(rect) : chain.RebuildRectSerial(rect);
        benchmark::DoNotOptimize(ok);
    }
    neet::SetMultiThreaded(true);
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}

void BM_MipRect256Serial(benchmark::State& state) {
    Rect(state, false);
}
void BM_MipRect256(benchmark::State& state) {
    Rect(state, true);
}
BENCHMARK(BM_MipRect256Serial)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MipRect256)->Unit(benchmark::kMicrosecond)->UseRealTime();

#if BRELVANE_HAVE_PIXMAN

void Pixman(benchmark::State& state, bool translucent) {
    // Ten images of halving sides, made and filled before the clock starts. Premultiplied, as
    // pixman wants; the averaging work is the same.
    std::vector<std::vector<uint32_t>> pixels;
    std::vector<pixman_image_t*> images;
    for (int side = kSize, k = 0; k <= neet::kMipLevelCount; ++k, side /= 2) {
        pixels.emplace_back(size_t(side) * side, 0u);
        images.push_back(
            pixman_image_create_bits(PIXMAN_a8r8g8b8, side, side, pixels.back().data(), side * 4));
    }
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const uint32_t p = translucent ? TranslucentPixel(x, y) : OpaquePixel(x, y);
            const uint32_t a = p >> 24;
            auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
            pixels[0][size_t(y) * kSize + x] =
                (a << 24) | pm((p >> 16) & 255) << 16 | pm((p >> 8) & 255) << 8 | pm(p & 255);
        }
    pixman_transform_t half;
    pixman_transform_init_scale(&half, pixman_int_to_fixed(2), pixman_int_to_fixed(2));
    for (int k = 0; k < neet::kMipLevelCount; ++k) {
        pixman_image_set_transform(images[size_t(k)], &half);
        pixman_image_set_filter(images[size_t(k)], PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_set_repeat(images[size_t(k)], PIXMAN_REPEAT_PAD);
    }
    for (auto _ : state) {
        for (int k = 0, side = kSize / 2; k < neet::kMipLevelCount; ++k, side /= 2)
            pixman_image_composite32(PIXMAN_OP_SRC, images[size_t(k)], nullptr,
                                     images[size_t(k) + 1], 0, 0, 0, 0, 0, 0, side, side);
        benchmark::DoNotOptimize(pixels.back().data());
    }
    // pixman rounds its bilinear weights; a block mean within 1 shows the taps fell midway.
    int worst = 0;
    for (int x = 0; x < 64; ++x)
        for (int shift = 0; shift < 32; shift += 8) {
            const std::vector<uint32_t>& s = pixels[0];
            const int sum = int((s[size_t(2 * x)] >> shift) & 255) +
                            int((s[size_t(2 * x + 1)] >> shift) & 255) +
                            int((s[size_t(kSize + 2 * x)] >> shift) & 255) +
                            int((s[size_t(kSize + 2 * x + 1)] >> shift) & 255);
            const int got = int((pixels[1][size_t(x)] >> shift) & 255);
            worst = std::max(worst, std::abs(got * 4 - sum));
        }
    state.counters["block_error_x4"] = worst;
    for (pixman_image_t* image : images) pixman_image_unref(image);
    state.SetItemsProcessed(state.iterations() * ReducedPixels());
    state.counters["threads"] = 1;
}

void BM_PixmanHalveTenTimes(benchmark::State& state) {
    Pixman(state, false);
}
void BM_PixmanHalveTenTimesTranslucent(benchmark::State& state) {
    Pixman(state, true);
}
BENCHMARK(BM_PixmanHalveTenTimes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PixmanHalveTenTimesTranslucent)->Unit(benchmark::kMillisecond)->UseRealTime();

#endif

}  // namespace
