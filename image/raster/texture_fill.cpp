// The texture fill kernels: the target's tiles covering the rectangle each become one job on the
// thread pool. A job walks its tile in 16.16 texture coordinates; the sampling (nearest or
// bilinear, repeated or once), the texture kind, the target depth and the options that change
// the pixel arithmetic are template arguments chosen once per call, so the pixel loop tests only
// the data. A repeated colour texture is first copied into one flat block with its first column
// and row repeated past its end, so that a row of samples is read without tile lookups or wrap
// tests, eight at a time where the processor has AVX2.
#include "image/raster/texture_fill.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "base/system/cpu_dispatch.h"
#include "base/system/index_queue.h"
#include "image/pixel/blend.h"
#include "image/pixel/color_space.h"
#include "image/plain/bilinear_avx2_internal.h"
#include "image/plain/pixel_access.h"
#include "image/tiles/sample.h"

namespace neet {

namespace {

constexpr int kTile = 128;

enum TSampling { kNearestWrap, kNearestOnce, kBilinearWrap, kBilinearOnce };

struct TFlatTexture;

struct TJob {
    TTextureMapping map;
    void* tile = nullptr;  // the target tile of the call's depth
    const CImageTile8* mask = nullptr;
    const void* texture = nullptr;
    const TFlatTexture* flat = nullptr;  // the repeated colour texture's flat copy, if made
    int x0 = 0, y0 = 0;
    const TTextureFillParam* param = nullptr;
    const CDitherSettings* dither = nullptr;
    // A tile made for this call whose pixels the job first sets to the tile's fill.
    bool unfilled = false;
    uint32_t fill = 0;
};

int Mul255(int a, int b) {
    return Div255(a * b);
}

int Binary(int v) {
    return (v >= 128) * 255;
}

// The colour with shift degrees added to its hue, alpha kept.
uint32_t ShiftHue(uint32_t s, float shift) {
    float h = 0, l = 0, sat = 0;
    Pixel32ToHLS(TPixel32::FromWord(s), h, l, sat);
    h = std::fmod(h + shift, 360.0f);
    if (h < 0) h += 360.0f;
    TRgb8 rgb{};
    HLSToRGB(h, l, sat, rgb);
    return (s & 0xFF000000u) | uint32_t(rgb.r) << 16 | uint32_t(rgb.g) << 8 | rgb.b;
}

// Bits of the colour texture's template flags.
constexpr int kLumaAlpha = 1;
constexpr int kHuePerPixel = 2;

// The samplers that place the texture once; positions outside it give nothing.
template <class Image, int kMode>
bool Sample(const CImageTile<Image, 128>& texture, int64_t u, int64_t v, const TTextureMapping& m,
            typename CImageTile<Image, 128>::Pixel& out) {
    // Patterns have no smooth sampling: their bilinear mode reads the nearest bit.
    constexpr int kUse = std::is_same<Image, CImage1>::value ? (kMode & 1) : kMode;
    if constexpr (kUse == kNearestOnce) {
        const int64_t tu = (u >> 16) + m.sx, tv = (v >> 16) + m.sy;
        return texture.SampleNearest(tu * 65536, tv * 65536, out);
    } else {
        return texture.SampleBilinear(u + int64_t(m.sx) * 65536, v + int64_t(m.sy) * 65536, out);
    }
}

// A wrapped 16.16 texture coordinate walked along a row: the start is reduced into one period
// once, and each step (itself reduced below a period) needs at most one correction, so the
// pixel loop never divides.
struct TWrapWalk {
    int64_t pos = 0;
    int64_t step = 0;
    int64_t period = 1;

    TWrapWalk(int64_t start, int64_t delta, int64_t size)
        : pos(WrapFloorMod64(start, size << 16)), step(delta % (size << 16)), period(size << 16) {}
    void Next() {
        pos += step;
        if (pos >= period)
            pos -= period;
        else if (pos < 0)
            pos += period;
    }
};

// A repeated colour texture in one block of (width + 1) x (height + 1) words: column width and
// row height repeat column 0 and row 0, so the bilinear taps right of and below any texel are
// plain neighbours in memory.
struct TFlatTexture {
    std::unique_ptr<uint32_t[]> pixels;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// Positions of a flat texture stay below 2^30 in 16.16, so eight lanes of 32 bits hold a wrapped
// position plus a step without overflow.
constexpr int kMaxFlatSide = 16384;

// Samples n positions of a row from (u, v), stepping (du, dv), into out: what the tiled image's
// wrapping samplers give, except that a clear bilinear sample comes out 0 (the fill skips clear
// samples whatever their colour).
using TFlatRowFunc = void (*)(const TFlatTexture& t, int64_t u, int64_t v, int64_t du, int64_t dv,
                              int n, uint32_t* out);

void FlatNearestRow(const TFlatTexture& t, int64_t u, int64_t v, int64_t du, int64_t dv, int n,
                    uint32_t* out) {
    TWrapWalk wu(u, du, t.width), wv(v, dv, t.height);
    for (int j = 0; j < n; ++j, wu.Next(), wv.Next())
        out[j] = t.pixels[(wv.pos >> 16) * t.stride + (wu.pos >> 16)];
}

void FlatBilinearRow(const TFlatTexture& t, int64_t u, int64_t v, int64_t du, int64_t dv, int n,
                     uint32_t* out) {
    TWrapWalk wu(u, du, t.width), wv(v, dv, t.height);
    for (int j = 0; j < n; ++j, wu.Next(), wv.Next()) {
        const uint32_t* q = t.pixels.get() + (wv.pos >> 16) * t.stride + (wu.pos >> 16);
        const uint32_t s =
            MixBilinearTaps<uint32_t>(q[0], q[1], q[t.stride], q[t.stride + 1],
                                      BilinearWeights(FractionByte(wu.pos), FractionByte(wv.pos)));
        out[j] = (s >> 24) != 0 ? s : 0u;
    }
}

#if defined(NEET_HAVE_BILINEAR_AVX2)

// Eight wrapped positions moved on by a step already reduced below the period: one correction.
__attribute__((target("avx2"), always_inline)) inline __m256i StepWrapped8(__m256i pos,
                                                                           __m256i step,
                                                                           __m256i period) {
    pos = _mm256_add_epi32(pos, step);
    const __m256i over = _mm256_cmpgt_epi32(pos, _mm256_sub_epi32(period, _mm256_set1_epi32(1)));
    pos = _mm256_sub_epi32(pos, _mm256_and_si256(over, period));
    const __m256i under = _mm256_cmpgt_epi32(_mm256_setzero_si256(), pos);
    return _mm256_add_epi32(pos, _mm256_and_si256(under, period));
}

// The bilinear row eight samples at a time: the lanes walk wrapped positions, and the mix is the
// plain images' eight-lane one, whose taps the repeated column and row keep inside.
__attribute__((target("avx2"))) void FlatBilinearRowAvx2(const TFlatTexture& t, int64_t u,
                                                         int64_t v, int64_t du, int64_t dv, int n,
                                                         uint32_t* out) {
    if (n < 8) {
        FlatBilinearRow(t, u, v, du, dv, n, out);
        return;
    }
    const int64_t periodU = int64_t(t.width) << 16, periodV = int64_t(t.height) << 16;
    TWrapWalk wu(u, du, t.width), wv(v, dv, t.height);
    alignas(32) int32_t lanesU[8], lanesV[8];
    for (int k = 0; k < 8; ++k, wu.Next(), wv.Next()) {
        lanesU[k] = int32_t(wu.pos);
        lanesV[k] = int32_t(wv.pos);
    }
    __m256i pu = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanesU));
    __m256i pv = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanesV));
    const __m256i stepU = _mm256_set1_epi32(int32_t((8 * du) % periodU));
    const __m256i stepV = _mm256_set1_epi32(int32_t((8 * dv) % periodV));
    const __m256i spanU = _mm256_set1_epi32(int32_t(periodU));
    const __m256i spanV = _mm256_set1_epi32(int32_t(periodV));
    const __m256i alpha = _mm256_set1_epi32(int32_t(0xFF000000u));
    int j = 0;
    for (; j + 8 <= n; j += 8) {
        __m256i s = BilinearInside8(t.pixels.get(), t.stride, pu, pv);
        // Four equal clear taps come back as the tap; the scalar mix gives 0.
        const __m256i clear =
            _mm256_cmpeq_epi32(_mm256_and_si256(s, alpha), _mm256_setzero_si256());
        s = _mm256_andnot_si256(clear, s);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), s);
        pu = StepWrapped8(pu, stepU, spanU);
        pv = StepWrapped8(pv, stepV, spanV);
    }
    if (j < n)
        FlatBilinearRow(t, _mm256_cvtsi256_si32(pu), _mm256_cvtsi256_si32(pv), du, dv, n - j,
                        out + j);
}

#endif

CCpuDispatch<TFlatRowFunc> g_flatBilinearRow({
    &FlatBilinearRow, nullptr,
#if defined(NEET_HAVE_BILINEAR_AVX2)
        &FlatBilinearRowAvx2,
#else
        nullptr,
#endif
        nullptr
});

// The flat copy of a repeated colour texture, when its sides allow the lanes' arithmetic and its
// size is small beside the area to fill (a large texture under a small area reads its tiles).
bool MakeFlatTexture(const CImageTile32& texture, int64_t areaPixels, TFlatTexture& out) {
    const int w = texture.width, h = texture.height;
    if (w < 1 || h < 1 || w > kMaxFlatSide || h > kMaxFlatSide) return false;
    const int64_t words = int64_t(w + 1) * (h + 1);
    if (words > std::max<int64_t>(areaPixels, int64_t(1) << 16)) return false;
    out.pixels.reset(new (std::nothrow) uint32_t[size_t(words)]);
    if (!out.pixels) return false;
    out.width = w;
    out.height = h;
    out.stride = w + 1;
    for (int y = 0; y <= h; ++y) {
        uint32_t* line = out.pixels.get() + int64_t(y) * out.stride;
        const int ty = y < h ? y : 0;
        for (int c = 0; c < texture.columns; ++c) {
            const int index = c + (ty / kTile) * texture.columns;
            const int n = std::min(kTile, w - c * kTile);
            if (const CImage32* tile = texture.tiles[index])
                std::memcpy(line + c * kTile,
                            reinterpret_cast<const uint32_t*>(tile->pixels) + (ty % kTile) * kTile,
                            sizeof(uint32_t) * size_t(n));
            else
                std::fill_n(line + c * kTile, n, texture.fills[index]);
        }
        line[w] = line[0];
    }
    return true;
}

// The repeating samplers at a position already inside the texture.
template <class Image, int kMode>
void SampleWrapped(const CImageTile<Image, 128>& texture, int64_t u, int64_t v,
                   typename CImageTile<Image, 128>::Pixel& out) {
    constexpr int kUse = std::is_same<Image, CImage1>::value ? (kMode & 1) : kMode;
    if constexpr (kUse == kNearestWrap)
        out = texture.SampleWrap(u, v);
    else
        texture.SampleBilinearWrap(u, v, out);
}

// Black at coverage k into each target depth; kOption is the transparency lock for 32 bits and
// binarize for 8 bits. 1-bit pixels are only ever set.
template <int kDepth, bool kOption>
void PutBlack(void* tile, int j, int i, int x, int y, int k, const CDitherSettings& dither) {
    if constexpr (kDepth == 32) {
        uint32_t& p =
            reinterpret_cast<uint32_t*>(static_cast<CImage32*>(tile)->pixels)[i * kTile + j];
        if constexpr (kOption) {
            TPixel32 d = TPixel32::FromWord(p);
            BlendNormal32(d, TPixel32::FromWord(0xFF000000u), uint8_t(k));
            p = d.ToWord();
        } else {
            p = PaintPixelValue32(p, 0xFF000000u, k);
        }
    } else if constexpr (kDepth == 8) {
        uint8_t& p = static_cast<CImage8*>(tile)->pixels[i * kTile + j];
        p = BlendValueTrunc8(p, 255, kOption ? Binary(k) : k);
    } else {
        uint8_t& p = static_cast<CImage1*>(tile)->pixels[i * (kTile / 8) + (j >> 3)];
        p |= uint8_t(dither.Test(x, y, k)) << (j & 7);
    }
}

// Colour texel s at coverage c (mask, before opacity).
template <int kDepth, bool kOption, int kFlags>
void PutColour(void* tile, int j, int i, int x, int y, uint32_t s, int c, int opacity,
               float hueShift, const CDitherSettings& dither) {
    int alpha = int(s >> 24);
    if constexpr ((kFlags & kLumaAlpha) != 0) {
        alpha = Mul255(255 - GetLuminance32(s), alpha);
        s = uint32_t(alpha) << 24;
    }
    if constexpr ((kFlags & kHuePerPixel) != 0) s = ShiftHue(s, hueShift);
    if constexpr (kDepth == 32) {
        const int w = Mul255(opacity, c);
        uint32_t& p =
            reinterpret_cast<uint32_t*>(static_cast<CImage32*>(tile)->pixels)[i * kTile + j];
        if constexpr (kOption) {
            TPixel32 d = TPixel32::FromWord(p);
            BlendNormal32(d, TPixel32::FromWord(s), uint8_t(w));
            p = d.ToWord();
        } else {
            p = PaintPixelValue32(p, s, w);
        }
    } else if constexpr (kDepth == 8) {
        const int value = 255 - GetLuminance32(s);
        const int k = Mul255(opacity, Mul255(alpha, c));
        uint8_t& p = static_cast<CImage8*>(tile)->pixels[i * kTile + j];
        p = kOption ? BlendValueTrunc8(p, uint8_t(Binary(value)), Binary(k))
                    : BlendValueTrunc8(p, uint8_t(value), k);
    } else {
        if (Mul255(opacity, Mul255(alpha, c)) < 128) return;
        uint8_t& p = static_cast<CImage1*>(tile)->pixels[i * (kTile / 8) + (j >> 3)];
        const uint8_t bit = uint8_t(1u << (j & 7));
        p = dither.Test(x, y, 255 - GetLuminance32(s)) ? uint8_t(p | bit) : uint8_t(p & ~bit);
    }
}

// The texture kinds: which image they are and how a texel is put.
struct TColourKind {
    using Image = CImage32;
    template <int kDepth, bool kOption, int kFlags>
    static void Put(void* tile, int j, int i, int x, int y, uint32_t s, int c, int opacity,
                    float hueShift, const CDitherSettings& dither) {
        if ((s >> 24) == 0) return;
        PutColour<kDepth, kOption, kFlags>(tile, j, i, x, y, s, c, opacity, hueShift, dither);
    }
};

struct TInkKind {
    using Image = CImage8;
    template <int kDepth, bool kOption, int>
    static void Put(void* tile, int j, int i, int x, int y, uint8_t a, int c, int opacity, float,
                    const CDitherSettings& dither) {
        if (a == 0) return;
        PutBlack<kDepth, kOption>(tile, j, i, x, y, Mul255(a, Mul255(opacity, c)), dither);
    }
};

struct TPatternKind {
    using Image = CImage1;
    template <int kDepth, bool kOption, int>
    static void Put(void* tile, int j, int i, int x, int y, uint8_t bit, int c, int opacity, float,
                    const CDitherSettings& dither) {
        if (bit == 0) return;
        PutBlack<kDepth, kOption>(tile, j, i, x, y, Mul255(opacity, c), dither);
    }
};

// Mask values of row my for the tile's columns from mx0 on; 0 outside the mask.
void LoadCoverageRow(const CImageTile8& mask, int64_t mx0, int64_t my, uint8_t* out) {
    std::fill(out, out + kTile, uint8_t(0));
    if (my < 0 || my >= mask.height) return;
    const int64_t x1 = std::min<int64_t>(mx0 + kTile, mask.width);
    const int row = int(my) / kTile, ty = int(my) % kTile;
    for (int64_t x = std::max<int64_t>(mx0, 0); x < x1;) {
        const int c = int(x) / kTile;
        const int64_t end = std::min<int64_t>(x1, int64_t(c + 1) * kTile);
        const int index = c + row * mask.columns;
        uint8_t* dst = out + (x - mx0);
        if (const CImage8* tile = mask.tiles[index])
            std::memcpy(dst, tile->pixels + ty * kTile + (int(x) % kTile), size_t(end - x));
        else
            std::fill_n(dst, end - x, mask.fills[index]);
        x = end;
    }
}

// A row of colour samples put into the target. Opaque samples at full coverage simply replace
// 32-bit pixels when nothing else changes the arithmetic: eight at a time where all eight are.
template <int kDepth, bool kOption, int kFlags>
void PutColourRow(const TJob& job, int i, int y, const uint8_t* coverage, const uint32_t* texels,
                  int opacity, float hueShift) {
    constexpr bool kPlain = kDepth == 32 && !kOption && kFlags == 0;
    if (kPlain && opacity == 255) {
        uint32_t* dst =
            reinterpret_cast<uint32_t*>(static_cast<CImage32*>(job.tile)->pixels) + i * kTile;
        constexpr int kGroup = 8;
        for (int j0 = 0; j0 < kTile; j0 += kGroup) {
            uint32_t full = 255;
            for (int j = j0; j < j0 + kGroup; ++j) full &= (texels[j] >> 24) & coverage[j];
            if (full == 255) {
                std::memcpy(dst + j0, texels + j0, sizeof(uint32_t) * kGroup);
                continue;
            }
            for (int j = j0; j < j0 + kGroup; ++j) {
                const uint32_t s = texels[j];
                if ((s >> 24) == 255 && coverage[j] == 255) {
                    dst[j] = s;
                } else if (coverage[j] != 0) {
                    TColourKind::Put<kDepth, kOption, kFlags>(job.tile, j, i, job.x0 + j, y, s,
                                                              coverage[j], opacity, hueShift,
                                                              *job.dither);
                }
            }
        }
        return;
    }
    for (int j = 0; j < kTile; ++j) {
        if (coverage[j] == 0) continue;
        TColourKind::Put<kDepth, kOption, kFlags>(job.tile, j, i, job.x0 + j, y, texels[j],
                                                  coverage[j], opacity, hueShift, *job.dither);
    }
}

// A new tile's pixels set to its fill: on the job's thread, so that the tiles of a layer of one
// colour are written (and their pages first touched) in parallel rather than before the jobs.
template <int kDepth>
void SetToFill(void* tile, uint32_t fill) {
    if constexpr (kDepth == 32)
        std::fill_n(reinterpret_cast<uint32_t*>(static_cast<CImage32*>(tile)->pixels),
                    kTile * kTile, fill);
    else if constexpr (kDepth == 8)
        std::memset(static_cast<CImage8*>(tile)->pixels, int(fill & 255), kTile * kTile);
    else
        std::memset(static_cast<CImage1*>(tile)->pixels, (fill & 1) ? 0xFF : 0, kTile * kTile / 8);
}

template <class Kind, int kDepth, int kMode, bool kOption, int kFlags>
void FillTile(const TJob& job) {
    if (job.unfilled) SetToFill<kDepth>(job.tile, job.fill);
    const auto& texture = *static_cast<const CImageTile<typename Kind::Image, 128>*>(job.texture);
    const TTextureMapping& m = job.map;
    const TTextureFillParam& options = *job.param;
    const int opacity = std::min(std::max(options.opacity, 0), 255);
    const float hueShift = float(options.hueShift);
    uint8_t coverage[kTile];
    int64_t rowU = int64_t(m.u0) + int64_t(job.y0) * m.duy + int64_t(job.x0) * m.dux;
    int64_t rowV = int64_t(m.v0) + int64_t(job.y0) * m.dvy + int64_t(job.x0) * m.dvx;
    for (int i = 0; i < kTile; ++i, rowU += m.duy, rowV += m.dvy) {
        const int y = job.y0 + i;
        if (job.mask) {
            // In 64 bits: an offset near the ends of the int range must miss the mask, not wrap.
            LoadCoverageRow(*job.mask, int64_t(job.x0) + options.maskOffsetX,
                            int64_t(y) + options.maskOffsetY, coverage);
        } else {
            std::fill(coverage, coverage + kTile, uint8_t(255));
        }
        if constexpr (std::is_same<Kind, TColourKind>::value &&
                      (kMode == kNearestWrap || kMode == kBilinearWrap)) {
            if (job.flat) {
                uint32_t texels[kTile];
                const TFlatRowFunc row =
                    kMode == kBilinearWrap ? g_flatBilinearRow.Get() : &FlatNearestRow;
                row(*job.flat, rowU + int64_t(m.sx) * 65536, rowV + int64_t(m.sy) * 65536, m.dux,
                    m.dvx, kTile, texels);
                PutColourRow<kDepth, kOption, kFlags>(job, i, y, coverage, texels, opacity,
                                                      hueShift);
                continue;
            }
        }
        if constexpr (kMode == kNearestWrap || kMode == kBilinearWrap) {
            TWrapWalk u(rowU + int64_t(m.sx) * 65536, m.dux, texture.width);
            TWrapWalk v(rowV + int64_t(m.sy) * 65536, m.dvx, texture.height);
            for (int j = 0; j < kTile; ++j, u.Next(), v.Next()) {
                if (coverage[j] == 0) continue;
                typename CImageTile<typename Kind::Image, 128>::Pixel texel{};
                SampleWrapped<typename Kind::Image, kMode>(texture, u.pos, v.pos, texel);
                Kind::template Put<kDepth, kOption, kFlags>(job.tile, j, i, job.x0 + j, y, texel,
                                                            coverage[j], opacity, hueShift,
                                                            *job.dither);
            }
        } else {
            int64_t u = rowU, v = rowV;
            for (int j = 0; j < kTile; ++j, u += m.dux, v += m.dvx) {
                if (coverage[j] == 0) continue;
                typename CImageTile<typename Kind::Image, 128>::Pixel texel{};
                if (!Sample<typename Kind::Image, kMode>(texture, u, v, m, texel)) continue;
                Kind::template Put<kDepth, kOption, kFlags>(job.tile, j, i, job.x0 + j, y, texel,
                                                            coverage[j], opacity, hueShift,
                                                            *job.dither);
            }
        }
    }
}

using TFillFunc = void (*)(const TJob& job);

template <class Kind, int kDepth, int kMode, int kFlags>
TFillFunc PickOption(bool option) {
    return option ? FillTile<Kind, kDepth, kMode, true, kFlags>
                  : FillTile<Kind, kDepth, kMode, false, kFlags>;
}

// Only the colour texture has flags; the others always take 0.
template <class Kind, int kDepth, int kMode>
TFillFunc PickOptions(bool option, int flags) {
    if constexpr (std::is_same<Kind, TColourKind>::value) {
        switch (flags) {
            case kLumaAlpha:
                return PickOption<Kind, kDepth, kMode, kLumaAlpha>(option);
            case kHuePerPixel:
                return PickOption<Kind, kDepth, kMode, kHuePerPixel>(option);
            case kLumaAlpha | kHuePerPixel:
                return PickOption<Kind, kDepth, kMode, kLumaAlpha | kHuePerPixel>(option);
            default:
                break;
        }
    }
    return PickOption<Kind, kDepth, kMode, 0>(option);
}

template <class Kind, int kDepth>
TFillFunc PickJob(int mode, bool option, int flags) {
    switch (mode) {
        case kNearestWrap:
            return PickOptions<Kind, kDepth, kNearestWrap>(option, flags);
        case kNearestOnce:
            return PickOptions<Kind, kDepth, kNearestOnce>(option, flags);
        case kBilinearWrap:
            return PickOptions<Kind, kDepth, kBilinearWrap>(option, flags);
        default:
            return PickOptions<Kind, kDepth, kBilinearOnce>(option, flags);
    }
}

// Runs every tile's job on the pool. A tile takes tens of microseconds, about what the pool's
// rounds (one job per thread, then a wait for all of them) spend handing over and waking up, so
// jobs are never run a round at a time: without a progress callback every thread takes the next
// tile from a shared queue until none is left; with one, tiles go in runs of an eighth of a
// thread's share, which still gives eight rounds of progress and of stopping. False when the
// progress asked to stop: the rounds after the report that asked are not run.
bool RunJobs(const std::vector<TJob>& jobs, TFillFunc fill, TProgressFunc progress) {
    if (jobs.empty()) return true;
    struct TRun {
        const TJob* first;
        size_t count;
        TFillFunc fill;
    };
    if (!progress) {
        TRun all{jobs.data(), jobs.size(), fill};
        RunIndexQueue(
            [](void* context, int64_t i) {
                const TRun& run = *static_cast<const TRun*>(context);
                run.fill(run.first[i]);
            },
            &all, int64_t(jobs.size()), 0);
        return true;
    }
    constexpr size_t kRunsPerThread = 8;
    const size_t threads = size_t(std::max(1, GetThreadCount(0)));
    const size_t count = std::min(jobs.size(), threads * kRunsPerThread);
    std::vector<TRun> runs(count);
    std::vector<void*> items(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t begin = i * jobs.size() / count, end = (i + 1) * jobs.size() / count;
        runs[i] = TRun{jobs.data() + begin, end - begin, fill};
        items[i] = &runs[i];
    }
    TParallelFunc parallel(
        [](TParallelFuncParam* param) {
            const TRun& run = *static_cast<const TRun*>(param->item);
            for (size_t k = 0; k < run.count; ++k) run.fill(run.first[k]);
        },
        progress);
    parallel.Run(items);
    return parallel.state != kParallelCancelled;
}

// Allocates the target tiles over rect aligned outward to the grid and runs one job per tile.
template <class Kind, class Target>
bool RunOnTarget(Target& target, int depth, const TRect& rect, const CImageTile8* mask,
                 const CImageTile<typename Kind::Image, 128>& texture, bool huePerPixel,
                 const TTextureFillParam& param, const CDitherSettings& dither) {
    if (!target.tiles || texture.width < 1 || texture.height < 1) return false;
    TTextureMapping map;
    if (!ComputeTextureMapping(param, texture.width, texture.height, map)) return false;
    // The pattern texture has no smooth sampling.
    const bool bilinear = param.bilinear && !std::is_same<typename Kind::Image, CImage1>::value;
    const int mode = (bilinear ? kBilinearWrap : kNearestWrap) + (param.wrap ? 0 : 1);
    const bool option = depth == 32 ? param.protectAlpha : depth == 8 && param.binarize;
    const int flags = (param.luminanceToAlpha ? kLumaAlpha : 0) | (huePerPixel ? kHuePerPixel : 0);
    TFillFunc func = depth == 32  ? PickJob<Kind, 32>(mode, option, flags)
                     : depth == 8 ? PickJob<Kind, 8>(mode, option, flags)
                                  : PickJob<Kind, 1>(mode, option, flags);

    const TRect r = TRect::Intersect(rect, TRect(0, 0, target.width, target.height));
    if (r.IsEmpty()) return true;
    const int col0 = r.x / kTile, row0 = r.y / kTile;
    const int col1 = (r.x + r.w - 1) / kTile, row1 = (r.y + r.h - 1) / kTile;
    TFlatTexture flat;
    bool haveFlat = false;
    if constexpr (std::is_same<Kind, TColourKind>::value) {
        const int64_t area = int64_t(col1 - col0 + 1) * (row1 - row0 + 1) * kTile * kTile;
        haveFlat = param.wrap && MakeFlatTexture(texture, area, flat);
    }
    std::vector<TJob> jobs;
    jobs.reserve(size_t(col1 - col0 + 1) * size_t(row1 - row0 + 1));
    bool ok = true;
    for (int row = row0; row <= row1; ++row) {
        for (int col = col0; col <= col1; ++col) {
            // A missing tile of fill 0 comes from the allocator already zeroed (and untouched)
            // where it can; one of another fill is set to it by its job, unless a progress
            // callback could stop the run before that job.
            const bool unfilled = !param.progress && !target.IsTileAllocated(col, row) &&
                                  target.GetTileFill(col, row) != 0;
            const uint32_t fill = uint32_t(target.GetTileFill(col, row));
            auto* tile = unfilled ? target.GetTileForOverwrite(col, row) : target.GetTile(col, row);
            if (!tile) {
                ok = false;
                continue;
            }
            TJob job;
            job.unfilled = unfilled;
            job.fill = fill;
            job.map = map;
            job.tile = tile;
            job.mask = mask;
            job.texture = &texture;
            job.flat = haveFlat ? &flat : nullptr;
            job.x0 = col * kTile;
            job.y0 = row * kTile;
            job.param = &param;
            job.dither = &dither;
            jobs.push_back(job);
        }
    }
    const bool finished = RunJobs(jobs, func, param.progress);
    return ok && finished;
}

template <class Kind>
bool RunKernel(CImageTile32* target32, CImageTile8* target8, CImageTile1* target1,
               const TRect& rect, const CImageTile8* mask,
               const CImageTile<typename Kind::Image, 128>& texture, bool huePerPixel,
               const TTextureFillParam& param, const CDitherSettings& dither) {
    if ((target32 != nullptr) + (target8 != nullptr) + (target1 != nullptr) != 1) return false;
    if (target32)
        return RunOnTarget<Kind>(*target32, 32, rect, mask, texture, huePerPixel, param, dither);
    if (target8)
        return RunOnTarget<Kind>(*target8, 8, rect, mask, texture, huePerPixel, param, dither);
    return RunOnTarget<Kind>(*target1, 1, rect, mask, texture, huePerPixel, param, dither);
}

bool FitsInt32(double v) {
    return std::isfinite(v) && v >= -2147483648.0 && v <= 2147483647.0;
}

}  // namespace

bool SetTextureFillCpuLevel(int level) {
    if (level >= 0) return g_flatBilinearRow.Force(level);
    g_flatBilinearRow.ForceBest();
    return true;
}

bool ComputeTextureMapping(const TTextureFillParam& param, double width, double height,
                           TTextureMapping& out) {
    if (!(param.scale > 0.0) || !std::isfinite(param.scale) || !std::isfinite(param.angle) ||
        !std::isfinite(param.levelScale) || !std::isfinite(param.hueShift))
        return false;
    const double theta = -param.angle;
    const double cs = std::cos(theta), sn = std::sin(theta);
    double px = cs * param.pivotX - sn * param.pivotY;
    double py = cs * param.pivotY + sn * param.pivotX;
    if (param.levelScale < 1.0) {
        px *= param.levelScale;
        py *= param.levelScale;
    }
    const double inv = 1.0 / param.scale;
    px *= inv;
    py *= inv;
    const double c = cs * inv, s = sn * inv;
    const double values[] = {
        (width * 0.5 - std::trunc(px)) * 65536.0,
        (height * 0.5 - std::trunc(py)) * 65536.0,
        (cs * param.shiftX - sn * param.shiftY) * param.levelScale,
        (cs * param.shiftY + sn * param.shiftX) * param.levelScale,
        c * 65536.0,
        s * 65536.0,
    };
    for (const double v : values)
        if (!FitsInt32(v)) return false;
    out.u0 = int32_t(values[0]);
    out.v0 = int32_t(values[1]);
    out.sx = int32_t(values[2]);
    out.sy = int32_t(values[3]);
    out.dux = int32_t(values[4]);
    out.dvx = int32_t(values[5]);
    out.duy = -out.dvx;
    out.dvy = out.dux;
    return true;
}

bool MakeHueShiftedTexture(const CImageTile32& texture, const TTextureFillParam& param,
                           CImageTile32& out) {
    if (param.hueShift == 0.0 || !std::isfinite(param.hueShift)) return false;
    if (int64_t(texture.width) * texture.height >= 65536) return false;
    if (!out.Resize(texture.width, texture.height)) return false;
    const float shift = float(param.hueShift);
    for (int y = 0; y < texture.height; ++y)
        for (int x = 0; x < texture.width; ++x)
            out.SetPixel(x, y, ShiftHue(texture.GetPixel(x, y), shift));
    return true;
}

bool TextureFill8(CImageTile32* target32, CImageTile8* target8, CImageTile1* target1,
                  const TRect& rect, const CImageTile8* mask, const CImageTile32& texture,
                  const TTextureFillParam& param, const CDitherSettings& dither) {
    CImageTile32 shifted;
    if (MakeHueShiftedTexture(texture, param, shifted))
        return RunKernel<TColourKind>(target32, target8, target1, rect, mask, shifted, false, param,
                                      dither);
    return RunKernel<TColourKind>(target32, target8, target1, rect, mask, texture,
                                  param.hueShift != 0.0, param, dither);
}

bool TextureFill64(CImageTile32* target32, CImageTile8* target8, CImageTile1* target1,
                   const TRect& rect, const CImageTile8* mask, const CImageTile8& texture,
                   const TTextureFillParam& param, const CDitherSettings& dither) {
    return RunKernel<TInkKind>(target32, target8, target1, rect, mask, texture, false, param,
                               dither);
}

bool TextureFill32(CImageTile32* target32, CImageTile8* target8, CImageTile1* target1,
                   const TRect& rect, const CImageTile8* mask, const CImageTile1& texture,
                   const TTextureFillParam& param, const CDitherSettings& dither) {
    return RunKernel<TPatternKind>(target32, target8, target1, rect, mask, texture, false, param,
                                   dither);
}

}  // namespace neet
