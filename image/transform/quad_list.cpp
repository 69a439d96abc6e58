/*
 * Draws a list of quads into one target by passing a moved copy of each to a single-quad mapper.
 * The macro generates one public function per pair of image types, all sharing the same loop.
 * Quads go in list order, so later ones land over earlier ones.
 */
#include "image/transform/quad_list.h"

#include "image/tiles/tile_image.h"
#include "image/transform/quad.h"
#include "image/transform/quad_mapper.h"

namespace neet {

namespace {

template <class Dst, class Src, class Map>
bool MapList(const CQuadPlotter& plotter, Dst& dst, const Src& src, const TQuadList& quads,
             double scale, double dx, double dy, const CImageTile8* mask, Map map) {
    // An empty list draws nothing and returns true.
    bool all = true;
    for (const TQuadPoints& q : quads) {
        // OffsetAndScale works in place, so it gets a copy and the caller's list stays reusable at
        // another scale.
        TQuadPoints moved = q;
        moved.OffsetAndScale(scale, dx, dy);
        // The call stands left of the && so that it still runs after a failure.
        all = map(plotter, dst, src, mask, moved) && all;
    }
    return all;
}

}  // namespace

// Each list entry draws its quads through the single-quad entry of the same pair of images.
#define NEET_QUAD_LIST(Name, Dst, Src, MapOne)                                               \
    bool Name(const CQuadPlotter& plotter, Dst& dst, const Src& src, const TQuadList& quads, \
              double scale, double dx, double dy, const CImageTile8* mask) {                 \
        return MapList(plotter, dst, src, quads, scale, dx, dy, mask, MapOne);               \
    }

NEET_QUAD_LIST(MapQuadList32, CImageTile32, CImageTile32, DrawMappedQuad32)
NEET_QUAD_LIST(MapQuadList16, CImageTile32, CImageTile16, MapQuadTile16)
NEET_QUAD_LIST(MapQuadList1, CImageTile32, CImageTile1, MapQuadTile1)
NEET_QUAD_LIST(MapQuadList64, CImageTile32, CImageTile64, MapQuadTile64)
NEET_QUAD_LIST(MapQuadList8, CImageTile32, CImageTile8, MapQuadTile8)
NEET_QUAD_LIST(MapQuadList16ToImage16, CImage16, CImageTile16, MapQuadTile16ToImage16)

#undef NEET_QUAD_LIST

}  // namespace neet
