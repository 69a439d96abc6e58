// Shape and line previews drawn into the overlay segment list, one outline per symmetry copy.
#include "canvas/tools/shape_preview.h"

#include <cmath>
#include <cstdlib>

#include "base/geometry/outline.h"
#include "base/geometry/polyline.h"
#include "base/system/ui_scale.h"
#include "canvas/view/view.h"
#include "canvas/view/view_param.h"
#include "engine/document/document.h"
#include "engine/document/snap_state.h"
#include "engine/document/tool_options.h"
#include "engine/document/tool_state.h"
#include "image/raster/overlay_segments.h"

namespace neet {

namespace {

// Turns the press, pointer and clicked positions of a drag into screen line segments in the shared
// overlay list. Each public preview first calls Ready, which checks the links and invalidates the
// view, and only then reads the input. Line and polygon previews apply symmetry to document points
// and map the result to the screen. Ellipse and rectangle previews build their outline in screen
// pixels, and AddOutlineCopies takes it back through document coordinates for each symmetry copy.
// Nothing but the links is kept between calls, so each call works from the current input.
constexpr int kThinAbovePoints = 16;
constexpr double kThinDistance = 4.0;
// Values of the brush tools' shapeMode; fill and selection tools have their own constrain flags
// and never compare against these.
constexpr int kBrushShapeRect = 4;
constexpr int kBrushShapeEllipse = 5;
constexpr int kBrushShapeSuperEllipse = 6;

bool Finite(double a, double b, double c, double d) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// A line of screen points; points that are not finite (a broken mapping) give no line.
void AddScreenLine(double x0, double y0, double x1, double y1) {
    if (!Finite(x0, y0, x1, y1)) return;
    // The cast needs the finite check above, since converting NaN or infinity to int is undefined.
    // It cuts toward zero, so 10.9 becomes 10.
    GetOutlineSegments().AddLine(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1),
                                 static_cast<int>(y1));
}

// The drag from (x, y) by (w, h) made square, and mirrored about its start for a shape drawn
// from its centre.
void FitDrag(double& x, double& y, double& w, double& h, bool square, bool fromCentre) {
    // Squaring comes first so that the centre step shifts the start by the final size; the other
    // way round, the start would no longer be the middle of the shape.
    if (square) ConstrainSquare(w, h);
    // A start at (100, 100) with a drag of (30, 20) becomes (70, 80) with size (60, 40), so the
    // start ends up in the middle. Signs are kept: a width of -30 gives x 130 and width -60, which
    // covers the same 70 to 130.
    if (fromCentre) {
        x -= w;
        y -= h;
        w *= 2;
        h *= 2;
    }
}

}  // namespace

// Does not test snapState, which may be null; a preview that uses it has to check it itself. The
// view is invalidated even when the caller then returns without adding a line, for example because
// no point was clicked.
bool CMangaShapePreview::Ready() const {
    if (!links.view || !links.engine || !links.toolState || !links.options || !links.input)
        return false;
    links.view->InvalidateScreen();
    return true;
}

// Used by all previews that repeat per copy, except LinePreviewFromLastPoint, which takes the
// brush symmetry instead.
TSymmetry CMangaShapePreview::ToolSymmetry() const {
    return links.toolState->CopySymmetry(links.penLayer);
}

void CMangaShapePreview::ToScreen(double x, double y, double& sx, double& sy) const {
    links.view->DocumentToScreen(x, y, sx, sy);
}

void CMangaShapePreview::ToDocument(double sx, double sy, double& x, double& y) const {
    links.view->ScreenToDocument(sx, sy, x, y);
}

int CMangaShapePreview::DocumentWidth() const {
    return links.engine->GetWidth();
}
int CMangaShapePreview::DocumentHeight() const {
    return links.engine->GetHeight();
}

void CMangaShapePreview::LinePreviewFromLastPoint() {
    if (!Ready()) return;
    // A null snap state counts as no editing, so the line is still drawn.
    if (links.snapState && links.snapState->IsEditing()) return;
    const TShapePreviewInput& in = *links.input;
    const TSymmetry symmetry = GetBrushSymmetry();
    const int copies = static_cast<int>(symmetry.GetCopyCount());
    for (int c = 0; c < copies; ++c) {
        // GetCopies changes the coordinates in place, so each pass has to start again from the
        // unchanged input.
        double ax = in.lastBrushX, ay = in.lastBrushY, bx = in.pointerX, by = in.pointerY;
        // Each end serves as its own reference point here, whereas LinePreview passes the press
        // point for both ends.
        symmetry.GetCopies(ax, ay, c, DocumentWidth(), DocumentHeight(), TPoint2(ax, ay));
        symmetry.GetCopies(bx, by, c, DocumentWidth(), DocumentHeight(), TPoint2(bx, by));
        double sax = 0, say = 0, sbx = 0, sby = 0;
        ToScreen(ax, ay, sax, say);
        ToScreen(bx, by, sbx, sby);
        AddScreenLine(sax, say, sbx, sby);
    }
}

void CMangaShapePreview::LinePreview() {
    if (!Ready()) return;
    const TShapePreviewInput& in = *links.input;
    const TSymmetry symmetry = ToolSymmetry();
    const int copies = static_cast<int>(symmetry.GetCopyCount());
    const TPoint2 ref(in.pressX, in.pressY);
    const bool panelDivide = links.toolState->IsPanelDivide();
    // Shift has opposite meanings: a panel divide snaps unless Shift is held, while other tools
    // snap only with Shift held and in a shape mode that shows a line preview.
    const bool snap =
        panelDivide ? !in.shiftDown
                    : (in.shiftDown && links.toolState->ShowsLinePreview(links.options->shapeMode));
    for (int c = 0; c < copies; ++c) {
        double ax = in.pressX, ay = in.pressY, bx = in.pointerX, by = in.pointerY;
        symmetry.GetCopies(ax, ay, c, DocumentWidth(), DocumentHeight(), ref);
        symmetry.GetCopies(bx, by, c, DocumentWidth(), DocumentHeight(), ref);
        double sax = 0, say = 0, sbx = 0, sby = 0;
        ToScreen(ax, ay, sax, say);
        ToScreen(bx, by, sbx, sby);
        // Works on the mapped points, so the angle is measured on the screen and not in the
        // document, which differs when the view is rotated. It has to run before the line is
        // added.
        if (snap) SnapAngle45(sax, say, sbx, sby);
        AddScreenLine(sax, say, sbx, sby);
    }
}

void CMangaShapePreview::PolylinePreview(bool closed) {
    if (!Ready()) return;
    const TShapePreviewInput& in = *links.input;
    // The reference below is the first clicked point, and front() on an empty vector is undefined.
    if (in.clicked.empty()) return;
    const TSymmetry symmetry = ToolSymmetry();
    const int copies = static_cast<int>(symmetry.GetCopyCount());
    const TPoint2 ref = in.clicked.front();
    std::vector<TPoint2> screen;
    std::vector<TPoint2> curve;
    for (int c = 0; c < copies; ++c) {
        screen.clear();
        for (const TPoint2& p : in.clicked) {
            double x = p.x, y = p.y, sx = 0, sy = 0;
            symmetry.GetCopies(x, y, c, DocumentWidth(), DocumentHeight(), ref);
            ToScreen(x, y, sx, sy);
            screen.emplace_back(sx, sy);
        }
        // The pointer stands in as the next point, so a single click already gives a two-point
        // line. It goes through the same copy and reference as the clicked points, to stay joined
        // to them.
        double x = in.pointerX, y = in.pointerY, sx = 0, sy = 0;
        symmetry.GetCopies(x, y, c, DocumentWidth(), DocumentHeight(), ref);
        ToScreen(x, y, sx, sy);
        screen.emplace_back(sx, sy);
        // Symmetry has been applied to the control points, and the curve is then built separately
        // for each copy in screen pixels. Closing is left to the resampler here, while
        // PolygonPreview adds its closing line itself.
        ResamplePolyline(screen, curve, 0.0, closed);
        GetOutlineSegments().AddPolyline(curve);
    }
}

void CMangaShapePreview::PolygonPreview(bool closed) {
    if (!Ready()) return;
    const TShapePreviewInput& in = *links.input;
    if (in.selectionMoving || in.clicked.empty()) return;
    const TSymmetry symmetry = ToolSymmetry();
    const int copies = static_cast<int>(symmetry.GetCopyCount());
    const TPoint2 ref = in.clicked.front();
    const bool brush = links.toolState->IsBrushFamily();
    // Brush tools follow the raw pointer, all others the grid-snapped one; the clicked points are
    // used as they were stored.
    const double endX = brush ? in.pointerX : in.pointerSnappedX;
    const double endY = brush ? in.pointerY : in.pointerSnappedY;
    std::vector<TPoint2> screen;
    for (int c = 0; c < copies; ++c) {
        screen.clear();
        for (const TPoint2& p : in.clicked) {
            double x = p.x, y = p.y, sx = 0, sy = 0;
            symmetry.GetCopies(x, y, c, DocumentWidth(), DocumentHeight(), ref);
            ToScreen(x, y, sx, sy);
            screen.emplace_back(sx, sy);
        }
        // Three clicked points give two lines here, one more to the pointer, and a fourth back to
        // the first point when closed. With one clicked point this loop adds nothing.
        for (size_t i = 1; i < screen.size(); ++i)
            AddScreenLine(screen[i - 1].x, screen[i - 1].y, screen[i].x, screen[i].y);
        double x = endX, y = endY, sx = 0, sy = 0;
        symmetry.GetCopies(x, y, c, DocumentWidth(), DocumentHeight(), ref);
        ToScreen(x, y, sx, sy);
        // back() has a point to return because an empty clicked list has already left the method.
        AddScreenLine(screen.back().x, screen.back().y, sx, sy);
        if (closed) AddScreenLine(sx, sy, screen.front().x, screen.front().y);
    }
}

// Reads the links without checking them, so callers must have passed Ready. The symmetry reference
// is the unsnapped press point, even when the outline was built from snapped positions.
void CMangaShapePreview::AddOutlineCopies(const std::vector<TPoint2>& outline, bool thin) {
    const TShapePreviewInput& in = *links.input;
    const TSymmetry symmetry = ToolSymmetry();
    const int copies = static_cast<int>(symmetry.GetCopyCount());
    const TPoint2 ref(in.pressX, in.pressY);
    CPolygon copy;
    for (int c = 0; c < copies; ++c) {
        copy.Clear();
        for (const TPoint2& p : outline) {
            double x = 0, y = 0, sx = 0, sy = 0;
            ToDocument(p.x, p.y, x, y);
            symmetry.GetCopies(x, y, c, DocumentWidth(), DocumentHeight(), ref);
            ToScreen(x, y, sx, sy);
            copy.AddPoint(sx, sy);
        }
        // Runs after the mapping to the screen, so the distance is in screen pixels at any zoom.
        // An outline of exactly 16 points is left alone.
        if (thin && copy.GetCount() > kThinAbovePoints) copy.Thin(kThinDistance);
        GetOutlineSegments().AddPolyline(copy.points);
    }
}

void CMangaShapePreview::EllipsePreview(bool super) {
    if (!Ready()) return;
    const TShapePreviewInput& in = *links.input;
    if (!in.shapeOnLayer || in.selectionMoving) return;
    const CToolOptions& o = *links.options;
    const CMangaToolState& tools = *links.toolState;
    double s0x = 0, s0y = 0, s1x = 0, s1y = 0;
    ToScreen(in.pressSnappedX, in.pressSnappedY, s0x, s0y);
    ToScreen(in.pointerSnappedX, in.pointerSnappedY, s1x, s1y);
    // The outline goes to the segment list without passing AddScreenLine, so values that are not
    // finite have to be stopped here.
    if (!Finite(s0x, s0y, s1x, s1y)) return;
    // Both corners are put on whole screen pixels before the size is taken: 10.7 and 50.2 become
    // 10 and 50, a width of 40.
    s0x = std::floor(s0x);
    s0y = std::floor(s0y);
    s1x = std::floor(s1x);
    s1y = std::floor(s1y);
    double w = s1x - s0x, h = s1y - s0y;
    bool square = false, fromCentre = false;
    // Each branch below replaces this value, and only the superellipse reads it.
    double exponent = 2.0;
    if (tools.IsBrushFamily()) {
        // Shift and the circle entry matter only to brush tools; the other two branches go by
        // their stored constrain option alone.
        square = (o.shapeMode == kBrushShapeEllipse || o.shapeMode == kBrushShapeSuperEllipse) &&
                 (in.shiftDown || in.circleEntry);
        fromCentre = o.shapeFromCenter != 0;
        exponent = o.GetSlider1Pos();
    } else if (tools.IsFillFamily()) {
        square = o.fillShapeConstrain != 0;
        fromCentre = o.fillShapeFromCenter != 0;
        exponent = o.GetSlider2Pos();
    } else {
        square = o.selectConstrain != 0;
        fromCentre = o.selectFromCenter != 0;
        exponent = o.GetSlider3Pos();
    }
    // Width and height may be negative after this. The start plus half the signed size is still
    // the centre: a start of 200 with width -60 gives centre 170 and, through fabs, width 60.
    FitDrag(s0x, s0y, w, h, square, fromCentre);
    CPolygon shape;
    if (super)
        shape.MakeSuperellipse(s0x + w / 2, s0y + h / 2, std::fabs(w), std::fabs(h), exponent, 0.0);
    else
        shape.MakeEllipse(s0x + w / 2, s0y + h / 2, std::fabs(w), std::fabs(h), 0.0);
    shape.Close();
    AddOutlineCopies(shape.points, true);
}

void CMangaShapePreview::RectanglePreview() {
    if (!Ready()) return;
    const TShapePreviewInput& in = *links.input;
    if (!in.shapeOnLayer) return;
    const CToolOptions& o = *links.options;
    const CMangaToolState& tools = *links.toolState;
    double ax = in.pressX, ay = in.pressY, bx = in.pointerX, by = in.pointerY;
    // Operation tools keep the raw positions; the others take the snapped ones cut to whole
    // document pixels. This rounding happens before the mapping, unlike the ellipse's, so the
    // edges follow document pixels when zoomed in.
    if (!tools.IsOperation()) {
        ax = std::trunc(in.pressSnappedX);
        ay = std::trunc(in.pressSnappedY);
        bx = std::trunc(in.pointerSnappedX);
        by = std::trunc(in.pointerSnappedY);
    }
    double s0x = 0, s0y = 0, s1x = 0, s1y = 0;
    ToScreen(ax, ay, s0x, s0y);
    ToScreen(bx, by, s1x, s1y);
    if (in.selectionMoving || !Finite(s0x, s0y, s1x, s1y)) return;
    double w = s1x - s0x, h = s1y - s0y;
    bool square = false, fromCentre = false, rounded = false;
    double roundness = 0.0;
    // A tool in none of the three families keeps the defaults: a plain rectangle, not squared, not
    // rounded and drawn from its corner.
    if (tools.IsBrushFamily()) {
        square = o.shapeMode == kBrushShapeRect && (in.shiftDown || in.circleEntry);
        fromCentre = o.shapeFromCenter != 0;
        rounded = o.shapeMode == kBrushShapeRect && o.shapeRoundCorner != 0;
        roundness = o.shapeRoundness;
    } else if (tools.IsFillFamily()) {
        square = o.fillShapeConstrain != 0;
        fromCentre = o.fillShapeFromCenter != 0;
        rounded = o.fillShapeRoundCorner != 0;
        roundness = o.fillShapeRoundness;
    } else if (tools.IsSelectFamily()) {
        square = o.selectConstrain != 0;
        fromCentre = o.selectFromCenter != 0;
        rounded = o.selectRounding != 0;
        roundness = o.selectRoundingAmount;
    }
    FitDrag(s0x, s0y, w, h, square, fromCentre);
    CPolygon shape;
    if (rounded)
        shape.MakeRoundRectRotated(s0x + w / 2, s0y + h / 2, std::fabs(w), std::fabs(h), 0.0,
                                   roundness);
    else
        shape.MakeRect(s0x + w / 2, s0y + h / 2, std::fabs(w), std::fabs(h), 0.0);
    shape.Close();
    // Not thinned, so the corner points stay where they are.
    AddOutlineCopies(shape.points, false);
}

void CMangaShapePreview::RubberBandRect() {
    if (!Ready()) return;
    const TShapePreviewInput& in = *links.input;
    // The corners run round the rectangle from the press point. They are built in document
    // coordinates and mapped one by one, so the band turns with a rotated view; no symmetry,
    // squaring or snapping applies.
    const double xs[4] = {in.pressX, in.pointerX, in.pointerX, in.pressX};
    const double ys[4] = {in.pressY, in.pressY, in.pointerY, in.pointerY};
    double sx[4], sy[4];
    for (int i = 0; i < 4; ++i) ToScreen(xs[i], ys[i], sx[i], sy[i]);
    // The remainder joins corner 3 back to corner 0.
    for (int i = 0; i < 4; ++i) AddScreenLine(sx[i], sy[i], sx[(i + 1) % 4], sy[(i + 1) % 4]);
}

}  // namespace neet
