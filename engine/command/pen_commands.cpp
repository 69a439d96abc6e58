// Document commands on the strokes of a pen layer.
#include "engine/command/pen_commands.h"

#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "image/transform/transform.h"

namespace neet {

namespace {

const char* const kClearStrokesLabel = "Clear (Strokes)";
const char* const kMoveLabel = "Move Layer";

}  // namespace

int ClearPenStrokes(CMangaEngine& engine, CMangaUndo& undo, CMangaDocumentView& view, int index,
                    bool pixelSelection) {
    CMangaLayer* layer = engine.GetLayer(index);
    if (!layer || !layer->IsPen() || layer->IsHiddenOrLocked()) return -1;
    CPenContent* content = layer->GetPen().GetContent();
    if (!content || content->GetCount() == 0) return -1;
    const bool some = content->CountSelected() > 0;
    // With a pixel selection but no selected stroke, -1 leaves the clear to the plain path, so
    // strokes outside the selection are not removed.
    if (!some && pixelSelection) return -1;
    // Pushed before any stroke goes, so the step holds the layer as it was; if the push fails, the
    // strokes are still untouched.
    if (!undo.PushLayer(layer, index, kClearStrokesLabel)) return 0;
    if (some) {
        content->RemoveSelected();
    } else {
        while (content->GetCount() > 0) content->RemoveLast();
    }
    layer->RenderPen();
    // In layer coordinates; the document redraw below needs it shifted, so a 100 x 80 layer at
    // offset (10, -5) invalidates (10, -5, 100, 80).
    const TRect r(0, 0, layer->GetWidth(), layer->GetHeight());
    view.OnLayerRectChanged(layer, r);
    view.InvalidateDocRect(r.Translated(layer->GetOffsetX(), layer->GetOffsetY()));
    engine.SetModified();
    return 1;
}

bool MovePenLayer(CMangaEngine& engine, CMangaUndo& undo, CMangaDocumentView& view, int index,
                  int dx, int dy) {
    CMangaLayer* layer = engine.GetLayer(index);
    if (!layer || !layer->IsPen() || layer->IsHiddenOrLocked()) return false;
    if (dx == 0 && dy == 0) return false;
    // A layer without strokes still goes on when it has a mask.
    if (layer->GetPen().GetStrokeCount() == 0 && !layer->HasMask()) return false;
    if (!undo.PushLayer(layer, index, kMoveLabel)) return false;
    if (!layer->MoveTarget(dx, dy)) {
        // The step was pushed ahead of the move, so a failed move must take it off again or the
        // history would keep a move that never happened.
        undo.DiscardNewest();
        return false;
    }
    view.OnLayerReplaced(layer, true);
    engine.SetModified();
    return true;
}

// Records no history step, sends no view notice and sets no modified flag; these stay with the
// caller.
void TransformPenLayer(CMangaLayer& layer, const CTransform& t, bool selectedOnly) {
    CPenContent* content = layer.IsPen() ? layer.GetPen().GetContent() : nullptr;
    if (!content) return;
    const TRect& s = t.GetSourceRect();
    // Asking for selected strokes only, with none selected, falls back to every stroke.
    const bool all = !selectedOnly || content->CountSelected() == 0;
    if (t.IsFreeMode()) {
        TPenPlacement p;
        // The pivot is the centre of the source rectangle: x 10 and width 5 give 12.5.
        p.pivotX = s.x + s.w * 0.5;
        p.pivotY = s.y + s.h * 0.5;
        // A flip travels as the sign of the scale: 1.5 flipped becomes -1.5.
        p.scaleX = t.GetFlipX() ? -t.GetScaleX() : t.GetScaleX();
        p.scaleY = t.GetFlipY() ? -t.GetScaleY() : t.GetScaleY();
        p.angle = t.GetAngle();
        p.offsetX = t.GetXSnapped();
        p.offsetY = t.GetYSnapped();
        content->TransformByPlacement(p, all);
    } else if (t.IsDistortMode()) {
        TPoint2 corners[4];
        for (int i = 0; i < 4; ++i) corners[i] = *t.GetCorner(i);
        content->TransformByQuad(s, corners, all);
    }
    // Also reached when neither mode matched, with the strokes unchanged.
    layer.RenderPen();
}

}  // namespace neet
