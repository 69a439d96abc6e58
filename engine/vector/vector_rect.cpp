// Partial redraw of a vector layer's image.
#include "engine/vector/vector_rect.h"

#include <algorithm>
#include <cstdint>

#include "image/tiles/mip.h"

namespace neet {

namespace {

// Anti-aliased edges and rounded outlines reach this far past a shape's bounds.
constexpr int kEdgeMargin = 2;

}  // namespace

// Clips rect to the image, then widens it outwards to tile borders. In a 300 x 200 image (100, 10,
// 60, 20) covers columns 100 to 159 and becomes (0, 0, 256, 128).
TRect VectorTileRect(const TRect& rect, int width, int height) {
    if (rect.w <= 0 || rect.h <= 0 || width <= 0 || height <= 0) return TRect(0, 0, 0, 0);
    const int64_t x0 = std::max<int64_t>(0, rect.x), y0 = std::max<int64_t>(0, rect.y);
    // The sum is 64-bit because x + w may pass the int range.
    const int64_t x1 = std::min<int64_t>(width, int64_t(rect.x) + rect.w);
    const int64_t y1 = std::min<int64_t>(height, int64_t(rect.y) + rect.h);
    if (x1 <= x0 || y1 <= y0) return TRect(0, 0, 0, 0);
    const int64_t tx0 = x0 / 128 * 128, ty0 = y0 / 128 * 128;
    // The last tile may be cut by the image edge: at width 300 a right end of 290 rounds up to 384
    // and is held at 300.
    const int64_t tx1 = std::min<int64_t>(width, (x1 + 127) / 128 * 128);
    const int64_t ty1 = std::min<int64_t>(height, (y1 + 127) / 128 * 128);
    return TRect(int(tx0), int(ty0), int(tx1 - tx0), int(ty1 - ty0));
}

TRect DrawnBounds(const CShapeObject& shape) {
    TRect b = shape.GetBounds();
    // The margin goes on all four sides, so the size grows by twice as much: (10, 10, 5, 5)
    // becomes (8, 8, 9, 9).
    const int64_t x = int64_t(b.x) - kEdgeMargin, y = int64_t(b.y) - kEdgeMargin;
    const int64_t w = int64_t(b.w) + 2 * kEdgeMargin, h = int64_t(b.h) + 2 * kEdgeMargin;
    auto hold = [](int64_t v) {
        return int(std::min<int64_t>(INT32_MAX, std::max<int64_t>(INT32_MIN, v)));
    };
    return TRect(hold(x), hold(y), hold(w), hold(h));
}

bool RasterizeVectorRect(CShapeList& list, CImageTile<CImage32, 128>& target,
                         CImageTileMip<CImage32, CImage32>* mip, const TRect& rect, int dx,
                         int dy) {
    const TRect area = VectorTileRect(rect, target.width, target.height);
    if (area.w <= 0 || area.h <= 0) return true;
    CImageTile<CImage32, 128> scratch;
    // Drawing goes to a separate image, so each early return false below leaves target as it was.
    if (!scratch.Resize(area.w, area.h)) return false;
    TShapeDrawParam param;
    // Whole tiles apart, so every edge lands on the same pixels as in a whole rasterisation.
    param.tx = -area.x;
    param.ty = -area.y;
    // The shapes are const here, so their geometry is built into this local, not into the one each
    // shape holds.
    TShapeGeometry geometry;
    for (int i = 0; i < list.GetCount(); ++i) {
        const CShapeObject* s = list.GetItem(i);
        if (!s || !s->style.visible) continue;
        const bool moved = list.IsSelected(i);
        param.ox = moved ? dx : 0;
        param.oy = moved ? dy : 0;
        TRect b = DrawnBounds(*s);
        b.x = int(std::min<int64_t>(INT32_MAX, int64_t(b.x) + int64_t(param.ox)));
        b.y = int(std::min<int64_t>(INT32_MAX, int64_t(b.y) + int64_t(param.oy)));
        // Bounds that only touch the area do not meet it: x 100 with width 28 ends at 128 and is
        // skipped for an area starting there.
        if (int64_t(b.x) + b.w <= area.x || int64_t(b.y) + b.h <= area.y ||
            b.x >= int64_t(area.x) + area.w || b.y >= int64_t(area.y) + area.h)
            continue;
        s->BuildGeometry(geometry, param);
        if (!s->Composite(scratch, param, geometry, 0, -1)) return false;
    }
    // Tiles the shapes left empty must end empty, so the old tiles go first.
    for (int row = area.y / 128; row * 128 < area.y + area.h; ++row)
        for (int col = area.x / 128; col * 128 < area.x + area.w; ++col) target.ClearTile(col, row);
    if (scratch.HasContent()) target.BltCopy(area.x, area.y, scratch, 0, 0, area.w, area.h);
    // Comes last because the levels have to be rebuilt from the finished pixels.
    if (mip) mip->RebuildRect(area);
    return true;
}

}  // namespace neet
