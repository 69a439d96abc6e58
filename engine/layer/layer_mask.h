// The layer mask: a 16-bit coverage image with its own document offset that hides the layer
// where it is set (0 shows the pixel, 65535 hides it), with its mip chain and panel preview.
#pragma once

#include "base/geometry/rect.h"
#include "image/plain/image.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"

namespace neet {

class CMangaEngine;
class CMangaLayer;

class CMangaLayerMask {
public:
    CMangaLayerMask();
    ~CMangaLayerMask();
    CMangaLayerMask(const CMangaLayerMask&) = delete;
    CMangaLayerMask& operator=(const CMangaLayerMask&) = delete;

    // Image (size and tiles), levels, enabled flag and offsets of another mask. False when the
    // size or a tile could not be had.
    bool CopyFrom(const CMangaLayerMask& other);
    // Everything back to 0 (shows the whole layer), the preview too; size kept.
    void Reset();
    // Rebuilds the levels from the image and folds uniform level tiles.
    void OnUpdate();
    void UpdateRect(int x, int y, int w, int h);
    void UpdateRect(const TRect& r) { UpdateRect(r.x, r.y, r.w, r.h); }
    // Grows the image by the margins (negative ones crop), keeping its pixels and its offset.
    // False, with the mask as it was, when the new size is out of range or cannot be had.
    bool ExpandCanvas(int top, int bottom, int left, int right);
    // Sizes the levels to the image (after the image was read or resized).
    bool ResizeMipChain();
    // The mask drawn into target from the level nearest its size (null is passed over); the
    // mask's own preview is first fitted into the thumbnail square, other targets keep their size.
    void UpdatePreview(CImage16* target);

    bool HasNoOffset() const { return ofsx == 0 && ofsy == 0; }
    void SetOffset(int x, int y) {
        ofsx = x;
        ofsy = y;
    }
    int GetOffsetX() const { return ofsx; }
    int GetOffsetY() const { return ofsy; }
    bool IsEnabled() const { return enabled; }
    void SetEnabled(bool on) { enabled = on; }
    int GetWidth() const { return image.width; }
    int GetHeight() const { return image.height; }

    CMangaEngine* engine = nullptr;
    CMangaLayer* owner = nullptr;
    bool enabled = true;
    int ofsx = 0;
    int ofsy = 0;
    CImageTile<CImage16, 128> image;
    CImageTileMip<CImage16> levels;
    CImage16 preview;
};

}  // namespace neet
