// The overlay's box and handles around the selected strokes of a pen layer.
#include <cmath>

#include "base/geometry/symmetry.h"
#include "brush/pen/pen_strokes.h"
#include "canvas/overlay/overlay_painter.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"

namespace neet {

namespace {

const CPenStrokeList* PenList(const CMangaLayer* layer) {
    return layer && layer->IsPen() ? CPenStrokeList::Find(layer->GetPen()) : nullptr;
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
    if (!stroke || stroke->input.points.empty() || symmetry.GetCopyCount() == 0) return;
    const CMangaEngine* engine = owner->GetEngine();
    const int w = engine ? engine->GetWidth() : 0, h = engine ? engine->GetHeight() : 0;
    const std::vector<TStrokePoint>& points = stroke->input.points;
    const TPoint2 ref(points.front().x, points.front().y);
    double lastX = 0.0, lastY = 0.0;
    for (size_t k = 0; k < points.size(); ++k) {
        double x = points[k].x, y = points[k].y;
        symmetry.GetCopies(x, y, 0, w, h, ref);
        double sx = 0.0, sy = 0.0;
        ToScreen(TPoint2(x, y), sx, sy);
        const bool ends = k == 0 || k + 1 == points.size();
        if (!ends && std::hypot(sx - lastX, sy - lastY) < 15.0) continue;
        DrawSquareHandle(overlay, TPoint2(x, y), false);
        lastX = sx;
        lastY = sy;
    }
}

}  // namespace neet
