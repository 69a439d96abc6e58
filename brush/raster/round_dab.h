// Round dabs of the stroke engine: the per-dab settings records the painters fill, the mask and
// texture record, and the tile driver that fills wholly covered tiles with one value and hands
// every other tile to the per-tile renderers, serially or as parallel jobs.
#pragma once

#include <cstdint>

#include "image/raster/dab.h"
#include "image/raster/dab_tile.h"
#include "image/tiles/tile_image.h"

namespace neet {

// The per-tile record of one dab: the tile renderers' own job record.
using TRoundDabTile = TDabTileJob;

// A mask for the pixel-by-pixel dabs: target pixel (x, y) reads mask pixel (x + dx, y + dy).
struct TDabMask {
    CImageTile8* mask = nullptr;
    int32_t dx = 0;
    int32_t dy = 0;
};

// The flags the stroke engine adds to a renderer style. Of the style, colour is the dab's value,
// softEdge the width of its anti-aliased rim, supersample its sub-sample grid and falloff the
// soft edge shaped by the falloff table.
template <class Style>
struct TRoundDabOf : Style {
    bool copyWrite = false;   // offset-copy dab: blend (8-bit) or threshold (1-bit) the copy
    bool noShortcut = false;  // no whole-tile fill or uniform blend
    bool perPixel = false;    // as noShortcut, and covered tiles count as cut
};

// Settings of one round dab onto 16-bit images, with the smudge dab that shares them.
struct TRoundDab16 : TRoundDabOf<TDabStyle16> {
    bool DrawTile(CImage16& tile, const TRoundDabTile& job) const {
        return PaintDabTile16(*this, tile, job);
    }
    // Pulls the source's pixels into the disc; (sourceX, sourceY) is read under the centre.
    // False, nothing written, without a source, for a dab that paints nothing or that the
    // renderers would refuse.
    bool DrawSmudge(CImageTile16& target, const TCircle& circle, const TDabMask& mask,
                    const CImageTile16* source, int sourceX, int sourceY) const;
    // A hard disc, one span per row measured at the row's top edge, from trunc(cx - s) to
    // trunc(cx + s) inclusive, blended by the opacity (or kept at the larger with maxMode); no
    // anti-aliasing. False, nothing written, for a dab the renderers would refuse or one that
    // misses the image; true otherwise, also when no row was wide enough to paint.
    bool FillCircle(CImageTile16& target, const TCircle& circle) const;
};

// Colour of four 16-bit channels B, G, R, A, straight alpha; opacity on the 16-bit scale.
struct TRoundDab64 : TRoundDabOf<TDabStyle64> {
    bool DrawTile(CImage64& tile, const TRoundDabTile& job) const {
        return PaintDabTile64(*this, tile, job);
    }
};

// 8-bit value and opacity, with the offset-copy dab of 1- and 8-bit layers.
struct TRoundDab8 : TRoundDabOf<TDabStyle8> {
    bool DrawTile(CImage8& tile, const TRoundDabTile& job) const {
        return PaintDabTile8(*this, tile, job);
    }
    // Copies the target's own pixels from (x + offsetX, y + offsetY), wrapped around the image,
    // into the disc. False, nothing written, for a dab that paints nothing or that the renderers
    // would refuse.
    bool DrawCopy1(CImageTile1& target, const TCircle& circle, const TDabMask& mask, int offsetX,
                   int offsetY) const;
    bool DrawCopy8(CImageTile8& target, const TCircle& circle, const TDabMask& mask, int offsetX,
                   int offsetY) const;
};

// What a round dab reads besides its settings: a mask on the target's tile grid (0 paints
// nothing) and a texture sampled with wrap-around at target position plus offset.
struct TDabMaskTexture {
    CImageTile8* mask = nullptr;
    double spare = 0.0;
    const CImage8* texture = nullptr;
    int32_t textureMode = 0;  // 0 multiply, 1 subtract, 2 multiply-2
    int32_t textureStrength = 255;
    int32_t textureX = 0;
    int32_t textureY = 0;
};

// Diagnostics of one driver call; zeroed on entry, then `entered` set.
struct TRoundDabStats {
    bool entered = false;
    int32_t skipped = 0;
    int32_t queued = 0;
    int32_t filled = 0;
    int32_t tiles = 0;
    int64_t threads = 0;  // the thread limit when the tiles ran as parallel jobs, else 0
    int64_t falloffMs = 0;
    int64_t classifyMs = 0;
    int64_t renderMs = 0;
};

// From this many queued tiles on, a dab's tiles run as parallel jobs (not a 64-bit dab whose
// pick-up or displacement image is its target: it reads the tiles around each one).
constexpr int kParallelDabTiles = 16;

class CRoundDabBatch;

// True when the dab met the image. False, nothing written, for a radius that is not positive,
// a dab beyond the renderers' limits (dab.h), a sub-sample grid outside 1..256 or a stride below
// 1, a soft edge whose falloff table cannot be built, or a dab wholly outside the image. A tile
// that cannot be allocated is skipped.
//
// With a gathering batch (dab_batch.h) the tiles are classified, filled and allocated now, as
// without, and the parts are kept in the batch to be painted by its Finish; a dab that may fill
// whole tiles or reads its target paints what the batch holds and then itself at once.
bool DrawRoundDab16(const TRoundDab16& dab, CImageTile16& target, const TCircle& circle,
                    const TDabMaskTexture& extra, TRoundDabStats& stats);
bool DrawRoundDab64(const TRoundDab64& dab, CImageTile64& target, const TCircle& circle,
                    const TDabMaskTexture& extra, TRoundDabStats& stats);
bool DrawRoundDab8(const TRoundDab8& dab, CImageTile8& target, const TCircle& circle,
                   const TDabMaskTexture& extra, TRoundDabStats& stats);
bool DrawRoundDab16(const TRoundDab16& dab, CImageTile16& target, const TCircle& circle,
                    const TDabMaskTexture& extra, TRoundDabStats& stats, CRoundDabBatch* batch);
bool DrawRoundDab64(const TRoundDab64& dab, CImageTile64& target, const TCircle& circle,
                    const TDabMaskTexture& extra, TRoundDabStats& stats, CRoundDabBatch* batch);
bool DrawRoundDab8(const TRoundDab8& dab, CImageTile8& target, const TCircle& circle,
                   const TDabMaskTexture& extra, TRoundDabStats& stats, CRoundDabBatch* batch);

// The part of DrawRoundDab8 (without a batch) that falls in the target's tile (col, row), so that
// a dab can be repainted one tile at a time with the same pixels. False when the dab paints
// nothing there or would be refused.
bool DrawRoundDabCell8(const TRoundDab8& dab, CImageTile8& target, const TCircle& circle,
                       const TDabMaskTexture& extra, int col, int row);

}  // namespace neet
