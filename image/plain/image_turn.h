// Quarter turns of whole plain 32-bit images, in place through a scratch image.
#pragma once

#include "base/system/progress.h"

namespace neet {

class CImage32;

// A quarter turn clockwise: the w x h image becomes h x w and pixel (x, y) takes the old pixel
// (y, h - 1 - x); scratch is left holding the old image. Progress is reported after every row,
// its answer not consulted. False, the image as it was, when a block cannot be had.
bool Rotate270(CImage32& image, CImage32& scratch, TProgressFunc progress = nullptr);

}  // namespace neet
