// The lasso fill's closed-area mode: inside a drawn lasso, the groups of area pixels that line
// art (barrier pixels of a reference image) encloses, found group by group and filled as one
// "FillLasso (Closed)" step, with optional gap closing, grow or shrink.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/point.h"
#include "image/tiles/tile_image.h"

namespace neet {

class CMangaCanvasController;

// Which reference pixels are area pixels; every other one is a barrier (a line).
enum EClosedAreaKind : int32_t {
    kAreaTransparentOrWhite = 0,
    kAreaTransparent = 1,
    kAreaWhite = 2,
    kAreaAll = 3,  // as 0, and the barrier pixels inside the lasso are filled too
};

struct TClosedAreaOptions {
    int32_t areaKind = kAreaTransparentOrWhite;
    uint8_t value = 255;    // written into the fill mask
    int32_t tolerance = 1;  // 1..254
    bool narrow = true;     // groups of at most 4 pixels are left out
    int32_t gapSize = 0;    // 0, or the closing distance of the first pass
    // A soft selection (null for none): an area pixel a stays only where a > 255 - s.
    const CImageTile<CImage8, 128>* selection = nullptr;
};

// The barrier rules by depth: 32 and 64 bits by the area kind and tolerance t (alpha at least
// t, scaled to 16 bits by 256, and the channel mean at most 255 - t), 8 bits ink at least t,
// 1 bit set.
bool IsBarrier32(uint32_t pixel, int32_t areaKind, int32_t t);
bool IsBarrier64(uint64_t pixel, int32_t areaKind, int32_t t);

// Writes options.value into fill over every accepted group: a 4-connected group of area pixels
// inside area (non-zero) that does not run out of the area (a group may touch the canvas edge)
// and, with narrow, holds more than 4 pixels. With a gap size a first pass treats the pixels a
// closing of the barriers by that size adds as barriers too. Reference pixels outside the
// canvas read as transparent black. fill, area and the reference must share one size: else, or
// when the area's bounds hold more than 2^26 pixels, 0 and nothing written. Returns the number
// of groups tried.
int FindClosedAreas32(CImageTile<CImage8, 128>& fill, const CImageTile<CImage32, 128>& reference,
                      const CImageTile<CImage8, 128>& area, const TClosedAreaOptions& options);
int FindClosedAreas64(CImageTile<CImage8, 128>& fill, const CImageTile<CImage64, 128>& reference,
                      const CImageTile<CImage8, 128>& area, const TClosedAreaOptions& options);
int FindClosedAreas8(CImageTile<CImage8, 128>& fill, const CImageTile<CImage8, 128>& reference,
                     const CImageTile<CImage8, 128>& area, const TClosedAreaOptions& options);
int FindClosedAreas1(CImageTile<CImage8, 128>& fill, const CImageTile<CImage1, 128>& reference,
                     const CImageTile<CImage8, 128>& area, const TClosedAreaOptions& options);

// The closed-area lasso on the controller's current raster layer with the tool's options
// (reference "Canvas", "Active Layer" or "Specified Layer", the reference layers alone; colour 0
// erases). Nothing is recorded for an empty
// lasso, a lasso of points that are not finite, no accepted group, a hidden, locked or
// non-raster layer. True when a step was recorded.
bool FillLassoClosed(CMangaCanvasController& controller, const std::vector<TPoint2>& lasso,
                     uint32_t colour, uint8_t opacity);

}  // namespace neet
