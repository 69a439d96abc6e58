// A layer's coverage written into an 8-bit mask tile by tile: the alpha (or the byte, the high
// byte of a mask value, a set bit) of a source tiled image becomes the mask value, replacing it
// or keeping the larger; the 32- and 64-bit forms can also darken it by the pixel's luma.
#pragma once

#include "image/tiles/tile_image.h"

namespace neet {

// Every mask tile (col, row) takes its values from source tile (col - tx, row - ty). Source
// tiles that are not allocated and hold 0 (and grid cells outside the source while its default
// fill is 0) leave the mask tile untouched; an allocated source tile has its change counter
// raised. add false: m = v; add true: m = max(m, v). brightness: then m = m * (full - luma) /
// full, truncated, so dark pixels stay selected and white ones drop out. False when a mask tile
// could not be had (the others are written).
bool CoverageFrom8(CImageTile8& mask, CImageTile8& source, int tx, int ty, bool add);
bool CoverageFrom16(CImageTile8& mask, CImageTile16& source, int tx, int ty, bool add);
bool CoverageFrom1(CImageTile8& mask, CImageTile1& source, int tx, int ty, bool add);
bool CoverageFrom32(CImageTile8& mask, CImageTile32& source, int tx, int ty, bool add,
                    bool brightness);
bool CoverageFrom64(CImageTile8& mask, CImageTile64& source, int tx, int ty, bool add,
                    bool brightness);

}  // namespace neet
