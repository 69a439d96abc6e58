// The whole-document history step against zlib at level 1 on the same bytes, in the same run:
// PushAll of a 4096 x 4096 document of twenty painted 32-bit layers beside zlib deflating every
// allocated tile of those layers, and the undo of that step (the redo copy taken, then every layer
// put back) and its redo (every layer put back) beside zlib inflating those tiles again into
// memory of their own. The step also goes through zlib whole, deflated and inflated, as a copy of
// the document through zlib would. "bytes" is what each keeps; "MB/s" counts the raw tile bytes.
// The first undo of the process, which makes its tiles in memory never touched before, is timed
// on its own.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace {

constexpr int kSide = 4096;
constexpr int kLayers = 20;
constexpr int kRaw = 128 * 128 * 4;

// Soft strokes of changing colour over part of the canvas, a flat block and empty space, each
// layer its own: tiles that compress without being uniform, as painting leaves them.
void PaintLayer(CImageTile32& img, int layer) {
    img.FillRect(150 * layer, 3000 - 100 * layer, 900, 600, 0xFFF0E8D0u ^ (layer * 0x00101010u));
    for (int stroke = 0; stroke < 36; ++stroke) {
        const double cy = 150 + stroke * 95.0 + layer * 13.0;
        const uint32_t rgb = (0x1F3C5Au * (stroke + 1) + 0x0A0B0Cu * layer) & 0xFFFFFFu;
        for (int x = 100 + 50 * layer; x < 3300 + 30 * layer && x < kSide; ++x) {
            const double y0 = cy + 40.0 * std::sin(x * 0.008 + stroke + layer);
            for (int dy = -12; dy <= 12; ++dy) {
                const int y = static_cast<int>(y0) + dy;
                const int a = 255 - std::abs(dy) * 18;
                if (y < 0 || y >= kSide || a <= 0) continue;
                img.SetPixel(x, y, (static_cast<uint32_t>(a) << 24) | rgb);
            }
        }
    }
    img.Optimize();
}

CMangaEngine& Document() {
    static CMangaEngine* doc = [] {
        auto* d = new CMangaEngine;
        d->Reset(kSide, kSide);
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

void SetCounters(benchmark::State& state, int64_t bytes, size_t tiles) {
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["tiles"] = static_cast<double>(tiles);
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(tiles) * kRaw / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

// Every tile deflated at level 1, one after another, each into exactly its own bytes.
std::vector<std::vector<uint8_t>> Deflated(const std::vector<const uint8_t*>& tiles) {
    std::vector<std::vector<uint8_t>> packed(tiles.size());
    std::vector<uint8_t> scratch(compressBound(kRaw));
    for (size_t i = 0; i < tiles.size(); ++i) {
        uLongf size = static_cast<uLongf>(scratch.size());
        compress2(scratch.data(), &size, tiles[i], kRaw, 1);
        packed[i].assign(scratch.begin(), scratch.begin() + static_cast<ptrdiff_t>(size));
    }
    return packed;
}

int64_t PackedBytes(const std::vector<std::vector<uint8_t>>& packed) {
    int64_t total = 0;
    for (const std::vector<uint8_t>& p : packed) total += static_cast<int64_t>(p.size());
    return total;
}

// The first undo of the step in the process, on its own: every tile it makes is memory this
// process has not touched yet (later undos take what the one before freed). Registered first so
// that nothing before it has freed tiles.
void BM_FirstUndo_Ours(benchmark::State& state) {
    CMangaEngine& doc = Document();
    CMangaUndo undo(&doc);
    undo.SetMemoryBudget(INT64_MAX);
    CMangaDocumentView view(&doc);
    if (!undo.PushAll(&doc, "Resize", nullptr)) {
        state.SkipWithError("the step could not be recorded");
        return;
    }
    int code = 0;
    for (auto _ : state) {
        undo.Undo(&doc, &view, &code);
        if (code != UNDO_ALL) state.SkipWithError("the undo was refused");
    }
    undo.Redo(&doc, &view, &code);  // the document as the others find it
    SetCounters(state, undo.GetMemorySize(), AllTiles(doc).size());
}
BENCHMARK(BM_FirstUndo_Ours)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Push_Ours(benchmark::State& state) {
    CMangaEngine& doc = Document();
    CMangaUndo undo(&doc);
    // The whole step is held whatever its size.
    undo.SetMemoryBudget(INT64_MAX);
    int64_t bytes = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(undo.PushAll(&doc, "Resize", nullptr));
        state.PauseTiming();
        bytes = undo.GetMemorySize();
        undo.ClearAll();
        state.ResumeTiming();
    }
    SetCounters(state, bytes, AllTiles(doc).size());
}
BENCHMARK(BM_Push_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Push_ZlibDeflate1(benchmark::State& state) {
    const std::vector<const uint8_t*> tiles = AllTiles(Document());
    std::vector<uint8_t> out(compressBound(kRaw));
    int64_t total = 0;
    for (auto _ : state) {
        total = 0;
        for (const uint8_t* tile : tiles) {
            uLongf size = static_cast<uLongf>(out.size());
            compress2(out.data(), &size, tile, kRaw, 1);
            total += static_cast<int64_t>(size);
        }
        benchmark::DoNotOptimize(total);
    }
    SetCounters(state, total, tiles.size());
}
BENCHMARK(BM_Push_ZlibDeflate1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The undo of the whole-document step, or its redo; the other one between two of them is not
// timed.
void BM_UndoRedo_Ours(benchmark::State& state, bool timeUndo) {
    CMangaEngine& doc = Document();
    CMangaUndo undo(&doc);
    undo.SetMemoryBudget(INT64_MAX);
    CMangaDocumentView view(&doc);
    if (!undo.PushAll(&doc, "Resize", nullptr)) {
        state.SkipWithError("the step could not be recorded");
        return;
    }
    int code = 0;
    for (auto _ : state) {
        if (!timeUndo) state.PauseTiming();
        undo.Undo(&doc, &view, &code);
        if (code != UNDO_ALL) state.SkipWithError("the undo was refused");
        if (timeUndo)
            state.PauseTiming();
        else
            state.ResumeTiming();
        undo.Redo(&doc, &view, &code);
        if (timeUndo) state.ResumeTiming();
    }
    SetCounters(state, undo.GetMemorySize(), AllTiles(doc).size());
}
BENCHMARK_CAPTURE(BM_UndoRedo_Ours, Undo, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_UndoRedo_Ours, Redo, false)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every tile inflated back into memory of its own, as a restore makes its tiles anew; with
// deflate, what the undo does through zlib: the present tiles deflated first (the redo copy).
void BM_Zlib1(benchmark::State& state, bool deflate) {
    const std::vector<const uint8_t*> tiles = AllTiles(Document());
    const std::vector<std::vector<uint8_t>> packed = Deflated(tiles);
    std::vector<uint8_t> out(compressBound(kRaw));
    for (auto _ : state) {
        std::vector<std::unique_ptr<uint8_t[]>> back(packed.size());
        for (size_t i = 0; i < packed.size(); ++i) {
            if (deflate) {
                uLongf size = static_cast<uLongf>(out.size());
                compress2(out.data(), &size, tiles[i], kRaw, 1);
            }
            back[i].reset(new uint8_t[kRaw]);
            uLongf raw = kRaw;
            uncompress(back[i].get(), &raw, packed[i].data(), static_cast<uLong>(packed[i].size()));
        }
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
        state.PauseTiming();
        back.clear();
        state.ResumeTiming();
    }
    SetCounters(state, PackedBytes(packed), tiles.size());
}
BENCHMARK_CAPTURE(BM_Zlib1, UndoRedoInflate, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Zlib1, UndoDeflateInflate, true)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace neet

BENCHMARK_MAIN();
