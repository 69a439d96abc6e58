// Random small documents for the compositor tests: a layer tree of normal and pass-through
// folders and raster layers of 1, 8, 32 and 64 bits holding random rectangles of pixels, with
// offsets, masks, clipping groups, masking layers, drafts, halftones and panel selections, all
// drawn from a seeded generator so that a failing case can be made again from its seed.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>

namespace neet {

class CMangaEngine;

// Chances are in percent; a family of tests turns on the features it is about.
struct TRandomDocumentSpec {
    int minLayers = 3;
    int maxLayers = 12;
    int minWidth = 1;
    int maxWidth = 300;
    int minHeight = 1;
    int maxHeight = 260;
    int folderChance = 25;   // an entry is a folder (nesting up to three deep)
    int throughChance = 50;  // a folder is pass-through
    int hiddenChance = 10;   // visible flag clear
    int translucentChance = 30;
    int clipChance = 0;       // clipping flag on a layer or normal folder
    int maskingChance = 0;    // masking flag (type 0 or 1 at even odds)
    int layerMaskChance = 0;  // a layer or folder gets a mask
    int draftChance = 0;
    int halftoneChance = 0;   // an 8-bit layer gets a halftone screen with its own 1-bit image
    int selectedChance = 30;  // panel flag
    int maxOffset = 40;       // layer offsets in -maxOffset..maxOffset
    int overlayImages = 0;    // up to this many images over every layer
    bool blendModes = false;  // every mode besides normal, and add with the luminosity flag
    // Kinds drawn from: bit 1 1-bit, bit 2 8-bit, bit 4 32-bit, bit 5 64-bit, bit 9 pen layers
    // (pixels in a 32-bit image, but not raster layers).
    uint32_t kinds = (1u << 1) | (1u << 2) | (1u << 4) | (1u << 5);
};

// A new document from the generator's next numbers; null when a layer could not be made.
std::unique_ptr<CMangaEngine> MakeRandomDocument(std::mt19937& rng,
                                                 const TRandomDocumentSpec& spec);

// One line per layer (index, id, parent, kind, flags), for failure messages.
std::string DescribeDocument(const CMangaEngine& doc);

}  // namespace neet
