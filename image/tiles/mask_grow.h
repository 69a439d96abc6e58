// Growing and shrinking of tiled masks: square, cross and disc dilation and square and disc
// erosion of 8-bit masks (fill expand amounts, selection extend and shrink, border bands), the
// 1-bit grow and shrink and the gap finder of the lasso fill, and the disc grow of plain 8-bit
// coverage images.
//
// Every operation works in place and is all-or-nothing: it builds its result beside the mask
// and puts it in place only once it is complete, so a false result (memory ran out, or the
// progress callback asked to stop) leaves the mask exactly as it was. A distance of 0 or less
// changes nothing and is not a failure. Values never change the mask's size or default fill.
#pragma once

#include "base/system/progress.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace neet {

// --- 8-bit masks ------------------------------------------------------------------------------
// Each pixel becomes the largest value within n columns and n rows of it (a (2n + 1) square).
// Nothing grows in from outside the image.
bool Grow(CImageTile8& mask, int n, TProgressFunc progress = nullptr);
// The largest value along the horizontal and the vertical arm of length n around each pixel.
bool GrowCross(CImageTile8& mask, int n, TProgressFunc progress = nullptr);
// The largest value over the disc of radius n: rows dy = -n .. n, each of half-width the
// truncated square root of n * n - dy * dy.
bool GrowRound(CImageTile8& mask, int n, TProgressFunc progress = nullptr);

// Each pixel becomes the smallest value over the (2n + 1) square, pixels outside the image
// counting as 0: the region also retreats n pixels from the image edges.
bool ShrinkMask(CImageTile8& mask, int n, TProgressFunc progress = nullptr);
// The same with pixels outside the image never lowering anything: a region that touches the
// image edge keeps touching it.
bool ShrinkMaskTiles(CImageTile8& mask, int n, TProgressFunc progress = nullptr);
// The smallest value over the disc of radius n, pixels outside the image counting as 0. The
// square shrink it starts from is ShrinkMask for mode 1 and ShrinkMaskTiles for mode 2; any
// other mode is refused (false, mask unchanged).
bool ShrinkRound(CImageTile8& mask, int n, int mode, TProgressFunc progress = nullptr);
inline bool ShrinkMaskRound(CImageTile8& mask, int n, int mode, TProgressFunc progress = nullptr) {
    return ShrinkRound(mask, n, mode, progress);
}

// One dilation pass along rows (columns) from source into destination: destination is resized
// to the source's size and cleared to its default fill, then every pixel takes the larger of
// that and the largest source value within n pixels along its row (column). False when memory
// ran out or the callback asked to stop (destination then undefined).
bool DilateRows(const CImageTile8& source, CImageTile8& destination, int n,
                TProgressFunc progress = nullptr);
bool DilateColumns(const CImageTile8& source, CImageTile8& destination, int n,
                   TProgressFunc progress = nullptr);

// --- 1-bit masks ------------------------------------------------------------------------------
// A pixel becomes set when a set pixel lies within n columns and n rows of it.
bool Grow(CImageTile1& mask, int n, TProgressFunc progress = nullptr);
// A pixel stays set only when every pixel inside the image within n columns and n rows is set.
bool Shrink(CImageTile1& mask, int n, TProgressFunc progress = nullptr);
// gaps receives the pixels that closing source by n (grow, then shrink) adds to it: gaps of the
// line art up to 2n pixels wide and concave corners. n <= 0 gives an empty result of source's
// size. False when memory ran out (gaps then empty, of source's size when that could be had).
bool FindGaps(const CImageTile1& source, CImageTile1& gaps, int n);

// --- Plain images -----------------------------------------------------------------------------
// GrowRound of a plain 8-bit image (outlined text coverage). False when memory ran out; the
// image then unchanged.
bool GrowRoundImage8(CImage8& image, int n);

// --- Building blocks --------------------------------------------------------------------------
// The running maximum or minimum of the last `size` values pushed; pixels outside an image read
// 0. The disc forms keep one per disc row.
class CSlidingExtreme {
public:
    CSlidingExtreme() = default;
    ~CSlidingExtreme();
    CSlidingExtreme(const CSlidingExtreme&) = delete;
    CSlidingExtreme& operator=(const CSlidingExtreme&) = delete;

    // An empty window of count entries (at least 1); false when the buffer cannot be had.
    bool Init(int count, bool maximum);
    // Fills the window with the count pixels (x .. x + count - 1, y) of image.
    void Load(const CImageTile8& image, int x, int y);
    // Drops the oldest value and takes v.
    void Push(int v);
    int Extreme() const { return values[head]; }
    int Size() const { return size; }

private:
    int* values = nullptr;  // size values, then their ages
    int size = 0;
    int position = 0;  // age the next value gets
    int head = 0;      // queue slot of the oldest entry: the extreme
    int queued = 0;
    bool isMax = true;
};

}  // namespace neet
