// Materials for tests of other parts: an overlay given a number of small panel frames.
#pragma once

#include "engine/material/layer_overlay.h"

namespace neet {

// The list emptied, then count frames added, each a little further down the page.
inline void SetMaterialCount(CMangaLayerOverlay& overlay, int count) {
    overlay.items.Clear();
    for (int i = 0; i < count; ++i) {
        CMaterialItem frame;
        frame.SetFrameRect(4 * i, 4 * i, 4 * i + 20, 4 * i + 20, 2);
        overlay.AddFrame(frame, true, false);
    }
    overlay.Rasterize();
}

}  // namespace neet
