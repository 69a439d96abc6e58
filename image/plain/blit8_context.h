// The blits that paint a coverage image row by row through a paint context: an 8-bit image into
// an 8-bit one, 8- or 16-bit coverage onto a 32-bit image, and a 64-bit image onto a 32-bit one,
// leaving the span positions and the written area in the context as the tiled compositors do.
#pragma once

#include "image/tiles/image_fwd.h"

namespace neet {

template <int Bits>
struct TPaintContext;

// The width x height block at (srcX, srcY) of src, clipped against both images (a negative
// origin on either side shifts both), through the context's coverage span onto (dstX, dstY) of
// dst. Before each row the context's span position becomes the row's first destination pixel;
// its dirty rectangle grows over every row written, two columns past the last pixel. False, with
// nothing written, when nothing is left after clipping.
bool BlitImage8(TPaintContext<8>& ctx, CImage8& dst, int dstX, int dstY, const CImage8& src,
                int srcX, int srcY, int width, int height);
bool PaintRows8(TPaintContext<32>& ctx, CImage32& dst, int dstX, int dstY, const CImage8& src,
                int srcX, int srcY, int width, int height);
bool PaintRows16(TPaintContext<32>& ctx, CImage32& dst, int dstX, int dstY, const CImage16& src,
                 int srcX, int srcY, int width, int height);
// The same with the context's span for 64-bit image rows.
bool PaintRows64(TPaintContext<32>& ctx, CImage32& dst, int dstX, int dstY, const CImage64& src,
                 int srcX, int srcY, int width, int height);

}  // namespace neet
