// A document of a given size for the layer tests, made in one place, and the layer image of a
// depth picked by its tiled-image type.
#pragma once

#include <memory>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/tiles/tile_image.h"

namespace neet {

inline std::unique_ptr<CMangaEngine> MakeTestDocument(int width, int height) {
    auto doc = std::make_unique<CMangaEngine>();
    doc->width = width;
    doc->height = height;
    return doc;
}

template <class Img>
Img& KindImage(CMangaLayer& l) {
    if constexpr (Img::kBitsPerPixel == 1)
        return l.GetImage1();
    else if constexpr (Img::kBitsPerPixel == 8)
        return l.GetImage8();
    else if constexpr (Img::kBitsPerPixel == 16)
        return l.GetImage16();
    else if constexpr (Img::kBitsPerPixel == 32)
        return l.GetImage32();
    else
        return l.GetImage64();
}

}  // namespace neet
