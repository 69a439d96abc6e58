// A source image drawn rotated and scaled into a rectangle of a destination of the same depth
// (8 or 32 bits): the tip painters render each dab's tip this way before stamping it. The
// mapping of a pixel depends only on its absolute destination position, so a rectangle drawn in
// bands gives the same pixels as one call.
#pragma once

namespace neet {

class CImage8;
class CImage32;

// Sampling of DrawTransformed: the resample modes nearest, bilinear and bicubic.
constexpr int kTransformNearest = 0;
constexpr int kTransformBilinear = 1;
constexpr int kTransformBicubic = 2;

// Draws into the rectangle (x, y, w, h) of dst, clipped to it; a negative width or height
// extends the rectangle to the left or upward. The destination, centred on its own centre
// (integer halves of its size), is scaled down by scale (and by the axis factors fx, fy when
// axis is given), turned by angle (radians) and placed on the source anchor (anchorX,
// anchorY) plus the offset (offsetX, offsetY) turned by the same angle; the half pixel that
// makes nearest sampling round is part of the mapping. Positions are 16.16 fixed point,
// stepped from destination pixel (0, 0).
//
// Nearest copies the source pixel where the mapping falls inside the source and leaves the
// destination pixel elsewhere; bilinear writes the sample, 0 outside; bicubic writes the 4 x 4
// cubic sample. The interpolating samples are taken half a source pixel back, on the pixel
// centres, so at angle 0 and scale 1 all three copy the same pixels. Nothing is drawn for a scale
// of 0, a sampling outside 0..2, an argument that is not finite, an image without pixels, or
// bicubic sampling of a source with a side above 32000.
void DrawTransformed(CImage8& dst, const CImage8& src, double angle, double scale, int sampling,
                     const double* axis, int x, int y, int w, int h, double anchorX, double anchorY,
                     double offsetX, double offsetY);
void DrawTransformed(CImage32& dst, const CImage32& src, double angle, double scale, int sampling,
                     const double* axis, int x, int y, int w, int h, double anchorX, double anchorY,
                     double offsetX, double offsetY);

// Tests: the instruction-set level (ECpuLevel) of the bilinear 32-bit rows from now on; false,
// with nothing changed, where that level has no build or the processor lacks it. -1 goes back
// to the best level.
bool SetDrawTransformedCpuLevel(int level);

// The rectangle normalised (negative sizes turned) and clipped to a w x h image; false when
// nothing is left.
bool ClipTransformRect(int imageW, int imageH, int& x, int& y, int& w, int& h);

}  // namespace neet
