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
#include "engine/layer/layer_pen_render.h"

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
    x.engine = c.Frame().GetEngine();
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

// The view pixels the marks of the selected strokes cover: their box with its handles, and
// their lines, highlight and handles (the symmetry may show a stroke away from its points).
TRect SelectedMarksOnScreen(TPenContext& x) {
    TRect area = PenBoxOnScreen(x, x.list->GetSelectionBounds());
    for (int i : x.list->GetSelectedIndices()) area.Union(x.view->PenStrokeOverlayArea(i));
    return area;
}

// The changed strokes' first slice is drawn with the step, so a moved stroke shows at once; the
// canvas timer draws what is left in further slices. The overlays are drawn again where the
// selected strokes' marks were and where they are now, and over the tiles still waiting, or
// everywhere when no former place is given.
void RedrawPenStrokes(CMangaCanvasController& c, TPenContext& x,
                      const TRect* marksBefore = nullptr) {
    BeginPenRender(*x.layer);
    c.RenderPenSlice();
    if (!marksBefore) {
        x.view->RedrawOverlays();
        return;
    }
    TRect area = *marksBefore;
    area.Union(SelectedMarksOnScreen(x));
    area.Union(x.view->PenPendingOverlayArea());
    if (!area.IsEmpty()) x.view->RedrawOverlayArea(area);
}

// The view's pen marks taken over for this layer: marks left from another layer are dropped.
TPenOverlayMarks& MarksOf(TPenContext& x) {
    TPenOverlayMarks& marks = x.view->penMarks;
    if (marks.layerId != x.layer->GetId()) marks = TPenOverlayMarks{x.layer->GetId(), false, -1};
    return marks;
}

// The centre lines of every stroke shown or hidden; only their own pixels are drawn again.
void ShowStrokeLines(TPenContext& x, bool on) {
    TPenOverlayMarks& marks = MarksOf(x);
    if (marks.strokeLines == on) return;
    marks.strokeLines = on;
    x.view->RedrawOverlayArea(x.view->PenStrokesOverlayArea());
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
    s.hovered = std::isfinite(dx) && std::isfinite(dy) ? x.list->HitStroke(dx, dy, PenZoom(x)) : -1;
    TPenOverlayMarks& marks = MarksOf(x);
    if (s.hovered != s.lastHovered || s.hovered != marks.hoverStroke) {
        // Only around the stroke that lost the highlight and the one that took it.
        TRect area = x.view->PenStrokeOverlayArea(marks.hoverStroke);
        marks.hoverStroke = s.hovered;
        area.Union(x.view->PenStrokeOverlayArea(s.hovered));
        x.view->RedrawOverlayArea(area);
    }
    s.lastHovered = s.hovered;
    return 0;
}

void ForgetPenHover(CMangaCanvasController& c) {
    c.penOperation.hovered = c.penOperation.lastHovered = -1;
    // Not drawn under another tool, so nothing needs drawing again.
    if (CMangaView* view = c.GetCanvasView()) view->penMarks.hoverStroke = -1;
}

int PressPenStrokes(CMangaCanvasController& c, double px, double py, bool edits, bool keyHeld) {
    TPenOperation& s = c.penOperation;
    TPenContext x;
    s.Reset();
    s.dragLast = TPoint2(px, py);
    if (!ReadPenContext(c, x)) return 0;
    // Lines left on by a drag that never saw its release.
    ShowStrokeLines(x, false);
    if (keyHeld || c.IsFreeTransformActive() || !edits) return 0;
    if (x.list->CountSelected() == 0 || !std::isfinite(px) || !std::isfinite(py)) return 0;
    const int handle = x.list->HitHandle(px, py, PenZoom(x));
    s.pressBounds = x.list->GetSelectionBounds();
    if (handle >= 0) {
        CWaitCursorScope wait;
        CMangaUndo* undo = c.GetHistory();
        if (!undo || !undo->PushLayer(x.layer, x.index, "Move Corner")) return 0;
        s.pressStrokes = x.list->GetStrokes();
        s.corner = handle;
    } else if (x.list->HitSelection(px, py)) {
        s.moving = true;
    }
    // While strokes are dragged their recorded lines show at once; the picture follows as the
    // layer is drawn again.
    if (s.IsEditing()) ShowStrokeLines(x, true);
    return 0;
}

int DragPenStrokes(CMangaCanvasController& c, double px, double py) {
    TPenOperation& s = c.penOperation;
    TPenContext x;
    if (!s.IsEditing() || !ReadPenContext(c, x)) return 0;
    if (!std::isfinite(px) || !std::isfinite(py)) return 0;
    const TRect marksBefore = SelectedMarksOnScreen(x);
    if (s.moving) {
        const double dx = px - s.dragLast.x, dy = py - s.dragLast.y;
        s.offsetX += dx;
        s.offsetY += dy;
        x.list->MoveSelected(dx, dy);
    } else {
        x.list->StretchSelected(s.pressStrokes, s.pressBounds, s.corner, px, py);
    }
    s.dragLast = TPoint2(px, py);
    RedrawPenStrokes(c, x, &marksBefore);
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
        ShowStrokeLines(x, false);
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
