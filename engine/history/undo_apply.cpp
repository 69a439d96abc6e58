// Undo and redo: the frame around every step (the ring moves and their refusal, the redo
// capture, the exit refreshes, the refresh flags) and the document-wide and pixel entry codes.
//
// An undo captures the redo item before the ring moves and keeps the slot's old redo item aside
// until the restore has succeeded, so a capture or restore that cannot be had leaves the history
// and the document exactly as they were.
#include <cstdint>
#include <memory>
#include <utility>

#include "base/system/wait_cursor.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/history/undo_apply_internal.h"
#include "engine/history/undo_payload.h"
#include "engine/history/undo_tiles.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "image/tiles/flip_turn.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

// The remainder of a negative number is negative in C++, so a slot below zero needs kUndoSteps
// added. A sum of -1 becomes the last slot, kUndoSteps - 1, and a sum equal to kUndoSteps becomes
// 0.
int Wrap(int slot) {
    slot %= kUndoSteps;
    return slot < 0 ? slot + kUndoSteps : slot;
}

// The layer image and the item's store of one pixel depth.
template <class T>
struct TUndoDepth;
// The primary template is only declared, so a capture or restore for a pixel type without a
// specialisation here does not compile. Image hands out a writable image even from a const layer,
// which lets the capture read and the restore write through the same accessor.
template <>
struct TUndoDepth<CImage64> {
    static CImageTile<CImage64, 128>& Image(const CMangaLayer& l) { return l.GetImage64(); }
    static std::unique_ptr<CMangaUndoTiles64>& Store(CMangaUndoItem& i) { return i.tiles64; }
};
template <>
struct TUndoDepth<CImage32> {
    static CImageTile<CImage32, 128>& Image(const CMangaLayer& l) { return l.GetImage32(); }
    static std::unique_ptr<CMangaUndoTiles32>& Store(CMangaUndoItem& i) { return i.tiles32; }
};
template <>
struct TUndoDepth<CImage8> {
    static CImageTile<CImage8, 128>& Image(const CMangaLayer& l) { return l.GetImage8(); }
    // The selection steps keep their mask tiles in this same field; the item's code decides
    // whether they belong to a layer or to a selection.
    static std::unique_ptr<CMangaUndoTiles8>& Store(CMangaUndoItem& i) { return i.tiles8; }
};
template <>
struct TUndoDepth<CImage1> {
    static CImageTile<CImage1, 128>& Image(const CMangaLayer& l) { return l.GetImage1(); }
    static std::unique_ptr<CMangaUndoTiles1>& Store(CMangaUndoItem& i) { return i.tiles1; }
};

// The tile stores work in whole tiles of 128 pixels, so what follows a restore goes by tile edges.
// A rect from x 100 to 150 touches the tile columns starting at 0 and at 128. The rect is copied
// first, because the item's own one is needed again when the step is run the other way.
TRect AlignedToTiles(const TRect& rect) {
    TRect r = rect;
    r.AlignToGrid(128);
    return r;
}

// --- Redo capture ------------------------------------------------------------------------------

// A step whose layer is gone keeps no tiles, and its restore then writes none.
template <class T>
bool CaptureLayerTiles(const CMangaUndoItem& undoItem, CMangaUndoItem& redo, CMangaEngine* document,
                       int mode) {
    const CMangaLayer* layer = document->GetLayer(undoItem.value1);
    if (!layer) return true;
    std::unique_ptr<CMangaUndoTiles<T>>& store = TUndoDepth<T>::Store(redo);
    // The store sits in the redo item even when it is null; the caller sees false and drops the
    // whole item.
    store = SaveUndoTiles(TUndoDepth<T>::Image(*layer), &undoItem.rect, mode);
    return store != nullptr;
}

// RestoreSelection looks at the captured state before it looks at the tiles. A selection that does
// not exist counts as captured, since the restore will pass over it as well.
bool CaptureSelection(const CMangaUndoItem& undoItem, CMangaUndoItem& redo, CMangaEngine* document,
                      int mode) {
    const CMangaSelection* selection = document->GetSelection(undoItem.value1);
    if (!selection) return true;
    // The state as it is: a later trim or mirror takes its path from it.
    redo.selectionState = selection->selectionState;
    // Tiles are taken in every state, but the restore reads them only when the state is neither
    // none nor all.
    redo.tiles8 = SaveUndoTiles(selection->mask, &undoItem.rect, mode);
    return redo.tiles8 != nullptr;
}

// A layer without a mask leaves tilesMask null, which RestoreMask takes as nothing to write and
// still reports as success.
bool CaptureMask(const CMangaUndoItem& undoItem, CMangaUndoItem& redo, CMangaEngine* document,
                 int mode) {
    const CMangaLayer* layer = document->GetLayer(undoItem.value1);
    if (!layer || !layer->HasMask()) return true;
    redo.tilesMask = SaveUndoTiles(layer->GetMask()->image, &undoItem.rect, mode);
    return redo.tilesMask != nullptr;
}

// Fills redo with the present state of what undoItem restores. False, redo half made, when
// memory runs out.
bool CaptureRedo(const CMangaUndoItem& undoItem, CMangaUndoItem& redo, CMangaEngine* document,
                 int mode, const CMangaSnapState* liveRuler) {
    // The plain fields are copied as they stand, because many steps use the same values both ways
    // and let the direction choose the sign or the side. The cases below then overwrite what must
    // describe the present document instead.
    redo.code = undoItem.code;
    redo.label = undoItem.label;
    redo.rect = undoItem.rect;
    redo.value1 = undoItem.value1;
    redo.value2 = undoItem.value2;
    redo.value3 = undoItem.value3;
    redo.value4 = undoItem.value4;
    redo.real1 = undoItem.real1;
    redo.real2 = undoItem.real2;
    redo.real3 = undoItem.real3;
    redo.real4 = undoItem.real4;
    redo.real5 = undoItem.real5;
    switch (undoItem.code) {
        case UNDO_ALL:
            redo.document = NewUndoPayload<CMangaUndoDocument>();
            return redo.document && redo.document->CaptureAll(document, nullptr, liveRuler);
        case UNDO_DPI:
            // The restore reads value1 only, so the redo item gets the undo item's value2 there.
            // With 300 in value1 and 600 in value2, undo sets 300 and redo sets 600.
            redo.value1 = undoItem.value2;
            return true;
        case UNDO_BG:
            redo.value1 = document->checkerBG ? 1 : 0;
            // The colour is split into its three low bytes: 0xFF336699 gives 51, 102 and 153. The
            // top byte is not kept, and the restore leaves the document's own in place.
            redo.value2 = static_cast<int32_t>((document->bgColor >> 16) & 0xFF);
            redo.value3 = static_cast<int32_t>((document->bgColor >> 8) & 0xFF);
            redo.value4 = static_cast<int32_t>(document->bgColor & 0xFF);
            return true;
        case UNDO_ROT:
            // The rotation code stays the same for both directions, since CanvasTurnFor turns it
            // round for undo. Only the layouts have to be read from the document as it is now.
            redo.rotation = undoItem.rotation;
            CaptureLayouts(undoItem, redo, document);
            return true;
        case UNDO_GUIDE:
            redo.guides = document->guides;
            return true;
        case UNDO_RECT_64:
        case UNDO_PEN_64:
            return CaptureLayerTiles<CImage64>(undoItem, redo, document, mode);
        case UNDO_RECT_32:
            return CaptureLayerTiles<CImage32>(undoItem, redo, document, mode);
        case UNDO_PEN_32:
            // The stroke is captured only once the tiles are held. Either failure makes the whole
            // capture fail, and FetchUndo then discards the half-made item.
            return CaptureLayerTiles<CImage32>(undoItem, redo, document, mode) &&
                   CapturePenStroke(undoItem, redo, document);
        case UNDO_PEN_MOVE:
            redo.indices = undoItem.indices;
            return true;
        case UNDO_RECT_8:
            return CaptureLayerTiles<CImage8>(undoItem, redo, document, mode);
        case UNDO_RECT_1:
            return CaptureLayerTiles<CImage1>(undoItem, redo, document, mode);
        case UNDO_RECT_S:
            return CaptureSelection(undoItem, redo, document, mode);
        case UNDO_RECT_LM:
            return CaptureMask(undoItem, redo, document, mode);
        default:
            break;
    }
    // The range tests need the codes of each family to be consecutive. RestoreStep uses the same
    // bounds, so a code added at the edge of a family has to be taken into both functions.
    if (undoItem.code >= UNDO_LAYER && undoItem.code <= UNDO_LAYER_MOVE_EACH)
        return CaptureLayerStep(undoItem, redo, document, mode);
    if (undoItem.code >= UNDO_VECTOR && undoItem.code <= UNDO_VECTOR_ROTATES)
        return CaptureVectorStep(undoItem, redo, document);
    if (undoItem.code >= UNDO_MAT_ADD && undoItem.code <= UNDO_MAT_INSERT)
        return CaptureMaterialStep(undoItem, redo, document);
    // The material and pen-move codes keep nothing yet; 0, 5 and unknown codes capture nothing.
    return true;
}

// --- Restores ----------------------------------------------------------------------------------

template <class T>
bool RestoreLayerTiles(CMangaUndoItem& item, const TUndoApply& apply) {
    CMangaLayer* layer = apply.document->GetLayer(item.value1);
    const std::unique_ptr<CMangaUndoTiles<T>>& store = TUndoDepth<T>::Store(item);
    // A missing layer or store counts as success: the step writes nothing, yet the history still
    // moves past it. Returning false here would block every older step behind this one.
    if (!layer || !store) return true;
    CImageTile<T, 128>& image = TUndoDepth<T>::Image(*layer);
    // The restore comes before any notice to the view, so a failure leaves the view with nothing
    // to take back.
    if (!store->Restore(image)) return false;
    const TRect r = AlignedToTiles(item.rect);
    image.OptimizeRect(r);
    apply.view->OnLayerRectChanged(layer, r);
    // The rect is in layer coordinates and the view wants document coordinates. With a layer
    // offset of 40, tiles starting at x 128 are redrawn from x 168.
    apply.view->InvalidateDocRect(r.Translated(layer->GetOffsetX(), layer->GetOffsetY()));
    return true;
}

// The recorded state chooses the path. None and all rebuild the mask without the store, so they
// cannot fail; any other state needs the tiles. Each path brings the mask, the levels, the outline
// and the engine's selection backup into line together.
bool RestoreSelection(CMangaUndoItem& item, const TUndoApply& apply) {
    CMangaEngine* document = apply.document;
    CMangaSelection* selection = document->GetSelection(item.value1);
    if (!selection) return true;
    switch (item.selectionState) {
        case CMangaSelection::kStateNone:
            selection->selectionState = item.selectionState;
            selection->mask.Reset();
            selection->outline.ClearEdges();
            selection->ResetLevels();
            document->BackupSelection();
            return true;
        case CMangaSelection::kStateAll:
            // Every tile a fill of 255: nothing to read from the store.
            selection->selectionState = item.selectionState;
            selection->mask.Clear(255);
            selection->FillLevels();
            selection->outline.Invalidate();
            document->BackupSelection();
            return true;
        default:
            break;
    }
    // The state is assigned only after the tiles are back, so a failed restore leaves the old
    // state beside the old mask.
    if (item.tiles8 && !item.tiles8->Restore(selection->mask)) return false;
    selection->selectionState = item.selectionState;
    const TRect& r = item.rect;
    // When the rect covers the whole mask, the levels are reset over the tile bounds instead of
    // updated over the rect. The bounds are read after the restore and so describe the mask that
    // has just come back.
    if (r.IsFullImage(selection->mask.width, selection->mask.height)) {
        const TRect bounds = selection->mask.GetTileBounds();
        selection->ResetLevelsRect(bounds.x, bounds.y, bounds.w, bounds.h);
    } else {
        selection->UpdateLevelsRect(r);
    }
    selection->outline.Invalidate();
    document->BackupSelectionRect(r.x, r.y, r.w, r.h);
    return true;
}

// Works as RestoreLayerTiles does, but on the mask's image and with the mask's own offset, which
// can differ from the layer's.
bool RestoreMask(CMangaUndoItem& item, const TUndoApply& apply) {
    CMangaLayer* layer = apply.document->GetLayer(item.value1);
    if (!layer || !layer->HasMask() || !item.tilesMask) return true;
    CMangaLayerMask* mask = layer->GetMask();
    if (!item.tilesMask->Restore(mask->image)) return false;
    const TRect r = AlignedToTiles(item.rect);
    mask->image.OptimizeRect(r);
    apply.view->OnMaskRectChanged(layer, r);
    apply.view->InvalidateDocRect(r.Translated(mask->GetOffsetX(), mask->GetOffsetY()));
    // The engine holds a backup of the active mask, which has to follow the restored pixels.
    apply.document->BackupActiveMask();
    return true;
}

// The canvas turn that takes a recorded rotation (0 right, 1 left, 2 half turn, 3 mirror,
// 4 upside down) back, or does it again; -1 for a value no command records.
int CanvasTurnFor(int rotation, bool undo) {
    // Only the quarter turns depend on the direction: rotation 0 is clockwise on redo and
    // counterclockwise on undo. RestoreStep also calls this with the direction reversed to take
    // back a turn it has just made.
    switch (rotation) {
        case 0:
            return undo ? kTurnCounterClockwise : kTurnClockwise;
        case 1:
            return undo ? kTurnClockwise : kTurnCounterClockwise;
        case 2:
            // A half turn and both mirrors are their own inverse, so undo and redo make the same
            // turn.
            return kTurnHalf;
        case 3:
            return kTurnFlipHorizontal;
        case 4:
            return kTurnFlipVertical;
        default:
            return -1;
    }
}

// Writes item into the document. False, with the document as it was, when it cannot be had.
bool RestoreStep(CMangaUndoItem& item, const TUndoApply& apply) {
    CMangaEngine* document = apply.document;
    switch (item.code) {
        case UNDO_ALL:
            if (!item.document) return true;
            if (!item.document->RestoreAll(document, nullptr, apply.history->GetSnapState()))
                return false;
            document->SetModified();
            // The old size was read before the restore began. The view is centred again only when
            // the canvas size really changed, so a restore at the same size does not recentre it.
            if (document->GetWidth() != apply.oldWidth || document->GetHeight() != apply.oldHeight)
                apply.view->CenterDocument();
            return true;
        case UNDO_DPI:
            document->SetDpiAndRefresh(item.value1);
            return true;
        case UNDO_BG:
            document->checkerBG = item.value1 == 1;
            // The top byte of the document's colour is kept and the three stored values fill the
            // rest: 51, 102 and 153 under a top byte of 0xFF give 0xFF336699. Masking each value
            // stops one out of range from spilling into its neighbour.
            document->bgColor = (document->bgColor & 0xFF000000u) |
                                (static_cast<uint32_t>(item.value2 & 0xFF) << 16) |
                                (static_cast<uint32_t>(item.value3 & 0xFF) << 8) |
                                static_cast<uint32_t>(item.value4 & 0xFF);
            return true;
        case UNDO_ROT: {
            const int turn = CanvasTurnFor(item.rotation, apply.undo);
            // An unknown rotation counts as done: neither the canvas nor the layouts are touched.
            if (turn < 0) return true;
            CMangaSnapState* ruler = apply.history->GetSnapState();
            // The canvas turns first and the kept layouts go on afterwards, so that they have the
            // last word over the turn.
            if (!document->RotateFlipCanvas(turn, nullptr, ruler)) return false;
            if (PutLayouts(document, item)) return true;
            // The turn back is exact; the layouts then go back as they were.
            document->RotateFlipCanvas(CanvasTurnFor(item.rotation, !apply.undo), nullptr, ruler);
            // PutLayouts may have placed some layouts before it failed. The present item holds
            // those from before this restore, so putting them back undoes the partial work.
            if (apply.present) PutLayouts(document, *apply.present);
            return false;
        }
        case UNDO_HIGH_DEPTH:
            if (item.value1 == 0 || item.value1 == 1) document->SetHighDepth(item.value1);
            return true;
        case UNDO_GUIDE:
            // Assigned without a move, so the item still holds its guides when the step is run
            // again later.
            document->guides = item.guides;
            return true;
        case UNDO_RECT_64:
        case UNDO_PEN_64:
            return RestoreLayerTiles<CImage64>(item, apply);
        case UNDO_RECT_32:
            return RestoreLayerTiles<CImage32>(item, apply);
        case UNDO_PEN_32:
            return RestoreLayerTiles<CImage32>(item, apply) && RestorePenStroke(item, apply);
        case UNDO_PEN_MOVE:
            return RestorePenMove(item, apply);
        case UNDO_RECT_8:
            return RestoreLayerTiles<CImage8>(item, apply);
        case UNDO_RECT_1:
            return RestoreLayerTiles<CImage1>(item, apply);
        case UNDO_RECT_S:
            return RestoreSelection(item, apply);
        case UNDO_RECT_LM:
            return RestoreMask(item, apply);
        default:
            break;
    }
    if (item.code >= UNDO_LAYER && item.code <= UNDO_LAYER_MOVE_EACH)
        return RestoreLayerStep(item, apply);
    if (item.code >= UNDO_VECTOR && item.code <= UNDO_VECTOR_ROTATES)
        return RestoreVectorStep(item, apply);
    if (item.code >= UNDO_MAT_ADD && item.code <= UNDO_MAT_INSERT)
        return RestoreMaterialStep(item, apply);
    // Material and pen-move steps restore nothing yet; 0 (a step whose recording
    // failed) and unknown codes never do.
    return true;
}

}  // namespace

// --- Undo and redo -------------------------------------------------------------------------------

int CMangaUndo::Undo(CMangaEngine* document, CMangaDocumentView* view, int* code) {
    return Apply(0, document, view, code);
}

int CMangaUndo::Redo(CMangaEngine* document, CMangaDocumentView* view, int* code) {
    return Apply(1, document, view, code);
}

// Captures the redo item, then moves the ring, and returns the undo item to restore. Until the
// capture has succeeded nothing in the ring is written, so null means the history is unchanged.
// The pointer refers to the ring's own slot.
CMangaUndoItem* CMangaUndo::FetchUndo(CMangaEngine* document) {
    if (!CanUndo() || !document) return nullptr;
    // The slot is worked out before MoveBack changes the offset. With position 5 and offset 0 the
    // undo uses slot 4; after the move the sum is 4, so a following redo finds the same slot
    // without subtracting one.
    const int slot = Wrap(position + undoneOffset - 1);
    CMangaUndoItem staged;
    // The capture goes into a local item, so running out of memory half way loses only that item.
    if (!CaptureRedo(undoItems[slot], staged, document, tileCompression, snapState)) return nullptr;
    MoveBack();
    redoItems[slot] = std::move(staged);
    return &undoItems[slot];
}

// Nothing is captured here: the undo item in the same slot still describes the document before the
// step. An offset of 0 means that no step has been undone. The slot is taken before MoveForward
// changes the sum.
CMangaUndoItem* CMangaUndo::FetchRedo() {
    if (undoneOffset == 0) return nullptr;
    const int slot = Wrap(position + undoneOffset);
    MoveForward();
    return &redoItems[slot];
}

// Runs one step either way: save the counters, fetch the item, restore it, then refresh. If the
// restore fails, the counters and the slot's redo item go back to their saved values, so the
// caller can try again.
int CMangaUndo::Apply(int direction, CMangaEngine* document, CMangaDocumentView* view, int* code) {
    // Set before the first return, so the caller reads -1 whenever no step was applied.
    if (code) *code = -1;
    if (!CanUndo() && !CanRedo()) return 0;
    if (!document || (direction != 0 && direction != 1)) return 0;
    const bool undo = direction == 0;

    // What the ring moves change, to put back when the restore cannot be had.
    const int savedCount = count;
    const int savedPosition = position;
    const int savedOffset = undoneOffset;
    const int savedLevel = level;
    const uint64_t savedCounter = changeCounter;
    const int64_t savedEdits = engine ? engine->GetEditCount() : 0;

    // This must stay the same formula as in FetchUndo and FetchRedo, because previousRedo and
    // apply.present both refer to the slot those functions choose.
    const int slot = Wrap(position + undoneOffset - (undo ? 1 : 0));
    // The slot's old redo item waits aside until the undo has succeeded.
    const bool keepsRedo = undo && CanUndo();
    CMangaUndoItem previousRedo;
    if (keepsRedo) previousRedo = std::move(redoItems[slot]);

    CMangaUndoItem* item = undo ? FetchUndo(document) : FetchRedo();
    // Stands before the test for null, so the brush work is cleared even when no item could be
    // fetched.
    document->brushWork.Clear(true, false);
    if (!item) {
        // The fetch failed before moving the ring, so the counters are still right and only the
        // redo item moved aside has to return.
        if (keepsRedo) redoItems[slot] = std::move(previousRedo);
        return 0;
    }

    // From here on there are two ways out, the failed restore and the normal end, and each must
    // give the cursor back.
    const TCursorHandle cursor = BeginWaitCursor();
    // Built in this scope even when the caller passes a view, so that apply.view can point at it
    // until the last refresh below.
    CMangaDocumentView standIn(document);
    TUndoApply apply;
    apply.history = this;
    apply.document = document;
    apply.view = view ? view : &standIn;
    apply.undo = undo;
    // Both items share one slot. On undo the other item is the redo item just captured; on redo it
    // is the undo item still lying there.
    apply.present = undo ? &redoItems[slot] : &undoItems[slot];
    // Read before the restore, which can itself change the canvas size.
    apply.oldWidth = document->GetWidth();
    apply.oldHeight = document->GetHeight();
    // Copied now because trimming the history below may release items, after which the pointer
    // should not be read.
    const int stepCode = item->code;

    if (!RestoreStep(*item, apply)) {
        // The fetch has already moved the ring, so each saved counter is written back, the edit
        // count included.
        count = savedCount;
        position = savedPosition;
        undoneOffset = savedOffset;
        level = savedLevel;
        changeCounter = savedCounter;
        if (engine) engine->editCount = savedEdits;
        // Overwrites the redo item captured for this attempt with the one the slot held before. A
        // redo replaces no item and has nothing to put back.
        if (keepsRedo) redoItems[slot] = std::move(previousRedo);
        RestoreCursor(cursor);
        return 0;
    }

    // The return value alone cannot tell a failure from a step without refresh flags, since both
    // give 0; the code written here can.
    if (code) *code = stepCode;
    // The redo capture added memory: the held steps must still fit the budget.
    if (undo) TrimToBudget();
    // The liquify steps keep the layers' backups: the next drag continues from them.
    if (stepCode != UNDO_LAYER_LIQUIFY && stepCode != UNDO_LAYER_LIQUIFY_DONE)
        document->ClearLayerBackups();
    // Shapes carry no settings record with a last flag yet, so there is no flag to reset.
    if (!IsPartialRefreshCode(stepCode)) {
        // The pixel restores have already told the view which rect changed, so only the other
        // codes drop the whole cache.
        apply.view->InvalidateCache();
        apply.view->UpdateAll();
    }
    RestoreCursor(cursor);
    return RefreshFlagsFor(stepCode);
}

// --- Refresh flags -------------------------------------------------------------------------------

int CMangaUndo::RefreshFlagsFor(int code) {
    using namespace refresh;
    // The flags depend on the code alone, so undo and redo of one step ask for the same refresh.
    // Undoing a DPI step, for example, returns CHILD_R.
    switch (code) {
        case UNDO_ALL:
        case UNDO_LAYER_INDEX:
        case UNDO_LAYER_INDEX_RECT:
        case UNDO_LAYER_LIQUIFY:
        case UNDO_LAYER_LIQUIFY_DONE:
        case UNDO_LAYER_PROP:
        case UNDO_LAYER_PROP_MANY:
        case UNDO_LAYER_PROP_LM:
        case UNDO_LAYER_VISIBLES:
        case UNDO_LAYER_COMBINE_IN_FOLDER:
            return LAYER_R | CHILD_R | OBJECT_R | NAVI_R;
        case UNDO_LAYER:
        case UNDO_LAYER2:
        case UNDO_LAYER_SELECT:
        case UNDO_LAYER_ADD:
        case UNDO_LAYER_DELETE:
        case UNDO_LAYER_CANCEL_FOLDER:
        case UNDO_LAYER_ADD_LM:
        case UNDO_LAYER_REMOVE_LM:
            return LAYER_R | OBJECT_R | NAVI_R;
        case UNDO_LAYER_INSERT:
        case UNDO_LAYER_INSERT_MANY:
        case UNDO_LAYER_MERGE:
            return LAYER_R | NAVI_R;
        case UNDO_BG:
        case UNDO_HIGH_DEPTH:
            return CHILD_R | NAVI_R;
        case UNDO_DPI:
        case UNDO_GUIDE:
            return CHILD_R;
        case UNDO_RECT_S:
            return CHILD;
        case UNDO_ROT:
        case UNDO_LAYER_MOVE_MANY:
        case UNDO_LAYER_MOVE_EACH:
        case UNDO_VECTOR:
        case UNDO_VECTOR_PROP:
        case UNDO_VECTOR_INSERT:
        case UNDO_VECTOR_MOVES:
        case UNDO_VECTOR_ROTATES:
            return OBJECT_R | NAVI_R | LAYER;
        case UNDO_VECTOR_ADD:
        case UNDO_VECTOR_DELETE:
            return OBJECT_R | LAYER;
        case UNDO_LAYER_MOVE:
        case UNDO_MAT_ADD:
        case UNDO_MAT_DELETE:
        case UNDO_MAT_INSERT:
            return NAVI_R | LAYER;
        case UNDO_MAT_MOVE:
            return NAVI_R;
        case UNDO_RECT_64:
        case UNDO_RECT_32:
        case UNDO_RECT_8:
        case UNDO_RECT_1:
        case UNDO_RECT_LM:
        case UNDO_PEN_32:
        case UNDO_PEN_64:
        case UNDO_PEN_MOVE:
            return NAVI | LAYER;
        default:
            // Codes without an entry ask for no refresh, even though Apply has still counted the
            // step as done.
            return 0;
    }
}

// A code belongs here only if its restore invalidates its own area through the view; otherwise old
// pixels would stay on screen. Selection and pen-move steps are not listed and get the full
// update.
bool CMangaUndo::IsPartialRefreshCode(int code) {
    switch (code) {
        case UNDO_RECT_64:
        case UNDO_RECT_32:
        case UNDO_RECT_8:
        case UNDO_RECT_1:
        case UNDO_RECT_LM:
        case UNDO_PEN_32:
        case UNDO_PEN_64:
            return true;
        default:
            return false;
    }
}

}  // namespace neet
