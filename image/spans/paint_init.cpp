/*
 * Puts paint contexts into a known state and converts between HSV and 8-bit RGB. Each initialiser
 * assigns a default-constructed context over the old one, so settings made before the call are
 * lost, apart from the dirty rectangle at 16 and 64 bits. Callers therefore initialise first and
 * set fields afterwards.
 */
#include "image/spans/paint_init.h"

#include <cmath>

#include "image/pixel/color_space.h"

namespace neet {

namespace {

// channel * 255 truncated; values outside 0..1 (or NaN) are held to the byte range.
uint8_t ChannelByte(float c) {
    const float v = c * 255.0f;
    // The negated test also catches NaN, which must not reach the cast: converting an
    // unrepresentable float to an integer is undefined.
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? uint8_t(255) : static_cast<uint8_t>(v);
}

}  // namespace

TPaintContext32& InitPaintContext32(TPaintContext32& ctx, PaintOp op) {
    ctx = TPaintContext32();
    ctx.op = op;
    return ctx;
}

TPaintContext8& InitPaintContext8(TPaintContext8& ctx, PaintOp op) {
    ctx = TPaintContext8();
    ctx.op = op;
    return ctx;
}

TPaintContext16& InitPaintContext16(TPaintContext16& ctx) {
    // The assignment below would empty the union of spans gathered so far.
    const TRect keep = ctx.dirty;
    ctx = TPaintContext16();
    ctx.dirty = keep;
    return ctx;
}

TPaintContext64& InitPaintContext64(TPaintContext64& ctx) {
    const TRect keep = ctx.dirty;
    ctx = TPaintContext64();
    ctx.dirty = keep;
    return ctx;
}

TPaintContext1& InitPaintContext8From1(TPaintContext1& ctx, PaintOp op) {
    ctx = TPaintContext1();
    ctx.colour = 1;
    ctx.op = op;
    return ctx;
}

double Normalize2(double v[2]) {
    const double sq = v[0] * v[0] + v[1] * v[1];
    // Also taken when tiny components square to zero, which avoids dividing by zero.
    if (sq == 0.0) return 0.0;
    const double len = std::sqrt(sq);
    if (len != 0.0) {
        v[0] /= len;
        v[1] /= len;
    }
    return len;
}

double Normalize2(TPoint2& p) {
    double v[2] = {p.x, p.y};
    const double len = Normalize2(v);
    p.x = v[0];
    p.y = v[1];
    return len;
}

bool HsvToRgb(float hue, float saturation, float value, uint8_t out[3]) {
    float r, g, b;
    HsvToUnit(hue, saturation, value, r, g, b);
    out[0] = ChannelByte(b);
    out[1] = ChannelByte(g);
    out[2] = ChannelByte(r);
    return true;
}

int RgbToHsv(uint32_t colour, float& hue, float& saturation, float& value) {
    const float r = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    const float g = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    const float b = static_cast<float>(colour & 0xFF) / 255.0f;
    const float mx = std::fmax(r, std::fmax(g, b));
    const float mn = std::fmin(r, std::fmin(g, b));
    const float delta = mx - mn;
    value = mx;
    saturation = mx == 0.0f ? 0.0f : delta / mx;
    // Greys and black leave here, since delta is 0 and would divide by zero below.
    if (saturation == 0.0f) {
        hue = 0.0f;
        return 1;
    }
    float h;
    if (r == mx)
        h = (g - b) / delta;
    else if (g == mx)
        h = (b - r) / delta + 2.0f;
    else
        h = (r - g) / delta + 4.0f;
    h *= 60.0f;
    // Reds leaning to blue come out negative: 0xFF0080 gives about -30, stored as 330.
    if (h < 0.0f) h += 360.0f;
    hue = h;
    return 1;
}

}  // namespace neet
