// The dabs that work pixel by pixel without the tile driver: the smudge dab of the finger brush
// and the offset-copy dab. Each pixel loop is a template over the dab's switches, picked once
// per dab from a table.
#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "brush/raster/round_dab.h"
#include "brush/raster/round_dab_internal.h"
#include "image/pixel/blend.h"
#include "image/plain/blit.h"
#include "image/raster/falloff.h"

namespace neet {

namespace {

// Sub-pixel geometry shared by both dabs; Unit is 8 for the smudge dab and 32 for the copy.
struct TPixelDabGeom {
    int64_t rr = 0;  // trunc(Unit r)^2
    // Centre in Unit steps, truncated toward zero like the radius, so that the disc tests run on
    // whole numbers.
    int64_t cx = 0, cy = 0;
    int64_t inner = 0;  // smudge: trunc(8 (r - 2))^2 from r > 2 on
    // The sub-sample grid has g steps per pixel, and only every stepX-th and stepY-th step is
    // tested. Positions scaled by g are squared later, hence 64 bits.
    int64_t g = 1, stepX = 1, stepY = 1;
    int64_t gg = 0;  // trunc(g r)^2
    int64_t gx = 0, gy = 0;
    int64_t scale = 0;  // trunc(4 r)
    const uint64_t* table = nullptr;
    int32_t opacity = 0;
};

template <int Unit>
void FillGeom(TPixelDabGeom& g, const TCircle& c, int grid, int stepX, int stepY, int opacity) {
    // With Unit 8 and r = 2.7, 8 r = 21.6 becomes 21 and rr is 441.
    const int64_t R = static_cast<int64_t>(Unit * c.r);
    g.rr = R * R;
    g.cx = static_cast<int64_t>(Unit * c.x);
    g.cy = static_cast<int64_t>(Unit * c.y);
    // The inner radius is in eighths of a pixel whatever Unit is, so it can only be compared with
    // distances at Unit 8, as SmudgeRow does.
    const int64_t in = c.r > 2 ? static_cast<int64_t>(8 * (c.r - 2)) : 0;
    g.inner = in * in;
    g.g = grid;
    g.stepX = stepX;
    g.stepY = stepY;
    const int64_t gr = static_cast<int64_t>(grid * c.r);
    g.gg = gr * gr;
    g.gx = static_cast<int64_t>(grid * c.x);
    g.gy = static_cast<int64_t>(grid * c.y);
    g.scale = static_cast<int64_t>(4 * c.r);
    g.opacity = opacity;
}

// Corners of pixel (x, y) strictly inside the disc, at Unit steps per pixel.
template <int Unit>
inline int Corners(const TPixelDabGeom& g, int64_t x, int64_t y) {
    // The tests are strict, so a corner exactly on the circle counts as outside. The callers take
    // 4 as wholly covered and 0 as missed, and sample the rest.
    const int64_t l = Unit * x - g.cx, t = Unit * y - g.cy, r = l + Unit, b = t + Unit;
    return (l * l + t * t < g.rr) + (r * r + t * t < g.rr) + (l * l + b * b < g.rr) +
           (r * r + b * b < g.rr);
}

// Table weight at pixel (x, y)'s centre; 0 outside the disc or where the table is too coarse.
template <int Unit>
inline uint32_t SoftWeight(const TPixelDabGeom& g, int64_t x, int64_t y) {
    // Distances are taken from the pixel's centre, half a Unit in from its top-left corner.
    const int64_t fx = g.cx - Unit * x - Unit / 2, fy = g.cy - Unit * y - Unit / 2;
    const int64_t d2 = fx * fx + fy * fy;
    // The second test also guards the division below: rr >> 8 is 0 for every radius under 2 at
    // Unit 8 and under 0.5 at Unit 32.
    if (d2 >= g.rr || (g.rr >> 8) == 0) return 0;
    // The index grows with the squared distance, from 0 at the centre to at most scale. At Unit 8
    // with r = 10, rr >> 8 is 25 and scale 40, so a pixel 5 away has d2 = 1600, 1600 >> 8 = 6, and
    // reads entry 40 * 6 / 25 = 9.
    return static_cast<uint32_t>(g.table[g.scale * (d2 >> 8) / (g.rr >> 8)]);
}

// Mask pixel (x, y), 0 outside the mask, also where the offsets carry beyond the int range.
inline uint32_t MaskAt(const CImageTile8& mask, int64_t x, int64_t y) {
    if (x < 0 || y < 0 || x >= mask.width || y >= mask.height) return 0;
    return mask.GetPixel(static_cast<int>(x), static_cast<int>(y));
}

// Sub-sample hits of pixel (x, y) on the g x g grid, as 0..255.
inline uint32_t SampledCoverage(const TPixelDabGeom& g, int64_t x, int64_t y) {
    const int64_t bx = g.g * x - g.gx, by = g.g * y - g.gy;
    int64_t samples = 0, hits = 0;
    // Both loops take step 0 even when the stride exceeds the grid, so samples is at least 1. That
    // rests on RoundDabFits having refused grids and strides below 1.
    for (int64_t j = 0; j < g.g; j += g.stepY) {
        const int64_t sy = by + j;
        for (int64_t i = 0; i < g.g; i += g.stepX) {
            const int64_t sx = bx + i;
            ++samples;
            hits += sx * sx + sy * sy < g.gg;
        }
    }
    // The quotient is truncated: 8 hits of 16 samples give 127, and 9 give 143. The callers' cut
    // at 128 without anti-aliasing therefore drops a pixel that is exactly half covered.
    return static_cast<uint32_t>(hits * 255 / samples);
}

// --- Smudge -------------------------------------------------------------------------------------

struct TSmudgeJob {
    TPixelDabGeom geom;
    const CImageTile8* mask = nullptr;
    int32_t maskDx = 0, maskDy = 0;
    const CImageTile16* source = nullptr;
    // Whole-pixel shift from a target position to the source position it reads.
    int64_t ox = 0, oy = 0;
};

// Row y over [x0, x1) of the line buffer (indexed by image x); true when a pixel changed.
template <bool Soft, bool Small, bool Mask, bool AA>
bool SmudgeRow(const TSmudgeJob& job, uint16_t* line, int y, int x0, int x1) {
    const TPixelDabGeom& g = job.geom;
    const CImageTile16& src = *job.source;
    // Rows beyond the source repeat its nearest edge row, and columns are held the same way below.
    const int64_t sy = std::clamp<int64_t>(y + job.oy, 0, src.height - 1);
    bool changed = false;
    for (int x = x0; x < x1; ++x) {
        int n;
        uint32_t s = static_cast<uint32_t>(g.opacity);
        if constexpr (Soft) {
            // The weight replaces the opacity instead of scaling it, because the table was built
            // with the opacity in it.
            s = SoftWeight<8>(g, x, y);
            if (s == 0) continue;
            // 4 skips the sub-sampling, so a large soft dab takes its rim from the table alone,
            // while a small one is sampled as well.
            n = Small ? 1 : 4;
        } else if constexpr (Small) {
            // A small disc can lie inside a pixel without holding any of its corners, so the
            // corner count is not asked and every pixel of the box is sampled.
            n = 1;
        } else {
            const int64_t X = 8 * int64_t(x) - g.cx, Y = 8 * int64_t(y) - g.cy;
            // A top-left corner within r - 2 of the centre puts the other three at most 1.42
            // pixels farther out, still inside the disc, so the four corner tests can be spared.
            n = X * X + Y * Y < g.inner ? 4 : Corners<8>(g, x, y);
            if (n == 0) continue;
        }
        if constexpr (Mask) {
            const uint32_t k = MaskAt(*job.mask, int64_t(x) + job.maskDx, int64_t(y) + job.maskDy);
            if (k == 0) continue;
            // Strength stays on the 16-bit scale: 65535 under a mask value of 128 becomes 65536 *
            // 128 >> 8 = 32768.
            s = ((s + 1) * k) >> 8;
        }
        uint64_t w = s;
        if (n != 4) {
            uint32_t c = SampledCoverage(g, x, y);
            if constexpr (!AA) {
                if (c < 128) continue;
                c = 255;
            }
            // Coverage scales the strength down: 65535 at coverage 143 gives 36751.
            w = uint64_t(s) * c / 255;
        }
        const int64_t sx = std::clamp<int64_t>(x + job.ox, 0, src.width - 1);
        // If the source is the target itself, this row is still read unpainted, since the line
        // goes back only when it is finished, but rows above it are read with their new values.
        const uint64_t q = src.GetPixel(static_cast<int>(sx), static_cast<int>(sy));
        const uint64_t old = line[x];
        const uint64_t t = (65535 - w) * old + q * w;
        // Truncated division by 65535 without a divide. With old 0, q 65535 and w 32768 the result
        // is 32768, and w = 0 gives back old exactly.
        const uint16_t v = static_cast<uint16_t>((t + 1 + (t >> 16)) >> 16);
        changed |= v != old;
        line[x] = v;
    }
    return changed;
}

using TSmudgeRowFn = bool (*)(const TSmudgeJob&, uint16_t*, int, int, int);

// The bit order has to match the index DrawSmudge builds: entry 5 is the soft, masked loop without
// anti-aliasing.
template <size_t I>
constexpr TSmudgeRowFn SmudgeEntry() {
    return &SmudgeRow<(I & 1) != 0, (I & 2) != 0, (I & 4) != 0, (I & 8) != 0>;
}
template <size_t... I>
constexpr std::array<TSmudgeRowFn, sizeof...(I)> SmudgeTable(std::index_sequence<I...>) {
    return {{SmudgeEntry<I>()...}};
}

// --- Offset copy --------------------------------------------------------------------------------

template <class Tiled>
struct TCopyJob {
    TPixelDabGeom geom;
    // Both read and written: the copy is made within one image.
    Tiled* target = nullptr;
    const CImageTile8* mask = nullptr;
    int32_t maskDx = 0, maskDy = 0;
    int64_t offsetX = 0, offsetY = 0;
};

inline int64_t WrapCoord(int64_t v, int64_t size) {
    // The remainder takes the sign of v, so -3 in a width of 100 leaves -3 and wraps to 97. The
    // size must be positive.
    const int64_t m = v % size;
    return m < 0 ? m + size : m;
}

// Pixel (x, y) becomes its copy at strength s (0..255), read when it is needed so that pixels this
// dab painted already are read with their new value; reach is the dab's coverage under the mask.
template <class Tiled, bool CopyWrite>
inline void WriteCopy(const TCopyJob<Tiled>& job, int x, int y, uint32_t s, uint32_t reach) {
    Tiled& t = *job.target;
    const int vx = static_cast<int>(WrapCoord(x + job.offsetX, t.width));
    const int vy = static_cast<int>(WrapCoord(y + job.offsetY, t.height));
    const uint32_t v = t.GetPixel(vx, vy);
    if constexpr (Tiled::kBitsPerPixel == 1) {
        // Without the threshold any strength copies, but a pixel the dab does not reach (a zero
        // mask value) keeps its bit.
        if (CopyWrite ? s >= 128 : reach > 0) t.SetPixel(x, y, static_cast<uint8_t>(v));
    } else {
        (void)reach;
        const uint32_t old = t.GetPixel(x, y);
        uint32_t out;
        if constexpr (CopyWrite) {
            // Truncated division by 255 through shifts: v 200 over old 100 at s 128 sums to 38301
            // with the added 1, and (38301 + 149) >> 8 is 150.
            const uint32_t z = v * s + (255 - s) * old + 1;
            out = (z + (z >> 8)) >> 8;
        } else {
            // The same truncated quotient, with the copy taken directly at full strength.
            out = s == 255 ? v : ((255 - s) * old + v * s) / 255;
        }
        t.SetPixel(x, y, static_cast<uint8_t>(out));
    }
}

template <class Tiled, bool Soft, bool Small, bool Dither, bool Mask, bool AA, bool CopyWrite>
void CopyRect(const TCopyJob<Tiled>& job, const TRect& box) {
    const TPixelDabGeom& g = job.geom;
    // The order of the walk is part of the result. With an offset of (-1, 0) each pixel reads the
    // one just painted to its left, so the copy trails along the row; walking backwards or
    // splitting the box would give other pixels.
    for (int y = box.y; y < box.Bottom(); ++y) {
        for (int x = box.x; x < box.Right(); ++x) {
            int n = Small ? 1 : Corners<32>(g, x, y);
            if (n == 0) continue;
            uint32_t m = static_cast<uint32_t>(g.opacity);
            if constexpr (Soft) {
                m = SoftWeight<32>(g, x, y);
                if (m == 0) continue;
                // As in the smudge, the table alone shapes a large soft dab, though pixels without
                // a covered corner have already been dropped.
                n = Small ? 1 : 4;
            }
            if constexpr (Dither) {
                // Dithering turns strength into density: a pixel whose noise exceeds its strength
                // is left out, and the others go on at 255. The rim coverage and the mask still
                // weaken those.
                if (static_cast<uint32_t>(DabNoise(x, y)) > m) continue;
                m = 255;
            }
            uint32_t S = m;
            if (n != 4) {
                uint32_t c = SampledCoverage(g, x, y);
                if constexpr (!AA) {
                    if (c < 128) continue;
                    c = 255;
                }
                S = static_cast<uint32_t>(Div255(static_cast<int32_t>(c * m)));
            }
            // A zero mask value is not skipped here. It brings S and s to 0, at which WriteCopy
            // keeps a 1-bit pixel's bit and blends an 8-bit pixel back to its old value.
            if constexpr (Mask) {
                const uint32_t k =
                    MaskAt(*job.mask, int64_t(x) + job.maskDx, int64_t(y) + job.maskDy);
                S = static_cast<uint32_t>(Div255(static_cast<int32_t>(k * S)));
            }
            const uint32_t s = static_cast<uint32_t>(Div255(static_cast<int32_t>(S * m)));
            WriteCopy<Tiled, CopyWrite>(job, x, y, s, S);
        }
    }
}

template <class Tiled>
using TCopyFn = void (*)(const TCopyJob<Tiled>&, const TRect&);

// The bits stand in the order of CopyRect's switches, and the index in DrawCopyT must be built in
// the same order.
template <class Tiled, size_t I>
constexpr TCopyFn<Tiled> CopyEntry() {
    return &CopyRect<Tiled, (I & 1) != 0, (I & 2) != 0, (I & 4) != 0, (I & 8) != 0, (I & 16) != 0,
                     (I & 32) != 0>;
}
template <class Tiled, size_t... I>
constexpr std::array<TCopyFn<Tiled>, sizeof...(I)> CopyTable(std::index_sequence<I...>) {
    return {{CopyEntry<Tiled, I>()...}};
}

template <class Tiled>
bool DrawCopyT(const TRoundDab8& dab, Tiled& target, const TCircle& c, const TDabMask& mask,
               int offsetX, int offsetY) {
    // This comes before any conversion to integers, so a NaN or huge centre or radius never
    // reaches the casts in FillGeom.
    if (!RoundDabFits(dab, c)) return false;
    TRect box = CircleBounds(c);
    if (!ClipRect(target.width, target.height, box) || box.w <= 0 || box.h <= 0) return false;
    CFalloffTable table;
    if (dab.falloff) {
        // The opacity goes into the table, which is why the soft loops use its weights in place of
        // the opacity.
        BuildFalloffTable(table, c.r, dab.opacity, dab.falloffKind, dab.falloffPower);
        if (!table.table) return false;
    }
    TCopyJob<Tiled> job;
    FillGeom<32>(job.geom, c, dab.supersample, dab.stepX, dab.stepY, dab.opacity);
    // The job only borrows the table, so the local object must outlive the call through fns. Only
    // the soft loops read it.
    job.geom.table = table.table;
    job.target = &target;
    job.mask = mask.mask;
    job.maskDx = mask.dx;
    job.maskDy = mask.dy;
    job.offsetX = offsetX;
    job.offsetY = offsetY;
    static constexpr auto fns = CopyTable<Tiled>(std::make_index_sequence<64>());
    // Each switch supplies one bit: a soft, masked, anti-aliased dab that is not small picks entry
    // 1 + 8 + 16 = 25.
    const size_t index = size_t(dab.falloff) | size_t(IsSmallDab(c.r)) << 1 |
                         size_t(dab.dither) << 2 | size_t(mask.mask != nullptr) << 3 |
                         size_t(dab.antiAlias) << 4 | size_t(dab.copyWrite) << 5;
    fns[index](job, box);
    return true;
}

}  // namespace

bool TRoundDab16::DrawSmudge(CImageTile16& target, const TCircle& c, const TDabMask& mask,
                             const CImageTile16* source, int sourceX, int sourceY) const {
    // An empty source would give the coordinate clamps an upper bound of -1, below their lower
    // bound of 0.
    if (!source || source->width <= 0 || source->height <= 0) return false;
    if (!RoundDabFits(*this, c)) return false;
    TRect box = CircleBounds(c);
    if (!ClipRect(target.width, target.height, box) || box.w <= 0 || box.h <= 0) return false;
    // One row buffer serves the whole dab, and each row is loaded, changed and stored before the
    // next one.
    uint16_t* line = target.RowBuffer(0);
    if (!line) return false;
    CFalloffTable table;
    if (falloff) {
        BuildFalloffTable(table, c.r, opacity, falloffKind, falloffPower);
        if (!table.table) return false;
    }
    TSmudgeJob job;
    FillGeom<8>(job.geom, c, supersample, stepX, stepY, opacity);
    job.geom.table = table.table;
    job.mask = mask.mask;
    job.maskDx = mask.dx;
    job.maskDy = mask.dy;
    job.source = source;
    // The pixel holding the centre lands on sourceX: a centre of 100.7 and sourceX 90 give -10, so
    // pixel 100 reads 90. The shift is whole, so source pixels are never interpolated.
    job.ox = int64_t(sourceX) - static_cast<int64_t>(c.x);
    job.oy = int64_t(sourceY) - static_cast<int64_t>(c.y);
    static constexpr auto fns = SmudgeTable(std::make_index_sequence<16>());
    const TSmudgeRowFn fn = fns[size_t(falloff) | size_t(IsSmallDab(c.r)) << 1 |
                                size_t(mask.mask != nullptr) << 2 | size_t(antiAlias) << 3];
    for (int y = box.y; y < box.Bottom(); ++y) {
        // A row that cannot be read is passed over and the rest of the dab goes on.
        if (!target.GetSpan(line, box.x, y, box.w)) continue;
        // Rows left as they were are not written back.
        if (fn(job, line, y, box.x, box.Right())) target.PutSpan(line, box.x, y, box.w);
    }
    // True says that the dab met the image, even if no pixel changed.
    return true;
}

// Both copy dabs run through DrawCopyT, and the target's kBitsPerPixel decides in WriteCopy
// between setting a bit and blending a byte.
bool TRoundDab8::DrawCopy1(CImageTile1& target, const TCircle& c, const TDabMask& mask, int offsetX,
                           int offsetY) const {
    return DrawCopyT(*this, target, c, mask, offsetX, offsetY);
}

bool TRoundDab8::DrawCopy8(CImageTile8& target, const TCircle& c, const TDabMask& mask, int offsetX,
                           int offsetY) const {
    return DrawCopyT(*this, target, c, mask, offsetX, offsetY);
}

}  // namespace neet
