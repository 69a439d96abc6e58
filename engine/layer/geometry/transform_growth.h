// Growing a layer image (or a layer mask) so that it can receive content drawn through a free,
// distort, mesh or rotate-and-scale transform, and shifting the transform's geometry into the
// grown image's coordinates and back.
#pragma once

namespace neet {

class CTransform;
class CMangaLayer;
class CMangaLayerMask;

// Margins added to an image, in pixels; left and top are whole tiles (multiples of 128) so the
// existing tiles move whole, right and bottom reach exactly the last touched pixel.
struct TGrowthMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Each grow call bounds the transformed points in the image's own pixels. When they pass an
// edge of the layer image or of the mask (either may be null), both are enlarged by the same
// margins, the offsets of what grew move by (-left, -top), so content stays where it is in the
// document, and the geometry moves by (+left, +top). An overhang of less than one pixel on the
// left or top adds no column: that sliver is not drawn. True when the image already held the
// points or grew; false, with the image, offsets and geometry as they were and margins 0, for
// points that are not finite, margins beyond the tiled images' largest side, or an enlargement
// that cannot be had. A layer kind that has no image to grow changes nothing and reports 0.

// The four corners of the transform box.
bool GrowForTransformBox(CTransform& transform, CMangaLayer* layer, CMangaLayerMask* mask,
                         TGrowthMargins& margins);
void ShiftTransformBoxBack(CTransform& transform, int left, int top);

// The mesh points and, between them, the smooth patches the renderer draws, so a patch that
// bulges past its control points is not clipped.
bool GrowForMesh(CTransform& transform, CMangaLayer* layer, CMangaLayerMask* mask,
                 TGrowthMargins& margins);
void ShiftMeshBack(CTransform& transform, int left, int top);

// A box of boxWidth x boxHeight centred on (centreX, centreY) turned by angle (radians) about
// its centre; the centre moves by (+left, +top) and stays there (the renderer reads it).
bool GrowForRotatedBox(double& centreX, double& centreY, double boxWidth, double boxHeight,
                       double angle, CMangaLayer* layer, CMangaLayerMask* mask,
                       TGrowthMargins& margins);

}  // namespace neet
