// Point samplers of the tiled images: nearest, wrapped, bilinear and bicubic reads at 16.16
// positions, one template for every depth.
#include "image/tiles/sample.h"

#include "image/plain/pixel_access.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

// Samples ahead whose taps a bilinear row asks the cache for.
constexpr uint64_t kRowPrefetchAhead = 8;

template <class T, int N>
using PixelOf = typename CImageTile<T, N>::Pixel;

// True when the taps (x0, y0) .. (x0 + 1, y0 + 1) lie inside the image and in one tile.
template <class T, int N>
inline bool QuadInOneTile(const CImageTile<T, N>& img, int64_t x0, int64_t y0) {
    return x0 >= 0 && y0 >= 0 && x0 + 1 < img.width && y0 + 1 < img.height &&
           (x0 & (N - 1)) != N - 1 && (y0 & (N - 1)) != N - 1;
}

// The four taps from (x0, y0), which QuadInOneTile accepted, read straight from their tile, or
// its fill when the tile is unallocated.
template <class T, int N>
inline void ReadQuadInTile(const CImageTile<T, N>& img, int x0, int y0, PixelOf<T, N> p[4]) {
    using Pixel = PixelOf<T, N>;
    const int i = x0 / N + (y0 / N) * img.columns;
    if (const T* tile = img.tiles[i]) {
        const Pixel* q =
            reinterpret_cast<const Pixel*>(tile->pixels) + (y0 & (N - 1)) * N + (x0 & (N - 1));
        p[0] = q[0];
        p[1] = q[1];
        p[2] = q[N];
        p[3] = q[N + 1];
    } else {
        p[0] = p[1] = p[2] = p[3] = img.fills[i];
    }
}

// The pixel at (x, y), 0 outside the image, for coordinates of any size.
template <class T, int N>
inline PixelOf<T, N> TapAt(const CImageTile<T, N>& img, int64_t x, int64_t y) {
    if (static_cast<uint64_t>(x) >= static_cast<uint64_t>(img.width) ||
        static_cast<uint64_t>(y) >= static_cast<uint64_t>(img.height))
        return 0;
    return img.GetPixel(static_cast<int>(x), static_cast<int>(y));
}

template <class T, int N>
inline bool Bilinear(const CImageTile<T, N>& img, int64_t x, int64_t y, PixelOf<T, N>& out) {
    using Pixel = PixelOf<T, N>;
    out = 0;
    const int64_t x0 = x >> 16, y0 = y >> 16;
    if (x0 < -1 || y0 < -1 || x0 >= img.width || y0 >= img.height) return false;
    // Within -1 .. size - 1 now, so both fit an int.
    const int xi = static_cast<int>(x0), yi = static_cast<int>(y0);
    Pixel p[4];
    if (QuadInOneTile(img, x0, y0)) {
        ReadQuadInTile(img, xi, yi, p);
    } else {
        p[0] = img.GetPixel(xi, yi);
        p[1] = img.GetPixel(xi + 1, yi);
        p[2] = img.GetPixel(xi, yi + 1);
        p[3] = img.GetPixel(xi + 1, yi + 1);
    }
    out = MixBilinearAt(p, x, y);
    return true;
}

}  // namespace

template <class T, int N>
bool CImageTile<T, N>::SampleNearest(int64_t x, int64_t y, Pixel& out) const {
    const int64_t px = x >> 16, py = y >> 16;
    out = TapAt(*this, px, py);
    return static_cast<uint64_t>(px) < static_cast<uint64_t>(width) &&
           static_cast<uint64_t>(py) < static_cast<uint64_t>(height);
}

template <class T, int N>
typename CImageTile<T, N>::Pixel CImageTile<T, N>::SampleWrap(int64_t x, int64_t y) const {
    if (width <= 0 || height <= 0) return 0;
    return GetPixel(static_cast<int>(WrapFloorMod64(x >> 16, width)),
                    static_cast<int>(WrapFloorMod64(y >> 16, height)));
}

template <class T, int N>
bool CImageTile<T, N>::SampleBilinear(int64_t x, int64_t y, Pixel& out) const {
    return Bilinear(*this, x, y, out);
}

template <class T, int N>
void CImageTile<T, N>::SampleBilinearRow(int64_t x, int64_t y, int64_t dx, int64_t dy, int n,
                                         Pixel* out) const {
    // Stepped as unsigned words, so absurd steps wrap instead of overflowing.
    uint64_t ux = static_cast<uint64_t>(x), uy = static_cast<uint64_t>(y);
    // A walk stays in one tile for many samples: its pixel block is looked up once.
    int cached = -1;
    const Pixel* block = nullptr;
    for (int i = 0; i < n; ++i, ux += static_cast<uint64_t>(dx), uy += static_cast<uint64_t>(dy)) {
        const int64_t sx = static_cast<int64_t>(ux), sy = static_cast<int64_t>(uy);
        const int64_t x0 = sx >> 16, y0 = sy >> 16;
        if (!QuadInOneTile(*this, x0, y0)) {
            Bilinear(*this, sx, sy, out[i]);
            continue;
        }
        const int xi = static_cast<int>(x0), yi = static_cast<int>(y0);
        const int index = (xi / N) + (yi / N) * columns;
        if (index != cached) {
            cached = index;
            const T* tile = tiles[index];
            block = tile ? reinterpret_cast<const Pixel*>(tile->pixels) : nullptr;
        }
        if (!block) {
            out[i] = MixUniformTaps(fills[index]);
            continue;
        }
        const Pixel* q = block + (yi & (N - 1)) * N + (xi & (N - 1));
        {
            // The taps a few samples on, when they stay in this tile: a turned walk crosses
            // the cache lines of its rows faster than the hardware learns them.
            const uint64_t ax = ux + kRowPrefetchAhead * static_cast<uint64_t>(dx);
            const uint64_t ay = uy + kRowPrefetchAhead * static_cast<uint64_t>(dy);
            const uint64_t ox =
                static_cast<uint64_t>((static_cast<int64_t>(ax) >> 16) - (xi & ~(N - 1)));
            const uint64_t oy =
                static_cast<uint64_t>((static_cast<int64_t>(ay) >> 16) - (yi & ~(N - 1)));
            if (ox < uint64_t(N - 1) && oy < uint64_t(N - 1)) {
                __builtin_prefetch(block + oy * N + ox);
                __builtin_prefetch(block + (oy + 1) * N + ox);
            }
        }
        const Pixel p[4] = {q[0], q[1], q[N], q[N + 1]};
        out[i] = MixBilinearAt(p, sx, sy);
    }
}

template <class T, int N>
typename CImageTile<T, N>::Pixel CImageTile<T, N>::SampleBilinearWrap(int64_t x, int64_t y,
                                                                      Pixel& out) const {
    out = 0;
    if (width <= 0 || height <= 0) return 0;
    const int x0 = static_cast<int>(WrapFloorMod64(x >> 16, width));
    const int y0 = static_cast<int>(WrapFloorMod64(y >> 16, height));
    Pixel p[4];
    if (QuadInOneTile(*this, x0, y0)) {
        ReadQuadInTile(*this, x0, y0, p);
    } else {
        const int x1 = x0 + 1 == width ? 0 : x0 + 1;
        const int y1 = y0 + 1 == height ? 0 : y0 + 1;
        p[0] = GetPixel(x0, y0);
        p[1] = GetPixel(x1, y0);
        p[2] = GetPixel(x0, y1);
        p[3] = GetPixel(x1, y1);
    }
    out = MixBilinearTaps<Pixel>(p[0], p[1], p[2], p[3],
                                 BilinearWeights(FractionByte(x), FractionByte(y)));
    return out;
}

template <class T, int N>
bool CImageTile<T, N>::SampleBicubic(int64_t x, int64_t y, Pixel& out, bool wrap) const {
    const int64_t x0 = x >> 16, y0 = y >> 16;
    Pixel taps[16];
    if (x0 >= 1 && y0 >= 1 && x0 + 2 < width && y0 + 2 < height && ((x0 - 1) & (N - 1)) <= N - 4 &&
        ((y0 - 1) & (N - 1)) <= N - 4) {
        // The whole patch in one tile.
        const int xi = static_cast<int>(x0) - 1, yi = static_cast<int>(y0) - 1;
        const int i = xi / N + (yi / N) * columns;
        if (const T* tile = tiles[i]) {
            const Pixel* q =
                reinterpret_cast<const Pixel*>(tile->pixels) + (yi & (N - 1)) * N + (xi & (N - 1));
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k) taps[4 * j + k] = q[j * N + k];
        } else {
            out = fills[i];
            return true;
        }
    } else {
        const int64_t w = width, h = height;
        for (int j = 0; j < 4; ++j) {
            const int64_t ry = wrap ? WrapOnce(y0 - 1 + j, h) : y0 - 1 + j;
            for (int k = 0; k < 4; ++k) {
                const int64_t rx = wrap ? WrapOnce(x0 - 1 + k, w) : x0 - 1 + k;
                taps[4 * j + k] = TapAt(*this, rx, ry);
            }
        }
    }
    const float fx = static_cast<float>(FractionByte(x)) / 255.0f;
    const float fy = static_cast<float>(FractionByte(y)) / 255.0f;
    out = InterpolateCubicPatch(taps, fx, fy);
    return true;
}

// Nearest and wrapped reads at every depth; the interpolating ones from 8 bits up.
#define NEET_SAMPLE_NEAREST(T)                                                       \
    template bool CImageTile<T, 128>::SampleNearest(int64_t, int64_t, Pixel&) const; \
    template CImageTile<T, 128>::Pixel CImageTile<T, 128>::SampleWrap(int64_t, int64_t) const;
#define NEET_SAMPLE_FILTERED(T)                                                                  \
    template bool CImageTile<T, 128>::SampleBilinear(int64_t, int64_t, Pixel&) const;            \
    template void CImageTile<T, 128>::SampleBilinearRow(int64_t, int64_t, int64_t, int64_t, int, \
                                                        Pixel*) const;                           \
    template CImageTile<T, 128>::Pixel CImageTile<T, 128>::SampleBilinearWrap(int64_t, int64_t,  \
                                                                              Pixel&) const;     \
    template bool CImageTile<T, 128>::SampleBicubic(int64_t, int64_t, Pixel&, bool) const;

NEET_SAMPLE_NEAREST(CImage1)
NEET_SAMPLE_NEAREST(CImage8)
NEET_SAMPLE_NEAREST(CImage16)
NEET_SAMPLE_NEAREST(CImage32)
NEET_SAMPLE_NEAREST(CImage64)
NEET_SAMPLE_FILTERED(CImage8)
NEET_SAMPLE_FILTERED(CImage16)
NEET_SAMPLE_FILTERED(CImage32)
NEET_SAMPLE_FILTERED(CImage64)

#undef NEET_SAMPLE_NEAREST
#undef NEET_SAMPLE_FILTERED

}  // namespace neet
