// The soft-circle and path tips that roller strips are built from: a square image a little larger
// than the dab with an anti-aliased disc, or the tip's outline fitted to the same height.
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/geometry/vector_path.h"
#include "base/system/profiler.h"
#include "brush/engine/dab_stamp.h"
#include "brush/model/brush_param.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/raster/circle.h"
#include "image/raster/dab.h"
#include "image/raster/polygon.h"

namespace neet {

namespace {

constexpr int kSlotPathTip = 30;
constexpr int kSlotCircleTip = 31;
constexpr int kSlotTipCount = 33;

// A strip tip is one pasted picture; beyond this side it would cost more memory than any strip
// it feeds could use.
constexpr int kMaxStripTipSide = 1 << 13;

// Side of the square a disc of the radius needs: 2 - trunc(-2r), the whole part of 2r plus 2.
// False for a radius that is not finite and positive or a side past the limit.
bool StripTipSide(double radius, int& side) {
    if (!std::isfinite(radius) || !(radius > 0.0)) return false;
    const double n = 2.0 - std::trunc(-2.0 * radius);
    if (!(n <= kMaxStripTipSide)) return false;
    side = static_cast<int>(n);
    return true;
}

int Clamp255(int v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

uint8_t Product8(uint32_t a, uint32_t b) {
    const uint32_t p = a * b + 128;
    return static_cast<uint8_t>((p + (p >> 8)) >> 8);
}

template <class Image>
void Empty(Image& image) {
    image.Resize(1, 1);
    Fill(image, 0);
}

template <class Image>
bool ResizeCleared(Image& image, int w, int h) {
    if (!image.Resize(w, h) || image.Width() != w || image.Height() != h) return false;
    Fill(image, 0);
    return true;
}

// The tip's outline fitted into a cleared mask of the strip tip's height and filled with the value
// at the strength by the tip's rule.
bool FillPathMask(CImage8& mask, const CBrushTip& tip, double radius, int value, int strength,
                  bool antialias) {
    const TTipPath& path = tip.GetPath();
    int n = 0;
    if (!path.parsed || !StripTipSide(radius, n)) return false;
    const TRectD bounds = path.outline.GetBounds();
    if (bounds.IsEmpty() || !(bounds.w > 0.0) || !(bounds.h > 0.0)) return false;
    const double width = std::trunc(n * bounds.w / bounds.h);
    if (!std::isfinite(width) || width > kMaxStripTipSide) return false;
    // A very slim outline still gets one column.
    const int w = width < 1.0 ? 1 : static_cast<int>(width);
    if (!ResizeCleared(mask, w, n)) return false;
    CVectorPath fitted = path.outline;
    fitted.FitInto(w * 0.5, n * 0.5, w, n);
    TPolygonList polygons;
    fitted.Flatten(polygons);
    CPolygonFiller filler(antialias);
    filler.fillRule = path.uPathRule;
    // The filler reports a shape that falls outside as a failure; the cleared mask is the tip.
    filler.FillPolygonsImage8(&mask, polygons, static_cast<uint8_t>(Clamp255(value)),
                              Clamp255(strength));
    return true;
}

// The soft disc of a strip tip: the image n x n and cleared, the disc of the radius at its centre
// (sub-sample grid 5, strides 1, falloff power 1). The option record carries the colour.
template <class Image, class Option>
bool SoftCircleTip(Image& image, Option& option, double radius, int strength, bool antialias) {
    int n = 0;
    if (!StripTipSide(radius, n) || !ResizeCleared(image, n, n)) {
        Empty(image);
        return false;
    }
    CProfiler& profiler = GetProfiler();
    profiler.Start(kSlotCircleTip);
    option.opacity = static_cast<uint8_t>(Clamp255(strength));
    option.antiAlias = antialias;
    option.supersample = 5;
    option.stepX = 1;
    option.stepY = 1;
    option.falloffPower = 1.0;
    TCircle circle;
    circle.x = n * 0.5;
    circle.y = n * 0.5;
    circle.r = radius;
    FillCircleAA(option, image, circle);
    profiler.Stop(kSlotCircleTip);
    profiler.Count(kSlotTipCount);
    return true;
}

}  // namespace

bool DrawSoftCircle(CImage8& image, double radius, int strength, bool antialias) {
    TDabStyle8 style;
    style.colour = 255;
    return SoftCircleTip(image, style, radius, strength, antialias);
}

bool DrawSoftCircle(CImage32& image, double radius, int strength, uint32_t colour, bool antialias) {
    TCircleFillOption options;
    options.colour = colour;
    return SoftCircleTip(image, options, radius, strength, antialias);
}

bool DrawPathTip(CImage8& image, const CBrushTip& tip, double radius, int value, int strength,
                 bool antialias) {
    CProfiler& profiler = GetProfiler();
    profiler.Start(kSlotPathTip);
    const bool ok = FillPathMask(image, tip, radius, value, strength, antialias);
    if (!ok) Empty(image);
    profiler.Stop(kSlotPathTip);
    return ok;
}

bool DrawPathTip(CImage32& image, const CBrushTip& tip, double radius, uint32_t colour,
                 int strength, bool antialias) {
    CProfiler& profiler = GetProfiler();
    profiler.Start(kSlotPathTip);
    CImage8 mask;
    bool ok = FillPathMask(mask, tip, radius, 255, strength, antialias) &&
              ResizeCleared(image, mask.Width(), mask.Height());
    if (ok) {
        // Straight alpha over a cleared image: the colour keeps its channels and the coverage
        // scales its alpha.
        const uint32_t alpha = colour >> 24;
        const uint32_t rgb = colour & 0x00FFFFFFu;
        for (int y = 0; y < mask.Height(); ++y) {
            const uint8_t* src = mask.RowPtr(y);
            uint32_t* dst = image.RowPtr(y);
            for (int x = 0; x < mask.Width(); ++x) {
                const uint8_t a = Product8(alpha, src[x]);
                dst[x] = a ? (uint32_t(a) << 24) | rgb : 0u;
            }
        }
    } else {
        Empty(image);
    }
    profiler.Stop(kSlotPathTip);
    return ok;
}

}  // namespace neet
