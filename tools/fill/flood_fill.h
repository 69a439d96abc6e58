// Region search from a clicked point: the scanline seed fill over each depth of tiled image, over
// the merged document and over a cached 8-bit image, with the colour tests they share. A search
// marks every pixel 4-connected to the seed that matches it into an 8-bit region mask.
#pragma once

#include <cstdint>

#include "base/geometry/rect.h"
#include "image/tiles/tile_image.h"

namespace neet {

class CMangaEngine;
class CMergedTiles;

// Filled with zeros by the caller; a search only sets flags and adds to counts.
struct TFloodResult {
    uint8_t edgeReached = 0;  // a run touched an image edge (not a bounds edge)
    uint8_t areaLeft = 0;
    int32_t count = 0;  // pixels written
    int32_t spreadCount = 0;
};

// Whether two 0xAARRGGBB colours count as different at a threshold. Thresholds 0 and 1 both mean
// exact match; otherwise the alpha difference is tested first, then the summed channel difference
// of the two colours laid over white against 3 * threshold.
bool ColorDiffers32(uint32_t a, uint32_t b, int threshold);
// The same on 16-bit channels (alpha in the top 16 bits), the threshold scaled by 256.
bool ColorDiffers64(uint64_t a, uint64_t b, int threshold);

// Marks value (not 0) into mask over the region of source around (x, y). A pixel matches the seed
// when it is equal (1-bit), within threshold (8-bit), within threshold * 256 (16-bit), or not
// different by ColorDiffers32/64; a colour pixel that is fully transparent in its tile counts as
// 0 within runs. bounds (may be null) limits the columns of every run and the pixels a run may
// start on (a seed outside them starts nothing). Pixels already set in mask are not searched again.
// False when the seed lies outside source (nothing touched) or a run could not be written into mask
// (the caller then fills nothing); result may be null.
bool FloodFill(const CImageTile1& source, CImageTile8& mask, int x, int y, uint8_t value,
               int threshold, const TRect* bounds, TFloodResult* result);
bool FloodFill(const CImageTile8& source, CImageTile8& mask, int x, int y, uint8_t value,
               int threshold, const TRect* bounds, TFloodResult* result);
bool FloodFill(const CImageTile16& source, CImageTile8& mask, int x, int y, uint8_t value,
               int threshold, const TRect* bounds, TFloodResult* result);
bool FloodFill(const CImageTile32& source, CImageTile8& mask, int x, int y, uint8_t value,
               int threshold, const TRect* bounds, TFloodResult* result);
bool FloodFill(const CImageTile64& source, CImageTile8& mask, int x, int y, uint8_t value,
               int threshold, const TRect* bounds, TFloodResult* result);

// The same search on the document's merged picture (transparent background), colours compared
// with ColorDiffers32; only the tiles the search reaches are composited. withSelection reads the
// picture with the selection pulled toward grey. limit (may be null) caps the bounding box of the
// runs written: once its area reaches *limit the search stops with false, the mask keeping what
// was written. Also false for a seed outside the document or a tile that cannot be composited.
bool MakeReferenceMask(CMangaEngine& engine, CImageTile8& mask, int x, int y, uint8_t value,
                       int threshold, bool withSelection, const TRect* bounds,
                       const int32_t* limit);
// The same over merged tiles the caller has begun (and may keep for the next search).
bool SearchMergedTiles(CMergedTiles& merged, CImageTile8& mask, int x, int y, uint8_t value,
                       int threshold, const TRect* bounds, const int32_t* limit);

}  // namespace neet
