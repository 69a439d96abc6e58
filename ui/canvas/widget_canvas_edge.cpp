// The edge auto-scroll: while a drag of a rubber-band tool (or a shape still collecting points)
// holds the pointer on the view's outer two pixels, each tick of the main window's timer scrolls
// the view that way.
#include "base/system/ui_scale.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/controller.h"
#include "canvas/controller/dispatch.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/input/canvas_thread.h"
#include "canvas/view/view.h"
#include "canvas/view/view_param.h"
#include "engine/document/document.h"
#include "engine/document/tool_state.h"
#include "image/transform/transform.h"
#include "ui/canvas/widget_canvas.h"

// Scrolls the view while the pointer rests at its border during a drag. edgeAutoScroll asks
// edgeScrollWanted whether the tool and state allow it, refreshes the cursor position and has
// edgeScrollDelta turn it into a signed step per axis: in a width of 800, x = 798 gives +step, x =
// 2 gives -step and x = 400 gives 0. The axes are judged apart, so a corner scrolls both ways. The
// stored press is then shifted to match and the view redrawn.
void WidgetCanvas::edgeScrollDelta(int x, int y, int width, int height, int step, int& dx,
                                   int& dy) {
    dx = x >= width - 2 ? step : (x <= 2 ? -step : 0);
    dy = y >= height - 2 ? step : (y <= 2 ? -step : 0);
}

bool WidgetCanvas::edgeScrollWanted() const {
    if (!isValid() || !attached) return false;
    const neet::CMangaEngine* e = engine();
    // A working engine or queued thread events rule out scrolling, since the view would move under
    // work in progress.
    if (!e || e->IsWorking() || thread->HasPending()) return false;
    neet::CMangaView* v = view();
    const neet::CTransform* transform = v ? v->GetTransform() : nullptr;
    if (transform && transform->IsApplied()) return false;
    const neet::CMangaCanvasController* c = controller();
    const neet::CMangaToolState* tools = core->GetToolState();
    if (!c || !tools) return false;
    const bool dragging = c->GetDispatcher() && c->GetDispatcher()->IsPenDown();
    if (dragging) {
        const bool band =
            (tools->IsSelectFamily() &&
             (tools->IsSelectShape0() || tools->IsSelectShape1() || tools->IsSelectShape2())) ||
            (tools->IsFillFamily() &&
             (tools->IsFillShape0() || tools->IsFillShape1() || tools->IsFillShape2() ||
              tools->IsFillRectFrame() || tools->IsFillEllipse2()));
        // A band tool that fails the key test is not refused yet: the checks below may still
        // accept the drag.
        if (band && c->AllowsToolKeys()) return true;
        if (tools->IsViewTool5() || tools->IsGradient()) return true;
    }
    const neet::CBrushManager* brushes = core->GetBrushManager();
    const int shapeMode = brushes ? brushes->shapeMode : 0;
    // Needs no pen down: a shape that already has at least one point scrolls between clicks,
    // provided no key is held.
    return tools->IsShapeTool(shapeMode) && c->NoKeyHeld() && !c->shapePoints.empty();
}

bool WidgetCanvas::edgeAutoScroll(int step) {
    if (!edgeScrollWanted()) return false;
    trackCursor();
    int dx = 0, dy = 0;
    edgeScrollDelta(cursorLocal.x(), cursorLocal.y(), width(), height(),
                    neet::ScaleUIMul(step, 1.0), dx, dy);
    if (dx == 0 && dy == 0) return false;
    neet::CMangaView* v = view();
    neet::CMangaViewParam* param = v->GetParam();
    neet::CVectorEditTool* d = controller()->GetDispatcher();
    double beforeX = 0.0, beforeY = 0.0, afterX = 0.0, afterY = 0.0;
    // Taken before the scroll, because the shift below is the difference between this point's view
    // position before and after it.
    const neet::TPoint2 press = d ? d->Pointer().pressDoc : neet::TPoint2();
    if (d) param->DocumentToScreenRotated(v->Frame(), press.x, press.y, beforeX, beforeY);
    // Negated because the picture moves against the pointer: at the right edge dx is positive and
    // the picture goes left.
    param->ScrollByRotated(-dx, -dy);
    // The press keeps its document point: in view pixels it moved with the picture.
    if (d) {
        param->DocumentToScreenRotated(v->Frame(), press.x, press.y, afterX, afterY);
        d->ScrollPress(afterX - beforeX, afterY - beforeY);
    }
    keshel->UpdateView();
    onUpdate();
    return true;
}
