// The round-dab tile driver: one template over the three target depths.
#include "brush/raster/round_dab.h"

#include <cmath>
#include <vector>

#include "base/system/clock.h"
#include "brush/raster/dab_batch.h"
#include "brush/raster/dab_jobs.h"
#include "brush/raster/round_dab_internal.h"
#include "image/plain/blit.h"

namespace neet {

namespace {

constexpr int kTile = 128;

template <class Dab>
struct TDriverDepth;
template <>
struct TDriverDepth<TRoundDab16> {
    using Tiled = CImageTile16;
    static constexpr uint32_t kFull = 65535;
    static uint16_t FillValue(const TRoundDab16& d) { return ApplyDabOpacity16(d.colour, d); }
    static bool ShortcutStyle(const TRoundDab16&) { return true; }
    static bool FillExact(const TRoundDab16&) { return true; }
    static bool ReadsTarget(const TRoundDab16&, const CImageTile16&) { return false; }
};
template <>
struct TDriverDepth<TRoundDab8> {
    using Tiled = CImageTile8;
    static constexpr uint32_t kFull = 255;
    static uint8_t FillValue(const TRoundDab8& d) { return ApplyDabOpacity8(d.colour, d); }
    static bool ShortcutStyle(const TRoundDab8&) { return true; }
    static bool FillExact(const TRoundDab8&) { return true; }
    static bool ReadsTarget(const TRoundDab8&, const CImageTile8&) { return false; }
};
template <>
struct TDriverDepth<TRoundDab64> {
    using Tiled = CImageTile64;
    static constexpr uint32_t kFull = 65535;
    static uint64_t FillValue(const TRoundDab64& d) { return ApplyDabOpacity64(d.colour, d); }
    // The pick-up, liquify and alpha-keeping writers read the tile's own pixels: one value per
    // tile cannot stand for them.
    static bool ShortcutStyle(const TRoundDab64& d) {
        return !d.pickup && !d.pickupPlain && !d.displacement && !d.mixAlpha && !d.keepAlpha;
    }
    // A translucent colour composites onto what is there; only an opaque one replaces it.
    static bool FillExact(const TRoundDab64& d) { return (d.colour >> 48) == 0xFFFF; }
    // A pick-up or displacement read from the target itself reaches into neighbouring tiles,
    // which parallel jobs would be writing meanwhile.
    static bool ReadsTarget(const TRoundDab64& d, const CImageTile64& target) {
        return d.pickup == &target || d.displacement == &target;
    }
};

// Strictly inside: the radius exceeds the distance.
inline bool Inside(const TCircle& c, double px, double py) {
    const double dx = px - c.x, dy = py - c.y;
    return dx * dx + dy * dy < c.r * c.r;
}

inline bool CellHolds(int x0, int y0, double px, double py) {
    const int64_t ix = static_cast<int64_t>(px), iy = static_cast<int64_t>(py);
    return ix >= x0 && ix < x0 + kTile && iy >= y0 && iy < y0 + kTile;
}

// The disc's centre, or one of the points r + 1 beyond its rim, lies in the cell.
bool RimReaches(const TCircle& c, int x0, int y0) {
    const double reach = c.r + 1;
    return CellHolds(x0, y0, c.x, c.y) || CellHolds(x0, y0, c.x, c.y - reach) ||
           CellHolds(x0, y0, c.x, c.y + reach) || CellHolds(x0, y0, c.x - reach, c.y) ||
           CellHolds(x0, y0, c.x + reach, c.y);
}

// No paint is held back anywhere in the cell: no mask, or an unallocated mask tile at 255.
bool MaskFull(CImageTile8* mask, int col, int row) {
    if (!mask) return true;
    if (mask->PeekTileChecked(col, row)) return false;
    return mask->GetTileFill(col, row) == 255;
}

CImage8* MaskTile(CImageTile8* mask, int col, int row) {
    if (!mask || !mask->InGrid(col, row)) return nullptr;
    return mask->tiles[col + row * mask->columns];
}

struct TQueued {
    int col = 0;
    int row = 0;
    int uniform = 0;
};

// What a dab does to one cell of its box: nothing, a fill of the whole tile with one value, or
// a part for the tile renderer (uniform: the tile lies wholly inside and may blend as one).
enum ECell { kCellSkip, kCellFill, kCellUniform, kCellPart };

template <class Dab>
ECell ClassifyCell(const Dab& dab, typename TDriverDepth<Dab>::Tiled& target, const TCircle& c,
                   const TDabMaskTexture& extra, int col, int row, bool shortcutStyle) {
    using Depth = TDriverDepth<Dab>;
    const bool allocated = target.PeekTile(col, row) != nullptr;
    const auto fill = target.GetTileFill(col, row);
    const int x0 = col * kTile, y0 = row * kTile;
    int n = Inside(c, x0, y0) + Inside(c, x0 + kTile, y0) + Inside(c, x0, y0 + kTile) +
            Inside(c, x0 + kTile, y0 + kTile);
    if ((dab.falloff || dab.perPixel) && n == 4) n = 1;
    if (n == 0 && RimReaches(c, x0, y0)) n = 1;
    if (n == 0) return kCellSkip;
    if (n != 4) return kCellPart;
    const bool empty = !allocated && fill == 0;
    const bool allowed = shortcutStyle && MaskFull(extra.mask, col, row);
    const bool fullOpacity = dab.opacity == Depth::kFull;
    if ((!fullOpacity || !Depth::FillExact(dab)) && !empty)
        return allowed ? kCellUniform : kCellPart;
    return allowed ? kCellFill : kCellPart;
}

// The tile renderer's record of the dab's part in one cell; false where the mask holds the
// whole cell back.
bool MakeCellPart(const TCircle& c, const TRect& box, int col, int row, int uniform,
                  const uint64_t* weights, const TDabMaskTexture& extra, TRoundDabTile& part) {
    CImage8* maskTile = MaskTile(extra.mask, col, row);
    if (extra.mask && !maskTile && extra.mask->GetTileFill(col, row) == 0) return false;
    part = TRoundDabTile();
    part.tileX = col * kTile;
    part.tileY = row * kTile;
    part.x = c.x;
    part.y = c.y;
    part.r = c.r;
    TRect local = box.Translated(-part.tileX, -part.tileY);
    ClipRect(kTile, kTile, local);
    part.x0 = local.x;
    part.y0 = local.y;
    part.w = local.w;
    part.h = local.h;
    part.full = uniform;
    part.falloff = weights;
    part.mask = maskTile;
    part.strength = extra.mask && !maskTile ? extra.mask->GetTileFill(col, row) : 255;
    part.texture = extra.texture;
    part.textureMode = extra.textureMode;
    part.textureStrength = extra.textureStrength;
    part.textureX = extra.textureX;
    part.textureY = extra.textureY;
    return true;
}

template <class Dab>
bool ShortcutAllowed(const Dab& dab, const TDabMaskTexture& extra) {
    return !dab.noShortcut && !dab.dither && !dab.maxMode && !dab.perPixel && !extra.texture &&
           TDriverDepth<Dab>::ShortcutStyle(dab);
}

// One cell of DrawRoundDabT, painted as the driver paints it without a batch.
template <class Dab>
bool DrawRoundDabCellT(const Dab& dab, typename TDriverDepth<Dab>::Tiled& target, const TCircle& c,
                       const TDabMaskTexture& extra, int col, int row) {
    using Depth = TDriverDepth<Dab>;
    if (!RoundDabFits(dab, c)) return false;
    TRect box = CircleBounds(c);
    if (!ClipRect(target.width, target.height, box) || box.w <= 0 || box.h <= 0) return false;
    if (col < box.x / kTile || col > (box.Right() - 1) / kTile || row < box.y / kTile ||
        row > (box.Bottom() - 1) / kTile)
        return false;
    const ECell cell = ClassifyCell(dab, target, c, extra, col, row, ShortcutAllowed(dab, extra));
    if (cell == kCellSkip) return false;
    if (cell == kCellFill) {
        target.SetTileValue(col, row, Depth::FillValue(dab));
        return true;
    }
    const uint64_t* weights = nullptr;
    if (dab.falloff && c.r > 3) {
        weights = DabFalloffWeights(c.r, Depth::kFull, dab.falloffKind, dab.falloffPower);
        if (!weights) return false;
    }
    TRoundDabTile part;
    if (!MakeCellPart(c, box, col, row, cell == kCellUniform ? 1 : 0, weights, extra, part))
        return false;
    auto* tile = target.GetTile(col, row);
    return tile && dab.DrawTile(*tile, part);
}

template <class Dab>
bool DrawRoundDabT(const Dab& dab, typename TDriverDepth<Dab>::Tiled& target, const TCircle& c,
                   const TDabMaskTexture& extra, TRoundDabStats& stats, CRoundDabBatch* batch) {
    using Depth = TDriverDepth<Dab>;
    stats = TRoundDabStats();
    stats.entered = true;
    if (!RoundDabFits(dab, c)) return false;
    TRect box = CircleBounds(c);
    if (!ClipRect(target.width, target.height, box) || box.w <= 0 || box.h <= 0) return false;
    const int col0 = box.x / kTile, col1 = (box.Right() - 1) / kTile;
    const int row0 = box.y / kTile, row1 = (box.Bottom() - 1) / kTile;
    stats.tiles = (col1 - col0 + 1) * (row1 - row0 + 1);

    const bool shortcutStyle = ShortcutAllowed(dab, extra);
    // A gathered dab must not change a tile behind the back of the parts kept for it: one that
    // may fill whole tiles, or reads its target around each tile, is painted at once, after
    // everything kept so far (and before its weights are had: the painting may build others).
    bool gather = batch && batch->IsGathering();
    if (gather &&
        ((shortcutStyle && !dab.falloff && !dab.perPixel) || Depth::ReadsTarget(dab, target))) {
        batch->Flush();
        gather = false;
    }

    // One clock reading per phase boundary: a small dab costs about as much as a few readings.
    int64_t t1 = GetTimeMs();
    // Had before any tile is touched, so weights that cannot be had leave the image as it was.
    const uint64_t* weights = nullptr;
    if (dab.falloff && c.r > 3) {
        weights = DabFalloffWeights(c.r, Depth::kFull, dab.falloffKind, dab.falloffPower);
        const int64_t t0 = t1;
        t1 = GetTimeMs();
        stats.falloffMs = t1 - t0;
        if (!weights) return false;
    }

    // A small dab's few tiles queue on the stack: no allocation per dab.
    constexpr size_t kStackTiles = 16;
    const size_t most = size_t(col1 - col0 + 1) * size_t(row1 - row0 + 1);
    TQueued stackQueue[kStackTiles];
    std::vector<TQueued> heapQueue;
    if (most > kStackTiles) heapQueue.resize(most);
    TQueued* const queue = most > kStackTiles ? heapQueue.data() : stackQueue;
    size_t queued = 0;
    for (int row = row0; row <= row1; ++row) {
        for (int col = col0; col <= col1; ++col) {
            const ECell cell = ClassifyCell(dab, target, c, extra, col, row, shortcutStyle);
            if (cell == kCellSkip) {
                ++stats.skipped;
            } else if (cell == kCellFill) {
                target.SetTileValue(col, row, Depth::FillValue(dab));
                ++stats.filled;
            } else {
                queue[queued++] = {col, row, cell == kCellUniform ? 1 : 0};
                ++stats.queued;
            }
        }
    }
    const int64_t t2 = GetTimeMs();
    stats.classifyMs = t2 - t1;

    if (gather && queued > 0 && !batch->Lane(dab).AddDab(dab, weights, c.r)) {
        batch->Flush();
        gather = false;
    }
    const bool parallel = !gather && queued >= static_cast<size_t>(kParallelDabTiles) &&
                          !Depth::ReadsTarget(dab, target);
    std::vector<TRoundDabJob<Dab>> jobs;
    if (parallel) jobs.reserve(queued);
    for (size_t k = 0; k < queued; ++k) {
        const TQueued& q = queue[k];
        TRoundDabTile part;
        if (!MakeCellPart(c, box, q.col, q.row, q.uniform, weights, extra, part)) continue;
        if (gather) {
            batch->Lane(dab).AddPart(target, q.col, q.row, part);
            continue;
        }
        auto* tile = target.GetTile(q.col, q.row);
        if (!tile) continue;
        if (parallel)
            jobs.push_back({&dab, tile, part});
        else
            dab.DrawTile(*tile, part);
    }
    if (parallel) {
        RunRoundDabJobs(jobs, 0);
        stats.threads = GetThreadLimit();
    }
    stats.renderMs = GetTimeMs() - t2;
    return true;
}

}  // namespace

bool DrawRoundDabCell8(const TRoundDab8& dab, CImageTile8& target, const TCircle& circle,
                       const TDabMaskTexture& extra, int col, int row) {
    return DrawRoundDabCellT(dab, target, circle, extra, col, row);
}

bool DrawRoundDab16(const TRoundDab16& dab, CImageTile16& target, const TCircle& circle,
                    const TDabMaskTexture& extra, TRoundDabStats& stats) {
    return DrawRoundDabT(dab, target, circle, extra, stats, nullptr);
}
bool DrawRoundDab64(const TRoundDab64& dab, CImageTile64& target, const TCircle& circle,
                    const TDabMaskTexture& extra, TRoundDabStats& stats) {
    return DrawRoundDabT(dab, target, circle, extra, stats, nullptr);
}
bool DrawRoundDab8(const TRoundDab8& dab, CImageTile8& target, const TCircle& circle,
                   const TDabMaskTexture& extra, TRoundDabStats& stats) {
    return DrawRoundDabT(dab, target, circle, extra, stats, nullptr);
}
bool DrawRoundDab16(const TRoundDab16& dab, CImageTile16& target, const TCircle& circle,
                    const TDabMaskTexture& extra, TRoundDabStats& stats, CRoundDabBatch* batch) {
    return DrawRoundDabT(dab, target, circle, extra, stats, batch);
}
bool DrawRoundDab64(const TRoundDab64& dab, CImageTile64& target, const TCircle& circle,
                    const TDabMaskTexture& extra, TRoundDabStats& stats, CRoundDabBatch* batch) {
    return DrawRoundDabT(dab, target, circle, extra, stats, batch);
}
bool DrawRoundDab8(const TRoundDab8& dab, CImageTile8& target, const TCircle& circle,
                   const TDabMaskTexture& extra, TRoundDabStats& stats, CRoundDabBatch* batch) {
    return DrawRoundDabT(dab, target, circle, extra, stats, batch);
}

}  // namespace neet
