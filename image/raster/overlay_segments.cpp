// Two-tone guide lines and the process-wide overlay list.
#include "image/raster/overlay_segments.h"

#include <algorithm>
#include <cmath>

namespace neet {

namespace {

// Taking long long lets int input be clamped without narrowing first: 2000000000 becomes
// 1073741824.
int32_t HoldInt(long long v) {
    return static_cast<int32_t>(std::clamp<long long>(v, -kOutlineCoordLimit, kOutlineCoordLimit));
}

// Clamps before the cast, since converting an out-of-range double to int32_t is undefined. NaN
// would pass through the clamp, so callers must rule it out first.
int32_t HoldDouble(double v) {
    return static_cast<int32_t>(std::clamp(std::trunc(v), static_cast<double>(-kOutlineCoordLimit),
                                           static_cast<double>(kOutlineCoordLimit)));
}

}  // namespace

void COutlineSegments::Clear() {
    // The lists change only on the thread that fills them, this one, so empty lists are read
    // without the lock: a freehand stroke clears none at every move.
    if (points.empty() && segments.empty() && ellipses.empty()) return;
    std::lock_guard<std::mutex> hold(lock.mutex);
    points.clear();
    segments.clear();
    ellipses.clear();
}

// Replaces whatever out held; the lists themselves stay filled until Clear.
void COutlineSegments::Snapshot(TOutlineLists& out) const {
    std::lock_guard<std::mutex> hold(lock.mutex);
    out.points = points;
    out.segments = segments;
    out.ellipses = ellipses;
}

void COutlineSegments::AddLine(int x0, int y0, int x1, int y1) {
    std::lock_guard<std::mutex> hold(lock.mutex);
    AddLineUnlocked(x0, y0, x1, y1);
}

// The caller must already hold lock.mutex: std::mutex is not recursive, so locking again here
// would deadlock.
void COutlineSegments::AddLineUnlocked(int x0, int y0, int x1, int y1) {
    const int32_t ax = HoldInt(x0), ay = HoldInt(y0), bx = HoldInt(x1), by = HoldInt(y1);
    // Strict, so an exact diagonal or a single point counts as steep and shifts right. From (0, 0)
    // to (10, 4), 4 < 10 puts the offset at (0, 1) to (10, 5).
    const bool flat = std::llabs(1LL * ay - by) < std::llabs(1LL * ax - bx);
    TOutlineSegment offset{ax, ay, bx, by, kOutlineOffsetColour};
    if (flat) {
        ++offset.y0;
        ++offset.y1;
    } else {
        ++offset.x0;
        ++offset.x1;
    }
    segments.push_back(offset);
    segments.push_back(TOutlineSegment{ax, ay, bx, by, kOutlineLineColour});
}

// One lock spans the whole polyline, so Snapshot cannot catch it half added.
void COutlineSegments::AddPolyline(const std::vector<TPoint2>& polyline) {
    std::lock_guard<std::mutex> hold(lock.mutex);
    // Starting at 1 makes an empty or one-point polyline add nothing.
    for (size_t i = 1; i < polyline.size(); ++i) {
        const TPoint2& a = polyline[i - 1];
        const TPoint2& b = polyline[i];
        // One bad inner point drops both lines that touch it, leaving a gap.
        if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) ||
            !std::isfinite(b.y))
            continue;
        AddLineUnlocked(HoldDouble(a.x), HoldDouble(a.y), HoldDouble(b.x), HoldDouble(b.y));
    }
}

COutlineSegments& GetOutlineSegments() {
    // Initialisation of a local static is thread-safe, so simultaneous first calls get the same
    // object.
    static COutlineSegments instance;
    return instance;
}

}  // namespace neet
