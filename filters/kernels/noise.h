// Noise: uniform random offsets added to every pixel of the job's rectangle, from a fixed seed,
// so the same pixels always get the same noise.
#pragma once

#include "image/tiles/filter_context.h"
#include "image/tiles/tile_image.h"

namespace neet {

// Noise types of the colour kernels: one draw per channel, or one draw for all three.
constexpr int kNoiseColor = 0;
constexpr int kNoiseMonochrome = 1;

// The draws come from the sequence of SRand(0) and Rand() in pixel order (rows top down, each
// left to right): a colour pixel with alpha 0 takes none and stays as it is, any other takes
// three (colour) or one (monochrome; other types take none and change nothing). With a = the
// amount times the channel's largest value (at least 1) and h = a / 2, a draw r adds
// r mod a - h, clamped; alpha is kept. The result is mixed back by the selection coverage
// (coverage 0 leaves the pixel as it was). The rows run on the pool, each job starting at its
// place in the sequence, with the serial result. An amount above 1 counts as 1; one that is not
// above 0 (or not a number) is refused: false, nothing changed. False also when a tile could not
// be had, or when the job's progress, told between rounds of tile row bands (for colour images
// the count of their draws is the first half), asks to stop (rows may be written; the caller
// rolls back).
bool Noise32(const CImageFilter& job, CImageTile32& image, double amount, int type);
bool Noise64(const CImageFilter& job, CImageTile64& image, double amount, int type);
// One draw for every pixel of the rectangle.
bool Noise8(const CImageFilter& job, CImageTile8& image, double amount);
bool Noise16(const CImageFilter& job, CImageTile16& image, double amount);
// Every pixel draws r and flips when (r & 255) is below the amount times 255 (1 .. 128), only
// where the coverage is at least 128.
bool Noise1(const CImageFilter& job, CImageTile1& image, double amount);

}  // namespace neet
