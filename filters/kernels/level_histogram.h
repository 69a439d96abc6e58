// The histograms the Levels dialog shows for the active layer: one of every channel value
// together and one per colour channel.
#pragma once

#include <cstdint>

namespace neet {

class CMangaEngine;

struct TLevelHistogram {
    uint64_t value[256] = {};
    uint64_t red[256] = {};
    uint64_t green[256] = {};
    uint64_t blue[256] = {};
};

// Zeroes the histograms and counts the layer at index: colour layers (64-bit by the high byte of
// each channel) count the red, green and blue of every pixel whose alpha is not 0 into value and
// into their own channel; 8-bit layers count every pixel's density into value alone; a folder
// counts its contents drawn alone into a document-sized colour image. Other kinds, and an index
// that names no layer, leave all four empty. False only when the folder could not be drawn.
bool ComputeLevelHistogram(CMangaEngine& engine, int index, TLevelHistogram& histogram);

}  // namespace neet
