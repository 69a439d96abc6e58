// The quad mapper: draws a source tiled image into a destination tiled image of the same depth
// through one mapped quad, scan-converting it in the destination, stepping the source position
// along each row in fixed point, sampling the source and plotting each sample with a coverage.
#pragma once

#include <cstdint>

#include "image/tiles/image_fwd.h"

namespace neet {

class CQuadPlotter;
struct TQuadPoints;

// One mapped draw: the plotter's quality, wrap and texture; mask (8-bit, destination
// coordinates, null for full coverage). False when the quad has fewer than three corners, or a
// corner is not finite or lies beyond 2^30 pixels (nothing is drawn then); true otherwise, also
// when nothing was drawn (an empty source draws nothing).
bool DrawMappedQuad1(const CQuadPlotter& plotter, CImageTile<CImage1, 128>& dst,
                     const CImageTile<CImage1, 128>& src, const CImageTile<CImage8, 128>* mask,
                     const TQuadPoints& quad);
bool DrawMappedQuad8(const CQuadPlotter& plotter, CImageTile<CImage8, 128>& dst,
                     const CImageTile<CImage8, 128>& src, const CImageTile<CImage8, 128>* mask,
                     const TQuadPoints& quad);
bool DrawMappedQuad16(const CQuadPlotter& plotter, CImageTile<CImage16, 128>& dst,
                      const CImageTile<CImage16, 128>& src, const CImageTile<CImage8, 128>* mask,
                      const TQuadPoints& quad);
bool DrawMappedQuad32(const CQuadPlotter& plotter, CImageTile<CImage32, 128>& dst,
                      const CImageTile<CImage32, 128>& src, const CImageTile<CImage8, 128>* mask,
                      const TQuadPoints& quad);
bool DrawMappedQuad64(const CQuadPlotter& plotter, CImageTile<CImage64, 128>& dst,
                      const CImageTile<CImage64, 128>& src, const CImageTile<CImage8, 128>* mask,
                      const TQuadPoints& quad);

// The view's mappers: a source of another depth drawn into a 32-bit tiled image (16-bit and 8-bit
// levels as the plotter's colour at that alpha, 1-bit as the colour where the bit is set and
// the coverage at least half, 64-bit pixels narrowed), and a 16-bit source blended into a flat
// 16-bit image. Results as DrawMappedQuad32.
bool MapQuadTile1(const CQuadPlotter& plotter, CImageTile<CImage32, 128>& dst,
                  const CImageTile<CImage1, 128>& src, const CImageTile<CImage8, 128>* mask,
                  const TQuadPoints& quad);
bool MapQuadTile8(const CQuadPlotter& plotter, CImageTile<CImage32, 128>& dst,
                  const CImageTile<CImage8, 128>& src, const CImageTile<CImage8, 128>* mask,
                  const TQuadPoints& quad);
bool MapQuadTile16(const CQuadPlotter& plotter, CImageTile<CImage32, 128>& dst,
                   const CImageTile<CImage16, 128>& src, const CImageTile<CImage8, 128>* mask,
                   const TQuadPoints& quad);
bool MapQuadTile64(const CQuadPlotter& plotter, CImageTile<CImage32, 128>& dst,
                   const CImageTile<CImage64, 128>& src, const CImageTile<CImage8, 128>* mask,
                   const TQuadPoints& quad);
bool MapQuadTile16ToImage16(const CQuadPlotter& plotter, CImage16& dst,
                            const CImageTile<CImage16, 128>& src,
                            const CImageTile<CImage8, 128>* mask, const TQuadPoints& quad);

// Pixels a mapped draw may touch: columns [x0, x1), rows [y0, y1) of the destination.
struct TMapClip {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
};

// The same draw limited to clip. Every row and source position is worked out from the whole
// quad before clipping, so draws clipped to the tiles of a grid give exactly the pixels of the
// unclipped draw.
bool DrawMappedQuadClipped(const CQuadPlotter& plotter, CImageTile<CImage1, 128>& dst,
                           const CImageTile<CImage1, 128>& src,
                           const CImageTile<CImage8, 128>* mask, const TQuadPoints& quad,
                           const TMapClip& clip);
bool DrawMappedQuadClipped(const CQuadPlotter& plotter, CImageTile<CImage8, 128>& dst,
                           const CImageTile<CImage8, 128>& src,
                           const CImageTile<CImage8, 128>* mask, const TQuadPoints& quad,
                           const TMapClip& clip);
bool DrawMappedQuadClipped(const CQuadPlotter& plotter, CImageTile<CImage16, 128>& dst,
                           const CImageTile<CImage16, 128>& src,
                           const CImageTile<CImage8, 128>* mask, const TQuadPoints& quad,
                           const TMapClip& clip);
bool DrawMappedQuadClipped(const CQuadPlotter& plotter, CImageTile<CImage32, 128>& dst,
                           const CImageTile<CImage32, 128>& src,
                           const CImageTile<CImage8, 128>* mask, const TQuadPoints& quad,
                           const TMapClip& clip);
bool DrawMappedQuadClipped(const CQuadPlotter& plotter, CImageTile<CImage64, 128>& dst,
                           const CImageTile<CImage64, 128>& src,
                           const CImageTile<CImage8, 128>* mask, const TQuadPoints& quad,
                           const TMapClip& clip);

// True when every corner of the quad is finite and within 2^30 pixels, so that no fixed-point
// step of the mapper can overflow.
bool IsQuadMappable(const TQuadPoints& quad);

// Tests: off sends every draw through the tiled images' point samplers and the plotter's Plot,
// so that the fast rows (writes straight into allocated tiles, bilinear runs read by the row
// sampler) can be compared against them.
void SetQuadMapperFastPaths(bool on);

}  // namespace neet
