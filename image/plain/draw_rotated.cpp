// Textured polygon drawing of 32-bit images: rows worked out in doubles, pixels stepped in 16.16
// by a row function chosen once per draw for the sampling, the mask and the texture mode.
#include "image/plain/draw_rotated.h"

#include <emmintrin.h>
#include <algorithm>

#include <climits>
#include <cmath>
#include <vector>

#include "image/pixel/blend.h"
#include "image/plain/image.h"
#include "image/plain/pixel_access.h"
#include "image/plain/resample.h"
#include "image/plain/texture_cover.h"
#include "image/tiles/sample.h"
#include "image/tiles/tile_image.h"
#include "image/transform/quad.h"
#include "image/transform/quad_mapper.h"

namespace neet {

namespace {

// Source steps beyond this many pixels per destination pixel leave the row out.
constexpr double kMaxStep = 1000.0;

inline bool InInt(int64_t v) {
    return v >= INT_MIN && v <= INT_MAX;
}

// Four opaque taps: the alpha weights cancel, so each channel is sum(w c) / 255 truncated, two
// channels in 16-bit lanes (a lane's sum is at most 255 x 255, where floor(s / 255) is
// (s + (s >> 8) + 1) >> 8).
inline uint32_t MixOpaque(const uint32_t p[4], const uint32_t wt[4]) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(p[0])), _mm_cvtsi32_si128(int(p[1]))), zero);
    const __m128i bottom = _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(p[2])), _mm_cvtsi32_si128(int(p[3]))), zero);
    const __m128i wTop =
        _mm_unpacklo_epi64(_mm_set1_epi16(short(wt[0])), _mm_set1_epi16(short(wt[1])));
    const __m128i wBottom =
        _mm_unpacklo_epi64(_mm_set1_epi16(short(wt[2])), _mm_set1_epi16(short(wt[3])));
    __m128i s = _mm_add_epi16(_mm_mullo_epi16(top, wTop), _mm_mullo_epi16(bottom, wBottom));
    s = _mm_add_epi16(s, _mm_srli_si128(s, 8));  // at most 255 x 255 per lane
    s = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(s, _mm_srli_epi16(s, 8)), _mm_set1_epi16(1)), 8);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(s, s))) | 0xFF000000u;
}

// The samplers' bilinear mix, with opaque taps taken in SSE2 lanes.
inline uint32_t MixWeighted(const uint32_t p[4], const TBilinearWeights& w) {
    if ((p[0] & p[1] & p[2] & p[3]) >= 0xFF000000u) {
        const uint32_t wt[4] = {w.w00, w.w10, w.w01, w.w11};
        return MixOpaque(p, wt);
    }
    return MixBilinearTaps<uint32_t>(p[0], p[1], p[2], p[3], w);
}

// A source's rows looked up once per draw: a screen image addresses its pixels through virtual
// calls, which would otherwise be paid per sample.
struct TSource {
    const CImage32* img = nullptr;
    std::vector<const uint32_t*> rows;
    int width = 0;
    int height = 0;

    explicit TSource(const CImage32& image)
        : img(&image), width(image.width), height(image.height) {
        rows.resize(size_t(height));
        for (int y = 0; y < height; ++y) rows[size_t(y)] = image.PixelPtrUnchecked(0, y);
    }
    uint32_t At(int x, int y) const { return rows[size_t(y)][x]; }
};

// SampleWrapFixed at 64-bit positions, so that wrapped draws far from the origin stay exact.
template <class Rows>
uint32_t SampleWrap64(const Rows& at, int w, int h, int64_t x, int64_t y) {
    const int x0 = int(WrapFloorMod64(x >> 16, w)), y0 = int(WrapFloorMod64(y >> 16, h));
    const int x1 = x0 + 1 == w ? 0 : x0 + 1, y1 = y0 + 1 == h ? 0 : y0 + 1;
    const uint32_t p[4] = {at(x0, y0), at(x1, y0), at(x0, y1), at(x1, y1)};
    return MixWeighted(p, BilinearWeights(FractionByte(x), FractionByte(y)));
}

// --- Samplers, at 16.16 source positions ---------------------------------------------------

struct TNearest {
    static uint32_t Get(const TSource& s, int64_t u, int64_t v) {
        const int64_t x = u >> 16, y = v >> 16;
        if (static_cast<uint64_t>(x) >= static_cast<uint64_t>(s.width) ||
            static_cast<uint64_t>(y) >= static_cast<uint64_t>(s.height))
            return 0;
        return s.At(int(x), int(y));
    }
};
struct TNearestWrap {
    static uint32_t Get(const TSource& s, int64_t u, int64_t v) {
        return s.At(int(WrapFloorMod64(u >> 16, s.width)), int(WrapFloorMod64(v >> 16, s.height)));
    }
};
struct TBilinear {
    static uint32_t Get(const TSource& s, int64_t u, int64_t v) {
        const int64_t x0 = u >> 16, y0 = v >> 16;
        if (x0 >= 0 && y0 >= 0 && x0 + 1 < s.width && y0 + 1 < s.height) {
            // Opaque taps inside the image are the common case of a drawn photo or layer.
            const uint32_t* r0 = s.rows[size_t(y0)] + x0;
            const uint32_t* r1 = s.rows[size_t(y0) + 1] + x0;
            const uint32_t p[4] = {r0[0], r0[1], r1[0], r1[1]};
            if ((p[0] & p[1] & p[2] & p[3]) >= 0xFF000000u) {
                const TBilinearWeights w = BilinearWeights(FractionByte(u), FractionByte(v));
                const uint32_t wt[4] = {w.w00, w.w10, w.w01, w.w11};
                return MixOpaque(p, wt);
            }
        }
        uint32_t out = 0;
        if (InInt(u) && InInt(v)) SampleFixed(*s.img, int(u), int(v), out);
        return out;
    }
};
struct TBilinearWrap {
    static uint32_t Get(const TSource& s, int64_t u, int64_t v) {
        return SampleWrap64([&s](int x, int y) { return s.At(x, y); }, s.width, s.height, u, v);
    }
};
struct TBicubic {
    static uint32_t Get(const TSource& s, int64_t u, int64_t v) {
        uint32_t out = 0;
        if (InInt(u) && InInt(v)) SampleBicubic(*s.img, int(u), int(v), out, false);
        return out;
    }
};

// --- Coverage: the mask value, then the texture ------------------------------------------------

struct TDraw {
    CImage32* dst = nullptr;
    const TSource* src = nullptr;
    TCoverInputs<CImageTile<CImage8, 128>> cover;  // mask and texture
    int opacity = 255;                             // of every plot
};

using TRowFunc = void (*)(const TDraw& d, int y, int c0, int c1, int64_t u, int64_t v, int64_t du,
                          int64_t dv);

template <class Sampler, bool kMask, class Texture>
void DrawRow(const TDraw& d, int y, int c0, int c1, int64_t u, int64_t v, int64_t du, int64_t dv) {
    TRowCover<CImageTile<CImage8, 128>, kMask, Texture> cover(d.cover, c0, y);
    const TSource& src = *d.src;
    // The caller keeps y and the columns inside the destination.
    uint32_t* row = d.dst->PixelPtrUnchecked(0, y);
    for (int x = c0; x < c1; ++x, u += du, v += dv) {
        const int m = cover.Next(x);
        if (m == 0) continue;
        const uint32_t colour = Sampler::Get(src, u, v);
        const int c = Div255(m * d.opacity);
        row[x] =
            (c >= 255 && colour >= 0xFF000000u) ? colour : PaintPixelValue32(row[x], colour, c);
    }
}

// A mode of no known kind draws without the texture.
template <class Sampler, bool kMask>
TRowFunc PickTexture(const TDraw& d, int mode) {
    TRowFunc row = DrawRow<Sampler, kMask, TNoTexture>;
    if (d.cover.texture)
        WithTextureCover<false>(mode, d.cover.strength, [&](auto cover) {
            row = DrawRow<Sampler, kMask, decltype(cover)>;
        });
    return row;
}

template <class Sampler>
TRowFunc PickMask(const TDraw& d, int mode) {
    return d.cover.mask ? PickTexture<Sampler, true>(d, mode)
                        : PickTexture<Sampler, false>(d, mode);
}

TRowFunc PickRow(const TDraw& d, const CQuadPlotter& p) {
    switch (p.quality) {
        case 1:
            return p.wrap ? PickMask<TBilinearWrap>(d, p.textureMode)
                          : PickMask<TBilinear>(d, p.textureMode);
        case 2:
            return PickMask<TBicubic>(d, p.textureMode);
        default:
            return p.wrap ? PickMask<TNearestWrap>(d, p.textureMode)
                          : PickMask<TNearest>(d, p.textureMode);
    }
}

// A crossing of a row with an edge.
struct TCrossing {
    double x, u, v;
};

}  // namespace

void SampleWrapFixed(const CImage32& img, int x, int y, uint32_t& out) {
    if (!img.HasPixels()) {
        out = 0;
        return;
    }
    const auto at = [&img](int px, int py) { return *img.PixelPtrUnchecked(px, py); };
    out = SampleWrap64(at, img.width, img.height, x, y);
}

bool FillTexturedPolygon(const CQuadPlotter& plotter, CImage32& dst, const CImage32& src,
                         const CImageTile<CImage8, 128>* mask, const TQuadPoints& points) {
    const int n = std::min(points.count, 4);
    if (n < 3 || !IsQuadMappable(points)) return false;
    if (!dst.HasPixels() || !src.HasPixels()) return false;
    const int W = dst.width, H = dst.height;

    double yMin = points.points[0].y, yMax = yMin;
    for (int k = 1; k < n; ++k) {
        yMin = std::min(yMin, points.points[k].y);
        yMax = std::max(yMax, points.points[k].y);
    }
    // A row is drawn when its centre lies in [yMin, yMax].
    int r0 = static_cast<int>(yMin), r1 = static_cast<int>(yMax);
    if (yMin - r0 > 0.5) ++r0;
    if (yMax - r1 < 0.5) --r1;
    r0 = std::clamp(r0, 0, H - 1);
    r1 = std::clamp(r1, 0, H - 1);

    CQuadFiller edges;
    for (int k = 0; k < n; ++k) edges.AddEdge(&points.points[k], &points.points[(k + 1) % n]);

    const TSource source(src);
    TDraw d;
    d.dst = &dst;
    d.src = &source;
    d.cover.mask = mask && mask->tiles ? mask : nullptr;
    if (plotter.texture && plotter.texture->HasPixels()) {
        d.cover.texture = plotter.texture;
        d.cover.strength = std::clamp(plotter.textureStrength, 0, 255);
        d.cover.offsetX = plotter.textureOffsetX;
        d.cover.offsetY = plotter.textureOffsetY;
    }
    d.opacity = plotter.Strength();
    const TRowFunc row = PickRow(d, plotter);
    // The interpolating samplers read pixel centres at whole positions.
    const int64_t centre = plotter.quality == 1 || plotter.quality == 2 ? 32768 : 0;

    for (int y = r0; y <= r1; ++y) {
        const double yc = y + 0.5;
        TCrossing c[2];
        int found = 0;
        for (int k = 0; k < edges.count && found < 2; ++k) {
            TCrossing e;
            if (!edges.Interpolate(k, yc, e.x, e.u, e.v)) continue;
            if (found == 1 && e.x == c[0].x) continue;
            c[found++] = e;
        }
        if (found < 2) continue;
        if (c[1].x < c[0].x) std::swap(c[0], c[1]);
        TCrossing a = c[0];
        double xb = c[1].x;
        if (!(xb > 0.0 && a.x < W)) continue;
        const double span = xb - a.x;
        const double du = (c[1].u - a.u) / span, dv = (c[1].v - a.v) / span;
        if (!(std::fabs(du) <= kMaxStep && std::fabs(dv) <= kMaxStep)) continue;
        if (a.x < 0.0) {
            a.u -= a.x * du;
            a.v -= a.x * dv;
            a.x = 0.0;
        }
        if (xb > W) xb = W;
        const int ia = static_cast<int>(a.x), ib = static_cast<int>(xb);
        const double fa = a.x - ia, fb = xb - ib;
        const int c0 = fa > 0.5 ? ia + 1 : ia;
        const int c1 = std::min(fb > 0.5 ? ib + 1 : ib, W);
        if (c0 >= c1) continue;
        // To the centre of the first column.
        const double o = fa <= 0.5 ? 0.5 - fa : 1.5 - fa;
        const int64_t u = static_cast<int64_t>((a.u + o * du) * 65536.0) - centre;
        const int64_t v = static_cast<int64_t>((a.v + o * dv) * 65536.0) - centre;
        const int64_t dU = static_cast<int64_t>(du * 65536.0);
        const int64_t dV = static_cast<int64_t>(dv * 65536.0);
        row(d, y, c0, c1, u, v, dU, dV);
    }
    return true;
}

bool DrawImageRotated(const CQuadPlotter& plotter, CImage32& dst, double x, double y, double angle,
                      double scale, bool mirror, const CImage32& src, double pivotX,
                      double pivotY) {
    const double sw = src.width, sh = src.height;
    const double cs = std::cos(angle), sn = std::sin(angle);
    const double px[4] = {-pivotX, sw - pivotX, sw - pivotX, -pivotX};
    const double py[4] = {-pivotY, -pivotY, sh - pivotY, sh - pivotY};
    const double us[4] = {0.0, sw, sw, 0.0};
    const double vs[4] = {0.0, 0.0, sh, sh};
    TQuadPoints points;
    for (int k = 0; k < 4; ++k) {
        double X = scale * (px[k] * cs - py[k] * sn);
        const double Y = scale * (py[k] * cs + px[k] * sn);
        // Negating X alone flips the image; the corners keep their own source positions.
        if (mirror) X = -X;
        points.AddPoint(x + X, y + Y, us[k], vs[k]);
    }
    return FillTexturedPolygon(plotter, dst, src, nullptr, points);
}

}  // namespace neet
