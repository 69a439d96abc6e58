// Disc averages and presence tests, walked as runs of whole tile rows.
#include "image/raster/disc_sample.h"

#include <algorithm>
#include <cmath>

namespace neet {

namespace {

// Calls fn(run, fill, count) for each run of the disc inside one tile row: run points at the
// pixels of an allocated tile, or is null and fill stands for count pixels. fn returns false to
// stop the walk early; the result says whether the walk ran to the end.
template <class T, class Fn>
bool ForEachDiscRun(const CImageTile<T, 128>& image, int cx, int cy, int r, Fn fn) {
    using Pixel = typename CImageTile<T, 128>::Pixel;
    // An empty disc or image counts as a walk that ran to the end, so the means come out 0 and the
    // presence tests false. A radius of 0 reads nothing, not even the centre pixel.
    if (r <= 0 || image.width <= 0 || image.height <= 0) return true;
    const int64_t r2 = int64_t(r) * r;
    // Rows are clipped to the image here, so the centre may lie outside it: cy = -3 with r = 5
    // starts at i = 3, which is row 0. A disc wholly above or below leaves i0 > i1 and no rows.
    const int64_t i0 = std::max<int64_t>(-r, -int64_t(cy));
    const int64_t i1 = std::min<int64_t>(r, int64_t(image.height) - 1 - cy);
    for (int64_t i = i0; i <= i1; ++i) {
        const int64_t d = r2 - i * i;
        // Half the row's width, rounded down: r = 5 and i = 3 give d = 16 and a = 4, so nine
        // pixels before clipping. The top and bottom rows have a = 0, a single pixel.
        const int64_t a = d == 0 ? 0 : static_cast<int64_t>(std::sqrt(static_cast<double>(d)));
        const int64_t x0 = std::max<int64_t>(int64_t(cx) - a, 0);
        const int64_t x1 = std::min<int64_t>(int64_t(cx) + a, int64_t(image.width) - 1);
        const int y = static_cast<int>(cy + i);
        const int row = y / 128;
        for (int64_t x = x0; x <= x1;) {
            const int col = static_cast<int>(x / 128);
            // Runs stop at the tile's edge, as the next column's pixels are in another tile: x
            // from 120 to 300 splits into runs of 8, 128 and 45.
            const int64_t end = std::min<int64_t>(x1 + 1, int64_t(col + 1) * 128);
            const int index = col + row * image.columns;
            const T* tile = image.tiles[index];
            const int n = static_cast<int>(end - x);
            const Pixel* run = nullptr;
            if (tile)
                run = reinterpret_cast<const Pixel*>(tile->pixels) + (y & 127) * 128 + (x & 127);
            if (!fn(run, image.fills[index], n)) return false;
            x = end;
        }
    }
    return true;
}

template <class T>
auto MeanOf(const CImageTile<T, 128>& image, int cx, int cy, int r) {
    using Pixel = typename CImageTile<T, 128>::Pixel;
    int64_t sum = 0, count = 0;
    ForEachDiscRun(image, cx, cy, r, [&](const Pixel* run, Pixel fill, int n) {
        if (run)
            for (int k = 0; k < n; ++k) sum += run[k];
        else
            sum += int64_t(fill) * n;
        count += n;
        return true;
    });
    // The division truncates. The count is 0 when the disc misses the image, hence the test.
    return static_cast<Pixel>(count > 0 ? sum / count : 0);
}

// Alpha-weighted colour of four channels of Bits bits each, alpha the top one.
template <class T, int Bits>
auto WeightedMeanOf(const CImageTile<T, 128>& image, int cx, int cy, int r) {
    using Pixel = typename CImageTile<T, 128>::Pixel;
    constexpr uint64_t kMask = (uint64_t(1) << Bits) - 1;
    uint64_t alpha = 0, count = 0, ch[3] = {0, 0, 0};
    auto add = [&](uint64_t p, uint64_t times) {
        const uint64_t a = (p >> (3 * Bits)) & kMask;
        // A fully transparent pixel adds no colour, but the caller still counts it, so it lowers
        // the mean alpha.
        if (a == 0) return;
        alpha += a * times;
        for (int c = 0; c < 3; ++c) ch[c] += a * ((p >> (c * Bits)) & kMask) * times;
    };
    ForEachDiscRun(image, cx, cy, r, [&](const Pixel* run, Pixel fill, int n) {
        if (run)
            for (int k = 0; k < n; ++k) add(run[k], 1);
        else
            add(fill, uint64_t(n));
        count += uint64_t(n);
        return true;
    });
    if (count == 0 || alpha == 0) return Pixel(0);
    // Alpha is averaged over all pixels, colour over the summed alpha: with 8 bits, one opaque
    // pixel of channel value 200 beside one transparent pixel gives alpha 127 and still 200.
    uint64_t out = (alpha / count) << (3 * Bits);
    for (int c = 0; c < 3; ++c) out |= (ch[c] / alpha) << (c * Bits);
    return static_cast<Pixel>(out);
}

template <class T>
bool AnyOf(const CImageTile<T, 128>& image, int cx, int cy, int r) {
    using Pixel = typename CImageTile<T, 128>::Pixel;
    // The callback returns false at the first nonzero pixel, so a walk cut short means something
    // was found. One look at the fill settles a whole run without a tile.
    return !ForEachDiscRun(image, cx, cy, r, [](const Pixel* run, Pixel fill, int n) {
        if (!run) return fill == 0;
        for (int k = 0; k < n; ++k)
            if (run[k] != 0) return false;
        return true;
    });
}

}  // namespace

uint8_t SampleDisc(const CImageTile8& image, int cx, int cy, int r) {
    return MeanOf(image, cx, cy, r);
}
uint16_t SampleDisc(const CImageTile16& image, int cx, int cy, int r) {
    return MeanOf(image, cx, cy, r);
}
uint32_t SampleDisc(const CImageTile32& image, int cx, int cy, int r) {
    return WeightedMeanOf<CImage32, 8>(image, cx, cy, r);
}
uint64_t SampleDisc(const CImageTile64& image, int cx, int cy, int r) {
    return WeightedMeanOf<CImage64, 16>(image, cx, cy, r);
}
bool AnyInDisc(const CImageTile16& image, int cx, int cy, int r) {
    return AnyOf(image, cx, cy, r);
}
// Any set bit counts, so a pixel with colour but zero alpha is found too.
bool AnyInDisc(const CImageTile64& image, int cx, int cy, int r) {
    return AnyOf(image, cx, cy, r);
}

}  // namespace neet
