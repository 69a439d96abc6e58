// Gradients painted into a plain 32-bit image from a 65536-entry colour table: the table index
// of each pixel, or with anti-aliasing the supersampled colour where a pixel's corners differ.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/rect.h"
#include "image/plain/gradient.h"
#include "image/plain/gradient_geometry.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace neet {

// The colour of pixel (x, y): the table colour at its corner when the four corners' colours
// differ by at most 16 per channel in sum, else the alpha-weighted mean of 10 x 10 samples
// (0 when every sample is clear). table holds 65536 entries.
uint32_t LookupGradientColorAA(const TGradientParam& request, const TGradientGeometry& geometry,
                               const std::vector<uint32_t>& table, int x, int y);
// The same for 64-bit tables: the threshold stays 16 per channel sum, now of 65535.
uint64_t LookupGradientColorAA64(const TGradientParam& request, const TGradientGeometry& geometry,
                                 const std::vector<uint64_t>& table, int x, int y);

// Paints every pixel of rect (inside the image) at full opacity with its table colour, the
// request read at (x + offsetX, y + offsetY); a mask, when given, gates pixels (any non-zero
// value draws). An empty table counts as 65536 clear entries. False for a zero-length line.
bool DrawGradientTable32(CImage32& image, const CImageTile<CImage8, 128>* mask, const TRect& rect,
                         int offsetX, int offsetY, const TGradientParam& request,
                         const std::vector<uint32_t>& table);

}  // namespace neet
