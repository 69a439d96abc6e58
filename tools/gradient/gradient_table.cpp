/*
 * Paints a gradient from a prepared colour table into tiled images, with one template body serving
 * both pixel depths. The two public functions only choose the depth traits; RenderTable then
 * checks the input, gathers the shared settings in one TTableRun and picks the job variant that
 * fits them. RunTileJobs cuts the area along tile borders and runs that variant once per piece.
 * Jobs read the same run and table but write only to their own tile, so they need no locking
 * between them.
 */
#include "tools/gradient/gradient_table.h"

#include "base/system/parallel.h"
#include "image/pixel/blend.h"
#include "image/plain/gradient_draw.h"
#include "image/plain/pixel_access.h"
#include "tools/gradient/gradation.h"
#include "tools/gradient/tile_jobs.h"

namespace neet {

namespace {

// Must equal the 128 in the CImageTile types and stay a power of two, since the pixel loop uses
// kTile - 1 as a bit mask.
constexpr int kTile = 128;

// Per depth: the table entry type, the supersampled lookup and the two full-opacity writers.
struct TTable32 {
    using Image = CImage32;
    using Pixel = uint32_t;
    static constexpr auto Smooth = LookupGradientColorAA;
    static Pixel Over(Pixel old, Pixel c) { return PaintPixelValue32(old, c, 255); }
    static Pixel Keep(Pixel old, Pixel c) {
        TPixel32 d = TPixel32::FromWord(old);
        BlendNormal32(d, TPixel32::FromWord(c), 255);
        return d.ToWord();
    }
};

struct TTable64 {
    using Image = CImage64;
    using Pixel = uint64_t;
    static constexpr auto Smooth = LookupGradientColorAA64;
    static Pixel Over(Pixel old, Pixel c) {
        TPixel64 d = TPixel64::FromWord(old);
        BlendLayerNormal64(d, TPixel64::FromWord(c), 65535);
        return d.ToWord();
    }
    static Pixel Keep(Pixel old, Pixel c) {
        TPixel64 d = TPixel64::FromWord(old);
        BlendNormal64(d, TPixel64::FromWord(c), 65535);
        return d.ToWord();
    }
};

template <class D>
struct TTableRun {
    // A copy, because RenderTable may replace its spread before the jobs read it.
    TGradientParam request;
    TGradientGeometry geometry;
    // Borrowed, like selection: the caller's objects must outlive the run.
    const std::vector<typename D::Pixel>* table = nullptr;
    const CImageTile<CImage8, 128>* selection = nullptr;
    int offsetX = 0, offsetY = 0;
};

template <class D>
struct TTableJob {
    const TTableRun<D>* run = nullptr;
    typename D::Image* tile = nullptr;
    TRect part;  // target coordinates inside this tile
};

// The settings are template arguments, so the pixel loop does not branch on them.
template <class D, bool Smooth, bool Keep, bool Gated>
void TableJob(TParallelFuncParam* param) {
    auto* job = static_cast<TTableJob<D>*>(GetParallelParam(param, nullptr, nullptr, nullptr));
    const TTableRun<D>& run = *job->run;
    const TRect& p = job->part;
    auto* pixels = reinterpret_cast<typename D::Pixel*>(job->tile->Pixels());
    for (int y = p.y; y < p.Bottom(); ++y) {
        // Turns image coordinates into tile coordinates: y = 300 lies in tile row 2, and 300 & 127
        // = 44 is the line within it. Lines are taken to be kTile pixels apart, with no padding.
        typename D::Pixel* row = pixels + (y & (kTile - 1)) * kTile;
        for (int x = p.x; x < p.Right(); ++x) {
            // Gated comes first, so a run without a selection never dereferences the null pointer.
            // With offsetX = 10, target x = 5 tests selection x = 15.
            if (Gated && run.selection->GetPixel(x + run.offsetX, y + run.offsetY) == 0) continue;
            const typename D::Pixel c =
                Smooth ? D::Smooth(run.request, run.geometry, *run.table, x, y)
                       : (*run.table)[size_t(LookupGradientIndex(run.request, run.geometry, x, y))];
            typename D::Pixel& d = row[x & (kTile - 1)];
            d = Keep ? D::Keep(d, c) : D::Over(d, c);
        }
    }
}

template <class D>
TParallelJobFunc PickJob(bool smooth, bool keep, bool gated) {
    static constexpr TParallelJobFunc kJobs[8] = {
        TableJob<D, false, false, false>, TableJob<D, false, false, true>,
        TableJob<D, false, true, false>,  TableJob<D, false, true, true>,
        TableJob<D, true, false, false>,  TableJob<D, true, false, true>,
        TableJob<D, true, true, false>,   TableJob<D, true, true, true>};
    // The three flags form a binary index that must match the order of kJobs: smooth and gated
    // without keep gives 4 + 0 + 1 = 5, the <true, false, true> entry.
    return kJobs[(smooth ? 4 : 0) + (keep ? 2 : 0) + (gated ? 1 : 0)];
}

template <class D>
bool RenderTable(CImageTile<typename D::Image, 128>& image,
                 const CImageTile<CImage8, 128>* selection, const TRect& rect, int offsetX,
                 int offsetY, const TGradientParam& request,
                 const std::vector<typename D::Pixel>& table, TProgressFunc progress) {
    // The lookups index the table without a bounds check of their own here, so its size is settled
    // before a job can run.
    if (table.size() != size_t(CGradient::kTableSize)) return false;
    if (!IsDrawableGradientLine(request)) return false;
    TTableRun<D> run;
    run.request = request;
    // The raw position of an unknown spread would index past the table.
    if (run.request.spread < kSpreadPad || run.request.spread > kSpreadReflect)
        run.request.spread = kSpreadPad;
    // Comes after the spread is corrected, so geometry and lookups work from the same request.
    if (!MakeGradientGeometry(run.geometry, run.request)) return false;
    run.table = &table;
    run.selection = selection;
    run.offsetX = offsetX;
    run.offsetY = offsetY;
    // Clipping can leave nothing to paint; RunTileJobs reports an empty area as success.
    const TRect area = TRect::Intersect(rect, TRect(0, 0, image.width, image.height));
    return RunTileJobs<TTableJob<D>>(
        image, area,
        PickJob<D>(run.request.antiAlias != 0, run.request.option != 0, selection != nullptr),
        progress, [&](typename D::Image* tile, const TRect& part) {
            // Jobs keep a pointer to the local run, which holds because RunTileJobs joins them
            // before it returns.
            return TTableJob<D>{&run, tile, part};
        });
}

}  // namespace

bool RenderGradientTiles32(CImageTile<CImage32, 128>& image,
                           const CImageTile<CImage8, 128>* selection, const TRect& rect,
                           int offsetX, int offsetY, const TGradientParam& request,
                           const std::vector<uint32_t>& table, TProgressFunc progress) {
    return RenderTable<TTable32>(image, selection, rect, offsetX, offsetY, request, table,
                                 progress);
}

bool RenderGradientTiles64(CImageTile<CImage64, 128>& image,
                           const CImageTile<CImage8, 128>* selection, const TRect& rect,
                           int offsetX, int offsetY, const TGradientParam& request,
                           const std::vector<uint64_t>& table, TProgressFunc progress) {
    return RenderTable<TTable64>(image, selection, rect, offsetX, offsetY, request, table,
                                 progress);
}

}  // namespace neet
