// The gradient-object fill: every pixel of a tiled 32- or 64-bit image takes its colour from a
// 65536-entry table through the linear, radial or conic position of the gradient line, one job
// per 128-pixel tile on the thread pool.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/rect.h"
#include "base/system/progress.h"
#include "image/plain/gradient.h"
#include "image/plain/gradient_geometry.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace neet {

// Paints every pixel of rect (edit-target coordinates, tiles outside the image skipped) at full
// opacity with its table colour: source-over, or with the request's keep-alpha flag (option)
// the colour mixed in and the alpha kept. A selection, when given, gates pixels at
// (x + offsetX, y + offsetY): any non-zero value draws. The request's antialias flag picks the
// supersampled lookup; a spread outside 0..2 counts as pad. False, with nothing touched, for a
// line that cannot be drawn (see IsDrawableGradientLine) or a table that does not hold 65536
// entries, and when a tile cannot be allocated. False also when the progress callback asks to
// stop; the tiles finished by then stay drawn.
bool RenderGradientTiles32(CImageTile<CImage32, 128>& image,
                           const CImageTile<CImage8, 128>* selection, const TRect& rect,
                           int offsetX, int offsetY, const TGradientParam& request,
                           const std::vector<uint32_t>& table, TProgressFunc progress);
bool RenderGradientTiles64(CImageTile<CImage64, 128>& image,
                           const CImageTile<CImage8, 128>* selection, const TRect& rect,
                           int offsetX, int offsetY, const TGradientParam& request,
                           const std::vector<uint64_t>& table, TProgressFunc progress);

}  // namespace neet
