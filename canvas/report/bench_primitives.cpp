// The primitive benchmarks.
#include "canvas/report/bench_primitives.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/system/clock.h"
#include "base/system/parallel.h"
#include "brush/model/brush_info.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "engine/render/drawer.h"
#include "image/pixel/blend.h"
#include "image/plain/image.h"
#include "image/plain/pixel_access.h"
#include "image/plain/rotator.h"
#include "image/qt/text_renderer.h"
#include "image/spans/paint.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace {

constexpr uint32_t kGreen = 0xff00ff00u;
// The second and fourth 16-bit lanes are full, giving 0xffff0000ffff0000: the 16-bit-per-channel
// counterpart of kGreen, whose second and fourth bytes are 0xff.
constexpr uint64_t kGreen64 = uint64_t(65535) << 16 | uint64_t(65535) << 48;
constexpr double kPi = 3.14159265358979323846;

std::wstring Num(int64_t n) {
    return std::to_wstring(n);
}

// Adds one for each tile whose allocated flag is set. It asks only for the flag and never calls
// GetTile, so the counting leaves the tiles as they were.
template <class T>
int CountAllocated(const CImageTile<T, 128>& image) {
    int n = 0;
    for (int r = 0; r < image.rows; ++r)
        for (int c = 0; c < image.columns; ++c) n += image.IsTileAllocated(c, r);
    return n;
}

}  // namespace

// Walks the run one tile at a time. With x0 = 100 and x1 = 300 it paints 100 to 127, 128 to 255
// and 256 to 300, each as one PaintRun in its own tile.
void DrawXLine(CImageTile<CImage32, 128>& image, int x0, int x1, int y, uint32_t colour,
               int opacity) {
    if (x1 < x0) std::swap(x0, x1);
    // Runs wholly outside are rejected before the ends are clamped. After the clamps 0 <= x0 <= x1
    // < width holds, so the tile columns and row computed below lie inside the image.
    if (y < 0 || y >= image.height || x1 < 0 || x0 >= image.width || opacity <= 0) return;
    if (x0 < 0) x0 = 0;
    if (x1 >= image.width) x1 = image.width - 1;
    if (opacity > 255) opacity = 255;
    TPaintContext32 ctx;
    // A full run replaces; a partial one is laid over what is there.
    ctx.op = opacity == 255 ? kOpReplace : kOpNormal;
    // The checks above leave opacity in 1 to 255, so the narrowing to a byte loses nothing.
    ctx.opacity = uint8_t(opacity);
    ctx.colour = TPixel32::FromWord(colour);
    const int row = y / 128;
    for (int x = x0; x <= x1;) {
        const int col = x / 128;
        // end is exclusive, hence x1 + 1. It is always greater than x, which is what makes the
        // loop advance and finish.
        const int end = std::min(x1 + 1, (col + 1) * 128);
        // Only a full-opacity run may be skipped, because it would leave the same colour behind. A
        // partial run is blended and can change the pixels even when the fill matches.
        const bool plain = opacity == 255 && !image.IsTileAllocated(col, row) &&
                           image.GetTileFill(col, row) == colour;
        if (!plain) {
            // When no tile is returned, this part of the run is left out and the loop goes on with
            // the next tile.
            if (CImage32* tile = image.GetTile(col, row)) {
                ctx.PaintRun(reinterpret_cast<TPixel32*>(tile->RowPtr(y - row * 128)),
                             x - col * 128, end - x);
                // The run was written straight into the tile's memory rather than through the
                // image's own setters, so the image has to be told about the tile separately.
                image.TouchTileAt(col, row);
            }
        }
        x = end;
    }
}

void SetPlainRows(CImage32& image, uint32_t colour) {
    const int w = image.Width();
#if defined(__SSE2__)
    const __m128i quad = _mm_set1_epi32(static_cast<int>(colour));
#endif
    for (int y = 0; y < image.Height(); ++y) {
        uint32_t* row = image.RowPtr(y);
        int x = 0;
#if defined(__SSE2__)
        // Aligned 16-byte stores, four at a time, between a scalar head and tail.
        for (; x < w && (reinterpret_cast<uintptr_t>(row + x) & 15) != 0; ++x) row[x] = colour;
        // _mm_store_si128 needs a 16-byte aligned address, which the scalar head has reached by
        // now unless the row ended first. Each round writes 16 pixels: an aligned row of 5000
        // takes 312 rounds (4992 pixels) and leaves 8 for the tail.
        for (; x + 16 <= w; x += 16) {
            __m128i* p = reinterpret_cast<__m128i*>(row + x);
            _mm_store_si128(p, quad);
            _mm_store_si128(p + 1, quad);
            _mm_store_si128(p + 2, quad);
            _mm_store_si128(p + 3, quad);
        }
#endif
        // Without SSE2 x is still 0 here, so this loop writes the whole row.
        for (; x < w; ++x) row[x] = colour;
    }
}

uint32_t ReadTiledRows(const CImageTile<CImage32, 128>& image) {
    uint32_t* buffer = image.FirstRowBuffer();
    // The width check also guards the index width - 1 below. The sum uses the pointer that GetSpan
    // returns, not buffer itself, since the read need not have filled the buffer.
    if (!buffer || image.width < 1) return 0;
    uint32_t sum = 0;
    for (int y = 0; y < image.height; ++y)
        sum += image.GetSpan(buffer, 0, y, image.width)[image.width - 1];
    return sum;
}

void RotateStep(CImage32& dst, const CImage32& src, int i, bool bilinear, bool parallel) {
    // Draw 3, for example, turns by 0.6 pi, which is 108 degrees.
    const double angle = 2.0 * kPi * i / 10.0;
    // Half the width serves as the centre on both axes, so the images are expected to be square.
    const int c = src.Width() / 2;
    if (parallel)
        CImageRotator::DrawParallel(dst, src, angle, 1.1, bilinear, nullptr, c, c);
    else
        CImageRotator::Draw(dst, src, angle, 1.1, bilinear, nullptr, c, c);
}

// Runs four fill methods over one image and records tile counts after the first two. If the image
// can't be sized, the facts come back with their defaults and only the section heading has been
// logged.
TFillFacts BenchFill32(CBenchLog& log, int side, int passes) {
    TFillFacts facts;
    log.Section(L"[Fill CImageTile32]");
    CImageTile<CImage32, 128> image;
    if (!image.Resize(side, side)) return facts;
    facts.tiles = image.columns * image.rows;
    log.Mark();
    for (int i = 0; i < passes; ++i) image.Clear(kGreen);
    log.Timed(L"Fill Once: ");
    facts.allocatedAfterClear = CountAllocated(image);
    // Starts true so that the &= below can fold in every tile; a single tile with another fill
    // leaves it false.
    facts.clearFillsAreColour = true;
    for (int r = 0; r < image.rows; ++r)
        for (int c = 0; c < image.columns; ++c)
            facts.clearFillsAreColour &= image.GetTileFill(c, r) == kGreen;
    // Puts the image back to its default before the next step. It stands between Timed and the
    // next Mark, so its cost is charged to neither step.
    image.ClearToDefault();

    log.Mark();
    for (int i = 0; i < passes; ++i)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) image.SetPixel(x, y, kGreen);
    log.Timed(L"PixelSet: ");
    facts.allocatedAfterSet = CountAllocated(image);
    image.ClearToDefault();

    log.Mark();
    for (int i = 0; i < passes; ++i)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) image.PaintPixel(x, y, 0x0800ff00u, 229);
    log.Timed(L"PixelSetDA: ");
    image.ClearToDefault();

    TPaintContext32 ctx;
    ctx.op = kOpReplace;
    ctx.opacity = 255;
    ctx.colour = TPixel32::FromWord(kGreen);
    log.Mark();
    for (int i = 0; i < passes; ++i)
        for (int y = 0; y < side; ++y) {
            uint32_t* row = image.FirstRowBuffer();
            if (!row) break;
            // The returned pointer isn't needed: the run below replaces all side pixels at full
            // opacity, so whatever the read left in row is overwritten before PutSpan writes it
            // back.
            image.GetSpan(row, 0, y, side);
            ctx.PaintRun(reinterpret_cast<TPixel32*>(row), 0, side);
            image.PutSpan(row, 0, y, side);
        }
    log.Timed(L"Fill Copy (CachePush/Pop): ");
    image.ClearToDefault();
    return facts;
}

void BenchFill64(CBenchLog& log, int side, int passes) {
    log.Section(L"[Fill CImageTile64]");
    CImageTile<CImage64, 128> image;
    if (!image.Resize(side, side)) return;
    log.Mark();
    for (int i = 0; i < passes; ++i) image.Clear(kGreen64);
    log.Timed(L"Fill Once: ");
    image.ClearToDefault();
    log.Mark();
    for (int i = 0; i < passes; ++i)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) image.SetPixel(x, y, kGreen64);
    log.Timed(L"PixelSet: ");
    image.ClearToDefault();
    // The same green as kGreen64, but with 2048 in the top lane instead of 65535, about 3 % of it,
    // so that the pixels have to be blended.
    const uint64_t faint = uint64_t(65535) << 16 | uint64_t(2048) << 48;
    log.Mark();
    for (int i = 0; i < passes; ++i)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) image.BlendPixel(x, y, faint, 58981);
    log.Timed(L"PixelSetDA: ");
    image.ClearToDefault();
    TPaintContext64 ctx;
    ctx.op = kOpReplace;
    ctx.opacity = 65535;
    ctx.colour = TPixel64::FromWord(kGreen64);
    // This span function takes a source row, unlike PaintRun, which works from the context's
    // colour. Both the row and the function are prepared before Mark, outside the timing.
    std::vector<TPixel64> source(size_t(side), TPixel64::FromWord(kGreen64));
    const auto span = ctx.GetSpanFuncImage64();
    log.Mark();
    for (int i = 0; i < passes; ++i)
        for (int y = 0; y < side; ++y) {
            uint64_t* row = image.FirstRowBuffer();
            if (!row) break;
            image.GetSpan(row, 0, y, side);
            span(ctx, reinterpret_cast<TPixel64*>(row), source.data(), side);
            image.PutSpan(row, 0, y, side);
        }
    log.Timed(L"Fill Copy (CachePush/Pop): ");
    image.ClearToDefault();
}

// From 3000 the sizes are 3000, 1500, 750, 375 and 187, as the halving drops the remainder. A
// small start ends early: 8 gives 8, 4, 2 and 1, then 0 fails the size check.
void BenchRotate32(CBenchLog& log, int start) {
    log.Section(L"[Rotate CImage32]");
    int s = start;
    for (int pass = 0; pass < 5; ++pass) {
        log.Line(L"");
        log.Line(Num(s) + L" * " + Num(s) + L" px, 10 times");
        CImage32 dst, src;
        if (s < 1 || !dst.Resize(s, s) || !src.Resize(s, s)) return;
        Checker(dst, 0xffffffffu, 0xff000000u, 8);
        // Written once before the timings, so that the first draws time the drawing and not the
        // system's first touch of the source's pages.
        SetPlainRows(src, 0);
        const int c = s / 2;
        int64_t times[3] = {};
        // Mode 0 is nearest, 1 bilinear on one thread and 2 bilinear on the pool. Modes 1 and 2
        // differ only in the threading, so their times are the pair compared.
        for (int mode = 0; mode < 3; ++mode) {
            log.Mark();
            for (int i = 0; i < 10; ++i) RotateStep(dst, src, i, mode != 0, mode == 2);
            static const wchar_t* const kLabels[] = {L"Rot (NA): ", L"Rot (AA): ",
                                                     L"Rot (AA) MT: "};
            times[mode] = log.Timed(kLabels[mode]);
            if (mode == 2) log.Improvement(L"", uint64_t(times[1]), uint64_t(times[2]));
        }
        s = c;
    }
}

void BenchPushBrushInfo(CBenchLog& log) {
    log.Section(L"[push CBrushInfo]");
    std::vector<CBrushInfo> brushes;
    // Builds a new brush in each round and copies it into the vector, so a timing covers
    // construction, copying and any regrowth of the vector.
    const auto push = [&brushes](int n) {
        for (int i = 0; i < n; ++i) {
            CBrushInfo brush;
            brushes.push_back(brush);
        }
    };
    log.Mark();
    push(1000);
    log.Timed(L"push_back 1000 times CBrushInfo: ");
    log.Mark();
    for (int i = 0; i < 1000; ++i) {
        // The brush is freed at the end of each round, so allocation, construction, the name
        // assignment and destruction are all timed. A failed allocation is skipped.
        std::unique_ptr<CBrushInfo> brush(new (std::nothrow) CBrushInfo());
        if (brush) brush->name = L"abc";
    }
    log.Timed(L"new 1000 times CBrushInfo: ");
    // clear destroys the brushes but keeps the capacity, so the next 100 pushes need no regrowth,
    // unlike the first 1000, which started from an empty vector.
    brushes.clear();
    log.Mark();
    push(100);
    log.Timed(L"push_back 100 times CBrushInfo: ");
    brushes.clear();
    if (brushes.capacity() < 1000) brushes.reserve(1000);
    log.Mark();
    push(1000);
    log.Timed(L"reserve & push_back 1000 times CBrushInfo: ");
}

void BenchPixelSetGet(CBenchLog& log, int side, int passes) {
    log.Section(L"[PixelSet/Get]");
    CImageTile<CImage32, 128> tiled;
    CImage32 plain;
    if (!tiled.Resize(side, side) || !plain.Resize(side, side)) return;
    // Written once before the timings, so that "Set (Plain): " times the writes and not the
    // system's first touch of the image's pages.
    SetPlainRows(plain, 0);
    log.Line(Num(side) + L" * " + Num(side) + L" px, " + Num(passes) + L" times");
    uint32_t* buffer = tiled.FirstRowBuffer();
    if (!buffer) return;
    // Storing the sums in a volatile keeps the compiler from dropping the read loops as unused.
    volatile uint32_t sink = 0;
    // Runs the work passes times between Mark and Timed. The blank line for a new group is written
    // before Mark, so logging isn't timed.
    const auto step = [&](const wchar_t* label, bool gap, auto work) {
        if (gap) log.Line(L"");
        log.Mark();
        for (int i = 0; i < passes; ++i) work();
        log.Timed(label);
    };
    step(L"Set (Tiled): ", true, [&] {
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) tiled.SetPixel(x, y, kGreen);
    });
    step(L"Set (Tiled/Cache): ", false, [&] {
        for (int y = 0; y < side; ++y) {
            tiled.PutSpan(buffer, 0, y, side);
            for (int x = 0; x < side; ++x) buffer[x] = kGreen;
            tiled.GetSpan(buffer, 0, y, side);
        }
    });
    step(L"Set (Tiled/DrawXLine): ", false, [&] {
        for (int y = 0; y < side; ++y) DrawXLine(tiled, 0, side - 1, y, kGreen, 255);
    });
    step(L"Set (Plain): ", true, [&] {
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) SetPixel(plain, x, y, kGreen);
    });
    step(L"Set (Plain/Ptr): ", false, [&] { SetPlainRows(plain, kGreen); });
    step(L"Get (Tiled): ", true, [&] {
        uint32_t sum = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // The allocated flag is checked first so that reading never asks GetTile for a
                // tile that isn't there; such pixels add nothing. For x = 300 the tile is 300 /
                // 128 = 2 and the offset 300 & 127 = 44.
                const CImage32* tile = tiled.IsTileAllocated(x / 128, y / 128)
                                           ? tiled.GetTile(x / 128, y / 128)
                                           : nullptr;
                if (tile) sum += GetPixel(*tile, x & 127, y & 127);
            }
        sink = sum;
    });
    // A read of each row through the row buffer, as the span reader gives it.
    step(L"Get (Tiled/Cache): ", false, [&] { sink = ReadTiledRows(tiled); });
    step(L"Get (Plain): ", true, [&] {
        uint32_t sum = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) sum += GetPixel(plain, x, y);
        sink = sum;
    });
    step(L"Get (Plain/Ptr): ", false, [&] {
        uint32_t sum = 0;
        for (int y = 0; y < side; ++y) {
            const uint32_t* row = plain.RowPtr(y);
            for (int x = 0; x < side; ++x) sum += row[x];
        }
        sink = sum;
    });
    (void)sink;
}

void BenchRasterize(KeshelCanvas& canvas, CBenchLog& log) {
    CMangaEngine* engine = canvas.GetEngine();
    if (!engine) return;
    log.Section(L"[Rasterize]");
    CMultiThreadScope restore;
    CImageTile<CImage32, 128> image;
    if (!image.Resize(engine->GetWidth(), engine->GetHeight())) return;
    const CMangaDrawOption option;
    log.Mark();
    // The clear comes after Mark in all three runs, so each figure includes it and they stay
    // comparable.
    image.ClearToDefault();
    engine->RenderToTiledImage(nullptr, image, option);
    log.Timed(L"Rasterize: ");
    SetMultiThreaded(true);
    log.Mark();
    image.ClearToDefault();
    CMangaEngine::RenderToImageParallel(&image, nullptr, engine, option, nullptr);
    const int64_t a = log.Timed(L"RasterizeFast MT: ");
    SetMultiThreaded(false);
    log.Mark();
    image.ClearToDefault();
    CMangaEngine::RenderToImageParallel(&image, nullptr, engine, option, nullptr);
    const int64_t b = log.Timed(L"RasterizeFast ST: ");
    // The single-threaded time goes first and the multi-threaded one second, the same order as in
    // BenchRotate32.
    log.Improvement(L"", uint64_t(b), uint64_t(a));
}

TTextCacheFacts BenchTextRenderCache(CBenchLog& log) {
    TTextCacheFacts facts;
    CTextRenderer renderer;
    renderer.SetSize(30);
    // The remainder sets how many distinct texts there are: i = 57 gives "7ABC..." with 10 kinds
    // and "57ABC..." with 100.
    const auto text = [](int i, int kinds) { return Num(i % kinds) + L"ABCDEFGHIJKLMN"; };
    log.Mark();
    for (int i = 0; i < 1000; ++i) {
        CImage32 image;
        renderer.DrawSample(image, text(i, 10));
    }
    log.Timed(L"TextRender 1000 times: ");
    // Each count gets a new cache with a capacity of 30, so ten texts fit and a hundred don't.
    // Hits from the first round can't carry over into the second.
    for (int kinds : {10, 100}) {
        CTextRenderCache cache;
        cache.SetCapacity(30);
        int cached = 0;
        log.Mark();
        for (int i = 0; i < 1000; ++i) {
            CImage8 image;
            bool hit = false;
            cache.Render(renderer, image, text(i, kinds), hit);
            cached += hit;
        }
        log.Timed(kinds == 10 ? L"TextRenderCache 1000 times: "
                              : L"TextRenderCache (Overflow) 1000 times: ");
        log.Line(L"Cached Count: " + Num(cached));
        (kinds == 10 ? facts.cached : facts.cachedOverflow) = cached;
    }
    return facts;
}

}  // namespace neet
