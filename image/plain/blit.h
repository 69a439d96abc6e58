// The clipping rules every raster operation shares: blit rectangles against a source and a
// destination, rectangles against an image, scaled blits, and two line clippers.
#pragma once

#include "base/geometry/rect.h"

namespace neet {

class CImageBase;

// Copy of the width x height block at (srcX, srcY) of a source to (dstX, dstY) of a destination.
struct BltRect {
    int srcX = 0;
    int srcY = 0;
    int width = 0;
    int height = 0;
    int dstX = 0;
    int dstY = 0;

    BltRect() = default;
    BltRect(int sx, int sy, int w, int h, int dx, int dy)
        : srcX(sx), srcY(sy), width(w), height(h), dstX(dx), dstY(dy) {}
    void Set(int sx, int sy, int w, int h, int dx, int dy) {
        *this = BltRect(sx, sy, w, h, dx, dy);
    }
    bool operator==(const BltRect& o) const {
        return srcX == o.srcX && srcY == o.srcY && width == o.width && height == o.height &&
               dstX == o.dstX && dstY == o.dstY;
    }
};

// A scaled blit in floating point; scaleX and scaleY are results (source pixels per
// destination pixel).
struct TScaledBlt {
    double srcX = 0.0;
    double srcY = 0.0;
    double srcW = 0.0;
    double srcH = 0.0;
    double dstX = 0.0;
    double dstY = 0.0;
    double dstW = 0.0;
    double dstH = 0.0;
    double scaleX = 0.0;
    double scaleY = 0.0;
};

// Clips b to both images; false when nothing is left. A rejected record stays unchanged; an
// accepted one, or one clipped down to nothing, holds the clipped values.
bool ClipBlt(int srcWidth, int srcHeight, int dstWidth, int dstHeight, BltRect& b);
bool ClipBlt(const CImageBase& src, const CImageBase& dst, BltRect& b);

// Clips r to {0, 0, width, height}; false (r unchanged) when nothing is left.
bool ClipRect(int width, int height, TRect& r);
bool ClipRect(const CImageBase& image, TRect& r);

bool ClipScaledBlt(double srcWidth, double srcHeight, double dstWidth, double dstHeight,
                   TScaledBlt& b);

// Clips a line along its major axis only to r (far edges x + w and y + h included), ordering
// its ends along that axis; swapped tells whether the ends were exchanged. The other coordinate
// may still lie outside, so pixel writers test each pixel.
bool ClipLine(double& x0, double& y0, double& x1, double& y1, const TRect& r, bool& swapped,
              bool& xMajor);

// Clips a segment to r through the edges' line intersections, for overlay lines. False when the
// segment misses r or ends up lying along one of its edges.
bool ClipSegmentToRect(double& x0, double& y0, double& x1, double& y1, const TRect& r);

}  // namespace neet
