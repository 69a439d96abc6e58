#include "image/tiles/tile_image.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/system/index_queue.h"
#include "image/plain/blit.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/spans/paint_init.h"
#include "image/tiles/cell_range_internal.h"

namespace neet {

namespace {

// Row-buffer element a fill value expands to (1-bit: a whole byte of its bit).
template <class Pixel, int Bits>
inline Pixel ElemOf(Pixel fill) {
    if constexpr (Bits == 1) {
        return (fill & 1) ? Pixel(0xFF) : Pixel(0);
    } else {
        return fill;
    }
}

template <class Pixel>
inline bool AllZero(const Pixel* p, int n) {
    for (int i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

// Paint-context colour of a pixel word.
inline void SetContextColour(TPaintContext1& c, uint8_t v) {
    c.colour = v;
}
inline void SetContextColour(TPaintContext8& c, uint8_t v) {
    c.colour = v;
}
inline void SetContextColour(TPaintContext16& c, uint16_t v) {
    c.colour = v;
}
inline void SetContextColour(TPaintContext32& c, uint32_t v) {
    c.colour = TPixel32::FromWord(v);
}
inline void SetContextColour(TPaintContext64& c, uint64_t v) {
    c.colour = TPixel64::FromWord(v);
}

}  // namespace

// --- Lifecycle -------------------------------------------------------------------------------

template <class T, int N>
CImageTile<T, N>::CImageTile(int w, int h) {
    Resize(w, h);
}

template <class T, int N>
CImageTile<T, N>::CImageTile(const T& image) {
    SetFromImage(image);
}

template <class T, int N>
CImageTile<T, N>::~CImageTile() {
    FreeTiles();
    FreeRowBuffers();
}

template <class T, int N>
void CImageTile<T, N>::ReleaseAll() {
    FreeTiles();
    FreeRowBuffers();
    width = height = columns = rows = tileCount = 0;
}

template <class T, int N>
bool CImageTile<T, N>::Resize(int w, int h) {
    const uint64_t maxCounter = MaxCounter();
    ClearToDefault();
    if (w == width && h == height) return true;

    // Sizes past the bound fail like an allocation that failed.
    if (w < 0 || h < 0 || w > kMaxSide || h > kMaxSide) {
        ReleaseAll();
        return false;
    }
    FreeTiles();
    FreeRowBuffers();  // their length follows the column count
    width = w;
    height = h;
    columns = (w + N - 1) / N;
    rows = (h + N - 1) / N;
    tileCount = columns * rows;
    const size_t n = static_cast<size_t>(tileCount > 0 ? tileCount : 1);
    tiles = static_cast<T**>(AllocFlagged(n * sizeof(T*)));
    fills = static_cast<Pixel*>(AllocFlagged(n * sizeof(Pixel)));
    records = static_cast<TileRecord*>(AllocFlagged(n * sizeof(TileRecord)));
    // Cleared before the check: releasing after a failed table deletes every entry.
    if (tiles) std::memset(tiles, 0, n * sizeof(T*));
    if (!tiles || !fills || !records) {
        ReleaseAll();
        return false;
    }
    std::memset(fills, 0, n * sizeof(Pixel));
    for (size_t i = 0; i < n; ++i) records[i] = TileRecord();
    recordCount = tileCount;
    if (maxCounter != 0) SetAllCounters(maxCounter + 1);
    return AllocRowBuffers(kRowBufferSlots);
}

template <class T, int N>
bool CImageTile<T, N>::AllocRowBuffers(int count) {
    FreeRowBuffers();
    if (count < 0 || count > kRowBufferSlots) return false;
    rowBufferCount = count;
    return true;
}

template <class T, int N>
size_t CImageTile<T, N>::RowBufferBytes() const {
    // At least one tile row, so a zero-width image still has usable buffers.
    return static_cast<size_t>(columns > 0 ? columns : 1) * kTileRowBytes;
}

template <class T, int N>
typename CImageTile<T, N>::Pixel* CImageTile<T, N>::MakeRowBuffer(int slot) const {
    Pixel* made = failAllocations ? nullptr : static_cast<Pixel*>(AllocFlagged(RowBufferBytes()));
    if (!made) {
        __atomic_fetch_add(&failedAllocations, 1, __ATOMIC_RELAXED);
        return nullptr;
    }
    // Two threads asking for one slot both allocate; the loser frees its buffer and takes the
    // winner's.
    Pixel* expected = nullptr;
    if (__atomic_compare_exchange_n(&rowBuffers[slot], &expected, made, false, __ATOMIC_ACQ_REL,
                                    __ATOMIC_ACQUIRE))
        return made;
    std::free(made);
    return expected;
}

template <class T, int N>
int CImageTile<T, N>::CountRowBuffers() const {
    int n = 0;
    for (int i = 0; i < rowBufferCount; ++i)
        n += __atomic_load_n(&rowBuffers[i], __ATOMIC_ACQUIRE) != nullptr;
    return n;
}

template <class T, int N>
void CImageTile<T, N>::FreeRowBuffers() {
    // Most slots never got a buffer; freeing null is not free under a checking allocator,
    // which records a stack for every call, and every image pays this on each resize.
    for (Pixel*& buffer : rowBuffers) {
        if (buffer == nullptr) continue;
        std::free(buffer);
        buffer = nullptr;
    }
    rowBufferCount = 0;
}

template <class T, int N>
void CImageTile<T, N>::FreeTiles() {
    if (tiles) {
        for (int i = 0; i < tileCount; ++i) delete tiles[i];
        std::free(tiles);
    }
    // An image never sized has no tables; see FreeRowBuffers for why null is not freed.
    if (fills) std::free(fills);
    if (records) std::free(records);
    tiles = nullptr;
    fills = nullptr;
    records = nullptr;
    recordCount = 0;
}

template <class T, int N>
void CImageTile<T, N>::Clear(Pixel value) {
    if (!tiles) return;
    if constexpr (kBitsPerPixel == 1) value &= 1;
    for (int i = 0; i < tileCount; ++i) {
        if (tiles[i]) {
            delete tiles[i];
            tiles[i] = nullptr;
        } else if (fills[i] == value) {
            continue;
        }
        fills[i] = value;
        TouchTile(i);
    }
}

template <class T, int N>
void CImageTile<T, N>::ClearToDefault() {
    Clear(defaultFill);
}

template <class T, int N>
void CImageTile<T, N>::SetTileValue(int col, int row, Pixel value) {
    if (!InGrid(col, row)) return;
    if constexpr (kBitsPerPixel == 1) value &= 1;
    const int i = col + row * columns;
    if (tiles[i]) {
        delete tiles[i];
        tiles[i] = nullptr;
    } else if (fills[i] == value) {
        return;
    }
    fills[i] = value;
    TouchTile(i);
}

template <class T, int N>
void CImageTile<T, N>::ClearTile(int col, int row) {
    SetTileValue(col, row, defaultFill);
}

template <class T, int N>
bool CImageTile<T, N>::CopyTile(int col, int row, const CImageTile& source) {
    if (!InGrid(col, row)) return false;
    Pixel v = source.defaultFill;
    const T* s = nullptr;
    if (source.InGrid(col, row)) {
        const int si = col + row * source.columns;
        v = source.fills[si];
        s = source.tiles[si];
    }
    const int i = col + row * columns;
    if (s) {
        T* d = GetTileForOverwrite(col, row);
        if (!d) return false;
        std::memcpy(d->pixels, s->pixels, static_cast<size_t>(kTileRowBytes) * N);
        fills[i] = v;
        TouchTile(i);
    } else {
        // A changed fill counts as a change, so caches keyed on the counter see it.
        SetTileValue(col, row, v);
    }
    return true;
}

template <class T, int N>
bool CImageTile<T, N>::CopyFrom(const CImageTile& source) {
    if (&source == this) return true;
    if (!Resize(source.width, source.height)) return false;
    bool ok = true;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) ok &= CopyTile(c, r, source);
    return ok;
}

// --- Tiles and counters ----------------------------------------------------------------------

template <class T, int N>
T* CImageTile<T, N>::AllocTile(int index, bool fill) {
    bool zeroed = false;
    T* t = failAllocations ? nullptr : NewTileBlock<T, N>(&zeroed);
    if (!t) {
        __atomic_fetch_add(&failedAllocations, 1, __ATOMIC_RELAXED);
        return nullptr;
    }
    // Memory fresh from the system already holds a zero fill; not writing it leaves its pages
    // untouched until the tile is painted.
    if (fill && !(zeroed && fills[index] == 0))
        std::fill_n(reinterpret_cast<Pixel*>(t->pixels), static_cast<size_t>(kTileRowElems) * N,
                    ElemOf<Pixel, kBitsPerPixel>(fills[index]));
    tiles[index] = t;
    TouchTile(index);
    return t;
}

template <class T, int N>
T* CImageTile<T, N>::GetTile(int col, int row) {
    if (!InGrid(col, row)) return nullptr;
    return GetTileNoCheck(col, row);
}

template <class T, int N>
T* CImageTile<T, N>::GetTileNoCheck(int col, int row) {
    const int i = col + row * columns;
    T* t = tiles[i];
    if (!t) return AllocTile(i);
    AddCount(i, 2);  // the lookup and the access
    return t;
}

template <class T, int N>
T* CImageTile<T, N>::GetTileForOverwrite(int col, int row) {
    if (!InGrid(col, row)) return nullptr;
    const int i = col + row * columns;
    T* t = tiles[i];
    if (!t) return AllocTile(i, false);
    AddCount(i, 2);  // as GetTile counts
    return t;
}

template <class T, int N>
T* CImageTile<T, N>::PeekTile(int col, int row) {
    const int i = col + row * columns;
    T* t = tiles[i];
    if (t) TouchTile(i);
    return t;
}

template <class T, int N>
T* CImageTile<T, N>::PeekTileChecked(int col, int row) {
    return InGrid(col, row) ? PeekTile(col, row) : nullptr;
}

template <class T, int N>
bool CImageTile<T, N>::EnsureTilesInRect(int x, int y, int w, int h) {
    if (!tiles) return true;
    int c0, c1, r0, r1;
    CellRange<N>(TRect(x, y, w, h), 0, columns, rows, c0, c1, r0, r1);
    bool ok = true;
    for (int row = r0; row < r1; ++row)
        for (int col = c0; col < c1; ++col) ok &= GetTileNoCheck(col, row) != nullptr;
    return ok;
}

template <class T, int N>
uint64_t CImageTile<T, N>::MaxCounter() const {
    uint64_t m = 0;
    const int n = std::min(tileCount, recordCount);
    for (int i = 0; i < n; ++i)
        m = std::max(m, __atomic_load_n(&records[i].changeCounter, __ATOMIC_RELAXED));
    return m;
}

template <class T, int N>
void CImageTile<T, N>::SetAllCounters(uint64_t value) {
    if (noCount) return;
    const int n = std::min(tileCount, recordCount);
    for (int i = 0; i < n; ++i)
        __atomic_store_n(&records[i].changeCounter, value, __ATOMIC_RELAXED);
}

template <class T, int N>
int CImageTile<T, N>::CountAllocatedTiles() const {
    int n = 0;
    for (int i = 0; tiles && i < tileCount; ++i) n += tiles[i] != nullptr;
    return n;
}

template <class T, int N>
size_t CImageTile<T, N>::GetTableMemorySize() const {
    size_t bytes = 0;
    if (tiles) bytes += static_cast<size_t>(tileCount) * (sizeof(T*) + sizeof(Pixel));
    if (records) bytes += static_cast<size_t>(recordCount) * sizeof(TileRecord);
    bytes += static_cast<size_t>(CountRowBuffers()) * RowBufferBytes();
    return bytes;
}

// --- Pixels ----------------------------------------------------------------------------------

template <class T, int N>
template <class Skip, class Op>
void CImageTile<T, N>::WritePixel(int x, int y, Skip skip, Op op) {
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(width) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(height))
        return;
    const int i = x / N + (y / N) * columns;
    T* t = tiles[i];
    if (!t) {
        if (skip(fills[i])) return;
        t = AllocTile(i);
        if (!t) return;
    }
    const int tx = x & (N - 1), ty = y & (N - 1);
    if constexpr (kBitsPerPixel == 1) {
        op(t->pixels + ty * kTileRowBytes + (tx >> 3), tx & 7);
    } else {
        op(reinterpret_cast<Pixel*>(t->pixels)[ty * N + tx]);
    }
    TouchTile(i);
}

template <class T, int N>
void CImageTile<T, N>::SetPixel(int x, int y, Pixel value) {
    if constexpr (kBitsPerPixel == 1) {
        const uint8_t bit = value & 1;
        WritePixel(
            x, y, [&](Pixel fill) { return fill == bit; },
            [&](uint8_t* b, int k) { *b = uint8_t((*b & ~(1u << k)) | (unsigned(bit) << k)); });
    } else {
        WritePixel(
            x, y, [&](Pixel fill) { return fill == value; }, [&](Pixel& p) { p = value; });
    }
}

template <class T, int N>
void CImageTile<T, N>::SetPixelMasked(int x, int y, Pixel bit, int coverage) {
    if constexpr (kBitsPerPixel == 1) {
        const uint8_t b1 = bit & 1;
        WritePixel(
            x, y, [&](Pixel fill) { return fill == b1; },
            [&](uint8_t* b, int k) {
                if (coverage & 0x80) *b = uint8_t((*b & ~(1u << k)) | (unsigned(b1) << k));
            });
    } else {
        if (coverage & 0x80) SetPixel(x, y, bit);
    }
}

namespace {

// Writes op's result into an unallocated tile only when op changes the tile's fill: a blend of
// a colour onto the same colour is not always that colour (translucent source-over is not), so
// equality of fill and colour alone cannot decide it.
template <class Pixel, class Op>
inline auto SkipWhenFillKept(Op& op) {
    return [&op](Pixel fill) {
        Pixel p = fill;
        op(p);
        return p == fill;
    };
}

}  // namespace

template <class T, int N>
void CImageTile<T, N>::BlendPixel(int x, int y, Pixel value, int opacity) {
    // Out-of-range opacities clamp: as a byte, 256 would paint nothing and -1 everything.
    opacity = std::clamp(opacity, 0, int(kFullOpacity));
    auto write = [&](auto op) { WritePixel(x, y, SkipWhenFillKept<Pixel>(op), op); };
    if constexpr (kBitsPerPixel == 8) {
        write([&](Pixel& p) { p = BlendValueTrunc8(p, value, opacity); });
    } else if constexpr (kBitsPerPixel == 16) {
        write([&](Pixel& p) { p = PaintValue16(p, value, opacity); });
    } else if constexpr (kBitsPerPixel == 32) {
        // Source-over: drawing onto a transparent layer must show.
        write([&](Pixel& p) {
            TPixel32 d = TPixel32::FromWord(p);
            BlendLayerNormal32(d, TPixel32::FromWord(value), uint8_t(opacity));
            p = d.ToWord();
        });
    } else if constexpr (kBitsPerPixel == 64) {
        write([&](Pixel& p) {
            TPixel64 d = TPixel64::FromWord(p);
            BlendLayerNormal64(d, TPixel64::FromWord(value), uint16_t(opacity));
            p = d.ToWord();
        });
    } else {
        if (opacity >= 128) SetPixel(x, y, value);
    }
}

template <class T, int N>
void CImageTile<T, N>::BlendPixelProtected(int x, int y, Pixel value, int opacity) {
    // The blend that keeps the pixel's alpha, and none on a clear pixel: the locked layer's
    // transparency stays exactly as it was. A tile whose fill is clear is never allocated.
    opacity = std::clamp(opacity, 0, int(kFullOpacity));
    auto write = [&](auto op) { WritePixel(x, y, SkipWhenFillKept<Pixel>(op), op); };
    if constexpr (kBitsPerPixel == 32) {
        write([&](Pixel& p) {
            if ((p >> 24) == 0) return;
            TPixel32 d = TPixel32::FromWord(p);
            BlendNormal32(d, TPixel32::FromWord(value), uint8_t(opacity));
            p = d.ToWord();
        });
    } else if constexpr (kBitsPerPixel == 64) {
        write([&](Pixel& p) {
            if ((p >> 48) == 0) return;
            TPixel64 d = TPixel64::FromWord(p);
            BlendNormal64(d, TPixel64::FromWord(value), uint16_t(opacity));
            p = d.ToWord();
        });
    } else {
        BlendPixel(x, y, value, opacity);
    }
}

template <class T, int N>
void CImageTile<T, N>::PaintPixel(int x, int y, Pixel value, int opacity) {
    auto write = [&](auto op) { WritePixel(x, y, SkipWhenFillKept<Pixel>(op), op); };
    if constexpr (kBitsPerPixel == 8) {
        write([&](Pixel& p) { p = PaintValue8(p, value, opacity); });
    } else if constexpr (kBitsPerPixel == 32) {
        write([&](Pixel& p) { p = PaintPixelValue32(p, value, opacity); });
    } else {
        BlendPixel(x, y, value, opacity);
    }
}

template <class T, int N>
void CImageTile<T, N>::MaxPixel(int x, int y, Pixel value, int opacity) {
    // Below 64 bits the kernel is a maximum, so a value under the fill keeps it.
    auto skip = [&](Pixel fill) { return value < fill; };
    if constexpr (kBitsPerPixel == 1) {
        const Pixel bit = value & 1;
        WritePixel(
            x, y, [&](Pixel fill) { return bit < fill; }, [](uint8_t*, int) {});
    } else if constexpr (kBitsPerPixel == 8) {
        WritePixel(x, y, skip, [&](Pixel& p) {
            const int t = value * opacity + 1;
            const int v = (t + (t >> 8)) >> 8;
            if (v >= p) p = Pixel(v);
        });
    } else if constexpr (kBitsPerPixel == 16) {
        WritePixel(x, y, skip, [&](Pixel& p) {
            if (value >= p) p = value;
        });
    } else if constexpr (kBitsPerPixel == 32) {
        WritePixel(x, y, skip, [&](Pixel& p) {
            const uint32_t t = (value >> 24) * static_cast<uint32_t>(opacity) + 1;
            const uint32_t a = (t + (t >> 8)) >> 8;
            if ((p >> 24) < a) p = (value & 0x00FFFFFFu) | (a << 24);
        });
    } else {
        // Not a maximum of words: the colour blends in under a higher alpha and replaces that of
        // a transparent pixel, so only the kernel itself can tell whether a fill stays.
        const uint64_t t = (value >> 48) * static_cast<uint64_t>(opacity) + 1;
        const int a = static_cast<int>((t + (t >> 16)) >> 16);
        auto op = [&](Pixel& p) { p = SourceOverMaxAlpha64(p, value, a); };
        WritePixel(x, y, SkipWhenFillKept<Pixel>(op), op);
    }
}

template <class T, int N>
void CImageTile<T, N>::CoverPixel(int x, int y, Pixel value, int coverage) {
    auto never = [](Pixel) { return false; };
    if constexpr (kBitsPerPixel == 1) {
        WritePixel(x, y, never, [](uint8_t*, int) {});
    } else if constexpr (kBitsPerPixel == 64) {
        WritePixel(x, y, never, [&](Pixel& p) { p = BlendOver64(p, value, coverage); });
    } else {
        WritePixel(x, y, never, [](Pixel&) {});
    }
}

template <class T, int N>
typename CImageTile<T, N>::Pixel* CImageTile<T, N>::PixelPtrOrFill(int x, int y, Pixel& fill) {
    fill = 0;
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(width) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(height))
        return nullptr;
    const int col = x / N, row = y / N, i = col + row * columns;
    fill = fills[i];
    T* t = PeekTile(col, row);
    if (!t) return nullptr;
    TouchTile(i);
    if constexpr (kBitsPerPixel == 1) {
        return t->pixels + (y & (N - 1)) * kTileRowBytes + ((x & (N - 1)) >> 3);
    } else {
        return reinterpret_cast<Pixel*>(t->pixels) + (y & (N - 1)) * N + (x & (N - 1));
    }
}

// --- Row protocol ----------------------------------------------------------------------------

template <class T, int N>
typename CImageTile<T, N>::Pixel* CImageTile<T, N>::GetSpan(Pixel* buf, int x, int y, int n) const {
    if (!buf || n < 1) return nullptr;
    if (x < 0) {
        n += x;
        if (n < 1) return nullptr;
        x = 0;
    }
    if (n > width - x) n = width - x;
    if (n < 1 || y < 0 || y >= height || columns <= 0) return nullptr;
    const int c0 = std::min(x / N, columns - 1);
    const int c1 = std::min((x + n - 1) / N, columns - 1);
    const int row = y / N, ty = y & (N - 1);
    for (int c = c0; c <= c1; ++c) {
        const int i = c + row * columns;
        Pixel* dst = buf + static_cast<size_t>(c) * kTileRowElems;
        if (const T* t = tiles[i]) {
            std::memcpy(dst, t->pixels + ty * kTileRowBytes, kTileRowBytes);
        } else {
            std::fill_n(dst, kTileRowElems, ElemOf<Pixel, kBitsPerPixel>(fills[i]));
        }
    }
    return buf;
}

template <class T, int N>
bool CImageTile<T, N>::PutSpan(const Pixel* buf, int x, int y, int n) {
    // Clipped as GetSpan clips, so a span it refuses writes nothing either.
    if (!buf || n < 1) return false;
    if (x < 0) {
        n += x;
        if (n < 1) return false;
        x = 0;
    }
    if (n > width - x) n = width - x;
    if (n < 1 || y < 0 || y >= height || columns <= 0) return false;
    const int c0 = x / N;
    const int c1 = (x + n - 1) / N;
    const int row = y / N, ty = y & (N - 1);
    bool wrote = false;
    for (int c = c0; c <= c1; ++c) {
        const int i = c + row * columns;
        const Pixel* src = buf + static_cast<size_t>(c) * kTileRowElems;
        if (!tiles[i] && fills[i] == defaultFill && AllZero(src, kTileRowElems)) continue;
        T* t = GetTileNoCheck(c, row);
        if (!t) continue;
        std::memcpy(t->pixels + ty * kTileRowBytes, src, kTileRowBytes);
        wrote = true;
    }
    return wrote;
}

template <class T, int N>
bool CImageTile<T, N>::SpanHasContent(int x, int y, int n) const {
    if (x == 0 && n == width) return RowHasContent(y);
    if (y < 0 || y >= height || columns <= 0) return false;
    // One tile past a run that ends on a tile edge is looked at too; that only errs on true.
    const int c0 = std::max(0, x / N);
    const int c1 =
        static_cast<int>(std::min<int64_t>((static_cast<int64_t>(x) + n) / N, columns - 1));
    const int base = (y / N) * columns;
    for (int c = c0; c <= c1; ++c)
        if (TileHasContent(base + c)) return true;
    return false;
}

template <class T, int N>
bool CImageTile<T, N>::RowHasContent(int y) const {
    if (y < 0 || y >= height) return false;
    const int base = (y / N) * columns;
    for (int c = 0; c < columns; ++c)
        if (TileHasContent(base + c)) return true;
    return false;
}

// --- Bounds ----------------------------------------------------------------------------------

template <class T, int N>
TRect CImageTile<T, N>::GetTileBounds() const {
    TRect r;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < columns; ++col) {
            const int i = col + row * columns;
            if (tiles[i] || fills[i] != 0) r.Union(TRect(col * N, row * N, N, N));
        }
    return TRect::Intersect(r, TRect(0, 0, width, height));
}

namespace {

// Non-zero test of tile pixel (tx, ty).
template <class Pixel, int Bits, int N>
inline bool TilePixelSet(const uint8_t* pixels, int tx, int ty) {
    if constexpr (Bits == 1) {
        return (pixels[ty * (N / 8) + (tx >> 3)] >> (tx & 7)) & 1;
    } else {
        return reinterpret_cast<const Pixel*>(pixels)[ty * N + tx] != 0;
    }
}

}  // namespace

template <class T, int N>
TRect CImageTile<T, N>::GetContentBounds() const {
    const TRect tb = GetTileBounds();
    if (tb.IsEmpty()) return tb;
    // Per tile: uniform non-zero tiles count whole, allocated tiles are scanned from each side
    // with early exits; tiles already inside the bounds found so far are skipped.
    bool any = false;
    int left = 0, top = 0, right = 0, bottom = 0;  // inclusive
    auto covered = [&](int x0, int y0, int x1, int y1) {
        return any && x0 >= left && y0 >= top && x1 <= right && y1 <= bottom;
    };
    auto add = [&](int x0, int y0, int x1, int y1) {
        if (!any) {
            left = x0, top = y0, right = x1, bottom = y1;
            any = true;
            return;
        }
        left = std::min(left, x0), top = std::min(top, y0);
        right = std::max(right, x1), bottom = std::max(bottom, y1);
    };
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < columns; ++col) {
            const int i = col + row * columns;
            const int ox = col * N, oy = row * N;
            const int vw = std::min(N, width - ox), vh = std::min(N, height - oy);
            if (vw <= 0 || vh <= 0) continue;
            const T* t = tiles[i];
            if (!t) {
                if (fills[i] != 0) add(ox, oy, ox + vw - 1, oy + vh - 1);
                continue;
            }
            if (covered(ox, oy, ox + vw - 1, oy + vh - 1)) continue;
            const uint8_t* px = t->pixels;
            auto set = [&](int tx, int ty) {
                return TilePixelSet<Pixel, kBitsPerPixel, N>(px, tx, ty);
            };
            auto rowSet = [&](int ty) {
                for (int tx = 0; tx < vw; ++tx)
                    if (set(tx, ty)) return true;
                return false;
            };
            int t0 = 0;
            while (t0 < vh && !rowSet(t0)) ++t0;
            if (t0 == vh) continue;
            int t1 = vh - 1;
            while (!rowSet(t1)) --t1;
            auto colSet = [&](int tx) {
                for (int ty = t0; ty <= t1; ++ty)
                    if (set(tx, ty)) return true;
                return false;
            };
            int l0 = 0;
            while (!colSet(l0)) ++l0;
            int l1 = vw - 1;
            while (!colSet(l1)) --l1;
            add(ox + l0, oy + t0, ox + l1, oy + t1);
        }
    }
    if (!any) return TRect();
    return TRect(left, top, right - left + 1, bottom - top + 1);
}

template <class T, int N>
bool CImageTile<T, N>::AllocateAllTiles() {
    bool ok = true;
    for (int i = 0; tiles && i < tileCount; ++i)
        if (!tiles[i]) ok &= AllocTile(i) != nullptr;
    return ok;
}

template <class T, int N>
void CImageTile<T, N>::GetTileRects(std::vector<TRect>& out) const {
    out.clear();
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < columns; ++col)
            if (tiles[col + row * columns]) out.push_back(TRect(col * N, row * N, N, N));
}

template <class T, int N>
void CImageTile<T, N>::GetNonEmptyTiles(std::vector<TTileCell>& out) const {
    out.clear();
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < columns; ++col) {
            const int i = col + row * columns;
            if (tiles[i] || fills[i] != 0) out.push_back(TTileCell{col, row});
        }
}

template <class T, int N>
bool CImageTile<T, N>::HasAnyTile() const {
    for (int i = 0; tiles && i < tileCount; ++i)
        if (tiles[i]) return true;
    return false;
}

template <class T, int N>
bool CImageTile<T, N>::HasContent() const {
    for (int i = 0; tiles && i < tileCount; ++i)
        if (tiles[i] || fills[i] != 0) return true;
    return false;
}

template <class T, int N>
int CImageTile<T, N>::CountContentTiles() const {
    int n = 0;
    for (int i = 0; tiles && i < tileCount; ++i) n += (tiles[i] || fills[i] != 0);
    return n;
}

template <class T, int N>
int CImageTile<T, N>::CountTilesAround(int column, int row, int radius) const {
    if (!tiles || radius < 0) return 0;
    // 64-bit bounds: a cell or radius near the int limits must not wrap.
    const int64_t c0 = std::max<int64_t>(0, int64_t(column) - radius);
    const int64_t c1 = std::min<int64_t>(columns - 1, int64_t(column) + radius);
    const int64_t r0 = std::max<int64_t>(0, int64_t(row) - radius);
    const int64_t r1 = std::min<int64_t>(rows - 1, int64_t(row) + radius);
    int n = 0;
    for (int64_t r = r0; r <= r1; ++r) {
        for (int64_t c = c0; c <= c1; ++c) {
            const int64_t i = c + r * columns;
            n += (tiles[i] || fills[i] != 0);
        }
    }
    return n;
}

// --- Copies and blits ------------------------------------------------------------------------

template <class T, int N>
bool CImageTile<T, N>::CopyRect(const CImageTile& source, const TRect* rect) {
    if (!rect || rect->IsEmpty() || source.width != width || source.height != height) return false;
    if (&source == this) return false;
    int c0, c1, r0, r1;
    CellRange<N>(*rect, 0, columns, rows, c0, c1, r0, r1);
    bool ok = true;
    for (int row = r0; row < r1; ++row) {
        for (int col = c0; col < c1; ++col) {
            const int i = col + row * columns;
            if (const T* s = source.tiles[i]) {
                T* d = GetTileForOverwrite(col, row);
                if (d)
                    std::memcpy(d->pixels, s->pixels, static_cast<size_t>(kTileRowBytes) * N);
                else
                    ok = false;
            } else {
                SetTileValue(col, row, source.fills[i]);
            }
        }
    }
    return ok;
}

namespace {

// The pixel tiles of a pooled copy: the cells by index, each written by one thread.
template <class Tiles>
struct TTileCopyJob {
    Tiles* target = nullptr;
    const Tiles* source = nullptr;
    const int* cells = nullptr;
    std::atomic<bool> failed{false};
};

template <class Tiles>
void CopyOneTile(void* context, int64_t i) {
    auto& job = *static_cast<TTileCopyJob<Tiles>*>(context);
    const int cell = job.cells[i];
    const int col = cell % job.target->columns, row = cell / job.target->columns;
    if (!job.target->CopyCellFrom(*job.source, col, row))
        job.failed.store(true, std::memory_order_relaxed);
}

}  // namespace

template <class T, int N>
bool CImageTile<T, N>::CopyCellFrom(const CImageTile& source, int col, int row) {
    const int i = col + row * columns;
    if (!source.tiles[i]) {
        SetTileValue(col, row, source.fills[i]);
        return true;
    }
    T* d = GetTileForOverwrite(col, row);
    if (!d) return false;
    std::memcpy(d->pixels, source.tiles[i]->pixels, static_cast<size_t>(kTileRowBytes) * N);
    return true;
}

template <class T, int N>
bool CImageTile<T, N>::CopyTilesFrom(const CImageTile& source, const TRect& rect) {
    if (rect.IsEmpty() || source.width != width || source.height != height || &source == this)
        return false;
    int c0, c1, r0, r1;
    CellRange<N>(rect, 0, columns, rows, c0, c1, r0, r1);
    // Fills are set here; the cells with pixels are listed and copied after.
    std::vector<int> cells;
    for (int row = r0; row < r1; ++row)
        for (int col = c0; col < c1; ++col) {
            const int i = col + row * columns;
            if (source.tiles[i])
                cells.push_back(i);
            else
                SetTileValue(col, row, source.fills[i]);
        }
    TTileCopyJob<CImageTile> job;
    job.target = this;
    job.source = &source;
    job.cells = cells.data();
    const int64_t bytes = int64_t(cells.size()) * kTileRowBytes * N;
    if (bytes >= kPooledCopyBytes)
        RunIndexQueue(&CopyOneTile<CImageTile>, &job, int64_t(cells.size()), 0);
    else
        for (size_t i = 0; i < cells.size(); ++i) CopyOneTile<CImageTile>(&job, int64_t(i));
    return !job.failed.load(std::memory_order_relaxed);
}

namespace {

// Runs the depth's blit span over one pair of row buffers.
template <int Bits, class Ctx, class Pixel>
struct TBltSpan;

template <class Ctx, class Pixel>
struct TBltSpan<1, Ctx, Pixel> {
    typename Ctx::SpanMask fn;
    explicit TBltSpan(const Ctx& c) : fn(c.GetSpanFuncMask()) {}
    void operator()(const Ctx& c, Pixel* dst, int dx, const Pixel* src, int sx, int n) const {
        fn(c, dst, dx, src, sx, n);
    }
};
template <class Ctx, class Pixel>
struct TBltSpan<8, Ctx, Pixel> {
    typename Ctx::SpanCoverage8 fn;
    explicit TBltSpan(const Ctx& c) : fn(c.GetSpanFuncCoverage8()) {}
    void operator()(const Ctx& c, Pixel* dst, int dx, const Pixel* src, int sx, int n) const {
        fn(c, dst + dx, src + sx, n);
    }
};
template <class Ctx, class Pixel>
struct TBltSpan<16, Ctx, Pixel> {
    typename Ctx::SpanCoverage16 fn;
    explicit TBltSpan(const Ctx& c) : fn(c.GetSpanFuncCoverage16()) {}
    void operator()(const Ctx& c, Pixel* dst, int dx, const Pixel* src, int sx, int n) const {
        fn(c, dst + dx, src + sx, n);
    }
};
template <class Ctx, class Pixel>
struct TBltSpan<32, Ctx, Pixel> {
    typename Ctx::SpanImage32 fn;
    explicit TBltSpan(const Ctx& c) : fn(c.GetSpanFuncImage32()) {}
    void operator()(const Ctx& c, Pixel* dst, int dx, const Pixel* src, int sx, int n) const {
        fn(c, reinterpret_cast<TPixel32*>(dst + dx), reinterpret_cast<const TPixel32*>(src + sx),
           n);
    }
};
template <class Ctx, class Pixel>
struct TBltSpan<64, Ctx, Pixel> {
    typename Ctx::SpanImage64 fn;
    explicit TBltSpan(const Ctx& c) : fn(c.GetSpanFuncImage64()) {}
    void operator()(const Ctx& c, Pixel* dst, int dx, const Pixel* src, int sx, int n) const {
        fn(c, reinterpret_cast<TPixel64*>(dst + dx), reinterpret_cast<const TPixel64*>(src + sx),
           n);
    }
};

// The context's solid run over positions [x, x + n) of a row buffer.
template <int Bits, class Ctx, class Pixel>
inline void PaintRunOn(const Ctx& c, Pixel* row, int x, int n) {
    if constexpr (Bits == 1) {
        c.PaintBits(row, x, n);
    } else if constexpr (Bits == 32) {
        c.PaintRun(reinterpret_cast<TPixel32*>(row), x, n);
    } else if constexpr (Bits == 64) {
        c.PaintRun(reinterpret_cast<TPixel64*>(row), x, n);
    } else {
        c.PaintRun(row, x, n);
    }
}

// True when the run covers whole tile rows and the context replaces every pixel of it.
template <int N, class Ctx>
inline bool ReplacesWholeTiles(const Ctx& ctx, int x, int n) {
    return ctx.op == kOpReplace && ctx.opacity == Ctx::kFullOpacity && (x % N) == 0 &&
           ((x + n) % N) == 0;
}

// The word a replace run stores, per context.
inline uint8_t ColourWord(const TPaintContext8& c) {
    return c.colour;
}
inline uint16_t ColourWord(const TPaintContext16& c) {
    return c.colour;
}
inline uint32_t ColourWord(const TPaintContext32& c) {
    return c.colour.ToWord();
}
inline uint64_t ColourWord(const TPaintContext64& c) {
    return c.colour.ToWord();
}

// A piece of a tile row between two different tiles, inline: the pieces of an unaligned copy
// are a few hundred bytes, where a call to memcpy costs as much as the copy. From 16 bytes on,
// the last 16 are stored again from the end rather than a byte at a time.
inline void CopyPiece(uint8_t* d, const uint8_t* s, size_t bytes) {
#if defined(__SSE2__)
    if (bytes >= 16) {
        size_t i = 0;
        for (; i + 64 <= bytes; i += 64) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 32));
            const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 48));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), a);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 16), b);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 32), c);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 48), e);
        }
        for (; i + 16 <= bytes; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
        if (i < bytes)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + bytes - 16),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + bytes - 16)));
        return;
    }
#endif
    std::memcpy(d, s, bytes);
}

// rows rows of len pixels, both at a row stride of N pixels: one copy when they are whole rows.
template <int N, class Pixel>
inline void CopyBlock(Pixel* d, const Pixel* s, int len, int rows) {
    if (len == N) {
        std::memcpy(d, s, static_cast<size_t>(rows) * N * sizeof(Pixel));
        return;
    }
    for (int k = 0; k < rows; ++k, d += N, s += N)
        CopyPiece(reinterpret_cast<uint8_t*>(d), reinterpret_cast<const uint8_t*>(s),
                  static_cast<size_t>(len) * sizeof(Pixel));
}

template <int N, class Pixel>
inline void FillBlock(Pixel* d, int len, int rows, Pixel v) {
    if (len == N) {
        FillWords(d, static_cast<size_t>(rows) * N, v);
        return;
    }
    for (int k = 0; k < rows; ++k, d += N) FillWords(d, static_cast<size_t>(len), v);
}

}  // namespace

// Writes the rectangle tile by tile straight into the tile rows, with the outcome PutSpan gives
// row by row: a row that would leave an untouched tile at the default fill all zero writes
// nothing, any other has its tile made (a failure is counted, the row skipped and the next row
// tries again) and counts as one PutSpan. zero(x, y, n) tells whether the n new pixels from
// (x, y) are all zero; write(row, x, y, n, rows) writes rows rows of n pixels from (x, y), row
// pointing at the first in its tile, the rows N pixels apart.
template <class T, int N>
template <class Zero, class Write>
void CImageTile<T, N>::WriteRectByTiles(const TRect& r, Zero zero, Write write) {
    if constexpr (kBitsPerPixel >= 8) {
        const int c0 = r.x / N, c1 = (r.x + r.w - 1) / N;
        const int r0 = r.y / N, r1 = (r.y + r.h - 1) / N;
        auto rowIn = [](T* t, int x, int y) {
            return reinterpret_cast<Pixel*>(t->pixels) + (y & (N - 1)) * N + (x & (N - 1));
        };
        for (int row = r0; row <= r1; ++row) {
            const int y0 = std::max(r.y, row * N), y1 = std::min(r.y + r.h, row * N + N);
            for (int col = c0; col <= c1; ++col) {
                const int x = std::max(r.x, col * N);
                const int n = std::min(r.x + r.w, col * N + N) - x;
                const int i = col + row * columns;
                int y = y0;
                T* t = tiles[i];
                if (!t) {
                    // Outside the run the row keeps the fill, so only a zero fill or a whole tile
                    // row can make it all zero.
                    const bool mayPass = fills[i] == defaultFill && (n == N || defaultFill == 0);
                    for (; y < y1 && !t; ++y) {
                        if (mayPass && zero(x, y, n)) continue;
                        t = GetTileNoCheck(col, row);
                        if (t) write(rowIn(t, x, y), x, y, n, 1);
                    }
                }
                if (t && y < y1) {
                    write(rowIn(t, x, y), x, y, n, y1 - y);
                    AddCount(i, 2 * static_cast<uint64_t>(y1 - y));  // as many PutSpans
                }
            }
        }
    }
}

template <class T, int N>
bool CImageTile<T, N>::Blt(const Context& ctx, int dstX, int dstY, const CImageTile& source,
                           int srcX, int srcY, int w, int h) {
    // One image would read and write its row buffer 0 at once.
    if (&source == this) return false;
    BltRect b(srcX, srcY, w, h, dstX, dstY);
    if (!ClipBlt(source.width, source.height, width, height, b)) return false;
    const TBltSpan<kBitsPerPixel, Context, Pixel> span(ctx);
    const bool skipEmpty = MaySkipEmptySourceRows(ctx, source);
    // Always row buffer 0 of both images, whatever slot the context names: the slot belongs to
    // row jobs that run GetSpan and PutSpan themselves.
    Pixel* sbuf = source.FirstRowBuffer();
    Pixel* dbuf = FirstRowBuffer();
    if (!sbuf || !dbuf) return false;
    const uint64_t failed = CountFailedAllocations();
    if constexpr (kBitsPerPixel >= 8) {
        // A replace is a copy at every depth: source tile rows go straight into the destination
        // tile rows, in at most two pieces each, whole tiles at once where the grids line up.
        if (ctx.op == kOpReplace && !rowPathsOnly) {
            const int dx = b.srcX - b.dstX, dy = b.srcY - b.dstY;
            const int sc = source.columns;
            // Calls f(piece, len) over the source pieces of destination pixels [x, x + n) of row
            // y, piece null for a tile that holds only its fill (the fill then in fill).
            auto pieces = [&](int x, int y, int n, auto f) {
                const int sy = y + dy;
                const int base = (sy / N) * sc;
                const int sty = (sy & (N - 1)) * N;
                for (int done = 0; done < n;) {
                    const int sx = x + done + dx;
                    const int len = std::min(n - done, N - (sx & (N - 1)));
                    const int si = sx / N + base;
                    const T* s = source.tiles[si];
                    if (!f(done, len,
                           s ? reinterpret_cast<const Pixel*>(s->pixels) + sty + (sx & (N - 1))
                             : nullptr,
                           source.fills[si]))
                        return false;
                    done += len;
                }
                return true;
            };
            auto zero = [&](int x, int y, int n) {
                return pieces(x, y, n, [](int, int len, const Pixel* p, Pixel fill) {
                    return p ? AllZero(p, len) : fill == 0;
                });
            };
            auto write = [&](Pixel* d, int x, int y, int n, int count) {
                for (int k = 0; k < count;) {
                    // Rows that stay within one source tile row.
                    const int band = std::min(count - k, N - ((y + k + dy) & (N - 1)));
                    Pixel* row = d + static_cast<size_t>(k) * N;
                    pieces(x, y + k, n, [&](int at, int len, const Pixel* p, Pixel fill) {
                        if (p)
                            CopyBlock<N>(row + at, p, len, band);
                        else
                            FillBlock<N>(row + at, len, band, fill);
                        return true;
                    });
                    k += band;
                }
            };
            WriteRectByTiles(TRect(b.dstX, b.dstY, b.width, b.height), zero, write);
            return CountFailedAllocations() == failed;
        }
    }
    // A full-strength replace of whole tile rows needs nothing of the old row.
    const bool readDst = !ReplacesWholeTiles<N>(ctx, b.dstX, b.width);
    for (int r = b.dstY; r < b.dstY + b.height; ++r) {
        const int s = b.srcY + (r - b.dstY);
        if (skipEmpty && !source.SpanHasContent(b.srcX, s, b.width)) continue;
        source.GetSpan(sbuf, b.srcX, s, b.width);
        if (readDst) GetSpan(dbuf, b.dstX, r, b.width);
        span(ctx, dbuf, b.dstX, sbuf, b.srcX, b.width);
        PutSpan(dbuf, b.dstX, r, b.width);
    }
    return CountFailedAllocations() == failed;
}

template <class T, int N>
bool CImageTile<T, N>::BltCopy(int dstX, int dstY, const CImageTile& source, int srcX, int srcY,
                               int w, int h) {
    Context ctx;
    ctx.op = kOpReplace;
    return Blt(ctx, dstX, dstY, source, srcX, srcY, w, h);
}

template <class T, int N>
bool CImageTile<T, N>::Paste(int x, int y, const CImageTile& source) {
    return BltCopy(x, y, source, 0, 0, source.width, source.height);
}

template <class T, int N>
bool CImageTile<T, N>::FillRectOp(const Context& ctx, int x, int y, int w, int h) {
    TRect r(x, y, w, h);
    if (!ClipRect(width, height, r)) return false;
    Pixel* buf = FirstRowBuffer();  // as Blt: the context's slot is not used here
    if (!buf) return false;
    const uint64_t failed = CountFailedAllocations();
    if constexpr (kBitsPerPixel >= 8) {
        // A replace run stores the colour at every depth: straight into the tile rows.
        if (ctx.op == kOpReplace && !rowPathsOnly) {
            const Pixel v = ColourWord(ctx);
            WriteRectByTiles(
                r, [v](int, int, int) { return v == 0; },
                [v](Pixel* d, int, int, int n, int count) { FillBlock<N>(d, n, count, v); });
            return CountFailedAllocations() == failed;
        }
    }
    const bool readRow = !ReplacesWholeTiles<N>(ctx, r.x, r.w);
    for (int row = r.y; row < r.y + r.h; ++row) {
        if (readRow) GetSpan(buf, r.x, row, r.w);
        PaintRunOn<kBitsPerPixel>(ctx, buf, r.x, r.w);
        PutSpan(buf, r.x, row, r.w);
    }
    return CountFailedAllocations() == failed;
}

template <class T, int N>
bool CImageTile<T, N>::FillRect(int x, int y, int w, int h, Pixel value) {
    Context ctx;
    ctx.op = kOpReplace;
    SetContextColour(ctx, value);
    return FillRectOp(ctx, x, y, w, h);
}

template <class T, int N>
bool CImageTile<T, N>::BlendRect(int x, int y, int w, int h, Pixel colour, int opacity) {
    Context ctx;
    ctx.op = kOpNormalKeepAlpha;
    ctx.opacity = static_cast<typename Context::Opacity>(opacity);
    SetContextColour(ctx, colour);
    return FillRectOp(ctx, x, y, w, h);
}

// --- Optimisation ----------------------------------------------------------------------------

template <class T, int N>
void CImageTile<T, N>::OptimizeTile(int col, int row, bool cleanTransparent) {
    noCount = true;
    if (InGrid(col, row)) {
        T* t = tiles[col + row * columns];
        if (t) {
            Pixel v = 0;
            if (IsUniform(*t, v)) {
                if constexpr (kBitsPerPixel == 32) {
                    if ((v >> 24) == 0) v = 0;
                } else if constexpr (kBitsPerPixel == 64) {
                    if ((v >> 48) == 0) v = 0;
                }
                SetTileValue(col, row, v);
            } else if (cleanTransparent) {
                if constexpr (kBitsPerPixel == 32 || kBitsPerPixel == 64) ClearTransparent(*t);
            }
        }
    }
    noCount = false;
}

template <class T, int N>
void CImageTile<T, N>::Optimize() {
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < columns; ++col) OptimizeTile(col, row, true);
}

template <class T, int N>
void CImageTile<T, N>::OptimizeRect(const TRect& rect) {
    // One more column and row than the cells of the rectangle, as the history expects.
    int c0, c1, r0, r1;
    CellRange<N>(rect, 1, columns, rows, c0, c1, r0, r1);
    for (int row = r0; row < r1; ++row)
        for (int col = c0; col < c1; ++col) OptimizeTile(col, row, true);
}

// --- Span painters ---------------------------------------------------------------------------

template <class T, int N>
bool CImageTile<T, N>::PaintHSpan(int x0, int x1, int y, Pixel colour, int opacity) {
    if (y < 0 || y >= height) return false;
    if (x1 < x0) std::swap(x0, x1);
    if (x1 < 0 || x0 >= width) return false;
    const int xs = std::max(x0, 0);
    const int n = std::min(x1, width - 1) - xs + 1;
    Context ctx;
    ctx.op = kOpNormal;
    ctx.opacity = static_cast<typename Context::Opacity>(opacity);
    SetContextColour(ctx, colour);
    Pixel* buf = FirstRowBuffer();
    if (!GetSpan(buf, xs, y, n)) return false;
    PaintRunOn<kBitsPerPixel>(ctx, buf, xs, n);
    const uint64_t failed = CountFailedAllocations();
    PutSpan(buf, xs, y, n);
    return CountFailedAllocations() == failed;
}

template <class T, int N>
bool CImageTile<T, N>::PaintHSpanAA(double x0, double x1, int y, Pixel colour, int opacity) {
    if (y < 0 || y >= height) return false;
    if (x0 > x1) std::swap(x0, x1);
    Context ctx;
    ctx.op = kOpReplace;
    ctx.opacity = static_cast<typename Context::Opacity>(opacity);
    SetContextColour(ctx, colour);
    if (!(x0 > INT_MIN / 2 && x1 < INT_MAX / 2)) return false;  // also refuses NaN
    // The run paints trunc(x0) .. trunc(x1); the span read and written back covers all of it,
    // also when a fractional end pushes the last pixel into the next tile.
    const int xs = static_cast<int>(x0);
    const int n = static_cast<int>(x1) - xs + 1;
    Pixel* buf = FirstRowBuffer();
    if (!GetSpan(buf, xs, y, n)) return false;
    if constexpr (kBitsPerPixel == 1) {
        // The bit filler does not clip; keep it inside the row.
        if (x1 < 0 || x0 >= width) return false;
        ctx.FillBitsBetween(buf, std::max(x0, 0.0), std::min(x1, width - 1.0));
    } else if constexpr (kBitsPerPixel == 32) {
        ctx.PaintRunAA(reinterpret_cast<TPixel32*>(buf), width, x0, x1);
    } else if constexpr (kBitsPerPixel == 64) {
        ctx.PaintRunAA(reinterpret_cast<TPixel64*>(buf), width, x0, x1);
    } else {
        ctx.PaintRunAA(buf, width, x0, x1);
    }
    const uint64_t failed = CountFailedAllocations();
    PutSpan(buf, xs, y, n);
    return CountFailedAllocations() == failed;
}

// --- Conversions -----------------------------------------------------------------------------

template <class T, int N>
bool CImageTile<T, N>::SetFromImage(const T& image) {
    // At the same size the buffer is had before anything is cleared, so failing loses nothing.
    if (image.width == width && image.height == height && !FirstRowBuffer()) return false;
    if (!Resize(image.width, image.height)) return false;
    Pixel* buf = FirstRowBuffer();
    if (!buf) return false;
    const int w = width;
    const uint64_t failed = CountFailedAllocations();
    for (int y = 0; y < height; ++y) {
        if (!GetSpan(buf, 0, y, w)) continue;
        if constexpr (kBitsPerPixel == 1) {
            const uint8_t* src = image.RowPtr(y);
            if (!src) continue;
            // Stored, not merged into the buffer: the tiles read back hold the default fill,
            // which need not be 0.
            const int full = w / 8;
            std::memcpy(buf, src, static_cast<size_t>(full));
            // Bits past the width belong to no pixel and may hold anything in the source.
            if (w & 7) {
                const uint8_t mask = uint8_t((1u << (w & 7)) - 1);
                buf[full] = uint8_t((buf[full] & ~mask) | (src[full] & mask));
            }
        } else {
            const Pixel* src = reinterpret_cast<const Pixel*>(image.RowPtr(y));
            if (!src) continue;
            std::memcpy(buf, src, static_cast<size_t>(w) * sizeof(Pixel));
        }
        PutSpan(buf, 0, y, w);
    }
    return CountFailedAllocations() == failed;
}

template <class T, int N>
void CImageTile<T, N>::FromImage(const T& image) {
    SetFromImage(image);
}

template <class T, int N>
void CImageTile<T, N>::ToImage(T& image) const {
    image.Resize(width, height);
    const int iw = image.width, ih = image.height;
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < columns; ++col) {
            const int i = col + row * columns;
            const int ox = col * N, oy = row * N;
            const int vw = std::min(N, iw - ox), vh = std::min(N, ih - oy);
            if (vw <= 0 || vh <= 0) continue;
            const T* t = tiles[i];
            for (int ty = 0; ty < vh; ++ty) {
                uint8_t* dst = image.pixels + static_cast<size_t>(oy + ty) * image.bytesPerRow;
                if constexpr (kBitsPerPixel == 1) {
                    for (int tx = 0; tx < vw; ++tx) {
                        const int bit =
                            t ? TilePixelSet<Pixel, 1, N>(t->pixels, tx, ty) : (fills[i] & 1);
                        const int X = ox + tx;
                        dst[X >> 3] = uint8_t((dst[X >> 3] & ~(1u << (X & 7))) | (bit << (X & 7)));
                    }
                } else {
                    Pixel* d = reinterpret_cast<Pixel*>(dst) + ox;
                    if (t)
                        std::memcpy(d, t->pixels + ty * kTileRowBytes, vw * sizeof(Pixel));
                    else
                        std::fill_n(d, vw, fills[i]);
                }
            }
        }
    }
}

template class CImageTile<CImage1, 128>;
template class CImageTile<CImage8, 128>;
template class CImageTile<CImage16, 128>;
template class CImageTile<CImage32, 128>;
template class CImageTile<CImage64, 128>;

// --- Free helpers ----------------------------------------------------------------------------

void TileRangeOfRect(const TRect& rect, int& col0, int& row0, int& colCount, int& rowCount) {
    col0 = rect.x / 128;
    row0 = rect.y / 128;
    colCount = (rect.w + 127) / 128 + 2;
    rowCount = (rect.h + 127) / 128 + 2;
}

bool FillRect8Impl(CImageTile<CImage8, 128>& image, const TPaintContext8& ctx, int x, int y, int w,
                   int h) {
    return image.FillRectOp(ctx, x, y, w, h);
}

bool FillRect16Impl(CImageTile<CImage16, 128>& image, const TPaintContext16& ctx, int x, int y,
                    int w, int h) {
    return image.FillRectOp(ctx, x, y, w, h);
}

bool FillRect8(CImageTile<CImage8, 128>& image, int x, int y, int w, int h, uint8_t value) {
    TPaintContext8 ctx;
    InitPaintContext8(ctx, kOpReplace);
    ctx.colour = value;
    return FillRect8Impl(image, ctx, x, y, w, h);
}

bool FillRect16(CImageTile<CImage16, 128>& image, int x, int y, int w, int h, uint16_t value) {
    TPaintContext16 ctx;
    InitPaintContext16(ctx);
    ctx.colour = value;
    return FillRect16Impl(image, ctx, x, y, w, h);
}

bool TileSpanHasContent16(const CImageTile<CImage16, 128>& image, int x, int y, int n) {
    return image.SpanHasContent(x, y, n);
}

bool CopyRect32(CImageTile<CImage32, 128>& dst, const CImageTile<CImage32, 128>& src,
                const TRect& rect) {
    TPaintContext32 ctx;
    InitPaintContext32(ctx, kOpReplace);
    return dst.Blt(ctx, rect.x, rect.y, src, rect.x, rect.y, rect.w, rect.h);
}

bool CopyRect64(CImageTile<CImage64, 128>& dst, const CImageTile<CImage64, 128>& src,
                const TRect& rect) {
    return dst.BltCopy(rect.x, rect.y, src, rect.x, rect.y, rect.w, rect.h);
}

}  // namespace neet
