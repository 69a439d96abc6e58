// The process-wide list of on-canvas guide primitives (points, segments, ellipses in canvas
// widget pixels) that tools fill while computing their guides and the canvas widget draws over
// the canvas on its next paint, then empties. GUI thread only; no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "base/geometry/point.h"

namespace neet {

// Colours are 0xAARRGGBB; the canvas draws them opaque.
struct TOutlinePoint {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t colour = 0;
};

struct TOutlineSegment {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    uint32_t colour = 0;
};

// The bounding box of the ellipse.
struct TOutlineEllipse {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    uint32_t colour = 0;
};

// Two-tone guide lines: a white line one pixel off beside a black one, so the pair shows on
// light and dark canvases alike.
constexpr uint32_t kOutlineOffsetColour = 0xFFFFFFFFu;
constexpr uint32_t kOutlineLineColour = 0xFF000000u;
// Coordinates are held to this many pixels either side of 0, far past any screen, so the offset
// and the slope test cannot overflow.
constexpr int32_t kOutlineCoordLimit = 1 << 30;

// The lists as a painter on another thread takes them.
struct TOutlineLists {
    std::vector<TOutlinePoint> points;
    std::vector<TOutlineSegment> segments;
    std::vector<TOutlineEllipse> ellipses;
};

class COutlineSegments {
public:
    // Clear, AddLine and AddPolyline hold a lock against Snapshot: tools fill the lists on the
    // canvas thread while the canvas paints them on the GUI thread.
    // Empties all three lists, keeping their storage.
    void Clear();
    void Snapshot(TOutlineLists& out) const;
    size_t Count() const { return points.size() + segments.size() + ellipses.size(); }

    // Appends the white offset segment, then the black one. A line more horizontal than
    // vertical is offset one pixel down, any other one pixel right.
    void AddLine(int x0, int y0, int x1, int y1);
    // A two-tone line per pair of consecutive points (no closing segment), coordinates truncated
    // toward zero; pairs with a coordinate that is not finite are left out.
    void AddPolyline(const std::vector<TPoint2>& polyline);

    // In insertion order; tools may copy them with plain assignment.
    std::vector<TOutlinePoint> points;
    std::vector<TOutlineSegment> segments;
    std::vector<TOutlineEllipse> ellipses;

private:
    void AddLineUnlocked(int x0, int y0, int x1, int y1);
    // A fresh lock for every copy: the lists are copied, never the lock.
    struct TLock {
        TLock() = default;
        TLock(const TLock&) {}
        TLock& operator=(const TLock&) { return *this; }
        mutable std::mutex mutex;
    };
    TLock lock;
};

// The one instance of the process, made on first use.
COutlineSegments& GetOutlineSegments();

}  // namespace neet
