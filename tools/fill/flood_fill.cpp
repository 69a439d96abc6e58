// The scanline seed fill: one queue of seeds, one horizontal run per seed, one seed per stretch of
// matching neighbours above and below the run. Only the depth's readers and tests differ.
#include "tools/fill/flood_fill.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/document/document.h"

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

struct TSeed {
    int x;
    int y;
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

// The search shared by every source. runMatch and sideMatch say whether a pixel of the run and a
// pixel above or below it match the seed; they differ only for colour images, whose transparent
// tile pixels read as 0 within runs. False when a run could not be written or the bounding box of
// the runs reached *limit.
template <class RunMatch, class SideMatch>
bool ScanlineFill(int width, int height, CImageTile8& mask, int x, int y, uint8_t value,
                  const TRect* bounds, const int32_t* limit, TFloodResult& result,
                  RunMatch runMatch, SideMatch sideMatch) {
    const int left = bounds ? std::max(0, bounds->x) : 0;
    const int right =
        bounds ? int(std::min<int64_t>(width, int64_t(bounds->x) + bounds->w)) : width;
    const int top = bounds ? bounds->y : 0;
    const int64_t bottom = bounds ? int64_t(bounds->y) + bounds->h : height;
    int boxX0 = width, boxY0 = height, boxX1 = -1, boxY1 = -1;

    std::vector<TSeed> seeds;
    seeds.push_back({x, y});
    // A failed tile in the mask would leave the run unmarked, and its neighbours would queue it
    // again for ever; the search stops there instead.
    const uint64_t failedBefore = mask.CountFailedAllocations();
    for (size_t next = 0; next < seeds.size(); ++next) {
        const TSeed seed = seeds[next];
        if (mask.GetPixel(seed.x, seed.y) != 0) continue;
        if (seed.y < top || seed.y >= bottom) continue;
        const int row = seed.y;
        const bool hasAbove = row - 1 >= 0;
        const bool hasBelow = row + 1 < height;

        // Appends the first pixel of each stretch of matching neighbours.
        auto visitSides = [&](int px, bool& armedAbove, bool& armedBelow) {
            if (hasAbove) {
                if (sideMatch(px, row - 1)) {
                    if (armedAbove) seeds.push_back({px, row - 1});
                    armedAbove = false;
                } else {
                    armedAbove = true;
                }
            }
            if (hasBelow) {
                if (sideMatch(px, row + 1)) {
                    if (armedBelow) seeds.push_back({px, row + 1});
                    armedBelow = false;
                } else {
                    armedBelow = true;
                }
            }
        };

        int xl = seed.x;
        bool armedAbove = true, armedBelow = true;
        while (xl >= left && runMatch(xl, row)) {
            visitSides(xl, armedAbove, armedBelow);
            --xl;
        }
        if (xl < 0) result.edgeReached = 1;
        int xr = seed.x;
        armedAbove = armedBelow = true;
        while (xr < right && runMatch(xr, row)) {
            visitSides(xr, armedAbove, armedBelow);
            ++xr;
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
    }
    return true;
}

bool SeedInside(int w, int h, int x, int y) {
    return x >= 0 && y >= 0 && x < w && y < h;
}

// The pixel of a colour image as a run reads it: a tile pixel of alpha 0 is 0.
template <class Image>
typename Image::Pixel RunPixel(const Image& image, int x, int y, int alphaShift) {
    const typename Image::Pixel v = image.GetPixel(x, y);
    if ((v >> alphaShift) != 0) return v;
    return image.IsTileAllocated(x / 128, y / 128) ? 0 : v;
}

template <class Image, class Same>
bool FillPlain(const Image& source, CImageTile8& mask, int x, int y, uint8_t value,
               const TRect* bounds, TFloodResult* result, Same same) {
    if (!SeedInside(source.width, source.height, x, y)) return false;
    const typename Image::Pixel s = source.GetPixel(x, y);
    TFloodResult local;
    TFloodResult& r = result ? *result : local;
    auto match = [&](int px, int py) { return same(source.GetPixel(px, py), s); };
    return ScanlineFill(source.width, source.height, mask, x, y, value, bounds, nullptr, r, match,
                        match);
}

template <class Image, class Differs>
bool FillColour(const Image& source, CImageTile8& mask, int x, int y, uint8_t value, int threshold,
                const TRect* bounds, TFloodResult* result, int alphaShift, Differs differs) {
    if (!SeedInside(source.width, source.height, x, y)) return false;
    const typename Image::Pixel s = RunPixel(source, x, y, alphaShift);
    TFloodResult local;
    TFloodResult& r = result ? *result : local;
    auto runMatch = [&](int px, int py) {
        return !differs(RunPixel(source, px, py, alphaShift), s, threshold);
    };
    auto sideMatch = [&](int px, int py) {
        return !differs(source.GetPixel(px, py), s, threshold);
    };
    return ScanlineFill(source.width, source.height, mask, x, y, value, bounds, nullptr, r,
                        runMatch, sideMatch);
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
    return FillPlain(source, mask, x, y, value, bounds, result,
                     [](uint8_t v, uint8_t s) { return v == s; });
}

bool FloodFill(const CImageTile8& source, CImageTile8& mask, int x, int y, uint8_t value,
               int threshold, const TRect* bounds, TFloodResult* result) {
    return FillPlain(source, mask, x, y, value, bounds, result, [threshold](uint8_t v, uint8_t s) {
        return std::abs(int(v) - int(s)) <= threshold || v == s;
    });
}

bool FloodFill(const CImageTile16& source, CImageTile8& mask, int x, int y, uint8_t value,
               int threshold, const TRect* bounds, TFloodResult* result) {
    const int64_t reach = int64_t(threshold) * 256;
    return FillPlain(source, mask, x, y, value, bounds, result, [reach](uint16_t v, uint16_t s) {
        return std::abs(int64_t(v) - int64_t(s)) <= reach || v == s;
    });
}

bool FloodFill(const CImageTile32& source, CImageTile8& mask, int x, int y, uint8_t value,
               int threshold, const TRect* bounds, TFloodResult* result) {
    return FillColour(source, mask, x, y, value, threshold, bounds, result, 24, ColorDiffers32);
}

bool FloodFill(const CImageTile64& source, CImageTile8& mask, int x, int y, uint8_t value,
               int threshold, const TRect* bounds, TFloodResult* result) {
    return FillColour(source, mask, x, y, value, threshold, bounds, result, 48, ColorDiffers64);
}

bool IsCachedMergedRow(const CMangaEngine& engine, int y, const uint32_t* row) {
    return row && engine.rowCache && y >= 0 && y < engine.GetHeight() && engine.rowCache[y] == row;
}

bool MakeReferenceMask(CMangaEngine& engine, CImageTile8& mask, int x, int y, uint8_t value,
                       int threshold, bool withSelection, const TRect* bounds,
                       const int32_t* limit) {
    const int width = engine.GetWidth(), height = engine.GetHeight();
    if (!SeedInside(width, height, x, y)) return false;
    // Each row is asked for once; the engine keeps it until its composite is cleared.
    std::vector<const uint32_t*> rows(size_t(height), nullptr);
    auto row = [&](int py) {
        const uint32_t*& r = rows[size_t(py)];
        if (!r) r = engine.GetCompositeRow(py, withSelection);
        return r;
    };
    const uint32_t* seedRow = row(y);
    if (!seedRow || (!withSelection && !IsCachedMergedRow(engine, y, seedRow))) return false;
    const uint32_t s = seedRow[x];
    // A row that cannot be had matches nothing, so the region never runs over it; the search
    // then fails, as what it found may stop short of the real region.
    bool rowMissing = false;
    auto match = [&](int px, int py) {
        const uint32_t* r = row(py);
        if (!r || (!withSelection && !IsCachedMergedRow(engine, py, r))) {
            rowMissing = true;
            return false;
        }
        return !ColorDiffers32(r[px], s, threshold);
    };
    TFloodResult result;
    const bool complete =
        ScanlineFill(width, height, mask, x, y, value, bounds, limit, result, match, match);
    return complete && !rowMissing;
}

}  // namespace neet
