// Gaussian blur of tiled images of every depth, inside a filter context's rectangle and through
// its selection mask: a direct convolution with integer Gaussian weights for small radii, three
// running-sum box passes each way for larger ones. Also the one-dimensional passes it is made
// of, and the rectangle blurs of the brush engine.
//
// The rectangle's edges are the edges of the blur: pixels outside it are neither read into a sum
// nor changed. Colour pixels are averaged weighted by their alpha, so transparent pixels add to
// the alpha mean but bring no colour; 8- and 16-bit pixels are plain values.
//
// Work is cut into tile-aligned blocks (a band of tile rows or a strip of one for a row pass, a
// tile column or a block of one for a column pass), so parallel jobs never share a tile; within a
// whole blur the row passes note which columns they lit, so a column block need not read its
// whole column to learn which columns to leave alone. A whole blur is all-or-nothing: the result
// is built beside the image and put in place once complete, so a false result (memory ran out)
// leaves the image as it was. The progress callback cannot stop a blur.
#pragma once

#include <vector>

#include "base/geometry/rect.h"
#include "image/tiles/filter_context.h"
#include "image/tiles/tile_image.h"

namespace neet {

// Radii whose whole part is at most this take the direct convolution; larger ones the box passes
// with the whole part as box radius.
constexpr int kGaussDirectMaxRadius = 8;

class CGaussBlur {
public:
    // w[i] = int(exp(-i * i / (2 r * r)) * 64) for i = 0 .. int(3 r): w[0] is 64 and the taps
    // reach 3 r pixels to each side. False (weights empty) for a radius that is not a positive
    // number of at most 100 (the sums of the direct convolution stay within 32 bits up to there).
    static bool GaussWeights(double radius, std::vector<int>& weights);

    // Blurs image in place over ctx.rect (clipped to the image), mixed through ctx.mask when it
    // is set. A radius of 0 or less, or an empty rectangle, changes nothing (true); a radius that
    // is not a number or infinite is refused (false). False also when memory ran out; the image
    // is then unchanged.
    static bool Blur8(const CImageFilter& ctx, CImageTile8& image, double radius);
    static bool Blur16(const CImageFilter& ctx, CImageTile16& image, double radius);
    static bool Blur32(const CImageFilter& ctx, CImageTile32& image, double radius);
    static bool Blur64(const CImageFilter& ctx, CImageTile64& image, double radius);
    // One name for the four.
    static bool Blur(const CImageFilter& ctx, CImageTile8& image, double radius) {
        return Blur8(ctx, image, radius);
    }
    static bool Blur(const CImageFilter& ctx, CImageTile16& image, double radius) {
        return Blur16(ctx, image, radius);
    }
    static bool Blur(const CImageFilter& ctx, CImageTile32& image, double radius) {
        return Blur32(ctx, image, radius);
    }
    static bool Blur(const CImageFilter& ctx, CImageTile64& image, double radius) {
        return Blur64(ctx, image, radius);
    }

    // The direct path of Blur with the double radius whatever its whole part (up to 100, the
    // weights' range; false beyond): rows, then columns, then the mask mix. Otherwise the same
    // results and failures as Blur.
    // Img is CImageTile8, 16, 32 or 64 (the same for every template below).
    template <class Img>
    static bool BlurDirect(const CImageFilter& ctx, Img& image, double radius);

    // target = mix(target, blurred) by the mask over ctx.rect clipped to blurred's size; without
    // a mask target takes blurred. Mask value m mixes each channel by the filters' shared rule
    // (MixByte on 8-bit channels, MixWord on 16-bit ones: (blurred m + target (255 - m)) / 255
    // truncated); a transparent colour target takes the blurred colour as it is and mixes only
    // the alpha. False when a tile could not be had (the other rows are written) or the sizes
    // differ.
    template <class Img>
    static bool ApplyMasked(const CImageFilter& ctx, Img& target, const Img& blurred);

    // --- One-dimensional passes ---------------------------------------------------------------
    // Source and destination have one size and are different images; only ctx.rect (clipped)
    // is read into sums or written. A line whose source pixels in the rectangle (box passes: in
    // reach of it) are all 0 leaves the destination line as it was. False when a table, a
    // buffer or a tile could not be had; the lines done so far stay written.

    // Convolution with GaussWeights(radius) along rows (columns).
    template <class Img>
    static bool GaussRows(const CImageFilter& ctx, Img& destination, const Img& source,
                          double radius);
    template <class Img>
    static bool GaussColumns(const CImageFilter& ctx, Img& destination, const Img& source,
                             double radius);

    // Three box blurs of radius r along each row (column) in turn: source -> destination,
    // destination -> source, source -> destination; the destination line ends with three
    // blurs, the source line with two. pass (0 rows, 1 columns) places the progress reports.
    // The Parallel forms run the same tile-aligned blocks on the thread pool with the same
    // result. Img is CImageTile32 or CImageTile64.
    template <class Img>
    static bool BoxRows(const CImageFilter& ctx, Img& destination, Img& source, int r, int pass);
    template <class Img>
    static bool BoxColumns(const CImageFilter& ctx, Img& destination, Img& source, int r, int pass);
    template <class Img>
    static bool BoxRowsParallel(const CImageFilter& ctx, Img& destination, Img& source, int r,
                                int pass);
    template <class Img>
    static bool BoxColumnsParallel(const CImageFilter& ctx, Img& destination, Img& source, int r,
                                   int pass);

    // One box blur of radius r per row (column), source -> destination; pass 0 .. 5 places the
    // progress reports among the six passes of an 8- or 16-bit blur. Img is CImageTile8 or
    // CImageTile16.
    template <class Img>
    static bool BoxRowsOnce(const CImageFilter& ctx, Img& destination, const Img& source, int r,
                            int pass);
    template <class Img>
    static bool BoxColumnsOnce(const CImageFilter& ctx, Img& destination, const Img& source, int r,
                               int pass);
};

// Blurs rect of source as if the whole of source were blurred (the pixels up to
// 1 + int(3 radius) around it are read) and writes that rectangle of the result into
// destination at (x, y). False when memory ran out or the radius is not finite (destination then
// unchanged); a radius of 0 or less copies the rectangle as it is.
bool BlurRect(CImageTile64& destination, int x, int y, const CImageTile64& source,
              const TRect& rect, double radius);
// The same from a 32-bit source, widened to 64 bits before the blur.
bool BlurRectFrom32(CImageTile64& destination, int x, int y, const CImageTile32& source,
                    const TRect& rect, double radius);

// Tests: the direct convolution's row kernels built for an instruction-set level (ECpuLevel of
// base/system/cpu_dispatch.h) from now on, or the best one for a negative level; false (nothing
// changed) where the processor or the build lacks the level.
bool SetGaussBlurKernelLevel(int level);

}  // namespace neet
