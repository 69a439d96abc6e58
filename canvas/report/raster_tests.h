// The raster test window's work without widgets: the three sprite pictures drawn through the
// sprite kernels, and the document rebuilt through each compositing path, for the window, its
// tests and bench/.
#pragma once

#include <cstdint>

namespace neet {

class CImage32;
class CMangaEngine;
template <class T, int N>
class CImageTile;
template <int Bits>
struct TPaintContext;

// The context every raster test draws with: slot -1, code 0, opacity 255, colour 0xFF000000,
// texture mode 1 at strength 255 and no texture, no falloff.
void InitRasterTestContext(TPaintContext<32>& ctx);

// The pictures; false when the image cannot be had.
// 1000 x 1000: thirty rows of sub-pixel blits, 32- and 8-bit.
bool DrawBltRectAATest(CImage32& out);
// 1000 x 1000: forty rows of rotated blits at scale 0.75.
bool DrawBltRectRotAATest(CImage32& out);
// 1000 x 2000: forty rows of two-level rotated blits, level weight and scale by row.
bool DrawBltRectRotTriTest(CImage32& out);

// The document rebuilt into out (sized to it) through one path each. False when out or one of
// its tiles cannot be had, or for the active layer when there is none.
// The active layer drawn alone (a folder with its content).
bool RasterActiveLayer(CMangaEngine& document, CImageTile<CImage32, 128>& out);
// Every pixel read from the merged-image cache, which is freed after.
bool RasterPixelGet(CMangaEngine& document, CImageTile<CImage32, 128>& out);
// One row at a time through the band compositor.
bool RasterSlice(CMangaEngine& document, CImageTile<CImage32, 128>& out);
// Tile by tile through the full compositor, or through the flat one, which knows no visibility,
// folders, clipping or masks and moves layers by whole tiles only.
bool RasterTiles(CMangaEngine& document, CImageTile<CImage32, 128>& out, bool flat);

}  // namespace neet
