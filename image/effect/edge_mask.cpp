// The watercolour edge kernels. Every pass runs one job per tile and each job writes only its
// own tile, so the result is the same on any number of threads: the spread first writes its
// gains into a scratch image and merges them after, because its jobs read their neighbours.
#include "image/effect/edge_mask.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/system/index_queue.h"
#include "base/system/parallel.h"
#include "image/pixel/blend.h"
#include "image/pixel/color_space.h"
#include "image/spans/paint_init.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

constexpr int kTile = 128;

using Tiled8 = CImageTile<CImage8, 128>;
using Tiled32 = CImageTile<CImage32, 128>;
using Tiled64 = CImageTile<CImage64, 128>;

// Runs job once for each record on the shared index queue. A whole layer makes a thousand small
// tile jobs: handed out in rounds of one a thread, each round waking its workers and waiting for
// its slowest job, they spent more time in hand-offs than in work.
template <class Record>
void RunEdgeJobs(std::vector<Record>& records, TParallelJobFunc job) {
    struct TRun {
        Record* records;
        TParallelJobFunc job;
    } run{records.data(), job};
    const TIndexJobFunc call = [](void* context, int64_t index) {
        const TRun& r = *static_cast<const TRun*>(context);
        TParallelFuncParam param;
        param.item = &r.records[index];
        r.job(&param);
    };
    RunIndexQueueLingering(call, &run, int64_t(records.size()), 0);
}

// Spread weights by reach: entry k for a distance of k pixels.
constexpr uint8_t kSpreadWeights[kEdgeSpreadMax + 1][kEdgeSpreadMax + 1] = {
    {255},
    {255, 128},
    {255, 255, 127},
    {255, 255, 170, 85},
    {255, 255, 255, 170, 85},
    {255, 255, 255, 189, 126, 63},
    {255, 255, 255, 255, 189, 126, 63},
    {255, 255, 255, 255, 204, 153, 102, 51},
    {255, 255, 255, 255, 255, 204, 153, 102, 51},
    {255, 255, 255, 255, 255, 210, 168, 126, 84, 42},
    {255, 255, 255, 255, 255, 255, 210, 168, 126, 84, 42},
};

// The image area a rectangle names, clipped; false when nothing is left.
bool ClipArea(const TRect* rect, int width, int height, TRect& out) {
    if (width <= 0 || height <= 0) return false;
    if (!rect) {
        out = TRect(width, height);
        return true;
    }
    out = TRect::Intersect(*rect, TRect(width, height));
    return out.w > 0 && out.h > 0;
}

template <class Img>
struct TAlphaOf;
template <>
struct TAlphaOf<Tiled32> {
    using Pixel = uint32_t;
    static constexpr int kShift = 0;
    static int Get(Pixel p) { return int(p >> 24); }
};
template <>
struct TAlphaOf<Tiled64> {
    using Pixel = uint64_t;
    static constexpr int kShift = 8;
    static int Get(Pixel p) { return int(p >> 48); }
};

// The edge value from a pixel's alpha and its four neighbours'.
template <int Shift>
inline int EdgeFromAlphas(int a, int left, int right, int up, int down, const int curve[256]) {
    if (a == 0) return 0;
    int g = (std::abs(left - right) >> Shift) + (std::abs(up - down) >> Shift);
    if (g == 0) return 0;
    if (left == 0 || right == 0 || up == 0 || down == 0) g += 255;
    return curve[g < 255 ? g : 255];
}

template <class Img>
int EdgeValueT(const Img& image, int x, int y, const int curve[256], bool ignoreBorder) {
    using A = TAlphaOf<Img>;
    if (ignoreBorder && (x == 0 || y == 0 || x == image.width - 1 || y == image.height - 1))
        return 0;
    return EdgeFromAlphas<A::kShift>(A::Get(image.GetPixel(x, y)), A::Get(image.GetPixel(x - 1, y)),
                                     A::Get(image.GetPixel(x + 1, y)),
                                     A::Get(image.GetPixel(x, y - 1)),
                                     A::Get(image.GetPixel(x, y + 1)), curve);
}

#if defined(__SSE2__)
// Whether any of eight pixels from c (alphas in 16-bit lanes, with the rows above and below)
// could have an edge: an alpha that is not 0 with a horizontal or vertical difference that
// survives the shift.
template <int Shift>
inline bool MayHaveEdge8(const uint16_t* c, const uint16_t* up, const uint16_t* down) {
    const auto load = [](const uint16_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    const auto distance = [](__m128i a, __m128i b) {
        return _mm_or_si128(_mm_subs_epu16(a, b), _mm_subs_epu16(b, a));
    };
    const __m128i zero = _mm_setzero_si128();
    const __m128i g = _mm_or_si128(_mm_srli_epi16(distance(load(c - 1), load(c + 1)), Shift),
                                   _mm_srli_epi16(distance(load(up), load(down)), Shift));
    // Lanes that are clear or have no difference are all ones here.
    const __m128i quiet = _mm_or_si128(_mm_cmpeq_epi16(load(c), zero), _mm_cmpeq_epi16(g, zero));
    return _mm_movemask_epi8(quiet) != 0xFFFF;
}
#endif

template <class Img>
struct TExtractJob {
    const Img* image = nullptr;
    Tiled8* mask = nullptr;
    const int* curve = nullptr;
    TRect area;
    int column = 0;
    int row = 0;
    int threshold = 0;
    bool ignoreBorder = false;
    bool ok = true;
};

// One tile: alphas with a one-pixel frame read through the image, then the values of the
// tile's part of the area; the mask tile is asked for only when some value passes.
template <class Img>
void RunExtractJob(TParallelFuncParam* param) {
    using A = TAlphaOf<Img>;
    auto& job = *static_cast<TExtractJob<Img>*>(GetParallelParam(param, nullptr, nullptr, nullptr));
    const Img& image = *job.image;
    const int index = job.column + job.row * image.columns;
    const auto* tile = image.tiles[index];
    const typename A::Pixel* pixels =
        tile ? reinterpret_cast<const typename A::Pixel*>(tile->pixels) : nullptr;
    const int fillAlpha = A::Get(image.fills[index]);
    const int tx = job.column * kTile, ty = job.row * kTile;
    constexpr int kSide = kTile + 2;
    uint16_t alpha[kSide * kSide];
    for (int y = -1; y <= kTile; ++y) {
        uint16_t* line = alpha + (y + 1) * kSide + 1;
        const bool inner = y >= 0 && y < kTile;
        line[-1] = uint16_t(A::Get(image.GetPixel(tx - 1, ty + y)));
        line[kTile] = uint16_t(A::Get(image.GetPixel(tx + kTile, ty + y)));
        if (!inner) {
            for (int x = 0; x < kTile; ++x)
                line[x] = uint16_t(A::Get(image.GetPixel(tx + x, ty + y)));
        } else if (pixels) {
            const typename A::Pixel* src = pixels + y * kTile;
            for (int x = 0; x < kTile; ++x) line[x] = uint16_t(A::Get(src[x]));
        } else {
            std::fill_n(line, kTile, uint16_t(fillAlpha));
        }
    }
    // Pixels past the image's right or bottom edge read as alpha 0.
    const int x0 = std::max(job.area.x, tx) - tx, x1 = std::min(job.area.Right(), tx + kTile) - tx;
    const int y0 = std::max(job.area.y, ty) - ty, y1 = std::min(job.area.Bottom(), ty + kTile) - ty;
    for (int y = std::max(0, image.height - ty); y <= kTile; ++y)
        std::fill_n(alpha + (y + 1) * kSide, kSide, uint16_t(0));
    for (int x = std::max(0, image.width - tx); x <= kTile; ++x)
        for (int y = -1; y <= kTile; ++y) alpha[(y + 1) * kSide + x + 1] = 0;
    uint8_t values[kTile * kTile];
    bool any = false;
    const int lastX = image.width - 1 - tx, lastY = image.height - 1 - ty;
    for (int y = y0; y < y1; ++y) {
        const uint16_t* c = alpha + (y + 1) * kSide + 1;
        const uint16_t* up = c - kSide;
        const uint16_t* down = c + kSide;
        uint8_t* out = values + y * kTile;
        const bool borderRow = job.ignoreBorder && (y + ty == 0 || y == lastY);
        const auto edge = [&](int x) {
            int v = EdgeFromAlphas<A::kShift>(c[x], c[x - 1], c[x + 1], up[x], down[x], job.curve);
            if (job.ignoreBorder && (borderRow || x + tx == 0 || x == lastX)) v = 0;
            const bool pass = v > job.threshold;
            out[x] = uint8_t(pass ? v : 0);
            any = any || pass;
        };
        int x = x0;
#if defined(__SSE2__)
        // Most runs of a painted layer are flat or clear: eight pixels whose alphas do not change
        // across them have no edge, and only the others take the per-pixel rule.
        for (; x + 8 <= x1; x += 8) {
            if (MayHaveEdge8<A::kShift>(c + x, up + x, down + x)) {
                for (int k = x; k < x + 8; ++k) edge(k);
            } else {
                std::memset(out + x, 0, 8);
            }
        }
#endif
        for (; x < x1; ++x) edge(x);
    }
    if (!any) return;
    CImage8* m = job.mask->GetTile(job.column, job.row);
    if (!m) {
        job.ok = false;
        return;
    }
    for (int y = y0; y < y1; ++y) {
        const uint8_t* src = values + y * kTile;
        uint8_t* dst = m->pixels + y * kTile;
        for (int x = x0; x < x1; ++x)
            if (src[x]) dst[x] = src[x];
    }
}

template <class Img>
bool ExtractT(const Img& image, Tiled8& mask, const TRect* rect, int threshold,
              const TEdgeEffectParam& param) {
    if (mask.width != image.width || mask.height != image.height) return false;
    TRect area;
    if (!ClipArea(rect, image.width, image.height, area)) return true;
    int curve[256];
    MakeEdgeCurve(curve);
    std::vector<TExtractJob<Img>> jobs;
    const int c0 = area.x / kTile, c1 = (area.Right() - 1) / kTile;
    const int r0 = area.y / kTile, r1 = (area.Bottom() - 1) / kTile;
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const int index = c + r * image.columns;
            // A tile of one transparent value has no edge of its own; its neighbours see it.
            if (!image.tiles[index] && TAlphaOf<Img>::Get(image.fills[index]) == 0) continue;
            TExtractJob<Img> job;
            job.image = &image;
            job.mask = &mask;
            job.curve = curve;
            job.area = area;
            job.column = c;
            job.row = r;
            job.threshold = threshold;
            job.ignoreBorder = param.ignoreBorder;
            jobs.push_back(job);
        }
    }
    RunEdgeJobs(jobs, &RunExtractJob<Img>);
    bool ok = true;
    for (const auto& job : jobs) ok = ok && job.ok;
    return ok;
}

// Copies the mask pixels of row y, columns [x0, x1), into dst (positions past the image read 0).
void LoadMaskRow(const Tiled8& mask, int y, int x0, int x1, uint8_t* dst) {
    if (y < 0 || y >= mask.height) {
        std::fill(dst, dst + (x1 - x0), uint8_t(0));
        return;
    }
    int x = x0;
    while (x < x1) {
        if (x < 0 || x >= mask.width) {
            dst[x - x0] = 0;
            ++x;
            continue;
        }
        const int c = x / kTile;
        const int end = std::min({x1, (c + 1) * kTile, mask.width});
        const int index = c + (y / kTile) * mask.columns;
        const CImage8* tile = mask.tiles[index];
        if (tile)
            std::memcpy(dst + (x - x0), tile->pixels + (y % kTile) * kTile + (x % kTile),
                        size_t(end - x));
        else
            std::fill(dst + (x - x0), dst + (end - x0), mask.fills[index]);
        x = end;
    }
}

// What a tap k pixels away offers for each mask value: the fall-off weight applied once here,
// so the tap loops neither divide nor test the setting.
using TSpreadTable = uint8_t[kEdgeSpreadMax + 1][256];

void MakeSpreadTable(const uint8_t* weights, bool falloff, TSpreadTable& table) {
    for (int k = 0; k <= kEdgeSpreadMax; ++k)
        for (int v = 0; v < 256; ++v) table[k][v] = uint8_t(falloff ? weights[k] * v / 255 : v);
}

// The weight each tap distance offers with: 255 (the value itself) where nothing falls off.
using TSpreadWeights = uint16_t[kEdgeSpreadMax + 1];

void MakeSpreadWeights(const uint8_t* weights, bool falloff, TSpreadWeights& out) {
    for (int k = 0; k <= kEdgeSpreadMax; ++k) out[k] = falloff ? weights[k] : 255;
}

// out[i] for i in [0, count): the largest of src[i] and the offers of the taps k = 1..n steps
// away on either side. Sixteen values at a time in byte lanes where SSE2 is there, the product
// w v divided by 255 in 16-bit lanes as ((t + 1) + ((t + 1) >> 8)) >> 8, which is exact up to
// 255 x 255; the table for the rest.
void SpreadRow(const uint8_t* src, ptrdiff_t step, int count, int n, const TSpreadWeights& weights,
               const TSpreadTable& offer, uint8_t* out) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
    for (; i + 16 <= count; i += 16) {
        __m128i best = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        for (int k = 1; k <= n; ++k) {
            __m128i m =
                _mm_max_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i - k * step)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + k * step)));
            if (weights[k] != 255) {
                const __m128i w = _mm_set1_epi16(int16_t(weights[k]));
                __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(m, zero), w), one);
                __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(m, zero), w), one);
                lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
                hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
                m = _mm_packus_epi16(lo, hi);
            }
            best = _mm_max_epu8(best, m);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), best);
    }
#endif
    for (; i < count; ++i) {
        int best = src[i];
        // The offers grow with the value, so the larger of a pair is the one to weigh.
        for (int k = 1; k <= n; ++k)
            best = std::max(best, int(offer[k][std::max(src[i - k * step], src[i + k * step])]));
        out[i] = uint8_t(best);
    }
}

struct TSpreadJob {
    const Tiled8* mask = nullptr;
    Tiled8* gains = nullptr;
    const TSpreadTable* offers = nullptr;
    const TSpreadWeights* weights = nullptr;
    int reach = 0;
    TRect area;        // the rows that offer along rows, the columns that receive
    int sourceX0 = 0;  // columns that offer along rows: the area's tile range
    int sourceX1 = 0;
    int column = 0;
    int row = 0;
    bool ok = true;
};

// Gathers the separable dilation for one destination tile and stores, in the gains image, the
// pixels it raises.
void RunSpreadJob(TParallelFuncParam* param) {
    auto& job = *static_cast<TSpreadJob*>(GetParallelParam(param, nullptr, nullptr, nullptr));
    const Tiled8& mask = *job.mask;
    const int n = job.reach;
    const int tx = job.column * kTile, ty = job.row * kTile;
    const int dx0 = std::max(tx, job.area.x), dx1 = std::min(tx + kTile, job.area.Right());
    const int dy0 = std::max({ty, job.area.y - n, 0});
    const int dy1 = std::min({ty + kTile, job.area.Bottom() + n, mask.height});
    if (dx0 >= dx1 || dy0 >= dy1) return;
    const int bw = (dx1 - dx0) + 2 * n, bh = (dy1 - dy0) + 2 * n;
    constexpr int kMaxSide = kTile + 2 * kEdgeSpreadMax;
    uint8_t source[kMaxSide * kMaxSide];
    uint8_t across[kMaxSide * kTile];
    for (int j = 0; j < bh; ++j) {
        const int y = dy0 - n + j;
        uint8_t* line = source + j * bw;
        if (y < job.area.y || y >= job.area.Bottom()) {
            std::fill_n(line, bw, uint8_t(0));
            continue;
        }
        LoadMaskRow(mask, y, dx0 - n, dx1 + n, line);
        for (int i = 0; i < bw; ++i) {
            const int x = dx0 - n + i;
            if (x < job.sourceX0 || x >= job.sourceX1) line[i] = 0;
        }
    }
    const int w = dx1 - dx0;
    const TSpreadTable& offer = *job.offers;
    for (int j = 0; j < bh; ++j)
        SpreadRow(source + j * bw + n, 1, w, n, *job.weights, offer, across + j * w);
    CImage8* out = nullptr;
    for (int y = dy0; y < dy1; ++y) {
        uint8_t current[kTile], gathered[kTile];
        LoadMaskRow(mask, y, dx0, dx1, current);
        SpreadRow(across + (y - dy0 + n) * w, w, w, n, *job.weights, offer, gathered);
        for (int i = 0; i < w; ++i) {
            const int best = gathered[i];
            if (best <= current[i]) continue;
            if (!out) {
                out = job.gains->GetTile(job.column, job.row);
                if (!out) {
                    job.ok = false;
                    return;
                }
            }
            out->pixels[(y - ty) * kTile + (dx0 - tx) + i] = uint8_t(best);
        }
    }
}

struct TMergeJob {
    Tiled8* mask = nullptr;
    const Tiled8* gains = nullptr;
    int column = 0;
    int row = 0;
    bool ok = true;
};

void RunMergeJob(TParallelFuncParam* param) {
    auto& job = *static_cast<TMergeJob*>(GetParallelParam(param, nullptr, nullptr, nullptr));
    const CImage8* gain = job.gains->tiles[job.column + job.row * job.gains->columns];
    CImage8* tile = job.mask->GetTile(job.column, job.row);
    if (!tile) {
        job.ok = false;
        return;
    }
    for (int i = 0; i < kTile * kTile; ++i)
        tile->pixels[i] = std::max(tile->pixels[i], gain->pixels[i]);
}

template <class Pixel>
struct TPaintJob {
    CImageTile<std::conditional_t<sizeof(Pixel) == 4, CImage32, CImage64>, 128>* output = nullptr;
    const Tiled8* mask = nullptr;
    const TEdgeEffectParam* param = nullptr;
    TRect area;
    int column = 0;
    int row = 0;
};

template <class Pixel>
void RunPaintJob(TParallelFuncParam* param) {
    auto& job = *static_cast<TPaintJob<Pixel>*>(GetParallelParam(param, nullptr, nullptr, nullptr));
    const int index = job.column + job.row * job.mask->columns;
    const CImage8* m = job.mask->tiles[index];
    auto* tile = job.output->tiles[index];
    if (!m || !tile) return;
    job.output->TouchTile(index);
    Pixel* pixels = reinterpret_cast<Pixel*>(tile->pixels);
    const int tx = job.column * kTile, ty = job.row * kTile;
    const int x0 = std::max(job.area.x, tx) - tx, x1 = std::min(job.area.Right(), tx + kTile) - tx;
    const int y0 = std::max(job.area.y, ty) - ty, y1 = std::min(job.area.Bottom(), ty + kTile) - ty;
    // A stroke's rim is mostly one colour at a few mask values: the last pixel painted is
    // remembered, and an equal pixel at the same value takes its result.
    Pixel lastIn = 0, lastOut = 0;
    int lastMask = 0;
    for (int y = y0; y < y1; ++y) {
        const uint8_t* src = m->pixels + y * kTile;
        Pixel* dst = pixels + y * kTile;
        for (int x = x0; x < x1; ++x) {
            if (!src[x]) continue;
            if (src[x] == lastMask && dst[x] == lastIn) {
                dst[x] = lastOut;
                continue;
            }
            lastIn = dst[x];
            lastMask = src[x];
            if constexpr (sizeof(Pixel) == 4)
                dst[x] = PaintEdgePixel32(dst[x], src[x], *job.param);
            else
                dst[x] = PaintEdgePixel64(dst[x], src[x], *job.param);
            lastOut = dst[x];
        }
    }
}

template <class Img, class Pixel>
bool PaintT(Img& output, const Tiled8& mask, const TEdgeEffectParam& param, const TRect* rect,
            const Img* holder) {
    if (output.width != mask.width || output.height != mask.height) return false;
    if (!holder) holder = &output;
    if (holder->width != output.width || holder->height != output.height) return false;
    TRect area;
    if (!ClipArea(rect, mask.width, mask.height, area)) return true;
    if (param.kind != 0 && param.kind != 1) return true;
    std::vector<TPaintJob<Pixel>> jobs;
    const int c0 = area.x / kTile, c1 = (area.Right() - 1) / kTile;
    const int r0 = area.y / kTile, r1 = (area.Bottom() - 1) / kTile;
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            if (!mask.IsTileAllocated(c, r) || !output.IsTileAllocated(c, r) ||
                !holder->IsTileAllocated(c, r))
                continue;
            TPaintJob<Pixel> job;
            job.output = &output;
            job.mask = &mask;
            job.param = &param;
            job.area = area;
            job.column = c;
            job.row = r;
            jobs.push_back(job);
        }
    }
    RunEdgeJobs(jobs, &RunPaintJob<Pixel>);
    return true;
}

// The rim's strength applied to a mask value.
inline int RimAmount(int m, int strength) {
    if (strength >= 255) return m;
    const int sm = strength * m + 1;
    return ((sm >> 8) + sm) >> 8;
}

}  // namespace

void MakeEdgeCurve(int curve[256]) {
    for (int i = 0; i < 256; ++i) curve[i] = int(255.0 * std::pow(i / 255.0, 2.5));
}

int EdgeSpreadReach(int width) {
    return width < 2 ? 0 : std::min(width - 1, kEdgeSpreadMax);
}

const uint8_t* EdgeSpreadWeights(int n) {
    return kSpreadWeights[std::clamp(n, 0, kEdgeSpreadMax)];
}

int EdgeValue32(const Tiled32& image, int x, int y, const int curve[256], bool ignoreBorder) {
    return EdgeValueT(image, x, y, curve, ignoreBorder);
}

int EdgeValue64(const Tiled64& image, int x, int y, const int curve[256], bool ignoreBorder) {
    return EdgeValueT(image, x, y, curve, ignoreBorder);
}

bool ExtractEdgeMask32(const Tiled32& image, Tiled8& mask, const TRect* rect, int threshold,
                       const TEdgeEffectParam& param) {
    return ExtractT(image, mask, rect, threshold, param);
}

bool ExtractEdgeMask64(const Tiled64& image, Tiled8& mask, const TRect* rect, int threshold,
                       const TEdgeEffectParam& param) {
    return ExtractT(image, mask, rect, threshold, param);
}

bool SpreadEdgeMask(Tiled8& mask, const TEdgeEffectParam& param, const TRect* rect) {
    const int n = EdgeSpreadReach(param.width);
    TRect area;
    if (n == 0 || !ClipArea(rect, mask.width, mask.height, area)) return true;
    Tiled8 gains;
    if (!gains.Resize(mask.width, mask.height)) return false;
    const int c0 = area.x / kTile, c1 = (area.Right() - 1) / kTile;
    const int sourceX0 = c0 * kTile, sourceX1 = std::min((c1 + 1) * kTile, mask.width);
    const int r0 = std::max(area.y - n, 0) / kTile;
    const int r1 = (std::min(area.Bottom() + n, mask.height) - 1) / kTile;
    TSpreadTable offers;
    MakeSpreadTable(EdgeSpreadWeights(n), param.falloff, offers);
    TSpreadWeights weights;
    MakeSpreadWeights(EdgeSpreadWeights(n), param.falloff, weights);
    std::vector<TSpreadJob> jobs;
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            // Reach is under a tile, so only the eight neighbours can offer.
            if (mask.CountTilesAround(c, r, 1) == 0) continue;
            TSpreadJob job;
            job.mask = &mask;
            job.gains = &gains;
            job.offers = &offers;
            job.weights = &weights;
            job.reach = n;
            job.area = area;
            job.sourceX0 = sourceX0;
            job.sourceX1 = sourceX1;
            job.column = c;
            job.row = r;
            jobs.push_back(job);
        }
    }
    RunEdgeJobs(jobs, &RunSpreadJob);
    bool ok = true;
    for (const TSpreadJob& job : jobs) ok = ok && job.ok;
    std::vector<TMergeJob> merges;
    for (const TSpreadJob& job : jobs) {
        if (!gains.IsTileAllocated(job.column, job.row)) continue;
        TMergeJob merge;
        merge.mask = &mask;
        merge.gains = &gains;
        merge.column = job.column;
        merge.row = job.row;
        merges.push_back(merge);
    }
    RunEdgeJobs(merges, &RunMergeJob);
    for (const TMergeJob& merge : merges) ok = ok && merge.ok;
    return ok;
}

uint32_t PaintEdgePixel32(uint32_t pixel, int m, const TEdgeEffectParam& param) {
    if (param.kind != 0 && param.kind != 1) return pixel;
    const int h = RimAmount(m, param.strength);
    TPixel32 p = TPixel32::FromWord(pixel);
    float hue = 0.0f, saturation = 0.0f, value = 0.0f;
    RgbToHsv(pixel, hue, saturation, value);
    if (saturation != 0.0f) {
        saturation = std::min(saturation + float(h) / 255.0f * 0.25f, 1.0f);
        uint8_t bgr[3];
        HsvToRgb(hue, saturation, value, bgr);
        p.b = bgr[0];
        p.g = bgr[1];
        p.r = bgr[2];
    }
    BlendNormal32(p, TPixel32::FromWord(0xFF000000u), uint8_t(param.kind == 0 ? h / 10 : h / 3));
    return p.ToWord();
}

uint64_t PaintEdgePixel64(uint64_t pixel, int m, const TEdgeEffectParam& param) {
    if (param.kind != 0 && param.kind != 1) return pixel;
    const int h = RimAmount(m, param.strength);
    TPixel64 p = TPixel64::FromWord(pixel);
    float hue = 0.0f, saturation = 0.0f, value = 0.0f;
    Pixel64ToHSV(p, hue, saturation, value);
    if (saturation != 0.0f) {
        saturation = std::min(saturation + float(h) / 255.0f * 0.25f, 1.0f);
        TRgb16 rgb;
        HSVToRGB16(hue, saturation, value, rgb);
        StoreRgb(rgb, p);
    }
    const int cover = (param.kind == 0 ? h / 10 : h / 3) * 256;
    BlendNormal64(p, TPixel64::FromWord(0xFFFF000000000000ull), uint16_t(cover));
    return p.ToWord();
}

bool PaintEdge32(Tiled32& output, const Tiled8& mask, const TEdgeEffectParam& param,
                 const TRect* rect, const Tiled32* holder) {
    return PaintT<Tiled32, uint32_t>(output, mask, param, rect, holder);
}

bool PaintEdge64(Tiled64& output, const Tiled8& mask, const TEdgeEffectParam& param,
                 const TRect* rect, const Tiled64* holder) {
    return PaintT<Tiled64, uint64_t>(output, mask, param, rect, holder);
}

}  // namespace neet
