// Undo and redo of pen strokes: the stroke a brush step added to a pen layer, and stroke moves.
#include "engine/command/document_view.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/history/undo_apply_internal.h"
#include "engine/layer/layer.h"

namespace neet {

namespace {

CPenContent* PenContentOf(CMangaEngine* document, int index) {
    CMangaLayer* layer = document ? document->GetLayer(index) : nullptr;
    return layer && layer->IsPen() ? layer->GetPen().GetContent() : nullptr;
}

}  // namespace

bool CapturePenStroke(const CMangaUndoItem& undoItem, CMangaUndoItem& redo,
                      CMangaEngine* document) {
    CPenContent* content = PenContentOf(document, undoItem.value1);
    if (!content || content->GetCount() == 0) return true;
    redo.penStroke = content->CloneStroke(content->GetCount() - 1);
    return redo.penStroke != nullptr;
}

bool RestorePenStroke(CMangaUndoItem& item, const TUndoApply& apply) {
    CMangaLayer* layer = apply.document->GetLayer(item.value1);
    if (!layer || !layer->IsPen()) return true;
    CMangaLayerPen& pen = layer->GetPen();
    if (apply.undo) {
        if (pen.GetContent()) pen.GetContent()->RemoveLast();
        return true;
    }
    if (!item.penStroke) return true;
    if (!pen.GetContent()) {
        std::unique_ptr<CPenContent> empty = item.penStroke->Clone();
        if (!empty) return false;
        while (empty->GetCount() > 0) empty->RemoveLast();
        pen.SetContent(std::move(empty));
    }
    return pen.GetContent()->AppendFrom(*item.penStroke);
}

bool RestorePenMove(CMangaUndoItem& item, const TUndoApply& apply) {
    CMangaLayer* layer = apply.document->GetLayer(item.value1);
    CPenContent* content = layer && layer->IsPen() ? layer->GetPen().GetContent() : nullptr;
    if (!content) return true;
    const double sign = apply.undo ? -1.0 : 1.0;
    std::vector<int> indices(item.indices.begin(), item.indices.end());
    content->MoveStrokes(indices, sign * item.real1, sign * item.real2);
    layer->RenderPen();
    const TRect r(0, 0, layer->GetWidth(), layer->GetHeight());
    apply.view->OnLayerRectChanged(layer, r);
    apply.view->InvalidateDocRect(r.Translated(layer->GetOffsetX(), layer->GetOffsetY()));
    return true;
}

}  // namespace neet
