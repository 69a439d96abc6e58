// Motion blur kernels: the destination tiles are chosen and allocated on the calling thread, then
// each tile is blurred from the unchanged source by whichever slot takes it next, through a
// padded copy of the source around the tile in the slot's scratch.
#include "filters/kernels/motion_blur.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/system/index_queue.h"
#include "base/system/parallel.h"
#include "canvas/input/canvas.h"
#include "engine/layer/layer.h"
#include "filters/kernels/kernel_rows.h"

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
// scratch, which belongs to one slot at a time.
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
    // 32 bits with sums that fit 31 bits: the inner pixels add premultiplied lanes (below).
    bool lanes = false;
    std::vector<std::unique_ptr<uint64_t[]>> laneScratch;  // one per thread slot
    std::vector<int32_t> laneOffsets;  // the taps' offsets, an even count (a last tap of weight 0)
    std::vector<int16_t> laneWeights;  // per pair of taps their two weights 4 times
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

// The source square from (x0, y0), side by side, 0 outside the image, read a tile segment at a
// time.
template <class Img>
void CopySquare(const Img& src, int x0, int y0, int side, typename Img::Pixel* out) {
    using P = typename Img::Pixel;
    constexpr int N = Img::kTileSize;
    for (int by = 0; by < side; ++by, out += side) {
        const int y = y0 + by;
        if (y < 0 || y >= src.height) {
            std::fill(out, out + side, P(0));
            continue;
        }
        const int row = (y / N) * src.columns;
        int x = x0;
        P* o = out;
        for (; x < x0 + side && x < 0; ++x) *o++ = P(0);
        while (x < x0 + side && x < src.width) {
            const int end = std::min({x0 + side, src.width, (x | (N - 1)) + 1});
            const int index = x / N + row;
            if (const auto* tile = src.tiles[index]) {
                const P* pixels = reinterpret_cast<const P*>(tile->pixels) + (y & (N - 1)) * N;
                o = std::copy(pixels + (x & (N - 1)), pixels + (x & (N - 1)) + (end - x), o);
            } else {
                o = std::fill_n(o, end - x, src.fills[index]);
            }
            x = end;
        }
        std::fill(o, out + side, P(0));
    }
}

// A 32-bit pixel as four 16-bit lanes A B, A G, A R and A (each at most 255 x 255), less 32768 so
// that they pass for signed: two taps are then one multiply-add of their interleaved lanes by
// their weights, and the sums are the kernel's colour sums and T less 32768 times the weights.
inline uint64_t PremultipliedLanes(uint32_t p) {
    const uint64_t a = p >> 24;
    return ((a * (p & 255)) | (a * ((p >> 8) & 255)) << 16 | (a * ((p >> 16) & 255)) << 32 |
            a << 48) ^
           0x8000800080008000ull;
}

// Taps of inner pixels (all inside the image) from the lanes, two pixels and two taps at a time,
// and their results as BlurPixel<.., false> gives them: sums below 2^31, so each integer quotient
// is the truncated quotient of the doubles (exact for quotients below 2^16).
#if defined(__SSE2__)
struct TLaneSums {
    __m128i first, second;  // four 32-bit sums of each pixel
};

inline TLaneSums AddLaneTaps(const TMotionRun<CImageTile32>& run, const uint64_t* centre) {
    __m128i first = _mm_setzero_si128(), second = _mm_setzero_si128();
    const int32_t* offsets = run.laneOffsets.data();
    const int16_t* weights = run.laneWeights.data();
    const size_t pairs = run.laneOffsets.size() / 2;
    for (size_t q = 0; q < pairs; ++q) {
        const __m128i u =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(centre + offsets[2 * q]));
        const __m128i v =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(centre + offsets[2 * q + 1]));
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 8 * q));
        first = _mm_add_epi32(first, _mm_madd_epi16(_mm_unpacklo_epi16(u, v), w));
        second = _mm_add_epi32(second, _mm_madd_epi16(_mm_unpackhi_epi16(u, v), w));
    }
    // Every tap of an inner pixel counts: the lanes' offset comes back as 32768 W.
    const __m128i bias = _mm_set1_epi32(int32_t(run.totalWeight * 32768));
    return {_mm_add_epi32(first, bias), _mm_add_epi32(second, bias)};
}

inline uint32_t LaneResult(__m128i sums, double totalWeight, uint32_t last) {
    alignas(16) int32_t s[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(s), sums);
    if (s[3] == 0) return last & 0x00FFFFFFu;
    const double t = double(s[3]);
    return uint32_t(t / totalWeight) << 24 | uint32_t(double(s[2]) / t) << 16 |
           uint32_t(double(s[1]) / t) << 8 | uint32_t(double(s[0]) / t);
}
#endif

template <class Img>
typename Img::Pixel MaskedPixel(const CImageFilter& filter, typename Img::Pixel o,
                                typename Img::Pixel v, int x, int y) {
    if (!filter.mask) return v;
    return kernels::Cover<Img>(v, o, filter.mask->GetPixel(x + filter.offsetX, y + filter.offsetY));
}

// The inner pixels [i0, i1) of row j through the lanes; false where the run has none.
template <class Img>
bool BlurInnerByLanes(const TMotionRun<Img>& run, const TMotionTile<Img>& job, int slot, int j,
                      int i0, int i1) {
#if defined(__SSE2__)
    if constexpr (Img::kBitsPerPixel == 32) {
        if (!run.lanes) return false;
        const int pad = run.pad, side = run.side;
        const uint32_t* raw = run.scratch[size_t(slot)].get() + (j + pad) * side + pad;
        const uint64_t* lanes = run.laneScratch[size_t(slot)].get() + (j + pad) * side + pad;
        const int32_t lastOffset = run.offset.back();
        const double total = double(run.totalWeight);
        const CImageFilter& filter = *run.filter;
        const int y = job.originY + j;
        uint32_t* out = job.pixels + j * kTile;
        int i = i0;
        for (; i < i1; i += 2) {
            const TLaneSums sums = AddLaneTaps(run, lanes + i);
            out[i] =
                MaskedPixel<Img>(filter, raw[i], LaneResult(sums.first, total, raw[i + lastOffset]),
                                 job.originX + i, y);
            // The pair's second pixel may lie past the inner ones (its sums are then unused).
            if (i + 1 < i1)
                out[i + 1] = MaskedPixel<Img>(
                    filter, raw[i + 1], LaneResult(sums.second, total, raw[i + 1 + lastOffset]),
                    job.originX + i + 1, y);
        }
        return true;
    }
#endif
    (void)run, (void)job, (void)slot, (void)j, (void)i0, (void)i1;
    return false;
}

template <class Img>
void BlurTile(const TMotionTile<Img>* job, int slot) {
    const TMotionRun<Img>& run = *job->run;
    using P = typename Img::Pixel;
    P* padded = run.scratch[size_t(slot)].get();
    const Img& src = *run.source;
    const int pad = run.pad, side = run.side;
    CopySquare(src, job->originX - pad, job->originY - pad, side, padded);
    if (run.lanes) {
        uint64_t* lanes = run.laneScratch[size_t(slot)].get();
        for (int k = 0; k < side * side; ++k) lanes[k] = PremultipliedLanes(uint32_t(padded[k]));
    }
    const CImageFilter& filter = *run.filter;
    const int tileW = std::min(kTile, src.width - job->originX);
    for (int j = 0; j < kTile && job->originY + j < src.height; ++j) {
        const int y = job->originY + j;
        const bool rowInside = y + run.minDy >= 0 && y + run.maxDy < src.height;
        // The pixels whose taps all lie inside the image.
        int i0 = 0, i1 = 0;
        if (rowInside) {
            i0 = std::clamp(-run.minDx - job->originX, 0, tileW);
            i1 = std::clamp(src.width - run.maxDx - job->originX, i0, tileW);
        }
        if (!BlurInnerByLanes(run, *job, slot, j, i0, i1)) i0 = i1 = 0;
        for (int i = 0; i < tileW; ++i) {
            if (i == i0 && i0 < i1) {
                i = i1 - 1;
                continue;
            }
            const int x = job->originX + i;
            const P* centre = padded + (j + pad) * side + (i + pad);
            const bool inside = rowInside && x + run.minDx >= 0 && x + run.maxDx < src.width;
            P v = inside ? BlurPixel<Img, false>(run, centre, x, y)
                         : BlurPixel<Img, true>(run, centre, x, y);
            if (filter.mask)
                v = kernels::Cover<Img>(
                    v, *centre, filter.mask->GetPixel(x + filter.offsetX, y + filter.offsetY));
            job->pixels[j * kTile + i] = v;
        }
    }
}

// The tiles of a chunk, one queue index each, so the pool sends every worker at once; a call
// takes a free scratch slot for its tile. No more calls run at once than there are slots, so one
// is always free.
template <class Img>
struct TMotionQueue {
    const TMotionTile<Img>* jobs = nullptr;
    std::unique_ptr<std::atomic<bool>[]> busy;
    size_t slots = 0;
};

template <class Img>
void BlurTileAt(void* context, int64_t index) {
    auto* queue = static_cast<TMotionQueue<Img>*>(context);
    for (size_t slot = 0;; slot = (slot + 1) % queue->slots) {
        if (queue->busy[slot].exchange(true, std::memory_order_acquire)) continue;
        BlurTile(&queue->jobs[index], int(slot));
        queue->busy[slot].store(false, std::memory_order_release);
        return;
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
#if defined(__SSE2__)
    // Each lane sum is at most 255 x 255 x the total weight; the weights go in 16-bit lanes.
    run.lanes = Img::kBitsPerPixel == 32 && run.totalWeight * 255 * 255 < (int64_t(1) << 31) &&
                *std::max_element(run.weight.begin(), run.weight.end()) < 32768;
#endif
    if (run.lanes) {
        run.laneOffsets = run.offset;
        std::vector<int32_t> weights = run.weight;
        if (weights.size() % 2) {
            run.laneOffsets.push_back(0);
            weights.push_back(0);
        }
        for (size_t k = 0; k < weights.size(); k += 2)
            for (int n = 0; n < 4; ++n) {
                run.laneWeights.push_back(int16_t(weights[k]));
                run.laneWeights.push_back(int16_t(weights[k + 1]));
            }
        run.laneScratch.resize(slots);
        for (auto& s : run.laneScratch) {
            // One pixel more: the last pair of a row may read its second pixel's taps.
            s.reset(new (std::nothrow) uint64_t[size_t(run.side) * size_t(run.side) + 1]);
            if (!s) return false;
        }
    }
    // The progress hears (and may stop the run) between chunks of tiles, on the calling thread.
    const size_t chunk = slots * 8;
    const int chunks = int((jobs.size() + chunk - 1) / chunk);
    TMotionQueue<Img> queue;
    queue.busy.reset(new (std::nothrow) std::atomic<bool>[slots]);
    if (!queue.busy) return false;
    for (size_t k = 0; k < slots; ++k) queue.busy[k].store(false, std::memory_order_relaxed);
    queue.slots = slots;
    for (int c = 0; c < chunks; ++c) {
        queue.jobs = jobs.data() + size_t(c) * chunk;
        const size_t count = std::min(jobs.size() - size_t(c) * chunk, chunk);
        RunIndexQueue(&BlurTileAt<Img>, &queue, int64_t(count), int(slots));
        if (!ReportProgress(filter.progress, c, chunks)) return false;
    }
    return true;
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
    return run.images.image.Visit([&](auto& image) {
        constexpr int kDepth = kTileDepth<decltype(image)>;
        if constexpr (kDepth == 64) return MotionBlur64(run.job, image, distance, angle);
        if constexpr (kDepth == 32) return MotionBlur32(run.job, image, distance, angle);
        if constexpr (kDepth == 8) return MotionBlur8(run.job, image, distance, angle);
        return true;
    });
}

}  // namespace

TFilterResult ApplyMotionBlurFilter(CMangaController& frame, double distance, double angle,
                                    TProgressFunc progress, const char* label) {
    TMotionBlurSteps steps;
    if (!GetMotionBlurSteps(distance, angle, steps)) return TFilterResult::kRefused;
    if (!IsFrameReady(frame) || !CanFilterSingleTarget(frame, 8)) return TFilterResult::kNoTarget;
    return ApplyFilterToActiveLayer(frame, label, progress, [=](TFilterRun& run) {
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
