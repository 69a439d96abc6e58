// Rendering and picking of a 3D scene: near clipping, projection, depth order, culling, face
// grids, ground shadows, axis icons and the vanishing data of the selected object.
#include "engine/scene3d/scene3d.h"

#include <algorithm>
#include <cmath>

#include "base/geometry/segment.h"
#include "base/numeric/math_util.h"
#include "image/pixel/blend.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/raster/line.h"
#include "image/raster/polygon.h"
#include "image/spans/paint_init.h"

namespace neet {
namespace {

// Turns a list of 3D objects into projected lines and shadow polygons, and finds which object lies
// under a screen point. Render and Pick both begin with SetViewport, because Project relies on the
// scale, focal factor and roll derived there. Render then sorts the objects by depth and hands
// them to DrawObject, which takes corners to view space and passes edges and grid lines through
// DrawSegment for clipping and projection. Selected quads also feed the vanishing lists, which
// Render empties first. Pick repeats the same transforms but compares face depths instead of
// drawing.
uint32_t BlendOver(uint32_t base, uint32_t over, int coverage) {
    TPixel32 d = TPixel32::FromWord(base);
    BlendNormal32(d, TPixel32::FromWord(over), static_cast<uint8_t>(coverage));
    return d.ToWord();
}

double Distance(const TPoint3& a, const TPoint3& b) {
    return Length(a - b);
}

TPoint3 Lerp(const TPoint3& a, const TPoint3& b, double t) {
    return a + (b - a) * t;
}

// 0 x, 1 y, 2 z: the coordinate along which d changes most (x only when it beats both others).
int DominantAxis(const TPoint3& d) {
    // The tests are strict, so a tie for the largest change falls through to 2: (3, 3, 0) gives 2,
    // while (3, 1, 0) gives 0.
    const double ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    if (ax > ay && ax > az) return 0;
    if (ay > ax && ay > az) return 1;
    return 2;
}

// z of (b - a) x (c - b) for screen points: positive when a, b, c run clockwise on a y-down
// screen.
double TurnZ(const TPoint2& a, const TPoint2& b, const TPoint2& c) {
    return (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
}

// A tenth of a degree in radians, about 0.00175; AddVanishing treats two sides whose screen angles
// differ by less than this as parallel.
constexpr double kParallel = 0.1 * kPi / 180.0;

}  // namespace

// The derived scale, focal and roll are not copied, so a new fov or rz shows in projections only
// after the next SetViewport, which Render and Pick call themselves.
void C3DScene::CopyFrom(const C3DScene& other) {
    if (&other == this) return;
    eye = other.eye;
    ry = other.ry;
    rx = other.rx;
    rz = other.rz;
    fov = other.fov;
    target = other.target;
    distance = other.distance;
    UpdateEye();
    culling = other.culling;
    shadowing = other.shadowing;
}

void C3DScene::SetViewport(const TRect& rect) {
    viewport = rect;
    // The tenths cancel out again, leaving the plain diagonal: 640 x 480 gives 64² + 48² = 6400,
    // whose root 80 times 10 is 800.
    const double sum = (rect.h / 10.0) * (rect.h / 10.0) + (rect.w / 10.0) * (rect.w / 10.0);
    scale = sum > 0 ? std::sqrt(sum) * 10.0 : 0.0;
    focal = 1.0;
    // The cotangent of half the field of view: 90 degrees gives 1, 60 degrees about 1.73. Angles
    // outside 0 to 180 keep the factor 1.
    if (fov > 0 && fov < 180) focal = std::tan(kPi / 2 - DegToRad(fov) / 2);
    roll = rz;
}

// Divides by depth, turns the result by r about the centre, then scales it into the viewport. With
// a 640 x 480 viewport, focal 1 and r = 0, the point (1, 0, 8) has u = 0.125 and lands at x = 320
// + 0.125 * 800 = 420, y = 240. A negative z mirrors the point through the centre, so callers that
// draw must deal with the near distance first.
TPoint2 C3DScene::ProjectRolled(const TPoint3& p, double r) const {
    double u = 0.0, v = 0.0;
    if (focal != 0 && p.z != 0) {
        u = p.x * focal / p.z;
        v = p.y * focal / p.z;
    }
    if (r != 0) {
        const double c = std::cos(r), s = std::sin(r);
        const double ru = u * c - v * s, rv = u * s + v * c;
        u = ru;
        v = rv;
    }
    // v counts upward but screen y counts downward, hence the minus.
    return TPoint2(viewport.x + viewport.w * 0.5 + u * scale,
                   viewport.y + viewport.h * 0.5 - v * scale);
}

// The end points are taken by value because clipping moves one of them; the caller's corners are
// used again for the neighbouring edges and the grid.
void C3DScene::DrawSegment(CImage32& image, TPoint3 p, TPoint3 q, uint32_t colour, bool thick) {
    const double n = nearDistance;
    if (p.z < n && q.z < n) return;
    if (!(p.z >= n && q.z >= n)) {
        TPoint3& low = p.z < q.z ? p : q;
        const TPoint3& high = p.z < q.z ? q : p;
        // Exactly one end is nearer than n here, so the divisor is above zero. With n = 2, low.z =
        // -2 and high.z = 6, t is 4 / 8 = 0.5 and the near end moves to the middle of the segment.
        const double t = (n - low.z) / (high.z - low.z);
        low = TPoint3(low.x + (high.x - low.x) * t, low.y + (high.y - low.y) * t, n);
    }
    const TPoint2 a = Project(p), b = Project(q);
    if (trace) trace->lines.push_back({a.x, a.y, b.x, b.y, colour, 255, thick});
    if (thick)
        DrawLineThick32(image, a.x, a.y, b.x, b.y, colour, 255);
    else
        DrawLineClipped32(image, a.x, a.y, b.x, b.y, colour, 255);
}

void C3DScene::DrawHorizon(CImage32& image, const TMatrix4& view) {
    // A far ground point straight ahead along the camera's yaw: a fixed far point leaves the
    // view sideways (and the horizon falls through the centre) as the camera turns.
    const TPoint3 far(eye.x - std::sin(ry) * k3DFar, 0.0, eye.z + std::cos(ry) * k3DFar);
    // Projected without roll because only the height h.y is used; the roll is applied to the
    // finished line below.
    const TPoint2 h = ProjectRolled(view.Transform(far), 0.0);
    const double height = image.height;
    // Gives up when the horizon is far above or below the image; the negated form also rejects a
    // NaN height.
    if (!(h.y >= -2 * height && h.y < 2 * height)) return;
    const double cx = viewport.x + viewport.w * 0.5, cy = viewport.y + viewport.h * 0.5;
    const double c = std::cos(roll), s = std::sin(roll);
    TPoint2 ends[2];
    // The ends lie two viewport widths either side of the centre and are turned about it by the
    // roll. At roll 0 and width 640 this is a level line at h.y from cx - 1280 to cx + 1280.
    for (int k = 0; k < 2; ++k) {
        // The projection turns (u, v) with v up; on the y-down screen that is (dx, -dy).
        const double dx = (k == 0 ? -2.0 : 2.0) * viewport.w, dy = h.y - cy;
        ends[k] = TPoint2(cx + dx * c + dy * s, cy - dx * s + dy * c);
    }
    if (trace)
        trace->lines.push_back({ends[0].x, ends[0].y, ends[1].x, ends[1].y, 0xff000000u, 96, true});
    DrawLineThick32(image, ends[0].x, ends[0].y, ends[1].x, ends[1].y, 0xff000000u, 96);
}

void C3DScene::MoveViewport(int dx, int dy) {
    viewport.x += dx;
    viewport.y += dy;
    // The vanishing directions need no change, since they are angles and a shift does not alter
    // them.
    for (TPoint2& p : vanishingPoints) {
        p.x += dx;
        p.y += dy;
    }
    if (!trace) return;
    for (T3DRenderTrace::TLine& l : trace->lines) {
        l.x0 += dx;
        l.y0 += dy;
        l.x1 += dx;
        l.y1 += dy;
    }
    for (std::vector<TPoint2>& shadowPolygon : trace->shadows) {
        for (TPoint2& p : shadowPolygon) {
            p.x += dx;
            p.y += dy;
        }
    }
}

void C3DScene::Render(CImage32& image, CImage32* shadow, const TRect& rect) {
    if (!list) return;
    SetViewport(rect);
    // The drawing methods only append to these lists and to the trace, so they must be emptied
    // before the first line is drawn.
    vanishingPoints.clear();
    vanishingDirections.clear();
    if (trace) trace->Clear();
    const TMatrix4 view = ViewMatrix();
    DrawHorizon(image, view);

    const int n = list->GetCount();
    order.clear();
    depths.clear();
    for (int i = 0; i < n; ++i) {
        const C3DObject* o = list->GetItem(i);
        // order and depths run in parallel by index. The ground gets k3DFar, which puts it before
        // nearer objects, so their lines are drawn over it.
        order.push_back(o);
        // The position point goes through the whole model matrix, translation included; only
        // which line lies on top depends on the order.
        depths.push_back(o->IsGround() ? k3DFar
                                       : (o->ModelMatrix(ry) * view).Transform(o->Position()).z);
    }
    // Farthest first; a bubble of adjacent swaps keeps equal depths in list order.
    for (int pass = 0; pass + 1 < n; ++pass) {
        for (int i = 0; i + 1 < n; ++i) {
            if (depths[i] < depths[i + 1]) {
                // Both arrays must swap together to stay matched. Depths 5, 9, 9 become 9, 5, 9
                // and then 9, 9, 5, which leaves the objects in the order 1, 2, 0.
                std::swap(depths[i], depths[i + 1]);
                std::swap(order[i], order[i + 1]);
            }
        }
    }
    const C3DObject* current = list->GetCurrentItem();
    for (const C3DObject* o : order) {
        const bool selected = o == current;
        DrawObject(image, *o, selected, view);
        // DrawObject gives a mesh no grid, icons or vanishing data, so a selected mesh gets a
        // temporary box round its bounds that supplies them. The bounds are multiplied by the mesh
        // scale here, and the box takes over the object's pose so that both coincide.
        if (o->kind == k3DMesh && selected) {
            C3DObject box;
            box.kind = k3DBox;
            box.mesh.MakeBoxFromBounds(
                o->meshBounds[0] * o->meshScale.x, o->meshBounds[1] * o->meshScale.x,
                o->meshBounds[2] * o->meshScale.y, o->meshBounds[3] * o->meshScale.y,
                o->meshBounds[4] * o->meshScale.z, o->meshBounds[5] * o->meshScale.z, o->colour);
            box.faces.MakeBoxFaces();
            box.colour = o->colour;
            box.px = o->px;
            box.py = o->py;
            box.pz = o->pz;
            box.rx = o->rx;
            box.ry = o->ry;
            box.rz = o->rz;
            box.billboard = o->billboard;
            DrawObject(image, box, true, view);
        }
        if (shadowing && shadow) DrawShadow(*shadow, *o, selected, view);
    }
}

// Keeps two copies of a face's corners: c in view space for drawing, and model in object space,
// from which DrawGrid reads the face's axes.
void C3DScene::DrawObject(CImage32& image, const C3DObject& obj, bool selected,
                          const TMatrix4& view) {
    if (obj.kind == k3DCamera || !obj.visible) return;
    const TMatrix4 mv = obj.ModelMatrix(ry) * view;
    const C3DMesh& mesh = obj.mesh;
    const int vertexCount = mesh.VertexCount();
    const bool isMesh = obj.kind == k3DMesh;
    const bool mayCull = culling && (obj.kind == k3DBox || obj.kind == k3DRoof || isMesh);
    uint32_t colour = obj.colour;
    if (!selected && dim) colour = BlendOver(colour, 0xffffffffu, 196);
    // All start at zero, and a start point still at zero after the face loop means that no edge
    // was chosen for that axis.
    TPoint3 iconEdges[3][2];
    const int faceCount = obj.faces.FaceCount();
    for (int f = 0; f < faceCount; ++f) {
        const T3DFace& face = *obj.faces.GetFace(f);
        // Must come before the corner loop, which uses the face's indices to fetch vertices.
        if (!FaceIsValid(face, vertexCount)) continue;
        TPoint3 model[4], c[4];
        for (int j = 0; j < face.count; ++j) {
            model[j] = mesh.GetVertex(face.idx[j])->Position();
            c[j] = mv.Transform(model[j]);
        }
        const bool quad = face.count == 4;
        // Icon edges are chosen before the culling test, so an axis keeps its icon even when the
        // face that supplies the edge is culled.
        if (quad && selected) {
            const bool xz = obj.kind == k3DPlane || (obj.kind == k3DBox && f == 0) ||
                            ((obj.kind == k3DRoof || obj.kind == k3DStairway) && f == 1);
            if (xz) {
                iconEdges[0][0] = c[0];
                iconEdges[0][1] = c[1];
                iconEdges[2][0] = c[1];
                iconEdges[2][1] = c[2];
            }
            if (obj.kind == k3DBox && f == 1) {
                iconEdges[1][0] = c[0];
                iconEdges[1][1] = c[1];
            }
        }
        // Corners (0, 0), (10, 0), (10, 10) give +100 and are kept; the reverse order gives -100
        // and is skipped together with its grid and vanishing data. A face seen edge-on gives 0
        // and is kept.
        if (mayCull && TurnZ(Project(c[0]), Project(c[1]), Project(c[2])) < 0) continue;
        for (int j = 0; j < face.count; ++j)
            DrawSegment(image, c[j], c[(j + 1) % face.count], colour, !isMesh);
        if (quad && !isMesh) {
            DrawGrid(image, obj, c, model, colour);
            if (selected) AddVanishing(c);
        }
    }
    // Done after the face loop so that the icons lie over the object's own lines.
    for (int k = 0; k < 3; ++k)
        if (!iconEdges[k][0].IsZero()) DrawIcon(image, iconEdges[k][0], iconEdges[k][1], k);
}

// h is the number of parts along c0-c1 and g along c1-c2. The longer side gets the long count:
// sides 6 and 2 with counts 8 and 3 give 7 lines across the first and 2 across the second.
void C3DScene::DrawGrid(CImage32& image, const C3DObject& obj, const TPoint3* c,
                        const TPoint3* model, uint32_t colour) {
    const double e = Distance(c[0], c[1]), f = Distance(c[1], c[2]);
    // Divisions from a file are held here too: a million grid lines would only hang the view.
    const int nl = std::clamp(obj.divLong, 0, k3DMaxDivisions);
    const int ns = std::clamp(obj.divShort, 0, k3DMaxDivisions);
    int h = nl, g = ns;
    // Nearly equal sides cannot tell long from short, so one count serves both, chosen by how the
    // face lies in the mesh. Edges along x (0) and z (2) give the normal axis 3 - 0 - 2 = 1, which
    // is y.
    if (std::fabs(e - f) < 0.1) {
        const int a1 = DominantAxis(model[1] - model[0]), a2 = DominantAxis(model[2] - model[1]);
        const int normalAxis = a1 == a2 ? 1 : 3 - a1 - a2;
        const C3DMesh& m = obj.mesh;
        const bool useLong =
            normalAxis == m.ShortestAxis() && normalAxis != m.LongestAxis() && m.FlatAxis() == -1;
        h = g = useLong ? nl : ns;
    } else if (e < f) {
        h = ns;
        g = nl;
    }
    const uint32_t darker = BlendOver(colour, 0xff000000u, 32);
    // Starts at 1 and stops before h because the face's edges are already drawn, so a count of 0
    // or 1 adds nothing. The points are spaced in view space, before projection, which makes the
    // lines close up with distance.
    for (int i = 1; i < h; ++i) {
        const double t = double(i) / h;
        DrawSegment(image, Lerp(c[0], c[1], t), Lerp(c[3], c[2], t), i % 10 == 0 ? darker : colour,
                    false);
    }
    for (int i = 1; i < g; ++i) {
        const double t = double(i) / g;
        DrawSegment(image, Lerp(c[1], c[2], t), Lerp(c[0], c[3], t), i % 10 == 0 ? darker : colour,
                    false);
    }
}

void C3DScene::AddVanishing(const TPoint3* c) {
    TPoint2 s[4];
    for (int j = 0; j < 4; ++j) s[j] = Project(c[j]);
    auto angle = [](const TPoint2& p, const TPoint2& q) { return SafeAtan2(q.y - p.y, q.x - p.x); };
    // Pairs of opposite sides: (s0 s1 | s3 s2) and (s1 s2 | s3 s0).
    const int pairs[2][4] = {{0, 1, 3, 2}, {1, 2, 3, 0}};
    for (const auto& pr : pairs) {
        const TPoint2 &a = s[pr[0]], &b = s[pr[1]], &p = s[pr[2]], &q = s[pr[3]];
        const double ab = angle(a, b);
        // The second side is tried in both directions, because s3 to s2 runs along with s0 to s1
        // but s3 to s0 runs against s1 to s2. Near-parallel sides have no usable meeting point, so
        // their angle is kept instead.
        if (std::fabs(ab - angle(q, p)) < kParallel || std::fabs(ab - angle(p, q)) < kParallel) {
            vanishingDirections.push_back(ab);
            continue;
        }
        TPoint2 meet;
        if (TSegment(a, b).Intersect(TSegment(p, q), meet) && std::isfinite(meet.x) &&
            std::isfinite(meet.y))
            vanishingPoints.push_back(meet);
    }
}

void C3DScene::DrawIcon(CImage32& image, const TPoint3& a, const TPoint3& b, int which) {
    const CImage32* icon = icons[which];
    if (!icon || !icon->HasPixels()) return;
    const TPoint3 mid = (a + b) * 0.5;
    // The icon bypasses DrawSegment and its clipping, so the depth of the edge's midpoint is
    // tested here.
    if (!(mid.z > nearDistance)) return;
    const TPoint2 s = Project(mid);
    // Out here the icon cannot touch the image, and the conversion to int stays defined.
    if (!(s.x > -icon->width - 1.0 && s.x < image.width + 1.0 && s.y > -icon->height - 1.0 &&
          s.y < image.height + 1.0))
        return;
    TPaintContext32 ctx;
    InitPaintContext32(ctx, kOpKeyedCopy);
    // The same pure blue that SetIcons names as transparent.
    ctx.key = TPixel32::FromWord(0xff0000ffu);
    ctx.opacity = 255;
    Blt(image, ctx, static_cast<int>(s.x), static_cast<int>(s.y), *icon, 0, 0, icon->width,
        icon->height);
}

void C3DScene::DrawShadow(CImage32& shadow, const C3DObject& obj, bool selected,
                          const TMatrix4& view) {
    if (obj.kind == k3DCamera || obj.IsGround() || !obj.visible) return;
    // Flattening has to sit between model and view: only in world space is the ground the plane y
    // = 0.
    const TMatrix4 m = obj.ModelMatrix(ry) * TMatrix4::GroundFlattening() * view;
    uint32_t colour = 0xff000000u;
    if (!selected && dim) colour = BlendOver(colour, 0xffffffffu, 128);
    const int vertexCount = obj.mesh.VertexCount();
    CPolygonFiller filler;
    for (const T3DFace& face : obj.faces.Faces()) {
        if (!FaceIsValid(face, vertexCount)) continue;
        polygon.clear();
        bool behind = false;
        for (int j = 0; j < face.count; ++j) {
            const TPoint3 v = m.Transform(obj.mesh.GetVertex(face.idx[j])->Position());
            // Shadow faces are not clipped; a single corner nearer than nearDistance drops the
            // whole face.
            if (v.z < nearDistance) behind = true;
            polygon.push_back(Project(v));
        }
        if (behind) continue;
        if (trace) {
            // The two trace lists grow together, so a polygon and its colour share an index.
            trace->shadows.push_back(polygon);
            trace->shadowColours.push_back(colour);
        }
        filler.FillImage(&shadow, polygon, colour, 255);
    }
}

// Overwrites the viewport and the values derived from it, but leaves the vanishing data of the
// last render alone.
int C3DScene::Pick(const TRect& rect, double x, double y) {
    if (!list) return -1;
    SetViewport(rect);
    const TMatrix4 view = ViewMatrix();
    double best = k3DFar;
    int result = -1;
    const TPoint2 p(x, y);
    for (int i = 0; i < list->GetCount(); ++i) {
        const C3DObject& o = *list->GetItem(i);
        if (o.kind == k3DCamera || !o.visible || o.IsGround() || o.faces.FaceCount() == 0) continue;
        const TMatrix4 mv = o.ModelMatrix(ry) * view;
        const int vertexCount = o.mesh.VertexCount();
        for (const T3DFace& face : o.faces.Faces()) {
            if (!FaceIsValid(face, vertexCount)) continue;
            TPoint2 s[4];
            double depth = 0.0;
            for (int j = 0; j < face.count; ++j) {
                const TPoint3 v = mv.Transform(o.mesh.GetVertex(face.idx[j])->Position());
                depth += v.z;
                s[j] = Project(v);
            }
            // A face is ranked by the mean depth of its corners: 4, 6, 8 and 6 give 6. On equal
            // means the face met first stays the result.
            depth /= face.count;
            if (!(depth < best && depth >= nearDistance)) continue;
            // The point is inside when it lies on the same side of each edge; accepting either
            // sign lets faces of both windings be picked. For the square (0, 0) to (10, 10), the
            // point (5, 5) gives +50 four times, while (15, 5) gives -50 at the right edge and
            // misses. A point exactly on an edge line gives 0 and does not hit.
            int positive = 0, negative = 0;
            for (int j = 0; j < face.count; ++j) {
                const TPoint2& a = s[j];
                const TPoint2& b = s[(j + 1) % face.count];
                const double z = (a.x - p.x) * (b.y - a.y) - (a.y - p.y) * (b.x - a.x);
                positive += z > 0 ? 1 : 0;
                negative += z < 0 ? 1 : 0;
            }
            if (positive == face.count || negative == face.count) {
                result = i;
                best = depth;
            }
        }
    }
    return result >= 0 ? result : list->FindGround();
}

}  // namespace neet
