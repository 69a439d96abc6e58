// The blit that stamps one 8-bit image into another row by row through an 8-bit paint context,
// leaving the span positions and the written area in the context as the tiled compositors do.
#pragma once

namespace neet {

class CImage8;
template <int Bits>
struct TPaintContext;

// The width x height block at (srcX, srcY) of src, clipped against both images, through the
// context's 8-bit coverage span onto (dstX, dstY) of dst. Before each row the context's span
// position becomes the row's first destination pixel; its dirty rectangle grows over every row
// written. False, with nothing written, when nothing is left after clipping.
bool BlitImage8(TPaintContext<8>& ctx, CImage8& dst, int dstX, int dstY, const CImage8& src,
                int srcX, int srcY, int width, int height);

}  // namespace neet
