// Re-laying a layer or mask image out after a move, and growing it by margins: the image always
// covers the document, grows left and up in whole tiles and right and down as far as content
// reaches; and putting an image built beside a layer image in its place. Used by the layer and
// mask moves, canvas growth and scaling.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/geometry/rect.h"
#include "image/tiles/tile_grid_swap.h"
#include "image/tiles/tile_image.h"

namespace neet {

// The image size, offsets and paste position after content with image bounds b, in an image at
// (ofsx, ofsy), moved by (dx, dy) in a w x h document.
struct TRelayoutPlan {
    int width = 0;
    int height = 0;
    int ofsx = 0;
    int ofsy = 0;
    int pasteX = 0;
    int pasteY = 0;
};

// One axis: content from r0 (document) over length n. False when the result leaves the range of
// the tiled images or of int offsets.
inline bool PlanRelayoutAxis(int64_t r0, int64_t n, int64_t doc, int64_t maxSide, int& size,
                             int& ofs, int& paste) {
    int64_t pad = 0, newOfs = 0;
    if (r0 < 0) {
        const int64_t m = (-r0) % 128;
        pad = m ? 128 - m : 0;
        newOfs = r0 - pad;
    }
    int64_t s = doc;
    if (r0 < 0) s += pad - r0;
    if (r0 + n + pad >= doc) s = (r0 < 0 ? -r0 : r0) + n + pad;
    s = std::max(s, doc - newOfs);
    if (s < 1 || s > maxSide || newOfs < INT32_MIN) return false;
    size = int(s);
    ofs = int(newOfs);
    paste = int(std::max<int64_t>(r0, 0) + pad);
    return true;
}

inline bool PlanRelayout(const TRect& b, int ofsx, int ofsy, int dx, int dy, int docW, int docH,
                         int maxSide, TRelayoutPlan& plan) {
    const int64_t rx = int64_t(b.x) + ofsx + dx;
    const int64_t ry = int64_t(b.y) + ofsy + dy;
    return PlanRelayoutAxis(rx, b.w, docW, maxSide, plan.width, plan.ofsx, plan.pasteX) &&
           PlanRelayoutAxis(ry, b.h, docH, maxSide, plan.height, plan.ofsy, plan.pasteY);
}

// Exchanges the pixels, grid and row buffers of two tiled images; the objects (and so the
// chains attached to them), the default fill and the counting switch stay where they were. The
// image then shows the new content with counters past its old maximum, as after a resize.
// Nothing is allocated, so a replacement built beside the image is put in place or not at all.
template <class Img>
void SwapTileImage(Img& image, Img& fresh) {
    const uint64_t lifted = std::max(image.MaxCounter(), fresh.MaxCounter()) + 1;
    SwapTileGrid(image, fresh);
    for (int i = 0; i < Img::kRowBufferSlots; ++i)
        std::swap(image.rowBuffers[i], fresh.rowBuffers[i]);
    std::swap(image.rowBufferCount, fresh.rowBufferCount);
    image.SetAllCounters(lifted);
}

// Copies the w x h rectangle of image at (srcX, srcY) to (dstX, dstY) of fresh and puts fresh
// in place of image. A rectangle wholly clipped away copies nothing and still succeeds. False,
// with image untouched, when a row buffer or a tile could not be had.
template <class Img>
bool PasteAndSwap(Img& image, Img& fresh, int dstX, int dstY, int srcX, int srcY, int w, int h) {
    const bool meets = w > 0 && h > 0 && int64_t(dstX) + w > 0 && int64_t(dstY) + h > 0 &&
                       dstX < fresh.width && dstY < fresh.height;
    if (meets &&
        (!fresh.BltCopy(dstX, dstY, image, srcX, srcY, w, h) || fresh.CountFailedAllocations()))
        return false;
    fresh.Optimize();
    SwapTileImage(image, fresh);
    return true;
}

// Moves the content of image by (dx, dy) and re-lays it out for a docW x docH document. Empty
// content resets the image to the document size at offset 0. The new image is built beside the
// old one and put in place only once complete, so any failure (a size out of range, tables or
// tiles that cannot be had) returns false with image and offsets as they were.
template <class Img>
bool RelayoutImage(Img& image, int& ofsx, int& ofsy, int dx, int dy, int docW, int docH) {
    if (docW < 1 || docH < 1 || docW > Img::kMaxSide || docH > Img::kMaxSide) return false;
    const TRect b = image.GetContentBounds();
    Img fresh;
    fresh.defaultFill = image.defaultFill;
    if (b.w <= 0 || b.h <= 0) {
        if (!fresh.Resize(docW, docH)) return false;
        SwapTileImage(image, fresh);
        ofsx = ofsy = 0;
        return true;
    }
    TRelayoutPlan plan;
    if (!PlanRelayout(b, ofsx, ofsy, dx, dy, docW, docH, Img::kMaxSide, plan)) return false;
    if (!fresh.Resize(plan.width, plan.height)) return false;
    if (!PasteAndSwap(image, fresh, plan.pasteX, plan.pasteY, b.x, b.y, b.w, b.h)) return false;
    ofsx = plan.ofsx;
    ofsy = plan.ofsy;
    return true;
}

// Grows (or, with negative margins, crops) image by the margins, content kept at (left, top).
// Built beside and put in place only once complete: false, with the image as it was, when the
// new size is out of range or its tables, a row buffer or a tile cannot be had.
template <class Img>
bool ExpandImage(Img& image, int top, int bottom, int left, int right) {
    const int64_t w = int64_t(left) + image.width + right;
    const int64_t h = int64_t(top) + image.height + bottom;
    if (w < 1 || h < 1 || w > Img::kMaxSide || h > Img::kMaxSide) return false;
    Img fresh;
    fresh.defaultFill = image.defaultFill;
    if (!fresh.Resize(int(w), int(h))) return false;
    return PasteAndSwap(image, fresh, left, top, 0, 0, image.width, image.height);
}

}  // namespace neet
