/*
 * Turns an image by copying it into the scratch image, giving the image its swapped sides, and
 * filling it from the copy, which also restores it on failure.
 */
#include "image/plain/image_turn.h"

#include <cstring>

#include "image/plain/image.h"

namespace neet {

namespace {

bool CopyRows(const CImage32& from, CImage32& to) {
    const int w = from.Width(), h = from.Height();
    if (!to.Resize(w, h) || to.Width() != w || to.Height() != h) return false;
    for (int y = 0; y < h; ++y) std::memcpy(to.RowPtr(y), from.RowPtr(y), size_t(w) * 4);
    return true;
}

}  // namespace

bool Rotate270(CImage32& image, CImage32& scratch, TProgressFunc progress) {
    const int w = image.Width(), h = image.Height();
    if (!CopyRows(image, scratch)) return false;
    if (!image.Resize(h, w) || image.Width() != h) {
        // The old block went with the failed resize; the copy brings it back.
        CopyRows(scratch, image);
        return false;
    }
    for (int y = 0; y < w; ++y) {
        uint32_t* dst = image.RowPtr(y);
        // Each new row reads one old column from the bottom up: for a 3 x 2 image, new pixel (0,
        // 0) takes old (0, 1).
        for (int x = 0; x < h; ++x) dst[x] = *scratch.PixelPtrUnchecked(y, h - 1 - x);
        ReportProgress(progress, y + 1, w);
    }
    return true;
}

}  // namespace neet
