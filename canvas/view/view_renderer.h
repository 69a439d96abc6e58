// The view tile renderer: composites the visible document into one view tile at a mip level,
// with background or checkerboard, the layer tree (folders, clipping groups, masking layers,
// masks), floating images, the display colour transform, greyscale display, the selection tint
// and the colour around the document.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/rect.h"
#include "image/transform/quad_window.h"

namespace neet {

class CImage32;
class CMangaEngine;
class CMangaView;

class CMangaViewRenderer {
public:
    explicit CMangaViewRenderer(CMangaView* ownerView);
    ~CMangaViewRenderer();
    CMangaViewRenderer(const CMangaViewRenderer&) = delete;
    CMangaViewRenderer& operator=(const CMangaViewRenderer&) = delete;

    void FreeQuadLists();

    // Every operation below takes the target, the tile rectangle in document pixels (its x, y
    // land on the target's pixel 0, 0), the mip level, its scale 0.5^level and the work slot
    // (-1 the calling thread, 0..15 a worker). A null target renders nothing.

    // RenderContent, then the colour beyond the document's right and bottom edges.
    void RenderTile(CImage32* target, const TRect& rect, int level, double scale, int slot);
    void RenderContent(CImage32* target, const TRect& rect, int level, double scale, int slot);
    void RenderLayers(CImage32* target, const TRect& rect, int level, double scale, int slot);
    void DrawOnionSkin(CImage32* target, const TRect& rect, int level, double scale, int slot);
    void DrawFloatingImages(CImage32* target, const TRect& rect, int level, double scale, int slot);
    // The part of a tile-aligned target beyond the document's right and bottom edges.
    void FillOutsideCanvas(CImage32* target, const TRect& rect, double scale);

    // The transform preview's mesh quads for the sources of a level, built once per view update
    // rather than by every tile: in document pixels, to be moved into each tile. Tiles that find
    // them out of date (the mesh changed since) build their own.
    void PrepareMeshQuads(int level);
    // The prepared mesh's patch bounds by cell, row by row, in document pixels (the layers'
    // list, else the masks'); null when neither list holds a cut mesh.
    const std::vector<TQuadBounds>* MeshCellBounds() const;
    bool IsLayerTransformed(int layerIndex) const;

    CMangaEngine* GetEngine() const;

    CMangaView* view;
    uint32_t filter = 0;            // transform preview sampling: 0 nearest, 1 bilinear, 2 bicubic
    CMeshQuadCache layerMeshQuads;  // the layers' pixels
    CMeshQuadCache maskMeshQuads;   // their masks
};

// Document position p lands on target pixel floor((p - origin) * scale).
int ToTargetPosition(double p, double origin, double scale);

}  // namespace neet
