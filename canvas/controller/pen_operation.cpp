// The operation tool's hover, press, drag and release on a pen layer's strokes.
#include "canvas/controller/pen_operation.h"

#include <algorithm>
#include <cmath>

#include "base/system/wait_cursor.h"
#include "canvas/controller/controller.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/tool_state.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/pen/pen_render.h"

namespace neet {

namespace {

// Refresh flags: the navigator, the layer panel and the canvas.
constexpr int kPenFlagsDone = 0x10 | 0x2;
constexpr int kPenFlagsRedraw = 0x80 | 0x2;

struct TPenContext {
    CMangaEngine* engine = nullptr;
    CMangaView* view = nullptr;
    CMangaLayer* layer = nullptr;
    CPenStrokeList* list = nullptr;
    int32_t index = -1;
};

bool ReadPenContext(CMangaCanvasController& c, TPenContext& x) {
    x.engine = c.GetEngine();
    x.view = c.GetCanvasView();
    if (!x.engine || !x.view) return false;
    x.index = x.engine->GetLayers()->GetCurrent();
    x.layer = x.engine->GetLayer(x.index);
    if (!x.layer || !x.layer->IsPen()) return false;
    x.list = CPenStrokeList::Find(x.layer->GetPen());
    return x.list != nullptr;
}

double PenZoom(const TPenContext& x) {
    const double z = x.view->GetParam()->GetZoom();
    return std::isfinite(z) && z > 0.0 ? z : 1.0;
}

// The view pixels a selection box covers with the handles drawn on and around it; empty for an
// empty box.
TRect PenBoxOnScreen(TPenContext& x, const TRect& box) {
    if (box.IsEmpty()) return TRect();
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
    for (int k = 0; k < 4; ++k) {
        double sx = 0.0, sy = 0.0;
        x.view->DocumentToScreen(k & 1 ? double(box.x) + box.w : box.x,
                                 k & 2 ? double(box.y) + box.h : box.y, sx, sy);
        if (!std::isfinite(sx) || !std::isfinite(sy))
            return TRect(0, 0, x.view->GetWidth(), x.view->GetHeight());
        left = k ? std::min(left, sx) : sx;
        top = k ? std::min(top, sy) : sy;
        right = k ? std::max(right, sx) : sx;
        bottom = k ? std::max(bottom, sy) : sy;
    }
    const double handle = x.view->Settings().handleRadius;
    const double margin =
        4.0 + 2.0 * (std::isfinite(handle) ? std::clamp(handle, 0.0, 100.0) : 7.0);
    const double limit = 1e9;
    left = std::clamp(std::floor(left - margin), -limit, limit);
    top = std::clamp(std::floor(top - margin), -limit, limit);
    right = std::clamp(std::ceil(right + margin), -limit, limit);
    bottom = std::clamp(std::ceil(bottom + margin), -limit, limit);
    return TRect::Intersect(TRect(int(left), int(top), int(right - left), int(bottom - top)),
                            TRect(0, 0, x.view->GetWidth(), x.view->GetHeight()));
}

// The changed strokes' first slice is drawn with the step, so a moved stroke shows at once; the
// canvas timer draws what is left in further slices. The overlays are drawn again where the box
// was and where it is now, or everywhere when no former box is given.
void RedrawPenStrokes(CMangaCanvasController& c, TPenContext& x, const TRect* boxBefore = nullptr) {
    BeginPenRender(*x.layer);
    c.RenderPenSlice();
    if (!boxBefore) {
        x.view->RedrawOverlays();
        return;
    }
    TRect area = PenBoxOnScreen(x, *boxBefore);
    area.Union(PenBoxOnScreen(x, x.list->GetSelectionBounds()));
    if (area.IsEmpty()) return;
    const TViewUpdateOptions options;
    x.view->DrawOverlays(area, options);
    x.view->Present(area, options);
}

}  // namespace

void TPenOperation::Reset() {
    moving = false;
    offsetX = offsetY = 0.0;
    corner = -1;
    pressStrokes.clear();
}

bool IsPenOperationLayer(CMangaCanvasController& c) {
    TPenContext x;
    const CMangaToolState* tools = c.GetToolState();
    return tools && tools->IsOperation() && ReadPenContext(c, x);
}

int HoverPenStrokes(CMangaCanvasController& c, double vx, double vy) {
    TPenOperation& s = c.penOperation;
    TPenContext x;
    if (s.IsEditing() || !ReadPenContext(c, x)) return 0;
    double dx = 0.0, dy = 0.0;
    x.view->ScreenToDocument(vx, vy, dx, dy);
    s.hovered = x.list->HitStroke(dx, dy, PenZoom(x));
    if (s.hovered != s.lastHovered) x.view->RedrawOverlays();
    s.lastHovered = s.hovered;
    return 0;
}

int PressPenStrokes(CMangaCanvasController& c, double px, double py, bool keyHeld) {
    TPenOperation& s = c.penOperation;
    TPenContext x;
    s.Reset();
    s.dragLast = TPoint2(px, py);
    if (keyHeld || c.IsFreeTransformActive() || !ReadPenContext(c, x) || !c.CanDrawOnLayer())
        return 0;
    if (x.list->CountSelected() == 0 || !std::isfinite(px) || !std::isfinite(py)) return 0;
    const int handle = x.list->HitHandle(px, py, PenZoom(x));
    s.pressBounds = x.list->GetSelectionBounds();
    if (handle >= 0) {
        CWaitCursorScope wait;
        CMangaUndo* undo = c.GetHistory();
        if (!undo || !undo->PushLayer(x.layer, x.index, "Move Corner")) return 0;
        s.pressStrokes = x.list->GetStrokes();
        s.corner = handle;
        return 0;
    }
    if (x.list->HitSelection(px, py)) s.moving = true;
    return 0;
}

int DragPenStrokes(CMangaCanvasController& c, double px, double py) {
    TPenOperation& s = c.penOperation;
    TPenContext x;
    if (!s.IsEditing() || !ReadPenContext(c, x)) return 0;
    if (!std::isfinite(px) || !std::isfinite(py)) return 0;
    const TRect boxBefore = x.list->GetSelectionBounds();
    if (s.moving) {
        const double dx = px - s.dragLast.x, dy = py - s.dragLast.y;
        s.offsetX += dx;
        s.offsetY += dy;
        x.list->MoveSelected(dx, dy);
    } else {
        x.list->StretchSelected(s.pressStrokes, s.pressBounds, s.corner, px, py);
    }
    s.dragLast = TPoint2(px, py);
    RedrawPenStrokes(c, x, &boxBefore);
    return kPenFlagsRedraw;
}

int ReleasePenStrokes(CMangaCanvasController& c) {
    TPenOperation& s = c.penOperation;
    TPenContext x;
    int flags = 0;
    if (s.IsEditing() && ReadPenContext(c, x)) {
        if (s.moving && (s.offsetX != 0.0 || s.offsetY != 0.0)) {
            CMangaUndo* undo = c.GetHistory();
            const std::vector<int> selected = x.list->GetSelectedIndices();
            const std::vector<int32_t> indices(selected.begin(), selected.end());
            // A move that cannot be recorded is taken back.
            if (!undo || !undo->PushPenMove(x.index, s.offsetX, s.offsetY, indices, "")) {
                x.list->MoveSelected(-s.offsetX, -s.offsetY);
                RedrawPenStrokes(c, x);
            } else {
                x.engine->SetModified();
                flags |= kPenFlagsDone;
            }
        } else if (s.corner >= 0) {
            x.engine->SetModified();
            flags |= kPenFlagsDone;
        }
    }
    s.Reset();
    return flags;
}

int SelectPenStrokesInRect(CMangaCanvasController& c, int x0, int y0, int w, int h, int mode) {
    TPenContext x;
    if (c.penOperation.IsEditing() || !ReadPenContext(c, x)) return 0;
    x.list->SelectInRect(x0, y0, w, h, mode);
    x.view->RedrawOverlays();
    return kPenFlagsRedraw;
}

int ClearPenStrokeSelection(CMangaCanvasController& c) {
    TPenContext x;
    if (!ReadPenContext(c, x)) return 0;
    x.list->ClearSelection();
    x.view->RedrawOverlays();
    return kPenFlagsRedraw;
}

}  // namespace neet
