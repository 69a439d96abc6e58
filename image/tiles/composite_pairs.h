// The blits of flat 32-bit images into flat 32-bit images that previews and thumbnails draw with.
#pragma once

#include "image/plain/image.h"
#include "image/spans/paint.h"
#include "image/tiles/composite.h"
#include "image/tiles/masked_blit.h"
#include "image/tiles/tile_image.h"

namespace neet {

// (context, destination, dstX, dstY, source, srcX, srcY, width, height, masks) with the rules of
// the row compositors of composite.h: clipped to both images, the context's slot names both
// images' row buffers, its x and y are set before each row and its dirty rectangle grows over each
// row written to two pixels past the row's end; masks reduce the source as they do there. False
// when nothing is left after clipping, source and destination are one image, a row buffer of the
// slot cannot be had, or a destination tile could not be had (the other rows are written).

// --- Into flat 32-bit images ------------------------------------------------------------------
// The same walk with the destination written in place. A flat source is never passed over and
// takes no masks; one image as both source and destination is refused, as its rows would be read
// after they were written.
bool BltImageRect(TPaintContext32& ctx, CImage32& dst, int dstX, int dstY, const CImage32& src,
                  int srcX, int srcY, int width, int height);
bool BltImageWhole(TPaintContext32& ctx, CImage32& dst, int dstX, int dstY, const CImage32& src);
// Tiled 32-bit sources: masked_blit.h's BltTiledToImage and BltTiledWhole.

}  // namespace neet
