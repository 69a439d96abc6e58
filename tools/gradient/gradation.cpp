/*
 * Paints a two-colour gradient into an image of 128-pixel tiles, one row span at a time. A request
 * is checked and turned into a setup, then a position function and a writer are picked once per
 * render. For a span, the selection gives coverage, the position function gives values from 0 to
 * the depth's full value, and the writer turns both into colour and opacity. The serial and
 * tile-job renderers share these steps, and positions depend on absolute coordinates alone, so
 * splitting the work leaves the pixels alike. The 1-bit renderer uses the same positions but
 * settles bits through the dither settings.
 */
#include "tools/gradient/gradation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/system/parallel.h"
#include "image/pixel/blend.h"
#include "image/pixel/blend_single.h"
#include "image/plain/gradient_geometry.h"
#include "image/plain/pixel_access.h"
#include "image/raster/halftone.h"
#include "tools/gradient/tile_jobs.h"

namespace neet {

namespace {

// Has to equal the tile size in the CImageTile arguments and stay a power of two: TileRow masks
// coordinates with kTile - 1, and the span buffers hold exactly this many entries.
constexpr int kTile = 128;

// What every pixel of one render shares: the linear position in 16.16 fixed point (64-bit, so
// short lines on large targets cannot overflow) and the radial line.
struct TGradationSetup {
    // The position is x * u1 + y * u2 + u0, so u1 is the step per column, u2 the step per row and
    // u0 the value at the target's origin; 65536 stands for one whole line length.
    int64_t u1 = 0, u2 = 0, u0 = 0;
    double startX = 0.0, startY = 0.0;
    // Only the radial spans read these: the squared length serves the pad spread, the plain length
    // the repeat and reflect spreads.
    double length2 = 0.0, length = 0.0;
};

int64_t FixedCoefficient(double v) {
    return int64_t(v * 65536.0);  // truncation toward zero; bounded by the line limits
}

// The line is tested before any geometry is derived from it, so the later divisions by its length
// never meet a line of no length or a NaN. On false, s keeps its former values.
bool MakeSetup(const TGradientParam& request, TGradationSetup& s) {
    if (!IsDrawableGradientLine(request)) return false;
    TGradientGeometry g;
    if (!MakeGradientGeometry(g, request)) return false;
    s.u1 = FixedCoefficient(g.a);
    s.u2 = FixedCoefficient(g.b);
    s.u0 = FixedCoefficient(g.c);
    s.startX = request.startX;
    s.startY = request.startY;
    s.length2 = g.length2;
    s.length = g.length;
    return true;
}

// --- Positions: K for a span of one row, 0 at the start, Full at the end ---------------------

template <int Full, int Spread>
inline int32_t SpreadValue(int64_t k) {
    // The number of bits in Full, so that bit kShift of a position tells odd repetitions of the
    // gradient from even ones. Full must be a power of two less one for the masks below to work.
    constexpr int kShift = Full == 255 ? 8 : 16;
    if constexpr (Spread == kSpreadPad) {
        // The clamp also catches the exact end of a line: position 1.0 arrives as 256 at 8 bits
        // and becomes 255.
        return int32_t(k < 0 ? 0 : (k > Full ? Full : k));
    } else if constexpr (Spread == kSpreadRepeat) {
        // Masking wraps negative positions the right way as well: -1 & 255 is 255, so the pattern
        // runs on unbroken before the start point.
        return int32_t(k & Full);
    } else {
        // The pattern is symmetric about the start, so the sign can go first. At 8 bits, k = 300
        // leaves t = 44 with bit 8 set and gives 255 - 44 = 211; k = -10 gives 10.
        const int64_t v = k < 0 ? -k : k;
        const int32_t t = int32_t(v & Full);
        return (v >> kShift) & 1 ? Full - t : t;
    }
}

using PositionFn = void (*)(const TGradationSetup&, int x0, int y, int n, int32_t* k);

// Steps along the row by adding u1. The sums are whole numbers, so no error builds up, and a span
// begun at any x0 gets the same values as one long span passing through it.
template <int Full, int Spread>
void LinearSpan(const TGradationSetup& s, int x0, int y, int n, int32_t* k) {
    // Widened before multiplying, since a column times a 16.16 coefficient can exceed 32 bits.
    int64_t g = int64_t(x0) * s.u1 + int64_t(y) * s.u2 + s.u0;
    for (int i = 0; i < n; ++i, g += s.u1) {
        // At 8 bits the low half of the fraction is dropped: the middle of the line, 32768,
        // becomes 128. The shift keeps negative positions negative, which the pad clamp and the
        // repeat mask rely on.
        const int64_t raw = Full == 255 ? (g >> 8) : g;
        k[i] = SpreadValue<Full, Spread>(raw);
    }
}

// Every pixel is measured afresh from the start point, so spans need no shared state. Halfway out
// at 8 bits, the pad spread gives 255 * 0.25 = 63, while repeat and reflect work on the plain
// distance and give 127.
template <int Full, int Spread>
void RadialSpan(const TGradationSetup& s, int x0, int y, int n, int32_t* k) {
    const double dy = double(y) - s.startY;
    const double dy2 = dy * dy;
    for (int i = 0; i < n; ++i) {
        const double dx = double(x0 + i) - s.startX;
        const double d2 = dx * dx + dy2;
        if constexpr (Spread == kSpreadPad) {
            // The squared ratio: the value grows with the square of the distance.
            k[i] = d2 >= s.length2 ? Full : int32_t(d2 * Full / s.length2);
        } else {
            // Divided, not scaled by a reciprocal: at whole radii that would fall one short.
            const int64_t d = d2 == 0.0 ? 0 : int64_t(std::sqrt(d2) * Full / s.length);
            k[i] = SpreadValue<Full, Spread>(d);
        }
    }
}

// An unknown spread falls back to pad, but an unknown type yields null, which the renderers take
// as success with nothing drawn. The tables are indexed by the spread's own value.
template <int Full>
PositionFn PickPosition(int type, int spread) {
    static constexpr PositionFn kLinear[3] = {LinearSpan<Full, 0>, LinearSpan<Full, 1>,
                                              LinearSpan<Full, 2>};
    static constexpr PositionFn kRadial[3] = {RadialSpan<Full, 0>, RadialSpan<Full, 1>,
                                              RadialSpan<Full, 2>};
    if (spread < 0 || spread > 2) spread = kSpreadPad;
    if (type == kGradientLinear) return kLinear[spread];
    if (type == kGradientRadial) return kRadial[spread];
    return nullptr;
}

// Selection coverage of a span: 255 without a selection, 0 outside it.
bool CoverageSpan(const TSelectionTiles* selection, int x0, int y, int n, int offsetX, int offsetY,
                  uint8_t* j) {
    if (!selection) {
        std::fill(j, j + n, uint8_t(255));
        return true;
    }
    bool any = false;
    for (int i = 0; i < n; ++i) {
        // Span coordinates belong to the target and the selection lies in document coordinates,
        // hence the added offsets.
        j[i] = selection->GetPixel(x0 + i + offsetX, y + offsetY);
        any |= j[i] != 0;
    }
    // False means the whole span is unselected, which lets callers skip the position and blend
    // work.
    return any;
}

// --- Depths: the mix of foreground toward background and the two writers --------------------

struct TDepth8 {
    using Image = CImage8;
    using Pixel = uint8_t;
    // Sets the scale of the positions k and of the opacity passed to Paint and Keep, so the
    // position function and the writer of one depth must both be built from it.
    static constexpr int kFull = 255;
    static Pixel Mix(Pixel fg, Pixel bg, int k) {
        // fg is a by-value copy, so blending into it leaves the caller's colour as it was.
        BlendValue8(fg, bg, uint8_t(k));
        return fg;
    }
    static Pixel Paint(Pixel old, Pixel v, int a) { return PaintValue8(old, v, a); }
    static Pixel Keep(Pixel old, Pixel v, int a) { return BlendValueTrunc8(old, v, a); }
};

struct TDepth16 {
    using Image = CImage16;
    using Pixel = uint16_t;
    static constexpr int kFull = 65535;
    static Pixel Mix(Pixel fg, Pixel bg, int k) {
        BlendValue16(fg, bg, uint16_t(k));
        return fg;
    }
    // Paint and Keep are the same operation at this depth; here the keep-alpha flag only narrows
    // the area, in Prepare.
    static Pixel Paint(Pixel old, Pixel v, int a) { return PaintValue16(old, v, a); }
    static Pixel Keep(Pixel old, Pixel v, int a) { return PaintValue16(old, v, a); }
};

struct TDepth32 {
    using Image = CImage32;
    using Pixel = uint32_t;
    static constexpr int kFull = 255;
    static Pixel Mix(Pixel fg, Pixel bg, int k) {
        TPixel32 d = TPixel32::FromWord(fg);
        BlendNormal32(d, TPixel32::FromWord(bg), uint8_t(k));
        return d.ToWord();
    }
    static Pixel Paint(Pixel old, Pixel v, int a) { return PaintPixelValue32(old, v, a); }
    // Keeping the alpha is the same normal blend as the mix.
    static Pixel Keep(Pixel old, Pixel v, int a) { return Mix(old, v, a); }
};

struct TDepth64 {
    using Image = CImage64;
    using Pixel = uint64_t;
    static constexpr int kFull = 65535;
    static Pixel Mix(Pixel fg, Pixel bg, int k) {
        TPixel64 d = TPixel64::FromWord(fg);
        BlendNormal64(d, TPixel64::FromWord(bg), uint16_t(k));
        return d.ToWord();
    }
    static Pixel Paint(Pixel old, Pixel v, int a) {
        TPixel64 d = TPixel64::FromWord(old);
        BlendLayerNormal64(d, TPixel64::FromWord(v), uint16_t(a));
        return d.ToWord();
    }
    // Keeping the alpha is the same normal blend as the mix.
    static Pixel Keep(Pixel old, Pixel v, int a) { return Mix(old, v, a); }
};

template <class D>
using WriteFn = void (*)(typename D::Pixel* p, const int32_t* k, const uint8_t* j, int n,
                         typename D::Pixel fg, typename D::Pixel bg);

// Mode and Lock are template arguments, so the choices between them are settled at compile time
// and the loop tests only the opacity.
template <class D, int Mode, bool Lock>
void WriteSpan(typename D::Pixel* p, const int32_t* k, const uint8_t* j, int n,
               typename D::Pixel fg, typename D::Pixel bg) {
    constexpr uint32_t kFull = D::kFull;
    for (int i = 0; i < n; ++i) {
        const uint32_t cover = j[i];
        typename D::Pixel v = fg;
        uint32_t opacity;
        if constexpr (Mode == kGradationForeBack) {
            v = D::Mix(fg, bg, k[i]);
            // Coverage is 0 to 255; times 257 it fills the 16-bit range exactly, as 255 * 257 =
            // 65535.
            opacity = kFull == 255 ? cover : cover * 257u;
        } else {
            // Turning the position round makes one formula serve both fading modes: the opacity
            // falls along the line in mode 1 and rises in mode 2.
            const uint32_t kk = Mode == kGradationClearFore ? kFull - uint32_t(k[i]) : k[i];
            // With k = 64 and coverage 128 at 8 bits, mode 1 gives 191 * 128 / 255 = 95. The
            // largest product, 65535 * 255, still fits 32 bits.
            opacity = (kFull - kk) * cover / 255u;
        }
        // Pixels of no opacity are not written at all, so they keep their exact old value.
        if (opacity == 0) continue;
        p[i] = Lock ? D::Keep(p[i], v, int(opacity)) : D::Paint(p[i], v, int(opacity));
    }
}

// Any mode outside 0 to 2, kGradationTable among them, has no writer here and yields null.
template <class D>
WriteFn<D> PickWriter(int mode, bool lock) {
    static constexpr WriteFn<D> kTable[3][2] = {{WriteSpan<D, 0, false>, WriteSpan<D, 0, true>},
                                                {WriteSpan<D, 1, false>, WriteSpan<D, 1, true>},
                                                {WriteSpan<D, 2, false>, WriteSpan<D, 2, true>}};
    if (mode < 0 || mode > 2) return nullptr;
    return kTable[mode][lock ? 1 : 0];
}

// --- The renderers ---------------------------------------------------------------------------

// What one render shares, and the part of the target it draws; empty area draws nothing.
template <class D>
struct TGradationRun {
    // Filled by Prepare and only read while drawing, which is what lets many jobs share one run.
    // The selection is borrowed and must outlive the render.
    TGradationSetup setup;
    PositionFn position = nullptr;
    WriteFn<D> write = nullptr;
    TRect area;
    const TSelectionTiles* selection = nullptr;
    int offsetX = 0, offsetY = 0;
    typename D::Pixel fg = 0, bg = 0;
};

// The prologue of both paths. False for a line that cannot be drawn; a type or mode without a
// drawing leaves position or write null (success, nothing drawn).
template <class D>
bool Prepare(TGradationRun<D>& run, const CImageTile<typename D::Image, 128>& image,
             const TSelectionTiles* selection, const TRect& rect, int offsetX, int offsetY,
             const TGradientParam& request, typename D::Pixel fg, typename D::Pixel bg, int mode) {
    if (!MakeSetup(request, run.setup)) return false;
    const bool lock = request.option != 0;
    // After this cut the coordinates are never negative, which the divisions by kTile in
    // RenderSerial need to find the right tile.
    TRect area = TRect::Intersect(rect, TRect(0, 0, image.width, image.height));
    // With the alpha kept, tiles beyond those with content are left out, so they are neither
    // visited nor created.
    if (lock) area = TRect::Intersect(area, image.GetTileBounds());
    run.area = area;
    run.position = PickPosition<D::kFull>(request.type, request.spread);
    run.write = PickWriter<D>(mode, lock);
    run.selection = selection;
    run.offsetX = offsetX;
    run.offsetY = offsetY;
    run.fg = fg;
    run.bg = bg;
    return true;
}

// Draws row y from x0 to x1 (one tile's part at most) into that tile's pixels.
template <class D>
void DrawSpan(const TGradationRun<D>& run, typename D::Pixel* row, int x0, int x1, int y) {
    // Room for one tile's width, so x1 - x0 must not exceed kTile; both callers cut their spans at
    // tile borders.
    int32_t k[kTile];
    uint8_t j[kTile];
    const int n = x1 - x0;
    if (!CoverageSpan(run.selection, x0, y, n, run.offsetX, run.offsetY, j)) return;
    run.position(run.setup, x0, y, n, k);
    run.write(row, k, j, n, run.fg, run.bg);
}

// Points at the pixel itself, not at the start of its row: (130, 5) lies 5 * 128 + 2 = 642 pixels
// into its tile.
template <class D>
typename D::Pixel* TileRow(typename D::Image* tile, int x, int y) {
    return reinterpret_cast<typename D::Pixel*>(tile->Pixels()) + (y & (kTile - 1)) * kTile +
           (x & (kTile - 1));
}

template <class D>
bool RenderSerial(CImageTile<typename D::Image, 128>& image, const TSelectionTiles* selection,
                  const TRect& rect, int offsetX, int offsetY, const TGradientParam& request,
                  typename D::Pixel fg, typename D::Pixel bg, int mode, TProgressFunc progress) {
    TGradationRun<D> run;
    if (!Prepare(run, image, selection, rect, offsetX, offsetY, request, fg, bg, mode))
        return false;
    if (!run.position || !run.write) return true;
    const TRect& a = run.area;
    for (int y = a.y; y < a.Bottom(); ++y) {
        for (int x0 = a.x; x0 < a.Right();) {
            // The next tile border or the end of the area: from x0 = 100 the span ends at 128, the
            // following one at 256.
            const int x1 = std::min(a.Right(), (x0 / kTile + 1) * kTile);
            uint8_t j[kTile];
            // Asked before the tile is fetched, so an unselected stretch never causes a tile to be
            // allocated. Only the answer counts here; DrawSpan fills buffers of its own.
            if (CoverageSpan(selection, x0, y, x1 - x0, offsetX, offsetY, j)) {
                const int col = x0 / kTile, row = y / kTile;
                typename D::Image* tile = image.GetTile(col, row);
                if (!tile) return false;
                DrawSpan(run, TileRow<D>(tile, x0, y), x0, x1, y);
                image.TouchTileAt(col, row);
            }
            x0 = x1;
        }
        // Checked after each finished row, so a stop leaves whole rows behind.
        if (!ReportProgress(progress, y - a.y, a.h)) return false;
    }
    return true;
}

template <class D>
struct TGradationJob {
    // Borrowed from the stack frame of RenderTiles and shared by all jobs of the render.
    const TGradationRun<D>* run = nullptr;
    typename D::Image* tile = nullptr;
    TRect part;  // target coordinates inside this tile
};

// Draws the rows of one tile's part. Jobs write to their own tile and only read the shared run, so
// they need no locking among themselves.
template <class D>
void GradationJob(TParallelFuncParam* param) {
    auto* job = static_cast<TGradationJob<D>*>(GetParallelParam(param, nullptr, nullptr, nullptr));
    const TRect& p = job->part;
    for (int y = p.y; y < p.Bottom(); ++y)
        DrawSpan(*job->run, TileRow<D>(job->tile, p.x, y), p.x, p.Right(), y);
}

template <class D>
bool RenderTiles(CImageTile<typename D::Image, 128>& image, const TSelectionTiles* selection,
                 const TRect& rect, int offsetX, int offsetY, const TGradientParam& request,
                 typename D::Pixel fg, typename D::Pixel bg, int mode, TProgressFunc progress) {
    TGradationRun<D> run;
    if (!Prepare(run, image, selection, rect, offsetX, offsetY, request, fg, bg, mode))
        return false;
    // The serial loops simply do not run on an empty area; here it is answered before any job is
    // set up.
    if (!run.position || !run.write || run.area.IsEmpty()) return true;
    return RunTileJobs<TGradationJob<D>>(image, run.area, GradationJob<D>, progress,
                                         [&](typename D::Image* tile, const TRect& part) {
                                             // Each job keeps the address of the local run, so the
                                             // jobs have to be finished before this function
                                             // returns.
                                             return TGradationJob<D>{&run, tile, part};
                                         });
}

}  // namespace

bool IsDrawableGradientLine(const TGradientParam& r) {
    // The limit is tested before the differences are formed, so infinities are refused too and the
    // squares below stay far from overflow.
    const double coords[4] = {r.startX, r.startY, r.endX, r.endY};
    for (double c : coords)
        if (!(std::fabs(c) <= kGradationMaxCoordinate)) return false;  // NaN fails too
    const double dx = r.endX - r.startX, dy = r.endY - r.startY;
    return dx * dx + dy * dy >= kGradationMinLength * kGradationMinLength;
}

// The entries of each depth, serial or as tile jobs; Bits names the image, Word its colours.
#define NEET_GRADATION_ENTRY(Name, Render, Bits, Word)                                             \
    bool Name(CImageTile<CImage##Bits, 128>& image, const TSelectionTiles* selection,              \
              const TRect& rect, int offsetX, int offsetY, const TGradientParam& request,          \
              Word foreground, Word background, int mode, TProgressFunc progress) {                \
        return Render<TDepth##Bits>(image, selection, rect, offsetX, offsetY, request, foreground, \
                                    background, mode, progress);                                   \
    }

// The two entries of a depth differ only in the renderer named here; depth, colours and arguments
// are the same. A new depth needs its own trait struct like TDepth8.
NEET_GRADATION_ENTRY(RenderGradation64, RenderSerial, 64, uint64_t)
NEET_GRADATION_ENTRY(RenderGradation32, RenderSerial, 32, uint32_t)
NEET_GRADATION_ENTRY(RenderGradation16, RenderSerial, 16, uint16_t)
NEET_GRADATION_ENTRY(RenderGradation8, RenderSerial, 8, uint8_t)
NEET_GRADATION_ENTRY(RenderGradationTiles64, RenderTiles, 64, uint64_t)
NEET_GRADATION_ENTRY(RenderGradationTiles32, RenderTiles, 32, uint32_t)
NEET_GRADATION_ENTRY(RenderGradationTiles16, RenderTiles, 16, uint16_t)
NEET_GRADATION_ENTRY(RenderGradationTiles8, RenderTiles, 8, uint8_t)

#undef NEET_GRADATION_ENTRY

bool RenderGradation1(CImageTile<CImage1, 128>& image, const TSelectionTiles* selection,
                      const TRect& rect, int offsetX, int offsetY, const TGradientParam& request,
                      uint8_t foreground, uint8_t background, int mode,
                      const CDitherSettings& dither, TProgressFunc progress) {
    TGradationSetup setup;
    if (!MakeSetup(request, setup)) return false;
    // Ink values have 8 bits, so positions run from 0 to 255 here.
    const PositionFn position = PickPosition<255>(request.type, request.spread);
    if (!position || mode < 0 || mode > 2) return true;
    // Not narrowed to tiles with content as in Prepare, because the request's option is not read
    // here.
    const TRect a = TRect::Intersect(rect, TRect(0, 0, image.width, image.height));
    const int fg = foreground, bg = background;
    for (int y = a.y; y < a.Bottom(); ++y) {
        // These spans start at the area's left edge and may cross tile borders, since pixels go
        // through GetPixel and SetPixel; only the buffers limit their length.
        for (int x0 = a.x; x0 < a.Right(); x0 += kTile) {
            const int n = std::min(kTile, a.Right() - x0);
            int32_t k[kTile];
            uint8_t j[kTile];
            if (!CoverageSpan(selection, x0, y, n, offsetX, offsetY, j)) continue;
            position(setup, x0, y, n, k);
            for (int i = 0; i < n; ++i) {
                if (j[i] < 128) continue;
                const int x = x0 + i;
                bool bit;
                if (mode == kGradationForeBack) {
                    // Signed arithmetic, because the background may be the lower value: from 200
                    // to 50 at k = 100 the ink is 200 - 58 = 142. At k = 0 it is exactly fg, at
                    // 255 exactly bg. This mode can also clear set bits.
                    bit = dither.Test(x, y, uint8_t(fg + (bg - fg) * k[i] / 255));
                } else {
                    // The same reversal as in WriteSpan. In mode 1 with fg = 200 and k = 64, the
                    // ink tested below is 191 * 200 / 255 = 149.
                    const int kk = mode == kGradationClearFore ? 255 - k[i] : k[i];
                    // Where the dither sets nothing, the old bit is written back, so existing ink
                    // survives the faded parts.
                    bit = dither.Test(x, y, (255 - kk) * fg / 255) || image.GetPixel(x, y);
                }
                image.SetPixel(x, y, bit ? 1 : 0);
            }
        }
        if (!ReportProgress(progress, y - a.y, a.h)) return false;
    }
    return true;
}

}  // namespace neet
