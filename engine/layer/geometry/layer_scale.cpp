// Resampling a layer when the document is resized: the image of the kind and the mask are
// scaled over their content only, into new images that replace the old ones once complete, and
// the derived images follow the new size.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "base/system/parallel.h"
#include "engine/document/document.h"
#include "engine/layer/geometry/layer_geometry_internal.h"
#include "engine/layer/geometry/layer_scaled.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "engine/layer/layer_pen_render.h"
#include "image/plain/resample.h"
#include "image/tiles/scale.h"
#include "image/tiles/tile_stash.h"

namespace neet {

namespace {

// Area average, which the resamplers turn into nearest sampling for whole multiples; nearest
// sampling at any ratio when asked.
int ScaleMode(bool nearest) {
    return nearest ? kResampleNearest : kResampleArea;
}

// round(side x f), half away from zero; false when it leaves 1 .. maxSide.
bool ScaledSide(int side, double f, int maxSide, int& out) {
    const double v = std::round(double(side) * f);
    if (!(v >= 1.0 && v <= double(maxSide))) return false;
    out = int(v);
    return true;
}

// trunc(offset x f), kept inside int.
int ScaledOffset(int offset, double f) {
    const double v = std::trunc(double(offset) * f);
    if (v <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (v >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return int(v);
}

bool ScaleRegion(CImageTile8& d, const CImageTile8& s, const TRect& r, int mode, TProgressFunc p) {
    return IsMultiThreaded() ? ScaleTile8Parallel(d, s, r.x, r.y, r.w, r.h, mode, p)
                             : ScaleTile8(d, s, r.x, r.y, r.w, r.h, mode, p);
}
bool ScaleRegion(CImageTile16& d, const CImageTile16& s, const TRect& r, int mode,
                 TProgressFunc p) {
    return IsMultiThreaded() ? ScaleTile16Parallel(d, s, r.x, r.y, r.w, r.h, mode, p)
                             : ScaleTile16(d, s, r.x, r.y, r.w, r.h, mode, p);
}
bool ScaleRegion(CImageTile32& d, const CImageTile32& s, const TRect& r, int mode,
                 TProgressFunc p) {
    return IsMultiThreaded() ? ScaleTile32Parallel(d, s, r.x, r.y, r.w, r.h, mode, p)
                             : ScaleTile32(d, s, r.x, r.y, r.w, r.h, mode, p);
}
bool ScaleRegion(CImageTile64& d, const CImageTile64& s, const TRect& r, int mode,
                 TProgressFunc p) {
    return IsMultiThreaded() ? ScaleTile64Parallel(d, s, r.x, r.y, r.w, r.h, mode, p)
                             : ScaleTile64(d, s, r.x, r.y, r.w, r.h, mode, p);
}
// Bits have no average: nearest at pixel centres.
bool ScaleRegion(CImageTile1& d, const CImageTile1& s, const TRect& r, int, TProgressFunc p) {
    return ScaleTile1(d, s, r.x, r.y, r.w, r.h, p);
}

// The content of image resampled into fresh, sized newW x newH: only the source's tile bounds
// are resampled (their edges scaled by the actual size ratios, one pixel more for the
// truncation); the rest stays at the fill and uniform tiles are folded back. With spare (32 bits
// only), the region's tiles come from it first and folded ones go back to it.
template <class Img>
bool ScaleInto(Img& fresh, const Img& image, int newW, int newH, int mode, TProgressFunc progress,
               CTileStash<CImage32>* spare) {
    fresh.defaultFill = image.defaultFill;
    if (!fresh.Resize(newW, newH)) return false;
    const TRect b = image.GetTileBounds();
    if (b.w <= 0 || b.h <= 0 || image.width <= 0 || image.height <= 0) return true;
    const double rx = double(newW) / image.width;
    const double ry = double(newH) / image.height;
    const TRect region(int(b.x * rx), int(b.y * ry), int(b.w * rx) + 1, int(b.h * ry) + 1);
    if constexpr (std::is_same_v<Img, CImageTile32>) {
        if (spare) {
            spare->Seed(fresh, region);
            if (!ScaleRegion(fresh, image, region, mode, progress)) return false;
            spare->Fold(fresh);
            return true;
        }
    }
    if (!ScaleRegion(fresh, image, region, mode, progress)) return false;
    fresh.Optimize();
    return true;
}

template <class Img>
Img& ImageOfDepth(TLayerScaled& s) {
    if constexpr (std::is_same_v<Img, CImageTile1>)
        return s.image1;
    else if constexpr (std::is_same_v<Img, CImageTile8>)
        return s.image8;
    else if constexpr (std::is_same_v<Img, CImageTile16>)
        return s.image16;
    else if constexpr (std::is_same_v<Img, CImageTile32>)
        return s.image32;
    else
        return s.image64;
}

}  // namespace

bool CMangaLayer::Scale(double sx, double sy, TProgressFunc progress, bool nearest) {
    TLayerScaled scaled;
    if (!PrepareScale(sx, sy, progress, nearest, scaled)) return false;
    CommitScale(scaled);
    return true;
}

bool CMangaLayer::PrepareScale(double sx, double sy, TProgressFunc progress, bool nearest,
                               TLayerScaled& scaled) const {
    if (!std::isfinite(sx) || !std::isfinite(sy) || sx <= 0.0 || sy <= 0.0) return false;
    const int mode = ScaleMode(nearest);
    TLayerImages& im = *images;  // read only
    scaled.sx = sx;
    scaled.sy = sy;
    scaled.bits = IsBitmapKind(prop.kind) ? LayerKindDepth(prop.kind) : 0;
    int newW = 0, newH = 0;
    bool ok = true;
    WithDepth(im, scaled.bits, [&](const auto& image, auto&, auto&) {
        auto& made = ImageOfDepth<std::decay_t<decltype(image)>>(scaled);
        ok = ScaledSide(image.width, sx, image.kMaxSide, newW) &&
             ScaledSide(image.height, sy, image.kMaxSide, newH) &&
             ScaleInto(made, image, newW, newH, mode, progress, scaled.spare);
    });
    if (!ok) return false;

    // Pen and vector layers draw into a 32-bit image that only takes the new size.
    scaled.redrawn = prop.kind == kLayerPen || prop.kind == kLayerVector;
    if (scaled.redrawn) {
        if (!ScaledSide(std::max(im.image32.width, 1), sx, CImageTile32::kMaxSide, newW) ||
            !ScaledSide(std::max(im.image32.height, 1), sy, CImageTile32::kMaxSide, newH) ||
            !scaled.drawn.Resize(newW, newH))
            return false;
    }
    scaled.width = newW;
    scaled.height = newH;

    scaled.hasMask = mask != nullptr;
    if (mask) {
        int mw = 0, mh = 0;
        const CImageTile16& m = mask->image;
        CImageTile16& freshMask = scaled.mask;
        freshMask.defaultFill = m.defaultFill;
        if (!ScaledSide(m.width, sx, m.kMaxSide, mw) || !ScaledSide(m.height, sy, m.kMaxSide, mh) ||
            !freshMask.Resize(mw, mh))
            return false;
        const TRect b = m.GetTileBounds();
        if (b.w > 0 && b.h > 0) {
            const bool done = IsMultiThreaded()
                                  ? ScaleTileRect16Parallel(freshMask, m, b, mode, progress)
                                  : ScaleTileRect16(freshMask, m, b, mode, progress);
            if (!done) return false;
            freshMask.Optimize();
        }
    }
    return true;
}

void CMangaLayer::CommitScale(TLayerScaled& scaled) {
    TLayerImages& im = *images;
    const double sx = scaled.sx, sy = scaled.sy;
    WithDepth(im, scaled.bits, [&](auto& image, auto&, auto&) {
        SwapTileImage(image, ImageOfDepth<std::decay_t<decltype(image)>>(scaled));
    });
    if (scaled.redrawn) SwapTileImage(im.image32, scaled.drawn);
    if (scaled.bits != 0) {
        prop.ofsx = ScaledOffset(prop.ofsx, sx);
        prop.ofsy = ScaledOffset(prop.ofsy, sy);
    }
    if (prop.kind == kLayerText) {
        text->offsetX = ScaledOffset(text->offsetX, sx);
        text->offsetY = ScaledOffset(text->offsetY, sy);
    }
    if (mask && scaled.hasMask) {
        SwapTileImage(mask->image, scaled.mask);
        mask->ofsx = ScaledOffset(mask->ofsx, sx);
        mask->ofsy = ScaledOffset(mask->ofsy, sy);
    }
    int newW = scaled.width, newH = scaled.height;
    // Layers without an image of their own take the document's (new) size, not a placeholder.
    if (scaled.bits == 0 && !scaled.redrawn) {
        newW = DocWidth();
        newH = DocHeight();
    }
    if (overlay->HasItems()) overlay->Scale(sx, sy);
    OnImageResized(newW, newH);
    if (prop.kind == kLayerPen) ScalePenStrokes(*this, sx, sy);
    MarkChanged();
}

}  // namespace neet
