// Counting channel values over tiled and plain images, and drawing the bar charts.
#include "image/plain/histogram.h"

#include <algorithm>

#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

// Where each channel's high byte sits, and whether a pixel is counted at all.
template <class P>
struct TChannelBytes;
// Alpha is the top byte, so the comparison holds exactly when alpha is not zero. 0x01000000 counts
// as black, while 0x00FFFFFF, clear with leftover colour, does not count.
template <>
struct TChannelBytes<uint32_t> {
    static bool Counted(uint32_t p) { return p > 0x00FFFFFFu; }
    static constexpr int kRed = 16, kGreen = 8, kBlue = 0;
};
// Channels are 16 bits wide, at bits 32, 16 and 0, and the shifts reach the upper byte of each. A
// red of 0x8012 falls in bin 0x80, so deep images fill the same 256 bins as 32-bit ones.
template <>
struct TChannelBytes<uint64_t> {
    static bool Counted(uint64_t p) { return (p >> 48) != 0; }
    static constexpr int kRed = 40, kGreen = 24, kBlue = 8;
};

// Adds `times` counts of p to the three channel histograms.
template <class P>
struct TChannelCounter {
    // The arrays belong to the caller and are added to, never cleared, so several images can be
    // summed; a fresh count needs them zeroed first.
    uint64_t* red;
    uint64_t* green;
    uint64_t* blue;
    using B = TChannelBytes<P>;
    // times lets a whole tile of one colour be entered in a single step.
    void Add(P p, uint64_t times) const {
        if (!B::Counted(p)) return;
        red[(p >> B::kRed) & 255] += times;
        green[(p >> B::kGreen) & 255] += times;
        blue[(p >> B::kBlue) & 255] += times;
    }
    void Row(const P* row, int n) const {
        for (int x = 0; x < n; ++x) Add(row[x], 1);
    }
};

// Adds red, green and blue of each counted pixel to one histogram.
template <class P>
struct TValueCounter {
    // Each counted pixel adds three to the histogram's total. 0xFF102010 adds two to bin 16 and
    // one to bin 32.
    uint64_t* hist;
    using B = TChannelBytes<P>;
    void Add(P p, uint64_t times) const {
        if (!B::Counted(p)) return;
        hist[(p >> B::kRed) & 255] += times;
        hist[(p >> B::kGreen) & 255] += times;
        hist[(p >> B::kBlue) & 255] += times;
    }
    void Row(const P* row, int n) const {
        for (int x = 0; x < n; ++x) Add(row[x], 1);
    }
};

// A byte has no alpha, so zero is counted like any other value. It offers the same Add and Row as
// the colour counters, which is all CountTiled asks of a counter.
struct TByteCounter {
    uint64_t* hist;
    void Add(uint8_t v, uint64_t times) const { hist[v] += times; }
    void Row(const uint8_t* row, int n) const {
        for (int x = 0; x < n; ++x) ++hist[row[x]];
    }
};

// Every pixel of the image once: the in-image rows of allocated tiles, and an unallocated tile's
// fill counted for as many pixels as the tile has inside the image.
template <class T, class Counter>
void CountTiled(const CImageTile<T, 128>& image, const Counter& counter) {
    using Pixel = typename CImageTile<T, 128>::Pixel;
    constexpr int N = 128;
    if (!image.tiles || !image.fills) return;
    for (int row = 0; row < image.rows; ++row) {
        // Tiles at the lower and right edges reach past the image, and only their inside part may
        // count. For a width of 300 the third column gives min(128, 300 - 256) = 44.
        const int h = std::min(N, image.height - row * N);
        for (int col = 0; col < image.columns; ++col) {
            const int w = std::min(N, image.width - col * N);
            // Passes over tiles that lie wholly outside, should the grid be larger than the image
            // needs.
            if (w <= 0 || h <= 0) continue;
            // Tiles and fills share this row-major index.
            const int i = col + row * image.columns;
            const T* tile = image.tiles[i];
            if (!tile) {
                counter.Add(image.fills[i], static_cast<uint64_t>(w) * static_cast<uint64_t>(h));
                continue;
            }
            for (int y = 0; y < h; ++y) {
                const Pixel* p = tile->PixelPtr(0, y);
                if (p) counter.Row(p, w);
            }
        }
    }
}

// The untiled counterpart of CountTiled, taking the same counters; a row without storage is
// skipped.
template <class Image, class Counter>
void CountPlain(const Image& image, const Counter& counter) {
    for (int y = 0; y < image.height; ++y) {
        const auto* row = image.RowPtr(y);
        if (row) counter.Row(row, image.width);
    }
}

// Bar height in pixels: count / most x height x scale, truncated, within 0..height whatever the
// scale (NaN and negative scales draw nothing).
int BarHeight(uint64_t count, double most, int height, double scale) {
    // The caller must ensure most is not 0. A count of 50 with most 200, height 100 and scale 2
    // gives 0.25 x 100 x 2 = 50 pixels.
    const double v = static_cast<double>(count) / most * height * scale;
    // Written as a negated comparison so that NaN, for which every comparison is false, also ends
    // here.
    if (!(v > 0.0)) return 0;
    // Has to precede the cast: converting a double too large for an int is undefined behaviour.
    if (v >= height) return height;
    return static_cast<int>(v);
}

// h must hold kHistogramBins entries.
uint64_t Largest(const uint64_t* h) {
    return *std::max_element(h, h + kHistogramBins);
}

// Column i's bin: (i / width) x 256 truncated, in integers so it is exact.
int ColumnBin(int i, int width) {
    // Widened before the multiplication, which would overflow an int on extremely wide images. At
    // width 512 columns 0 and 1 share bin 0 and column 3 gives 768 / 512 = 1. Because i is below
    // width, the result stays below kHistogramBins.
    return static_cast<int>(static_cast<int64_t>(i) * kHistogramBins / width);
}

// Veils the columns outside the chosen range. It is blended over finished bars at low opacity, so
// they remain visible beneath.
constexpr uint32_t kShade = 0xFFA0A0A0u;
constexpr int kShadeOpacity = 64;

}  // namespace

// All three arrays are required; if one is null, nothing is counted in the others either. The same
// holds for the next three functions.
void CountChannels32(uint64_t* red, uint64_t* green, uint64_t* blue,
                     const CImageTile<CImage32, 128>& image) {
    if (red && green && blue) CountTiled(image, TChannelCounter<uint32_t>{red, green, blue});
}
void CountChannels64(uint64_t* red, uint64_t* green, uint64_t* blue,
                     const CImageTile<CImage64, 128>& image) {
    if (red && green && blue) CountTiled(image, TChannelCounter<uint64_t>{red, green, blue});
}
void CountChannelsImage32(uint64_t* red, uint64_t* green, uint64_t* blue, const CImage32& image) {
    if (red && green && blue) CountPlain(image, TChannelCounter<uint32_t>{red, green, blue});
}
void CountChannelsImage64(uint64_t* red, uint64_t* green, uint64_t* blue, const CImage64& image) {
    if (red && green && blue) CountPlain(image, TChannelCounter<uint64_t>{red, green, blue});
}

void CountValues32(uint64_t* histogram, const CImageTile<CImage32, 128>& image) {
    if (histogram) CountTiled(image, TValueCounter<uint32_t>{histogram});
}
void CountValues64(uint64_t* histogram, const CImageTile<CImage64, 128>& image) {
    if (histogram) CountTiled(image, TValueCounter<uint64_t>{histogram});
}
void CountValuesImage32(uint64_t* histogram, const CImage32& image) {
    if (histogram) CountPlain(image, TValueCounter<uint32_t>{histogram});
}
void CountValues8(uint64_t* histogram, const CImageTile<CImage8, 128>& image) {
    if (histogram) CountTiled(image, TByteCounter{histogram});
}

void DrawHistogramRGB(const uint64_t* red, const uint64_t* green, const uint64_t* blue,
                      CImage32& image, double scale, int lo, int hi) {
    if (!red || !green || !blue) return;
    const int width = image.width;
    const int height = image.height;
    Fill(image, 0xFF404040u);
    // One maximum serves all three channels, so their bars keep their true proportions. If red
    // peaks at 400 and blue at 100, blue's tallest bar is a quarter of red's at scale 1, before
    // clipping and truncation.
    const uint64_t most = std::max({Largest(red), Largest(green), Largest(blue)});
    const uint64_t* channels[3] = {red, green, blue};
    const uint32_t colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    for (int i = 0; i < width; ++i) {
        const int bin = ColumnBin(i, width);
        // Empty histograms would divide zero by zero, so the bars are left out; the shading below
        // still applies.
        if (most != 0) {
            for (int c = 0; c < 3; ++c) {
                const int n = BarHeight(channels[c][bin], static_cast<double>(most), height, scale);
                // Both row bounds are inclusive: n = 10 at height 100 covers rows 90 to 99. Zero
                // height is excluded because its range would run backwards. The partial opacity
                // lets overlapping channels mix, with blue laid last.
                if (n > 0) VLineBlend(image, i, height - n, height - 1, colours[c], 162);
            }
        }
        // lo and hi are inclusive bin numbers, not columns. 0 and 255 shade nothing, and lo above
        // hi shades the whole width.
        if (bin < lo || bin > hi) VLineBlend(image, i, 0, height - 1, kShade, kShadeOpacity);
    }
}

// The single-histogram form scales to its own largest bin and draws its bars at 255, since there
// are no other channels to show through.
void DrawHistogram(const uint64_t* histogram, CImage32& image, double scale, uint32_t colour,
                   uint32_t background, int lo, int hi) {
    if (!histogram) return;
    const int width = image.width;
    const int height = image.height;
    Fill(image, background);
    const uint64_t most = Largest(histogram);
    for (int i = 0; i < width; ++i) {
        const int bin = ColumnBin(i, width);
        if (most != 0) {
            const int n = BarHeight(histogram[bin], static_cast<double>(most), height, scale);
            if (n > 0) VLineBlend(image, i, height - n, height - 1, colour, 255);
        }
        if (bin < lo || bin > hi) VLineBlend(image, i, 0, height - 1, kShade, kShadeOpacity);
    }
}

}  // namespace neet
