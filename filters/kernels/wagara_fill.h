// The Japanese-pattern filter on the canvas: its apply, a "Fill (Texture)" of the pattern cell
// turned by the dialog's angle, and its preview, the same fill on the view's copy of the active
// layer with the cell halved to the view's level.
#pragma once

#include <array>
#include <memory>

#include "filters/core/filter_canvas.h"
#include "image/raster/texture_fill.h"
#include "image/tiles/tile_image.h"

namespace neet {

class KeshelCanvas;

// The pattern halved once per level, by point sampling, for the levels of a zoomed-out view.
constexpr int kWagaraChainLevels = 10;

// Level 0 is the pattern itself (borrowed); levels 1 .. 10 are owned and freed with the chain.
class CWagaraPatternChain {
public:
    // Sizes level k to the pattern's size times 0.5^k (truncated, at least 1) and fills levels
    // 1 .. upTo (at most 10) from the one above. False when a level cannot be had.
    bool Build(const CImageTile32& pattern, int upTo = kWagaraChainLevels);
    // Null outside 0 .. 10 or for a level not built.
    const CImageTile32* GetLevel(int level) const;

private:
    const CImageTile32* base = nullptr;
    int built = 0;
    std::array<std::unique_ptr<CImageTile32>, kWagaraChainLevels> levels;
};

// destination = source halved: the top-left pixel of each 2 x 2 block where it is not 0, and
// uniform or unallocated-but-filled source tiles as 64 x 64 fills. The destination is cleared
// first; nothing happens when either is missing.
void TilePatternInto32(CImageTile32* destination, const CImageTile32* source);

// The fill options of the pattern: the angle in radians, bilinear sampling unless the angle is
// exactly 0 (a NaN angle counts as turned), and the layer's transparency lock.
TTextureFillParam WagaraFillParam(double angle, bool protectAlpha);

// "Fill (Texture)" of the pattern over the active layer (inside the selection): one step, on
// 32-, 8- and 1-bit layers, reported to the progress between rounds of tiles. An empty pattern
// and one that cannot be laid (a non-finite angle, a side of 65536 or more) are refused; 64-bit,
// hidden and locked layers are left alone without a step (kNoStep). A stop asked for by the
// progress takes the step back with the layer as it was (kStopped).
TFilterResult ApplyWagaraFilter(CMangaController& frame, const CImageTile32& pattern, double angle,
                                TProgressFunc progress);
// The same fill on the view's fresh copy of the active layer, at the view's level, then the
// view redrawn; the layer and history stay untouched. A view too far out for a level shows the
// copy unfilled.
void PreviewWagaraFilter(KeshelCanvas& canvas, const CImageTile32& pattern, double angle);

}  // namespace neet
