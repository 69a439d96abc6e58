// The "Layer Mirror" command on a fully painted 4096 x 4096 32-bit layer beside pixman flipping the
// same pixels left to right (an OP_SRC composite through a transform of x scale -1 with the
// nearest filter, a8r8g8b8 into a second buffer). Measured three ways: the layer image's own
// mirror (the pixel work of the command), the whole command (its whole-layer history step, the
// mirror and the refresh of the layer's levels, thumbnails and backup), and pixman. The layer is
// mirrored in place again at every iteration, which is the same work each time; the step and the
// refresh are also timed alone, to show where the command's time goes. Items are
// pixels, so items_per_second / 1e6 is Mpixel/s; the goal is at least 0.5 of pixman's rate.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/rect.h"
#include "engine/command/controller.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "image/tiles/mirror.h"
#include "image/tiles/tile_image.h"

#if BRELVANE_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int kSize = 4096;

uint32_t SourcePixel(int x, int y) {
    // Opaque and varied, so that no tile is uniform.
    const uint32_t r = uint32_t(x * 3 + (y >> 2)) & 255, g = uint32_t(y * 5 + (x >> 3)) & 255;
    const uint32_t b = uint32_t((x ^ y) * 7) & 255;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

void Paint(neet::CImageTile32& image) {
    image.EnsureTilesInRect(0, 0, kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) image.SetPixel(x, y, SourcePixel(x, y));
}

void Finish(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * int64_t(kSize) * kSize);
}

// A document of one painted layer with its view, history and controller.
struct TMirrorDoc {
    neet::CMangaEngine doc;
    neet::CMangaDocumentView view{&doc};
    neet::CMangaUndo undo{&doc};
    neet::CMangaController controller{&view, &undo};

    bool Make() {
        if (!doc.Initialize(kSize, kSize, neet::kLayer32bpp)) return false;
        neet::CMangaLayer* layer = doc.GetLayer(0);
        if (!layer) return false;
        Paint(layer->GetImage32());
        layer->OnUpdate();
        doc.BackupActiveLayer();
        return true;
    }
};

void BM_LayerImageMirror(benchmark::State& state) {
    TMirrorDoc d;
    if (!d.Make()) {
        state.SkipWithError("document could not be made");
        return;
    }
    neet::CImageTile32& image = d.doc.GetLayer(0)->GetImage32();
    const neet::TRect all(0, 0, kSize, kSize);
    for (auto _ : state) {
        if (!neet::MirrorHorizontal(image, all)) state.SkipWithError("mirror failed");
        benchmark::DoNotOptimize(image.tiles);
    }
    Finish(state);
}
BENCHMARK(BM_LayerImageMirror)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LayerMirrorCommand(benchmark::State& state) {
    TMirrorDoc d;
    if (!d.Make()) {
        state.SkipWithError("document could not be made");
        return;
    }
    for (auto _ : state) {
        if (d.controller.MirrorHorizontal() == 0) state.SkipWithError("command refused");
        benchmark::DoNotOptimize(d.doc.GetLayer(0)->GetImage32().tiles);
    }
    Finish(state);
}
BENCHMARK(BM_LayerMirrorCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

// The command's two other parts alone: its whole-layer history step, and the refresh after the
// pixels changed.
void BM_LayerMirrorStepOnly(benchmark::State& state) {
    TMirrorDoc d;
    if (!d.Make()) {
        state.SkipWithError("document could not be made");
        return;
    }
    for (auto _ : state) {
        if (!d.undo.PushLayer(d.doc.GetLayer(0), 0, "Layer Mirror")) state.SkipWithError("no step");
    }
    Finish(state);
}
BENCHMARK(BM_LayerMirrorStepOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LayerMirrorRefreshOnly(benchmark::State& state) {
    TMirrorDoc d;
    if (!d.Make()) {
        state.SkipWithError("document could not be made");
        return;
    }
    for (auto _ : state) d.view.OnLayerChanged(d.doc.GetLayer(0));
    Finish(state);
}
BENCHMARK(BM_LayerMirrorRefreshOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

#if BRELVANE_HAVE_PIXMAN

void BM_PixmanFlip(benchmark::State& state) {
    std::vector<uint32_t> src(size_t(kSize) * kSize), dst(size_t(kSize) * kSize, 0);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) src[size_t(y) * kSize + x] = SourcePixel(x, y);
    pixman_image_t* s =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, src.data(), kSize * 4);
    pixman_image_t* t =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, dst.data(), kSize * 4);
    // Destination pixel centre X + 0.5 reads source W - X - 0.5: pixel W - 1 - X.
    pixman_f_transform ft{};
    ft.m[0][0] = -1;
    ft.m[0][2] = kSize;
    ft.m[1][1] = 1;
    ft.m[2][2] = 1;
    pixman_transform_t transform;
    pixman_transform_from_pixman_f_transform(&transform, &ft);
    pixman_image_set_transform(s, &transform);
    pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
    pixman_image_set_repeat(s, PIXMAN_REPEAT_NONE);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, t, 0, 0, 0, 0, 0, 0, kSize, kSize);
        benchmark::DoNotOptimize(dst.data());
    }
    Finish(state);
    pixman_image_unref(s);
    pixman_image_unref(t);

    // Both flipped the same picture: the command's result agrees in every pixel.
    TMirrorDoc d;
    if (!d.Make() || d.controller.MirrorHorizontal() == 0) {
        state.SkipWithError("document could not be mirrored");
        return;
    }
    const neet::CImageTile32& ours = d.doc.GetLayer(0)->GetImage32();
    int64_t differing = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            differing += ours.GetPixel(x, y) != dst[size_t(y) * kSize + x];
    state.counters["differing"] = double(differing);
}
BENCHMARK(BM_PixmanFlip)->Unit(benchmark::kMillisecond)->UseRealTime();

#endif

}  // namespace
