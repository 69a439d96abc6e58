// The whole-document history step against zlib: PushAll of a 4000 x 3000 document of ten painted
// 32-bit layers, and the undo of that step (the redo copy taken, then every layer put back), with
// zlib's compress2 at level 1 (and uncompress) over the same layers' allocated tiles in the same
// run: what copying the document through zlib would cost. "bytes" is what each keeps.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/command/document_view.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kLayers = 10;
constexpr int kRaw = 128 * 128 * 4;

// Soft strokes of changing colour over part of the canvas, a flat block and empty space, each
// layer its own: tiles that compress without being uniform, as painting leaves them.
void PaintLayer(CImageTile32& img, int layer) {
    img.FillRect(300 * layer, 2200 - 100 * layer, 900, 600, 0xFFF0E8D0u ^ (layer * 0x00101010u));
    for (int stroke = 0; stroke < 30; ++stroke) {
        const double cy = 150 + stroke * 85.0 + layer * 13.0;
        const uint32_t rgb = (0x1F3C5Au * (stroke + 1) + 0x0A0B0Cu * layer) & 0xFFFFFFu;
        for (int x = 100 + 50 * layer; x < 3300 + 40 * layer && x < kWidth; ++x) {
            const double y0 = cy + 40.0 * std::sin(x * 0.008 + stroke + layer);
            for (int dy = -12; dy <= 12; ++dy) {
                const int y = static_cast<int>(y0) + dy;
                const int a = 255 - std::abs(dy) * 18;
                if (y < 0 || y >= kHeight || a <= 0) continue;
                img.SetPixel(x, y, (static_cast<uint32_t>(a) << 24) | rgb);
            }
        }
    }
    img.Optimize();
}

CMangaEngine& Document() {
    static CMangaEngine* doc = [] {
        auto* d = new CMangaEngine;
        d->Reset(kWidth, kHeight);
        for (int i = 0; i < kLayers; ++i) {
            int index = -1;
            CMangaLayer* layer = d->AddLayer(&index, true, false);
            PaintLayer(layer->GetImage32(), i);
            layer->OnUpdate();
        }
        d->SetActiveLayer(kLayers - 1);
        return d;
    }();
    return *doc;
}

// Every allocated tile of every layer, as zlib sees them.
std::vector<const uint8_t*> AllTiles(CMangaEngine& doc) {
    std::vector<const uint8_t*> out;
    for (int i = 0; i < doc.GetLayers()->GetCount(); ++i) {
        const CImageTile32& image = doc.GetLayer(i)->GetImage32();
        for (int t = 0; t < image.columns * image.rows; ++t)
            if (image.tiles[t]) out.push_back(image.tiles[t]->pixels);
    }
    return out;
}

void BM_PushAll_Ours(benchmark::State& state) {
    CMangaEngine& doc = Document();
    CMangaUndo undo(&doc);
    int64_t bytes = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(undo.PushAll(&doc, "Resize", nullptr));
        state.PauseTiming();
        bytes = undo.GetMemorySize();
        undo.ClearAll();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["tiles"] = static_cast<double>(AllTiles(doc).size());
}
BENCHMARK(BM_PushAll_Ours)->Unit(benchmark::kMillisecond);

void BM_PushAll_Zlib1(benchmark::State& state) {
    const std::vector<const uint8_t*> tiles = AllTiles(Document());
    std::vector<std::vector<uint8_t>> out(tiles.size(), std::vector<uint8_t>(compressBound(kRaw)));
    size_t total = 0;
    for (auto _ : state) {
        total = 0;
        for (size_t i = 0; i < tiles.size(); ++i) {
            uLongf size = static_cast<uLongf>(out[i].size());
            compress2(out[i].data(), &size, tiles[i], kRaw, 1);
            total += size;
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["bytes"] = static_cast<double>(total);
    state.counters["tiles"] = static_cast<double>(tiles.size());
}
BENCHMARK(BM_PushAll_Zlib1)->Unit(benchmark::kMillisecond);

// The undo of the whole-document step; the redo between two undos is not timed.
void BM_UndoAll_Ours(benchmark::State& state) {
    CMangaEngine& doc = Document();
    CMangaUndo undo(&doc);
    CMangaDocumentView view(&doc);
    if (!undo.PushAll(&doc, "Resize", nullptr)) {
        state.SkipWithError("the step could not be recorded");
        return;
    }
    int code = 0;
    for (auto _ : state) {
        undo.Undo(&doc, &view, &code);
        state.PauseTiming();
        if (code != UNDO_ALL) state.SkipWithError("the undo was refused");
        undo.Redo(&doc, &view, &code);
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(undo.GetMemorySize());
}
BENCHMARK(BM_UndoAll_Ours)->Unit(benchmark::kMillisecond);

// What the undo does through zlib: the present tiles compressed (the redo copy), the recorded
// ones uncompressed back.
void BM_UndoAll_Zlib1(benchmark::State& state) {
    const std::vector<const uint8_t*> tiles = AllTiles(Document());
    std::vector<std::vector<uint8_t>> packed(tiles.size());
    std::vector<std::vector<uint8_t>> out(tiles.size(), std::vector<uint8_t>(compressBound(kRaw)));
    std::vector<uint8_t> back(static_cast<size_t>(kRaw) * tiles.size());
    for (size_t i = 0; i < tiles.size(); ++i) {
        uLongf size = compressBound(kRaw);
        packed[i].resize(size);
        compress2(packed[i].data(), &size, tiles[i], kRaw, 1);
        packed[i].resize(size);
    }
    for (auto _ : state) {
        for (size_t i = 0; i < tiles.size(); ++i) {
            uLongf size = static_cast<uLongf>(out[i].size());
            compress2(out[i].data(), &size, tiles[i], kRaw, 1);
            uLongf raw = kRaw;
            uncompress(back.data() + i * kRaw, &raw, packed[i].data(),
                       static_cast<uLong>(packed[i].size()));
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_UndoAll_Zlib1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace neet

BENCHMARK_MAIN();
