// Pixel primitives and coverage helpers shared by the 8-bit coverage spans and the 64-bit
// image-row spans: straight-alpha source-over on 32-bit pixels, the brush over and the maximum
// stamp of 64-bit pixels, opacity scaling and the radial falloff weight of a span's pixels.
// Included by the span sources only.
#pragma once

#include <cstdint>
#include <type_traits>

#include "image/pixel/blend.h"
#include "image/pixel/pixel_mix.h"
#include "image/raster/falloff_table.h"
#include "image/spans/span_internal.h"

namespace neet {
namespace span {

// Coverage scaled by an 8-bit or a 16-bit opacity; full opacity costs nothing.
inline uint32_t ScaleBy8(uint32_t c, uint32_t o) {
    return o < 255 ? uint32_t(Div255(int32_t(c * o))) : c;
}
inline uint32_t ScaleBy16(uint32_t c, uint32_t o) {
    return o < 65535 ? uint32_t(Div65535(uint64_t(c) * o)) : c;
}

// The colour channels of a 32-bit pixel moved toward v by w / 255, in linear light when L holds.
template <bool L>
inline void MixColour32(TPixel32& d, const TPixel32& v, uint32_t w) {
    d.b = MixChannel<L>(d.b, v.b, w);
    d.g = MixChannel<L>(d.g, v.g, w);
    d.r = MixChannel<L>(d.r, v.r, w);
}

// The same on 16-bit channels.
template <bool L>
inline uint16_t MixChannel16(uint64_t d, uint64_t v, uint64_t w) {
    if constexpr (L) {
        const TGammaTables& g = GetGammaTables();
        return uint16_t(g.degamma16[Div65535(g.gamma16[d] * (65535 - w) + g.gamma16[v] * w)]);
    } else {
        return uint16_t(Div65535(d * (65535 - w) + v * w));
    }
}
template <bool L>
inline void MixColour64(TPixel64& d, const TPixel64& v, uint64_t w) {
    d.b = MixChannel16<L>(d.b, v.b, w);
    d.g = MixChannel16<L>(d.g, v.g, w);
    d.r = MixChannel16<L>(d.r, v.r, w);
}

inline void CopyColour(TPixel32& d, const TPixel32& s) {
    d.b = s.b;
    d.g = s.g;
    d.r = s.r;
}
inline void CopyColour(TPixel64& d, const TPixel64& s) {
    d.b = s.b;
    d.g = s.g;
    d.r = s.r;
}

// Straight-alpha source-over of s at strength k (0..255): the result of BlendLayerNormal32,
// with channels equal to the source's left as they are. Linear mixes in linear light.
template <bool L>
inline void Over32(TPixel32& d, const TPixel32& s, uint32_t k) {
    const uint32_t p = uint32_t(s.a) * k;
    const uint32_t a = uint32_t(Div255(int32_t(p)));
    const uint32_t da = d.a;
    const uint32_t w = (255 - a) * da;
    const uint32_t u = p + w;  // = P + Ad * 255 - a * Ad
    if (u == 0) return;
    // Truncating division by u through one reciprocal per pixel: the float quotient is off by at
    // most one, which the remainder test corrects, so the result is exact.
    const float inv = 1.0f / float(u);
    auto div = [u, inv](uint32_t num) -> uint32_t {
        int32_t q = int32_t(float(num) * inv);
        const int32_t r = int32_t(num) - q * int32_t(u);
        if (r < 0)
            --q;
        else if (r >= int32_t(u))
            ++q;
        return uint32_t(q);
    };
    auto ch = [&](uint8_t dc, uint8_t sc) -> uint8_t {
        if constexpr (L) {
            // An equal channel is not passed through the tables, which do not round-trip.
            if (dc == sc) return dc;
            const TGammaTables& g = GetGammaTables();
            return g.degamma8[div(g.gamma8[dc] * w + g.gamma8[sc] * p)];
        } else {
            // The weights sum to u: the quotient stays within 0..255 and is dc when dc == sc.
            return uint8_t(div(dc * w + sc * p));
        }
    };
    d.b = ch(d.b, s.b);
    d.g = ch(d.g, s.g);
    d.r = ch(d.r, s.r);
    d.a = uint8_t(Div255(int32_t(u)));
}

// Brush over: source-over whose result alpha moves toward the source's own alpha by k, so a
// transparent source lowers the alpha and a stroke never builds up past its colour's alpha.
inline void BlendOver64(TPixel64& d, const TPixel64& s, uint32_t k) {
    if (d.a == 0) {
        d = s;
        if (k < 65535) d.a = uint16_t(Div65535(uint64_t(s.a) * k));
        return;
    }
    const uint64_t p = uint64_t(s.a) * k;
    const uint64_t a = Div65535(p);
    const uint64_t da = d.a;
    const uint64_t u = Div65535(p + da * 65535 - a * da);
    if (u == 0) return;
    const uint64_t w = Div65535((65535 - a) * da);
    auto ch = [&](uint16_t dc, uint16_t sc) -> uint16_t {
        if (dc == sc) return dc;
        const uint64_t v = (dc * w + sc * a) / u;
        return uint16_t(v > 65535 ? 65535 : v);  // the rounded weights may exceed u by one
    };
    d.b = ch(d.b, s.b);
    d.g = ch(d.g, s.g);
    d.r = ch(d.r, s.r);
    d.a = uint16_t(Div65535(uint64_t(s.a) * k + (65535 - uint64_t(k)) * da));
}

// Maximum-alpha stamp: below k the pixel becomes s at alpha k; otherwise the colour moves
// toward s and the alpha stays.
inline void StampMax64(TPixel64& d, const TPixel64& s, uint32_t k) {
    if (d.a < k) {
        d = s;
        d.a = uint16_t(k);
        return;
    }
    const uint16_t keep = d.a;
    if (keep == 0 || (s.a == 65535 && k == 65535)) {
        CopyColour(d, s);
    } else if (keep == 65535) {
        MixKeepAlpha64(d, s, k);
    } else {
        Over64(d, s, k);
        d.a = keep;
    }
}

// Radial falloff of one span row: the weight of pixel i of a span starting at (x, y). Built only
// for a context whose table span::HasFalloff accepts.
class TFalloffRow {
public:
    template <class Ctx>
    explicit TFalloffRow(const Ctx& ctx)
        : f_(*ctx.falloff),
          dx_(int64_t(ctx.x) - f_.centerXi),
          dy2_((int64_t(ctx.y) - f_.centerYi) * (int64_t(ctx.y) - f_.centerYi)) {}

    // The weight of the next pixel; 0 at or beyond the radius.
    uint64_t Next() {
        const int64_t d2 = dx_ * dx_ + dy2_;
        ++dx_;
        if (d2 >= f_.radiusSq) return 0;
        return f_.table[(d2 * 4) / f_.radiusInt];
    }

private:
    const CFalloffTable& f_;
    int64_t dx_;
    int64_t dy2_;
};

// No falloff: the sampler of a span that has none costs nothing.
template <bool On>
struct TFalloffSampler : TFalloffRow {
    template <class Ctx>
    explicit TFalloffSampler(const Ctx& ctx) : TFalloffRow(ctx) {}
};
template <>
struct TFalloffSampler<false> {
    template <class Ctx>
    explicit TFalloffSampler(const Ctx&) {}
    uint64_t Next() { return 65535; }
};

// 16-bit modulation of an 8-bit coverage c: widened by 257, then the texture when it acts first,
// the falloff, the opacity, and the texture when it acts last.
template <int T, bool F, class Ctx>
inline uint32_t Coverage16(const Ctx& ctx, uint32_t c, uint32_t t, uint64_t fw) {
    uint32_t c16 = c * 257;
    if constexpr (T == kTexBefore)
        c16 = ModulateTexture16(c16, t, ctx.textureMode, uint32_t(ctx.textureStrength));
    if constexpr (F) c16 = uint32_t(Div65535(uint64_t(c16) * fw));
    c16 = ScaleBy16(c16, ctx.opacity);
    if constexpr (T == kTexAfter)
        c16 = ModulateTexture16(c16, t, ctx.textureMode, uint32_t(ctx.textureStrength));
    return c16;
}

// The opacity of a context applied to a 16-bit coverage, at the context's opacity width.
template <class Ctx>
inline uint32_t ScaleByOpacity(const Ctx& ctx, uint32_t c) {
    if constexpr (sizeof(typename Ctx::Opacity) == 1)
        return ScaleBy8(c, ctx.opacity);
    else
        return ScaleBy16(c, ctx.opacity);
}

// Coverage of a 64-bit source pixel: its alpha, modulated by the texture before or after the
// opacity as the context asks.
template <int T, class Ctx>
inline uint32_t SourceCoverage(const Ctx& ctx, uint32_t alpha, uint32_t t) {
    uint32_t e = alpha;
    if constexpr (T == kTexBefore)
        e = ModulateTexture16(e, t, ctx.textureMode, uint32_t(ctx.textureStrength));
    e = ScaleByOpacity(ctx, e);
    if constexpr (T == kTexAfter)
        e = ModulateTexture16(e, t, ctx.textureMode, uint32_t(ctx.textureStrength));
    return e;
}

// Calls body with the run-time switches of a span as compile-time constants, so that each
// combination gets its own loop and the choice is made once per call: the texture order as
// std::integral_constant<int, order>, then any flags as std::bool_constant.
template <class Body>
inline void WithOrder(int order, Body&& body) {
    switch (order) {
        case kTexBefore:
            body(std::integral_constant<int, kTexBefore>());
            break;
        case kTexAfter:
            body(std::integral_constant<int, kTexAfter>());
            break;
        default:
            body(std::integral_constant<int, kTexNone>());
            break;
    }
}
template <class Body>
inline void WithFlag(bool on, Body&& body) {
    if (on)
        body(std::true_type());
    else
        body(std::false_type());
}
template <class Body>
inline void WithOrderFlags(int order, bool f1, bool f2, Body&& body) {
    WithOrder(order, [&](auto t) {
        WithFlag(f1, [&](auto a) { WithFlag(f2, [&](auto b) { body(t, a, b); }); });
    });
}

}  // namespace span
}  // namespace neet
