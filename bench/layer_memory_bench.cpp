// Memory of empty layers on a 20000 x 20000 document: 1 and 100 empty 32-bit layers made, and the
// growth of the resident set (from /proc/self/statm) and of the layers' tile tables per layer
// reported as counters, with the layers' own GetMemoryUsage. The goal is at most 4 MB per empty
// layer; layers with all five depths sized up front, with their backups and chains, are measured
// beside them as the reference. Painted layers show what the tiles themselves keep resident.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"

namespace {

constexpr int kSide = 20000;

double ResidentBytes() {
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0.0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

template <class Img>
size_t LevelTables(const Img& chain) {
    size_t bytes = 0;
    for (int i = 1; i <= neet::kMipLevelCount; ++i)
        if (auto* l = chain.GetLevel(i)) bytes += l->GetTableMemorySize();
    return bytes;
}

size_t LayerTables(const neet::CMangaLayer& l) {
    return l.GetImage64().GetTableMemorySize() + l.GetImage32().GetTableMemorySize() +
           l.GetImage16().GetTableMemorySize() + l.GetImage8().GetTableMemorySize() +
           l.GetImage1().GetTableMemorySize() + l.GetBackup64().GetTableMemorySize() +
           l.GetBackup32().GetTableMemorySize() + l.GetBackup16().GetTableMemorySize() +
           l.GetBackup8().GetTableMemorySize() + l.GetBackup1().GetTableMemorySize() +
           LevelTables(l.GetMip64()) + LevelTables(l.GetMip32()) + LevelTables(l.GetMip16()) +
           LevelTables(l.GetMip8()) + LevelTables(l.GetMip1());
}

void EmptyLayers(benchmark::State& state, bool allDepths) {
    const int count = int(state.range(0));
    double rssPerLayer = 0.0, tablesPerLayer = 0.0, usagePerLayer = 0.0;
    for (auto _ : state) {
        neet::CMangaEngine doc;
        doc.width = kSide;
        doc.height = kSide;
        const double before = ResidentBytes();
        std::vector<std::unique_ptr<neet::CMangaLayer>> layers;
        size_t tables = 0;
        uint64_t usage = 0;
        for (int i = 0; i < count; ++i) {
            auto layer = std::make_unique<neet::CMangaLayer>();
            if (!layer->Init(neet::kLayer32bpp, kSide, kSide, &doc)) {
                state.SkipWithError("layer could not be sized");
                return;
            }
            if (allDepths)
                for (int bits : {1, 8, 16, 64}) layer->PrepareDepth(bits);
            tables += LayerTables(*layer);
            usage += layer->GetMemoryUsage();
            layers.push_back(std::move(layer));
        }
        rssPerLayer = (ResidentBytes() - before) / count;
        tablesPerLayer = double(tables) / count;
        usagePerLayer = double(usage) / count;
        benchmark::DoNotOptimize(layers.data());
    }
    state.counters["rss_per_layer_MB"] = rssPerLayer / (1 << 20);
    state.counters["tables_per_layer_MB"] = tablesPerLayer / (1 << 20);
    // What the layer itself reports to the history's budget and the memory report.
    state.counters["usage_per_layer_MB"] = usagePerLayer / (1 << 20);
}

void BM_EmptyLayers(benchmark::State& state) {
    EmptyLayers(state, false);
}
void BM_EmptyLayersAllDepths(benchmark::State& state) {
    EmptyLayers(state, true);
}

// A document of count painted layers: each a 2048 x 2048 32-bit layer with a 640 x 640 block and
// a band across it, about 60 tiles of its own and their levels. Reports the growth
// of the resident set per layer, against the tiles' own bytes.
void BM_PaintedLayers(benchmark::State& state) {
    const int count = int(state.range(0));
    constexpr int kDocSide = 2048;
    double rssPerLayer = 0.0, tilesPerLayer = 0.0;
    for (auto _ : state) {
        neet::CMangaEngine doc;
        doc.width = kDocSide;
        doc.height = kDocSide;
        const double before = ResidentBytes();
        std::vector<std::unique_ptr<neet::CMangaLayer>> layers;
        size_t tiles = 0;
        for (int i = 0; i < count; ++i) {
            auto layer = std::make_unique<neet::CMangaLayer>();
            if (!layer->Init(neet::kLayer32bpp, kDocSide, kDocSide, &doc)) {
                state.SkipWithError("layer could not be sized");
                return;
            }
            neet::CImageTile32& image = layer->GetImage32();
            const int at = (i * 97) % (kDocSide - 640);
            image.FillRect(at, at, 640, 640, 0xFF204080u + uint32_t(i));
            image.FillRect(0, (i * 31) % (kDocSide - 60), kDocSide, 60, 0x80FFFFFFu);
            layer->OnUpdate();
            tiles += image.GetMemorySize();
            layers.push_back(std::move(layer));
        }
        rssPerLayer = (ResidentBytes() - before) / count;
        tilesPerLayer = double(tiles) / count;
        benchmark::DoNotOptimize(layers.data());
    }
    state.counters["rss_per_layer_MB"] = rssPerLayer / (1 << 20);
    state.counters["tiles_per_layer_MB"] = tilesPerLayer / (1 << 20);
}

BENCHMARK(BM_EmptyLayers)->Arg(1)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintedLayers)->Arg(1)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyLayersAllDepths)->Arg(1)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
