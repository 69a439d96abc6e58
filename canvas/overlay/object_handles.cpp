// The overlay's handles of a vector layer's selected shapes and the document's guide lines.
#include <cmath>

#include "canvas/overlay/overlay_painter.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/vector/vector_layer.h"
#include "image/raster/line.h"

namespace neet {

void CMangaViewPainter::DrawVectorHandles(CImage32& target, const CMangaLayer* layer) {
    if (!layer || !layer->IsVector()) return;
    const CShapeList& list = layer->GetVectorList().GetList();
    // The current index must give a shape, otherwise no handles are drawn even if other shapes are
    // selected.
    if (list.GetCount() == 0 || !list.GetItem(list.GetCurrent())) return;
    // Counted once for the list, so with two or more selected shapes all of their handles are
    // highlighted.
    const bool multi = list.CountSelected() > 1;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        if (list.IsSelected(i)) DrawShapeHandles(target, list.GetItem(i), multi);
}

void CMangaViewPainter::DrawShapeHandles(CImage32& target, const CShapeObject* shape,
                                         bool highlighted) {
    if (!shape) return;
    const int kind = shape->GetKind();
    // Box shapes keep no points; their eight box handles are what the tool drags, so they show.
    if (IsPositionKind(kind)) {
        for (int h = 0; h < shape->GetHandleCount(); ++h)
            DrawSquareHandle(target, shape->GetHandle(h), highlighted);
        return;
    }
    std::vector<TPoint2> pts = shape->points;
    if (kind == kShapeCurve) {
        // A curve's handles come from its own point list, of which only x and y are used; the
        // copied points are discarded.
        pts.clear();
        for (const TPoint3Value& p : shape->curvePoints) pts.push_back(TPoint2(p.x, p.y));
    }
    if (pts.empty()) return;
    // The control polygon of curves, lines and rounded polygons; frames and sharp polygons
    // show their own edges in the layer.
    const bool outline =
        !(kind == kShapeFrame || (kind == kShapePolygon && !shape->style.round) || pts.size() == 1);
    // The line is left open: four points give three segments, with none from the last back to the
    // first.
    if (outline)
        for (size_t i = 0; i + 1 < pts.size(); ++i)
            DrawDocumentLine(target, pts[i], pts[i + 1], 0xFF000000u, 128);
    for (const TPoint2& p : pts) DrawSquareHandle(target, p, highlighted);
    // Frames also get a handle in the middle of each edge, the closing one included, so a frame of
    // four points shows eight handles.
    if (kind == kShapeFrame)
        for (size_t i = 0; i < pts.size(); ++i) {
            const TPoint2& a = pts[i];
            const TPoint2& b = pts[(i + 1) % pts.size()];
            DrawSquareHandle(target, TPoint2((a.x + b.x) * 0.5, (a.y + b.y) * 0.5), highlighted);
        }
}

void CMangaViewPainter::DrawGuides(CImage32& target) {
    const CMangaEngine* engine = owner->GetEngine();
    if (!engine || !owner->Settings().guidesShown) return;
    const double w = engine->GetWidth(), h = engine->GetHeight();
    for (const CMangaGuide& g : engine->guides) {
        if (!std::isfinite(g.position)) continue;
        TPoint2 a, b;
        // Direction 0 is an upright line at x = position, any other value a level one at y =
        // position. The line extends a full document size past both edges: at a height of 1000 it
        // runs from -1000 to 2000.
        if (g.direction == 0) {
            a = TPoint2(g.position, -h);
            b = TPoint2(g.position, 2.0 * h);
        } else {
            a = TPoint2(-w, g.position);
            b = TPoint2(2.0 * w, g.position);
        }
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // Both ends are converted separately, so the line follows the view's turn and zoom.
        owner->DocumentToScreen(a.x, a.y, x0, y0);
        owner->DocumentToScreen(b.x, b.y, x1, y1);
        DrawLineInArea(target, drawArea, x0, y0, x1, y1, g.color, 224);
    }
}

}  // namespace neet
