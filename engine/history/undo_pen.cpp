// Undo and redo of pen strokes: the stroke a brush step added to a pen layer, stroke moves, and
// the strokes of pen layers moved with others.
#include "engine/history/undo_pen.h"

#include <algorithm>

#include "base/system/alloc_fault.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/history/undo_apply_internal.h"
#include "engine/layer/layer.h"

namespace neet {

namespace {

// Gives null alike for a null document, an index without a layer, a layer of another kind and a
// pen layer without stroke records, so a caller needs a single test.
CPenContent* PenContentOf(CMangaEngine* document, int index) {
    CMangaLayer* layer = document ? document->GetLayer(index) : nullptr;
    return layer && layer->IsPen() ? layer->GetPen().GetContent() : nullptr;
}

// The pen layers among the listed ones, in list order.
std::vector<CMangaLayer*> ListedPenLayers(const CMangaEngine* document,
                                          const std::vector<int32_t>& layers) {
    std::vector<CMangaLayer*> out;
    if (!document) return out;
    for (int32_t index : layers) {
        // The cast lets one helper serve both the capture, which holds a const document, and
        // PutListedPenStrokes, which changes the layers it gets.
        CMangaLayer* layer = const_cast<CMangaEngine*>(document)->GetLayer(index);
        // A skipped index leaves no gap, so positions in the result count pen layers, not entries
        // of the list. Capture and restore filter the same way, which lets counts match by
        // position.
        if (layer && layer->IsPen()) out.push_back(layer);
    }
    return out;
}

}  // namespace

bool KeepListedPenStrokes(const CMangaEngine* document, const std::vector<int32_t>& layers,
                          std::unique_ptr<CPenContent>& kept, std::vector<int32_t>& counts) {
    kept.reset();
    counts.clear();
    for (const CMangaLayer* layer : ListedPenLayers(document, layers)) {
        const CPenContent* content = layer->GetPen().GetContent();
        if (!AllocationAllowed()) return false;
        // Pushed before the null test so that a layer without records still takes its place. Pen
        // layers with 2 strokes, no records and 3 strokes give counts 2, -1, 3 and five strokes in
        // kept.
        counts.push_back(content ? content->GetCount() : -1);
        if (!content) continue;
        if (!kept) {
            kept = content->Clone();
            if (!kept) return false;
        } else if (!kept->AppendFrom(*content)) {
            return false;
        }
    }
    return true;
}

bool PutListedPenStrokes(CMangaEngine* document, const std::vector<int32_t>& layers,
                         const CPenContent* kept, const std::vector<int32_t>& counts) {
    const std::vector<CMangaLayer*> pens = ListedPenLayers(document, layers);
    if (pens.size() != counts.size()) return false;
    int total = 0;
    for (int32_t n : counts) total += std::max(n, 0);
    // With counts 2, -1, 3 the total is 5, the -1 adding nothing. Equality keeps next inside kept
    // during the loop below.
    if (total != (kept ? kept->GetCount() : 0)) return false;
    // Every layer's copy is had before any layer changes.
    std::vector<std::unique_ptr<CPenContent>> parts(pens.size());
    int next = 0;
    for (size_t k = 0; k < pens.size(); ++k) {
        // The null part left here makes the second loop pass over this layer.
        if (counts[k] < 0) continue;
        if (!AllocationAllowed()) return false;
        // An empty list of the same kind for a layer that held none.
        parts[k] = counts[k] > 0 ? kept->CloneStroke(next++)
                   : kept        ? kept->CloneStroke(0)
                                 : nullptr;
        if (!parts[k]) return false;
        // The borrowed stroke only supplied the kind of list, and next was not advanced for it, so
        // the following layer still starts at its own first stroke.
        if (counts[k] == 0) parts[k]->RemoveLast();
        for (int i = 1; i < counts[k]; ++i) {
            std::unique_ptr<CPenContent> one = kept->CloneStroke(next++);
            if (!one || !parts[k]->AppendFrom(*one)) return false;
        }
    }
    // Nothing from here on returns false, so the layers change together or not at all.
    for (size_t k = 0; k < pens.size(); ++k) {
        if (!parts[k]) continue;
        pens[k]->GetPen().SetContent(std::move(parts[k]));
        pens[k]->RenderPen();
    }
    return true;
}

bool CapturePenStroke(const CMangaUndoItem& undoItem, CMangaUndoItem& redo,
                      CMangaEngine* document) {
    CPenContent* content = PenContentOf(document, undoItem.value1);
    if (!content || content->GetCount() == 0) return true;
    // Taken before undo removes that last stroke. With nothing to take, penStroke stays null and
    // RestorePenStroke later adds nothing.
    redo.penStroke = content->CloneStroke(content->GetCount() - 1);
    return redo.penStroke != nullptr;
}

bool RestorePenStroke(CMangaUndoItem& item, const TUndoApply& apply) {
    CMangaLayer* layer = apply.document->GetLayer(item.value1);
    if (!layer || !layer->IsPen()) return true;
    CMangaLayerPen& pen = layer->GetPen();
    if (apply.undo) {
        // Counts on the step's stroke being the last one, which holds while steps are undone in
        // reverse order.
        if (pen.GetContent()) pen.GetContent()->RemoveLast();
        return true;
    }
    if (!item.penStroke) return true;
    if (!pen.GetContent()) {
        // Cloning the stroke and emptying the clone gives a list of the right kind to append to.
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
    // A kept offset of 12, -3 is applied as -12, 3 on undo and as 12, -3 on redo.
    const double sign = apply.undo ? -1.0 : 1.0;
    std::vector<int> indices(item.indices.begin(), item.indices.end());
    content->MoveStrokes(indices, sign * item.real1, sign * item.real2);
    layer->RenderPen();
    const TRect r(0, 0, layer->GetWidth(), layer->GetHeight());
    apply.view->OnLayerRectChanged(layer, r);
    // The view takes document pixels here: a 300 by 200 layer at offset 40, -10 covers x 40 to 340
    // and y -10 to 190.
    apply.view->InvalidateDocRect(r.Translated(layer->GetOffsetX(), layer->GetOffsetY()));
    return true;
}

}  // namespace neet
