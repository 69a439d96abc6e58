// Round dabs written straight into tiled images of every depth: the dab and its style, the
// serial and banded-parallel renderers, the per-row span fillers and the dab noise that dithered
// brushes threshold against.
#pragma once

#include <cstdint>

#include "base/geometry/rect.h"
#include "image/raster/falloff_table.h"
#include "image/tiles/tile_image.h"

namespace neet {

// One dab: centre in destination pixels (pixel (i, j) covers [i, i + 1) x [j, j + 1)), radius.
struct TCircle {
    double x = 0.0;
    double y = 0.0;
    double r = 0.0;
};

// Style fields shared by every depth; Colour is the destination pixel word, Opacity 8 or 16 bits.
template <class Colour, class Opacity>
struct TDabStyleBase {
    Colour colour = Colour(~Colour(0));
    Opacity opacity = Opacity(~Opacity(0));
    bool linearLight = false;  // per-tile whole-tile fills only
    bool antiAlias = true;     // off: rim pixels are painted fully or not at all
    int32_t softEdge = 0;      // rim width of the per-tile renderers
    int32_t supersample = 4;   // rim sub-sampling factor e, at least 1
    int32_t stepX = 1;         // sub-sample strides in 1/e pixel, at least 1
    int32_t stepY = 1;
    bool composite = true;    // 32/64: straight-alpha composite; off keeps the destination alpha
    bool unionBlend = false;  // 8/16: s + d - s * d instead of a mix
    bool keepAlpha = false;   // 64-bit per-tile renderer only
    bool falloff = false;     // shape by the brush-tip falloff table
    int32_t falloffKind = 0;
    double falloffPower = 1.0;
    bool dither = false;   // threshold against the dab noise, all or nothing
    bool maxMode = false;  // 8/16: keep the larger of old and new
};

// 8-bit style; also drives 1-bit images, where only the colour's lowest bit counts.
struct TDabStyle8 : TDabStyleBase<uint8_t, uint8_t> {};
struct TDabStyle16 : TDabStyleBase<uint16_t, uint16_t> {};
// Colour 0xAARRGGBB.
struct TDabStyle32 : TDabStyleBase<uint32_t, uint8_t> {};
// Colour of four 16-bit channels B, G, R, A from the lowest bits up; the trailing fields serve
// the per-tile renderer (colour pick-up and liquify).
// Part of a 64-bit image held plainly: the pixels of [left, right) x [top, bottom) of an image
// width x height, row by row from `pixels`, `stride` pixels apart; the image's other pixels read
// 0, as those of a fresh tiled image do.
struct TPickupSource {
    const uint64_t* pixels = nullptr;
    int32_t stride = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t width = 0, height = 0;
};

struct TDabStyle64 : TDabStyleBase<uint64_t, uint16_t> {
    bool mixAlpha = false;  // alpha-mixing source-over
    CImageTile64* pickup = nullptr;
    // Read instead of `pickup` when set: a copy needs no tile look-up per pixel.
    const TPickupSource* pickupPlain = nullptr;
    int32_t pickupDx = 0;
    int32_t pickupDy = 0;
    bool pickupKeepAlpha = false;
    CImageTile64* displacement = nullptr;  // 16.16 dx, dy pairs
    int32_t liquifyKind = 0;               // 0..4
    int32_t liquifyStrength = 0;           // 0..100
    double directionX = 0.0;
    double directionY = 0.0;
};

// Where a dab goes besides the image: an 8-bit mask whose pixel (x + maskDx, y + maskDy) cuts
// destination pixel (x, y), and a texture sampled with wrap-around at destination coordinates.
struct TDabTarget {
    CImageTile8* mask = nullptr;
    int32_t maskDx = 0;
    int32_t maskDy = 0;
    const CImage8* texture = nullptr;
};

// The working record of one dab (or one band of a parallel dab). Squares are 64-bit so that
// radii up to kMaxDabRadius do not overflow, and truncated only after squaring so that a dab
// keeps the area of its radius; the row fields are set before each span.
template <class Style>
struct TDabParam {
    using Colour = decltype(Style::colour);

    double x = 0.0, y = 0.0, r = 0.0;
    int32_t centreX8 = 0, centreY8 = 0;  // x * 8, y * 8 truncated
    int32_t rowLeft = 0;                 // rect.x * 8 - centreX8
    int32_t rowTop = 0;                  // row * 8 - centreY8
    int64_t maskX = 0, maskY = 0;        // mask pixel of the row's first pixel
    int64_t outer2 = 0;                  // (r * 8)^2
    int64_t inner2 = 0;                  // ((r - 2) * 8)^2, 0 for r <= 2
    int32_t supersample = 1, stepX = 1, stepY = 1;
    int64_t radiusE2 = 0;  // (e * r)^2
    int32_t centreXE = 0, centreYE = 0;
    bool maxMode = false;
    int32_t maxLevel = 0;  // colour * opacity / 255, 8-bit images only
    bool small = false;    // r <= 3: every pixel supersampled
    Colour colour = 0;
    CFalloffTable falloff;  // built only when the style asks for it
    int32_t tableScale = 0;
    const Style* style = nullptr;
    const TRect* rect = nullptr;
    int32_t samples = 1;  // sub-samples per pixel
};

using TDabParam8 = TDabParam<TDabStyle8>;
using TDabParam16 = TDabParam<TDabStyle16>;
using TDabParam32 = TDabParam<TDabStyle32>;
using TDabParam64 = TDabParam<TDabStyle64>;

// Dabs beyond these are refused: their fixed-point geometry would not fit.
constexpr double kMaxDabRadius = 1 << 20;
constexpr double kMaxDabCoordinate = 1 << 24;
// Radius from which 1-, 8- and 16-bit dabs are split into bands on the thread pool.
constexpr double kParallelDabRadius = 256.0;

// {floor(x - r), floor(y - r), ceil(x + r) - floor(x - r), ceil(y + r) - floor(y - r)}, with
// values beyond the int range saturated (non-finite ones give 0).
TRect CircleBounds(const TCircle& circle);
inline bool IsSmallDab(double r) {
    return r <= 3;
}

// Parallel renderer from kParallelDabRadius on, serial below. True when the dab met the image.
bool DrawDab1(const TDabStyle8& style, CImageTile1& image, const TCircle& circle,
              const TDabTarget& target = TDabTarget());
bool DrawDab8(const TDabStyle8& style, CImageTile8& image, const TCircle& circle,
              const TDabTarget& target = TDabTarget());
bool DrawDab16(const TDabStyle16& style, CImageTile16& image, const TCircle& circle,
               const TDabTarget& target = TDabTarget());

// Serial renderers. False, with nothing written, for a radius that is not positive (or NaN),
// a dab beyond the limits above, a sub-sample factor or step below 1, a falloff table that could
// not be built, or a dab wholly outside the image.
bool RenderDab1(const TDabStyle8& style, CImageTile1& image, const TCircle& circle,
                const TDabTarget& target = TDabTarget());
bool RenderDab8(const TDabStyle8& style, CImageTile8& image, const TCircle& circle,
                const TDabTarget& target = TDabTarget());
bool RenderDab16(const TDabStyle16& style, CImageTile16& image, const TCircle& circle,
                 const TDabTarget& target = TDabTarget());
// Small soft 32-bit dabs write their rows' blocks of sixteen pixels whole, those beside the dab
// unchanged, and 64-bit ones blocks of eight: two threads must not paint one pixel row of an image
// at once.
bool RenderDab32(const TDabStyle32& style, CImageTile32& image, const TCircle& circle,
                 const TDabTarget& target = TDabTarget());
bool RenderDab64(const TDabStyle64& style, CImageTile64& image, const TCircle& circle,
                 const TDabTarget& target = TDabTarget());

// Row bands on the thread pool (up to 8); the tiles are allocated before the bands start.
bool RenderDabParallel1(const TDabStyle8& style, CImageTile1& image, const TCircle& circle,
                        const TDabTarget& target = TDabTarget());
bool RenderDabParallel8(const TDabStyle8& style, CImageTile8& image, const TCircle& circle,
                        const TDabTarget& target = TDabTarget());
bool RenderDabParallel16(const TDabStyle16& style, CImageTile16& image, const TCircle& circle,
                         const TDabTarget& target = TDabTarget());

// Fill a param record for the dab (x, y, r) clipped to rect; builds the falloff table when the
// style asks for one (full value = the style's opacity). False for a dab the serial renderers
// would refuse or a falloff table that could not be built; the record then paints nothing.
bool SetupDab8(TDabParam8& param, const TDabStyle8& style, const TRect* rect, double x, double y,
               double r);
bool SetupDab16(TDabParam16& param, const TDabStyle16& style, const TRect* rect, double x, double y,
                double r);
bool SetupDab64(TDabParam64& param, const TDabStyle64& style, const TRect* rect, double x, double y,
                double r);

// Paint row y of param's rectangle; the row fields of param must be set for y. The style's
// settings are resolved once per call, never per pixel. Only the row's painted pixels inside the
// image are written, and only their tiles are allocated.
void DabSpan8(CImageTile8& image, CImageTile8* mask, const CImage8* texture, TDabParam8& param,
              int y);

// The falloff weights (BuildFalloffTable's) of a dab of radius r, from the thread's cache: built
// only where the thread's last soft dab had other weights, so a stroke of one size builds them
// once. Valid until the thread's next soft dab; null where none can be built.
const uint64_t* DabFalloffWeights(double r, int amplitude, int kind, double power);

// The straight-alpha composite of a dab's colour at a 16-bit value onto a 64-bit pixel: a clear
// pixel takes the colour, an opaque one mixes its channels and stays opaque, anything else is
// composited with a united alpha.
uint64_t DabComposite64(uint64_t old, uint64_t colour, uint32_t value);

// The process-wide 512 x 512 noise, built on first use: pixel (x & 511, y & 511), 0..255.
int DabNoise(int x, int y);
// Refills the noise from rand(); call between strokes only.
void ReseedDabNoise();

}  // namespace neet
