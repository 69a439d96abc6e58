// Tile-aligned compositing: one template over the destination and source tile classes walks the
// tile cells, settles the ones it may without touching a pixel and blends the others straight
// between the two tiles' pixel rows, on the calling thread or as per-tile jobs.
#include "image/tiles/composite_aligned.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "base/numeric/math_util.h"
#include "image/tiles/masked_rows_internal.h"

namespace neet {

namespace {

constexpr int kTile = 128;
// Below this many tile cells the parallel entry stays serial.
constexpr int64_t kParallelCells = 16;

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
