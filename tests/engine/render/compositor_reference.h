// A slow reference of the layer compositor for the tests: the layer tree (folders, pass-through
// folders, clipping groups, masking layers, layer masks, opacity, drafts, halftones and the draw
// options) worked out one pixel at a time with plain loops and tree walks of its own, so that the
// document's compositor can be compared with it on random documents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace neet {

class CMangaEngine;
struct CMangaDrawOption;

// One band at both depths, row by row: pixel (x, y) is element x + y * width.
struct TRefBand {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels32;
    std::vector<uint64_t> pixels64;

    uint32_t At32(int x, int y) const { return pixels32[size_t(x) + size_t(y) * size_t(width)]; }
    uint64_t At64(int x, int y) const { return pixels64[size_t(x) + size_t(y) * size_t(width)]; }
};

// Band `band` of the document (rows band * height .. band * height + height - 1) composed into
// a band of width x height, document column x at band column x + xOffset. The per-pixel
// arithmetic of each operation is the paint contexts' (one pixel at a time); everything the
// compositor decides (which layers, which operation, opacity and destination, masks, folders,
// clipping groups) is worked out here. A width or height below 1 gives an empty band.
TRefBand RefCompose(const CMangaEngine& document, const CMangaDrawOption& option, int band,
                    int xOffset, int width, int height);

}  // namespace neet
