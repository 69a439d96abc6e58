// Mirroring only the selected pixels of a layer image inside a rectangle, for the layer mirror
// commands when a selection limits them. One function per layer depth.
#pragma once

#include "image/tiles/image_fwd.h"

namespace neet {

struct TRect;

// The selection is an 8-bit coverage image whose pixel (x, y) governs layer pixel (x + dx,
// y + dy) (dx, dy: minus the layer offset); rect, in selection coordinates, is the area to flip
// (the selection's content bounds). The selected part is cut out of the layer, flipped inside
// rect moved into layer coordinates (clipped to the layer, then flipped about its own centre, as
// MirrorHorizontal and MirrorVertical do) and merged back, so unselected pixels stay where they
// are and a soft edge keeps the amounts it had: a pixel of coverage c gives c of its alpha (its
// value, at 8 bits) to the mirrored place and leaves the rest. 1-bit pixels count as selected
// from coverage 128 on. An empty selection or rectangle changes nothing. False when nothing was
// to be done, when the scratch copy could not be had (the layer is then untouched), or when a
// layer tile could not be had for the merge (that tile's moved pixels are lost).
bool MirrorSelected1(CImageTile<CImage1, 128>& layer, const CImageTile<CImage8, 128>& selection,
                     const TRect& rect, int dx, int dy, bool horizontal);
bool MirrorSelected8(CImageTile<CImage8, 128>& layer, const CImageTile<CImage8, 128>& selection,
                     const TRect& rect, int dx, int dy, bool horizontal);
bool MirrorSelected32(CImageTile<CImage32, 128>& layer, const CImageTile<CImage8, 128>& selection,
                      const TRect& rect, int dx, int dy, bool horizontal);
bool MirrorSelected64(CImageTile<CImage64, 128>& layer, const CImageTile<CImage8, 128>& selection,
                      const TRect& rect, int dx, int dy, bool horizontal);

}  // namespace neet
