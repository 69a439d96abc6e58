// Tip stamping: one template over the six stampers. A row of the stamp is worked in runs that
// stay inside one tile column: the tip is sampled for the whole run first, then the strength
// passes through mask, texture and soft edge as separate loops, each chosen once per run, and
// the pixel function is called for every pixel whose sample was not zero.
#include "brush/raster/tip_stamp.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/geometry/rect.h"
#include "base/numeric/pixel_value.h"
#include "image/plain/bilinear_taps.h"
#include "image/plain/texture_cover.h"
#include "image/raster/falloff.h"
#include "image/raster/falloff_table.h"
#include "image/tiles/sample.h"

namespace neet {

namespace {

constexpr int kTile = 128;
// Stamps centred farther out are refused; half extents are capped where the box already holds
// every image, which keeps the 16.16 walk inside 64 bits.
constexpr double kMaxCentre = 1073741824.0;      // 2^30
constexpr double kMaxHalfExtent = 2147483648.0;  // 2^31
// The walk runs in 32.32 fixed point and samples at 16.16: steps of 16.16 alone lose a large
// stamp (at scale 10^6 they truncate to 0, and the walk from the box's far left edge never
// reaches the tip). Tips up to 2^19 pixels a side keep every position inside the clamps.
constexpr int kMaxTipSide = 1 << 19;
constexpr double kOne = 4294967296.0;                // 2^32
constexpr double kMaxPosition = 4503599627370496.0;  // 2^52
constexpr double kMaxStep = 281474976710656.0;       // 2^48
constexpr int64_t kHalfPixel = int64_t(1) << 31;

int64_t ToFixed(double v, double limit) {
    return static_cast<int64_t>(std::clamp(v * kOne, -limit, limit));
}

// Products on the 16-bit strength scale are exact quotients: the byte rule (p + (p >> 8)) >> 8
// falls one short there (65535 x 255 would give 65534).
inline uint32_t MulDiv255(uint32_t a, uint32_t b) {
    return a * b / 255u;
}

struct TStampPlan {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // clipped box, x1 and y1 exclusive
    int64_t left = 0, top = 0;
    double x = 0, y = 0, inv = 0, c = 0, s = 0;
    int64_t cu = 0, cv = 0, du = 0, dv = 0;
    double radius = 0;
};

bool ValidStampInputs(int tipW, int tipH, double x, double y, double scale, double angle) {
    return tipW > 0 && tipH > 0 && tipW <= kMaxTipSide && tipH <= kMaxTipSide &&
           std::isfinite(angle) && std::isfinite(scale) && scale > 0 &&
           std::fabs(x) <= kMaxCentre && std::fabs(y) <= kMaxCentre;
}

// Half extents hw, hh of the rotated tip in target pixels.
void HalfExtents(int tipW, int tipH, double scale, double angle, double& hw, double& hh) {
    double ew = 0, eh = 0;
    TRect(0, 0, tipW, tipH).RotatedExtent(angle, ew, eh);
    hw = std::min(std::ceil(scale * 0.5 * ew), kMaxHalfExtent);
    hh = std::min(std::ceil(scale * 0.5 * eh), kMaxHalfExtent);
}

bool PlanStamp(int tipW, int tipH, int targetW, int targetH, double x, double y, double scale,
               double angle, TStampPlan& p) {
    if (!ValidStampInputs(tipW, tipH, x, y, scale, angle)) return false;
    double hw = 0, hh = 0;
    HalfExtents(tipW, tipH, scale, angle, hw, hh);
    p.left = static_cast<int64_t>(std::floor(x - hw));
    p.top = static_cast<int64_t>(std::floor(y - hh));
    const int64_t right = p.left + 2 * static_cast<int64_t>(hw);
    const int64_t bottom = p.top + 2 * static_cast<int64_t>(hh);
    // Only pixels of the image: tiles at the right and bottom edges hold more than the image.
    const int64_t x0 = std::max<int64_t>(p.left, 0), x1 = std::min<int64_t>(right + 1, targetW);
    const int64_t y0 = std::max<int64_t>(p.top, 0), y1 = std::min<int64_t>(bottom + 1, targetH);
    if (x0 >= x1 || y0 >= y1) return false;
    p.x0 = int(x0), p.x1 = int(x1), p.y0 = int(y0), p.y1 = int(y1);
    p.x = x, p.y = y;
    p.inv = 1.0 / scale;
    p.c = std::cos(angle), p.s = std::sin(angle);
    p.cu = static_cast<int64_t>(tipW * 0.5 * kOne);
    p.cv = static_cast<int64_t>(tipH * 0.5 * kOne);
    p.du = ToFixed(p.c * p.inv, kMaxStep);
    p.dv = ToFixed(p.s * p.inv, kMaxStep);
    p.radius = std::trunc(std::sqrt(hw * hw + hh * hh));
    return true;
}

// --- Tips: one sample per pixel, the strength before the mask and the colour handed on ------

// Mix of two byte values by k / 255 with the byte rule (exact for byte mixes).
inline uint32_t MixByte(uint32_t a, uint32_t b, uint32_t k) {
    const uint32_t p = (255 - k) * a + k * b + 1;
    return (p + (p >> 8)) >> 8;
}

inline uint32_t MixColour(uint32_t a, uint32_t b, uint32_t k) {
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) out |= MixByte((a >> sh) & 255u, (b >> sh) & 255u, k) << sh;
    return out;
}

// The half-size level is read where the same point of the picture lies: level-0 position u
// (pixel centres at whole numbers) is u / 2 - 1/4 there.
inline int64_t HalfPosition(int64_t u) {
    return (u >> 1) - 16384;
}

// MixBilinearAt for colour taps (same values), for the stamp's inner loop: the alpha-weighted
// sums of a 32-bit pixel fit 32 bits and float holds them exactly, so one float reciprocal
// serves the three quotients, each then corrected to the exact truncated one.
inline uint32_t MixColourTaps(const uint32_t p[4], int64_t u, int64_t v) {
    if (p[0] == p[1] && p[0] == p[2] && p[0] == p[3]) return p[0];
    const TBilinearWeights w = BilinearWeights(FractionByte(u), FractionByte(v));
    if (((p[0] & p[1] & p[2] & p[3]) >> 24) == 255u)
        return MixBilinearTaps<uint32_t>(p[0], p[1], p[2], p[3], w);
    const uint32_t r[4] = {(p[0] >> 24) * w.w00, (p[1] >> 24) * w.w10, (p[2] >> 24) * w.w01,
                           (p[3] >> 24) * w.w11};
    const uint32_t sa = r[0] + r[1] + r[2] + r[3];
    if (sa == 0) return 0;
    const float inv = 1.0f / static_cast<float>(sa);
    uint32_t out = Div255Sum8(sa) << 24;
    for (int sh = 0; sh < 24; sh += 8) {
        const uint32_t sc = r[0] * ((p[0] >> sh) & 255u) + r[1] * ((p[1] >> sh) & 255u) +
                            r[2] * ((p[2] >> sh) & 255u) + r[3] * ((p[3] >> sh) & 255u);
        uint32_t q = static_cast<uint32_t>(static_cast<float>(sc) * inv);
        q -= q * sa > sc;
        q += (q + 1) * sa <= sc;
        out |= q << sh;
    }
    return out;
}

// BilinearAt of colour taps through MixColourTaps.
inline uint32_t ColourBilinearAt(const uint32_t* pixels, int width, int height, int64_t u,
                                 int64_t v) {
    const int64_t x0 = u >> 16;
    const int64_t y0 = v >> 16;
    if (x0 < -1 || y0 < -1 || x0 >= width || y0 >= height) return 0;
    uint32_t p[4] = {0, 0, 0, 0};
    if (x0 >= 0 && y0 >= 0 && x0 + 1 < width && y0 + 1 < height) {
        const uint32_t* row = pixels + (y0 * width + x0);
        p[0] = row[0];
        p[1] = row[1];
        p[2] = row[width];
        p[3] = row[width + 1];
    } else {
        return BilinearAt(pixels, width, height, u, v);
    }
    return MixColourTaps(p, u, v);
}

template <class P>
struct TLevel {
    const P* pixels = nullptr;
    int w = 0, h = 0;
    explicit TLevel(const CImagePlain<P>& img)
        : pixels(reinterpret_cast<const P*>(img.pixels)), w(img.width), h(img.height) {}
    P At(int64_t u, int64_t v) const {
        if constexpr (sizeof(P) == 4)
            return ColourBilinearAt(pixels, w, h, u, v);
        else
            return BilinearAt(pixels, w, h, u, v);
    }
};

template <class P, bool kMip>
struct TTipSampler {
    TLevel<P> first;
    TLevel<P> second;
    uint32_t k = 0;
    P Sample(int64_t u, int64_t v) const {
        const P a = first.At(u, v);
        if constexpr (!kMip) {
            return a;
        } else {
            const P b = second.At(HalfPosition(u), HalfPosition(v));
            if constexpr (sizeof(P) == 4)
                return MixColour(a, b, k);
            else
                return static_cast<P>(MixByte(a, b, k));
        }
    }
};

// One run of up to a tile's width of pixels.
struct TRun {
    uint32_t strength[kTile];
    uint32_t sample[kTile];  // colour tips: the sample, widened when it is handed on
    uint8_t present[kTile];  // the sample was not zero
};

// --- Strength shaping, one loop each --------------------------------------------------------

void ApplyMask(TRun& run, int n, const TStampMask& m, int px, int py) {
    const CImageTile8& mask = *m.mask;
    const int64_t my = int64_t(py) + m.dy;
    if (my < 0 || my >= mask.height) {
        std::fill_n(run.strength, n, 0u);
        return;
    }
    for (int i = 0; i < n; ++i) {
        const int64_t mx = int64_t(px) + i + m.dx;
        const uint32_t v = mx >= 0 && mx < mask.width ? mask.GetPixel(int(mx), int(my)) : 0u;
        run.strength[i] = MulDiv255(run.strength[i], v);
    }
}

// The texture modes on the 16-bit strength, with exact quotients (texture_cover.h has them on
// the byte scale).
struct TTexMultiply {
    uint32_t k;
    uint32_t operator()(uint32_t s, uint32_t t) const {
        return ((255 - k) * s + k * MulDiv255(t, s)) / 255u;
    }
};
struct TTexSubtract {
    uint32_t k;
    uint32_t operator()(uint32_t s, uint32_t t) const {
        const uint32_t e = MixByte(0, 255 - t, k) * 257u;
        return s > e ? s - e : 0;
    }
};
struct TTexMultiply2 {
    uint32_t k;
    uint32_t operator()(uint32_t s, uint32_t t) const { return MulDiv255(k, MulDiv255(t, s)); }
};

template <class Tex>
void ApplyTextureWith(TRun& run, int n, const CImage8& tex, Tex f, int64_t tx, int64_t ty) {
    const uint8_t* row = tex.PixelPtrUnchecked(0, int(WrapFloorMod64(ty, tex.height)));
    int col = int(WrapFloorMod64(tx, tex.width));
    for (int i = 0; i < n; ++i) {
        run.strength[i] = f(run.strength[i], row[col]);
        if (++col == tex.width) col = 0;
    }
}

template <class Ctx>
void ApplyTexture(TRun& run, int n, const Ctx& ctx, int px, int py) {
    const CImage8& tex = *ctx.texture;
    const uint32_t k = uint32_t(std::clamp(ctx.textureStrength, 0, 255));
    const int64_t tx = int64_t(ctx.textureX) + px, ty = int64_t(ctx.textureY) + py;
    switch (ctx.textureMode) {
        case kTextureBlend:
            ApplyTextureWith(run, n, tex, TTexMultiply{k}, tx, ty);
            break;
        case kTextureSubtract:
            ApplyTextureWith(run, n, tex, TTexSubtract{k}, tx, ty);
            break;
        case kTextureMultiply:
            ApplyTextureWith(run, n, tex, TTexMultiply2{k}, tx, ty);
            break;
        default:
            break;
    }
}

void ApplySoftEdge(TRun& run, int n, const TStampPlan& p, double power, int px, int py) {
    const double ry = py + 0.5 - p.y;
    for (int i = 0; i < n; ++i) {
        if (!run.present[i]) continue;  // the falloff only where the tip has something
        const double rx = px + i + 0.5 - p.x;
        const double d2 = ry * ry + rx * rx;
        if (d2 == 0) continue;
        const double d = std::sqrt(d2) / p.radius;  // a radius of 0 gives infinity: strength 0
        double f = d < 1 ? BrushFalloff(d, power) : 0.0;
        if (!(f > 0)) f = 0;
        if (f > 1) f = 1;
        run.strength[i] = static_cast<uint32_t>(f * run.strength[i]);
    }
}

// --- The stamp --------------------------------------------------------------------------------

template <class Ctx, class Target, class P, bool kMip>
void Stamp(Ctx& ctx, Target& target, double x, double y, double scale, double angle,
           const CImagePlain<P>& tip, const CImagePlain<P>* half, double weight, int flip,
           const TStampMask& mask, TStampPixelFunc fn) {
    constexpr bool kColourTip = sizeof(P) == 4;
    constexpr int kWords = sizeof(typename Target::Pixel) / 2;
    if (!fn || !tip.HasPixels() || !std::isfinite(x) || !std::isfinite(y)) return;
    if constexpr (kMip) {
        if (!half || !half->HasPixels() || !std::isfinite(weight)) return;
    }
    TStampPlan p;
    if (!PlanStamp(tip.width, tip.height, target.width, target.height, x, y, scale, angle, p))
        return;

    TTipSampler<P, kMip> sampler{TLevel<P>(tip), TLevel<P>(kMip ? *half : tip), 0};
    if constexpr (kMip) sampler.k = uint32_t(std::clamp(weight, 0.0, 1.0) * 255.0);

    // Mirroring maps position u to (tw - 1) - u (pixel centres at whole numbers), so the walk
    // runs backwards from the mirrored start.
    const int64_t su = flip == kStampFlipHorizontal ? -1 : 1;
    const int64_t sv = flip == kStampFlipVertical ? -1 : 1;
    const int64_t ou = su < 0 ? int64_t(tip.width - 1) << 32 : 0;
    const int64_t ov = sv < 0 ? int64_t(tip.height - 1) << 32 : 0;
    const int64_t du = su * p.du, dv = sv * p.dv;

    const bool textured = ctx.texture && ctx.texture->HasPixels() &&
                          ctx.textureMode >= kTextureBlend && ctx.textureMode <= kTextureMultiply;
    const bool textureFirst = textured && ctx.textureFirst;
    const bool textureLast = textured && !ctx.textureFirst;
    double power = ctx.falloff ? ctx.falloff->power : 1.0;
    if (!(power >= 1)) power = 1;
    if (power > 100) power = 100;
    const uint32_t opacity = ctx.opacity;
    const uint16_t* fixedColour = reinterpret_cast<const uint16_t*>(&ctx.colour);

    TRun run;
    for (int py = p.y0; py < p.y1; ++py) {
        ctx.x = static_cast<int32_t>(std::max<int64_t>(p.left, INT32_MIN));
        ctx.y = py;
        const double dx = double(p.left) - p.x;
        const double dy = (py - p.y) * p.inv;
        const int64_t uLeft =
            p.cu + ToFixed(p.c * dx * p.inv - p.s * dy, kMaxPosition) - kHalfPixel;
        const int64_t vLeft =
            p.cv + ToFixed(p.s * dx * p.inv + p.c * dy, kMaxPosition) - kHalfPixel;
        const int64_t skip = p.x0 - p.left;
        int64_t u = ou + su * (uLeft + skip * p.du);
        int64_t v = ov + sv * (vLeft + skip * p.dv);
        const int tileRow = py / kTile, ty = py % kTile;
        for (int px = p.x0; px < p.x1;) {
            const int n = std::min(p.x1, (px | (kTile - 1)) + 1) - px;
            int count = 0;
            for (int i = 0; i < n; ++i, u += du, v += dv) {
                const P sample = sampler.Sample(u >> 16, v >> 16);
                run.present[i] = sample != 0;
                count += sample != 0;
                if constexpr (kColourTip)
                    run.sample[i] = sample;
                else
                    run.strength[i] = MulDiv255(sample, opacity);
            }
            if (count > 0) {
                if constexpr (kColourTip) std::fill_n(run.strength, n, opacity);
                if (mask.mask) ApplyMask(run, n, mask, px, py);
                if (textureFirst) ApplyTexture(run, n, ctx, px, py);
                if (ctx.falloff) ApplySoftEdge(run, n, p, power, px, py);
                if (textureLast) ApplyTexture(run, n, ctx, px, py);
                if (auto* tile = target.GetTile(px / kTile, tileRow)) {
                    auto* row = reinterpret_cast<uint16_t*>(tile->pixels) +
                                size_t(ty) * kTile * kWords + size_t(px % kTile) * kWords;
                    for (int i = 0; i < n; ++i) {
                        if (!run.present[i]) continue;
                        if constexpr (kColourTip) {
                            const uint64_t colour = Pixel32To64(run.sample[i]);
                            fn(row + size_t(i) * kWords, reinterpret_cast<const uint16_t*>(&colour),
                               uint16_t(run.strength[i]));
                        } else {
                            fn(row + size_t(i) * kWords, fixedColour, uint16_t(run.strength[i]));
                        }
                    }
                }
            }
            px += n;
        }
    }
}

}  // namespace

bool GetTipStampBox(int tipW, int tipH, double x, double y, double scale, double angle,
                    TStampBox& box) {
    box = TStampBox();
    if (!std::isfinite(x) || !std::isfinite(y) || !ValidStampInputs(tipW, tipH, x, y, scale, angle))
        return false;
    double hw = 0, hh = 0;
    HalfExtents(tipW, tipH, scale, angle, hw, hh);
    box.left = static_cast<int64_t>(std::floor(x - hw));
    box.top = static_cast<int64_t>(std::floor(y - hh));
    box.width = 2 * static_cast<int64_t>(hw) + 1;
    box.height = 2 * static_cast<int64_t>(hh) + 1;
    return true;
}

void StampTip32(TPaintContext64& ctx, CImageTile64& target, double x, double y, double scale,
                double angle, const CImage32& tip, int flip, const TStampMask& mask,
                TStampPixelFunc fn) {
    Stamp<TPaintContext64, CImageTile64, uint32_t, false>(ctx, target, x, y, scale, angle, tip,
                                                          nullptr, 0, flip, mask, fn);
}

void StampTip32Mip(TPaintContext64& ctx, CImageTile64& target, double x, double y, double scale,
                   double angle, const CImage32& tip, const CImage32& half, double weight, int flip,
                   const TStampMask& mask, TStampPixelFunc fn) {
    Stamp<TPaintContext64, CImageTile64, uint32_t, true>(ctx, target, x, y, scale, angle, tip,
                                                         &half, weight, flip, mask, fn);
}

void StampTip8(TPaintContext64& ctx, CImageTile64& target, double x, double y, double scale,
               double angle, const CImage8& tip, int flip, const TStampMask& mask,
               TStampPixelFunc fn) {
    Stamp<TPaintContext64, CImageTile64, uint8_t, false>(ctx, target, x, y, scale, angle, tip,
                                                         nullptr, 0, flip, mask, fn);
}

void StampTip8Mip(TPaintContext64& ctx, CImageTile64& target, double x, double y, double scale,
                  double angle, const CImage8& tip, const CImage8& half, double weight, int flip,
                  const TStampMask& mask, TStampPixelFunc fn) {
    Stamp<TPaintContext64, CImageTile64, uint8_t, true>(ctx, target, x, y, scale, angle, tip, &half,
                                                        weight, flip, mask, fn);
}

void StampTip8(TPaintContext16& ctx, CImageTile16& target, double x, double y, double scale,
               double angle, const CImage8& tip, int flip, const TStampMask& mask,
               TStampPixelFunc fn) {
    Stamp<TPaintContext16, CImageTile16, uint8_t, false>(ctx, target, x, y, scale, angle, tip,
                                                         nullptr, 0, flip, mask, fn);
}

void StampTip8Mip(TPaintContext16& ctx, CImageTile16& target, double x, double y, double scale,
                  double angle, const CImage8& tip, const CImage8& half, double weight, int flip,
                  const TStampMask& mask, TStampPixelFunc fn) {
    Stamp<TPaintContext16, CImageTile16, uint8_t, true>(ctx, target, x, y, scale, angle, tip, &half,
                                                        weight, flip, mask, fn);
}

}  // namespace neet
