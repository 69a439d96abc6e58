// Helpers the layer's move, scale and memory code share: putting a fully built replacement image
// in place of a layer image without allocating, and reaching the image, backup and chain of a
// depth by its bit count.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "engine/layer/layer_images_internal.h"

namespace neet {

// Exchanges the pixels, grid and row buffers of two tiled images; the objects (and so the
// chains attached to them), the default fill and the counting switch stay where they were. The
// layer's image then shows the new content with counters past its old maximum, as after a
// resize. Nothing is allocated, so a replacement built beside the image is put in place or not
// at all.
template <class Img>
void SwapTileImage(Img& image, Img& fresh) {
    const uint64_t lifted = std::max(image.MaxCounter(), fresh.MaxCounter()) + 1;
    std::swap(image.width, fresh.width);
    std::swap(image.height, fresh.height);
    for (int i = 0; i < Img::kRowBufferSlots; ++i)
        std::swap(image.rowBuffers[i], fresh.rowBuffers[i]);
    std::swap(image.rowBufferCount, fresh.rowBufferCount);
    std::swap(image.tiles, fresh.tiles);
    std::swap(image.columns, fresh.columns);
    std::swap(image.rows, fresh.rows);
    std::swap(image.tileCount, fresh.tileCount);
    std::swap(image.fills, fresh.fills);
    std::swap(image.records, fresh.records);
    std::swap(image.recordCount, fresh.recordCount);
    image.SetAllCounters(lifted);
}

// Calls f(image, backup, chain) for the depth of bits (1, 8, 16, 32, 64); false otherwise.
template <class F>
bool WithDepth(TLayerImages& im, int bits, F f) {
    switch (bits) {
        case 1:
            f(im.image1, im.backup1, im.mip1);
            return true;
        case 8:
            f(im.image8, im.backup8, im.mip8);
            return true;
        case 16:
            f(im.image16, im.backup16, im.mip16);
            return true;
        case 32:
            f(im.image32, im.backup32, im.mip32);
            return true;
        case 64:
            f(im.image64, im.backup64, im.mip64);
            return true;
        default:
            return false;
    }
}

template <class F>
void ForEachDepth(TLayerImages& im, F f) {
    for (int bits : {64, 32, 16, 8, 1})
        WithDepth(im, bits, [&](auto& i, auto& b, auto& c) { f(bits, i, b, c); });
}

}  // namespace neet
