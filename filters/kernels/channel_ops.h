// Channel recombination (each output channel taken from a chosen source), chromatic aberration
// (red and blue read from shifted positions of an unfiltered copy) and colour balance (tints
// toward six hues, strongest in the mid-tones, keeping each pixel's luma) on 32- and 64-bit
// images; other depths and layer masks are never changed, and the edit target is not asked.
#pragma once

#include <cstdint>

#include "base/system/progress.h"
#include "filters/core/filter_canvas.h"
#include "image/tiles/filter_context.h"
#include "image/tiles/tile_image.h"

namespace neet {

class KeshelCanvas;

// Sources of an output channel.
enum TChannelSource : int {
    kChannelAlpha = 0,
    kChannelRed = 1,
    kChannelGreen = 2,
    kChannelBlue = 3,
    kChannelNotAlpha = 4,  // full - alpha, and so on
    kChannelNotRed = 5,
    kChannelNotGreen = 6,
    kChannelNotBlue = 7,
    kChannelZero = 8,
    kChannelFull = 9,
    kChannelAverage = 10,     // (red + green + blue) / 3, truncated
    kChannelNotAverage = 11,  // any other code keeps the output channel's own value
};

extern const char* const kChromaticAberrationLabel;

// The largest shift each way the chromatic aberration takes.
constexpr int kMaxChromaticShift = 64;

// Colour balance amounts, each 0..255 (held there): red, yellow, green, cyan, blue, magenta.
struct TColorBalance {
    int amounts[6] = {0, 0, 0, 0, 0, 0};
};

// Every pixel of the visited tiles (transparent ones included, the selection not consulted;
// tiles never written stay so) takes its four channels from the sources of codes alpha, red,
// green and blue.
bool ChannelOp32(const CImageFilter& job, CImageTile32& image, int a, int r, int g, int b);
bool ChannelOp64(const CImageFilter& job, CImageTile64& image, int a, int r, int g, int b);
uint32_t ChannelOpPixel32(uint32_t pixel, const int codes[4]);
// Tests: the build of the 32-bit channel rows for an instruction-set level (cpu_dispatch.h) from
// now on, or the best one for -1; false, nothing changed, where there is none or the processor
// lacks it.
bool SetChannelOpRowLevel(int level);
uint64_t ChannelOpPixel64(uint64_t pixel, const int codes[4]);

// Red from copy (x + dx, y + dy), blue from copy (x - dx, y + dy), reads outside the copy 0;
// pixels transparent in the copy are skipped. Under a selection both are mixed with the copy's
// own by the depth's rule (bytes at 8 bits, words at 16) at partial coverage; coverage 255 takes
// them as no selection does. copy must have the image's size; shifts
// beyond +-64 are refused (false, nothing changed).
bool ChromaticAberration32(const CImageFilter& job, CImageTile32& image, const CImageTile32& copy,
                           int dx, int dy);
bool ChromaticAberration64(const CImageFilter& job, CImageTile64& image, const CImageTile64& copy,
                           int dx, int dy);

// One pixel balanced: unchanged when its lightness (max + min) / 2 is below 2 or above 253;
// else each positive amount's tint blended in at (amount (128 - |L - 128|)) >> 9, then the hue
// and chroma of the result put back at the pixel's own luma. Alpha kept.
void ColorBalancePixel(uint32_t& pixel, const TColorBalance& amounts);
// Every visible pixel of the job blended toward its balanced colour by the normal blend at its
// coverage (its own alpha weighting the blend too).
bool ColorBalance32(const CImageFilter& job, CImageTile32& image, const TColorBalance& amounts);
// Tests: the build of the balance kernel's rows for an instruction-set level (cpu_dispatch.h)
// from now on, or the best one for -1; false, nothing changed, where there is none or the
// processor lacks it.
bool SetColorBalanceRowLevel(int level);

// One history step over the filter targets: the channel operation with an empty label (every
// code is valid), the chromatic aberration "Filter (ChromaticAb)" (shifts beyond +-64 refused).
// In both the progress may stop it, and the stop rolls it back.
TFilterResult FilterChannelOp(CMangaController& frame, int a, int r, int g, int b,
                              TProgressFunc progress);
void PreviewChannelOp(KeshelCanvas& canvas, int a, int r, int g, int b);
TFilterResult FilterChromaticAberration(CMangaController& frame, int dx, int dy,
                                        TProgressFunc progress = nullptr);
// Shifts truncated to the view level's scale below 1.
void PreviewChromaticAberration(KeshelCanvas& canvas, int dx, int dy);

}  // namespace neet
