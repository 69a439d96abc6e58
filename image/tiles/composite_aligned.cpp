// Tile-aligned compositing: one template over the destination and source tile classes walks the
// tile cells, settles the ones it may without touching a pixel and blends the others straight
// between the two tiles' pixel rows, on the calling thread or as per-tile jobs. The one-pass
// restore and blend settles tiles the same way and hands each cell's rows to the pool in bands.
#include "image/tiles/composite_aligned.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "base/numeric/math_util.h"
#include "base/system/index_queue.h"
#include "image/tiles/masked_rows_internal.h"

namespace neet {

namespace {

constexpr int kTile = 128;
// Below this many tile cells the parallel entry stays serial.
constexpr int64_t kParallelCells = 16;
// Jobs per thread a one-pass restore and blend aims for when it splits cells into bands: two
// even out uneven cells, and each further band repeats its cell's per-band set-up (the dab parts
// it paints, the blend's context) and hands more rows of a tile from core to core.
constexpr size_t kRestoreBlendJobsPerThread = 2;

using masked_rows::TRowKind;
using masked_rows::TRowSpan;

// A pixel word of a tiled image as the spans' row element, and back.
template <class Elem, class Word>
inline Elem ElemOf(Word w) {
    if constexpr (std::is_same_v<Elem, TPixel32> || std::is_same_v<Elem, TPixel64>)
        return Elem::FromWord(w);
    else
        return Elem(w);
}
template <class Word, class Elem>
inline Word WordOf(Elem e) {
    if constexpr (std::is_same_v<Elem, TPixel32> || std::is_same_v<Elem, TPixel64>)
        return e.ToWord();
    else
        return Word(e);
}

// What one (destination, source) pair works with.
template <class T, class S>
struct TPair {
    using DstTiles = CImageTile<T, 128>;
    using SrcTiles = CImageTile<S, 128>;
    using Context = typename TTileTraits<T>::Context;
    using DstElem = typename TRowKind<T>::Elem;
    using SrcElem = typename TRowKind<S>::Elem;
    using DstPixel = typename DstTiles::Pixel;
    using SrcPixel = typename SrcTiles::Pixel;
    using Span = TRowSpan<T, S, Context>;

    static DstElem* DstRow(T* tile, int y) {
        return reinterpret_cast<DstElem*>(tile->pixels) + y * DstTiles::kTileRowElems;
    }
    static const SrcElem* SrcRow(const S* tile, int y) {
        return reinterpret_cast<const SrcElem*>(tile->pixels) + y * SrcTiles::kTileRowElems;
    }

    // The span applied to one pixel: the fill a whole uniform tile takes under a uniform source.
    static DstPixel PaintValue(const Context& ctx, const Span& span, DstPixel d, SrcPixel s) {
        DstElem p = ElemOf<DstElem>(d);
        const SrcElem v = ElemOf<SrcElem>(s);
        span(ctx, &p, 0, &v, 0, 1);
        if constexpr (TRowKind<T>::kBits)
            return DstPixel(p & 1);
        else
            return WordOf<DstPixel>(p);
    }

    // The tile step: rows part.y .. part.y + part.h - 1, each after ctx receives its position.
    static void BlendRows(Context& ctx, const Span& span, const S* source, SrcPixel fill,
                          T* destination, const TRect& tile, const TRect& part) {
        SrcElem fillRow[kTile];
        if (!source) std::fill_n(fillRow + part.x, part.w, ElemOf<SrcElem>(fill));
        for (int y = part.y; y < part.y + part.h; ++y) {
            ctx.x = tile.x + part.x;
            ctx.y = tile.y + y;
            span(ctx, DstRow(destination, y), part.x, source ? SrcRow(source, y) : fillRow, part.x,
                 part.w);
        }
    }
};

// Span positions make these contexts paint differently per pixel, so no tile of theirs is uniform.
template <class Ctx>
inline bool PaintsPerPosition(const Ctx& ctx) {
    return ctx.texture != nullptr || ctx.falloff != nullptr;
}

// One tile cell of rect whose destination lies on the grid.
template <class S>
struct TCell {
    int dstCol = 0, dstRow = 0;
    TRect square;  // the source tile's square, source coordinates
    TRect part;    // inside the square, tile coordinates
    const S* source = nullptr;
    typename TTileTraits<S>::Pixel fill = 0;
    bool full = false;
};

// Calls visit(cell) for every cell of rect that lands on the destination's grid and is not
// skipped, row by row; false when no cell of rect lands on the grid.
template <class T, class S, class Visit>
bool ForEachCell(const typename TTileTraits<T>::Context& ctx, const CImageTile<T, 128>& dst, int dx,
                 int dy, const CImageTile<S, 128>& src, const TRect& rect, Visit visit) {
    if (rect.w <= 0 || rect.h <= 0) return false;
    TRect cells = rect;
    cells.ToGridCells(kTile);
    const int64_t offCol = dx / kTile, offRow = dy / kTile;
    // Cells whose square's corner fits an int, on the destination's grid.
    const int64_t lo = INT_MIN / kTile, hi = INT_MAX / kTile + 1;
    const int64_t c0 = std::max<int64_t>({cells.x, -offCol, lo});
    const int64_t c1 = std::min<int64_t>({int64_t(cells.x) + cells.w, dst.columns - offCol, hi});
    const int64_t r0 = std::max<int64_t>({cells.y, -offRow, lo});
    const int64_t r1 = std::min<int64_t>({int64_t(cells.y) + cells.h, dst.rows - offRow, hi});
    if (c0 >= c1 || r0 >= r1) return false;
    // The span must keep pixels under a zero source, not only the code say so: some depths'
    // defaults paint there.
    const bool skipZero =
        PaintOpNeedsCoverage(ctx.op) && SpanKeepsZeroSource(ctx, TTileTraits<S>::kSpanSource);
    bool any = false;
    for (int64_t r = r0; r < r1; ++r) {
        for (int64_t c = c0; c < c1; ++c) {
            TCell<S> cell;
            cell.square = TRect(int(c * kTile), int(r * kTile), kTile, kTile);
            cell.part = TRect::Intersect(cell.square, rect);
            if (cell.part.w <= 0 || cell.part.h <= 0) continue;
            any = true;
            cell.part.Offset(-cell.square.x, -cell.square.y);
            const bool inSource = src.InGrid(int(c), int(r));
            cell.source = inSource ? src.tiles[c + r * src.columns] : nullptr;
            cell.fill = src.GetTileFill(int(c), int(r));
            cell.full = cell.part.w == kTile && cell.part.h == kTile;
            if (skipZero && !cell.source && cell.fill == 0 && cell.full) continue;
            cell.dstCol = int(c + offCol);
            cell.dstRow = int(r + offRow);
            visit(cell);
        }
    }
    return any;
}

// The destination tile a cell is blended into: one that exists counts the access, a missing one
// is made (null when it cannot be had).
template <class T>
T* TileToWrite(CImageTile<T, 128>& dst, int col, int row) {
    const int index = col + row * dst.columns;
    if (T* tile = dst.tiles[index]) {
        dst.TouchTile(index);
        return tile;
    }
    return dst.GetTile(col, row);
}

template <class T, class S>
bool BlendSerial(typename TTileTraits<T>::Context& ctx, CImageTile<T, 128>& dst, int dx, int dy,
                 const CImageTile<S, 128>& src, const TRect& rect) {
    using P = TPair<T, S>;
    if (!IsTileAligned(dx, dy)) return false;
    const typename P::Span span(ctx);
    bool ok = true;  // false once a destination tile could not be had
    const bool any = ForEachCell(ctx, dst, dx, dy, src, rect, [&](const TCell<S>& cell) {
        T* tile = TileToWrite(dst, cell.dstCol, cell.dstRow);
        if (!tile) {
            ok = false;
            return;
        }
        P::BlendRows(ctx, span, cell.source, cell.fill, tile, cell.square, cell.part);
    });
    return any && ok;
}

template <class T, class S>
bool BlendParallel(typename TTileTraits<T>::Context& ctx, CImageTile<T, 128>& dst, int dx, int dy,
                   const CImageTile<S, 128>& src, const TRect& rect) {
    using P = TPair<T, S>;
    if (!IsTileAligned(dx, dy)) return false;
    TRect cells = rect;
    cells.ToGridCells(kTile);
    if (rect.w <= 0 || rect.h <= 0 || int64_t(cells.w) * cells.h < kParallelCells)
        return BlendSerial(ctx, dst, dx, dy, src, rect);

    // Every allocation, count and fill change happens here, before any job runs.
    const typename P::Span span(ctx);
    const bool uniformOk = !PaintsPerPosition(ctx);
    std::vector<TTileBlendJob<T, S>> jobs;
    bool ok = true;  // false once a destination tile could not be had
    const bool any = ForEachCell(ctx, dst, dx, dy, src, rect, [&](const TCell<S>& cell) {
        const int index = cell.dstCol + cell.dstRow * dst.columns;
        if (!dst.tiles[index] && !cell.source && cell.full && uniformOk) {
            dst.SetTileValue(cell.dstCol, cell.dstRow,
                             P::PaintValue(ctx, span, dst.fills[index], cell.fill));
            return;
        }
        T* tile = TileToWrite(dst, cell.dstCol, cell.dstRow);
        if (!tile) {
            ok = false;
            return;
        }
        TTileBlendJob<T, S> job;
        job.context = &ctx;
        job.source = cell.source;
        job.fill = cell.fill;
        job.destination = tile;
        job.tile = cell.square;
        job.part = cell.part;
        jobs.push_back(job);
    });
    RunTileBlendJobs(jobs, TileBlendThreads(jobs.size()));
    return any && ok;
}

// --- Restore and blend in one pass ---------------------------------------------------------------

// The rows of one cell: a copy from the backup (its tile, or its fill) over [copyY0, copyY1) of
// the columns [copyX, copyX + copyW), then the blend of its part.
template <class T, class S>
struct TRestoreBlendCell {
    using DstPixel = typename CImageTile<T, 128>::Pixel;
    using SrcPixel = typename CImageTile<S, 128>::Pixel;

    T* tile = nullptr;
    int index = 0;  // in the destination's grid
    // The copy; copyY1 <= copyY0 for none.
    const T* copyFrom = nullptr;
    DstPixel copyFill = 0;
    int copyX = 0, copyW = 0, copyY0 = 0, copyY1 = 0;
    // The copy took the cell's tile away for its fill.
    bool freed = false;
    // The blend; blend false for none.
    bool blend = false;
    const S* source = nullptr;
    SrcPixel fill = 0;
    TRect square;
    TRect part;
};

// One band of rows [y0, y1) of one cell.
template <class T, class S>
struct TRestoreBlendJob {
    using Context = typename TTileTraits<T>::Context;
    const Context* context = nullptr;
    const TRestoreBlendCell<T, S>* cell = nullptr;
    int y0 = 0, y1 = 0;
    // The source rows owed to the hook, [hookY0, hookY1); none without a hook.
    const TSourceRowsHook* hook = nullptr;
    int hookY0 = 0, hookY1 = 0;

    void Run() const {
        using P = TPair<T, S>;
        using DstPixel = typename P::DstPixel;
        const TRestoreBlendCell<T, S>& c = *cell;
        if (hook) hook->rows(hook->context, c.source, hookY0, hookY1);
        auto* pixels = reinterpret_cast<DstPixel*>(c.tile->pixels);
        const int from = std::max(y0, c.copyY0), to = std::min(y1, c.copyY1);
        for (int y = from; y < to; ++y) {
            DstPixel* row = pixels + y * kTile + c.copyX;
            if (c.copyFrom)
                std::copy_n(
                    reinterpret_cast<const DstPixel*>(c.copyFrom->pixels) + y * kTile + c.copyX,
                    c.copyW, row);
            else
                std::fill_n(row, c.copyW, c.copyFill);
        }
        if (!c.blend) return;
        TRect part = c.part;
        const int top = std::max(part.y, y0), bottom = std::min(part.y + part.h, y1);
        if (bottom <= top) return;
        part.y = top;
        part.h = bottom - top;
        // Span positions are written per row: each band has its own copy of the context.
        Context local = *context;
        const typename P::Span span(local);
        P::BlendRows(local, span, c.source, c.fill, c.tile, c.square, part);
    }
};

template <class T, class S>
void RunRestoreBlendJob(void* jobs, int64_t index) {
    static_cast<const TRestoreBlendJob<T, S>*>(jobs)[index].Run();
}

template <class Pixel>
bool RowIsZero(const Pixel* row, int n) {
    for (int i = 0; i < n; ++i)
        if (row[i] != 0) return false;
    return true;
}

// Both images' first row buffers, each asked for as a row copy asks (a failure counts on each).
template <class T>
bool RowBuffersOf(const CImageTile<T, 128>& source, const CImageTile<T, 128>& destination) {
    const bool fromSource = source.FirstRowBuffer() != nullptr;
    const bool fromDestination = destination.FirstRowBuffer() != nullptr;
    return fromSource && fromDestination;
}

template <class T, class S>
bool RestoreBlend(typename TTileTraits<T>::Context& ctx, CImageTile<T, 128>& dst,
                  const CImageTile<T, 128>& backup, int dx, int dy, const CImageTile<S, 128>& src,
                  const TRect& rect, int threads, const TSourceRowsHook* hook) {
    using P = TPair<T, S>;
    using Cell = TRestoreBlendCell<T, S>;
    using DstPixel = typename P::DstPixel;
    static_assert(TTileTraits<T>::kBits >= 8, "1-bit rows are packed");
    if (&dst == &backup || dst.width != backup.width || dst.height != backup.height) return false;
    if (!IsTileAligned(dx, dy) || rect.w <= 0 || rect.h <= 0) return false;
    if (rect.x < 0 || rect.y < 0 || rect.x > dst.width - rect.w || rect.y > dst.height - rect.h)
        return false;

    const TRect image(0, 0, dst.width, dst.height);
    const int c0 = rect.x / kTile, c1 = (rect.Right() - 1) / kTile;
    const int r0 = rect.y / kTile, r1 = (rect.Bottom() - 1) / kTile;
    const int cols = c1 - c0 + 1;
    std::vector<Cell> cells(size_t(cols) * size_t(r1 - r0 + 1));
    auto cellAt = [&](int col, int row) -> Cell& {
        return cells[size_t(row - r0) * size_t(cols) + size_t(col - c0)];
    };

    // The copy, cell by cell, with every tile, fill and count settled as the copy would.
    for (int row = r0; row <= r1; ++row) {
        for (int col = c0; col <= c1; ++col) {
            const TRect square =
                TRect::Intersect(TRect(col * kTile, row * kTile, kTile, kTile), image);
            const TRect part = TRect::Intersect(square, rect);
            const int i = col + row * dst.columns;
            Cell& cell = cellAt(col, row);
            cell.index = i;
            const int si = col + row * backup.columns;
            const T* from = backup.tiles[si];
            const DstPixel fill = backup.fills[si];
            if (part == square) {
                // A whole cell moves as a tile: a uniform backup tile leaves none behind.
                if (from) {
                    if (dst.GetTileForOverwrite(col, row)) {
                        cell.copyFrom = from;
                        cell.copyX = 0;
                        cell.copyW = kTile;
                        cell.copyY0 = 0;
                        cell.copyY1 = kTile;
                        dst.fills[i] = fill;
                        dst.TouchTile(i);
                    }
                } else {
                    cell.freed = dst.tiles[i] != nullptr;
                    dst.SetTileValue(col, row, fill);
                }
            } else if (RowBuffersOf(backup, dst)) {
                // Rows that would leave an untouched default tile all zero write nothing; the
                // first other row makes the tile, and each row after it counts as a write.
                const int x = part.x - square.x, n = part.w;
                const int y0 = part.y - square.y, y1 = y0 + part.h;
                int y = y0;
                const bool had = dst.tiles[i] != nullptr;
                if (!had) {
                    const bool mayPass =
                        dst.fills[i] == dst.defaultFill && (n == kTile || dst.defaultFill == 0);
                    bool made = false;
                    for (; y < y1 && !made; ++y) {
                        if (mayPass &&
                            (from ? RowIsZero(reinterpret_cast<const DstPixel*>(from->pixels) +
                                                  y * kTile + x,
                                              n)
                                  : fill == 0))
                            continue;
                        if (dst.GetTileNoCheck(col, row)) {
                            made = true;
                            cell.copyY0 = y;
                        }
                    }
                    if (made) cell.copyY1 = y1;
                } else {
                    cell.copyY0 = y0;
                    cell.copyY1 = y1;
                }
                if (dst.tiles[i] && y < y1 && !dst.noCount)
                    __atomic_fetch_add(&dst.records[i].changeCounter, 2 * uint64_t(y1 - y),
                                       __ATOMIC_RELAXED);
                cell.copyFrom = from;
                cell.copyFill = fill;
                cell.copyX = x;
                cell.copyW = n;
            }
            dst.TouchTileAt(col, row);
        }
    }

    // The blend's cells, settled as the blend settles them (its parallel form past 16 cells).
    const TRect srcRect = rect.Translated(-dx, -dy);
    TRect gridCells = srcRect;
    gridCells.ToGridCells(kTile);
    const bool parallelForm = int64_t(gridCells.w) * gridCells.h >= kParallelCells;
    const typename P::Span span(ctx);
    const bool uniformOk = parallelForm && !PaintsPerPosition(ctx);
    ForEachCell(ctx, dst, dx, dy, src, srcRect, [&](const TCell<S>& c) {
        const int index = c.dstCol + c.dstRow * dst.columns;
        if (uniformOk && !dst.tiles[index] && !c.source && c.full) {
            dst.SetTileValue(c.dstCol, c.dstRow,
                             P::PaintValue(ctx, span, dst.fills[index], c.fill));
            return;
        }
        Cell& cell = cellAt(c.dstCol, c.dstRow);
        if (cell.freed && !dst.tiles[index]) {
            // Made again at once: its job writes the fill the tile would be made with, so the
            // calling thread only takes a block (counted as GetTile counts a new tile).
            if (!dst.GetTileForOverwrite(c.dstCol, c.dstRow)) return;
            cell.copyFrom = nullptr;
            cell.copyFill = dst.fills[index];
            cell.copyX = 0;
            cell.copyW = kTile;
            cell.copyY0 = 0;
            cell.copyY1 = kTile;
        } else if (!TileToWrite(dst, c.dstCol, c.dstRow)) {
            return;
        }
        cell.blend = true;
        cell.source = c.source;
        cell.fill = c.fill;
        cell.square = c.square;
        cell.part = c.part;
    });

    // The rows, in bands where the cells are fewer than the jobs the threads could take.
    int64_t pixels = 0;
    size_t busy = 0;
    for (Cell& cell : cells) {
        cell.tile = dst.tiles[cell.index];
        const int64_t copied =
            cell.copyY1 > cell.copyY0 ? int64_t(cell.copyY1 - cell.copyY0) * cell.copyW : 0;
        const int64_t blended = cell.blend ? int64_t(cell.part.w) * cell.part.h : 0;
        if (!cell.tile || copied + blended == 0) continue;
        pixels += copied + blended;
        ++busy;
    }
    if (busy == 0) return true;
    if (hook) pixels += hook->pixels;
    const int threadCount =
        threads > 0 ? std::min(threads, GetThreadLimit()) : RestoreBlendThreads(pixels);
    const int bands =
        threadCount <= 1
            ? 1
            : std::clamp(int((size_t(threadCount) * kRestoreBlendJobsPerThread + busy - 1) / busy),
                         1, 8);
    std::vector<TRestoreBlendJob<T, S>> jobs;
    jobs.reserve(busy * size_t(bands));
    for (const Cell& cell : cells) {
        if (!cell.tile || (cell.copyY1 <= cell.copyY0 && !cell.blend)) continue;
        int top = kTile, bottom = 0;
        if (cell.copyY1 > cell.copyY0) {
            top = cell.copyY0;
            bottom = cell.copyY1;
        }
        if (cell.blend) {
            top = std::min(top, cell.part.y);
            bottom = std::max(bottom, cell.part.y + cell.part.h);
        }
        const int step = (bottom - top + bands - 1) / bands;
        const bool owed = hook && cell.blend && cell.source;
        if (owed) hook->claim(hook->context, cell.source);
        for (int y = top; y < bottom; y += step) {
            const int end = std::min(y + step, bottom);
            TRestoreBlendJob<T, S> job{&ctx, &cell, y, end};
            if (owed) {
                job.hook = hook;
                job.hookY0 = y == top ? 0 : y;
                job.hookY1 = end == bottom ? kTile : end;
            }
            jobs.push_back(job);
        }
    }
    RunIndexQueueLingering(&RunRestoreBlendJob<T, S>, jobs.data(), int64_t(jobs.size()),
                           threadCount);
    return true;
}

}  // namespace

// --- Jobs and runners ----------------------------------------------------------------------------

int TileBlendThreads(size_t jobs) {
    return std::min(std::max(1, static_cast<int>(std::min<size_t>(jobs / 32, kMaxThreads))),
                    GetThreadLimit());
}

template <class T, class S>
void TTileBlendJob<T, S>::Run() const {
    using P = TPair<T, S>;
    if (!context || !destination || part.w <= 0 || part.h <= 0) return;
    if (part.x < 0 || part.y < 0 || part.x > kTile - part.w || part.y > kTile - part.h) return;
    // Every job writes span positions, so each has its own copy of the caller's context.
    Context local = *context;
    const typename P::Span span(local);
    P::BlendRows(local, span, source, fill, destination, tile, part);
}

template <class T, class S>
void TileBlendJobFunc(TParallelFuncParam* param) {
    static_cast<const TTileBlendJob<T, S>*>(GetParallelParam(param, nullptr, nullptr, nullptr))
        ->Run();
}

template <class T, class S>
int RunTileBlendJobsEach(const std::vector<TTileBlendJob<T, S>>& jobs, TProgressFunc progress) {
    std::vector<void*> items;
    items.reserve(jobs.size());
    for (const TTileBlendJob<T, S>& job : jobs)
        items.push_back(const_cast<TTileBlendJob<T, S>*>(&job));
    TParallelFunc func(TileBlendJobFunc<T, S>, progress);
    func.Run(items);
    return func.state;
}

template <class T, class S>
void RunTileBlendJobs(const std::vector<TTileBlendJob<T, S>>& jobs, int requested) {
    RunTileJobQueue(jobs, requested);
}

// --- Entry points --------------------------------------------------------------------------------

#define NEET_TILE_BLEND_PAIR(T, S)                                                                \
    template struct TTileBlendJob<T, S>;                                                          \
    template void TileBlendJobFunc<T, S>(TParallelFuncParam*);                                    \
    template int RunTileBlendJobsEach<T, S>(const std::vector<TTileBlendJob<T, S>>&,              \
                                            TProgressFunc);                                       \
    template void RunTileBlendJobs<T, S>(const std::vector<TTileBlendJob<T, S>>&, int);           \
    bool BlendTilesAligned(TTileTraits<T>::Context& ctx, CImageTile<T, 128>& dst, int dx, int dy, \
                           const CImageTile<S, 128>& src, const TRect& rect) {                    \
        return BlendSerial(ctx, dst, dx, dy, src, rect);                                          \
    }                                                                                             \
    bool BlendTilesAlignedMT(TTileTraits<T>::Context& ctx, CImageTile<T, 128>& dst, int dx,       \
                             int dy, const CImageTile<S, 128>& src, const TRect& rect) {          \
        return BlendParallel(ctx, dst, dx, dy, src, rect);                                        \
    }

NEET_TILE_BLEND_PAIR(CImage1, CImage16)
NEET_TILE_BLEND_PAIR(CImage8, CImage16)
NEET_TILE_BLEND_PAIR(CImage16, CImage16)
NEET_TILE_BLEND_PAIR(CImage32, CImage16)
NEET_TILE_BLEND_PAIR(CImage64, CImage16)
NEET_TILE_BLEND_PAIR(CImage1, CImage8)
NEET_TILE_BLEND_PAIR(CImage8, CImage8)
NEET_TILE_BLEND_PAIR(CImage16, CImage8)
NEET_TILE_BLEND_PAIR(CImage32, CImage8)
NEET_TILE_BLEND_PAIR(CImage64, CImage8)
NEET_TILE_BLEND_PAIR(CImage32, CImage32)
NEET_TILE_BLEND_PAIR(CImage8, CImage64)
NEET_TILE_BLEND_PAIR(CImage32, CImage64)
NEET_TILE_BLEND_PAIR(CImage64, CImage64)

#undef NEET_TILE_BLEND_PAIR

int RestoreBlendThreads(int64_t pixels) {
    const int64_t wanted = pixels / kRestoreBlendPixelsPerThread;
    return int(std::clamp<int64_t>(wanted, 1, GetThreadLimit()));
}

#define NEET_RESTORE_BLEND_PAIR(T, S)                                                       \
    bool RestoreBlendTilesMT(TTileTraits<T>::Context& ctx, CImageTile<T, 128>& dst,         \
                             const CImageTile<T, 128>& backup, int dx, int dy,              \
                             const CImageTile<S, 128>& src, const TRect& rect, int threads, \
                             const TSourceRowsHook* hook) {                                 \
        return RestoreBlend(ctx, dst, backup, dx, dy, src, rect, threads, hook);            \
    }

NEET_RESTORE_BLEND_PAIR(CImage8, CImage8)
NEET_RESTORE_BLEND_PAIR(CImage8, CImage16)
NEET_RESTORE_BLEND_PAIR(CImage16, CImage8)
NEET_RESTORE_BLEND_PAIR(CImage16, CImage16)
NEET_RESTORE_BLEND_PAIR(CImage32, CImage8)
NEET_RESTORE_BLEND_PAIR(CImage32, CImage16)
NEET_RESTORE_BLEND_PAIR(CImage64, CImage8)
NEET_RESTORE_BLEND_PAIR(CImage64, CImage16)

#undef NEET_RESTORE_BLEND_PAIR

bool CompositeTiles(TPaintContext8& ctx, CImageTile<CImage8, 128>& dst, int dx, int dy,
                    const CImageTile<CImage8, 128>& src, const TRect& rect) {
    return BlendTilesAligned(ctx, dst, dx, dy, src, rect);
}
bool CompositeTilesFrom8(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int dx, int dy,
                         const CImageTile<CImage8, 128>& src, const TRect& rect) {
    return BlendTilesAligned(ctx, dst, dx, dy, src, rect);
}
bool CompositeTilesFrom8(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst, int dx, int dy,
                         const CImageTile<CImage8, 128>& src, const TRect& rect) {
    return BlendTilesAligned(ctx, dst, dx, dy, src, rect);
}
bool CompositeTilesParallel(TPaintContext8& ctx, CImageTile<CImage8, 128>& dst, int dx, int dy,
                            const CImageTile<CImage8, 128>& src, const TRect& rect) {
    return BlendTilesAlignedMT(ctx, dst, dx, dy, src, rect);
}
bool CompositeTilesFrom8Parallel(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int dx,
                                 int dy, const CImageTile<CImage8, 128>& src, const TRect& rect) {
    return BlendTilesAlignedMT(ctx, dst, dx, dy, src, rect);
}
bool CompositeTilesFrom8Parallel(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst, int dx,
                                 int dy, const CImageTile<CImage8, 128>& src, const TRect& rect) {
    return BlendTilesAlignedMT(ctx, dst, dx, dy, src, rect);
}

}  // namespace neet
