// Small helpers shared by the derived-image upkeep and the thumbnails of a layer.
#pragma once

#include <cstring>

namespace neet {

// Every byte of a plain image to 0 (thumbnails and previews that show nothing).
template <class Plain>
void ZeroImage(Plain& image) {
    if (image.width <= 0 || image.height <= 0 || !image.pixels) return;
    std::memset(image.pixels, 0, size_t(image.bytesPerRow) * size_t(image.height));
}

}  // namespace neet
