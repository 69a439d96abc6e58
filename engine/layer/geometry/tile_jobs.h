// Per-tile jobs of layer scaling and liquify: one parallel-for item per 128 x 128 destination
// tile, each writing its own flat tile image and only reading the shared source, so no locks
// are taken. The area job reads through the tiled area sampler, so its pixels are those of the
// tiled scalers; the displacement job moves every pixel of a tile by its own offset.
#pragma once

#include <cstdint>

#include "base/geometry/rect.h"
#include "image/tiles/image_fwd.h"

namespace neet {

struct TParallelFuncParam;

// Area-average job: destination pixels (x, y) inside both the tile at (originX, originY) and
// clip, each the area average of stepX by stepY source pixels (16.16) from (x, y) times the
// step, stored at (x - originX, y - originY) of destination.
template <class T>
struct TScaleAreaJobItem {
    T* destination = nullptr;
    int32_t originX = 0;
    int32_t originY = 0;
    const CImageTile<T, 128>* source = nullptr;
    TRect clip;
    int32_t stepX = 0;
    int32_t stepY = 0;
};

// Displacement job: pixel (j, i) of the tile (column, row) reads the source at
// (column * 128 - originX + j, row * 128 - originY + i) moved by the displacement pixel (dx in
// the low, dy in the high 32 bits, signed 16.16; none without a displacement tile), by mode 0
// nearest (always for 1-bit), 1 bilinear or 2 bicubic; outside the source reads 0.
template <class T>
struct TDisplaceJobItem {
    const CImage64* displacement = nullptr;
    int32_t column = 0;
    int32_t row = 0;
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t mode = 0;
    const CImageTile<T, 128>* source = nullptr;
    T* destination = nullptr;
};

// Each takes its item from the parameter; an item without source or destination, or with a
// step below 1, writes nothing. Destination pixels beyond the flat image are passed over.
void ScaleAreaJob8(TParallelFuncParam* param);
void ScaleAreaJob16(TParallelFuncParam* param);
void ScaleAreaJob32(TParallelFuncParam* param);
void ScaleAreaJob64(TParallelFuncParam* param);
void DisplaceJob1(TParallelFuncParam* param);
void DisplaceJob8(TParallelFuncParam* param);
void DisplaceJob32(TParallelFuncParam* param);
void DisplaceJob64(TParallelFuncParam* param);

}  // namespace neet
