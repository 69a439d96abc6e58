#include "image/transform/quad_mapper.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "image/plain/pixel_access.h"
#include "image/plain/texture_cover.h"
#include "image/tiles/sample.h"
#include "image/tiles/tile_image.h"
#include "image/transform/quad.h"
#include "image/transform/quad_scan.h"

namespace neet {

namespace {

bool gFastPaths = true;

// Corners beyond this keep every 16.16 product of the row set-up inside 64 bits (2^30 pixels
// times the largest step of 1000, times 65536, is below 2^57).
constexpr double kMaxCorner = 1073741824.0;
constexpr int kTile = 128;

// --- Samplers (chosen once per draw) -----------------------------------------------------------
// The tiled images' own samplers, which take the mapper's 64-bit positions whole. A sampler with
// a Row reads a run of positions in one call; the direct rows use it.

template <class Tile>
struct TSampleNearest {
    static typename Tile::Pixel Get(const Tile& src, int64_t u, int64_t v) {
        typename Tile::Pixel out = 0;
        src.SampleNearest(u, v, out);
        return out;
    }
    // The point sampler's values, read a tile at a time: each run of samples in one tile comes
    // from its block (or its fill) without looking the tile up again.
    static void Row(const Tile& src, int64_t u, int64_t v, int64_t du, int64_t dv, int n,
                    typename Tile::Pixel* out) {
        using Pixel = typename Tile::Pixel;
        constexpr int64_t N = Tile::kTileSize;
        // Wrapping words, as the bilinear rows step.
        uint64_t ux = static_cast<uint64_t>(u), uy = static_cast<uint64_t>(v);
        const uint64_t sx = static_cast<uint64_t>(du), sy = static_cast<uint64_t>(dv);
        int i = 0;
        while (i < n) {
            const int64_t px = static_cast<int64_t>(ux) >> 16, py = static_cast<int64_t>(uy) >> 16;
            if (static_cast<uint64_t>(px) >= static_cast<uint64_t>(src.width) ||
                static_cast<uint64_t>(py) >= static_cast<uint64_t>(src.height)) {
                out[i++] = 0;
                ux += sx;
                uy += sy;
                continue;
            }
            const int64_t cx = px & ~(N - 1), cy = py & ~(N - 1);
            const int index = static_cast<int>(px / N) + static_cast<int>(py / N) * src.columns;
            const auto* tile = src.tiles[index];
            const Pixel* block = tile ? reinterpret_cast<const Pixel*>(tile->pixels) : nullptr;
            const Pixel fill = src.fills[index];
            do {
                const int64_t qx = (static_cast<int64_t>(ux) >> 16) - cx;
                const int64_t qy = (static_cast<int64_t>(uy) >> 16) - cy;
                if (static_cast<uint64_t>(qx) >= uint64_t(N) ||
                    static_cast<uint64_t>(qy) >= uint64_t(N))
                    break;
                out[i++] = block ? block[qy * N + qx] : fill;
                ux += sx;
                uy += sy;
            } while (i < n);
        }
    }
};

template <class Tile>
struct TSampleNearestWrap {
    static typename Tile::Pixel Get(const Tile& src, int64_t u, int64_t v) {
        return src.SampleWrap(u, v);
    }
};

template <class Tile>
struct TSampleBilinear {
    static typename Tile::Pixel Get(const Tile& src, int64_t u, int64_t v) {
        typename Tile::Pixel out = 0;
        src.SampleBilinear(u, v, out);
        return out;
    }
    static void Row(const Tile& src, int64_t u, int64_t v, int64_t du, int64_t dv, int n,
                    typename Tile::Pixel* out) {
        src.SampleBilinearRow(u, v, du, dv, n, out);
    }
};

template <class Tile>
struct TSampleBilinearWrap {
    static typename Tile::Pixel Get(const Tile& src, int64_t u, int64_t v) {
        typename Tile::Pixel out = 0;
        src.SampleBilinearWrap(u, v, out);
        return out;
    }
};

template <class Tile>
struct TSampleBicubic {
    static typename Tile::Pixel Get(const Tile& src, int64_t u, int64_t v) {
        typename Tile::Pixel out = 0;
        src.SampleBicubic(u, v, out, false);
        return out;
    }
};

template <class Sampler, class = void>
constexpr bool kSamplesRows = false;
template <class Sampler>
constexpr bool kSamplesRows<Sampler, std::void_t<decltype(&Sampler::Row)>> = true;

// --- Coverage ----------------------------------------------------------------------------------

using TCoverContext = TCoverInputs<CImageTile8>;

template <bool kMask, class Texture>
using TCover = TRowCover<CImageTile8, kMask, Texture>;

// --- Rows --------------------------------------------------------------------------------------

// Dst is the destination (a tiled image, or a flat 16-bit one), Src the source tiled image.
template <class Dst, class Src = Dst>
struct TMapJob {
    const CQuadPlotter* plotter = nullptr;
    Dst* dst = nullptr;
    const Src* src = nullptr;
    TCoverContext cover;
};

template <class Dst, class Src = Dst>
using TRowFunc = void (*)(const TMapJob<Dst, Src>& job, int r, int x0, int x1, int64_t u, int64_t v,
                          int64_t du, int64_t dv);

// A 1-bit sample goes to the plotter as a bit, so that it picks its own Plot.
template <class Src>
auto AsSample(typename Src::Pixel p) {
    if constexpr (Src::kBitsPerPixel == 1) {
        return TBitSample{uint8_t(p & 1)};
    } else {
        return p;
    }
}

template <class Dst, class Src, class Sampler, class Cover>
void MapRow(const TMapJob<Dst, Src>& job, int r, int x0, int x1, int64_t u, int64_t v, int64_t du,
            int64_t dv) {
    const CQuadPlotter& plotter = *job.plotter;
    Dst& dst = *job.dst;
    const Src& src = *job.src;
    Cover cover(job.cover, x0, r);
    for (int x = x0; x < x1; ++x, u += du, v += dv) {
        const int c = cover.Next(x);
        if (c == 0) continue;
        plotter.Plot(dst, x, r, AsSample<Src>(Sampler::Get(src, u, v)), c);
    }
}

// One plot written straight into a pixel of an allocated tile: the same kernel the plotter's
// Plot reaches on the tiled image, with the plotter's strength taken once per draw.
template <class Tile>
struct TDirectPlot;
template <>
struct TDirectPlot<CImageTile8> {
    int s;
    void operator()(uint8_t& d, uint8_t level, int c) const {
        const int f = s == 255 ? level : CQuadPlotter::Mul(s, level);
        d = BlendValueTrunc8(d, 255, c == 255 ? f : CQuadPlotter::Mul(c, f));
    }
};
template <>
struct TDirectPlot<CImageTile16> {
    int s;
    void operator()(uint16_t& d, uint16_t level, int c) const {
        d = PaintValue16(d, level, CQuadPlotter::WideCoverage(s, c));
    }
};
template <>
struct TDirectPlot<CImageTile32> {
    int s;
    void operator()(uint32_t& d, uint32_t p, int c) const {
        const int a = CQuadPlotter::Mul(c, s);
        // The common cases of the paint kernel: onto a transparent pixel or an opaque source.
        if (a >= 255 && ((d >> 24) == 0 || (p >> 24) == 255))
            d = p;
        else
            d = PaintPixelValue32(d, p, a);
    }
};
template <>
struct TDirectPlot<CImageTile64> {
    int s;
    void operator()(uint64_t& d, uint64_t p, int c) const {
        TPixel64 t = TPixel64::FromWord(d);
        BlendLayerNormal64(t, TPixel64::FromWord(p), uint16_t(CQuadPlotter::WideCoverage(s, c)));
        d = t.ToWord();
    }
};

// Rows written straight into allocated destination tiles (one counter step per tile run),
// through the plotter wherever a tile does not exist yet, so that writes keeping a fill
// allocate nothing.
template <class Tile, class Sampler, class Cover>
void MapRowDirect(const TMapJob<Tile>& job, int r, int x0, int x1, int64_t u, int64_t v, int64_t du,
                  int64_t dv) {
    using Pixel = typename Tile::Pixel;
    const CQuadPlotter& plotter = *job.plotter;
    Tile& dst = *job.dst;
    const Tile& src = *job.src;
    const TDirectPlot<Tile> plot{plotter.Strength()};
    Cover cover(job.cover, x0, r);
    const int rowBase = (r / kTile) * dst.columns;
    const int ty = r & (kTile - 1);
    int x = x0;
    while (x < x1) {
        const int index = rowBase + x / kTile;
        const int end = std::min(x1, (x / kTile + 1) * kTile);
        auto* tile = dst.tiles[index];
        Pixel* row = tile ? reinterpret_cast<Pixel*>(tile->pixels) + ty * kTile : nullptr;
        bool direct = false;
        // A run is at most one tile wide.
        [[maybe_unused]] Pixel samples[kTile];
        [[maybe_unused]] const int first = x;
        if constexpr (kSamplesRows<Sampler>) Sampler::Row(src, u, v, du, dv, end - x, samples);
        for (; x < end; ++x, u += du, v += dv) {
            const int c = cover.Next(x);
            if (c == 0) continue;
            Pixel p;
            if constexpr (kSamplesRows<Sampler>) {
                p = samples[x - first];
            } else {
                p = Sampler::Get(src, u, v);
            }
            if (row) {
                plot(row[x & (kTile - 1)], p, c);
                direct = true;
            } else {
                plotter.Plot(dst, x, r, p, c);
                if ((tile = dst.tiles[index]) != nullptr)
                    row = reinterpret_cast<Pixel*>(tile->pixels) + ty * kTile;
            }
        }
        if (direct) dst.TouchTile(index);
    }
}

// 1-bit tiles hold packed bits: their rows always go through the plotter, as do rows into
// another depth.
template <class Dst, class Src, class Sampler, class Cover>
TRowFunc<Dst, Src> RowFor() {
    if constexpr (std::is_same_v<Dst, Src> && Src::kBitsPerPixel != 1) {
        if (gFastPaths) return MapRowDirect<Src, Sampler, Cover>;
    }
    return MapRow<Dst, Src, Sampler, Cover>;
}

template <class Dst, class Src, class Sampler, class Texture>
TRowFunc<Dst, Src> PickMask(const TCoverContext& k) {
    return k.mask ? RowFor<Dst, Src, Sampler, TCover<true, Texture>>()
                  : RowFor<Dst, Src, Sampler, TCover<false, Texture>>();
}

template <class Dst, class Src, class Sampler>
TRowFunc<Dst, Src> PickCover(const TCoverContext& k, int mode) {
    if (!k.texture) return PickMask<Dst, Src, Sampler, TNoTexture>(k);
    TRowFunc<Dst, Src> row = nullptr;
    // A mode of no known kind subtracts, the plotter's default.
    if (mode != kTextureBlend && mode != kTextureMultiply) mode = kTextureSubtract;
    WithTextureCover<false>(mode, k.strength, [&](auto cover) {
        row = PickMask<Dst, Src, Sampler, decltype(cover)>(k);
    });
    return row;
}

// The sampling a draw uses: 1-bit images have only the nearest read, and a quality other than
// bilinear or bicubic samples the nearest pixel.
template <class Tile>
int SamplingOf(const CQuadPlotter& plotter) {
    if (Tile::kBitsPerPixel == 1) return 0;
    return plotter.quality == 1 || plotter.quality == 2 ? plotter.quality : 0;
}

template <class Dst, class Src>
TRowFunc<Dst, Src> PickRow(const CQuadPlotter& plotter, const TCoverContext& k) {
    constexpr int kBits = Src::kBitsPerPixel;
    const int mode = plotter.textureMode;
    const int quality = SamplingOf<Src>(plotter);
    if constexpr (kBits != 1) {
        if (quality == 1) {
            return plotter.wrap ? PickCover<Dst, Src, TSampleBilinearWrap<Src>>(k, mode)
                                : PickCover<Dst, Src, TSampleBilinear<Src>>(k, mode);
        }
        if (quality == 2) return PickCover<Dst, Src, TSampleBicubic<Src>>(k, mode);
    }
    return plotter.wrap ? PickCover<Dst, Src, TSampleNearestWrap<Src>>(k, mode)
                        : PickCover<Dst, Src, TSampleNearest<Src>>(k, mode);
}

template <class T>
constexpr bool kTiled = false;
template <class T, int N>
constexpr bool kTiled<CImageTile<T, N>> = true;

template <class Dst>
bool HasStore(const Dst& dst) {
    if constexpr (kTiled<Dst>) {
        return dst.tiles != nullptr;
    } else {
        return dst.Pixels() != nullptr;
    }
}

template <class Dst, class Src>
bool MapQuad(const CQuadPlotter& plotter, Dst& dst, const Src& src, const CImageTile8* mask,
             const TQuadPoints& quad, const TMapClip* clipIn) {
    if (quad.count < 3 || quad.count > 4) return false;
    if (!IsQuadMappable(quad)) return false;
    if (src.width <= 0 || src.height <= 0 || dst.width <= 0 || dst.height <= 0 || !HasStore(dst))
        return true;
    TMapClip clip{0, 0, dst.width, dst.height};
    if (clipIn) {
        clip.x0 = std::max(clip.x0, clipIn->x0);
        clip.y0 = std::max(clip.y0, clipIn->y0);
        clip.x1 = std::min(clip.x1, clipIn->x1);
        clip.y1 = std::min(clip.y1, clipIn->y1);
        if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1) return true;
    }

    TMapJob<Dst, Src> job;
    job.plotter = &plotter;
    job.dst = &dst;
    job.src = &src;
    job.cover.mask = mask;
    const CImage8* texture = plotter.texture;
    if (texture && texture->width > 0 && texture->height > 0 && texture->pixels) {
        job.cover.texture = texture;
        job.cover.strength = std::clamp(plotter.textureStrength, 0, 255);
        job.cover.offsetX = plotter.textureOffsetX;
        job.cover.offsetY = plotter.textureOffsetY;
    }
    const TRowFunc<Dst, Src> rowFunc = PickRow<Dst, Src>(plotter, job.cover);
    const int quality = SamplingOf<Src>(plotter);

    CQuadScan scan(quad, dst.width, dst.height, quality != 0);
    const int r0 = std::max(scan.FirstRow(), clip.y0), r1 = std::min(scan.LastRow(), clip.y1 - 1);
    TQuadRow row;
    for (int r = r0; r <= r1; ++r) {
        if (!scan.Row(r, row)) continue;
        const int s = std::max(row.s, clip.x0), e = std::min(row.e, clip.x1);
        if (s >= e) continue;
        const int64_t skip = s - row.s;
        rowFunc(job, r, s, e, row.u + skip * row.du, row.v + skip * row.dv, row.du, row.dv);
    }
    return true;
}

}  // namespace

bool IsQuadMappable(const TQuadPoints& quad) {
    for (int i = 0; i < quad.count && i < 4; ++i) {
        const TQuadPoint& p = quad.points[i];
        // Written so that NaN fails every comparison.
        if (!(std::fabs(p.x) <= kMaxCorner && std::fabs(p.y) <= kMaxCorner &&
              std::fabs(p.u) <= kMaxCorner && std::fabs(p.v) <= kMaxCorner))
            return false;
    }
    return true;
}

void SetQuadMapperFastPaths(bool on) {
    gFastPaths = on;
}

// The entries of each pair of depths; the clipped ones take a clip rectangle as well.
#define NEET_QUAD_ENTRY(Name, Dst, Src)                                                       \
    bool Name(const CQuadPlotter& plotter, Dst& dst, const Src& src, const CImageTile8* mask, \
              const TQuadPoints& quad) {                                                      \
        return MapQuad(plotter, dst, src, mask, quad, nullptr);                               \
    }
#define NEET_QUAD_CLIPPED(Tile)                                                         \
    bool DrawMappedQuadClipped(const CQuadPlotter& plotter, Tile& dst, const Tile& src, \
                               const CImageTile8* mask, const TQuadPoints& quad,        \
                               const TMapClip& clip) {                                  \
        return MapQuad(plotter, dst, src, mask, quad, &clip);                           \
    }

NEET_QUAD_ENTRY(DrawMappedQuad1, CImageTile1, CImageTile1)
NEET_QUAD_ENTRY(DrawMappedQuad8, CImageTile8, CImageTile8)
NEET_QUAD_ENTRY(DrawMappedQuad16, CImageTile16, CImageTile16)
NEET_QUAD_ENTRY(DrawMappedQuad32, CImageTile32, CImageTile32)
NEET_QUAD_ENTRY(DrawMappedQuad64, CImageTile64, CImageTile64)
NEET_QUAD_CLIPPED(CImageTile1)
NEET_QUAD_CLIPPED(CImageTile8)
NEET_QUAD_CLIPPED(CImageTile16)
NEET_QUAD_CLIPPED(CImageTile32)
NEET_QUAD_CLIPPED(CImageTile64)
NEET_QUAD_ENTRY(MapQuadTile1, CImageTile32, CImageTile1)
NEET_QUAD_ENTRY(MapQuadTile8, CImageTile32, CImageTile8)
NEET_QUAD_ENTRY(MapQuadTile16, CImageTile32, CImageTile16)
NEET_QUAD_ENTRY(MapQuadTile64, CImageTile32, CImageTile64)
NEET_QUAD_ENTRY(MapQuadTile16ToImage16, CImage16, CImageTile16)

#undef NEET_QUAD_CLIPPED
#undef NEET_QUAD_ENTRY

}  // namespace neet
