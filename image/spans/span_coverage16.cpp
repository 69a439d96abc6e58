// Spans that apply the context's colour or value through a row of 16-bit coverage, onto rows of
// every depth.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/numeric/bits.h"
#include "image/spans/span_pixel_internal.h"

namespace neet {

namespace {

using span::kTexAfter;
using span::kTexBefore;
using span::kTexNone;
using span::TSpanTable;
using span::TTexSampler;

// Texture (rule of the context) around the scaling of a 16-bit coverage by an opacity o of
// full value Full (255 or 65535).
template <int Order, uint32_t Full, class Ctx>
inline uint32_t Modulate16(const Ctx& ctx, uint32_t c, uint32_t t, uint32_t o) {
    // Order is fixed at compile time, so at most one of the two texture steps is built. With
    // kTexNone neither is, and t goes unused.
    if constexpr (Order == kTexBefore)
        c = span::ModulateTexture16(c, t, ctx.textureMode, ctx.textureStrength);
    // Full must match the range of ctx.opacity. The 32-bit, 8-bit and 1-bit spans pass 255 and the
    // deeper ones 65535, yet both branches return coverage on the 16-bit scale.
    if constexpr (Full == 255)
        c = span::ScaleBy8(c, o);
    else
        c = span::ScaleBy16(c, o);
    if constexpr (Order == kTexAfter)
        c = span::ModulateTexture16(c, t, ctx.textureMode, ctx.textureStrength);
    return c;
}

// Calls op(i, c) for every covered pixel i, c its coverage through Modulate16; the texture order
// is chosen once per call.
template <uint32_t Full, class Ctx, class Op>
inline void ForCovered(const Ctx& ctx, const uint16_t* cov, int n, Op op) {
    // The order arrives as a constant carried by the type of the lambda's argument, which is why
    // it can serve as a template argument for the sampler and Modulate16.
    span::WithOrder(span::TextureOrder(ctx), [&](auto order) {
        const uint32_t o = ctx.opacity;
        TTexSampler<order> tex(ctx);
        for (int i = 0; i < n; ++i) {
            // Taken for uncovered pixels too, so that the sampler stays in step with i. Moving it
            // behind the coverage test would shift the texture after each gap.
            const uint32_t t = tex.Next();
            // The test looks at the raw coverage. Texture or opacity may still bring the value
            // down to 0, so op has to cope with c == 0.
            if (cov[i] != 0) op(i, Modulate16<order, Full>(ctx, cov[i], t, o));
        }
    });
}

// ---- 32-bit destinations.

typedef TPaintContext32 C32;

// Every pixel is written, including uncovered ones, which receive the colour with alpha 0. The
// alpha is the high byte of the coverage: 0x80FF gives 0x80. Neither opacity nor texture is read.
void C32Replace(const C32& ctx, TPixel32* d, const uint16_t* c, int n) {
    const TPixel32 v = ctx.colour;
    for (int i = 0; i < n; ++i) d[i] = span::WithAlpha(v, uint32_t(c[i] >> 8));
}

// Blends the colour in by weight; the mixing branch writes only b, g and r, so the destination's
// alpha stays as it was. T and L are template parameters to keep the texture and linear choices
// out of the pixel loop.
template <int T, bool L>
void C32NormalLoop(const C32& ctx, TPixel32* d, const uint16_t* cov, int n) {
    const TPixel32 v = ctx.colour;
    const uint32_t o = ctx.opacity;
    TTexSampler<T> tex(ctx);
    for (int i = 0; i < n; ++i) {
        const uint32_t t = tex.Next();
        if (cov[i] == 0) continue;
        // The weight is the high byte of the modulated coverage: 40000 gives 156, and everything
        // from 65280 up gives 255 and takes the plain copy below.
        const uint32_t w = Modulate16<T, 255>(ctx, cov[i], t, o) >> 8;
        TPixel32& p = d[i];
        if (w == 255) {
            span::CopyColour(p, v);
        } else {
            p.b = span::MixChannel<L>(p.b, v.b, w);
            p.g = span::MixChannel<L>(p.g, v.g, w);
            p.r = span::MixChannel<L>(p.r, v.r, w);
        }
    }
}

void C32Normal(const C32& ctx, TPixel32* d, const uint16_t* c, int n) {
    // Both choices are made once per row. The lambda arguments are constants, so each combination
    // gets its own instance of the loop.
    span::WithOrder(span::TextureOrder(ctx), [&](auto t) {
        span::WithFlag(ctx.linear, [&](auto l) { C32NormalLoop<t, l>(ctx, d, c, n); });
    });
}

#if defined(__SSE2__)
// Code 28 at full opacity without texture, four pixels at a time where the destination block is
// all opaque or all transparent; mixed blocks go pixel by pixel. On an opaque pixel the weight is
// c >> 8 (Div255 of it times 255), and weight 255 gives the colour exactly, as the full-coverage
// store does. Returns the pixels done.
int LayerNormalBlocks(const TPixel32& v, TPixel32* d, const uint16_t* cov, int n) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
    const __m128i one = _mm_set1_epi16(1);
    const __m128i full = _mm_set1_epi16(255);
    // Alpha is cleared here so that a coverage byte shifted into the top of the word can be OR-ed
    // in.
    const __m128i colourRgb = _mm_set1_epi32(int(v.ToWord() & 0x00FFFFFFu));
    const __m128i colour16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(v.ToWord())), zero);
    // Gives x / 255 rounded down for x up to 65025, the largest sum mix can produce. The
    // intermediate then peaks at 65026 + 254 = 65280, which still fits an unsigned 16-bit lane.
    auto div255 = [one](__m128i x) {
        x = _mm_add_epi16(x, one);
        return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
    };
    int i = 0;
    // Only whole groups of four are handled. The caller must finish the last n % 4 pixels,
    // starting at the returned index.
    for (; i + 4 <= n; i += 4) {
        const __m128i c16 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cov + i));
        // Each coverage is doubled to fill a 32-bit lane. The lane is zero only if the coverage
        // is, so the comparison yields one mask per pixel.
        const __m128i covered32 = _mm_unpacklo_epi16(c16, c16);
        const __m128i empty = _mm_cmpeq_epi32(covered32, zero);
        // Four uncovered pixels are left alone without loading the destination.
        if (_mm_movemask_epi8(empty) == 0xFFFF) continue;
        __m128i* q = reinterpret_cast<__m128i*>(d + i);
        const __m128i px = _mm_loadu_si128(q);
        const __m128i alpha = _mm_and_si128(px, alphaMask);
        const __m128i c8 = _mm_srli_epi16(c16, 8);
        // Uncovered pixels may take part in this branch: weight 0 gives p * 255 / 255, which is p
        // again.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaMask)) == 0xFFFF) {
            // Each weight is copied into the four channel lanes of its pixel; wLo serves the first
            // two pixels and wHi the last two.
            const __m128i pair = _mm_unpacklo_epi16(c8, c8);
            const __m128i wLo = _mm_unpacklo_epi32(pair, pair);
            const __m128i wHi = _mm_unpackhi_epi32(pair, pair);
            // The two products add up to at most 255 * 255, so 16-bit lanes suffice. With p = 100,
            // colour 200 and w = 128 the sum is 12700 + 25600 = 38300, giving 150.
            auto mix = [&](__m128i p16, __m128i w) {
                return div255(_mm_add_epi16(_mm_mullo_epi16(p16, _mm_sub_epi16(full, w)),
                                            _mm_mullo_epi16(colour16, w)));
            };
            const __m128i lo = mix(_mm_unpacklo_epi8(px, zero), wLo);
            const __m128i hi = mix(_mm_unpackhi_epi8(px, zero), wHi);
            // The mix ran over the alpha lanes too and would pull alpha towards that of the
            // colour, so the OR sets it back to 255.
            _mm_storeu_si128(q, _mm_or_si128(_mm_packus_epi16(lo, hi), alphaMask));
        } else if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF) {
            // Puts the high byte of each coverage into the alpha byte of its pixel.
            const __m128i a32 = _mm_slli_epi32(_mm_unpacklo_epi16(c8, zero), 24);
            const __m128i painted = _mm_or_si128(colourRgb, a32);
            // Where coverage is zero the old word is kept, so colour stored under a transparent
            // pixel survives.
            _mm_storeu_si128(
                q, _mm_or_si128(_mm_and_si128(empty, px), _mm_andnot_si128(empty, painted)));
        } else {
            // A mixed block repeats the cases of C32LayerNormalLoop pixel by pixel, so results
            // don't depend on how pixels fall into blocks.
            for (int k = i; k < i + 4; ++k) {
                const uint32_t c = cov[k];
                if (c == 0) continue;
                TPixel32& p = d[k];
                if (p.a == 0) {
                    p = span::WithAlpha(v, c >> 8);
                } else if (c == 65535) {
                    p = span::WithAlpha(v, 255u);
                } else {
                    const uint32_t w = c >> 8;
                    if (p.a == 255) {
                        p.b = span::MixChannel<false>(p.b, v.b, w);
                        p.g = span::MixChannel<false>(p.g, v.g, w);
                        p.r = span::MixChannel<false>(p.r, v.r, w);
                    } else {
                        span::OverPartial<false>(p, v, w * 255, w);
                    }
                }
            }
        }
    }
    return i;
}
#endif

// Unlike C32NormalLoop this also builds up alpha. The destination's alpha picks the case:
// transparent pixels are stored, opaque ones mixed, and the rest composed by OverPartial.
template <int T, bool L>
void C32LayerNormalLoop(const C32& ctx, TPixel32* d, const uint16_t* cov, int n) {
    const TPixel32 v = ctx.colour;
    const TPixel32 opaque = span::WithAlpha(v, 255u);
    const uint32_t o = ctx.opacity;
    int i = 0;
#if defined(__SSE2__)
    // The block version knows neither texture nor linear mixing and assumes opacity 255, so all
    // three conditions are needed.
    if constexpr (T == kTexNone && !L) {
        if (o == 255) i = LayerNormalBlocks(v, d, cov, n);
    }
#endif
    // The sampler starts at the first pixel although i may already be past it. That is harmless
    // because i is above 0 only when T is kTexNone; a textured row always starts at 0.
    TTexSampler<T> tex(ctx);
    for (; i < n; ++i) {
        const uint32_t t = tex.Next();
        if (cov[i] == 0) continue;
        const uint32_t c = Modulate16<T, 255>(ctx, cov[i], t, o);
        TPixel32& px = d[i];
        // A transparent pixel has no colour worth mixing, so the paint replaces it and the
        // coverage becomes its alpha.
        if (px.a == 0) {
            px = span::WithAlpha(v, c >> 8);
        } else if (c == 65535) {
            px = opaque;
        } else {
            const uint32_t p = (c >> 8) * o;
            const uint32_t w = Div255(p);
            if (px.a == 255) {
                px.b = span::MixChannel<L>(px.b, v.b, w);
                px.g = span::MixChannel<L>(px.g, v.g, w);
                px.r = span::MixChannel<L>(px.r, v.r, w);
            } else {
                span::OverPartial<L>(px, v, p, w);
            }
        }
    }
}

void C32LayerNormal(const C32& ctx, TPixel32* d, const uint16_t* c, int n) {
    span::WithOrder(span::TextureOrder(ctx), [&](auto t) {
        span::WithFlag(ctx.linear, [&](auto l) { C32LayerNormalLoop<t, l>(ctx, d, c, n); });
    });
}

// Opacity enters once, through the colour computed before the loop, so the kernel gets bare
// coverage as its weight. Coverage from 1 to 255 still calls the kernel, with weight 0.
template <TBlendFunc32 Keep>
void C32Keep(const C32& ctx, TPixel32* d, const uint16_t* c, int n) {
    const TPixel32 v = span::ColourTimesOpacity(ctx);
    for (int i = 0; i < n; ++i) {
        if (c[i] != 0) Keep(d[i], v, uint8_t(c[i] >> 8));
    }
}

// Takes two kernels: Keep for opaque pixels and Layer for partly transparent ones. Fully
// transparent pixels need neither.
template <TBlendFunc32 Keep, TBlendFunc32 Layer>
void C32Full(const C32& ctx, TPixel32* d, const uint16_t* c, int n) {
    const TPixel32 v = span::ColourTimesOpacity(ctx);
    for (int i = 0; i < n; ++i) {
        const uint32_t cv = c[i];
        if (cv == 0) continue;
        TPixel32& px = d[i];
        if (px.a == 0) {
            px = v;
            // Scales the colour's alpha by the coverage: alpha 200 at coverage 32768 becomes 100.
            // Full coverage keeps the alpha stored by the line above.
            if (cv < 65535) px.a = uint8_t(Div65535(uint64_t(v.a) * cv));
        } else if (px.a == 255) {
            Keep(px, v, uint8_t(cv >> 8));
        } else {
            Layer(px, v, uint8_t(cv >> 8));
        }
    }
}

const TPixel32 kClear32{0, 0, 0, 0};

// Subtracts a fixed amount from alpha: 200 with e = 128 leaves 72. When nothing would remain, the
// whole pixel is zeroed, colour included; this also happens to a covered pixel whose alpha was
// already 0.
void C32Erase(const C32& ctx, TPixel32* d, const uint16_t* c, int n) {
    const uint32_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        if (c[i] == 0) continue;
        const uint32_t e = span::ScaleBy8(c[i] >> 8, o);
        TPixel32& px = d[i];
        if (e == 255 || e >= px.a) {
            px = kClear32;
        } else {
            px.a = uint8_t(px.a - e);
        }
    }
}

// The amount comes from the inverted coverage, so uncovered pixels lose most and must not be
// skipped. The pixels to skip are those with coverage of 65280 or more.
void C32EraseOutside(const C32& ctx, TPixel32* d, const uint16_t* c, int n) {
    const uint32_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        const uint32_t c8 = c[i] >> 8;
        if (c8 == 255) continue;
        const uint32_t e = span::ScaleBy8(255 - c8, o);
        TPixel32& px = d[i];
        if (e == 255 || px.a <= e) {
            px = kClear32;
        } else {
            px.a = uint8_t(px.a - e);
        }
    }
}

// Removes a share of the alpha instead of a fixed amount: alpha 200 with weight 128 loses 100. The
// colour channels stay, even when alpha reaches 0.
void C32EraseProportional(const C32& ctx, TPixel32* d, const uint16_t* c, int n) {
    ForCovered<255>(ctx, c, n, [d](int i, uint32_t k) {
        TPixel32& px = d[i];
        px.a = uint8_t(px.a - Div255((k >> 8) * px.a));
    });
}

// Scales alpha where C32EraseOutside subtracts: alpha 200 with e = 51 loses 200 * 51 / 255 = 40
// and ends at 160, not 149.
void C32Mask(const C32& ctx, TPixel32* d, const uint16_t* c, int n) {
    const uint32_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        const uint32_t c8 = c[i] >> 8;
        if (c8 == 255) continue;
        const uint32_t e = span::ScaleBy8(255 - c8, o);
        TPixel32& px = d[i];
        if (e == 255) {
            px = kClear32;
        } else if (px.a == 255) {
            // Shortcut for the general formula below, since e * 255 / 255 is e.
            px.a = uint8_t(255 - e);
        } else {
            px.a = uint8_t(px.a - Div255(e * px.a));
        }
    }
}

// Built at compile time, starting from C32Replace. Assignments run in order, so an entry set after
// FillModes wins over one that FillModes may have put there.
constexpr TSpanTable<C32::SpanCoverage16> kCov32 = [] {
    TSpanTable<C32::SpanCoverage16> t(C32Replace);
    t.f[kOpNormalKeepAlpha] = C32Normal;
    // The first lambda supplies spans that need one kernel, the second those that need a Keep and
    // Layer pair. Kernels come in as constants and become template arguments.
    span::FillModes<TPixel32>(
        t, [](auto k) { return C32Keep<k>; }, [](auto k, auto l) { return C32Full<k, l>; });
    t.f[kOpNormal] = C32LayerNormal;
    t.f[kOpErase] = C32Erase;
    t.f[kOpEraseOutside] = C32EraseOutside;
    t.f[kOpEraseProportional] = C32EraseProportional;
    t.f[kOpMask] = C32Mask;
    return t;
}();

// ---- 64-bit destinations.

typedef TPaintContext64 C64;

// Coverage has the same depth as alpha here, so it is stored without a shift. As in C32Replace,
// uncovered pixels are written too.
void C64Replace(const C64& ctx, TPixel64* d, const uint16_t* c, int n) {
    const TPixel64 v = ctx.colour;
    for (int i = 0; i < n; ++i) d[i] = span::WithAlpha(v, uint64_t(c[i]));
}

// ForCovered has already put opacity and texture into k, so the kernel gets the plain context
// colour. Using ColourTimesOpacity here as well would apply opacity twice.
void C64Normal(const C64& ctx, TPixel64* d, const uint16_t* c, int n) {
    const TPixel64 v = ctx.colour;
    span::WithFlag(ctx.linear, [&](auto l) {
        ForCovered<65535>(ctx, c, n, [&](int i, uint32_t k) {
            span::CallKernel<l>(BlendNormal64, d[i], v, uint16_t(k));
        });
    });
}

template <int T, bool L>
void C64LayerNormalLoop(const C64& ctx, TPixel64* d, const uint16_t* cov, int n) {
    const TPixel64 v = ctx.colour;
    const TPixel64 opaque = span::WithAlpha(v, uint64_t(65535));
    const uint32_t o = ctx.opacity;
    TTexSampler<T> tex(ctx);
    for (int i = 0; i < n; ++i) {
        // Must stay ahead of the coverage test, as in ForCovered, to keep the texture aligned with
        // the row.
        const uint32_t t = tex.Next();
        if (cov[i] == 0) continue;
        const uint32_t c = Modulate16<T, 65535>(ctx, cov[i], t, o);
        TPixel64& px = d[i];
        if (px.a == 0) {
            px = span::WithAlpha(v, uint64_t(c));
        } else if (c == 65535) {
            px = opaque;
        } else {
            // Opaque and partly transparent destinations both go through this one call; only the
            // transparent and full-coverage cases are settled before it.
            MixOrOver64<L>(px, v, c);
        }
    }
}

void C64LayerNormal(const C64& ctx, TPixel64* d, const uint16_t* c, int n) {
    span::WithOrder(span::TextureOrder(ctx), [&](auto t) {
        span::WithFlag(ctx.linear, [&](auto l) { C64LayerNormalLoop<t, l>(ctx, d, c, n); });
    });
}

// Here the opacity is already in v, so the raw coverage is passed on, the reverse of C64Normal.
template <TBlendFunc64 Keep, bool L>
void C64KeepLoop(const C64& ctx, TPixel64* d, const uint16_t* c, int n) {
    const TPixel64 v = span::ColourTimesOpacity(ctx);
    for (int i = 0; i < n; ++i) {
        if (c[i] != 0) span::CallKernel<L>(Keep, d[i], v, c[i]);
    }
}

template <TBlendFunc64 Keep>
void C64Keep(const C64& ctx, TPixel64* d, const uint16_t* c, int n) {
    span::WithFlag(ctx.linear, [&](auto l) { C64KeepLoop<Keep, l>(ctx, d, c, n); });
}

template <TBlendFunc64 Keep, TBlendFunc64 Layer, bool L>
void C64FullLoop(const C64& ctx, TPixel64* d, const uint16_t* c, int n) {
    const TPixel64 v = span::ColourTimesOpacity(ctx);
    for (int i = 0; i < n; ++i) {
        const uint32_t cv = c[i];
        if (cv == 0) continue;
        TPixel64& px = d[i];
        if (px.a == 0) {
            px = v;
            // Same scaling as in C32Full, on 16-bit alpha: 40000 at coverage 32768 becomes 20000.
            if (cv < 65535) px.a = uint16_t(Div65535(uint64_t(v.a) * cv));
        } else if (px.a == 65535) {
            span::CallKernel<L>(Keep, px, v, uint16_t(cv));
        } else {
            span::CallKernel<L>(Layer, px, v, uint16_t(cv));
        }
    }
}

template <TBlendFunc64 Keep, TBlendFunc64 Layer>
void C64Full(const C64& ctx, TPixel64* d, const uint16_t* c, int n) {
    span::WithFlag(ctx.linear, [&](auto l) { C64FullLoop<Keep, Layer, l>(ctx, d, c, n); });
}

void C64Erase(const C64&, TPixel64* d, const uint16_t* c, int n) {
    for (int i = 0; i < n; ++i) {
        const uint32_t cv = c[i];
        // The comparison stops at 0 where a plain subtraction would wrap: 1000 - 3000 would be
        // stored as 63536. Only alpha changes.
        d[i].a = uint16_t(d[i].a > cv ? d[i].a - cv : 0);
    }
}

// Full coverage k = 65535 removes exactly the whole alpha; smaller values remove their share of
// it.
void C64EraseProportional(const C64& ctx, TPixel64* d, const uint16_t* c, int n) {
    ForCovered<65535>(ctx, c, n,
                      [d](int i, uint64_t k) { d[i].a = uint16_t(d[i].a - Div65535(k * d[i].a)); });
}

constexpr TSpanTable<C64::SpanCoverage16> kCov64 = [] {
    TSpanTable<C64::SpanCoverage16> t(C64Replace);
    t.f[kOpNormalKeepAlpha] = C64Normal;
    span::FillModes<TPixel64>(
        t, [](auto k) { return C64Keep<k>; }, [](auto k, auto l) { return C64Full<k, l>; });
    t.f[kOpNormal] = C64LayerNormal;
    t.f[kOpErase] = C64Erase;
    t.f[kOpEraseProportional] = C64EraseProportional;
    return t;
}();

// ---- 16-bit destinations.

typedef TPaintContext16 C16;

// The coverage itself is the new value; the context is not read.
void C16Replace(const C16&, uint16_t* d, const uint16_t* c, int n) {
    for (int i = 0; i < n; ++i) d[i] = c[i];
}

// A bitwise OR, not a maximum: 0x0100 with 0x0080 gives 0x0180. Zero coverage changes nothing and
// 65535 fills the pixel.
void C16Union(const C16&, uint16_t* d, const uint16_t* c, int n) {
    for (int i = 0; i < n; ++i) d[i] = uint16_t(d[i] | c[i]);
}

void C16Normal(const C16& ctx, uint16_t* d, const uint16_t* cov, int n) {
    const uint64_t v = ctx.colour;
    const uint32_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        if (cov[i] == 0) continue;
        const uint64_t c = span::ScaleBy16(cov[i], o);
        // A weighted mean of old value and colour: d = 10000, v = 50000 and c = 32768 give 30000.
        // Full coverage stores the colour directly.
        d[i] = c == 65535 ? uint16_t(v) : uint16_t(Div65535((65535 - c) * d[i] + v * c));
    }
}

// Lowers the value and stops at 0. Uncovered pixels need no test, since e = 0 leaves d as it is.
void C16Subtract(const C16& ctx, uint16_t* d, const uint16_t* cov, int n) {
    const uint32_t o = ctx.opacity;
    for (int i = 0; i < n; ++i) {
        const uint32_t e = span::ScaleBy16(cov[i], o);
        d[i] = uint16_t(d[i] > e ? d[i] - e : 0);
    }
}

void C16EraseProportional(const C16& ctx, uint16_t* d, const uint16_t* c, int n) {
    ForCovered<65535>(ctx, c, n,
                      [d](int i, uint64_t k) { d[i] = uint16_t(d[i] - Div65535(k * d[i])); });
}

// With a single channel there is no separate alpha to keep, so both normal codes share C16Normal
// and both subtracting codes share C16Subtract.
constexpr TSpanTable<C16::SpanCoverage16> kCov16 = [] {
    TSpanTable<C16::SpanCoverage16> t(C16Replace);
    t.f[kOpUnion] = C16Union;
    t.f[kOpNormalKeepAlpha] = C16Normal;
    t.f[kOpNormal] = C16Normal;
    t.f[kOpSubKeepAlpha] = C16Subtract;
    t.f[kOpErase] = C16Subtract;
    t.f[kOpEraseProportional] = C16EraseProportional;
    t.f[kOpEraseProportional2] = C16EraseProportional;
    return t;
}();

// ---- 8-bit destinations.

typedef TPaintContext8 C8;

void C8Replace(const C8&, uint8_t* d, const uint16_t* c, int n) {
    for (int i = 0; i < n; ++i) d[i] = uint8_t(c[i] >> 8);
}

// Works on the high byte of the coverage: d = 40, v = 240 and k8 = 51 give (8160 + 12240) / 255 =
// 80.
void C8Normal(const C8& ctx, uint8_t* d, const uint16_t* c, int n) {
    const uint32_t v = ctx.colour;
    ForCovered<255>(ctx, c, n, [d, v](int i, uint32_t k) {
        const uint32_t k8 = k >> 8;
        d[i] = k == 65535 ? uint8_t(v) : uint8_t(Div255((255 - k8) * d[i] + k8 * v));
    });
}
// The same floor at 0 as in C16Subtract, but texture also shapes the amount, because it comes
// through ForCovered.
void C8Subtract(const C8& ctx, uint8_t* d, const uint16_t* c, int n) {
    ForCovered<255>(ctx, c, n, [d](int i, uint32_t k) {
        const uint32_t e = k >> 8;
        d[i] = uint8_t(d[i] > e ? d[i] - e : 0);
    });
}
void C8EraseProportional(const C8& ctx, uint8_t* d, const uint16_t* c, int n) {
    ForCovered<255>(ctx, c, n,
                    [d](int i, uint32_t k) { d[i] = uint8_t(d[i] - Div255((k >> 8) * d[i])); });
}

constexpr TSpanTable<C8::SpanCoverage16> kCov8 = [] {
    TSpanTable<C8::SpanCoverage16> t(C8Replace);
    t.f[kOpNormalKeepAlpha] = C8Normal;
    t.f[kOpNormal] = C8Normal;
    t.f[kOpSubKeepAlpha] = C8Subtract;
    t.f[kOpErase] = C8Subtract;
    t.f[kOpEraseProportional] = C8EraseProportional;
    t.f[kOpEraseProportional2] = C8EraseProportional;
    return t;
}();

// ---- 1-bit destinations: a threshold at half coverage.

typedef TPaintContext1 C1;

// Set decides whether bits are switched on or off; the context's colour is not read.
template <bool Set>
void C1Threshold(const C1& ctx, uint8_t* row, int bit, const uint16_t* c, int n) {
    const uint8_t* masks = GetBitMaskTable();
    ForCovered<255>(ctx, c, n, [=](int i, uint32_t k) {
        // The threshold comes after texture and opacity. Full coverage at opacity 127 scales to
        // 32639 and does nothing, while at opacity 128 it reaches 32896 and acts.
        if (k < 32768) return;
        // bit is the position of the first pixel counted from row. With bit = 5 and i = 6, b is
        // 11: byte 1, mask 3.
        const int b = bit + i;
        uint8_t& byte = row[b >> 3];
        if constexpr (Set)
            byte = uint8_t(byte | masks[b & 7]);
        else
            byte = uint8_t(byte & ~masks[b & 7]);
    });
}

// Clears what lies below half coverage and leaves the rest alone. Uncovered pixels are cleared
// too, so ForCovered, which skips them, would not do.
void C1Cut(const C1&, uint8_t* row, int bit, const uint16_t* c, int n) {
    const uint8_t* masks = GetBitMaskTable();
    for (int i = 0; i < n; ++i, ++bit) {
        if (c[i] < 32768) row[bit >> 3] = uint8_t(row[bit >> 3] & ~masks[bit & 7]);
    }
}

// The table starts from the setting variant, so the clearing operations are the ones that have to
// be named.
constexpr TSpanTable<C1::SpanCoverage16> kCov1 = [] {
    TSpanTable<C1::SpanCoverage16> t(C1Threshold<true>);
    t.f[kOpSubKeepAlpha] = C1Threshold<false>;
    t.f[kOpErase] = C1Threshold<false>;
    t.f[kOpEraseHalf] = C1Threshold<false>;
    t.f[kOpCut] = C1Cut;
    return t;
}();

}  // namespace

// The context's op selects the row function, so a caller can fetch the pointer once and use it for
// many rows while op stays the same. The specialisations stand outside the unnamed namespace
// because they define members of a type from the enclosing one.
template <>
TPaintContext32::SpanCoverage16 TPaintContext32::GetSpanFuncCoverage16() const {
    return kCov32.Get(op);
}
template <>
TPaintContext64::SpanCoverage16 TPaintContext64::GetSpanFuncCoverage16() const {
    return kCov64.Get(op);
}
template <>
TPaintContext16::SpanCoverage16 TPaintContext16::GetSpanFuncCoverage16() const {
    return kCov16.Get(op);
}
template <>
TPaintContext8::SpanCoverage16 TPaintContext8::GetSpanFuncCoverage16() const {
    return kCov8.Get(op);
}
template <>
TPaintContext1::SpanCoverage16 TPaintContext1::GetSpanFuncCoverage16() const {
    return kCov1.Get(op);
}

}  // namespace neet
