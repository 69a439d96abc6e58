// What the compositing files share: paint contexts built from the stroke settings, the blend of a
// work image onto the target through the tile-aligned compositors, and the per-pixel kinds (blur,
// clone and pattern) that do not go through a paint operation.
#pragma once

#include <cstdint>

#include "base/geometry/rect.h"
#include "brush/engine/brush_engine.h"
#include "image/spans/paint.h"
#include "image/tiles/composite_aligned.h"
#include "image/tiles/tile_image.h"

namespace neet {

class CBrushInfo;

// Contexts of one operation with the global linear-light switch; opacity and colour as given.
TPaintContext1 MakeContext1(PaintOp op);
TPaintContext8 MakeContext8(PaintOp op, uint8_t value, int opacity);
TPaintContext16 MakeContext16(PaintOp op, uint16_t value, int opacity);
TPaintContext32 MakeContext32(PaintOp op, uint32_t colour, int opacity);
TPaintContext64 MakeContext64(PaintOp op, uint64_t colour, int opacity);

// rect clipped to 0..width x 0..height, worked out in 64 bits so that rectangles reaching past
// the int range clip instead of overflowing; null when nothing is left.
TRect ClipToSize(const TRect& rect, int width, int height);

// The stroke colour of 32- and 64-bit targets: the background when set 0 draws with it.
uint32_t StrokeColour32(const CBrushInfo& brush, const TStrokeSettings& settings);

// Work image (document coordinates) over documentRect onto the target (offset -origin). Nothing
// when either image is missing.
template <class Ctx, class Dst, class Src>
inline void BlendWork(Ctx ctx, Dst* target, const Src* work, const TRect& documentRect, int originX,
                      int originY) {
    if (target && work) BlendTilesAlignedMT(ctx, *target, -originX, -originY, *work, documentRect);
}

// The blur kind: the backup blurred into the stroke image and mixed into the target by the
// density image. Target, backup and stroke image have one size; the density image is in document
// coordinates.
void CompositeBlur64(CBrushEngine& engine, const CBrushInfo& brush, const TRect& rect);
void CompositeBlur32(CBrushEngine& engine, const CBrushInfo& brush, const TRect& rect);
void CompositeBlur8(CBrushEngine& engine, const CBrushInfo& brush, const TRect& rect);
// The blur radius of a brush: from its current radius and option 0, at least 0.5.
double GetBlurKindRadius(const CBrushInfo& brush);

// Kind 16: the backup at an offset painted through the density image (32-bit targets).
void CompositeClone32(CBrushEngine& engine, const CBrushInfo& brush, const TRect& rect);

// The pattern kind on 32-, 8- and 1-bit targets.
void CompositePattern32(CBrushEngine& engine, const CBrushInfo& brush,
                        const TStrokeSettings& settings, const TRect& rect);
void CompositePattern8(CBrushEngine& engine, const CBrushInfo& brush,
                       const TStrokeSettings& settings, const TRect& rect);
void CompositePattern1(CBrushEngine& engine, const CBrushInfo& brush,
                       const TStrokeSettings& settings, const TRect& rect);

}  // namespace neet
