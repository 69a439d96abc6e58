// Spans that composite rows of 64-bit source pixels onto 32- and 64-bit pixels: each source pixel
// brings its colour, and its alpha, modulated by the texture and the opacity, is the coverage.
// The layer compositor draws every 64-bit layer and folder result through these.
#include "image/spans/span_pixel_internal.h"

namespace neet {

namespace {

using span::TSpanTable;
using span::TTexSampler;

typedef TPaintContext32 C32;
typedef TPaintContext64 C64;

// What the two destination depths differ in: the source colour at the destination's depth, the
// kernel weight of a 16-bit coverage, and the source-over primitive.
template <class P>
struct TDest;

template <>
struct TDest<TPixel32> {
    typedef C32 Ctx;
    typedef uint8_t Weight;
    static constexpr uint32_t kFull = 255;
    // Colour transparent destinations keep under code 4 (they are recoloured).
    static constexpr bool kSkipTransparentKeep = false;
    // The source's high bytes, alpha full.
    static TPixel32 Colour(const TPixel64& s) {
        return TPixel32{uint8_t(s.b >> 8), uint8_t(s.g >> 8), uint8_t(s.r >> 8), 255};
    }
    static uint32_t WeightOf(uint32_t e) { return e >> 8; }
    // The source alpha at this depth, and coverage arithmetic on its scale.
    static uint32_t AlphaOf(const TPixel64& s) { return s.a >> 8u; }
    static uint32_t Scale(uint32_t c, uint32_t o) { return span::ScaleBy8(c, o); }
    static uint64_t Div(uint64_t x) { return uint64_t(Div255(int32_t(x))); }
    template <bool L>
    static void Over(TPixel32& d, const TPixel32& v, uint32_t w) {
        span::Over32<L>(d, v, w);
    }
    template <bool L>
    static void Mix(TPixel32& d, const TPixel32& v, uint32_t w) {
        span::MixColour32<L>(d, v, w);
    }
};

template <>
struct TDest<TPixel64> {
    typedef C64 Ctx;
    typedef uint16_t Weight;
    static constexpr uint32_t kFull = 65535;
    static constexpr bool kSkipTransparentKeep = true;
    static TPixel64 Colour(const TPixel64& s) { return span::WithAlpha(s, uint64_t(65535)); }
    static uint32_t WeightOf(uint32_t e) { return e; }
    static uint32_t AlphaOf(const TPixel64& s) { return s.a; }
    static uint32_t Scale(uint32_t c, uint32_t o) { return span::ScaleBy16(c, o); }
    static uint64_t Div(uint64_t x) { return Div65535(x); }
    template <bool L>
    static void Over(TPixel64& d, const TPixel64& v, uint32_t w) {
        if constexpr (L)
            OverLinear64(d, v, w);
        else
            Over64(d, v, w);
    }
    template <bool L>
    static void Mix(TPixel64& d, const TPixel64& v, uint32_t w) {
        span::MixColour64<L>(d, v, w);
    }
};

// Code 4: the colour channels move toward the source by its coverage; the alpha stays.
template <class P, int T, bool L>
void KeepNormalLoop(const typename TDest<P>::Ctx& ctx, P* d, const TPixel64* s, int n) {
    typedef TDest<P> D;
    TTexSampler<T> tex(ctx);
    for (int i = 0; i < n; ++i) {
        const uint32_t t = tex.Next();
        if (s[i].a == 0 || (D::kSkipTransparentKeep && d[i].a == 0)) continue;
        const uint32_t e = span::SourceCoverage<T>(ctx, s[i].a, t);
        const P v = D::Colour(s[i]);
        if (e == 65535) {
            span::CopyColour(d[i], v);
        } else {
            const uint32_t w = D::WeightOf(e);
            if (w != 0) D::template Mix<L>(d[i], v, w);  // zero mixes nothing
        }
    }
}

// Code 28: a transparent pixel or full coverage takes the source at its coverage; opaque pixels
// mix, translucent ones take the source over them.
template <class P, int T, bool L>
void NormalLoop(const typename TDest<P>::Ctx& ctx, P* d, const TPixel64* s, int n) {
    typedef TDest<P> D;
    TTexSampler<T> tex(ctx);
    for (int i = 0; i < n; ++i) {
        const uint32_t t = tex.Next();
        if (s[i].a == 0) continue;
        const uint32_t e = span::SourceCoverage<T>(ctx, s[i].a, t);
        const uint32_t w = D::WeightOf(e);
        P& p = d[i];
        if (p.a == 0 || e == 65535) {
            p = span::WithAlpha(D::Colour(s[i]), w);
        } else if (w == 0) {
            continue;  // nothing to add; the linear tables would not round-trip exactly
        } else if (p.a == D::kFull) {
            D::template Mix<L>(p, D::Colour(s[i]), w);
        } else {
            D::template Over<L>(p, D::Colour(s[i]), w);
        }
    }
}

// Blend-mode loops: the opaque source colour through the mode's kernel at its coverage.
template <class P, void (*Keep)(P&, const P&, typename TDest<P>::Weight), int T, bool L>
void KeepLoop(const typename TDest<P>::Ctx& ctx, P* d, const TPixel64* s, int n) {
    typedef TDest<P> D;
    TTexSampler<T> tex(ctx);
    for (int i = 0; i < n; ++i) {
        const uint32_t t = tex.Next();
        if (s[i].a == 0) continue;
        const uint32_t w = D::WeightOf(span::SourceCoverage<T>(ctx, s[i].a, t));
        if (w == 0) continue;  // the kernel would leave the pixel as it is
        span::CallKernel<L>(Keep, d[i], D::Colour(s[i]), typename D::Weight(w));
    }
}

template <class P, void (*Keep)(P&, const P&, typename TDest<P>::Weight),
          void (*Layer)(P&, const P&, typename TDest<P>::Weight), int T, bool L>
void FullLoop(const typename TDest<P>::Ctx& ctx, P* d, const TPixel64* s, int n) {
    typedef TDest<P> D;
    TTexSampler<T> tex(ctx);
    for (int i = 0; i < n; ++i) {
        const uint32_t t = tex.Next();
        if (s[i].a == 0) continue;
        const uint32_t w = D::WeightOf(span::SourceCoverage<T>(ctx, s[i].a, t));
        P& p = d[i];
        if (p.a == 0) {
            p = span::WithAlpha(D::Colour(s[i]), w);
        } else if (w != 0) {
            if (p.a == D::kFull)
                span::CallKernel<L>(Keep, p, D::Colour(s[i]), typename D::Weight(w));
            else
                span::CallKernel<L>(Layer, p, D::Colour(s[i]), typename D::Weight(w));
        }
    }
}

// The span function of a loop: the texture order and the linear flag are chosen once per call.
template <class P, template <int, bool> class Loop>
void WithTextureAndLinear(const typename TDest<P>::Ctx& ctx, P* d, const TPixel64* s, int n) {
    span::WithOrder(span::TextureOrder(ctx), [&](auto t) {
        span::WithFlag(ctx.linear, [&](auto l) { Loop<t, l>::Run(ctx, d, s, n); });
    });
}

template <class P>
struct TLoops {
    typedef typename TDest<P>::Ctx Ctx;
    typedef void (*Kernel)(P&, const P&, typename TDest<P>::Weight);

    template <int T, bool L>
    struct KeepNormal {
        static void Run(const Ctx& c, P* d, const TPixel64* s, int n) {
            KeepNormalLoop<P, T, L>(c, d, s, n);
        }
    };
    template <int T, bool L>
    struct Normal {
        static void Run(const Ctx& c, P* d, const TPixel64* s, int n) {
            NormalLoop<P, T, L>(c, d, s, n);
        }
    };
    template <Kernel Keep>
    struct KeepMode {
        template <int T, bool L>
        struct Loop {
            static void Run(const Ctx& c, P* d, const TPixel64* s, int n) {
                KeepLoop<P, Keep, T, L>(c, d, s, n);
            }
        };
    };
    template <Kernel Keep, Kernel Layer>
    struct FullMode {
        template <int T, bool L>
        struct Loop {
            static void Run(const Ctx& c, P* d, const TPixel64* s, int n) {
                FullLoop<P, Keep, Layer, T, L>(c, d, s, n);
            }
        };
    };
};

template <class P, template <int, bool> class Loop>
constexpr auto kSpan = WithTextureAndLinear<P, Loop>;

// Erasing by the source: b is the amount of alpha to take, scaled by the opacity.
template <class P>
inline void EraseAlpha(P& p, uint32_t b, uint32_t o) {
    typedef TDest<P> D;
    b = D::Scale(b, o);
    p.a = decltype(p.a)(b == D::kFull || p.a <= b ? 0 : p.a - b);
}

template <class P>
void Erase(const typename TDest<P>::Ctx& ctx, P* d, const TPixel64* s, int n) {
    for (int i = 0; i < n; ++i) {
        const uint32_t b = TDest<P>::AlphaOf(s[i]);
        if (b != 0) EraseAlpha(d[i], b, ctx.opacity);
    }
}

template <class P>
void EraseOutside(const typename TDest<P>::Ctx& ctx, P* d, const TPixel64* s, int n) {
    typedef TDest<P> D;
    for (int i = 0; i < n; ++i) {
        const uint32_t b = D::AlphaOf(s[i]);
        if (b != D::kFull) EraseAlpha(d[i], D::kFull - b, ctx.opacity);
    }
}

template <class P, int T>
void EraseProportionalLoop(const typename TDest<P>::Ctx& ctx, P* d, const TPixel64* s, int n) {
    typedef TDest<P> D;
    TTexSampler<T> tex(ctx);
    for (int i = 0; i < n; ++i) {
        const uint32_t t = tex.Next();
        if (s[i].a == 0) continue;
        const uint64_t e = D::WeightOf(span::SourceCoverage<T>(ctx, s[i].a, t));
        d[i].a = decltype(d[i].a)(d[i].a - D::Div(e * d[i].a));
    }
}

template <class P>
void EraseProportional(const typename TDest<P>::Ctx& ctx, P* d, const TPixel64* s, int n) {
    span::WithOrder(span::TextureOrder(ctx),
                    [&](auto t) { EraseProportionalLoop<P, t>(ctx, d, s, n); });
}

// ---- 32-bit destinations.

void C32Copy(const C32&, TPixel32* d, const TPixel64* s, int n) {
    for (int i = 0; i < n; ++i)
        d[i] = TPixel32{uint8_t(s[i].b >> 8), uint8_t(s[i].g >> 8), uint8_t(s[i].r >> 8),
                        uint8_t(s[i].a >> 8)};
}

// Code 55: only the part of the destination inside the source survives.
void C32Mask(const C32& ctx, TPixel32* d, const TPixel64* s, int n) {
    const uint32_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        const uint32_t sa = s[i].a >> 8;
        if (sa == 255) continue;
        const uint32_t b = span::ScaleBy8(255 - sa, o);
        TPixel32& p = d[i];
        if (b == 255)
            p.a = 0;
        else if (p.a == 255)
            p.a = uint8_t(255 - b);
        else
            p.a = uint8_t(p.a - Div255(int32_t(b * p.a)));
    }
}

typedef TLoops<TPixel32> TLoops32;

constexpr TSpanTable<C32::SpanImage64> kImg32 = [] {
    TSpanTable<C32::SpanImage64> t(C32Copy);
    t.f[kOpNormalKeepAlpha] = kSpan<TPixel32, TLoops32::KeepNormal>;
    // The keep-alpha inverse kernel exists for 32-bit pixels, so code 27 uses it as 51 does.
    span::FillModes<TPixel32>(
        t, [](auto k) { return kSpan<TPixel32, TLoops32::KeepMode<k>::template Loop>; },
        [](auto k, auto l) { return kSpan<TPixel32, TLoops32::FullMode<k, l>::template Loop>; });
    t.f[kOpNormal] = kSpan<TPixel32, TLoops32::Normal>;
    t.f[kOpErase] = Erase<TPixel32>;
    t.f[kOpEraseOutside] = EraseOutside<TPixel32>;
    t.f[kOpEraseProportional] = EraseProportional<TPixel32>;
    t.f[kOpMask] = C32Mask;
    return t;
}();

// ---- 64-bit destinations.

void C64Copy(const C64&, TPixel64* d, const TPixel64* s, int n) {
    for (int i = 0; i < n; ++i) d[i] = s[i];
}

void C64Union(const C64&, TPixel64* d, const TPixel64* s, int n) {
    for (int i = 0; i < n; ++i) d[i] = TPixel64::FromWord(d[i].ToWord() | s[i].ToWord());
}

void C64Mask(const C64& ctx, TPixel64* d, const TPixel64* s, int n) {
    const uint32_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        if (s[i].a == 65535) continue;
        const uint64_t b = span::ScaleBy16(65535u - s[i].a, o);
        TPixel64& p = d[i];
        p.a = uint16_t(b == 65535 ? 0 : p.a - Div65535(b * p.a));
    }
}

// Code 56: every pixel, so a transparent source pulls the alpha down by the opacity.
void C64BrushOver(const C64& ctx, TPixel64* d, const TPixel64* s, int n) {
    const uint32_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) span::BlendOver64(d[i], s[i], o);
}

typedef TLoops<TPixel64> TLoops64;

constexpr TSpanTable<C64::SpanImage64> kImg64 = [] {
    TSpanTable<C64::SpanImage64> t(C64Copy);
    t.f[kOpUnion] = C64Union;
    t.f[kOpNormalKeepAlpha] = kSpan<TPixel64, TLoops64::KeepNormal>;
    span::FillModes<TPixel64>(
        t, [](auto k) { return kSpan<TPixel64, TLoops64::KeepMode<k>::template Loop>; },
        [](auto k, auto l) { return kSpan<TPixel64, TLoops64::FullMode<k, l>::template Loop>; });
    t.f[kOpNormal] = kSpan<TPixel64, TLoops64::Normal>;
    t.f[kOpErase] = Erase<TPixel64>;
    t.f[kOpEraseOutside] = EraseOutside<TPixel64>;
    t.f[kOpEraseProportional] = EraseProportional<TPixel64>;
    t.f[kOpMask] = C64Mask;
    t.f[kOpBrushOver] = C64BrushOver;
    return t;
}();

}  // namespace

template <>
TPaintContext32::SpanImage64 TPaintContext32::GetSpanFuncImage64() const {
    return kImg32.Get(op);
}
template <>
TPaintContext64::SpanImage64 TPaintContext64::GetSpanFuncImage64() const {
    return kImg64.Get(op);
}

}  // namespace neet
