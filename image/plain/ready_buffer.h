// A scratch image readied for a render pass: the size of the image it will be drawn into, cleared.
#pragma once

#include "image/plain/image_ops.h"

namespace neet {

// Gives a per-slot buffer the target's size, cleared; null when it has no target or cannot be
// had.
template <class Image>
Image* ReadyBuffer(Image* buffer, const Image* target) {
    if (!buffer || !target) return nullptr;
    if (!buffer->Resize(target->width, target->height) || !buffer->HasPixels()) return nullptr;
    Fill(*buffer, 0);
    return buffer;
}

}  // namespace neet
