// Histograms of 8-bit channel values of layers (tiled images) and rendered plain images, and the
// bar charts the levels adjustment draws from them.
#pragma once

#include <cstdint>

#include "image/tiles/image_fwd.h"

namespace neet {

// A histogram is kHistogramBins counters owned and zeroed by the caller; counting adds to it.
// 64-bit channels count by their high byte. Colour pixels with alpha 0 are not counted; every
// pixel of an 8-bit image is. A null histogram makes a call do nothing.
constexpr int kHistogramBins = 256;

void CountChannels32(uint64_t* red, uint64_t* green, uint64_t* blue,
                     const CImageTile<CImage32, 128>& image);
void CountChannels64(uint64_t* red, uint64_t* green, uint64_t* blue,
                     const CImageTile<CImage64, 128>& image);
void CountChannelsImage32(uint64_t* red, uint64_t* green, uint64_t* blue, const CImage32& image);
void CountChannelsImage64(uint64_t* red, uint64_t* green, uint64_t* blue, const CImage64& image);

// One histogram to which each counted pixel adds its red, green and blue values.
void CountValues32(uint64_t* histogram, const CImageTile<CImage32, 128>& image);
void CountValues64(uint64_t* histogram, const CImageTile<CImage64, 128>& image);
void CountValuesImage32(uint64_t* histogram, const CImage32& image);
// One count per pixel.
void CountValues8(uint64_t* histogram, const CImageTile<CImage8, 128>& image);

// Bar charts over the whole image, one bin per column band; bars are count / largest count x
// height x scale tall, never taller than the image. Columns whose bin lies outside [lo, hi] are
// shaded.
void DrawHistogramRGB(const uint64_t* red, const uint64_t* green, const uint64_t* blue,
                      CImage32& image, double scale, int lo, int hi);
void DrawHistogram(const uint64_t* histogram, CImage32& image, double scale, uint32_t colour,
                   uint32_t background, int lo, int hi);

}  // namespace neet
