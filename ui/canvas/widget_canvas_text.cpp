// The canvas widget's text tool: a release on a free place of the document adds a text layer
// there through the text dialog, and a double click on a text object or a text layer edits it.
#include <cmath>

#include "canvas/controller/controller.h"
#include "canvas/controller/dispatch.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/input/canvas_thread.h"
#include "canvas/view/view.h"
#include "engine/document/tool_state.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/text/text_preview.h"

namespace {

int Whole(double v) {
    return std::isfinite(v) ? int(std::floor(std::max(std::min(v, 1e9), -1e9))) : 0;
}

}  // namespace

bool WidgetCanvas::textToolRelease(const neet::TPointerEvent& event) {
    if (!isValid() || thread->HasPending()) return false;
    const neet::CMangaToolState* tools = core->GetToolState();
    neet::CMangaCanvasController* c = controller();
    if (!tools || !tools->IsText() || !c || c->IsFreeTransformActive()) return false;
    const neet::CVectorEditTool* dispatcher = c->GetDispatcher();
    if (!dispatcher || dispatcher->SpaceAtPress()) return false;
    double x = 0.0, y = 0.0;
    keshel->GetView()->ScreenToDocument(event.viewX, event.viewY, x, y);
    const neet::TPoint2 press = dispatcher->Pointer().pressDoc;
    if (!c->CanAddTextAt(Whole(press.x), Whole(press.y)) || !c->CanAddTextAt(Whole(x), Whole(y)))
        return false;
    neet::AddTextWithDialog(*this, Whole(x), Whole(y));
    return true;
}

bool WidgetCanvas::textToolDoubleClick(const neet::TPointerEvent& event) {
    if (!isValid() || thread->HasPending()) return false;
    const neet::CMangaToolState* tools = core->GetToolState();
    neet::CMangaCanvasController* c = controller();
    if (!tools || !tools->IsText() || !c) return false;
    double x = 0.0, y = 0.0;
    keshel->GetView()->ScreenToDocument(event.viewX, event.viewY, x, y);
    // A text object of a vector layer comes before the text layers under it.
    int32_t layer = -1, shape = -1;
    if (c->PickVectorLayerAt(layer, shape, true)) {
        neet::EditTextShape(*this, layer, shape);
        return true;
    }
    if (!c->TextLayerAt(x, y, layer)) return false;
    neet::EditTextLayer(*this, layer);
    return true;
}
