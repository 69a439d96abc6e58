// Names over the engine's polygon filler.
#include "ui/widgets/polygon_filler.h"

#include <algorithm>

// The options are taken by non-const reference and handed straight on, so their fields as set by
// the caller apply to this fill.
bool PolygonFiller::fill(Options& options, neet::CImage32& target,
                         const std::vector<neet::TPoint2>& points, uint32_t colour, int opacity) {
    return options.FillImage(&target, points, colour, opacity);
}

bool PolygonFiller::fillPolylines(Options& options, neet::CImage32& target,
                                  const neet::TPolygonList& polylines, uint32_t colour,
                                  int opacity) {
    // One polyline of 3 points is enough to go on: a triangle with a two-point line passes, two
    // such lines alone return false without calling the engine. The list is passed on whole, short
    // polylines included.
    const bool any = std::any_of(polylines.begin(), polylines.end(),
                                 [](const std::vector<neet::TPoint2>& p) { return p.size() >= 3; });
    return any && options.FillPolygonsImage32(&target, polylines, colour, opacity);
}

// Even-odd rule through the full pipeline. The 8 and 32 in these names select the fill rule, not
// the pixel depth: the target is a 32-bit image in all four.
bool PolygonFiller::fill8(Options& options, neet::CImage32& target,
                          const neet::CPolygonEdgeList& edges, uint32_t colour, int opacity,
                          int firstRow, int lastRow) {
    return options.FillEdgesEvenOdd(&target, edges, colour, opacity, firstRow, lastRow);
}

// Even-odd like fill8, through the plain pipeline.
bool PolygonFiller::fill8Clipped(Options& options, neet::CImage32& target,
                                 const neet::CPolygonEdgeList& edges, uint32_t colour, int opacity,
                                 int firstRow, int lastRow) {
    return options.FillEdgesEvenOddPlain(&target, edges, colour, opacity, firstRow, lastRow);
}

// Non-zero rule, so overlapping parts wound the same way stay filled where fill8 would leave a
// hole.
bool PolygonFiller::fill32(Options& options, neet::CImage32& target,
                           const neet::CPolygonEdgeList& edges, uint32_t colour, int opacity,
                           int firstRow, int lastRow) {
    return options.FillEdgesNonZero(&target, edges, colour, opacity, firstRow, lastRow);
}

// Non-zero like fill32, through the plain pipeline.
bool PolygonFiller::fill32Clipped(Options& options, neet::CImage32& target,
                                  const neet::CPolygonEdgeList& edges, uint32_t colour, int opacity,
                                  int firstRow, int lastRow) {
    return options.FillEdgesNonZeroPlain(&target, edges, colour, opacity, firstRow, lastRow);
}
