// Aliased lines straight into 32-bit tiled images, one pixel per step along the major axis: guide
// lines, crop marks, frame borders and outlines.
#pragma once

#include <cstdint>

namespace neet {

class CImage32;
template <class T, int N>
class CImageTile;

// Clips the line to the image along its major axis (the longer one; x only when strictly
// longer), then paints from the start rounded to the nearest pixel through trunc(end), the minor
// coordinate rounded by + 0.5 and truncation, with colour at opacity (clamped to 255). False,
// nothing written, when the line misses the image, an end is not finite, the image has no pixels
// or the opacity is 0 or less.
bool DrawLine(CImageTile<CImage32, 128>& image, double x0, double y0, double x1, double y1,
              uint32_t colour, int opacity);

// The line and a copy one pixel further across its major axis: down for lines strictly wider
// than tall, else right. True when either copy met the image.
bool DrawLine2px(CImageTile<CImage32, 128>& image, double x0, double y0, double x1, double y1,
                 uint32_t colour, int opacity);

}  // namespace neet
