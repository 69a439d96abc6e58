// The inner row of the rotated sprite kernels for their common case, a plain 32-bit source drawn
// by the normal blend with no coverage steps: a portable build and an AVX2 one, picked once at
// run time. Internal to the folder and its tests.
#pragma once

#include <cstdint>

#include "image/pixel/blend.h"

namespace neet {

// Draws count pixels from d on: pixel i takes the bilinear sample (BilinearAt) of the w x h
// source pixels, rows back to back, at the 16.16 position (px + i dpx, py + i dpy); a position
// that reads no pixel of the source, or a sample of 0, leaves d[i] as it is; otherwise the
// sample is blended over d[i] by BlendLayerNormal32 at the opacity. Every build writes the same
// words as the portable one, for any arguments.
using TSpriteRow32 = void (*)(TPixel32* d, int count, int64_t px, int64_t py, int64_t dpx,
                              int64_t dpy, const uint32_t* pixels, int w, int h, uint8_t opacity);

// The build of an instruction-set level (ECpuLevel); null where there is none, or the processor
// lacks the level.
TSpriteRow32 SpriteRow32Of(int level);

// The build the kernels use: the best one, unless a test chose another.
TSpriteRow32 SpriteRow32();

// Tests: the kernels use the level's build from now on (-1: the best again); false, with nothing
// changed, where that level has no build here.
bool SetSpriteRowCpuLevel(int level);

}  // namespace neet
