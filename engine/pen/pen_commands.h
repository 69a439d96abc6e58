// Document commands on the strokes of a pen layer.
#pragma once

namespace neet {

class CMangaEngine;
class CMangaUndo;
class CMangaDocumentView;

// Layer > Clear on a pen layer that holds strokes: the selected strokes go, or every stroke when
// none is selected and no pixel selection limits the clear, as one history step; the layer is
// drawn again from what is left. 1 when done, 0 when it failed with nothing changed, -1 when the
// layer is no pen layer with strokes to take (the plain clear applies then).
int ClearPenStrokes(CMangaEngine& engine, CMangaUndo& undo, CMangaDocumentView& view, int index,
                    bool pixelSelection);

}  // namespace neet
