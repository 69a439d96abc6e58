// The commands that change which layers a document holds and where they stand: drops of the layer
// panel, duplicating and deleting layers and masks, and moving layers (the pending move of a drag
// or nudge, its commit as one step, the align command and per-layer moves).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/system/wait_cursor.h"
#include "engine/command/command_scopes_internal.h"
#include "engine/command/controller.h"
#include "engine/command/pen_commands.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/history/undo_pen.h"
#include "engine/history/undo_vector.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "engine/selection/selection.h"
#include "engine/vector/shape_snap.h"
#include "engine/vector/vector_layer.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

constexpr int kPlacedFlags = refresh::LAYER_R | refresh::CHILD | refresh::NAVI_R;
constexpr int kMaskRemovedFlags = refresh::LAYER_R | refresh::CHILD | refresh::NAVI_R;
constexpr int kMovedFlags = refresh::LAYER | refresh::OBJECT | refresh::NAVI_R | refresh::CHILD;
constexpr int kNotMovedFlags = refresh::CHILD;

// --- Drops ---------------------------------------------------------------------------------------

// The folder a drop puts layers into: the given one, or for -1 the folder of the layer below the
// drop position (the top level when there is none).
int32_t DropParent(const CMangaEngine& engine, int position, int32_t parentId) {
    if (parentId != -1) return parentId;
    const CMangaLayer* below = engine.GetLayer(position - 1);
    return below ? below->GetParentId() : -1;
}

// A parent id a layer may take: the top level or a folder of the document.
bool IsFolderId(const CMangaEngine& engine, int32_t id) {
    if (id == -1) return true;
    const CMangaLayer* layer = engine.GetLayerById(id);
    return layer && layer->IsFolder();
}

// After a layer structure change: every cached view tile is stale, the content bounds follow,
// and the folders holding the change are marked changed.
void NotifyStructure(CMangaEngine& engine, CMangaDocumentView& view, CMangaLayer* changed) {
    view.InvalidateCache();
    engine.UpdateLayerBounds();
    if (changed) engine.MarkChangedWithParents(changed);
    engine.SetModified();
}

// --- Moves ---------------------------------------------------------------------------------------

// floor(v + 0.5) kept inside int; a value that is no number moves nothing.
int RoundMove(double v) {
    if (!std::isfinite(v)) return 0;
    const double r = std::floor(v + 0.5);
    if (r <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (r >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return int(r);
}

// The layers a move carries: a folder whose mask is edited alone, otherwise every layer selected
// in the panel or lying in a selected folder.
std::vector<int32_t> MoveTargets(const CMangaEngine& engine) {
    const int current = engine.layers.GetCurrent();
    const CMangaLayer* layer = engine.GetLayer(current);
    if (layer && layer->IsFolder() && layer->IsMaskActive()) return {current};
    return engine.GetSelectedLayers();
}

// Shapes and pen strokes carry their own positions, which only the vector and pen code moves
// (the several-layer move carries shapes itself); a move of such a layer is refused rather than
// recorded with nothing moved.
bool HoldsUnmovableContent(const CMangaLayer& layer) {
    if (layer.IsVector()) return !layer.GetVectorList().IsEmpty();
    if (layer.IsPen()) return layer.HasContent() || layer.HasPendingPenWork();
    return false;
}

// What the several-layer move carries of a layer: pixels, text boxes, shapes, pen strokes and
// folder masks.
bool HoldsPenStrokes(const CMangaLayer& layer) {
    return layer.IsPen() && layer.GetPen().GetStrokeCount() > 0;
}

bool IsMovedWithOthers(const CMangaLayer& layer) {
    return layer.IsBitmap() || layer.IsText() || layer.IsVector() || HoldsPenStrokes(layer) ||
           (layer.IsFolder() && layer.HasMask());
}

// Every pending offset back to (0, 0). Returns the vector layers that were drawn shifted, for
// the caller to draw again where the move itself does not.
std::vector<CMangaLayer*> ClearAllPendingMoves(CMangaEngine& engine) {
    std::vector<CMangaLayer*> shifted;
    for (int i = 0; i < engine.layers.GetCount(); ++i) {
        CMangaLayer* layer = engine.GetLayer(i);
        if (layer->IsVector() && (layer->GetMoveX() != 0 || layer->GetMoveY() != 0))
            shifted.push_back(layer);
        layer->SetMoveOffset(0.0, 0.0);
    }
    return shifted;
}

// Vector layers drawn again from their shapes where they stand, and the view told.
void RedrawVectors(CMangaEngine& engine, CMangaDocumentView& view,
                   const std::vector<CMangaLayer*>& layers) {
    if (layers.empty()) return;
    for (CMangaLayer* layer : layers) {
        layer->RasterizeVector();
        engine.MarkChangedWithParents(layer);
    }
    view.InvalidateCache();
}

// What a snapped shape move reads of the rulers (the document's and the live one), the
// application's grid and guide switch, and the view.
TMoveSnap MoveSnapOf(const CMangaEngine& engine, const CMangaDocumentView& view,
                     const CMangaSnapState* live, const CMangaSettings* settings) {
    TMoveSnap snap;
    snap.state = live;
    snap.grid = settings ? &settings->grid : nullptr;
    snap.guides = &engine.guides;
    snap.guidesShown = settings && settings->guidesShown;
    snap.zoom = view.GetShapeParam().zoom;
    snap.docWidth = engine.GetWidth();
    snap.docHeight = engine.GetHeight();
    snap.dpi = engine.GetDpi();
    return snap;
}

// Takes the moves made so far back; each layer then gets the layout it had before, which moving
// back alone does not give (earlier steps were recorded in it).
void MoveBack(CMangaEngine& engine, const std::vector<int32_t>& moved,
              const std::vector<TLayerLayout>& before, int dx, int dy) {
    for (size_t k = moved.size(); k-- > 0;) {
        CMangaLayer* layer = engine.GetLayer(moved[k]);
        layer->MoveTarget(-dx, -dy);
        layer->SetLayout(before[k]);
    }
}

// The refreshes after the layer's edit targets moved or changed.
void NotifyTargets(CMangaDocumentView& view, CMangaLayer* layer) {
    bool pixels = false, mask = false;
    layer->GetTargets(pixels, mask);
    if (pixels) view.OnLayerChanged(layer);
    if (mask) view.OnMaskChanged(layer);
}

// Several layers, or a folder with what it holds: every layer with a pending move goes by the
// offset the step records, so that undo puts each back where it was. 0 when refused.
int MoveSeveral(CMangaEngine& engine, CMangaUndo& undo, CMangaDocumentView& view, int current,
                int dx, int dy) {
    std::vector<int32_t> candidates;
    for (int i = 0; i < engine.layers.GetCount(); ++i) {
        const CMangaLayer* layer = engine.GetLayer(i);
        if (layer->GetMoveX() == 0 && layer->GetMoveY() == 0) continue;
        if (!layer->IsVector() && !HoldsPenStrokes(*layer) && HoldsUnmovableContent(*layer)) {
            RedrawVectors(engine, view, ClearAllPendingMoves(engine));
            return 0;
        }
        if (IsMovedWithOthers(*layer)) candidates.push_back(i);
    }
    // Every vector layer is a candidate and is drawn again once its shapes moved.
    const std::vector<CMangaLayer*> shifted = ClearAllPendingMoves(engine);

    if (candidates.empty()) return kMovedFlags;
    // The step keeps the layouts from before the moves, so it is recorded first and taken back
    // when a move cannot be had.
    if (!undo.PushLayerMoveMany(&engine, candidates, dx, dy, "Move Layers")) {
        RedrawVectors(engine, view, shifted);
        return 0;
    }
    std::vector<int32_t> moved;
    std::vector<TLayerLayout> before;
    for (int32_t i : candidates) {
        CMangaLayer* layer = engine.GetLayer(i);
        const TLayerLayout layout = layer->GetLayout();
        if (!layer->MoveTarget(dx, dy)) {
            MoveBack(engine, moved, before, dx, dy);
            // The shapes and strokes moved so far go back to the places the step kept.
            const CMangaUndoItem* step =
                undo.GetUndoItem((undo.GetPosition() + kUndoSteps - 1) % kUndoSteps);
            PutListedShapePlaces(&engine, candidates, step->places);
            if (!step->ids.empty())
                PutListedPenStrokes(&engine, candidates, step->penStroke.get(), step->ids);
            undo.DiscardNewest();
            RedrawVectors(engine, view, shifted);
            return 0;
        }
        // Every shape goes, selected or not; the step keeps their places.
        if (layer->IsVector()) {
            CShapeList& shapes = layer->GetVectorList().GetList();
            for (int s = 0; s < shapes.GetCount(); ++s) {
                shapes.GetItem(s)->Offset(dx, dy);
                shapes.GetItem(s)->Refresh();
            }
        }
        moved.push_back(i);
        before.push_back(layout);
    }
    bool drawn = true;
    for (int32_t i : moved) {
        CMangaLayer* layer = engine.GetLayer(i);
        if (layer->IsFolder())
            view.OnMaskChanged(layer);
        else
            drawn &= view.OnLayerReplaced(layer, i == current) || !layer->IsVector();
    }
    // Shapes that cannot be drawn where they went take the whole move back.
    if (!drawn) return TakeBackUndrawnStep(engine, undo, view);
    NotifyTargets(view, engine.GetLayer(current));
    return kMovedFlags;
}

// One layer moved by (dx, dy) as one step with the label; false, nothing changed or recorded,
// when the move or the step cannot be had.
bool MoveOne(CMangaEngine& engine, CMangaUndo& undo, int index, int dx, int dy, const char* label) {
    CMangaLayer* layer = engine.GetLayer(index);
    // Recorded first: the step keeps the layout from before the move.
    if (!undo.PushLayerMove(layer, index, dx, dy, label)) return false;
    const TLayerLayout before = layer->GetLayout();
    if (!layer->MoveTarget(dx, dy)) {
        // A linked mask that cannot follow takes the pixels back, re-laid out.
        layer->SetLayout(before);
        undo.DiscardNewest();
        return false;
    }
    return true;
}

}  // namespace

// --- Drops of the layer panel --------------------------------------------------------------------

int CMangaController::DropLayer(int position, int index, int32_t parentId) {
    return PlaceLayer(position, index, parentId, true);
}

int CMangaController::PlaceLayer(int position, int index, int32_t parentId, bool record) {
    CMangaEngine* engine = GetEngine();
    if (!engine) return 0;
    const int count = engine->layers.GetCount();
    if (index < 0 || index >= count || position < 0 || position > count) return 0;
    if (!engine->CanMoveLayer(position, index, parentId)) return 0;
    const bool placed = engine->layers.CountSelected() == 1
                            ? PlaceOneLayer(position, index, parentId, record)
                            : PlaceSelectedLayers(position, parentId, record);
    return placed ? kPlacedFlags : 0;
}

bool CMangaController::PlaceOneLayer(int position, int index, int32_t parentId, bool record) {
    CMangaEngine* engine = GetEngine();
    if (!engine || !view || (record && !undo)) return false;
    CMangaObjectList& list = engine->layers;
    CMangaLayer* layer = list.GetItem(index);
    if (!layer || position < 0 || position > list.GetCount()) return false;
    const int32_t id = layer->GetId();
    const int32_t parent = DropParent(*engine, position, parentId);
    if (!IsFolderId(*engine, parent)) return false;

    if (layer->IsFolder()) {
        // A folder cannot go into itself or into anything it holds.
        const int parentIndex = engine->GetLayerIndexById(parent);
        if (parent == id || (parentIndex >= 0 && engine->IsDescendantOf(parentIndex, id)))
            return false;
        int first = index, last = index;
        engine->GetFolderBlock(index, first, last);
        // Dropped at or inside its own block, the folder keeps its place; only the parent may
        // change, and that is recorded too.
        const bool keepsPlace = position >= first && position <= index + 1;
        if (keepsPlace && parent == layer->GetParentId()) return false;
        if (record && !undo->PushLayerInsertMany(engine, "Layer (Inserts)")) return false;
        if (!keepsPlace) list.MoveBlock(position, first, index - first + 1);
    } else {
        // The position counts above the layer's old slot.
        const int to = index < position ? position - 1 : position;
        if (to == index && parent == layer->GetParentId()) return false;
        if (record && !undo->PushLayerInsert(engine, to, index, "Layer (Insert)")) return false;
        list.Move(to, index);
    }
    layer->SetParentId(parent);
    engine->SetActiveLayerById(id);
    NotifyStructure(*engine, *view, layer);
    return true;
}

bool CMangaController::PlaceSelectedLayers(int position, int32_t parentId, bool record) {
    CMangaEngine* engine = GetEngine();
    if (!engine || !view || (record && !undo)) return false;
    CMangaObjectList& list = engine->layers;
    if (position < 0 || position > list.GetCount()) return false;
    const std::vector<int32_t> moved = engine->GetSelectedWithContents(false);
    if (moved.empty()) return false;
    const int32_t parent = DropParent(*engine, position, parentId);
    // A moved folder cannot take the others (or itself) in.
    if (!IsFolderId(*engine, parent) || engine->ListContainsLayerId(moved, parent)) return false;
    if (record && !undo->PushLayerInsertMany(engine, "Layer (Inserts)")) return false;

    const CMangaLayer* current = list.GetCurrentItem();
    const int32_t currentId = current ? current->GetId() : -1;
    // Layers deeper than the topmost moved one whose folder moves with them stay in it; every
    // other moved layer goes into the new parent. Depths are read before any parent changes.
    const int referenceDepth = engine->GetFolderDepth(moved.back());
    std::vector<int> depths;
    for (int32_t i : moved) depths.push_back(engine->GetFolderDepth(i));
    std::vector<int32_t> ids;
    for (size_t k = 0; k < moved.size(); ++k) {
        CMangaLayer* layer = engine->GetLayer(moved[k]);
        ids.push_back(layer->GetId());
        if (!engine->ListContainsLayerId(moved, layer->GetParentId()) ||
            depths[k] <= referenceDepth)
            layer->SetParentId(parent);
    }
    list.MoveIndicesTo(position, moved);

    list.ClearSelection();
    engine->SetActiveLayerById(currentId);
    for (int32_t id : ids) {
        list.SetSelected(engine->GetLayerIndexById(id), true);
        list.FixSelection();
    }
    NotifyStructure(*engine, *view, nullptr);
    return true;
}

// --- Duplicating ---------------------------------------------------------------------------------

void CMangaController::DuplicateLayer() {
    FinishLiquify();
    CMangaEngine* engine = GetEngine();
    if (!engine || !undo || !view) return;
    const int previous = engine->layers.GetCurrent();
    if (!engine->GetLayer(previous)) return;
    CWaitCursorScope cursor;

    if (engine->IsSingleOrEmptyFolder()) {
        int added = -1;
        CMangaLayer* copy = engine->DuplicateActiveLayer(&added);
        if (!copy) return;
        // An addition is recorded once it exists.
        if (!undo->PushLayerAdd(added, previous, "Layer (Duplicate)")) {
            engine->layers.RemoveAt(added);
            engine->SetActiveLayer(previous);
            return;
        }
        engine->SetActiveLayer(added);
        NotifyStructure(*engine, *view, copy);
        return;
    }

    // A folder with contents is copied whole, block and all; refused before the step when the
    // copies would pass the layer limit.
    int first = previous, last = previous;
    engine->GetFolderBlock(previous, first, last);
    if (engine->layers.GetCount() + (last - first + 1) > kDocumentMaxLayers) return;
    if (!undo->PushAll(engine, "Folder (Duplicate)", nullptr)) return;
    const int before = engine->layers.GetCount();
    engine->DuplicateActiveLayer(nullptr);
    engine->UpdateActive();
    if (engine->layers.GetCount() != before)
        NotifyStructure(*engine, *view, engine->layers.GetCurrentItem());
}

void CMangaController::DuplicateSelectedLayers() {
    FinishLiquify();
    CMangaEngine* engine = GetEngine();
    if (!engine || !undo || !view) return;
    const std::vector<int32_t> copied = engine->GetSelectedLayersExpanded();
    if (copied.empty() ||
        size_t(engine->layers.GetCount()) + copied.size() > size_t(kDocumentMaxLayers))
        return;
    CWaitCursorScope cursor;
    if (!undo->PushAll(engine, "Layers (Duplicate)", nullptr)) return;
    if (engine->DuplicateSelectedLayers()) NotifyStructure(*engine, *view, nullptr);
}

// --- Deleting ------------------------------------------------------------------------------------

bool CMangaController::RemoveLayer() {
    CMangaEngine* engine = GetEngine();
    if (!engine || !engine->CanRemoveLayer()) return false;
    CWaitCursorScope cursor;
    return engine->layers.CountSelected() == 1 ? DeleteLayer() : DeleteSelectedLayers();
}

bool CMangaController::DeleteLayer() {
    FinishLiquify();
    CMangaEngine* engine = GetEngine();
    if (!engine || !undo || !view || !engine->CanRemoveLayer()) return false;
    const int index = engine->layers.GetCurrent();
    CMangaLayer* layer = engine->GetLayer(index);
    if (layer->IsMaskActive()) return RemoveMask() != 0;

    int first = index, last = index;
    if (layer->IsFolder()) {
        engine->GetFolderBlock(index, first, last);
        if (!undo->PushAll(engine, "Layer (Deletes)", nullptr)) return false;
    } else if (!undo->PushLayerDelete(layer, index, "Layer (Delete)")) {
        return false;
    }
    const int32_t parentId = layer->GetParentId();
    if (!engine->DeleteLayer(index)) return false;
    // The layer below what went becomes active, the one redoing the step makes active.
    engine->SetActiveLayer(std::max(first - 1, 0));
    NotifyStructure(*engine, *view, engine->GetLayerById(parentId));
    return true;
}

bool CMangaController::DeleteSelectedLayers() {
    FinishLiquify();
    CMangaEngine* engine = GetEngine();
    if (!engine || !undo || !view) return false;
    const int current = engine->layers.GetCurrent();
    const size_t removed = engine->GetSelectedLayersExpanded().size();
    // The last layers of a document stay, and so does a layer locked in the tree.
    if (!engine->GetLayer(current) || engine->IsLockedInTree(current) || removed == 0 ||
        removed >= size_t(engine->layers.GetCount()))
        return false;
    if (!undo->PushAll(engine, "Layer (Deletes)", nullptr)) return false;
    if (!engine->DeleteSelectedLayers()) return false;
    NotifyStructure(*engine, *view, nullptr);
    return true;
}

int CMangaController::RemoveMask() {
    FinishLiquify();
    CMangaEngine* engine = GetEngine();
    if (!engine || !undo || !view) return 0;
    const int index = engine->layers.GetCurrent();
    CMangaLayer* layer = engine->GetLayer(index);
    if (!layer || !layer->HasMask()) return 0;
    CWaitCursorScope cursor;
    if (!undo->PushLayerRemoveMask(layer, index, "Remove Mask")) return 0;
    engine->RemoveActiveMask();
    view->OnLayerChanged(layer);
    return kMaskRemovedFlags;
}

// --- Moving --------------------------------------------------------------------------------------

void CMangaController::DragLayers(double dx, double dy, bool set) {
    CMangaEngine* engine = GetEngine();
    if (!engine || !std::isfinite(dx) || !std::isfinite(dy)) return;
    const CMangaLayer* current = engine->layers.GetCurrentItem();
    const bool folderMask = current && current->IsFolder() && current->IsMaskActive();
    std::vector<CMangaLayer*> redraw;
    for (int32_t i : MoveTargets(*engine)) {
        CMangaLayer* layer = engine->GetLayer(i);
        const int x0 = layer->GetMoveX(), y0 = layer->GetMoveY();
        if (set)
            layer->SetMoveOffset(dx, dy);
        else
            layer->AddMoveOffset(dx, dy);
        // Vector layers show their shapes at the offset; drawn again only when the whole-pixel
        // offset changed.
        if (!folderMask && layer->IsVector() &&
            (layer->GetMoveX() != x0 || layer->GetMoveY() != y0))
            redraw.push_back(layer);
    }
    if (view) RedrawVectors(*engine, *view, redraw);
}

void CMangaController::NudgeLayers(int dx, int dy) {
    CMangaEngine* engine = GetEngine();
    if (!engine) return;
    CMangaLayer* current = engine->layers.GetCurrentItem();
    if (!current) return;
    // With a selection the step moves the selected pixels floating in the view's transform.
    const CMangaSelection* selection = engine->GetSelection(engine->currentSelection);
    if (selection && selection->IsSelected()) {
        NudgeSelectedPixels(dx, dy);
        return;
    }
    pendingNudge = true;
    DragLayers(dx, dy, false);
    current->BeginMove();
}

void CMangaController::MoveLayerBy(int dx, int dy) {
    CMangaEngine* engine = GetEngine();
    if (!engine) return;
    // Committed at once, which draws the vector layers where their shapes went.
    for (int32_t i : MoveTargets(*engine)) engine->GetLayer(i)->SetMoveOffset(dx, dy);
    ApplyPendingMove(false);
    ClearPendingMoves();
}

int CMangaController::CommitMove(bool snap) {
    const int flags = ApplyPendingMove(snap);
    ClearPendingMoves();
    return flags;
}

int CMangaController::ApplyPendingMove(bool snap) {
    FinishLiquify();
    CMangaEngine* engine = GetEngine();
    if (!engine || !undo || !view) return 0;
    const int index = engine->layers.GetCurrent();
    CMangaLayer* layer = engine->GetLayer(index);
    if (!layer) return 0;
    const int dx = RoundMove(layer->GetMoveStartX());
    const int dy = RoundMove(layer->GetMoveStartY());
    if (dx == 0 && dy == 0) return kNotMovedFlags;
    // Undo moves back by the opposite offset, which INT_MIN does not have.
    if (dx == std::numeric_limits<int>::min() || dy == std::numeric_limits<int>::min()) {
        RedrawVectors(*engine, *view, ClearAllPendingMoves(*engine));
        return 0;
    }
    if (engine->layers.CountSelected() > 1 || layer->IsFolder())
        return MoveSeveral(*engine, *undo, *view, index, dx, dy);

    const std::vector<CMangaLayer*> shifted = ClearAllPendingMoves(*engine);
    if (layer->IsHiddenOrLocked()) {
        RedrawVectors(*engine, *view, shifted);
        return 0;
    }
    if (layer->IsVector()) {
        CShapeList& shapes = layer->GetVectorList().GetList();
        bool movable = false;
        for (int i = 0; i < shapes.GetCount(); ++i)
            movable |= shapes.IsSelected(i) && shapes.GetItem(i)->style.visible;
        // The shapes move by whole pixels, then a snap puts each on the grid or a guide; the
        // step keeps their places, so its undo is exact either way.
        if (!movable || !layer->HasEditableContent() ||
            !undo->PushVectorMoves(layer, index, dx, dy, "Move Vector")) {
            RedrawVectors(*engine, *view, shifted);
            return 0;
        }
        const TMoveSnap rulers = MoveSnapOf(*engine, *view, snapState, settings);
        for (int i = 0; i < shapes.GetCount(); ++i) {
            CShapeObject* shape = shapes.GetItem(i);
            if (!shapes.IsSelected(i) || !shape->style.visible) continue;
            shape->Offset(dx, dy);
            if (snap) shape->MoveTo(rulers);
            shape->Refresh();
        }
        if (view->OnLayerChanged(layer)) return kMovedFlags;
        // The step's undo selects only the moved shapes; the selection goes back as it was.
        const std::vector<int32_t> selected = shapes.GetSelectedIndices();
        const int32_t current = shapes.GetCurrent();
        TakeBackUndrawnStep(*engine, *undo, *view);
        shapes.ClearSelection();
        for (int32_t i : selected) shapes.SetSelected(i, true);
        shapes.SetCurrent(current);
        return 0;
    }
    if (layer->IsPen() && layer->GetPen().GetStrokeCount() > 0)
        return MovePenLayer(*engine, *undo, *view, index, dx, dy) ? kMovedFlags : 0;
    if (HoldsUnmovableContent(*layer)) return 0;
    if (layer->IsText()) {
        if (!MoveOne(*engine, *undo, index, dx, dy, "Move Text")) return 0;
        view->OnLayerChanged(layer);
    } else if (layer->IsBitmap() && layer->HasEditableContent()) {
        if (!MoveOne(*engine, *undo, index, dx, dy, "Move Layer")) return 0;
        NotifyTargets(*view, layer);
    }
    return kMovedFlags;
}

void CMangaController::ClearPendingMoves() {
    // A nudge committed or dropped leaves nothing for "Determine Position" to fix.
    pendingNudge = false;
    CMangaEngine* engine = GetEngine();
    if (!engine) return;
    const std::vector<CMangaLayer*> shifted = ClearAllPendingMoves(*engine);
    if (view) RedrawVectors(*engine, *view, shifted);
}

void CMangaController::AlignToCanvas(int anchor) {
    CMangaEngine* engine = GetEngine();
    if (!engine) return;
    TRect u;
    for (int32_t i : engine->GetSelectedLayers()) {
        const CMangaLayer* layer = engine->GetLayer(i);
        if (!layer->IsFolder()) u.Union(layer->GetPixelBoundsInDocument());
    }
    if (u.w <= 0 || u.h <= 0) return;
    if (anchor < 0 || anchor > 8) anchor = 0;
    // Each half is taken on its own, truncated; in 64 bits, since bounds may lie far off.
    const int64_t w = engine->GetWidth(), h = engine->GetHeight();
    const int64_t steps[2][3] = {
        {-int64_t(u.x), -int64_t(u.x) + w / 2 - u.w / 2, -int64_t(u.x) + w - u.w},
        {-int64_t(u.y), -int64_t(u.y) + h / 2 - u.h / 2, -int64_t(u.y) + h - u.h}};
    const int64_t dx = steps[0][anchor % 3], dy = steps[1][anchor / 3];
    if (dx <= std::numeric_limits<int>::min() || dx > std::numeric_limits<int>::max() ||
        dy <= std::numeric_limits<int>::min() || dy > std::numeric_limits<int>::max())
        return;
    MoveLayerBy(int(dx), int(dy));
}

int CMangaController::MoveLayersEach(const std::vector<int32_t>& moves) {
    FinishLiquify();
    CMangaEngine* engine = GetEngine();
    if (!engine || !undo || !view || moves.empty() || moves.size() % 3 != 0) return 0;
    std::vector<CMangaEngine::TLayerOffset> offsets;
    bool any = false;
    for (size_t k = 0; k < moves.size(); k += 3) {
        const CMangaEngine::TLayerOffset m{moves[k], moves[k + 1], moves[k + 2]};
        const CMangaLayer* layer = engine->GetLayer(m.index);
        // Undo needs the opposite of every offset.
        if (!layer || m.dx == std::numeric_limits<int32_t>::min() ||
            m.dy == std::numeric_limits<int32_t>::min())
            return 0;
        if (m.dx == 0 && m.dy == 0) continue;
        // Shapes go with their layer (every one of them, as in a move of several layers).
        if (!layer->IsVector() && HoldsUnmovableContent(*layer)) return 0;
        any = true;
        offsets.push_back(m);
    }
    // Nothing to move records nothing.
    if (!any) return 0;
    CWaitCursorScope cursor;
    // Recorded first: the step keeps the layouts and the shapes' places from before the moves.
    if (!undo->PushLayerMoveEach(engine, moves, "Layer Move Each")) return 0;
    std::vector<TLayerLayout> before;
    for (const CMangaEngine::TLayerOffset& m : offsets)
        before.push_back(engine->GetLayer(m.index)->GetLayout());
    if (!engine->OffsetLayers(offsets, false)) {
        // The moves made were taken back; the layouts go back as they were, newest first.
        for (size_t k = offsets.size(); k-- > 0;)
            engine->GetLayer(offsets[k].index)->SetLayout(before[k]);
        undo->DiscardNewest();
        return 0;
    }
    for (const CMangaEngine::TLayerOffset& m : offsets)
        if (CMangaLayer* layer = engine->GetLayer(m.index); layer->IsVector()) {
            CShapeList& shapes = layer->GetVectorList().GetList();
            for (int s = 0; s < shapes.GetCount(); ++s) {
                shapes.GetItem(s)->Offset(m.dx, m.dy);
                shapes.GetItem(s)->Refresh();
            }
        }
    // The moves re-took the active layer's backup already. Shapes that cannot be drawn where
    // they went take the whole step back.
    bool drawn = true;
    for (const CMangaEngine::TLayerOffset& m : offsets) {
        CMangaLayer* layer = engine->GetLayer(m.index);
        drawn &= view->OnLayerReplaced(layer, false) || !layer->IsVector();
    }
    if (!drawn) TakeBackUndrawnStep(*engine, *undo, *view);
    return 0;
}

}  // namespace neet
