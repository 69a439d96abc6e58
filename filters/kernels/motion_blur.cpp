// Motion blur kernels: the destination tiles are chosen and allocated on the calling thread, then
// each tile is blurred by its own job from the unchanged source, through a padded copy of the
// source around the tile in the scratch of the job's thread slot.
#include "filters/kernels/motion_blur.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "base/system/parallel.h"
#include "canvas/input/canvas.h"
#include "engine/layer/layer.h"

namespace neet {

bool GetMotionBlurSteps(double distance, double angle, TMotionBlurSteps& out) {
    if (!std::isfinite(distance) || !std::isfinite(angle)) return false;
    if (!(distance >= kMinMotionBlurDistance) || distance > kMaxMotionBlurDistance) return false;
    out.stepX = int(std::cos(angle) * 65536.0 * 0.5);
    out.stepY = int(std::sin(angle) * 65536.0 * 0.5);
    out.taps = int(distance * 2.0);
    // Taps reach n / 2 pixels (plus the floor's one): past 256 taps the three tiles of the table
    // grow with the distance.
    out.reach = out.taps < 128 ? 1 : (out.taps < 256 ? 2 : std::max(3, out.taps / 256 + 1));
    const double sigma = 0.33 * out.taps;
    out.weights.resize(size_t(out.taps) + 1);
    for (int i = 0; i <= out.taps; ++i)
        out.weights[size_t(i)] = int32_t(std::exp(-double(i) * i / (2.0 * sigma * sigma)) * 100.0);
    return true;
}

namespace {

constexpr int kTile = 128;

template <class Img>
struct TPixelOf {
    using P = typename Img::Pixel;
    static constexpr int kBits = Img::kBitsPerPixel;
    static constexpr bool kColour = kBits >= 32;
    static constexpr int kShift = kColour ? kBits / 4 : kBits;  // channel width
    static constexpr uint64_t kChannel = (uint64_t(1) << kShift) - 1;
    static constexpr int kAlphaShift = kColour ? 3 * kShift : 0;
};

// What every tile job of one run shares; nothing here is written by the jobs except each slot's
// scratch, which belongs to one thread index at a time.
template <class Img>
struct TMotionRun {
    using P = typename Img::Pixel;
    const Img* source = nullptr;
    const CImageFilter* filter = nullptr;
    std::vector<int32_t> dx, dy, weight;  // per tap from k = -n to n, equal neighbours merged
    std::vector<int32_t> offset;          // dy side + dx, in the padded copy
    int32_t minDx = 0, maxDx = 0, minDy = 0, maxDy = 0;
    int pad = 0;   // the padded copy reaches this far beyond the tile
    int side = 0;  // kTile + 2 pad
    int64_t totalWeight = 0;
    std::vector<std::unique_ptr<P[]>> scratch;  // one per thread slot
};

template <class Img>
struct TMotionTile {
    const TMotionRun<Img>* run = nullptr;
    typename Img::Pixel* pixels = nullptr;
    int originX = 0;
    int originY = 0;
};

// The sums of one pixel's taps: the value weighted (8 bits), or alpha and the alpha-weighted
// colours with the last tap read (colour depths).
template <class Img, bool Colour = TPixelOf<Img>::kColour>
struct TTapSums {
    using P = typename Img::Pixel;
    uint64_t sum = 0;
    void Add(P p, uint64_t weight) { sum += uint64_t(p) * weight; }
    P Result(uint64_t W) const { return W == 0 ? P(0) : P(sum / W); }
};
template <class Img>
struct TTapSums<Img, true> {
    using T = TPixelOf<Img>;
    using P = typename Img::Pixel;
    uint64_t t = 0, s0 = 0, s1 = 0, s2 = 0;
    P last = 0;
    void Add(P p, uint64_t weight) {
        const uint64_t a = (uint64_t(p) >> T::kAlphaShift) * weight;
        t += a;
        s0 += a * (uint64_t(p) & T::kChannel);
        s1 += a * ((uint64_t(p) >> T::kShift) & T::kChannel);
        s2 += a * ((uint64_t(p) >> (2 * T::kShift)) & T::kChannel);
        last = p;
    }
    P Result(uint64_t W) const {
        if (W == 0) return P(0);
        // No coverage at all: alpha 0 over the colour of the last tap read.
        if (t == 0) return P(uint64_t(last) & ((uint64_t(1) << T::kAlphaShift) - 1));
        return P((t / W) << T::kAlphaShift | (s2 / t) << (2 * T::kShift) | (s1 / t) << T::kShift |
                 (s0 / t));
    }
};

// One pixel's taps from its place in the padded copy; Checked skips the taps outside the image
// and counts only the weights of the others.
template <class Img, bool Checked>
typename Img::Pixel BlurPixel(const TMotionRun<Img>& run, const typename Img::Pixel* centre, int x,
                              int y) {
    const size_t taps = run.offset.size();
    const int w = run.source->width, h = run.source->height;
    uint64_t W = Checked ? 0 : uint64_t(run.totalWeight);
    TTapSums<Img> sums;
    for (size_t k = 0; k < taps; ++k) {
        if (Checked) {
            const int tx = x + run.dx[k], ty = y + run.dy[k];
            if (unsigned(tx) >= unsigned(w) || unsigned(ty) >= unsigned(h)) continue;
            W += uint64_t(run.weight[k]);
        }
        sums.Add(centre[run.offset[k]], uint64_t(run.weight[k]));
    }
    return sums.Result(W);
}

template <class Img>
typename Img::Pixel MixByMask(typename Img::Pixel o, typename Img::Pixel v, uint32_t m) {
    using T = TPixelOf<Img>;
    uint64_t out = 0;
    for (int s = 0; s < T::kBits; s += T::kShift) {
        const uint64_t a = (uint64_t(o) >> s) & T::kChannel, b = (uint64_t(v) >> s) & T::kChannel;
        out |= ((a * (255 - m) + b * m) / 255) << s;
    }
    return typename Img::Pixel(out);
}

template <class Img>
void BlurTile(TParallelFuncParam* param) {
    int slot = 0;
    auto* job = static_cast<TMotionTile<Img>*>(GetParallelParam(param, &slot, nullptr, nullptr));
    const TMotionRun<Img>& run = *job->run;
    using P = typename Img::Pixel;
    P* padded = run.scratch[size_t(slot)].get();
    const Img& src = *run.source;
    const int pad = run.pad, side = run.side;
    for (int by = 0; by < side; ++by)
        for (int bx = 0; bx < side; ++bx)
            padded[by * side + bx] = src.GetPixel(job->originX - pad + bx, job->originY - pad + by);
    const CImageFilter& filter = *run.filter;
    for (int j = 0; j < kTile && job->originY + j < src.height; ++j) {
        const int y = job->originY + j;
        const bool rowInside = y + run.minDy >= 0 && y + run.maxDy < src.height;
        for (int i = 0; i < kTile && job->originX + i < src.width; ++i) {
            const int x = job->originX + i;
            const P* centre = padded + (j + pad) * side + (i + pad);
            const bool inside = rowInside && x + run.minDx >= 0 && x + run.maxDx < src.width;
            P v = inside ? BlurPixel<Img, false>(run, centre, x, y)
                         : BlurPixel<Img, true>(run, centre, x, y);
            if (filter.mask) {
                const uint32_t m = filter.mask->GetPixel(x + filter.offsetX, y + filter.offsetY);
                if (m != 255) v = MixByMask<Img>(*centre, v, m);
            }
            job->pixels[j * kTile + i] = v;
        }
    }
}

template <class Img>
bool MotionBlurTilesOf(const CImageFilter& filter, const Img& source, Img& destination,
                       double distance, double angle) {
    using P = typename Img::Pixel;
    TMotionBlurSteps steps;
    if (!GetMotionBlurSteps(distance, angle, steps)) return false;
    if (source.width != destination.width || source.height != destination.height) return false;
    if (&source == &destination) return false;
    if (!destination.tiles || filter.rect.IsEmpty()) return true;

    TMotionRun<Img> run;
    run.source = &source;
    run.filter = &filter;
    const int n = steps.taps;
    for (int k = -n; k <= n; ++k) {
        // Arithmetic shifts floor the negative offsets.
        const int32_t ox = (k * steps.stepX) >> 16, oy = (k * steps.stepY) >> 16;
        const int32_t wk = steps.weights[size_t(std::abs(k))];
        run.totalWeight += wk;
        // Taps are half a pixel apart, so neighbours often read one pixel: they merge into one
        // tap of their summed weight (integer sums, the same result, the same last tap).
        if (!run.dx.empty() && run.dx.back() == ox && run.dy.back() == oy) {
            run.weight.back() += wk;
            continue;
        }
        run.dx.push_back(ox);
        run.dy.push_back(oy);
        run.weight.push_back(wk);
        run.minDx = std::min(run.minDx, ox);
        run.maxDx = std::max(run.maxDx, ox);
        run.minDy = std::min(run.minDy, oy);
        run.maxDy = std::max(run.maxDy, oy);
    }
    run.pad = std::max({-run.minDx, run.maxDx, -run.minDy, run.maxDy});
    run.side = kTile + 2 * run.pad;
    for (size_t k = 0; k < run.dx.size(); ++k)
        run.offset.push_back(run.dy[k] * run.side + run.dx[k]);

    int col0, row0, cols, rows;
    TileRangeOfRect(filter.rect, col0, row0, cols, rows);
    std::vector<TMotionTile<Img>> jobs;
    for (int row = std::max(row0, 0); row < std::min(row0 + rows, destination.rows); ++row)
        for (int col = std::max(col0, 0); col < std::min(col0 + cols, destination.columns); ++col) {
            if (source.CountTilesAround(col, row, steps.reach) == 0) continue;
            typename Img::TileImage* tile = destination.GetTile(col, row);
            if (!tile) return false;
            jobs.push_back(TMotionTile<Img>{&run, reinterpret_cast<P*>(tile->pixels), col * kTile,
                                            row * kTile});
        }
    if (jobs.empty()) return true;
    const size_t slots =
        IsMultiThreaded() ? std::min(jobs.size(), size_t(GetThreadCount(0))) : size_t(1);
    run.scratch.resize(slots);
    for (auto& s : run.scratch) {
        s.reset(new (std::nothrow) P[size_t(run.side) * size_t(run.side)]);
        if (!s) return false;
    }
    std::vector<void*> items(jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) items[i] = &jobs[i];
    TParallelFunc parallel(BlurTile<Img>, filter.progress);
    parallel.Run(items);
    return parallel.state != kParallelCancelled;
}

template <class Img>
bool MotionBlurOf(const CImageFilter& filter, Img& image, double distance, double angle) {
    TMotionBlurSteps steps;
    if (!GetMotionBlurSteps(distance, angle, steps)) return false;
    Img copy(image.width, image.height);
    if (copy.width != image.width || copy.height != image.height || !copy.CopyFrom(image))
        return false;
    return MotionBlurTilesOf(filter, copy, image, distance, angle);
}

}  // namespace

bool MotionBlurTiles8(const CImageFilter& job, const CImageTile8& source, CImageTile8& destination,
                      double distance, double angle) {
    return MotionBlurTilesOf(job, source, destination, distance, angle);
}
bool MotionBlurTiles32(const CImageFilter& job, const CImageTile32& source,
                       CImageTile32& destination, double distance, double angle) {
    return MotionBlurTilesOf(job, source, destination, distance, angle);
}
bool MotionBlurTiles64(const CImageFilter& job, const CImageTile64& source,
                       CImageTile64& destination, double distance, double angle) {
    return MotionBlurTilesOf(job, source, destination, distance, angle);
}
bool MotionBlur8(const CImageFilter& job, CImageTile8& image, double distance, double angle) {
    return MotionBlurOf(job, image, distance, angle);
}
bool MotionBlur32(const CImageFilter& job, CImageTile32& image, double distance, double angle) {
    return MotionBlurOf(job, image, distance, angle);
}
bool MotionBlur64(const CImageFilter& job, CImageTile64& image, double distance, double angle) {
    return MotionBlurOf(job, image, distance, angle);
}

// --- On a canvas ---------------------------------------------------------------------------------

namespace {

// The layer's image of its kind blurred in place; a 1-bit layer previewed at a reduced level
// comes as its 8-bit reduction and is blurred as such.
bool BlurImages(TFilterRun& run, double distance, double angle) {
    const TFilterImages& im = run.images;
    bool ok = true;
    if (im.image64) ok &= MotionBlur64(run.job, *im.image64, distance, angle);
    if (im.image32) ok &= MotionBlur32(run.job, *im.image32, distance, angle);
    if (im.image8) ok &= MotionBlur8(run.job, *im.image8, distance, angle);
    return ok;
}

}  // namespace

TFilterResult ApplyMotionBlurFilter(KeshelCanvas& canvas, double distance, double angle,
                                    TProgressFunc progress, const char* label) {
    TMotionBlurSteps steps;
    if (!GetMotionBlurSteps(distance, angle, steps)) return TFilterResult::kRefused;
    if (!canvas.IsValid() || !CanFilterSingleTarget(canvas, 8)) return TFilterResult::kNoTarget;
    return ApplyFilterToActiveLayer(canvas, label, progress, [=](TFilterRun& run) {
        const uint64_t stamp = run.layer->GetChangeStamp();
        if (!BlurImages(run, distance, angle)) return false;
        const_cast<CMangaLayer*>(run.layer)->SetChangeStamp(stamp + 1);
        return true;
    });
}

void PreviewMotionBlurFilter(KeshelCanvas& canvas, double distance, double angle) {
    TMotionBlurSteps steps;
    if (!GetMotionBlurSteps(distance, angle, steps)) return;
    PreviewFilterOnActiveLayer(canvas, [=](TFilterRun& run) {
        const double d = run.Scaled(distance);
        // Too short at this level to move anything: the copy shows as it is.
        if (d < kMinMotionBlurDistance) return true;
        return BlurImages(run, d, angle);
    });
}

}  // namespace neet
