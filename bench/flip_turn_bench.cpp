// Whole-image turns and rotated drawing of tiled layer images beside pixman. A 4096 x 4096
// 32-bit tiled image with a block in every tile is turned a quarter clockwise (the result built
// beside it, blocks made and the old ones freed, as the canvas rotation does), and drawn turned
// 30 degrees with bilinear sampling into a transparent 4096 x 4096 tiled image (the layer
// rotation's draw), once with the destination's blocks already there and once making them as the
// draw reaches them. pixman does the same on a8r8g8b8 images
// in the same run: the quarter turn as an OP_SRC composite with a 90-degree transform and the
// nearest filter (its dedicated rotation path), the 30-degree draw with the bilinear filter.
// Items are destination pixels, so items_per_second / 1e6 is Mpixel/s; the ratio goal is at
// least 0.5 of pixman's rate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "image/plain/image.h"
#include "image/tiles/flip_turn.h"
#include "image/tiles/rotate_scale.h"
#include "image/tiles/tile_image.h"

#if BRELVANE_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int kSize = 4096;
constexpr double kAngle = 30.0 * 3.14159265358979323846 / 180.0;

uint32_t SourcePixel(int x, int y) {
    // Opaque and varied, so that few bilinear taps are equal.
    const uint32_t r = uint32_t(x * 3 + (y >> 2)) & 255, g = uint32_t(y * 5 + (x >> 3)) & 255;
    const uint32_t b = uint32_t((x ^ y) * 7) & 255;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

void FillSource(neet::CImageTile32& image) {
    image.Resize(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) image.SetPixel(x, y, SourcePixel(x, y));
}

void Finish(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * int64_t(kSize) * kSize);
}

void BM_TurnTiledQuarter(benchmark::State& state) {
    neet::CImageTile32 image;
    FillSource(image);
    for (auto _ : state) {
        if (!neet::TurnTiled(image, neet::kTurnClockwise)) state.SkipWithError("turn failed");
        benchmark::DoNotOptimize(image.tiles);
    }
    Finish(state);
}
BENCHMARK(BM_TurnTiledQuarter)->Unit(benchmark::kMillisecond)->UseRealTime();

// fresh: the destination starts without blocks and makes them as the draw reaches them (the
// layer rotation's case); otherwise every destination block exists, transparent, as pixman's
// destination buffer does.
void RotateScale(benchmark::State& state, bool fresh) {
    neet::CImageTile32 source, destination(kSize, kSize);
    FillSource(source);
    for (auto _ : state) {
        state.PauseTiming();
        destination.ClearToDefault();
        if (!fresh) destination.AllocateAllTiles();
        state.ResumeTiming();
        neet::RotateScaleTile32(destination, source, kAngle, 1.0, neet::kRotateBilinear, nullptr, 0,
                                0, kSize, kSize, kSize * 0.5, kSize * 0.5, 0, 0);
        benchmark::DoNotOptimize(destination.tiles);
    }
    Finish(state);
}
void BM_RotateScaleTile32Bilinear30(benchmark::State& state) {
    RotateScale(state, false);
}
void BM_RotateScaleTile32Bilinear30FreshBlocks(benchmark::State& state) {
    RotateScale(state, true);
}
BENCHMARK(BM_RotateScaleTile32Bilinear30)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RotateScaleTile32Bilinear30FreshBlocks)->Unit(benchmark::kMillisecond)->UseRealTime();

#if BRELVANE_HAVE_PIXMAN

std::vector<uint32_t>& PlainSource() {
    static std::vector<uint32_t>* pixels = [] {
        auto* p = new std::vector<uint32_t>(size_t(kSize) * kSize);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) (*p)[size_t(y) * kSize + x] = SourcePixel(x, y);
        return p;
    }();
    return *pixels;
}

// Runs one pixman composite of the whole destination per iteration under the transform
// (destination pixel centre to source coordinates) and filter.
void PixmanDraw(benchmark::State& state, const pixman_f_transform& ft, pixman_filter_t filter,
                std::vector<uint32_t>& dstPixels) {
    pixman_image_t* src =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, PlainSource().data(), kSize * 4);
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, dstPixels.data(), kSize * 4);
    pixman_transform_t t;
    pixman_transform_from_pixman_f_transform(&t, &ft);
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, filter, nullptr, 0);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_NONE);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kSize, kSize);
        benchmark::DoNotOptimize(dstPixels.data());
    }
    Finish(state);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

void BM_PixmanQuarterTurn(benchmark::State& state) {
    std::vector<uint32_t> dstPixels(size_t(kSize) * kSize, 0);
    // Destination (X, Y) shows source (Y, H - 1 - X); at pixel centres u = v', v = H - u'.
    pixman_f_transform ft{};
    ft.m[0][1] = 1;
    ft.m[1][0] = -1;
    ft.m[1][2] = kSize;
    ft.m[2][2] = 1;
    PixmanDraw(state, ft, PIXMAN_FILTER_NEAREST, dstPixels);

    // Both turned the same way: our turn of the same picture agrees in every pixel.
    neet::CImageTile32 ours;
    FillSource(ours);
    neet::TurnTiled(ours, neet::kTurnClockwise);
    int64_t differing = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            differing += ours.GetPixel(x, y) != dstPixels[size_t(y) * kSize + x];
    state.counters["differing"] = double(differing);
}
BENCHMARK(BM_PixmanQuarterTurn)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PixmanRotate30Bilinear(benchmark::State& state) {
    std::vector<uint32_t> dstPixels(size_t(kSize) * kSize, 0);
    // Ours samples at X = c (px - W/2) - s (py - H/2) + cx + 0.5 with pixel i at X = i; pixman
    // samples pixel i at i + 0.5 and maps pixel centres px + 0.5.
    const double c = std::cos(kAngle), s = std::sin(kAngle), half = kSize / 2, centre = kSize * 0.5;
    pixman_f_transform ft{};
    ft.m[0][0] = c;
    ft.m[0][1] = -s;
    ft.m[0][2] = -c * (0.5 + half) + s * (0.5 + half) + centre + 1.0;
    ft.m[1][0] = s;
    ft.m[1][1] = c;
    ft.m[1][2] = -s * (0.5 + half) - c * (0.5 + half) + centre + 1.0;
    ft.m[2][2] = 1;
    PixmanDraw(state, ft, PIXMAN_FILTER_BILINEAR, dstPixels);

    // The same picture: mean and largest channel difference over pixels both drew opaque.
    neet::CImageTile32 source, ours(kSize, kSize);
    FillSource(source);
    neet::RotateScaleTile32(ours, source, kAngle, 1.0, neet::kRotateBilinear, nullptr, 0, 0, kSize,
                            kSize, centre, centre, 0, 0);
    int maxDiff = 0;
    int64_t compared = 0, total = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const uint32_t a = ours.GetPixel(x, y), b = dstPixels[size_t(y) * kSize + x];
            if ((a >> 24) != 255 || (b >> 24) != 255) continue;
            ++compared;
            for (int shift = 0; shift < 24; shift += 8) {
                const int d = std::abs(int(a >> shift & 255) - int(b >> shift & 255));
                maxDiff = std::max(maxDiff, d);
                total += d;
            }
        }
    }
    state.counters["compared"] = double(compared);
    state.counters["meandiff"] = compared ? double(total) / double(compared * 3) : 0.0;
    state.counters["maxdiff"] = maxDiff;
}
BENCHMARK(BM_PixmanRotate30Bilinear)->Unit(benchmark::kMillisecond)->UseRealTime();

#endif

}  // namespace
