// The motion blur rule worked out tap by tap for the kernel tests: every pixel of every tile of
// the job's range with content within the reach, weighted as the steps give, mixed through the
// selection. Compiled optimised; made for the tiled images of 8, 32 and 64 bits.
#pragma once

#include "image/tiles/filter_context.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace motion_blur_reference {

// Writes into `dst` (a copy of `src`) the blur of distance `d` at angle `a`.
template <class Img>
void Reference(const CImageFilter& job, const Img& src, Img& dst, double d, double a);

}  // namespace motion_blur_reference
}  // namespace neet
