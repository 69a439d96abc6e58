// Pieces the span functions share: the blend kernels in paint-code order, dispatch tables built
// at compile time, texture and falloff modulation of coverage, linear-light conversions and the
// small pixel helpers of the image-row spans. Included by the span sources only.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "base/numeric/pixel_value.h"
#include "image/pixel/blend.h"
#include "image/plain/image.h"
#include "image/raster/falloff_table.h"
#include "image/spans/paint.h"

namespace neet {
namespace span {

// Kernels of the blend-mode codes in code order: keep-alpha codes 5..27, layer codes 29..51
// (index 0 is add, 22 inverse). The 64-bit lists stop before inverse, which has no 16-bit kernel.
constexpr int kModeKernelCount32 = 23;
constexpr int kModeKernelCount64 = 22;

inline constexpr TBlendFunc32 kKeepKernels32[kModeKernelCount32] = {
    BlendAdd32,        BlendAdd232,      BlendSub32,    BlendMul32,        BlendDiv32,
    BlendOverlay32,    BlendScreen32,    BlendLight32,  BlendDark32,       BlendDiff32,
    BlendExclusion32,  BlendDodge32,     BlendBurn32,   BlendLDodge32,     BlendLBurn32,
    BlendSoftLight32,  BlendHardLight32, BlendHue32,    BlendSaturation32, BlendColor32,
    BlendLuminosity32, BlendHardMix32,   BlendInverse32};

inline constexpr TBlendFunc32 kLayerKernels32[kModeKernelCount32] = {
    BlendLayerAdd32,        BlendLayerAdd232,    BlendLayerSub32,        BlendLayerMul32,
    BlendLayerDiv32,        BlendLayerOverlay32, BlendLayerScreen32,     BlendLayerLight32,
    BlendLayerDark32,       BlendLayerDiff32,    BlendLayerExclusion32,  BlendLayerDodge32,
    BlendLayerBurn32,       BlendLayerLDodge32,  BlendLayerLBurn32,      BlendLayerSoftLight32,
    BlendLayerHardLight32,  BlendLayerHue32,     BlendLayerSaturation32, BlendLayerColor32,
    BlendLayerLuminosity32, BlendLayerHardMix32, BlendLayerInverse32};

inline constexpr TBlendFunc64 kKeepKernels64[kModeKernelCount64] = {
    BlendAdd64,        BlendAdd264,      BlendSub64,   BlendMul64,        BlendDiv64,
    BlendOverlay64,    BlendScreen64,    BlendLight64, BlendDark64,       BlendDiff64,
    BlendExclusion64,  BlendDodge64,     BlendBurn64,  BlendLDodge64,     BlendLBurn64,
    BlendSoftLight64,  BlendHardLight64, BlendHue64,   BlendSaturation64, BlendColor64,
    BlendLuminosity64, BlendHardMix64};

inline constexpr TBlendFunc64 kLayerKernels64[kModeKernelCount64] = {
    BlendLayerAdd64,        BlendLayerAdd264,    BlendLayerSub64,        BlendLayerMul64,
    BlendLayerDiv64,        BlendLayerOverlay64, BlendLayerScreen64,     BlendLayerLight64,
    BlendLayerDark64,       BlendLayerDiff64,    BlendLayerExclusion64,  BlendLayerDodge64,
    BlendLayerBurn64,       BlendLayerLDodge64,  BlendLayerLBurn64,      BlendLayerSoftLight64,
    BlendLayerHardLight64,  BlendLayerHue64,     BlendLayerSaturation64, BlendLayerColor64,
    BlendLayerLuminosity64, BlendLayerHardMix64};

// A dispatch table over codes 0..70; codes outside it give the default.
template <class Fn>
struct TSpanTable {
    std::array<Fn, kOpCount> f{};
    Fn fallback{};

    constexpr explicit TSpanTable(Fn def) : fallback(def) {
        for (auto& e : f) e = def;
    }
    constexpr Fn Get(PaintOp op) const {
        return static_cast<unsigned>(op) < static_cast<unsigned>(kOpCount) ? f[op] : fallback;
    }
};

// The mode kernels of one depth, by pixel type: Func is the kernel type, Count the modes both
// lists hold.
template <class P>
struct TModeKernels;
template <>
struct TModeKernels<TPixel32> {
    typedef TBlendFunc32 Func;
    static constexpr int kCount = kModeKernelCount32;
    static constexpr const Func* kKeep = kKeepKernels32;
    static constexpr const Func* kLayer = kLayerKernels32;
};
template <>
struct TModeKernels<TPixel64> {
    typedef TBlendFunc64 Func;
    static constexpr int kCount = kModeKernelCount64;
    static constexpr const Func* kKeep = kKeepKernels64;
    static constexpr const Func* kLayer = kLayerKernels64;
};

// A span that changes nothing, of any span type.
template <class Fn>
struct TNoOpSpan;
template <class... A>
struct TNoOpSpan<void (*)(A...)> {
    static void Run(A...) {}
};
template <class Fn>
inline constexpr Fn kNoOpSpan = TNoOpSpan<Fn>::Run;

template <class P, class Fn, class Keep, class Full, size_t... I>
constexpr void FillModes(TSpanTable<Fn>& t, Keep keep, Full full, std::index_sequence<I...>) {
    typedef TModeKernels<P> K;
    typedef typename K::Func F;
    ((t.f[kOpAddKeepAlpha + int(I)] = keep(std::integral_constant<F, K::kKeep[I]>())), ...);
    ((t.f[kOpAdd + int(I)] = full(std::integral_constant<F, K::kKeep[I]>(),
                                  std::integral_constant<F, K::kLayer[I]>())),
     ...);
}

// Fills the blend-mode codes of a table onto pixels of type P, one loop instantiation per kernel:
// keep-alpha codes from keep(k) and layer codes from full(k, l), where k and l are the keep-alpha
// and layer kernels of one mode as std::integral_constant. Inverse has no 64-bit kernel: there
// its two codes change nothing.
template <class P, class Fn, class Keep, class Full>
constexpr void FillModes(TSpanTable<Fn>& t, Keep keep, Full full) {
    FillModes<P>(t, keep, full, std::make_index_sequence<TModeKernels<P>::kCount>());
    if constexpr (TModeKernels<P>::kCount < kModeKernelCount32) {
        t.f[kOpInverseKeepAlpha] = kNoOpSpan<Fn>;
        t.f[kOpInverse] = kNoOpSpan<Fn>;
    }
}

// Texture sample rows: the texture wraps around in both directions.
inline int WrapIndex(int v, int size) {
    int r = v % size;
    return r < 0 ? r + size : r;
}

class TTextureRow {
public:
    // Starts at document position (x, y) plus the context's texture origin.
    template <class Ctx>
    TTextureRow(const Ctx& ctx, int x, int y) {
        const CImage8& t = *ctx.texture;
        width_ = t.width;
        row_ = t.pixels + static_cast<ptrdiff_t>(WrapIndex(y + ctx.textureY, t.height)) * width_;
        x_ = WrapIndex(x + ctx.textureX, width_);
    }
    uint32_t Next() {
        const uint32_t v = row_[x_];
        if (++x_ == width_) x_ = 0;
        return v;
    }

private:
    const uint8_t* row_;
    int width_;
    int x_;
};

// Texture of a span: where it acts on the coverage. Spans are instantiated per order so that
// the choice is made once per call.
enum TexOrder { kTexNone, kTexBefore, kTexAfter };

// Sampler walked once per pixel of the span; the kTexNone form costs nothing.
template <int Order>
struct TTexSampler : TTextureRow {
    template <class Ctx>
    TTexSampler(const Ctx& ctx) : TTextureRow(ctx, ctx.x, ctx.y) {}
};
template <>
struct TTexSampler<kTexNone> {
    template <class Ctx>
    TTexSampler(const Ctx&) {}
    uint32_t Next() { return 0; }
};

// True when the context's texture can be sampled.
template <class Ctx>
inline bool HasTexture(const Ctx& ctx) {
    const CImage8* t = ctx.texture;
    return t && t->pixels && t->width > 0 && t->height > 0;
}

// Texture modulation of an 8-bit coverage c by sample t at strength s.
inline uint32_t ModulateTexture8(uint32_t c, uint32_t t, int mode, uint32_t s) {
    switch (mode) {
        case 0: {
            const uint32_t m = Div255(t * c);
            return Div255((255 - s) * c + s * m);
        }
        case 1: {
            uint32_t d = 255 - t;
            if (s < 255) d = Div255(s * d);
            return d < c ? c - d : 0;
        }
        case 2: {
            c = Div255(t * c);
            return s < 255 ? Div255(s * c) : c;
        }
        default:
            return c;
    }
}

// x / 255 rounded to nearest and exact for every multiple of 255; Div255 truncates and is exact
// only up to 65789, and a 16-bit coverage under a full texture sample must stay full.
inline uint32_t DivRound255(uint32_t x) {
    return (x + 127) / 255;
}

// The same for a 16-bit coverage: the subtracted inverse is widened by 257.
inline uint32_t ModulateTexture16(uint32_t c, uint32_t t, int mode, uint32_t s) {
    switch (mode) {
        case 0: {
            const uint32_t m = DivRound255(t * c);
            return DivRound255((255 - s) * c + s * m);
        }
        case 1: {
            uint32_t d = 255 - t;
            if (s < 255) d = Div255(s * d);
            d *= 257;
            return d < c ? c - d : 0;
        }
        case 2: {
            c = DivRound255(t * c);
            return s < 255 ? DivRound255(s * c) : c;
        }
        default:
            return c;
    }
}

// The order a context asks for: none without a usable texture.
template <class Ctx>
inline int TextureOrder(const Ctx& ctx) {
    if (!HasTexture(ctx)) return kTexNone;
    return ctx.textureFirst ? kTexBefore : kTexAfter;
}

// Colour channels into and out of linear light; alpha is left alone.
inline void ToLinear(TPixel32& p) {
    const uint8_t* g = GetGammaTables().gamma8;
    p.b = g[p.b];
    p.g = g[p.g];
    p.r = g[p.r];
}
inline void FromLinear(TPixel32& p) {
    const uint8_t* g = GetGammaTables().degamma8;
    p.b = g[p.b];
    p.g = g[p.g];
    p.r = g[p.r];
}
inline void ToLinear(TPixel64& p) {
    const uint64_t* g = GetGammaTables().gamma16;
    p.b = uint16_t(g[p.b]);
    p.g = uint16_t(g[p.g]);
    p.r = uint16_t(g[p.r]);
}
inline void FromLinear(TPixel64& p) {
    const uint64_t* g = GetGammaTables().degamma16;
    p.b = uint16_t(g[p.b]);
    p.g = uint16_t(g[p.g]);
    p.r = uint16_t(g[p.r]);
}

// A kernel call, in linear light when Linear holds.
template <bool Linear, class P, class K, class W>
inline void CallKernel(K k, P& d, P s, W w) {
    if constexpr (Linear) {
        ToLinear(d);
        ToLinear(s);
        k(d, s, w);
        FromLinear(d);
    } else {
        k(d, s, w);
    }
}

// Channel mix by w/255, in linear light when L holds.
template <bool L>
inline uint8_t MixChannel(uint32_t d, uint32_t v, uint32_t w) {
    if constexpr (L) {
        const TGammaTables& g = GetGammaTables();
        return g.degamma8[Div255(g.gamma8[d] * (255 - w) + g.gamma8[v] * w)];
    } else {
        return uint8_t(Div255(d * (255 - w) + v * w));
    }
}

// Test hook: the instruction-set level of the 32-bit image-row blocks, 0 SSE2, 2 AVX2 or 3 AVX-512
// (chosen at the first span otherwise, the best the processor has). False where it lacks the level.
bool SetImageSpanLevel(int level);

// Test hook: the same for the blocks of the normal 8-bit coverage span onto 64-bit pixels.
bool SetCoverage64SpanLevel(int level);

// Test hook: the same for the blocks of the normal 64-bit image-row span onto opaque 32-bit
// pixels, 0 SSE2 or 2 AVX2.
bool SetImage64SpanLevel(int level);

// Test hook: the same for the blocks of the normal 8-bit coverage span onto 32-bit pixels, 0 SSE2
// or 2 AVX2.
bool SetCoverage32SpanLevel(int level);

// Test hook: the same for the blocks of the layer normal span through 1-bit masks onto opaque
// 32-bit pixels, 0 SSE2 or 2 AVX2.
bool SetMaskSpanLevel(int level);

// n / den truncated, for den in 1..65535 and n below 256 * den: both are exact floats, and the
// rounded float quotient stays closer to the true one (half an ulp, at most 2^-17 below 256) than
// the true one comes to the next integer (1 / den), so truncation gives the integer quotient.
// A float division costs far less than an integer one.
inline uint32_t DivByteQuotient(uint32_t n, uint32_t den) {
    return uint32_t(float(n) / float(den));
}

// Source-over of v into a partly transparent pixel; p = coverage times opacity, w = Div255(p).
// The channel means keep * d + p * v over den = keep + p are below 256 * den.
template <bool L>
inline void OverPartial(TPixel32& px, const TPixel32& v, uint32_t p, uint32_t w) {
    const uint32_t a = px.a;
    const uint32_t k = Div255(a * 255);
    const uint32_t den = p + a * 255 - w * k;
    if (den == 0) return;
    const uint32_t keep = (255 - w) * k;
    auto ch = [&](uint8_t dc, uint8_t vc) -> uint8_t {
        if (dc == vc) return dc;
        if constexpr (L) {
            const TGammaTables& g = GetGammaTables();
            return g.degamma8[DivByteQuotient(keep * g.gamma8[dc] + p * g.gamma8[vc], den)];
        } else {
            return uint8_t(DivByteQuotient(keep * dc + p * vc, den));
        }
    };
    px.b = ch(px.b, v.b);
    px.g = ch(px.g, v.g);
    px.r = ch(px.r, v.r);
    px.a = uint8_t(Div255(den));
}

// Every channel times 257.
inline TPixel64 Widen(const TPixel32& p) {
    return TPixel64::FromWord(Pixel32To64(p.ToWord()));
}

// Radial falloff of a coverage at document position (px, py); Full is the table's weight scale
// (255 or 65535). Outside the radius nothing is left.
template <uint32_t Full>
inline uint32_t ApplyFalloff(const CFalloffTable& f, uint32_t c, int px, int py) {
    const int64_t dx = int64_t(px) - f.centerXi;
    const int64_t dy = int64_t(py) - f.centerYi;
    const int64_t d2 = dx * dx + dy * dy;
    if (d2 >= f.radiusSq) return 0;
    const uint64_t w = f.table[(d2 * 4) / (f.radiusInt > 0 ? f.radiusInt : 1)];
    if constexpr (Full == 255) {
        return uint32_t(Div255(int32_t(c * w)));
    } else {
        return uint32_t(Div65535(uint64_t(c) * w));
    }
}

// True when the context's falloff table can be read.
template <class Ctx>
inline bool HasFalloff(const Ctx& ctx) {
    return ctx.falloff && ctx.falloff->table && ctx.falloff->radiusInt > 0;
}

inline TPixel32 WithAlpha(TPixel32 p, uint32_t a) {
    p.a = uint8_t(a);
    return p;
}
inline TPixel64 WithAlpha(TPixel64 p, uint64_t a) {
    p.a = uint16_t(a);
    return p;
}

// The colour with its alpha scaled by the opacity (truncating), computed once per span.
inline TPixel32 ColourTimesOpacity(const TPaintContext32& ctx) {
    TPixel32 v = ctx.colour;
    v.a = uint8_t(uint32_t(v.a) * ctx.opacity / 255);
    return v;
}
inline TPixel64 ColourTimesOpacity(const TPaintContext64& ctx) {
    TPixel64 v = ctx.colour;
    v.a = uint16_t(Div65535(uint64_t(v.a) * ctx.opacity));
    return v;
}

}  // namespace span
}  // namespace neet
