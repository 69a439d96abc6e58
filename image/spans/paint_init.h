// Paint-context initialisers (one per destination depth, resetting every field before a caller
// sets the few it needs) and three small colour and vector helpers.
#pragma once

#include <cstdint>

#include "base/geometry/point.h"
#include "image/spans/paint.h"

namespace neet {

// Slot -1, full opacity, the depth's ink colour, no texture, empty rectangle.
TPaintContext32& InitPaintContext32(TPaintContext32& ctx, PaintOp op);
TPaintContext8& InitPaintContext8(TPaintContext8& ctx, PaintOp op);
// 16- and 64-bit: the operation is left 0 and the rectangle is not touched.
TPaintContext16& InitPaintContext16(TPaintContext16& ctx);
TPaintContext64& InitPaintContext64(TPaintContext64& ctx);
// As the 8-bit initialiser, with colour 1 (a set bit).
TPaintContext1& InitPaintContext8From1(TPaintContext1& ctx, PaintOp op);
inline TPaintContext1& InitPaintContext8From1(TPaintContext1& ctx) {
    return InitPaintContext8From1(ctx, kOpReplace);
}

// Scales (x, y) to unit length; returns the former length (0 leaves the vector alone).
double Normalize2(double v[2]);
double Normalize2(TPoint2& v);

// Hue in degrees, saturation and value 0..1; out receives B, G, R. Always true.
bool HsvToRgb(float hue, float saturation, float value, uint8_t out[3]);
// Colour 0xAARRGGBB (alpha ignored) to hue in degrees, saturation and value 0..1. Returns 1.
int RgbToHsv(uint32_t colour, float& hue, float& saturation, float& value);

}  // namespace neet
