// Pixel records, the rounding divisions of all integer pixel arithmetic, the 25 layer blend
// modes and their per-pixel kernels for 32- and 64-bit pixels, and the gamma tables.
// Kernels are inline so that span loops instantiated on them pay no call per pixel.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

namespace neet {

// Straight-alpha pixel, bytes B, G, R, A in memory: the word 0xAARRGGBB.
struct TPixel32 {
    uint8_t b, g, r, a;

    static constexpr TPixel32 FromWord(uint32_t c) {
        return TPixel32{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)};
    }
    constexpr uint32_t ToWord() const {
        return uint32_t(b) | (uint32_t(g) << 8) | (uint32_t(r) << 16) | (uint32_t(a) << 24);
    }

    // Alpha-weighted mean of the 2x2 block at p (stride counted in pixels).
    static TPixel32 Average2x2(const TPixel32* p, int stride);
};

// Straight-alpha pixel with four 16-bit channels B, G, R, A (alpha in the top bits of the word).
struct TPixel64 {
    uint16_t b, g, r, a;

    static constexpr TPixel64 FromWord(uint64_t c) {
        return TPixel64{uint16_t(c), uint16_t(c >> 16), uint16_t(c >> 32), uint16_t(c >> 48)};
    }
    constexpr uint64_t ToWord() const {
        return uint64_t(b) | (uint64_t(g) << 16) | (uint64_t(r) << 32) | (uint64_t(a) << 48);
    }

    static TPixel64 Average2x2(const TPixel64* p, int stride);
    // Mix of this pixel and q weighted by their alphas; the alpha of the result is their mean.
    TPixel64 AverageWith(const TPixel64& q) const;
};

static_assert(sizeof(TPixel32) == 4, "TPixel32 must be one 32-bit word");
static_assert(sizeof(TPixel64) == 8, "TPixel64 must be one 64-bit word");

inline bool operator==(const TPixel32& x, const TPixel32& y) {
    return x.ToWord() == y.ToWord();
}
inline bool operator!=(const TPixel32& x, const TPixel32& y) {
    return !(x == y);
}
inline bool operator==(const TPixel64& x, const TPixel64& y) {
    return x.ToWord() == y.ToWord();
}
inline bool operator!=(const TPixel64& x, const TPixel64& y) {
    return !(x == y);
}

// ((x + 1) + ((x + 1) >> 8)) >> 8: the quotient x / 255 truncated, not rounded (Div255(254) is
// 0), for every x in 0..65789, which holds any product of two bytes and any byte mix
// a * (255 - w) + b * w. From 65790 = 258 * 255 on it may fall short of the quotient
// (Div255(65790) is 257), by at most one up to 255^3; x must not be negative.
constexpr int32_t Div255(int32_t x) {
    return ((x + 1) + ((x + 1) >> 8)) >> 8;
}
// x / 65535 truncated, without a division: exact for every x below 65535 * 65538 (4295032830),
// which holds any product of two 16-bit values and any 16-bit mix a * (65535 - w) + b * w.
constexpr uint64_t Div65535(uint64_t x) {
    return ((x + 1) + ((x + 1) >> 16)) >> 16;
}

// Blend-mode ids as stored in documents and brush settings.
enum EBlendMode : int {
    kBlendThrough = 0,
    kBlendNormal = 1,
    kBlendMul = 2,
    kBlendAdd = 3,
    kBlendAdd2 = 4,
    kBlendSub = 5,
    kBlendInverse = 6,
    kBlendDiv = 7,
    kBlendOverlay = 8,
    kBlendScreen = 9,
    kBlendLight = 10,
    kBlendDark = 11,
    kBlendDiff = 12,
    kBlendExclusion = 13,
    kBlendDodge = 14,
    kBlendBurn = 15,
    kBlendLDodge = 16,
    kBlendLBurn = 17,
    kBlendSoftLight = 18,
    kBlendHardLight = 19,
    kBlendHue = 20,
    kBlendSaturation = 21,
    kBlendColor = 22,
    kBlendLuminosity = 23,
    kBlendHardMix = 24,
    kBlendModeCount = 25
};

// The stored name of a mode; 0 gives "through", unknown ids "normal".
std::string BlendModeName(int mode);
// The id whose name matches exactly (case-sensitive); any other text gives normal (1).
int BlendModeFromName(const std::string& name);

// Square-root and gamma-1.8 curves, built once before main and read-only afterwards.
struct TGammaTables {
    uint8_t* sqrt8;       // trunc(255 * sqrt(i / 255))
    uint8_t* gamma8;      // trunc(255 * (i / 255)^1.8)
    uint8_t* degamma8;    // trunc(255 * (i / 255)^(1/1.8))
    uint64_t* gamma16;    // trunc(65535 * (i / 65535)^1.8)
    uint64_t* degamma16;  // trunc(65535 * (i / 65535)^(1/1.8))
};

extern TGammaTables g_gammaTables;
inline TGammaTables& GetGammaTables() {
    return g_gammaTables;
}
// Allocates and fills the five curves of t (any previous blocks are not freed).
void BuildGammaTables(TGammaTables& t);
// Frees the five curves of t and nulls the pointers.
void FreeGammaTables(TGammaTables& t);

// Kernel signatures: destination (updated), source (read), weight = coverage times opacity.
using TBlendFunc32 = void (*)(TPixel32& d, const TPixel32& s, uint8_t w);
using TBlendFunc64 = void (*)(TPixel64& d, const TPixel64& s, uint16_t w);

// Kernel of a mode by id; layer selects the straight-alpha compositing form over the
// keep-alpha form. Null for "through" and ids outside 1..24, and for inverse on 64-bit pixels.
TBlendFunc32 GetBlendFunc32(int mode, bool layer);
TBlendFunc64 GetBlendFunc64(int mode, bool layer);

// Channel helpers of the 16-bit kernels (and the 8-bit soft light); s source, d destination.
inline uint64_t OverlayValue16(uint64_t s, uint64_t d);
inline uint64_t HardLightValue16(uint64_t s, uint64_t d);
inline uint64_t SoftLightValue16(uint64_t s, uint64_t d);
inline int32_t SoftLightValue8(int32_t s, int32_t d);

// ---------------------------------------------------------------------------------------------
// Kernel skeletons shared by both depths.

template <class P>
struct TBlendTraits;

template <>
struct TBlendTraits<TPixel32> {
    using Calc = int32_t;
    using Weight = uint8_t;
    using Channel = uint8_t;
    static constexpr Calc kFull = 255;
    static constexpr Calc Div(Calc x) { return Div255(x); }
};

template <>
struct TBlendTraits<TPixel64> {
    using Calc = uint64_t;
    using Weight = uint16_t;
    using Channel = uint16_t;
    static constexpr Calc kFull = 65535;
    static constexpr Calc Div(Calc x) { return Div65535(x); }
};

namespace blend_detail {

template <class C>
constexpr C Min(C x, C y) {
    return x < y ? x : y;
}
template <class C>
constexpr C Max(C x, C y) {
    return x < y ? y : x;
}

// Keep-alpha mix of a blended channel b into d at effective alpha a.
template <class Tr>
inline typename Tr::Calc Mix(typename Tr::Calc b, typename Tr::Calc d, typename Tr::Calc a) {
    return a == Tr::kFull ? b : Tr::Div(b * a + d * (Tr::kFull - a));
}

// A separable mode: Fn gives the blended channel B(d, s); Compute yields the keep-alpha
// result X of each colour channel. Returns false to leave the pixel alone.
template <class Fn>
struct TSeparable {
    template <class P, class C>
    static inline bool Compute(const P& d, const P& s, C a, C x[3]) {
        using Tr = TBlendTraits<P>;
        x[0] = Mix<Tr>(Fn::template Apply<Tr>(d.b, s.b), d.b, a);
        x[1] = Mix<Tr>(Fn::template Apply<Tr>(d.g, s.g), d.g, a);
        x[2] = Mix<Tr>(Fn::template Apply<Tr>(d.r, s.r), d.r, a);
        return true;
    }
};

// Keep-alpha skeleton: only the colour channels move, the alpha stays.
template <class Op, class P>
inline void KeepAlpha(P& d, const P& s, typename TBlendTraits<P>::Weight w) {
    using Tr = TBlendTraits<P>;
    using C = typename Tr::Calc;
    const C a = Tr::Div(C(w) * C(s.a));
    if (a == 0) return;
    C x[3];
    if (!Op::Compute(d, s, a, x)) return;
    d.b = typename Tr::Channel(x[0]);
    d.g = typename Tr::Channel(x[1]);
    d.r = typename Tr::Channel(x[2]);
}

// Straight-alpha skeleton on 8-bit channels: the blended colour is weighted by how opaque the
// destination is, plain source-over colour fills the rest.
template <class Op>
inline void Layer32(TPixel32& d, const TPixel32& s, uint8_t w) {
    const int32_t ad = d.a;
    const int32_t p = int32_t(w) * s.a;
    const int32_t a = Div255(p);
    const int32_t t = 255 * ad + p - ad * a;
    if (t == 0) return;
    int32_t x[3];
    if (!Op::Compute(d, s, a, x)) return;
    int32_t wt = (t + 510) >> 8;
    if (ad != 255) wt = Div255(ad * wt);
    const int32_t keep = (255 - a) * ad;
    const int32_t dc[3] = {d.b, d.g, d.r};
    const int32_t sc[3] = {s.b, s.g, s.r};
    uint8_t out[3];
    for (int i = 0; i < 3; ++i) {
        if (wt >= 255) {
            out[i] = uint8_t(x[i]);
        } else {
            const int32_t n = (sc[i] * p + dc[i] * keep) / t;
            out[i] = uint8_t(Div255(x[i] * wt + n * (255 - wt)));
        }
    }
    d = TPixel32{out[0], out[1], out[2], uint8_t(Div255(t))};
}

// Straight-alpha skeleton on 16-bit channels: the result alpha is rounded first.
template <class Op>
inline void Layer64(TPixel64& d, const TPixel64& s, uint16_t w) {
    const uint64_t ad = d.a;
    const uint64_t sw = uint64_t(s.a) * w;
    const uint64_t a = Div65535(sw);
    const uint64_t g = Div65535(ad * 65535 + sw - ad * a);
    if (g == 0) return;
    uint64_t x[3];
    if (!Op::Compute(d, s, a, x)) return;
    const uint64_t wt = ad == 65535 ? g : Div65535(ad * g);
    if (wt >= 65535) {
        d = TPixel64{uint16_t(x[0]), uint16_t(x[1]), uint16_t(x[2]), uint16_t(g)};
        return;
    }
    const uint64_t keep = Div65535((65535 - a) * ad);
    const uint64_t dc[3] = {d.b, d.g, d.r};
    const uint64_t sc[3] = {s.b, s.g, s.r};
    uint16_t out[3];
    for (int i = 0; i < 3; ++i) {
        // The two rounded alphas can sum to one more than g; keep the mix in range.
        const uint64_t n = Min<uint64_t>(65535, (sc[i] * a + dc[i] * keep) / g);
        out[i] = uint16_t(Div65535(x[i] * wt + n * (65535 - wt)));
    }
    d = TPixel64{out[0], out[1], out[2], uint16_t(g)};
}

// Channel functions B(d, s) of the separable modes.
struct FnMul {
    template <class Tr, class C = typename Tr::Calc>
    static C Apply(typename Tr::Calc d, typename Tr::Calc s) {
        return Tr::Div(s * d);
    }
};
struct FnAdd {
    template <class Tr, class C = typename Tr::Calc>
    static C Apply(typename Tr::Calc d, typename Tr::Calc s) {
        return Min<C>(Tr::kFull, d + s);
    }
};
struct FnSub {
    template <class Tr, class C = typename Tr::Calc>
    static C Apply(typename Tr::Calc d, typename Tr::Calc s) {
        return d > s ? d - s : 0;
    }
};
struct FnDiv {
    template <class Tr, class C = typename Tr::Calc>
    static C Apply(typename Tr::Calc d, typename Tr::Calc s) {
        return Min<C>(Tr::kFull, (d * (Tr::kFull + 1)) / (s + 1));
    }
};
struct FnOverlay {
    template <class Tr, class C = typename Tr::Calc>
    static C Apply(typename Tr::Calc d, typename Tr::Calc s) {
        constexpr C kF = Tr::kFull;
        if (d >= (kF + 1) / 2) return kF - Tr::Div((2 * kF + 1 - 2 * d) * (kF - s));
        return Tr::Div(2 * d * s);
    }
};
struct FnScreen {
    template <class Tr, class C = typename Tr::Calc>
    static C Apply(typename Tr::Calc d, typename Tr::Calc s) {
        return Tr::kFull - Tr::Div((Tr::kFull - d) * (Tr::kFull - s));
    }
};
struct FnLight {
    template <class Tr, class C = typename Tr::Calc>
    static C Apply(typename Tr::Calc d, typename Tr::Calc s) {
        return Max(d, s);
    }
};
struct FnDark {
    template <class Tr, class C = typename Tr::Calc>
    static C Apply(typename Tr::Calc d, typename Tr::Calc s) {
        return Min(d, s);
    }
};
struct FnDiff {
    template <class Tr, class C = typename Tr::Calc>
    static C Apply(typename Tr::Calc d, typename Tr::Calc s) {
        return d > s ? d - s : s - d;
    }
};
struct FnExclusion {
    template <class Tr, class C = typename Tr::Calc>
    static C Apply(typename Tr::Calc d, typename Tr::Calc s) {
        return d + s - Tr::Div(2 * d * s);
    }
};
struct FnDodge {
    template <class Tr, class C = typename Tr::Calc>
    static C Apply(typename Tr::Calc d, typename Tr::Calc s) {
        return Min<C>(Tr::kFull, (d * (Tr::kFull + 1)) / (Tr::kFull + 1 - s));
    }
};
struct FnBurn {
    template <class Tr, class C = typename Tr::Calc>
    static C Apply(typename Tr::Calc d, typename Tr::Calc s) {
        return Tr::kFull - Min<C>(Tr::kFull, ((Tr::kFull - d) * (Tr::kFull + 1)) / (s + 1));
    }
};
struct FnLBurn {
    template <class Tr, class C = typename Tr::Calc>
    static C Apply(typename Tr::Calc d, typename Tr::Calc s) {
        return d + s > Tr::kFull ? d + s - Tr::kFull : 0;
    }
};
struct FnSoftLight {
    template <class Tr, class C = typename Tr::Calc>
    static C Apply(typename Tr::Calc d, typename Tr::Calc s);
};
struct FnHardLight {
    template <class Tr, class C = typename Tr::Calc>
    static C Apply(typename Tr::Calc d, typename Tr::Calc s);
};
struct FnHardMix {
    template <class Tr, class C = typename Tr::Calc>
    static C Apply(typename Tr::Calc d, typename Tr::Calc s) {
        return d + s >= Tr::kFull ? Tr::kFull : 0;
    }
};

// Add2 adds the source scaled by the effective alpha; there is no further mix.
struct TOpAdd2 {
    template <class P, class C>
    static inline bool Compute(const P& d, const P& s, C a, C x[3]) {
        using Tr = TBlendTraits<P>;
        x[0] = Min<C>(Tr::kFull, C(d.b) + Tr::Div(C(s.b) * a));
        x[1] = Min<C>(Tr::kFull, C(d.g) + Tr::Div(C(s.g) * a));
        x[2] = Min<C>(Tr::kFull, C(d.r) + Tr::Div(C(s.r) * a));
        return true;
    }
};

// Inverts the destination where the source is dark; 8-bit channels only.
inline int32_t InverseChannel(int32_t d, int32_t s, int32_t a) {
    const int32_t k = Div255((255 - s) * a);
    const int32_t h = (255 - 2 * d) * k + 1;
    return d + ((h + (h >> 8)) >> 8);
}

}  // namespace blend_detail

inline int32_t SoftLightValue8(int32_t s, int32_t d) {
    int32_t r;
    if (s < 128) {
        r = Div255(Div255((255 - 2 * s) * d * d)) + Div255(2 * s * d);
    } else {
        r = Div255(2 * (255 - s) * d) + Div255(GetGammaTables().sqrt8[d] * (2 * s - 255));
    }
    return r > 255 ? 255 : r;
}

inline uint64_t OverlayValue16(uint64_t s, uint64_t d) {
    return blend_detail::FnOverlay::Apply<TBlendTraits<TPixel64>>(d, s);
}

inline uint64_t HardLightValue16(uint64_t s, uint64_t d) {
    const float c = float(d) / 65535.0f;
    const float e = float(s) / 65535.0f;
    const float r = e < 0.5f ? 2.0f * c * e : 1.0f - 2.0f * (1.0f - c) * (1.0f - e);
    const float v = r * 65535.0f;
    return v <= 0.0f ? 0 : v >= 65535.0f ? 65535 : uint64_t(v);
}

inline uint64_t SoftLightValue16(uint64_t s, uint64_t d) {
    const float c = float(d) / 65535.0f;
    const float e = float(s) / 65535.0f;
    const float q = c == 0.0f ? 0.0f : std::sqrt(c);
    const float r = e < 0.5f ? (1.0f - 2.0f * e) * c * c + 2.0f * c * e
                             : (1.0f - e) * 2.0f * c + (2.0f * e - 1.0f) * q;
    const float v = r * 65535.0f;
    return v <= 0.0f ? 0 : v >= 65535.0f ? 65535 : uint64_t(v);
}

namespace blend_detail {

template <class Tr, class C>
C FnSoftLight::Apply(typename Tr::Calc d, typename Tr::Calc s) {
    if constexpr (Tr::kFull == 255) {
        return SoftLightValue8(s, d);
    } else {
        return SoftLightValue16(s, d);
    }
}

template <class Tr, class C>
C FnHardLight::Apply(typename Tr::Calc d, typename Tr::Calc s) {
    if constexpr (Tr::kFull == 255) {
        if (s < 128) return Div255(2 * s * d);
        return 255 - Div255(2 * (255 - s) * (255 - d));
    } else {
        return HardLightValue16(s, d);
    }
}

}  // namespace blend_detail

// ---------------------------------------------------------------------------------------------
// Normal: keep-alpha is the skeleton with B(d, s) = s; the layer form is plain source-over.

inline void BlendNormal32(TPixel32& d, const TPixel32& s, uint8_t w) {
    // No early out for a = 0: the mix then gives d exactly, and a branch-free body vectorizes.
    const int32_t a = Div255(int32_t(w) * s.a);
    const int32_t k = 255 - a;
    d.b = uint8_t(Div255(s.b * a + d.b * k));
    d.g = uint8_t(Div255(s.g * a + d.g * k));
    d.r = uint8_t(Div255(s.r * a + d.r * k));
}

inline void BlendNormal64(TPixel64& d, const TPixel64& s, uint16_t w) {
    const uint64_t a = Div65535(uint64_t(w) * s.a);
    if (a == 0) return;
    const uint64_t k = 65535 - a;
    d.b = uint16_t(Div65535(s.b * a + d.b * k));
    d.g = uint16_t(Div65535(s.g * a + d.g * k));
    d.r = uint16_t(Div65535(s.r * a + d.r * k));
}

inline void BlendLayerNormal32(TPixel32& d, const TPixel32& s, uint8_t w) {
    const int32_t ad = d.a;
    const int32_t p = int32_t(w) * s.a;
    const int32_t t = 255 * ad + p - ad * Div255(p);
    if (t == 0) return;
    const int32_t keep = (255 - Div255(p)) * ad;
    d = TPixel32{uint8_t((s.b * p + d.b * keep) / t), uint8_t((s.g * p + d.g * keep) / t),
                 uint8_t((s.r * p + d.r * keep) / t), uint8_t(Div255(t))};
}

inline void BlendLayerNormal64(TPixel64& d, const TPixel64& s, uint16_t w) {
    const uint64_t ad = d.a;
    const uint64_t sw = uint64_t(s.a) * w;
    const uint64_t a = Div65535(sw);
    const uint64_t g = Div65535(ad * 65535 + sw - ad * a);
    if (g == 0) return;
    const uint64_t keep = Div65535((65535 - a) * ad);
    // One reciprocal serves the three quotients. keep + a is at most 65535, so a numerator n
    // is below 2^32, and (n + 0.5) / g lies at least 0.5 / g from every integer: far beyond
    // the double rounding, so truncating it gives n / g exactly.
    const double inv = 1.0 / static_cast<double>(g);
    // The two rounded alphas can sum to one more than g; keep the channels in range.
    auto ch = [&](uint64_t dc, uint64_t sc) {
        const int64_t n = static_cast<int64_t>(dc * keep + sc * a);
        const int64_t v = static_cast<int64_t>((static_cast<double>(n) + 0.5) * inv);
        return uint16_t(v > 65535 ? 65535 : v);
    };
    d = TPixel64{ch(d.b, s.b), ch(d.g, s.g), ch(d.r, s.r), uint16_t(g)};
}

// ---------------------------------------------------------------------------------------------
// The separable modes: four kernels each, generated from the channel function.

#define NEET_BLEND_KERNELS(Word, Op)                                                \
    inline void Blend##Word##32(TPixel32 & d, const TPixel32& s, uint8_t w) {       \
        blend_detail::KeepAlpha<Op>(d, s, w);                                       \
    }                                                                               \
    inline void Blend##Word##64(TPixel64 & d, const TPixel64& s, uint16_t w) {      \
        blend_detail::KeepAlpha<Op>(d, s, w);                                       \
    }                                                                               \
    inline void BlendLayer##Word##32(TPixel32 & d, const TPixel32& s, uint8_t w) {  \
        blend_detail::Layer32<Op>(d, s, w);                                         \
    }                                                                               \
    inline void BlendLayer##Word##64(TPixel64 & d, const TPixel64& s, uint16_t w) { \
        blend_detail::Layer64<Op>(d, s, w);                                         \
    }

NEET_BLEND_KERNELS(Mul, blend_detail::TSeparable<blend_detail::FnMul>)
NEET_BLEND_KERNELS(Add, blend_detail::TSeparable<blend_detail::FnAdd>)
NEET_BLEND_KERNELS(Add2, blend_detail::TOpAdd2)
NEET_BLEND_KERNELS(Sub, blend_detail::TSeparable<blend_detail::FnSub>)
NEET_BLEND_KERNELS(Div, blend_detail::TSeparable<blend_detail::FnDiv>)
NEET_BLEND_KERNELS(Overlay, blend_detail::TSeparable<blend_detail::FnOverlay>)
NEET_BLEND_KERNELS(Screen, blend_detail::TSeparable<blend_detail::FnScreen>)
NEET_BLEND_KERNELS(Light, blend_detail::TSeparable<blend_detail::FnLight>)
NEET_BLEND_KERNELS(Dark, blend_detail::TSeparable<blend_detail::FnDark>)
NEET_BLEND_KERNELS(Diff, blend_detail::TSeparable<blend_detail::FnDiff>)
NEET_BLEND_KERNELS(Exclusion, blend_detail::TSeparable<blend_detail::FnExclusion>)
NEET_BLEND_KERNELS(Dodge, blend_detail::TSeparable<blend_detail::FnDodge>)
NEET_BLEND_KERNELS(Burn, blend_detail::TSeparable<blend_detail::FnBurn>)
NEET_BLEND_KERNELS(LDodge, blend_detail::TSeparable<blend_detail::FnAdd>)
NEET_BLEND_KERNELS(LBurn, blend_detail::TSeparable<blend_detail::FnLBurn>)
NEET_BLEND_KERNELS(SoftLight, blend_detail::TSeparable<blend_detail::FnSoftLight>)
NEET_BLEND_KERNELS(HardLight, blend_detail::TSeparable<blend_detail::FnHardLight>)
NEET_BLEND_KERNELS(HardMix, blend_detail::TSeparable<blend_detail::FnHardMix>)

#undef NEET_BLEND_KERNELS

// Inverse: 32-bit pixels only.
inline void BlendInverse32(TPixel32& d, const TPixel32& s, uint8_t w) {
    const int32_t a = Div255(int32_t(w) * s.a);
    d.b = uint8_t(blend_detail::InverseChannel(d.b, s.b, a));
    d.g = uint8_t(blend_detail::InverseChannel(d.g, s.g, a));
    d.r = uint8_t(blend_detail::InverseChannel(d.r, s.r, a));
}

inline void BlendLayerInverse32(TPixel32& d, const TPixel32& s, uint8_t w) {
    const int32_t ad = d.a;
    const int32_t p = int32_t(w) * s.a;
    const int32_t t = 255 * ad + p - ad * (p / 255);
    if (t == 0) return;
    const int32_t wd = ((65025 - p) / 255) * ad;
    const int32_t a = Div255(p);
    const int32_t m = ((t / 255) * ad) / 255;
    auto ch = [&](int32_t dc, int32_t sc) {
        const int32_t n = (dc * wd + sc * p) / t;
        const int32_t x = blend_detail::InverseChannel(dc, sc, a);
        return uint8_t((x * m + n * (255 - m)) / 255);
    };
    d = TPixel32{ch(d.b, s.b), ch(d.g, s.g), ch(d.r, s.r), uint8_t(t / 255)};
}

}  // namespace neet

// The hue, saturation, color and luminosity kernels live with the colour models.
#include "image/pixel/blend_color.h"
