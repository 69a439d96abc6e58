// Filling the filter job record from a target image and the document's selection.
#include "image/tiles/filter_context.h"

#include <algorithm>
#include <cstdint>

#include "image/tiles/tile_image.h"

namespace neet {

namespace {

enum TileState : unsigned { kTileZero = 1, kTileFull = 2, kTileMixed = 4 };

// The in-image part of an allocated selection tile: all 0, all 255 or anything else.
unsigned AllocatedTileState(const CImage8& tile, int w, int h) {
    const uint8_t* first = tile.RowPtr(0);
    if (!first) return kTileMixed;
    const uint8_t v = first[0];
    if (v != 0 && v != 255) return kTileMixed;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = tile.RowPtr(y);
        if (!row || std::find_if(row, row + w, [v](uint8_t p) { return p != v; }) != row + w)
            return kTileMixed;
    }
    return v == 0 ? kTileZero : kTileFull;
}

}  // namespace

TSelectionExtent GetSelectionExtent(const CImageTile<CImage8, 128>& selection) {
    constexpr int N = 128;
    if (!selection.tiles || !selection.fills || selection.width <= 0 || selection.height <= 0)
        return TSelectionExtent::kNothing;
    unsigned seen = 0;
    for (int row = 0; row < selection.rows; ++row) {
        for (int col = 0; col < selection.columns; ++col) {
            const int i = col + row * selection.columns;
            const CImage8* tile = selection.tiles[i];
            if (tile) {
                const int w = std::min(N, selection.width - col * N);
                const int h = std::min(N, selection.height - row * N);
                seen |= AllocatedTileState(*tile, w, h);
            } else {
                const uint8_t f = selection.fills[i];
                seen |= f == 0 ? kTileZero : f == 255 ? kTileFull : kTileMixed;
            }
            if ((seen & kTileMixed) || seen == (kTileZero | kTileFull))
                return TSelectionExtent::kPart;
        }
    }
    return seen == kTileFull ? TSelectionExtent::kEverything : TSelectionExtent::kNothing;
}

void CImageFilter::BeginSized(int width, int height, int dx, int dy,
                              const CImageTile<CImage8, 128>* selection, TProgressFunc callback) {
    offsetX = dx;
    offsetY = dy;
    progress = callback;
    width = std::max(width, 0);
    height = std::max(height, 0);
    // A mask from an earlier call is not carried over: the selection given now decides.
    mask = nullptr;
    rect = TRect(0, 0, width, height);
    if (width == 0 || height == 0) rect = TRect();
    if (!selection || GetSelectionExtent(*selection) != TSelectionExtent::kPart) return;

    mask = selection;
    // Document to layer coordinates in 64 bits, so extreme offsets cannot overflow; what lies
    // outside the layer image is nothing a kernel may touch.
    const TRect bounds = selection->GetTileBounds();
    const long long x0 = std::max(0LL, static_cast<long long>(bounds.x) - dx);
    const long long y0 = std::max(0LL, static_cast<long long>(bounds.y) - dy);
    const long long x1 =
        std::min<long long>(width, static_cast<long long>(bounds.x) + bounds.w - dx);
    const long long y1 =
        std::min<long long>(height, static_cast<long long>(bounds.y) + bounds.h - dy);
    if (bounds.IsEmpty() || x1 <= x0 || y1 <= y0)
        rect = TRect();
    else
        rect = TRect(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                     static_cast<int>(y1 - y0));
}

void CImageFilter::SetTargetSized(int width, int height, TProgressFunc callback) {
    progress = callback;
    if (width <= 0 || height <= 0)
        rect = TRect();
    else
        rect = TRect(0, 0, width, height);
}

TRect CImageFilter::ClipRect(const TRect& r) {
    rect = TRect::Intersect(rect, r);
    return rect;
}

}  // namespace neet
