// Round dabs drawn straight into plain 1-, 8-, 16- and 32-bit images rather than tiled ones: the
// pattern filters' circles, the colour picker's marks, brush tip images, halftone dots and the
// interface's discs (brush sizes, layer dots, markers).
#pragma once

#include <cstdint>

namespace neet {

class CImage1;
class CImage8;
class CImage16;
class CImage32;
struct TCircle;
struct TDabStyle8;
struct TDabStyle16;
struct TDabStyle32;

// The 32-bit disc's options: colour 0xAARRGGBB, opacity, antiAlias, supersample (samples per
// pixel and axis) with stepX and stepY, and composite: on, every covered pixel is painted; off,
// only pixels that are not transparent (a transparency lock).
using TCircleFillOption = TDabStyle32;

// Pixel corners are tested at 1/32 pixel; pixels on the rim, and every pixel of a circle of
// radius 3 or less, are supersampled on the style's grid exactly as the dabs are. Of the style
// only colour, opacity, antiAlias, supersample, stepX, stepY and (16-bit) maxMode count.
// True when the circle met the image. False, with nothing written, for a radius that is not
// positive and finite, a centre that is not finite, a circle beyond the dab limits of dab.h, a
// sub-sample factor outside 1..256 or a step below 1, or a circle wholly outside the image.
bool FillCircleAA(const TDabStyle16& style, CImage16& image, const TCircle& circle);
bool FillCircleAA(const TDabStyle8& style, CImage8& image, const TCircle& circle);
// 32-bit, the interface's disc: the same walk, but the corner and sample radii are truncated
// before they are squared (a radius of 0.5 centred on a pixel gives it 9 of 25 samples), and
// partial alphas are the 8-bit product of opacity and coverage. Same refusals.
bool FillCircleAA(const TCircleFillOption& options, CImage32& image, const TCircle& circle);
// The interface's disc of the colour with the default options.
bool FillDiscAA(CImage32& image, double x, double y, double r, uint32_t colour);

// 1-bit: corners at 1/8 pixel. A pixel wholly inside, or whose samples are at least half hits,
// takes the colour's lowest bit (antiAlias is not consulted); the others stay. Same refusals.
bool FillCircle(const TDabStyle8& style, CImage1& image, const TCircle& circle);

}  // namespace neet
