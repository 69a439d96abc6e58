// Parallel dab jobs: per-tile records of round dabs and dab blits, per-band records of
// transformed tip draws, and the runners that deal them round-robin into one group per thread on
// the global thread pool. Every record writes only its own destination tile (or rows), allocated
// by the caller, so the jobs take no locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/geometry/rect.h"
#include "base/system/parallel.h"
#include "brush/raster/round_dab.h"
#include "image/plain/blit.h"
#include "image/plain/draw_transformed.h"
#include "image/plain/image.h"
#include "image/spans/paint.h"
#include "image/tiles/composite.h"
#include "image/tiles/tile_image.h"

namespace neet {

// --- Round dabs ---------------------------------------------------------------------------------

template <class Dab>
struct TRoundDabTileOf;
template <>
struct TRoundDabTileOf<TRoundDab16> {
    using Tile = CImage16;
};
template <>
struct TRoundDabTileOf<TRoundDab64> {
    using Tile = CImage64;
};
template <>
struct TRoundDabTileOf<TRoundDab8> {
    using Tile = CImage8;
};

// One tile of a round dab: the settings, the allocated destination tile and its part.
template <class Dab>
struct TRoundDabJob {
    using Tile = typename TRoundDabTileOf<Dab>::Tile;

    const Dab* dab = nullptr;
    Tile* tile = nullptr;
    TRoundDabTile part;

    void Run() {
        if (dab && tile) dab->DrawTile(*tile, part);
    }
};

using TRoundDabJob16 = TRoundDabJob<TRoundDab16>;
using TRoundDabJob64 = TRoundDabJob<TRoundDab64>;
using TRoundDabJob8 = TRoundDabJob<TRoundDab8>;

// --- Dab blits ----------------------------------------------------------------------------------

// Paints tileRect (tile-local) of one destination tile row by row through the context's span for
// the source kind: before each row the context's position becomes the target position of the
// row's first painted pixel, the source row starts at (rect.srcX, rect.srcY) and rect.srcY
// advances by one. Rows whose source start lies outside the source, and parts outside the tile or
// past the source row's end, are left alone. The serial blits and the tile blit jobs share it, so
// both give the same pixels.
template <class Source, class Tile>
void PaintTileBlitRows(typename TTileTraits<Tile>::Context& ctx, BltRect& rect, int tileX,
                       int tileY, const Source* source, Tile* tile, const TRect& tileRect);

// One destination tile of a dab blit, filled by the parallel blits of dab_blit.h. The context is
// the record's own copy: the job moves its position before every row.
template <class Source, class Tile>
struct TTileBlitJob {
    using Context = typename TTileTraits<Tile>::Context;

    Context ctx;
    BltRect rect;  // srcX and srcY advance with the rows
    int32_t tileX = 0;
    int32_t tileY = 0;
    const Source* source = nullptr;
    Tile* tile = nullptr;
    TRect tileRect;  // tile-local

    // Paints the tile rectangle with the record's own context (PaintTileBlitRows).
    void Run() { PaintTileBlitRows(ctx, rect, tileX, tileY, source, tile, tileRect); }
};

using TTileBlitJob32x16 = TTileBlitJob<CImage32, CImage16>;
using TTileBlitJob32x64 = TTileBlitJob<CImage32, CImage64>;
using TTileBlitJob32x8 = TTileBlitJob<CImage32, CImage8>;
using TTileBlitJob8x16 = TTileBlitJob<CImage8, CImage16>;
using TTileBlitJob8x64 = TTileBlitJob<CImage8, CImage64>;
using TTileBlitJob8x8 = TTileBlitJob<CImage8, CImage8>;

// One entry of a blit's mask list: source pixel (x, y) is weighted by mask pixel (x + dx,
// y + dy); an entry without a mask is skipped. The compositor's entry, so the masked blits and
// the row compositors take the same lists.
using TTileMask = TCompositeMask;

// --- Transformed draws -------------------------------------------------------------------------

// One band of destination rows of a transformed draw (image/plain/draw_transformed.h): every
// argument of the draw, with the band's first row and row count in place of the rectangle's.
// Bands write disjoint rows and only read the source.
template <class Image>
struct TTransformBandJob {
    Image* dst = nullptr;
    const Image* src = nullptr;
    int32_t bandHeight = 0;
    int32_t bandIndex = 0;  // recorded, not read
    double angle = 0.0;
    double scale = 1.0;
    int32_t sampling = 0;
    const double* axis = nullptr;
    int32_t x = 0;
    int32_t y = 0;  // the band's first row
    int32_t w = 0;
    int32_t h = 0;  // the band's rows
    double anchorX = 0.0;
    double anchorY = 0.0;
    double offsetX = 0.0;
    double offsetY = 0.0;

    void Run() {
        if (dst && src)
            DrawTransformed(*dst, *src, angle, scale, sampling, axis, x, y, w, h, anchorX, anchorY,
                            offsetX, offsetY);
    }
};

using TTransformBandJob32 = TTransformBandJob<CImage32>;
using TTransformBandJob8 = TTransformBandJob<CImage8>;

// --- Runners ------------------------------------------------------------------------------------

// Records of one runner call dealt out to one thread: indices g, g + n, g + 2n, ...
template <class Job>
struct TDabJobGroup {
    std::vector<Job>* records = nullptr;
    std::vector<uint64_t> indices;
};

// The indices of n groups over count records, round-robin: group g holds g, g + n, ...
std::vector<std::vector<uint64_t>> DealDabJobs(size_t count, int groups);

// Parallel-for job functions: one record, or one group of records in list order.
template <class Job>
void DabJobFunc(TParallelFuncParam* param) {
    static_cast<Job*>(GetParallelParam(param, nullptr, nullptr, nullptr))->Run();
}
template <class Job>
void DabGroupFunc(TParallelFuncParam* param) {
    auto* group =
        static_cast<TDabJobGroup<Job>*>(GetParallelParam(param, nullptr, nullptr, nullptr));
    for (uint64_t i : group->indices) (*group->records)[i].Run();
}

// Every record an item of its own; returns when all have run.
template <class Job>
void RunDabJobsEach(std::vector<Job>& records, TProgressFunc progress = nullptr) {
    if (records.empty()) return;
    std::vector<Job*> items;
    items.reserve(records.size());
    for (Job& job : records) items.push_back(&job);
    TParallelFunc func(&DabJobFunc<Job>, progress);
    func.Run(items);
}

// One group per thread (GetThreadCount(requested)); no more records than threads run one item
// each. The parallel-for is handed the caller's requested count, 0 for automatic.
template <class Job>
void RunDabJobs(std::vector<Job>& records, int requested) {
    if (records.empty()) return;
    const int n = GetThreadCount(requested);
    if (records.size() <= static_cast<size_t>(n)) {
        RunDabJobsEach(records);
        return;
    }
    std::vector<std::vector<uint64_t>> dealt = DealDabJobs(records.size(), n);
    std::vector<TDabJobGroup<Job>> groups(dealt.size());
    std::vector<TDabJobGroup<Job>*> items;
    for (size_t g = 0; g < dealt.size(); ++g) {
        groups[g].records = &records;
        groups[g].indices = std::move(dealt[g]);
        items.push_back(&groups[g]);
    }
    TParallelFunc func(&DabGroupFunc<Job>);
    func.threads = requested;
    func.Run(items);
}

// The entries by the names the painters use.
inline void RunRoundDabJobs(std::vector<TRoundDabJob16>& records, int requested) {
    RunDabJobs(records, requested);
}
inline void RunRoundDabJobs(std::vector<TRoundDabJob64>& records, int requested) {
    RunDabJobs(records, requested);
}
inline void RunRoundDabJobs(std::vector<TRoundDabJob8>& records, int requested) {
    RunDabJobs(records, requested);
}
// Every band an item of its own, automatic thread count; returns when all bands are drawn.
template <class Image>
void RunTransformBandJobs(std::vector<TTransformBandJob<Image>>& records) {
    RunDabJobsEach(records);
}
template <class Source, class Tile>
void RunTileBlitJobs(std::vector<TTileBlitJob<Source, Tile>>& records, int requested) {
    RunDabJobs(records, requested);
}

extern template void PaintTileBlitRows(TPaintContext16&, BltRect&, int, int, const CImage32*,
                                       CImage16*, const TRect&);
extern template void PaintTileBlitRows(TPaintContext64&, BltRect&, int, int, const CImage32*,
                                       CImage64*, const TRect&);
extern template void PaintTileBlitRows(TPaintContext8&, BltRect&, int, int, const CImage32*,
                                       CImage8*, const TRect&);
extern template void PaintTileBlitRows(TPaintContext1&, BltRect&, int, int, const CImage32*,
                                       CImage1*, const TRect&);
extern template void PaintTileBlitRows(TPaintContext16&, BltRect&, int, int, const CImage8*,
                                       CImage16*, const TRect&);
extern template void PaintTileBlitRows(TPaintContext64&, BltRect&, int, int, const CImage8*,
                                       CImage64*, const TRect&);
extern template void PaintTileBlitRows(TPaintContext8&, BltRect&, int, int, const CImage8*,
                                       CImage8*, const TRect&);
extern template void PaintTileBlitRows(TPaintContext1&, BltRect&, int, int, const CImage8*,
                                       CImage1*, const TRect&);

}  // namespace neet
