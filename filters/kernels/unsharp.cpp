// Unsharp mask kernels: the tiles are chosen (and uniform ones allocated) on the calling thread,
// then each tile is sharpened by its own job against the blurred copy, which no job writes.
#include "filters/kernels/unsharp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "base/geometry/rect.h"
#include "base/system/cpu_dispatch.h"
#include "base/system/parallel.h"
#include "base/system/parallel_queue.h"
#include "filters/kernels/kernel_rows.h"
#include "image/tiles/gauss_blur.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace neet {

namespace {

using namespace kernels;

constexpr int kTile = 128;

// One run of 32-bit pixels sharpened against its blurred values (or one blurred fill when
// blurred is null), the rule of UnsharpChannel on each colour channel.
using TSharpenRow32 = void (*)(uint32_t* pixels, const uint32_t* blurred, uint32_t fill, int n,
                               int64_t amount);

inline uint32_t SharpenPixel32(uint32_t o, uint32_t b, int64_t amount) {
    if (o == b) return o;
    uint32_t v = o & 0xFF000000u;
    for (int s = 0; s < 24; s += 8) {
        const int64_t oc = (o >> s) & 0xFF, bc = (b >> s) & 0xFF;
        v |= uint32_t(UnsharpChannel(oc, bc, amount, 255)) << s;
    }
    return v;
}

void SharpenRow32Plain(uint32_t* pixels, const uint32_t* blurred, uint32_t fill, int n,
                       int64_t amount) {
    for (int i = 0; i < n; ++i)
        pixels[i] = SharpenPixel32(pixels[i], blurred ? blurred[i] : fill, amount);
}

// Amounts up to this size take the vector rows: a channel's amount * (o - b) is then below 2^24
// in size, exact as a float, and a quotient by 100 that is not whole lies at least 0.01 from a
// whole number while the rounded float quotient (below 2^18) is within 2^-7 of the true one, so
// its truncation toward zero is the integer rule's. A pixel equal to its blurred value gives a
// difference of 0 and comes out as it was, as the rule says.
constexpr int64_t kVectorAmountLimit = 65536;

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void SharpenRow32Avx2(uint32_t* pixels, const uint32_t* blurred,
                                                      uint32_t fill, int n, int64_t amount) {
    if (amount > kVectorAmountLimit || amount < -kVectorAmountLimit) {
        SharpenRow32Plain(pixels, blurred, fill, n, amount);
        return;
    }
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i by = _mm256_set1_epi32(int(amount));
    const __m256i top = _mm256_set1_epi32(255);
    const __m256i zero = _mm256_setzero_si256();
    const __m256 hundred = _mm256_set1_ps(100.0f);
    const __m256i fills = _mm256_set1_epi32(int(fill));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i* at = reinterpret_cast<__m256i*>(pixels + i);
        const __m256i o = _mm256_loadu_si256(at);
        const __m256i b =
            blurred ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blurred + i)) : fills;
        __m256i v = _mm256_and_si256(o, alpha);
        for (int s = 0; s < 24; s += 8) {
            const __m256i oc = _mm256_and_si256(_mm256_srl_epi32(o, _mm_cvtsi32_si128(s)), byte);
            const __m256i bc = _mm256_and_si256(_mm256_srl_epi32(b, _mm_cvtsi32_si128(s)), byte);
            const __m256i d = _mm256_mullo_epi32(_mm256_sub_epi32(oc, bc), by);
            const __m256i q = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(d), hundred));
            const __m256i c =
                _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(oc, q), zero), top);
            v = _mm256_or_si256(v, _mm256_sll_epi32(c, _mm_cvtsi32_si128(s)));
        }
        _mm256_storeu_si256(at, v);
    }
    SharpenRow32Plain(pixels + i, blurred ? blurred + i : nullptr, fill, n - i, amount);
}
CCpuDispatch<TSharpenRow32> g_sharpenRow32({&SharpenRow32Plain, nullptr, &SharpenRow32Avx2,
                                            nullptr});
#else
CCpuDispatch<TSharpenRow32> g_sharpenRow32({&SharpenRow32Plain, nullptr, nullptr, nullptr});
#endif

template <class Img>
struct TUnsharpJob {
    using P = typename Img::Pixel;
    P* tile = nullptr;           // the image's tile pixels
    const P* blurred = nullptr;  // the copy's tile pixels, or null for its fill
    P blurredFill = 0;
    int64_t amount = 0;
    bool failed = false;

    TSharpenRow32 row32 = nullptr;  // the build chosen for the call, for 32-bit images

    void Run() {
        if constexpr (std::is_same_v<Img, CImageTile32>) {
            row32(tile, blurred, blurredFill, kTile * kTile, amount);
            return;
        }
        constexpr int sh = TDepthOf<Img>::kShift;
        constexpr int64_t top = (int64_t(1) << sh) - 1;
        constexpr int planes = TDepthOf<Img>::kColour ? 3 : 1;
        for (int i = 0; i < kTile * kTile; ++i) {
            const P o = tile[i];
            const P b = blurred ? blurred[i] : blurredFill;
            if (o == b) continue;
            uint64_t v = planes == 3 ? uint64_t(o) & (uint64_t(top) << (3 * sh)) : 0;
            for (int c = 0; c < planes; ++c) {
                const int s = c * sh;
                const int64_t oc = int64_t((uint64_t(o) >> s) & top);
                const int64_t bc = int64_t((uint64_t(b) >> s) & top);
                v |= uint64_t(UnsharpChannel(oc, bc, amount, top)) << s;
            }
            tile[i] = P(v);
        }
    }
};

template <class Img>
void JobEntry(TParallelFuncParam* param) {
    static_cast<TUnsharpJob<Img>*>(param->item)->Run();
}

// The copy of image blurred over the job's rectangle.
template <class Img>
bool BlurredCopyOf(const CImageFilter& job, const Img& image, double radius, Img& copy) {
    // The copy's tiles are shared among the pool's workers: copied on the calling thread alone,
    // a large layer's copy took a quarter of the whole filter on eight threads.
    if (!copy.Resize(image.width, image.height) || copy.width != image.width ||
        !copy.CopyTilesFrom(image, TRect(0, 0, image.width, image.height)))
        return false;
    return CGaussBlur::Blur(job, copy, radius);
}

// Each tile of the job's rectangle sharpened against the blurred copy.
template <class Img>
bool SharpenAgainst(const CImageFilter& job, Img& image, const Img& copy, int amount) {
    using P = typename Img::Pixel;
    if (copy.width != image.width || copy.height != image.height) return false;
    // The tile range of the rectangle, two tiles wider and taller for one that starts mid-tile.
    const TRect& r = job.rect;
    const int c0 = r.x / kTile, r0 = r.y / kTile;
    const int64_t cols = (int64_t(std::max(r.w, 0)) + kTile - 1) / kTile + 2;
    const int64_t rows = (int64_t(std::max(r.h, 0)) + kTile - 1) / kTile + 2;
    std::vector<TUnsharpJob<Img>> jobs;
    const TSharpenRow32 row32 = g_sharpenRow32.Get();
    for (int64_t row = std::max(r0, 0); row < std::min<int64_t>(r0 + rows, image.rows); ++row)
        for (int64_t col = std::max(c0, 0); col < std::min<int64_t>(c0 + cols, image.columns);
             ++col) {
            const int c = int(col), w = int(row);
            const int i = c + w * image.columns;
            if (!image.tiles[i]) {
                if (!TDepthOf<Img>::kColour || image.fills[i] == 0) continue;
                // A uniform tile that cannot be had fails the whole run: the caller rolls back.
                if (!image.GetTile(c, w)) return false;
            } else {
                image.TouchTile(i);
            }
            TUnsharpJob<Img> j;
            j.tile = reinterpret_cast<P*>(image.tiles[i]->pixels);
            j.blurred = copy.tiles[i] ? reinterpret_cast<const P*>(copy.tiles[i]->pixels) : nullptr;
            j.blurredFill = copy.fills[i];
            j.amount = amount;
            j.row32 = row32;
            jobs.push_back(j);
        }
    std::vector<void*> items;
    for (auto& j : jobs) items.push_back(&j);
    return RunParallelQueue(JobEntry<Img>, items, 0, job.progress, kLingerPass);
}

template <class Img>
bool UnsharpOf(const CImageFilter& job, Img& image, double radius, int amount) {
    if (!std::isfinite(radius)) return false;
    if (radius <= 0.0 || image.width <= 0 || image.height <= 0) return true;
    Img copy;
    if (!BlurredCopyOf(job, image, radius, copy)) return false;
    return SharpenAgainst(job, image, copy, amount);
}

template <class Img>
bool BlurredOf(const CImageFilter& job, const Img& image, double radius, Img& blurred) {
    if (!std::isfinite(radius) || !(radius > 0.0) || image.width <= 0 || image.height <= 0)
        return false;
    return BlurredCopyOf(job, image, radius, blurred);
}

}  // namespace

bool SetUnsharpRowLevel(int level) {
    if (level >= 0) return g_sharpenRow32.Force(level);
    g_sharpenRow32.ForceBest();
    return true;
}

bool UnsharpMask8(const CImageFilter& job, CImageTile8& image, double radius, int amount) {
    return UnsharpOf(job, image, radius, amount);
}
bool UnsharpMask32(const CImageFilter& job, CImageTile32& image, double radius, int amount) {
    return UnsharpOf(job, image, radius, amount);
}
bool UnsharpMask64(const CImageFilter& job, CImageTile64& image, double radius, int amount) {
    return UnsharpOf(job, image, radius, amount);
}

bool UnsharpBlurred(const CImageFilter& job, const CImageTile8& image, double radius,
                    CImageTile8& blurred) {
    return BlurredOf(job, image, radius, blurred);
}
bool UnsharpBlurred(const CImageFilter& job, const CImageTile32& image, double radius,
                    CImageTile32& blurred) {
    return BlurredOf(job, image, radius, blurred);
}
bool UnsharpBlurred(const CImageFilter& job, const CImageTile64& image, double radius,
                    CImageTile64& blurred) {
    return BlurredOf(job, image, radius, blurred);
}

bool UnsharpMaskAgainst(const CImageFilter& job, CImageTile8& image, const CImageTile8& blurred,
                        int amount) {
    return SharpenAgainst(job, image, blurred, amount);
}
bool UnsharpMaskAgainst(const CImageFilter& job, CImageTile32& image, const CImageTile32& blurred,
                        int amount) {
    return SharpenAgainst(job, image, blurred, amount);
}
bool UnsharpMaskAgainst(const CImageFilter& job, CImageTile64& image, const CImageTile64& blurred,
                        int amount) {
    return SharpenAgainst(job, image, blurred, amount);
}

}  // namespace neet
