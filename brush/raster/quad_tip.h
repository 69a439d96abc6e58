// Tip-mapped quads: a tip image stretched over a convex quad that follows the stroke, each corner
// carrying a target position and a tip position. Every covered pixel centre samples the tip at
// the interpolated position and plots it into a tiled work image of 8, 16, 32 or 64 bits; the
// roller strokes lay their tip strips through these.
#pragma once

#include <cstdint>

#include "image/plain/image.h"
#include "image/tiles/tile_image.h"
#include "image/transform/quad.h"

namespace neet {

// Fills the quad (three or four corners in order around it; x, y in target pixels, u, v in tip
// pixels) on the calling thread. From the plotter: sampling (quality 0 nearest, 1 bilinear,
// 2 bicubic, any other value samples 0), wrap (the tip repeats; nearest and bilinear only), the
// 16-bit maximum write, the strength and the texture with its mode (other modes leave the
// coverage), strength and offset. Coverage is the mask's value (0 outside it, 255 without a
// mask) after the texture; a tip sample outside the tip is 0 and is plotted like any other.
// False, nothing drawn, for fewer than three or more than four corners, or a corner that is not
// finite or lies beyond 2^30; true otherwise, also when nothing was drawn (an empty tip or
// target draws nothing). The caller marks the dirty area.
bool FillQuadTip16(const CQuadPlotter& plotter, CImageTile<CImage16, 128>& dst, const CImage8& tip,
                   const CImageTile<CImage8, 128>* mask, const TQuadPoints& quad);
bool FillQuadTip32(const CQuadPlotter& plotter, CImageTile<CImage32, 128>& dst, const CImage32& tip,
                   const CImageTile<CImage8, 128>* mask, const TQuadPoints& quad);
bool FillQuadTip64(const CQuadPlotter& plotter, CImageTile<CImage64, 128>& dst, const CImage32& tip,
                   const CImageTile<CImage8, 128>* mask, const TQuadPoints& quad);
bool FillQuadTip8(const CQuadPlotter& plotter, CImageTile<CImage8, 128>& dst, const CImage8& tip,
                  const CImageTile<CImage8, 128>* mask, const TQuadPoints& quad);

// Bilinear read of an 8-bit tip at the 16.16 position (u, v) whose four taps wrap around the tip
// by floor modulo, so a repeated tip has no seam; 0 for a tip without pixels.
void SampleWrapBilinear8(const CImage8& tip, int u, int v, uint8_t& out);

}  // namespace neet
