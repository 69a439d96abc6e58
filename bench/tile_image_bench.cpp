// Tiled versus plain 32-bit images: rectangle fill, whole-image copy and blended span painting
// through the row buffers, on 4096 x 4096 pixels. Rates are in pixels per second. memcpy and
// memset of the same 64 MiB are the physical limit, and pixman's fill and SRC blit a peer, all
// measured in the same run so their ratios hold on a loaded machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#if BRELVANE_HAVE_PIXMAN
#include <pixman.h>
#endif

#include "base/system/parallel.h"
#include "image/plain/image_ops.h"
#include "image/spans/paint_init.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace {

// Times fills, copies and blends of one large square image. Each benchmark prepares its buffers
// before the timed loop, repeats one image-sized operation per pass, and hands the pass count to
// Rate, which turns it into pixels per second. Benchmarks of the same kind start from the same
// colours or the same noise, so their figures can be set side by side. The parallel blend gives
// BlendBand one TBand per tile row, and each pixel row is read into a per-thread buffer, painted
// there and written back.
constexpr int kSize = 4096;
// 4096 * 4096 = 16,777,216 pixels, or 64 MiB at four bytes each. The 64-bit type matters once this
// is multiplied by the pass count: 128 passes already give 2^31, too large for a 32-bit int.
constexpr int64_t kPixels = int64_t(kSize) * kSize;

// A linear congruential sequence modulo 2^32 with a fixed seed, so images of equal size get
// identical pixels in every benchmark and run.
void Noise(CImage32& img) {
    uint32_t s = 12345;
    for (int y = 0; y < img.height; ++y) {
        uint32_t* row = img.RowPtr(y);
        for (int x = 0; x < img.width; ++x) {
            s = s * 1664525u + 1013904223u;
            // The top bit is set only in the stored pixel, not in s, so the sequence is
            // undisturbed. The top byte, which is alpha in a8r8g8b8, therefore lies between 128
            // and 255 and is never zero.
            row[x] = s | 0x80000000u;
        }
    }
}

// Call this after the timed loop, because state.iterations() counts the passes already made.
void Rate(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kPixels);
    // The library multiplies this per-pass value by the number of passes and divides by the time:
    // 100 passes in one second give 16.78 * 100, about 1678 Mpix/s.
    state.counters["Mpix/s"] =
        benchmark::Counter(double(kPixels) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// --- Peers: the memory limit and pixman ------------------------------------------------------

void BM_Memset64MiB(benchmark::State& state) {
    // The vector zeroes its elements, so the pages have been written once before timing starts.
    std::vector<uint32_t> buf(kPixels);
    int c = 0;
    for (auto _ : state) {
        std::memset(buf.data(), ++c & 0xFF, kPixels * sizeof(uint32_t));
        // A compiler barrier that costs no memory traffic; it keeps the stores of one pass from
        // being dropped as overwritten by the next.
        benchmark::ClobberMemory();
    }
    Rate(state);
}
BENCHMARK(BM_Memset64MiB)->Unit(benchmark::kMillisecond);

void BM_Memcpy64MiB(benchmark::State& state) {
    std::vector<uint32_t> src(kPixels, 0x80402010u), dst(kPixels);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kPixels * sizeof(uint32_t));
        benchmark::ClobberMemory();
    }
    Rate(state);
}
BENCHMARK(BM_Memcpy64MiB)->Unit(benchmark::kMillisecond);

#if BRELVANE_HAVE_PIXMAN
void BM_PixmanFill32(benchmark::State& state) {
    CImage32 img(kSize, kSize);
    uint32_t c = 0xFF000000u;
    for (auto _ : state) {
        // pixman_fill takes its stride in 32-bit words, hence the division by 4, whereas
        // pixman_image_create_bits below takes bytes.
        pixman_fill(img.RowPtr(0), img.bytesPerRow / 4, 32, 0, 0, kSize, kSize, ++c);
        benchmark::ClobberMemory();
    }
    Rate(state);
}
BENCHMARK(BM_PixmanFill32)->Unit(benchmark::kMillisecond);

// pixman_image_composite32(SRC, a8r8g8b8, none, a8r8g8b8): the reference for a whole-image copy.
void BM_PixmanSrcBlit32(benchmark::State& state) {
    CImage32 src(kSize, kSize), dst(kSize, kSize);
    Noise(src);
    // The pixman images wrap the pixels of src and dst without copying them, so both CImage32
    // objects must outlive the wrappers. The unref calls after the loop release only the wrappers.
    pixman_image_t* s =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, src.RowPtr(0), src.bytesPerRow);
    pixman_image_t* d =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, dst.RowPtr(0), dst.bytesPerRow);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, kSize, kSize);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(d);
    pixman_image_unref(s);
    Rate(state);
}
BENCHMARK(BM_PixmanSrcBlit32)->Unit(benchmark::kMillisecond);
#endif

// --- Ours ------------------------------------------------------------------------------------

void BM_FillPlain32(benchmark::State& state) {
    CImage32 img(kSize, kSize);
    uint32_t c = 0xFF000000u;
    for (auto _ : state) {
        // The colour changes on every pass, so no pass writes the value already stored; the first
        // one writes 0xFF000001.
        FillRect(img, 0, 0, kSize, kSize, ++c);
        benchmark::ClobberMemory();
    }
    Rate(state);
}
BENCHMARK(BM_FillPlain32)->Unit(benchmark::kMillisecond);

void BM_FillTiled32(benchmark::State& state) {
    CImageTile32 img(kSize, kSize);
    uint32_t c = 0xFF000000u;
    for (auto _ : state) {
        img.FillRect(0, 0, kSize, kSize, ++c);
        benchmark::ClobberMemory();
    }
    Rate(state);
}
BENCHMARK(BM_FillTiled32)->Unit(benchmark::kMillisecond);

// A rectangle whose edges cut tiles: the edge tiles keep their outside pixels.
void BM_FillTiledUnaligned32(benchmark::State& state) {
    CImageTile32 img(kSize, kSize);
    uint32_t c = 0xFF000000u;
    for (auto _ : state) {
        // Leaves 37 columns free at the left and right and 19 rows at the top and bottom: 37 +
        // 4022 = 4059 and 19 + 4058 = 4077, neither a multiple of 128.
        img.FillRect(37, 19, kSize - 74, kSize - 38, ++c);
        benchmark::ClobberMemory();
    }
    Rate(state);
}
BENCHMARK(BM_FillTiledUnaligned32)->Unit(benchmark::kMillisecond);

// Uniform areas need no pixels: the tiled image can clear to a fill value per tile.
void BM_ClearTiled32(benchmark::State& state) {
    CImageTile32 img(kSize, kSize);
    uint32_t c = 0xFF000000u;
    for (auto _ : state) {
        img.Clear(++c);
        benchmark::ClobberMemory();
    }
    Rate(state);
}
BENCHMARK(BM_ClearTiled32)->Unit(benchmark::kMillisecond);

void BM_CopyPlain32(benchmark::State& state) {
    CImage32 src(kSize, kSize), dst(kSize, kSize);
    Noise(src);
    for (auto _ : state) {
        Paste(dst, 0, 0, src);
        benchmark::ClobberMemory();
    }
    Rate(state);
}
BENCHMARK(BM_CopyPlain32)->Unit(benchmark::kMillisecond);

void BM_CopyTiledBlt32(benchmark::State& state) {
    CImage32 plain(kSize, kSize);
    Noise(plain);
    // The tiled source is built from the noise before the loop, so the conversion from the plain
    // image is not timed.
    CImageTile32 src(plain), dst(kSize, kSize);
    for (auto _ : state) {
        dst.Paste(0, 0, src);
        benchmark::ClobberMemory();
    }
    Rate(state);
}
BENCHMARK(BM_CopyTiledBlt32)->Unit(benchmark::kMillisecond);

// Source and destination tiles do not line up: every destination tile row takes two pieces.
void BM_CopyTiledBltUnaligned32(benchmark::State& state) {
    CImage32 plain(kSize, kSize);
    Noise(plain);
    CImageTile32 src(plain), dst(kSize, kSize);
    for (auto _ : state) {
        // The size shrinks by the offset so that the copy ends exactly at the image edge: 37 +
        // 4059 = 4096 and 19 + 4077 = 4096.
        dst.BltCopy(37, 19, src, 0, 0, kSize - 37, kSize - 19);
        benchmark::ClobberMemory();
    }
    Rate(state);
}
BENCHMARK(BM_CopyTiledBltUnaligned32)->Unit(benchmark::kMillisecond);

void BM_CopyTiledTiles32(benchmark::State& state) {
    CImage32 plain(kSize, kSize);
    Noise(plain);
    CImageTile32 src(plain), dst(kSize, kSize);
    const TRect all(0, 0, kSize, kSize);
    for (auto _ : state) {
        // Same source and destination as BM_CopyTiledBlt32, so the two results differ only by
        // CopyRect against Paste.
        dst.CopyRect(src, &all);
        benchmark::ClobberMemory();
    }
    Rate(state);
}
BENCHMARK(BM_CopyTiledTiles32)->Unit(benchmark::kMillisecond);

void BM_SpanBlendPlain32(benchmark::State& state) {
    CImage32 img(kSize, kSize);
    Noise(img);
    TPaintContext32 ctx;
    InitPaintContext32(ctx, kOpNormal);
    ctx.opacity = 128;
    // The top byte is 0xC0 (192 of 255) and the opacity is partial too, so the result depends on
    // the pixels beneath. The image is not reset: each pass blends over the output of the one
    // before.
    ctx.colour = TPixel32::FromWord(0xC0336699u);
    for (auto _ : state) {
        FillRectWith(img, ctx, 0, 0, kSize, kSize);
        benchmark::ClobberMemory();
    }
    Rate(state);
}
BENCHMARK(BM_SpanBlendPlain32)->Unit(benchmark::kMillisecond);

void BM_SpanBlendTiled32(benchmark::State& state) {
    CImage32 plain(kSize, kSize);
    Noise(plain);
    CImageTile32 img(plain);
    TPaintContext32 ctx;
    InitPaintContext32(ctx, kOpNormal);
    ctx.opacity = 128;
    ctx.colour = TPixel32::FromWord(0xC0336699u);
    for (auto _ : state) {
        img.FillRectOp(ctx, 0, 0, kSize, kSize);
        benchmark::ClobberMemory();
    }
    Rate(state);
}
BENCHMARK(BM_SpanBlendTiled32)->Unit(benchmark::kMillisecond);

// One job's input. The pointers are not owned; all bands share one image and one context, which
// must stay alive while the jobs run.
struct TBand {
    CImageTile32* image;
    const TPaintContext32* ctx;
    int row;
};

void BlendBand(TParallelFuncParam* p) {
    const TBand& b = *static_cast<TBand*>(p->item);
    CImageTile32& img = *b.image;
    // Scratch row chosen by thread index, so jobs running at the same time on different threads do
    // not overwrite each other's pixels.
    uint32_t* buf = img.RowBuffer(p->threadIndex);
    // Band r covers pixel rows r * 128 up to r * 128 + 127, cut at the image height; band 3 covers
    // 384 to 511. Bands never overlap, so no two jobs write the same row.
    for (int y = b.row * 128; y < std::min(img.height, b.row * 128 + 128); ++y) {
        // When GetSpan returns false the row is neither painted nor written back.
        if (!img.GetSpan(buf, 0, y, img.width)) continue;
        b.ctx->PaintRun(reinterpret_cast<TPixel32*>(buf), 0, img.width);
        img.PutSpan(buf, 0, y, img.width);
    }
}

// The same blend split into tile rows, each job on its own row-buffer slot.
void BM_SpanBlendTiledParallel32(benchmark::State& state) {
    CImage32 plain(kSize, kSize);
    Noise(plain);
    CImageTile32 img(plain);
    TPaintContext32 ctx;
    InitPaintContext32(ctx, kOpNormal);
    ctx.opacity = 128;
    ctx.colour = TPixel32::FromWord(0xC0336699u);
    // Sized once up front because items stores the addresses of these elements; growing the vector
    // later would leave those pointers dangling.
    std::vector<TBand> bands(img.rows);
    std::vector<void*> items;
    for (int r = 0; r < img.rows; ++r) {
        bands[r] = {&img, &ctx, r};
        items.push_back(&bands[r]);
    }
    for (auto _ : state) {
        // Runs on the calling thread before any job starts, and inside the loop, so its cost is
        // part of the measured time.
        img.EnsureTilesInRect(0, 0, kSize, kSize);
        TParallelFunc run(BlendBand);
        run.Run(items);
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = GetThreadLimit();
    Rate(state);
}
// Wall-clock time is needed here: the default CPU time covers the calling thread and would miss
// work done on other threads.
BENCHMARK(BM_SpanBlendTiledParallel32)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace neet
