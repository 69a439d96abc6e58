// The smudge pick-up's mix of one 64-bit pixel, shared by the per-tile writer and the pick-up row
// kernels of every instruction-set build. Internal to the folder.
#pragma once

#include <algorithm>
#include <cstdint>

#include "image/pixel/blend.h"

namespace neet {

// The source at coverage (0..65535, more counts as 65535) times its alpha mixed into d, the
// channels over the united alpha (a channel equal on both sides stays); the alpha itself mixes
// unless keepAlpha.
inline void BlendPickupPixel(TPixel64& d, const TPixel64& s, uint32_t coverage, bool keepAlpha) {
    const uint64_t a = std::min<uint32_t>(coverage, 65535);
    if (s.a == 0) {
        // Nothing to pick up (outside the source): the channels stay and only the alpha mixes.
        if (!keepAlpha) d.a = static_cast<uint16_t>(Div65535((65535 - a) * d.a));
        return;
    }
    if (d.a == 65535 && s.a == 65535) {
        // Both opaque, the usual case on a painted layer: the general rule with its alphas put
        // in (ea = a, united alpha 65535, w = 65535 - a), dividing by a constant.
        auto mix = [a](uint16_t dc, uint16_t sc) -> uint16_t {
            return static_cast<uint16_t>((uint64_t(dc) * (65535 - a) + uint64_t(sc) * a) / 65535);
        };
        d.b = mix(d.b, s.b);
        d.g = mix(d.g, s.g);
        d.r = mix(d.r, s.r);
        return;
    }
    const uint64_t ea = Div65535(a * s.a);
    const uint64_t outA = Div65535(a * s.a + uint64_t(d.a) * 65535 - ea * d.a);
    if (outA == 0) return;
    const uint64_t w = Div65535((65535 - ea) * d.a);
    // One reciprocal for the three channels: the quotient it gives is off by at most one (the
    // numerators stay below 2^35), and the check puts it right, so it equals the division.
    const double inverse = 1.0 / static_cast<double>(outA);
    auto ch = [&](uint16_t dc, uint16_t sc) -> uint16_t {
        if (dc == sc) return dc;
        const uint64_t num = uint64_t(dc) * w + uint64_t(sc) * ea;
        uint64_t v =
            static_cast<uint64_t>(static_cast<int64_t>(static_cast<double>(num) * inverse));
        if (v * outA > num)
            --v;
        else if ((v + 1) * outA <= num)
            ++v;
        return static_cast<uint16_t>(std::min<uint64_t>(v, 65535));
    };
    d.b = ch(d.b, s.b);
    d.g = ch(d.g, s.g);
    d.r = ch(d.r, s.r);
    if (!keepAlpha) d.a = static_cast<uint16_t>(Div65535(a * s.a + (65535 - a) * d.a));
}

// One row of pick-ups: each pixel d[k] whose value vals[k] is not below 0 takes s[k] at that
// coverage; a pixel that picks up its own value stays as it is.
template <bool KeepAlpha>
inline void PickupRowPixels(uint64_t* d, const uint64_t* s, const int32_t* vals, int n) {
    for (int k = 0; k < n; ++k) {
        if (vals[k] < 0 || s[k] == d[k]) continue;
        TPixel64 p = TPixel64::FromWord(d[k]);
        BlendPickupPixel(p, TPixel64::FromWord(s[k]), static_cast<uint32_t>(vals[k]), KeepAlpha);
        d[k] = p.ToWord();
    }
}

}  // namespace neet
