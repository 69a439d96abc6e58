// Scaling a fully painted 4096 x 4096 32-bit layer to half its size, as the document's resize
// does for every layer, with multithreading off and on, beside pixman's separable convolution
// with a box kernel over the same pixels (the area average of a 2:1 reduction, single-threaded;
// a8r8g8b8 with opaque pixels, so premultiplied and straight alpha agree). Each layer run starts
// from a fresh copy of the painted image, made outside the timing. Items are source pixels, so
// items_per_second / 1e6 is source Mpixel/s.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "base/system/parallel.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/tiles/tile_image.h"

#if BRELVANE_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int kSize = 4096;

uint32_t SourcePixel(int x, int y) {
    // Opaque and varied, so that no area is uniform.
    const uint32_t r = uint32_t(x * 3 + (y >> 2)) & 255, g = uint32_t(y * 5 + (x >> 3)) & 255;
    const uint32_t b = uint32_t((x ^ y) * 7) & 255;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

const neet::CImageTile32& Painted() {
    static neet::CImageTile32* image = [] {
        auto* t = new neet::CImageTile32(kSize, kSize);
        t->EnsureTilesInRect(0, 0, kSize, kSize);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) t->SetPixel(x, y, SourcePixel(x, y));
        return t;
    }();
    return *image;
}

void ScaleLayer(benchmark::State& state, bool threaded) {
    const bool was = neet::IsMultiThreaded();
    neet::SetMultiThreaded(threaded);
    neet::CMangaEngine doc;
    doc.width = kSize / 2;
    doc.height = kSize / 2;
    for (auto _ : state) {
        state.PauseTiming();
        auto layer = std::make_unique<neet::CMangaLayer>();
        if (!layer->Init(neet::kLayer32bpp, kSize, kSize, &doc) ||
            !layer->GetImage32().CopyFrom(Painted())) {
            state.SkipWithError("layer could not be painted");
            break;
        }
        state.ResumeTiming();
        if (!layer->Scale(0.5, 0.5)) {
            state.SkipWithError("scale failed");
            break;
        }
        benchmark::DoNotOptimize(layer->GetImage32().tiles);
        // Checking and freeing the result are not part of the scale.
        state.PauseTiming();
        if (layer->GetWidth() != kSize / 2) state.SkipWithError("wrong size");
        layer.reset();
        state.ResumeTiming();
    }
    neet::SetMultiThreaded(was);
    state.SetItemsProcessed(state.iterations() * int64_t(kSize) * kSize);
    state.counters["threads"] = threaded ? int(std::thread::hardware_concurrency()) : 1;
}

void BM_LayerScaleHalfSerial(benchmark::State& state) {
    ScaleLayer(state, false);
}
void BM_LayerScaleHalfThreaded(benchmark::State& state) {
    ScaleLayer(state, true);
}
BENCHMARK(BM_LayerScaleHalfSerial)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayerScaleHalfThreaded)->Unit(benchmark::kMillisecond)->UseRealTime();

#if BRELVANE_HAVE_PIXMAN
void BM_PixmanBoxConvolutionHalf(benchmark::State& state) {
    std::vector<uint32_t> src(size_t(kSize) * kSize), dst(size_t(kSize / 2) * (kSize / 2));
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) src[size_t(y) * kSize + x] = SourcePixel(x, y);
    pixman_image_t* s =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, src.data(), kSize * 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize / 2, kSize / 2, dst.data(),
                                                 (kSize / 2) * 4);
    pixman_transform_t half;
    pixman_transform_init_scale(&half, pixman_int_to_fixed(2), pixman_int_to_fixed(2));
    pixman_image_set_transform(s, &half);
    int n = 0;
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &n, pixman_int_to_fixed(2), pixman_int_to_fixed(2), PIXMAN_KERNEL_IMPULSE,
        PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 1, 1);
    pixman_image_set_filter(s, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
    free(params);
    pixman_image_set_repeat(s, PIXMAN_REPEAT_PAD);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, kSize / 2,
                                 kSize / 2);
        benchmark::DoNotOptimize(dst.data());
    }
    // The box of a 2:1 reduction is the block mean, as the layer's area average gives.
    state.counters["px_2_3"] = double(dst[size_t(3) * (kSize / 2) + 2] & 0xFF);
    pixman_image_unref(s);
    pixman_image_unref(d);
    state.SetItemsProcessed(state.iterations() * int64_t(kSize) * kSize);
    state.counters["threads"] = 1;
}
BENCHMARK(BM_PixmanBoxConvolutionHalf)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
