// The parameters of one shape drawing call and the polygons a shape is turned into for it.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/point.h"

namespace neet {

// A point p of a shape lands on ((p.x + ox) * sx + tx, (p.y + oy) * sy + ty).
struct TShapeDrawParam {
    double tx = 0.0;
    double ty = 0.0;
    double sx = 1.0;
    double sy = 1.0;
    // Document pixels, before scaling: the pending move of selected shapes.
    double ox = 0.0;
    double oy = 0.0;
    // 2 never anti-aliases, 1 always does, anything else follows each shape's own flag.
    uint32_t aaMode = 0;
    bool hideGuides = false;
    bool hideText = false;
    bool panelGuides = false;
    int32_t markedVertex = -1;
};

// What a shape was built into for one set of drawing parameters; only valid for those.
struct TShapeGeometry {
    // Document coordinates plus the pending move, unscaled: outlines, handles and picking.
    std::vector<TPoint2> outline;
    // Target coordinates.
    std::vector<TPoint2> fill;
    // Target coordinates, filled together by the even-odd rule (ring 0 inside, ring 1 outside).
    std::vector<std::vector<TPoint2>> rings;

    void Clear() {
        outline.clear();
        fill.clear();
        rings.clear();
    }
};

// Copies with dy added to every y: a band's view of the target.
std::vector<TPoint2> ShiftedPolygon(const std::vector<TPoint2>& points, double dy);
std::vector<std::vector<TPoint2>> ShiftedRings(const std::vector<std::vector<TPoint2>>& rings,
                                               double dy);

}  // namespace neet
