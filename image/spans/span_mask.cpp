// Spans that paint the context's colour through a 1-bit mask row, and the solid operations on
// 1-bit rows.
#include <algorithm>
#include <cmath>

#include "base/numeric/bits.h"
#include "image/spans/span_internal.h"

namespace neet {

namespace {

using span::TSpanTable;

// Calls f(i) for every set bit i of the run; whole empty mask bytes are skipped.
template <class F>
inline void ForSetBits(const uint8_t* mask, int bit, int count, F f) {
    int i = 0;
    while (i < count) {
        const uint8_t m = mask[bit >> 3];
        if (m == 0 && (bit & 7) == 0 && count - i >= 8) {
            i += 8;
            bit += 8;
            continue;
        }
        if (m & (1u << (bit & 7))) f(i);
        ++i;
        ++bit;
    }
}

// Calls f(i) for every clear bit i of the run.
template <class F>
inline void ForClearBits(const uint8_t* mask, int bit, int count, F f) {
    for (int i = 0; i < count; ++i, ++bit) {
        if (!(mask[bit >> 3] & (1u << (bit & 7)))) f(i);
    }
}

// One kernel at strength o on every set bit (32- and 64-bit rows).
template <class Ctx, auto K>
void MaskKernel(const Ctx& ctx, typename Ctx::Colour* d, int start, const uint8_t* mask, int bit,
                int n) {
    const typename Ctx::Colour c = ctx.colour;
    const typename Ctx::Opacity o = ctx.opacity;
    d += start;
    ForSetBits(mask, bit, n, [&](int i) { K(d[i], c, o); });
}

// Full compositing: opaque pixels take the keep-alpha kernel, transparent ones the colour with
// alpha o, the rest the layer kernel.
template <class Ctx, auto Keep, auto Layer>
void MaskFull(const Ctx& ctx, typename Ctx::Colour* d, int start, const uint8_t* mask, int bit,
              int n) {
    const typename Ctx::Colour c = ctx.colour;
    const typename Ctx::Opacity o = ctx.opacity;
    const typename Ctx::Colour onEmpty = span::WithAlpha(c, o);
    d += start;
    ForSetBits(mask, bit, n, [&](int i) {
        typename Ctx::Colour& p = d[i];
        if (p.a == Ctx::kFullOpacity) {
            Keep(p, c, o);
        } else if (p.a == 0) {
            p = onEmpty;
        } else {
            Layer(p, c, o);
        }
    });
}

// ---- 1-bit destinations: the mask bits combined into the destination bits.

template <int Rop>
void Mask1(const TPaintContext1&, uint8_t* dst, int dstBit, const uint8_t* mask, int maskBit,
           int count) {
    BitRunCopy(mask, maskBit, count, dst, dstBit, Rop);
}

constexpr TSpanTable<TPaintContext1::SpanMask> kMask1 = [] {
    TSpanTable<TPaintContext1::SpanMask> t(Mask1<kBitOpCopy>);
    t.f[kOpIntersect] = Mask1<kBitOpAnd>;
    t.f[kOpUnion] = Mask1<kBitOpOr>;
    t.f[kOpMax] = Mask1<kBitOpOr>;
    t.f[kOpInvert] = Mask1<kBitOpXor>;
    t.f[kOpSubKeepAlpha] = Mask1<kBitOpAndNot>;
    return t;
}();

// ---- 32-bit destinations.

typedef TPaintContext32 C32;

void Mask32Replace(const C32& ctx, TPixel32* d, int start, const uint8_t* mask, int bit, int n) {
    const TPixel32 c = ctx.colour;
    const TPixel32 clear{0, 0, 0, 0};
    d += start;
    for (int i = 0; i < n; ++i, ++bit) d[i] = (mask[bit >> 3] & (1u << (bit & 7))) ? c : clear;
}

void Mask32Union(const C32& ctx, TPixel32* d, int start, const uint8_t* mask, int bit, int n) {
    const TPixel32 c = ctx.colour;
    d += start;
    ForSetBits(mask, bit, n, [&](int i) { d[i] = c; });
}

void Mask32Invert(const C32& ctx, TPixel32* d, int start, const uint8_t* mask, int bit, int n) {
    const uint8_t o = ctx.opacity;
    d += start;
    if (o == 255) {
        ForSetBits(mask, bit, n, [&](int i) { d[i] = TPixel32::FromWord(~d[i].ToWord()); });
    } else {
        ForSetBits(mask, bit, n, [&](int i) {
            const TPixel32 inv = TPixel32::FromWord(~d[i].ToWord());
            BlendNormal32(d[i], inv, o);
        });
    }
}

// Colour mix weighted by g/256, alpha untouched.
inline void Mix256(TPixel32& d, const TPixel32& c, int32_t g) {
    const int32_t k = 256 - g;
    d.b = uint8_t((c.b * g + d.b * k) >> 8);
    d.g = uint8_t((c.g * g + d.g * k) >> 8);
    d.r = uint8_t((c.r * g + d.r * k) >> 8);
}

void Mask32Normal(const C32& ctx, TPixel32* d, int start, const uint8_t* mask, int bit, int n) {
    const TPixel32 c = ctx.colour;
    const int32_t o = ctx.opacity;
    d += start;
    if (c.a == 255 && o == 255) {
        ForSetBits(mask, bit, n, [&](int i) {
            if (d[i].a != 0) d[i] = TPixel32{c.b, c.g, c.r, d[i].a};
        });
    } else {
        const int32_t g = ((o + 1) * c.a) >> 8;
        ForSetBits(mask, bit, n, [&](int i) {
            if (d[i].a != 0) Mix256(d[i], c, g);
        });
    }
}

void Mask32InverseKeepAlpha(const C32& ctx, TPixel32* d, int start, const uint8_t* mask, int bit,
                            int n) {
    const TPixel32 c = ctx.colour;
    const int32_t o = ctx.opacity;
    const int32_t kb = (255 - c.b) * o / 255;
    const int32_t kg = (255 - c.g) * o / 255;
    const int32_t kr = (255 - c.r) * o / 255;
    auto ch = [](int32_t v, int32_t k) { return uint8_t(v + (255 - 2 * v) * k / 255); };
    d += start;
    ForSetBits(mask, bit, n, [&](int i) {
        d[i].b = ch(d[i].b, kb);
        d[i].g = ch(d[i].g, kg);
        d[i].r = ch(d[i].r, kr);
    });
}

// Opaque: an opaque colour at full opacity, which simply replaces covered pixels.
template <bool Opaque>
void Mask32LayerNormalLoop(const C32& ctx, TPixel32* d, int start, const uint8_t* mask, int bit,
                           int n) {
    const TPixel32 c = ctx.colour;
    const int32_t o = ctx.opacity;
    const int32_t g = ((o + 1) * c.a) >> 8;
    const TPixel32 onEmpty = o < 255 ? span::WithAlpha(c, uint32_t(g)) : c;
    d += start;
    ForSetBits(mask, bit, n, [&](int i) {
        TPixel32& p = d[i];
        if (Opaque) {
            p = c;
        } else if (p.a == 0) {
            p = onEmpty;
        } else if (p.a == 255) {
            Mix256(p, c, g);
        } else {
            BlendLayerNormal32(p, c, uint8_t(o));
        }
    });
}

void Mask32LayerNormal(const C32& ctx, TPixel32* d, int start, const uint8_t* mask, int bit,
                       int n) {
    if (ctx.colour.a == 255 && ctx.opacity == 255)
        Mask32LayerNormalLoop<true>(ctx, d, start, mask, bit, n);
    else
        Mask32LayerNormalLoop<false>(ctx, d, start, mask, bit, n);
}

inline void EraseAlpha(TPixel32& p, int32_t o) {
    p.a = uint8_t(p.a > o ? p.a - o : 0);
}

void Mask32Erase(const C32& ctx, TPixel32* d, int start, const uint8_t* mask, int bit, int n) {
    const int32_t o = ctx.opacity;
    d += start;
    ForSetBits(mask, bit, n, [&](int i) { EraseAlpha(d[i], o); });
}

void Mask32EraseOutside(const C32& ctx, TPixel32* d, int start, const uint8_t* mask, int bit,
                        int n) {
    const int32_t o = ctx.opacity;
    d += start;
    ForClearBits(mask, bit, n, [&](int i) { EraseAlpha(d[i], o); });
}

constexpr TSpanTable<C32::SpanMask> kMask32 = [] {
    TSpanTable<C32::SpanMask> t(Mask32Replace);
    t.f[kOpUnion] = Mask32Union;
    t.f[kOpInvert] = Mask32Invert;
    t.f[kOpNormalKeepAlpha] = Mask32Normal;
    span::FillModes<TPixel32>(
        t, [](auto k) { return MaskKernel<C32, k()>; },
        [](auto k, auto l) { return MaskFull<C32, k(), l()>; });
    // 27 has its own inverse arithmetic.
    t.f[kOpInverseKeepAlpha] = Mask32InverseKeepAlpha;
    t.f[kOpNormal] = Mask32LayerNormal;
    t.f[kOpErase] = Mask32Erase;
    t.f[kOpEraseOutside] = Mask32EraseOutside;
    return t;
}();

// ---- 64-bit destinations.

typedef TPaintContext64 C64;

// There is no 16-bit inverse kernel: the inverse codes leave 64-bit rows alone.

// A 1-bit masking layer erases 64-bit rows as it erases 32-bit ones, by the 16-bit opacity.
inline void EraseAlpha64(TPixel64& p, uint32_t o) {
    p.a = uint16_t(p.a > o ? p.a - o : 0);
}

void Mask64Erase(const C64& ctx, TPixel64* d, int start, const uint8_t* mask, int bit, int n) {
    const uint32_t o = ctx.opacity;
    d += start;
    ForSetBits(mask, bit, n, [&](int i) { EraseAlpha64(d[i], o); });
}

void Mask64EraseOutside(const C64& ctx, TPixel64* d, int start, const uint8_t* mask, int bit,
                        int n) {
    const uint32_t o = ctx.opacity;
    d += start;
    ForClearBits(mask, bit, n, [&](int i) { EraseAlpha64(d[i], o); });
}

constexpr TSpanTable<C64::SpanMask> kMask64 = [] {
    TSpanTable<C64::SpanMask> t(MaskKernel<C64, BlendLayerNormal64>);
    t.f[kOpNormalKeepAlpha] = MaskKernel<C64, BlendNormal64>;
    span::FillModes<TPixel64>(
        t, [](auto k) { return MaskKernel<C64, k()>; },
        [](auto k, auto l) { return MaskFull<C64, k(), l()>; });
    t.f[kOpErase] = Mask64Erase;
    t.f[kOpEraseOutside] = Mask64EraseOutside;
    return t;
}();

}  // namespace

template <>
TPaintContext1::SpanMask TPaintContext1::GetSpanFuncMask() const {
    return kMask1.Get(op);
}
template <>
TPaintContext32::SpanMask TPaintContext32::GetSpanFuncMask() const {
    return kMask32.Get(op);
}
template <>
TPaintContext64::SpanMask TPaintContext64::GetSpanFuncMask() const {
    return kMask64.Get(op);
}

template <>
void TPaintContext1::PaintBits(uint8_t* row, int startBit, int count) const {
    if (!row) return;
    int rop;
    switch (op) {
        case kOpReplace:
        case kOpNormal:
            rop = kBitOpCopy;
            break;
        case kOpIntersect:
            rop = kBitOpAnd;
            break;
        case kOpUnion:
            rop = kBitOpOr;
            break;
        case kOpInvert:
            rop = kBitOpXor;
            break;
        default:
            return;
    }
    BitRunOp(row, startBit, count, (colour & 1) != 0, rop);
}

template <>
void TPaintContext1::FillBitsBetween(uint8_t* row, double x0, double x1) const {
    if (!row || std::isnan(x0) || std::isnan(x1)) return;
    if (x0 > x1) std::swap(x0, x1);
    if (x1 < 0.0) return;
    // No row is a billion pixels wide; the bounds keep the conversions defined.
    x0 = std::max(x0, -1e9);
    x1 = std::min(x1, 1e9);
    int start = static_cast<int>(x0);
    int count = static_cast<int>(x1 - x0 + 1.0);
    // Nothing left of the row's first bit is ever written.
    if (start < 0) {
        count += start;
        start = 0;
    }
    BitRunOp(row, start, count, (colour & 1) != 0, kBitOpCopy);
}

}  // namespace neet
