// The internal clipboard of the core: whole layers kept in a private document by Copy and Cut,
// and the manager-level Copy, Cut and Paste that fill and use both clipboards.
#pragma once

#include "base/geometry/rect.h"

namespace neet {

class CMangaController;
class CMangaEngine;
class CMangaManager;
struct CMangaOwnClipboard;
class CSystemClipboard;

// Replaces the clipboard's document by copies of source's selected layers, masked by its
// selection and cut to its bounds when something is selected; the clipboard's rectangle becomes
// the exact bounds of the selected pixels, or the whole canvas. False, the clipboard empty, when
// the copy cannot be had.
bool StoreOwnClipboard(CMangaManager& manager, const CMangaEngine& source);
void ClearOwnClipboard(CMangaManager& manager);
// True when empty; false when the current layer of the clipboard has a mask, comic materials, is
// a vector layer, a folder, a 16- or 64-bit layer; otherwise true for fewer than two layers.
// Such a plain layer is pasted from the system clipboard instead.
bool IsPlainSingleLayer(const CMangaOwnClipboard& clipboard);

bool HasOwnClipboard(CMangaManager& manager);
bool CanPaste(CMangaManager& manager, bool systemHasImage);
bool CanPasteOwnClipboard(CMangaManager& manager, bool systemHasImage);

// Copy: the document command's copy to the system clipboard, then the store.
bool CopyToClipboards(CMangaManager& manager, CMangaController& controller,
                      CSystemClipboard& system);
// Cut: the store first, then the document command's cut (its refresh flags).
int CutToClipboards(CMangaManager& manager, CMangaController& controller, CSystemClipboard& system);
// Without useOwn the system clipboard's image is pasted; with it the internal clipboard's
// layers. Always 0xAA0.
int PasteOwnClipboard(CMangaManager& manager, CMangaController& controller,
                      CSystemClipboard& system, bool useOwn);

}  // namespace neet
