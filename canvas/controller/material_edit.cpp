// Material gestures of the operation tool: picking, moving and stretching comic materials with
// one history step per gesture.
#include "canvas/controller/material_edit.h"

#include <cmath>
#include <vector>

#include "canvas/controller/controller.h"
#include "canvas/overlay/overlay_painter.h"
#include "canvas/view/view.h"
#include "canvas/view/view_param.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"

namespace neet {

namespace {

// Refresh flags: the navigator, the object panel and the layer; while dragging only the last two.
constexpr int kFlagsMaterialDone = 0x10 | 0x80 | 0x2;
constexpr int kFlagsMaterialDrag = 0x80 | 0x2;
// A toolbar command: the layer list, the navigator and the layer.
constexpr int kFlagsMaterialCommand = 0x200 | 0x20 | 0x1;

// Answers the current layer only if it is a bitmap layer with overlay items, and writes index only
// then. Press, drag, release and cancel each look the layer up again through it, so a step finds
// nothing to do once the current layer stops qualifying.
CMangaLayer* MaterialLayer(CMangaCanvasController& c, int32_t* index = nullptr) {
    CMangaEngine* e = c.Frame().GetEngine();
    if (!e) return nullptr;
    const int32_t i = e->GetLayers()->GetCurrent();
    CMangaLayer* layer = e->GetLayer(i);
    if (!layer || !layer->IsBitmap() || !layer->GetOverlay().HasItems()) return nullptr;
    if (index) *index = i;
    return layer;
}

// The result is compared with distances in view pixels. Missing settings or a non-finite radius
// fall back to 7.
double HandleRadius(CMangaCanvasController& c) {
    const CMangaSettings* s = c.GetSettings();
    return s && std::isfinite(s->handleRadius) ? s->handleRadius : 7.0;
}

// The material's layer drawn again and the view told.
void Redraw(CMangaCanvasController& c, CMangaLayer& layer) {
    // The overlay is rasterized first, so that the update at the end paints the new picture and
    // not the cached one.
    layer.GetOverlay().Rasterize();
    if (CMangaEngine* e = c.Frame().GetEngine()) e->MarkChangedWithParents(&layer);
    if (CMangaView* v = c.GetCanvasView()) {
        v->InvalidateCache();
        v->UpdateAll();
    }
}

// Compares exactly, without a tolerance: a press with no drag leaves each value untouched, and a
// remaining difference, however small, counts as a change.
bool SameGeometry(const CMaterialItem& a, const CMaterialItem& b) {
    return a.x == b.x && a.y == b.y && a.mulx == b.mulx && a.muly == b.muly && a.rot == b.rot &&
           a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1 && a.points == b.points;
}

}  // namespace

// Handles lie in document coordinates but are measured on screen, so their grab size is the same
// at every zoom. Where two overlap, the lower index wins. A non-finite vx or vy matches nothing,
// as its distance never tests below the radius.
int32_t FindMaterialHandle(CMangaCanvasController& c, double vx, double vy) {
    CMangaLayer* layer = MaterialLayer(c);
    CMangaView* view = c.GetCanvasView();
    if (!layer || !view) return -1;
    const CMaterialObject* m = layer->GetOverlay().GetCurrentItem();
    if (!m) return -1;
    std::vector<TPoint2> handles;
    if (m->kind == kMaterialFramePoly) {
        const std::vector<TPoint2>& p = m->geometry.points;
        handles = p;
        // Middle j lies between vertices j and j + 1, the last edge wrapping to vertex 0. With 4
        // vertices the middles get 4 to 7, and 7 lies between vertices 3 and 0; DragMaterial
        // decodes the same numbering.
        for (size_t j = 0; j < p.size(); ++j) {
            const TPoint2& b = p[(j + 1) % p.size()];
            handles.emplace_back((p[j].x + b.x) / 2, (p[j].y + b.y) / 2);
        }
    } else {
        handles = m->GetHandles();
    }
    const double radius = HandleRadius(c);
    for (size_t i = 0; i < handles.size(); ++i) {
        double sx = 0.0, sy = 0.0;
        view->DocumentToScreen(handles[i].x, handles[i].y, sx, sy);
        if (std::hypot(sx - vx, sy - vy) < radius) return int32_t(i);
    }
    return -1;
}

int32_t FindMaterialButton(CMangaCanvasController& c, double vx, double vy) {
    CMangaView* view = c.GetCanvasView();
    if (!MaterialLayer(c) || !view || !std::isfinite(vx) || !std::isfinite(vy)) return -1;
    // The left and top edges belong to the bar, the right and bottom ones do not. An empty bar has
    // no buttons.
    const TRect bar = view->GetPainter()->materialToolbar;
    if (bar.w <= 0 || bar.h <= 0 || vx < bar.x || vy < bar.y || vx >= double(bar.x) + bar.w ||
        vy >= double(bar.y) + bar.h)
        return -1;
    // Each button is a square as wide as the bar is high: with bar.x 100 and bar.h 24, vx 150
    // gives 50 / 24, cut to button 2. The test above rules out a zero height and a negative
    // quotient.
    return int32_t((vx - bar.x) / bar.h);
}

namespace {

// A toolbar button pressed: the command runs at once and no drag follows, except a turn.
bool PressMaterialButton(CMangaCanvasController& c, TMaterialGesture& g, int32_t button,
                         int& flags) {
    CMangaLayer* layer = MaterialLayer(c);
    CMangaUndo* undo = c.Frame().GetUndo();
    if (!layer || !undo) return false;
    CMangaLayerOverlay& overlay = layer->GetOverlay();
    CMaterialObject* m = overlay.GetCurrentItem();
    if (!m) return false;
    switch (button) {
        case kMaterialButtonRotate:
            // Frames do not turn.
            if (m->kind != kMaterialBitmap) return true;
            // The step is recorded while the material is still unturned. If that fails, the press
            // stays taken but rotating stays false, so no drag follows.
            if (!undo->PushMaterialMove(layer, g.layer, "Rot Material")) return true;
            if (CMangaEngine* e = c.Frame().GetEngine()) e->SetModified();
            g.rotating = true;
            // Filled in here because PressMaterial returns straight after a button press and does
            // not reach its own assignments of these two.
            g.item = overlay.GetCurrent();
            g.pressGeometry = m->geometry;
            flags |= kFlagsMaterialDone;
            return true;
        case kMaterialButtonUp:
            c.Frame().MaterialUp("Upper");
            break;
        case kMaterialButtonDown:
            c.Frame().MaterialDown("Lower");
            break;
        case kMaterialButtonDelete:
            c.Frame().DeleteMaterial();
            break;
        case kMaterialButtonProperty:
            if (c.materialButtonAction) c.materialButtonAction();
            return true;
        default:
            return true;
    }
    // Only the up, down and delete commands get here; the other buttons return from inside the
    // switch.
    if (CMangaView* v = c.GetCanvasView()) {
        v->InvalidateCache();
        v->UpdateAll();
    }
    flags |= kFlagsMaterialCommand;
    return true;
}

}  // namespace

bool PressMaterial(CMangaCanvasController& c, TMaterialGesture& g, double docX, double docY,
                   int& flags) {
    // Starting from a fresh gesture keeps a press that takes nothing from inheriting a mode of the
    // previous one.
    g = TMaterialGesture();
    int32_t index = -1;
    CMangaLayer* layer = MaterialLayer(c, &index);
    CMangaView* view = c.GetCanvasView();
    if (!layer || !view || !std::isfinite(docX) || !std::isfinite(docY)) return false;
    CMangaLayerOverlay& overlay = layer->GetOverlay();
    double vx = 0.0, vy = 0.0;
    view->DocumentToScreen(docX, docY, vx, vy);
    g.layer = index;
    g.last = TPoint2(docX, docY);
    g.handle = FindMaterialHandle(c, vx, vy);
    // The order settles overlaps: a handle goes before a toolbar button, and a button before the
    // material under it.
    const int32_t button = g.handle >= 0 ? -1 : FindMaterialButton(c, vx, vy);
    if (g.handle >= 0) {
        g.stretching = true;
    } else if (button >= 0) {
        g.taken = PressMaterialButton(c, g, button, flags);
        return g.taken;
    } else {
        // Floor, not a cast, picks the pixel: -0.5 belongs to pixel -1, while a cast would give 0.
        const int32_t hit = overlay.FindMaterialInBox(int(std::floor(docX)), int(std::floor(docY)));
        if (hit < 0) return false;
        overlay.items.SetCurrent(hit);
        overlay.items.SelectOnly(hit);
        g.moving = true;
    }
    // A current item exists here: a handle is only found on one, and a hit has just been made
    // current. Its geometry is kept for the release to compare with and for a cancel to put back.
    g.item = overlay.GetCurrent();
    g.pressGeometry = overlay.GetCurrentItem()->geometry;
    g.taken = true;
    return true;
}

int DragMaterial(CMangaCanvasController& c, TMaterialGesture& g, double docX, double docY) {
    CMangaLayer* layer = MaterialLayer(c);
    if (!g.IsActive() || !layer || !std::isfinite(docX) || !std::isfinite(docY)) return 0;
    CMaterialObject* m = layer->GetOverlay().GetItem(g.item);
    if (!m) return 0;
    const double dx = docX - g.last.x, dy = docY - g.last.y;
    // Saved before g.last is overwritten, because a turn needs both pointer positions.
    const TPoint2 previous = g.last;
    g.last = TPoint2(docX, docY);
    CMaterialItem& s = m->geometry;
    if (g.rotating) {
        CMangaView* view = c.GetCanvasView();
        if (!view) return 0;
        const TPoint2 centre = m->GetCenter();
        double cx = 0, cy = 0, px = 0, py = 0, qx = 0, qy = 0;
        view->DocumentToScreen(centre.x, centre.y, cx, cy);
        view->DocumentToScreen(previous.x, previous.y, px, py);
        view->DocumentToScreen(docX, docY, qx, qy);
        // The angle between the pointer's two directions from the centre, in radians: going from
        // straight right to straight down on screen gives pi / 2. Crossing the left side, where
        // atan2 jumps between pi and -pi, shifts the result by a full turn, which is the same
        // direction.
        double turn = std::atan2(qy - cy, qx - cx) - std::atan2(py - cy, px - cx);
        if (!std::isfinite(turn)) return 0;
        // The screen angle runs the other way in a mirrored view.
        if (view->GetParam()->IsFlippedX()) turn = -turn;
        s.rot += turn;
    } else if (g.moving) {
        s.Offset(dx, dy);
    } else if (m->kind == kMaterialBitmap) {
        // The scale comes from the pointer's position itself, whereas the frame branches below add
        // up the steps dx and dy.
        const TPoint2 scale = m->GetStretchScale(docX, docY);
        // Even handles are corners and set both factors to the mean, so 1.2 and 1.6 give 1.4
        // twice. Handles 1 and 5 set only muly, 3 and 7 only mulx.
        if (g.handle % 2 == 0) {
            s.mulx = s.muly = (scale.x + scale.y) * 0.5;
        } else if (g.handle == 1 || g.handle == 5) {
            s.muly = scale.y;
        } else {
            s.mulx = scale.x;
        }
    } else if (m->kind == kMaterialFrameRect) {
        // Handles run round the box from the corner (x0, y0). A corner passes two of these tests
        // and a middle one: 2 moves x1 and y0, 3 moves x1 alone.
        const int h = g.handle;
        if (h == 0 || h == 6 || h == 7) s.x0 += dx;
        if (h == 2 || h == 3 || h == 4) s.x1 += dx;
        if (h == 0 || h == 1 || h == 2) s.y0 += dy;
        if (h == 4 || h == 5 || h == 6) s.y1 += dy;
    } else {
        const int32_t n = int32_t(s.points.size());
        if (n == 0) return 0;
        // A handle below n is a vertex; from n on it is an edge, which moves with both its ends.
        // With n = 4, handle 7 moves vertices 3 and 0.
        const bool edge = g.handle >= n;
        const int32_t first = edge ? g.handle - n : g.handle;
        if (first < 0 || first >= n) return 0;
        s.points[size_t(first)].x += dx;
        s.points[size_t(first)].y += dy;
        const int32_t second = (first + 1) % n;
        // In a polygon of one point both ends are the same vertex, which must not move twice.
        if (edge && second != first) {
            s.points[size_t(second)].x += dx;
            s.points[size_t(second)].y += dy;
        }
    }
    s.Sanitize();
    Redraw(c, *layer);
    return kFlagsMaterialDrag;
}

int ReleaseMaterial(CMangaCanvasController& c, TMaterialGesture& g) {
    // The gesture is cleared before any early return, so a release ends it even when the layer or
    // the item is gone.
    const TMaterialGesture done = g;
    g = TMaterialGesture();
    CMangaLayer* layer = MaterialLayer(c);
    CMangaEngine* e = c.Frame().GetEngine();
    CMangaUndo* undo = c.Frame().GetUndo();
    if (!done.IsActive() || !layer || !e || !undo) return 0;
    CMaterialObject* m = layer->GetOverlay().GetItem(done.item);
    if (!m) return 0;
    if (done.rotating) {
        // Its one step was recorded at the press.
        m->Normalize();
        Redraw(c, *layer);
        return kFlagsMaterialDone;
    }
    // A click that only picked the material changes nothing and records nothing.
    if (SameGeometry(m->geometry, done.pressGeometry)) return 0;
    const CMaterialItem now = m->geometry;
    // The press geometry stands in while the step is recorded, so the step starts from the state
    // before the drag; the dragged geometry then returns.
    m->geometry = done.pressGeometry;
    const bool recorded = undo->PushMaterialMove(
        layer, done.layer, done.moving ? "Move Material" : "Stretch Material");
    m->geometry = now;
    if (!recorded) {
        // A change that cannot be undone is not kept: the material goes back and the document is
        // not marked modified.
        m->geometry = done.pressGeometry;
        Redraw(c, *layer);
        return kFlagsMaterialDrag;
    }
    m->Normalize();
    Redraw(c, *layer);
    e->SetModified();
    return kFlagsMaterialDone;
}

void CancelMaterial(CMangaCanvasController& c, TMaterialGesture& g) {
    const TMaterialGesture done = g;
    g = TMaterialGesture();
    // A turn had its step recorded at the press, so its state is handed back for the release to
    // finish.
    if (done.rotating) {
        g = done;
        return;
    }
    CMangaLayer* layer = MaterialLayer(c);
    if (!done.IsActive() || !layer) return;
    if (CMaterialObject* m = layer->GetOverlay().GetItem(done.item)) {
        m->geometry = done.pressGeometry;
        Redraw(c, *layer);
    }
}

}  // namespace neet
