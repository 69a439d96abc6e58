#include "image/transform/quad_list.h"

#include "image/tiles/tile_image.h"
#include "image/transform/quad.h"
#include "image/transform/quad_mapper.h"

namespace neet {

namespace {

template <class Dst, class Src, class Map>
bool MapList(const CQuadPlotter& plotter, Dst& dst, const Src& src, const TQuadList& quads,
             double scale, double dx, double dy, const CImageTile8* mask, Map map) {
    bool all = true;
    for (const TQuadPoints& q : quads) {
        TQuadPoints moved = q;
        moved.OffsetAndScale(scale, dx, dy);
        all = map(plotter, dst, src, mask, moved) && all;
    }
    return all;
}

}  // namespace

bool MapQuadList32(const CQuadPlotter& plotter, CImageTile32& dst, const CImageTile32& src,
                   const TQuadList& quads, double scale, double dx, double dy,
                   const CImageTile8* mask) {
    return MapList(plotter, dst, src, quads, scale, dx, dy, mask, DrawMappedQuad32);
}
bool MapQuadList16(const CQuadPlotter& plotter, CImageTile32& dst, const CImageTile16& src,
                   const TQuadList& quads, double scale, double dx, double dy,
                   const CImageTile8* mask) {
    return MapList(plotter, dst, src, quads, scale, dx, dy, mask, MapQuadTile16);
}
bool MapQuadList1(const CQuadPlotter& plotter, CImageTile32& dst, const CImageTile1& src,
                  const TQuadList& quads, double scale, double dx, double dy,
                  const CImageTile8* mask) {
    return MapList(plotter, dst, src, quads, scale, dx, dy, mask, MapQuadTile1);
}
bool MapQuadList64(const CQuadPlotter& plotter, CImageTile32& dst, const CImageTile64& src,
                   const TQuadList& quads, double scale, double dx, double dy,
                   const CImageTile8* mask) {
    return MapList(plotter, dst, src, quads, scale, dx, dy, mask, MapQuadTile64);
}
bool MapQuadList8(const CQuadPlotter& plotter, CImageTile32& dst, const CImageTile8& src,
                  const TQuadList& quads, double scale, double dx, double dy,
                  const CImageTile8* mask) {
    return MapList(plotter, dst, src, quads, scale, dx, dy, mask, MapQuadTile8);
}
bool MapQuadList16ToImage16(const CQuadPlotter& plotter, CImage16& dst, const CImageTile16& src,
                            const TQuadList& quads, double scale, double dx, double dy,
                            const CImageTile8* mask) {
    return MapList(plotter, dst, src, quads, scale, dx, dy, mask, MapQuadTile16ToImage16);
}

}  // namespace neet
