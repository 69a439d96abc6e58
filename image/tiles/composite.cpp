// Row compositors: the pairs of tiled or plain source and tiled destination, each a call of the
// shared tile walk (tiled sources) or row walk (plain ones).
#include "image/tiles/composite.h"

#include "image/tiles/masked_blit.h"
#include "image/tiles/masked_rows_internal.h"
#include "image/tiles/tile_walk_internal.h"

namespace neet {

using masked_rows::PlainToTiled;
using masked_rows::TiledToTiled;

// --- Every pair of tiled source and destination: the one walk ---------------------------------

template <class D, class S>
bool Composite(typename TTileTraits<D>::Context& ctx, CImageTile<D, 128>& dst, int dstX, int dstY,
               const CImageTile<S, 128>& src, int srcX, int srcY, int width, int height,
               const TCompositeMaskList* masks) {
    // D and S are deduced from the two images alone, since the context is a type nested in
    // TTileTraits<D> and cannot be deduced from. The context passed must therefore be the one of
    // the destination's depth.
    return TiledToTiled(ctx, dst, dstX, dstY, src, srcX, srcY, width, height, masks);
}

// (destination, source)
#define NEET_COMPOSITE_PAIR(D, S)                                                          \
    template bool Composite<D, S>(TTileTraits<D>::Context&, CImageTile<D, 128>&, int, int, \
                                  const CImageTile<S, 128>&, int, int, int, int,           \
                                  const TCompositeMaskList*)
// The template bodies live in this source file, so a caller elsewhere links only against the pairs
// listed here; a new pair needs its own line.
NEET_COMPOSITE_PAIR(CImage1, CImage1);
NEET_COMPOSITE_PAIR(CImage8, CImage8);
NEET_COMPOSITE_PAIR(CImage16, CImage16);
NEET_COMPOSITE_PAIR(CImage32, CImage32);
NEET_COMPOSITE_PAIR(CImage64, CImage64);
// The destination comes first: this line puts 8-bit coverage onto a 1-bit image, not the reverse.
NEET_COMPOSITE_PAIR(CImage1, CImage8);
NEET_COMPOSITE_PAIR(CImage16, CImage8);
NEET_COMPOSITE_PAIR(CImage32, CImage8);
NEET_COMPOSITE_PAIR(CImage64, CImage8);
NEET_COMPOSITE_PAIR(CImage32, CImage1);
NEET_COMPOSITE_PAIR(CImage64, CImage1);
NEET_COMPOSITE_PAIR(CImage1, CImage16);
NEET_COMPOSITE_PAIR(CImage32, CImage16);
NEET_COMPOSITE_PAIR(CImage64, CImage16);
NEET_COMPOSITE_PAIR(CImage1, CImage32);
NEET_COMPOSITE_PAIR(CImage8, CImage32);
NEET_COMPOSITE_PAIR(CImage64, CImage32);
NEET_COMPOSITE_PAIR(CImage8, CImage64);
NEET_COMPOSITE_PAIR(CImage16, CImage64);
NEET_COMPOSITE_PAIR(CImage32, CImage64);
#undef NEET_COMPOSITE_PAIR

template <class D, class S>
bool BltImage(typename TTileTraits<D>::Context& ctx, CImageTile<D, 128>& dst, int dstX, int dstY,
              const S& src, int srcX, int srcY, int width, int height) {
    // S is the plain image class itself here, not a tile parameter, and no mask list is handed on.
    return PlainToTiled(ctx, dst, dstX, dstY, src, srcX, srcY, width, height);
}

// (destination, source)
#define NEET_PLAIN_PAIR(D, S)                                                             \
    template bool BltImage<D, S>(TTileTraits<D>::Context&, CImageTile<D, 128>&, int, int, \
                                 const S&, int, int, int, int)
NEET_PLAIN_PAIR(CImage1, CImage1);
NEET_PLAIN_PAIR(CImage8, CImage8);
NEET_PLAIN_PAIR(CImage64, CImage64);
NEET_PLAIN_PAIR(CImage8, CImage32);
#undef NEET_PLAIN_PAIR

// The dirty rectangle gathered by the walk stays in the local context, so a caller that needs the
// changed area must take it from rect.
bool CopyRectMasked64(CImageTile<CImage64, 128>& dst, const CImageTile<CImage32, 128>& src,
                      const TRect& rect, const TCompositeMaskList* masks) {
    TPaintContext64 ctx;
    // Slot -1 is the lowest that has row buffers; a lower one would make Composite return false.
    InitPaintContext64ForSlot(ctx, kOpReplace, -1);
    // Passing the corner twice gives a zero offset: with rect at (300, 40), source pixel (300, 40)
    // lands on destination pixel (300, 40), and a mask entry with dx = 5 governs it by mask pixel
    // (305, 40) when its dy is 0.
    return Composite(ctx, dst, rect.x, rect.y, src, rect.x, rect.y, rect.w, rect.h, masks);
}

}  // namespace neet
