// The working rectangles of a fill through a coverage mask: where the coverage lies in the
// document, and which part of the edit target the fill may change.
#include <climits>
#include <cstdint>

#include "engine/layer/layer.h"
#include "engine/selection/selection.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

bool FitsInt(int64_t v) {
    return v >= INT_MIN && v <= INT_MAX;
}

// r moved by (dx, dy); false when an edge would leave the int range.
bool MoveWithin(const TRect& r, int64_t dx, int64_t dy, TRect& out) {
    const int64_t x = r.x + dx;
    const int64_t y = r.y + dy;
    if (!FitsInt(x) || !FitsInt(y) || !FitsInt(x + r.w) || !FitsInt(y + r.h)) return false;
    out = TRect(static_cast<int>(x), static_cast<int>(y), r.w, r.h);
    return true;
}

}  // namespace

bool CMangaLayer::GetMaskFillRects(const CMangaSelection* selection, const Image8& mask,
                                   TRect& documentRect, TRect& targetRect) const {
    documentRect = mask.GetContentBounds();
    targetRect = TRect();
    if (documentRect.IsEmpty()) return true;
    const int64_t ox = GetTargetOffsetX();
    const int64_t oy = GetTargetOffsetY();
    TRect moved;
    bool ok = MoveWithin(documentRect, -ox, -oy, moved);
    if (ok && selection && selection->mask.HasContent()) {
        TRect bounds;
        ok = MoveWithin(selection->mask.GetTileBounds(), -ox, -oy, bounds);
        moved = TRect::Intersect(moved, bounds);
    }
    if (!ok) {
        documentRect = TRect();
        return false;
    }
    targetRect = moved;
    return true;
}

}  // namespace neet
