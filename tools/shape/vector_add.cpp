// The Fill tool's shapes as objects of a vector layer.
#include "tools/shape/vector_add.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "canvas/controller/controller.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/vector/vector_layer.h"

namespace neet {
namespace {

bool Finite(const std::vector<TPoint2>& points) {
    for (const TPoint2& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    return true;
}

// A closed list loses a last point that repeats its first.
std::vector<TPoint2> Open(std::vector<TPoint2> ring) {
    // ring is the function's own copy, so the caller's list is left alone. Only an exact repeat of
    // the first point counts.
    if (ring.size() > 1 && ring.back().x == ring.front().x && ring.back().y == ring.front().y)
        ring.pop_back();
    return ring;
}

// The outline the raster fill would draw for a box kind: one polygon, or empty.
std::vector<TPoint2> Outline(EShapeFillKind kind, const TShapeBox& box,
                             const TFillShapeStyle& style) {
    // The fill rule is asked for only because the call requires it. Taking the first polygon is
    // enough as MakeShape passes only kinds with a single contour: the super-ellipse, and the
    // plain ellipse in place of the ellipse frame.
    bool nonZero = false;
    TPolygonList polygons = BuildShapePolygons(kind, box, {}, style, nonZero);
    return polygons.empty() ? std::vector<TPoint2>() : polygons.front();
}

// What the shape becomes: its setter, the word of its label and name. False when the input
// describes no shape.
bool MakeShape(CShapeObject& s, EShapeFillKind kind, const TShapeBox& box,
               const std::vector<TPoint2>& points, const TFillShapeStyle& style,
               std::string& word) {
    TShapeBox b = box;
    // Lines and frames are at least one pixel wide: 0.3 becomes 1, and so does a width that is not
    // finite.
    const double width = std::isfinite(style.lineWidth) ? std::max(style.lineWidth, 1.0) : 1.0;
    switch (kind) {
        case EShapeFillKind::kRect:
        case EShapeFillKind::kEllipse:
        case EShapeFillKind::kRectFrame:
            if (!std::isfinite(b.x) || !std::isfinite(b.y) || !std::isfinite(b.w) ||
                !std::isfinite(b.h))
                return false;
            // x has to move before w changes sign: x 50 with w -20 becomes x 30 with w 20. The
            // same goes for y and h.
            if (b.w < 0) b.x += b.w, b.w = -b.w;
            if (b.h < 0) b.y += b.h, b.h = -b.h;
            // A side of exactly 1 is accepted; anything shorter, such as a click without a drag,
            // makes no object.
            if (b.w < 1 || b.h < 1) return false;
            if (kind == EShapeFillKind::kRect) {
                s.SetRect(b.x, b.y, b.w, b.h);
                s.style.round = style.roundCorners;
                s.style.roundRate = std::min(std::max(style.roundness, 0.0), 1.0);
                word = "Rect";
            } else if (kind == EShapeFillKind::kEllipse) {
                s.SetEllipse(b.x, b.y, b.w, b.h);
                word = "Ellipse";
            } else {
                s.SetRectFrame(b.x, b.y, b.w, b.h, width);
                word = "RectFrame";
            }
            return true;
        case EShapeFillKind::kSuperEllipse:
        case EShapeFillKind::kEllipseFrame: {
            // An ellipse frame asks for the plain ellipse, because SetFrame is given the width and
            // the outline must not already carry a hole.
            const std::vector<TPoint2> outline = Outline(
                kind == EShapeFillKind::kSuperEllipse ? kind : EShapeFillKind::kEllipse, b, style);
            if (outline.size() < 3) return false;
            if (kind == EShapeFillKind::kSuperEllipse) {
                // Rounding is off because the outline already follows the curve.
                s.SetPolygon(outline, false, 1.0);
                word = "Polygon";
            } else {
                s.SetFrame(outline, width);
                word = "Frame";
            }
            return true;
        }
        case EShapeFillKind::kPolygon: {
            const std::vector<TPoint2> ring = Open(points);
            // Counted after the repeated end point is gone, so A, B, A is refused as a ring of
            // two.
            if (ring.size() < 3 || !Finite(ring)) return false;
            s.SetPolygon(ring, style.roundCorners, std::min(std::max(style.roundness, 0.0), 1.0));
            word = "Polygon";
            return true;
        }
        case EShapeFillKind::kPolygonFrame: {
            const std::vector<TPoint2> ring = Open(points);
            if (ring.size() < 3 || !Finite(ring)) return false;
            s.SetFrame(ring, width);
            word = "Frame";
            return true;
        }
        case EShapeFillKind::kLine:
            if (points.size() < 2 || !Finite(points)) return false;
            // The list is not opened, so a line that ends where it began keeps its closing
            // segment.
            s.SetLine(points, false, 1.0, width);
            word = "Line";
            return true;
    }
    return false;
}

}  // namespace

// False without a document or a current layer. FillShapeHook asks this to keep the closed-area
// lasso off vector layers.
bool CurrentLayerIsVector(CMangaCanvasController& controller) {
    const CMangaEngine* engine = controller.Frame().GetEngine();
    const CMangaLayer* layer =
        engine ? engine->GetLayer(engine->GetLayers()->GetCurrent()) : nullptr;
    return layer && layer->IsVector();
}

bool AddFillShapeObject(CMangaCanvasController& controller, EShapeFillKind kind,
                        const TShapeBox& box, const std::vector<TPoint2>& points,
                        const TFillShapeStyle& style, uint32_t colour) {
    CMangaEngine* engine = controller.Frame().GetEngine();
    CMangaUndo* undo = controller.Frame().GetUndo();
    CMangaDocumentView* view = controller.Frame().GetView();
    if (!engine || !undo || !view) return false;
    const int index = engine->GetLayers()->GetCurrent();
    CMangaLayer* layer = engine->GetLayer(index);
    if (!layer || !layer->IsVector() || layer->IsHiddenOrLocked()) return false;

    // Built in a local object first, so input that describes no shape is refused before the layer
    // is changed.
    CShapeObject made;
    std::string word;
    if (!MakeShape(made, kind, box, points, style, word)) return false;
    CMangaLayerVector& shapes = layer->GetVectorList();
    // The same index serves the insertion, the undo step and the removal on failure, so it is read
    // once, before AddShape changes the list.
    const int at = shapes.GetInsertIndex();
    CShapeObject* shape = engine->AddShape(layer, at);
    if (!shape) return false;
    shape->CopyFrom(made, engine);
    // The top byte is forced to full and the strength goes into opacity instead. Colour 0
    // therefore becomes 0xff000000 here, an opaque black and not an erase.
    shape->style.colour = colour | 0xff000000u;
    shape->style.opacity = style.opacity;
    shape->style.aa = style.antialias;
    if (!undo->PushVectorAdd(index, at, "Add (" + word + ")")) {
        // No step exists yet at this point, so the shape is taken out directly and not through
        // undo.
        shapes.RemoveAt(at);
        return false;
    }
    // The word Rect with the id 3 gives the name "Rect 3". It is plain ASCII, so copying it
    // character by character loses nothing.
    const std::string name = word + " " + std::to_string(shapes.NextId());
    shape->style.name.assign(name.begin(), name.end());
    shape->PrepareThumbnail();
    shape->Refresh();
    if (!view->OnLayerChanged(layer)) {
        // The picture could not be drawn: the step takes the shape back and is forgotten.
        int code = 0;
        // The step is already recorded, so undo removes the shape; DropUndone then discards the
        // undone step so that it cannot be redone.
        undo->Undo(engine, view, &code);
        undo->DropUndone();
        return false;
    }
    engine->MarkChangedWithParents(layer);
    engine->SetModified();
    return true;
}

}  // namespace neet
