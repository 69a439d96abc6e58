// The scanline polygon filler: edge lists built from point lists, even-odd and non-zero fills with
// optional vertical supersampling, anti-aliased span ends and a per-pixel coverage pipeline
// (opacity, radial weight, texture, threshold, mask), into plain 8- and 32-bit and tiled images;
// the span fillers of 16-bit tiled images that the fills and the hard round dabs share, and the
// hard disc of 1-bit tiled images.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/point.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace neet {

class CFalloffTable;

// Polygons filled together as one shape, each closed implicitly.
using TPolygonList = std::vector<std::vector<TPoint2>>;

// Span fillers of 16-bit tiled images, through the image's first row buffer, so one thread per
// image. Ends in either order, clipped to the row. False when the row or the whole span is
// outside, a buffer cannot be had or a tile could not be had. HLineBlend moves each pixel toward
// the value by the opacity (65535 stores it); HLineMax keeps the larger of the pixel and the
// value scaled by the opacity; HLineAA blends pixels trunc(x0)..trunc(x1), the two end pixels by
// their covered fraction.
bool HLineBlend(CImageTile<CImage16, 128>& image, int x0, int x1, int y, uint16_t value,
                uint16_t opacity);
bool HLineMax(CImageTile<CImage16, 128>& image, int x0, int x1, int y, uint16_t value,
              uint16_t opacity);
bool HLineAA(CImageTile<CImage16, 128>& image, double x0, double x1, int y, uint16_t value,
             uint16_t opacity);

// A hard disc of the value's lowest bit: row i (within the circle's integer bounds, clipped to
// the image) gets pixels trunc(x - h) .. trunc(x + h) with h = sqrt(r^2 - (i - y)^2), rows with
// nothing under the root skipped. False, nothing written, for a radius that is not positive, a
// circle that is not finite or lies beyond the dab limits, or one wholly outside the image.
bool FillCircle1(int value, CImageTile<CImage1, 128>& image, double x, double y, double r);

// One edge; it points into the caller's point storage, which must not move while it is used.
// slope and down are valid after CPolygonEdgeList::PrepareEdges.
struct TPolygonEdge {
    const TPoint2* start = nullptr;
    const TPoint2* end = nullptr;
    double slope = 0.0;  // dx / dy; 0 for a horizontal edge
    bool down = false;   // end.y > start.y
};

class CPolygonEdgeList {
public:
    void AddEdge(const TPoint2* a, const TPoint2* b) { edges.push_back(TPolygonEdge{a, b}); }
    void Clear() { edges.clear(); }
    int Count() const { return static_cast<int>(edges.size()); }
    // Appends an unprepared copy of every edge whose vertical extent meets [y0, y0 + h].
    void EdgesInBand(CPolygonEdgeList& out, double y0, double h) const;
    void PrepareEdges();
    // Crossing of edge i with the line just below y; false for horizontal edges and misses.
    bool EdgeX(int i, double y, double& x) const;
    uint8_t EdgeDirection(int i) const { return edges[static_cast<size_t>(i)].down ? 1 : 0; }

    std::vector<TPolygonEdge> edges;
};

class CPolygonFiller {
public:
    explicit CPolygonFiller(bool antialias = false) : aaEnds(antialias), supersample(antialias) {}

    void InitDefault();
    void SetQuality(int q) { quality = q < 1 ? 1 : (q > 4 ? 4 : q); }
    void SetNonZero() { fillRule = 1; }
    // The plain workers serve the fill: no supersampling, max write, mask or texture.
    bool IsPlain() const { return !supersample && !maxWrite && !mask && !texture; }

    // Whole polygons (closed implicitly). False when nothing can be drawn: an empty target, fewer
    // than 3 points, a coordinate that is not finite, a polygon wholly above or below the target,
    // or no memory for the coverage or crossing buffers. A sample line may cross any number of
    // edges.
    bool FillImage(CImage32* target, const std::vector<TPoint2>& points, uint32_t colour,
                   int opacity);
    bool FillTile(CImageTile<CImage1, 128>* target, const std::vector<TPoint2>& points, int colour,
                  int opacity);
    bool FillTile(CImageTile<CImage8, 128>* target, const std::vector<TPoint2>& points, int colour,
                  int opacity);
    bool FillTile(CImageTile<CImage32, 128>* target, const std::vector<TPoint2>& points,
                  uint32_t colour, int opacity);
    // Opacity 0..65535.
    bool FillTile(CImageTile<CImage64, 128>* target, const std::vector<TPoint2>& points,
                  const uint64_t* colour, int opacity);

    // A list of polygons as one shape under the fill rule; polygons of fewer than 3 points are
    // left out. True when the fill ran, also when nothing was left to draw; false, with nothing
    // drawn, for a null or empty target or a coordinate that is not finite, and false when a
    // buffer or tile could not be had. Any number of crossings per sample line is filled.
    // 16 and 64 bits: opacity 0..65535 and weights on that scale; 8 and 32 bits: opacity 0..255.
    bool FillPolygons16(CImageTile<CImage16, 128>* target, const TPolygonList& polygons,
                        uint16_t value, int opacity);
    bool FillPolygons64(CImageTile<CImage64, 128>* target, const TPolygonList& polygons,
                        uint64_t colour, int opacity);
    bool FillPolygonsImage8(CImage8* target, const TPolygonList& polygons, uint8_t value,
                            int opacity);
    bool FillPolygonsImage32(CImage32* target, const TPolygonList& polygons, uint32_t colour,
                             int opacity);
    // The same on 1-, 8- and 32-bit tiles (1 bit: the value's lowest bit; opacity 0..255).
    bool FillPolygonsTiled1(CImageTile<CImage1, 128>* target, const TPolygonList& polygons,
                            int value, int opacity);
    bool FillPolygonsTiled(CImageTile<CImage8, 128>* target, const TPolygonList& polygons,
                           uint8_t value, int opacity);
    bool FillPolygonsTiled2(CImageTile<CImage32, 128>* target, const TPolygonList& polygons,
                            uint32_t colour, int opacity);

    // Row workers over rows firstRow..lastRow of an edge list holding every edge of the shape
    // (no preparation needed). fillRule and IsPlain tell callers which one to use.
    bool FillEdgesEvenOdd(CImage32* target, const CPolygonEdgeList& edges, uint32_t colour,
                          int opacity, int firstRow, int lastRow);
    bool FillEdgesNonZero(CImage32* target, const CPolygonEdgeList& edges, uint32_t colour,
                          int opacity, int firstRow, int lastRow);
    bool FillEdgesEvenOddPlain(CImage32* target, const CPolygonEdgeList& edges, uint32_t colour,
                               int opacity, int firstRow, int lastRow);
    bool FillEdgesNonZeroPlain(CImage32* target, const CPolygonEdgeList& edges, uint32_t colour,
                               int opacity, int firstRow, int lastRow);

    bool FillEdgesEvenOdd(CImageTile<CImage1, 128>* target, const CPolygonEdgeList& edges,
                          int colour, int opacity, int firstRow, int lastRow);
    bool FillEdgesNonZero(CImageTile<CImage1, 128>* target, const CPolygonEdgeList& edges,
                          int colour, int opacity, int firstRow, int lastRow);
    bool FillEdgesEvenOddPlain(CImageTile<CImage1, 128>* target, const CPolygonEdgeList& edges,
                               int colour, int opacity, int firstRow, int lastRow);
    bool FillEdgesNonZeroPlain(CImageTile<CImage1, 128>* target, const CPolygonEdgeList& edges,
                               int colour, int opacity, int firstRow, int lastRow);

    bool FillEdgesEvenOdd(CImageTile<CImage8, 128>* target, const CPolygonEdgeList& edges,
                          int colour, int opacity, int firstRow, int lastRow);
    bool FillEdgesNonZero(CImageTile<CImage8, 128>* target, const CPolygonEdgeList& edges,
                          int colour, int opacity, int firstRow, int lastRow);
    bool FillEdgesEvenOddPlain(CImageTile<CImage8, 128>* target, const CPolygonEdgeList& edges,
                               int colour, int opacity, int firstRow, int lastRow);
    bool FillEdgesNonZeroPlain(CImageTile<CImage8, 128>* target, const CPolygonEdgeList& edges,
                               int colour, int opacity, int firstRow, int lastRow);

    bool FillEdgesEvenOdd(CImageTile<CImage32, 128>* target, const CPolygonEdgeList& edges,
                          uint32_t colour, int opacity, int firstRow, int lastRow);
    bool FillEdgesNonZero(CImageTile<CImage32, 128>* target, const CPolygonEdgeList& edges,
                          uint32_t colour, int opacity, int firstRow, int lastRow);
    bool FillEdgesEvenOddPlain(CImageTile<CImage32, 128>* target, const CPolygonEdgeList& edges,
                               uint32_t colour, int opacity, int firstRow, int lastRow);
    bool FillEdgesNonZeroPlain(CImageTile<CImage32, 128>* target, const CPolygonEdgeList& edges,
                               uint32_t colour, int opacity, int firstRow, int lastRow);

    bool FillEdgesEvenOdd(CImageTile<CImage64, 128>* target, const CPolygonEdgeList& edges,
                          const uint64_t* colour, int opacity, int firstRow, int lastRow);
    bool FillEdgesNonZero(CImageTile<CImage64, 128>* target, const CPolygonEdgeList& edges,
                          const uint64_t* colour, int opacity, int firstRow, int lastRow);
    bool FillEdgesEvenOddPlain(CImageTile<CImage64, 128>* target, const CPolygonEdgeList& edges,
                               const uint64_t* colour, int opacity, int firstRow, int lastRow);
    bool FillEdgesNonZeroPlain(CImageTile<CImage64, 128>* target, const CPolygonEdgeList& edges,
                               const uint64_t* colour, int opacity, int firstRow, int lastRow);

    // The same four workers on 16-bit tiles and plain 8-bit images; Direct is the plain worker.
    bool FillEvenOdd16(CImageTile<CImage16, 128>* target, const CPolygonEdgeList& edges,
                       uint16_t value, int opacity, int firstRow, int lastRow);
    bool FillEvenOddDirect16(CImageTile<CImage16, 128>* target, const CPolygonEdgeList& edges,
                             uint16_t value, int opacity, int firstRow, int lastRow);
    bool FillNonZero16(CImageTile<CImage16, 128>* target, const CPolygonEdgeList& edges,
                       uint16_t value, int opacity, int firstRow, int lastRow);
    bool FillNonZeroDirect16(CImageTile<CImage16, 128>* target, const CPolygonEdgeList& edges,
                             uint16_t value, int opacity, int firstRow, int lastRow);
    bool FillEvenOddImage8(CImage8* target, const CPolygonEdgeList& edges, uint8_t value,
                           int opacity, int firstRow, int lastRow);
    bool FillEvenOddDirectImage8(CImage8* target, const CPolygonEdgeList& edges, uint8_t value,
                                 int opacity, int firstRow, int lastRow);
    bool FillNonZeroImage8(CImage8* target, const CPolygonEdgeList& edges, uint8_t value,
                           int opacity, int firstRow, int lastRow);
    bool FillNonZeroDirectImage8(CImage8* target, const CPolygonEdgeList& edges, uint8_t value,
                                 int opacity, int firstRow, int lastRow);

    int32_t quality = 1;   // 4 x quality sub-rows per row when supersampling
    bool draw = true;      // false: crossings are counted, nothing is written
    int32_t fillRule = 0;  // 0 even-odd, anything else non-zero winding
    bool aaEnds = false;
    bool supersample = false;
    bool threshold = false;   // final coverage 0 below 128, else full
    bool maxWrite = false;    // keep the larger of pixel and paint
    bool coverWrite = false;  // the target's cover write
    // Whole-polygon fills write only rows rowLimitFirst..rowLimitLast, so that workers on
    // bands of rows can share one image; every row comes out as an unlimited fill makes it.
    int32_t rowLimitFirst = INT32_MIN;
    int32_t rowLimitLast = INT32_MAX;
    const CFalloffTable* radial = nullptr;
    const CImageTile<CImage8, 128>* mask = nullptr;
    int32_t maskOffsetX = 0;
    int32_t maskOffsetY = 0;
    const CImage8* texture = nullptr;
    int32_t textureMode = 1;  // 0 blend by strength, 1 subtract inverse, 2 multiply
    int32_t textureStrength = 255;
    int32_t textureOffsetX = 0;
    int32_t textureOffsetY = 0;
};

}  // namespace neet
