// The tiled image: every layer, mask, selection, history backup and mip level is one. The image
// is cut into N x N tiles that hold pixels only once something other than their fill value was
// written; an unwritten (or folded) tile costs one fill value. Each tile has a change counter.
// Row buffers, one per worker slot, are made on first use, so an image never painted through
// (a history copy, a mip level, a mask) costs only its tables. The template code lives in
// tile_image.cpp (the samplers in sample.cpp), instantiated for the five depths at 128.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "base/geometry/rect.h"
#include "base/system/parallel.h"
#include "image/plain/image.h"
#include "image/spans/paint.h"

namespace neet {

// A tile column and row of a tiled image.
struct TTileCell {
    int x = 0;
    int y = 0;
};

// One per tile. Consumers (layer stamps, caches, history) compare counters to see change.
struct TileRecord {
    uint64_t changeCounter = 0;
};

// Pixel word, bits per pixel, paint context of each tile class, and the source kind its rows are
// to the span dispatchers when it is composited onto another image.
template <class T>
struct TTileTraits;
template <>
struct TTileTraits<CImage1> {
    using Pixel = uint8_t;  // 0 or 1; row buffers hold packed bytes, lowest bit leftmost
    using Context = TPaintContext1;
    static constexpr int kBits = 1;
    static constexpr int kFullOpacity = 255;
    static constexpr TSpanSource kSpanSource = TSpanSource::kMask1;
};
template <>
struct TTileTraits<CImage8> {
    using Pixel = uint8_t;
    using Context = TPaintContext8;
    static constexpr int kBits = 8;
    static constexpr int kFullOpacity = 255;
    static constexpr TSpanSource kSpanSource = TSpanSource::kCoverage8;
};
template <>
struct TTileTraits<CImage16> {
    using Pixel = uint16_t;
    using Context = TPaintContext16;
    static constexpr int kBits = 16;
    static constexpr int kFullOpacity = 65535;
    static constexpr TSpanSource kSpanSource = TSpanSource::kCoverage16;
};
template <>
struct TTileTraits<CImage32> {
    using Pixel = uint32_t;
    using Context = TPaintContext32;
    static constexpr int kBits = 32;
    static constexpr int kFullOpacity = 255;
    static constexpr TSpanSource kSpanSource = TSpanSource::kImage32;
};
template <>
struct TTileTraits<CImage64> {
    using Pixel = uint64_t;
    using Context = TPaintContext64;
    static constexpr int kBits = 64;
    static constexpr int kFullOpacity = 65535;
    static constexpr TSpanSource kSpanSource = TSpanSource::kImage64;
};

// A tile image of N x N pixels whose block comes from the tile pool, its pixels unset; zeroed,
// when given, tells whether they are known to be 0. Null when it cannot be had (one allocation
// point). Deleting it gives the block back.
template <class T, int N = 128>
T* NewTileBlock(bool* zeroed = nullptr) {
    T* t = new (std::nothrow) T();
    if (t && !t->AllocateTileBlock(N, TTileTraits<T>::kBits, zeroed)) {
        delete t;
        t = nullptr;
    }
    return t;
}

template <class T, int N = 128>
class CImageTile {
public:
    static_assert(N >= 8 && (N & (N - 1)) == 0, "tile size must be a power of two, at least 8");

    using TileImage = T;
    using Pixel = typename TTileTraits<T>::Pixel;
    using Context = typename TTileTraits<T>::Context;
    static constexpr int kTileSize = N;
    static constexpr int kBitsPerPixel = TTileTraits<T>::kBits;
    static constexpr int kTileRowBytes = N * kBitsPerPixel / 8;
    // Row-buffer elements per tile row (bytes for 1-bit images, pixels otherwise).
    static constexpr int kTileRowElems = kTileRowBytes / static_cast<int>(sizeof(Pixel));
    static constexpr int kFullOpacity = TTileTraits<T>::kFullOpacity;
    // One slot per thread a parallel-for may run, so a job's thread index always names one.
    static constexpr int kRowBufferSlots = kMaxThreads;
    // Largest width or height: the tables then stay under 2048 x 2048 cells (at most about
    // 100 MB at 64 bits) and a row buffer under 2 MB, and no index near them can overflow.
    static constexpr int kMaxSide = 1 << 18;

    CImageTile() = default;
    CImageTile(int w, int h);
    // 32-bit: an empty image filled from the plain image with SetFromImage.
    explicit CImageTile(const T& image);
    ~CImageTile();
    CImageTile(const CImageTile&) = delete;
    CImageTile& operator=(const CImageTile&) = delete;

    // --- Storage and lifecycle ---------------------------------------------------------------
    // Clears every tile to the default fill; a new size rebuilds the grid, opens the row-buffer
    // slots (their buffers come on first use) and lifts every counter past the old maximum.
    // False (image left empty, 0 x 0) when the tables cannot be had or a side is negative or
    // above kMaxSide.
    bool Resize(int w, int h);
    // Opens count slots (at most kRowBufferSlots) with no buffer yet.
    bool AllocRowBuffers(int count);
    // The 1-bit name of the same; its buffers hold columns x N / 8 bytes.
    bool AllocRowBuffers1(int count) { return AllocRowBuffers(count); }
    void FreeRowBuffers();
    Pixel* FirstRowBuffer() const { return RowBuffer(0); }
    Pixel* FirstLineBuffer() const { return FirstRowBuffer(); }
    // The buffer of a worker slot (one tile row per grid column), made on first use; -1 means
    // slot 0. Null for a slot that does not exist or a buffer that cannot be had. Workers may
    // ask for different slots at once.
    Pixel* RowBuffer(int slot) const {
        if (slot == -1) slot = 0;
        if (static_cast<unsigned>(slot) >= static_cast<unsigned>(rowBufferCount)) return nullptr;
        Pixel* buffer = __atomic_load_n(&rowBuffers[slot], __ATOMIC_ACQUIRE);
        return buffer ? buffer : MakeRowBuffer(slot);
    }
    // Slots whose buffer exists; asks for none.
    int CountRowBuffers() const;
    // Tests: makes every later row-buffer and tile allocation of this image fail.
    void SimulateAllocationFailure(bool on) { failAllocations = on; }
    // Tests: copies and fills into this image take the row buffers, as every other blit does,
    // instead of writing tile rows in place, so the two ways can be compared.
    void UseRowPathsOnly(bool on) { rowPathsOnly = on; }
    // Tile and row-buffer allocations of this image that have failed so far. PutSpan's and the
    // span painters' false also means there was nothing to write, so a walk learns of a missing
    // tile or buffer by comparing this before and after; a failure of another walk on the same
    // image meanwhile counts too.
    uint64_t CountFailedAllocations() const {
        return __atomic_load_n(&failedAllocations, __ATOMIC_RELAXED);
    }
    void FreeTiles();
    void Clear(Pixel value);
    void ClearToDefault();
    void Reset() { ClearToDefault(); }
    void ClearTile(int col, int row);
    void SetTileValue(int col, int row, Pixel value);
    // False when the cell is outside the grid or its tile could not be had.
    bool CopyTile(int col, int row, const CImageTile& source);
    // False when the size or a tile could not be had (the other tiles are copied).
    bool CopyFrom(const CImageTile& source);

    // --- Tiles and change counters -----------------------------------------------------------
    T* GetTile(int col, int row);
    T* GetTileNoCheck(int col, int row);
    // GetTile for a caller that writes every pixel of the tile: a tile made here is not first
    // set to its fill, so its pixels hold garbage until written. Counted as GetTile counts.
    T* GetTileForOverwrite(int col, int row);
    T* PeekTile(int col, int row);
    T* PeekTileChecked(int col, int row);
    void TouchTile(int index) { AddCount(index, 1); }
    void TouchTileAt(int col, int row) { TouchTile(col + row * columns); }
    // Makes every tile meeting the rectangle exist, so parallel workers never allocate. False
    // when one could not be had (the others are made).
    bool EnsureTilesInRect(int x, int y, int w, int h);
    bool AllocTilesInRect(int x, int y, int w, int h) { return EnsureTilesInRect(x, y, w, h); }
    uint64_t MaxCounter() const;
    void SetAllCounters(uint64_t value);
    // Read as written: row jobs may count on the same tile meanwhile.
    uint64_t GetCounter(int col, int row) const {
        return InGrid(col, row)
                   ? __atomic_load_n(&records[col + row * columns].changeCounter, __ATOMIC_RELAXED)
                   : 0;
    }

    bool InGrid(int col, int row) const {
        return static_cast<unsigned>(col) < static_cast<unsigned>(columns) &&
               static_cast<unsigned>(row) < static_cast<unsigned>(rows);
    }
    bool IsTileAllocated(int col, int row) const {
        return InGrid(col, row) && tiles[col + row * columns] != nullptr;
    }
    Pixel GetTileFill(int col, int row) const {
        return InGrid(col, row) ? fills[col + row * columns] : defaultFill;
    }
    int CountAllocatedTiles() const;
    // Allocates every missing tile (filled with its fill), so renderers never allocate. False
    // when one could not be had.
    bool AllocateAllTiles();
    // Squares {128c, 128r, 128, 128} of the allocated tiles (not clipped), row-major.
    void GetTileRects(std::vector<TRect>& out) const;
    // (col, row) of every tile that is allocated or has a non-zero fill, row-major.
    void GetNonEmptyTiles(std::vector<TTileCell>& out) const;
    // Allocated tiles times the pixel bytes of one tile.
    size_t GetMemorySize() const {
        return static_cast<size_t>(CountAllocatedTiles()) * kTileRowBytes * N;
    }
    // Bytes of the grid tables and of the row buffers made so far, without tiles.
    size_t GetTableMemorySize() const;

    // --- Pixels ------------------------------------------------------------------------------
    // 0 outside; the tile pixel, or the fill of an unallocated tile. No counter changes.
    Pixel GetPixel(int x, int y) const {
        if (static_cast<unsigned>(x) >= static_cast<unsigned>(width) ||
            static_cast<unsigned>(y) >= static_cast<unsigned>(height))
            return 0;
        const int index = x / N + (y / N) * columns;
        const T* tile = tiles[index];
        if (!tile) return fills[index];
        return ReadTilePixel(*tile, x & (N - 1), y & (N - 1));
    }
    Pixel GetPixelAt(int x, int y) const { return GetPixel(x, y); }
    // Stores the value; writing a tile's own fill into an unallocated tile allocates nothing.
    void SetPixel(int x, int y, Pixel value);
    // Depth-specific writers; each exists only for the depths named.
    void SetPixelMasked(int x, int y, Pixel bit, int coverage);  // 1
    void BlendPixel(int x, int y, Pixel value, int opacity);     // 8, 16, 32, 64
    // BlendPixel that leaves fully transparent pixels as they are (a transparency lock). 32, 64.
    void BlendPixelProtected(int x, int y, Pixel value, int opacity);
    void PaintPixel(int x, int y, Pixel value, int opacity);  // 8, 32
    // 1, 8, 32: value with opacity; 16: the opacity is ignored; 64: a 16-bit coverage.
    void MaxPixel(int x, int y, Pixel value, int opacity = kFullOpacity);
    void CoverPixel(int x, int y, Pixel value, int coverage);  // all; only 64-bit paints
    // 8-bit: address of the pixel of an allocated tile (counted twice) or null; fill receives
    // the tile's fill value (0 outside).
    Pixel* PixelPtrOrFill(int x, int y, Pixel& fill);
    Pixel* PeekTilePixel(int x, int y, Pixel& fill) { return PixelPtrOrFill(x, y, fill); }

    // --- Samplers (bodies in sample.cpp) -----------------------------------------------------
    // Positions are 16.16 fixed point in 64 bits, so every pixel of the widest image is
    // reachable; the integer part is taken by an arithmetic shift and the top byte of the
    // fraction weights the taps. No half-pixel offset is applied: a position with fraction 0
    // reads exactly that pixel. Taps outside the image read 0 (transparent), taps in an
    // unallocated tile its fill. Reading allocates nothing and moves no counter, so threads may
    // sample one image at once while nobody writes it.
    //
    // Pixel (x >> 16, y >> 16); false with 0 outside. Every depth.
    bool SampleNearest(int64_t x, int64_t y, Pixel& out) const;
    // Pixel (x >> 16, y >> 16) wrapped into the image by floor modulo (any distance). An empty
    // image reads 0. Every depth.
    Pixel SampleWrap(int64_t x, int64_t y) const;
    // Bilinear over the four taps from (x >> 16, y >> 16); colour depths weight the channels by
    // alpha, so transparent taps add no colour, and return straight alpha. A uniform area comes
    // back exactly. False with 0 when an integer part is below -1 or at least the size.
    // 8, 16, 32, 64.
    bool SampleBilinear(int64_t x, int64_t y, Pixel& out) const;
    // n samples from (x, y) stepping (dx, dy), each as SampleBilinear (0 where it fails); steps
    // that leave the 64-bit range wrap around. 8, 16, 32, 64.
    void SampleBilinearRow(int64_t x, int64_t y, int64_t dx, int64_t dy, int n, Pixel* out) const;
    // Bilinear with every tap wrapped by floor modulo and nothing rejected; the value is written
    // and returned. An empty image gives 0. 8, 16, 32, 64.
    Pixel SampleBilinearWrap(int64_t x, int64_t y, Pixel& out) const;
    // Cubic convolution over the 4 x 4 taps from (x >> 16) - 1, (y >> 16) - 1, clamped to the
    // range of the taps. With wrap a tap coordinate moves by one period only, so positions
    // further out still read 0. Always true. 8, 16, 32, 64.
    bool SampleBicubic(int64_t x, int64_t y, Pixel& out, bool wrap) const;

    // --- Row protocol ------------------------------------------------------------------------
    // Reads the whole tile rows covering [x, x + n) of row y into buf at absolute positions.
    Pixel* GetSpan(Pixel* buf, int x, int y, int n) const;
    // Writes the whole tile rows covering [x, x + n) back; all-zero rows of untouched default
    // tiles are skipped. True when something was written: false both when nothing needed writing
    // and when a tile could not be had (CountFailedAllocations tells them apart).
    bool PutSpan(const Pixel* buf, int x, int y, int n);
    bool SpanHasContent(int x, int y, int n) const;
    bool RowHasContent(int x, int y, int n) const { return SpanHasContent(x, y, n); }
    // Some tile of the tile row holding y is allocated or not at the default fill.
    bool RowHasContent(int y) const;
    bool RowBandHasContent(int y) const { return RowHasContent(y); }

    // --- Bounds, copies, fills, optimisation -------------------------------------------------
    TRect GetTileBounds() const;
    // Exact bounds of the non-zero pixels; empty when there are none.
    TRect GetContentBounds() const;
    bool HasAnyTile() const;  // some tile allocated
    bool HasContent() const;  // some tile allocated or with a non-zero fill
    int CountContentTiles() const;
    // Tiles with content in the (2 radius + 1) square of cells around (column, row), clipped to
    // the grid; 0 for a negative radius.
    int CountTilesAround(int column, int row, int radius) const;
    // Tile-wise copy of the cells meeting rect from a source of the same size. False when the
    // rectangle is null or empty, the sizes differ, the source is this image, or a tile could not
    // be had (the other cells are copied).
    bool CopyRect(const CImageTile& source, const TRect* rect);
    // The same copy with the pixel tiles shared among the pool's workers once they come to
    // kPooledCopyBytes: a stroke's backup copies a few megabytes at its end.
    bool CopyTilesFrom(const CImageTile& source, const TRect& rect);
    static constexpr int64_t kPooledCopyBytes = int64_t(1) << 19;
    // One cell of that copy (in the grid of a source of the same size): an allocated tile's
    // pixels, this image's fill of the cell kept, else the source's fill. Touches only the cell's
    // slot, so distinct cells may be copied on many threads at once. False when the tile could
    // not be had.
    bool CopyCellFrom(const CImageTile& source, int col, int row);
    // Blits and rectangle fills run on row buffer 0 of each image (the context's slot is not
    // used), so they are for one thread per image; a replace (a copy, or a fill) writes the tile
    // rows in place, with the same tiles, counters and result, yet still asks for both buffers.
    // False when nothing is left after clipping, a row buffer cannot be had, or a tile the rows
    // reach could not be had (the other rows are written).
    bool Blt(const Context& ctx, int dstX, int dstY, const CImageTile& source, int srcX, int srcY,
             int w, int h);
    bool BltCopy(int dstX, int dstY, const CImageTile& source, int srcX, int srcY, int w, int h);
    bool Paste(int x, int y, const CImageTile& source);
    bool FillRectOp(const Context& ctx, int x, int y, int w, int h);
    bool FillRect(int x, int y, int w, int h, Pixel value);
    bool BlendRect(int x, int y, int w, int h, Pixel colour, int opacity);  // 32, 64
    void Optimize();
    void OptimizeRect(const TRect& rect);
    void OptimizeTile(int col, int row, bool cleanTransparent);

    // --- Span painters (first row buffer) ----------------------------------------------------
    // False when the row is missed, a buffer cannot be had or a tile could not be had.
    bool PaintHSpan(int x0, int x1, int y, Pixel colour, int opacity);
    bool PaintHSpanAA(double x0, double x1, int y, Pixel colour, int opacity);

    // --- Conversions -------------------------------------------------------------------------
    // 32-bit: the image's size and pixels; all-zero tile rows cost nothing. False when the size,
    // the row buffer or a tile cannot be had (the other tiles are written).
    bool SetFromImage(const T& image);
    void FromImage(const T& image);  // 8-bit
    void ToImage(T& image) const;    // 8-bit

    // Fields (read directly by the compositor, filters, history and the document format).
    int width = 0;
    int height = 0;
    // Slots 0 .. rowBufferCount - 1; an entry stays null until its slot is first used.
    mutable Pixel* rowBuffers[kRowBufferSlots] = {};
    int rowBufferCount = 0;
    T** tiles = nullptr;
    int columns = 0;
    int rows = 0;
    int tileCount = 0;
    Pixel* fills = nullptr;
    Pixel defaultFill = 0;
    TileRecord* records = nullptr;
    int recordCount = 0;
    bool noCount = false;

private:
    bool failAllocations = false;
    bool rowPathsOnly = false;
    mutable uint64_t failedAllocations = 0;  // row buffers are made in const accessors

    void AddCount(int index, uint64_t n) {
        // Relaxed atomic: row jobs that share a tile may count at the same time.
        if (!noCount) __atomic_fetch_add(&records[index].changeCounter, n, __ATOMIC_RELAXED);
    }
    static Pixel ReadTilePixel(const T& tile, int tx, int ty) {
        if constexpr (kBitsPerPixel == 1) {
            return (tile.pixels[ty * kTileRowBytes + (tx >> 3)] >> (tx & 7)) & 1;
        } else {
            return reinterpret_cast<const Pixel*>(tile.pixels)[ty * N + tx];
        }
    }
    T* AllocTile(int index, bool fill = true);
    Pixel* MakeRowBuffer(int slot) const;
    size_t RowBufferBytes() const;
    void ReleaseAll();
    template <class Skip, class Op>
    void WritePixel(int x, int y, Skip skip, Op op);
    template <class Zero, class Write>
    void WriteRectByTiles(const TRect& r, Zero zero, Write write);
    bool TileHasContent(int index) const {
        return tiles[index] != nullptr || fills[index] != defaultFill;
    }
};

// Tile cells a filter kernel walks for rect: two extra columns and rows cover unaligned edges.
void TileRangeOfRect(const TRect& rect, int& col0, int& row0, int& colCount, int& rowCount);

// Whether a compositor may pass over the source rows without content: they must hold zeros (the
// source's default fill is 0), the code must be one that needs coverage (the others write every
// row, and their callers take the whole area as changed) and the span that this destination depth
// picks for the source's rows must keep every pixel under a zero source.
template <class Ctx, class T, int N>
bool MaySkipEmptySourceRows(const Ctx& ctx, const CImageTile<T, N>& source) {
    return source.defaultFill == 0 && PaintOpNeedsCoverage(ctx.op) &&
           SpanKeepsZeroSource(ctx, TTileTraits<T>::kSpanSource);
}

// Some tile allocated or with a non-zero fill value.
template <class T, int N>
bool HasAnyTile(const CImageTile<T, N>& image) {
    return image.HasContent();
}

bool FillRect8Impl(CImageTile<CImage8, 128>& image, const TPaintContext8& ctx, int x, int y, int w,
                   int h);
bool FillRect16Impl(CImageTile<CImage16, 128>& image, const TPaintContext16& ctx, int x, int y,
                    int w, int h);
bool FillRect8(CImageTile<CImage8, 128>& image, int x, int y, int w, int h, uint8_t value);
bool FillRect16(CImageTile<CImage16, 128>& image, int x, int y, int w, int h, uint16_t value);
bool TileSpanHasContent16(const CImageTile<CImage16, 128>& image, int x, int y, int n);
bool CopyRect32(CImageTile<CImage32, 128>& dst, const CImageTile<CImage32, 128>& src,
                const TRect& rect);
bool CopyRect64(CImageTile<CImage64, 128>& dst, const CImageTile<CImage64, 128>& src,
                const TRect& rect);

extern template class CImageTile<CImage1, 128>;
extern template class CImageTile<CImage8, 128>;
extern template class CImageTile<CImage16, 128>;
extern template class CImageTile<CImage32, 128>;
extern template class CImageTile<CImage64, 128>;

using CImageTile1 = CImageTile<CImage1, 128>;
using CImageTile8 = CImageTile<CImage8, 128>;
using CImageTile16 = CImageTile<CImage16, 128>;
using CImageTile32 = CImageTile<CImage32, 128>;
using CImageTile64 = CImageTile<CImage64, 128>;

}  // namespace neet
