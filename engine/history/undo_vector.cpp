// The history of vector shapes: the push operations of the shape codes, their redo capture and
// their restore. Every restore that could run out of memory makes its copies before it touches
// the list, so a refusal leaves the layer as it was.
#include "engine/history/undo_vector.h"

#include <memory>
#include <utility>

#include "base/numeric/math_util.h"
#include "base/system/alloc_fault.h"
#include "base/system/clock.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/history/undo_apply_internal.h"
#include "engine/layer/layer.h"
#include "engine/vector/vector_layer.h"

namespace neet {

namespace {

bool HasImage(int kind) {
    return kind == kShapeBitmap || kind == kShapeText || kind == kShapeScene;
}

// A deep copy; null when memory runs out (a bitmap that could not be copied counts).
std::unique_ptr<CShapeObject> CopyShape(const CShapeObject& source) {
    std::unique_ptr<CShapeObject> copy = NewUndoPayload<CShapeObject>();
    if (!copy) return nullptr;
    copy->CopyFrom(source, source.owner);
    if (HasImage(source.GetKind()) && copy->depth != source.depth) return nullptr;
    return copy;
}

TUndoShapePlace PlaceOf(const CShapeObject& shape) {
    TUndoShapePlace place;
    place.box = shape.box;
    place.points = shape.points;
    place.curvePoints = shape.curvePoints;
    place.angle = shape.angle;
    return place;
}

void PutPlace(CShapeObject& shape, const TUndoShapePlace& place) {
    shape.box = place.box;
    shape.points = place.points;
    shape.curvePoints = place.curvePoints;
    shape.angle = place.angle;
}

// The shapes a move or a turn takes: selected and visible, ascending.
std::vector<int32_t> MovedShapes(const CShapeList& list) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        if (list.IsSelected(i) && list.GetItem(i)->style.visible) out.push_back(i);
    return out;
}

// False when memory runs out; an index that names no shape keeps an empty place.
bool KeepPlaces(const CShapeList& list, const std::vector<int32_t>& indices,
                std::vector<TUndoShapePlace>& places) {
    if (!AllocationAllowed()) return false;
    places.clear();
    places.reserve(indices.size());
    for (int32_t i : indices) {
        const CShapeObject* shape = list.GetItem(i);
        places.push_back(shape ? PlaceOf(*shape) : TUndoShapePlace());
    }
    return true;
}

// The vector layer of a step; null when value1 names none.
CMangaLayer* VectorLayerOf(CMangaEngine* document, const CMangaUndoItem& item) {
    CMangaLayer* layer = document ? document->GetLayer(item.value1) : nullptr;
    return layer && layer->IsVector() ? layer : nullptr;
}

void SelectItem(CShapeList& list, int32_t i) {
    if (i < 0 || i >= list.GetCount()) return;
    list.SetCurrent(i);
    list.SelectOnly(i);
}

// A copy of source as a new shape at index (past the end: appended), current and alone selected.
bool InsertCopy(CShapeList& list, int32_t index, const CShapeObject& source) {
    std::unique_ptr<CShapeObject> copy = CopyShape(source);
    if (!copy || !list.Insert(index)) return false;
    std::unique_ptr<CShapeObject> blank(list.GetItems().Exchange(list.GetCurrent(), copy.get()));
    copy.release();
    return true;
}

void RemoveAndSelectBelow(CShapeList& list, int32_t index) {
    list.RemoveAt(index);
    if (list.GetCount() > 0) SelectItem(list, index - 1);
}

// The layer's image, derived images and thumbnail drawn anew, and the composite told. False when
// the image could not be drawn.
bool Redraw(CMangaLayer* layer, CMangaEngine* document) {
    const bool drawn = layer->RefreshAll(true);
    document->MarkChangedWithParents(layer);
    return drawn;
}

void RestoreMoves(CMangaUndoItem& item, bool undo, CMangaLayer* layer) {
    CMangaLayerVector& vector = layer->GetVectorList();
    CShapeList& list = vector.GetList();
    const bool exact = item.places.size() == item.indices.size();
    const double sign = undo ? -1.0 : 1.0;
    for (size_t k = 0; k < item.indices.size(); ++k) {
        CShapeObject* shape = list.GetItem(item.indices[k]);
        if (!shape) continue;
        if (exact)
            PutPlace(*shape, item.places[k]);
        else if (item.code == UNDO_VECTOR_MOVES)
            shape->Offset(TruncToInt(sign * item.real1), TruncToInt(sign * item.real2));
        else
            shape->Rotate(sign * item.real1, item.real2, item.real3);
        shape->Refresh();
    }
    vector.ClearSelection(std::vector<int>(item.indices.begin(), item.indices.end()));
    // The current shape as it was, when it is among the selected ones.
    if (list.IsSelected(item.value3)) list.SetCurrent(item.value3);
}

enum TShapeChange { kChangedNothing, kChanged, kRefused };

// The list part of a restore: what the item says, in the direction given.
TShapeChange ChangeShapes(CMangaUndoItem& item, bool undo, CMangaLayer* layer) {
    CShapeList& list = layer->GetVectorList().GetList();
    CShapeObject* shape = list.GetItem(item.value2);
    switch (item.code) {
        case UNDO_VECTOR: {
            if (!shape || !item.shape) return kChangedNothing;
            std::unique_ptr<CShapeObject> copy = CopyShape(*item.shape);
            if (!copy) return kRefused;
            std::unique_ptr<CShapeObject> old(list.GetItems().Exchange(item.value2, copy.get()));
            copy.release();
            return kChanged;
        }
        case UNDO_VECTOR_ADD:
        case UNDO_VECTOR_DELETE: {
            // Undoing an add and redoing a removal take the shape away; the others put it back.
            if ((item.code == UNDO_VECTOR_ADD) == undo) {
                if (!shape) return kChangedNothing;
                RemoveAndSelectBelow(list, item.value2);
                return kChanged;
            }
            if (!item.shape) return kChangedNothing;
            return InsertCopy(list, item.value2, *item.shape) ? kChanged : kRefused;
        }
        case UNDO_VECTOR_PROP:
            if (!shape || !item.shapeStyle) return kChangedNothing;
            shape->style = *item.shapeStyle;
            shape->PrepareThumbnail();
            shape->Refresh();
            return kChanged;
        case UNDO_VECTOR_INSERT: {
            const int32_t from = undo ? item.value2 : item.value3;
            const int32_t to = undo ? item.value3 : item.value2;
            if (!list.Move(to, from)) return kChangedNothing;
            SelectItem(list, to);
            return kChanged;
        }
        case UNDO_VECTOR_MOVES:
        case UNDO_VECTOR_ROTATES:
            RestoreMoves(item, undo, layer);
            return kChanged;
        default:
            return kChangedNothing;
    }
}

}  // namespace

int64_t UndoShapeMemorySize(const CShapeObject* shape) {
    if (!shape) return 0;
    int64_t bytes = static_cast<int64_t>(sizeof(CShapeObject));
    bytes += static_cast<int64_t>(shape->image32.GetMemorySize() + shape->image8.GetMemorySize() +
                                  shape->image1.GetMemorySize());
    bytes += static_cast<int64_t>(shape->points.size() * sizeof(TPoint2) +
                                  shape->curvePoints.size() * sizeof(TPoint3Value));
    return bytes;
}

int64_t UndoPlacesMemorySize(const std::vector<TUndoShapePlace>& places) {
    int64_t bytes = 0;
    for (const TUndoShapePlace& p : places)
        bytes += static_cast<int64_t>(sizeof(TUndoShapePlace) + p.points.size() * sizeof(TPoint2) +
                                      p.curvePoints.size() * sizeof(TPoint3Value));
    return bytes;
}

namespace {

// The vector layers among the listed ones, in list order.
std::vector<CMangaLayer*> ListedVectorLayers(const CMangaEngine* document,
                                             const std::vector<int32_t>& layers) {
    std::vector<CMangaLayer*> out;
    if (!document) return out;
    for (int32_t i : layers) {
        CMangaLayer* layer = document->GetLayer(i);
        if (layer && layer->IsVector()) out.push_back(layer);
    }
    return out;
}

}  // namespace

bool KeepListedShapePlaces(const CMangaEngine* document, const std::vector<int32_t>& layers,
                           std::vector<TUndoShapePlace>& places) {
    places.clear();
    for (const CMangaLayer* layer : ListedVectorLayers(document, layers)) {
        const CShapeList& list = layer->GetVectorList().GetList();
        for (int32_t i = 0; i < list.GetCount(); ++i) {
            if (!AllocationAllowed()) return false;
            places.push_back(PlaceOf(*list.GetItem(i)));
        }
    }
    return true;
}

bool PutListedShapePlaces(CMangaEngine* document, const std::vector<int32_t>& layers,
                          const std::vector<TUndoShapePlace>& places) {
    const std::vector<CMangaLayer*> vectors = ListedVectorLayers(document, layers);
    size_t count = 0;
    for (const CMangaLayer* layer : vectors) count += size_t(layer->GetVectorList().GetCount());
    if (count != places.size()) return false;
    size_t k = 0;
    for (CMangaLayer* layer : vectors) {
        CShapeList& list = layer->GetVectorList().GetList();
        for (int32_t i = 0; i < list.GetCount(); ++i) {
            CShapeObject* shape = list.GetItem(i);
            PutPlace(*shape, places[k++]);
            shape->Refresh();
        }
    }
    return true;
}

// --- Redo capture and restore --------------------------------------------------------------------

bool CaptureVectorStep(const CMangaUndoItem& undoItem, CMangaUndoItem& redo,
                       CMangaEngine* document) {
    const CMangaLayer* layer = VectorLayerOf(document, undoItem);
    if (!layer) return true;
    const CShapeList& list = layer->GetVectorList().GetList();
    const CShapeObject* shape = list.GetItem(undoItem.value2);
    switch (undoItem.code) {
        case UNDO_VECTOR:
        case UNDO_VECTOR_ADD:
            if (!shape) return true;
            redo.shape = CopyShape(*shape);
            return redo.shape != nullptr;
        case UNDO_VECTOR_PROP:
            if (!shape) return true;
            redo.shapeStyle = NewUndoPayload<TShapeStyle>(shape->style);
            return redo.shapeStyle != nullptr;
        case UNDO_VECTOR_MOVES:
        case UNDO_VECTOR_ROTATES:
            redo.indices = undoItem.indices;
            redo.value3 = list.GetCurrent();
            if (undoItem.places.size() != undoItem.indices.size()) return true;
            return KeepPlaces(list, redo.indices, redo.places);
        default:
            // The removal and the reordering keep only indices.
            return true;
    }
}

bool RestoreVectorStep(CMangaUndoItem& item, const TUndoApply& apply) {
    CMangaLayer* layer = VectorLayerOf(apply.document, item);
    if (!layer) return true;
    switch (ChangeShapes(item, apply.undo, layer)) {
        case kChangedNothing:
            return true;
        case kRefused:
            return false;
        case kChanged:
            break;
    }
    if (Redraw(layer, apply.document)) return true;
    // The picture could not be had: the other item, which describes the shapes as they were,
    // takes the change back, and the layer is drawn again from them.
    if (apply.present) ChangeShapes(*apply.present, !apply.undo, layer);
    Redraw(layer, apply.document);
    return false;
}

// --- Push operations -----------------------------------------------------------------------------

namespace {

// A staged step: the item and when its capture began.
struct TVectorStage {
    TVectorStage(int code, int layerIndex, int shapeIndex, const std::string& label)
        : started(GetTimeMs()) {
        item.code = code;
        item.label = label;
        item.value1 = layerIndex;
        item.value2 = shapeIndex;
    }
    CMangaUndoItem item;
    int64_t started;
};

// Keeps a copy of the whole shape as it stands, what undo of a change or a delete puts back;
// false for no shape or when the copy could not be had.
bool StageShapeCopy(TVectorStage& stage, const CShapeObject* shape) {
    if (!shape) return false;
    stage.item.shape = CopyShape(*shape);
    return stage.item.shape != nullptr;
}

// Keeps which shapes a move or rotation of the list's selected shapes takes, the current one
// and where each stood; false when the places could not be kept.
bool StageMovedShapes(TVectorStage& stage, const CShapeList& list) {
    stage.item.indices = MovedShapes(list);
    stage.item.value3 = list.GetCurrent();
    return KeepPlaces(list, stage.item.indices, stage.item.places);
}

}  // namespace

bool CMangaUndo::PushVector(const CShapeObject* shape, int layerIndex, int shapeIndex,
                            const std::string& label) {
    TVectorStage stage(UNDO_VECTOR, layerIndex, shapeIndex, label);
    return StageShapeCopy(stage, shape) && CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushVectorAdd(int layerIndex, int shapeIndex, const std::string& label) {
    TVectorStage stage(UNDO_VECTOR_ADD, layerIndex, shapeIndex, label);
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushVectorDelete(const CShapeObject* shape, int layerIndex, int shapeIndex,
                                  const std::string& label) {
    TVectorStage stage(UNDO_VECTOR_DELETE, layerIndex, shapeIndex, label);
    return StageShapeCopy(stage, shape) && CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushVectorProp(const CShapeObject* shape, int layerIndex, int shapeIndex,
                                const std::string& label) {
    if (!shape) return false;
    TVectorStage stage(UNDO_VECTOR_PROP, layerIndex, shapeIndex, label);
    if (!(stage.item.shapeStyle = NewUndoPayload<TShapeStyle>(shape->style))) return false;
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushVectorInsert(int layerIndex, int from, int to, const std::string& label) {
    // Undo moves the shape from where it stands (value2) back to where it stood (value3).
    TVectorStage stage(UNDO_VECTOR_INSERT, layerIndex, to, label);
    stage.item.value3 = from;
    return CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushVectorMoves(const CMangaLayer* layer, int layerIndex, double dx, double dy,
                                 const std::string& label) {
    if (!layer || !layer->IsVector()) return false;
    TVectorStage stage(UNDO_VECTOR_MOVES, layerIndex, 0, label);
    const CShapeList& list = layer->GetVectorList().GetList();
    stage.item.real1 = dx;
    stage.item.real2 = dy;
    return StageMovedShapes(stage, list) && CommitStaged(stage.item, stage.started);
}

bool CMangaUndo::PushVectorRotates(const CMangaLayer* layer, int layerIndex, double angle,
                                   double cx, double cy, const std::string& label) {
    if (!layer || !layer->IsVector()) return false;
    TVectorStage stage(UNDO_VECTOR_ROTATES, layerIndex, 0, label);
    const CShapeList& list = layer->GetVectorList().GetList();
    stage.item.real1 = angle;
    stage.item.real2 = cx;
    stage.item.real3 = cy;
    return StageMovedShapes(stage, list) && CommitStaged(stage.item, stage.started);
}

}  // namespace neet
