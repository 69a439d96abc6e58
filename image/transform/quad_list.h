// The list forms of the quad mappers: every quad of a list (a subdivided box or mesh) drawn with
// its destination moved and scaled into the target's pixels, as the view draws a transform's
// preview at its zoom.
#pragma once

#include "image/tiles/image_fwd.h"
#include "image/transform/quad_subdivide.h"

namespace neet {

class CQuadPlotter;

// Each quad copied, every corner's destination made ((x + dx) * scale, (y + dy) * scale), and
// drawn through the depth's mapper (mask: 8-bit coverage in target pixels, may be null). False
// when a quad was refused (fewer than three corners, a corner not finite or too far); the others
// are drawn.
bool MapQuadList32(const CQuadPlotter& plotter, CImageTile<CImage32, 128>& dst,
                   const CImageTile<CImage32, 128>& src, const TQuadList& quads, double scale,
                   double dx, double dy, const CImageTile<CImage8, 128>* mask = nullptr);
bool MapQuadList16(const CQuadPlotter& plotter, CImageTile<CImage32, 128>& dst,
                   const CImageTile<CImage16, 128>& src, const TQuadList& quads, double scale,
                   double dx, double dy, const CImageTile<CImage8, 128>* mask = nullptr);
bool MapQuadList1(const CQuadPlotter& plotter, CImageTile<CImage32, 128>& dst,
                  const CImageTile<CImage1, 128>& src, const TQuadList& quads, double scale,
                  double dx, double dy, const CImageTile<CImage8, 128>* mask = nullptr);
bool MapQuadList64(const CQuadPlotter& plotter, CImageTile<CImage32, 128>& dst,
                   const CImageTile<CImage64, 128>& src, const TQuadList& quads, double scale,
                   double dx, double dy, const CImageTile<CImage8, 128>* mask = nullptr);
bool MapQuadList8(const CQuadPlotter& plotter, CImageTile<CImage32, 128>& dst,
                  const CImageTile<CImage8, 128>& src, const TQuadList& quads, double scale,
                  double dx, double dy, const CImageTile<CImage8, 128>* mask = nullptr);
bool MapQuadList16ToImage16(const CQuadPlotter& plotter, CImage16& dst,
                            const CImageTile<CImage16, 128>& src, const TQuadList& quads,
                            double scale, double dx, double dy,
                            const CImageTile<CImage8, 128>* mask = nullptr);

}  // namespace neet
