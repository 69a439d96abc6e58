// Round dabs on tiled images. Each row is cut at tile boundaries; per tile segment a value pass
// (coverage, falloff, mask, dither, texture) fills a small buffer and a write pass mixes it into
// the tile. Both passes are templates chosen once per row from the style, so the pixel loops
// test no settings. The row's pixels are split analytically into those outside the dab, those
// on its rim (supersampled) and those wholly inside, instead of testing corners pixel by pixel.
#include "image/raster/dab.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <type_traits>
#include <utility>

#include "base/system/cpu_dispatch.h"
#include "base/system/parallel.h"
#include "image/pixel/blend.h"
#include "image/plain/blit.h"
#include "image/plain/pixel_access.h"
#include "image/raster/dab_avx512_internal.h"
#include "image/raster/dab_depth_internal.h"
#include "image/raster/dab_divide_internal.h"
#include "image/raster/dab_tile_kernels_internal.h"
#include "image/raster/falloff.h"
#include "image/raster/sub_sample_internal.h"

#if defined(__x86_64__) || defined(__i386__)
#define NEET_DAB_X86 1
#endif

namespace neet {

namespace {

constexpr int kTile = kDabTileSize;

// v scaled by an 8-bit factor k, rounded (v may be 16 bits wide).
inline uint32_t Scale8(uint32_t v, uint32_t k) {
    return static_cast<uint32_t>(Div255(static_cast<int32_t>(v * k)));
}

inline int64_t FloorDiv8(int64_t a) {
    return a >= 0 ? a / 8 : -((-a + 7) / 8);
}
inline int64_t CeilDiv8(int64_t a) {
    return -FloorDiv8(-a);
}

// --- Dab noise ----------------------------------------------------------------------------------

constexpr int kNoiseSize = 512;
std::atomic<bool> g_noisePending{true};
std::mutex g_noiseMutex;
// Read instead of the noise when its image could not be allocated.
const uint8_t g_zeroNoiseRow[kNoiseSize] = {};

CImage8& NoiseImage() {
    static CImage8 image;
    return image;
}

void FillNoise() {
    CImage8& image = NoiseImage();
    if (!image.Resize(kNoiseSize, kNoiseSize)) return;
    for (int y = 0; y < kNoiseSize; ++y) {
        uint8_t* row = image.RowPtr(y);
        for (int x = 0; x < kNoiseSize; ++x) row[x] = static_cast<uint8_t>(std::rand() & 0xFF);
    }
}

const uint8_t* NoiseRow(int y) {
    if (g_noisePending.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(g_noiseMutex);
        if (g_noisePending.load(std::memory_order_relaxed)) {
            FillNoise();
            g_noisePending.store(false, std::memory_order_release);
        }
    }
    const CImage8& image = NoiseImage();
    if (image.width != kNoiseSize || image.height != kNoiseSize) return g_zeroNoiseRow;
    return image.RowPtr(y & (kNoiseSize - 1));
}

// --- Mask reads ---------------------------------------------------------------------------------

// Reads mask pixels left to right, looking a pixel pointer up at the row's first pixel and at
// every 128-pixel boundary and advancing it in between, as the tiles are laid out. Mask positions
// are 64-bit: a destination pixel plus an offset near the int limits lies outside every mask.
struct TMaskCursor {
    CImageTile8* mask = nullptr;
    int64_t y = 0;
    int64_t base = 0;  // mask x the pointer was looked up at
    int64_t next = 0;  // next boundary that needs a new lookup
    const uint8_t* ptr = nullptr;
    uint8_t fill = 0;

    void Seek(int64_t mx) {
        uint8_t f = 0;
        const bool inside = mx >= 0 && mx < mask->width && y >= 0 && y < mask->height;
        ptr = inside ? mask->PixelPtrOrFill(static_cast<int>(mx), static_cast<int>(y), f) : nullptr;
        fill = f;
        base = mx;
        next = ((mx >> 7) + 1) * kTile;
    }
    uint32_t Get(int64_t mx) {
        if (mx >= next) Seek((mx >> 7) * kTile);
        return ptr ? ptr[mx - base] : fill;
    }
};

// --- Row context --------------------------------------------------------------------------------

enum : int {
    kFalloff = 1,
    kMask = 2,
    kDither = 4,
    kTexture = 8,
    kAntiAlias = 16,
    kFlagCount = 32,
};

constexpr int kRowReaches = 16;

struct TRowCtx {
    int y = 0;
    uint32_t base = 0;  // value before the per-pixel factors
    // [any0, any1) may be painted; [full0, full1) lies wholly inside (no supersampling).
    int any0 = 0, any1 = 0, full0 = 0, full1 = 0;
    bool rimAll = false;  // every pixel is supersampled
    int64_t dy2 = 0;      // falloff: squared row distance of pixel centres, 1/64 pixel^2
    int tableShift = 0;
    int64_t tableOuter = 0;
    double tableInverse = 0.0;  // 1 / tableOuter, 0 when that is 0
    // The dab's squares and table indices fit an int: the falloff row kernel may take over.
    bool narrow = false;
    float tableInverseF = 0.0f;
    TMaskCursor maskCursor;
    int64_t maskOffset = 0;  // mask x - destination x
    const uint8_t* noiseRow = nullptr;
    const CImage8* texture = nullptr;
    const uint64_t* table = nullptr;  // the falloff weights
    // Rim coverage by rows of sub-samples (a grid of at most kRowReaches rows, unit x step):
    // reach[j] is the largest |sx| inside the dab on sub-row j, -1 where none is.
    bool reaches = false;
    int reachRows = 0;
    int64_t reach[kRowReaches];  // the first reachRows are set
    int64_t lastReach = -1;      // the row before's last, where the renderer keeps its context
};

// The sub-sample reaches of row c.y, when its grid allows them.
template <class P>
void SetRowReaches(const P& p, TRowCtx& c) {
    const int64_t e = p.supersample;
    c.reaches = p.stepX == 1 && e <= kRowReaches;
    if (!c.reaches) return;
    const int64_t sy0 = e * c.y - p.centreYE;
    int n = 0;
    int64_t last = c.lastReach;
    for (int64_t j = 0; j * p.stepY < e; ++j, ++n) {
        const int64_t sy = sy0 + j * p.stepY;
        const int64_t room = p.radiusE2 - sy * sy;
        last = room > 0 ? SqrtBelowNear(room, last) : -1;
        c.reach[n] = last;
    }
    c.reachRows = n;
    c.lastReach = last;
}

// Sub-samples sx0 .. sx0 + e - 1 of each sub-row counted at once: those with |sx| <= reach.
template <class P>
inline uint32_t Coverage(const P& p, const TRowCtx& c, int x) {
    const int64_t e = p.supersample;
    const int64_t sx0 = e * x - p.centreXE;
    if (c.reaches) {
        const int64_t sx1 = sx0 + e - 1;
        int64_t hits = 0;
        for (int j = 0; j < c.reachRows; ++j) {
            const int64_t m = c.reach[j];
            const int64_t span = std::min(sx1, m) - std::max(sx0, -m) + 1;
            hits += span > 0 ? span : 0;
        }
        return static_cast<uint32_t>(hits * 255 / p.samples);
    }
    const int64_t sy0 = e * c.y - p.centreYE;
    int hits = 0;
    for (int64_t j = 0; j * p.stepY < e; ++j) {
        const int64_t sy = sy0 + j * p.stepY;
        const int64_t room = p.radiusE2 - sy * sy;
        if (room <= 0) continue;
        for (int64_t i = 0; i * p.stepX < e; ++i) {
            const int64_t sx = sx0 + i * p.stepX;
            hits += sx * sx < room;
        }
    }
    return static_cast<uint32_t>(hits * 255 / p.samples);
}

// One range of pixels of one class; -1 marks a pixel left alone.
template <int Bits, int Flags, bool Rim, class P>
inline void ValueRange(const P& p, TRowCtx& c, int x0, int x1, int32_t* out) {
    constexpr uint32_t kFull = TDabDepth<Bits>::kFull;
    // Locals, so the stores to out cannot force these to be read again per pixel.
    const int64_t centreX8 = p.centreX8, outer2 = p.outer2, dy2 = c.dy2;
    const int64_t tableScale = p.tableScale, tableOuter = c.tableOuter;
    const int tableShift = c.tableShift;
    const double tableInverse = c.tableInverse;
    const uint64_t* table = c.table;
    const uint32_t base = c.base;
    for (int x = x0; x < x1; ++x, ++out) {
        *out = -1;
        uint32_t v;
        if constexpr ((Flags & kFalloff) != 0) {
            const int64_t dx = centreX8 - 8 * int64_t(x) - 4;
            const int64_t d2 = dx * dx + dy2;
            if (d2 >= outer2) continue;
            // tableScale * key / tableOuter without a division: the floating estimate is off by
            // at most one either way and is corrected exactly.
            const int64_t num = tableScale * (d2 >> tableShift);
            int64_t index = static_cast<int64_t>(static_cast<double>(num) * tableInverse);
            index -= index * tableOuter > num;
            index += (index + 1) * tableOuter <= num;
            v = static_cast<uint32_t>(table[tableOuter != 0 ? index : 0]);
            if (v == 0) continue;
        } else {
            v = base;
        }
        if constexpr ((Flags & kMask) != 0) {
            const uint32_t m = c.maskCursor.Get(x + c.maskOffset);
            if constexpr (Bits == 1) {
                if (m < 128) continue;
            } else {
                if (m == 0) continue;
                if (m < 255) v = Scale8(v, m);
            }
        }
        if constexpr (Rim) {
            uint32_t cov = Coverage(p, c, x);
            if constexpr (Bits == 1) {
                if (cov < 128) continue;
            } else {
                if constexpr ((Flags & kAntiAlias) == 0) {
                    if (cov < 128) continue;
                    cov = 255;
                }
                v = Scale8(v, cov);
            }
        }
        if constexpr ((Flags & kDither) != 0) {
            const uint32_t t = c.noiseRow[x & (kNoiseSize - 1)];
            if constexpr (Bits == 1) {
                if (t > v) continue;
            } else if constexpr (kFull == 255) {
                if (t > v) continue;
                v = 255;
            } else {
                if (t > (v >> 8)) continue;
                v = 65535;
            }
        }
        if constexpr ((Flags & kTexture) != 0 && Bits != 1 && Bits != 32)
            v = Scale8(v, SampleWrap(*c.texture, x, c.y));
        *out = static_cast<int32_t>(v);
    }
}

// The falloff weights of a run of pixels wholly inside a dab whose squares and table indices fit
// an int, as ValueRange finds them (-1 where the weight is 0), in 32-bit lanes so the loop
// vectorises: the float estimate of each index is within one of it and corrected exactly.
struct TFalloffRun {
    const void* table;  // entries of the kernel's type
    int32_t dx0;        // centre minus the first pixel's centre, 1/8 pixel
    int32_t dy2, outer2, tableScale, tableOuter;
    int shift;
    float inverse;
};

// The weights never alias the output, which a table of 32-bit entries must be told.
template <class Entry>
NEET_DAB_INLINE void FalloffRunBody(const TFalloffRun& f, int n, int32_t* __restrict out) {
    const Entry* __restrict table = static_cast<const Entry*>(f.table);
    const int32_t dx0 = f.dx0, dy2 = f.dy2, outer2 = f.outer2;
    const int32_t tableScale = f.tableScale, tableOuter = f.tableOuter;
    const int shift = f.shift;
    const float inverse = f.inverse;
    for (int i = 0; i < n; ++i) {
        const int32_t dx = dx0 - 8 * i;
        const int32_t d2 = dx * dx + dy2;
        const bool inside = d2 < outer2;
        // Clamped so that pixels past the rim, whose weight is dropped, cannot overflow.
        const int32_t key = (inside ? d2 : outer2 - 1) >> shift;
        const int32_t num = tableScale * key;
        int32_t index = static_cast<int32_t>(static_cast<float>(num) * inverse);
        index -= index * tableOuter > num;
        index += (index + 1) * tableOuter <= num;
        index = tableOuter != 0 ? index : 0;
        const int32_t v = static_cast<int32_t>(table[index]);
        out[i] = inside && v != 0 ? v : -1;
    }
}

// --- 64-bit composite rows ----------------------------------------------------------------------

// DabComposite64 over a row, without its branches and 64-bit divisions so that the loop
// vectorises: every case is worked out and the pixel's own chosen by selects, in 32-bit lanes
// (every product and sum below stays under 2^32). Values below 0 leave their pixel alone; a null
// vals paints value v everywhere.

// One channel of an opaque pixel: a rounded mix that stays opaque.
NEET_DAB_INLINE uint32_t OpaqueMix(uint32_t oc, uint32_t sc, uint32_t k) {
    const uint32_t z = sc * k + oc * (65535 - k) + 1;
    return (z + (z >> 16)) >> 16;
}

// One channel of the straight-alpha layer blend (BlendLayerNormal64), kept in range.
NEET_DAB_INLINE uint32_t LayerMix(uint32_t dc, uint32_t sc, uint32_t keep, uint32_t k, uint32_t g,
                                  float twoOverG) {
    const uint32_t q = DivExact(dc * keep + sc * k, g, twoOverG);
    return q > 65535 ? 65535 : q;
}

// The pixel's case, chosen per channel in 32-bit lanes so the compiler sees no control flow and
// keeps the lanes narrow: c1 ? a : (c2 ? b : c) and so on down the list.
NEET_DAB_INLINE uint32_t Pick(uint32_t m, uint32_t a, uint32_t b) {
    return (a & m) | (b & ~m);
}
NEET_DAB_INLINE uint32_t MaskOf(bool c) {
    return 0u - static_cast<uint32_t>(c);
}

// One colour channel of a pixel whose case masks are known. An opaque pixel's keep is 65535 - k,
// so the layer blend's sum is the opaque mix's too, only rounded instead of divided.
NEET_DAB_INLINE uint32_t CompositeChannel(uint32_t oc, uint32_t sc, uint32_t k, uint32_t keep,
                                          uint32_t g, float twoOverG, uint32_t opaque,
                                          uint32_t toSource, uint32_t keepOld) {
    const uint32_t sum = oc * keep + sc * k;
    const uint32_t q = DivExact(sum, g, twoOverG);
    uint32_t r = q > 65535 ? 65535 : q;
    r = Pick(opaque, Div65535U(sum), r);
    r = Pick(toSource, sc, r);
    return Pick(keepOld, oc, r);
}

NEET_DAB_INLINE uint64_t CompositePixel64(uint64_t old, uint32_t sb, uint32_t sg, uint32_t sr,
                                          uint32_t ca, int32_t sv) {
    const uint32_t v = static_cast<uint32_t>(sv);
    const uint32_t ob = uint32_t(old) & 0xFFFF, og = uint32_t(old >> 16) & 0xFFFF;
    const uint32_t orr = uint32_t(old >> 32) & 0xFFFF, oa = uint32_t(old >> 48);
    const uint32_t k = Div65535U(ca * v);
    const uint32_t g = Div65535U(oa * 65535 + ca * v - oa * k);
    const uint32_t keep = Div65535U((65535 - k) * oa);
    const uint32_t gs = g | (g == 0);
    const float twoOverG = 2.0f / static_cast<float>(static_cast<int32_t>(gs));
    // Masks in the order DabComposite64 tests its cases: left alone, clear (the colour at the dab's
    // alpha, or the colour itself at full value), the colour itself, opaque (a rounded mix that
    // stays opaque), nothing to blend, and the straight-alpha layer blend.
    const uint32_t skip = MaskOf(sv < 0);
    const uint32_t clear = MaskOf(oa == 0) & ~skip;
    const uint32_t full = MaskOf(v >= 65535);
    const uint32_t same = MaskOf(ca == 65535) & full & ~skip & ~clear;
    const uint32_t opaque = MaskOf(oa == 65535) & ~skip & ~clear & ~same;
    const uint32_t keepOld = skip | (MaskOf(g == 0) & ~clear & ~same & ~opaque);
    const uint32_t toColour = same | (clear & full);
    const uint32_t toClear = clear & ~full;
    const uint32_t b =
        CompositeChannel(ob, sb, k, keep, gs, twoOverG, opaque, toColour | toClear, keepOld);
    const uint32_t gg =
        CompositeChannel(og, sg, k, keep, gs, twoOverG, opaque, toColour | toClear, keepOld);
    const uint32_t r =
        CompositeChannel(orr, sr, k, keep, gs, twoOverG, opaque, toColour | toClear, keepOld);
    uint32_t a = Pick(opaque, 65535, g);
    a = Pick(toColour, ca, a);
    a = Pick(toClear, k, a);
    a = Pick(keepOld, oa, a);
    return uint64_t(b) | (uint64_t(gg) << 16) | (uint64_t(r) << 32) | (uint64_t(a) << 48);
}

// The cheaper rows: every pixel opaque, or every pixel clear (each gives what CompositePixel64
// gives such a pixel).
NEET_DAB_INLINE uint64_t OpaquePixel64(uint64_t old, uint32_t sb, uint32_t sg, uint32_t sr,
                                       uint32_t ca, int32_t sv) {
    const uint32_t k = Div65535U(ca * static_cast<uint32_t>(sv));
    const uint64_t mixed = uint64_t(OpaqueMix(uint32_t(old) & 0xFFFF, sb, k)) |
                           (uint64_t(OpaqueMix(uint32_t(old >> 16) & 0xFFFF, sg, k)) << 16) |
                           (uint64_t(OpaqueMix(uint32_t(old >> 32) & 0xFFFF, sr, k)) << 32) |
                           (uint64_t(65535) << 48);
    return sv < 0 ? old : mixed;
}
NEET_DAB_INLINE uint64_t ClearPixel64(uint64_t old, uint64_t colour, uint32_t ca, int32_t sv) {
    const uint32_t v = static_cast<uint32_t>(sv);
    const uint64_t clear = (colour & 0x0000FFFFFFFFFFFFull) | (uint64_t(Div65535U(ca * v)) << 48);
    return sv < 0 ? old : (v >= 65535 ? colour : clear);
}

// --- 32-bit composite rows ----------------------------------------------------------------------

// PaintPixelValue32 over a row, branch-free in 32-bit lanes as the 64-bit rows are. With p = v * ca
// and w = Div255(p), t = p + (255 - w) * a is the layer blend's united alpha times 255 (255 * 255
// and more for an opaque pixel, p for a clear one), so Div255(t) is every case's alpha: an opaque
// pixel's stays 255, a clear one takes Div255(p), the colour's own at full value. The channels mix
// by w on an opaque pixel, take the colour on a clear one and the layer blend's quotient (below
// 256) on the rest; the colour itself at full value and opaque colour comes out of each.
NEET_DAB_INLINE uint32_t Div255U(uint32_t x) {
    const uint32_t x1 = x + 1;
    return (x1 + (x1 >> 8)) >> 8;
}

// One colour channel: a lambda would not fold into every build of the kernels.
NEET_DAB_INLINE uint32_t CompositeChannel32(uint32_t oc, uint32_t sc, uint32_t p, uint32_t w,
                                            uint32_t keep, uint32_t ts, float twoOverT,
                                            uint32_t opaque, uint32_t clear) {
    const uint32_t q = DivExact(sc * p + oc * keep, ts, twoOverT);
    return Pick(clear, sc, Pick(opaque, Div255U(sc * w + oc * (255 - w)), q));
}

NEET_DAB_INLINE uint32_t CompositePixel32(uint32_t old, uint32_t sb, uint32_t sg, uint32_t sr,
                                          uint32_t ca, int32_t sv) {
    const uint32_t skip = static_cast<uint32_t>(sv >> 31);
    const uint32_t v = static_cast<uint32_t>(sv) & ~skip;
    const uint32_t ob = old & 0xFF, og = (old >> 8) & 0xFF, orr = (old >> 16) & 0xFF;
    const uint32_t oa = old >> 24;
    const uint32_t p = ca * v;
    const uint32_t w = Div255U(p);
    const uint32_t keep = (255 - w) * oa;
    const uint32_t t = p + keep;
    const uint32_t ts = t | (t == 0);
    const float twoOverT = 2.0f / static_cast<float>(static_cast<int32_t>(ts));
    const uint32_t opaque = MaskOf(oa == 255), clear = MaskOf(oa == 0);
    const uint32_t b = CompositeChannel32(ob, sb, p, w, keep, ts, twoOverT, opaque, clear);
    const uint32_t g = CompositeChannel32(og, sg, p, w, keep, ts, twoOverT, opaque, clear);
    const uint32_t r = CompositeChannel32(orr, sr, p, w, keep, ts, twoOverT, opaque, clear);
    return Pick(skip, old, b | (g << 8) | (r << 16) | (Div255U(t) << 24));
}

NEET_DAB_INLINE uint32_t OpaquePixel32(uint32_t old, uint32_t sb, uint32_t sg, uint32_t sr,
                                       uint32_t ca, int32_t sv) {
    const uint32_t skip = static_cast<uint32_t>(sv >> 31);
    const uint32_t w = Div255U(ca * (static_cast<uint32_t>(sv) & ~skip)), k = 255 - w;
    const uint32_t mixed = Div255U(sb * w + (old & 0xFF) * k) |
                           (Div255U(sg * w + ((old >> 8) & 0xFF) * k) << 8) |
                           (Div255U(sr * w + ((old >> 16) & 0xFF) * k) << 16) | 0xFF000000u;
    return Pick(skip, old, mixed);
}
NEET_DAB_INLINE uint32_t ClearPixel32(uint32_t old, uint32_t colour, uint32_t ca, int32_t sv) {
    const uint32_t skip = static_cast<uint32_t>(sv >> 31);
    const uint32_t a = Div255U(ca * (static_cast<uint32_t>(sv) & ~skip));
    return Pick(skip, old, (colour & 0x00FFFFFFu) | (a << 24));
}

// The channel layout of the composite rows' pixel words: four channels of 8 or 16 bits, B lowest.
template <class Pixel>
struct TDabWord;
template <>
struct TDabWord<uint32_t> {
    static constexpr int kShift = 8;
    static constexpr uint32_t kMax = 0xFF;
};
template <>
struct TDabWord<uint64_t> {
    static constexpr int kShift = 16;
    static constexpr uint32_t kMax = 0xFFFF;
};

enum : int { kRowMixed, kRowOpaque, kRowClear };

template <int Kind, class Pixel>
NEET_DAB_INLINE Pixel CompositeOne(Pixel old, Pixel colour, uint32_t sb, uint32_t sg, uint32_t sr,
                                   uint32_t ca, int32_t sv) {
    if constexpr (sizeof(Pixel) == 4) {
        if constexpr (Kind == kRowOpaque)
            return OpaquePixel32(old, sb, sg, sr, ca, sv);
        else if constexpr (Kind == kRowClear)
            return ClearPixel32(old, colour, ca, sv);
        else
            return CompositePixel32(old, sb, sg, sr, ca, sv);
    } else {
        if constexpr (Kind == kRowOpaque)
            return OpaquePixel64(old, sb, sg, sr, ca, sv);
        else if constexpr (Kind == kRowClear)
            return ClearPixel64(old, colour, ca, sv);
        else
            return CompositePixel64(old, sb, sg, sr, ca, sv);
    }
}

// Pixels at a time of the row kernels: the last block of a row goes through a padded copy, so
// that short rows vectorise whole instead of falling into scalar tail loops.
constexpr int kBlock = 16;

template <int Kind, bool Constant, class Pixel>
NEET_DAB_INLINE void CompositeRun(Pixel* d, const int32_t* vals, int32_t v, Pixel colour, int n) {
    constexpr int kShift = TDabWord<Pixel>::kShift;
    constexpr uint32_t kMax = TDabWord<Pixel>::kMax;
    const uint32_t sb = uint32_t(colour) & kMax, sg = uint32_t(colour >> kShift) & kMax;
    const uint32_t sr = uint32_t(colour >> (2 * kShift)) & kMax;
    const uint32_t ca = uint32_t(colour >> (3 * kShift));
    if (n >= kBlock && n % kBlock != 0) {
        // The last block ends at the row's end and overlaps the one before: worked out from the
        // old pixels first, it gives the overlap the same pixels the block before writes.
        Pixel last[kBlock];
        const int t = n - kBlock;
        for (int j = 0; j < kBlock; ++j)
            last[j] =
                CompositeOne<Kind>(d[t + j], colour, sb, sg, sr, ca, Constant ? v : vals[t + j]);
        for (int i = 0; i + kBlock <= n; i += kBlock)
            for (int j = 0; j < kBlock; ++j)
                d[i + j] = CompositeOne<Kind>(d[i + j], colour, sb, sg, sr, ca,
                                              Constant ? v : vals[i + j]);
        std::memcpy(d + t, last, sizeof(last));
        return;
    }
    int i = 0;
    for (; i + kBlock <= n; i += kBlock)
        for (int j = 0; j < kBlock; ++j)
            d[i + j] =
                CompositeOne<Kind>(d[i + j], colour, sb, sg, sr, ca, Constant ? v : vals[i + j]);
    const int m = n - i;
    if (m <= 0) return;
    Pixel bd[kBlock] = {};
    int32_t bv[kBlock];
    std::memcpy(bd, d + i, sizeof(Pixel) * m);
    for (int j = 0; j < kBlock; ++j) bv[j] = j >= m ? -1 : Constant ? v : vals[i + j];
    for (int j = 0; j < kBlock; ++j)
        bd[j] = CompositeOne<Kind>(bd[j], colour, sb, sg, sr, ca, bv[j]);
    std::memcpy(d + i, bd, sizeof(Pixel) * m);
}

template <bool Constant, class Pixel>
NEET_DAB_INLINE void CompositeRowBody(Pixel* d, const int32_t* vals, int32_t v, Pixel colour,
                                      int n) {
    constexpr int kAlpha = 3 * TDabWord<Pixel>::kShift;
    // One look at the row's alphas picks its kernel.
    Pixel all = ~Pixel(0), any = 0;
    for (int i = 0; i < n; ++i) {
        all &= d[i];
        any |= d[i];
    }
    if ((all >> kAlpha) == TDabWord<Pixel>::kMax)
        CompositeRun<kRowOpaque, Constant>(d, vals, v, colour, n);
    else if ((any >> kAlpha) == 0)
        CompositeRun<kRowClear, Constant>(d, vals, v, colour, n);
    else
        CompositeRun<kRowMixed, Constant>(d, vals, v, colour, n);
}

template <class Entry>
NEET_DAB_INLINE void FalloffRunBlocked(const TFalloffRun& f, int n, int32_t* out) {
    if (n >= kBlock) {
        // The last block ends at the run's end, overlapping the one before with the same weights.
        TFalloffRun g = f;
        for (int i = 0; i + kBlock <= n; i += kBlock, g.dx0 -= 8 * kBlock)
            FalloffRunBody<Entry>(g, kBlock, out + i);
        g.dx0 = f.dx0 - 8 * (n - kBlock);
        FalloffRunBody<Entry>(g, kBlock, out + n - kBlock);
        return;
    }
    int i = 0;
    TFalloffRun g = f;
    for (; i + kBlock <= n; i += kBlock, g.dx0 -= 8 * kBlock)
        FalloffRunBody<Entry>(g, kBlock, out + i);
    const int m = n - i;
    if (m <= 0) return;
    int32_t block[kBlock];
    FalloffRunBody<Entry>(g, kBlock, block);
    std::memcpy(out + i, block, sizeof(int32_t) * m);
}

// The row kernels of one instruction set.
struct TDabKernels {
    void (*composite)(uint64_t* d, const int32_t* vals, int32_t v, uint64_t colour, int n);
    // PaintPixelValue32 the same way on 32-bit pixels.
    void (*composite32)(uint32_t* d, const int32_t* vals, int32_t v, uint32_t colour, int n);
    void (*falloff)(const TFalloffRun& f, int n, int32_t* out);
    // The same from a table of 32-bit entries, whose lookups take half the gathers.
    void (*falloff32)(const TFalloffRun& f, int n, int32_t* out);
    // Weights by squared distance composited in the same pass; null where the build has none.
    void (*keyed)(uint64_t* d, const TKeyedRun& run, uint64_t colour, int n);
    // A small dab's weights and coverage composited in the same pass; null where none.
    void (*small)(uint64_t* d, const TSmallRun& run, uint64_t colour, int n);
    // The last two for 32-bit pixels.
    void (*keyed32)(uint32_t* d, const TKeyedRun& run, uint32_t colour, int n);
    void (*small32)(uint32_t* d, const TSmallRun& run, uint32_t colour, int n);
};

// DabComposite64 pixel by pixel. With SSE2 alone the branch-free composite is slower than this (no
// 32-bit multiply, no blend): the fallback keeps it, and vectorises the falloff weights only. Rows
// shorter than kShortRow (small dabs) take it too, being cheaper than a padded block.
constexpr int kShortRow = 8;

void CompositeScalar(uint64_t* d, const int32_t* vals, int32_t v, uint64_t colour, int n) {
    if (!vals) {
        for (int i = 0; i < n; ++i) d[i] = DabComposite64(d[i], colour, static_cast<uint32_t>(v));
        return;
    }
    for (int i = 0; i < n; ++i)
        if (vals[i] >= 0) d[i] = DabComposite64(d[i], colour, static_cast<uint32_t>(vals[i]));
}

void CompositeScalar32(uint32_t* d, const int32_t* vals, int32_t v, uint32_t colour, int n) {
    if (!vals) {
        for (int i = 0; i < n; ++i) d[i] = PaintPixelValue32(d[i], colour, v);
        return;
    }
    for (int i = 0; i < n; ++i)
        if (vals[i] >= 0) d[i] = PaintPixelValue32(d[i], colour, vals[i]);
}

#define NEET_DAB_KERNELS(Name, Target)                                                            \
    Target void Composite##Name(uint64_t* d, const int32_t* vals, int32_t v, uint64_t colour,     \
                                int n) {                                                          \
        if (n < kShortRow)                                                                        \
            CompositeScalar(d, vals, v, colour, n);                                               \
        else if (vals)                                                                            \
            CompositeRowBody<false>(d, vals, v, colour, n);                                       \
        else                                                                                      \
            CompositeRowBody<true>(d, vals, v, colour, n);                                        \
    }                                                                                             \
    Target void Composite32##Name(uint32_t* d, const int32_t* vals, int32_t v, uint32_t colour,   \
                                  int n) {                                                        \
        if (n < kShortRow)                                                                        \
            CompositeScalar32(d, vals, v, colour, n);                                             \
        else if (vals)                                                                            \
            CompositeRowBody<false>(d, vals, v, colour, n);                                       \
        else                                                                                      \
            CompositeRowBody<true>(d, vals, v, colour, n);                                        \
    }                                                                                             \
    Target void Falloff##Name(const TFalloffRun& f, int n, int32_t* out) {                        \
        FalloffRunBlocked<uint64_t>(f, n, out);                                                   \
    }                                                                                             \
    Target void Falloff32##Name(const TFalloffRun& f, int n, int32_t* out) {                      \
        FalloffRunBlocked<int32_t>(f, n, out);                                                    \
    }                                                                                             \
    [[maybe_unused]] constexpr TDabKernels k##Name##Kernels{&Composite##Name, &Composite32##Name, \
                                                            &Falloff##Name,   &Falloff32##Name,   \
                                                            nullptr,          nullptr,            \
                                                            nullptr,          nullptr};

void FalloffSse2(const TFalloffRun& f, int n, int32_t* out) {
    FalloffRunBlocked<uint64_t>(f, n, out);
}
void Falloff32Sse2(const TFalloffRun& f, int n, int32_t* out) {
    FalloffRunBlocked<int32_t>(f, n, out);
}

constexpr TDabKernels kSse2Kernels{
    &CompositeScalar, &CompositeScalar32, &FalloffSse2, &Falloff32Sse2, nullptr, nullptr, nullptr,
    nullptr};

#if defined(NEET_DAB_X86)
NEET_DAB_KERNELS(Sse41, __attribute__((target("sse4.1"))))
NEET_DAB_KERNELS(Avx2, __attribute__((target("avx2"))))
NEET_DAB_KERNELS(Avx512Auto, __attribute__((target(NEET_AVX512_TARGET))))
// The composite, keyed and small-dab rows written by hand; the falloff weights as the compiler
// builds them.
constexpr TDabKernels kAvx512Kernels{
    &DabCompositeRowAvx512, &DabCompositeRow32Avx512, &FalloffAvx512Auto,   &Falloff32Avx512Auto,
    &DabKeyedRowAvx512,     &DabSmallRowAvx512,       &DabKeyedRow32Avx512, &DabSmallRow32Avx512};
#endif
#undef NEET_DAB_KERNELS

// Chosen once, at the first dab; the test hook swaps them between dabs.
CCpuDispatch<const TDabKernels*> g_kernels({
    &kSse2Kernels,
#if defined(NEET_DAB_X86)
        &kSse41Kernels, &kAvx2Kernels, &kAvx512Kernels
#else
        nullptr, nullptr, nullptr
#endif
});
// Test hook: every row through ValueRange, the scalar path the kernel replaces.
std::atomic<bool> g_scalarFalloff{false};

const TDabKernels& Kernels() {
    return *g_kernels.Get();
}

template <class P>
using TValueFn = void (*)(const P&, TRowCtx&, int, int, int32_t*);

template <int Bits, int Flags, class P>
void Values(const P& p, TRowCtx& c, int x0, int x1, int32_t* out) {
    if (c.rimAll) {
        ValueRange<Bits, Flags, true>(p, c, x0, x1, out);
        return;
    }
    const int a = std::clamp(c.full0, x0, x1);
    const int b = std::clamp(c.full1, a, x1);
    ValueRange<Bits, Flags, true>(p, c, x0, a, out);
    if constexpr ((Flags & ~kAntiAlias) == kFalloff) {
        if (c.narrow && a < b) {
            const TFalloffRun f{c.table,
                                static_cast<int32_t>(p.centreX8 - 8 * int64_t(a) - 4),
                                static_cast<int32_t>(c.dy2),
                                static_cast<int32_t>(p.outer2),
                                p.tableScale,
                                static_cast<int32_t>(c.tableOuter),
                                c.tableShift,
                                c.tableInverseF};
            Kernels().falloff(f, b - a, out + (a - x0));
        } else {
            ValueRange<Bits, Flags, false>(p, c, a, b, out + (a - x0));
        }
    } else {
        ValueRange<Bits, Flags, false>(p, c, a, b, out + (a - x0));
    }
    ValueRange<Bits, Flags, true>(p, c, b, x1, out + (b - x0));
}

template <int Bits, class P, size_t... I>
constexpr std::array<TValueFn<P>, kFlagCount> MakeValueTable(std::index_sequence<I...>) {
    return {{&Values<Bits, static_cast<int>(I), P>...}};
}

template <int Bits, class P>
TValueFn<P> GetValueFn(int flags) {
    static constexpr std::array<TValueFn<P>, kFlagCount> table =
        MakeValueTable<Bits, P>(std::make_index_sequence<kFlagCount>());
    return table[flags];
}

// --- Writers ------------------------------------------------------------------------------------

enum : int { kWriteMix = 0, kWriteUnion = 1, kWriteMax = 2, kWriteComposite = 3 };

template <class P>
using TWriteFn = void (*)(const P&, void*, int, const int32_t*, int);

// One pixel of each depth and write mode: the new value from the old one and the dab's value.
template <int Bits, int Mode>
struct TPixelOp;

// 8-bit: maximum (pixels at the dab's level already are left), union or mix.
template <int Mode>
struct TPixelOp<8, Mode> {
    static uint8_t Apply(const TDabParam8& p, uint32_t old, uint32_t v) {
        const uint32_t colour = p.colour;
        if constexpr (Mode == kWriteMax) {
            return static_cast<uint8_t>(old < uint32_t(p.maxLevel) && v > old ? v : old);
        } else {
            if (v == 255) return static_cast<uint8_t>(colour);
            if constexpr (Mode == kWriteUnion) {
                const int64_t pp = int64_t(colour) * v, q = int64_t(old) * 255;
                const int64_t s = pp + q + 1 - int64_t(Div255(int32_t(pp))) * Div255(int32_t(q));
                return static_cast<uint8_t>((s + (s >> 8)) >> 8);
            } else {
                const uint32_t z = (255 - v) * old + colour * v + 1;
                return static_cast<uint8_t>((z + (z >> 8)) >> 8);
            }
        }
    }
};

template <int Mode>
struct TPixelOp<16, Mode> {
    static uint16_t Apply(const TDabParam16& p, uint64_t old, uint64_t v) {
        const uint64_t colour = p.colour;
        if constexpr (Mode == kWriteMax) {
            return static_cast<uint16_t>(v > old ? v : old);
        } else {
            if (v == 65535) return static_cast<uint16_t>(colour);
            if constexpr (Mode == kWriteUnion) {
                const uint64_t pp = colour * v, q = old * 65535;
                const uint64_t s = pp + q + 1 - Div65535(pp) * Div65535(q);
                return static_cast<uint16_t>((s + (s >> 16)) >> 16);
            } else {
                const uint64_t z = (65535 - v) * old + colour * v + 1;
                return static_cast<uint16_t>((z + (z >> 16)) >> 16);
            }
        }
    }
};

template <int Mode>
struct TPixelOp<32, Mode> {
    static uint32_t Apply(const TDabParam32& p, uint32_t old, uint32_t v) {
        if constexpr (Mode == kWriteComposite) {
            return PaintPixelValue32(old, p.colour, static_cast<int>(v));
        } else {
            TPixel32 px = TPixel32::FromWord(old);
            BlendNormal32(px, TPixel32::FromWord(p.colour), static_cast<uint8_t>(v));
            return px.ToWord();
        }
    }
};

template <int Mode>
struct TPixelOp<64, Mode> {
    static uint64_t Apply(const TDabParam64& p, uint64_t old, uint32_t v) {
        if constexpr (Mode == kWriteComposite) {
            return DabComposite64(old, p.colour, v);
        } else {
            TPixel64 px = TPixel64::FromWord(old);
            BlendNormal64(px, TPixel64::FromWord(p.colour), static_cast<uint16_t>(v));
            return px.ToWord();
        }
    }
};

// The plain mix of 8- and 16-bit images, branch-free so the loops vectorise: full values store
// the colour, others mix; the sums stay within 32 bits for both depths.
template <uint32_t Full, int Shift>
inline uint32_t MixValue(uint32_t colour, uint32_t old, uint32_t v) {
    const uint32_t z = (Full - v) * old + colour * v + 1;
    const uint32_t m = (z + (z >> Shift)) >> Shift;
    return v == Full ? colour : m;
}

// Pixels whose value is -1 are left alone.
template <int Bits, int Mode>
void WriteValues(const TDabParam<typename TDabDepth<Bits>::Style>& p, void* row, int x0,
                 const int32_t* vals, int n) {
    using Pixel = typename TDabDepth<Bits>::Pixel;
    Pixel* d = static_cast<Pixel*>(row);
    if constexpr ((Bits == 8 || Bits == 16) && Mode == kWriteMix) {
        constexpr uint32_t kFull = TDabDepth<Bits>::kFull;
        const uint32_t colour = p.colour;
        for (int i = 0; i < n; ++i) {
            const int32_t sv = vals[i];
            const uint32_t m = MixValue<kFull, Bits>(colour, d[i], static_cast<uint32_t>(sv));
            d[i] = static_cast<Pixel>(sv < 0 ? d[i] : m);
        }
    } else if constexpr (Bits == 64 && Mode == kWriteComposite) {
        Kernels().composite(d, vals, 0, p.colour, n);
    } else if constexpr (Bits == 32 && Mode == kWriteComposite) {
        Kernels().composite32(d, vals, 0, p.colour, n);
    } else {
        for (int i = 0; i < n; ++i)
            if (vals[i] >= 0) d[i] = TPixelOp<Bits, Mode>::Apply(p, d[i], uint32_t(vals[i]));
    }
}

// The inside of a dab without per-pixel factors: one value for the whole run.
template <int Bits, int Mode>
void WriteConstant(const TDabParam<typename TDabDepth<Bits>::Style>& p, void* row, int x0,
                   uint32_t v, int n) {
    using Pixel = typename TDabDepth<Bits>::Pixel;
    Pixel* d = static_cast<Pixel*>(row);
    if constexpr ((Bits == 8 || Bits == 16) && Mode == kWriteMix) {
        constexpr uint32_t kFull = TDabDepth<Bits>::kFull;
        const uint32_t colour = p.colour;
        if (v >= kFull) {
            std::fill(d, d + n, static_cast<Pixel>(colour));
            return;
        }
        if constexpr (Bits == 8) {
            // Every sum fits 16 bits here, which doubles the lanes of the vector loop.
            const uint16_t keep = static_cast<uint16_t>(kFull - v);
            const uint16_t add = static_cast<uint16_t>(colour * v + 1);
            for (int i = 0; i < n; ++i) {
                const uint16_t z = static_cast<uint16_t>(keep * d[i] + add);
                d[i] = static_cast<Pixel>(static_cast<uint16_t>(z + (z >> 8)) >> 8);
            }
        } else {
            const uint32_t keep = kFull - v, add = colour * v + 1;
            for (int i = 0; i < n; ++i) {
                const uint32_t z = keep * d[i] + add;
                d[i] = static_cast<Pixel>((z + (z >> 16)) >> 16);
            }
        }
    } else if constexpr (Bits == 64 && Mode == kWriteComposite) {
        Kernels().composite(d, nullptr, static_cast<int32_t>(v), p.colour, n);
    } else if constexpr (Bits == 32 && Mode == kWriteComposite) {
        Kernels().composite32(d, nullptr, static_cast<int32_t>(v), p.colour, n);
    } else {
        for (int i = 0; i < n; ++i) d[i] = TPixelOp<Bits, Mode>::Apply(p, d[i], v);
    }
}

void Write1(const TDabParam8& p, void* row, int x0, const int32_t* vals, int n) {
    uint8_t* bytes = static_cast<uint8_t*>(row);
    const uint8_t set = (p.colour & 1) ? 0xFF : 0x00;
    for (int i = 0; i < n; ++i) {
        if (vals[i] < 0) continue;
        const int x = (x0 + i) & (kTile - 1);
        const uint8_t bit = static_cast<uint8_t>(1u << (x & 7));
        uint8_t& b = bytes[x >> 3];
        b = static_cast<uint8_t>((b & ~bit) | (set & bit));
    }
}

void WriteConstant1(const TDabParam8& p, void* row, int x0, uint32_t v, int n) {
    int32_t vals[kTile];
    for (int i = 0; i < n; ++i) vals[i] = static_cast<int32_t>(v);
    Write1(p, row, x0, vals, n);
}

template <class P>
using TConstFn = void (*)(const P&, void*, int, uint32_t, int);

template <int Bits>
struct TWriters;
template <>
struct TWriters<1> {
    static TWriteFn<TDabParam8> Get(const TDabStyle8&) { return &Write1; }
    static TConstFn<TDabParam8> GetConstant(const TDabStyle8&) { return &WriteConstant1; }
};
template <int Bits>
struct TWriters {
    using P = TDabParam<typename TDabDepth<Bits>::Style>;
    static int Mode(const typename TDabDepth<Bits>::Style& s) {
        if constexpr (Bits == 32 || Bits == 64) {
            return s.composite ? kWriteComposite : kWriteMix;
        } else {
            if (s.maxMode) return kWriteMax;
            return s.unionBlend ? kWriteUnion : kWriteMix;
        }
    }
    static TWriteFn<P> Get(const typename TDabDepth<Bits>::Style& s) {
        switch (Mode(s)) {
            case kWriteMax:
                return &WriteValues<Bits, kWriteMax>;
            case kWriteUnion:
                return &WriteValues<Bits, kWriteUnion>;
            case kWriteComposite:
                return &WriteValues<Bits, kWriteComposite>;
            default:
                return &WriteValues<Bits, kWriteMix>;
        }
    }
    static TConstFn<P> GetConstant(const typename TDabDepth<Bits>::Style& s) {
        switch (Mode(s)) {
            case kWriteMax:
                return &WriteConstant<Bits, kWriteMax>;
            case kWriteUnion:
                return &WriteConstant<Bits, kWriteUnion>;
            case kWriteComposite:
                return &WriteConstant<Bits, kWriteComposite>;
            default:
                return &WriteConstant<Bits, kWriteMix>;
        }
    }
};

// --- Rows ---------------------------------------------------------------------------------------

// The pixels of row y that can be painted, and those wholly inside; cx8 is the dab centre's x
// and t the row's top edge, both relative to the centre in 1/8 pixel.
template <int Bits, class P>
void RowGeometry(const P& p, int y, int64_t cx8, int64_t t, TRowCtx& c) {
    const TRect& rect = *p.rect;
    c.y = y;
    c.rimAll = false;
    c.any0 = rect.x;
    c.any1 = rect.Right();
    c.full0 = c.full1 = rect.x;
    const bool falloff = p.style->falloff;
    if (!falloff && p.small) {
        c.rimAll = true;
        return;
    }
    auto clampX = [&](int64_t v) {
        return static_cast<int>(std::clamp<int64_t>(v, rect.x, rect.Right()));
    };
    if (falloff) {
        // Pixel centres inside the outer circle.
        const int64_t dy = int64_t(p.centreY8) - 8 * int64_t(y) - 4;
        c.dy2 = dy * dy;
        const int64_t k = p.outer2 - c.dy2;
        c.rimAll = p.small && Bits != 1;
        if (k <= 0) {
            c.any1 = c.any0;
            return;
        }
        const int64_t m = SqrtBelow(k);
        c.any0 = clampX(CeilDiv8(p.centreX8 - 4 - m));
        c.any1 = clampX(FloorDiv8(p.centreX8 - 4 + m) + 1);
        c.full0 = c.any0;
        c.full1 = c.any1;
        return;
    }
    // Corners: the row's top and bottom edges, the pixel's left and right edges.
    const int64_t b = t + 8;
    const int64_t near2 = std::min(t * t, b * b), far2 = std::max(t * t, b * b);
    const int64_t ka = p.outer2 - near2;
    if (ka <= 0) {
        c.any1 = c.any0;
        return;
    }
    // Some corner inside: |L| <= m for the pixel or its left neighbour.
    const int64_t m = SqrtBelow(ka);
    const int64_t a0 = CeilDiv8(cx8 - m), a1 = FloorDiv8(cx8 + m);
    if (a0 > a1) {
        c.any1 = c.any0;
        return;
    }
    c.any0 = clampX(a0 - 1);
    c.any1 = clampX(a1 + 1);
    const int64_t kf = p.outer2 - far2;
    if (kf > 0) {
        const int64_t mf = SqrtBelow(kf);
        const int64_t f0 = CeilDiv8(cx8 - mf), f1 = FloorDiv8(cx8 + mf - 8);
        if (f0 <= f1) {
            c.full0 = clampX(f0);
            c.full1 = clampX(f1 + 1);
        }
    }
}

// The fields of the falloff lookup, the same for every row of a dab.
template <class P>
void SetTableFields(const P& p, TRowCtx& c) {
    if (p.small) {
        c.tableShift = 0;
        c.tableOuter = p.outer2;
    } else {
        c.tableShift = 8;
        c.tableOuter = p.outer2 >> 8;
    }
    c.tableInverse = c.tableOuter != 0 ? 1.0 / static_cast<double>(c.tableOuter) : 0.0;
    // Every square below 2^31: d2 < 2 * outer2 (with room for a block of pixels past the row's
    // end), and index * tableOuter <= num + 2 * tableOuter.
    constexpr int64_t kIntRoom = int64_t(1) << 31;
    c.narrow = !g_scalarFalloff.load(std::memory_order_relaxed) && p.outer2 < kIntRoom / 4 &&
               p.tableScale * (p.outer2 >> c.tableShift) + 2 * c.tableOuter < kIntRoom;
    c.tableInverseF = c.tableOuter != 0 ? 1.0f / static_cast<float>(c.tableOuter) : 0.0f;
}

// Tile columns [first, last) of one tile row.
struct TTileSpan {
    int first = 0;
    int last = 0;
};

// The columns of the tiles holding pixels [x0, x1) of a row, for 0 <= x0.
inline TTileSpan TilesOfRow(int x0, int x1) {
    if (x0 >= x1) return TTileSpan();
    return TTileSpan{x0 / kTile, static_cast<int>((int64_t(x1) - 1) / kTile + 1)};
}

// The tiles of a tile row that hold a pixel the dab writes. A row paints a run of pixels centred
// on the dab's centre that narrows with the row's distance from it, so the runs of a tile row nest
// and the widest one, on the row nearest the centre or at an end of the tile row, holds them all.
template <int Bits, class P>
TTileSpan PaintedTiles(const P& p, int tileRow) {
    const TRect& rect = *p.rect;
    const int y0 = static_cast<int>(std::max<int64_t>(int64_t(tileRow) * kTile, rect.y));
    const int y1 =
        static_cast<int>(std::min<int64_t>((int64_t(tileRow) + 1) * kTile, rect.Bottom()));
    if (y0 >= y1) return TTileSpan();
    const int64_t centreRow = FloorDiv8(p.centreY8);
    const int64_t rows[] = {y0, y1 - 1, centreRow - 1, centreRow, centreRow + 1};
    int x0 = rect.Right(), x1 = rect.x;
    for (int64_t row : rows) {
        const int y = static_cast<int>(std::clamp<int64_t>(row, y0, y1 - 1));
        TRowCtx c;
        RowGeometry<Bits>(p, y, p.centreX8, int64_t(y) * 8 - p.centreY8, c);
        if (c.any0 >= c.any1) continue;
        x0 = std::min(x0, c.any0);
        x1 = std::max(x1, c.any1);
    }
    return TilesOfRow(x0, x1);
}

// The tiles of the current tile row, fetched once per tile row of a band instead of once per
// pixel row as the serial renderer does: every fetch bumps the tile's change counter, and
// parallel bands bumping counters that share cache lines row after row would serialise on them.
template <class T>
struct TTileRowCache {
    static constexpr int kColumns = 64;
    int row = -1;
    int firstColumn = 0;
    bool fetched[kColumns] = {};
    T* tiles[kColumns] = {};
    // Off in parallel bands: a tile the caller failed to allocate beforehand is skipped, not
    // allocated by two bands at once.
    bool allocate = true;

    T* Fetch(CImageTile<T, kTile>& image, int col, int tileRow) const {
        if (!allocate && !image.IsTileAllocated(col, tileRow)) return nullptr;
        return image.GetTile(col, tileRow);
    }
    T* Get(CImageTile<T, kTile>& image, int col, int tileRow) {
        if (tileRow != row) {
            row = tileRow;
            firstColumn = col;
            std::fill(fetched, fetched + kColumns, false);
        }
        const int k = col - firstColumn;
        if (k < 0 || k >= kColumns) return Fetch(image, col, tileRow);
        if (!fetched[k]) {
            tiles[k] = Fetch(image, col, tileRow);
            fetched[k] = true;
        }
        return tiles[k];
    }
};

// Paints row y into the tiles of span (the tiles the dab paints in this tile row; null: the tiles
// this row paints), fetching each of them even where this row leaves it untouched.
template <int Bits>
void SpanRow(typename TDabDepth<Bits>::Tiled& image, CImageTile8* mask, const CImage8* texture,
             const TDabParam<typename TDabDepth<Bits>::Style>& p, int y,
             TValueFn<TDabParam<typename TDabDepth<Bits>::Style>> valueFn,
             TWriteFn<TDabParam<typename TDabDepth<Bits>::Style>> writeFn,
             TConstFn<TDabParam<typename TDabDepth<Bits>::Style>> constFn,
             const TTileSpan* span = nullptr,
             TTileRowCache<typename TDabDepth<Bits>::Tiled::TileImage>* cache = nullptr) {
    using Pixel = typename TDabDepth<Bits>::Pixel;
    const TRect& rect = *p.rect;
    if (y < 0 || y >= image.height) return;
    TRowCtx c;
    RowGeometry<Bits>(p, y, int64_t(rect.x) * 8 - p.rowLeft, p.rowTop, c);
    // Renderers clip their rectangle; a caller's row may reach past the image.
    c.any0 = std::max(c.any0, 0);
    c.any1 = std::min(c.any1, image.width);
    c.base = static_cast<uint32_t>(p.maxMode && Bits == 8 ? p.maxLevel : p.style->opacity);
    SetTableFields(p, c);
    c.table = p.falloff.table;
    if (mask) {
        c.maskCursor.mask = mask;
        c.maskCursor.y = p.maskY;
        c.maskCursor.Seek(p.maskX);
        c.maskOffset = p.maskX - rect.x;
    }
    if (p.style->dither) c.noiseRow = NoiseRow(y);
    c.texture = texture;
    if (c.any0 < c.any1 && (c.rimAll || c.full0 > c.any0 || c.full1 < c.any1)) SetRowReaches(p, c);

    int32_t vals[kTile];
    const int row = y / kTile, ty = y & (kTile - 1);
    const TTileSpan tiles = span ? *span : TilesOfRow(c.any0, c.any1);
    for (int col = tiles.first; col < tiles.last; ++col) {
        auto* tile = cache ? cache->Get(image, col, row) : image.GetTile(col, row);
        if (!tile) continue;
        const int s = static_cast<int>(int64_t(col) * kTile);
        const int e = static_cast<int>(std::min<int64_t>(int64_t(s) + kTile, rect.Right()));
        auto paint = [&](int x0, int x1, bool constant) {
            if (x0 >= x1) return;
            void* dst;
            if constexpr (Bits == 1)
                dst = tile->pixels + ty * CImageTile1::kTileRowBytes;
            else
                dst = reinterpret_cast<Pixel*>(tile->pixels) + ty * kTile + (x0 & (kTile - 1));
            if (constant) {
                constFn(p, dst, x0, c.base, x1 - x0);
            } else {
                valueFn(p, c, x0, x1, vals);
                writeFn(p, dst, x0, vals, x1 - x0);
            }
        };
        const int lo = std::max(s, c.any0), hi = std::min(e, c.any1);
        if (constFn && !c.rimAll) {
            // Rim, inside, rim.
            const int a = std::clamp(c.full0, lo, std::max(lo, hi));
            const int b = std::clamp(c.full1, a, std::max(a, hi));
            paint(lo, a, false);
            paint(a, b, true);
            paint(b, hi, false);
        } else {
            paint(lo, hi, false);
        }
    }
}

template <int Bits, class Style>
int FlagsOf(const Style& s, const CImageTile8* mask, const CImage8* texture) {
    int f = 0;
    if (s.falloff) f |= kFalloff;
    if (mask) f |= kMask;
    if (s.dither) f |= kDither;
    if (texture && Bits != 1 && Bits != 32) f |= kTexture;
    if (s.antiAlias) f |= kAntiAlias;
    return f;
}

// The writer of the dab's inside when no per-pixel factor varies its value there, else null.
template <int Bits>
TConstFn<TDabParam<typename TDabDepth<Bits>::Style>> ConstantWriter(
    const typename TDabDepth<Bits>::Style& style, int flags) {
    if (flags & (kFalloff | kMask | kDither | kTexture)) return nullptr;
    return TWriters<Bits>::GetConstant(style);
}

template <int Bits>
void DabSpanT(typename TDabDepth<Bits>::Tiled& image, CImageTile8* mask, const CImage8* texture,
              TDabParam<typename TDabDepth<Bits>::Style>& p, int y) {
    using P = TDabParam<typename TDabDepth<Bits>::Style>;
    if (!p.style || !p.rect) return;
    if (p.style->falloff && !p.falloff.table) return;
    const TRect& rect = *p.rect;
    if (rect.w <= 0 || rect.h <= 0 || int64_t(rect.x) + rect.w > std::numeric_limits<int>::max())
        return;
    const int flags = FlagsOf<Bits>(*p.style, mask, texture);
    SpanRow<Bits>(image, mask, texture, p, y, GetValueFn<Bits, P>(flags),
                  TWriters<Bits>::Get(*p.style), ConstantWriter<Bits>(*p.style, flags));
}

// --- Setup and renderers ------------------------------------------------------------------------

// Weights built earlier for another radius (any radius that shares them with the one they were
// built for), kept for when a stroke's size comes back to it: a pressure stroke swells and thins
// through the same sizes.
struct TKeptWeights {
    uint64_t* table = nullptr;  // malloc'ed, owned; null for an empty slot
    double radius = 0.0;
    int amplitude = 0;
    int kind = 0;
    uint64_t powerBits = 0;
};

// Enough for the quarter-pixel steps of a stroke from a size to twice it at the sizes soft dabs
// are commonly drawn with. Only tables of up to kMaxKeptEntries are kept, so that a thread holds
// at most half a megabyte of them.
constexpr int kKeptWeights = 64;
constexpr int kMaxKeptEntries = 1024;

// The falloff table of the thread's last dab, and what it was built from: a stroke's dabs mostly
// share one radius, and building the table costs a small dab more than painting it.
struct TFalloffCache {
    CFalloffTable table;
    double radius = 0.0;
    int amplitude = 0;
    int kind = 0;
    uint64_t powerBits = 0;
    // The weights again in 32 bits (they are at most 65535), made on first need.
    int32_t* narrow = nullptr;
    int narrowSize = 0;
    bool narrowValid = false;
    // The weight of every key (a pixel centre's squared distance shifted as the lookup shifts it)
    // up to the rim's, -1 for 0, made on first need.
    int32_t* byKey = nullptr;
    int byKeySize = 0;
    bool byKeyValid = false;
    // The first kReg16Keys of them in 16 bits, 0 for none and past the last key; valid with
    // byKey where the dab has no more keys.
    uint16_t byKey16[kReg16Keys] = {};
    bool byKey16Valid = false;
    // Tables of earlier radii, the oldest replaced first.
    TKeptWeights kept[kKeptWeights];
    int keptNext = 0;

    TFalloffCache() = default;
    TFalloffCache(const TFalloffCache&) = delete;
    TFalloffCache& operator=(const TFalloffCache&) = delete;
    ~TFalloffCache() {
        std::free(narrow);
        std::free(byKey);
        for (TKeptWeights& k : kept) std::free(k.table);
    }
};

TFalloffCache& FalloffCache() {
    thread_local TFalloffCache cache;
    return cache;
}

// Whether the thread's cached weights are those of a table built for the dab: the same radius,
// or one whose table holds the same weights. Where only the radius differs, the table's radius
// fields are set to the dab's and what was made from the dab's geometry is dropped.
bool CacheServes(TFalloffCache& cache, double r, int amplitude, int kind, uint64_t powerBits,
                 double power) {
    if (!cache.table.table || cache.amplitude != amplitude || cache.kind != kind ||
        cache.powerBits != powerBits)
        return false;
    if (cache.radius == r) return true;
    if (!SameFalloffWeights(cache.radius, r)) return false;
    SetFalloffTableRadius(cache.table, r, power);
    cache.radius = r;
    cache.byKeyValid = false;
    cache.byKey16Valid = false;
    return true;
}

// The current table goes to the kept ones (in place of the oldest) or, where it is too large to
// keep, is freed: none is left current.
void KeepCurrentWeights(TFalloffCache& cache) {
    if (!cache.table.table) return;
    if (FalloffTableSize(cache.radius) > kMaxKeptEntries) {
        cache.table.Clear();
        return;
    }
    TKeptWeights& slot = cache.kept[cache.keptNext];
    cache.keptNext = (cache.keptNext + 1) % kKeptWeights;
    std::free(slot.table);
    slot.table = cache.table.table;
    slot.radius = cache.radius;
    slot.amplitude = cache.amplitude;
    slot.kind = cache.kind;
    slot.powerBits = cache.powerBits;
    cache.table.table = nullptr;
}

// Makes a kept table of the dab's weights the current one, the current one kept in its place;
// false where none is kept.
bool TakeKeptWeights(TFalloffCache& cache, double r, int amplitude, int kind, uint64_t powerBits,
                     double power) {
    for (TKeptWeights& k : cache.kept) {
        if (!k.table || k.amplitude != amplitude || k.kind != kind || k.powerBits != powerBits ||
            !SameFalloffWeights(k.radius, r))
            continue;
        std::swap(k.table, cache.table.table);
        std::swap(k.radius, cache.radius);
        std::swap(k.amplitude, cache.amplitude);
        std::swap(k.kind, cache.kind);
        std::swap(k.powerBits, cache.powerBits);
        SetFalloffTableRadius(cache.table, r, power);
        cache.radius = r;
        cache.narrowValid = false;
        cache.byKeyValid = false;
        cache.byKey16Valid = false;
        return true;
    }
    return false;
}

void CachedFalloffTable(CFalloffTable& t, double r, int amplitude, int kind, double power) {
    TFalloffCache& cache = FalloffCache();
    uint64_t powerBits;
    std::memcpy(&powerBits, &power, sizeof(powerBits));
    const bool hit = CacheServes(cache, r, amplitude, kind, powerBits, power) ||
                     TakeKeptWeights(cache, r, amplitude, kind, powerBits, power);
    if (hit && CopyFalloffTable(t, cache.table, r)) return;
    cache.narrowValid = false;
    cache.byKeyValid = false;
    BuildFalloffTable(t, r, amplitude, kind, power);
    KeepCurrentWeights(cache);
    if (!t.table || !CopyFalloffTable(cache.table, t, r)) {
        cache.table.Clear();
        return;
    }
    cache.radius = r;
    cache.amplitude = amplitude;
    cache.kind = kind;
    cache.powerBits = powerBits;
}

struct TSharedTable {
    const uint64_t* wide = nullptr;   // null: none could be built
    const int32_t* narrow = nullptr;  // null: none could be allocated
};

// The thread's cached table itself, built first where it does not serve the dab, with its 32-bit
// copy: valid until the thread's next dab of other weights.
TSharedTable SharedFalloffTable(double r, int amplitude, int kind, double power) {
    TFalloffCache& cache = FalloffCache();
    uint64_t powerBits;
    std::memcpy(&powerBits, &power, sizeof(powerBits));
    const bool hit = CacheServes(cache, r, amplitude, kind, powerBits, power) ||
                     TakeKeptWeights(cache, r, amplitude, kind, powerBits, power);
    if (!hit) {
        cache.narrowValid = false;
        cache.byKeyValid = false;
        KeepCurrentWeights(cache);
        BuildFalloffTable(cache.table, r, amplitude, kind, power);
        if (!cache.table.table) return TSharedTable();
        cache.radius = r;
        cache.amplitude = amplitude;
        cache.kind = kind;
        cache.powerBits = powerBits;
    }
    TSharedTable shared;
    shared.wide = cache.table.table;
    if (!cache.narrowValid) {
        const int size = FalloffTableSize(r);
        if (size > cache.narrowSize) {
            std::free(cache.narrow);
            cache.narrow = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * size));
            cache.narrowSize = cache.narrow ? size : 0;
        }
        if (!cache.narrow) return shared;
        for (int i = 0; i < size; ++i) cache.narrow[i] = static_cast<int32_t>(shared.wide[i]);
        cache.narrowValid = true;
    }
    shared.narrow = cache.narrow;
    return shared;
}

// Dabs with more keys than this look their weights up by index: the table would outgrow the caches.
constexpr int64_t kMaxKeys = int64_t(1) << 18;

// The weights by key of the dab p (whose weights SharedFalloffTable has just served), c holding its
// lookup fields: the thread's, kept while the weights are; null where there would be too many keys
// or no memory. Each key's weight is the one its index gives, walked on from the key before.
template <class P>
const int32_t* KeyedWeights(const P& p, const TRowCtx& c) {
    TFalloffCache& cache = FalloffCache();
    if (p.outer2 <= 0 || c.tableOuter <= 0 || !cache.table.table) return nullptr;
    const int64_t keys = ((p.outer2 - 1) >> c.tableShift) + 1;
    if (keys > kMaxKeys) return nullptr;
    if (cache.byKeyValid) return cache.byKey;
    if (keys > cache.byKeySize) {
        std::free(cache.byKey);
        cache.byKey = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * size_t(keys)));
        cache.byKeySize = cache.byKey ? static_cast<int>(keys) : 0;
        if (!cache.byKey) return nullptr;
    }
    const int64_t last = FalloffTableSize(p.r) - 1;
    if (last < 0) return nullptr;
    const uint64_t* table = cache.table.table;
    int64_t index = 0;
    for (int64_t key = 0; key < keys; ++key) {
        const int64_t num = p.tableScale * key;
        while ((index + 1) * c.tableOuter <= num) ++index;
        const uint64_t v = table[std::min(index, last)];
        cache.byKey[key] = v != 0 ? static_cast<int32_t>(v) : -1;
    }
    cache.byKeyValid = true;
    cache.byKey16Valid = keys <= kReg16Keys;
    if (cache.byKey16Valid) {
        std::fill(cache.byKey16, cache.byKey16 + kReg16Keys, uint16_t(0));
        for (int64_t key = 0; key < keys; ++key)
            cache.byKey16[key] = static_cast<uint16_t>(std::max(cache.byKey[key], 0));
    }
    return cache.byKey;
}

// With a source, the falloff table is copied from it instead of being computed again; without
// withTable the record gets none (its caller reads a shared one).
template <class Style>
void SetupDabT(TDabParam<Style>& p, const Style& s, const TRect* rect, double x, double y, double r,
               const CFalloffTable* falloffSource = nullptr, bool withTable = true) {
    p.x = x;
    p.y = y;
    p.r = r;
    p.rect = rect;
    p.style = &s;
    p.small = IsSmallDab(r);
    // Squares are truncated after squaring, not before: truncating 8r and er first would shrink
    // every dab to the next 1/8 (rim: 1/e) pixel below its radius, up to 10% of a small dab's area.
    p.outer2 = static_cast<int64_t>((r * 8) * (r * 8));
    p.centreX8 = static_cast<int32_t>(x * 8);
    p.centreY8 = static_cast<int32_t>(y * 8);
    p.tableScale = static_cast<int32_t>(r * 4);
    p.inner2 = r - 2 > 0 ? static_cast<int64_t>(((r - 2) * 8) * ((r - 2) * 8)) : 0;
    p.supersample = s.supersample;
    p.stepX = s.stepX;
    p.stepY = s.stepY;
    p.maxMode = s.maxMode;
    if constexpr (std::is_same<Style, TDabStyle8>::value)
        p.maxLevel = int32_t(s.colour) * int32_t(s.opacity) / 255;
    else
        p.maxLevel = 0;
    const double e = s.supersample;
    p.radiusE2 = static_cast<int64_t>((e * r) * (e * r));
    p.centreXE = static_cast<int32_t>(e * x);
    p.centreYE = static_cast<int32_t>(e * y);
    p.colour = s.colour;
    const int nx = s.stepX > 0 ? (s.supersample + s.stepX - 1) / s.stepX : 1;
    const int ny = s.stepY > 0 ? (s.supersample + s.stepY - 1) / s.stepY : 1;
    p.samples = std::max(1, nx * ny);
    if (!s.falloff || !withTable)
        p.falloff.Clear();
    else if (falloffSource)
        CopyFalloffTable(p.falloff, *falloffSource, r);
    else
        CachedFalloffTable(p.falloff, r, s.opacity, s.falloffKind, s.falloffPower);
}

// A dab whose fixed-point geometry fits: positive radius, coordinates and sample grid in range.
template <class Style>
bool DabFits(const Style& s, double x, double y, double r) {
    if (!(r > 0) || r > kMaxDabRadius) return false;  // also NaN
    if (!(std::fabs(x) <= kMaxDabCoordinate) || !(std::fabs(y) <= kMaxDabCoordinate)) return false;
    // Below 1 the sample loops would never end; far above, their counts would overflow.
    if (s.supersample < 1 || s.supersample > 256 || s.stepX < 1 || s.stepY < 1) return false;
    const double reach = s.supersample * (std::max(std::fabs(x), std::fabs(y)) + r);
    if (reach >= double(1 << 30)) return false;
    return !(s.falloff && r > kMaxFalloffRadius);
}

// The dab's checks before anything is touched; rect receives the clipped bounds, never empty.
template <class Style, class Image>
bool PrepareDab(const Style& s, const Image& image, const TCircle& c, TRect& rect) {
    if (!DabFits(s, c.x, c.y, c.r)) return false;
    rect = CircleBounds(c);
    return ClipRect(image.width, image.height, rect) && rect.w > 0 && rect.h > 0;
}

// SetupDab of a dab that does not fit: a record its spans paint nothing with.
template <class Style>
bool SetupCheckedDab(TDabParam<Style>& p, const Style& s, const TRect* rect, double x, double y,
                     double r) {
    if (!DabFits(s, x, y, r)) {
        p.falloff.Clear();
        p.style = nullptr;
        p.rect = nullptr;
        return false;
    }
    SetupDabT(p, s, rect, x, y, r);
    return !(s.falloff && !p.falloff.table);
}

// The row fields of p for row y of its rectangle.
template <class P>
void SetRow(P& p, const TDabTarget& target, int y) {
    const TRect& rect = *p.rect;
    p.rowLeft = rect.x * 8 - p.centreX8;
    p.rowTop = y * 8 - p.centreY8;
    p.maskX = int64_t(rect.x) + target.maskDx;
    p.maskY = int64_t(y) + target.maskDy;
}

// Each row fetches every tile its tile row paints, allocating as it goes.
template <int Bits>
bool RenderSerial(const typename TDabDepth<Bits>::Style& style,
                  typename TDabDepth<Bits>::Tiled& image, const TCircle& circle,
                  const TDabTarget& target) {
    using P = TDabParam<typename TDabDepth<Bits>::Style>;
    TRect rect;
    if (!PrepareDab(style, image, circle, rect)) return false;
    P p;
    SetupDabT(p, style, &rect, circle.x, circle.y, circle.r);
    if (style.falloff && !p.falloff.table) return false;
    const int flags = FlagsOf<Bits>(style, target.mask, target.texture);
    const auto valueFn = GetValueFn<Bits, P>(flags);
    const auto writeFn = TWriters<Bits>::Get(style);
    const auto constFn = ConstantWriter<Bits>(style, flags);
    const uint64_t failed = image.CountFailedAllocations();
    TTileSpan span;
    int spanRow = -1;
    for (int y = rect.y; y < rect.Bottom(); ++y) {
        if (y / kTile != spanRow) {
            spanRow = y / kTile;
            span = PaintedTiles<Bits>(p, spanRow);
        }
        SetRow(p, target, y);
        SpanRow<Bits>(image, target.mask, target.texture, p, y, valueFn, writeFn, constFn, &span);
    }
    return image.CountFailedAllocations() == failed;  // rows skip a tile they cannot have
}

// Test hook: every dab through the row renderer above, which the soft renderer below replaces.
std::atomic<bool> g_rowRenderer{false};

// Whether the soft renderer paints the dab: falloff weights composited onto the image, nothing
// else varying a pixel's value.
template <class Style>
bool IsPlainSoftDab(const Style& style, const TDabTarget& target) {
    return style.falloff && style.composite && !style.dither && !target.mask && !target.texture &&
           !g_rowRenderer.load(std::memory_order_relaxed);
}

// The row kernels of each depth; the keyed and small ones may be null.
template <int Bits>
struct TSoftKernels;
template <>
struct TSoftKernels<64> {
    static constexpr int kBlockMask = 7;  // the small kernel's blocks: 8 pixels, a cache line
    static auto Composite(const TDabKernels& k) { return k.composite; }
    static auto Keyed(const TDabKernels& k) { return k.keyed; }
    static auto Small(const TDabKernels& k) { return k.small; }
};
template <>
struct TSoftKernels<32> {
    static constexpr int kBlockMask = 15;
    static auto Composite(const TDabKernels& k) { return k.composite32; }
    static auto Keyed(const TDabKernels& k) { return k.keyed32; }
    static auto Small(const TDabKernels& k) { return k.small32; }
};

// The row renderer's work on a plain soft dab, with what it does per row done once per dab: the
// table is the thread's shared one, not a copy; the lookup fields are set once; each row's painted
// run (pixel centres inside) comes from a square root walked on from the row before, and the tiles
// of a tile row are those of the union of its rows' runs. The same tiles are fetched as often, so
// their counters move as before.
template <int Bits, bool AntiAlias>
bool RenderSoft(const typename TDabDepth<Bits>::Style& style,
                typename TDabDepth<Bits>::Tiled& image, const TCircle& circle) {
    using Pixel = typename TDabDepth<Bits>::Pixel;
    constexpr int kFlags = kFalloff | (AntiAlias ? kAntiAlias : 0);
    TRect rect;
    if (!PrepareDab(style, image, circle, rect)) return false;
    TDabParam<typename TDabDepth<Bits>::Style> p;
    SetupDabT(p, style, &rect, circle.x, circle.y, circle.r, nullptr, false);
    TRowCtx c;
    const TSharedTable shared =
        SharedFalloffTable(circle.r, style.opacity, style.falloffKind, style.falloffPower);
    if (!shared.wide) return false;
    c.table = shared.wide;
    c.base = style.opacity;
    SetTableFields(p, c);
    const TDabKernels& kernels = Kernels();
    const auto falloffFn = shared.narrow ? kernels.falloff32 : kernels.falloff;
    using K = TSoftKernels<Bits>;
    const auto compositeFn = K::Composite(kernels);
    const auto keyedFn = K::Keyed(kernels);
    const auto smallFn = K::Small(kernels);
    // Where the build has it, weights by key composited in one pass.
    const int32_t* byKey = keyedFn && c.narrow && !p.small ? KeyedWeights(p, c) : nullptr;
    const TFalloffCache& cache = FalloffCache();
    // Small dabs on a sub-sample grid the kernel walks, with a 32-bit table it holds in registers.
    const int tableSize = FalloffTableSize(circle.r);
    const bool smallKernel = smallFn && p.small && shared.narrow && p.outer2 > 0 && tableSize > 0 &&
                             tableSize <= kSmallTable && p.supersample <= kSmallReaches &&
                             p.stepX == 1;
    TSmallRun small{};
    int32_t reach[kSmallReaches];
    if (smallKernel) {
        small.table = shared.narrow;
        small.tableSize = tableSize;
        small.outer2 = static_cast<int32_t>(p.outer2);
        small.tableScale = p.tableScale;
        small.reach = reach;
        small.e = p.supersample;
        small.samples = p.samples;
        small.antiAlias = AntiAlias;
    }
    const uint16_t* byKey16 = byKey && cache.byKey16Valid ? cache.byKey16 : nullptr;
    const void* runTable = shared.narrow ? static_cast<const void*>(shared.narrow) : c.table;
    const Pixel colour = style.colour;
    const uint64_t failed = image.CountFailedAllocations();
    int32_t vals[kTile];
    // The painted run of each row of a tile row: pixel centres inside the dab.
    int32_t run0[kTile], run1[kTile];
    int64_t m = -1;
    for (int tileRow = rect.y / kTile; tileRow <= (rect.Bottom() - 1) / kTile; ++tileRow) {
        const int y0 = std::max(rect.y, tileRow * kTile);
        const int y1 = std::min(rect.Bottom(), (tileRow + 1) * kTile);
        int left = rect.Right(), right = rect.x;
        for (int y = y0; y < y1; ++y) {
            const int64_t dy = int64_t(p.centreY8) - 8 * int64_t(y) - 4;
            const int64_t k = p.outer2 - dy * dy;
            int a = rect.x, b = rect.x;
            if (k > 0) {
                m = SqrtBelowNear(k, m);
                a = static_cast<int>(
                    std::clamp<int64_t>(CeilDiv8(p.centreX8 - 4 - m), rect.x, rect.Right()));
                b = static_cast<int>(
                    std::clamp<int64_t>(FloorDiv8(p.centreX8 - 4 + m) + 1, rect.x, rect.Right()));
            } else {
                m = -1;
            }
            run0[y - y0] = a;
            run1[y - y0] = b;
            if (a < b) {
                left = std::min(left, a);
                right = std::max(right, b);
            }
        }
        // The tiles any row of the tile row paints, fetched by every row.
        const TTileSpan span = TilesOfRow(left, right);
        for (int y = y0; y < y1; ++y) {
            const int64_t dy = int64_t(p.centreY8) - 8 * int64_t(y) - 4;
            c.y = y;
            c.dy2 = dy * dy;
            const int any0 = run0[y - y0], any1 = run1[y - y0];
            if (p.small && any0 < any1) SetRowReaches(p, c);
            const int ty = y & (kTile - 1);
            for (int col = span.first; col < span.last; ++col) {
                auto* tile = image.GetTile(col, tileRow);
                if (!tile) continue;
                const int lo = std::max(col * kTile, any0);
                const int hi = std::min(col * kTile + kTile, any1);
                if (lo >= hi) continue;
                Pixel* dst =
                    reinterpret_cast<Pixel*>(tile->pixels) + ty * kTile + (lo & (kTile - 1));
                if (byKey) {
                    const TKeyedRun run{byKey,
                                        byKey16,
                                        static_cast<int32_t>(p.centreX8 - 8 * int64_t(lo) - 4),
                                        static_cast<int32_t>(c.dy2),
                                        static_cast<int32_t>(p.outer2),
                                        c.tableShift};
                    keyedFn(dst, run, colour, hi - lo);
                    continue;
                }
                if (smallKernel && c.reaches) {
                    small.dx0 = static_cast<int32_t>(p.centreX8 - 8 * int64_t(lo) - 4);
                    small.dy2 = static_cast<int32_t>(c.dy2);
                    small.sx0 = static_cast<int32_t>(int64_t(p.supersample) * lo - p.centreXE);
                    small.reachRows = c.reachRows;
                    small.align = lo & K::kBlockMask;
                    small.room = kTile - (lo & (kTile - 1));
                    for (int j = 0; j < c.reachRows; ++j)
                        reach[j] = static_cast<int32_t>(c.reach[j]);
                    smallFn(dst, small, colour, hi - lo);
                    continue;
                }
                if (p.small) {
                    ValueRange<Bits, kFlags, true>(p, c, lo, hi, vals);
                } else if (c.narrow) {
                    const TFalloffRun f{runTable,
                                        static_cast<int32_t>(p.centreX8 - 8 * int64_t(lo) - 4),
                                        static_cast<int32_t>(c.dy2),
                                        static_cast<int32_t>(p.outer2),
                                        p.tableScale,
                                        static_cast<int32_t>(c.tableOuter),
                                        c.tableShift,
                                        c.tableInverseF};
                    falloffFn(f, hi - lo, vals);
                } else {
                    ValueRange<Bits, kFlags, false>(p, c, lo, hi, vals);
                }
                compositeFn(dst, vals, 0, colour, hi - lo);
            }
        }
    }
    return image.CountFailedAllocations() == failed;  // rows skip a tile they cannot have
}

template <int Bits>
struct TBand {
    TDabParam<typename TDabDepth<Bits>::Style>* param = nullptr;
    typename TDabDepth<Bits>::Tiled* image = nullptr;
    const TDabTarget* target = nullptr;
    int rowStart = 0;
    int rowEnd = 0;
};

template <int Bits>
void RunBand(TParallelFuncParam* job) {
    using P = TDabParam<typename TDabDepth<Bits>::Style>;
    auto* band = static_cast<TBand<Bits>*>(job->item);
    P& p = *band->param;
    const TDabTarget& target = *band->target;
    const int flags = FlagsOf<Bits>(*p.style, target.mask, target.texture);
    const auto valueFn = GetValueFn<Bits, P>(flags);
    const auto writeFn = TWriters<Bits>::Get(*p.style);
    const auto constFn = ConstantWriter<Bits>(*p.style, flags);
    TTileRowCache<typename TDabDepth<Bits>::Tiled::TileImage> cache;
    cache.allocate = false;
    TTileSpan span;
    int spanRow = -1;
    for (int y = band->rowStart; y < band->rowEnd; ++y) {
        if (y / kTile != spanRow) {
            spanRow = y / kTile;
            span = PaintedTiles<Bits>(p, spanRow);
        }
        SetRow(p, target, y);
        SpanRow<Bits>(*band->image, target.mask, target.texture, p, y, valueFn, writeFn, constFn,
                      &span, &cache);
    }
}

constexpr int kMaxBands = 8;

template <int Bits>
bool RenderParallel(const typename TDabDepth<Bits>::Style& style,
                    typename TDabDepth<Bits>::Tiled& image, const TCircle& circle,
                    const TDabTarget& target) {
    using P = TDabParam<typename TDabDepth<Bits>::Style>;
    TRect rect;
    if (!PrepareDab(style, image, circle, rect)) return false;
    const int n = ClampThreadCount(kMaxBands);
    P params[kMaxBands];
    const int bandHeight = (rect.h + n - 1) / n;
    for (int i = 0; i < n; ++i) {
        // Every band reads its own falloff table, a copy of the first band's.
        SetupDabT(params[i], style, &rect, circle.x, circle.y, circle.r,
                  i > 0 ? &params[0].falloff : nullptr);
        if (style.falloff && !params[i].falloff.table) return false;
    }
    // The tiles the serial renderer would paint, and no others. Bands skip a tile that could not
    // be had, so the dab is then only partly painted: reported as a failure below.
    const uint64_t failed = image.CountFailedAllocations();
    for (int row = rect.y / kTile; row <= (rect.Bottom() - 1) / kTile; ++row) {
        const TTileSpan span = PaintedTiles<Bits>(params[0], row);
        for (int col = span.first; col < span.last; ++col) image.GetTile(col, row);
    }
    const bool allTiles = image.CountFailedAllocations() == failed;
    TBand<Bits> bands[kMaxBands];
    void* items[kMaxBands];
    for (int i = 0; i < n; ++i) {
        bands[i].param = &params[i];
        bands[i].image = &image;
        bands[i].target = &target;
        bands[i].rowStart = rect.y + i * bandHeight;
        bands[i].rowEnd = std::min(rect.y + (i + 1) * bandHeight, rect.Bottom());
        items[i] = &bands[i];
    }
    TParallelFunc func(&RunBand<Bits>);
    func.Run(items, static_cast<size_t>(n));
    return allTiles;
}

int SaturatedInt(double v) {
    if (!(v == v)) return 0;
    if (v <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (v >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

}  // namespace

// --- Public entry points ------------------------------------------------------------------------

TRect CircleBounds(const TCircle& c) {
    const int64_t left = SaturatedInt(std::floor(c.x - c.r));
    const int64_t top = SaturatedInt(std::floor(c.y - c.r));
    const int64_t right = SaturatedInt(std::ceil(c.x + c.r));
    const int64_t bottom = SaturatedInt(std::ceil(c.y + c.r));
    const int64_t kMax = std::numeric_limits<int>::max();
    return TRect(static_cast<int>(left), static_cast<int>(top),
                 static_cast<int>(std::clamp<int64_t>(right - left, -kMax, kMax)),
                 static_cast<int>(std::clamp<int64_t>(bottom - top, -kMax, kMax)));
}

uint64_t DabComposite64(uint64_t old, uint64_t colour, uint32_t value) {
    constexpr uint64_t kRgb = 0x0000FFFFFFFFFFFFull;
    const uint64_t oa = old >> 48, ca = colour >> 48, v = value;
    if (oa == 0) return v >= 65535 ? colour : (colour & kRgb) | (Div65535(ca * v) << 48);
    if (ca == 65535 && v >= 65535) return colour;
    if (oa == 65535) {
        const uint64_t k = Div65535(ca * v);
        const TPixel64 o = TPixel64::FromWord(old), s = TPixel64::FromWord(colour);
        auto ch = [k](uint64_t oc, uint64_t sc) {
            const uint64_t z = sc * k + oc * (65535 - k) + 1;
            return static_cast<uint16_t>((z + (z >> 16)) >> 16);
        };
        return TPixel64{ch(o.b, s.b), ch(o.g, s.g), ch(o.r, s.r), 65535}.ToWord();
    }
    TPixel64 d = TPixel64::FromWord(old);
    BlendLayerNormal64(d, TPixel64::FromWord(colour), static_cast<uint16_t>(v));
    return d.ToWord();
}

bool RenderDab1(const TDabStyle8& s, CImageTile1& image, const TCircle& c, const TDabTarget& t) {
    return RenderSerial<1>(s, image, c, t);
}
bool RenderDab8(const TDabStyle8& s, CImageTile8& image, const TCircle& c, const TDabTarget& t) {
    return RenderSerial<8>(s, image, c, t);
}
bool RenderDab16(const TDabStyle16& s, CImageTile16& image, const TCircle& c, const TDabTarget& t) {
    return RenderSerial<16>(s, image, c, t);
}
bool RenderDab32(const TDabStyle32& s, CImageTile32& image, const TCircle& c, const TDabTarget& t) {
    if (IsPlainSoftDab(s, t))
        return s.antiAlias ? RenderSoft<32, true>(s, image, c) : RenderSoft<32, false>(s, image, c);
    return RenderSerial<32>(s, image, c, t);
}
bool RenderDab64(const TDabStyle64& s, CImageTile64& image, const TCircle& c, const TDabTarget& t) {
    if (IsPlainSoftDab(s, t))
        return s.antiAlias ? RenderSoft<64, true>(s, image, c) : RenderSoft<64, false>(s, image, c);
    return RenderSerial<64>(s, image, c, t);
}

bool RenderDabParallel1(const TDabStyle8& s, CImageTile1& image, const TCircle& c,
                        const TDabTarget& t) {
    return RenderParallel<1>(s, image, c, t);
}
bool RenderDabParallel8(const TDabStyle8& s, CImageTile8& image, const TCircle& c,
                        const TDabTarget& t) {
    return RenderParallel<8>(s, image, c, t);
}
bool RenderDabParallel16(const TDabStyle16& s, CImageTile16& image, const TCircle& c,
                         const TDabTarget& t) {
    return RenderParallel<16>(s, image, c, t);
}

bool DrawDab1(const TDabStyle8& s, CImageTile1& image, const TCircle& c, const TDabTarget& t) {
    return c.r >= kParallelDabRadius ? RenderParallel<1>(s, image, c, t)
                                     : RenderSerial<1>(s, image, c, t);
}
bool DrawDab8(const TDabStyle8& s, CImageTile8& image, const TCircle& c, const TDabTarget& t) {
    return c.r >= kParallelDabRadius ? RenderParallel<8>(s, image, c, t)
                                     : RenderSerial<8>(s, image, c, t);
}
bool DrawDab16(const TDabStyle16& s, CImageTile16& image, const TCircle& c, const TDabTarget& t) {
    return c.r >= kParallelDabRadius ? RenderParallel<16>(s, image, c, t)
                                     : RenderSerial<16>(s, image, c, t);
}

bool SetupDab8(TDabParam8& p, const TDabStyle8& s, const TRect* rect, double x, double y,
               double r) {
    return SetupCheckedDab(p, s, rect, x, y, r);
}
bool SetupDab16(TDabParam16& p, const TDabStyle16& s, const TRect* rect, double x, double y,
                double r) {
    return SetupCheckedDab(p, s, rect, x, y, r);
}
bool SetupDab64(TDabParam64& p, const TDabStyle64& s, const TRect* rect, double x, double y,
                double r) {
    return SetupCheckedDab(p, s, rect, x, y, r);
}

void DabSpan8(CImageTile8& image, CImageTile8* mask, const CImage8* texture, TDabParam8& p, int y) {
    DabSpanT<8>(image, mask, texture, p, y);
}

const uint64_t* DabFalloffWeights(double r, int amplitude, int kind, double power) {
    return SharedFalloffTable(r, amplitude, kind, power).wide;
}

void ForgetFalloffWeights() {
    TFalloffCache& cache = FalloffCache();
    cache.table.Clear();
    cache.narrowValid = false;
    cache.byKeyValid = false;
    cache.byKey16Valid = false;
    for (TKeptWeights& k : cache.kept) {
        std::free(k.table);
        k = TKeptWeights();
    }
    cache.keptNext = 0;
}

void DabCompositeRow64(uint64_t* d, const int32_t* vals, int32_t v, uint64_t colour, int n) {
    Kernels().composite(d, vals, v, colour, n);
}

TDabCompositeRowFn DabCompositeRowKernel() {
    return Kernels().composite;
}

bool SetDabKernelLevel(int level) {
    if (level >= 0) return g_kernels.Force(level) && SetDabTileKernelLevel(level);
    g_kernels.ForceBest();
    return SetDabTileKernelLevel(-1);
}

void ForceDabRowRenderer(bool on) {
    g_rowRenderer.store(on, std::memory_order_relaxed);
}

void ForceDabScalarFalloff(bool on) {
    g_scalarFalloff.store(on, std::memory_order_relaxed);
    SetDabTileScalarValues(on);
}

int DabNoise(int x, int y) {
    return NoiseRow(y)[x & (kNoiseSize - 1)];
}

void ReseedDabNoise() {
    std::lock_guard<std::mutex> lock(g_noiseMutex);
    FillNoise();
}

}  // namespace neet
