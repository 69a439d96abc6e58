// Tile-aligned compositing of 8-bit coverage: source tile meets destination tile, so the work is
// cut into independent per-tile jobs and uniform tiles can be settled without touching a pixel.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/math_util.h"
#include "image/tiles/composite.h"

namespace neet {

namespace {

constexpr int kTile = 128;

// Element of a destination tile row as the depth's coverage span function takes it.
template <class T>
struct TTileElem;
template <>
struct TTileElem<CImage8> {
    using Type = uint8_t;
};
template <>
struct TTileElem<CImage32> {
    using Type = TPixel32;
};
template <>
struct TTileElem<CImage64> {
    using Type = TPixel64;
};

template <class T>
inline typename TTileElem<T>::Type* TileRow(T* tile, int y) {
    return reinterpret_cast<typename TTileElem<T>::Type*>(tile->pixels) + y * kTile;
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
                        T* tile = dst.tiles[dc + dr * dst.columns];
                        if (tile)
                            dst.TouchTileAt(dc, dr);
                        else
                            tile = dst.GetTile(dc, dr);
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
                        T* tile = dst.tiles[index];
                        if (tile) {
                            dst.TouchTile(index);
                        } else if (!source && full && uniformOk) {
                            dst.SetTileValue(dc, dr, PaintFill(ctx, dst.fills[index], fill));
                            return;
                        } else {
                            tile = dst.GetTile(dc, dr);
                            if (!tile) {
                                ok = false;
                                return;
                            }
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

    int threads = std::max(1, static_cast<int>(jobs.size() / 32));
    threads = std::min(threads, GetThreadLimit());
    RunTileCompositeJobGroups(jobs, threads);
    return ok;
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
void TileCompositeGroupEntry(TParallelFuncParam* param) {
    const auto* group =
        static_cast<const TTileCompositeGroup<T>*>(TParallelFuncParam::GetItem(param));
    for (int64_t i : group->indices) group->jobs[i].Run();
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
    const int t = GetThreadCount(threads);
    if (static_cast<size_t>(t) >= jobs.size()) {
        RunTileCompositeJobs(jobs, nullptr);
        return;
    }
    // Round-robin, so that each thread's jobs spread over the whole area.
    std::vector<TTileCompositeGroup<T>> groups(static_cast<size_t>(t));
    for (TTileCompositeGroup<T>& g : groups) {
        g.jobs = jobs.data();
        g.indices.reserve(jobs.size() / t + 1);
    }
    for (size_t i = 0; i < jobs.size(); ++i) groups[i % t].indices.push_back(int64_t(i));
    std::vector<void*> items;
    items.reserve(groups.size());
    for (TTileCompositeGroup<T>& g : groups) items.push_back(&g);
    TParallelFunc func(TileCompositeGroupEntry<T>);
    func.threads = threads;
    func.Run(items);
}

template struct TTileCompositeJob<CImage8>;
template struct TTileCompositeJob<CImage32>;
template struct TTileCompositeJob<CImage64>;
template void TileCompositeJobEntry<CImage8>(TParallelFuncParam*);
template void TileCompositeJobEntry<CImage32>(TParallelFuncParam*);
template void TileCompositeJobEntry<CImage64>(TParallelFuncParam*);
template void TileCompositeGroupEntry<CImage8>(TParallelFuncParam*);
template void TileCompositeGroupEntry<CImage32>(TParallelFuncParam*);
template void TileCompositeGroupEntry<CImage64>(TParallelFuncParam*);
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

}  // namespace neet
