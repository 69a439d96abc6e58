// Document commands on the strokes of a pen layer.
#pragma once

namespace neet {

class CMangaEngine;
class CMangaUndo;
class CMangaDocumentView;
class CMangaLayer;
class CTransform;

// Layer > Clear on a pen layer that holds strokes: the selected strokes go, or every stroke when
// none is selected and no pixel selection limits the clear, as one history step; the layer is
// drawn again from what is left. 1 when done, 0 when it failed with nothing changed, -1 when the
// layer is no pen layer with strokes to take (the plain clear applies then).
int ClearPenStrokes(CMangaEngine& engine, CMangaUndo& undo, CMangaDocumentView& view, int index,
                    bool pixelSelection);

// A pen layer moved by (dx, dy): its strokes move and are drawn again, as one "Move Layer" step
// that keeps the whole layer, so that undo gives back the very strokes and pixels (moving points
// back by the opposite offset can round). False, nothing changed or recorded, when the layer is
// hidden, locked, holds no strokes, or the step cannot be had.
bool MovePenLayer(CMangaEngine& engine, CMangaUndo& undo, CMangaDocumentView& view, int index,
                  int dx, int dy);

// The transform commit on a pen layer: its strokes follow the transform instead of its pixels,
// every stroke or only the selected ones; the free transform hands its placement, the distort
// transform its corners, a mesh leaves the strokes. The layer is drawn again.
void TransformPenLayer(CMangaLayer& layer, const CTransform& transform, bool selectedOnly);

}  // namespace neet
