// Motion blur: each pixel becomes a Gaussian-weighted, alpha-weighted mean of samples on a line
// through it, both ways along the direction, run tile by tile on the pool from a copy of the
// image; and its apply and preview entries on a canvas.
#pragma once

#include <cstdint>
#include <vector>

#include "base/system/progress.h"
#include "filters/core/filter_canvas.h"
#include "image/tiles/filter_context.h"
#include "image/tiles/tile_image.h"

namespace neet {

class KeshelCanvas;

// Distances below this have no tap beside the pixel itself (the weights would be 0 / 0); above
// the largest one a tile's neighbourhood and its scratch stop being bounded.
constexpr double kMinMotionBlurDistance = 0.5;
constexpr double kMaxMotionBlurDistance = 512.0;

// The run's numbers from a distance in pixels and an angle in radians: the direction in 16.16
// fixed point (half a pixel per tap), taps -n .. n, the tiles around a tile that may feed it, and
// the integer weights w(0 .. n), w(i) = trunc(exp(-i^2 / (2 sigma^2)) 100), sigma = 0.33 n.
struct TMotionBlurSteps {
    int stepX = 0;
    int stepY = 0;
    int taps = 0;  // n
    int reach = 1;
    std::vector<int32_t> weights;
};
// False for a distance or angle that is not finite or a distance outside the bounds above.
bool GetMotionBlurSteps(double distance, double angle, TMotionBlurSteps& out);

// The blur of source into destination (the same size; source unchanged, usually a copy of the
// destination) over the job's tiles: every destination tile of the job's rectangle (two tiles
// wider and taller) with content in source within the reach gets a job, the others stay as they
// are and unallocated ones stay unallocated. Taps outside the image are skipped; with a mask the
// blurred value is mixed with the source's by the coverage, every channel by the kernels' shared
// rule (the quotient (o (255 - m) + v m) / 255 truncated, at 8 and 16 bits alike). Runs on
// the pool, byte for byte as serially. False, nothing written, for refused parameters or sizes
// that differ; false when a tile could not be had or the progress asked to stop (some tiles
// may be written: the caller rolls back).
bool MotionBlurTiles8(const CImageFilter& job, const CImageTile8& source, CImageTile8& destination,
                      double distance, double angle);
bool MotionBlurTiles32(const CImageFilter& job, const CImageTile32& source,
                       CImageTile32& destination, double distance, double angle);
bool MotionBlurTiles64(const CImageFilter& job, const CImageTile64& source,
                       CImageTile64& destination, double distance, double angle);

// The same in place: the image is copied (unallocated tiles stay so) and blurred from the copy.
bool MotionBlur8(const CImageFilter& job, CImageTile8& image, double distance, double angle);
bool MotionBlur32(const CImageFilter& job, CImageTile32& image, double distance, double angle);
bool MotionBlur64(const CImageFilter& job, CImageTile64& image, double distance, double angle);

// The active layer alone (one selected raster layer of 8 bits or more, its pixels edited) as one
// step "Filter (MotionBlur)" (the dialog's own step carries an empty label); refused for the
// parameters the kernel refuses. The preview blurs the view's copy with the distance scaled to
// the view's level (nothing below the least).
TFilterResult ApplyMotionBlurFilter(CMangaController& frame, double distance, double angle,
                                    TProgressFunc progress,
                                    const char* label = "Filter (MotionBlur)");
void PreviewMotionBlurFilter(KeshelCanvas& canvas, double distance, double angle);

}  // namespace neet
