// Full renders of a 4096 x 4096 document of 8 and of 20 half-transparent 32-bit layers in normal
// mode, every tile painted: the serial render into a flat image and the parallel render into a
// tiled image (multithreading on and off), beside pixman compositing the same premultiplied
// pixels layer after layer with PIXMAN_OP_OVER onto a white image. Rates are in
// Mpixel * layers / s. Also one DrawTile of the 20-layer document, and the memory of the per-slot
// folder and clip buffers after a parallel render of a document with 20 folders.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/numeric/random.h"
#include "base/system/parallel.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/render/drawer.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

#if BRELVANE_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

using namespace neet;

constexpr int kSide = 4096;
constexpr int kTile = 128;

// Half-transparent straight-alpha pixels that differ from pixel to pixel and layer to layer, so
// every tile is allocated and no row is uniform.
uint32_t LayerPixel(int layer, int x, int y) {
    const uint64_t key =
        uint64_t(uint32_t(x)) | uint64_t(uint32_t(y)) << 16 | uint64_t(layer) << 32;
    return (HashInt31(key, 0) & 0x00FFFFFFu) | 0x80000000u;
}

// User and system time of every thread of the process so far.
double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct TBenchDocument {
    std::unique_ptr<CMangaEngine> doc;
    int layers = 0;
    int folders = 0;
};

CMangaLayer* AddLayer(CMangaEngine& doc, int32_t kind, int32_t parentId) {
    int32_t index = -1;
    CMangaLayer* l = doc.layers.Append(&index);
    if (!l || !l->Init(kind, doc.width, doc.height, &doc)) return nullptr;
    l->SetId(index + 1);
    l->SetParentId(parentId);
    return l;
}

bool PaintEveryTile(CMangaLayer& layer, int index) {
    CImageTile<CImage32, 128>& image = layer.GetImage32();
    for (int r = 0; r < image.rows; ++r) {
        for (int c = 0; c < image.columns; ++c) {
            CImage32* tile = image.GetTile(c, r);
            if (!tile) return false;
            for (int y = 0; y < kTile; ++y) {
                uint32_t* row = tile->RowPtr(y);
                for (int x = 0; x < kTile; ++x)
                    row[x] = LayerPixel(index, c * kTile + x, r * kTile + y);
            }
        }
    }
    return true;
}

// One document at a time, kept between the benchmarks that share it.
TBenchDocument& Document(int layers) {
    static TBenchDocument cached;
    if (cached.doc && cached.layers == layers && cached.folders == 0) return cached;
    cached.doc.reset();
    auto doc = std::make_unique<CMangaEngine>();
    doc->width = kSide;
    doc->height = kSide;
    doc->checkerBG = false;
    doc->bgColor = 0xFFFFFFFFu;
    for (int i = 0; i < layers; ++i) {
        CMangaLayer* l = AddLayer(*doc, kLayer32bpp, -1);
        if (!l || !PaintEveryTile(*l, i)) return cached;
    }
    doc->RebuildParentIndices();
    cached.doc = std::move(doc);
    cached.layers = layers;
    cached.folders = 0;
    return cached;
}

CMangaDrawOption WhiteOption() {
    CMangaDrawOption o;
    o.background = 0xFFFFFFFFu;
    return o;
}

void SetRate(benchmark::State& state, int layers) {
    state.counters["Mpix*layers/s"] = benchmark::Counter(
        double(kSide) * kSide * layers / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void RenderSerial(benchmark::State& state) {
    const int layers = int(state.range(0));
    CMangaEngine* doc = Document(layers).doc.get();
    if (!doc) return state.SkipWithError("no memory for the document");
    CImage32 target(kSide, kSide);
    const CMangaDrawOption option = WhiteOption();
    // Once untimed, so that the target's pages and the band buffers exist.
    doc->RenderToImage(nullptr, target, option, nullptr);
    for (auto _ : state) {
        doc->RenderToImage(nullptr, target, option, nullptr);
        benchmark::DoNotOptimize(target.pixels);
    }
    SetRate(state, layers);
}

void RenderParallel(benchmark::State& state) {
    const int layers = int(state.range(0));
    const bool threads = state.range(1) != 0;
    CMangaEngine* doc = Document(layers).doc.get();
    if (!doc) return state.SkipWithError("no memory for the document");
    const bool was = IsMultiThreaded();
    SetMultiThreaded(threads);
    CImageTile<CImage32, 128> target(kSide, kSide);
    const CMangaDrawOption option = WhiteOption();
    // Once untimed: the target's tiles and the slots' buffers are made.
    CMangaEngine::RenderToImageParallel(&target, nullptr, doc, option, nullptr);
    const double cpu0 = ProcessCpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        CMangaEngine::RenderToImageParallel(&target, nullptr, doc, option, nullptr);
        benchmark::DoNotOptimize(target.tiles);
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    // Cores kept busy on average: on a shared machine the rate says little without it.
    state.counters["cores_busy"] = wall > 0 ? (ProcessCpuSeconds() - cpu0) / wall : 0.0;
    SetMultiThreaded(was);
    state.counters["threads"] = threads ? GetThreadLimit() : 1;
    SetRate(state, layers);
}

// One 128 x 128 tile of the 20-layer document through the full compositor.
void DrawOneTile(benchmark::State& state) {
    CMangaEngine* doc = Document(20).doc.get();
    if (!doc) return state.SkipWithError("no memory for the document");
    CImage32 tile(kTile, kTile);
    const CMangaDrawOption option = WhiteOption();
    for (auto _ : state) {
        doc->drawer->DrawTile(&tile, option, 13, 21);
        benchmark::DoNotOptimize(tile.pixels);
    }
    state.counters["Mpix*layers/s"] = benchmark::Counter(
        double(kTile) * kTile * 20 / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// 20 folders, each holding one painted layer, rendered in parallel; the folder and clip buffers
// every layer keeps per worker slot are then added up.
void FolderSlotMemory(benchmark::State& state) {
    Document(0);  // free the layer documents first
    auto doc = std::make_unique<CMangaEngine>();
    doc->width = kSide;
    doc->height = kSide;
    doc->checkerBG = false;
    for (int i = 0; i < 20; ++i) {
        CMangaLayer* folder = AddLayer(*doc, kLayerFolder, -1);
        CMangaLayer* inner = folder ? AddLayer(*doc, kLayer32bpp, folder->GetId()) : nullptr;
        if (!inner) return state.SkipWithError("no memory for the document");
        inner->GetImage32().FillRect(i * 100, 0, 1000, kSide, LayerPixel(i, 0, 0));
        // The folder above its content.
        const int n = doc->layers.GetCount();
        doc->layers.Move(n - 1, n - 2);
    }
    doc->RebuildParentIndices();
    const bool was = IsMultiThreaded();
    SetMultiThreaded(true);
    CImageTile<CImage32, 128> target(kSide, kSide);
    const CMangaDrawOption option = WhiteOption();
    for (auto _ : state)
        CMangaEngine::RenderToImageParallel(&target, nullptr, doc.get(), option, nullptr);
    SetMultiThreaded(was);
    double bytes = 0;
    int slotsUsed = 0;
    int slot0Buffers = 0;
    for (int i = 0; i < doc->layers.GetCount(); ++i) {
        const CMangaLayer* l = doc->layers.GetItem(i);
        const CImage32* b[] = {l->GetFolderBuffer32(0), l->GetClipBuffer32(0)};
        for (const CImage32* x : b) slot0Buffers += x && x->width * x->height > 1;
    }
    // A buffer never used keeps the 1 x 1 pixel of an empty image.
    auto size = [](const CImageBase* b) {
        return b && b->width * double(b->height) > 1 ? double(b->bytesPerRow) * b->height : 0.0;
    };
    for (int s = 0; s < kMaxThreads; ++s) {
        double slotBytes = 0;
        for (int i = 0; i < doc->layers.GetCount(); ++i) {
            const CMangaLayer* l = doc->layers.GetItem(i);
            slotBytes += size(l->GetFolderBuffer32(s)) + size(l->GetFolderBuffer64(s)) +
                         size(l->GetClipBuffer32(s)) + size(l->GetClipBuffer64(s));
        }
        if (slotBytes > 0) ++slotsUsed;
        bytes += slotBytes;
    }
    state.counters["slot_buffers_MB"] = bytes / (1024.0 * 1024.0);
    state.counters["slots_used"] = slotsUsed;
    state.counters["buffers32_in_slot0"] = slot0Buffers;
    state.counters["MB_per_used_slot"] = slotsUsed ? bytes / (1024.0 * 1024.0) / slotsUsed : 0.0;
}

#if BRELVANE_HAVE_PIXMAN
// The same layers premultiplied, one flat a8r8g8b8 image each, made outside the timing.
struct TPixmanLayers {
    std::vector<std::vector<uint32_t>> pixels;
    std::vector<pixman_image_t*> images;
    ~TPixmanLayers() {
        for (pixman_image_t* i : images) pixman_image_unref(i);
    }
};

uint32_t Premultiply(uint32_t p) {
    const uint32_t a = p >> 24;
    auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
}

void PixmanOver(benchmark::State& state) {
    const int layers = int(state.range(0));
    Document(0);  // the document's memory is not needed here
    TPixmanLayers src;
    src.pixels.resize(size_t(layers));
    for (int i = 0; i < layers; ++i) {
        std::vector<uint32_t>& p = src.pixels[size_t(i)];
        p.resize(size_t(kSide) * kSide);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                p[size_t(y) * kSide + x] = Premultiply(LayerPixel(i, x, y));
        src.images.push_back(
            pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, p.data(), kSide * 4));
    }
    std::vector<uint32_t> dst(size_t(kSide) * kSide, 0xFFFFFFFFu);
    pixman_image_t* dstImage =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, dst.data(), kSide * 4);
    for (auto _ : state) {
        // The white background is laid every pass, as the renders fill theirs.
        std::memset(dst.data(), 0xFF, dst.size() * 4);
        for (pixman_image_t* s : src.images)
            pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, dstImage, 0, 0, 0, 0, 0, 0, kSide,
                                     kSide);
        benchmark::DoNotOptimize(dst.data());
    }
    pixman_image_unref(dstImage);
    SetRate(state, layers);
}
#endif

// Grouped by document so that each is built once: 8 layers, then 20.
BENCHMARK(RenderSerial)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(RenderParallel)
    ->Args({8, 0})
    ->Args({8, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(RenderSerial)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(RenderParallel)
    ->Args({20, 0})
    ->Args({20, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK(DrawOneTile)->Unit(benchmark::kMicrosecond)->UseRealTime();
#if BRELVANE_HAVE_PIXMAN
BENCHMARK(PixmanOver)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(PixmanOver)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
#endif
BENCHMARK(FolderSlotMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
