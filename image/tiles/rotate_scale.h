// Drawing a tiled image rotated about a centre and scaled into another tiled image of the same
// depth, destination-driven: every destination pixel of a rectangle is mapped back into the
// source and sampled there. The layer's rotate command draws its image back through these.
#pragma once

#include "base/system/progress.h"
#include "image/tiles/image_fwd.h"

namespace neet {

// Sampling of the source: 0 nearest, 1 bilinear, 2 bicubic (without wrap-around). 1-bit
// sources always sample nearest.
enum TRotateSampling : int {
    kRotateNearest = 0,
    kRotateBilinear = 1,
    kRotateBicubic = 2,
};

// Draws source into the destination rectangle (x, y, width, height; a negative width or height
// extends left or up from x or y), clipped to the destination. Destination pixel (px, py) samples
// the source at centre + ((px - W / 2, py - H / 2) x aspect) turned by angle (radians) and divided
// by scale, plus the offset turned by angle, plus half a pixel; positions step in 16.16 fixed
// point along a row. A sample of 0 leaves the destination pixel alone; others are written by the
// depth's writer (1-bit sets the bit, 8 and 32 bits paint over at full opacity, 16 bits store,
// 64 bits blend over at full opacity). Aspect null means (1, 1). Progress once per row, not
// consulted. False, with nothing written and no progress, for a zero, NaN or infinite scale, a
// NaN or infinite angle, aspect, centre or offset, an unknown sampling code, the source as the
// destination, or a rectangle that clips to nothing. Far-off positions read nothing rather than
// wrapping around.
template <class T>
bool RotateScaleTile(CImageTile<T, 128>& destination, const CImageTile<T, 128>& source,
                     double angle, double scale, int sampling, const double* aspect, int x, int y,
                     int width, int height, double centreX, double centreY, double offsetX,
                     double offsetY, TProgressFunc progress = nullptr);

bool RotateScaleTile1(CImageTile<CImage1, 128>& destination, const CImageTile<CImage1, 128>& source,
                      double angle, double scale, int sampling, const double* aspect, int x, int y,
                      int width, int height, double centreX, double centreY, double offsetX,
                      double offsetY, TProgressFunc progress = nullptr);
bool RotateScaleTile8(CImageTile<CImage8, 128>& destination, const CImageTile<CImage8, 128>& source,
                      double angle, double scale, int sampling, const double* aspect, int x, int y,
                      int width, int height, double centreX, double centreY, double offsetX,
                      double offsetY, TProgressFunc progress = nullptr);
bool RotateScaleTile16(CImageTile<CImage16, 128>& destination,
                       const CImageTile<CImage16, 128>& source, double angle, double scale,
                       int sampling, const double* aspect, int x, int y, int width, int height,
                       double centreX, double centreY, double offsetX, double offsetY,
                       TProgressFunc progress = nullptr);
bool RotateScaleTile32(CImageTile<CImage32, 128>& destination,
                       const CImageTile<CImage32, 128>& source, double angle, double scale,
                       int sampling, const double* aspect, int x, int y, int width, int height,
                       double centreX, double centreY, double offsetX, double offsetY,
                       TProgressFunc progress = nullptr);
bool RotateScaleTile64(CImageTile<CImage64, 128>& destination,
                       const CImageTile<CImage64, 128>& source, double angle, double scale,
                       int sampling, const double* aspect, int x, int y, int width, int height,
                       double centreX, double centreY, double offsetX, double offsetY,
                       TProgressFunc progress = nullptr);

}  // namespace neet
