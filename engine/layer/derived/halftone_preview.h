// The halftone preview of 8-bit layers: the 1-bit dot or line pattern the compositor shows in
// place of the coverage, drawn tile by tile with the layer's screen standing in document space.
#pragma once

#include <cstdint>

namespace neet {

class CImage1;
class CImage8;
class CHalftoneScreen;
template <class T, int N>
class CImageTile;
struct TParallelFuncParam;

// One 128 x 128 tile to draw; built on the calling thread, run by the parallel-for.
struct THalftoneJobItem {
    const CHalftoneScreen* screen = nullptr;
    CImageTile<CImage1, 128>* destination = nullptr;
    const CImage8* source = nullptr;  // null: the tile is `fill` throughout
    uint8_t fill = 0;
    int32_t column = 0;
    int32_t row = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
};

// Where the screen starts inside a layer with these offsets: the offset taken modulo the
// screen's whole repeat (cells and their dither order), as a non-negative remainder, so that
// layer pixel x shows the screen at x + phase, which repeats like document pixel x + offset.
int32_t HalftonePhaseX(const CHalftoneScreen& screen, int32_t offsetX);
int32_t HalftonePhaseY(const CHalftoneScreen& screen, int32_t offsetY);

// Bit (c, r) of the destination's tile (column, row) becomes the screen's bit for the coverage
// of source pixel (c, r) (or fill) at the phased position: clear for 0, set for 255. Nothing
// when the destination has no tile there.
void RenderHalftoneTile(const CHalftoneScreen& screen, CImageTile<CImage1, 128>& destination,
                        const CImage8* source, uint8_t fill, int column, int row, int offsetX,
                        int offsetY);
void HalftoneJob(TParallelFuncParam* param);

// The tiles of halftone that the rectangle (clipped to it) reaches: drawn from coverage where
// coverage has a tile or a non-zero fill, freed otherwise. False when a destination tile could
// not be had (that tile is left as it was; the others are drawn).
bool RenderHalftoneTiles(const CHalftoneScreen& screen, CImageTile<CImage1, 128>& halftone,
                         const CImageTile<CImage8, 128>& coverage, int x, int y, int w, int h,
                         int offsetX, int offsetY);

}  // namespace neet
