// Gradients painted into a plain 32-bit image: from two colours by an 8-bit position per pixel,
// or from a 65536-entry colour table by the table index of each pixel, with anti-aliasing the
// supersampled colour where a pixel's corners differ; horizontal lines from a plan of the
// entries they read; and the gradient tool's preview strip.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/rect.h"
#include "base/system/progress.h"
#include "image/plain/gradient.h"
#include "image/plain/gradient_geometry.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace neet {

// The colour of pixel (x, y): the table colour at its corner when the four corners' colours
// differ by at most 16 per channel in sum, else the alpha-weighted mean of 10 x 10 samples
// (0 when every sample is clear). table holds 65536 entries.
uint32_t LookupGradientColorAA(const TGradientParam& request, const TGradientGeometry& geometry,
                               const std::vector<uint32_t>& table, int x, int y);
// The same for 64-bit tables: the threshold stays 16 per channel sum, now of 65535.
uint64_t LookupGradientColorAA64(const TGradientParam& request, const TGradientGeometry& geometry,
                                 const std::vector<uint64_t>& table, int x, int y);

// Paints every pixel of rect (inside the image) at full opacity with its table colour, the
// request read at (x + offsetX, y + offsetY); a mask, when given, gates pixels (any non-zero
// value draws). An empty table counts as 65536 clear entries. False for a zero-length line.
bool DrawGradientTable32(CImage32& image, const CImageTile<CImage8, 128>* mask, const TRect& rect,
                         int offsetX, int offsetY, const TGradientParam& request,
                         const std::vector<uint32_t>& table);

// One whole line y of the image as DrawGradientTable32 paints it, pixel for pixel, for a linear
// request whose colour changes along x alone (its line horizontal, left to right): each pixel's
// corners and samples are read once per column. False, with nothing painted, for any other
// request, a table of another size or a line outside the image.
bool DrawGradientLine32(CImage32& image, int y, int offsetX, int offsetY,
                        const TGradientParam& request, const std::vector<uint32_t>& table);

// The table indices one line of a horizontal linear request reads, the same on every line:
// each pixel's left corner and the last one's right corner, and with smoothing the ten samples
// of each pixel. Made once for a request, width and x offset.
struct TGradientLinePlan {
    TGradientParam request;
    int width = 0;
    int offsetX = 0;
    std::vector<int> corners;      // width + 1
    std::vector<int> cornerReads;  // the corners ascending, once each
    std::vector<int> samples;      // ten per pixel, with smoothing only
};

// Working space of DrawGradientLinePlanned, kept by its caller between lines: the plans of the
// requests seen lately and the table scratch.
struct TGradientLineWork {
    std::vector<TGradientLinePlan> plans;
    TGradientEntryScratch scratch;
    std::vector<int> wanted;
};

// Writes width pixels of the gradient g to out as DrawGradientLine32 paints them on a clear
// line from g's table for the colours (alpha set), but fills the table only at the corners,
// then at the samples of the pixels whose corners differ. False, nothing written, for the
// requests DrawGradientLine32 refuses.
bool DrawGradientLinePlanned(uint32_t* out, int width, int offsetX, const TGradientParam& request,
                             const CGradient& g, uint32_t foreground, uint32_t background,
                             TGradientTable32& table, TGradientLineWork& work);

// Every table index DrawGradientTable32 can read for rect (inside the image) at the offsets,
// ascending and once each; empty for a zero-length line. A table filled at these alone draws
// the same pixels as the whole one.
void GradientTableReads(const TGradientParam& request, const TRect& rect, int offsetX, int offsetY,
                        std::vector<int>& out);

// Colour a to colour b (mode 0), a fading out (1) or fading in (2) along a linear or radial line
// (other types paint nothing), the position t = 0..255 clamped, repeated or reflected; radial
// pad uses the squared distance ratio. A mask, when given, scales the opacity by its value at
// (x + offsetX, y + offsetY). The request's option flag keeps the destination alpha and cuts
// rect to the image. False, with nothing painted, for a line shorter than 1/65536 pixel or with
// a point not finite or beyond 2^30; false when the progress callback, asked after each row,
// says stop (rows painted stay).
bool DrawGradientTwoColor32(CImage32& image, const CImageTile<CImage8, 128>* mask,
                            const TRect& rect, int offsetX, int offsetY,
                            const TGradientParam& request, uint32_t colourA, uint32_t colourB,
                            int mode, TProgressFunc progress);

// The gradient tool's preview over the whole image, on a white and light grey checkerboard of
// ScaleUIStep(8): mode 0..2 draws the two colours with the given type and spread; mode 3 takes
// type, spread and anti-aliasing from the gradient, prepares the two tables from it and draws
// through the 32-bit one. Radial and conic lines run from (0.2 W, 0.2 H) to (0.6 W, 0.8 H),
// spread linear ones over the middle 60 %, others over the whole width.
void DrawGradientPreview(CImage32& image, int mode, int type, int spread, uint32_t colour1,
                         uint32_t colour2, const CGradient& gradient, TGradientTable32& table32,
                         TGradientTable64& table64);

// The tables a gradient gives for the two colours, with its type, spread and anti-aliasing
// copied beside them: what the gradient tool's Custom mode draws from.
void PrepareGradientTables(const CGradient& gradient, uint32_t foreground, uint32_t background,
                           TGradientTable32& table32, TGradientTable64& table64);

}  // namespace neet
