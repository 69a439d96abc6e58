// The operation tool's hover, press, drag and release on a vector layer's shapes.
#include "canvas/controller/vector_edit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <string>

#include "base/numeric/math_util.h"
#include "base/system/key_state.h"
#include "base/system/wait_cursor.h"
#include "canvas/controller/controller.h"
#include "canvas/controller/dispatch.h"
#include "canvas/controller/pen_operation.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/tool_state.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/vector/vector_layer.h"
#include "engine/vector/vector_rect.h"

namespace neet {

namespace {

constexpr double kNoHit = 99999999.0;
// Refresh flags of an anchor edit: the navigator, the object panel and the layer.
constexpr int kFlagsAnchorDone = 0x10 | 0x80 | 0x2;
// The same without the navigator's bit, for an anchor added or removed at the press and for a
// changed selection.
constexpr int kFlagsRedraw = 0x80 | 0x2;

// What one call needs of the controller. The pointers are borrowed and read anew at each entry, so
// they are not to be kept between events.
struct TEditContext {
    CMangaEngine* engine = nullptr;
    CMangaView* view = nullptr;
    CMangaLayer* layer = nullptr;
    int32_t layerIndex = -1;
    double tolerance = kDefaultHandleRadius;
};

// False without an engine, a view or a current vector layer; the fields may then be filled in
// part, so callers must leave at once. A handle radius that is not finite keeps the default reach.
bool ReadContext(CMangaCanvasController& c, TEditContext& x) {
    x.engine = c.Frame().GetEngine();
    x.view = c.GetCanvasView();
    if (!x.engine || !x.view) return false;
    x.layerIndex = x.engine->GetLayers()->GetCurrent();
    x.layer = x.engine->GetLayer(x.layerIndex);
    if (c.GetSettings() && std::isfinite(c.GetSettings()->handleRadius))
        x.tolerance = c.GetSettings()->handleRadius;
    return x.layer && x.layer->IsVector();
}

TPoint2 ToView(const CMangaView& view, const TPoint2& p) {
    TPoint2 s;
    view.DocumentToScreen(p.x, p.y, s.x, s.y);
    return s;
}

double Distance(const TPoint2& a, double x, double y) {
    return std::hypot(a.x - x, a.y - y);
}

// The nearest point of segment a-b to (x, y) and its distance.
double NearestOnSegment(const TPoint2& a, const TPoint2& b, double x, double y, TPoint2& out) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // The projection is clamped to the segment: from (0, 0) to (10, 0), the point (14, 3) gives t
    // = 1.4, cut to 1, so the nearest point is (10, 0) at distance 5. A segment of no length
    // answers its first end.
    double t = len2 > 0.0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0.0;
    t = std::min(1.0, std::max(0.0, t));
    out = TPoint2(a.x + dx * t, a.y + dy * t);
    return Distance(out, x, y);
}

// Even-odd containment of a document point in a closed polygon.
bool PolygonContains(const std::vector<TPoint2>& pts, double x, double y) {
    bool inside = false;
    const size_t n = pts.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const TPoint2& a = pts[i];
        const TPoint2& b = pts[j];
        // The two y tests differ for edges that cross the point's height, so a horizontal edge is
        // passed over before the division by its zero height, and a vertex shared by two edges is
        // not counted twice.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return n >= 3 && inside;
}

// The right and bottom sides are outside: a box at 10 with width 5 holds 10 up to, but not
// including, 15.
bool BoxContains(double left, double top, double w, double h, double x, double y) {
    return x >= left && y >= top && x < left + w && y < top + h;
}

// Whether the shape's body holds the document point; kinds without a body never do.
bool BodyContains(const CShapeObject& s, double x, double y) {
    const int kind = s.GetKind();
    if (IsSizeBoxKind(kind)) return BoxContains(s.box.x, s.box.y, s.box.w, s.box.h, x, y);
    if (kind == kShapeBitmap || kind == kShapeText) {
        const TRectD b = s.GetBoundsInt();
        return BoxContains(b.x, b.y, b.w, b.h, x, y);
    }
    if (kind == kShapePolygon || kind == kShapeFrame) return PolygonContains(s.points, x, y);
    return false;
}

// Keeps the order of the stored points, so an index found here is also an index into the shape's
// own list. A curve's third value is left out.
std::vector<TPoint2> AnchorPoints(const CShapeObject& s) {
    if (s.GetKind() != kShapeCurve) return s.points;
    std::vector<TPoint2> out;
    out.reserve(s.curvePoints.size());
    for (const TPoint3Value& p : s.curvePoints) out.push_back(TPoint2(p.x, p.y));
    return out;
}

// The nearest point of the outline to the view point; -1 when the outline has no segment.
int32_t NearestSegment(const CMangaView& view, const std::vector<TPoint2>& pts, bool closed,
                       double vx, double vy, double& best, TPoint2& where) {
    // best is both limit and result: only a segment nearer than the value passed in is found, so
    // -1 also means that none was in reach. Distances and the answered point are in view pixels.
    // In a closed outline, segment n - 1 joins the last point to the first.
    int32_t found = -1;
    const size_t n = pts.size();
    if (n < 2) return -1;
    const size_t segments = closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
        TPoint2 p;
        const double d =
            NearestOnSegment(ToView(view, pts[i]), ToView(view, pts[(i + 1) % n]), vx, vy, p);
        if (d < best) {
            best = d;
            where = p;
            found = static_cast<int32_t>(i);
        }
    }
    return found;
}

// A document delta truncated to an int; values beyond the int range become its lowest value.
int TruncateDelta(double v) {
    // Written as a negated range test so that NaN, which fails both comparisons, takes this way
    // too; converting such values directly would be undefined. Inside the range the cut is toward
    // zero: -3.7 becomes -3.
    if (!(v > -2147483648.0 && v < 2147483648.0)) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

int TruncateCoord(double v) {
    if (!(v > -2147483648.0 && v < 2147483648.0)) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// One shape step: the shape as it was before the edit is what undo brings back.
bool RecordShapeStep(CMangaCanvasController& c, const CShapeObject& before, int32_t layer,
                     int32_t shape, const std::string& label) {
    // False without a history or when the step is refused. Callers then leave the shape as it was,
    // or put it back, so that no edit stays without its undo step.
    CMangaUndo* undo = c.GetHistory();
    return undo && undo->PushVector(&before, layer, shape, label);
}

// The order runs from the shape to the layer's image to the view's cache to the screen; drawing
// earlier would show the state before the edit. The view must exist, which the callers know from
// ReadContext.
void RefreshShape(CMangaCanvasController& c, CMangaLayer& layer, CShapeObject& shape) {
    shape.Refresh();
    layer.RasterizeVector();
    c.GetCanvasView()->InvalidateCache();
    c.GetCanvasView()->UpdateAll();
}

bool ViewTurned(const CMangaView& view) {
    const CMangaViewParam* p = view.GetParam();
    return p->GetAngle() != 0.0 || p->IsFlippedX();
}

}  // namespace

// The layer, shape and handle numbers keep their last values, so they mean something only together
// with a hit or moving flag. Dropping pressShape releases the copy taken at the press.
void TOperationHover::Reset() {
    anchorHit = segmentHit = bodyHit = edgeHit = false;
    anchorMoving = vectorMoving = materialStretching = refreshAtRelease = false;
    recorded = false;
    segment = -1;
    insertPoint = TPoint2();
    pressShape.reset();
}

int32_t AnchorCount(const CShapeObject& shape) {
    return static_cast<int32_t>(shape.GetKind() == kShapeCurve ? shape.curvePoints.size()
                                                               : shape.points.size());
}

// Finds what a press would grab, in two passes: first the handles and outlines of the selected
// shapes, then the bodies. PressVectorObjects works from the result stored here and does not test
// again, so this has to run before the press.
bool HitTestVectorObjects(CMangaCanvasController& c, double vx, double vy, TOperationHover& s) {
    s.anchorHit = s.segmentHit = s.bodyHit = s.edgeHit = false;
    s.layer = s.shape = -1;
    s.segment = -1;
    TEditContext x;
    if (!std::isfinite(vx) || !std::isfinite(vy) || !ReadContext(c, x)) return false;
    const CShapeList& list = x.layer->GetVectorList().GetList();
    const CMangaView& view = *x.view;
    double best = kNoHit;
    // Takes a handle only when it is within reach and strictly nearer than the best so far. Since
    // the shapes are walked from the end of the list, a tie stays with the later shape.
    auto take = [&](int32_t shape, int32_t handle, const TPoint2& doc) {
        const double d = Distance(ToView(view, doc), vx, vy);
        if (d >= x.tolerance || d >= best) return false;
        best = d;
        s.layer = x.layerIndex;
        s.shape = shape;
        s.handle = handle;
        return true;
    };
    for (int32_t i = list.GetCount() - 1; i >= 0; --i) {
        const CShapeObject* o = list.GetItem(i);
        if (!o || !o->style.visible || !list.IsSelected(i)) continue;
        const int kind = o->GetKind();
        if (IsSizeBoxKind(kind)) {
            for (int h = 0; h < o->GetHandleCount(); ++h)
                if (take(i, h, o->GetHandle(h))) s.anchorHit = true, s.edgeHit = false;
        } else if (kind == kShapeBitmap || kind == kShapeText) {
            // Handles of bitmaps and texts count as a hit on the body: they lead to a move of the
            // shape, not to an anchor drag.
            for (int h = 0; h < o->GetHandleCount(); ++h)
                if (take(i, h, o->GetHandle(h))) s.bodyHit = true;
        } else if (IsPointListKind(kind)) {
            const std::vector<TPoint2> pts = AnchorPoints(*o);
            const int32_t n = static_cast<int32_t>(pts.size());
            for (int32_t j = 0; j < n; ++j)
                if (take(i, j, pts[j])) s.anchorHit = true, s.edgeHit = false;
            // A frame's edge middles are numbered after its n vertices: with four vertices, handle
            // 6 is the middle of the edge from vertex 2 to vertex 3. edgeHit tells them from the
            // vertices, which can be removed.
            if (kind == kShapeFrame)
                for (int32_t j = 0; j < n; ++j) {
                    const TPoint2& a = pts[j];
                    const TPoint2& b = pts[(j + 1) % n];
                    if (take(i, n + j, TPoint2((a.x + b.x) * 0.5, (a.y + b.y) * 0.5)))
                        s.anchorHit = true, s.edgeHit = true;
                }
            if (i == list.GetCurrent()) {
                // Starting at the tolerance instead of kNoHit keeps segments out of reach from
                // being found.
                double near = x.tolerance;
                TPoint2 where;
                const bool closed = kind == kShapePolygon || kind == kShapeFrame;
                const int32_t seg = NearestSegment(view, pts, closed, vx, vy, near, where);
                if (seg >= 0) {
                    s.segmentHit = true;
                    s.segment = seg;
                    view.ScreenToDocument(where.x, where.y, s.insertPoint.x, s.insertPoint.y);
                    // An anchor found before keeps its shape; the segment itself is dropped
                    // further down when an anchor was hit.
                    if (!s.anchorHit) {
                        s.layer = x.layerIndex;
                        s.shape = i;
                    }
                }
            }
        }
    }
    if (!s.anchorHit) {
        double dx = 0.0, dy = 0.0;
        view.ScreenToDocument(vx, vy, dx, dy);
        for (int32_t i = list.GetCount() - 1; i >= 0; --i) {
            const CShapeObject* o = list.GetItem(i);
            if (!o || !o->style.visible || !BodyContains(*o, dx, dy)) continue;
            // The topmost visible body under the pointer decides. If that shape is not selected,
            // it covers the selected ones beneath it, and they cannot be grabbed through it.
            if (!list.IsSelected(i)) break;
            s.bodyHit = true;
            // A segment hit and a body hit may stand together, with the shape number left to the
            // segment: Shift then adds an anchor there, and a plain press moves the selection.
            if (!s.segmentHit) {
                s.layer = x.layerIndex;
                s.shape = i;
            }
            return true;
        }
    }
    if (s.anchorHit) {
        s.segmentHit = false;
        s.segment = -1;
        // With several shapes selected an anchor cannot be dragged alone; the hit becomes a body
        // hit and the whole selection moves.
        if (list.CountSelected() > 1) {
            s.anchorHit = s.edgeHit = false;
            s.bodyHit = true;
        }
    }
    return s.anchorHit || s.segmentHit || s.bodyHit;
}

namespace {

// Puts a new anchor where the hover found the nearest point of the outline. Everything is checked
// before the step is recorded, and the step is recorded before the shape changes.
int AddAnchor(CMangaCanvasController& c, TEditContext& x, TOperationHover& s) {
    CShapeList& list = x.layer->GetVectorList().GetList();
    CShapeObject* o = list.GetItem(s.shape);
    if (!o || s.shape != list.GetCurrent() || !IsPointListKind(o->GetKind())) return 0;
    const int32_t n = AnchorCount(*o);
    if (s.segment < 0 || s.segment >= n) return 0;
    if (!RecordShapeStep(c, *o, x.layerIndex, s.shape, "Anchor (Add)")) return 0;
    // After the segment's first vertex; the closing segment's point goes to the end.
    const size_t at = static_cast<size_t>(s.segment) + 1;
    if (o->GetKind() == kShapeCurve) {
        std::vector<TPoint3Value>& pts = o->curvePoints;
        TPoint3Value p;
        p.x = s.insertPoint.x;
        p.y = s.insertPoint.y;
        // The new curve point takes the mean of its neighbours' third values: between 0.2 and 0.6
        // it gets 0.4. The remainder wraps a position past the end to the first point.
        p.z = (pts[at - 1].z + pts[at % pts.size()].z) * 0.5;
        pts.insert(pts.begin() + static_cast<std::ptrdiff_t>(std::min(at, pts.size())), p);
    } else {
        std::vector<TPoint2>& pts = o->points;
        pts.insert(pts.begin() + static_cast<std::ptrdiff_t>(std::min(at, pts.size())),
                   s.insertPoint);
    }
    // Tells ReleaseObjects that the press has done its work, so the release does not go on to
    // select by rectangle. The hits are cleared because the insertion shifts the indices after it.
    s.recorded = true;
    s.anchorHit = s.segmentHit = false;
    RefreshShape(c, *x.layer, *o);
    return kFlagsRedraw;
}

// Takes out the anchor under the pointer. An edge middle is refused, as it is no stored point and
// its number lies past the end of the list.
int RemoveAnchor(CMangaCanvasController& c, TEditContext& x, TOperationHover& s) {
    CShapeObject* o = x.layer->GetVectorList().GetItem(s.shape);
    if (!o || s.edgeHit) return 0;
    const int kind = o->GetKind();
    const int32_t n = AnchorCount(*o);
    if (s.handle < 0 || s.handle >= n) return 0;
    // A curve or line keeps at least two points and a polygon or frame three: a square can become
    // a triangle, but a triangle loses nothing more.
    const bool removable = (kind == kShapeCurve && n >= 3) || (kind == kShapeLine && n > 2) ||
                           ((kind == kShapePolygon || kind == kShapeFrame) && n > 3);
    if (!removable) return 0;
    if (!RecordShapeStep(c, *o, x.layerIndex, s.shape, "Remove Vertex")) return 0;
    if (kind == kShapeCurve)
        o->curvePoints.erase(o->curvePoints.begin() + s.handle);
    else
        o->points.erase(o->points.begin() + s.handle);
    s.recorded = true;
    s.anchorHit = false;
    RefreshShape(c, *x.layer, *o);
    return kFlagsRedraw;
}

// Notes the geometry at the press, which MoveAnchorStep measures from. The gesture is armed at the
// very end, so a false answer leaves nothing moving.
bool BeginAnchorMove(CMangaCanvasController& c, TEditContext& x, TOperationHover& s) {
    CShapeObject* o = x.layer->GetVectorList().GetItem(s.shape);
    if (!o) return false;
    // The step is recorded at the release, and only when the shape changed.
    std::shared_ptr<CShapeObject> before(new (std::nothrow) CShapeObject());
    if (!before) return false;
    before->CopyFrom(*o);
    const int kind = o->GetKind();
    if (IsSizeBoxKind(kind)) {
        // Stored as left, top, right and bottom, so a handle can replace just the sides it drags.
        // The sums are made in double, where adding the width cannot overflow an int.
        s.pressBox[0] = o->box.x;
        s.pressBox[1] = o->box.y;
        s.pressBox[2] = double(o->box.x) + o->box.w;
        s.pressBox[3] = double(o->box.y) + o->box.h;
    } else if (IsPolylineKind(kind)) {
        const int32_t n = AnchorCount(*o);
        if (s.handle < 0 || s.handle >= 2 * n) return false;
        // A vertex handle gives the same index twice, an edge handle the two ends of its edge:
        // with four points, handle 7 is edge 3, from point 3 back to point 0.
        const int32_t first = s.handle < n ? s.handle : s.handle - n;
        const int32_t second = s.handle < n ? s.handle : (s.handle - n + 1) % n;
        s.edgePoints[0] = TruncateCoord(o->points[size_t(first)].x);
        s.edgePoints[1] = TruncateCoord(o->points[size_t(first)].y);
        s.edgePoints[2] = TruncateCoord(o->points[size_t(second)].x);
        s.edgePoints[3] = TruncateCoord(o->points[size_t(second)].y);
    } else if (kind != kShapeCurve) {
        return false;
    }
    s.pressShape = before;
    s.anchorMoving = true;
    return true;
}

}  // namespace

// Acts on the last hover result. Adding or removing an anchor is finished here and answers flags;
// a move is only armed, and its step and flags come with the release.
int PressVectorObjects(CMangaCanvasController& c, bool edits, bool shift, bool subtract,
                       bool space) {
    TOperationHover& s = c.operationHover;
    TEditContext x;
    if (!ReadContext(c, x) || !edits) return 0;
    const CMangaToolState* tools = c.GetToolState();
    if (!tools || !tools->IsOperation()) return 0;
    // The hit may stem from a layer that is no longer the current one; its shape number would then
    // point into the wrong list.
    if (s.layer != x.layerIndex) return 0;
    if (s.bodyHit && !space) s.vectorMoving = true;
    if (shift && s.segmentHit && s.segment >= 0) {
        if (ViewTurned(*x.view)) return 0;
        return AddAnchor(c, x, s);
    }
    const CShapeList& list = x.layer->GetVectorList().GetList();
    if (!s.anchorHit || s.shape != list.GetCurrent()) return 0;
    if (subtract) return RemoveAnchor(c, x, s);
    // Runs only after the Shift and subtract cases, so a press that adds or removes an anchor does
    // not also start dragging one.
    if (tools->IsOperationObjects() && c.AllowsToolKeys() && BeginAnchorMove(c, x, s)) {
        x.layer->RasterizeVector();
        x.view->InvalidateCache();
    }
    return 0;
}

// Sets the dragged anchor from the press values rather than from the last step, so the truncations
// do not add up over a long drag. False when nothing could be moved.
bool MoveAnchorStep(CMangaCanvasController& c, const TToolPointer& p, bool shift) {
    TOperationHover& s = c.operationHover;
    TEditContext x;
    if (!s.anchorMoving || !ReadContext(c, x)) return false;
    CShapeObject* o = x.layer->GetVectorList().GetItem(s.shape);
    if (!o) return false;
    int dx = TruncateDelta(p.snap.x - p.pressSnap.x);
    int dy = TruncateDelta(p.snap.y - p.pressSnap.y);
    if (shift) {
        // Shift drops the smaller of the two distances: 12 and -5 become 12 and 0, and a tie keeps
        // the horizontal one. The lowest int has no positive counterpart, so its size is written
        // out as a double.
        const double ax = dx == std::numeric_limits<int>::min() ? 2147483648.0 : std::abs(dx);
        const double ay = dy == std::numeric_limits<int>::min() ? 2147483648.0 : std::abs(dy);
        (ax < ay ? dx : dy) = 0;
    }
    const int kind = o->GetKind();
    if (IsSizeBoxKind(kind)) {
        double l = s.pressBox[0], t = s.pressBox[1], r = s.pressBox[2], b = s.pressBox[3];
        const double cx = p.snap.x, cy = p.snap.y;
        // Handles run clockwise from the top left: even numbers are corners and set two sides, odd
        // ones are edge middles and set one. The sides come from the snapped pointer itself, so
        // Shift has no effect on a box.
        switch (s.handle) {
            case 0:
                l = cx, t = cy;
                break;
            case 1:
                t = cy;
                break;
            case 2:
                t = cy, r = cx;
                break;
            case 3:
                r = cx;
                break;
            case 4:
                r = cx, b = cy;
                break;
            case 5:
                b = cy;
                break;
            case 6:
                l = cx, b = cy;
                break;
            case 7:
                l = cx;
                break;
            default:
                return false;
        }
        int x0 = TruncateCoord(l), y0 = TruncateCoord(t);
        // The difference of two ints may not fit an int, hence 64 bits. A side dragged past its
        // opposite is turned round: left 50 and right 20 give a width of -30, which becomes x = 20
        // and width 30.
        int64_t w = int64_t(TruncateCoord(r)) - x0, h = int64_t(TruncateCoord(b)) - y0;
        if (w < 0) x0 = TruncateCoord(double(x0) + double(w)), w = -w;
        if (h < 0) y0 = TruncateCoord(double(y0) + double(h)), h = -h;
        const int64_t kMax = std::numeric_limits<int>::max();
        o->box = TRect(x0, y0, int(std::min(w, kMax)), int(std::min(h, kMax)));
    } else if (IsPolylineKind(kind)) {
        const int32_t n = AnchorCount(*o);
        if (s.handle < 0 || s.handle >= 2 * n) return false;
        const bool edge = s.handle >= n;
        const int32_t first = edge ? s.handle - n : s.handle;
        // Edges and Shift drags add the whole-pixel distance to the truncated press position,
        // which keeps an edge's two ends in step. A vertex dragged freely goes straight to the
        // snapped pointer instead.
        if (shift || edge) {
            o->points[size_t(first)] =
                TPoint2(double(s.edgePoints[0]) + dx, double(s.edgePoints[1]) + dy);
            if (edge)
                o->points[size_t((first + 1) % n)] =
                    TPoint2(double(s.edgePoints[2]) + dx, double(s.edgePoints[3]) + dy);
        } else {
            o->points[size_t(first)] = p.snap;
        }
    } else if (kind == kShapeCurve) {
        if (s.handle < 0 || s.handle >= AnchorCount(*o)) return false;
        // Only the position changes; the point's third value stays as it was.
        o->curvePoints[size_t(s.handle)].x = p.snap.x;
        o->curvePoints[size_t(s.handle)].y = p.snap.y;
    } else {
        return false;
    }
    return true;
}

namespace {

// What the selected shapes cover at the layer's pending move (or one shape alone).
TRect CoveredRect(const CMangaLayer& layer, int32_t only) {
    // With only at -1 the selected shapes are joined; any other value takes that one shape,
    // selected or not.
    const CShapeList& list = layer.GetVectorList().GetList();
    TRect out(0, 0, 0, 0);
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        const CShapeObject* o = list.GetItem(i);
        if (!o || (only >= 0 ? i != only : !list.IsSelected(i))) continue;
        TRect b = DrawnBounds(*o);
        // Selected shapes are drawn shifted by the pending move, so their bounds shift too. The
        // sum is made in 64 bits and clamped, since both parts may be near the int limits.
        if (list.IsSelected(i)) {
            b.x = int(std::max<int64_t>(
                INT32_MIN, std::min<int64_t>(INT32_MAX, int64_t(b.x) + layer.GetMoveX())));
            b.y = int(std::max<int64_t>(
                INT32_MIN, std::min<int64_t>(INT32_MAX, int64_t(b.y) + layer.GetMoveY())));
        }
        out.Union(b);
    }
    return out;
}

// The layer's image over rect drawn anew, its mip levels and the view with it.
void RedrawRect(const TEditContext& x, const TRect& rect) {
    CMangaLayer& layer = *x.layer;
    // When the part cannot be redrawn alone, the whole layer and view are drawn instead, which is
    // slower but shows the same.
    if (!RasterizeVectorRect(layer.GetVectorList().GetList(), layer.GetImage32(), &layer.GetMip32(),
                             rect, layer.GetMoveX(), layer.GetMoveY())) {
        layer.RasterizeVector();
        x.view->InvalidateCache();
        x.view->UpdateAll();
        return;
    }
    // The image has to be current before this point, because the view is drawn from it. Nothing is
    // rendered when the changed area does not reach the visible document.
    const TRect shown = VectorTileRect(rect, x.engine->GetWidth(), x.engine->GetHeight());
    if (shown.w <= 0 || shown.h <= 0) return;
    x.view->InvalidateRect(shown);
    x.view->RenderRect(shown, TViewUpdateOptions());
}

}  // namespace

// One step of a shape or anchor drag. Nothing is recorded here, so the answer is 0; the release
// makes the undo step and the flags.
int DragVectorObjects(CMangaCanvasController& c, const TToolPointer& p, bool shift) {
    const double px = p.doc.x, py = p.doc.y;
    TOperationHover& s = c.operationHover;
    TEditContext x;
    if (!s.IsEditing() || !ReadContext(c, x) || !std::isfinite(px) || !std::isfinite(py)) return 0;
    const TPoint2 last = s.dragLast;
    // Updated only after the checks above, so a step with a position that is not finite is skipped
    // and the next one measures from the last good position.
    s.dragLast = TPoint2(px, py);
    const int32_t only = s.vectorMoving ? -1 : s.shape;
    // The area is taken before and after the change and joined: the first part wipes the old
    // picture, the second shows the new one.
    TRect dirty = CoveredRect(*x.layer, only);
    if (s.vectorMoving)
        x.layer->AddMoveOffset(px - last.x, py - last.y);
    else
        MoveAnchorStep(c, p, shift);
    dirty.Union(CoveredRect(*x.layer, only));
    RedrawRect(x, dirty);
    c.UpdateStatusText(p);
    return 0;
}

namespace {

// The pending move of the layer's selected shapes becomes theirs as one "Move Vector" step; a
// move that came back to where it began records nothing.
int CommitShapeMove(CMangaCanvasController& c, TEditContext& x, TOperationHover& s) {
    // Read before ClearPendingMoves, which ends the pending move. Until this point the shapes
    // themselves have not moved; only the layer's offset has.
    const int dx = x.layer->GetMoveX(), dy = x.layer->GetMoveY();
    c.ClearPendingMoves();
    CMangaUndo* undo = c.GetHistory();
    // The lowest int is what an offset beyond the int range is truncated to elsewhere here, so it
    // is not taken as a distance.
    const bool moved = (dx != 0 || dy != 0) && dx != std::numeric_limits<int>::min() &&
                       dy != std::numeric_limits<int>::min();
    // The step is pushed before the shapes are shifted. If it is refused they stay where they
    // were, and the redraw below shows them there, since the pending offset is gone.
    if (moved && undo && undo->PushVectorMoves(x.layer, x.layerIndex, dx, dy, "Move Vector")) {
        CShapeList& list = x.layer->GetVectorList().GetList();
        for (int32_t i = 0; i < list.GetCount(); ++i) {
            CShapeObject* o = list.GetItem(i);
            if (!o || !o->style.visible || !list.IsSelected(i)) continue;
            o->Offset(dx, dy);
            o->Refresh();
        }
        s.recorded = true;
    }
    x.layer->RasterizeVector();
    x.view->InvalidateCache();
    x.view->UpdateAll();
    // recorded may already be set by a press that added an anchor on a body, so the flags can be
    // answered even when the shapes did not move.
    return s.recorded ? kFlagsAnchorDone : 0;
}

}  // namespace

// Ends an anchor drag or a move of the selection. An anchor drag is compared with the copy from
// the press, so one that came back to its start leaves no undo step.
int ReleaseVectorObjects(CMangaCanvasController& c, const TToolPointer& p) {
    TOperationHover& s = c.operationHover;
    TEditContext x;
    if (!s.IsEditing() || !ReadContext(c, x)) return 0;
    int flags = 0;
    if (s.anchorMoving) {
        CShapeObject* o = x.layer->GetVectorList().GetItem(s.shape);
        if (o && s.pressShape) {
            // A curve's point counts are compared before its points, as this form of std::equal
            // takes the second list to be at least as long as the first.
            const bool moved = o->box.x != s.pressShape->box.x || o->box.y != s.pressShape->box.y ||
                               o->box.w != s.pressShape->box.w || o->box.h != s.pressShape->box.h ||
                               o->points != s.pressShape->points ||
                               AnchorCount(*o) != AnchorCount(*s.pressShape) ||
                               !std::equal(o->curvePoints.begin(), o->curvePoints.end(),
                                           s.pressShape->curvePoints.begin(),
                                           [](const TPoint3Value& a, const TPoint3Value& b) {
                                               return a.x == b.x && a.y == b.y && a.z == b.z;
                                           });
            const char* label = IsSizeBoxKind(o->GetKind()) ? "Anchor (Rect)" : "Anchor (Move)";
            // An unmoved anchor leaves no step; a step that cannot be had takes the edit back.
            if (moved && !RecordShapeStep(c, *s.pressShape, x.layerIndex, s.shape, label))
                o->CopyFrom(*s.pressShape);
            if (moved) s.recorded = true;
            RefreshShape(c, *x.layer, *o);
        }
        flags |= kFlagsAnchorDone;
    } else if (s.vectorMoving) {
        CWaitCursorScope wait;
        flags |= CommitShapeMove(c, x, s);
    }
    s.anchorMoving = s.vectorMoving = false;
    HitTestVectorObjects(c, p.view.x, p.view.y, s);
    return flags;
}

// --- The controller's entries --------------------------------------------------------------

namespace {

// The key is down now or in the chord the canvas recorded (a key event may be all there is).
bool HeldOrChord(const CMangaCanvasController& c, int vk) {
    if (c.IsKeyHeld(vk)) return true;
    const std::vector<uint64_t> chord = c.GetKeys().GetNewestChord();
    return std::find(chord.begin(), chord.end(), uint64_t(vk)) != chord.end();
}

// The layer selection rectangle from the press to the release; nothing for a pointer that is
// not a number.
int ReleaseLayerRect(CMangaCanvasController& c, const TToolPointer& p, bool subtract, bool add) {
    const double v[4] = {p.pressDoc.x, p.pressDoc.y, p.doc.x, p.doc.y};
    for (double a : v)
        if (!std::isfinite(a)) return 0;
    // Both ends are truncated before the subtraction: from 10.6 to 20.4 the width is 20 - 10 = 10.
    // A drag to the left or upward gives a negative size, which is passed on as it is.
    const int x = TruncToInt(p.pressDoc.x), y = TruncToInt(p.pressDoc.y);
    return c.SelectLayersInRect(x, y, TruncToInt(p.doc.x) - x, TruncToInt(p.doc.y) - y,
                                subtract ? 2 : (add ? 1 : 0));
}

}  // namespace

bool ShapeBodyContains(const CShapeObject& shape, double x, double y) {
    return BodyContains(shape, x, y);
}

// Keeps the hover result current for the next press. Vector layers and pen layers hold separate
// hover states, and one pointer move refreshes at most one of them.
int CMangaCanvasController::HoverObjects(const TToolPointer& pointer) {
    if (!toolState->IsOperation()) {
        // A stroke hovered before another tool came must not light up when the tool returns.
        if (penOperation.hovered != -1 || penOperation.lastHovered != -1) ForgetPenHover(*this);
        return 0;
    }
    // A hit test during a drag would overwrite the shape and handle numbers the drag is working
    // with.
    if (operationHover.IsEditing()) return 0;
    if (IsPenOperationLayer(*this)) return HoverPenStrokes(*this, pointer.view.x, pointer.view.y);
    HitTestVectorObjects(*this, pointer.view.x, pointer.view.y, operationHover);
    return 0;
}

int CMangaCanvasController::PressObjects(int button, bool edits, const TToolPointer& pointer) {
    const double x = pointer.doc.x, y = pointer.doc.y;
    // Cleared for any button, so that the release can tell whether this press, and not an earlier
    // one, recorded a step. dragLast is the start of the first drag step.
    operationHover.recorded = false;
    operationHover.dragLast = pointer.doc;
    if (button != 1) return 0;
    int materialFlags = 0;
    // The material gesture is asked first; if it takes the press, neither pen strokes nor shapes
    // see it.
    if (toolState->IsOperation() && PressMaterial(*this, materialGesture, x, y, materialFlags))
        return materialFlags;
    // On a pen layer, Shift, the subtract chord, Space and Ctrl are joined into a single flag,
    // while shapes get Shift, subtract and Space separately.
    if (IsPenOperationLayer(*this))
        return PressPenStrokes(*this, x, y, edits,
                               HeldOrChord(*this, kVkShift) || keys.IsSubtractChord() ||
                                   HeldOrChord(*this, kVkSpace) || HeldOrChord(*this, kVkControl));
    return PressVectorObjects(*this, edits, HeldOrChord(*this, kVkShift), keys.IsSubtractChord(),
                              HeldOrChord(*this, kVkSpace));
}

int CMangaCanvasController::DoubleClickObjects() {
    return IsPenOperationLayer(*this) ? ClearPenStrokeSelection(*this) : 0;
}

// Asks in the same order as the press and the release: material, then pen strokes, then shapes. A
// drag that belongs to none ends in DragVectorObjects, which answers 0.
int CMangaCanvasController::DragObjects(const TToolPointer& pointer) {
    const double x = pointer.doc.x, y = pointer.doc.y;
    if (materialGesture.IsActive()) return DragMaterial(*this, materialGesture, x, y);
    if (penOperation.IsEditing()) return DragPenStrokes(*this, x, y);
    return DragVectorObjects(*this, pointer, HeldOrChord(*this, kVkShift));
}

// Hands the release to the gesture that took the press. Only if there was none, and the press
// recorded nothing, does the drag count as a selection rectangle.
int CMangaCanvasController::ReleaseObjects(int button, const TToolPointer& pointer) {
    int flags = 0;
    if (materialGesture.taken) {
        flags |= ReleaseMaterial(*this, materialGesture);
    } else if (penOperation.IsEditing()) {
        flags |= ReleasePenStrokes(*this);
    } else if (operationHover.IsEditing()) {
        flags |= ReleaseVectorObjects(*this, pointer);
    } else if (button == 1 && toolState->IsOperationObjects() && !operationHover.recorded) {
        // Unlike the layer rectangle, the difference is truncated, not the two ends: from 10.6 to
        // 20.4 the width is 9.
        const TPoint2 press = pointer.pressDoc, at = pointer.doc;
        int mode = 0;
        // Subtract is tested first and so wins when Shift is held as well: 2 takes away, 1 adds, 0
        // starts a new selection.
        if (keys.IsSubtractChord())
            mode = 2;
        else if (HeldOrChord(*this, kVkShift))
            mode = 1;
        if (IsPenOperationLayer(*this))
            flags |= SelectPenStrokesInRect(*this, TruncToInt(press.x), TruncToInt(press.y),
                                            TruncToInt(at.x - press.x), TruncToInt(at.y - press.y),
                                            mode);
        else
            flags |= SelectObjectsInRect(press.x, press.y, std::trunc(at.x - press.x),
                                         std::trunc(at.y - press.y), mode);
    } else if (button == 1 && toolState->IsOperationLayers()) {
        flags |=
            ReleaseLayerRect(*this, pointer, keys.IsSubtractChord(), HeldOrChord(*this, kVkShift));
    }
    // Runs whichever branch was taken, so no hit, moving flag or press copy is left for the next
    // gesture.
    operationHover.Reset();
    return flags;
}

// Answers 0 and changes nothing unless the current layer is a vector layer and all four values are
// finite. Otherwise the redraw flags come back even if the selection stayed the same.
int CMangaCanvasController::SelectObjectsInRect(double x, double y, double w, double h, int mode) {
    TEditContext c;
    if (!ReadContext(*this, c) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) ||
        !std::isfinite(h))
        return 0;
    SelectShapesInRect(TruncToInt(x), TruncToInt(y), TruncToInt(w), TruncToInt(h), mode);
    c.view->UpdateAll();
    return kFlagsRedraw;
}

// Finds the text shape under the dispatcher's pointer while the text tool is current. Both numbers
// are set to -1 first, so they hold that value whenever the answer is false.
bool CMangaCanvasController::PickVectorLayerAt(int32_t& layer, int32_t& shape, bool select) {
    layer = shape = -1;
    CMangaEngine* e = frame.GetEngine();
    if (!e || !toolState->IsText() || IsFreeTransformActive() || IsKeyHeld(kVkSpace) ||
        IsKeyHeld(int(kVkNonConvert)))
        return false;
    const TPoint2 at = dispatcher->Pointer().doc;
    const double x = at.x, y = at.y;
    // Layers are searched from the highest index down, and the first with a matching text ends the
    // search. Layers hidden or locked through their tree are passed over, so a text beneath them
    // can still be found.
    for (int32_t i = e->GetLayers()->GetCount() - 1; i >= 0; --i) {
        const CMangaLayer* l = e->GetLayer(i);
        if (!l || !l->IsVector() || !e->IsVisibleInTree(i) || e->IsLockedInTree(i)) continue;
        const CShapeList& list = l->GetVectorList().GetList();
        // Within a layer the search runs upward, so where two texts overlap the one with the lower
        // index is answered.
        for (int32_t j = 0; j < list.GetCount(); ++j) {
            const CShapeObject* o = list.GetItem(j);
            if (!o || !o->style.visible || o->GetKind() != kShapeText || !BodyContains(*o, x, y))
                continue;
            layer = i;
            shape = j;
            // Only the layer is made active; selecting the shape is left to the caller, who gets
            // its number.
            if (select) e->SetActiveLayer(i);
            return true;
        }
    }
    return false;
}

}  // namespace neet
