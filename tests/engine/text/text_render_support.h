// Helpers of the text rendering tests: records, ink boxes and pixel comparisons.
#pragma once

#include <string>
#include <vector>

#include "base/geometry/rect.h"
#include "engine/text/text_data.h"
#include "image/plain/image.h"

namespace neet {

// A record in pixels at the given size with the lines, face DejaVu Sans, no anti-aliasing.
CTextData PixelText(const std::vector<std::wstring>& lines, double size,
                    const std::wstring& face = L"DejaVu Sans");
// The box of pixels whose alpha reaches the level; the null rectangle when none.
TRect InkBox(const CImage32& image, int level = 128);
// Pixels with alpha >= level, as 0/1 per pixel of the box.
std::vector<uint8_t> InkMask(const CImage32& image, const TRect& box, int level = 128);
// The share of pixels of two ink masks of equal boxes that agree (0 when the boxes differ).
double InkAgreement(const CImage32& a, const CImage32& b, int level = 128);
// Whether the block (sx, sy, w, h) of a equals the block at (dx, dy) of b, pixel for pixel.
bool SameBlock(const CImage32& a, int sx, int sy, const CImage32& b, int dx, int dy, int w, int h);
bool AllTransparent(const CImage32& image);

}  // namespace neet
