// Vertical runs of a colour blended into a plain 32-bit image many at a time: the view's grid
// lines, drawn row by row.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/plain/image.h"

namespace neet {

// Rows y0..y1 (either first) of column x.
struct TVLineRun {
    int x = 0;
    int y0 = 0;
    int y1 = 0;
    uint32_t colour = 0;
    int opacity = 0;
};

// The runs drawn as VLineBlend draws each, one row at a time: a column walk touches a page per
// pixel, while a row meets every run in one page. Where runs overlap, a pixel takes them in list
// order. Columns outside the image are skipped and ends clipped.
void VLinesBlend(CImage32& img, const TVLineRun* runs, size_t count);

}  // namespace neet
