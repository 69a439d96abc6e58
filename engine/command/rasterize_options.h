// What the rasterize dialog hands the rasterize command, and the flattened picture the command
// hands back for a new document.
#pragma once

#include "image/tiles/tile_image.h"

namespace neet {

enum TRasterizeDepth : int {
    kRasterizeMono = 1,    // 1-bit
    kRasterizeGrey = 2,    // 8-bit
    kRasterizeColour = 4,  // 32-bit
    kRasterizeDeep = 5,    // 64-bit
};

enum TRasterizeRange : int {
    kRasterizeCanvas = 0,
    kRasterizeTrimMarks = 1,  // the canvas with a 2 cm border holding the trim marks
    kRasterizeFinish = 2,     // the comic guide's finish size, the canvas centred on it
    kRasterizeSafe = 3,       // the comic guide's safe size, the canvas centred on it
};

struct TRasterizeOptions {
    // Compositing switches.
    bool forceMonochrome = false;  // 1- and 8-bit layer colours drawn as black or white
    bool excludeText = false;
    bool noHalftone = false;
    int outputDepth = kRasterizeColour;
    // Not applied when something is selected: the result is then the selected area.
    int outputRange = kRasterizeCanvas;
    // The result lies in the image of the output depth; the others are left empty (0 x 0).
    CImageTile64 result64;
    CImageTile32 result32;
    CImageTile8 result8;
    CImageTile1 result1;
};

}  // namespace neet
