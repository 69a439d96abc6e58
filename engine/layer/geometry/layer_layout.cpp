// A layer's layout: where its image and mask lie and how large they are. A move re-lays the
// images out around their content, so moving back does not give the old frames back; history
// steps keep the layout and put it back exactly, because the tiles earlier steps recorded are
// only valid in the frame they were taken in.
#include <cstdint>
#include <type_traits>

#include "engine/layer/geometry/layer_geometry_internal.h"
#include "engine/layer/geometry/tile_relayout_internal.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"

namespace neet {

namespace {

bool SameFrame(int ofsx, int ofsy, int w, int h, int nx, int ny, int nw, int nh) {
    return ofsx == nx && ofsy == ny && w == nw && h == nh;
}

// Builds into fresh an nw x nh image at (nx, ny) showing the content of image (at (ofsx, ofsy))
// at the same document position. image is never touched. False for a size out of range, a frame
// that would cut content, or memory that cannot be had.
template <class Img>
bool BuildInFrame(const Img& image, int ofsx, int ofsy, int nx, int ny, int nw, int nh,
                  Img& fresh) {
    if (nw < 1 || nh < 1 || nw > Img::kMaxSide || nh > Img::kMaxSide) return false;
    const TRect b = image.GetContentBounds();
    const bool content = b.w > 0 && b.h > 0;
    const int64_t dstX = int64_t(b.x) + ofsx - nx;
    const int64_t dstY = int64_t(b.y) + ofsy - ny;
    if (content && (dstX < 0 || dstY < 0 || dstX + b.w > nw || dstY + b.h > nh)) return false;
    fresh.defaultFill = image.defaultFill;
    if (!fresh.Resize(nw, nh)) return false;
    if (content && (!fresh.BltCopy(int(dstX), int(dstY), image, b.x, b.y, b.w, b.h) ||
                    fresh.CountFailedAllocations()))
        return false;
    fresh.Optimize();
    return true;
}

}  // namespace

TLayerLayout CMangaLayer::GetLayout() const {
    TLayerLayout l;
    l.ofsx = prop.ofsx;
    l.ofsy = prop.ofsy;
    l.width = GetWidth();
    l.height = GetHeight();
    if (mask) {
        l.hasMask = true;
        l.maskOfsx = mask->ofsx;
        l.maskOfsy = mask->ofsy;
        l.maskWidth = mask->image.width;
        l.maskHeight = mask->image.height;
    }
    return l;
}

bool CMangaLayer::SetLayout(const TLayerLayout& layout) {
    // Both new images are built before either goes in, so a failure leaves the layer whole.
    const bool maskMoves =
        mask && layout.hasMask &&
        !SameFrame(mask->ofsx, mask->ofsy, mask->image.width, mask->image.height, layout.maskOfsx,
                   layout.maskOfsy, layout.maskWidth, layout.maskHeight);
    CImageTile<CImage16, 128> freshMask;
    if (maskMoves && !BuildInFrame(mask->image, mask->ofsx, mask->ofsy, layout.maskOfsx,
                                   layout.maskOfsy, layout.maskWidth, layout.maskHeight, freshMask))
        return false;

    // Layers without a raster image of their own are not re-laid out by a move either.
    bool pixelsMove = false;
    bool ok = true;
    if (IsBitmapKind(prop.kind)) {
        WithDepth(*images, LayerKindDepth(prop.kind), [&](auto& image, auto&, auto&) {
            if (SameFrame(prop.ofsx, prop.ofsy, image.width, image.height, layout.ofsx, layout.ofsy,
                          layout.width, layout.height))
                return;
            std::remove_reference_t<decltype(image)> fresh;
            if (!BuildInFrame(image, prop.ofsx, prop.ofsy, layout.ofsx, layout.ofsy, layout.width,
                              layout.height, fresh)) {
                ok = false;
                return;
            }
            SwapTileImage(image, fresh);
            pixelsMove = true;
        });
    }
    if (!ok) return false;
    if (maskMoves) {
        SwapTileImage(mask->image, freshMask);
        mask->SetOffset(layout.maskOfsx, layout.maskOfsy);
    }
    if (pixelsMove) {
        prop.ofsx = layout.ofsx;
        prop.ofsy = layout.ofsy;
        // Also sizes the mask's levels.
        OnImageResized(layout.width, layout.height);
    } else if (maskMoves) {
        mask->ResizeMipChain();
        mask->OnUpdate();
    }
    if (pixelsMove || maskMoves) MarkChanged();
    return true;
}

}  // namespace neet
