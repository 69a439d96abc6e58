// Flipping a rectangle of a tiled image left to right or top to bottom, in place, for the layer
// and folder mirror commands. One template per direction, instanced for every depth.
#pragma once

#include "base/system/progress.h"
#include "image/tiles/image_fwd.h"

namespace neet {

struct TRect;

// The rectangle is first clipped to the image and then flipped about its own centre line, so a
// rectangle larger than the image flips the whole image. Pixels move tile row by tile row: a tile
// that receives only its own fill value stays unallocated, and an unallocated tile wholly inside
// the rectangle whose mirrored area is one uniform fill takes that fill instead of pixels, so
// mirroring empty or flat-filled images allocates nothing. Progress is reported per row; a cancel
// answer is ignored, since a half-flipped layer helps no one. False when the rectangle misses the
// image, the scratch line cannot be had (nothing changed), or a tile could not be allocated (its
// pixels are lost; the rest is flipped). One thread per image.
// Instances exist for tiles of CImage1, CImage8, CImage16, CImage32 and CImage64.
template <class Image>
bool MirrorHorizontal(CImageTile<Image, 128>& image, const TRect& rect,
                      TProgressFunc progress = nullptr);
template <class Image>
bool MirrorVertical(CImageTile<Image, 128>& image, const TRect& rect,
                    TProgressFunc progress = nullptr);

}  // namespace neet
