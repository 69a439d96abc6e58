// Recorded strokes for the tests of pen layers and their overlays: the given points, full
// pressure, drawn with a default brush in a colour.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/point.h"
#include "brush/pen/pen_strokes.h"

namespace neet {
namespace pen_test_strokes {

// The points from the first to the last of ends in `steps` equal parts (one point for 0).
inline std::vector<TPoint2> Line(const TPoint2& from, const TPoint2& to, int steps) {
    std::vector<TPoint2> out;
    for (int k = 0; k <= steps; ++k) {
        const double t = steps ? double(k) / steps : 0.0;
        out.emplace_back(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
    }
    return out;
}

// A stroke through the points appended to the pen record's list; false when it was refused.
inline bool AddStroke(CMangaLayerPen& pen, const std::vector<TPoint2>& points, uint32_t colour) {
    CBrushInfo brush;
    CStrokeInput input;
    input.SetBrush(&brush);
    for (const TPoint2& p : points) {
        TStrokePoint s;
        s.Set(p.x, p.y, 1.0);
        input.points.push_back(s);
    }
    TStrokeSettings settings;
    settings.foreground = colour;
    CBrushEngine recorder;
    recorder.SetBrushKind(brush.kind);
    return AddPenStroke(pen, input, recorder, settings, TRect(), CDirtyTileGrid());
}

}  // namespace pen_test_strokes
}  // namespace neet
