// Unsharp mask kernels: the tiles are chosen (and uniform ones allocated) on the calling thread,
// then each tile is sharpened by its own job against the blurred copy, which no job writes.
#include "filters/kernels/unsharp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/system/parallel.h"
#include "filters/kernels/kernel_rows.h"
#include "image/tiles/gauss_blur.h"

namespace neet {

namespace {

using namespace kernels;

constexpr int kTile = 128;

template <class Img>
struct TUnsharpJob {
    using P = typename Img::Pixel;
    P* tile = nullptr;           // the image's tile pixels
    const P* blurred = nullptr;  // the copy's tile pixels, or null for its fill
    P blurredFill = 0;
    int64_t amount = 0;
    bool failed = false;

    void Run() {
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
    if (!copy.Resize(image.width, image.height) || copy.width != image.width ||
        !copy.CopyFrom(image))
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
            jobs.push_back(j);
        }
    std::vector<void*> items;
    for (auto& j : jobs) items.push_back(&j);
    TParallelFunc run(JobEntry<Img>, job.progress);
    run.Run(items);
    return true;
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
