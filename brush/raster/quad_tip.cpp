// Tip-mapped quads: the shared quad scan gives each row's columns and 16.16 tip positions, and
// a row function chosen once per call for the sampling, the mask, the texture mode and the plot
// samples, covers and plots every pixel of the row.
#include "brush/raster/quad_tip.h"

#include <algorithm>
#include <climits>
#include <type_traits>
#include <vector>

#include "image/plain/pixel_access.h"
#include "image/plain/resample.h"
#include "image/plain/texture_cover.h"
#include "image/tiles/sample.h"
#include "image/transform/quad_mapper.h"
#include "image/transform/quad_scan.h"

namespace neet {

namespace {

// The primary template stays undefined, so a tip image type other than the two specialised below
// fails to compile instead of getting a wrong pixel type.
template <class Img>
struct TTipPixel;
template <>
struct TTipPixel<CImage8> {
    using Type = uint8_t;
};
template <>
struct TTipPixel<CImage32> {
    using Type = uint32_t;
};

// The tip's rows looked up once per call: a 32-bit image may address its pixels through
// virtual calls, which would otherwise be paid per sample.
template <class Img>
struct TTipRows {
    using Pixel = typename TTipPixel<Img>::Type;

    const Img* img = nullptr;
    // Entry y points at pixel (0, y) of the image's own storage. The pointers are borrowed, so the
    // image must outlive this table and keep its pixels in place.
    std::vector<const Pixel*> rows;
    int width = 0;
    int height = 0;

    // Takes the size as it stands, so FillQuadTipT tests HasPixels before building one.
    explicit TTipRows(const Img& image) : img(&image), width(image.width), height(image.height) {
        rows.resize(static_cast<size_t>(height));
        for (int y = 0; y < height; ++y)
            rows[static_cast<size_t>(y)] = image.PixelPtrUnchecked(0, y);
    }
    // No range check: each sampler must bring x and y into the tip first, by rejecting or by
    // wrapping.
    Pixel At(int x, int y) const { return rows[static_cast<size_t>(y)][x]; }
};

// Guards the narrowing to int in front of the samplers that take int positions. In 16.16 the
// largest value that passes lies just below pixel 32768; without the test a larger one could wrap
// back into the tip.
inline bool InInt(int64_t v) {
    return v >= INT_MIN && v <= INT_MAX;
}

// Bilinear over four taps wrapped by floor modulo: the x + 1 and y + 1 taps of the last column
// and row are the first column and row.
template <class Pixel, class At>
Pixel WrapBilinear(const At& at, int w, int h, int64_t u, int64_t v) {
    // The shift rounds down, also for negative positions, and the modulo then lands in 0..w-1.
    // With w = 4 and u = -0x8000 (half a pixel left of the tip) the shift gives -1, x0 becomes 3
    // and x1 becomes 0, so the read mixes the last and first columns.
    const int x0 = static_cast<int>(WrapFloorMod64(u >> 16, w));
    const int y0 = static_cast<int>(WrapFloorMod64(v >> 16, h));
    // x0 and y0 are already in range, so one comparison replaces a second modulo. In a tip one
    // pixel wide both taps are column 0.
    const int x1 = x0 + 1 == w ? 0 : x0 + 1, y1 = y0 + 1 == h ? 0 : y0 + 1;
    return MixBilinearTaps<Pixel>(at(x0, y0), at(x1, y0), at(x0, y1), at(x1, y1),
                                  BilinearWeights(FractionByte(u), FractionByte(v)));
}

// --- Samplers, at 16.16 tip positions -----------------------------------------------------------

struct TTipNearest {
    template <class Img>
    static auto Get(const TTipRows<Img>& t, int64_t u, int64_t v) {
        using Pixel = typename TTipRows<Img>::Pixel;
        const int64_t x = u >> 16, y = v >> 16;
        // The unsigned cast folds two tests into one: x = -1 turns into 2^64 - 1, which is beyond
        // any width.
        if (static_cast<uint64_t>(x) >= static_cast<uint64_t>(t.width) ||
            static_cast<uint64_t>(y) >= static_cast<uint64_t>(t.height))
            return Pixel(0);
        return t.At(static_cast<int>(x), static_cast<int>(y));
    }
};
struct TTipNearestWrap {
    template <class Img>
    static auto Get(const TTipRows<Img>& t, int64_t u, int64_t v) {
        return t.At(static_cast<int>(WrapFloorMod64(u >> 16, t.width)),
                    static_cast<int>(WrapFloorMod64(v >> 16, t.height)));
    }
};
// Positions beyond the int range lie far outside any tip, where the samplers read 0.
struct TTipBilinear {
    template <class Img>
    static auto Get(const TTipRows<Img>& t, int64_t u, int64_t v) {
        typename TTipRows<Img>::Pixel out = 0;
        // Outside the int range the call is skipped and out keeps its initial 0.
        if (InInt(u) && InInt(v))
            SampleFixed(*t.img, static_cast<int>(u), static_cast<int>(v), out);
        return out;
    }
};
struct TTipBilinearWrap {
    template <class Img>
    static auto Get(const TTipRows<Img>& t, int64_t u, int64_t v) {
        using Pixel = typename TTipRows<Img>::Pixel;
        // Needs no InInt test, because the position is reduced modulo the tip size in 64 bits
        // before it is narrowed.
        return WrapBilinear<Pixel>([&t](int x, int y) { return t.At(x, y); }, t.width, t.height, u,
                                   v);
    }
};
struct TTipBicubic {
    template <class Img>
    static auto Get(const TTipRows<Img>& t, int64_t u, int64_t v) {
        typename TTipRows<Img>::Pixel out = 0;
        if (InInt(u) && InInt(v))
            SampleBicubic(*t.img, static_cast<int>(u), static_cast<int>(v), out, false);
        return out;
    }
};
// A sampling of no known kind samples nothing.
struct TTipZero {
    template <class Img>
    static auto Get(const TTipRows<Img>&, int64_t, int64_t) {
        return typename TTipRows<Img>::Pixel(0);
    }
};

// --- Plots ------------------------------------------------------------------------------------
// The plotter's own Plot, except that the 16-bit maximum write is chosen once per call.

struct TPlotDefault {
    // The job's strength arrives in the unnamed int and is dropped here, as Plot is called on the
    // plotter itself.
    template <class Tile, class Sample>
    static void Do(const CQuadPlotter& p, int, Tile& dst, int x, int y, Sample s, int c) {
        p.Plot(dst, x, y, s, c);
    }
};
struct TPlotBlend16 {
    static void Do(const CQuadPlotter&, int st, CImageTile16& dst, int x, int y, uint8_t s, int c) {
        // The 8-bit sample moves into the high byte, so 255 is plotted as 65280. The strength
        // enters through the coverage.
        dst.BlendPixel(x, y, uint16_t(s << 8), CQuadPlotter::WideCoverage(st, c));
    }
};
struct TPlotMax16 {
    static void Do(const CQuadPlotter&, int st, CImageTile16& dst, int x, int y, uint8_t s, int c) {
        // Strength scales the coverage first, and the sample multiplies the result: a sample of
        // 255 with a scaled coverage of 255 writes 65025, which still fits 16 bits.
        dst.MaxPixel(x, y, uint16_t(s * CQuadPlotter::Mul(c, st)));
    }
};

// --- Rows ---------------------------------------------------------------------------------------

using TCoverContext = TCoverInputs<CImageTile8>;

// Everything a row function needs that stays the same from row to row. The pointers are borrowed
// from the FillQuadTipT call that builds the job and are valid for its duration.
template <class Tile, class Img>
struct TTipJob {
    const CQuadPlotter* plotter = nullptr;
    int strength = 255;
    Tile* dst = nullptr;
    const TTipRows<Img>* tip = nullptr;
    TCoverContext cover;
};

// All template combinations share this signature, which lets one pointer stand for the whole
// choice. Columns run from x0 up to but not including x1; u and v are the tip position at x0, du
// and dv the step per column.
template <class Tile, class Img>
using TTipRowFunc = void (*)(const TTipJob<Tile, Img>& job, int r, int x0, int x1, int64_t u,
                             int64_t v, int64_t du, int64_t dv);

template <class Tile, class Img, class Sampler, class Cover, class Plot>
void TipRow(const TTipJob<Tile, Img>& job, int r, int x0, int x1, int64_t u, int64_t v, int64_t du,
            int64_t dv) {
    const CQuadPlotter& plotter = *job.plotter;
    const TTipRows<Img>& tip = *job.tip;
    Tile& dst = *job.dst;
    Cover cover(job.cover, x0, r);
    // The steps sit in the loop header so that a pixel skipped by continue still advances the tip
    // position.
    for (int x = x0; x < x1; ++x, u += du, v += dv) {
        // Asked once for each column in rising order, also for those that end up unpainted. Zero
        // coverage then saves the sampling and the plot, whereas a zero sample is still plotted.
        const int c = cover.Next(x);
        if (c == 0) continue;
        Plot::Do(plotter, job.strength, dst, x, r, Sampler::Get(tip, u, v), c);
    }
}

template <class Tile, class Img, class Sampler, class Plot, class Texture>
TTipRowFunc<Tile, Img> PickMask(const TCoverContext& k) {
    // Whether there is a mask becomes a template argument here, so the row loop does not test for
    // it per pixel.
    return k.mask ? TipRow<Tile, Img, Sampler, TRowCover<CImageTile8, true, Texture>, Plot>
                  : TipRow<Tile, Img, Sampler, TRowCover<CImageTile8, false, Texture>, Plot>;
}

// A texture mode of no known kind leaves the coverage.
template <class Tile, class Img, class Sampler, class Plot>
TTipRowFunc<Tile, Img> PickTexture(const TCoverContext& k, int mode) {
    // The untextured row is the starting choice and stands unless the lambda below replaces it.
    TTipRowFunc<Tile, Img> row = PickMask<Tile, Img, Sampler, Plot, TNoTexture>(k);
    if (k.texture) {
        WithTextureCover<false>(mode, k.strength, [&](auto cover) {
            // The cover object's type is all that is used, to name the row instantiation; its
            // value is ignored.
            row = PickMask<Tile, Img, Sampler, Plot, decltype(cover)>(k);
        });
    }
    return row;
}

template <class Tile, class Img, class Plot>
TTipRowFunc<Tile, Img> PickSampler(const CQuadPlotter& p, const TCoverContext& k) {
    const int mode = p.textureMode;
    switch (p.quality) {
        case 0:
            return p.wrap ? PickTexture<Tile, Img, TTipNearestWrap, Plot>(k, mode)
                          : PickTexture<Tile, Img, TTipNearest, Plot>(k, mode);
        case 1:
            return p.wrap ? PickTexture<Tile, Img, TTipBilinearWrap, Plot>(k, mode)
                          : PickTexture<Tile, Img, TTipBilinear, Plot>(k, mode);
        // The wrap flag is not consulted here: a bicubic tip reads the same with or without it.
        case 2:
            return PickTexture<Tile, Img, TTipBicubic, Plot>(k, mode);
        default:
            return PickTexture<Tile, Img, TTipZero, Plot>(k, mode);
    }
}

template <class Tile, class Img>
TTipRowFunc<Tile, Img> PickRow(const CQuadPlotter& p, const TCoverContext& k) {
    // This has to be a compile-time branch: the two 16-bit plots take a CImageTile16 and would not
    // compile for another target.
    if constexpr (std::is_same<Tile, CImageTile16>::value) {
        return p.maxWrite ? PickSampler<Tile, Img, TPlotMax16>(p, k)
                          : PickSampler<Tile, Img, TPlotBlend16>(p, k);
    } else {
        return PickSampler<Tile, Img, TPlotDefault>(p, k);
    }
}

template <class Tile, class Img>
bool FillQuadTipT(const CQuadPlotter& plotter, Tile& dst, const Img& tip, const CImageTile8* mask,
                  const TQuadPoints& quad) {
    // Tested before the empty cases, so a bad quad reports false even when the tip or target is
    // empty.
    if (quad.count < 3 || quad.count > 4 || !IsQuadMappable(quad)) return false;
    if (!tip.HasPixels() || dst.width <= 0 || dst.height <= 0 || !dst.tiles) return true;

    const TTipRows<Img> rows(tip);
    TTipJob<Tile, Img> job;
    job.plotter = &plotter;
    job.strength = plotter.Strength();
    job.dst = &dst;
    job.tip = &rows;
    job.cover.mask = mask;
    const CImage8* texture = plotter.texture;
    // A texture without pixels counts as no texture, and its mode then has no effect.
    if (texture && texture->HasPixels()) {
        job.cover.texture = texture;
        job.cover.strength = std::clamp(plotter.textureStrength, 0, 255);
        job.cover.offsetX = plotter.textureOffsetX;
        job.cover.offsetY = plotter.textureOffsetY;
    }
    // Must follow the filling of job.cover, since the choice depends on its mask and texture
    // pointers.
    const TTipRowFunc<Tile, Img> rowFunc = PickRow<Tile, Img>(plotter, job.cover);

    // The interpolating samplers read tip pixel centres at whole positions.
    const bool halfShift = plotter.quality == 1 || plotter.quality == 2;
    const CQuadScan scan(quad, dst.width, dst.height, halfShift);
    TQuadRow row;
    // LastRow is inclusive. The row functions do not check columns against the target, so they
    // depend on the scan, which is given the target size, for columns inside it.
    for (int r = scan.FirstRow(); r <= scan.LastRow(); ++r) {
        if (!scan.Row(r, row)) continue;
        rowFunc(job, r, row.s, row.e, row.u, row.v, row.du, row.dv);
    }
    return true;
}

}  // namespace

// The number in these names is the target's depth. Targets of 8 and 16 bits take an 8-bit tip,
// those of 32 and 64 bits a 32-bit one.
bool FillQuadTip16(const CQuadPlotter& plotter, CImageTile16& dst, const CImage8& tip,
                   const CImageTile8* mask, const TQuadPoints& quad) {
    return FillQuadTipT(plotter, dst, tip, mask, quad);
}
bool FillQuadTip32(const CQuadPlotter& plotter, CImageTile32& dst, const CImage32& tip,
                   const CImageTile8* mask, const TQuadPoints& quad) {
    return FillQuadTipT(plotter, dst, tip, mask, quad);
}
bool FillQuadTip64(const CQuadPlotter& plotter, CImageTile64& dst, const CImage32& tip,
                   const CImageTile8* mask, const TQuadPoints& quad) {
    return FillQuadTipT(plotter, dst, tip, mask, quad);
}
bool FillQuadTip8(const CQuadPlotter& plotter, CImageTile8& dst, const CImage8& tip,
                  const CImageTile8* mask, const TQuadPoints& quad) {
    return FillQuadTipT(plotter, dst, tip, mask, quad);
}

void SampleWrapBilinear8(const CImage8& tip, int u, int v, uint8_t& out) {
    // Must come first: wrapping by a width or height of zero has no result.
    if (!tip.HasPixels()) {
        out = 0;
        return;
    }
    // Looks pixels up directly, as a TTipRows table would cost an allocation for just four reads.
    const auto at = [&tip](int x, int y) { return *tip.PixelPtrUnchecked(x, y); };
    out = WrapBilinear<uint8_t>(at, tip.width, tip.height, u, v);
}

}  // namespace neet
