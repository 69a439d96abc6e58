// Redrawing one part of a vector layer's image after a shape changed there: the tiles the part
// reaches are drawn anew from every shape that meets them, the rest of the image is kept.
#pragma once

#include "base/geometry/rect.h"
#include "engine/vector/vector_layer.h"

namespace neet {

template <class B, class L>
class CImageTileMip;

// The 128-pixel tiles of target that rect (target pixels) reaches, clipped to target; empty
// when rect misses it.
TRect VectorTileRect(const TRect& rect, int width, int height);

// Draws the tiles rect reaches anew from the visible shapes of list, as a whole rasterisation
// at the document's own size would draw them (selected shapes moved by dx, dy), and brings the
// mip levels over them up to date when mip is given. False, target unchanged, when the scratch
// image cannot be had.
bool RasterizeVectorRect(CShapeList& list, CImageTile<CImage32, 128>& target,
                         CImageTileMip<CImage32, CImage32>* mip, const TRect& rect, int dx, int dy);

// Bounds of a shape as drawn, document pixels, with a margin for anti-aliased edges.
TRect DrawnBounds(const CShapeObject& shape);

}  // namespace neet
