// What the two files of undo and redo share: the record one restore works with, the payload and
// tile-store makers of the redo capture, and the layer-structure codes' entry points.
#pragma once

#include <memory>
#include <new>
#include <utility>

#include "base/geometry/rect.h"
#include "base/system/alloc_fault.h"
#include "engine/history/undo.h"
#include "engine/history/undo_tiles.h"
#include "image/tiles/tile_image.h"

namespace neet {

class CMangaEngine;
class CMangaDocumentView;

// What one restore works with.
struct TUndoApply;

// Pen strokes (undo_pen.cpp): the last stroke of a brush step kept for its redo, and the stroke
// list put back or forward.
bool CapturePenStroke(const CMangaUndoItem& undoItem, CMangaUndoItem& redo, CMangaEngine* document);
bool RestorePenStroke(CMangaUndoItem& item, const TUndoApply& apply);
bool RestorePenMove(CMangaUndoItem& item, const TUndoApply& apply);

struct TUndoApply {
    CMangaUndo* history = nullptr;
    CMangaEngine* document = nullptr;
    // Never null: without the caller's view a view of the document with no sink stands in.
    CMangaDocumentView* view = nullptr;
    bool undo = true;
    // The step's other item. It describes the document as it is before this restore, so a
    // restore whose later part cannot be had puts its earlier parts back from it.
    CMangaUndoItem* present = nullptr;
    // The canvas size before the restore.
    int oldWidth = 0;
    int oldHeight = 0;
};

// A payload of the redo capture; null when memory cannot be had.
template <class T, class... Args>
std::unique_ptr<T> NewUndoPayload(Args&&... args) {
    if (!AllocationAllowed()) return nullptr;
    return std::unique_ptr<T>(new (std::nothrow) T(std::forward<Args>(args)...));
}

// The tiles of image meeting rect (null: every tile), uniform tiles folded; null when memory
// cannot be had.
template <class T>
std::unique_ptr<CMangaUndoTiles<T>> SaveUndoTiles(const CImageTile<T, 128>& image,
                                                  const TRect* rect, int mode) {
    std::unique_ptr<CMangaUndoTiles<T>> store = NewUndoPayload<CMangaUndoTiles<T>>(mode);
    if (!store || !store->SaveRect(image, rect, true)) return nullptr;
    return store;
}

// Codes 13 to 35. The capture fills the redo item from the document (false when memory runs
// out); the restore writes the item into the document (false, with the document as it was,
// when it cannot be had).
bool CaptureLayerStep(const CMangaUndoItem& undoItem, CMangaUndoItem& redo, CMangaEngine* document,
                      int compression);
bool RestoreLayerStep(CMangaUndoItem& item, const TUndoApply& apply);

// Codes 36 to 42, the shapes of a vector layer; the same contract as the layer codes.
bool CaptureVectorStep(const CMangaUndoItem& undoItem, CMangaUndoItem& redo,
                       CMangaEngine* document);
bool RestoreVectorStep(CMangaUndoItem& item, const TUndoApply& apply);

// Codes 43 to 46, the comic materials of a layer; the same contract.
bool CaptureMaterialStep(const CMangaUndoItem& undoItem, CMangaUndoItem& redo,
                         CMangaEngine* document);
bool RestoreMaterialStep(CMangaUndoItem& item, const TUndoApply& apply);

// Moves and turns: redo keeps the present layouts of the layers the undo item keeps layouts of.
void CaptureLayouts(const CMangaUndoItem& undoItem, CMangaUndoItem& redo, CMangaEngine* document);
// Puts the kept layouts back (an index that names no layer is passed over). False as soon as one
// cannot be had; the caller then takes its change back and puts back the present item's.
bool PutLayouts(CMangaEngine* document, const CMangaUndoItem& item);

}  // namespace neet
