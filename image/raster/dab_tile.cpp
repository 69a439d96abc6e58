// Per-tile dab renderers. Like the round-dab spans, each row runs a value pass (geometry, mask,
// falloff, texture) into a small buffer and a write pass; both are templates picked once per
// job, so the pixel loops carry no tests of the style's switches.
#include "image/raster/dab_tile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>
#include <utility>

#include "image/pixel/pixel_mix.h"
#include "image/plain/blit.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/plain/texture_cover.h"
#include "image/raster/dab_depth_internal.h"
#include "image/raster/dab_tile_kernels_internal.h"
#include "image/raster/falloff.h"
#include "image/raster/pickup_blend_internal.h"
#include "image/raster/sub_sample_internal.h"
#include "image/raster/wrap_internal.h"
#include "image/spans/paint_init.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace neet {

namespace {

inline uint64_t R8(uint64_t z) {
    return (z + 1 + ((z + 1) >> 8)) >> 8;
}
// A product with a factor of full strength Full (255 or 65535), divided by Full.
template <uint32_t Full>
inline uint64_t RFull(uint64_t z) {
    return Full == 255 ? R8(z) : Div65535(z);
}

constexpr int kChunk = 128;

// Everything a job derives once from its dab and style.
struct TTileGeom {
    const TDabTileJob* job = nullptr;
    uint32_t opacity = 0;
    uint32_t base = 0;  // large renderer without mask: opacity, scaled by the strength
    bool applyStrength = false;
    uint32_t strength = 255;
    uint32_t textureStrength = 255;
    // The texture position of the tile's pixel (0, 0), brought within the texture it wraps on.
    int textureX = 0, textureY = 0;
    // Large renderer.
    int64_t bigR = 0, bigR2 = 0, ramp = 0;
    int64_t cx = 0, cy = 0;
    // Small renderer.
    bool small = false;  // r <= 3
    double r = 0;
    float fr = 0, fcx = 0, fcy = 0;
    int64_t cx8 = 0, cy8 = 0, outer2 = 0, tableScale = 0;
    int64_t cxE = 0, cyE = 0, radiusE2 = 0;
    int64_t e = 1, stepX = 1, stepY = 1, samples = 1;
    TSampleShare share;
    // Rim pixels count their sub-samples by lines: the sub-rows of their row, or where a pixel
    // has fewer sub-columns, its sub-columns. The job's runs are laid out per pixel row (or
    // column) from lineOrigin, lineStride apart; without them each row works out its own.
    TSubSteps steps;  // positions across the lines
    // Lanes of the unit-step count (4, 8, 12 or 16: a pixel's room for its lines) where every
    // position across the lines is taken; 0 where the counts go through the table.
    int unitLanes = 0;
    bool byColumns = false;
    const int32_t* lineLo = nullptr;
    const int32_t* lineHi = nullptr;
    int lines = 0, lineStride = 0, lineOrigin = 0;
    int64_t rimInner2 = 0;  // the rim fade applies beyond this; max when there is no rim
    // The runs of the job's pixel edges (rows rect.y, rect.y + 1, ... from edgeOrigin) on the
    // 1/8 pixel grid, worked out at once where they fit; without them each row works out its own.
    const int32_t* edgeLo = nullptr;
    const int32_t* edgeHi = nullptr;
    int edgeOrigin = 0;
    int rim = 0;
    double falloffPower = 1.0;
    // The soft values by row kernel, where their figures fit the kernel's lanes: the large
    // renderer's, and the small one's for pixels wholly inside.
    TLargeFalloffRowFn largeFalloff = nullptr;
    TSmallFalloffRowFn smallFalloff = nullptr;
    // The small kernel's weights in 32 bits, made once per job where they are few enough.
    const int32_t* smallNarrow = nullptr;
    // A textured small dab's values before the texture, which a pass of its own lays over them.
    void (*untextured)(const TTileGeom&, int, int, int, int32_t*) = nullptr;
};

// --- Value pass ---------------------------------------------------------------------------------

enum : int { kRimNone = 0, kRimSample = 1, kRimThreshold = 2 };

// SubSampleHits where the positions across the lines step by one: each line's count is a clamped
// difference, hi - c0 + 1 less lo - c0 + 1, each held within 0 .. e, with no table. Lanes is the
// pixel's room, which holds that many entries; those past its lines are masked off. The runs stay
// within +-kUnitReach (FillGeom's bound) and c0 is held within +-kUnitFar, beyond which every line
// counts all or nothing alike, so every figure fits 16-bit lanes.
constexpr int32_t kUnitReach = 8192;
constexpr int32_t kUnitFar = 12000;

template <int Lanes>
inline int64_t UnitHits(const int32_t* lo, const int32_t* hi, int lines, int64_t c0, int32_t e) {
    const int32_t c = 1 - static_cast<int32_t>(std::clamp<int64_t>(c0, -kUnitFar, kUnitFar));
#if defined(__SSE2__)
    static_assert(Lanes % 4 == 0 && Lanes <= 16, "a pixel's room is whole blocks of four");
    const __m128i zero = _mm_setzero_si128();
    // Lanes 0-7 and 8-15 of the room, packed to 16 bits (the values fit, so nothing saturates).
    auto packed = [&](const int32_t* v, int at) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + at));
        const __m128i b =
            at + 4 < Lanes ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + at + 4)) : zero;
        return _mm_packs_epi32(a, b);
    };
    const __m128i cv = _mm_set1_epi16(static_cast<int16_t>(c));
    const __m128i ev = _mm_set1_epi16(static_cast<int16_t>(e));
    const __m128i ones = _mm_set1_epi16(1);
    __m128i sum = zero;
    for (int at = 0; at < Lanes; at += 8) {
        const __m128i b = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(packed(hi, at), cv), zero), ev);
        const __m128i a = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(packed(lo, at), cv), zero), ev);
        const __m128i lane =
            _mm_setr_epi16(at, at + 1, at + 2, at + 3, at + 4, at + 5, at + 6, at + 7);
        const __m128i used = _mm_cmplt_epi16(lane, _mm_set1_epi16(static_cast<int16_t>(lines)));
        sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_and_si128(_mm_sub_epi16(b, a), used), ones));
    }
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(sum);
#else
    int32_t hits = 0;
    for (int k = 0; k < Lanes; ++k) {
        const int32_t b = std::clamp(hi[k] + c, 0, e);
        const int32_t a = std::clamp(lo[k] + c, 0, e);
        hits += k < lines ? b - a : 0;
    }
    return hits;
#endif
}

// The texel under pixel (i, j) laid over the value v by the shared texture rule; at full
// strength a subtract or multiply takes the form that skips the strength's product.
template <uint32_t Full, int Tex>
inline uint32_t Texture(const TTileGeom& g, uint32_t v, int i, int j) {
    constexpr bool kWide = Full != 255;
    const uint64_t t = SampleWrap(*g.job->texture, g.textureX + i, g.textureY + j);
    const int s = static_cast<int>(g.textureStrength);
    if constexpr (Tex != kTextureBlend) {
        if (s == 255)
            return static_cast<uint32_t>(TTextureCover<Tex, kWide, true>{s}(uint64_t(v), t));
    }
    return static_cast<uint32_t>(TTextureCover<Tex, kWide>{s}(uint64_t(v), t));
}

// The pixels of row j inside the dab are one run, |i - cx| <= m with m * m < bigR2 - dy * dy, so
// only that run is walked; without per-pixel factors the part of it short of the rim ramp (where
// bigR2 - d2 >= ramp, that is dx * dx <= bigR2 - ramp - dy * dy) takes the base value whole.
template <uint32_t Full, bool Mask, bool Falloff, int Tex>
void LargeValues(const TTileGeom& g, int j, int i0, int n, int32_t* out) {
    const TDabTileJob& job = *g.job;
    const int64_t dy = j - g.cy;
    const int64_t room = g.bigR2 - dy * dy;
    const int64_t end = int64_t(i0) + n;
    auto clip = [&](int64_t v, int64_t lo) { return std::clamp<int64_t>(v, lo, end); };
    int64_t a = end, b = end;
    if (room > 0) {
        const int64_t m = SqrtBelow(room);
        a = clip(g.cx - m, i0);
        b = clip(g.cx + m + 1, a);
    }
    std::fill(out, out + (a - i0), -1);
    std::fill(out + (b - i0), out + n, -1);
    const uint8_t* maskRow = nullptr;
    if constexpr (Mask) maskRow = job.mask->PixelPtr(0, j);
    auto pixel = [&](int64_t i) {
        const int64_t dx = i - g.cx;
        const int64_t d2 = dx * dx + dy * dy;
        uint64_t v;
        if constexpr (Mask) {
            const uint64_t m = maskRow ? maskRow[i] : 0;
            if (m == 0) return int32_t(-1);
            v = R8(g.opacity * m);
        } else {
            v = g.base;
        }
        if constexpr (Falloff) v = RFull<Full>(v * job.falloff[d2 * 4 / g.bigR]);
        if constexpr (Tex >= 0)
            v = Texture<Full, Tex>(g, static_cast<uint32_t>(v), static_cast<int>(i), j);
        const int64_t inside = g.bigR2 - d2;
        if (inside < g.ramp) v = v * inside / g.ramp;
        return static_cast<int32_t>(v);
    };
    if constexpr (!Mask && Falloff && Tex < 0) {
        if (g.largeFalloff && a < b) {
            const TLargeFalloffRun run{job.falloff,
                                       static_cast<int32_t>(a - g.cx),
                                       static_cast<int32_t>(dy * dy),
                                       static_cast<int32_t>(g.bigR2),
                                       static_cast<uint32_t>(g.bigR),
                                       g.base,
                                       static_cast<uint32_t>(g.ramp)};
            g.largeFalloff(run, static_cast<int>(b - a), out + (a - i0));
            return;
        }
    }
    if constexpr (!Mask && !Falloff && Tex < 0) {
        const int64_t flat = room - g.ramp;
        int64_t p = b, q = b;
        if (flat >= 0) {
            const int64_t m = SqrtBelow(flat + 1);
            p = clip(g.cx - m, a);
            q = std::min(clip(g.cx + m + 1, p), b);
        }
        for (int64_t i = a; i < p; ++i) out[i - i0] = pixel(i);
        std::fill(out + (p - i0), out + (q - i0), static_cast<int32_t>(g.base));
        for (int64_t i = q; i < b; ++i) out[i - i0] = pixel(i);
    } else {
        for (int64_t i = a; i < b; ++i) out[i - i0] = pixel(i);
    }
}

// What cuts the small renderer's value: nothing, the mask, or the job's strength.
enum : int { kCutNone = 0, kCutMask = 1, kCutStrength = 2 };

// One row of the small renderer: what its pixels share.
struct TSmallRow {
    int j = 0;
    int64_t t = 0;  // top edge from the centre, 1/8 pixel
    // Largest |l| of a corner inside the dab on the top and bottom edges, -1 for none.
    int64_t topReach = -1, bottomReach = -1;
    const uint8_t* maskRow = nullptr;
    // Pixel i's lines of sub-samples: lines runs at lo and hi + (i - x0) * stride, its
    // positions across them from cBase + i * cStep.
    const int32_t* lo = nullptr;
    const int32_t* hi = nullptr;
    int lines = 0, stride = 0, x0 = 0;
    int64_t cBase = 0, cStep = 0;
    TSubRowRuns rowRuns;

    __attribute__((always_inline)) void SetLines(const TTileGeom& g) {
        lines = g.lines;
        if (g.byColumns) {
            lo = g.lineLo;
            hi = g.lineHi;
            stride = g.lineStride;
            x0 = g.lineOrigin;
            cBase = g.e * j - g.cyE;
            cStep = 0;
            return;
        }
        if (g.lineLo) {
            const ptrdiff_t at = ptrdiff_t(j - g.lineOrigin) * g.lineStride;
            lo = g.lineLo + at;
            hi = g.lineHi + at;
        } else {
            rowRuns.Set(g.e * j - g.cyE, g.stepY, g.lines, g.radiusE2);
            lo = rowRuns.lo;
            hi = rowRuns.hi;
        }
        stride = 0;
        x0 = 0;
        cBase = -g.cxE;
        cStep = g.e;
    }
};

// Largest |l| of a corner inside the dab on the edge line at t (1/8 pixel), -1 for none.
inline int64_t CornerReach(const TTileGeom& g, int64_t t) {
    const int64_t room = g.outer2 - t * t;
    return room > 0 ? SqrtBelow(room) : -1;
}

// The corner reach of edge line k of the job's edge runs.
inline int64_t EdgeReach(const TTileGeom& g, int k) {
    return g.edgeLo[k] != 0 ? g.edgeHi[k] : -1;
}

inline int64_t FloorDiv8(int64_t a) {
    return a >= 0 ? a / 8 : -((-a + 7) / 8);
}

// A pixel counts the corners l, l + 8 on its top and bottom edges inside the dab: all four
// where l >= -min reach and l + 8 <= min reach, some where l lies in [-max reach - 8, max reach]
// (one run when the wider edge reaches 4 or more, so that no pixel straddles it unseen). Sets
// the pixel runs [any0, any1) and [full0, full1) inside it; false where the row needs testing
// pixel by pixel.
__attribute__((always_inline)) inline bool CornerRuns(const TTileGeom& g, const TSmallRow& row,
                                                      int64_t& any0, int64_t& any1, int64_t& full0,
                                                      int64_t& full1) {
    const int64_t top = row.topReach, bottom = row.bottomReach;
    const int64_t wide = std::max(top, bottom), narrow = std::min(top, bottom);
    if (wide < 0) {
        any0 = any1 = full0 = full1 = 0;
        return true;
    }
    if (wide < 4) return false;
    // l = 8 i - cx8.
    any0 = -FloorDiv8(-(g.cx8 - wide - 8));
    any1 = FloorDiv8(g.cx8 + wide) + 1;
    full0 = -FloorDiv8(-(g.cx8 - narrow));
    full1 = FloorDiv8(g.cx8 + narrow - 8) + 1;
    if (narrow < 4 || full0 >= full1) full0 = full1 = any1;
    return true;
}

// One pixel of the small renderer; AtRim where some but not all of its corners lie inside (or
// where every pixel is sampled), so its sub-samples are counted; Fade where the job has a soft
// rim, which pixels near the edge fade over.
template <uint32_t Full, int Cut, bool Falloff, int Rim, bool Small, int Unit, bool AtRim,
          bool Fade>
inline void SmallPixel(const TTileGeom& g, const TSmallRow& row, int i, int32_t* out) {
    const TDabTileJob& job = *g.job;
    const int j = row.j;
    *out = -1;
    uint64_t v = g.opacity;
    if constexpr (Rim != kRimNone && AtRim) {
        const ptrdiff_t at = ptrdiff_t(i - row.x0) * row.stride;
        const int64_t c0 = row.cBase + i * row.cStep;
        const int32_t e = static_cast<int32_t>(g.e);
        int64_t hits;
        if constexpr (Unit > 0)
            hits = UnitHits<Unit>(row.lo + at, row.hi + at, row.lines, c0, e);
        else
            hits = SubSampleHits(g.steps, row.lo + at, row.hi + at, row.lines, c0);
        v = R8(v * g.share.Of(hits));
    }
    const float ddx = (i + 0.5f) - g.fcx, ddy = (j + 0.5f) - g.fcy;
    const int64_t l = 8 * int64_t(i) - g.cx8;
    if (Fade && l * l + row.t * row.t > g.rimInner2) {
        const float dist = std::sqrt(ddx * ddx + ddy * ddy);
        if (dist >= g.fr) {
            v = 0;
        } else if (g.fr - dist < g.rim + 1) {
            v = static_cast<uint64_t>(v * (g.fr - dist) / (g.rim + 1));
        }
    }
    if constexpr (Rim == kRimThreshold) v = v < (g.opacity >> 1) ? 0 : g.opacity;
    if constexpr (Cut == kCutMask) {
        const uint64_t m = row.maskRow ? row.maskRow[i] : 0;
        if (m == 0) return;
        v = R8(v * m);
    } else if constexpr (Cut == kCutStrength) {
        v = R8(v * g.strength);
    }
    if constexpr (Falloff) {
        if constexpr (Small) {
            const double u = std::sqrt(ddx * ddx + ddy * ddy) / g.r;  // single precision
            const double w = u < 1 ? BrushFalloff(u, g.falloffPower) : 0.0;
            v = w > 0 ? static_cast<uint64_t>(v * std::min(w, 1.0)) : 0;  // also NaN
        } else {
            const int64_t fx = g.cx8 - 8 * int64_t(i) - 4, fy = g.cy8 - 8 * int64_t(j) - 4;
            const int64_t d2 = fx * fx + fy * fy;
            if (d2 >= g.outer2) return;
            v = RFull<Full>(v * job.falloff[d2 * g.tableScale / g.outer2]);
        }
    }
    *out = static_cast<int32_t>(v);
}

// The pixels [i0, i1) of one row in runs of one kind, Fade chosen once per row.
template <uint32_t Full, int Cut, bool Falloff, int Rim, bool Small, int Unit, bool Fade>
void SmallRow(const TTileGeom& g, const TSmallRow& row, int i0, int i1, int32_t* out) {
    auto at = [&](auto atRim, int i) {
        SmallPixel<Full, Cut, Falloff, Rim, Small, Unit, decltype(atRim)::value, Fade>(
            g, row, i, out + (i - i0));
    };
    if constexpr (Small) {
        for (int i = i0; i < i1; ++i) at(std::true_type{}, i);
    } else {
        int64_t any0, any1, full0, full1;
        if (!CornerRuns(g, row, any0, any1, full0, full1)) {
            // The dab's top or bottom tip: few pixels, each tested corner by corner.
            const int64_t t = row.t, b = t + 8;
            for (int i = i0; i < i1; ++i) {
                const int64_t l = 8 * int64_t(i) - g.cx8, r = l + 8;
                const int corners = (l * l + t * t < g.outer2) + (r * r + t * t < g.outer2) +
                                    (l * l + b * b < g.outer2) + (r * r + b * b < g.outer2);
                if (corners == 0)
                    out[i - i0] = -1;
                else if (corners == 4)
                    at(std::false_type{}, i);
                else
                    at(std::true_type{}, i);
            }
            return;
        }
        auto clip = [&](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, i0, i1)); };
        const int a0 = clip(any0), a1 = std::max(clip(any1), a0);
        const int f0 = std::clamp(clip(full0), a0, a1), f1 = std::clamp(clip(full1), f0, a1);
        int i = i0;
        for (; i < a0; ++i) out[i - i0] = -1;
        for (; i < f0; ++i) at(std::true_type{}, i);
        if constexpr (Cut == kCutNone && Falloff && !Fade) {
            if (g.smallFalloff && f0 < f1) {
                const int64_t fy = g.cy8 - 8 * int64_t(row.j) - 4;
                const TSmallFalloffRun run{g.job->falloff,
                                           static_cast<int32_t>(g.cx8 - 8 * int64_t(f0) - 4),
                                           static_cast<int32_t>(fy * fy),
                                           static_cast<int32_t>(g.outer2),
                                           static_cast<int32_t>(g.tableScale),
                                           g.opacity,
                                           g.smallNarrow};
                g.smallFalloff(run, f1 - f0, out + (f0 - i0));
                i = f1;
            }
        }
        if constexpr (Cut == kCutNone && !Falloff && !Fade) {
            // Wholly inside a flat dab every pixel takes its opacity, as SmallPixel gives it.
            if (i < f1) std::fill(out + (i - i0), out + (f1 - i0), static_cast<int32_t>(g.opacity));
            i = std::max(i, f1);
        }
        for (; i < f1; ++i) at(std::false_type{}, i);
        for (; i < a1; ++i) at(std::true_type{}, i);
        for (; i < i1; ++i) out[i - i0] = -1;
    }
}

// Small is r <= 3: every pixel is sampled and the falloff is the curve itself.
template <uint32_t Full, int Cut, bool Falloff, int Rim, bool Small, int Unit>
void SmallValues(const TTileGeom& g, int j, int i0, int n, int32_t* out) {
    TSmallRow row;
    row.j = j;
    row.t = 8 * int64_t(j) - g.cy8;
    if constexpr (Cut == kCutMask) row.maskRow = g.job->mask->PixelPtr(0, j);
    if constexpr (Rim != kRimNone) row.SetLines(g);
    if constexpr (!Small) {
        if (g.edgeLo) {
            row.topReach = EdgeReach(g, j - g.edgeOrigin);
            row.bottomReach = EdgeReach(g, j - g.edgeOrigin + 1);
        } else {
            row.topReach = CornerReach(g, row.t);
            row.bottomReach = CornerReach(g, row.t + 8);
        }
    }
    if (g.rim > 0)
        SmallRow<Full, Cut, Falloff, Rim, Small, Unit, true>(g, row, i0, i0 + n, out);
    else
        SmallRow<Full, Cut, Falloff, Rim, Small, Unit, false>(g, row, i0, i0 + n, out);
}

// The small renderer takes the texture last, on the pixels it paints, so laying it over a row's
// finished values gives them unchanged, and the value variants need not be built once per mode.
// The row walks its texture row, and the strength's form is chosen once, as Texture chooses it.
template <uint32_t Full, int Tex>
void SmallTextured(const TTileGeom& g, int j, int i0, int n, int32_t* out) {
    g.untextured(g, j, i0, n, out);
    const CImage8& texture = *g.job->texture;
    const int w = texture.width;
    const uint8_t* texels =
        texture.PixelPtrUnchecked(0, WrapInto(int64_t(g.textureY) + j, texture.height));
    const int x0 = WrapInto(int64_t(g.textureX) + i0, w);
    // In runs between the texture's wraps, without a branch but for the subtract (slower so), so
    // the loop vectorises; the values (at most 65535 times a texel) keep every product in 32 bits.
    auto pass = [&](auto cover) {
        for (int k = 0, x = x0; k < n; x = 0) {
            const int run = std::min(n - k, w - x);
            int32_t* o = out + k;
            const uint8_t* t = texels + x;
            for (int m = 0; m < run; ++m) {
                const int32_t v = o[m];
                if constexpr (Tex == kTextureSubtract) {
                    if (v >= 0) o[m] = static_cast<int32_t>(cover(uint32_t(v), uint32_t(t[m])));
                } else {
                    const int32_t c = static_cast<int32_t>(cover(uint32_t(v), uint32_t(t[m])));
                    o[m] = v >= 0 ? c : v;
                }
            }
            k += run;
        }
    };
    constexpr bool kWide = Full != 255;
    const int s = static_cast<int>(g.textureStrength);
    if constexpr (Tex != kTextureBlend) {
        if (s == 255) return pass(TTextureCover<Tex, kWide, true>{s});
    }
    pass(TTextureCover<Tex, kWide>{s});
}

using TTileValueFn = void (*)(const TTileGeom&, int, int, int, int32_t*);

// Small index: cut + 3 * (falloff + 2 * (rim + 4 * small)), rim 0 not sampled, 1 sampled through
// the table, 2 to 5 sampled by unit steps in 4, 8, 12 or 16 lanes. A rim that is not sampled is
// thresholded on small dabs (r <= 3, anti-aliasing off) and absent on the others, so the two
// other pairings are never built.
template <uint32_t Full, size_t I>
constexpr TTileValueFn SmallEntry() {
    constexpr bool kSmall = (I / 36) != 0;
    constexpr size_t kRimIndex = (I / 6) % 6;
    constexpr int kRim = kRimIndex != 0 ? kRimSample : kSmall ? kRimThreshold : kRimNone;
    constexpr int kUnit = kRimIndex >= 2 ? 4 * int(kRimIndex - 1) : 0;
    return &SmallValues<Full, int(I % 3), (I / 3) % 2 != 0, kRim, kSmall, kUnit>;
}
// Large index: mask, falloff, texture mode + 1.
template <uint32_t Full, size_t I>
constexpr TTileValueFn LargeEntry() {
    return &LargeValues<Full, (I & 1) != 0, (I & 2) != 0, int((I >> 2) & 3) - 1>;
}
template <uint32_t Full, size_t... I>
constexpr std::array<TTileValueFn, sizeof...(I)> SmallTable(std::index_sequence<I...>) {
    return {{SmallEntry<Full, I>()...}};
}
template <uint32_t Full, size_t... I>
constexpr std::array<TTileValueFn, sizeof...(I)> LargeTable(std::index_sequence<I...>) {
    return {{LargeEntry<Full, I>()...}};
}

// For a textured small dab, g keeps the function of its values before the texture.
template <uint32_t Full>
TTileValueFn GetTileValueFn(TTileGeom& g, bool large, int cut, bool falloff, int texMode, int rim,
                            bool tiny) {
    static constexpr auto small = SmallTable<Full>(std::make_index_sequence<72>());
    static constexpr auto big = LargeTable<Full>(std::make_index_sequence<16>());
    static constexpr TTileValueFn textured[] = {&SmallTextured<Full, 0>, &SmallTextured<Full, 1>,
                                                &SmallTextured<Full, 2>};
    if (large) return big[(cut == kCutMask ? 1 : 0) | (falloff ? 2 : 0) | size_t(texMode + 1) << 2];
    size_t rimIndex = 0;
    if (rim == kRimSample) rimIndex = g.unitLanes > 0 ? 1 + size_t(g.unitLanes) / 4 : 1;
    const TTileValueFn values =
        small[size_t(cut) + 3 * (size_t(falloff) + 2 * (rimIndex + 6 * tiny))];
    if (texMode < 0) return values;
    g.untextured = values;
    return textured[texMode];
}

// --- Write pass ---------------------------------------------------------------------------------

template <class Style>
struct TTileWriteCtx {
    const Style* style = nullptr;
    const TTileGeom* geom = nullptr;
    uint64_t maxLevel = 0;
    TTileWriteRowFn writeRow = nullptr;  // 8/16: the row kernel, picked once per job
    // 64-bit only.
    int32_t dirX16 = 0, dirY16 = 0;
    uint64_t keepMask = 0;                   // alpha bits restored after the composite
    TDabCompositeRowFn composite = nullptr;  // the row kernel, picked once per job
    TPickupRowFn pickupRow = nullptr;        // the plain pick-up's row kernel, likewise
};

template <class Style>
using TTileWriteFn = void (*)(const TTileWriteCtx<Style>&, void*, int, int, const int32_t*, int);

template <class Style>
void WriteValues(const TTileWriteCtx<Style>& c, void* row, int, int, const int32_t* vals, int n) {
    c.writeRow(row, vals, n, c.style->colour, static_cast<uint32_t>(c.maxLevel));
}

enum : int {
    kWrite64Displace = 0,
    kWrite64Pickup = 1,
    kWrite64MixAlpha = 2,
    kWrite64Max = 3,
    kWrite64Linear = 4,
};

// The pick-up source's row at y (already clamped into the image); null where the row lies outside
// the held part, whose pixels then read 0.
inline const uint64_t* PickupRow(const TPickupSource& src, int y) {
    if (y < src.top || y >= src.bottom) return nullptr;
    return src.pixels + static_cast<ptrdiff_t>(y - src.top) * src.stride - src.left;
}

template <int Kind>
void Write64(const TTileWriteCtx<TDabStyle64>& c, void* row, int i0, int j, const int32_t* vals,
             int n) {
    uint64_t* d = static_cast<uint64_t*>(row);
    const TDabStyle64& s = *c.style;
    const TDabTileJob& job = *c.geom->job;
    const uint64_t colour = s.colour;
    for (int k = 0; k < n; ++k) {
        if (vals[k] < 0) continue;
        const uint32_t v = static_cast<uint32_t>(vals[k]);
        [[maybe_unused]] const int i = i0 + k;
        if constexpr (Kind == kWrite64Displace) {
            LiquifyDisplacement(*s.displacement, d[k], s.liquifyKind, job.tileX + i,
                                static_cast<int>(std::floor(job.x)), job.tileY + j,
                                static_cast<int>(std::floor(job.y)), static_cast<int>(job.r), v,
                                s.liquifyStrength, c.dirX16, c.dirY16);
        } else if constexpr (Kind == kWrite64Pickup) {
            const CImageTile64& src = *s.pickup;
            const int64_t px = int64_t(job.tileX) + i + s.pickupDx - static_cast<int64_t>(job.x);
            const int64_t py = int64_t(job.tileY) + j + s.pickupDy - static_cast<int64_t>(job.y);
            const int sx = static_cast<int>(std::clamp<int64_t>(px, 0, std::max(src.width - 1, 0)));
            const int sy =
                static_cast<int>(std::clamp<int64_t>(py, 0, std::max(src.height - 1, 0)));
            TPixel64 p = TPixel64::FromWord(d[k]);
            BlendPickupPixel(p, TPixel64::FromWord(src.GetPixel(sx, sy)), v, s.pickupKeepAlpha);
            d[k] = p.ToWord();
        } else {
            const uint64_t old = d[k];
            uint64_t out;
            if constexpr (Kind == kWrite64MixAlpha) {
                out = BlendOver64(old, colour, static_cast<int>(v));
            } else if constexpr (Kind == kWrite64Max) {
                out = SourceOverMaxAlpha64(old, colour, static_cast<int>(v));
            } else {
                static_assert(Kind == kWrite64Linear, "no such 64-bit writer");
                TPixel64 p = TPixel64::FromWord(old);
                OverLinear64(p, TPixel64::FromWord(colour), v);
                out = p.ToWord();
            }
            d[k] = (out & ~c.keepMask) | (old & c.keepMask);
        }
    }
}

// The plain pick-up: the span's source pixels, read straight from the held row where the whole
// span lies inside it, are mixed in by the row kernel picked for the job.
void WritePickupPlain64(const TTileWriteCtx<TDabStyle64>& c, void* row, int i0, int j,
                        const int32_t* vals, int n) {
    uint64_t* d = static_cast<uint64_t*>(row);
    const TDabStyle64& s = *c.style;
    const TDabTileJob& job = *c.geom->job;
    const TPickupSource& src = *s.pickupPlain;
    const int64_t py = int64_t(job.tileY) + j + s.pickupDy - static_cast<int64_t>(job.y);
    const uint64_t* pickRow =
        PickupRow(src, static_cast<int>(std::clamp<int64_t>(py, 0, std::max(src.height - 1, 0))));
    const int64_t last = std::max(src.width - 1, 0);
    const int64_t x0 = int64_t(job.tileX) + i0 + s.pickupDx - static_cast<int64_t>(job.x);
    const uint64_t* picked = nullptr;
    uint64_t gathered[kChunk];
    if (pickRow && x0 >= std::max<int64_t>(src.left, 0) &&
        x0 + n - 1 <= std::min<int64_t>(src.right - 1, last)) {
        picked = pickRow + x0;
    } else {
        // Clamped into the image; past the held part it reads 0.
        for (int k = 0; k < n; ++k) {
            const int64_t sx = std::clamp<int64_t>(x0 + k, 0, last);
            gathered[k] = pickRow && sx >= src.left && sx < src.right ? pickRow[sx] : 0;
        }
        picked = gathered;
    }
    c.pickupRow(d, picked, vals, n);
}

// The plain composite (DabComposite64 of every pixel whose value is not below 0) through the
// vectorised row kernel; keeping the alpha puts the row's old alphas back afterwards.
template <bool KeepAlpha>
void WriteComposite64(const TTileWriteCtx<TDabStyle64>& c, void* row, int, int, const int32_t* vals,
                      int n) {
    uint64_t* d = static_cast<uint64_t*>(row);
    if constexpr (KeepAlpha) {
        constexpr uint64_t kAlpha = 0xFFFF000000000000ull;
        uint64_t alpha[kChunk];
        for (int k = 0; k < n; ++k) alpha[k] = d[k] & kAlpha;
        c.composite(d, vals, 0, c.style->colour, n);
        for (int k = 0; k < n; ++k) d[k] = (d[k] & ~kAlpha) | alpha[k];
    } else {
        c.composite(d, vals, 0, c.style->colour, n);
    }
}

// --- Jobs ---------------------------------------------------------------------------------------

// Checks the job and clips its rectangle to the tile image; false when nothing can be painted.
template <class Style, class Image>
bool PrepareTileJob(const Style& s, const Image& tile, const TDabTileJob& job, TRect& rect) {
    if (!(job.r > 0) || job.r > kMaxDabRadius) return false;
    if (!(std::fabs(job.x) <= kMaxDabCoordinate) || !(std::fabs(job.y) <= kMaxDabCoordinate))
        return false;
    if (std::abs(int64_t(job.tileX)) > int64_t(kMaxDabCoordinate) ||
        std::abs(int64_t(job.tileY)) > int64_t(kMaxDabCoordinate))
        return false;
    if (s.supersample < 1 || s.supersample > 256 || s.stepX < 1 || s.stepY < 1) return false;
    if (s.falloff && !job.falloff && job.r > 3) return false;
    // No weight table is built beyond this radius, and the weight index would overflow.
    if (s.falloff && job.r > kMaxFalloffRadius) return false;
    if (job.mask && (job.mask->width < tile.width || job.mask->height < tile.height)) return false;
    rect = TRect(job.x0, job.y0, job.w, job.h);
    if (rect.w <= 0 || rect.h <= 0) return false;
    return ClipRect(tile.width, tile.height, rect) && rect.w > 0 && rect.h > 0;
}

template <class Style>
void FillGeom(TTileGeom& g, const Style& s, const TDabTileJob& job) {
    g.job = &job;
    g.opacity = s.opacity;
    g.strength = job.strength;
    g.applyStrength = job.strength != 255;
    g.base =
        g.applyStrength ? static_cast<uint32_t>(R8(uint64_t(s.opacity) * job.strength)) : s.opacity;
    g.textureStrength = static_cast<uint32_t>(std::clamp(job.textureStrength, 0, 255));
    if (job.texture) {
        g.textureX = WrapInto(int64_t(job.textureX) + job.tileX, job.texture->width);
        g.textureY = WrapInto(int64_t(job.textureY) + job.tileY, job.texture->height);
    }
    const double cxd = job.x - job.tileX, cyd = job.y - job.tileY;
    // Large.
    g.bigR = static_cast<int64_t>(job.r);
    g.bigR2 = g.bigR * g.bigR;
    g.cx = static_cast<int64_t>(std::floor(cxd));
    g.cy = static_cast<int64_t>(std::floor(cyd));
    // Rims wider than any dab would only overflow the sums below.
    const int64_t softEdge = std::min<int64_t>(s.softEdge, 1 << 20);
    g.ramp = s.antiAlias ? (g.bigR2 - (g.bigR - 1) * (g.bigR - 1)) * (softEdge + 1) : 0;
    // Small.
    g.small = job.r <= 3;
    g.r = job.r;
    g.fr = static_cast<float>(job.r);
    g.fcx = static_cast<float>(cxd);
    g.fcy = static_cast<float>(cyd);
    g.cx8 = static_cast<int64_t>(std::floor(8 * cxd));
    g.cy8 = static_cast<int64_t>(std::floor(8 * cyd));
    // As for round dabs, squared before truncation so the dab keeps its area.
    g.outer2 = static_cast<int64_t>((job.r * 8) * (job.r * 8));
    g.tableScale = static_cast<int64_t>(job.r * 4);
    g.e = s.supersample;
    g.stepX = s.stepX;
    g.stepY = s.stepY;
    g.samples = ((g.e + g.stepX - 1) / g.stepX) * ((g.e + g.stepY - 1) / g.stepY);
    g.share.Set(g.samples);
    g.cxE = static_cast<int64_t>(std::floor(g.e * cxd));
    g.cyE = static_cast<int64_t>(std::floor(g.e * cyd));
    g.radiusE2 = static_cast<int64_t>((g.e * job.r) * (g.e * job.r));
    const int64_t in8 = std::max<int64_t>(0, static_cast<int64_t>(job.r * 8) - (softEdge * 8 + 8));
    int rim = s.antiAlias ? static_cast<int>(softEdge) : 0;
    if (s.antiAlias && softEdge > 0 && static_cast<int64_t>(job.r) < softEdge)
        rim = static_cast<int>(job.r) + 1;
    g.rim = std::max(rim, 0);
    g.rimInner2 = g.rim > 0 ? in8 * in8 : std::numeric_limits<int64_t>::max();
    g.falloffPower = s.falloffPower;
}

// Lines of sub-samples per job: a pixel's sub-columns where it has fewer of them than sub-rows,
// else its sub-rows; worked out for the whole job at once where they fit the buffer (a
// pixel's sub-columns always do, as they are fewer than 256 and a job at most 128 wide).
constexpr int kMaxJobLines = 2048;

constexpr int kMaxJobEdges = 256;

struct TJobRuns {
    int32_t lo[kMaxJobLines];
    int32_t hi[kMaxJobLines];
    int32_t edgeLo[kMaxJobEdges];
    int32_t edgeHi[kMaxJobEdges];
};

// The corner reaches of the job's rows' top and bottom edges, two square roots a row otherwise.
void SetEdgeReaches(TTileGeom& g, const TRect& rect, TJobRuns& runs) {
    const int edges = rect.h + 1;
    if (SubSampleRunRoom(edges) > kMaxJobEdges) return;
    SubSampleRuns(8 * int64_t(rect.y) - g.cy8, 0, 8, edges, 1, g.outer2, runs.edgeLo, runs.edgeHi);
    g.edgeLo = runs.edgeLo;
    g.edgeHi = runs.edgeHi;
    g.edgeOrigin = rect.y;
}

void SetSubSampleLines(TTileGeom& g, const TRect& rect, TJobRuns& runs) {
    const int nx = static_cast<int>((g.e + g.stepX - 1) / g.stepX);
    const int ny = static_cast<int>((g.e + g.stepY - 1) / g.stepY);
    g.byColumns = nx < ny && int64_t(SubSampleRunRoom(nx)) * rect.w <= kMaxJobLines;
    g.lines = g.byColumns ? nx : ny;
    g.lineStride = SubSampleRunRoom(g.lines);
    g.steps.Set(g.e, g.byColumns ? g.stepY : g.stepX);
    if ((g.byColumns ? g.stepY : g.stepX) == 1 && g.lineStride <= 16 &&
        g.radiusE2 < int64_t(kUnitReach - 1) * (kUnitReach - 1))
        g.unitLanes = g.lineStride;
    const int count = g.byColumns ? rect.w : rect.h;
    if (int64_t(g.lineStride) * count > kMaxJobLines) return;
    g.lineOrigin = g.byColumns ? rect.x : rect.y;
    const int64_t first = g.byColumns ? g.e * rect.x - g.cxE : g.e * rect.y - g.cyE;
    SubSampleRuns(first, g.e, g.byColumns ? g.stepX : g.stepY, g.lines, count, g.radiusE2, runs.lo,
                  runs.hi);
    g.lineLo = runs.lo;
    g.lineHi = runs.hi;
}

template <int Bits>
void RunRows(typename TDabDepth<Bits>::Plain& tile, const TRect& rect, const TTileGeom& g,
             TTileValueFn valueFn, TTileWriteFn<typename TDabDepth<Bits>::Style> writeFn,
             const TTileWriteCtx<typename TDabDepth<Bits>::Style>& wc) {
    int32_t vals[kChunk];
    for (int j = rect.y; j < rect.Bottom(); ++j) {
        for (int i = rect.x; i < rect.Right(); i += kChunk) {
            const int n = std::min(kChunk, rect.Right() - i);
            valueFn(g, j, i, n, vals);
            writeFn(wc, tile.PixelPtrUnchecked(i, j), i, j, vals, n);
        }
    }
}

template <int Bits>
TTileWriteFn<typename TDabDepth<Bits>::Style> GetTileWriter(
    const typename TDabDepth<Bits>::Style& s, bool large) {
    if constexpr (Bits == 64) {
        if (s.displacement) return &Write64<kWrite64Displace>;
        if (s.pickupPlain) return &WritePickupPlain64;
        if (s.pickup) return &Write64<kWrite64Pickup>;
        if (s.mixAlpha) return &Write64<kWrite64MixAlpha>;
        if (s.maxMode) return &Write64<kWrite64Max>;
        if (s.linearLight) return &Write64<kWrite64Linear>;
        return s.keepAlpha ? &WriteComposite64<true> : &WriteComposite64<false>;
    } else {
        return &WriteValues<typename TDabDepth<Bits>::Style>;
    }
}

// The write pass's kind: a mix, or the larger kept (pixels at the dab's level left alone first by
// the small renderer).
template <int Bits>
TTileWriteRowFn GetTileRowWriter(const typename TDabDepth<Bits>::Style& s, bool large,
                                 const TDabTileKernels& kernels) {
    const int kind = !s.maxMode ? kTileMix : large ? kTileMax : kTileMaxPreSkip;
    return Bits == 8 ? kernels.write8[kind] : kernels.write16[kind];
}

template <int Bits>
bool PaintPart(const typename TDabDepth<Bits>::Style& s, typename TDabDepth<Bits>::Plain& tile,
               const TDabTileJob& job, bool large) {
    using Style = typename TDabDepth<Bits>::Style;
    constexpr uint32_t kFull = TDabDepth<Bits>::kFull;
    TRect rect;
    if (!PrepareTileJob(s, tile, job, rect)) return false;
    TTileGeom g;
    FillGeom(g, s, job);
    const bool falloff = s.falloff && (job.falloff || (!large && g.small));
    int texMode = -1;
    if (job.texture && job.texture->width > 0 && job.texture->height > 0)
        texMode = std::clamp(job.textureMode, 0, 2);
    int rimKind = kRimNone;
    if (s.antiAlias) rimKind = kRimSample;
    if (!s.antiAlias && job.r <= 3) rimKind = kRimThreshold;
    TJobRuns runs;
    if (!large && rimKind != kRimNone) SetSubSampleLines(g, rect, runs);
    if (!large && !g.small) SetEdgeReaches(g, rect, runs);
    const int cut = job.mask ? kCutMask : job.strength != 255 ? kCutStrength : kCutNone;
    const TTileValueFn valueFn =
        GetTileValueFn<kFull>(g, large, cut, falloff, texMode, rimKind, g.small);
    const TDabTileKernels& kernels = DabTileKernels();
    const bool kernelValues = !DabTileScalarValues();
    // The kernel's lanes hold 4 * d2 (r <= 32768, as falloff tables are) and the ramp's products.
    if (kernelValues && large && falloff && !job.mask && texMode < 0 && g.bigR <= 32768 &&
        g.ramp <= 65535)
        g.largeFalloff = kFull == 255 ? kernels.largeFalloff8 : kernels.largeFalloff16;
    // And tableScale * d2 for the small one, d2 below outer2.
    if (kernelValues && !large && falloff && !g.small && cut == kCutNone && texMode < 0 &&
        g.tableScale * g.outer2 < (int64_t(1) << 31))
        g.smallFalloff = kFull == 255 ? kernels.smallFalloff8 : kernels.smallFalloff16;
    int32_t narrow[kSmallFalloffNarrow];
    if (g.smallFalloff && g.tableScale <= kSmallFalloffNarrow) {
        // Every index the kernel reads lies below tableScale, within the table.
        for (int k = 0; k < kSmallFalloffNarrow; ++k)
            narrow[k] = k < g.tableScale ? static_cast<int32_t>(job.falloff[k]) : 0;
        g.smallNarrow = narrow;
    }
    TTileWriteCtx<Style> wc;
    wc.style = &s;
    wc.geom = &g;
    wc.maxLevel = uint64_t(s.colour) * s.opacity / kFull;
    if constexpr (Bits != 64) wc.writeRow = GetTileRowWriter<Bits>(s, large, kernels);
    if constexpr (Bits == 64) {
        double dx = s.directionX, dy = s.directionY;
        const double len = std::sqrt(dx * dx + dy * dy);
        if (len != 0 && std::isfinite(len)) {
            dx /= len;
            dy /= len;
        }
        if (!std::isfinite(len)) dx = dy = 0;
        wc.dirX16 = static_cast<int32_t>(std::clamp(dx, -1.0, 1.0) * 65536);
        wc.dirY16 = static_cast<int32_t>(std::clamp(dy, -1.0, 1.0) * 65536);
        wc.keepMask = s.keepAlpha ? 0xFFFF000000000000ull : 0;
        wc.maxLevel = 0;
        wc.composite = DabCompositeRowKernel();
        wc.pickupRow = kernels.pickup64[s.pickupKeepAlpha ? 1 : 0];
    }
    RunRows<Bits>(tile, rect, g, valueFn, GetTileWriter<Bits>(s, large), wc);
    return true;
}

template <int Bits>
bool PaintTile(const typename TDabDepth<Bits>::Style& s, typename TDabDepth<Bits>::Plain& tile,
               const TDabTileJob& job) {
    if (tile.width <= 0 || tile.height <= 0) return false;
    if (job.full) {
        if constexpr (Bits == 8) {
            TPaintContext8 ctx;
            InitPaintContext8(ctx, s.maxMode ? kOpMax : kOpNormalKeepAlpha);
            ctx.opacity = s.opacity;
            ctx.linear = s.linearLight;
            ctx.colour = s.colour;
            return FillWith(tile, ctx);
        } else if constexpr (Bits == 16) {
            TPaintContext16 ctx;
            InitPaintContext16(ctx);
            ctx.op = s.maxMode ? kOpMax : kOpNormalKeepAlpha;
            ctx.opacity = s.opacity;
            ctx.linear = s.linearLight;
            ctx.colour = s.colour;
            return FillWith(tile, ctx);
        } else {
            TPaintContext64 ctx;
            InitPaintContext64(ctx);
            ctx.op = kOpNormal;
            ctx.opacity = s.opacity;
            ctx.linear = s.linearLight;
            ctx.colour = TPixel64::FromWord(s.colour);
            return FillWith(tile, ctx);
        }
    }
    return PaintPart<Bits>(s, tile, job, job.r >= kLargeTileDabRadius);
}

}  // namespace

bool PaintDabTile8(const TDabStyle8& s, CImage8& tile, const TDabTileJob& job) {
    return PaintTile<8>(s, tile, job);
}
bool PaintDabTile16(const TDabStyle16& s, CImage16& tile, const TDabTileJob& job) {
    return PaintTile<16>(s, tile, job);
}
bool PaintDabTile64(const TDabStyle64& s, CImage64& tile, const TDabTileJob& job) {
    return PaintTile<64>(s, tile, job);
}
bool PaintDabTileLarge8(const TDabStyle8& s, CImage8& tile, const TDabTileJob& job) {
    return PaintPart<8>(s, tile, job, true);
}
bool PaintDabTileLarge16(const TDabStyle16& s, CImage16& tile, const TDabTileJob& job) {
    return PaintPart<16>(s, tile, job, true);
}
bool PaintDabTileLarge64(const TDabStyle64& s, CImage64& tile, const TDabTileJob& job) {
    return PaintPart<64>(s, tile, job, true);
}
bool PaintDabTileSmall8(const TDabStyle8& s, CImage8& tile, const TDabTileJob& job) {
    return PaintPart<8>(s, tile, job, false);
}
bool PaintDabTileSmall16(const TDabStyle16& s, CImage16& tile, const TDabTileJob& job) {
    return PaintPart<16>(s, tile, job, false);
}
bool PaintDabTileSmall64(const TDabStyle64& s, CImage64& tile, const TDabTileJob& job) {
    return PaintPart<64>(s, tile, job, false);
}

uint8_t ApplyDabOpacity8(uint8_t value, const TDabStyle8& s) {
    return static_cast<uint8_t>(R8(uint64_t(value) * s.opacity));
}
uint16_t ApplyDabOpacity16(uint16_t value, const TDabStyle16& s) {
    return static_cast<uint16_t>(Div65535(uint64_t(value) * s.opacity));
}
uint64_t ApplyDabOpacity64(uint64_t pixel, const TDabStyle64& s) {
    const uint64_t a = Div65535((pixel >> 48) * s.opacity);
    return (pixel & 0x0000FFFFFFFFFFFFull) | (a << 48);
}

void BlendPickup64(TPixel64& d, const TPixel64& s, uint32_t coverage, bool keepAlpha) {
    BlendPickupPixel(d, s, coverage, keepAlpha);
}

void LiquifyDisplacement(const CImageTile64& map, uint64_t& pixel, int kind, int px, int cx, int py,
                         int cy, int radius, uint32_t coverage, int strength, int32_t dirX16,
                         int32_t dirY16) {
    if (kind < 0 || kind > 4) return;
    const int64_t dx = static_cast<int32_t>(static_cast<uint32_t>(pixel));
    const int64_t dy = static_cast<int32_t>(static_cast<uint32_t>(pixel >> 32));
    const int64_t ppx = int64_t(px) * 65536 + dx, ppy = int64_t(py) * 65536 + dy;
    int64_t sx, sy;
    const int64_t ox = int64_t(px) - cx, oy = int64_t(py) - cy;
    switch (kind) {
        case 0:
            sx = px + (int64_t(cx) - px) * 12 / 10;
            sy = py + (int64_t(cy) - py) * 12 / 10;
            break;
        case 1:
            sx = px + ox * 12 / 10;
            sy = py + oy * 12 / 10;
            break;
        case 2:
            sx = px - ((2 * int64_t(dirX16)) >> 16);
            sy = py - ((2 * int64_t(dirY16)) >> 16);
            break;
        default: {
            const double a = kind == 3 ? -0.5 : 0.5;
            const double c = std::cos(a), s = std::sin(a);
            sx = cx + static_cast<int64_t>(c * ox - s * oy);
            sy = cy + static_cast<int64_t>(s * ox + c * oy);
            break;
        }
    }
    uint64_t m = 0;
    if (sx >= 0 && sy >= 0 && sx < map.width && sy < map.height)
        m = map.GetPixel(static_cast<int>(sx), static_cast<int>(sy));
    const int64_t qx = sx * 65536 + static_cast<int32_t>(static_cast<uint32_t>(m));
    const int64_t qy = sy * 65536 + static_cast<int32_t>(static_cast<uint32_t>(m >> 32));
    const int64_t st = std::clamp(strength, 0, 100);
    int64_t divisor = (kind <= 2 ? 2048 - st * 1984 / 100 : 2048 - st * 1792 / 100) * int64_t(2000);
    if (kind == 1) divisor *= 5;
    if (kind == 2) divisor = std::max<int64_t>(5 * divisor / std::max(radius, 1), coverage);
    if (divisor <= 0) return;
    auto clamp32 = [](int64_t v) {
        return std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                   std::numeric_limits<int32_t>::max());
    };
    const int64_t ndx = clamp32(dx + (qx - ppx) * int64_t(coverage) / divisor);
    const int64_t ndy = clamp32(dy + (qy - ppy) * int64_t(coverage) / divisor);
    pixel = uint64_t(static_cast<uint32_t>(ndx)) | (uint64_t(static_cast<uint32_t>(ndy)) << 32);
}

bool MakePickupSource(const CImageTile64& src, const TRect& rect, std::vector<uint64_t>& store,
                      TPickupSource& out) {
    out = TPickupSource();
    out.width = src.width;
    out.height = src.height;
    const int64_t left = std::max<int64_t>(rect.x, 0);
    const int64_t top = std::max<int64_t>(rect.y, 0);
    const int64_t right = std::min<int64_t>(int64_t(rect.x) + rect.w, src.width);
    const int64_t bottom = std::min<int64_t>(int64_t(rect.y) + rect.h, src.height);
    if (left >= right || top >= bottom) return false;
    const int w = static_cast<int>(right - left), h = static_cast<int>(bottom - top);
    store.resize(size_t(w) * size_t(h));
    constexpr int N = CImageTile64::kTileSize;
    for (int y = 0; y < h; ++y) {
        const int sy = static_cast<int>(top) + y;
        uint64_t* row = store.data() + size_t(y) * size_t(w);
        // Tile by tile along the row: a held tile's pixels, else the cell's fill.
        for (int x = static_cast<int>(left); x < right;) {
            const int col = x / N;
            const int end = static_cast<int>(std::min<int64_t>(int64_t(col + 1) * N, right));
            const int index = col + (sy / N) * src.columns;
            uint64_t* to = row + (x - left);
            if (const CImage64* tile = src.tiles[index]) {
                const uint64_t* from = tile->PixelPtrUnchecked(x & (N - 1), sy & (N - 1));
                std::copy(from, from + (end - x), to);
            } else {
                std::fill(to, to + (end - x), src.fills[index]);
            }
            x = end;
        }
    }
    out.pixels = store.data();
    out.stride = w;
    out.left = static_cast<int32_t>(left);
    out.top = static_cast<int32_t>(top);
    out.right = static_cast<int32_t>(right);
    out.bottom = static_cast<int32_t>(bottom);
    return true;
}

}  // namespace neet
