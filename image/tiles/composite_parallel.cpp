// Tile-aligned compositing: source tile meets destination tile, so the work is cut into
// independent per-tile jobs, uniform coverage tiles can be settled without touching a pixel and
// image layers are blended straight in the destination's tile rows.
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

// A thread per 32 jobs, within the pool's limit.
inline int ThreadsForJobs(size_t jobs) {
    return std::min(std::max(1, static_cast<int>(jobs / 32)), GetThreadLimit());
}

// The shared work list of the job runners: each runner takes the next index until none is left.
template <class Job>
struct TTileCompositeQueue {
    const Job* jobs = nullptr;
    int64_t count = 0;
    std::atomic<int64_t> next{0};
};

template <class Job>
void TileCompositeQueueEntry(TParallelFuncParam* param) {
    auto* queue = static_cast<TTileCompositeQueue<Job>*>(TParallelFuncParam::GetItem(param));
    for (int64_t i = queue->next.fetch_add(1, std::memory_order_relaxed); i < queue->count;
         i = queue->next.fetch_add(1, std::memory_order_relaxed))
        queue->jobs[i].Run();
}

template <class Job>
void RunTileCompositeQueue(const std::vector<Job>& jobs, int threads) {
    const size_t runners = std::min(static_cast<size_t>(GetThreadCount(threads)), jobs.size());
    if (runners == 0) return;
    // Every runner takes the next job until none is left, so a thread that starts late or is
    // held up elsewhere leaves its share to the others instead of keeping them waiting.
    TTileCompositeQueue<Job> queue;
    queue.jobs = jobs.data();
    queue.count = static_cast<int64_t>(jobs.size());
    std::vector<void*> items(runners, &queue);
    TParallelFunc func(TileCompositeQueueEntry<Job>);
    func.threads = threads;
    func.Run(items);
}

// A destination tile row as the depth's span functions take it.
template <class T>
inline typename TRowKind<T>::Elem* TileRow(T* tile, int y) {
    return reinterpret_cast<typename TRowKind<T>::Elem*>(tile->pixels) + y * kTile;
}
inline const uint8_t* TileRow8(const CImage8* tile, int y) {
    return tile->pixels + y * kTile;
}

// The context's single-pixel result for a whole uniform tile: fill value in, fill value out.
inline uint8_t PaintFill(const TPaintContext8& ctx, uint8_t fill, uint8_t coverage) {
    return ctx.PaintPixelCoverage8(&fill, &coverage);
}
inline uint32_t PaintFill(const TPaintContext32& ctx, uint32_t fill, uint8_t coverage) {
    const TPixel32 p = TPixel32::FromWord(fill);
    return ctx.PaintPixelCoverage8(&p, &coverage).ToWord();
}
inline uint64_t PaintFill(const TPaintContext64& ctx, uint64_t fill, uint8_t coverage) {
    const TPixel64 p = TPixel64::FromWord(fill);
    return ctx.PaintPixelCoverage8(&p, &coverage).ToWord();
}

// Span positions make these contexts paint differently per pixel, so no tile of theirs is uniform.
template <class Ctx>
inline bool PaintsPerPosition(const Ctx& ctx) {
    return ctx.texture != nullptr || ctx.falloff != nullptr;
}

// The destination tile a cell is composited into: one that exists counts the access, a missing
// one is made (null when it cannot be had).
template <class T>
T* TileToWrite(CImageTile<T, 128>& dst, int col, int row) {
    const int index = col + row * dst.columns;
    if (T* tile = dst.tiles[index]) {
        dst.TouchTile(index);
        return tile;
    }
    return dst.GetTile(col, row);
}

// Composites rows part.y .. part.y + part.h - 1 of one tile pair; ctx receives the span positions.
template <class T, class Ctx>
void CompositeTileRows(Ctx& ctx, typename Ctx::SpanCoverage8 fn, const CImage8* source,
                       uint8_t fill, T* destination, const TRect& tile, const TRect& part) {
    uint8_t fillRow[kTile];
    if (!source) std::memset(fillRow + part.x, fill, static_cast<size_t>(part.w));
    for (int y = part.y; y < part.y + part.h; ++y) {
        const uint8_t* src = source ? TileRow8(source, y) : fillRow;
        ctx.x = tile.x + part.x;
        ctx.y = tile.y + y;
        fn(ctx, TileRow(destination, y) + part.x, src + part.x, part.w);
    }
}

// The walk over the tile cells of rect, clipped to the cells whose destination lies in the grid.
// visit(col, row, part, source tile or null, fill, full) is called for every cell not skipped.
template <class T, class Ctx, class Visit>
void ForEachTileCell(const Ctx& ctx, const CImageTile<T, 128>& dst, int dx, int dy,
                     const CImageTile<CImage8, 128>& src, const TRect& rect, Visit visit) {
    TRect cells = rect;
    cells.ToGridCells(kTile);
    const int64_t offCol = dx / kTile, offRow = dy / kTile;
    const int64_t c0 = std::max<int64_t>(cells.x, -offCol);
    const int64_t c1 = std::min<int64_t>(int64_t(cells.x) + cells.w, dst.columns - offCol);
    const int64_t r0 = std::max<int64_t>(cells.y, -offRow);
    const int64_t r1 = std::min<int64_t>(int64_t(cells.y) + cells.h, dst.rows - offRow);
    const bool skipEmpty = MaySkipEmptySourceRows(ctx, src);
    for (int64_t r = r0; r < r1; ++r) {
        for (int64_t c = c0; c < c1; ++c) {
            const TRect square(int(c * kTile), int(r * kTile), kTile, kTile);
            TRect part = TRect::Intersect(square, rect);
            if (part.w <= 0 || part.h <= 0) continue;
            part.Offset(-square.x, -square.y);
            const CImage8* source =
                src.InGrid(int(c), int(r)) ? src.tiles[c + r * src.columns] : nullptr;
            const uint8_t fill = src.GetTileFill(int(c), int(r));
            const bool full = part.w == kTile && part.h == kTile;
            if (skipEmpty && !source && fill == 0 && full) continue;
            visit(int(c + offCol), int(r + offRow), square, part, source, fill, full);
        }
    }
}

template <class T, class Ctx>
bool CompositeTilesSerial(Ctx& ctx, CImageTile<T, 128>& dst, int dx, int dy,
                          const CImageTile<CImage8, 128>& src, const TRect& rect) {
    if (!IsTileAligned(dx, dy)) return false;
    const typename Ctx::SpanCoverage8 fn = ctx.GetSpanFuncCoverage8();
    bool ok = true;  // false once a destination tile could not be had
    ForEachTileCell(ctx, dst, dx, dy, src, rect,
                    [&](int dc, int dr, const TRect& square, const TRect& part,
                        const CImage8* source, uint8_t fill, bool) {
                        T* tile = TileToWrite(dst, dc, dr);
                        if (!tile) {
                            ok = false;
                            return;
                        }
                        CompositeTileRows(ctx, fn, source, fill, tile, square, part);
                    });
    return ok;
}

template <class T, class Ctx>
bool CompositeTilesParallelT(Ctx& ctx, CImageTile<T, 128>& dst, int dx, int dy,
                             const CImageTile<CImage8, 128>& src, const TRect& rect) {
    if (!IsTileAligned(dx, dy)) return false;
    TRect cells = rect;
    cells.ToGridCells(kTile);
    if (int64_t(std::max(cells.w, 0)) * std::max(cells.h, 0) < 16)
        return CompositeTilesSerial(ctx, dst, dx, dy, src, rect);

    // Every allocation happens here, on the calling thread, before any job runs.
    std::vector<TTileCompositeJob<T>> jobs;
    const bool uniformOk = !PaintsPerPosition(ctx);
    bool ok = true;  // false once a destination tile could not be had
    ForEachTileCell(ctx, dst, dx, dy, src, rect,
                    [&](int dc, int dr, const TRect& square, const TRect& part,
                        const CImage8* source, uint8_t fill, bool full) {
                        const int index = dc + dr * dst.columns;
                        if (!dst.tiles[index] && !source && full && uniformOk) {
                            dst.SetTileValue(dc, dr, PaintFill(ctx, dst.fills[index], fill));
                            return;
                        }
                        T* tile = TileToWrite(dst, dc, dr);
                        if (!tile) {
                            ok = false;
                            return;
                        }
                        TTileCompositeJob<T> job;
                        job.context = &ctx;
                        job.source = source;
                        job.fill = fill;
                        job.destination = tile;
                        job.tile = square;
                        job.part = part;
                        jobs.push_back(job);
                    });

    RunTileCompositeJobGroups(jobs, ThreadsForJobs(jobs.size()));
    return ok;
}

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
    RunTileCompositeQueue(jobs, ThreadsForJobs(jobs.size()));
    return dst.CountFailedAllocations() == failed;
}
}  // namespace

// --- Jobs and runners ----------------------------------------------------------------------------

template <class T>
void TTileCompositeJob<T>::Run() const {
    if (!context || !destination || part.w <= 0 || part.h <= 0) return;
    Context local = *context;
    CompositeTileRows(local, local.GetSpanFuncCoverage8(), source, fill, destination, tile, part);
}

template <class T>
void TileCompositeJobEntry(TParallelFuncParam* param) {
    static_cast<const TTileCompositeJob<T>*>(TParallelFuncParam::GetItem(param))->Run();
}

template <class T>
int RunTileCompositeJobs(const std::vector<TTileCompositeJob<T>>& jobs, TProgressFunc progress) {
    std::vector<void*> items;
    items.reserve(jobs.size());
    for (const TTileCompositeJob<T>& job : jobs)
        items.push_back(const_cast<TTileCompositeJob<T>*>(&job));
    TParallelFunc func(TileCompositeJobEntry<T>, progress);
    func.Run(items);
    return func.state;
}

template <class T>
void RunTileCompositeJobGroups(const std::vector<TTileCompositeJob<T>>& jobs, int threads) {
    RunTileCompositeQueue(jobs, threads);
}

template struct TTileCompositeJob<CImage8>;
template struct TTileCompositeJob<CImage32>;
template struct TTileCompositeJob<CImage64>;
template void TileCompositeJobEntry<CImage8>(TParallelFuncParam*);
template void TileCompositeJobEntry<CImage32>(TParallelFuncParam*);
template void TileCompositeJobEntry<CImage64>(TParallelFuncParam*);
template int RunTileCompositeJobs<CImage8>(const std::vector<TTileCompositeJob<CImage8>>&,
                                           TProgressFunc);
template int RunTileCompositeJobs<CImage32>(const std::vector<TTileCompositeJob<CImage32>>&,
                                            TProgressFunc);
template int RunTileCompositeJobs<CImage64>(const std::vector<TTileCompositeJob<CImage64>>&,
                                            TProgressFunc);
template void RunTileCompositeJobGroups<CImage8>(const std::vector<TTileCompositeJob<CImage8>>&,
                                                 int);
template void RunTileCompositeJobGroups<CImage32>(const std::vector<TTileCompositeJob<CImage32>>&,
                                                  int);
template void RunTileCompositeJobGroups<CImage64>(const std::vector<TTileCompositeJob<CImage64>>&,
                                                  int);

// --- Entry points --------------------------------------------------------------------------------

bool CompositeTiles(TPaintContext8& ctx, CImageTile<CImage8, 128>& dst, int dx, int dy,
                    const CImageTile<CImage8, 128>& src, const TRect& rect) {
    return CompositeTilesSerial(ctx, dst, dx, dy, src, rect);
}
bool CompositeTilesFrom8(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int dx, int dy,
                         const CImageTile<CImage8, 128>& src, const TRect& rect) {
    return CompositeTilesSerial(ctx, dst, dx, dy, src, rect);
}
bool CompositeTilesFrom8(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst, int dx, int dy,
                         const CImageTile<CImage8, 128>& src, const TRect& rect) {
    return CompositeTilesSerial(ctx, dst, dx, dy, src, rect);
}

bool CompositeTilesParallel(TPaintContext8& ctx, CImageTile<CImage8, 128>& dst, int dx, int dy,
                            const CImageTile<CImage8, 128>& src, const TRect& rect) {
    return CompositeTilesParallelT(ctx, dst, dx, dy, src, rect);
}
bool CompositeTilesFrom8Parallel(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int dx,
                                 int dy, const CImageTile<CImage8, 128>& src, const TRect& rect) {
    return CompositeTilesParallelT(ctx, dst, dx, dy, src, rect);
}
bool CompositeTilesFrom8Parallel(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst, int dx,
                                 int dy, const CImageTile<CImage8, 128>& src, const TRect& rect) {
    return CompositeTilesParallelT(ctx, dst, dx, dy, src, rect);
}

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
