// Undo and redo of the layer-structure steps: whole layers and groups of layers, adding and
// deleting layers, folders, masks, order and folder membership, properties, visibility, layer
// moves and the liquify tool's work.
//
// A restore made of several parts that can each run out of memory puts its earlier parts back
// when a later one fails, from the step's other item, which describes the document as it is.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/history/undo_apply_internal.h"
#include "engine/history/undo_effect.h"
#include "engine/history/undo_payload.h"
#include "engine/history/undo_pen.h"
#include "engine/history/undo_tiles.h"
#include "engine/history/undo_vector.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "engine/selection/selection.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

// The liquify brush's sampling is not kept with the document, so its steps are redrawn with
// the bilinear one.
constexpr int kLiquifyRedrawMode = 1;

std::vector<int32_t> ParentIds(const CMangaEngine* document) {
    const CMangaObjectList* list = document->GetLayers();
    std::vector<int32_t> out(static_cast<size_t>(list->GetCount()));
    for (int32_t i = 0; i < list->GetCount(); ++i) out[size_t(i)] = list->GetItem(i)->GetParentId();
    return out;
}

// Layer i takes parents[i] as its parent id, for the layers both cover.
void Reparent(CMangaEngine* document, const std::vector<int32_t>& parents) {
    const int n = std::min(document->GetLayers()->GetCount(), static_cast<int>(parents.size()));
    for (int i = 0; i < n; ++i) document->GetLayer(i)->SetParentId(parents[size_t(i)]);
}

// A property block SetProp takes.
bool IsStorableProp(const CMangaLayerProp& prop) {
    return IsValidLayerKind(prop.kind) && prop.mode >= kLayerModeFirst &&
           prop.mode <= kLayerModeLast;
}

// Slot i of the list takes order[i]; order is a rearrangement of the list's own layers, so none
// is lost or held twice. The panel flags stay where they were.
void Rearrange(CMangaObjectList& list, const std::vector<CMangaLayer*>& order) {
    for (size_t i = 0; i < order.size(); ++i) list.GetItems().Exchange(int32_t(i), order[i]);
}

// For every id in turn, the first layer not taken yet that has it; false when one has none.
bool MatchLayersById(const CMangaObjectList& list, const std::vector<int32_t>& ids,
                     std::vector<CMangaLayer*>& matched, std::vector<char>& taken) {
    const int n = list.GetCount();
    taken.assign(size_t(n), 0);
    matched.clear();
    for (int32_t id : ids) {
        int found = -1;
        for (int i = 0; i < n && found < 0; ++i)
            if (!taken[size_t(i)] && list.GetItem(i)->GetId() == id) found = i;
        if (found < 0) return false;
        taken[size_t(found)] = 1;
        matched.push_back(list.GetItem(found));
    }
    return true;
}

// --- Redo capture --------------------------------------------------------------------------------

// A layer that is gone leaves the copy empty.
bool CaptureLayerCopy(CMangaEngine* document, int index, std::unique_ptr<CMangaUndoLayer>& copy) {
    const CMangaLayer* layer = document->GetLayer(index);
    if (!layer) return true;
    copy = NewUndoPayload<CMangaUndoLayer>();
    return copy && copy->Capture(layer, document);
}

bool CaptureLiquifyMap(const CMangaUndoItem& undoItem, CMangaUndoItem& redo, CMangaEngine* document,
                       int mode) {
    const CImageTile<CImage64, 128>* map = document->GetLiquifyMap();
    if (!map) return false;
    redo.tiles64 = SaveUndoTiles(*map, &undoItem.rect, mode);
    return redo.tiles64 != nullptr;
}

// --- Restores ------------------------------------------------------------------------------------

// Nothing when the layer or the copy is missing. A vector layer's picture is not kept but drawn
// again from the restored shapes; when that cannot be had, back (the layer as it is now, when
// given) is put back and drawn, and the restore fails.
bool RestoreLayerCopy(CMangaEngine* document, int index,
                      const std::unique_ptr<CMangaUndoLayer>& copy,
                      const std::unique_ptr<CMangaUndoLayer>* back) {
    CMangaLayer* layer = document->GetLayer(index);
    if (!layer || !copy) return true;
    if (!copy->Restore(layer, document)) return false;
    if (!layer->IsVector() || layer->RefreshAll(true)) return true;
    if (back && *back && (*back)->Restore(layer, document)) layer->RefreshAll(true);
    return false;
}

const std::unique_ptr<CMangaUndoLayer>* PresentCopy(const TUndoApply& apply, bool second) {
    if (!apply.present) return nullptr;
    return second ? &apply.present->layerCopy2 : &apply.present->layerCopy;
}

bool RestoreTwoLayers(CMangaUndoItem& item, const TUndoApply& apply) {
    CMangaEngine* document = apply.document;
    if (!RestoreLayerCopy(document, item.value1, item.layerCopy, PresentCopy(apply, false)))
        return false;
    if (!RestoreLayerCopy(document, item.value2, item.layerCopy2, PresentCopy(apply, true))) {
        RestoreLayerCopy(document, item.value1, apply.present->layerCopy, nullptr);
        return false;
    }
    document->UpdateActive();
    return true;
}

bool RestoreLayerAndSelection(CMangaUndoItem& item, const TUndoApply& apply) {
    CMangaEngine* document = apply.document;
    if (!RestoreLayerCopy(document, item.value1, item.layerCopy, PresentCopy(apply, false)))
        return false;
    CMangaSelection* selection = document->GetSelection(document->currentSelection);
    if (selection && item.tiles8) {
        if (!item.tiles8->Restore(selection->mask)) {
            RestoreLayerCopy(document, item.value1, apply.present->layerCopy, nullptr);
            return false;
        }
        // The whole mask came back, so the state recorded with it fits it.
        selection->selectionState = item.selectionState;
        selection->outline.Invalidate();
        selection->RebuildLevels();
    }
    document->UpdateActive();
    return true;
}

// The displacement image from the item's tiles, and its second copy made equal to it.
bool RestoreLiquifyMap(CMangaUndoItem& item, const TUndoApply& apply) {
    CMangaEngine* document = apply.document;
    CImageTile<CImage64, 128>* map = document->GetLiquifyMap();
    if (!map) return false;
    if (!item.tiles64) return true;
    if (!item.tiles64->Restore(*map)) return false;
    std::unique_ptr<CImageTile<CImage64, 128>> copy = NewUndoPayload<CImageTile<CImage64, 128>>();
    if (!copy || !copy->CopyFrom(*map)) {
        if (apply.present->tiles64) apply.present->tiles64->Restore(*map);
        return false;
    }
    document->liquifyMapCopy = std::move(copy);
    return true;
}

bool RestoreLiquify(CMangaUndoItem& item, const TUndoApply& apply) {
    CMangaEngine* document = apply.document;
    if (!RestoreLiquifyMap(item, apply)) return false;
    document->SetActiveLayer(item.value1);
    document->SelectLayers(item.indices);
    // Redo draws the whole reach of the displacement again, as the drag did.
    document->ApplyLiquifyToLayers(kLiquifyRedrawMode, item.rect, !apply.undo, true);
    document->BackupActiveLayer();
    return true;
}

bool RestoreLiquifyDone(CMangaUndoItem& item, const TUndoApply& apply) {
    CMangaEngine* document = apply.document;
    if (item.document && !item.document->RestoreLayersRect(document, item.indices, true))
        return false;
    if (apply.undo && !RestoreLiquifyMap(item, apply)) {
        if (apply.present->document)
            apply.present->document->RestoreLayersRect(document, item.indices, true);
        return false;
    }
    document->SetActiveLayer(item.value1);
    document->SelectLayers(item.indices);
    if (apply.undo)
        document->ApplyLiquifyToLayers(kLiquifyRedrawMode, item.rect, false, true);
    else
        document->ResetLiquify();
    document->BackupActiveLayer();
    return true;
}

bool RestoreRemovedMask(CMangaUndoItem& item, const TUndoApply& apply) {
    CMangaEngine* document = apply.document;
    CMangaLayer* layer = document->GetLayer(item.value1);
    if (!layer) return true;
    if (!apply.undo) {
        layer->RemoveMask();
        document->UpdateActive();
        return true;
    }
    // A layer that had no mask when the step was recorded gets none.
    if (!item.tilesMask || layer->HasMask()) return true;
    const int w = item.rect.w > 0 ? item.rect.w : item.tilesMask->width;
    const int h = item.rect.h > 0 ? item.rect.h : item.tilesMask->height;
    CMangaLayerMask* mask = layer->AddMask(w, h, 0);
    if (!mask) return false;
    if (!item.tilesMask->Restore(mask->image)) {
        layer->RemoveMask();
        return false;
    }
    mask->OnUpdate();
    mask->SetEnabled(item.value2 != 0);
    mask->SetOffset(item.value3, item.value4);
    layer->SetEditTarget(item.real1 == 1.0 ? 1 : 0);
    document->UpdateActive();
    return true;
}

bool RestoreMerge(CMangaUndoItem& item, const TUndoApply& apply) {
    CMangaEngine* document = apply.document;
    if (!apply.undo) {
        if (document->MergeDown(item.value1)) return true;
        // A merge that ran out of memory part way leaves both layers changed; the undo item
        // holds them as they are before this redo.
        RestoreLayerCopy(document, item.value1, apply.present->layerCopy, nullptr);
        RestoreLayerCopy(document, item.value2, apply.present->layerCopy2, nullptr);
        return false;
    }
    CMangaObjectList& list = document->layers;
    const CMangaObjectList::TSelectionState before = list.SaveSelection();
    // The upper layer comes back first: its insert can be taken back without a trace.
    if (!apply.history->InsertLayerCopy(document, &item, item.value1)) return false;
    const int lowerIndex = item.value2 < item.value1 ? item.value2 : item.value2 + 1;
    CMangaLayer* lower = document->GetLayer(lowerIndex);
    if (lower && item.layerCopy2) {
        if (!item.layerCopy2->Restore(lower, document)) {
            list.RemoveAt(item.value1);
            list.RestoreSelection(before);
            return false;
        }
        lower->MarkChanged();
    }
    document->SetActiveLayer(item.value1);
    return true;
}

// The order-restore of code 24: the layers are put in the order of the stored ids and given the
// stored parents, each when the document still has as many layers as the list holds.
bool RestoreOrder(CMangaUndoItem& item, const TUndoApply& apply) {
    CMangaEngine* document = apply.document;
    CMangaObjectList& list = document->layers;
    std::vector<CMangaLayer*> order;
    std::vector<char> taken;
    if (size_t(list.GetCount()) == item.ids.size() &&
        MatchLayersById(list, item.ids, order, taken)) {
        Rearrange(list, order);
        list.ClearSelection();
        list.FixSelection();
    }
    if (size_t(list.GetCount()) == item.indices.size()) Reparent(document, item.indices);
    document->SetActiveLayer(item.value1);
    return true;
}

// The folder-restore of code 32: every layer back at the place and with the properties of its
// stored block; the folder the combine made goes on undo and comes back on redo.
bool RestoreFolders(CMangaUndoItem& item, const TUndoApply& apply) {
    CMangaEngine* document = apply.document;
    CMangaObjectList& list = document->layers;
    const std::vector<CMangaLayerProp>& blocks = item.layerProps;
    for (const CMangaLayerProp& block : blocks)
        if (!IsStorableProp(block)) return false;

    const CMangaObjectList::TSelectionState before = list.SaveSelection();
    bool created = false;
    if (!apply.undo) {
        for (const CMangaLayerProp& block : blocks) {
            if (document->GetLayerById(block.id)) continue;
            CMangaLayer* folder = list.Insert(0);
            if (!folder) return false;
            if (!folder->Init(kLayerFolder, document->GetWidth(), document->GetHeight(),
                              document) ||
                !folder->SetProp(block)) {
                list.RemoveAt(0);
                list.RestoreSelection(before);
                return false;
            }
            created = true;
            break;
        }
    }

    std::vector<int32_t> ids;
    ids.reserve(blocks.size());
    for (const CMangaLayerProp& block : blocks) ids.push_back(block.id);
    std::vector<CMangaLayer*> order;
    std::vector<char> taken;
    const bool matched = MatchLayersById(list, ids, order, taken);
    // Only the folder the combine made may be left over; anything else means the document is
    // not the one the step was recorded on, and nothing is changed.
    const size_t leftOver = size_t(list.GetCount()) - order.size();
    if (!matched || leftOver > 1) {
        if (created) {
            list.RemoveAt(0);
            list.RestoreSelection(before);
        }
        return false;
    }
    for (int i = 0; i < list.GetCount(); ++i)
        if (!taken[size_t(i)]) order.push_back(list.GetItem(i));
    Rearrange(list, order);
    for (int i = list.GetCount() - 1; i >= static_cast<int>(blocks.size()); --i) list.RemoveAt(i);
    for (size_t l = 0; l < blocks.size(); ++l) list.GetItem(int32_t(l))->SetProp(blocks[l]);
    document->SetActiveLayer(item.value1);
    list.ClearSelection();
    for (int32_t i : item.indices) list.SetSelected(i, true);
    list.FixSelection();
    return true;
}

bool RestoreProps(CMangaUndoItem& item, const TUndoApply& apply) {
    CMangaEngine* document = apply.document;
    const size_t n = std::min(item.indices.size(), item.layerProps.size());
    // Checked first, so that a block SetProp refuses leaves every layer as it was.
    for (size_t i = 0; i < n; ++i)
        if (document->GetLayer(item.indices[i]) && !IsStorableProp(item.layerProps[i]))
            return false;
    for (size_t i = 0; i < n; ++i)
        if (CMangaLayer* layer = document->GetLayer(item.indices[i]))
            layer->SetProp(item.layerProps[i]);
    // A blend mode to or from pass-through changes what the layers composite through.
    document->RebuildThroughLists(false);
    return true;
}

// What the layer move of code 34 does to one layer: 1 moved, 0 a kind it leaves, -1 a move
// that cannot be had (the layer as it was). Shapes with kept places, and pen strokes kept, are
// left for those.
int MoveListedLayer(CMangaLayer* layer, int dx, int dy, bool placesKept, bool strokesKept) {
    if (layer->IsPen() && strokesKept) {
        // Of what the move carries, only the mask is left here; the strokes are put back whole.
        const bool maskMoves =
            layer->HasMask() && (layer->GetMaskLink() != 0 || layer->GetEditTarget() == 1);
        return !maskMoves || layer->MoveMask(dx, dy) ? 1 : -1;
    }
    if (layer->IsBitmapOrPen() || layer->IsText() || (layer->IsFolder() && layer->HasMask()))
        return layer->MoveTarget(dx, dy) ? 1 : -1;
    if (layer->IsVector()) {
        if (!placesKept) layer->GetVectorList().Offset(dx, dy);
        return 1;
    }
    return 0;
}

bool RestoreMoveMany(CMangaUndoItem& item, const TUndoApply& apply) {
    CMangaEngine* document = apply.document;
    // An offset of INT_MIN has no opposite.
    if (item.value2 == INT32_MIN || item.value3 == INT32_MIN) return false;
    const int dx = apply.undo ? -item.value2 : item.value2;
    const int dy = apply.undo ? -item.value3 : item.value3;
    // A step from before shapes had kept places moves them by the offset.
    const bool placesKept = !item.places.empty();
    // Pen strokes are kept with their count per pen layer.
    const bool strokesKept = !item.ids.empty();
    std::vector<CMangaLayer*> moved;
    for (int32_t index : item.indices) {
        CMangaLayer* layer = document->GetLayer(index);
        if (!layer) continue;
        const int result = MoveListedLayer(layer, dx, dy, placesKept, strokesKept);
        if (result < 0) {
            for (auto it = moved.rbegin(); it != moved.rend(); ++it)
                MoveListedLayer(*it, -dx, -dy, placesKept, strokesKept);
            return false;
        }
        if (result > 0) moved.push_back(layer);
    }
    const auto takeBack = [&]() {
        for (auto it = moved.rbegin(); it != moved.rend(); ++it)
            MoveListedLayer(*it, -dx, -dy, placesKept, strokesKept);
        if (apply.present) {
            PutLayouts(document, *apply.present);
            PutListedShapePlaces(document, apply.present->indices, apply.present->places);
            if (strokesKept)
                PutListedPenStrokes(document, apply.present->indices,
                                    apply.present->penStroke.get(), apply.present->ids);
        }
    };
    if (!PutLayouts(document, item) ||
        (placesKept && !PutListedShapePlaces(document, item.indices, item.places)) ||
        (strokesKept &&
         !PutListedPenStrokes(document, item.indices, item.penStroke.get(), item.ids))) {
        takeBack();
        return false;
    }
    // Vector layers are drawn again from their moved shapes; one that cannot be takes the whole
    // move back.
    const auto refresh = [&]() {
        bool drawn = true;
        for (CMangaLayer* layer : moved) {
            if (layer->IsFolder()) apply.view->OnMaskChanged(layer);
            drawn &= apply.view->OnLayerReplaced(layer, layer == document->layers.GetCurrentItem());
        }
        return drawn;
    };
    if (refresh()) return true;
    takeBack();
    refresh();
    return false;
}

// The layers of a per-layer move, one per triple, in the order listed.
std::vector<int32_t> MovedEachLayers(const CMangaUndoItem& item) {
    std::vector<int32_t> layers;
    for (size_t k = 0; k + 2 < item.indices.size(); k += 3) layers.push_back(item.indices[k]);
    return layers;
}

bool RestoreMoveEach(CMangaUndoItem& item, const TUndoApply& apply) {
    CMangaEngine* document = apply.document;
    std::vector<CMangaEngine::TLayerOffset> moves;
    moves.reserve(item.indices.size() / 3);
    for (size_t k = 0; k + 2 < item.indices.size(); k += 3)
        moves.push_back({item.indices[k], item.indices[k + 1], item.indices[k + 2]});
    const std::vector<int32_t> layers = MovedEachLayers(item);
    const auto takeBack = [&]() {
        document->OffsetLayers(moves, !apply.undo);
        if (apply.present) {
            PutLayouts(document, *apply.present);
            PutListedShapePlaces(document, layers, apply.present->places);
        }
    };
    if (!document->OffsetLayers(moves, apply.undo)) return false;
    // A step from before shapes had kept places has none to put back.
    if (!PutLayouts(document, item) ||
        (!item.places.empty() && !PutListedShapePlaces(document, layers, item.places))) {
        takeBack();
        return false;
    }
    // Vector layers are drawn again from their shapes; one that cannot be takes the step back.
    const auto redraw = [&]() {
        bool drawn = true;
        for (int32_t i : layers)
            if (CMangaLayer* layer = document->GetLayer(i); layer && layer->IsVector())
                drawn &= apply.view->OnLayerReplaced(layer, false);
        return drawn;
    };
    if (item.places.empty() || redraw()) return true;
    takeBack();
    redraw();
    return false;
}

}  // namespace

// --- Layouts of moves and turns ------------------------------------------------------------------

void CaptureLayouts(const CMangaUndoItem& undoItem, CMangaUndoItem& redo, CMangaEngine* document) {
    redo.layouts.clear();
    for (const auto& kept : undoItem.layouts)
        if (const CMangaLayer* layer = document->GetLayer(kept.first))
            redo.layouts.emplace_back(kept.first, layer->GetLayout());
}

bool PutLayouts(CMangaEngine* document, const CMangaUndoItem& item) {
    for (const auto& kept : item.layouts) {
        CMangaLayer* layer = document->GetLayer(kept.first);
        if (layer && !layer->SetLayout(kept.second)) return false;
    }
    return true;
}

// --- Capture and restore of codes 13 to 35 -------------------------------------------------------

bool CaptureLayerStep(const CMangaUndoItem& undoItem, CMangaUndoItem& redo, CMangaEngine* document,
                      int compression) {
    switch (undoItem.code) {
        case UNDO_LAYER:
        case UNDO_LAYER_ADD:
            return CaptureLayerCopy(document, undoItem.value1, redo.layerCopy);
        case UNDO_LAYER2:
            return CaptureLayerCopy(document, undoItem.value1, redo.layerCopy) &&
                   CaptureLayerCopy(document, undoItem.value2, redo.layerCopy2);
        case UNDO_LAYER_SELECT: {
            if (!CaptureLayerCopy(document, undoItem.value1, redo.layerCopy)) return false;
            const CMangaSelection* selection = document->GetSelection(document->currentSelection);
            if (!selection) return true;
            redo.tiles8 = SaveUndoTiles(selection->mask, nullptr, compression);
            redo.selectionState = selection->selectionState;
            return redo.tiles8 != nullptr;
        }
        case UNDO_LAYER_INDEX:
            redo.indices = undoItem.indices;
            redo.document = NewUndoPayload<CMangaUndoDocument>();
            return redo.document &&
                   redo.document->CaptureLayers(document, undoItem.indices, undoItem.value1 == 1);
        case UNDO_LAYER_INDEX_RECT:
            redo.indices = undoItem.indices;
            redo.document = NewUndoPayload<CMangaUndoDocument>();
            return redo.document && redo.document->CaptureLayersRect(document, undoItem.indices,
                                                                     undoItem.rect, false);
        case UNDO_LAYER_LIQUIFY:
            redo.indices = undoItem.indices;
            return CaptureLiquifyMap(undoItem, redo, document, compression);
        case UNDO_LAYER_LIQUIFY_DONE:
            redo.indices = undoItem.indices;
            redo.document = NewUndoPayload<CMangaUndoDocument>();
            if (!redo.document ||
                !redo.document->CaptureLayersRect(document, undoItem.indices, undoItem.rect, true))
                return false;
            return CaptureLiquifyMap(undoItem, redo, document, compression);
        case UNDO_LAYER_CANCEL_FOLDER:
            redo.indices = undoItem.indices;
            return true;
        case UNDO_LAYER_MOVE:
            CaptureLayouts(undoItem, redo, document);
            return true;
        case UNDO_LAYER_MOVE_MANY:
            redo.indices = undoItem.indices;
            CaptureLayouts(undoItem, redo, document);
            if (!undoItem.ids.empty() &&
                !KeepListedPenStrokes(document, undoItem.indices, redo.penStroke, redo.ids))
                return false;
            return undoItem.places.empty() ||
                   KeepListedShapePlaces(document, undoItem.indices, redo.places);
        case UNDO_LAYER_MOVE_EACH:
            redo.indices = undoItem.indices;
            CaptureLayouts(undoItem, redo, document);
            return undoItem.places.empty() ||
                   KeepListedShapePlaces(document, MovedEachLayers(undoItem), redo.places);
        case UNDO_LAYER_INSERT:
            redo.indices = ParentIds(document);
            return true;
        case UNDO_LAYER_INSERT_MANY: {
            const CMangaObjectList* list = document->GetLayers();
            redo.ids.resize(size_t(list->GetCount()));
            for (int32_t i = 0; i < list->GetCount(); ++i)
                redo.ids[size_t(i)] = list->GetItem(i)->GetId();
            redo.indices = ParentIds(document);
            redo.value1 = list->GetCurrent();
            return true;
        }
        case UNDO_LAYER_PROP: {
            const CMangaLayer* layer = document->GetLayer(undoItem.value1);
            if (!layer) return true;
            redo.layerProp = NewUndoPayload<CMangaLayerProp>(layer->GetProp());
            redo.effectSettings =
                NewUndoPayload<TUndoEffectSettings>(UndoEffectSettingsOf(layer->GetEffect()));
            return redo.layerProp && redo.effectSettings;
        }
        case UNDO_LAYER_PROP_MANY:
            redo.indices = undoItem.indices;
            redo.layerProps.reserve(undoItem.indices.size());
            for (int32_t i : undoItem.indices) {
                const CMangaLayer* layer = document->GetLayer(i);
                redo.layerProps.push_back(layer ? layer->GetProp() : CMangaLayerProp());
            }
            return true;
        case UNDO_LAYER_PROP_LM: {
            const CMangaLayer* layer = document->GetLayer(undoItem.value1);
            redo.value2 = layer && layer->HasMask() && layer->GetMask()->IsEnabled() ? 1 : 0;
            redo.value3 = layer ? layer->GetEditTarget() : 0;
            return true;
        }
        case UNDO_LAYER_VISIBLES: {
            const CMangaObjectList* list = document->GetLayers();
            redo.indices.resize(size_t(list->GetCount()));
            for (int32_t i = 0; i < list->GetCount(); ++i)
                redo.indices[size_t(i)] = list->GetItem(i)->GetVisible() ? 1 : 0;
            return true;
        }
        case UNDO_LAYER_COMBINE_IN_FOLDER:
            redo.layerProps = document->SaveLayerProps();
            redo.value1 = document->GetLayers()->GetCurrent();
            redo.indices = document->GetLayers()->GetSelectedIndices();
            return true;
        default:
            // 21, 25, 26, 27 and 33 need nothing beyond the plain fields.
            return true;
    }
}

bool RestoreLayerStep(CMangaUndoItem& item, const TUndoApply& apply) {
    CMangaEngine* document = apply.document;
    CMangaObjectList& list = document->layers;
    switch (item.code) {
        case UNDO_LAYER:
            if (!RestoreLayerCopy(document, item.value1, item.layerCopy, PresentCopy(apply, false)))
                return false;
            document->UpdateActive();
            return true;
        case UNDO_LAYER2:
            return RestoreTwoLayers(item, apply);
        case UNDO_LAYER_SELECT:
            return RestoreLayerAndSelection(item, apply);
        case UNDO_LAYER_INDEX:
            if (item.document && !item.document->RestoreLayers(document, item.indices))
                return false;
            document->UpdateActive();
            return true;
        case UNDO_LAYER_INDEX_RECT:
            if (item.document && !item.document->RestoreLayersRect(document, item.indices, false))
                return false;
            document->UpdateActive();
            return true;
        case UNDO_LAYER_LIQUIFY:
            return RestoreLiquify(item, apply);
        case UNDO_LAYER_LIQUIFY_DONE:
            return RestoreLiquifyDone(item, apply);
        case UNDO_LAYER_ADD:
            if (apply.undo) {
                list.RemoveAt(item.value1);
                if (list.GetCount() > 0)
                    document->SetActiveLayer(item.value2);
                else
                    document->UpdateActive();
                return true;
            }
            if (!apply.history->InsertLayerCopy(document, &item, item.value1)) return false;
            document->UpdateActive();
            return true;
        case UNDO_LAYER_DELETE:
            if (apply.undo) {
                if (!apply.history->InsertLayerCopy(document, &item, item.value1)) return false;
                document->UpdateActive();
                return true;
            }
            list.RemoveAt(item.value1);
            if (list.GetCount() > 0) document->SetActiveLayer(item.value1 - 1);
            document->UpdateActive();
            return true;
        case UNDO_LAYER_CANCEL_FOLDER:
            if (!apply.undo) {
                document->CancelFolder(item.value1);
                return true;
            }
            if (!apply.history->InsertLayerCopy(document, &item, item.value1)) return false;
            Reparent(document, item.indices);
            document->UpdateActive();
            return true;
        case UNDO_LAYER_INSERT:
            // A move into a folder may keep the index, so the parents are given back even when
            // the list refuses the move.
            if (apply.undo)
                list.Move(item.value2, item.value1);
            else
                list.Move(item.value1, item.value2);
            Reparent(document, item.indices);
            document->UpdateActive();
            return true;
        case UNDO_LAYER_INSERT_MANY:
            return RestoreOrder(item, apply);
        case UNDO_LAYER_ADD_LM: {
            CMangaLayer* layer = document->GetLayer(item.value1);
            if (!layer) return true;
            if (apply.undo)
                layer->RemoveMask();
            else if (!layer->HasMask() && !layer->AddMask())
                return false;
            // The engine's mask backup must follow, or the next mask stroke records from a
            // mask that is gone.
            document->UpdateActive();
            return true;
        }
        case UNDO_LAYER_REMOVE_LM:
            return RestoreRemovedMask(item, apply);
        case UNDO_LAYER_MERGE:
            return RestoreMerge(item, apply);
        case UNDO_LAYER_PROP: {
            CMangaLayer* layer = document->GetLayer(item.value1);
            if (!layer || !item.layerProp) return true;
            if (!layer->SetProp(*item.layerProp)) return false;
            if (item.effectSettings) {
                CMangaLayerEffect& effect = layer->GetEffect();
                effect.type = item.effectSettings->kind;
                effect.edgeWidth = item.effectSettings->edgeWidth;
                effect.edgeAlpha = item.effectSettings->alpha;
                effect.ignoreBorder = item.effectSettings->ignore != 0;
            }
            layer->RefreshHalftone();
            layer->OnUpdate();
            document->RebuildThroughLists(false);
            return true;
        }
        case UNDO_LAYER_PROP_MANY:
            return RestoreProps(item, apply);
        case UNDO_LAYER_PROP_LM: {
            CMangaLayer* layer = document->GetLayer(item.value1);
            if (layer && layer->HasMask()) {
                layer->GetMask()->SetEnabled(item.value2 == 1);
                // Switching the mask off sends editing to the pixels; undo gives the mask back.
                layer->SetEditTarget(item.value3);
                layer->OnUpdate();
            }
            return true;
        }
        case UNDO_LAYER_VISIBLES: {
            const int n = std::min(list.GetCount(), static_cast<int>(item.indices.size()));
            for (int i = 0; i < n; ++i)
                document->GetLayer(i)->SetVisible(item.indices[size_t(i)] == 1 ? 1 : 0);
            return true;
        }
        case UNDO_LAYER_COMBINE_IN_FOLDER:
            return RestoreFolders(item, apply);
        case UNDO_LAYER_MOVE: {
            CMangaLayer* layer = document->GetLayer(item.value1);
            if (!layer) return true;
            // An offset of INT_MIN has no opposite.
            if (item.value2 == INT32_MIN || item.value3 == INT32_MIN) return false;
            const int dx = apply.undo ? -item.value2 : item.value2;
            const int dy = apply.undo ? -item.value3 : item.value3;
            if (!layer->MoveTarget(dx, dy)) return false;
            if (!PutLayouts(document, item)) {
                layer->MoveTarget(-dx, -dy);
                if (apply.present) PutLayouts(document, *apply.present);
                return false;
            }
            apply.view->OnLayerChanged(layer);
            return true;
        }
        case UNDO_LAYER_MOVE_MANY:
            return RestoreMoveMany(item, apply);
        case UNDO_LAYER_MOVE_EACH:
            return RestoreMoveEach(item, apply);
        default:
            return true;
    }
}

// --- Inserting a layer from a copy ---------------------------------------------------------------

bool CMangaUndo::InsertLayerCopy(CMangaEngine* document, CMangaUndoItem* item, int index) {
    if (!document || !item || !item->layerCopy || !item->layerCopy->layer) return false;
    CMangaObjectList& list = document->layers;
    if (index < 0 || index > list.GetCount()) return false;
    const CMangaObjectList::TSelectionState before = list.SaveSelection();
    CMangaLayer* layer = list.Insert(index);
    if (!layer) return false;
    // A vector layer's picture is drawn from its shapes, which is part of the insert.
    if (!item->layerCopy->Restore(layer, document) ||
        (layer->IsVector() && !layer->RefreshAll(true))) {
        list.RemoveAt(index);
        list.RestoreSelection(before);
        return false;
    }
    layer->MarkChanged();
    return true;
}

}  // namespace neet
