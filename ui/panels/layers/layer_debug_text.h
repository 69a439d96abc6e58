// The text a layer row shows instead of the name while the debug layer view is on: the layer's
// place in the tree, its offsets and pending moves, and marks for its change state.
#pragma once

#include <string>

namespace neet {
class CMangaEngine;
}

// "[index] id:… pid:… pidx:… eid:…" with the clip base, offsets, mask offsets, pending move,
// animation frame and folder range where they apply, after the marks "XXX " (outside its
// folder's block), "* " (changed), "C" (the layer the engine's backups were taken of), "H"
// (histogram stale) and "N" (new) and a blank. Empty for an index that names no layer.
std::wstring LayerDebugText(neet::CMangaEngine& document, int index);
