// The layer compositor: the options of one compositing call, the document's drawer that merges
// the layer tree band by band into flat 32- and 64-bit images, and the images drawn over every
// layer.
#pragma once

#include <cstdint>
#include <memory>

namespace neet {

class CImage32;
class CImage64;
template <class T, int N>
class CImageTile;
class CMangaEngine;
class CMangaLayer;
enum PaintOp : int;

// The options of one compositing call, filled by the caller.
struct CMangaDrawOption {
    // Resets every field to its default.
    void Init() { *this = CMangaDrawOption(); }
    // background = the document's bgColor, or `colour` when it shows the checker background.
    void SetBackground(const CMangaEngine& document, uint32_t colour);

    uint32_t background = 0xFFFFFFFFu;  // 0xAARRGGBB; the 64-bit target gets each channel x 257
    bool monochrome = false;      // 1- and 8-bit drawing colours become black or white by luma
    bool ignoreHalftone = false;  // halftoned 8-bit layers are drawn from their 8-bit image
    bool skipText = false;        // text layers and text objects are left out
    bool drawDraft = false;       // draft layers are drawn
    bool drawGuides = false;      // vector objects are drawn with their editing aids
    bool colorManage = false;     // the 32-bit target goes through the display transform
    bool blackInk = false;        // 1- and 8-bit drawing colours become opaque black
    int32_t tolerance = 1;        // read by the band-to-8-bit conversions only
    int32_t targetLayerId = -1;   // a layer (or folder with its contents) drawn alone; -1 all
    bool rasterOnly = false;      // with a target layer: raster layers and folders only
    bool activeOnly = false;      // only the active layer, without clipping or masking
    bool selectedOnly = false;    // only layers selected in the layer panel, or inside one
};

// The drawing colour of 1- and 8-bit layers after the monochrome and black-ink options, for a
// 32-bit and for a 64-bit target.
uint32_t DrawingColour32(uint32_t colour, const CMangaDrawOption& option);
uint64_t DrawingColour64(uint32_t colour, const CMangaDrawOption& option);

// How the compositor draws a layer: 0 not at all, 1 from its 1-bit (or halftone) image, 2 its
// 8-bit image, 4 its 32-bit image, 5 its 64-bit image, 7 as vector objects. halftone: an 8-bit
// layer with a halftone type is drawn as its halftone; effectOnVector: an active water-colour
// edge also turns a vector layer into its 32-bit output.
int LayerDrawKind(const CMangaLayer& layer, bool halftone, bool effectOnVector);

// The operation a layer draws with for its merge type: 0 its blend, 1 its blend keeping the alpha
// below, 2 an erase (of the outside when the layer masks that way), anything else normal.
PaintOp LayerMergeOp(const CMangaLayer& layer, int merge);

// The document's compositor.
class CMangaDrawer {
public:
    explicit CMangaDrawer(CMangaEngine* e) : engine(e) {}

    // Draws band `band` of the document (rows band * h .. band * h + h - 1, h the target's
    // height) into either target or both; document column x lands at target column x + xOffset.
    // slot: -1 for a caller on its own, the worker index 0..15 inside a parallel job.
    void Draw(CImage32* target32, CImage64* target64, const CMangaDrawOption& option, int band,
              int xOffset, int slot);
    void DrawDefault(CImage32* target32, CImage64* target64, const CMangaDrawOption& option,
                     int band, int xOffset) {
        Draw(target32, target64, option, band, xOffset, -1);
    }
    // Document tile (column, row) into a 128 x 128 image; nothing for another size.
    void DrawTile(CImage32* tile, const CMangaDrawOption& option, int column, int row);
    // Plain compositing of one tile: no visibility, folders, clipping or masks; layer offsets
    // in whole tiles.
    void DrawTileQuick(CImage32* tile, const CMangaDrawOption& option, int column, int row);

    CMangaEngine* engine;
};

// One image drawn over every layer, with its mip chain (level 0 is the image) and its document
// position; engine/render/overlay_images.h.
class CMangaOverlayImage;

// The images drawn over every layer (at most 8).
class CMangaOverlayImages {
public:
    static constexpr int kCapacity = 8;

    explicit CMangaOverlayImages(CMangaEngine* e) : engine(e) {}
    ~CMangaOverlayImages();
    CMangaOverlayImages(const CMangaOverlayImages&) = delete;
    CMangaOverlayImages& operator=(const CMangaOverlayImages&) = delete;

    // A new empty entry in the next slot; null when all eight exist or memory runs out.
    CMangaOverlayImage* Add();
    // Entry i, null outside 0..count-1.
    CMangaOverlayImage* Get(int i) const;
    int32_t GetCount() const { return count; }
    // Deletes every entry.
    void Clear();

    CMangaEngine* engine;
    CMangaOverlayImage* items[kCapacity] = {};
    int32_t count = 0;
};

}  // namespace neet
