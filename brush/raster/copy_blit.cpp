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

bool CopyTiled16To16(CImageTile16& dst, int dx, int dy, const CImageTile16& src, int srcX, int srcY,
                     int width, int height, const TCompositeMaskList* masks) {
    return CopyRows<TPaintContext16, CImageTile16, CImageTile16>(Composite, dst, dx, dy, src, srcX,
                                                                 srcY, width, height, masks);
}

bool CopyTiled8To16(CImageTile16& dst, int dx, int dy, const CImageTile8& src, int srcX, int srcY,
                    int width, int height, const TCompositeMaskList* masks) {
    return CopyRows<TPaintContext16, CImageTile16, CImageTile8>(Composite, dst, dx, dy, src, srcX,
                                                                srcY, width, height, masks);
}

bool CopyTiled64To32Rect(CImageTile32& dst, int dx, int dy, const CImageTile64& src,
                         const TRect* rect, const TCompositeMaskList* masks) {
    return CopyRowsRect<TPaintContext32, CImageTile32, CImageTile64>(Composite, dst, dx, dy, src,
                                                                     rect, masks);
}

bool CopyTiled64To64(CImageTile64& dst, int dx, int dy, const CImageTile64& src, int srcX, int srcY,
                     int width, int height, const TCompositeMaskList* masks) {
    return CopyRows<TPaintContext64, CImageTile64, CImageTile64>(Composite, dst, dx, dy, src, srcX,
                                                                 srcY, width, height, masks);
}

bool CopyTiled64To64Rect(CImageTile64& dst, int dx, int dy, const CImageTile64& src,
                         const TRect* rect, const TCompositeMaskList* masks) {
    return CopyRowsRect<TPaintContext64, CImageTile64, CImageTile64>(Composite, dst, dx, dy, src,
                                                                     rect, masks);
}

bool CopyTiled1To64(CImageTile64& dst, int dx, int dy, const CImageTile1& src, int srcX, int srcY,
                    int width, int height, const TCompositeMaskList* masks) {
    return CopyRows<TPaintContext64, CImageTile64, CImageTile1>(Composite, dst, dx, dy, src, srcX,
                                                                srcY, width, height, masks);
}

bool CopyTiled32To64(CImageTile64& dst, int dx, int dy, const CImageTile32& src, int srcX, int srcY,
                     int width, int height, const TCompositeMaskList* masks) {
    return CopyRows<TPaintContext64, CImageTile64, CImageTile32>(Composite, dst, dx, dy, src, srcX,
                                                                 srcY, width, height, masks);
}

bool CopyTiled32To64Rect(CImageTile64& dst, int dx, int dy, const CImageTile32& src,
                         const TRect* rect, const TCompositeMaskList* masks) {
    return CopyRowsRect<TPaintContext64, CImageTile64, CImageTile32>(Composite, dst, dx, dy, src,
                                                                     rect, masks);
}

bool CopyTiled8To64(CImageTile64& dst, int dx, int dy, const CImageTile8& src, int srcX, int srcY,
                    int width, int height, const TCompositeMaskList* masks) {
    return CopyRows<TPaintContext64, CImageTile64, CImageTile8>(Composite, dst, dx, dy, src, srcX,
                                                                srcY, width, height, masks);
}

bool CopyTiled8To64Rect(CImageTile64& dst, int dx, int dy, const CImageTile8& src,
                        const TRect* rect, const TCompositeMaskList* masks) {
    return CopyRowsRect<TPaintContext64, CImageTile64, CImageTile8>(Composite, dst, dx, dy, src,
                                                                    rect, masks);
}

bool CopyTiled64To8Rect(CImageTile8& dst, int dx, int dy, const CImageTile64& src,
                        const TRect* rect, const TCompositeMaskList* masks) {
    return CopyRowsRect<TPaintContext8, CImageTile8, CImageTile64>(Composite, dst, dx, dy, src,
                                                                   rect, masks);
}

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
