// Document commands on the strokes of a pen layer.
#include "engine/pen/pen_commands.h"

#include "engine/command/document_view.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"

namespace neet {

namespace {

// Clears strokes from a pen layer: it checks that the layer can be edited, picks the selected
// strokes or all of them, records the layer, removes them, renders what is left and then tells the
// view and the document.
const char* const kClearStrokesLabel = "Clear (Strokes)";

}  // namespace

int ClearPenStrokes(CMangaEngine& engine, CMangaUndo& undo, CMangaDocumentView& view, int index,
                    bool pixelSelection) {
    CMangaLayer* layer = engine.GetLayer(index);
    if (!layer || !layer->IsPen() || layer->IsHiddenOrLocked()) return -1;
    CPenContent* content = layer->GetPen().GetContent();
    if (!content || content->GetCount() == 0) return -1;
    const bool some = content->CountSelected() > 0;
    if (!some && pixelSelection) return -1;
    // The history step has to hold the layer with its strokes, so it comes before any removal; if
    // it fails, nothing has changed yet.
    if (!undo.PushLayer(layer, index, kClearStrokesLabel)) return 0;
    if (some) {
        content->RemoveSelected();
    } else {
        while (content->GetCount() > 0) content->RemoveLast();
    }
    layer->RenderPen();
    const TRect r(0, 0, layer->GetWidth(), layer->GetHeight());
    view.OnLayerRectChanged(layer, r);
    view.InvalidateDocRect(r.Translated(layer->GetOffsetX(), layer->GetOffsetY()));
    engine.SetModified();
    return 1;
}

}  // namespace neet
