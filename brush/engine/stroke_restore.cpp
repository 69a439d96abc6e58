// Restoring targets from stroke backups, one template for every depth.
#include "brush/engine/stroke_restore.h"

namespace neet {

namespace {

// Restores a rectangle of one tiled image from a same-sized backup, through one template behind
// the SyncRect overloads. The rectangle is clipped to the image and walked in 128-pixel tiles;
// tiles it covers completely are copied as tiles, the others pixel by pixel. A tile that fails
// does not stop the walk, it only turns the result false. The CopyTiledImage functions bypass all
// this and hand the rectangle straight to BltCopy.
template <class T>
bool SyncRectImpl(CImageTile<T, 128>& dst, const CImageTile<T, 128>& src, const TRect& rect) {
    if (dst.width != src.width || dst.height != src.height) return false;
    const TRect image(0, 0, dst.width, dst.height);
    const TRect r = TRect::Intersect(rect, image);
    if (r.IsEmpty()) return false;
    // An image is already in sync with itself, so no tile is copied or touched.
    if (&dst == &src) return true;
    constexpr int n = 128;
    bool ok = true;
    // Bottom and Right are exclusive, hence the minus one: y 100 with height 28 ends at 128 and
    // stays in row 0, while height 29 reaches row 1.
    for (int row = r.y / n; row <= (r.Bottom() - 1) / n; ++row) {
        for (int col = r.x / n; col <= (r.Right() - 1) / n; ++col) {
            // Clipping to the image lets a short edge tile count as whole: in an image 300 wide,
            // column 2 is only 44 pixels wide.
            const TRect tile = TRect::Intersect(TRect(col * n, row * n, n, n), image);
            const TRect part = TRect::Intersect(tile, r);
            if (part == tile) {
                // Whole tiles move as tiles, so uniform backup tiles stay unallocated.
                if (!dst.CopyTile(col, row, src)) ok = false;
            } else {
                // BltCopy's false also means the rows held the fill already: count failures.
                const uint64_t failed = dst.CountFailedAllocations();
                dst.BltCopy(part.x, part.y, src, part.x, part.y, part.w, part.h);
                if (dst.CountFailedAllocations() != failed) ok = false;
            }
            // Touched even when the copy failed.
            dst.TouchTileAt(col, row);
        }
    }
    return ok;
}

}  // namespace

bool SyncRect(CImageTile<CImage1, 128>& destination, const CImageTile<CImage1, 128>& source,
              const TRect& rect) {
    return SyncRectImpl(destination, source, rect);
}
bool SyncRect(CImageTile<CImage8, 128>& destination, const CImageTile<CImage8, 128>& source,
              const TRect& rect) {
    return SyncRectImpl(destination, source, rect);
}
bool SyncRect(CImageTile<CImage16, 128>& destination, const CImageTile<CImage16, 128>& source,
              const TRect& rect) {
    return SyncRectImpl(destination, source, rect);
}
bool SyncRect(CImageTile<CImage32, 128>& destination, const CImageTile<CImage32, 128>& source,
              const TRect& rect) {
    return SyncRectImpl(destination, source, rect);
}
bool SyncRect(CImageTile<CImage64, 128>& destination, const CImageTile<CImage64, 128>& source,
              const TRect& rect) {
    return SyncRectImpl(destination, source, rect);
}

// The result is BltCopy's own, so false need not mean a failure.
bool CopyTiledImage1(CImageTile<CImage1, 128>& destination, const CImageTile<CImage1, 128>& source,
                     const TRect& rect) {
    return destination.BltCopy(rect.x, rect.y, source, rect.x, rect.y, rect.w, rect.h);
}

bool CopyTiledImage8(CImageTile<CImage8, 128>& destination, const CImageTile<CImage8, 128>& source,
                     const TRect& rect) {
    return destination.BltCopy(rect.x, rect.y, source, rect.x, rect.y, rect.w, rect.h);
}

}  // namespace neet
