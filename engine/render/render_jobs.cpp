// The band jobs of the parallel renders and region maps, and the parallel-for runs that deal
// them out to the workers.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/system/parallel.h"
#include "engine/document/document.h"
#include "engine/render/drawer.h"
#include "engine/render/render_jobs_internal.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/plain/image_rows.h"
#include "image/spans/paint_init.h"
#include "image/tiles/image_blit.h"
#include "image/tiles/masked_blit.h"

namespace neet {

namespace {

// What one parallel-for item runs: one or more jobs in order, on the band image of the slot that
// runs them (a slot runs one item at a time, so its image is never shared).
template <class Job>
struct TBandWork {
    std::vector<const Job*> jobs;
    std::unique_ptr<CImage32>* images = nullptr;  // kMaxThreads, made on first use
    std::atomic<bool>* ok = nullptr;
};

template <class Job>
void BandWorkEntry(TParallelFuncParam* param) {
    auto* work = static_cast<TBandWork<Job>*>(param->item);
    const int slot = param->threadIndex;
    if (slot < 0 || slot >= kMaxThreads) {
        work->ok->store(false);
        return;
    }
    std::unique_ptr<CImage32>& image = work->images[slot];
    if (!image) image.reset(new (std::nothrow) CImage32());
    if (!image) {
        work->ok->store(false);
        return;
    }
    for (const Job* job : work->jobs) {
        if (!job->Run(*image, slot)) work->ok->store(false);
    }
}

template <class Job>
bool RunWork(std::vector<TBandWork<Job>>& work, TProgressFunc progress, std::atomic<bool>& ok) {
    std::vector<void*> items;
    items.reserve(work.size());
    for (TBandWork<Job>& w : work) items.push_back(&w);
    TParallelFunc func(BandWorkEntry<Job>, progress);
    func.Run(items);
    return ok.load() && (items.empty() || func.state == kParallelFinished);
}

}  // namespace

namespace {

// Whole rows of a flat picture per strip, a power of two up to a band: a strip holds about as
// many pixels as a chunk, so every layer passes over it while it stays in the core's cache.
int FlatStripRows(int width) {
    int rows = kRenderBandRows;
    while (rows > 1 && int64_t(rows) * width > int64_t(kRenderChunkColumns) * kRenderBandRows)
        rows /= 2;
    return rows;
}

// The AND of the alphas of rows of a flat picture.
uint32_t AlphaOfRows(const CImage32& rows) {
    uint32_t all = 0xFF000000u;
    for (int y = 0; y < rows.height; ++y) {
        const uint32_t* p = rows.RowPtr(y);
        uint32_t a = 0xFFFFFFFFu;
        for (int x = 0; x < rows.width; ++x) a &= p[x];
        all &= a;
    }
    return all;
}

}  // namespace

bool CMangaBandJob::DrawFlatRows(int slot) const {
    const int top = band * kRenderBandRows;
    const int end = std::min(top + kRenderBandRows, flat->height);
    const int most = FlatStripRows(flat->width);
    for (int y = top; y < end;) {
        // A strip's top row is a multiple of its height (the drawer counts strips of that
        // height): whole strips first, then halving ones for the band's last rows.
        int rows = most;
        while (rows > end - y) rows /= 2;
        CImage32Rows strip(*flat, y, rows);
        if (!strip.HasPixels() || strip.height != rows) return false;
        document->drawer->Draw(&strip, nullptr, *option, y / rows, 0, slot);
        if (flatTranslucent && AlphaOfRows(strip) != 0xFF000000u) flatTranslucent->store(true);
        y += rows;
    }
    return true;
}

bool CMangaBandJob::Run(CImage32& bandImage, int slot) const {
    if (!document || !document->drawer || !option) return false;
    if (flat && !target32 && !target8) return DrawFlatRows(slot);
    const int y = band * kRenderBandRows;
    return DrawBandInChunks(
        *document->drawer, bandImage, document->GetWidth(), *option, band, slot,
        [&](CImage32& chunk, int x, int w) {
            bool ok = true;
            // Clipped to the image: the last band may reach below it, as in the serial render.
            if (flat) PasteRectAt(*flat, x, y, chunk, 0, 0, w, chunk.height);
            if (target32) {
                TPaintContext32 ctx;
                InitReplaceContext32ForSlot(ctx, slot);
                ok &= BltToTiles(ctx, *target32, x, y, chunk, 0, 0, w, chunk.height);
            }
            if (target8) {
                TPaintContext8 ctx;
                InitPaintContext8(ctx, kOpReplace);
                ctx.slot = slot;
                ok &= BltImage(ctx, *target8, x, y, chunk, 0, 0, w, chunk.height);
            }
            return ok;
        });
}

bool CMangaRegionBandJob::Run(CImage32& bandImage, int slot) const {
    if (!document || !document->drawer || !option || !target) return false;
    TPaintContext8 ctx;
    InitPaintContext8(ctx, kOpDifferenceMask);
    ctx.slot = slot;
    ctx.reference = TPixel32::FromWord(reference);
    ctx.tolerance = option->tolerance;
    const int y = band * kRenderBandRows;
    return DrawBandInChunks(*document->drawer, bandImage, document->GetWidth(), *option, band, slot,
                            [&](CImage32& chunk, int x, int w) {
                                return BltImage(ctx, *target, x, y, chunk, 0, 0, w, chunk.height);
                            });
}

bool RunBandJobs(const std::vector<CMangaBandJob>& jobs, TProgressFunc progress) {
    std::unique_ptr<CImage32> images[kMaxThreads];
    std::atomic<bool> ok{true};
    std::vector<TBandWork<CMangaBandJob>> work;
    const int n = GetThreadCount(0);
    const size_t count = jobs.size();
    if (!progress && n > 0 && static_cast<size_t>(n) < count) {
        // Round-robin lists keep neighbouring bands on different workers.
        work.resize(static_cast<size_t>(n));
        for (size_t j = 0; j < count; ++j)
            work[j % static_cast<size_t>(n)].jobs.push_back(&jobs[j]);
    } else {
        work.resize(count);
        for (size_t j = 0; j < count; ++j) work[j].jobs.push_back(&jobs[j]);
    }
    for (auto& w : work) {
        w.images = images;
        w.ok = &ok;
    }
    return RunWork(work, progress, ok);
}

bool RunRegionBandJobs(const std::vector<CMangaRegionBandJob>& jobs, TProgressFunc progress) {
    std::unique_ptr<CImage32> images[kMaxThreads];
    std::atomic<bool> ok{true};
    std::vector<TBandWork<CMangaRegionBandJob>> work(jobs.size());
    for (size_t j = 0; j < jobs.size(); ++j) {
        work[j].jobs.push_back(&jobs[j]);
        work[j].images = images;
        work[j].ok = &ok;
    }
    return RunWork(work, progress, ok);
}

}  // namespace neet
