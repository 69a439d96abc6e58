// Depth copies as one template over the row compositors, and the polygon-list fill.
#include "brush/raster/copy_blit.h"

#include <algorithm>
#include <cmath>

namespace neet {

namespace {

template <class Ctx, class Dst, class Src>
using TRowCompositor = bool (*)(Ctx&, Dst&, int, int, const Src&, int, int, int, int,
                                const TCompositeMaskList*);

// A fresh context of the destination's kind is exactly the copy's: operation 0, slot -1, full
// opacity, the ink colour, no texture, linear light off, an empty dirty rectangle.
template <class Ctx, class Dst, class Src>
bool CopyRows(TRowCompositor<Ctx, Dst, Src> composite, Dst& dst, int dx, int dy, const Src& src,
              int srcX, int srcY, int width, int height, const TCompositeMaskList* masks) {
    Ctx ctx;
    return composite(ctx, dst, dx, dy, src, srcX, srcY, width, height, masks);
}

template <class Ctx, class Dst, class Src>
bool CopyRowsRect(TRowCompositor<Ctx, Dst, Src> composite, Dst& dst, int dx, int dy, const Src& src,
                  const TRect* rect, const TCompositeMaskList* masks) {
    if (!rect) return false;
    return CopyRows(composite, dst, dx, dy, src, rect->x, rect->y, rect->w, rect->h, masks);
}

// Vertex rows far outside every image stay in int range once truncated.
int TruncRow(double y) {
    return int(std::trunc(std::min(std::max(y, -1073741824.0), 1073741824.0)));
}

}  // namespace

// Each copy is the row compositor of its pair of depths; the Rect ones take a rectangle.
#define NEET_COPY_TILED(Name, From, To)                                                   \
    bool Name(CImageTile##To& dst, int dx, int dy, const CImageTile##From& src, int srcX, \
              int srcY, int width, int height, const TCompositeMaskList* masks) {         \
        return CopyRows<TPaintContext##To, CImageTile##To, CImageTile##From>(             \
            Composite, dst, dx, dy, src, srcX, srcY, width, height, masks);               \
    }
#define NEET_COPY_TILED_RECT(Name, From, To)                                                       \
    bool Name(CImageTile##To& dst, int dx, int dy, const CImageTile##From& src, const TRect* rect, \
              const TCompositeMaskList* masks) {                                                   \
        return CopyRowsRect<TPaintContext##To, CImageTile##To, CImageTile##From>(                  \
            Composite, dst, dx, dy, src, rect, masks);                                             \
    }

NEET_COPY_TILED(CopyTiled16To16, 16, 16)
NEET_COPY_TILED(CopyTiled8To16, 8, 16)
NEET_COPY_TILED_RECT(CopyTiled64To32Rect, 64, 32)
NEET_COPY_TILED(CopyTiled64To64, 64, 64)
NEET_COPY_TILED_RECT(CopyTiled64To64Rect, 64, 64)
NEET_COPY_TILED(CopyTiled1To64, 1, 64)
NEET_COPY_TILED(CopyTiled32To64, 32, 64)
NEET_COPY_TILED_RECT(CopyTiled32To64Rect, 32, 64)
NEET_COPY_TILED(CopyTiled8To64, 8, 64)
NEET_COPY_TILED_RECT(CopyTiled8To64Rect, 8, 64)
NEET_COPY_TILED_RECT(CopyTiled64To8Rect, 64, 8)

#undef NEET_COPY_TILED_RECT
#undef NEET_COPY_TILED

bool FillPolygonsImage(CPolygonFiller& filler, CImage32* dst,
                       const std::vector<std::vector<TPoint2>>& polygons, uint32_t colour,
                       int opacity) {
    if (!dst) return false;
    const int height = dst->height;
    CPolygonEdgeList edges;
    bool any = false;
    double minY = 0.0, maxY = 0.0;
    for (const std::vector<TPoint2>& points : polygons) {
        if (points.size() < 3) continue;
        for (const TPoint2& p : points) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
            minY = any ? std::min(minY, p.y) : p.y;
            maxY = any ? std::max(maxY, p.y) : p.y;
            any = true;
        }
        const size_t n = points.size();
        for (size_t i = 0; i < n; ++i) {
            const TPoint2* a = &points[i];
            const TPoint2* b = &points[(i + 1) % n];
            if (a->y < 0 && b->y < 0) continue;
            if (a->y > height && b->y > height) continue;
            edges.AddEdge(a, b);
        }
    }
    // With no usable polygon the band is empty and the filler draws nothing.
    const int firstRow = any ? std::max(TruncRow(minY), 0) - 1 : 0;
    const int lastRow = any ? std::min(TruncRow(maxY), height - 1) + 1 : -1;
    const bool nonZero = filler.fillRule != 0;
    if (filler.IsPlain())
        return nonZero
                   ? filler.FillEdgesNonZeroPlain(dst, edges, colour, opacity, firstRow, lastRow)
                   : filler.FillEdgesEvenOddPlain(dst, edges, colour, opacity, firstRow, lastRow);
    return nonZero ? filler.FillEdgesNonZero(dst, edges, colour, opacity, firstRow, lastRow)
                   : filler.FillEdgesEvenOdd(dst, edges, colour, opacity, firstRow, lastRow);
}

}  // namespace neet
