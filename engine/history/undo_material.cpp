// The history of comic materials: the push operations of the material codes, their redo capture
// and their restore. A step keeps the whole geometry record and, for a bitmap, its pixels, so
// taking a step back gives the same bits.
#include <memory>

#include "base/system/clock.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/history/undo_apply_internal.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"

namespace neet {

namespace {

// Records changes to a layer's material list as history steps and plays them back in both
// directions. The push methods fill a staged item from the layer's current material and commit it;
// the capture builds the opposite step from the undo item or the live layer, and the restore edits
// the list, then redraws the layer. All of them share the item's slots: value1 is the layer index,
// value2 a material index, value3 the material kind or, for a reorder, the destination index. A
// move's capture has to run before its restore, which overwrites the geometry that the capture
// reads.
CMangaLayerOverlay* OverlayOf(CMangaEngine* document, const CMangaUndoItem& item) {
    CMangaLayer* layer = document ? document->GetLayer(item.value1) : nullptr;
    return layer ? &layer->GetOverlay() : nullptr;
}

// An index outside the list leaves the selection as it was.
void SelectMaterial(CMangaLayerOverlay& overlay, int i) {
    if (i < 0 || i >= overlay.GetCount()) return;
    overlay.items.SetCurrent(i);
    overlay.items.SelectOnly(i);
}

// Kind, geometry and (bitmaps) pixels of material i into the item; false when memory runs out.
bool KeepMaterial(const CMangaLayerOverlay& overlay, int i, CMangaUndoItem& item, bool pixels) {
    const CMaterialObject* m = overlay.GetItem(i);
    if (!m) return true;
    item.value3 = m->kind;
    item.materialGeometry = m->geometry;
    item.materialTag = m->geometry.tag;
    if (!pixels || m->kind != kMaterialBitmap) return true;
    item.materialImage = NewUndoPayload<CImageTile<CImage32, 128>>();
    if (!item.materialImage) return false;
    // A failed copy counts as running out of memory only when the bitmap has an area; a zero-sized
    // one is kept as an empty image.
    return item.materialImage->CopyFrom(m->bitmap) || m->bitmap.width == 0 || m->bitmap.height == 0;
}

bool PutMaterial(CMangaLayerOverlay& overlay, const CMangaUndoItem& item) {
    if (item.value3 == kMaterialBitmap) {
        // Stands in for the pixels when the step holds no image, and must outlive the reference
        // bound below.
        CImageTile<CImage32, 128> empty;
        const CImageTile<CImage32, 128>& pixels = item.materialImage ? *item.materialImage : empty;
        return overlay.InsertBitmapFromTiled(item.value2, pixels, item.materialGeometry, false);
    }
    return overlay.InsertFrame(item.value2, item.materialGeometry,
                               item.value3 == kMaterialFrameRect, false);
}

// value4 marks a step that also holds the layer's colour, kept in ids.
void KeepLayerColour(uint32_t colour, CMangaUndoItem& item) {
    item.value4 = 1;
    // The cast to a signed id keeps all 32 bits: 0xFF000000 is stored as -16777216 and comes back
    // unchanged on restore.
    item.ids.assign(1, int32_t(colour));
}

void RemoveMaterial(CMangaLayerOverlay& overlay, int i) {
    overlay.items.RemoveAt(i);
    // Runs after the removal, because the selection has to be settled against the shortened list.
    overlay.items.FixSelection();
}

}  // namespace

// Returns false only when a payload can't be copied. A missing layer or a code with nothing more
// to capture counts as success.
bool CaptureMaterialStep(const CMangaUndoItem& undoItem, CMangaUndoItem& redo,
                         CMangaEngine* document) {
    const CMangaLayerOverlay* overlay = OverlayOf(document, undoItem);
    if (!overlay) return true;
    switch (undoItem.code) {
        case UNDO_MAT_ADD:
        case UNDO_MAT_DELETE:
            // The material itself is what both directions need.
            redo.value3 = undoItem.value3;
            redo.materialGeometry = undoItem.materialGeometry;
            redo.materialTag = undoItem.materialTag;
            if (undoItem.materialImage) {
                redo.materialImage = NewUndoPayload<CImageTile<CImage32, 128>>();
                if (!redo.materialImage) return false;
                if (!redo.materialImage->CopyFrom(*undoItem.materialImage) &&
                    undoItem.materialImage->width > 0 && undoItem.materialImage->height > 0)
                    return false;
            }
            return true;
        case UNDO_MAT_MOVE:
            // The redo step takes the live colour only if the undo step holds one, so both
            // directions change the same things.
            if (undoItem.value4 == 1)
                KeepLayerColour(document->GetLayer(undoItem.value1)->GetColor(), redo);
            return KeepMaterial(*overlay, undoItem.value2, redo, false);
        default:
            return true;
    }
}

bool RestoreMaterialStep(CMangaUndoItem& item, const TUndoApply& apply) {
    CMangaLayerOverlay* overlay = OverlayOf(apply.document, item);
    if (!overlay) return true;
    bool ok = true;
    switch (item.code) {
        case UNDO_MAT_ADD:
        case UNDO_MAT_DELETE:
            // Undoing an add and redoing a removal take the material away.
            if ((item.code == UNDO_MAT_ADD) == apply.undo) {
                RemoveMaterial(*overlay, item.value2);
            } else {
                ok = PutMaterial(*overlay, item);
            }
            break;
        case UNDO_MAT_MOVE:
            if (CMaterialObject* m = overlay->GetItem(item.value2)) {
                SelectMaterial(*overlay, item.value2);
                // Only the geometry is replaced; a bitmap's pixels stay in place, which is why
                // move steps don't store them.
                m->geometry = item.materialGeometry;
            }
            if (item.value4 == 1 && !item.ids.empty())
                apply.document->GetLayer(item.value1)->SetColor(uint32_t(item.ids[0]));
            break;
        case UNDO_MAT_INSERT: {
            const int from = apply.undo ? item.value3 : item.value2;
            const int to = apply.undo ? item.value2 : item.value3;
            // Move takes the destination first. For a material moved from 1 to 3, undo calls
            // Move(1, 3) and selects 1, while redo calls Move(3, 1) and selects 3.
            if (overlay->items.Move(to, from)) SelectMaterial(*overlay, to);
            break;
        }
        default:
            return true;
    }
    // Reached even when the insert failed, so the drawn layer matches the list before the failure
    // is returned.
    overlay->Rasterize();
    CMangaLayer* layer = apply.document->GetLayer(item.value1);
    layer->OnUpdate();
    apply.document->MarkChangedWithParents(layer);
    return ok;
}

namespace {

// Reads the clock on construction, so the start time passed to the commit precedes the copying of
// pixels.
struct TMaterialStage {
    TMaterialStage(int code, int layerIndex, const std::string& label) : started(GetTimeMs()) {
        item.code = code;
        item.label = label;
        item.value1 = layerIndex;
    }
    CMangaUndoItem item;
    int64_t started;
};

}  // namespace

// Call it after the material is added and while it is current, since the index and pixels are read
// from the list.
bool CMangaUndo::PushMaterialAdd(const CMangaLayer* layer, int layerIndex,
                                 const std::string& label) {
    if (!layer || !layer->GetOverlay().HasItems()) return false;
    TMaterialStage stage(UNDO_MAT_ADD, layerIndex, label);
    const CMangaLayerOverlay& overlay = layer->GetOverlay();
    stage.item.value2 = overlay.GetCurrent();
    if (!KeepMaterial(overlay, stage.item.value2, stage.item, true)) return false;
    return CommitStaged(stage.item, stage.started);
}

// Call it before the removal, while the material is still current and its pixels can be copied.
bool CMangaUndo::PushMaterialDelete(const CMangaLayer* layer, int layerIndex,
                                    const std::string& label) {
    if (!layer || !layer->GetOverlay().HasItems()) return false;
    TMaterialStage stage(UNDO_MAT_DELETE, layerIndex, label);
    const CMangaLayerOverlay& overlay = layer->GetOverlay();
    stage.item.value2 = overlay.GetCurrent();
    if (!KeepMaterial(overlay, stage.item.value2, stage.item, true)) return false;
    return CommitStaged(stage.item, stage.started);
}

// Call it before the geometry changes, as the old geometry is read from the layer. The colour to
// go back to comes from the caller instead, and null leaves colour out of the step.
bool CMangaUndo::PushMaterialMove(const CMangaLayer* layer, int layerIndex,
                                  const std::string& label, const uint32_t* layerColour) {
    if (!layer || !layer->GetOverlay().HasItems()) return false;
    TMaterialStage stage(UNDO_MAT_MOVE, layerIndex, label);
    const CMangaLayerOverlay& overlay = layer->GetOverlay();
    stage.item.value2 = overlay.GetCurrent();
    if (!KeepMaterial(overlay, stage.item.value2, stage.item, false)) return false;
    if (layerColour) KeepLayerColour(*layerColour, stage.item);
    return CommitStaged(stage.item, stage.started);
}

// The two indices are enough, because a reorder alters neither geometry nor pixels.
bool CMangaUndo::PushMaterialInsert(int layerIndex, int from, int to, const std::string& label) {
    TMaterialStage stage(UNDO_MAT_INSERT, layerIndex, label);
    stage.item.value2 = from;
    stage.item.value3 = to;
    return CommitStaged(stage.item, stage.started);
}

}  // namespace neet
