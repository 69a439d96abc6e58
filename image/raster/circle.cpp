// Circles in plain images. Each row is split analytically into the pixels no corner of which
// lies inside, those on the rim (supersampled) and those wholly inside (painted at full value),
// so the corner test costs a square root per row instead of four squares per pixel. The writer
// of each depth and setting is a template chosen once per call.
#include "image/raster/circle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/numeric/bits.h"
#include "image/pixel/blend.h"
#include "image/plain/blit.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/raster/dab.h"
#include "image/raster/sub_sample_internal.h"

namespace neet {

namespace {

// The circle in fixed point. Every square is 64-bit: at 1/32 pixel a radius of 1449 already
// squares past the int range. Squares are truncated after squaring, as the dabs' are.
struct TCircleGrid {
    int64_t unit = 32;  // corner precision: 1/unit pixel
    int64_t centreX = 0, centreY = 0;
    int64_t outer2 = 0;
    int64_t e = 1, stepX = 1, stepY = 1;
    int64_t centreXE = 0, centreYE = 0;
    int64_t radiusE2 = 0;
    int32_t samples = 1;
    bool small = false;  // r <= 3: every pixel supersampled
};

template <class Style>
bool CircleFits(const Style& s, const TCircle& c) {
    if (!(c.r > 0) || c.r > kMaxDabRadius) return false;  // also NaN and infinities
    if (!(std::fabs(c.x) <= kMaxDabCoordinate) || !(std::fabs(c.y) <= kMaxDabCoordinate))
        return false;
    // Below 1 the sample loops would never end; far above, their counts would overflow.
    return s.supersample >= 1 && s.supersample <= 256 && s.stepX >= 1 && s.stepY >= 1;
}

template <class Style>
TCircleGrid MakeGrid(const Style& s, const TCircle& c, int unit) {
    TCircleGrid g;
    g.unit = unit;
    g.centreX = static_cast<int64_t>(c.x * unit);
    g.centreY = static_cast<int64_t>(c.y * unit);
    g.outer2 = static_cast<int64_t>((c.r * unit) * (c.r * unit));
    g.e = s.supersample;
    g.stepX = s.stepX;
    g.stepY = s.stepY;
    const double e = s.supersample;
    g.centreXE = static_cast<int64_t>(e * c.x);
    g.centreYE = static_cast<int64_t>(e * c.y);
    g.radiusE2 = static_cast<int64_t>((e * c.r) * (e * c.r));
    const int64_t nx = (g.e + g.stepX - 1) / g.stepX;
    const int64_t ny = (g.e + g.stepY - 1) / g.stepY;
    g.samples = static_cast<int32_t>(std::max<int64_t>(1, nx * ny));
    g.small = IsSmallDab(c.r);
    return g;
}

int64_t FloorDiv(int64_t a, int64_t d) {
    return a >= 0 ? a / d : -((-a + d - 1) / d);
}
int64_t CeilDiv(int64_t a, int64_t d) {
    return -FloorDiv(-a, d);
}

// hits * 255 / samples on the grid whose samples sit at the top-left of their cells.
uint32_t Coverage(const TCircleGrid& g, int x, int y) {
    const int64_t sx0 = g.e * x - g.centreXE;
    const int64_t sy0 = g.e * y - g.centreYE;
    int hits = 0;
    for (int64_t j = 0; j * g.stepY < g.e; ++j) {
        const int64_t sy = sy0 + j * g.stepY;
        const int64_t room = g.radiusE2 - sy * sy;
        if (room <= 0) continue;
        for (int64_t i = 0; i * g.stepX < g.e; ++i) {
            const int64_t sx = sx0 + i * g.stepX;
            hits += sx * sx < room;
        }
    }
    return static_cast<uint32_t>(hits * 255 / g.samples);
}

// Walks the rows of rect. Writer::Row(y) selects the row, Writer::Full(x0, x1) paints pixels
// wholly inside, Writer::Partial(x, coverage) a supersampled one.
template <class Writer>
void Rasterise(const TCircleGrid& g, const TRect& rect, Writer& w) {
    const int64_t left = rect.x, right = rect.Right();
    const int64_t unit = g.unit;
    for (int y = rect.y; y < rect.Bottom(); ++y) {
        w.Row(y);
        if (g.small) {
            for (int x = rect.x; x < rect.Right(); ++x) w.Partial(x, Coverage(g, x, y));
            continue;
        }
        const int64_t t = y * unit - g.centreY, b = t + unit;
        const int64_t nearY = std::min(t * t, b * b), farY = std::max(t * t, b * b);
        const int64_t roomAny = g.outer2 - nearY;
        if (roomAny <= 0) continue;
        // Some corner inside: the left or right edge L, L + unit within m of the centre.
        const int64_t m = SqrtBelow(roomAny);
        const int64_t lo = CeilDiv(g.centreX - m, unit), hi = FloorDiv(g.centreX + m, unit);
        if (lo > hi) continue;
        const int64_t any0 = std::max(left, lo - 1), any1 = std::min(right, hi + 1);
        if (any0 >= any1) continue;
        // Every corner inside: both edges within n of the centre.
        int64_t full0 = any1, full1 = any1;
        const int64_t roomFull = g.outer2 - farY;
        if (roomFull > 0) {
            const int64_t n = SqrtBelow(roomFull);
            full0 = std::max(any0, CeilDiv(g.centreX - n, unit));
            full1 = std::min(any1, FloorDiv(g.centreX + n - unit, unit) + 1);
            if (full0 >= full1) full0 = full1 = any1;
        }
        for (int64_t x = any0; x < full0; ++x)
            w.Partial(static_cast<int>(x), Coverage(g, static_cast<int>(x), y));
        if (full0 < full1) w.Full(static_cast<int>(full0), static_cast<int>(full1));
        for (int64_t x = full1; x < any1; ++x)
            w.Partial(static_cast<int>(x), Coverage(g, static_cast<int>(x), y));
    }
}

// r8 of the rounding rules: z / 255 as (z + 1 + ((z + 1) >> 8)) >> 8.
inline uint32_t R8(uint32_t z) {
    return static_cast<uint32_t>(Div255(static_cast<int32_t>(z)));
}

template <bool AntiAlias>
struct TWriter8 {
    CImage8* image;
    uint32_t colour, opacity;
    uint8_t* row = nullptr;

    void Row(int y) { row = image->RowPtr(y); }
    void Full(int x0, int x1) {
        if (opacity == 255) {
            FillWords(row + x0, size_t(x1 - x0), uint8_t(colour));
            return;
        }
        for (int x = x0; x < x1; ++x) row[x] = PaintValue8(row[x], uint8_t(colour), int(opacity));
    }
    void Partial(int x, uint32_t coverage) {
        if constexpr (!AntiAlias) {
            if (coverage < 128) return;
            coverage = 255;
        }
        const uint32_t v = R8(opacity * coverage);
        if (v != 0) row[x] = PaintValue8(row[x], uint8_t(colour), int(v));
    }
};

template <bool AntiAlias, bool MaxMode>
struct TWriter16 {
    CImage16* image;
    uint32_t colour, opacity;
    uint16_t* row = nullptr;

    void Row(int y) { row = image->RowPtr(y); }
    void Put(uint16_t& p, uint32_t value) const {
        if constexpr (MaxMode) {
            const uint32_t v = static_cast<uint32_t>(Div65535(uint64_t(colour) * value));
            if (v > p) p = static_cast<uint16_t>(v);
        } else {
            const uint64_t z = uint64_t(65535 - value) * p + uint64_t(colour) * value + 1;
            p = static_cast<uint16_t>((z + (z >> 16)) >> 16);
        }
    }
    void Full(int x0, int x1) {
        if (!MaxMode && opacity == 65535) {
            FillWords(row + x0, size_t(x1 - x0), uint16_t(colour));
            return;
        }
        for (int x = x0; x < x1; ++x) Put(row[x], opacity);
    }
    void Partial(int x, uint32_t coverage) {
        if constexpr (!AntiAlias) {
            if (coverage < 128) return;
            coverage = 255;
        }
        const uint32_t v = R8(opacity * coverage);
        if (v != 0) Put(row[x], v);
    }
};

struct TWriter1 {
    CImage1* image;
    bool bit;
    uint8_t* row = nullptr;

    void Row(int y) { row = image->RowPtr(y); }
    void Full(int x0, int x1) { BitRunOp(row, x0, x1 - x0, bit, kBitOpCopy); }
    void Partial(int x, uint32_t coverage) {
        if (coverage < 128) return;
        const uint8_t mask = GetBitMaskTable()[x & 7];
        row[x >> 3] = static_cast<uint8_t>((row[x >> 3] & ~mask) | (bit ? mask : 0));
    }
};

// Covered pixels take the colour by the 8-bit alpha; OverTransparent off leaves transparent ones.
template <bool AntiAlias, bool OverTransparent>
struct TWriter32 {
    CImage32* image;
    uint32_t colour, opacity;
    uint32_t* row = nullptr;

    void Row(int y) { row = image->RowPtr(y); }
    void Put(uint32_t& p, uint32_t alpha) const {
        if constexpr (OverTransparent) {
            p = PaintPixelValue32(p, colour, int(alpha));
        } else if (p >> 24) {
            // The normal blend that keeps the pixel's alpha, as a locked layer paints.
            TPixel32 d = TPixel32::FromWord(p);
            BlendNormal32(d, TPixel32::FromWord(colour), uint8_t(alpha));
            p = d.ToWord();
        }
    }
    void Full(int x0, int x1) {
        for (int x = x0; x < x1; ++x) Put(row[x], opacity);
    }
    void Partial(int x, uint32_t coverage) {
        if constexpr (!AntiAlias) {
            if (coverage < 128) return;
            coverage = 255;
        }
        const uint32_t v = R8(opacity * coverage);
        if (v != 0) Put(row[x], v);
    }
};

// The checks and clipping of every depth; rect receives the clipped bounds, never empty.
template <class Style, class Image>
bool Prepare(const Style& s, const Image& image, const TCircle& c, TRect& rect) {
    if (!CircleFits(s, c)) return false;
    rect = CircleBounds(c);
    return ClipRect(image.width, image.height, rect) && rect.w > 0 && rect.h > 0;
}

}  // namespace

bool FillCircleAA(const TDabStyle16& style, CImage16& image, const TCircle& circle) {
    TRect rect;
    if (!Prepare(style, image, circle, rect)) return false;
    const TCircleGrid g = MakeGrid(style, circle, 32);
    const uint32_t colour = style.colour, opacity = style.opacity;
    if (style.antiAlias) {
        if (style.maxMode) {
            TWriter16<true, true> w{&image, colour, opacity};
            Rasterise(g, rect, w);
        } else {
            TWriter16<true, false> w{&image, colour, opacity};
            Rasterise(g, rect, w);
        }
    } else {
        if (style.maxMode) {
            TWriter16<false, true> w{&image, colour, opacity};
            Rasterise(g, rect, w);
        } else {
            TWriter16<false, false> w{&image, colour, opacity};
            Rasterise(g, rect, w);
        }
    }
    return true;
}

bool FillCircleAA(const TDabStyle8& style, CImage8& image, const TCircle& circle) {
    TRect rect;
    if (!Prepare(style, image, circle, rect)) return false;
    const TCircleGrid g = MakeGrid(style, circle, 32);
    if (style.antiAlias) {
        TWriter8<true> w{&image, style.colour, style.opacity};
        Rasterise(g, rect, w);
    } else {
        TWriter8<false> w{&image, style.colour, style.opacity};
        Rasterise(g, rect, w);
    }
    return true;
}

bool FillCircleAA(const TCircleFillOption& options, CImage32& image, const TCircle& circle) {
    TRect rect;
    if (!Prepare(options, image, circle, rect)) return false;
    TCircleGrid g = MakeGrid(options, circle, 32);
    // Radii truncated first, then squared.
    const int64_t r32 = static_cast<int64_t>(circle.r * 32);
    const int64_t rn = static_cast<int64_t>(circle.r * options.supersample);
    g.outer2 = r32 * r32;
    g.radiusE2 = rn * rn;
    const uint32_t colour = options.colour, opacity = options.opacity;
    auto run = [&](auto writer) { Rasterise(g, rect, writer); };
    if (options.antiAlias) {
        if (options.composite)
            run(TWriter32<true, true>{&image, colour, opacity});
        else
            run(TWriter32<true, false>{&image, colour, opacity});
    } else {
        if (options.composite)
            run(TWriter32<false, true>{&image, colour, opacity});
        else
            run(TWriter32<false, false>{&image, colour, opacity});
    }
    return true;
}

bool FillDiscAA(CImage32& image, double x, double y, double r, uint32_t colour) {
    TCircleFillOption style;
    style.colour = colour;
    return FillCircleAA(style, image, TCircle{x, y, r});
}

bool FillCircle(const TDabStyle8& style, CImage1& image, const TCircle& circle) {
    TRect rect;
    if (!Prepare(style, image, circle, rect)) return false;
    // The inner-radius shortcut of the 1-bit dabs only paints pixels whose four corners are
    // inside anyway, so the corner split covers it.
    const TCircleGrid g = MakeGrid(style, circle, 8);
    TWriter1 w{&image, (style.colour & 1) != 0};
    Rasterise(g, rect, w);
    return true;
}

}  // namespace neet
