// Turning a text record into pixels: the laid-out block in colour with its edges, vertical
// writing and rotation, or the plain 1-bit layout.
#pragma once

#include <cstdint>

namespace neet {

class CImage1;
class CImage32;
class CTextData;

// The whole block as a 32-bit image at dpi: glyphs in the record's colour with coverage as alpha,
// the outer and inner edges around them, turned clockwise a quarter for vertical writing, then
// rotated by rotRad about its centre. Transparent outside the text. Sides are limited to 20000
// and every image of the way to kMaxTextBlockPixels (the renderer's area cap): a larger block is
// refused, false with a 1 x 1 transparent output.
bool RenderTextToImage(const CTextData& text, CImage32& output, int32_t dpi);

// The same layout in 1 bit (set where a glyph pixel is drawn): no colour, edges or rotation, no
// extra rows below. False, with a 1 x 1 clear output, when refused.
bool RenderTextToMask(const CTextData& text, CImage1& output, int32_t dpi);

// The quarter turn of vertical writing: pixel (x, y) of the result is the source's
// (y, height - 1 - x). False, image unchanged, when the memory cannot be had.
bool TurnTextClockwise(CImage32& image);
bool TurnTextClockwise(CImage1& image);

}  // namespace neet
