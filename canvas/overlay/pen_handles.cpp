// The overlay's marks on the strokes of a pen layer: the box and handles around the selected
// strokes, the centre lines of the strokes, the highlight of the stroke under the pointer, and
// the tiles still waiting for their redraw.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/geometry/symmetry.h"
#include "base/numeric/math_util.h"
#include "brush/pen/pen_strokes.h"
#include "canvas/overlay/overlay_painter.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/raster/line.h"

namespace neet {

namespace {

const CPenStrokeList* PenList(const CMangaLayer* layer) {
    return layer && layer->IsPen() ? CPenStrokeList::Find(layer->GetPen()) : nullptr;
}

// Copy 0 of every point of the stroke under the symmetry (the first point picks the copy's
// cell), in document pixels; false when the symmetry makes no copies.
bool CopyZeroPoints(const CMangaView& view, const CPenStroke& stroke, const TSymmetry& symmetry,
                    std::vector<TPoint2>& out) {
    out.clear();
    const std::vector<TStrokePoint>& points = stroke.input.points;
    if (points.empty() || symmetry.GetCopyCount() == 0) return false;
    const CMangaEngine* engine = view.GetEngine();
    const int w = engine ? engine->GetWidth() : 0, h = engine ? engine->GetHeight() : 0;
    const TPoint2 ref(points.front().x, points.front().y);
    out.reserve(points.size());
    for (const TStrokePoint& p : points) {
        double x = p.x, y = p.y;
        symmetry.GetCopies(x, y, 0, w, h, ref);
        out.emplace_back(x, y);
    }
    return true;
}

}  // namespace

void CMangaViewPainter::DrawPenSelectionBox(CImage32& overlay, const CMangaLayer* layer) {
    const CPenStrokeList* list = PenList(layer);
    if (!list) return;
    const TRect b = list->GetSelectionBounds();
    if (b.IsEmpty()) return;
    const double left = b.x, top = b.y, right = double(b.x) + b.w, bottom = double(b.y) + b.h;
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    ToScreen(TPoint2(left, top), x0, y0);
    ToScreen(TPoint2(right, bottom), x1, y1);
    // Edge by edge inside the draw area, so a partial redraw draws the same pixels.
    DrawLineInArea(overlay, drawArea, x0, y0, x1, y0, 0xFF000000u, 255);
    DrawLineInArea(overlay, drawArea, x1, y0, x1, y1, 0xFF000000u, 255);
    DrawLineInArea(overlay, drawArea, x1, y1, x0, y1, 0xFF000000u, 255);
    DrawLineInArea(overlay, drawArea, x0, y1, x0, y0, 0xFF000000u, 255);
    const double middleX = (left + right) * 0.5, middleY = (top + bottom) * 0.5;
    const TPoint2 handles[8] = {{left, top},       {middleX, top},   {right, top},
                                {left, middleY},   {right, middleY}, {left, bottom},
                                {middleX, bottom}, {right, bottom}};
    for (const TPoint2& p : handles) DrawHandleDot(overlay, p, 0xFF000000u, 0xFFF0F0F0u, 1.0);
}

void CMangaViewPainter::DrawPenHandles(CImage32& overlay, const CMangaLayer* layer,
                                       const TSymmetry& symmetry) {
    const CPenStrokeList* list = PenList(layer);
    if (!list) return;
    for (int i = 0; i < list->GetCount(); ++i)
        if (list->GetStroke(i)->selected) DrawPenStrokeHandles(overlay, layer, symmetry, i);
}

void CMangaViewPainter::DrawPenStrokeHandles(CImage32& overlay, const CMangaLayer* layer,
                                             const TSymmetry& symmetry, int index) {
    const CPenStrokeList* list = PenList(layer);
    const CPenStroke* stroke = list ? list->GetStroke(index) : nullptr;
    std::vector<TPoint2> points;
    if (!stroke || !CopyZeroPoints(*owner, *stroke, symmetry, points)) return;
    double lastX = 0.0, lastY = 0.0;
    for (size_t k = 0; k < points.size(); ++k) {
        double sx = 0.0, sy = 0.0;
        ToScreen(points[k], sx, sy);
        const bool ends = k == 0 || k + 1 == points.size();
        if (!ends && std::hypot(sx - lastX, sy - lastY) < 15.0) continue;
        DrawSquareHandle(overlay, points[k], false);
        lastX = sx;
        lastY = sy;
    }
}

void CMangaViewPainter::DrawPenStrokeLine(CImage32& overlay, const CMangaLayer* layer,
                                          const TSymmetry& symmetry, int index, uint32_t colour) {
    const CPenStrokeList* list = PenList(layer);
    const CPenStroke* stroke = list ? list->GetStroke(index) : nullptr;
    std::vector<TPoint2> points;
    if (!stroke || !CopyZeroPoints(*owner, *stroke, symmetry, points)) return;
    double x0 = 0.0, y0 = 0.0;
    ToScreen(points.front(), x0, y0);
    for (size_t k = 1; k < points.size(); ++k) {
        double x1 = 0.0, y1 = 0.0;
        ToScreen(points[k], x1, y1);
        DrawLineClippedAA32(overlay, drawArea, x0, y0, x1, y1, colour);
        x0 = x1;
        y0 = y1;
    }
}

void CMangaViewPainter::DrawPenStrokes(CImage32& overlay, const CMangaLayer* layer,
                                       const TSymmetry& symmetry) {
    const CPenStrokeList* list = PenList(layer);
    if (!list) return;
    // The stroke's hue at full strength: its alpha belongs to the paint, and a line at the
    // paint's alpha could vanish.
    for (int i = 0; i < list->GetCount(); ++i)
        DrawPenStrokeLine(overlay, layer, symmetry, i,
                          list->GetStroke(i)->colour.foreground | 0xFF000000u);
}

void CMangaViewPainter::DrawPenStrokeHighlight(CImage32& overlay, const CMangaLayer* layer,
                                               const TSymmetry& symmetry, int index) {
    DrawPenStrokeLine(overlay, layer, symmetry, index, kPenHighlightColour);
}

void CMangaViewPainter::DrawPenDirtyRects(CImage32& overlay, const CMangaLayer* layer) {
    const CPenStrokeList* list = PenList(layer);
    if (!list || list->PendingTiles().IsClean()) return;
    std::vector<TRect> rects;
    list->PendingTiles().GetDirtyRects(rects);
    // Edge tiles reach past the image, where the redraw of a finished tile never draws the
    // overlays again: boxes there would stay.
    const TRect image(0, 0, layer->GetImage32().width, layer->GetImage32().height);
    for (TRect& r : rects) {
        r = TRect::Intersect(r, image);
        r.Offset(layer->GetOffsetX(), layer->GetOffsetY());
    }
    DrawRectList(overlay, rects, kPenDirtyColour);
}

TRect CMangaViewPainter::PenStrokeArea(const CMangaLayer* layer, const TSymmetry& symmetry,
                                       int index) const {
    return PenStrokeRangeArea(layer, symmetry, index, index);
}

TRect CMangaViewPainter::PenStrokesArea(const CMangaLayer* layer, const TSymmetry& symmetry) const {
    const CPenStrokeList* list = PenList(layer);
    return list ? PenStrokeRangeArea(layer, symmetry, 0, list->GetCount() - 1) : TRect();
}

TRect CMangaViewPainter::PenStrokeRangeArea(const CMangaLayer* layer, const TSymmetry& symmetry,
                                            int first, int last) const {
    const CPenStrokeList* list = PenList(layer);
    if (!list || first < 0 || last >= list->GetCount()) return TRect();
    const TRect view(0, 0, owner->GetWidth(), owner->GetHeight());
    // Half a square handle, and the pixel a line step paints beside its own.
    const double handle = HandleSize();
    const double margin =
        (std::isfinite(handle) ? std::clamp(handle, 0.0, 65536.0) : 8.0) * 0.5 + 3.0;
    std::vector<TPoint2> points;
    TRect area;
    for (int i = first; i <= last; ++i) {
        if (!CopyZeroPoints(*owner, *list->GetStroke(i), symmetry, points)) continue;
        double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
        for (size_t k = 0; k < points.size(); ++k) {
            double sx = 0.0, sy = 0.0;
            ToScreen(points[k], sx, sy);
            // A point the screen cannot place: the whole view, rather than a guess.
            if (!std::isfinite(sx) || !std::isfinite(sy)) return view;
            left = k ? std::min(left, sx) : sx;
            top = k ? std::min(top, sy) : sy;
            right = k ? std::max(right, sx) : sx;
            bottom = k ? std::max(bottom, sy) : sy;
        }
        const double limit = 1e9;
        left = std::clamp(std::floor(left - margin), -limit, limit);
        top = std::clamp(std::floor(top - margin), -limit, limit);
        right = std::clamp(std::ceil(right + margin), -limit, limit);
        bottom = std::clamp(std::ceil(bottom + margin), -limit, limit);
        area.Union(TRect::Intersect(
            TRect(int(left), int(top), int(right - left), int(bottom - top)), view));
    }
    return area;
}

}  // namespace neet
