// Re-laying a layer or mask image out after a move, and growing it by margins: the image always
// covers the document, grows left and up in whole tiles and right and down as far as content
// reaches. Used by the mask moves here and by the layer moves.
#pragma once

#include <algorithm>
#include <cstdint>

#include "base/geometry/rect.h"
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

// Moves the content of image by (dx, dy) and re-lays it out. Empty content resets the image to
// the document size at offset 0. False, with image and offsets as they were, when the new size
// is out of range or the copy or the new size cannot be had.
template <class Img>
bool RelayoutImage(Img& image, int& ofsx, int& ofsy, int dx, int dy, int docW, int docH) {
    if (docW < 1 || docH < 1 || docW > Img::kMaxSide || docH > Img::kMaxSide) return false;
    const TRect b = image.GetContentBounds();
    if (b.w <= 0 || b.h <= 0) {
        if (!image.Resize(docW, docH)) return false;
        ofsx = ofsy = 0;
        return true;
    }
    TRelayoutPlan plan;
    if (!PlanRelayout(b, ofsx, ofsy, dx, dy, docW, docH, Img::kMaxSide, plan)) return false;

    Img content;
    if (!content.Resize(b.w, b.h)) return false;
    if (!content.BltCopy(0, 0, image, b.x, b.y, b.w, b.h) || content.CountFailedAllocations())
        return false;
    const int oldW = image.width, oldH = image.height;
    if (!image.Resize(plan.width, plan.height)) {
        // The tables of the new size could not be had: put the content back where it was.
        image.Resize(oldW, oldH);
        image.BltCopy(b.x, b.y, content, 0, 0, b.w, b.h);
        return false;
    }
    const bool ok = image.BltCopy(plan.pasteX, plan.pasteY, content, 0, 0, b.w, b.h);
    image.Optimize();
    ofsx = plan.ofsx;
    ofsy = plan.ofsy;
    return ok;
}

// Grows (or, with negative margins, crops) image by the margins, content kept at (left, top).
// False, with the image as it was, when the new size is out of range or cannot be had.
template <class Img>
bool ExpandImage(Img& image, int top, int bottom, int left, int right) {
    const int64_t w = int64_t(left) + image.width + right;
    const int64_t h = int64_t(top) + image.height + bottom;
    if (w < 1 || h < 1 || w > Img::kMaxSide || h > Img::kMaxSide) return false;
    Img copy;
    if (!copy.CopyFrom(image)) return false;
    if (!image.Resize(int(w), int(h))) {
        image.CopyFrom(copy);
        return false;
    }
    image.BltCopy(left, top, copy, 0, 0, copy.width, copy.height);
    image.Optimize();
    return true;
}

}  // namespace neet
