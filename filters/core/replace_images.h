// The full-size filter preview's hand-over: the active layer's display levels rebuilt from the
// dialog's filtered images, so the view shows them while the layer's own pixels stay.
#pragma once

#include "image/tiles/tile_image.h"

namespace neet {

class CMangaController;

// Every filter target is a 32- or 64-bit layer whose pixels (not its mask) are edited; true for
// no target at all.
bool CanFilterAllSelected(const CMangaController& frame);

// The active layer's levels of its depth rebuilt from the image of that depth (the other may be
// null). Nothing happens, false, unless CanFilterAllSelected holds, the active layer's pixels are
// edited and the image has the layer image's size. The layer's pixels are not changed; its next
// refresh puts its own levels back.
bool ReplaceLayerImages(CMangaController& frame, CImageTile32* image32, CImageTile64* image64);

}  // namespace neet
