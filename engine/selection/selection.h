// A document's selection: the 8-bit mask of the canvas with its reduced levels and preview, and
// the marching-ants outline cache traced from those levels per zoom and drawn into the view.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/geometry/rect.h"
#include "base/system/progress.h"
#include "image/plain/image.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"

namespace neet {

class CMangaEngine;

// One unit pixel edge of an outline. vertical 1: the left side of column x, rows y..y+1;
// vertical 0: the top side of row y, columns x..x+1. x may equal the traced width and y the
// traced height (the right and bottom borders).
struct CMangaOutlineEdge {
    int32_t x = 0;
    int32_t y = 0;
    uint8_t vertical = 0;
};

// A growable edge list whose growth reports failure instead of throwing: an outline of a noisy
// selection on a large canvas can run to hundreds of millions of edges.
class CMangaOutlineEdgeArray {
public:
    CMangaOutlineEdgeArray() = default;
    ~CMangaOutlineEdgeArray();
    CMangaOutlineEdgeArray(const CMangaOutlineEdgeArray&) = delete;
    CMangaOutlineEdgeArray& operator=(const CMangaOutlineEdgeArray&) = delete;

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const CMangaOutlineEdge& operator[](size_t i) const { return data[i]; }
    const CMangaOutlineEdge* begin() const { return data; }
    const CMangaOutlineEdge* end() const { return data + count; }
    // Keeps the storage.
    void clear() { count = 0; }
    // Frees the storage too.
    void Release();
    // False (list unchanged) when the storage cannot grow.
    bool Push(int32_t x, int32_t y, uint8_t vertical) {
        if (count == capacity && !Grow(count + 1)) return false;
        data[count++] = CMangaOutlineEdge{x, y, vertical};
        return true;
    }
    // An exact copy of other; false (list emptied) when the storage cannot be had.
    bool Assign(const CMangaOutlineEdgeArray& other);

private:
    bool Grow(size_t need);
    CMangaOutlineEdge* data = nullptr;
    size_t count = 0;
    size_t capacity = 0;
};

// The outline of one reduction level of the selection and how it was last placed on screen.
class CMangaOutlineLevel {
public:
    // Traces the pixel edges between set (non-zero) and unset pixels of image; pixels outside it
    // count as unset. False when the list could not grow (it is then left empty).
    bool Trace(const CImageTile<CImage8, 128>& image);
    // Marching ants into image: dashes of 4 screen pixels of colourA and colourB, moved by
    // phase, anchored at (originX, originY) plus the level's own origin. Edges whose anchor
    // lies outside clip are left out; pixels outside the image are never written.
    void Draw(CImage32& image, int phase, uint32_t colourA, uint32_t colourB, int originX,
              int originY);
    bool AddEdge(int x, int y, int vertical) {
        return edges.Push(x, y, static_cast<uint8_t>(vertical != 0));
    }
    bool CopyEdges(const CMangaOutlineLevel& other) { return edges.Assign(other.edges); }

    CMangaOutlineEdgeArray edges;
    TRect clip;
    int32_t width = 0;
    int32_t height = 0;
    int32_t originX = 0;
    int32_t originY = 0;
    double angle = 0.0;  // radians
    double scale = 1.0;  // zoom left after the level's own reduction
    bool flip = false;
};

constexpr int kOutlineLevelCount = 10;
// Zooms above this (and zooms that are not finite or not positive) show no outline: the runs
// drawn per edge grow with the zoom, and past it no screen shows more than a few pixels.
constexpr double kMaxOutlineZoom = 1024.0;

// The level the outline uses at zoom and the zoom left after that level's reduction; -1 when no
// level fits (zoom at or below 1/1024, not finite, not positive or above kMaxOutlineZoom).
int ChooseOutlineLevel(double zoom, double* residual);

// The marching-ants cache: one edge list per zoom level, traced the first time that level is
// drawn and kept until the selection changes.
class CMangaSelectionOutline {
public:
    // Marks every level as needing a retrace; the old edges stay until then. Returns 0.
    int Invalidate();
    // Empties every edge list; the traced marks stay (nothing is drawn while nothing is
    // selected).
    void ClearEdges();
    // Chooses the level for zoom and remembers it; true when that level is still to be traced
    // (the view shows the wait cursor around the trace).
    bool PickLevel(double zoom);
    // Chooses the level, places it on screen and traces it when needed. False (nothing will be
    // drawn) when no level fits the zoom or the angle is not finite.
    bool Prepare(int originX, int originY, double angle, double zoom, bool flip);
    void SetClip(int x, int y, int w, int h);
    // The current level when it is traced; nothing otherwise.
    void Draw(CImage32& image, int phase, uint32_t colourA, uint32_t colourB, int originX,
              int originY);

    CImageTileMip<CImage8, CImage8>* levels = nullptr;  // level 0 is the mask itself
    CMangaOutlineLevel level[kOutlineLevelCount];
    bool traced[kOutlineLevelCount] = {};
    double zoom = 1.0;
    int32_t currentLevel = -1;
};

// Every tile of levels 1..10 of an 8-bit chain becomes the fill value, no tile allocated; level 0
// is not touched, and nothing happens to a chain without one.
void FillLevels8(CImageTileMip<CImage8, CImage8>& chain, uint8_t value);

// One selection of a document.
class CMangaSelection {
public:
    // How much of the canvas the mask describes, for operations that take fast paths.
    enum : int32_t {
        kStateNone = 0,  // nothing selected
        kStateRect = 1,  // one axis-aligned rectangle of 255
        kStateAll = 2,   // every tile a fill of 255, none allocated
        kStateOther = 3,
    };
    static constexpr int kPreviewBox = 50;

    CMangaSelection();
    ~CMangaSelection();
    CMangaSelection(const CMangaSelection&) = delete;
    CMangaSelection& operator=(const CMangaSelection&) = delete;

    // The document's set-up after construction in one call: an empty mask of the canvas size
    // (state 0), levels sized to it, the preview fitted and cleared. False, nothing changed, for
    // a side below 1 or past the tiled image's limit; false with an empty 0 x 0 mask when its
    // tables cannot be had.
    bool Resize(int width, int height);
    // Mask, levels, preview, edges and state from other. The copied edges are retraced before
    // they are drawn, since they may not have been traced from the mask they came with. False
    // when some tile or buffer could not be had.
    bool CopyFrom(const CMangaSelection& other);
    // Bytes of the allocated tiles of the mask and of its ten levels.
    uint64_t GetMemorySize() const;

    // Some tile allocated or with a non-zero fill.
    bool IsSelected() const;
    // The mask when it selects part of the canvas; null when it selects nothing or everything
    // (fills count as much as pixels), so masked operations take their unmasked path.
    CImageTile<CImage8, 128>* GetMaskImage();
    const CImageTile<CImage8, 128>* GetMaskImage() const;

    // Mask emptied, levels cleared, edges emptied, state 0; the traced marks and the preview stay.
    void Clear();
    // The levels rebuilt over the rectangle widened to whole tiles; false when it misses the mask.
    bool UpdateLevelsRect(int x, int y, int w, int h);
    bool UpdateLevelsRect(const TRect& rect) {
        return UpdateLevelsRect(rect.x, rect.y, rect.w, rect.h);
    }
    bool RebuildLevels();
    // After the mask was emptied: levels cleared, preview 0.
    void ResetLevels();
    // After the mask was filled with 255: levels filled, preview 255.
    void FillLevels();
    // After the mask was cleared and redrawn inside the rectangle only.
    bool ResetLevelsRect(int x, int y, int w, int h);
    // Preview sized to the mask's aspect inside kPreviewBox x kPreviewBox.
    bool ResizePreview();
    void ClearPreview();

    // Resamples the mask to a new canvas size (area average); uniform tiles stay uniform. False
    // with the mask as it was for a side below 1 or past the tiled image's limit, or when the
    // copy, the new mask or one of its tiles cannot be had.
    bool Scale(int width, int height, TProgressFunc progress = nullptr);
    // The canvas becomes rect (old canvas coordinates): the mask takes its size and the content
    // moves by minus its origin. False (nothing changed) as for Scale.
    bool ResizeCanvas(const TRect& rect);

    CMangaEngine* engine = nullptr;
    CImageTile<CImage8, 128> mask;
    CImageTileMip<CImage8, CImage8> levels;
    CImage8 preview;
    CMangaSelectionOutline outline;
    int32_t selectionState = kStateNone;

private:
    // Levels sized and rebuilt for a new mask; edges emptied and every level to be retraced.
    void AfterCanvasChange();
    // The temporary copy of the mask a canvas change reads from, the new size already given to
    // the mask. False (mask as it was) when either cannot be had.
    bool BeginCanvasChange(CImageTile<CImage8, 128>& old, int width, int height);
    // A canvas change that could not have a tile: the old mask back, levels to match. False.
    bool RestoreAfterFailure(const CImageTile<CImage8, 128>& old);
};

}  // namespace neet
