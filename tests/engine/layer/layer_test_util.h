// A document of a given size for the layer tests, made in one place.
#pragma once

#include <memory>

#include "engine/document/document.h"

namespace neet {

inline std::unique_ptr<CMangaEngine> MakeTestDocument(int width, int height) {
    auto doc = std::make_unique<CMangaEngine>();
    doc->width = width;
    doc->height = height;
    return doc;
}

}  // namespace neet
