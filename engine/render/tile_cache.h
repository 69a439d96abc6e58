// The display tile cache: the merged picture of the whole document as a tiled image with a mip
// chain, rendered tile by tile on demand, with the tiles that hold the current picture marked.
#pragma once

#include <cstdint>

namespace neet {

class CMangaEngine;

class CMangaTileCache {
public:
    explicit CMangaTileCache(CMangaEngine* e) : document(e) {}

    void Resize(int w, int h) {
        width = w;
        height = h;
    }

    CMangaEngine* document;
    int32_t width = 0;
    int32_t height = 0;
};

}  // namespace neet
