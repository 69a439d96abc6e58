// The sprite kernels: 16.16 source positions, integer coverage, rows and columns clipped to the
// destination before the loops, so a far or huge sprite costs only the pixels it can reach.
#include "image/raster/blt_rect.h"

#include <algorithm>
#include <cmath>

#include "base/geometry/rect.h"
#include "image/pixel/blend_layer_reciprocal.h"
#include "image/plain/bilinear_taps.h"
#include "image/plain/image.h"
#include "image/plain/linear_span.h"
#include "image/plain/pixel_access.h"
#include "image/plain/resample.h"
#include "image/raster/falloff.h"
#include "image/raster/sprite_row_internal.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace {

// Limits positions and box corners so that they convert to int, with room to add a source side of
// up to 32767 without passing 2^31.
constexpr double kMaxCoordinate = 1073741824.0;  // 2^30
// A side must stay below this: 32767 x 65536 = 2147418112 still fits a 32-bit int, while 32768 x
// 65536 is 2^31 and does not.
constexpr int kMaxSourceSide = 32768;            // 16.16 positions
// Below this the per-column source step leaves the 32-bit range.
constexpr double kMinScale = 1.0 / 16384.0;

// Tests range as well as finiteness. A NaN compares false and an infinity exceeds the limit, so
// both are refused before a conversion to int, which would be undefined for them.
bool Finite(double v) {
    return std::fabs(v) <= kMaxCoordinate;
}

template <class Img>
bool UsableSource(const Img& img) {
    return img.pixels && img.width > 0 && img.height > 0 && img.width < kMaxSourceSide &&
           img.height < kMaxSourceSide;
}

bool UsableDestination(const CImage32& dst) {
    return dst.pixels && dst.width > 0 && dst.height > 0;
}

// The texture step: t the texture byte at the destination pixel, s the strength.
uint32_t Texture(const TPaintContext32& ctx, int x, int y, uint32_t c) {
    // The texture offset is added to destination coordinates, so the pattern stays fixed to the
    // canvas rather than to the sprite.
    const uint32_t t = SampleWrap(*ctx.texture, ctx.textureX + x, ctx.textureY + y);
    const uint32_t s = uint32_t(ctx.textureStrength) & 255u;
    switch (ctx.textureMode) {
        case 0: {
            // Mode 0 mixes c with t * c by the strength in one rounding. With c = 200, t = 128 and
            // s = 128 the product is 100 and the result 149; s = 0 returns c unchanged.
            const uint64_t u = uint64_t(255 - s) * c + uint64_t(s) * MulByte(t, c) + 1;
            return uint32_t((u + (u >> 8)) >> 8);
        }
        case 1: {
            // Mode 1 subtracts the inverted texture, scaled by the strength. The comparison holds
            // the result at 0, as the unsigned difference would otherwise wrap to a huge coverage.
            uint32_t m = 255 - t;
            if (s != 255) m = MulByte(s, m);
            return c > m ? c - m : 0;
        }
        case 2: {
            // Mode 2 multiplies by both texture and strength, so unlike mode 0 a strength of 0
            // removes the coverage altogether: c = 200, t = 128, s = 128 gives 100, then 50.
            c = MulByte(t, c);
            return s != 255 ? MulByte(s, c) : c;
        }
        default:
            return c;
    }
}

// The unrotated kernels' falloff: a table lookup by squared distance.
uint32_t FalloffAA(const CFalloffTable& f, int x, int y, uint32_t c) {
    // The differences are widened first because their squares can pass the 32-bit range on far
    // pixels.
    const int64_t dx = int64_t(x) - f.centerXi, dy = int64_t(y) - f.centerYi;
    const int64_t r2 = dx * dx + dy * dy;
    // The divisor is tested here because the next statement divides by it.
    if (r2 >= f.radiusSq || f.indexScale <= 0 || !f.table) return 0;
    // Squared distance picks the entry, which avoids a square root: r2 = 9 with a divisor of 2
    // reads entry 18. The bound is checked before the table is touched.
    const int64_t index = r2 * 4 / f.indexScale;
    if (index >= FalloffTableSize(f.radius)) return 0;
    return MulByte(f.table[index], c);
}

// The rotated kernels' falloff: the brush curve over the distance to the centre by radius r.
uint32_t FalloffRot(double power, double cx, double cy, int r, int x, int y, uint32_t c) {
    // Distance is measured from the middle of the pixel, hence the added half.
    const double ex = x + 0.5 - cx, ey = y + 0.5 - cy;
    const double d2 = ex * ex + ey * ey;
    double d = 0.0;
    // A pixel exactly on the centre keeps d = 0 and so gets the full curve even when r is 0; any
    // other pixel needs a positive r to divide by.
    if (d2 != 0.0) {
        if (r <= 0) return 0;
        d = std::sqrt(d2) / r;
    }
    if (!(d < 1.0)) return 0;
    const double w = BrushFalloff(d, power) * c;
    // The product is truncated. Negative values and NaN become 0, since converting them to
    // unsigned would be undefined.
    return w > 0.0 ? uint32_t(w) : 0;
}

// Where a rotated kernel's coverage steps need the clip mask and the falloff geometry.
struct TRotGeometry {
    // Null means no mask. The unrotated kernels pass no geometry at all, so the members may only
    // be read where kRotated is true.
    const CImageTile<CImage8, 128>* clip;
    int clipX, clipY;
    double cx, cy;
    int r;
};

// Steps 2 to 5 after the start value: clip mask, texture, falloff, texture.
template <bool kRotated>
uint32_t CoverageSteps(const TPaintContext32& ctx, const TRotGeometry* g, int x, int y,
                       uint32_t c) {
    if (kRotated && g->clip) {
        const int mx = x + g->clipX, my = y + g->clipY;
        if (mx < 0 || my < 0 || mx >= g->clip->width || my >= g->clip->height) {
            c = 0;
        } else {
            const uint32_t m = g->clip->GetPixel(mx, my);
            // For a byte c, MulByte(255, c) is c itself, so skipping a full mask value saves work
            // without changing the result.
            if (m != 255) c = MulByte(m, c);
        }
    }
    // The texture is applied once, before or after the falloff, and the order shows in mode 1.
    // Take c = 200, a subtrahend of 100 and a falloff factor of 128: texture first gives 100, then
    // 50; falloff first gives 100, then 0.
    if (ctx.texture && ctx.textureFirst) c = Texture(ctx, x, y, c);
    if (ctx.falloff) {
        if (kRotated)
            c = FalloffRot(ctx.falloff->power, g->cx, g->cy, g->r, x, y, c);
        else
            c = FalloffAA(*ctx.falloff, x, y, c);
    }
    if (ctx.texture && !ctx.textureFirst) c = Texture(ctx, x, y, c);
    return c;
}

// A source read at a 16.16 position: 32-bit colours, or 8-bit coverage drawn in a colour.
// Read inline with SampleFixed's taps and mix when the rows lie back to back (they do for plain
// images), through SampleFixed otherwise.
template <class Img, class P, bool kIsCoverage>
struct TSource {
    // Held by reference, so the image must outlive the source object.
    const Img& img;
    static constexpr bool kCoverage = kIsCoverage;
    uint32_t Sample(int x, int y) const {
        // The direct read is given no row stride, so it is valid only when a row takes exactly
        // width pixels.
        if (img.bytesPerRow == img.width * int(sizeof(P)))
            return BilinearAt(reinterpret_cast<const P*>(img.pixels), img.width, img.height, x, y);
        P v = 0;
        SampleFixed(img, x, y, v);
        return v;
    }
};
using TSource32 = TSource<CImage32, uint32_t, false>;
using TSource8 = TSource<CImage8, uint8_t, true>;

// The per-pixel function: any through its pointer, the normal blend inlined.
struct TCallPixel {
    TPixelFunc32 fn;
    void operator()(TPixel32* d, const TPixel32* s, uint8_t c) const { fn(d, s, c); }
};
// Takes the place of PixelBlendLayerNormal32, which itself calls BlendLayerNormal32. A change to
// either blend has to be matched in the other, or sprites and direct callers will differ.
struct TNormalPixel {
    void operator()(TPixel32* d, const TPixel32* s, uint8_t c) const {
        BlendLayerNormal32Reciprocal(*d, *s, c);
    }
};

// Runs body with the pixel functor for fn.
template <class Body>
void WithPixel(TPixelFunc32 fn, Body body) {
    // The match is by address: another function with the same effect still goes through the
    // pointer. Body is instantiated for both functor types, so it must accept either.
    if (fn == &PixelBlendLayerNormal32)
        body(TNormalPixel{});
    else
        body(TCallPixel{fn});
}

// One pixel once its sample is known (not 0). kGeneral: some coverage step beyond the start.
template <bool kRotated, bool kGeneral, class Src, class Pixel>
inline void DrawSample(TPaintContext32& ctx, const TRotGeometry* g, TPixel32* d, uint32_t sample,
                       int x, int y, Pixel fn) {
    // An 8-bit sample scales the opacity. A 32-bit sample brings its own alpha in the colour, so
    // here the opacity alone is the coverage.
    uint32_t c = Src::kCoverage ? MulByte(sample, ctx.opacity) : ctx.opacity;
    // The steps may bring c down to 0 and fn is still called, so a pixel function has to cope with
    // zero coverage.
    if (kGeneral) c = CoverageSteps<kRotated>(ctx, g, x, y, c);
    if (Src::kCoverage) {
        fn(d, &ctx.colour, uint8_t(c));
    } else {
        const TPixel32 colour = TPixel32::FromWord(sample);
        fn(d, &colour, uint8_t(c));
    }
}

// Must name every condition that CoverageSteps acts on; one left out would be skipped silently,
// because the kernels would choose the variant without steps.
bool HasSteps(const TPaintContext32& ctx, const CImageTile<CImage8, 128>* clip) {
    return clip || ctx.texture || ctx.falloff;
}

template <bool kGeneral, class Src, class Pixel>
void AARows(TPaintContext32& ctx, CImage32& dst, int x0, int y0, int xa, int xb, int ya, int yb,
            int fx0, int fy0, const Src& src, Pixel fn) {
    for (int y = ya; y <= yb; ++y) {
        // The context gets the unclipped left edge, not the first column drawn.
        ctx.x = x0;
        ctx.y = y;
        // y - y0 is at most the source height, below 32768, and fy0 is not positive, so the sum
        // stays within int.
        const int fy = fy0 + 65536 * (y - y0);
        TPixel32* row = reinterpret_cast<TPixel32*>(dst.PixelPtrUnchecked(0, y));
        for (int x = xa; x <= xb; ++x) {
            const uint32_t sample = src.Sample(fx0 + 65536 * (x - x0), fy);
            if (sample == 0) continue;
            DrawSample<false, kGeneral, Src>(ctx, nullptr, row + x, sample, x, y, fn);
        }
    }
}

template <class Src>
void BltRectAA(TPaintContext32& ctx, CImage32& dst, double x, double y, const Src& src,
               TPixelFunc32 fn) {
    if (!fn || !Finite(x) || !Finite(y) || !UsableSource(src.img) || !UsableDestination(dst))
        return;
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const int x1 = x0 + src.img.width, y1 = y0 + src.img.height;
    // The fraction of the position becomes a start at or just before source 0. For x = 10.25, x0
    // is 10 and fx0 is -16384, so the first column reads at -0.25 and the last, x0 + width, at
    // width - 0.25. That is why one more column and row than the source has are visited.
    const int fx0 = int((x0 - x) * 65536.0), fy0 = int((y0 - y) * 65536.0);
    // Returning here leaves the context's x and y as they were.
    if (x1 + 1 < 0 || y1 + 1 < 0 || x0 >= dst.width || y0 >= dst.height) return;
    const int xa = std::max(x0, 0), xb = std::min(x1, dst.width - 1);
    const int ya = std::max(y0, 0), yb = std::min(y1, dst.height - 1);
    const bool steps = HasSteps(ctx, nullptr);
    WithPixel(fn, [&](auto pixel) {
        if (steps)
            AARows<true>(ctx, dst, x0, y0, xa, xb, ya, yb, fx0, fy0, src, pixel);
        else
            AARows<false>(ctx, dst, x0, y0, xa, xb, ya, yb, fx0, fy0, src, pixel);
    });
    // The rows outside the destination were passed over; the last one visited is y1.
    ctx.x = x0;
    ctx.y = y1;
}

// The rotated geometry shared by both rotated families.
struct TRotFrame {
    // Both ends are inclusive and not yet clipped to the destination.
    int x0, x1, y0, y1;
    int r;
    int64_t centreX, centreY;
    double inv, cosA, sinA;
    // Source movement in 16.16 for one destination column to the right.
    int64_t stepX, stepY;
    int w, h;
};

// Fills f and returns true only if every number converts safely. On false f may be partly written
// and must not be used.
bool MakeFrame(double cx, double cy, double scale, double angle, int w, int h, TRotFrame& f) {
    if (!Finite(cx) || !Finite(cy) || !Finite(angle) || !(std::fabs(scale) <= kMaxCoordinate))
        return false;
    if (scale == 0.0 || std::fabs(scale) < kMinScale) return false;
    double ew = 0.0, eh = 0.0;
    TRect{0, 0, w, h}.RotatedExtent(angle, ew, eh);
    // Half extents are rounded up so that partly covered edge pixels fall inside the box: an
    // extent of 10 at scale 1.5 gives 7.5, hence 8.
    const double hwD = std::ceil(scale * 0.5 * ew), hhD = std::ceil(scale * 0.5 * eh);
    if (!(std::fabs(hwD) <= kMaxCoordinate) || !(std::fabs(hhD) <= kMaxCoordinate)) return false;
    const int64_t hw = int64_t(hwD), hh = int64_t(hhD);
    // Each half extent is at most 2^30, so the sum is at most 2^61 and its root still fits an int.
    const int64_t rr = hw * hw + hh * hh;
    f.r = rr > 0 ? int(std::sqrt(double(rr))) : 0;
    const double x0 = std::floor(cx - double(hw)), y0 = std::floor(cy - double(hh));
    // The corners are tested again, since a centre and a half extent that are each within range
    // can add up to a position outside it.
    if (!Finite(x0) || !Finite(y0) || !Finite(x0 + 2.0 * hw) || !Finite(y0 + 2.0 * hh))
        return false;
    f.x0 = int(x0);
    f.y0 = int(y0);
    f.x1 = int(x0 + 2.0 * hw);
    f.y1 = int(y0 + 2.0 * hh);
    f.w = w;
    f.h = h;
    f.centreX = int64_t(w * 0.5 * 65536.0);
    f.centreY = int64_t(h * 0.5 * 65536.0);
    f.inv = 1.0 / scale;
    f.cosA = std::cos(angle);
    f.sinA = std::sin(angle);
    // The scale limit keeps this within 2^30. Truncation makes a small error that grows along a
    // row, but RotRows works out each row's start afresh, so it does not carry down the sprite.
    f.stepX = int64_t(f.cosA * f.inv * 65536.0);
    f.stepY = int64_t(f.sinA * f.inv * 65536.0);
    return true;
}

// Whether a 16.16 position reads anything of a w x h source (SampleFixed's own range).
inline bool Inside(int64_t px, int64_t py, int w, int h) {
    // Positions down to one whole texel before the source count, because a bilinear read there
    // still mixes in the first texel. The range also guarantees that the position fits the int
    // that Sample takes.
    return px >= -65536 && py >= -65536 && (px >> 16) < w && (py >> 16) < h;
}

// Reads one level, or mixes two: each 8-bit channel V * level 0 + W * level 1.
template <class Src>
struct TLevels {
    const Src* level0;
    const Src* level1;  // null: one level
    uint32_t weight1, weight0;

    uint32_t Sample(int64_t px, int64_t py) const {
        // The range test has to come before the narrowing to int, as rotated positions are 64-bit.
        const uint32_t a = Inside(px, py, level0->img.width, level0->img.height)
                               ? level0->Sample(int(px), int(py))
                               : 0;
        if (!level1) return a;
        // Halving the position assumes that level 1 has half the side of level 0.
        const int64_t qx = px / 2, qy = py / 2;
        const uint32_t b = Inside(qx, qy, level1->img.width, level1->img.height)
                               ? level1->Sample(int(qx), int(qy))
                               : 0;
        uint32_t out = 0;
        // Coverage has a single channel; colours take all four. The weights add up to 255, so 200
        // and 100 with weights 128 and 127 give 150.
        for (int shift = 0; shift < (Src::kCoverage ? 8 : 32); shift += 8) {
            const uint32_t u =
                weight0 * ((a >> shift) & 255u) + weight1 * ((b >> shift) & 255u) + 1;
            out |= (((u + (u >> 8)) >> 8) & 255u) << shift;
        }
        return out;
    }
};

// spriteRow, when set, draws each row's span in place of the per-pixel loop: one plain 32-bit
// level, the normal blend, no coverage steps.
template <bool kGeneral, class Src, class Pixel>
void RotRows(TPaintContext32& ctx, CImage32& dst, const TRotFrame& f, double cx, double cy,
             const TLevels<Src>& levels, int mirror, const TRotGeometry& g, Pixel fn,
             TSpriteRow32 spriteRow) {
    const int xa = std::max(f.x0, 0), xb = std::min(f.x1, dst.width - 1);
    const int ya = std::max(f.y0, 0), yb = std::min(f.y1, dst.height - 1);
    // Mirroring maps p to side x 65536 - 1 - p, which turns the valid range onto itself: for a
    // width of 4, 0 becomes 262143 and the reverse.
    const int64_t mirrorX = int64_t(f.w) * 65536 - 1, mirrorY = int64_t(f.h) * 65536 - 1;
    const double u = (f.x0 - cx) * f.inv;
    for (int y = ya; y <= yb; ++y) {
        ctx.x = f.x0;
        ctx.y = y;
        const double v = (y - cy) * f.inv;
        // The destination offset is turned back and divided by the scale to find the source
        // position. The half texel taken off puts the centre of a source 4 wide at 1.5, evenly
        // between texels 1 and 2.
        int64_t sx = f.centreX + int64_t((f.cosA * u - f.sinA * v) * 65536.0) - 32768;
        int64_t sy = f.centreY + int64_t((f.sinA * u + f.cosA * v) * 65536.0) - 32768;
        // The clipped columns are skipped with the same integer steps the loop uses, so a sprite
        // partly off the edge samples exactly as it would if wholly visible.
        sx += f.stepX * (xa - f.x0);
        sy += f.stepY * (xa - f.x0);
        int xs = xa, xe = xb + 1;
        if (!levels.level1) {
            // One level reads 0 outside -65536 <= p < side x 65536 on either axis (Inside), so
            // most columns beyond are passed over; each pixel is still tested, so a loose span
            // does. A second level's reach differs.
            int lo = 0, hi = xb - xa + 1;
            const double w16 = double(f.w) * 65536, h16 = double(f.h) * 65536;
            // The limits apply to the mirrored position, so both the start and the step are
            // reflected before narrowing.
            const double ax = mirror == 1 ? double(mirrorX) - double(sx) : double(sx);
            const double ay = mirror == 2 ? double(mirrorY) - double(sy) : double(sy);
            NarrowLinearSpanLoose(ax, mirror == 1 ? -double(f.stepX) : double(f.stepX), -65536, w16,
                                  lo, hi);
            NarrowLinearSpanLoose(ay, mirror == 2 ? -double(f.stepY) : double(f.stepY), -65536, h16,
                                  lo, hi);
            if (lo >= hi) continue;
            xs = xa + lo;
            xe = xa + hi;
            // Keeps the source position in step with the new first column.
            sx += f.stepX * (xs - xa);
            sy += f.stepY * (xs - xa);
        }
        TPixel32* row = reinterpret_cast<TPixel32*>(dst.PixelPtrUnchecked(0, y));
        if (spriteRow) {
            const Src& src = *levels.level0;
            // The row function knows nothing of mirroring: a reflected start with a negated step
            // walks the same positions as reflecting each one.
            spriteRow(row + xs, xe - xs, mirror == 1 ? mirrorX - sx : sx,
                      mirror == 2 ? mirrorY - sy : sy, mirror == 1 ? -f.stepX : f.stepX,
                      mirror == 2 ? -f.stepY : f.stepY,
                      reinterpret_cast<const uint32_t*>(src.img.pixels), f.w, f.h, ctx.opacity);
            continue;
        }
        for (int x = xs; x < xe; ++x, sx += f.stepX, sy += f.stepY) {
            const int64_t px = mirror == 1 ? mirrorX - sx : sx;
            const int64_t py = mirror == 2 ? mirrorY - sy : sy;
            const uint32_t sample = levels.Sample(px, py);
            if (sample == 0) continue;
            DrawSample<true, kGeneral, Src>(ctx, &g, row + x, sample, x, y, fn);
        }
    }
}

template <class Src>
void BltRectRot(TPaintContext32& ctx, CImage32& dst, double cx, double cy, double scale,
                double angle, const Src& level0, const Src* level1, double weight, int mirror,
                const CImageTile<CImage8, 128>* clip, int clipX, int clipY, TPixelFunc32 fn) {
    if (!fn || !UsableSource(level0.img) || !UsableDestination(dst)) return;
    if (level1 && !UsableSource(level1->img)) return;
    // Written as a negated range so that a NaN weight is refused too.
    if (!(weight >= 0.0 && weight <= 1.0)) return;
    TRotFrame f;
    if (!MakeFrame(cx, cy, scale, angle, level0.img.width, level0.img.height, f)) return;
    // A negative scale passes MakeFrame and can give negative half extents, which put x1 left of
    // x0; nothing is drawn then.
    if (f.x1 < f.x0 || f.y1 < f.y0) return;
    TLevels<Src> levels{&level0, level1, 0, 255};
    if (level1) {
        // Truncated, with the rest given to level 0 so that the sum stays 255: a weight of 0.5
        // becomes 127 and 128.
        levels.weight1 = uint32_t(weight * 255.0);
        levels.weight0 = 255 - levels.weight1;
    }
    const TRotGeometry g{clip, clipX, clipY, cx, cy, f.r};
    const bool steps = HasSteps(ctx, clip);
    TSpriteRow32 spriteRow = nullptr;
    // The row function receives no stride, clip, texture or falloff and blends in the normal way
    // only, so each of these must be ruled out first. If none is set, the per-pixel loop draws the
    // rows.
    if (!Src::kCoverage && !level1 && !steps && fn == &PixelBlendLayerNormal32 &&
        level0.img.bytesPerRow == level0.img.width * 4)
        spriteRow = SpriteRow32();
    WithPixel(fn, [&](auto pixel) {
        if (steps)
            RotRows<true>(ctx, dst, f, cx, cy, levels, mirror, g, pixel, nullptr);
        else
            RotRows<false>(ctx, dst, f, cx, cy, levels, mirror, g, pixel, spriteRow);
    });
    // As in the unrotated kernels, the context ends on the unclipped last row, even if that lies
    // outside the destination.
    ctx.x = f.x0;
    ctx.y = f.y1;
}

}  // namespace

// Its address also serves as the key by which the kernels recognise the normal blend.
void PixelBlendLayerNormal32(TPixel32* d, const TPixel32* s, uint8_t c) {
    BlendLayerNormal32(*d, *s, c);
}

void BltRectAA32(TPaintContext32& ctx, CImage32& dst, double x, double y, const CImage32& src,
                 TPixelFunc32 fn) {
    BltRectAA(ctx, dst, x, y, TSource32{src}, fn);
}

void BltRectAA8(TPaintContext32& ctx, CImage32& dst, double x, double y, const CImage8& src,
                TPixelFunc32 fn) {
    BltRectAA(ctx, dst, x, y, TSource8{src}, fn);
}

void BltRectRotAA32(TPaintContext32& ctx, CImage32& dst, double cx, double cy, double scale,
                    double angle, const CImage32& src, int mirror,
                    const CImageTile<CImage8, 128>* clip, int clipX, int clipY, TPixelFunc32 fn) {
    const TSource32 s{src};
    // The cast gives the null a type from which the template can deduce Src; a bare nullptr would
    // not compile. The weight has no effect without a second level.
    BltRectRot(ctx, dst, cx, cy, scale, angle, s, static_cast<const TSource32*>(nullptr), 0.0,
               mirror, clip, clipX, clipY, fn);
}

void BltRectRotAA8(TPaintContext32& ctx, CImage32& dst, double cx, double cy, double scale,
                   double angle, const CImage8& src, int mirror,
                   const CImageTile<CImage8, 128>* clip, int clipX, int clipY, TPixelFunc32 fn) {
    const TSource8 s{src};
    BltRectRot(ctx, dst, cx, cy, scale, angle, s, static_cast<const TSource8*>(nullptr), 0.0,
               mirror, clip, clipX, clipY, fn);
}

void BltRectRotTri32(TPaintContext32& ctx, CImage32& dst, double cx, double cy, double scale,
                     double angle, const CImage32& level0, const CImage32& level1, double weight,
                     int mirror, const CImageTile<CImage8, 128>* clip, int clipX, int clipY,
                     TPixelFunc32 fn) {
    // Both sources live on this stack frame, and the kernel keeps pointers to them only during the
    // call.
    const TSource32 a{level0}, b{level1};
    BltRectRot(ctx, dst, cx, cy, scale, angle, a, &b, weight, mirror, clip, clipX, clipY, fn);
}

void BltRectRotTri8(TPaintContext32& ctx, CImage32& dst, double cx, double cy, double scale,
                    double angle, const CImage8& level0, const CImage8& level1, double weight,
                    int mirror, const CImageTile<CImage8, 128>* clip, int clipX, int clipY,
                    TPixelFunc32 fn) {
    const TSource8 a{level0}, b{level1};
    BltRectRot(ctx, dst, cx, cy, scale, angle, a, &b, weight, mirror, clip, clipX, clipY, fn);
}

}  // namespace neet
