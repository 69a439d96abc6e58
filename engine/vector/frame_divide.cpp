// Frame shapes cut by a dragged line: the crossings, the two lines either side of the gap and the
// outlines of both pieces.
#include "engine/vector/frame_divide.h"

#include <algorithm>
#include <cmath>

#include "base/geometry/segment.h"
#include "base/numeric/math_util.h"
#include "engine/vector/shape_object.h"

namespace neet {

int FrameGapPixels(int value, bool inPixels, int dpi) {
    value = std::clamp(value, 0, 100);
    if (inPixels) return value;
    // Tenths of a centimetre are millimetres: a value of 5 is 0.5 cm, 50 pixels at 254 dpi. A zero
    // or negative dpi counts as 1.
    return CmToPixelsInt(value / 10.0, std::clamp(dpi, 1, 100000));
}

namespace {

std::vector<TPoint2> BoxOutline(const TRect& r) {
    // Corners run from the top left through the top right, so edge 0 is the top, 1 the right, 2
    // the bottom and 3 the left. Converting before adding keeps x + w from overflowing an int.
    return {{double(r.x), double(r.y)},
            {double(r.x) + r.w, double(r.y)},
            {double(r.x) + r.w, double(r.y) + r.h},
            {double(r.x), double(r.y) + r.h}};
}

// Where line meets edge k of the outline, within both.
bool CrossEdge(const std::vector<TPoint2>& outline, int k, const TSegment& line, TPoint2& at) {
    const TSegment edge(outline[size_t(k)], outline[(size_t(k) + 1) % outline.size()]);
    return edge.Intersect(line, at) && edge.HitTest(at) && line.HitTest(at);
}

}  // namespace

TShapeFrameCut CutFrameShape(const CShapeObject& frame, double x0, double y0, double x1, double y1,
                             TGapSplit gapX, TGapSplit gapY) {
    TShapeFrameCut result;
    const int kind = frame.GetKind();
    if (kind != kShapeFrame && kind != kShapeRectFrame) return result;
    const std::vector<TPoint2> outline =
        kind == kShapeRectFrame ? BoxOutline(frame.box) : frame.points;
    const TSegment cut(x0, y0, x1, y1);
    // The splicing at the end needs the two hits in rising edge order, so that k0 is not above k1.
    const std::vector<TFrameCrossing> hits = FindFrameCrossings(outline, cut, 0);
    if (hits.size() != 2) return result;
    const TPoint2& c0 = hits[0].at;
    const TPoint2& c1 = hits[1].at;
    const bool vertical = IsVerticalCut(x0, y0, x1, y1);
    const double half = vertical ? gapX.half : gapY.half;
    // Offsetting by the side of the nearer crossing makes both drag directions agree.
    const double sigma =
        std::hypot(c0.x - x0, c0.y - y0) <= std::hypot(c1.x - x0, c1.y - y0) ? 1.0 : -1.0;
    TSegment plus = cut, minus = cut;
    plus.Offset(half * sigma);
    minus.Offset(-half * sigma);
    std::vector<TPoint2> onPlus, onMinus;
    for (const TFrameCrossing& h : hits) {
        TPoint2 p;
        if (CrossEdge(outline, h.edge, plus, p)) onPlus.push_back(p);
        if (CrossEdge(outline, h.edge, minus, p)) onMinus.push_back(p);
    }
    // Near a corner an offset line may leave one of the two edges; the frame then stays whole.
    if (onPlus.size() != 2 || onMinus.size() != 2) return result;
    result.divided = true;

    if (kind == kShapeRectFrame && (c0.x == c1.x || c0.y == c1.y)) {
        result.rect = true;
        const TRect& r = frame.box;
        const int64_t right = int64_t(r.x) + r.w, bottom = int64_t(r.y) + r.h;
        if (c0.x == c1.x) {
            // The gap left is 2 * half - parity. With c = 50 in a box from 0 to 100, half 3 and
            // parity 1, the first piece covers 0 to 47 and the second starts at 52, leaving 5.
            const int64_t c = TruncToInt(c0.x);
            const int64_t start = c + gapX.half - gapX.parity;
            result.first = TRect(r.x, r.y, int(c - r.x - gapX.half), r.h);
            result.second = TRect(int(start), r.y, int(right - start), r.h);
        } else {
            const int64_t c = TruncToInt(c0.y);
            const int64_t start = c + gapY.half - gapY.parity;
            result.first = TRect(r.x, r.y, r.w, int(c - r.y - gapY.half));
            result.second = TRect(r.x, int(start), r.w, int(bottom - start));
        }
        return result;
    }
    // On a square cut through edges 0 and 2, a becomes v0, plus0, plus1, v3 and b becomes minus0,
    // v1, v2, minus1. Both keep the vertex order of the outline.
    const int k0 = hits[0].edge, k1 = hits[1].edge;
    const auto begin = outline.begin();
    result.a.assign(begin, begin + k0 + 1);
    result.a.push_back(onPlus[0]);
    result.a.push_back(onPlus[1]);
    result.a.insert(result.a.end(), begin + k1 + 1, outline.end());
    result.b.push_back(onMinus[0]);
    result.b.insert(result.b.end(), begin + k0 + 1, begin + k1 + 1);
    result.b.push_back(onMinus[1]);
    return result;
}

}  // namespace neet
