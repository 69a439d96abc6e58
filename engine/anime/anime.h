// Frame animation of a document: its settings, the list of frames (the top-level entries of the
// layer list), the frame being shown and the onion-skin pictures of its neighbours.
#pragma once

#include <cstdint>

namespace neet {

class CMangaEngine;

class CMangaAnime {
public:
    explicit CMangaAnime(CMangaEngine* e) : document(e) {}

    CMangaEngine* document;
};

}  // namespace neet
