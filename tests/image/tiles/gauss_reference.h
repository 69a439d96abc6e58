// A slow Gaussian blur for the tests to compare against: every pass written out pixel by pixel
// through GetPixel and SetPixel, in place on the image, with no blocks, buffers or threads.
#pragma once

#include "image/tiles/filter_context.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace gauss_reference {

// The whole blur of one image (8, 16, 32 or 64 bits), radius > 0.
template <class Img>
void Blur(const CImageFilter& ctx, Img& image, double radius);

// The passes it is made of.
template <class Img>
void GaussRows(const CImageFilter& ctx, Img& destination, const Img& source, double radius);
template <class Img>
void GaussColumns(const CImageFilter& ctx, Img& destination, const Img& source, double radius);
// Three box passes per line, ping-ponging between the images (32 and 64 bits).
template <class Img>
void BoxRows(const CImageFilter& ctx, Img& destination, Img& source, int r);
template <class Img>
void BoxColumns(const CImageFilter& ctx, Img& destination, Img& source, int r);
// One box pass per line (8 and 16 bits).
template <class Img>
void BoxRowsOnce(const CImageFilter& ctx, Img& destination, const Img& source, int r);
template <class Img>
void BoxColumnsOnce(const CImageFilter& ctx, Img& destination, const Img& source, int r);
template <class Img>
void ApplyMasked(const CImageFilter& ctx, Img& target, const Img& blurred);

}  // namespace gauss_reference
}  // namespace neet
