// Spans onto single-channel images (8- and 16-bit masks, selections and stroke buffers, 1-bit
// layers) from rows of 8-bit values and from rows of 64-bit colour pixels. Colour becomes ink:
// its darkness weighted by its alpha, so black paints a full value and white nothing.
#include "base/numeric/bits.h"
#include "base/numeric/pixel_value.h"
#include "image/pixel/blend_single.h"
#include "image/spans/span_pixel_internal.h"

namespace neet {

namespace {

using span::kTexBefore;
using span::kTexNone;
using span::TSpanTable;
using span::TTexSampler;

typedef TPaintContext1 C1;
typedef TPaintContext8 C8;
typedef TPaintContext16 C16;

// ---- Steps shared by the 8- and 16-bit value families.

template <class V>
struct TValue;
template <>
struct TValue<uint8_t> {
    static constexpr uint64_t kFull = 255;
    static uint64_t Div(uint64_t x) { return uint64_t(Div255(int32_t(x))); }
};
template <>
struct TValue<uint16_t> {
    static constexpr uint64_t kFull = 65535;
    static uint64_t Div(uint64_t x) { return Div65535(x); }
};

// d moved toward v by k / full.
template <class V>
inline V MixValue(V d, uint64_t v, uint64_t k) {
    return V(TValue<V>::Div((TValue<V>::kFull - k) * d + v * k));
}
// d lowered by b, not below 0.
template <class V>
inline V SubtractValue(V d, uint64_t b) {
    return V(d > b ? d - b : 0);
}
// d lowered in proportion to b / full.
template <class V>
inline V EraseValue(V d, uint64_t b) {
    return V(d - TValue<V>::Div(b * d));
}

// The walk of a textured span over 8-bit source values: pixels for which take(s, d) holds get
// d = op(d, cover(s, texture sample, falloff weight)). T and F fix the texture and falloff
// samplers, so the loop carries no test of the settings.
template <int T, bool F, class Ctx, class V, class Take, class Cover, class Op>
inline void ValueLoop(const Ctx& ctx, V* d, const uint8_t* s, int n, Take take, Cover cover,
                      Op op) {
    TTexSampler<T> tex(ctx);
    span::TFalloffSampler<F> fall(ctx);
    for (int i = 0; i < n; ++i) {
        const uint32_t t = tex.Next();
        const uint64_t fw = fall.Next();
        if (take(uint32_t(s[i]), d[i])) d[i] = op(d[i], cover(uint32_t(s[i]), t, fw));
    }
}

// Texture order of the spans whose texture always acts first.
template <class Ctx>
inline int FirstTextureOrder(const Ctx& ctx) {
    return span::HasTexture(ctx) ? kTexBefore : kTexNone;
}

template <int T, class Ctx>
inline uint32_t Texture8(const Ctx& ctx, uint32_t c, uint32_t t) {
    if constexpr (T == kTexNone) return c;
    return span::ModulateTexture8(c, t, ctx.textureMode, uint32_t(ctx.textureStrength));
}
template <int T, class Ctx>
inline uint32_t Texture16(const Ctx& ctx, uint32_t c, uint32_t t) {
    if constexpr (T == kTexNone) return c;
    return span::ModulateTexture16(c, t, ctx.textureMode, uint32_t(ctx.textureStrength));
}

const auto kNonZero = [](uint32_t s, auto) { return s != 0; };

// ---- 8-bit destinations, 8-bit source values.

void C8Copy(const C8&, uint8_t* d, const uint8_t* s, int n) {
    for (int i = 0; i < n; ++i) d[i] = s[i];
}
void C8And(const C8&, uint8_t* d, const uint8_t* s, int n) {
    for (int i = 0; i < n; ++i) d[i] = uint8_t(d[i] & s[i]);
}
void C8Or(const C8&, uint8_t* d, const uint8_t* s, int n) {
    for (int i = 0; i < n; ++i) d[i] = uint8_t(d[i] | s[i]);
}

void C8Normal(const C8& ctx, uint8_t* d, const uint8_t* s, int n) {
    const uint32_t v = ctx.colour;
    const uint32_t o = ctx.opacity;
    span::WithOrder(FirstTextureOrder(ctx), [&](auto t) {
        ValueLoop<t, false>(
            ctx, d, s, n, kNonZero,
            [&](uint32_t c, uint32_t ts, uint64_t) {
                return span::ScaleBy8(Texture8<t>(ctx, c, ts), o);
            },
            [v](uint8_t x, uint32_t k) { return MixValue<uint8_t>(x, v, k); });
    });
}

void C8Add(const C8& ctx, uint8_t* d, const uint8_t* s, int n) {
    for (int i = 0; i < n; ++i) AddValue8(d[i], s[i], ctx.opacity);
}

void C8Subtract(const C8& ctx, uint8_t* d, const uint8_t* s, int n) {
    const uint32_t o = ctx.opacity;
    span::WithOrder(FirstTextureOrder(ctx), [&](auto t) {
        ValueLoop<t, false>(
            ctx, d, s, n, kNonZero,
            [&](uint32_t c, uint32_t ts, uint64_t) {
                return span::ScaleBy8(Texture8<t>(ctx, c, ts), o);
            },
            [](uint8_t x, uint32_t c) { return SubtractValue<uint8_t>(x, c); });
    });
}

// Code 8: the value multiplied by the source, so zero clears it; no opacity.
void C8Multiply(const C8&, uint8_t* d, const uint8_t* s, int n) {
    for (int i = 0; i < n; ++i) d[i] = uint8_t(Div255(int32_t(s[i]) * d[i]));
}

void C8Max(const C8& ctx, uint8_t* d, const uint8_t* s, int n) {
    const uint8_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        uint8_t m = d[i];
        BlendValue8(m, s[i], o);
        if (m > d[i]) d[i] = m;
    }
}

void C8Cut(const C8& ctx, uint8_t* d, const uint8_t* s, int n) {
    for (int i = 0; i < n; ++i) SubValue8(d[i], uint8_t(255 - s[i]), ctx.opacity);
}

void C8EraseProportional(const C8& ctx, uint8_t* d, const uint8_t* s, int n) {
    const uint32_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        if (s[i] == 0) continue;
        const uint32_t b = span::ScaleBy8(s[i], o);
        d[i] = b == 255 ? 0 : EraseValue<uint8_t>(d[i], b);
    }
}

void C8KeyedCopy(const C8& ctx, uint8_t* d, const uint8_t* s, int n) {
    const uint8_t key = ctx.key;
    for (int i = 0; i < n; ++i) {
        if (s[i] != key) BlendValue8(d[i], s[i], ctx.opacity);
    }
}

void C8NormalHalf(const C8& ctx, uint8_t* d, const uint8_t* s, int n) {
    for (int i = 0; i < n; ++i) {
        if (s[i] >= 128) BlendValue8(d[i], ctx.colour, ctx.opacity);
    }
}

void C8EraseHalf(const C8& ctx, uint8_t* d, const uint8_t* s, int n) {
    for (int i = 0; i < n; ++i) {
        if (s[i] >= 128) d[i] = SubtractValue<uint8_t>(d[i], ctx.opacity);
    }
}

constexpr TSpanTable<C8::SpanCoverage8> kCov8 = [] {
    TSpanTable<C8::SpanCoverage8> t(C8Copy);
    t.f[kOpIntersect] = C8And;
    t.f[kOpUnion] = C8Or;
    t.f[kOpNormalKeepAlpha] = C8Normal;
    t.f[kOpNormal] = C8Normal;
    t.f[kOpAddKeepAlpha] = C8Add;
    t.f[kOpSubKeepAlpha] = C8Subtract;
    t.f[kOpMulKeepAlpha] = C8Multiply;
    t.f[kOpMax] = C8Max;
    t.f[kOpCut] = C8Cut;
    t.f[kOpEraseProportional2] = C8EraseProportional;
    t.f[kOpKeyedCopy] = C8KeyedCopy;
    t.f[kOpNormalHalf] = C8NormalHalf;
    t.f[kOpEraseHalf] = C8EraseHalf;
    return t;
}();

// ---- 16-bit destinations, 8-bit source values.

void C16Copy(const C16&, uint16_t* d, const uint8_t* s, int n) {
    for (int i = 0; i < n; ++i) d[i] = Widen8To16(s[i]);
}

// Codes 4, 28 (Max false) and 58 (Max true): the value toward the colour at the modulated
// coverage, which for 58 may only raise it.
template <bool Max>
void C16Normal(const C16& ctx, uint16_t* d, const uint8_t* s, int n) {
    const uint64_t v = ctx.colour;
    span::WithOrder(span::TextureOrder(ctx), [&](auto t) {
        span::WithFlag(span::HasFalloff(ctx), [&](auto f) {
            ValueLoop<t, f>(
                ctx, d, s, n, kNonZero,
                [&](uint32_t c, uint32_t ts, uint64_t fw) {
                    return span::Coverage16<t, f>(ctx, c, ts, fw);
                },
                [v](uint16_t x, uint32_t c) {
                    const uint16_t m = MixValue<uint16_t>(x, v, c);
                    return Max && m < x ? x : m;
                });
        });
    });
}

// Codes 7, 59 and 60: the opacity is not read; the texture shapes the amount.
template <class Take, class Amount, class Op>
void C16Remove(const C16& ctx, uint16_t* d, const uint8_t* s, int n, Take take, Amount amount,
               Op op) {
    span::WithOrder(FirstTextureOrder(ctx), [&](auto t) {
        ValueLoop<t, false>(
            ctx, d, s, n, take,
            [&](uint32_t c, uint32_t ts, uint64_t) { return Texture16<t>(ctx, amount(c), ts); },
            op);
    });
}

const auto kWiden = [](uint32_t c) { return c * 257; };
const auto kInverseWiden = [](uint32_t c) { return (255 - c) * 257; };
const auto kSubtract16 = [](uint16_t x, uint32_t b) { return SubtractValue<uint16_t>(x, b); };

void C16Subtract(const C16& ctx, uint16_t* d, const uint8_t* s, int n) {
    C16Remove(ctx, d, s, n, kNonZero, kWiden, kSubtract16);
}
void C16Cut(const C16& ctx, uint16_t* d, const uint8_t* s, int n) {
    C16Remove(
        ctx, d, s, n, [](uint32_t c, uint16_t) { return c < 255; }, kInverseWiden, kSubtract16);
}
void C16EraseProportional(const C16& ctx, uint16_t* d, const uint8_t* s, int n) {
    C16Remove(ctx, d, s, n, kNonZero, kWiden,
              [](uint16_t x, uint32_t b) { return EraseValue<uint16_t>(x, b); });
}

// Code 56: every pixel that is not yet the colour value, whatever its coverage.
void C16BrushNormal(const C16& ctx, uint16_t* d, const uint8_t* s, int n) {
    const uint16_t v = ctx.colour;
    const uint32_t o = ctx.opacity;
    span::WithOrder(FirstTextureOrder(ctx), [&](auto t) {
        ValueLoop<t, false>(
            ctx, d, s, n, [v](uint32_t, uint16_t x) { return x != v; },
            [&](uint32_t c, uint32_t ts, uint64_t) {
                return span::ScaleBy16(Texture16<t>(ctx, c * 257, ts), o);
            },
            [v](uint16_t x, uint32_t c) { return MixValue<uint16_t>(x, v, c); });
    });
}

constexpr TSpanTable<C16::SpanCoverage8> kCov16 = [] {
    TSpanTable<C16::SpanCoverage8> t(C16Copy);
    t.f[kOpNormalKeepAlpha] = C16Normal<false>;
    t.f[kOpNormal] = C16Normal<false>;
    t.f[kOpSubKeepAlpha] = C16Subtract;
    t.f[kOpBrushOver] = C16BrushNormal;
    t.f[kOpMax] = C16Normal<true>;
    t.f[kOpCut] = C16Cut;
    t.f[kOpEraseProportional2] = C16EraseProportional;
    return t;
}();

// ---- 1-bit destinations, 8-bit coverage: half coverage is the threshold.

// Bits whose coverage passes Test are set (Set) or cleared.
template <class Test, bool Set>
void C1Threshold(const C1&, uint8_t* row, int bit, const uint8_t* c, int n) {
    const uint8_t* masks = GetBitMaskTable();
    for (int i = 0; i < n; ++i, ++bit) {
        if (!Test()(c[i])) continue;
        uint8_t& b = row[bit >> 3];
        b = uint8_t(Set ? b | masks[bit & 7] : b & ~masks[bit & 7]);
    }
}

struct TAtLeastHalf {
    bool operator()(uint8_t c) const { return c >= 128; }
};
struct TBelowHalf {
    bool operator()(uint8_t c) const { return c < 128; }
};

constexpr TSpanTable<C1::SpanCoverage8> kCov1 = [] {
    TSpanTable<C1::SpanCoverage8> t(C1Threshold<TAtLeastHalf, true>);
    t.f[kOpSubKeepAlpha] = C1Threshold<TAtLeastHalf, false>;
    t.f[kOpEraseHalf] = C1Threshold<TAtLeastHalf, false>;
    t.f[kOpCut] = C1Threshold<TBelowHalf, false>;
    return t;
}();

// ---- 64-bit colour sources: ink.

inline uint32_t Luma(const TPixel64& s) {
    return uint32_t(GetLuminance64(s.ToWord()));
}
// Darkness weighted by alpha, 0..65535.
inline uint32_t Ink16(const TPixel64& s) {
    const uint32_t dark = 65535 - Luma(s);
    return s.a == 65535 ? dark : uint32_t(Div65535(uint64_t(s.a) * dark));
}
inline uint32_t Ink8(const TPixel64& s) {
    return s.a == 65535 ? 255 - (Luma(s) >> 8)
                        : uint32_t(Div65535(uint64_t(s.a) * (65535 - Luma(s)))) >> 8;
}

void C8InkCopy(const C8&, uint8_t* d, const TPixel64* s, int n) {
    for (int i = 0; i < n; ++i) d[i] = uint8_t(Ink8(s[i]));
}

template <int T>
void C8InkNormalLoop(const C8& ctx, uint8_t* d, const TPixel64* s, int n) {
    TTexSampler<T> tex(ctx);
    for (int i = 0; i < n; ++i) {
        const uint32_t t = tex.Next();
        if (s[i].a == 0) continue;
        const uint32_t m = span::SourceCoverage<T>(ctx, s[i].a, t) >> 8;
        d[i] = MixValue<uint8_t>(d[i], (65535 - Luma(s[i])) >> 8, m);
    }
}

void C8InkNormal(const C8& ctx, uint8_t* d, const TPixel64* s, int n) {
    span::WithOrder(span::TextureOrder(ctx), [&](auto t) { C8InkNormalLoop<t>(ctx, d, s, n); });
}

// Codes 7 and 59: the ink at the opacity, taken away (Cut false) or what is not ink taken away.
template <bool Cut>
void C8InkRemove(const C8& ctx, uint8_t* d, const TPixel64* s, int n) {
    const uint32_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        uint32_t ink = 65535 - Luma(s[i]);
        if (s[i].a < 65535) ink = uint32_t(Div65535(uint64_t(s[i].a) * ink));
        const uint32_t b = span::ScaleBy8(ink, o) >> 8;
        d[i] = SubtractValue<uint8_t>(d[i], Cut ? 255 - b : b);
    }
}

constexpr TSpanTable<C8::SpanImage64> kImg8 = [] {
    TSpanTable<C8::SpanImage64> t(C8InkCopy);
    t.f[kOpNormalKeepAlpha] = C8InkNormal;
    t.f[kOpSubKeepAlpha] = C8InkRemove<false>;
    t.f[kOpCut] = C8InkRemove<true>;
    return t;
}();

void C16InkCopy(const C16&, uint16_t* d, const TPixel64* s, int n) {
    for (int i = 0; i < n; ++i) d[i] = uint16_t(Ink16(s[i]));
}

// Code 28: the value toward the source's darkness by the opacity times the source alpha.
void C16InkNormal(const C16& ctx, uint16_t* d, const TPixel64* s, int n) {
    const uint64_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        const uint64_t k = s[i].a == 65535 ? o : Div65535(o * s[i].a);
        d[i] = MixValue<uint16_t>(d[i], 65535 - Luma(s[i]), k);
    }
}

constexpr TSpanTable<C16::SpanImage64> kImg16 = [] {
    TSpanTable<C16::SpanImage64> t(C16InkCopy);
    t.f[kOpNormal] = C16InkNormal;
    return t;
}();

}  // namespace

template <>
TPaintContext8::SpanCoverage8 TPaintContext8::GetSpanFuncCoverage8() const {
    return kCov8.Get(op);
}
template <>
TPaintContext16::SpanCoverage8 TPaintContext16::GetSpanFuncCoverage8() const {
    return kCov16.Get(op);
}
template <>
TPaintContext1::SpanCoverage8 TPaintContext1::GetSpanFuncCoverage8() const {
    return kCov1.Get(op);
}
template <>
TPaintContext8::SpanImage64 TPaintContext8::GetSpanFuncImage64() const {
    return kImg8.Get(op);
}
template <>
TPaintContext16::SpanImage64 TPaintContext16::GetSpanFuncImage64() const {
    return kImg16.Get(op);
}

}  // namespace neet
