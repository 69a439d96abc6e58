// The primitive benchmarks of the benchmark window's list: tiled and plain pixel paths, rotated
// drawing, brush copies, document rasterising and cached text, each writing its timed lines.
#pragma once

#include <cstdint>

#include "canvas/report/bench_suite.h"

namespace neet {

class CImage32;
class KeshelCanvas;
template <class T, int N>
class CImageTile;

// A horizontal run from x0 to x1 (inclusive, either order) of row y: replaced with the colour at
// opacity 255, laid over it (normal blend) below through the tiles it crosses, clipped to the
// image. A full-opacity run over an unallocated tile already filled with the colour allocates
// nothing.
void DrawXLine(CImageTile<CImage32, 128>& image, int x0, int x1, int y, uint32_t colour,
               int opacity);

// Every pixel of the image set to the colour through its row pointers.
void SetPlainRows(CImage32& image, uint32_t colour);
// Every row of the tiled image read through its first row buffer (which the read may fill); a
// sum of the last pixels, so that the reads are not dropped.
uint32_t ReadTiledRows(const CImageTile<CImage32, 128>& image);
// Draw i (0..9) of the rotation step: src turned by i / 10 of a full turn at scale 1.1 with its
// centre (src side / 2) on dst's centre; nearest or bilinear, serial or on the pool.
void RotateStep(CImage32& dst, const CImage32& src, int i, bool bilinear, bool parallel);

// What the Fill32 run saw of its image's tiles.
struct TFillFacts {
    int tiles = 0;                // of the grid
    int allocatedAfterClear = 0;  // after the first step's clears
    bool clearFillsAreColour = false;
    int allocatedAfterSet = 0;  // after the first pixel pass
};

// side x side images (5000 in the window), passes per step (10 in the window).
TFillFacts BenchFill32(CBenchLog& log, int side, int passes);
void BenchFill64(CBenchLog& log, int side, int passes);
// Five sizes from start (3000 in the window), halving.
void BenchRotate32(CBenchLog& log, int start);
void BenchPushBrushInfo(CBenchLog& log);
void BenchPixelSetGet(CBenchLog& log, int side, int passes);
void BenchRasterize(KeshelCanvas& canvas, CBenchLog& log);

struct TTextCacheFacts {
    int cached = 0;          // of the ten texts
    int cachedOverflow = 0;  // of the hundred
};
TTextCacheFacts BenchTextRenderCache(CBenchLog& log);

}  // namespace neet
