// History tile stores against zlib: saving and restoring the tiles of a painted 4096 x 4096
// 32-bit layer and of a 256 x 256 brush rectangle, with zlib's compress2 / uncompress at level 1
// over the same tiles in the same run. The "bytes" counter is what each keeps.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/history/undo_tiles.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace {

constexpr int kSize = 4096;
constexpr int kRaw = 128 * 128 * 4;

// A layer as painting leaves it: soft strokes of changing colour over part of the canvas, a flat
// filled block, and empty space.
CImageTile32& Layer() {
    static CImageTile32* image = [] {
        auto* img = new CImageTile32;
        img->Resize(kSize, kSize);
        img->FillRect(2600, 2600, 1200, 900, 0xFFF0E8D0u);
        for (int stroke = 0; stroke < 40; ++stroke) {
            const double cy = 200 + stroke * 60.0;
            const uint32_t rgb = (0x1F3C5Au * (stroke + 1)) & 0xFFFFFFu;
            for (int x = 100; x < 3000; ++x) {
                const double y0 = cy + 30.0 * std::sin(x * 0.01 + stroke);
                for (int dy = -12; dy <= 12; ++dy) {
                    const int y = static_cast<int>(y0) + dy;
                    const int a = 255 - std::abs(dy) * 18;
                    if (y < 0 || y >= kSize || a <= 0) continue;
                    img->SetPixel(x, y, (static_cast<uint32_t>(a) << 24) | rgb);
                }
            }
        }
        img->Optimize();  // one-colour tiles folded, as the canvas keeps them
        return img;
    }();
    return *image;
}

const TRect kBrush(1000, 1000, 256, 256);

// The allocated tiles meeting r, as zlib sees them.
std::vector<uint8_t*> TilesIn(CImageTile32& image, const TRect& r) {
    std::vector<uint8_t*> out;
    for (int row = r.y / 128; row < (r.y + r.h + 127) / 128; ++row)
        for (int col = r.x / 128; col < (r.x + r.w + 127) / 128; ++col)
            if (image.IsTileAllocated(col, row))
                out.push_back(image.tiles[col + row * image.columns]->pixels);
    return out;
}

TRect RectOf(int64_t which) {
    return which == 0 ? TRect(0, 0, kSize, kSize) : kBrush;
}

void BM_SaveRect_Ours(benchmark::State& state) {
    CImageTile32& image = Layer();
    const TRect r = RectOf(state.range(0));
    CMangaUndoTiles32 store(1);
    for (auto _ : state) benchmark::DoNotOptimize(store.SaveRect(image, &r, true));
    state.counters["bytes"] = store.GetStoredBytes();
    state.counters["tiles"] = static_cast<double>(TilesIn(image, r).size());
}
BENCHMARK(BM_SaveRect_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SaveRect_Zlib1(benchmark::State& state) {
    CImageTile32& image = Layer();
    const std::vector<uint8_t*> tiles = TilesIn(image, RectOf(state.range(0)));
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
BENCHMARK(BM_SaveRect_Zlib1)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Restore_Ours(benchmark::State& state) {
    CImageTile32& image = Layer();
    const TRect r = RectOf(state.range(0));
    CMangaUndoTiles32 store(1);
    store.SaveRect(image, &r, true);
    for (auto _ : state) benchmark::DoNotOptimize(store.Restore(image));
    state.counters["bytes"] = store.GetStoredBytes();
}
BENCHMARK(BM_Restore_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Restore_Zlib1(benchmark::State& state) {
    CImageTile32& image = Layer();
    const std::vector<uint8_t*> tiles = TilesIn(image, RectOf(state.range(0)));
    std::vector<std::vector<uint8_t>> packed(tiles.size());
    size_t total = 0;
    for (size_t i = 0; i < tiles.size(); ++i) {
        uLongf size = compressBound(kRaw);
        packed[i].resize(size);
        compress2(packed[i].data(), &size, tiles[i], kRaw, 1);
        packed[i].resize(size);
        total += size;
    }
    for (auto _ : state) {
        for (size_t i = 0; i < tiles.size(); ++i) {
            uLongf size = kRaw;
            uncompress(tiles[i], &size, packed[i].data(), static_cast<uLong>(packed[i].size()));
        }
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = static_cast<double>(total);
}
BENCHMARK(BM_Restore_Zlib1)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace neet

BENCHMARK_MAIN();
