// History tile stores against zlib: saving and restoring the tiles of painted 4096 x 4096 32-bit
// layers and of a 256 x 256 brush rectangle, on one thread and spread over the pool, with zlib's
// compress2 / uncompress at level 1 over the same tiles in the same run (on one thread and over
// the same pool). The block compressor's two levels are compared on the same tiles, and saves of
// a few tiles show where handing tiles to the pool starts to pay. The "bytes" counter is what
// each keeps.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/io/block_compress.h"
#include "base/system/parallel.h"
#include "engine/history/undo_tiles.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace {

constexpr int kSize = 4096;
constexpr int kRaw = 128 * 128 * 4;

// A layer as painting leaves it: soft strokes of changing colour over part of the canvas, a flat
// filled block, and empty space.
CImageTile32& Strokes() {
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

// A layer painted all over: smooth gradients that differ from tile to tile, with sparse noise of
// a few levels, so every one of the 1024 tiles is varied and compresses.
CImageTile32& Gradients() {
    static CImageTile32* image = [] {
        auto* img = new CImageTile32;
        img->Resize(kSize, kSize);
        uint32_t seed = 12345;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                seed = seed * 1664525u + 1013904223u;
                int r = x * 255 / (kSize - 1);
                int g = y * 255 / (kSize - 1);
                int b = static_cast<int>(128 + 100 * std::sin(x / 300.0) * std::cos(y / 200.0));
                if ((seed >> 28) == 0) {  // one pixel in 16
                    const int noise = static_cast<int>((seed >> 20) & 7) - 3;
                    r = std::min(255, std::max(0, r + noise));
                    b = std::min(255, std::max(0, b - noise));
                }
                img->SetPixel(x, y,
                              0xFF000000u | static_cast<uint32_t>(r) << 16 |
                                  static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b));
            }
        return img;
    }();
    return *image;
}

const TRect kBrush(1000, 1000, 256, 256);

// range(0): 0 the stroke layer, 1 a brush rectangle on it, 2 the gradient layer.
CImageTile32& LayerOf(int64_t which) {
    return which == 2 ? Gradients() : Strokes();
}
TRect RectOf(int64_t which) {
    return which == 1 ? kBrush : TRect(0, 0, kSize, kSize);
}
// range(1): 0 one thread, 1 the pool, 2 as the store chooses.
TTileThreading ThreadingOf(int64_t which) {
    return which == 0   ? TTileThreading::kSerial
           : which == 1 ? TTileThreading::kParallel
                        : TTileThreading::kAuto;
}

// The allocated tiles meeting r, as zlib sees them.
std::vector<uint8_t*> TilesIn(CImageTile32& image, const TRect& r) {
    std::vector<uint8_t*> out;
    for (int row = r.y / 128; row < (r.y + r.h + 127) / 128; ++row)
        for (int col = r.x / 128; col < (r.x + r.w + 127) / 128; ++col)
            if (image.IsTileAllocated(col, row))
                out.push_back(image.tiles[col + row * image.columns]->pixels);
    return out;
}

// Calls fn(i) for every i below count, on the pool when parallel, each thread taking the next.
template <class Fn>
void ForEach(size_t count, bool parallel, const Fn& fn) {
    if (!parallel) {
        for (size_t i = 0; i < count; ++i) fn(i);
        return;
    }
    struct TQueue {
        const Fn* fn;
        size_t count;
        std::atomic<size_t> next{0};
    } queue{&fn, count};
    TParallelFunc run([](TParallelFuncParam* param) {
        auto* q = static_cast<TQueue*>(param->item);
        for (size_t i = q->next++; i < q->count; i = q->next++) (*q->fn)(i);
    });
    std::vector<void*> items(static_cast<size_t>(GetThreadLimit()), &queue);
    run.Run(items);
}

void Args(benchmark::internal::Benchmark* b) {
    for (int layer : {0, 1, 2})
        for (int threading : {0, 1, 2}) b->Args({layer, threading});
    b->Unit(benchmark::kMicrosecond)->UseRealTime();
}

void ZlibArgs(benchmark::internal::Benchmark* b) {
    for (int layer : {0, 1, 2})
        for (int threading : {0, 1}) b->Args({layer, threading});
    b->Unit(benchmark::kMicrosecond)->UseRealTime();
}

void BM_SaveRect_Ours(benchmark::State& state) {
    CImageTile32& image = LayerOf(state.range(0));
    const TRect r = RectOf(state.range(0));
    CMangaUndoTiles32 store(1);
    store.SetThreading(ThreadingOf(state.range(1)));
    for (auto _ : state)
        if (!store.SaveRect(image, &r, true)) state.SkipWithError("save failed");
    state.counters["bytes"] = store.GetStoredBytes();
    state.counters["tiles"] = static_cast<double>(TilesIn(image, r).size());
}
BENCHMARK(BM_SaveRect_Ours)->Apply(Args);

void BM_SaveRect_Zlib1(benchmark::State& state) {
    CImageTile32& image = LayerOf(state.range(0));
    const std::vector<uint8_t*> tiles = TilesIn(image, RectOf(state.range(0)));
    std::vector<std::vector<uint8_t>> out(tiles.size(), std::vector<uint8_t>(compressBound(kRaw)));
    std::vector<uLongf> sizes(tiles.size());
    size_t total = 0;
    for (auto _ : state) {
        ForEach(tiles.size(), state.range(1) == 1, [&](size_t i) {
            sizes[i] = static_cast<uLongf>(out[i].size());
            compress2(out[i].data(), &sizes[i], tiles[i], kRaw, 1);
        });
        total = 0;
        for (uLongf s : sizes) total += s;
        benchmark::DoNotOptimize(total);
    }
    state.counters["bytes"] = static_cast<double>(total);
    state.counters["tiles"] = static_cast<double>(tiles.size());
}
BENCHMARK(BM_SaveRect_Zlib1)->Apply(ZlibArgs);

void BM_Restore_Ours(benchmark::State& state) {
    CImageTile32& image = LayerOf(state.range(0));
    const TRect r = RectOf(state.range(0));
    CMangaUndoTiles32 store(1);
    store.SetThreading(ThreadingOf(state.range(1)));
    if (!store.SaveRect(image, &r, true)) state.SkipWithError("save failed");
    for (auto _ : state)
        if (!store.Restore(image)) state.SkipWithError("restore failed");
    state.counters["bytes"] = store.GetStoredBytes();
}
BENCHMARK(BM_Restore_Ours)->Apply(Args);

void BM_Restore_Zlib1(benchmark::State& state) {
    CImageTile32& image = LayerOf(state.range(0));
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
        ForEach(tiles.size(), state.range(1) == 1, [&](size_t i) {
            uLongf size = kRaw;
            uncompress(tiles[i], &size, packed[i].data(), static_cast<uLong>(packed[i].size()));
        });
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = static_cast<double>(total);
}
BENCHMARK(BM_Restore_Zlib1)->Apply(ZlibArgs);

// The block compressor at level range(1) over every allocated tile of layer range(0), on one
// thread: what a tile costs to pack and unpack at each level, and what it keeps.
void BM_TileLevel(benchmark::State& state) {
    CImageTile32& image = LayerOf(state.range(0));
    const std::vector<uint8_t*> tiles = TilesIn(image, RectOf(state.range(0)));
    const bool one = state.range(1) == 1;
    std::vector<uint8_t> out(static_cast<size_t>(fastlz_bound(kRaw)));
    size_t total = 0;
    for (auto _ : state) {
        total = 0;
        for (uint8_t* tile : tiles)
            total += static_cast<size_t>(one ? fastlz1_compress(tile, kRaw, out.data())
                                             : fastlz2_compress(tile, kRaw, out.data()));
        benchmark::DoNotOptimize(total);
    }
    state.counters["bytes"] = static_cast<double>(total);
    state.counters["ratio"] = static_cast<double>(tiles.size()) * kRaw / static_cast<double>(total);
}
BENCHMARK(BM_TileLevel)
    ->Args({0, 1})
    ->Args({0, 2})
    ->Args({2, 1})
    ->Args({2, 2})
    ->Unit(benchmark::kMicrosecond);

void BM_TileLevelDecode(benchmark::State& state) {
    CImageTile32& image = LayerOf(state.range(0));
    const std::vector<uint8_t*> tiles = TilesIn(image, RectOf(state.range(0)));
    const bool one = state.range(1) == 1;
    std::vector<std::vector<uint8_t>> packed(tiles.size());
    for (size_t i = 0; i < tiles.size(); ++i) {
        packed[i].resize(static_cast<size_t>(fastlz_bound(kRaw)));
        const int n = one ? fastlz1_compress(tiles[i], kRaw, packed[i].data())
                          : fastlz2_compress(tiles[i], kRaw, packed[i].data());
        packed[i].resize(static_cast<size_t>(n));
    }
    std::vector<uint8_t> out(kRaw);
    for (auto _ : state) {
        for (const auto& p : packed)
            benchmark::DoNotOptimize(
                fastlz_decompress(p.data(), static_cast<int>(p.size()), out.data(), kRaw));
    }
}
BENCHMARK(BM_TileLevelDecode)
    ->Args({0, 1})
    ->Args({0, 2})
    ->Args({2, 1})
    ->Args({2, 2})
    ->Unit(benchmark::kMicrosecond);

// A row of range(0) gradient tiles saved and restored on one thread (range(1) 0) or over the
// pool (1): where spreading them starts to pay.
void BM_FewTiles(benchmark::State& state) {
    CImageTile32& image = Gradients();
    const TRect r(1024, 1024, 128 * static_cast<int>(state.range(0)), 128);
    CMangaUndoTiles32 store(1);
    store.SetThreading(ThreadingOf(state.range(1)));
    for (auto _ : state) {
        if (!store.SaveRect(image, &r, true)) state.SkipWithError("save failed");
        if (!store.Restore(image)) state.SkipWithError("restore failed");
    }
}
BENCHMARK(BM_FewTiles)
    ->ArgsProduct({{1, 2, 3, 4, 6, 8}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
}  // namespace neet

BENCHMARK_MAIN();
