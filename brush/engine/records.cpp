// Queries on the dabs a stroke has placed: the record lists, the stroke's length along them and
// the dab nearest a point.
#include <cmath>
#include <limits>

#include "brush/engine/brush_engine.h"

namespace neet {

namespace {

bool IsSet(int set) {
    return set >= 0 && set < 3;
}

}  // namespace

const std::vector<TDabContext>& CBrushEngine::GetStrokeRecords(int set) const {
    static const std::vector<TDabContext> kNone;
    return IsSet(set) ? strokeRecords[set] : kNone;
}

double CBrushEngine::GetStrokeLength(int set) const {
    const std::vector<TDabContext>& r = GetStrokeRecords(set);
    double length = 0.0;
    for (size_t i = 1; i < r.size(); ++i)
        length += std::hypot(r[i].x - r[i - 1].x, r[i].y - r[i - 1].y);
    return length;
}

double CBrushEngine::GetStrokeLengthFrom(int set) const {
    const std::vector<TDabContext>& r = GetStrokeRecords(set);
    if (r.size() < 2) return 0.0;
    double length = 0.0;
    for (const TDabContext& d : r) length += d.distance;
    return length;
}

int CBrushEngine::FindNearestDab(int set, const TPoint2& point) const {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return -1;
    const std::vector<TDabContext>& r = GetStrokeRecords(set);
    int best = -1;
    double bestD = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < r.size(); ++i) {
        const double dx = r[i].x - point.x, dy = r[i].y - point.y;
        const double d = dx * dx + dy * dy;
        // Strictly nearer: the earliest record keeps a tie.
        if (best < 0 || d < bestD) {
            bestD = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

}  // namespace neet
