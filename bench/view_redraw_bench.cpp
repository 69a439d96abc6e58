// A full view redraw: a 4096 x 4096 document of 20 raster layers (translucent blocks over an
// opaque base, 1-, 8-, 32- and 64-bit, some in folders) shown in a 1920 x 1080 view at zoom 1
// angle 0 and at zoom 0.3 angle 30 degrees, with a cold tile cache (every tile rendered from the
// layers) and a warm one (tiles cached: composition, rotation and presentation only), serial and
// parallel. In the same run pixman draws the pre-flattened document into a view-sized image with
// the view's affine transform and a bilinear filter. Items are view pixels, so
// items_per_second / 1e6 is Mpixel/s.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/system/parallel.h"
#include "bench/transform_bench_support.h"
#include "canvas/view/view.h"
#include "canvas/view/view_tile_cache.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/render/drawer.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace {

constexpr int kDoc = 4096;
constexpr int kLayers = 20;
constexpr int kViewW = 1920;
constexpr int kViewH = 1080;
constexpr double kPi = 3.14159265358979323846;

uint32_t Colour(int i) {
    const uint32_t h = uint32_t(i + 1) * 2654435761u;
    return 0xFF000000u | (h >> 8);
}

// Built once: the base layer is an opaque gradient over the whole canvas; the other layers hold
// 1536-pixel blocks at staggered places, half of them translucent.
neet::CMangaEngine& Document() {
    static neet::CMangaEngine* doc = [] {
        auto* d = new neet::CMangaEngine();
        d->Initialize(kDoc, kDoc, neet::kLayer32bpp);
        d->checkerBG = false;
        neet::CMangaLayer* base = d->GetLayer(0);
        for (int y = 0; y < kDoc; ++y) {
            std::vector<uint32_t> row(kDoc);
            for (int x = 0; x < kDoc; ++x)
                row[x] = 0xFF000000u | uint32_t((x >> 4) & 255) << 16 |
                         uint32_t((y >> 4) & 255) << 8 | uint32_t((x ^ y) & 255);
            base->GetImage32().PutSpan(row.data(), 0, y, kDoc);
        }
        base->RefreshAll(false);
        const int kinds[] = {neet::kLayer32bpp, neet::kLayer8bpp, neet::kLayer64bpp,
                             neet::kLayer1bpp};
        for (int i = 1; i < kLayers; ++i) {
            int index = 0;
            neet::CMangaLayer* l = nullptr;
            switch (kinds[i % 4]) {
                case neet::kLayer8bpp:
                    l = d->Add8bppLayer(0, &index, false, false);
                    break;
                case neet::kLayer64bpp:
                    l = d->Add64bppLayer(&index, false, false);
                    break;
                case neet::kLayer1bpp:
                    l = d->Add1bppLayer(&index, false, false);
                    break;
                default:
                    l = d->AddLayer(&index, false, false);
                    break;
            }
            if (!l) continue;
            const int x = (i * 397) % (kDoc - 1536), y = (i * 631) % (kDoc - 1536);
            l->SetColor(Colour(i));
            if (i % 2) l->SetAlpha(160);
            switch (l->GetKind()) {
                case neet::kLayer8bpp:
                    l->GetImage8().FillRect(x, y, 1536, 1536, uint8_t(90 + i * 7));
                    break;
                case neet::kLayer64bpp: {
                    const uint64_t c = 0x9000ull << 48 | uint64_t(i * 3000) << 32 |
                                       uint64_t(40000) << 16 | uint64_t(i * 2000);
                    l->GetImage64().FillRect(x, y, 1536, 1536, c);
                    break;
                }
                case neet::kLayer1bpp:
                    l->GetImage1().FillRect(x, y, 1536, 1536, 1);
                    break;
                default:
                    l->GetImage32().FillRect(x, y, 1536, 1536, Colour(i * 5) & 0xC0FFFFFFu);
                    break;
            }
            l->RefreshAll(false);
        }
        return d;
    }();
    return *doc;
}

struct TCase {
    double zoom;
    double angle;
};
constexpr TCase kCases[] = {{1.0, 0.0}, {0.3, 30.0 * kPi / 180.0}};

std::unique_ptr<neet::CMangaView> MakeView(const TCase& c) {
    std::unique_ptr<neet::CMangaView> view(new neet::CMangaView(&Document()));
    view->SetSize(kViewW, kViewH);
    view->GetParam()->SetZoom(c.zoom);
    view->GetParam()->SetAngle(c.angle);
    view->GetParam()->SetScroll(37, -21);
    return view;
}

void Finish(benchmark::State& state, bool threaded) {
    state.SetItemsProcessed(state.iterations() * int64_t(kViewW) * kViewH);
    state.counters["threads"] = threaded ? neet::GetThreadLimit() : 1;
}

// args: case index, threaded, warm.
void BM_ViewRedraw(benchmark::State& state) {
    const TCase& c = kCases[state.range(0)];
    const bool threaded = state.range(1) != 0;
    const bool warm = state.range(2) != 0;
    std::unique_ptr<neet::CMangaView> view = MakeView(c);
    neet::SetMultiThreaded(threaded);
    view->UpdateAll();
    neet::TViewUpdateOptions options;
    options.queueRepaint = false;
    for (auto _ : state) {
        if (!warm) view->GetTileCache()->Clear();
        view->Update(options);
        benchmark::DoNotOptimize(view->GetScreenImage()->Pixels());
    }
    state.counters["tiles"] = double(view->GetTileCache()->visibleTiles.size());
    neet::SetMultiThreaded(true);
    Finish(state, threaded);
}
BENCHMARK(BM_ViewRedraw)
    ->ArgNames({"case", "threaded", "warm"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#if BRELVANE_HAVE_PIXMAN

// The document flattened once, premultiplied for pixman (it is opaque, so that is a copy).
const std::vector<uint32_t>& Flattened() {
    static std::vector<uint32_t>* pixels = [] {
        neet::CImage32 image(kDoc, kDoc);
        neet::CMangaDrawOption option;
        option.background = 0xFFFFFFFFu;
        Document().RenderToImage(nullptr, image, option, nullptr);
        auto* v = new std::vector<uint32_t>(size_t(kDoc) * kDoc);
        for (int y = 0; y < kDoc; ++y)
            for (int x = 0; x < kDoc; ++x) (*v)[size_t(y) * kDoc + x] = image.RowPtr(y)[x];
        return v;
    }();
    return *pixels;
}

void BM_PixmanViewRedraw(benchmark::State& state) {
    const TCase& c = kCases[state.range(0)];
    std::unique_ptr<neet::CMangaView> view = MakeView(c);
    std::vector<uint32_t>& src = const_cast<std::vector<uint32_t>&>(Flattened());
    std::vector<uint32_t> dst(size_t(kViewW) * kViewH, 0);
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kDoc, kDoc, src.data(), kDoc * 4);
    pixman_image_t* d =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kViewW, kViewH, dst.data(), kViewW * 4);
    // The view's own mapping from view to document pixels, as an affine matrix.
    transform_bench::MapThroughView(s, *view);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, kViewW, kViewH);
        benchmark::DoNotOptimize(dst.data());
    }
    pixman_image_unref(s);
    pixman_image_unref(d);
    Finish(state, false);
}
BENCHMARK(BM_PixmanViewRedraw)
    ->ArgNames({"case"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#endif

}  // namespace
