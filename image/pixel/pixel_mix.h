// Mix and source-over primitives of 64-bit pixels under a 16-bit coverage, shared by the coverage,
// image-row and solid-run spans. The colour's own alpha is folded into the coverage.
#pragma once

#include <cstdint>

#include "image/pixel/blend.h"

namespace neet {

// Colour channels toward s by Div65535(coverage * s.a); the alpha is kept.
inline void MixKeepAlpha64(TPixel64& d, const TPixel64& s, uint32_t coverage) {
    const uint64_t c = Div65535(uint64_t(coverage) * s.a);
    const uint64_t k = 65535 - c;
    d.b = uint16_t(Div65535(d.b * k + s.b * c));
    d.g = uint16_t(Div65535(d.g * k + s.g * c));
    d.r = uint16_t(Div65535(d.r * k + s.r * c));
}

// The same mix done on linear-light values.
inline void MixKeepAlphaLinear64(TPixel64& d, const TPixel64& s, uint32_t coverage) {
    const TGammaTables& t = GetGammaTables();
    const uint64_t c = Div65535(uint64_t(coverage) * s.a);
    const uint64_t k = 65535 - c;
    d.b = uint16_t(t.degamma16[Div65535(t.gamma16[d.b] * k + t.gamma16[s.b] * c)]);
    d.g = uint16_t(t.degamma16[Div65535(t.gamma16[d.g] * k + t.gamma16[s.g] * c)]);
    d.r = uint16_t(t.degamma16[Div65535(t.gamma16[d.r] * k + t.gamma16[s.r] * c)]);
}

namespace pixel_mix_detail {

// Straight-alpha source-over; Linear mixes the channels in linear light.
template <bool Linear>
inline void Over64(TPixel64& d, const TPixel64& s, uint32_t coverage) {
    const uint64_t p = uint64_t(coverage) * s.a;
    const uint64_t c = Div65535(p);
    const uint64_t k = d.a;
    const uint64_t a = Div65535(p + k * 65535 - c * k);
    if (a == 0) return;
    const uint64_t w = Div65535((65535 - c) * k);
    auto ch = [&](uint16_t dc, uint16_t sc) -> uint16_t {
        if (dc == sc) return dc;
        uint64_t v;
        if constexpr (Linear) {
            const TGammaTables& t = GetGammaTables();
            v = (t.gamma16[dc] * w + t.gamma16[sc] * c) / a;
            if (v > 65535) v = 65535;
            return uint16_t(t.degamma16[v]);
        } else {
            v = (uint64_t(dc) * w + uint64_t(sc) * c) / a;
        }
        // The rounded weights may sum to one more than the alpha.
        return uint16_t(v > 65535 ? 65535 : v);
    };
    d.b = ch(d.b, s.b);
    d.g = ch(d.g, s.g);
    d.r = ch(d.r, s.r);
    d.a = uint16_t(a);
}

}  // namespace pixel_mix_detail

// Straight-alpha source-over of s at Div65535(coverage * s.a); nothing when the result alpha is 0.
inline void Over64(TPixel64& d, const TPixel64& s, uint32_t coverage) {
    pixel_mix_detail::Over64<false>(d, s, coverage);
}
inline void OverLinear64(TPixel64& d, const TPixel64& s, uint32_t coverage) {
    pixel_mix_detail::Over64<true>(d, s, coverage);
}

// Colour s at coverage k onto a pixel with some alpha: mixed into an opaque pixel (alpha kept),
// source-over on a translucent one; Linear works in linear light.
template <bool Linear>
inline void MixOrOver64(TPixel64& d, const TPixel64& s, uint32_t coverage) {
    if (d.a == 65535) {
        if constexpr (Linear)
            MixKeepAlphaLinear64(d, s, coverage);
        else
            MixKeepAlpha64(d, s, coverage);
    } else {
        pixel_mix_detail::Over64<Linear>(d, s, coverage);
    }
}

}  // namespace neet
