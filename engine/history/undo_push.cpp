// The push operations: each captures what undoing its edit needs into a staged item, and only
// when the capture is whole does the ring take a step for it.
#include <new>

#include "base/geometry/rect.h"
#include "base/system/alloc_fault.h"
#include "base/system/clock.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/history/undo_payload.h"
#include "engine/history/undo_pen.h"
#include "engine/history/undo_tiles.h"
#include "engine/history/undo_vector.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

// A step being captured: the item and when its capture began.
struct TStage {
    // The clock is read before any capture work, and CommitStaged gets that time along with the
    // item. The stage is local to its push, so an early return frees whatever had been captured so
    // far.
    TStage(int code, const std::string& label) : started(GetTimeMs()) {
        item.code = code;
        item.label = label;
    }
    CMangaUndoItem item;
    int64_t started;
};

// Null stands for both a refusal by AllocationAllowed and a failed allocation, so every caller
// tests the result before using it.
template <class T, class... Args>
std::unique_ptr<T> NewPayload(Args&&... args) {
    if (!AllocationAllowed()) return nullptr;
    return std::unique_ptr<T>(new (std::nothrow) T(std::forward<Args>(args)...));
}

// rect null: every tile of the image.
template <class T>
std::unique_ptr<CMangaUndoTiles<T>> SaveTiles(const CImageTile<T, 128>& image, const TRect* rect,
                                              int mode) {
    // The compression mode is fixed when the store is built. If the save fails, the store goes
    // with it and the caller never sees a half-filled one.
    std::unique_ptr<CMangaUndoTiles<T>> store = NewPayload<CMangaUndoTiles<T>>(mode);
    if (!store || !store->SaveRect(image, rect, true)) return nullptr;
    return store;
}

// Like SaveTiles, but the grid instead of a rectangle picks the tiles, so scattered changes need
// not cost the whole area between them.
template <class T>
std::unique_ptr<CMangaUndoTiles<T>> SaveDirtyTiles(const CImageTile<T, 128>& image,
                                                   const CDirtyTileGrid& grid, int mode) {
    std::unique_ptr<CMangaUndoTiles<T>> store = NewPayload<CMangaUndoTiles<T>>(mode);
    if (!store || !store->SaveDirty(image, grid, true)) return nullptr;
    return store;
}

// Reads the layer's engine without a null test, so each push checks its layer pointers before it
// comes here. Null means that the payload could not be had.
std::unique_ptr<CMangaUndoLayer> CaptureLayer(const CMangaLayer* layer) {
    std::unique_ptr<CMangaUndoLayer> copy = NewPayload<CMangaUndoLayer>();
    if (!copy || !copy->Capture(layer, layer->GetEngine())) return nullptr;
    return copy;
}

// One index without a layer refuses the whole step, while an empty list passes. The document is
// used unchecked, so callers test it first in the same condition.
bool AllIndicesValid(const CMangaEngine* document, const std::vector<int32_t>& indices) {
    for (int32_t i : indices)
        if (!document->GetLayer(i)) return false;
    return true;
}

// Appends the layout of the layer at index; an index that names no layer keeps nothing.
void KeepLayout(const CMangaEngine* document, int32_t index,
                std::vector<std::pair<int32_t, TLayerLayout>>& layouts) {
    // Each pair carries its own index, so an entry left out does not shift the meaning of the
    // others.
    const CMangaLayer* layer = document ? document->GetLayer(index) : nullptr;
    if (layer) layouts.emplace_back(index, layer->GetLayout());
}

// Position i holds the parent id of layer i as the list stands now. A push that uses this has to
// run before the structure changes, or the ids would describe the edited tree.
std::vector<int32_t> ParentIds(const CMangaEngine* document) {
    const CMangaObjectList* list = document->GetLayers();
    std::vector<int32_t> out(static_cast<size_t>(list->GetCount()));
    for (int32_t i = 0; i < list->GetCount(); ++i) out[i] = list->GetItem(i)->GetParentId();
    return out;
}

}  // namespace

// --- Document-wide steps
// --------------------------------------------------------------------------

bool CMangaUndo::PushAll(CMangaEngine* document, const std::string& label, TProgressFunc progress) {
    if (!document) return false;
    TStage stage(UNDO_ALL, label);
    stage.item.document = NewPayload<CMangaUndoDocument>();
    // The snapState member goes in as the live ruler, which CaptureAll accepts as null.
    if (!stage.item.document || !stage.item.document->CaptureAll(document, progress, snapState))
        return false;
    return CommitStaged(stage.item, stage.started);
}

// Both values are kept, so the step needs no document to know either side of the change.
bool CMangaUndo::PushDpi(int oldDpi, int newDpi, const std::string& label) {
    TStage stage(UNDO_DPI, label);
    stage.item.value1 = oldDpi;
    stage.item.value2 = newDpi;
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushBackground(CMangaEngine* document, const std::string& label) {
    if (!document) return false;
    TStage stage(UNDO_BG, label);
    stage.item.value1 = document->checkerBG ? 1 : 0;
    // The colour is split into one byte per field: 0x336699 gives 51, 102 and 153 in value2 to
    // value4. Bits above the lowest 24 are not kept.
    stage.item.value2 = static_cast<int32_t>((document->bgColor >> 16) & 0xFF);
    stage.item.value3 = static_cast<int32_t>((document->bgColor >> 8) & 0xFF);
    stage.item.value4 = static_cast<int32_t>(document->bgColor & 0xFF);
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushRotate(CMangaEngine* document, int rotation, const std::string& label) {
    TStage stage(UNDO_ROT, label);
    stage.item.rotation = rotation;
    // Without a document the step is still committed, with the rotation and no layouts. Otherwise
    // the layout of every layer is kept next to its index.
    if (document)
        for (int32_t i = 0; i < document->GetLayers()->GetCount(); ++i)
            KeepLayout(document, i, stage.item.layouts);
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushHighDepth(int value, const std::string& label) {
    TStage stage(UNDO_HIGH_DEPTH, label);
    stage.item.value1 = value;
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushGuides(CMangaEngine* document, const std::string& label) {
    if (!document) return false;
    TStage stage(UNDO_GUIDE, label);
    stage.item.guides = document->guides;
    return CommitStaged(stage.item, stage.started);
}

// --- Pixel steps
// ----------------------------------------------------------------------------------

bool CMangaUndo::PushRect64(const CImageTile<CImage64, 128>& image, const TRect& rect,
                            int layerIndex, const std::string& label) {
    // An empty rectangle is a success without a step, so true does not prove that the history
    // grew. This holds for the other rectangle pushes that test for it too.
    if (rect.IsEmpty()) return true;
    TStage stage(UNDO_RECT_64, label);
    stage.item.rect = rect;
    stage.item.value1 = layerIndex;
    // The image is read during this call, so it must still hold the pixels from before the edit.
    // The step code and the tile field go together: UNDO_RECT_64 with tiles64, UNDO_RECT_32 with
    // tiles32 and so on.
    if (!(stage.item.tiles64 = SaveTiles(image, &rect, tileCompression))) return false;
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushRect32(const CImageTile<CImage32, 128>& image, const TRect& rect,
                            int layerIndex, const std::string& label) {
    if (rect.IsEmpty()) return true;
    TStage stage(UNDO_RECT_32, label);
    stage.item.rect = rect;
    stage.item.value1 = layerIndex;
    // The inner assignment moves the store into the item and then tests it, so a null store ends
    // the push before the commit.
    if (!(stage.item.tiles32 = SaveTiles(image, &rect, tileCompression))) return false;
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushRect8(const CImageTile<CImage8, 128>& image, const TRect& rect, int layerIndex,
                           const std::string& label) {
    if (rect.IsEmpty()) return true;
    TStage stage(UNDO_RECT_8, label);
    stage.item.rect = rect;
    stage.item.value1 = layerIndex;
    // An 8-bit layer step and a selection step both use tiles8; the step code tells them apart.
    if (!(stage.item.tiles8 = SaveTiles(image, &rect, tileCompression))) return false;
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushRect1(const CImageTile<CImage1, 128>& image, const TRect& rect, int layerIndex,
                           const std::string& label) {
    if (rect.IsEmpty()) return true;
    TStage stage(UNDO_RECT_1, label);
    stage.item.rect = rect;
    stage.item.value1 = layerIndex;
    if (!(stage.item.tiles1 = SaveTiles(image, &rect, tileCompression))) return false;
    return CommitStaged(stage.item, stage.started);
}

// Uses the same step code as PushRect64, so the two kinds of step differ only in which tiles the
// store was asked to save.
bool CMangaUndo::PushDirty64(const CImageTile<CImage64, 128>& image, const CDirtyTileGrid& grid,
                             int layerIndex, const std::string& label) {
    // A grid without marks is treated like an empty rectangle: success, and no step.
    if (grid.IsClean()) return true;
    TStage stage(UNDO_RECT_64, label);
    // The bounds enclose all marks, so with two marks far apart the rectangle also spans unmarked
    // tiles between them. It must not be read as the list of saved tiles.
    stage.item.rect = grid.GetBounds();
    stage.item.value1 = layerIndex;
    if (!(stage.item.tiles64 = SaveDirtyTiles(image, grid, tileCompression))) return false;
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushDirty32(const CImageTile<CImage32, 128>& image, const CDirtyTileGrid& grid,
                             int layerIndex, const std::string& label) {
    if (grid.IsClean()) return true;
    TStage stage(UNDO_RECT_32, label);
    stage.item.rect = grid.GetBounds();
    stage.item.value1 = layerIndex;
    // The grid has to mark every tile the edit will touch, since the selection of tiles rests on
    // it alone.
    if (!(stage.item.tiles32 = SaveDirtyTiles(image, grid, tileCompression))) return false;
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushDirty8(const CImageTile<CImage8, 128>& image, const CDirtyTileGrid& grid,
                            int layerIndex, const std::string& label) {
    if (grid.IsClean()) return true;
    TStage stage(UNDO_RECT_8, label);
    stage.item.rect = grid.GetBounds();
    stage.item.value1 = layerIndex;
    // The grid is only read here. Clearing its marks for the next edit is left to the caller.
    if (!(stage.item.tiles8 = SaveDirtyTiles(image, grid, tileCompression))) return false;
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushDirty1(const CImageTile<CImage1, 128>& image, const CDirtyTileGrid& grid,
                            int layerIndex, const std::string& label) {
    if (grid.IsClean()) return true;
    TStage stage(UNDO_RECT_1, label);
    stage.item.rect = grid.GetBounds();
    stage.item.value1 = layerIndex;
    if (!(stage.item.tiles1 = SaveDirtyTiles(image, grid, tileCompression))) return false;
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushRectSelection(const CImageTile<CImage8, 128>& image, const TRect& rect,
                                   int slot, int selectionState, const std::string& label) {
    // Empty rectangles are not turned away as in the layer pushes; the step also carries the
    // selection state. value1 holds a slot here, not a layer index.
    TStage stage(UNDO_RECT_S, label);
    stage.item.rect = rect;
    stage.item.value1 = slot;
    stage.item.selectionState = selectionState;
    if (!(stage.item.tiles8 = SaveTiles(image, &rect, tileCompression))) return false;
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushRectMask(const CImageTile<CImage16, 128>& image, const TRect& rect,
                              int layerIndex, const std::string& label) {
    if (rect.IsEmpty()) return true;
    TStage stage(UNDO_RECT_LM, label);
    stage.item.rect = rect;
    stage.item.value1 = layerIndex;
    // Mask pixels are 16-bit and go to tilesMask, the field PushLayerRemoveMask fills as well,
    // though there with the whole mask.
    if (!(stage.item.tilesMask = SaveTiles(image, &rect, tileCompression))) return false;
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushPen32(const CImageTile<CImage32, 128>& image, const TRect& rect,
                           int layerIndex, const std::string& label) {
    if (rect.IsEmpty()) return true;
    // A code of its own, although the payload matches UNDO_RECT_32: a pen step concerns a stroke
    // as well as pixels. penStroke stays unset here, and CapturePenStroke fills it in the redo
    // item, finding the layer through value1.
    TStage stage(UNDO_PEN_32, label);
    stage.item.rect = rect;
    stage.item.value1 = layerIndex;
    if (!(stage.item.tiles32 = SaveTiles(image, &rect, tileCompression))) return false;
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushPenMove(int layerIndex, double dx, double dy,
                             const std::vector<int32_t>& strokes, const std::string& label) {
    TStage stage(UNDO_PEN_MOVE, label);
    stage.item.value1 = layerIndex;
    stage.item.real1 = dx;
    stage.item.real2 = dy;
    // These are stroke indices inside the one pen layer, not layer indices. No pixels are kept,
    // because RestorePenMove shifts the strokes by the opposite offset and draws the layer again.
    // The indices must name the same strokes at that time.
    stage.item.indices = strokes;
    return CommitStaged(stage.item, stage.started);
}

// --- Whole layers and groups of layers ----------------------------------------------------------

bool CMangaUndo::PushLayer(const CMangaLayer* layer, int index, const std::string& label) {
    if (!layer) return false;
    TStage stage(UNDO_LAYER, label);
    stage.item.value1 = index;
    // The index is stored as the caller gave it and is not compared with the layer, so the two
    // have to belong together.
    if (!(stage.item.layerCopy = CaptureLayer(layer))) return false;
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushLayer2(const CMangaLayer* layer, int index, const CMangaLayer* layer2,
                            int index2, const std::string& label) {
    if (!layer || !layer2) return false;
    TStage stage(UNDO_LAYER2, label);
    stage.item.value1 = index;
    stage.item.value2 = index2;
    if (!(stage.item.layerCopy = CaptureLayer(layer))) return false;
    // If this second capture fails, the first copy is freed with the stage, so a step never holds
    // one layer of the pair.
    if (!(stage.item.layerCopy2 = CaptureLayer(layer2))) return false;
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushLayerSelect(const CMangaLayer* layer, int index,
                                 const CMangaSelection* selection, const std::string& label) {
    if (!layer || !selection) return false;
    TStage stage(UNDO_LAYER_SELECT, label);
    stage.item.value1 = index;
    if (!(stage.item.layerCopy = CaptureLayer(layer))) return false;
    // A null rectangle saves the whole mask. The selection state goes along with it, as the mask
    // pixels alone do not carry that value.
    if (!(stage.item.tiles8 = SaveTiles(selection->mask, nullptr, tileCompression))) return false;
    stage.item.selectionState = selection->selectionState;
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushLayers(CMangaEngine* document, const std::vector<int32_t>& indices,
                            bool withSelection, const std::string& label) {
    // The order matters: the null test guards the lookup, and both come before any memory is
    // spent. An empty index list gets through and still makes a step.
    if (!document || !AllIndicesValid(document, indices)) return false;
    TStage stage(UNDO_LAYER_INDEX, label);
    stage.item.indices = indices;
    // value1 is a flag in this step, telling whether the document payload was asked to include the
    // selection.
    stage.item.value1 = withSelection ? 1 : 0;
    stage.item.document = NewPayload<CMangaUndoDocument>();
    if (!stage.item.document ||
        !stage.item.document->CaptureLayers(document, indices, withSelection))
        return false;
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushLayersRect(CMangaEngine* document, const std::vector<int32_t>& indices,
                                const TRect& rect, bool withBackups, const std::string& label) {
    if (!document || !AllIndicesValid(document, indices)) return false;
    TStage stage(UNDO_LAYER_INDEX_RECT, label);
    stage.item.indices = indices;
    // Kept on the item beside the payload and not tested for being empty, unlike in the
    // single-layer pushes.
    stage.item.rect = rect;
    stage.item.document = NewPayload<CMangaUndoDocument>();
    if (!stage.item.document ||
        !stage.item.document->CaptureLayersRect(document, indices, rect, withBackups))
        return false;
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushLiquify(CMangaEngine* document, const std::vector<int32_t>& indices,
                             const CImageTile<CImage64, 128>& mapCopy, const TRect& rect,
                             const std::string& label) {
    if (!document || !AllIndicesValid(document, indices)) return false;
    TStage stage(UNDO_LAYER_LIQUIFY, label);
    stage.item.indices = indices;
    stage.item.value1 = document->GetLayers()->GetCurrent();
    stage.item.rect = rect;
    // Only the map under the rectangle is saved, not the pixels of the layers, which keeps this
    // step much lighter than PushLiquifyDone.
    if (!(stage.item.tiles64 = SaveTiles(mapCopy, &rect, tileCompression))) return false;
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushLiquifyDone(CMangaEngine* document, const std::vector<int32_t>& indices,
                                 const CImageTile<CImage64, 128>& map, const TRect& rect,
                                 const std::string& label) {
    if (!document || !AllIndicesValid(document, indices)) return false;
    TStage stage(UNDO_LAYER_LIQUIFY_DONE, label);
    stage.item.indices = indices;
    // The current layer index is noted on its own, since the list of indices does not tell which
    // of them was current.
    stage.item.value1 = document->GetLayers()->GetCurrent();
    stage.item.rect = rect;
    stage.item.document = NewPayload<CMangaUndoDocument>();
    // The final step needs the layers' pixels, with their backup images, as well as the map saved
    // below. Losing either one refuses the step.
    if (!stage.item.document ||
        !stage.item.document->CaptureLayersRect(document, indices, rect, true))
        return false;
    if (!(stage.item.tiles64 = SaveTiles(map, &rect, tileCompression))) return false;
    return CommitStaged(stage.item, stage.started);
}

// --- Layer structure
// ------------------------------------------------------------------------------

bool CMangaUndo::PushLayerAdd(int newIndex, int previousCurrent, const std::string& label) {
    // Nothing is captured: an added layer had no earlier content, so its index and the previously
    // current one are enough.
    TStage stage(UNDO_LAYER_ADD, label);
    stage.item.value1 = newIndex;
    stage.item.value2 = previousCurrent;
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushLayerDelete(const CMangaLayer* layer, int index, const std::string& label) {
    if (!layer) return false;
    TStage stage(UNDO_LAYER_DELETE, label);
    stage.item.value1 = index;
    // The copy is made from the live layer, so the push has to come before the deletion.
    if (!(stage.item.layerCopy = CaptureLayer(layer))) return false;
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushCancelFolder(CMangaEngine* document, const CMangaLayer* folder,
                                  int folderIndex, const std::string& label) {
    // Undo puts the folder back: a step for anything else would add a layer.
    if (!document || !folder || !folder->IsFolder()) return false;
    TStage stage(UNDO_LAYER_CANCEL_FOLDER, label);
    stage.item.value1 = folderIndex;
    // Holds one parent id per layer of the list, not layer indices. The call must come while the
    // folder is still in place, so that its children still name it as their parent.
    stage.item.indices = ParentIds(document);
    if (!(stage.item.layerCopy = CaptureLayer(folder))) return false;
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushLayerInsert(CMangaEngine* document, int destination, int source,
                                 const std::string& label) {
    if (!document) return false;
    TStage stage(UNDO_LAYER_INSERT, label);
    stage.item.value1 = destination;
    stage.item.value2 = source;
    // The whole list's parent ids are kept although one layer moves, so its old place in the tree
    // is known as well as its old position.
    stage.item.indices = ParentIds(document);
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushLayerInsertMany(CMangaEngine* document, const std::string& label) {
    if (!document) return false;
    TStage stage(UNDO_LAYER_INSERT_MANY, label);
    const CMangaObjectList* list = document->GetLayers();
    stage.item.ids.resize(static_cast<size_t>(list->GetCount()));
    // The ids record the order and ParentIds records the tree, matched by position. For layers
    // with ids 7, 3, 9 of which 3 lies in folder 9, ids holds 7, 3, 9 and the second entry of
    // indices is 9.
    for (int32_t i = 0; i < list->GetCount(); ++i) stage.item.ids[i] = list->GetItem(i)->GetId();
    stage.item.indices = ParentIds(document);
    stage.item.value1 = list->GetCurrent();
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushLayerAddMask(int index, const std::string& label) {
    TStage stage(UNDO_LAYER_ADD_LM, label);
    // The index alone identifies the step, since there was no earlier mask to keep.
    stage.item.value1 = index;
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushLayerRemoveMask(const CMangaLayer* layer, int index,
                                     const std::string& label) {
    if (!layer) return false;
    TStage stage(UNDO_LAYER_REMOVE_LM, label);
    stage.item.value1 = index;
    // A layer without a mask still gets a step, with tilesMask null and the other mask fields at
    // their defaults, so a null tilesMask tells the two cases apart.
    if (const CMangaLayerMask* mask = layer->GetMask()) {
        if (!(stage.item.tilesMask = SaveTiles(mask->image, nullptr, tileCompression)))
            return false;
        stage.item.value2 = mask->IsEnabled() ? 1 : 0;
        stage.item.value3 = mask->GetOffsetX();
        stage.item.value4 = mask->GetOffsetY();
        // Undo re-creates the mask at its own size and gives back the edit target, which the
        // removal resets.
        stage.item.rect = TRect(0, 0, mask->GetWidth(), mask->GetHeight());
        // Stored in a real field because value1 to value4 are all taken. A double holds every
        // 32-bit integer exactly, so nothing is lost.
        stage.item.real1 = layer->GetEditTarget();
    }
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushLayerMerge(const CMangaLayer* upper, int upperIndex, const CMangaLayer* lower,
                                int lowerIndex, const std::string& label) {
    if (!upper || !lower) return false;
    TStage stage(UNDO_LAYER_MERGE, label);
    stage.item.value1 = upperIndex;
    stage.item.value2 = lowerIndex;
    // The upper layer goes to layerCopy with value1 and the lower to layerCopy2 with value2. Both
    // are copied before the merge, as it alters one and takes away the other.
    if (!(stage.item.layerCopy = CaptureLayer(upper))) return false;
    if (!(stage.item.layerCopy2 = CaptureLayer(lower))) return false;
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushLayerProp(int index, const CMangaLayerProp& prop,
                               const TUndoEffectSettings& effect, const std::string& label) {
    TStage stage(UNDO_LAYER_PROP, label);
    stage.item.value1 = index;
    // Both payloads are copies built from the arguments, so the caller may change its own objects
    // afterwards. They are tested together below, and the step needs both.
    stage.item.layerProp = NewPayload<CMangaLayerProp>(prop);
    stage.item.effectSettings = NewPayload<TUndoEffectSettings>(effect);
    if (!stage.item.layerProp || !stage.item.effectSettings) return false;
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushLayerPropMany(CMangaEngine* document, const std::vector<int32_t>& indices,
                                   const std::string& label) {
    if (!document || !AllIndicesValid(document, indices)) return false;
    TStage stage(UNDO_LAYER_PROP_MANY, label);
    stage.item.indices = indices;
    stage.item.layerProps.reserve(indices.size());
    // Entry k belongs to the layer at indices[k]: for indices 4, 1 the first properties are those
    // of layer 4. The unchecked use of GetLayer relies on the validity test above.
    for (int32_t i : indices) stage.item.layerProps.push_back(document->GetLayer(i)->GetProp());
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushLayerMaskEnable(const CMangaLayer* layer, int index,
                                     const std::string& label) {
    if (!layer) return false;
    TStage stage(UNDO_LAYER_PROP_LM, label);
    stage.item.value1 = index;
    // A missing mask and a switched-off one both give 0, so this value does not tell whether a
    // mask exists.
    stage.item.value2 = layer->HasMask() && layer->GetMask()->IsEnabled() ? 1 : 0;
    // The edit target too: switching the mask off moves it to the pixels.
    stage.item.value3 = layer->GetEditTarget();
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushLayerVisibles(CMangaEngine* document, const std::string& label) {
    if (!document) return false;
    TStage stage(UNDO_LAYER_VISIBLES, label);
    const CMangaObjectList* list = document->GetLayers();
    stage.item.indices.resize(static_cast<size_t>(list->GetCount()));
    // indices holds flags by position here, not layer indices: three layers with the middle one
    // hidden give 1, 0, 1. They fit only a list with the same order and length.
    for (int32_t i = 0; i < list->GetCount(); ++i)
        stage.item.indices[i] = list->GetItem(i)->GetVisible() ? 1 : 0;
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushCombineInFolder(CMangaEngine* document, const std::string& label) {
    if (!document) return false;
    TStage stage(UNDO_LAYER_COMBINE_IN_FOLDER, label);
    // Taken for the whole document, before the combine changes anything, and not just for the
    // selected layers.
    stage.item.layerProps = document->SaveLayerProps();
    stage.item.value1 = document->GetLayers()->GetCurrent();
    // The layers the combine gathered, selected again when it is taken back.
    stage.item.indices = document->GetLayers()->GetSelectedIndices();
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushLayerMove(const CMangaLayer* layer, int index, int dx, int dy,
                               const std::string& label) {
    if (!layer) return false;
    TStage stage(UNDO_LAYER_MOVE, label);
    stage.item.value1 = index;
    stage.item.value2 = dx;
    stage.item.value3 = dy;
    // The layout from before the move is kept beside the offset. The layer is at hand, so no
    // lookup through the document is needed as in KeepLayout.
    stage.item.layouts.emplace_back(index, layer->GetLayout());
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushLayerMoveMany(CMangaEngine* document, const std::vector<int32_t>& indices,
                                   int dx, int dy, const std::string& label) {
    TStage stage(UNDO_LAYER_MOVE_MANY, label);
    stage.item.indices = indices;
    // The offset sits in value2 and value3 as in PushLayerMove; value1 is left unset because the
    // layers are named by indices.
    stage.item.value2 = dx;
    stage.item.value3 = dy;
    for (int32_t i : indices) KeepLayout(document, i, stage.item.layouts);
    // Shapes and pen strokes are put back as kept, not moved by the opposite offset.
    if (!KeepListedShapePlaces(document, indices, stage.item.places)) return false;
    // ids takes the stroke count of each pen layer here, not layer ids, and penStroke takes the
    // joined strokes of all of them. PutListedPenStrokes needs the two together to divide the
    // strokes again.
    if (!KeepListedPenStrokes(document, indices, stage.item.penStroke, stage.item.ids))
        return false;
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushLayerMoveEach(CMangaEngine* document, const std::vector<int32_t>& triples,
                                   const std::string& label) {
    // Each layer takes three entries, its index first and then its own offset. For 2, 10, -5, 4,
    // 0, 8 layer 2 moves by 10, -5 and layer 4 by 0, 8. A length such as 5 is refused before
    // anything is staged.
    if (triples.size() % 3 != 0) return false;
    TStage stage(UNDO_LAYER_MOVE_EACH, label);
    stage.item.indices = triples;
    std::vector<int32_t> layers;
    for (size_t k = 0; k < triples.size(); k += 3) {
        KeepLayout(document, triples[k], stage.item.layouts);
        // The bare indices are gathered because KeepListedShapePlaces expects a plain layer list;
        // given the triples, it would take offsets for layers.
        layers.push_back(triples[k]);
    }
    // Shapes are put back at their kept places, not moved by the opposite offsets.
    if (!KeepListedShapePlaces(document, layers, stage.item.places)) return false;
    return CommitStaged(stage.item, stage.started);
}

}  // namespace neet
