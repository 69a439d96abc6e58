// Pen strokes: selection, hit tests and the geometry edits of moves, stretches, scales, turns,
// mirrors and transforms.
#include <cmath>
#include <limits>

#include "base/geometry/segment.h"
#include "brush/pen/pen_strokes.h"

namespace neet {

namespace {

// Selects recorded strokes, finds what lies under a position and edits stroke geometry in place.
// Hit tests read the recorded points, not the painted pixels. Edits change point coordinates and
// flag the stroke for new dabs. Moves and stretches also call MarkStrokeChanged, which rebuilds
// the dabs and queues the old and new tiles at once; whole-layer edits and transforms only set the
// flag.
constexpr double kHitRadius = 7.0;

// Holds values to plus or minus 2^30, since converting a double beyond int's range is undefined;
// NaN and infinity give 0. Truncation goes toward zero: -0.5 becomes 0, not -1.
int TruncCoord(double v) {
    if (!std::isfinite(v)) return 0;
    constexpr double kLimit = 1 << 30;
    return static_cast<int>(std::trunc(std::fmax(-kLimit, std::fmin(kLimit, v))));
}

double Distance(double ax, double ay, double bx, double by) {
    return std::hypot(ax - bx, ay - by);
}

// The input's window holds coordinates too and has to follow the points in an edit.
template <class F>
void ForEachPoint(CPenStroke& stroke, F f) {
    for (TStrokePoint& p : stroke.input.points) f(p);
    for (TStrokePoint& p : stroke.input.window) f(p);
}

}  // namespace

// --- Selection ----------------------------------------------------------------------------------

void CPenStrokeList::ClearSelection() {
    for (CPenStroke& s : strokes) s.selected = false;
}

// Mode 0 replaces the selection, 2 removes from it, others add. One recorded point inside
// suffices; a line crossing the area between two points does not count.
void CPenStrokeList::SelectInRect(int x, int y, int w, int h, int mode) {
    if (strokes.empty()) return;
    NormalizeRect(x, y, w, h);
    const TRect area(x, y, w, h);
    bool hit = false;
    for (CPenStroke& s : strokes) {
        if (mode == 0) s.selected = false;
        for (const TStrokePoint& p : s.input.points) {
            if (!area.Contains(TruncCoord(p.x), TruncCoord(p.y))) continue;
            s.selected = mode != 2;
            hit = true;
            break;
        }
    }
    if (!hit) {
        const int nearest = NearestStroke(x, y);
        if (nearest >= 0 && nearest < GetCount()) strokes[nearest].selected = true;
    }
}

std::vector<int> CPenStrokeList::GetSelectedIndices() const {
    std::vector<int> out;
    for (int i = 0; i < GetCount(); ++i)
        if (strokes[i].selected) out.push_back(i);
    return out;
}

// Uses the points without the brush's width; the margin of 5 gives even a single point an area to
// grab.
TRect CPenStrokeList::GetSelectionBounds() const {
    TRect r;
    for (const CPenStroke& s : strokes) {
        if (!s.selected) continue;
        for (const TStrokePoint& p : s.input.points) r.AddPoint(TruncCoord(p.x), TruncCoord(p.y));
    }
    r.Inflate(5, 5);
    return r;
}

// Unlike GetSelectionBounds this joins the painted extents, as of the recording or the last dab
// rebuild.
TRect CPenStrokeList::GetSelectedStrokeRect() const {
    TRect r;
    for (const CPenStroke& s : strokes)
        if (s.selected) r.Union(s.rect);
    return r;
}

bool CPenStrokeList::HitSelection(double x, double y) const {
    return GetSelectionBounds().Contains(TruncCoord(x), TruncCoord(y));
}

// Numbers the handles as StretchSelected reads them; the first in reach wins. Distances are scaled
// by zoom, so at zoom 2 a handle answers within 3.5 layer units.
int CPenStrokeList::HitHandle(double x, double y, double zoom) const {
    const TRect b = GetSelectionBounds();
    const double xs[3] = {double(b.x), b.x + b.w * 0.5, double(b.x + b.w)};
    const double ys[3] = {double(b.y), b.y + b.h * 0.5, double(b.y + b.h)};
    // Handle order: the top row, the two middles, the bottom row.
    const int cells[8][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
    for (int i = 0; i < 8; ++i)
        if (Distance(x, y, xs[cells[i][0]], ys[cells[i][1]]) * zoom < kHitRadius) return i;
    return -1;
}

// Goes from the last stroke down, as later strokes are painted over earlier ones. Testing the
// points before the segments also catches a stroke of a single point.
int CPenStrokeList::HitStroke(double x, double y, double zoom) const {
    const TPoint2 at{x, y};
    for (int i = GetCount() - 1; i >= 0; --i) {
        const std::vector<TStrokePoint>& pts = strokes[i].input.points;
        for (const TStrokePoint& p : pts)
            if (Distance(x, y, p.x, p.y) * zoom < kHitRadius) return i;
        for (size_t j = 1; j < pts.size(); ++j) {
            const TSegment seg(pts[j - 1].x, pts[j - 1].y, pts[j].x, pts[j].y);
            if (!seg.HitTest(at)) continue;
            TPoint2 foot;
            if (seg.ProjectPoint(at, foot) * zoom < kHitRadius) return i;
        }
    }
    return -1;
}

// Gives 0 when no stroke has a point, so callers check the index against the count. On equal
// distances the lower index wins.
int CPenStrokeList::NearestStroke(int x, int y) const {
    int best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int i = 0; i < GetCount(); ++i)
        for (const TStrokePoint& p : strokes[i].input.points) {
            const double d = Distance(x, y, p.x, p.y);
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
    return best;
}

// --- Moves --------------------------------------------------------------------------------------

void CPenStrokeList::MoveStroke(int index, double dx, double dy) {
    if ((dx == 0.0 && dy == 0.0) || index < 0 || index >= GetCount()) return;
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    CPenStroke& s = strokes[index];
    // Has to be set before MarkStrokeChanged, whose rebuild passes over strokes without the flag.
    s.needsDabs = true;
    ForEachPoint(s, [&](TStrokePoint& p) {
        p.x += dx;
        p.y += dy;
    });
    MarkStrokeChanged(index);
}

void CPenStrokeList::MoveStrokes(const std::vector<int>& indices, double dx, double dy) {
    for (int i : indices) MoveStroke(i, dx, dy);
}

void CPenStrokeList::MoveSelected(double dx, double dy) {
    MoveStrokes(GetSelectedIndices(), dx, dy);
}

void CPenStrokeList::MoveAll(double dx, double dy) {
    for (int i = 0; i < GetCount(); ++i) MoveStroke(i, dx, dy);
}

// --- Whole-layer geometry -----------------------------------------------------------------------

void CPenStrokeList::ScaleAll(double sx, double sy, bool scaleBrush) {
    if (!std::isfinite(sx) || !std::isfinite(sy)) return;
    for (CPenStroke& s : strokes) {
        s.needsDabs = true;
        ForEachPoint(s, [&](TStrokePoint& p) {
            p.x *= sx;
            p.y *= sy;
        });
        // The brush follows the mean of both factors: 2 and 1 turn size 10 into 15, before SetSize
        // applies its limits.
        if (scaleBrush) s.brush.SetSize(s.brush.GetSize() * (sx + sy) / 2, true);
    }
}

// w and h are the size before the turn. Kind 0 turns clockwise, 1 counterclockwise, 2 mirrors left
// to right, 3 top to bottom, 4 makes a half turn. With w 100 and h 50, point (10, 20) goes to (30,
// 10) for kind 0 and to (20, 90) for kind 1.
void CPenStrokeList::FlipRotate(int kind, int w, int h) {
    if (kind < 0 || kind > 4) return;
    for (CPenStroke& s : strokes) {
        s.needsDabs = true;
        ForEachPoint(s, [&](TStrokePoint& p) {
            const double x = p.x, y = p.y;
            switch (kind) {
                case 0:
                    p.x = h - y;
                    p.y = x;
                    break;
                case 1:
                    p.x = y;
                    p.y = w - x;
                    break;
                case 2:
                    p.x = w - x;
                    break;
                case 3:
                    p.y = h - y;
                    break;
                default:
                    p.x = w - x;
                    p.y = h - y;
                    break;
            }
        });
    }
}

// Corners run top left, top right, bottom right, bottom left. Each point is blended along the top
// and bottom edges, then between them. With source 100 x 100 at the origin and corners (0, 0),
// (200, 0), (100, 100), (0, 100), point (50, 25) lands on (87.5, 25). The brush keeps its size.
void CPenStrokeList::TransformByQuad(const TRect& source, const TPoint2 c[4], bool all) {
    if (source.w == 0 || source.h == 0) return;
    const double iw = 1.0 / source.w, ih = 1.0 / source.h;
    for (CPenStroke& s : strokes) {
        if (!all && !s.selected) continue;
        s.needsDabs = true;
        ForEachPoint(s, [&](TStrokePoint& p) {
            const double u = (p.x - source.x) * iw, v = (p.y - source.y) * ih;
            const double topX = c[0].x + u * (c[1].x - c[0].x);
            const double topY = c[0].y + u * (c[1].y - c[0].y);
            const double bottomX = c[3].x + u * (c[2].x - c[3].x);
            const double bottomY = c[3].y + u * (c[2].y - c[3].y);
            const double x = topX + v * (bottomX - topX), y = topY + v * (bottomY - topY);
            if (std::isfinite(x) && std::isfinite(y)) {
                p.x = x;
                p.y = y;
            }
        });
    }
}

// Scales about the pivot, turns, then shifts by the offset. With pivot (10, 10), scales of 2, a
// quarter turn and no offset, point (15, 10) gives u 10, v 0 and lands on (10, 20).
void CPenStrokeList::TransformByPlacement(const TPenPlacement& t, bool all) {
    const double c = std::cos(t.angle), sn = std::sin(t.angle);
    // Absolute values, so that a mirroring scale of -1 leaves the brush size alone.
    const double mean = (std::fabs(t.scaleX) + std::fabs(t.scaleY)) / 2;
    if (!std::isfinite(c) || !std::isfinite(sn) || !std::isfinite(mean)) return;
    for (CPenStroke& s : strokes) {
        if (!all && !s.selected) continue;
        s.needsDabs = true;
        // Held to the brush's range like every other size change: a huge or zero scale must not
        // leave a radius no dab can be drawn with.
        s.brush.SetSize(s.brush.GetSize() * mean, true);
        ForEachPoint(s, [&](TStrokePoint& p) {
            const double u = (p.x - t.pivotX) * t.scaleX, v = (p.y - t.pivotY) * t.scaleY;
            const double x = u * c - v * sn + t.pivotX + t.offsetX;
            const double y = u * sn + v * c + t.pivotY + t.offsetY;
            if (std::isfinite(x) && std::isfinite(y)) {
                p.x = x;
                p.y = y;
            }
        });
    }
}

// Computes from start, the strokes before the drag, so repeated calls do not add up. Strokes are
// paired with start by index. The side opposite the handle stays put: with b 100 x 100 at the
// origin and handle 7 at (200, 50), a point that began at (50, 50) goes to (100, 25).
void CPenStrokeList::StretchSelected(const std::vector<CPenStroke>& start, const TRect& b,
                                     int handle, double x, double y) {
    // Multiplied in 64 bits because the product of two large sides can overflow an int.
    if (static_cast<int64_t>(b.w) * b.h == 0 || start.size() != strokes.size()) return;
    const double iw = 1.0 / b.w, ih = 1.0 / b.h;
    for (int i = 0; i < GetCount(); ++i) {
        CPenStroke& s = strokes[i];
        if (!s.selected) continue;
        s.needsDabs = true;
        const std::vector<TStrokePoint>& from = start[i].input.points;
        for (size_t j = 0; j < s.input.points.size() && j < from.size(); ++j) {
            TStrokePoint& p = s.input.points[j];
            const double u = (from[j].x - b.x) * iw, v = (from[j].y - b.y) * ih;
            const double left = (b.x + b.w - x) * u + x, right = (x - b.x) * u + b.x;
            const double top = (b.y + b.h - y) * v + y, down = (y - b.y) * v + b.y;
            switch (handle) {
                case 0:
                    p.x = left, p.y = top;
                    break;
                case 1:
                    p.y = top;
                    break;
                case 2:
                    p.x = right, p.y = top;
                    break;
                case 3:
                    p.x = left;
                    break;
                case 4:
                    p.x = right;
                    break;
                case 5:
                    p.x = left, p.y = down;
                    break;
                case 6:
                    p.y = down;
                    break;
                case 7:
                    p.x = right, p.y = down;
                    break;
                default:
                    break;
            }
        }
        MarkStrokeChanged(i);
    }
}

}  // namespace neet
