// Helpers the layer's move, scale and memory code share: reaching the image, backup and chain of a
// depth by its bit count (and, through the re-layout header, putting a fully built replacement
// image in place of a layer image).
#pragma once

#include "engine/layer/geometry/tile_relayout_internal.h"
#include "engine/layer/layer_images_internal.h"

namespace neet {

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
