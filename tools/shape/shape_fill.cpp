// The Fill tool's shapes: polygons per kind, every ruler copy into one coverage mask, and the
// fill of the current layer through it.
#include "tools/shape/shape_fill.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "base/geometry/outline.h"
#include "base/geometry/polyline.h"
#include "base/geometry/symmetry.h"
#include "base/geometry/vector_path.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/controller.h"
#include "canvas/controller/tool_commands.h"
#include "canvas/tools/drag_box.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/document/tool_state.h"
#include "engine/layer/layer.h"
#include "tools/shape/lasso_fill.h"
#include "tools/shape/vector_add.h"

namespace neet {
namespace {

// A hand-drawn outline has a few thousand points; a list far longer is no drawing and would only
// cost the scanline filler time in proportion to its length on every row.
constexpr size_t kMaxShapePoints = size_t(1) << 16;

// An empty list passes, so a caller that needs points has to check the count as well. One NaN or
// infinite coordinate refuses the whole list.
bool AllFinite(const std::vector<TPoint2>& points) {
    for (const TPoint2& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    return true;
}

// shapeW and shapeH are tested along with the plain box because rectangles, and ellipses on a
// rotated view, are built from them.
bool BoxFinite(const TShapeBox& b) {
    return std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.w) && std::isfinite(b.h) &&
           std::isfinite(b.shapeW) && std::isfinite(b.shapeH);
}

// Decides which input a kind reads: box for these five, points for the rest. A new kind drawn from
// the box has to be added here, or BuildShapePolygons would check its points instead of its box
// and FillShapeOnLayer would refuse it for having too few points.
bool IsBoxKind(EShapeFillKind kind) {
    return kind == EShapeFillKind::kRect || kind == EShapeFillKind::kEllipse ||
           kind == EShapeFillKind::kSuperEllipse || kind == EShapeFillKind::kRectFrame ||
           kind == EShapeFillKind::kEllipseFrame;
}

// The band between the polygon and a line the width inside it: two contours that the even-odd
// rule fills as a frame.
TPolygonList InnerFrame(const std::vector<TPoint2>& polygon, double width) {
    TPolygonList frame;
    CPolygon::MakeOffsetOutline(frame, polygon, width, true);
    return frame;
}

// The centre always comes from x, y, w and h, while the axes come from shapeW and shapeH once the
// angle is not zero. A box at 0, 0 of 100 by 40 is centred on 50, 20 whatever the angle.
void EllipseOutline(CPolygon& outline, const TShapeBox& b, const TFillShapeStyle& s, bool super) {
    const double cx = b.x + b.w / 2, cy = b.y + b.h / 2;
    const bool rotated = s.angle != 0.0;
    const double w = rotated ? b.shapeW : b.w, h = rotated ? b.shapeH : b.h;
    if (super)
        outline.MakeSuperellipse(cx, cy, w, h, s.exponent, s.angle);
    else
        outline.MakeEllipse(cx, cy, w, h, s.angle);
}

// A closed point list loses a last point that repeats its first.
std::vector<TPoint2> OpenRing(const std::vector<TPoint2>& points) {
    std::vector<TPoint2> ring = points;
    // The comparison is exact and removes one point at most. A list of a single point is kept,
    // since its first and last point are the same one.
    if (ring.size() > 1 && ring.back().x == ring.front().x && ring.back().y == ring.front().y)
        ring.pop_back();
    return ring;
}

}  // namespace

// Checks the input its kind reads, builds the contours, then drops those with fewer than three
// points. An empty list is the one sign of failure, and any contour returned has at least three
// points, which PaintShapeMask relies on when it takes the first point of the first one.
TPolygonList BuildShapePolygons(EShapeFillKind kind, const TShapeBox& box,
                                const std::vector<TPoint2>& points, const TFillShapeStyle& style,
                                bool& nonZero) {
    // Set before any early return, so the caller gets a defined value even with an empty list.
    // Polygons and lines may cross themselves, and even-odd would punch holes where they overlap;
    // frames need even-odd to keep their hole open.
    nonZero = kind == EShapeFillKind::kPolygon || kind == EShapeFillKind::kLine;
    TPolygonList out;
    TShapeBox b = box;
    if (IsBoxKind(kind)) {
        if (!BoxFinite(b) || !std::isfinite(style.angle)) return out;
        // Only these four values are normalised; shapeW and shapeH stay as given. The centre
        // computed below is the same either way: x 100 with w -40 and x 60 with w 40 both give 80.
        if (kind != EShapeFillKind::kRectFrame) NormalizeRectD(b.x, b.y, b.w, b.h);
    } else if (!AllFinite(points)) {
        return out;
    }
    const double cx = b.x + b.w / 2, cy = b.y + b.h / 2;
    const bool rotated = style.angle != 0.0;
    CPolygon outline;
    switch (kind) {
        case EShapeFillKind::kRect:
            // The rectangle is placed by its centre and sized by shapeW and shapeH, also at angle
            // zero. Roundness is held to the range 0 to 1 here, so a style filled in by another
            // caller may exceed it.
            if (style.roundCorners)
                outline.MakeRoundRectRotated(cx, cy, b.shapeW, b.shapeH, style.angle,
                                             std::min(std::max(style.roundness, 0.0), 1.0));
            else
                outline.MakeRect(cx, cy, b.shapeW, b.shapeH, style.angle);
            out.push_back(std::move(outline.points));
            break;
        case EShapeFillKind::kEllipse:
        case EShapeFillKind::kSuperEllipse:
            EllipseOutline(outline, b, style, kind == EShapeFillKind::kSuperEllipse);
            out.push_back(std::move(outline.points));
            break;
        case EShapeFillKind::kEllipseFrame:
            // The hole is judged on w and h. A box of 100 by 40 with a line width of 20 fails
            // because 40 / 2 is not greater than 20, so the ellipse is filled whole.
            EllipseOutline(outline, b, style, false);
            // Too thick a frame leaves no hole: the whole ellipse.
            if (b.w / 2 > style.lineWidth && b.h / 2 > style.lineWidth)
                out = InnerFrame(outline.points, style.lineWidth);
            else
                out.push_back(std::move(outline.points));
            break;
        case EShapeFillKind::kRectFrame: {
            if (!rotated) {
                // The box was not normalised for this kind, so when just one of w and h is
                // negative the corners run the other way round.
                outline.AddPoint(b.x, b.y);
                outline.AddPoint(b.x + b.w, b.y);
                outline.AddPoint(b.x + b.w, b.y + b.h);
                outline.AddPoint(b.x, b.y + b.h);
            } else {
                outline.MakeRect(cx, cy, b.shapeW, b.shapeH, style.angle);
            }
            out = InnerFrame(outline.points, style.lineWidth);
            break;
        }
        case EShapeFillKind::kPolygon: {
            // This counts the points as given. A list A, B, A passes, OpenRing cuts it to A, B,
            // the smoothing below is skipped, and the filter at the end drops the two-point ring.
            if (points.size() < 3) return out;
            std::vector<TPoint2> ring = OpenRing(points);
            if (style.roundCorners && ring.size() >= 3) {
                CVectorPath path;
                path.FromPolylineSmooth(ring, std::min(std::max(style.roundness, 0.0), 1.0));
                path.ToPoints(ring);
            }
            out.push_back(std::move(ring));
            break;
        }
        case EShapeFillKind::kPolygonFrame:
            if (points.size() < 3) return out;
            out = InnerFrame(OpenRing(points), style.lineWidth);
            break;
        case EShapeFillKind::kLine:
            if (points.size() < 2) return out;
            // The points go in without OpenRing, so a line that returns to its start keeps its
            // last segment. The whole stroke becomes one contour, filled by the non-zero rule so
            // that it stays solid where it crosses itself.
            outline.MakeStrokeOutline(points, style.lineWidth);
            out.push_back(std::move(outline.points));
            break;
    }
    // A shape of no points (a degenerate frame or stroke) draws nothing.
    out.erase(std::remove_if(out.begin(), out.end(),
                             [](const std::vector<TPoint2>& p) { return p.size() < 3; }),
              out.end());
    // A frame needs both of its contours.
    if ((kind == EShapeFillKind::kRectFrame || kind == EShapeFillKind::kPolygonFrame) &&
        out.size() != 2)
        out.clear();
    return out;
}

// Takes a direct route for one plain upright rectangle and otherwise builds, mirrors and fills the
// polygons copy by copy. The result tells the caller whether there is anything to paint through
// the mask.
bool PaintShapeMask(CImageTile<CImage8, 128>& mask, EShapeFillKind kind, const TShapeBox& box,
                    const std::vector<TPoint2>& points, const TFillShapeStyle& style,
                    const TSymmetry* ruler) {
    const uint32_t copies = ruler ? ruler->GetCopyCount() : 1;
    // Only a single, unrotated, square-cornered rectangle can be written as whole pixels. Its
    // edges are hard whatever the antialias setting, because the coordinates are cut to integers.
    if (kind == EShapeFillKind::kRect && copies == 1 && style.angle == 0.0 && !style.roundCorners) {
        if (!BoxFinite(box)) return false;
        TShapeBox b = box;
        NormalizeRectD(b.x, b.y, b.w, b.h);
        // Each value truncated on its own, so the right edge is int(x) + int(w).
        const double far = 268435456.0;
        // The clamp comes before the cast because converting a double outside the range of int is
        // undefined. With each value within 268435456, the sum of a position and a size still fits
        // a 32-bit int.
        auto trunc = [far](double v) { return int(std::min(std::max(v, -far), far)); };
        // For example x 10.7 and w 5.6 become 10 and 5, so the right edge is 15 and not 16, which
        // truncating 16.3 would give.
        return mask.FillRect(trunc(b.x), trunc(b.y), trunc(b.w), trunc(b.h), style.opacity);
    }
    CPolygonFiller filler(true);
    filler.threshold = !style.antialias;
    bool drawn = false;
    for (uint32_t i = 0; i < (ruler ? ruler->GetCopyCount() : 1); ++i) {
        bool nonZero = false;
        // Built afresh for each copy, because ExpandPolylines works on the list itself and every
        // copy has to start from the shape before mirroring.
        TPolygonList polygons = BuildShapePolygons(kind, box, points, style, nonZero);
        // The polygons depend only on the arguments, so an empty list shows up on the first pass,
        // before anything is written to the mask.
        if (polygons.empty()) return false;
        if (ruler && ruler->GetCopyCount() > 1) {
            // Copied by value, since ExpandPolylines is handed the very list this point comes
            // from.
            const TPoint2 ref = polygons.front().front();
            ruler->ExpandPolylines(polygons, int(i), mask.width, mask.height, ref);
        }
        filler.fillRule = nonZero ? 1 : 0;
        // The |= always makes the call, so later copies are still drawn after one has succeeded.
        // One copy that draws is enough for true.
        drawn |= filler.FillPolygonsTiled(&mask, polygons, style.opacity, 255);
    }
    return drawn;
}

// Sends vector layers to AddFillShapeObject; for others it checks the layer, paints a temporary
// mask and hands that to FillByMask. The layer's pixels are not touched before that last call, so
// a failure on the way leaves nothing to roll back.
bool FillShapeOnLayer(CMangaCanvasController& controller, EShapeFillKind kind, const TShapeBox& box,
                      const std::vector<TPoint2>& points, const TFillShapeStyle& style,
                      uint32_t colour, bool useRuler) {
    // Runs ahead of all the checks, so a pending liquify is finished even if the fill is then
    // refused.
    controller.Frame().FinishLiquify();
    if (controller.Frame().busy && kind != EShapeFillKind::kRectFrame) return false;
    CMangaEngine* engine = controller.Frame().GetEngine();
    if (!engine) return false;
    CMangaLayer* layer = engine->GetLayer(engine->GetLayers()->GetCurrent());
    // Tested before the raster checks, which would turn a vector layer away. useRuler is not
    // passed on, so a vector layer gets one object without mirrored copies.
    if (layer && layer->IsVector())
        return AddFillShapeObject(controller, kind, box, points, style, colour);
    if (!layer || !(layer->IsFolder() || layer->IsBitmap())) return false;
    const size_t least = kind == EShapeFillKind::kLine ? 2 : 3;
    if (!IsBoxKind(kind) && points.size() < least) return false;
    if (layer->IsHiddenOrLocked()) return false;
    // Folders got through the earlier test only because their mask can be filled. With no active
    // mask, a folder has no pixels to paint.
    if (!layer->IsMaskActive() && !layer->IsBitmap()) return false;

    CImageTile<CImage8, 128> mask;
    if (!mask.Resize(engine->GetWidth(), engine->GetHeight())) return false;
    if (!PaintShapeMask(mask, kind, box, points, style, useRuler ? &GetFillSymmetry() : nullptr))
        return false;
    const std::string label = layer->IsMaskActive() ? "Fill Shape (Mask)" : "Fill Shape (Layer)";
    return controller.Frame().FillByMask(colour, &mask, label);
}

// Turns the tool settings into a style, the mode into a kind and a drag into a box, then calls
// FillShapeOnLayer. The result is a refresh code, with 0 when nothing was drawn.
int FillShapeHook(CMangaCanvasController& controller, int32_t fillMode,
                  const std::vector<TPoint2>& points) {
    const CBrushManager* options = controller.GetToolSettings();
    if (!options || points.empty() || points.size() > kMaxShapePoints) return 0;
    TFillShapeStyle style;
    style.antialias = options->fillShapeAntialias != 0;
    // Clamped before narrowing: a setting of 300 gives 255, whereas a bare cast to eight bits
    // would wrap it to 44.
    style.opacity = uint8_t(std::min(std::max(options->fillShapeOpacity, 0), 255));
    style.roundCorners = options->fillShapeRoundCorner != 0;
    // NaN is replaced here because the min and max clamps further on let it through: every
    // comparison with NaN is false.
    style.roundness = std::isnan(options->fillShapeRoundness) ? 0.0 : options->fillShapeRoundness;
    style.lineWidth = options->shapeLineWidth;
    style.exponent = options->GetSlider2Pos();
    if (const CMangaDocumentView* view = controller.Frame().GetView()) {
        const double a = view->GetShapeParam().angle;
        // BuildShapePolygons refuses a box kind whose angle is not finite, so a bad view angle
        // counts as no rotation. Without a view the default of 0 stays.
        style.angle = std::isfinite(a) ? a : 0.0;
    }
    const uint32_t colour = options->GetDrawColor();

    if (fillMode == kFillLasso) {
        std::vector<TPoint2> curve;
        ResamplePolyline(points, curve, 0.0, false);
        const uint8_t lassoOpacity = uint8_t(std::min(std::max(options->lassoFillOpacity, 0), 255));
        // The closed-area fill is for raster layers only. On a vector layer the lasso goes on to
        // the plain route below and becomes a polygon object.
        if (options->lassoFillClosedArea && !CurrentLayerIsVector(controller))
            return FillLassoClosed(controller, curve, colour, lassoOpacity) ? kRefreshShapeFinish
                                                                            : 0;
        // The plain lasso: the smoothed lasso as one polygon, never mirrored.
        TFillShapeStyle lasso = style;
        lasso.roundCorners = false;
        lasso.antialias = options->lassoFillAntialias != 0;
        lasso.opacity = lassoOpacity;
        return FillShapeOnLayer(controller, EShapeFillKind::kPolygon, TShapeBox(), curve, lasso,
                                colour, false)
                   ? kRefreshShapeFinish
                   : 0;
    }

    TShapeBox box;
    if (points.size() >= 2) {
        const TRectD b =
            DragToBox(points[0].x, points[0].y, points[1].x, points[1].y,
                      options->fillShapeConstrain != 0, options->fillShapeFromCenter != 0);
        box = TShapeBox{b.x, b.y, b.w, b.h, b.w, b.h};
    }
    // The Fill tool's modes in order; the bucket (6) is no shape.
    static constexpr EShapeFillKind kKinds[] = {
        EShapeFillKind::kRect,         EShapeFillKind::kEllipse,      EShapeFillKind::kSuperEllipse,
        EShapeFillKind::kPolygon,      EShapeFillKind::kLine,         EShapeFillKind::kLine,
        EShapeFillKind::kRect,         EShapeFillKind::kPolygonFrame, EShapeFillKind::kRectFrame,
        EShapeFillKind::kEllipseFrame,
    };
    // Has to come before the table lookup, which has no bounds check of its own. The bucket's slot
    // in the table only keeps later modes in place, so that mode 8, for example, still finds the
    // rectangle frame.
    if (fillMode < 0 || fillMode >= int32_t(std::size(kKinds)) || fillMode == kFillBucket) return 0;
    // May still change below: a 100 by 30 frame with a line width of 15 becomes kRect, and from
    // then on follows the round corner setting like any other rectangle.
    EShapeFillKind kind = kKinds[fillMode];
    // A frame as wide as half the box leaves no hole: the plain rectangle.
    if (kind == EShapeFillKind::kRectFrame &&
        (style.lineWidth >= box.w / 2 || style.lineWidth >= box.h / 2))
        kind = EShapeFillKind::kRect;
    if (IsBoxKind(kind)) {
        // A click without a drag, or a drag along one axis, has zero area and draws nothing. A box
        // of 100 by 0 is refused, for example.
        if (points.size() < 2 || (box.w * box.h == 0 && box.shapeW * box.shapeH == 0)) return 0;
    }
    return FillShapeOnLayer(controller, kind, box, points, style, colour, true)
               ? kRefreshShapeFinish
               : 0;
}

}  // namespace neet
