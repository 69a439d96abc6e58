// Whole-image flips, half turns and quarter turns of tiled images, in place, for turning and
// flipping the canvas with every layer, mask and selection on it; and the pastes of plain 1-bit
// and 8-bit images into tiled images of their depth that the document loaders use.
#pragma once

#include "base/system/progress.h"
#include "image/tiles/image_fwd.h"

namespace neet {

// What a whole-image turn does to pixel (x, y) of a W x H image; the codes are the canvas
// rotation's (0 clockwise, 1 counter-clockwise, 2 flip left to right, 3 flip top to bottom,
// 4 half turn). Quarter turns leave an H x W image.
enum TTileTurn : int {
    kTurnClockwise = 0,         // to (H - 1 - y, x)
    kTurnCounterClockwise = 1,  // to (y, W - 1 - x)
    kTurnFlipHorizontal = 2,    // to (W - 1 - x, y)
    kTurnFlipVertical = 3,      // to (x, H - 1 - y)
    kTurnHalf = 4,              // to (W - 1 - x, H - 1 - y)
};

// Turns the image in place. Cells of the result take a pixel block only when some pixel they
// cover differs from their fill; a source tile without a block and with fill 0 leaves the place
// it maps to at the cleared value (the default fill, or 0 when a quarter turn changes the size
// and so the grid). Tiles that change get a higher change counter (none with counting off).
// Blocks of the image pass to the result once every result cell reading them is done, so the
// turn needs few new blocks; those are all made, and the new grid sized, before the image is
// touched: when one cannot be had, or the code is unknown, the image stays as it was (false).
// Progress is reported once per tile row of the result; its answer is not consulted.
template <class T>
bool TurnTiled(CImageTile<T, 128>& image, int turn, TProgressFunc progress = nullptr);

// Tests: the next turns fail once `blocks` new pixel blocks have been made (0: the first new
// block fails); a negative count switches the failure off. CountTurnBlocksMade gives the number
// of new blocks the last turn that got that far made.
void SimulateTurnAllocationFailure(int blocks);
int CountTurnBlocksMade();

// The whole plain image replaced into the tiled image with its top-left corner at (x, y),
// clipped to the tiled image: every bit, or byte, of the plain image is copied. False when
// nothing is left after clipping or a row buffer or tile could not be had (other rows written).
bool PasteImage1(CImageTile<CImage1, 128>& tiled, int x, int y, const CImage1& image);
bool PasteImage8(CImageTile<CImage8, 128>& tiled, int x, int y, const CImage8& image);

extern template bool TurnTiled(CImageTile<CImage1, 128>&, int, TProgressFunc);
extern template bool TurnTiled(CImageTile<CImage8, 128>&, int, TProgressFunc);
extern template bool TurnTiled(CImageTile<CImage16, 128>&, int, TProgressFunc);
extern template bool TurnTiled(CImageTile<CImage32, 128>&, int, TProgressFunc);
extern template bool TurnTiled(CImageTile<CImage64, 128>&, int, TProgressFunc);

}  // namespace neet
