// The layers under a floating transform: the capture that takes the selected layers' pixels inside
// the transform bounds into the transform's entries (erasing them from the layers with cut), the
// restore that puts them back exactly, and the starts, cancel and undo step built on them.
#pragma once

namespace neet {

struct TRect;
class CMangaDocumentView;
class CMangaEngine;
class CTransform;
class CUndoTileDonation;

enum class ETransformStart : int {
    kMove = 0,     // selected pixels moved by a tool or the arrow keys
    kFree = 1,     // the transform command, free box
    kDistort = 2,  // the transform command, four free corners
    kMesh = 3,     // the transform command, mesh (set its size with SetMeshSize first)
};

// The bounds a transform takes: the selection's content grown by one pixel, or without a
// selection the content of the selected layers' edit targets grown by one pixel. Null when there
// is nothing to take.
struct TRect;
TRect GetTransformSourceBounds(const CMangaEngine& document);

// Builds one entry per selected raster, folder or pen layer that has no selected folder above it
// (vector and text layers are passed over), with cut erasing the taken pixels from the layers.
// Tile change counts are not raised. False, with every layer and the transform as they were, for
// an empty source or when memory runs out.
bool CaptureTransformLayers(CTransform& transform, CMangaEngine& document, bool cut,
                            CMangaDocumentView* view);

// Captures and starts the transform in the given way. False, nothing started and nothing
// changed, as the capture refuses.
bool StartTransform(CTransform& transform, CMangaEngine& document, ETransformStart how, bool cut,
                    CMangaDocumentView* view);

// Puts every entry's untouched tiles back into its layer, found by its id (a layer no longer in
// the document is passed over); the folder entries' layers likewise. The tiles are moved, not
// copied, so a restore needs no memory and cannot fail; a second restore does nothing. The work
// copies and the state stay for the commit to render from.
//
// With a donation the layers get copies instead (a tile that cannot be had is moved) and the
// kept tiles are offered to the history step saved while the donation is open, so the step
// takes them as they are rather than packing the layers again.
void RestoreTransformLayers(CTransform& transform, CMangaEngine& document, CMangaDocumentView* view,
                            CUndoTileDonation* donation = nullptr);

// Restore, then End: the layers are exactly as before the start. Nothing for an idle transform.
void CancelTransform(CTransform& transform, CMangaEngine& document, CMangaDocumentView* view);

// The canvas's undo while a transform is open: one step back through the transform's history,
// or, at its start state, the whole transform cancelled (true).
bool UndoTransformStep(CTransform& transform, CMangaEngine& document, CMangaDocumentView* view);

// The reduced copy a commit samples for a box shrunk to scale: 0 (the copy itself) above 0.5,
// else the smallest level k of 1..9 with scale above 0.5^(k + 1); 0 again at 0.5^10 or less, and
// for a scale that is not a number.
int ChooseTransformLevel(double scale);

}  // namespace neet
