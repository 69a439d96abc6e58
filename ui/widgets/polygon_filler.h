// The drawn controls' and previews' names for filling polygons into 32-bit images: one closed
// polygon, a set of closed polylines, and the four row fillers for callers that build their own
// edge lists. neet::CPolygonFiller does the work; its fields are the options of every fill.
#pragma once

#include <cstdint>
#include <vector>

#include "image/plain/image.h"
#include "image/raster/polygon.h"

class PolygonFiller {
public:
    using Options = neet::CPolygonFiller;

    // One polygon, closed implicitly. False when nothing was filled: fewer than 3 points, a
    // coordinate that is not finite, a polygon wholly above or below the target, or no memory.
    static bool fill(Options& options, neet::CImage32& target,
                     const std::vector<neet::TPoint2>& points, uint32_t colour, int opacity);

    // Closed polylines filled as one shape under the options' fill rule; those of fewer than
    // 3 points are left out, and a set with no other is not filled (false).
    static bool fillPolylines(Options& options, neet::CImage32& target,
                              const neet::TPolygonList& polylines, uint32_t colour, int opacity);

    // Rows firstRow..lastRow of an edge list holding the whole shape: even-odd or non-zero, the
    // full coverage pipeline or the plain one (only right when options.IsPlain()).
    static bool fill8(Options& options, neet::CImage32& target, const neet::CPolygonEdgeList& edges,
                      uint32_t colour, int opacity, int firstRow, int lastRow);
    static bool fill8Clipped(Options& options, neet::CImage32& target,
                             const neet::CPolygonEdgeList& edges, uint32_t colour, int opacity,
                             int firstRow, int lastRow);
    static bool fill32(Options& options, neet::CImage32& target,
                       const neet::CPolygonEdgeList& edges, uint32_t colour, int opacity,
                       int firstRow, int lastRow);
    static bool fill32Clipped(Options& options, neet::CImage32& target,
                              const neet::CPolygonEdgeList& edges, uint32_t colour, int opacity,
                              int firstRow, int lastRow);
};
