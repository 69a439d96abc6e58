// The layer compositor and the overlay images.
#include "engine/render/drawer.h"

namespace neet {

class CMangaOverlayImage {};

CMangaOverlayImages::~CMangaOverlayImages() {
    Clear();
}

void CMangaOverlayImages::Clear() {
    for (int i = 0; i < count; ++i) {
        delete items[i];
        items[i] = nullptr;
    }
    count = 0;
}

}  // namespace neet
