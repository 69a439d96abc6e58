// Lens blur runs: the work images, the per-row sliding sweep over the disc's rows and the two
// renderers that feed it rows, and the canvas entries that drive a run to its end or by slices.
#include "filters/kernels/lens_blur.h"

#include <algorithm>
#include <cmath>

#include "base/system/clock.h"
#include "base/system/parallel.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "canvas/view/view_layer_cache.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "filters/core/filter_tiles.h"

namespace neet {

namespace {

template <class Img>
struct TLensChannels {
    static constexpr int kShift = Img::kBitsPerPixel / 4;
    static constexpr uint64_t kTop = (uint64_t(1) << kShift) - 1;
};

// One row of the rule: the windows are filled at the rectangle's left edge and then slid, one
// sample in and one out per disc row and pixel. The sample that leaves is read again rather
// than kept in a ring: it is the same pixel through the same table, so the same double.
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

    void Add(TLensWindow& w, uint64_t p) const {
        using C = TLensChannels<Img>;
        const double a = double(p >> (3 * C::kShift));
        w.a += a;
        w.r += a * powers[(p >> (2 * C::kShift)) & C::kTop];
        w.g += a * powers[(p >> C::kShift) & C::kTop];
        w.b += a * powers[p & C::kTop];
    }

    void Render(int y, TLensWindow* windows) const {
        using C = TLensChannels<Img>;
        using P = typename Img::Pixel;
        const Img& src = *source;
        const int maxX = src.width - 1, maxY = src.height - 1;
        const size_t rowCount = spans->size() / 2;
        auto sampleAt = [&](int sx, int sy) {
            return uint64_t(src.GetPixel(std::clamp(sx, 0, maxX), sy));
        };
        const bool square = exponent == 2.0;
        const double inverse = 1.0 / exponent;
        const double n = double(samples);
        for (int x = left; x < left + width; ++x) {
            for (size_t s = 0; s < rowCount; ++s) {
                const int x0 = (*spans)[2 * s].first, x1 = (*spans)[2 * s + 1].first;
                const int sy = std::clamp(y + (*spans)[2 * s].second, 0, maxY);
                TLensWindow& w = windows[s];
                if (x == left) {
                    w = TLensWindow();
                    for (int sx = x + x0; sx <= x + x1; ++sx) Add(w, sampleAt(sx, sy));
                } else {
                    // Subtract the leaving sample, then add the entering one, as a ring would.
                    const uint64_t leaving = sampleAt(x - 1 + x0, sy);
                    const uint64_t entering = sampleAt(x + x1, sy);
                    const double a0 = double(leaving >> (3 * C::kShift));
                    const double a1 = double(entering >> (3 * C::kShift));
                    w.a -= a0;
                    w.r -= a0 * powers[(leaving >> (2 * C::kShift)) & C::kTop];
                    w.g -= a0 * powers[(leaving >> C::kShift) & C::kTop];
                    w.b -= a0 * powers[leaving & C::kTop];
                    w.a += a1;
                    w.r += a1 * powers[(entering >> (2 * C::kShift)) & C::kTop];
                    w.g += a1 * powers[(entering >> C::kShift) & C::kTop];
                    w.b += a1 * powers[entering & C::kTop];
                }
            }
            uint32_t m = 255;
            if (job->mask) {
                m = job->mask->GetPixel(x + job->offsetX, y + job->offsetY);
                if (m == 0) continue;
            }
            TLensWindow t;
            for (size_t s = 0; s < rowCount; ++s) {
                t.a += windows[s].a;
                t.r += windows[s].r;
                t.g += windows[s].g;
                t.b += windows[s].b;
            }
            const double mean = t.a / n;
            uint64_t v = 0;
            if (mean != 0.0) {
                auto channel = [&](double sum) {
                    const double c = sum / n / mean;
                    if (!(c > 0.0)) return uint64_t(0);
                    const double root = square ? std::sqrt(c) : std::pow(c, inverse);
                    return std::min(uint64_t(root), C::kTop);
                };
                v = std::min(uint64_t(mean), C::kTop) << (3 * C::kShift) |
                    channel(t.r) << (2 * C::kShift) | channel(t.g) << C::kShift | channel(t.b);
            }
            if (m != 255) {
                const uint64_t o = uint64_t(src.GetPixel(x, y));
                uint64_t mixed = 0;
                for (int s = 0; s < 4 * C::kShift; s += C::kShift)
                    mixed |= uint64_t(MixByte(uint32_t((o >> s) & C::kTop),
                                              uint32_t((v >> s) & C::kTop), m))
                             << s;
                v = mixed;
            }
            output->SetPixel(x, y, P(v));
        }
    }
};

}  // namespace

struct CLensBlur::TRow {
    CLensBlur* owner = nullptr;
    int y = 0;
    int slot = 0;
};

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
    std::vector<double>().swap(powers);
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
        if (!src.CopyRect(image, &reach) || !out.CopyRect(image, &area) ||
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
    // One window set per row of a batch; rows never share one.
    windows.assign(spans.size() / 2 * kLensBlurBatchRows, TLensWindow());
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

void CLensBlur::RenderRowAt(int y, int slot) {
    TLensWindow* rowWindows = windows.data() + size_t(slot) * (spans.size() / 2);
    if (depth == 32) {
        TLensRow<CImageTile32> row{&source32, &output32, &spans, powers.data(), &job,
                                   samples,   exponent,  rect.x, rect.w};
        row.Render(y, rowWindows);
    } else if (depth == 64) {
        TLensRow<CImageTile64> row{&source64, &output64, &spans, powers.data(), &job,
                                   samples,   exponent,  rect.x, rect.w};
        row.Render(y, rowWindows);
    }
}

void CLensBlur::Render(int64_t budgetMs) {
    if (done) return;
    if (rect.h <= 0) {
        done = true;
        return;
    }
    const int64_t start = GetTimeMs();
    for (;;) {
        RenderRowAt(currentRow, 0);
        if (!ReportProgressPercent(job.progress,
                                   double(currentRow - rect.y) / double(rect.h) * 100.0)) {
            cancelled = true;
            break;
        }
        if (++currentRow >= rect.y + rect.h) {
            done = true;
            break;
        }
        if (GetTimeMs() - start >= budgetMs) break;
    }
}

void CLensBlur::RenderTiles(int64_t budgetMs) {
    if (done) return;
    if (rect.h <= 0) {
        done = true;
        return;
    }
    const int64_t start = GetTimeMs();
    TRow rows[kLensBlurBatchRows];
    void* items[kLensBlurBatchRows];
    for (;;) {
        int count = 0;
        for (int y = currentRow; y < currentRow + kLensBlurBatchRows && y < rect.y + rect.h; ++y) {
            rows[count] = TRow{this, y, count};
            items[count] = &rows[count];
            ++count;
        }
        TParallelFunc run([](TParallelFuncParam* param) {
            auto* row = static_cast<TRow*>(GetParallelParam(param, nullptr, nullptr, nullptr));
            row->owner->RenderRowAt(row->y, row->slot);
        });
        run.Run(items, size_t(count));
        if (!ReportProgressPercent(job.progress,
                                   double(currentRow - rect.y) / double(rect.h) * 100.0)) {
            cancelled = true;
            return;
        }
        currentRow += kLensBlurBatchRows;
        if (currentRow >= rect.y + rect.h) {
            currentRow = rect.y + rect.h;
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

TFilterResult ApplyLensBlurFilter(KeshelCanvas& canvas, int radius, double exponent,
                                  TProgressFunc progress) {
    if (!ValidLensParameters(radius, exponent)) return TFilterResult::kRefused;
    if (!canvas.IsValid() || !CanFilterSingleTarget(canvas, 32)) return TFilterResult::kNoTarget;
    return ApplyFilterToActiveLayer(canvas, "Filter (LensBlur)", progress, [=](TFilterRun& run) {
        CMangaLayer* layer = const_cast<CMangaLayer*>(run.layer);
        const uint64_t stamp = layer->GetChangeStamp();
        bool ok = true;
        if (run.images.image32) ok = RenderToEnd(run.job, *run.images.image32, radius, exponent);
        if (run.images.image64) ok = RenderToEnd(run.job, *run.images.image64, radius, exponent);
        if (ok) layer->SetChangeStamp(stamp + 1);
        return ok;
    });
}

bool StartLensBlurPreview(KeshelCanvas& canvas, CLensBlur& blur, int radius, double exponent) {
    blur.Reset();
    if (!ValidLensParameters(radius, exponent) || !canvas.IsValid() || IsFilterRunning(canvas))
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
