// Plain 32-bit images onto 32-bit tiled images through a paint context, so that every paint
// operation (replace, the blend modes, erasing) can put an image into a layer.
#pragma once

#include "base/geometry/rect.h"

namespace neet {

class CImage32;
template <class T, int N>
class CImageTile;
template <int Bits>
struct TPaintContext;
typedef TPaintContext<32> TPaintContext32;

// The block (srcX, srcY, width, height) of src at (dstX, dstY) of dst, clipped to both, row by
// row through the row buffer of the context's slot (-1 for 0) and the context's span for 32-bit
// image rows. Sets the context's x and y before each row and grows its dirty rectangle over each
// row written, to two pixels past the row's end. False when nothing is left after clipping, the
// slot's row buffer cannot be had (a slot below -1 or from kRowBufferSlots on has none), or a
// tile could not be had (the other rows are written).
bool BltToTiles(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int dstX, int dstY,
                const CImage32& src, int srcX, int srcY, int width, int height);

// The whole image copied (operation 0) to (x, y) of the tiled image.
bool BltImageToTiles(CImageTile<CImage32, 128>& dst, int x, int y, const CImage32& src);
// The same, reporting the dirty rectangle of the copy.
bool BltImageToTiles(CImageTile<CImage32, 128>& dst, int x, int y, const CImage32& src,
                     TRect& dirty);

}  // namespace neet
