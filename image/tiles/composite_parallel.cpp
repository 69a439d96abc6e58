// Tile-aligned compositing of image layers onto layers of their depth: source tile meets
// destination tile, so the layer is blended straight in the destination's tile rows, serially
// or as independent per-tile jobs.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "base/numeric/math_util.h"
#include "image/plain/blit.h"
#include "image/tiles/composite.h"
#include "image/tiles/masked_rows_internal.h"

namespace neet {

namespace {

constexpr int kTile = 128;

using masked_rows::GrowDirty;
using masked_rows::TRowKind;

// --- Image layers onto image layers of the same depth --------------------------------------------
// The row compositor's results, allocations and counters, without its round trip through row
// buffers: an allocated destination tile row is blended where it lies, an unallocated one in a
// row on the stack that is stored only where PutSpan would have stored it.

template <class T>
using TImageSpan =
    decltype(TRowKind<T>::SpanFunc(std::declval<const typename TTileTraits<T>::Context&>()));

// One destination tile cell of an image composite; part and origin are in destination pixels.
template <class T>
struct TImageTileJob {
    using Tile = CImageTile<T, 128>;
    using Context = typename TTileTraits<T>::Context;
    using Elem = typename TRowKind<T>::Elem;
    using Pixel = typename Tile::Pixel;

    const Context* context = nullptr;
    TImageSpan<T> fn = nullptr;
    Tile* dst = nullptr;
    const T* source = nullptr;  // null: the source tile is its fill value
    Pixel sourceFill = 0;
    int col = 0, row = 0;  // destination cell
    TRect part;            // destination pixels inside the cell

    // Rows through ctx, which receives the span positions.
    void RunWith(Context& ctx) const {
        const int index = col + row * dst->columns;
        const int x0 = part.x & (kTile - 1), y0 = part.y & (kTile - 1);
        Elem fillRow[kTile];
        Elem scratch[kTile];
        if (!source) std::fill_n(fillRow, kTile, Elem::FromWord(sourceFill));
        ctx.x = part.x;
        // PutSpan counts 2 per row stored in an allocated tile. Counted once at the end: jobs
        // on neighbouring tiles share the counters' cache lines.
        uint64_t count = 0;
        for (int ty = y0; ty < y0 + part.h; ++ty) {
            const Elem* s =
                source ? reinterpret_cast<const Elem*>(source->pixels) + ty * kTile : fillRow;
            ctx.y = part.y + (ty - y0);
            if (T* tile = dst->tiles[index]) {
                fn(ctx, reinterpret_cast<Elem*>(tile->pixels) + ty * kTile + x0, s + x0, part.w);
                count += 2;
                continue;
            }
            const Pixel fill = dst->fills[index];
            std::fill_n(scratch, kTile, Elem::FromWord(fill));
            fn(ctx, scratch + x0, s + x0, part.w);
            if (fill == dst->defaultFill && AllZeroRow(scratch)) continue;
            T* tile = dst->GetTileNoCheck(col, row);
            if (!tile) continue;  // counted by the image; the caller compares
            std::memcpy(reinterpret_cast<Elem*>(tile->pixels) + ty * kTile, scratch,
                        sizeof scratch);
        }
        if (count != 0 && !dst->noCount)
            __atomic_fetch_add(&dst->records[index].changeCounter, count, __ATOMIC_RELAXED);
    }

    void Run() const {
        Context local = *context;
        RunWith(local);
    }

    static bool AllZeroRow(const Elem* row) {
        Pixel acc = 0;
        for (int i = 0; i < kTile; ++i) {
            Pixel w;
            std::memcpy(&w, row + i, sizeof w);
            acc |= w;
        }
        return acc == 0;
    }
};

// The walk of both forms: clips as the row compositor does, skips the tile rows it would skip,
// grows the dirty rectangle over every row it would write and hands each cell to run as a job.
template <class T, class Run>
bool ForEachImageTileJob(typename TTileTraits<T>::Context& ctx, CImageTile<T, 128>& dst, int dx,
                         int dy, const CImageTile<T, 128>& src, const TRect& rect, Run run) {
    if (!IsTileAligned(dx, dy) || &dst == &src) return false;
    TRect r = TRect::Intersect(rect, TRect(0, 0, src.width, src.height));
    if (r.w <= 0 || r.h <= 0) return false;
    const int64_t tx = int64_t(r.x) + dx, ty = int64_t(r.y) + dy;
    if (tx < INT_MIN || tx > INT_MAX || ty < INT_MIN || ty > INT_MAX) return false;
    BltRect b(r.x, r.y, r.w, r.h, int(tx), int(ty));
    if (!ClipBlt(src.width, src.height, dst.width, dst.height, b)) return false;
    const bool skipEmpty = MaySkipEmptySourceRows(ctx, src);
    const int offCol = dx / kTile, offRow = dy / kTile;
    const int yEnd = b.dstY + b.height, xEnd = b.dstX + b.width;
    TImageTileJob<T> job;
    job.context = &ctx;
    job.fn = TRowKind<T>::SpanFunc(ctx);
    job.dst = &dst;
    for (int y0 = b.dstY; y0 < yEnd;) {
        const int row = y0 / kTile;
        const int y1 = std::min(yEnd, (row + 1) * kTile);
        // Every row of one tile row reads the same source tiles, so one look serves the band.
        if (!skipEmpty || src.SpanHasContent(b.srcX, y0 - dy, b.width)) {
            for (int x0 = b.dstX; x0 < xEnd;) {
                const int col = x0 / kTile;
                const int x1 = std::min(xEnd, (col + 1) * kTile);
                const int sc = col - offCol, sr = row - offRow;
                job.source = src.tiles[sc + sr * src.columns];
                job.sourceFill = src.GetTileFill(sc, sr);
                job.col = col;
                job.row = row;
                job.part = TRect(x0, y0, x1 - x0, y1 - y0);
                run(job);
                x0 = x1;
            }
            for (int y = y0; y < y1; ++y) GrowDirty(ctx, b.dstX, y, b.width);
        }
        y0 = y1;
    }
    return true;
}

template <class T>
bool CompositeImageTilesT(typename TTileTraits<T>::Context& ctx, CImageTile<T, 128>& dst, int dx,
                          int dy, const CImageTile<T, 128>& src, const TRect& rect) {
    const uint64_t failed = dst.CountFailedAllocations();
    const bool walked = ForEachImageTileJob(ctx, dst, dx, dy, src, rect,
                                            [&](const TImageTileJob<T>& j) { j.RunWith(ctx); });
    return walked && dst.CountFailedAllocations() == failed;
}

template <class T>
bool CompositeImageTilesParallelT(typename TTileTraits<T>::Context& ctx, CImageTile<T, 128>& dst,
                                  int dx, int dy, const CImageTile<T, 128>& src,
                                  const TRect& rect) {
    const uint64_t failed = dst.CountFailedAllocations();
    std::vector<TImageTileJob<T>> jobs;
    const bool walked = ForEachImageTileJob(ctx, dst, dx, dy, src, rect,
                                            [&](const TImageTileJob<T>& j) { jobs.push_back(j); });
    if (!walked) return false;
    // Each job owns its destination cell: the tiles it may make and their counters (atomic) are
    // its own, and the walk above already grew the dirty rectangle.
    RunTileJobQueue(jobs, TileBlendThreads(jobs.size()));
    return dst.CountFailedAllocations() == failed;
}
}  // namespace

// --- Entry points --------------------------------------------------------------------------------

bool CompositeImageTiles(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int dx, int dy,
                         const CImageTile<CImage32, 128>& src, const TRect& rect) {
    return CompositeImageTilesT(ctx, dst, dx, dy, src, rect);
}
bool CompositeImageTiles(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst, int dx, int dy,
                         const CImageTile<CImage64, 128>& src, const TRect& rect) {
    return CompositeImageTilesT(ctx, dst, dx, dy, src, rect);
}
bool CompositeImageTilesParallel(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int dx,
                                 int dy, const CImageTile<CImage32, 128>& src, const TRect& rect) {
    return CompositeImageTilesParallelT(ctx, dst, dx, dy, src, rect);
}
bool CompositeImageTilesParallel(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst, int dx,
                                 int dy, const CImageTile<CImage64, 128>& src, const TRect& rect) {
    return CompositeImageTilesParallelT(ctx, dst, dx, dy, src, rect);
}

}  // namespace neet
