// Softening of a fill mask's staircase edges: ramps of partial coverage laid on the outside pixels
// along every horizontal and vertical run of the mask's edge. Inside pixels never change and no
// pixel is ever lowered.
#pragma once

#include "base/geometry/rect.h"
#include "image/tiles/tile_image.h"

namespace neet {

// Ramp shapes along an edge run: how it begins and ends.
enum TRampKind { kRampRise = 0, kRampPeak = 1, kRampFall = 2, kRampValley = 3 };

// Adds the ramps of the mask's edges inside rect (callers pass its tile bounds) into the mask.
// Pixels of 255 are inside, 0 outside; values between are left for the edges around them. Always
// true; a tile of the work image that cannot be had just gets no ramp.
bool AntialiasMask(CImageTile8& mask, const TRect& rect);
// The two passes: edges along rows and along columns of mask, written into edges.
void AntialiasRows(const TRect& rect, const CImageTile8& mask, CImageTile8& edges);
void AntialiasColumns(const TRect& rect, const CImageTile8& mask, CImageTile8& edges);
// One ramp of length pixels from (x, y) to the right (down), blended as 255 at the ramp's
// alphas; the position moves on by length.
void PutRampRow(CImageTile8& edges, int kind, int& x, int y, int length);
void PutRampColumn(CImageTile8& edges, int kind, int x, int& y, int length);

}  // namespace neet
