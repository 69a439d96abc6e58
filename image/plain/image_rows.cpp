/*
 * Presents a band of an image's rows as an image over the same pixel memory, so the source's block
 * must outlive it.
 */
#include "image/plain/image_rows.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace neet {

CImage32Rows::CImage32Rows(CImage32& image, int top, int rows) : CImage32(NoStorage{}) {
    width = 0;
    height = 0;
    bytesPerRow = 0;
    // Bad input leaves an empty 0 x 0 view.
    if (!image.HasPixels() || !image.IsLinear() || rows <= 0) return;
    const int first = std::max(top, 0);
    // The sum is 64-bit because top + rows can overflow int; top -2 with rows 5 keeps rows 0 to 2.
    const int last = int(std::min(int64_t(top) + rows, int64_t(image.height)));
    if (first >= last) return;
    width = image.width;
    height = last - first;
    bytesPerRow = image.bytesPerRow;
    isPow2 = false;
    pixels = image.Pixels() + static_cast<ptrdiff_t>(first) * image.bytesPerRow;
}

CImage32Rows::~CImage32Rows() {
    // The block is the image's.
    pixels = nullptr;
    width = 0;
    height = 0;
}

}  // namespace neet
