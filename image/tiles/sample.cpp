// Point samplers of the tiled images: nearest, wrapped, bilinear and bicubic reads at 16.16
// positions, one template for every depth.
#include "image/tiles/sample.h"

#include <type_traits>

#include "base/system/cpu_dispatch.h"
#include "image/plain/bilinear_avx2_internal.h"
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

template <class T, int N>
void BilinearRowScalar(const CImageTile<T, N>& img, int64_t x, int64_t y, int64_t dx, int64_t dy,
                       int n, PixelOf<T, N>* out) {
    using Pixel = PixelOf<T, N>;
    // Stepped as unsigned words, so absurd steps wrap instead of overflowing.
    uint64_t ux = static_cast<uint64_t>(x), uy = static_cast<uint64_t>(y);
    // A walk stays in one tile for many samples: its pixel block is looked up once.
    int cached = -1;
    const Pixel* block = nullptr;
    for (int i = 0; i < n; ++i, ux += static_cast<uint64_t>(dx), uy += static_cast<uint64_t>(dy)) {
        const int64_t sx = static_cast<int64_t>(ux), sy = static_cast<int64_t>(uy);
        const int64_t x0 = sx >> 16, y0 = sy >> 16;
        if (!QuadInOneTile(img, x0, y0)) {
            Bilinear(img, sx, sy, out[i]);
            continue;
        }
        const int xi = static_cast<int>(x0), yi = static_cast<int>(y0);
        const int index = (xi / N) + (yi / N) * img.columns;
        if (index != cached) {
            cached = index;
            const T* tile = img.tiles[index];
            block = tile ? reinterpret_cast<const Pixel*>(tile->pixels) : nullptr;
        }
        if (!block) {
            out[i] = MixUniformTaps(img.fills[index]);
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

using Tiled32 = CImageTile<CImage32, 128>;
using TTileRow32 = void (*)(const Tiled32& img, int64_t x, int64_t y, int64_t dx, int64_t dy, int n,
                            uint32_t* out);

void BilinearTileRow32(const Tiled32& img, int64_t x, int64_t y, int64_t dx, int64_t dy, int n,
                       uint32_t* out) {
    BilinearRowScalar(img, x, y, dx, dy, n, out);
}

#if defined(NEET_HAVE_BILINEAR_AVX2)

// Steps below this keep eight samples of a walk on the straight segment between the first and
// the eighth (no 64-bit wrap), so both lying inside one tile's interior puts all eight there.
constexpr int64_t kMaxVectorStep = int64_t(1) << 40;

// p + k d in wrapping words, as the scalar walk steps.
inline int64_t Step(int64_t p, int64_t d, uint64_t k) {
    return static_cast<int64_t>(static_cast<uint64_t>(p) + k * static_cast<uint64_t>(d));
}

// Eight samples at a time where all their taps lie in one tile, mixed in AVX2 lanes from the
// tile's block (or its fill); the scalar walk elsewhere.
__attribute__((target("avx2"))) void BilinearTileRow32Avx2(const Tiled32& img, int64_t x, int64_t y,
                                                           int64_t dx, int64_t dy, int n,
                                                           uint32_t* out) {
    constexpr int N = 128;
    if (dx <= -kMaxVectorStep || dx >= kMaxVectorStep || dy <= -kMaxVectorStep ||
        dy >= kMaxVectorStep) {
        BilinearRowScalar(img, x, y, dx, dy, n, out);
        return;
    }
    // Lane offsets in wrapping 32-bit arithmetic: a position relative to its tile is below 2^23,
    // so the wrapped sum is that position.
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i stepU = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(int32_t(uint32_t(dx))));
    const __m256i stepV = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(int32_t(uint32_t(dy))));
    int i = 0;
    while (i < n) {
        if (i + 8 <= n) {
            const int64_t x0 = x >> 16, y0 = y >> 16;
            const int64_t x7 = Step(x, dx, 7) >> 16, y7 = Step(y, dy, 7) >> 16;
            if (QuadInOneTile(img, x0, y0) && QuadInOneTile(img, x7, y7) && (x0 / N) == (x7 / N) &&
                (y0 / N) == (y7 / N)) {
                const int tx = int(x0) & ~(N - 1), ty = int(y0) & ~(N - 1);
                const int index = tx / N + (ty / N) * img.columns;
                if (const CImage32* tile = img.tiles[index]) {
                    const __m256i pu = _mm256_add_epi32(
                        _mm256_set1_epi32(int32_t(x - (int64_t(tx) << 16))), stepU);
                    const __m256i pv = _mm256_add_epi32(
                        _mm256_set1_epi32(int32_t(y - (int64_t(ty) << 16))), stepV);
                    _mm256_storeu_si256(
                        reinterpret_cast<__m256i*>(out + i),
                        BilinearInside8(reinterpret_cast<const uint32_t*>(tile->pixels), N, pu,
                                        pv));
                } else {
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                                        _mm256_set1_epi32(int32_t(img.fills[index])));
                }
                i += 8;
                x = Step(x, dx, 8);
                y = Step(y, dy, 8);
                continue;
            }
        }
        BilinearRowScalar(img, x, y, dx, dy, 1, out + i);
        ++i;
        x = Step(x, dx, 1);
        y = Step(y, dy, 1);
    }
}

#endif

CCpuDispatch<TTileRow32> g_tileRow32({
    &BilinearTileRow32, nullptr,
#if defined(NEET_HAVE_BILINEAR_AVX2)
        &BilinearTileRow32Avx2,
#else
        nullptr,
#endif
        nullptr
});

}  // namespace

bool SetTileBilinearCpuLevel(int level) {
    if (level >= 0) return g_tileRow32.Force(level);
    g_tileRow32.ForceBest();
    return true;
}

template <class T, int N>
void CImageTile<T, N>::SampleBilinearRow(int64_t x, int64_t y, int64_t dx, int64_t dy, int n,
                                         Pixel* out) const {
    if constexpr (std::is_same_v<T, CImage32> && N == 128) {
        g_tileRow32.Get()(*this, x, y, dx, dy, n, out);
    } else {
        BilinearRowScalar(*this, x, y, dx, dy, n, out);
    }
}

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
