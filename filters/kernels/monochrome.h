// Filters that replace a pixel's colour by something computed from its brightness: monochrome
// (luminance or the average of red, green and blue), the gradient map (the luminance picks a
// colour of a gradient) and the line extraction (level-corrected luminance becomes the opacity of
// black ink). 32- and 64-bit images only; other depths and layer masks are left alone.
#pragma once

#include <cstdint>
#include <vector>

#include "base/system/progress.h"
#include "filters/core/filter_canvas.h"
#include "image/plain/lut.h"
#include "image/tiles/filter_context.h"
#include "image/tiles/tile_image.h"

namespace neet {

class CGradient;
class CToolOptions;
class KeshelCanvas;

enum TMonoMode : int { kMonoLuma = 0, kMonoAverage = 1 };

extern const char* const kMonoLumaLabel;
extern const char* const kMonoAverageLabel;
extern const char* const kGradientMapLabel;
extern const char* const kLineExtractLabel;

// Grey of every visible pixel of the job (alpha kept, transparent pixels untouched), mixed by
// the depth's colour rule (TMixColours) at partial coverage. False when memory ran out or the
// progress asked to stop.
bool MonoY32(const CImageFilter& job, CImageTile32& image);
bool MonoY64(const CImageFilter& job, CImageTile64& image);
bool MonoRGB32(const CImageFilter& job, CImageTile32& image);
bool MonoRGB64(const CImageFilter& job, CImageTile64& image);

// The colour of the table entry the pixel's luminance picks (table[luma 257] for 8-bit
// channels, table[luma] for 16-bit ones: 65536 entries), alpha the product of both alphas at any
// coverage, colour channels mixed by the depth's colour rule. A table of another size counts as
// 65536 transparent black entries.
bool GradientMap32(const CImageFilter& job, CImageTile32& image,
                   const std::vector<uint32_t>& table);
bool GradientMap64(const CImageFilter& job, CImageTile64& image,
                   const std::vector<uint64_t>& table);

// Black whose alpha is the pixel's alpha times 1 - the luminance of its level-corrected colour;
// under a selection, coverage 128 and more changes a pixel fully, less leaves it alone. False for
// a level record IsValidLevelParam refuses (nothing changed).
bool LineExtract32(const CImageFilter& job, CImageTile32& image, const TLevelParam& level);
bool LineExtract64(const CImageFilter& job, CImageTile64& image, const TLevelParam& level);

// Monochrome over the filter targets as one step labelled by the mode; any other mode records a
// step with an empty label and changes nothing.
TFilterResult FilterMono(CMangaController& frame, int mode, TProgressFunc progress);

// The active layer alone (whatever else is selected), its whole image or the selection's tile
// bounds as one rectangle step, with the drawing tools' foreground and background colours.
// kNoStep, nothing changed, when the step cannot be recorded; kNoTarget for a layer that is not
// 32- or 64-bit or whose mask is being edited.
TFilterResult FilterGradientMap(CMangaController& frame, const CToolOptions* colours,
                                const CGradient& gradient, TProgressFunc progress);
void PreviewGradientMap(KeshelCanvas& canvas, const CGradient& gradient);

// Refused (kRefused) for a level record IsValidLevelParam refuses.
TFilterResult FilterLineExtract(CMangaController& frame, const TLevelParam& level,
                                TProgressFunc progress);
void PreviewLineExtract(KeshelCanvas& canvas, const TLevelParam& level);

}  // namespace neet
