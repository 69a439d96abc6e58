// The tiled work images a stroke is accumulated in before it is composited into its target: the
// coverage, colour and edge images of the plain kinds, the per-set images of the unified brush
// with its blur and merge images, the liquify displacement pair, and the three images of the
// active layer's size that hold its blurred copy. The document and every pen layer own one; the
// brush engine points into it while a stroke runs.
#pragma once

#include <cstddef>

#include "image/tiles/tile_image.h"

namespace neet {

// The twenty work images, in the order of the engine's work-image pointers.
struct TBrushWorkImages {
    CImageTile8* density = nullptr;    // 1
    CImageTile32* colour = nullptr;    // 2
    CImageTile8* edge1 = nullptr;      // 3
    CImageTile8* edge2 = nullptr;      // 4
    CImageTile64* stroke64 = nullptr;  // 5
    CImageTile32* stroke32 = nullptr;  // 6
    CImageTile8* stroke8 = nullptr;    // 7
    CImageTile64* liquify = nullptr;   // 8, the first of the pair
    CImageTile16* setDensity[3] = {};  // 9, 10, 11
    CImageTile64* setColour[3] = {};   // 12, 13, 14
    CImageTile64* blur = nullptr;      // 15
    CImageTile1* merge1 = nullptr;     // 16
    CImageTile8* merge8 = nullptr;     // 17
    CImageTile16* merge16 = nullptr;   // 18
    CImageTile32* merge32 = nullptr;   // 19
    CImageTile64* merge64 = nullptr;   // 20
};

class CBrushWorkBuffer {
public:
    // The largest side a document may have; larger requests are refused before anything is made.
    static constexpr int kMaxSide = 32760;

    // Every image empty, 0 x 0.
    CBrushWorkBuffer() = default;
    CBrushWorkBuffer(const CBrushWorkBuffer&) = delete;
    CBrushWorkBuffer& operator=(const CBrushWorkBuffer&) = delete;

    // Sizes the canvas images to the document (tile (0, 0) at the document's origin, so they lie
    // on the grid of every layer) and clears them. The liquify pair is resized only when its size
    // differs, so a call with the same size keeps its content. Each group is a step of the
    // start-up log. False, nothing changed, for a side below 0 or above kMaxSide; false also when
    // an image could not be sized: it is left empty (0 x 0) and the failure logged, the others
    // are sized.
    bool Prepare(int w, int h);
    // The three stroke images to the active layer's size, cleared. False as Prepare.
    bool ResizeStrokeImages(int w, int h);
    // Frees the tiles of the density, colour, set, blur and merge images; of the edge images
    // with clearEdges, of the liquify pair with clearLiquify. Sizes are kept.
    void Clear(bool clearEdges, bool clearLiquify = false);
    // The two edge images only.
    void ResetAux8();
    void ClearStrokeImages();
    // Every image back to 0 x 0, its tables and row buffers released.
    void Free();
    // Allocated tiles times their bytes (2048, 16384, 32768, 65536 or 131072 by depth), over all
    // images.
    size_t GetMemorySize() const;
    TBrushWorkImages GetWorkImages();

    // Canvas size given to the last successful Prepare; the stroke images have their own.
    int width = 0;
    int height = 0;

    CImageTile8 density;
    CImageTile32 colour;
    CImageTile8 edge1;
    CImageTile8 edge2;
    CImageTile64 liquify[2];
    CImageTile16 setDensity[3];
    CImageTile64 setColour[3];
    CImageTile64 blur;
    CImageTile1 merge1;
    CImageTile8 merge8;
    CImageTile16 merge16;
    CImageTile32 merge32;
    CImageTile64 merge64;
    CImageTile64 stroke64;
    CImageTile32 stroke32;
    CImageTile8 stroke8;
};

}  // namespace neet
