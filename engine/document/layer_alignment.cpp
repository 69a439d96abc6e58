// The per-layer moves of the align feature, from each layer's content bounds and one reference
// rectangle.
#include "engine/document/layer_alignment.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/selection/selection.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

bool IsAligned(const CMangaEngine& document, int index) {
    const CMangaLayer* layer = document.GetLayer(index);
    if (!layer || !document.layers.IsSelected(index)) return false;
    return layer->IsBitmap() || layer->IsText() || layer->IsVector();
}

// Raster layers keep their content in an image placed at the layer offset; text boxes and shapes
// are stored in document pixels already.
int64_t ShiftX(const CMangaLayer& layer) {
    return layer.IsBitmap() ? layer.GetOffsetX() : 0;
}
int64_t ShiftY(const CMangaLayer& layer) {
    return layer.IsBitmap() ? layer.GetOffsetY() : 0;
}

int32_t ClampToInt(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// How far the content run (pos, size) moves along one axis so that its start, middle or end
// (edge 0, 1, 2) meets the same point of the reference run; centred puts the run's middle, not
// its edge, on the reference's start or end.
int64_t AxisShift(int edge, int64_t ref, int64_t refSize, int64_t pos, int64_t size, bool centred) {
    const int64_t half = centred ? size / 2 : 0;
    switch (edge) {
        case 0:
            return ref - pos - half;
        case 1:
            return ref + refSize / 2 - pos - size / 2;
        default:
            return ref + refSize - pos - size + half;
    }
}

// The content bounds of a layer in document pixels; null when it has none.
TRect DocumentBounds(CMangaLayer& layer) {
    const TRect b = layer.GetContentBoundsCached();
    if (b.w <= 0 || b.h <= 0) return TRect();
    return TRect(ClampToInt(b.x + ShiftX(layer)), ClampToInt(b.y + ShiftY(layer)), b.w, b.h);
}

}  // namespace

void ComputeLayerAlignment(std::vector<int32_t>& moves, CMangaEngine& document, int mode,
                           int centre, int referenceKind, TRect* reference) {
    moves.clear();
    const int count = document.layers.GetCount();

    TRect ref;
    for (int i = 0; i < count; ++i)
        if (IsAligned(document, i)) ref.Union(DocumentBounds(*document.GetLayer(i)));
    if (referenceKind == kAlignToSelectionOrCanvas) {
        const CMangaSelection* selection = document.GetSelection(document.currentSelection);
        // A selection whose tiles hold only zeros selects nothing: the canvas stands in.
        const TRect selected =
            selection && selection->IsSelected() ? selection->mask.GetContentBounds() : TRect();
        ref = selected.w > 0 && selected.h > 0
                  ? selected
                  : TRect(0, 0, document.GetWidth(), document.GetHeight());
    }
    if (reference) *reference = ref;

    const bool centred = centre == 1;
    for (int i = 0; i < count; ++i) {
        if (!IsAligned(document, i)) continue;
        CMangaLayer& layer = *document.GetLayer(i);
        const TRect b = layer.GetCachedContentBounds();
        // A layer without content has no edge to line up.
        if (b.w <= 0 || b.h <= 0) continue;
        // The reference in the layer's own coordinates, in 64 bits: offsets may be anything.
        const int64_t rx = ref.x - ShiftX(layer), ry = ref.y - ShiftY(layer);
        int64_t dx = 0, dy = 0;
        if (mode >= kAlignLeft && mode <= kAlignBottom) {
            // The modes run start, centre, end along x, then the same along y.
            const int edge = mode % 3;
            if (mode < kAlignTop)
                dx = AxisShift(edge, rx, ref.w, b.x, b.w, centred);
            else
                dy = AxisShift(edge, ry, ref.h, b.y, b.h, centred);
        }
        moves.push_back(i);
        moves.push_back(ClampToInt(dx));
        moves.push_back(ClampToInt(dy));
    }
}

}  // namespace neet
