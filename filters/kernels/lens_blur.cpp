// Lens blur runs: the work images, the per-row sliding sweep over the disc's rows (on whole
// numbers from a ring of converted source rows where the sums allow, on doubles otherwise) and
// the two renderers that feed it rows, and the canvas entries that drive a run to its end or by
// slices.
#include "filters/kernels/lens_blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/system/clock.h"
#include "base/system/index_queue.h"
#include "base/system/parallel.h"
#include "canvas/controller/controller.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "canvas/view/view_layer_cache.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "filters/kernels/kernel_rows.h"

namespace neet {

namespace {

template <class Img>
struct TLensChannels {
    static constexpr int kShift = Img::kBitsPerPixel / 4;
    static constexpr uint64_t kTop = (uint64_t(1) << kShift) - 1;
};

// One source row over [lo, hi], the image's first and last pixels repeated beyond its sides,
// read a tile segment at a time and handed to put in order.
template <class Img, class Put>
void ForClampedRow(const Img& src, int sy, int lo, int hi, Put put) {
    using P = typename Img::Pixel;
    constexpr int N = Img::kTileSize;
    const int w = src.width;
    const uint64_t first = src.GetPixel(0, sy), last = src.GetPixel(w - 1, sy);
    int x = lo;
    for (; x <= hi && x < 0; ++x) put(first);
    const int row = (sy / N) * src.columns;
    while (x <= hi && x < w) {
        const int end = std::min({hi, w - 1, (x | (N - 1))});
        const int index = x / N + row;
        if (const auto* tile = src.tiles[index]) {
            const P* pixels = reinterpret_cast<const P*>(tile->pixels) + (sy & (N - 1)) * N;
            for (; x <= end; ++x) put(uint64_t(pixels[x & (N - 1)]));
        } else {
            const uint64_t fill = src.fills[index];
            for (; x <= end; ++x) put(fill);
        }
    }
    for (; x <= hi; ++x) put(last);
}

template <class Img>
void ReadClampedRow(const Img& src, int sy, int lo, int hi, uint64_t* out) {
    ForClampedRow(src, sy, lo, hi, [&out](uint64_t p) { *out++ = p; });
}

#if defined(__SSE2__)
// The rule's pixel at b = 2 on 32 bits, channels two to a register: the same divisions and square
// roots in the same order, so the same doubles.
inline uint64_t SquareMeanPixel32(const TLensWindow& t, double n) {
    const __m128d nn = _mm_set1_pd(n);
    const __m128d ba = _mm_div_pd(_mm_set_pd(t.a, t.b), nn);
    const double mean = _mm_cvtsd_f64(_mm_unpackhi_pd(ba, ba));
    if (mean == 0.0) return 0;
    const __m128d m = _mm_set1_pd(mean), zero = _mm_setzero_pd();
    const __m128d rg = _mm_div_pd(_mm_div_pd(_mm_set_pd(t.g, t.r), nn), m);
    const __m128d bx = _mm_div_pd(ba, m);
    // A base that is not positive gives 0.
    const __m128i rgRoot = _mm_cvttpd_epi32(_mm_and_pd(_mm_sqrt_pd(rg), _mm_cmpgt_pd(rg, zero)));
    const __m128i bRoot = _mm_cvttpd_epi32(_mm_and_pd(_mm_sqrt_pd(bx), _mm_cmpgt_pd(bx, zero)));
    const auto top = [](int v) { return uint64_t(std::min(v, 255)); };
    return top(int(mean)) << 24 | top(_mm_cvtsi128_si32(rgRoot)) << 16 |
           top(_mm_cvtsi128_si32(_mm_srli_si128(rgRoot, 4))) << 8 | top(_mm_cvtsi128_si32(bRoot));
}
#endif

// Whole-number sums hold up to this radius: a pixel's change along the row, one sample in and
// one out per disc row, stays within 32 bits (129 rows of 255 x 255^2).
constexpr int kWholeSumsMaxRadius = 64;

// A 32-bit pixel as the four lanes the windows add: A B^2, A G^2, A R^2 and A, in the order of
// its bytes.
inline void WholeSumLanes(uint64_t p, int32_t* out) {
    const int32_t a = int32_t(p >> 24), r = int32_t((p >> 16) & 255), g = int32_t((p >> 8) & 255),
                  b = int32_t(p & 255);
    out[0] = a * b * b;
    out[1] = a * g * g;
    out[2] = a * r * r;
    out[3] = a;
}

// The totals of one row from converted source rows (rows[s] for disc row s, pixel j of a row
// being the source pixel left - radius + j): the first pixel's windows summed whole, every next
// pixel's totals the last ones plus the samples entering minus those leaving, on integers, so
// that each total is the exact whole number the sliding doubles also reach.
void WholeSumsRow(const int32_t* const* rows, const TDiscSpans& spans, int radius, int width,
                  TLensWindow* totals) {
    const size_t rowCount = spans.size() / 2;
    const int32_t* in[2 * kWholeSumsMaxRadius + 1];
    const int32_t* out[2 * kWholeSumsMaxRadius + 1];
    int64_t total[4] = {0, 0, 0, 0};
    for (size_t s = 0; s < rowCount; ++s) {
        const int x0 = spans[2 * s].first, x1 = spans[2 * s + 1].first;
        for (int j = radius + x0; j <= radius + x1; ++j)
            for (int c = 0; c < 4; ++c) total[c] += rows[s][4 * j + c];
        // Pixel i takes in j = i + radius + x1 and lets go j = i - 1 + radius + x0.
        in[s] = rows[s] + 4 * (radius + x1);
        out[s] = rows[s] + 4 * (radius + x0);
    }
    auto store = [&](int i) {
        totals[i].b = double(total[0]);
        totals[i].g = double(total[1]);
        totals[i].r = double(total[2]);
        totals[i].a = double(total[3]);
    };
    store(0);
#if defined(__SSE2__)
    for (int i = 1; i < width; ++i) {
        __m128i change = _mm_setzero_si128();
        for (size_t s = 0; s < rowCount; ++s) {
            const __m128i enter = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in[s] + 4 * i));
            const __m128i leave =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(out[s] + 4 * (i - 1)));
            change = _mm_add_epi32(change, _mm_sub_epi32(enter, leave));
        }
        alignas(16) int32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), change);
        for (int c = 0; c < 4; ++c) total[c] += lanes[c];
        store(i);
    }
#else
    for (int i = 1; i < width; ++i) {
        int32_t change[4] = {0, 0, 0, 0};
        for (size_t s = 0; s < rowCount; ++s)
            for (int c = 0; c < 4; ++c) change[c] += in[s][4 * i + c] - out[s][4 * (i - 1) + c];
        for (int c = 0; c < 4; ++c) total[c] += change[c];
        store(i);
    }
#endif
}

// One row of the rule. Each disc row's window is filled at the rectangle's left edge and then
// slid along the whole row, one sample in and one out per pixel, adding into the pixels' totals
// disc row after disc row (the order a pixel-by-pixel sweep adds them in). The sample that
// leaves is read again rather than kept in a ring: the same pixel through the same table gives
// the same double.
template <class Img>
struct TLensRow {
    const Img* source = nullptr;
    Img* output = nullptr;
    const TDiscSpans* spans = nullptr;
    const double* powers = nullptr;
    const CImageFilter* job = nullptr;
    int samples = 1;
    double exponent = 2.0;
    int left = 0;
    int width = 0;
    int radius = 0;

    // line holds width + 2 radius pixels, totals width windows.
    void Render(int y, uint64_t* line, TLensWindow* totals) const {
        Sum(y, line, totals);
        Write(y, totals);
    }

    void Sum(int y, uint64_t* line, TLensWindow* totals) const {
        using C = TLensChannels<Img>;
        const Img& src = *source;
        const int maxY = src.height - 1;
        const size_t rowCount = spans->size() / 2;
        const double* pw = powers;
        auto add = [pw](TLensWindow& w, uint64_t p, double sign) {
            const double a = double(p >> (3 * C::kShift));
            w.a += sign * a;
            w.r += sign * (a * pw[(p >> (2 * C::kShift)) & C::kTop]);
            w.g += sign * (a * pw[(p >> C::kShift) & C::kTop]);
            w.b += sign * (a * pw[p & C::kTop]);
        };
        for (int i = 0; i < width; ++i) totals[i] = TLensWindow();
        for (size_t s = 0; s < rowCount; ++s) {
            const int x0 = (*spans)[2 * s].first, x1 = (*spans)[2 * s + 1].first;
            const int sy = std::clamp(y + (*spans)[2 * s].second, 0, maxY);
            const int lo = left + x0, hi = left + width - 1 + x1;
            ReadClampedRow(src, sy, lo, hi, line);
            TLensWindow w;
            for (int k = 0; k <= x1 - x0; ++k) add(w, line[k], 1.0);
            totals[0].a += w.a;
            totals[0].r += w.r;
            totals[0].g += w.g;
            totals[0].b += w.b;
            for (int i = 1; i < width; ++i) {
                // Subtract the leaving sample, then add the entering one, as a ring would.
                add(w, line[i - 1], -1.0);
                add(w, line[i + x1 - x0], 1.0);
                totals[i].a += w.a;
                totals[i].r += w.r;
                totals[i].g += w.g;
                totals[i].b += w.b;
            }
        }
    }

    // The pixels of row y from its totals, through the selection, into the output.
    void Write(int y, const TLensWindow* totals) const {
#if defined(__SSE2__)
        if constexpr (Img::kBitsPerPixel == 32)
            if (exponent == 2.0) return WriteOf<true>(y, totals);
#endif
        WriteOf<false>(y, totals);
    }

    template <bool SquareOf32>
    void WriteOf(int y, const TLensWindow* totals) const {
        using C = TLensChannels<Img>;
        using P = typename Img::Pixel;
        constexpr int N = Img::kTileSize;
        const Img& src = *source;
        const bool square = exponent == 2.0;
        const double inverse = 1.0 / exponent;
        const double n = double(samples);
        auto channel = [&](double sum, double mean) {
            const double c = sum / n / mean;
            if (!(c > 0.0)) return uint64_t(0);
            const double root = square ? std::sqrt(c) : std::pow(c, inverse);
            return std::min(uint64_t(root), C::kTop);
        };
        const int row = y / N;
        for (int x = left; x < left + width;) {
            // One tile's part of the row: written in place, its counter moved once.
            const int end = std::min(left + width, (x | (N - 1)) + 1);
            P* pixels = reinterpret_cast<P*>(output->tiles[x / N + row * output->columns]->pixels) +
                        (y & (N - 1)) * N;
            for (; x < end; ++x) {
                uint32_t m = 255;
                if (job->mask) {
                    m = job->mask->GetPixel(x + job->offsetX, y + job->offsetY);
                    if (m == 0) continue;
                }
                const TLensWindow& t = totals[x - left];
#if defined(__SSE2__)
                if constexpr (SquareOf32) {
                    const P v = P(SquareMeanPixel32(t, n));
                    pixels[x & (N - 1)] =
                        m != 255 ? kernels::TDepthOf<Img>::Mix(v, src.GetPixel(x, y), m) : v;
                    continue;
                }
#endif
                const double mean = t.a / n;
                uint64_t v = 0;
                if (mean != 0.0)
                    v = std::min(uint64_t(mean), C::kTop) << (3 * C::kShift) |
                        channel(t.r, mean) << (2 * C::kShift) | channel(t.g, mean) << C::kShift |
                        channel(t.b, mean);
                // Partial coverage mixes every channel, alpha included, by the rule the other
                // kernels share: bytes at 8 bits, words at 16.
                pixels[x & (N - 1)] =
                    m != 255 ? kernels::TDepthOf<Img>::Mix(P(v), src.GetPixel(x, y), m) : P(v);
            }
            output->TouchTileAt((end - 1) / N, row);
        }
    }
};

// CImageTile::CopyRect for a rectangle inside both images, with the pixels copied on the pool:
// the tiles are had on the calling thread (their memory untouched), and the first touch of that
// memory, most of a large copy's time, is spread over the threads.
template <class Img>
bool CopyRectOnPool(Img& dst, const Img& src, const TRect& rect) {
    using T = typename Img::TileImage;
    constexpr int N = Img::kTileSize;
    struct TCopies {
        std::vector<T*> to;
        std::vector<const T*> from;
    } copies;
    bool ok = true;
    for (int row = rect.y / N; row <= (rect.y + rect.h - 1) / N; ++row)
        for (int col = rect.x / N; col <= (rect.x + rect.w - 1) / N; ++col) {
            const int i = col + row * src.columns;
            if (const T* from = src.tiles[i]) {
                T* to = dst.GetTileForOverwrite(col, row);
                ok &= to != nullptr;
                if (!to) continue;
                copies.to.push_back(to);
                copies.from.push_back(from);
            } else {
                dst.SetTileValue(col, row, src.fills[i]);
            }
        }
    RunIndexQueue(
        [](void* context, int64_t i) {
            const auto* c = static_cast<const TCopies*>(context);
            std::memcpy(c->to[size_t(i)]->pixels, c->from[size_t(i)]->pixels,
                        size_t(Img::kTileRowBytes) * N);
        },
        &copies, int64_t(copies.to.size()), 0);
    return ok;
}

}  // namespace

CLensBlur::~CLensBlur() {
    Reset();
}

void CLensBlur::Reset() {
    source32.FreeTiles();
    output32.FreeTiles();
    source64.FreeTiles();
    output64.FreeTiles();
    source32.Resize(0, 0);
    output32.Resize(0, 0);
    source64.Resize(0, 0);
    output64.Resize(0, 0);
    std::vector<TLensWindow>().swap(windows);
    std::vector<uint64_t>().swap(lines);
    std::vector<double>().swap(powers);
    ring.reset();
    std::vector<int>().swap(ringSource);
    wholeSums = false;
    ringRows = 0;
    done = true;
}

template <class Img>
bool CLensBlur::SetupOf(const CImageFilter& filter, const Img& image, int r, double b, Img& src,
                        Img& out, int bits) {
    Reset();
    depth = -1;
    cancelled = true;
    currentRow = 0;
    rect = TRect();
    if (r < 0 || r > kMaxLensBlurRadius || !std::isfinite(b) || b < kMinLensBlurExponent ||
        b > kMaxLensBlurExponent)
        return false;
    job = filter;
    radius = r;
    exponent = b;
    const TRect area = TRect::Intersect(filter.rect, TRect(0, 0, image.width, image.height));
    if (!src.Resize(image.width, image.height) || !out.Resize(image.width, image.height))
        return false;
    if (area.w > 0 && area.h > 0) {
        TRect reach = area;
        reach.Inflate(r, r);
        reach = TRect::Intersect(reach, TRect(0, 0, image.width, image.height));
        if (!CopyRectOnPool(src, image, reach) || !CopyRectOnPool(out, image, area) ||
            !out.EnsureTilesInRect(area.x, area.y, area.w, area.h)) {
            Reset();
            return false;
        }
        rect = area;
    }
    spans.clear();
    MakeDiscSpans(spans, r);
    samples = 0;
    for (size_t s = 0; s + 1 < spans.size(); s += 2) samples += spans[s + 1].first * 2 + 1;
    // Each row of a batch has its own line and totals, sized by the rectangle's width.
    windows.assign(size_t(rect.w) * kLensBlurBatchRows, TLensWindow());
    lines.assign(size_t(rect.w + 2 * r) * kLensBlurBatchRows, 0);
    wholeSums = false;
    if (bits == 32 && b == 2.0 && r <= kWholeSumsMaxRadius && rect.w > 0) {
        // Sized for a batch's rows and the disc's reach; without the memory the doubles serve.
        ringRows = kLensBlurBatchRows + 2 * r;
        ring.reset(new (std::nothrow) int32_t[size_t(ringRows) * size_t(rect.w + 2 * r) * 4]);
        wholeSums = ring != nullptr;
        ringSource.assign(size_t(ringRows), -1);
        pending.reserve(size_t(ringRows));
    }
    const size_t values = size_t(TLensChannels<Img>::kTop) + 1;
    powers.resize(values);
    for (size_t c = 0; c < values; ++c)
        powers[c] = b == 2.0 ? double(c) * double(c) : std::pow(double(c), b);
    depth = bits;
    currentRow = rect.y;
    done = false;
    cancelled = false;
    return true;
}

bool CLensBlur::Setup32(const CImageFilter& filter, const CImageTile32& image, int r, double b) {
    return SetupOf(filter, image, r, b, source32, output32, 32);
}

bool CLensBlur::Setup64(const CImageFilter& filter, const CImageTile64& image, int r, double b) {
    return SetupOf(filter, image, r, b, source64, output64, 64);
}

void CLensBlur::ConvertRow(int sy) {
    const int lineSize = rect.w + 2 * radius;
    int32_t* lanes = ring.get() + size_t(sy % ringRows) * size_t(lineSize) * 4;
    ForClampedRow(source32, sy, rect.x - radius, rect.x + rect.w - 1 + radius,
                  [&lanes](uint64_t p) {
                      WholeSumLanes(p, lanes);
                      lanes += 4;
                  });
}

void CLensBlur::ConvertRowsFor(int y0, int y1, bool parallel) {
    if (!wholeSums) return;
    const int maxY = source32.height - 1;
    pending.clear();
    for (int sy = std::clamp(y0 - radius, 0, maxY); sy <= std::clamp(y1 + radius, 0, maxY); ++sy)
        if (ringSource[size_t(sy % ringRows)] != sy) pending.push_back(sy);
    if (parallel) {
        RunIndexQueue(
            [](void* context, int64_t i) {
                auto* self = static_cast<CLensBlur*>(context);
                self->ConvertRow(self->pending[size_t(i)]);
            },
            this, int64_t(pending.size()), 0);
    } else {
        for (const int sy : pending) ConvertRow(sy);
    }
    for (const int sy : pending) ringSource[size_t(sy % ringRows)] = sy;
}

void CLensBlur::RenderRowAt(int y, int slot) {
    RenderPieceAt(y, slot, rect.x, rect.x + rect.w);
}

// Whole-number rows split into pieces of whole tiles, so that each tile's counter moves once a
// row, and a batch has work for every thread.
constexpr int kLensPieceWidth = 4 * CImageTile32::kTileSize;

int CLensBlur::PiecesPerRow() const {
    if (!wholeSums || rect.w <= 0) return 1;
    return (rect.x + rect.w - 1) / kLensPieceWidth - rect.x / kLensPieceWidth + 1;
}

void CLensBlur::RenderPieceAt(int y, int slot, int x0, int x1) {
    uint64_t* line = lines.data() + size_t(slot) * size_t(rect.w + 2 * radius);
    TLensWindow* totals = windows.data() + size_t(slot) * size_t(rect.w) + (x0 - rect.x);
    if (depth == 32) {
        TLensRow<CImageTile32> row{&source32, &output32, &spans, powers.data(), &job,
                                   samples,   exponent,  x0,     x1 - x0,       radius};
        if (wholeSums) {
            const int maxY = source32.height - 1;
            const int lineSize = rect.w + 2 * radius;
            const int32_t* rows[2 * kWholeSumsMaxRadius + 1];
            for (size_t s = 0; 2 * s < spans.size(); ++s) {
                const int sy = std::clamp(y + spans[2 * s].second, 0, maxY);
                rows[s] = ring.get() +
                          (size_t(sy % ringRows) * size_t(lineSize) + size_t(x0 - rect.x)) * 4;
            }
            WholeSumsRow(rows, spans, radius, x1 - x0, totals);
            row.Write(y, totals);
        } else {
            row.Render(y, line, totals);
        }
    } else if (depth == 64) {
        TLensRow<CImageTile64> row{&source64, &output64, &spans, powers.data(), &job,
                                   samples,   exponent,  x0,     x1 - x0,       radius};
        row.Render(y, line, totals);
    }
}

void CLensBlur::Render(int64_t budgetMs) {
    RenderBatches(budgetMs, false);
}

void CLensBlur::RenderTiles(int64_t budgetMs) {
    RenderBatches(budgetMs, true);
}

void CLensBlur::RenderBatches(int64_t budgetMs, bool parallel) {
    if (done) return;
    if (rect.h <= 0) {
        done = true;
        return;
    }
    const int64_t start = GetTimeMs();
    const int batchRows = parallel ? kLensBlurBatchRows : 1;
    for (;;) {
        const int count = std::min(batchRows, rect.y + rect.h - currentRow);
        ConvertRowsFor(currentRow, currentRow + count - 1, parallel);
        if (parallel) {
            // Rows (or their pieces) go to whichever thread is free, the caller's included: a
            // batch waits for its last piece, not for a round of the pool.
            RunIndexQueue(
                [](void* context, int64_t i) {
                    auto* self = static_cast<CLensBlur*>(context);
                    const int pieces = self->PiecesPerRow();
                    const int slot = int(i) / pieces, piece = int(i) % pieces;
                    if (!self->wholeSums) return self->RenderRowAt(self->currentRow + slot, slot);
                    const int first = self->rect.x / kLensPieceWidth + piece;
                    self->RenderPieceAt(
                        self->currentRow + slot, slot,
                        std::max(self->rect.x, first * kLensPieceWidth),
                        std::min(self->rect.x + self->rect.w, (first + 1) * kLensPieceWidth));
                },
                this, int64_t(count) * PiecesPerRow(), 0);
        } else {
            RenderRowAt(currentRow, 0);
        }
        if (!ReportProgressPercent(job.progress,
                                   double(currentRow - rect.y) / double(rect.h) * 100.0)) {
            cancelled = true;
            return;
        }
        currentRow += count;
        if (currentRow >= rect.y + rect.h) {
            done = true;
            return;
        }
        if (GetTimeMs() - start >= budgetMs) return;
    }
}

bool CLensBlur::CopyResultTo(CImageTile32& image) const {
    if (depth != 32 || image.width != output32.width || image.height != output32.height)
        return false;
    return rect.w <= 0 || rect.h <= 0 || image.CopyRect(output32, &rect);
}

bool CLensBlur::CopyResultTo(CImageTile64& image) const {
    if (depth != 64 || image.width != output64.width || image.height != output64.height)
        return false;
    return rect.w <= 0 || rect.h <= 0 || image.CopyRect(output64, &rect);
}

// --- On a canvas ---------------------------------------------------------------------------------

namespace {

bool ValidLensParameters(int radius, double exponent) {
    return radius >= 0 && radius <= kMaxLensBlurRadius && std::isfinite(exponent) &&
           exponent >= kMinLensBlurExponent && exponent <= kMaxLensBlurExponent;
}

template <class Img>
bool SetupOn(CLensBlur& blur, const CImageFilter& job, const Img& image, int radius,
             double exponent) {
    if constexpr (Img::kBitsPerPixel == 32)
        return blur.Setup32(job, image, radius, exponent);
    else
        return blur.Setup64(job, image, radius, exponent);
}

void RenderSlice(CLensBlur& blur, int64_t budgetMs) {
    if (IsMultiThreaded())
        blur.RenderTiles(budgetMs);
    else
        blur.Render(budgetMs);
}

template <class Img>
bool RenderToEnd(const CImageFilter& job, Img& image, int radius, double exponent) {
    CLensBlur blur;
    if (!SetupOn(blur, job, image, radius, exponent)) return false;
    while (!blur.IsDone() && !blur.IsCancelled()) RenderSlice(blur, 100);
    // A stopped run copies nothing: the apply is rolled back.
    return !blur.IsCancelled() && blur.CopyResultTo(image);
}

TViewLayerCacheEntry* ActiveEntry(KeshelCanvas& canvas, CMangaLayer** layer) {
    CMangaEngine* engine = canvas.GetEngine();
    const int index = engine->GetLayers()->GetCurrent();
    *layer = engine->GetLayer(index);
    CMangaViewLayerCache* cache = canvas.GetView()->GetLayerCache();
    const int entry = cache->FindEntry(index);
    return *layer && entry >= 0 ? cache->GetEntry(entry) : nullptr;
}

}  // namespace

TFilterResult ApplyLensBlurFilter(CMangaController& frame, int radius, double exponent,
                                  TProgressFunc progress, const char* label) {
    if (!ValidLensParameters(radius, exponent)) return TFilterResult::kRefused;
    if (!IsFrameReady(frame) || !CanFilterSingleTarget(frame, 32)) return TFilterResult::kNoTarget;
    return ApplyFilterToActiveLayer(frame, label, progress, [=](TFilterRun& run) {
        CMangaLayer* layer = const_cast<CMangaLayer*>(run.layer);
        const uint64_t stamp = layer->GetChangeStamp();
        const bool ok = VisitColourImage(
            run.images, [&](auto& image) { return RenderToEnd(run.job, image, radius, exponent); });
        if (ok) layer->SetChangeStamp(stamp + 1);
        return ok;
    });
}

bool StartLensBlurPreview(KeshelCanvas& canvas, CLensBlur& blur, int radius, double exponent) {
    blur.Reset();
    if (!ValidLensParameters(radius, exponent) || !canvas.IsValid() ||
        IsFilterRunning(canvas.GetController()->Frame()))
        return true;
    CMangaViewLayerCache* cache = canvas.GetView()->GetLayerCache();
    cache->UpdateActiveLayer(32);
    CMangaLayer* layer = nullptr;
    TViewLayerCacheEntry* entry = ActiveEntry(canvas, &layer);
    if (!entry) return true;
    CImageFilter job;
    canvas.GetView()->GetLayerDrawInfo(layer, job);
    const double scale = cache->GetScale();
    const int r = scale < 1.0 ? int(std::lround(radius * scale)) : radius;
    if (entry->image32)
        blur.Setup32(job, *entry->image32, r, exponent);
    else if (entry->image64)
        blur.Setup64(job, *entry->image64, r, exponent);
    return blur.IsDone();
}

bool StepLensBlurPreview(KeshelCanvas& canvas, CLensBlur& blur, int64_t budgetMs) {
    if (blur.IsDone() || !canvas.IsValid()) return true;
    CMangaLayer* layer = nullptr;
    TViewLayerCacheEntry* entry = ActiveEntry(canvas, &layer);
    // The copy went (the view changed level or the layer changed): the run has nothing to show.
    const bool has32 = entry && entry->image32 && blur.GetDepth() == 32;
    const bool has64 = entry && entry->image64 && blur.GetDepth() == 64;
    if (!has32 && !has64) {
        blur.Reset();
        return true;
    }
    RenderSlice(blur, budgetMs);
    const bool copied =
        has32 ? blur.CopyResultTo(*entry->image32) : blur.CopyResultTo(*entry->image64);
    if (!copied) blur.Reset();
    canvas.RebuildView();
    return blur.IsDone();
}

}  // namespace neet
