// The moves that line the selected layers up along a reference rectangle: their edges or centres
// on the reference's left, centre or right (or top, middle or bottom). The live preview shows
// them as display offsets; the align command applies them as one per-layer move.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/rect.h"

namespace neet {

class CMangaEngine;

// What lines up with what.
enum TAlignMode : int32_t {
    kAlignLeft = 0,
    kAlignCentre = 1,
    kAlignRight = 2,
    kAlignTop = 3,
    kAlignMiddle = 4,
    kAlignBottom = 5,
};

// The reference is the selection's content bounds (the canvas when nothing is selected) ...
constexpr int32_t kAlignToSelectionOrCanvas = 1;
// ... or, for any other value, the union of the aligned layers' content bounds.

// Fills moves (emptied first) with one (layer index, dx, dy) triple per aligned layer, bottom to
// top, and reference (when given) with the reference rectangle in document pixels. A layer is
// aligned when its own selected flag is set, it is a raster (1, 8, 16, 32, 64 bits), text or
// vector layer and it has content; folders neither move nor widen the union. centre 1 puts the
// layer's centre, not its edge, on the reference's left, right, top or bottom edge; halves are
// taken by truncating division. A mode outside 0..5 gives (0, 0) for every layer. Bounds of raster
// layers are read in document pixels (image position + layer offset), so layers with offsets line
// up where they show.
void ComputeLayerAlignment(std::vector<int32_t>& moves, CMangaEngine& document, int mode,
                           int centre, int referenceKind, TRect* reference);

}  // namespace neet
