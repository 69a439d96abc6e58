// A 32-bit image drawn into another as a textured convex polygon of up to four mapped corners,
// typically its rectangle rotated, scaled and mirrored about a pivot: nearest, bilinear or
// bicubic sampling, optionally tiled, through an optional 8-bit tiled mask and an 8-bit texture.
#pragma once

#include <cstdint>

namespace neet {

class CImage8;
class CImage32;
class CQuadPlotter;
struct TQuadPoints;
template <class T, int N>
class CImageTile;

// Bilinear read at the 16.16 position (x, y) whose four taps wrap around the image, so a tiled
// pattern has no seam. Colours are weighted by alpha (clear taps add no colour); 0 when all four
// taps are clear or the image is empty.
void SampleWrapFixed(const CImage32& img, int x, int y, uint32_t& out);

// Draws the polygon of the points (destination x, y carrying source u, v), edge k joining point
// k to the next. A row is drawn where its centre lies between the least and greatest y; on a
// row the first two edge crossings with distinct x bound the pixels whose centres lie between
// them, and the source position steps in 16.16 from pixel to pixel. Rows that map more than 1000
// source pixels onto one destination pixel are left out.
//
// From the plotter: quality (0 nearest, 1 bilinear, 2 bicubic; other values nearest), wrap (the
// source tiles; bicubic never wraps), opacity (0..255), and the texture with its mode (0 blend
// toward the textured coverage by the strength, 1 subtract the inverse texture, a pixel losing
// all coverage is left alone, 2 multiply by texture and strength, other modes no texture),
// strength and offsets (texel = destination pixel + offset, wrapped). Each pixel's coverage is
// the mask's value there (255 without a mask), after the texture; a non-zero coverage paints the
// sample with opacity coverage x opacity / 255 as the plain pixel paint does.
//
// False, with nothing drawn, for fewer than three points, a point that is not finite or lies
// beyond 2^30, or an empty source or destination; true otherwise.
bool FillTexturedPolygon(const CQuadPlotter& plotter, CImage32& dst, const CImage32& src,
                         const CImageTile<CImage8, 128>* mask, const TQuadPoints& points);

// The source's rectangle with (pivotX, pivotY) placed on (x, y) of the destination, scaled and
// turned by angle (radians, clockwise on screen); mirror flips it left to right about the pivot
// before it is turned. The result of FillTexturedPolygon without a mask.
bool DrawImageRotated(const CQuadPlotter& plotter, CImage32& dst, double x, double y, double angle,
                      double scale, bool mirror, const CImage32& src, double pivotX, double pivotY);

}  // namespace neet
