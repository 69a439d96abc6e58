// Panel division geometry: crossings of a cut with a frame outline, the pieces either side of the
// gap, and grid cells.
#include "engine/material/panel_divide.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/numeric/math_util.h"

namespace neet {

// Turns a dragged cut into two frames, and a rectangle into grid cells. CutFrameMaterial takes the
// frame's outline, asks FindFrameCrossings where the cut meets it, and builds both pieces from the
// two crossings. The gap is split beforehand by SplitGap, and its halves travel with the cut.
// Nothing here changes the frame passed in: the pieces come back as values for the caller to
// apply.
TGapSplit SplitGap(int gap) {
    TGapSplit s;
    s.half = (gap + 1) / 2;
    s.parity = gap % 2;
    return s;
}

// The comparison is strict, so an exact diagonal such as (0, 0)-(10, 10) counts as horizontal.
bool IsVerticalCut(double x0, double y0, double x1, double y1) {
    return std::fabs(x0 - x1) < std::fabs(y0 - y1);
}

int DivideGapPixels(int value, int unit, int dpi) {
    // Settings files can hold anything; the option bar offers 1 to 100.
    value = std::clamp(value, 1, 100);
    if (unit == 0) return value;
    // The value is in millimetres and the conversion takes centimetres, so 5 is passed as 0.5. The
    // dpi is held to at least 1.
    return CmToPixelsInt(value / 10.0, std::clamp(dpi, 1, 100000));
}

std::vector<TFrameCrossing> FindFrameCrossings(const std::vector<TPoint2>& outline,
                                               const TSegment& cut, int half) {
    std::vector<TFrameCrossing> out;
    const size_t n = outline.size();
    const double cx = cut.x2 - cut.x1, cy = cut.y2 - cut.y1;
    const double cutLength = std::hypot(cx, cy);
    // Without two points or a cut of some length there is no direction to measure an angle from;
    // the negated test also stops NaN.
    if (n < 2 || !(cutLength > 0.0)) return out;
    for (size_t k = 0; k < n; ++k) {
        const TPoint2& a = outline[k];
        const TPoint2& b = outline[(k + 1) % n];
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double edgeLength = std::hypot(ex, ey);
        if (!(edgeLength > 0.0)) continue;
        const TSegment edge(a, b);
        TPoint2 x;
        if (!edge.Intersect(cut, x)) continue;
        // The point has to lie on the edge and on the dragged segment, so a drag that stops short
        // of the outline does not cross it.
        if (!edge.HitTest(x) || !cut.HitTest(x)) continue;
        // Rounding can push the cosine of nearly parallel lines just past 1, where acos gives NaN.
        const double c = std::clamp((ex * cx + ey * cy) / (edgeLength * cutLength), -1.0, 1.0);
        const double s = std::sin(std::acos(c));
        // The shift runs along the edge, so it is lengthened until its distance from the cut
        // equals half. With half 3 and an angle of 30 degrees it is 3 / 0.5 = 6.
        const double q = s == 0.0 ? half : half / s;
        const TPoint2 v = q == 0.0 ? TPoint2() : TPoint2(ex / edgeLength * q, ey / edgeLength * q);
        TFrameCrossing crossing;
        crossing.edge = static_cast<int>(k);
        crossing.at = x;
        crossing.before = TPoint2(x.x - v.x, x.y - v.y);
        crossing.after = TPoint2(x.x + v.x, x.y + v.y);
        // A crossing too near a corner has no room on its edge for the gap and is dropped, which
        // can leave the frame undivided.
        if (!edge.HitTest(crossing.before) || !edge.HitTest(crossing.after)) continue;
        out.push_back(crossing);
    }
    return out;
}

namespace {

std::vector<TPoint2> RectOutline(const TRect& r) {
    // The sums are made in double, so a far edge past the int range does not wrap.
    return {{double(r.x), double(r.y)},
            {double(r.x) + r.w, double(r.y)},
            {double(r.x) + r.w, double(r.y) + r.h},
            {double(r.x), double(r.y) + r.h}};
}

void RoundPoints(std::vector<TPoint2>& points) {
    for (TPoint2& p : points) {
        p.x = RoundMaterialCoord(p.x);
        p.y = RoundMaterialCoord(p.y);
    }
}

}  // namespace

TFrameCut CutFrameMaterial(const CMaterialObject& frame, double x0, double y0, double x1, double y1,
                           TGapSplit split) {
    TFrameCut result;
    if (frame.kind != kMaterialFrameRect && frame.kind != kMaterialFramePoly) return result;
    const CMaterialItem& g = frame.geometry;
    const TRect r = g.GetRect();
    const std::vector<TPoint2> outline =
        frame.kind == kMaterialFrameRect ? RectOutline(r) : g.points;
    const std::vector<TFrameCrossing> hits =
        FindFrameCrossings(outline, TSegment(x0, y0, x1, y1), split.half);
    // With one crossing the cut ends inside the frame, and with more than two the outline would
    // fall into more than two pieces; neither can be given as a pair.
    if (hits.size() != 2) return result;
    const TFrameCrossing& c0 = hits[0];
    const TFrameCrossing& c1 = hits[1];
    result.divided = true;
    result.first = g;
    result.second = g;
    result.second.points.clear();
    // A straight cut keeps a rectangle a rectangle; a slanted one turns both pieces into polygons.
    if (frame.kind == kMaterialFrameRect && (c0.at.x == c1.at.x || c0.at.y == c1.at.y)) {
        result.kind = kMaterialFrameRect;
        const int64_t right = int64_t(r.x) + r.w, bottom = int64_t(r.y) + r.h;
        if (c0.at.x == c1.at.x) {
            const int c = static_cast<int>(c0.at.x);
            // With a gap of 5, half is 3 and parity 1: a cut at 100 ends the first piece at 97 and
            // starts the second at 102.
            result.first.SetFrameRect(r.x, r.y, double(c) - split.half, double(bottom),
                                      g.frameWidth);
            result.second.SetFrameRect(double(c) + split.half - split.parity, r.y, double(right),
                                       double(bottom), g.frameWidth);
        } else {
            const int c = static_cast<int>(c0.at.y);
            result.first.SetFrameRect(r.x, r.y, double(right), double(c) - split.half,
                                      g.frameWidth);
            result.second.SetFrameRect(r.x, double(c) + split.half - split.parity, double(right),
                                       double(bottom), g.frameWidth);
        }
        return result;
    }
    result.kind = kMaterialFramePoly;
    const int n = static_cast<int>(outline.size());
    // The first piece keeps the outline's start and end, the second what lies between the
    // crossings. For corners p0 to p3 cut on edges 0 and 2, they are p0, before, after, p3 and
    // after, p1, p2, before. This relies on the crossings coming in edge order.
    std::vector<TPoint2> a(outline.begin(), outline.begin() + c0.edge + 1);
    a.push_back(c0.before);
    a.push_back(c1.after);
    a.insert(a.end(), outline.begin() + c1.edge + 1, outline.begin() + n);
    std::vector<TPoint2> b{c0.after};
    b.insert(b.end(), outline.begin() + c0.edge + 1, outline.begin() + c1.edge + 1);
    b.push_back(c1.before);
    RoundPoints(a);
    RoundPoints(b);
    result.first.SetPolygon(a, g.frameWidth);
    result.second.SetPolygon(b, g.frameWidth);
    return result;
}

std::vector<TRect> GridCells(const TRect& rect, int rows, int columns, int gx, int gy) {
    std::vector<TRect> cells;
    if (rows <= 0 || columns <= 0) return cells;
    // The gaps come off before the division, and the remainder stays unused at the far side. A
    // width of 100 with 3 columns and gaps of 10 gives cells of 26 at 0, 36 and 72, ending at 98.
    const int64_t cw = (int64_t(rect.w) - int64_t(gx) * (columns - 1)) / columns;
    const int64_t ch = (int64_t(rect.h) - int64_t(gy) * (rows - 1)) / rows;
    if (cw <= 0 || ch <= 0) return cells;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            cells.emplace_back(int(rect.x + j * (cw + gx)), int(rect.y + i * (ch + gy)), int(cw),
                               int(ch));
    return cells;
}

}  // namespace neet
