// The scanline seed fill: one queue of seeds, one horizontal run per seed, one seed per stretch of
// matching neighbours above and below the run. Only the depth's readers and tests differ.
#include "tools/fill/flood_fill.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "engine/document/document.h"
#include "tools/fill/merged_tiles.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace neet {

namespace {

// A colour channel of value v at alpha a laid over white, at 8 bits.
inline int OverWhite8(uint32_t v, uint32_t a) {
    const uint32_t m = 255u * (255u - a) + v * a + 1u;
    return int((m + (m >> 8)) >> 8);
}

inline int OverWhite16(uint64_t v, uint64_t a) {
    const uint64_t m = 65535u * (65535u - a) + v * a + 1u;
    return int((m + (m >> 16)) >> 16);
}

// The columns [left, right) a run may cover and the rows [top, bottom) a run may start on.
struct TSearchLimits {
    int left, right, top;
    int64_t bottom;
    TSearchLimits(int width, int height, const TRect* bounds)
        : left(bounds ? std::max(0, bounds->x) : 0),
          right(bounds ? int(std::min<int64_t>(width, int64_t(bounds->x) + bounds->w)) : width),
          top(bounds ? bounds->y : 0),
          bottom(bounds ? int64_t(bounds->y) + bounds->h : height) {}
};

// Stores value over [x, x + length) of row y straight into the mask's tiles (the run lies inside
// the mask). False when a tile cannot be had.
bool WriteRun(CImageTile8& mask, int x, int length, int y, uint8_t value) {
    constexpr int kN = CImageTile8::kTileSize;
    const int end = x + length;
    while (x < end) {
        const int col = x / kN, stop = std::min(end, (col + 1) * kN);
        CImage8* tile = mask.GetTile(col, y / kN);
        if (!tile) return false;
        uint8_t* row = reinterpret_cast<uint8_t*>(tile->pixels) + (y & (kN - 1)) * kN;
        std::memset(row + (x & (kN - 1)), value, size_t(stop - x));
        x = stop;
    }
    return true;
}

bool SeedInside(int w, int h, int x, int y) {
    return x >= 0 && y >= 0 && x < w && y < h;
}

// Bit i of a word: whether the pixel i of 64 matches.
template <class Pixel, class Test>
uint64_t ScalarBits(const Pixel* p, Test test) {
    uint64_t bits = 0;
    for (int i = 0; i < 64; ++i) bits |= uint64_t(test(p[i])) << i;
    return bits;
}

// Plain depths: a pixel matches when it lies within [lo, hi], reached by threshold around the
// seed (only the seed itself for a negative reach).
template <class Pixel>
struct TRangeMatch {
    uint32_t lo;
    uint32_t span;
    TRangeMatch(Pixel s, int64_t reach, int64_t maxValue) {
        reach = std::max<int64_t>(reach, 0);
        const int64_t low = std::max<int64_t>(0, int64_t(s) - reach);
        const int64_t high = std::min<int64_t>(maxValue, int64_t(s) + reach);
        lo = uint32_t(low);
        span = uint32_t(high - low);
    }
    bool Side(Pixel v) const { return uint32_t(v) - lo <= span; }
    uint64_t SideBits(const Pixel* p) const {
#if defined(__SSE2__)
        if constexpr (sizeof(Pixel) == 1) {
            const __m128i low = _mm_set1_epi8(char(lo)), reach = _mm_set1_epi8(char(span));
            const __m128i zero = _mm_setzero_si128();
            uint64_t bits = 0;
            for (int i = 0; i < 64; i += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                const __m128i over = _mm_subs_epu8(_mm_sub_epi8(v, low), reach);
                bits |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(over, zero)))) << i;
            }
            return bits;
        }
#endif
        return ScalarBits(p, [this](Pixel v) { return Side(v); });
    }
    uint64_t RunBits(const Pixel* p) const {
        return SideBits(p);
    }
};

// 1-bit: the packed bits themselves (lowest bit leftmost), or their complement for a seed of 0.
struct TBitMatch {
    uint8_t s;
    bool Side(uint8_t v) const { return v == s; }
    uint64_t SideBits(const uint8_t* p) const {
        uint64_t bits;
        std::memcpy(&bits, p, sizeof(bits));
        return s ? bits : ~bits;
    }
    uint64_t RunBits(const uint8_t* p) const { return SideBits(p); }
};

// Colour depths: a tile pixel of alpha 0 reads as 0 within runs. At thresholds 0 and 1 the test
// is plain equality.
template <class Pixel, int kAlphaShift>
struct TExactColourMatch {
    Pixel s;
    bool Side(Pixel v) const { return v == s; }
    uint64_t SideBits(const Pixel* p) const {
#if defined(__SSE2__)
        if constexpr (sizeof(Pixel) == 4) {
            const __m128i seed = _mm_set1_epi32(int(s));
            uint64_t bits = 0;
            for (int i = 0; i < 64; i += 4) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                const __m128 same = _mm_castsi128_ps(_mm_cmpeq_epi32(v, seed));
                bits |= uint64_t(uint32_t(_mm_movemask_ps(same))) << i;
            }
            return bits;
        }
#endif
        return ScalarBits(p, [this](Pixel v) { return v == s; });
    }
    uint64_t RunBits(const Pixel* p) const {
#if defined(__SSE2__)
        if constexpr (sizeof(Pixel) == 4) {
            const __m128i seed = _mm_set1_epi32(int(s)), zero = _mm_setzero_si128();
            uint64_t bits = 0;
            for (int i = 0; i < 64; i += 4) {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                v = _mm_andnot_si128(_mm_cmpeq_epi32(_mm_srli_epi32(v, kAlphaShift), zero), v);
                const __m128 same = _mm_castsi128_ps(_mm_cmpeq_epi32(v, seed));
                bits |= uint64_t(uint32_t(_mm_movemask_ps(same))) << i;
            }
            return bits;
        }
#endif
        return ScalarBits(
            p, [this](Pixel v) { return ((v >> kAlphaShift) != 0 ? v : Pixel(0)) == s; });
    }
};

template <class Pixel, int kAlphaShift, bool (*kDiffers)(Pixel, Pixel, int)>
struct TColourMatch {
    Pixel s;
    int threshold;
    bool Side(Pixel v) const { return !kDiffers(v, s, threshold); }
    uint64_t SideBits(const Pixel* p) const {
        return ScalarBits(p, [this](Pixel v) { return Side(v); });
    }
    uint64_t RunBits(const Pixel* p) const {
        return ScalarBits(p,
                          [this](Pixel v) { return Side((v >> kAlphaShift) != 0 ? v : Pixel(0)); });
    }
};

// A seed of the tile walk with the run that appended it: that run lies in row y + parentDir over
// [parentX0, parentX1] and is already marked when the seed is taken.
struct TTileSeed {
    int x;
    int y;
    int parentX0;
    int parentX1;
    int parentDir;
};

inline int LowestBit(uint64_t v) {
    return __builtin_ctzll(v);
}
inline int HighestBit(uint64_t v) {
    return 63 - __builtin_clzll(v);
}
// Bits lo..hi of a word (0 <= lo, hi <= 63; none when lo > hi).
inline uint64_t BitRange(int lo, int hi) {
    return lo > hi ? 0 : (~uint64_t(0) << lo) & (~uint64_t(0) >> (63 - hi));
}

// The scanline seed fill over a tiled source: one list of seeds, one horizontal run per seed
// (left from the seed, then right from it again), one seed beside the first pixel met of each
// stretch of matching neighbours above and below the run, a seed found marked passed over. The
// match of each 64-pixel stretch of the run's row and of the rows above and below comes as one
// word (tiles are looked up once per word), the run ends at the first clear bit and the seeds
// beside it are the first bits of each stretch of set bits in scan order. An unallocated tile's
// fill is taken as stored. Seeds that fall on the run that appended their run are not appended,
// as they would be found marked, so the regions, counts and flags are the same without reading
// the mask for them long after it was written. Taken oldest first, seeds are dropped from the
// front, so the list holds about the frontier. tileOf(index) gives the source tile at a grid index
// (null: read its fill); the merged search composites its tiles there. limit (may be null) caps the
// area of the runs' bounding box: once reached, false.
template <class Image, class Match, class TileOf>
bool TileScanFill(const Image& source, CImageTile8& mask, int x, int y, uint8_t value,
                  const TRect* bounds, const int32_t* limit, TFloodResult& result,
                  const Match match, TileOf tileOf) {
    using Pixel = typename Image::Pixel;
    constexpr int kN = Image::kTileSize;
    constexpr int kWordBytes = 64 * Image::kBitsPerPixel / 8;
    const int width = source.width, height = source.height;
    const TSearchLimits limits(width, height, bounds);
    const int left = limits.left, right = limits.right, top = limits.top;
    const int64_t bottom = limits.bottom;
    int boxX0 = width, boxY0 = height, boxX1 = -1, boxY1 = -1;

    // Match bits of the 64 columns from 64 * word of row py, as a run or as a side reads them.
    auto bits = [&](int py, int word, bool run) -> uint64_t {
        const int index = (word * 64) / kN + (py / kN) * source.columns;
        const auto* tile = tileOf(index);
        if (!tile) return match.Side(source.fills[index]) ? ~uint64_t(0) : 0;
        const uint8_t* p = tile->pixels + (py & (kN - 1)) * Image::kTileRowBytes +
                           ((word * 64) & (kN - 1)) / 64 * kWordBytes;
        const Pixel* pixels = reinterpret_cast<const Pixel*>(p);
        return run ? match.RunBits(pixels) : match.SideBits(pixels);
    };

    constexpr size_t kLookAhead = 8;
    auto Prefetch = [&](const TTileSeed& s) {
        const int col = s.x / kN;
        const int cell = col + (s.y / kN) * mask.columns;
        if (const auto* tile = mask.tiles[cell])
            __builtin_prefetch(tile->pixels + (s.y & (kN - 1)) * kN + (s.x & (kN - 1)));
        for (int py = std::max(0, s.y - 1); py <= std::min(height - 1, s.y + 1); ++py) {
            if (const auto* tile = source.tiles[col + (py / kN) * source.columns])
                __builtin_prefetch(tile->pixels + (py & (kN - 1)) * Image::kTileRowBytes +
                                   (s.x & (kN - 1)) * Image::kBitsPerPixel / 8);
        }
    };

    // seeds[next, end) are waiting; the storage only grows, so a push is a store.
    std::vector<TTileSeed> seeds(1024);
    size_t next = 0, end = 0;
    auto push = [&seeds, &end](const TTileSeed& s) {
        if (end == seeds.size()) seeds.resize(end * 2);
        seeds[end++] = s;
    };
    push({x, y, 1, 0, 0});
    const uint64_t failedBefore = mask.CountFailedAllocations();
    // Into an empty mask without a limit the newest seed is taken first, so the rows beside a
    // run are scanned while they are still in cache: the region is then the same in any order.
    // Otherwise the oldest is, the order the limit counts the runs in and pixels already set in
    // the mask stop seeds in.
    const bool newestFirst = limit == nullptr && !mask.HasContent();
    while (next < end) {
        TTileSeed seed;
        if (newestFirst) {
            seed = seeds[--end];
        } else {
            if (next >= 4096 && next * 2 >= end) {
                std::copy(seeds.begin() + std::ptrdiff_t(next), seeds.begin() + std::ptrdiff_t(end),
                          seeds.begin());
                end -= next;
                next = 0;
            }
            // Seeds are taken long after they were appended: the mask and source rows of one a
            // few places ahead are fetched while this one is scanned.
            if (next + kLookAhead < end) Prefetch(seeds[next + kLookAhead]);
            seed = seeds[next++];
        }
        if (mask.GetPixel(seed.x, seed.y) != 0) continue;
        // A seed beside the bounds' columns would scan a run that leaves it out, so it would be
        // queued again for ever; it starts nothing, as one above or below them.
        if (seed.y < top || seed.y >= bottom || seed.x < left || seed.x >= right) continue;
        const int row = seed.y;
        const bool hasAbove = row - 1 >= 0;
        const bool hasBelow = row + 1 < height;
        // Columns of the neighbour rows already marked by the parent run (empty when none).
        const int skipAbove0 = seed.parentDir < 0 ? seed.parentX0 : 1;
        const int skipAbove1 = seed.parentDir < 0 ? seed.parentX1 : 0;
        const int skipBelow0 = seed.parentDir > 0 ? seed.parentX0 : 1;
        const int skipBelow1 = seed.parentDir > 0 ? seed.parentX1 : 0;
        const size_t firstNew = end;
        // Seeds beside the run pixels of one word: those in start (above) and startBelow, in
        // scan order, above before below on one column.
        auto emit = [&](int base, uint64_t startAbove, uint64_t startBelow, bool leftward) {
            for (uint64_t u = startAbove | startBelow; u;) {
                const int b = leftward ? HighestBit(u) : LowestBit(u);
                const uint64_t bit = uint64_t(1) << b;
                const int px = base + b;
                if ((startAbove & bit) && (px < skipAbove0 || px > skipAbove1))
                    push({px, row - 1, 0, 0, 1});
                if ((startBelow & bit) && (px < skipBelow0 || px > skipBelow1))
                    push({px, row + 1, 0, 0, -1});
                u &= ~bit;
            }
        };

        // Leftward from the seed column: the run is the set bits down from it, and a seed goes
        // beside the first pixel met (the highest) of each stretch of matching neighbours.
        int xl = seed.x;
        uint64_t lastAbove = 0, lastBelow = 0;  // matches of the column just passed
        // The seed's word is read once for both ways (the rows beside it only when the seed
        // pixel matches, as otherwise neither run has any pixel).
        const int seedWord = seed.x >> 6;
        uint64_t seedRow = 0, seedAbove = 0, seedBelow = 0;
        while (xl >= left) {
            const int word = xl >> 6, base = word * 64, high = xl - base;
            const int low = std::max(0, left - base);
            const uint64_t rowBits = bits(row, word, true);
            // Clear bits in range stop the run; below the range it stops at the limit.
            const uint64_t stopper =
                (~rowBits & BitRange(low, high)) | (low > 0 ? uint64_t(1) << (low - 1) : 0);
            const int stop = stopper ? HighestBit(stopper) : -1;
            const uint64_t run = BitRange(stop + 1, high);
            const uint64_t aboveBits = hasAbove && run ? bits(row - 1, word, false) : 0;
            const uint64_t belowBits = hasBelow && run ? bits(row + 1, word, false) : 0;
            if (word == seedWord) {
                seedRow = rowBits;
                seedAbove = aboveBits;
                seedBelow = belowBits;
            }
            const uint64_t above = aboveBits & run, below = belowBits & run;
            emit(base, above & ~((above >> 1) | (lastAbove << high)),
                 below & ~((below >> 1) | (lastBelow << high)), true);
            if (stop >= 0) {
                xl = base + stop;
                break;
            }
            lastAbove = above & 1;
            lastBelow = below & 1;
            xl = base - 1;
        }
        if (xl < 0) result.edgeReached = 1;

        // Rightward from the seed column again; a seed beside the first (lowest) pixel of each
        // stretch.
        int xr = seed.x;
        lastAbove = lastBelow = 0;
        while (xr < right) {
            const int word = xr >> 6, base = word * 64, low = xr - base;
            const int high = std::min(63, right - 1 - base);
            const bool first = word == seedWord;
            const uint64_t rowBits = first ? seedRow : bits(row, word, true);
            const uint64_t stopper =
                (~rowBits & BitRange(low, high)) | (high < 63 ? uint64_t(1) << (high + 1) : 0);
            const int stop = stopper ? LowestBit(stopper) : 64;
            const uint64_t run = BitRange(low, stop - 1);
            uint64_t above = 0, below = 0;
            if (run) {
                above = hasAbove ? (first ? seedAbove : bits(row - 1, word, false)) & run : 0;
                below = hasBelow ? (first ? seedBelow : bits(row + 1, word, false)) & run : 0;
            }
            emit(base, above & ~((above << 1) | (lastAbove << low)),
                 below & ~((below << 1) | (lastBelow << low)), false);
            if (stop < 64) {
                xr = base + stop;
                break;
            }
            lastAbove = above >> 63;
            lastBelow = below >> 63;
            xr = base + 64;
        }
        if (xr >= width) result.edgeReached = 1;

        const int length = xr - xl - 1;
        if (length <= 0) continue;
        if (!hasAbove || !hasBelow) result.edgeReached = 1;
        if (!WriteRun(mask, xl + 1, length, row, value) ||
            mask.CountFailedAllocations() != failedBefore)
            return false;
        result.count += length;
        if (limit) {
            boxX0 = std::min(boxX0, xl + 1);
            boxX1 = std::max(boxX1, xr - 1);
            boxY0 = std::min(boxY0, row);
            boxY1 = std::max(boxY1, row);
            if (int64_t(boxX1 - boxX0 + 1) * (boxY1 - boxY0 + 1) >= *limit) return false;
        }
        for (size_t i = firstNew; i < end; ++i) {
            seeds[i].parentX0 = xl + 1;
            seeds[i].parentX1 = xr - 1;
        }
    }
    return true;
}

// The tiles of an image as stored.
template <class Image>
auto StoredTiles(const Image& source) {
    return [&source](int index) { return source.tiles[index]; };
}

// The merged rows hold no tile fills of their own, so runs read them as the sides do.
template <class Match>
struct TSameRunMatch : Match {
    uint64_t RunBits(const uint32_t* p) const { return Match::SideBits(p); }
};

// The pixel of a colour image as a run reads it: a tile pixel of alpha 0 is 0.
template <class Image>
typename Image::Pixel RunPixel(const Image& image, int x, int y, int alphaShift) {
    const typename Image::Pixel v = image.GetPixel(x, y);
    if ((v >> alphaShift) != 0) return v;
    return image.IsTileAllocated(x / 128, y / 128) ? 0 : v;
}

template <class Image>
bool FillRange(const Image& source, CImageTile8& mask, int x, int y, uint8_t value, int64_t reach,
               int64_t maxValue, const TRect* bounds, TFloodResult* result) {
    if (!SeedInside(source.width, source.height, x, y)) return false;
    const TRangeMatch<typename Image::Pixel> match(source.GetPixel(x, y), reach, maxValue);
    TFloodResult local;
    return TileScanFill(source, mask, x, y, value, bounds, nullptr, result ? *result : local, match,
                        StoredTiles(source));
}

template <class Image, int kAlphaShift,
          bool (*kDiffers)(typename Image::Pixel, typename Image::Pixel, int)>
bool FillColour(const Image& source, CImageTile8& mask, int x, int y, uint8_t value, int threshold,
                const TRect* bounds, TFloodResult* result) {
    using Pixel = typename Image::Pixel;
    if (!SeedInside(source.width, source.height, x, y)) return false;
    const Pixel s = RunPixel(source, x, y, kAlphaShift);
    TFloodResult local;
    TFloodResult& r = result ? *result : local;
    if (threshold <= 1)
        return TileScanFill(source, mask, x, y, value, bounds, nullptr, r,
                            TExactColourMatch<Pixel, kAlphaShift>{s}, StoredTiles(source));
    return TileScanFill(source, mask, x, y, value, bounds, nullptr, r,
                        TColourMatch<Pixel, kAlphaShift, kDiffers>{s, threshold},
                        StoredTiles(source));
}

}  // namespace

bool ColorDiffers32(uint32_t a, uint32_t b, int threshold) {
    if (a == b) return false;
    if (threshold <= 1) return true;
    const uint32_t alphaA = a >> 24, alphaB = b >> 24;
    if (std::abs(int(alphaA) - int(alphaB)) > threshold) return true;
    int sum = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t va = (a >> shift) & 0xff, vb = (b >> shift) & 0xff;
        sum += std::abs(OverWhite8(va, alphaA) - OverWhite8(vb, alphaB));
    }
    return sum > 3 * threshold;
}

bool ColorDiffers64(uint64_t a, uint64_t b, int threshold) {
    if (a == b) return false;
    if (threshold <= 1) return true;
    const uint64_t alphaA = a >> 48, alphaB = b >> 48;
    if (std::abs(int64_t(alphaA) - int64_t(alphaB)) > int64_t(threshold) * 256) return true;
    int64_t sum = 0;
    for (int shift = 0; shift < 48; shift += 16) {
        const uint64_t va = (a >> shift) & 0xffff, vb = (b >> shift) & 0xffff;
        sum += std::abs(OverWhite16(va, alphaA) - OverWhite16(vb, alphaB));
    }
    return sum > int64_t(threshold) * 768;
}

bool FloodFill(const CImageTile1& source, CImageTile8& mask, int x, int y, uint8_t value,
               int /*threshold*/, const TRect* bounds, TFloodResult* result) {
    if (!SeedInside(source.width, source.height, x, y)) return false;
    TFloodResult local;
    return TileScanFill(source, mask, x, y, value, bounds, nullptr, result ? *result : local,
                        TBitMatch{source.GetPixel(x, y)}, StoredTiles(source));
}

bool FloodFill(const CImageTile8& source, CImageTile8& mask, int x, int y, uint8_t value,
               int threshold, const TRect* bounds, TFloodResult* result) {
    return FillRange(source, mask, x, y, value, threshold, 255, bounds, result);
}

bool FloodFill(const CImageTile16& source, CImageTile8& mask, int x, int y, uint8_t value,
               int threshold, const TRect* bounds, TFloodResult* result) {
    return FillRange(source, mask, x, y, value, int64_t(threshold) * 256, 65535, bounds, result);
}

bool FloodFill(const CImageTile32& source, CImageTile8& mask, int x, int y, uint8_t value,
               int threshold, const TRect* bounds, TFloodResult* result) {
    return FillColour<CImageTile32, 24, ColorDiffers32>(source, mask, x, y, value, threshold,
                                                        bounds, result);
}

bool FloodFill(const CImageTile64& source, CImageTile8& mask, int x, int y, uint8_t value,
               int threshold, const TRect* bounds, TFloodResult* result) {
    return FillColour<CImageTile64, 48, ColorDiffers64>(source, mask, x, y, value, threshold,
                                                        bounds, result);
}

bool SearchMergedTiles(CMergedTiles& merged, CImageTile8& mask, int x, int y, uint8_t value,
                       int threshold, const TRect* bounds, const int32_t* limit) {
    const CImageTile32& image = merged.Image();
    if (!SeedInside(image.width, image.height, x, y)) return false;
    const uint32_t s = merged.Pixel(x, y);
    if (merged.Failed()) return false;
    // A tile that cannot be had reads transparent; the search then fails, as what it found may
    // stop short of the real region.
    auto tileOf = [&merged](int index) { return merged.Tile(index); };
    TFloodResult result;
    bool complete;
    if (threshold <= 1)
        complete = TileScanFill(image, mask, x, y, value, bounds, limit, result,
                                TSameRunMatch<TExactColourMatch<uint32_t, 24>>{{s}}, tileOf);
    else
        complete = TileScanFill(
            image, mask, x, y, value, bounds, limit, result,
            TSameRunMatch<TColourMatch<uint32_t, 24, ColorDiffers32>>{{s, threshold}}, tileOf);
    return complete && !merged.Failed();
}

bool MakeReferenceMask(CMangaEngine& engine, CImageTile8& mask, int x, int y, uint8_t value,
                       int threshold, bool withSelection, const TRect* bounds,
                       const int32_t* limit) {
    if (!SeedInside(engine.GetWidth(), engine.GetHeight(), x, y)) return false;
    CMergedTiles& merged = ThreadMergedTiles();
    TTrimMergedTiles trim{merged};
    return merged.Begin(engine, withSelection) &&
           SearchMergedTiles(merged, mask, x, y, value, threshold, bounds, limit);
}

}  // namespace neet
