// The selected part of a layer is lifted into a scratch image, flipped there and merged back.
// Only the part of the flip rectangle the selection reaches is lifted: a scratch pixel the
// selection does not govern would otherwise be merged back onto itself and change the layer.

#include "image/tiles/mirror_selected.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "base/geometry/rect.h"
#include "image/spans/paint_init.h"
#include "image/tiles/composite.h"
#include "image/tiles/mirror.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace {

// r moved by (dx, dy) and clipped to [0, w) x [0, h), in 64 bits so no offset can overflow; the
// null rectangle when nothing is left.
TRect PlaceClipped(const TRect& r, int dx, int dy, int w, int h) {
    if (r.w <= 0 || r.h <= 0) return TRect();
    const int64_t x0 = std::max<int64_t>(int64_t(r.x) + dx, 0);
    const int64_t y0 = std::max<int64_t>(int64_t(r.y) + dy, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(r.x) + r.w + dx, w);
    const int64_t y1 = std::min<int64_t>(int64_t(r.y) + r.h + dy, h);
    if (x0 >= x1 || y0 >= y1) return TRect();
    return TRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
}

template <class Ctx>
Ctx MakeContext(PaintOp op) {
    Ctx ctx;
    if constexpr (std::is_same_v<Ctx, TPaintContext32>) {
        InitPaintContext32(ctx, op);
    } else if constexpr (std::is_same_v<Ctx, TPaintContext8>) {
        InitPaintContext8(ctx, op);
    } else if constexpr (std::is_same_v<Ctx, TPaintContext64>) {
        InitPaintContext64(ctx);
        ctx.op = op;
    } else {
        InitPaintContext8From1(ctx, op);
    }
    return ctx;
}

// Coverage of the selection onto an image of the layer's depth.
inline bool CoverageOnto(TPaintContext8& ctx, CImageTile<CImage8, 128>& dst, int x, int y,
                         const CImageTile<CImage8, 128>& sel, const TRect& s) {
    return Composite(ctx, dst, x, y, sel, s.x, s.y, s.w, s.h);
}
template <class Ctx, class T>
bool CoverageOnto(Ctx& ctx, CImageTile<T, 128>& dst, int x, int y,
                  const CImageTile<CImage8, 128>& sel, const TRect& s) {
    return Composite(ctx, dst, x, y, sel, s.x, s.y, s.w, s.h);
}

// cut: takes the selected amount out of the layer; keep: leaves only the selected amount in the
// scratch copy; merge: puts the flipped copy back. The merge must add what the cut took (the two
// parts of a soft-edged pixel are complements), so 8-bit values add rather than OR their bits.
template <class T>
bool MirrorSelectedT(CImageTile<T, 128>& layer, const CImageTile<CImage8, 128>& selection,
                     const TRect& rect, int dx, int dy, bool horizontal, PaintOp cut, PaintOp keep,
                     PaintOp merge) {
    using Ctx = typename TTileTraits<T>::Context;
    if (!selection.HasContent()) return false;
    // The flip area in layer coordinates, and the part of it the selection governs.
    const TRect flip = PlaceClipped(rect, dx, dy, layer.width, layer.height);
    if (flip.w <= 0) return false;
    const TRect selInLayer = PlaceClipped(TRect(0, 0, selection.width, selection.height), dx, dy,
                                          layer.width, layer.height);
    const TRect lifted = TRect::Intersect(flip, selInLayer);

    // The copy is made and flipped whole before the layer is touched, so a scratch tile that
    // cannot be had loses nothing.
    CImageTile<T, 128> copy;
    if (!copy.Resize(layer.width, layer.height)) return false;
    const bool lift = lifted.w > 0 && lifted.h > 0;
    // Selection pixels of the lifted area (lifted lies inside the placed selection).
    const TRect s = lift ? TRect(lifted.x - dx, lifted.y - dy, lifted.w, lifted.h) : TRect();
    if (lift) {
        Ctx keepCtx = MakeContext<Ctx>(keep);
        if (!copy.BltCopy(lifted.x, lifted.y, layer, lifted.x, lifted.y, lifted.w, lifted.h) ||
            !CoverageOnto(keepCtx, copy, lifted.x, lifted.y, selection, s))
            return false;
    }
    if (!(horizontal ? MirrorHorizontal(copy, flip) : MirrorVertical(copy, flip))) return false;
    const uint64_t failed = layer.CountFailedAllocations();
    if (lift) {
        Ctx cutCtx = MakeContext<Ctx>(cut);
        CoverageOnto(cutCtx, layer, lifted.x, lifted.y, selection, s);
    }
    // An empty copy merges to nothing: the layer keeps its pixels.
    Ctx mergeCtx = MakeContext<Ctx>(merge);
    Composite(mergeCtx, layer, flip.x, flip.y, copy, flip.x, flip.y, flip.w, flip.h);
    return layer.CountFailedAllocations() == failed;
}

}  // namespace

bool MirrorSelected1(CImageTile<CImage1, 128>& layer, const CImageTile<CImage8, 128>& selection,
                     const TRect& rect, int dx, int dy, bool horizontal) {
    return MirrorSelectedT(layer, selection, rect, dx, dy, horizontal, kOpSubKeepAlpha, kOpCut,
                           kOpUnion);
}

bool MirrorSelected8(CImageTile<CImage8, 128>& layer, const CImageTile<CImage8, 128>& selection,
                     const TRect& rect, int dx, int dy, bool horizontal) {
    return MirrorSelectedT(layer, selection, rect, dx, dy, horizontal, kOpSubKeepAlpha, kOpCut,
                           kOpAddKeepAlpha);
}

bool MirrorSelected32(CImageTile<CImage32, 128>& layer, const CImageTile<CImage8, 128>& selection,
                      const TRect& rect, int dx, int dy, bool horizontal) {
    return MirrorSelectedT(layer, selection, rect, dx, dy, horizontal, kOpErase, kOpEraseOutside,
                           kOpNormal);
}

bool MirrorSelected64(CImageTile<CImage64, 128>& layer, const CImageTile<CImage8, 128>& selection,
                      const TRect& rect, int dx, int dy, bool horizontal) {
    return MirrorSelectedT(layer, selection, rect, dx, dy, horizontal, kOpErase, kOpEraseOutside,
                           kOpNormal);
}

}  // namespace neet
