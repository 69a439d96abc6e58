// Scaling of tiled images: a tiled source and a tiled destination for the shared row renderer of
// image/plain/resample.h, and the per-tile jobs of the parallel area scaling.
#include "image/tiles/scale.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/system/parallel.h"
#include "base/system/parallel_queue.h"
#include "image/plain/resample.h"
#include "image/tiles/composite_aligned.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

using namespace resample_detail;

// Reads of a tiled image for the row renderer: unallocated tiles give their fill.
template <class T>
struct TTileSource {
    using Image = CImageTile<T, 128>;
    using Pixel = typename Image::Pixel;
    // The tile index comes from x / kN and the offset inside the tile from x & (kN - 1), so the
    // masks below need kN to be a power of two. With 128, x = 300 is offset 44 of tile column 2.
    static constexpr int kN = Image::kTileSize;
    static constexpr bool kBit = false;
    // Held by reference: the adapter copies no pixels, and the image has to outlive it.
    const Image& img;

    int Width() const { return img.width; }
    int Height() const { return img.height; }
    Pixel At(int x, int y) const { return img.GetPixel(x, y); }
    // Pixels x0..x1 of row y when they lie in one allocated tile.
    const Pixel* Span(int y, int x0, int x1) const {
        // The XOR has a bit at or above the tile size just when both ends lie in different tiles.
        // With 128, x0 = 120 and x1 = 130 give 250, which keeps bit 128 and fails; 130 and 200
        // give 74 and pass.
        if ((x0 ^ x1) & ~(kN - 1)) return nullptr;
        const T* tile = img.tiles[x0 / kN + (y / kN) * img.columns];
        // Null means no direct pointer, either here or for a span across tiles; it says nothing
        // about the values, so the caller has to read them another way.
        if (!tile) return nullptr;
        return reinterpret_cast<const Pixel*>(tile->pixels) + (y & (kN - 1)) * kN + (x0 & (kN - 1));
    }
    // Cuts the inclusive span x0..x1 at tile borders and calls f(pixels, fill, count) from left to
    // right. A null pointer stands for count pixels of the fill. Nothing is clipped here, so the
    // span must lie inside the image; x0 > x1 makes no call.
    template <class F>
    void ForRowRuns(int y, int x0, int x1, F&& f) const {
        const int base = (y / kN) * img.columns, ty = y & (kN - 1);
        for (int x = x0; x <= x1;) {
            const int i = base + x / kN;
            // x | (kN - 1) is the last column of the tile holding x. With 128, a span 100..300
            // becomes 100..127, 128..255 and 256..300, runs of 28, 128 and 45 pixels.
            const int end = std::min(x1, x | (kN - 1));
            if (const T* tile = img.tiles[i]) {
                // With pixels given, the fill argument is a plain 0 and not the tile's fill, so f
                // has to test the pointer before it uses the fill.
                f(reinterpret_cast<const Pixel*>(tile->pixels) + ty * kN + (x & (kN - 1)), Pixel(0),
                  end - x + 1);
            } else {
                f(static_cast<const Pixel*>(nullptr), img.fills[i], end - x + 1);
            }
            x = end + 1;
        }
    }
    // The area lies in one unallocated tile: its fill.
    bool Uniform(int x0, int y0, int x1, int y1, Pixel& v) const {
        // Both axes are tested at once: a high bit left in either XOR means the area crosses a
        // tile border.
        if (((x0 ^ x1) | (y0 ^ y1)) & ~(kN - 1)) return false;
        const int i = x0 / kN + (y0 / kN) * img.columns;
        // An allocated tile gives false without a look at its pixels, so false does not mean that
        // the values differ.
        if (img.tiles[i]) return false;
        v = img.fills[i];
        return true;
    }
    Pixel Nearest(int64_t x, int64_t y) const {
        // As unsigned numbers negative positions become huge, so one comparison per axis rejects
        // both ends. Here x and y are whole pixels, not 16.16, and a position outside the image
        // reads as 0 rather than as a fill.
        if (static_cast<uint64_t>(x) >= static_cast<uint64_t>(img.width) ||
            static_cast<uint64_t>(y) >= static_cast<uint64_t>(img.height))
            return 0;
        return img.GetPixel(static_cast<int>(x), static_cast<int>(y));
    }
    // The tiled samplers take 64-bit positions: every source size is reachable.
    static constexpr bool kWidePositions = true;
    bool Bilinear(int64_t x, int64_t y, Pixel& out) const { return img.SampleBilinear(x, y, out); }
    void Bicubic(int64_t x, int64_t y, Pixel& out) const { img.SampleBicubic(x, y, out, false); }
};

// Whether the region of the plan holds the whole of tile (column, row): every pixel of such a
// tile is written, so a new one need not be set to its fill first (a recycled block would be
// written twice).
template <int N>
bool RegionCoversTile(const TScalePlan& plan, int column, int row) {
    // x1 and y1 are exclusive. With N = 128 and a region from 100 to 400 across, columns 1 and 2
    // (128..383) are covered, while 0 and 3 are only met. A tile reaching past the region's right
    // or bottom end does not count as covered, even if the image ends there too.
    return column * N >= plan.x0 && (column + 1) * N <= plan.x1 && row * N >= plan.y0 &&
           (row + 1) * N <= plan.y1;
}

// A tiled destination: each row is rendered into a buffer, then copied into the tiles it meets;
// a tile is made only when some value differs from its fill.
template <class T>
struct TTileDest {
    using Image = CImageTile<T, 128>;
    using Pixel = typename Image::Pixel;
    static constexpr int kN = Image::kTileSize;
    Image& img;
    // One row of the region; element 0 is the region's left column, not column 0 of the image.
    std::unique_ptr<Pixel[]> buffer;
    TScalePlan plan;
    // Set by EndRow when a tile cannot be had and not cleared again; Finish turns it into the
    // result.
    bool failed = false;

    explicit TTileDest(Image& image) : img(image) {}

    int Width() const { return img.width; }
    int Height() const { return img.height; }
    // Has to run before the first row: it sets the plan that TileFor tests and makes the row
    // buffer. The allocation does not throw, so a lack of memory comes back as false.
    bool Prepare(const TScalePlan& scale) {
        plan = scale;
        buffer.reset(new (std::nothrow) Pixel[static_cast<size_t>(plan.x1 - plan.x0)]);
        return buffer != nullptr;
    }
    // A tile made at its top row of a region covering it has every later row written too; one
    // made further down keeps its fill in the rows above.
    T* TileFor(int col, int row, int ty) {
        // Only an absent tile may skip its fill, and only at its first row. Further down, the rows
        // above were passed over because they equalled the fill, and nothing would write them
        // again. This relies on rows arriving from top to bottom.
        if (ty == 0 && !img.tiles[col + row * img.columns] && RegionCoversTile<kN>(plan, col, row))
            return img.GetTileForOverwrite(col, row);
        return img.GetTileNoCheck(col, row);
    }
    // With keep, the buffer starts as the current destination pixels, so those the renderer leaves
    // alone go back unchanged. Without it, the buffer still holds older contents and all n pixels
    // have to be written before EndRow.
    Pixel* BeginRow(int y, int x0, int n, bool keep) {
        if (keep)
            for (int i = 0; i < n; ++i) buffer[i] = img.GetPixel(x0 + i, y);
        return buffer.get();
    }
    // Hands the buffered row to the tiles it crosses, one piece per tile. With 128, x0 = 100 and n
    // = 200 give the pieces 100..127, 128..255 and 256..299.
    void EndRow(int y, int x0, int n) {
        const int row = y / kN, ty = y & (kN - 1);
        for (int x = x0; x < x0 + n;) {
            const int col = x / kN;
            const int end = std::min(x0 + n, (col + 1) * kN);
            const Pixel* from = buffer.get() + (x - x0);
            const int count = end - x;
            const int i = col + row * img.columns;
            // The fill test applies only while the tile is absent. Once it exists, even a run
            // equal to the fill is copied: older pixels must be replaced, and a tile made for
            // overwriting has no fill of its own in the rows still to come.
            if (!img.tiles[i] &&
                std::all_of(from, from + count, [&](Pixel v) { return v == img.fills[i]; })) {
                x = end;
                continue;
            }
            if (T* tile = TileFor(col, row, ty)) {
                std::memcpy(reinterpret_cast<Pixel*>(tile->pixels) + ty * kN + (x & (kN - 1)), from,
                            static_cast<size_t>(count) * sizeof(Pixel));
            } else {
                // The loop goes on after a failure, so the pieces that belong to other tiles are
                // still written.
                failed = true;
            }
            x = end;
        }
    }
    bool Finish() const { return !failed; }
};

template <class T>
bool ScaleSerialT(CImageTile<T, 128>& dst, const CImageTile<T, 128>& src, int x, int y, int width,
                  int height, int mode, TProgressFunc progress) {
    TTileDest<T> out{dst};
    return RunScale(out, TTileSource<T>{src}, x, y, width, height, mode, progress);
}

// Differs from the serial tiled scale only in the destination adapter: rows go to a plain image,
// so there are no destination tiles to make.
template <class Img, class T>
bool ScaleToImageT(Img& dst, const CImageTile<T, 128>& src, int x, int y, int width, int height,
                   int mode, TProgressFunc progress) {
    TPlainDest<Img, typename CImageTile<T, 128>::Pixel> out{dst};
    return RunScale(out, TTileSource<T>{src}, x, y, width, height, mode, progress);
}

// One destination tile of a parallel area scale: its pixels inside the region. The job makes
// its own tile, so a new tile's pages are first touched on the thread that fills them, and one
// the region covers is not set to its fill first; jobs own distinct tile slots.
template <class T>
struct TScaleAreaJob {
    // The pointers are borrowed. The plan is a local of ScaleParallelT and shared read-only by its
    // jobs, so the queue has to be done before that function returns.
    CImageTile<T, 128>* dest = nullptr;
    int column = 0;
    int row = 0;
    const CImageTile<T, 128>* source = nullptr;
    const TScalePlan* plan = nullptr;  // the region and the steps
    // Written by the job's own thread and read by the submitter after the queue has ended.
    bool failed = false;
};

template <class T>
void ScaleAreaJob(TParallelFuncParam* param) {
    using Pixel = typename CImageTile<T, 128>::Pixel;
    constexpr int kN = CImageTile<T, 128>::kTileSize;
    auto* job = static_cast<TScaleAreaJob<T>*>(TParallelFuncParam::GetItem(param));
    const TScalePlan& plan = *job->plan;
    // The tile is fetched before a pixel is known, so unlike EndRow there is no comparison with
    // the fill: each tile the region meets gets allocated. A covered tile can lose its old
    // contents, as all its pixels are written below.
    T* tile = RegionCoversTile<kN>(plan, job->column, job->row)
                  ? job->dest->GetTileForOverwrite(job->column, job->row)
                  : job->dest->GetTileNoCheck(job->column, job->row);
    if (!tile) {
        job->failed = true;
        return;
    }
    const int originX = job->column * kN, originY = job->row * kN;
    // The region cut down to this tile, ends exclusive. With 128, a region starting at 100 gives
    // column 0 the pixels 100..127. Jobs exist only for tiles the region meets, so the result is
    // not empty.
    const int x0 = std::max(plan.x0, originX), x1 = std::min(plan.x1, originX + kN);
    const int y0 = std::max(plan.y0, originY), y1 = std::min(plan.y1, originY + kN);
    const TTileSource<T> src{*job->source};
    Pixel* pixels = reinterpret_cast<Pixel*>(tile->pixels);
    // One layout per job is handed to each of its rows, so threads do not share it.
    CTinyAreaLayout layout;
    // Rows are rendered straight into the tile's memory, with no row buffer between; the pointer
    // is moved to the region's left edge inside the tile.
    for (int y = y0; y < y1; ++y)
        RenderRow(src, plan, y, x0, x1 - x0, pixels + (y - originY) * kN + (x0 - originX), &layout);
}

template <class T>
bool ScaleParallelT(CImageTile<T, 128>& dst, const CImageTile<T, 128>& src, int x, int y, int width,
                    int height, int mode, TProgressFunc progress) {
    constexpr int kN = CImageTile<T, 128>::kTileSize;
    TScalePlan plan;
    const TPlanResult r = PlanScale(dst.width, dst.height, src.width, src.height, x, y, width,
                                    height, mode, true, plan);
    if (r == TPlanResult::kFail) return false;
    // An empty region counts as success, with nothing written.
    if (r == TPlanResult::kNothing) return true;
    // The plan's mode is tested rather than the argument, because planning may replace the area
    // mode, as for whole multiples. The serial path gets the original arguments and plans again.
    if (plan.mode != kResampleArea)
        return ScaleSerialT(dst, src, x, y, width, height, mode, progress);
    // x1 and y1 are exclusive, hence the - 1: with 128, an end at 384 belongs to column 2, and
    // without it a job for column 3 would have no pixels.
    const int col0 = plan.x0 / kN, col1 = (plan.x1 - 1) / kN;
    const int row0 = plan.y0 / kN, row1 = (plan.y1 - 1) / kN;
    std::vector<TScaleAreaJob<T>> jobs;
    jobs.reserve(static_cast<size_t>(col1 - col0 + 1) * static_cast<size_t>(row1 - row0 + 1));
    for (int row = row0; row <= row1; ++row)
        for (int col = col0; col <= col1; ++col) {
            TScaleAreaJob<T> job;
            job.dest = &dst;
            job.column = col;
            job.row = row;
            job.source = &src;
            job.plan = &plan;
            jobs.push_back(job);
        }
    std::vector<void*> items;
    items.reserve(jobs.size());
    // The queue takes pointers into the jobs vector, so jobs must not grow from here on.
    for (auto& job : jobs) items.push_back(&job);
    // A scale cannot be cancelled: a refusal from the callback only ends the reports. The jobs
    // that ran already made their tiles and rerun the same pixels.
    if (!RunParallelQueue(ScaleAreaJob<T>, items, 0, progress)) {
        // Flags of the first run are cleared so that only the second run decides the result; a
        // tile that could not be had before gets another try.
        for (auto& job : jobs) job.failed = false;
        RunParallelQueue(ScaleAreaJob<T>, items);
    }
    return std::none_of(jobs.begin(), jobs.end(), [](const auto& job) { return job.failed; });
}

// A band of destination rows of a parallel area scale into a plain image: each job writes only
// its own rows.
template <class Img, class T>
struct TScaleRowsJob {
    // Needs no failure flag, unlike the tile jobs: a band makes no tiles and writes into rows that
    // already exist.
    Img* dest = nullptr;
    const CImageTile<T, 128>* source = nullptr;
    const TScalePlan* plan = nullptr;
    int y0 = 0;
    int y1 = 0;

    void Run() const {
        using Pixel = typename CImageTile<T, 128>::Pixel;
        const TTileSource<T> src{*source};
        // y1 is exclusive, so neighbouring bands share no row. RenderRow gets a pointer to the
        // region's left edge, hence the shift by plan->x0.
        for (int y = y0; y < y1; ++y)
            RenderRow(src, *plan, y, plan->x0, plan->x1 - plan->x0,
                      reinterpret_cast<Pixel*>(dest->RowPtr(y)) + plan->x0);
    }
};

template <class Img, class T>
bool ScaleToImageParallelT(Img& dst, const CImageTile<T, 128>& src, int x, int y, int width,
                           int height, int mode) {
    // Fewer rows than this per job cost more in hand-offs than they save.
    constexpr int kBandRows = 8;
    TScalePlan plan;
    // An image without pixels is planned as 0 by 0, so its stored size cannot lead to writes
    // through a null pointer.
    const TPlanResult r = PlanScale(dst.pixels ? dst.width : 0, dst.pixels ? dst.height : 0,
                                    src.width, src.height, x, y, width, height, mode, true, plan);
    if (r == TPlanResult::kFail) return false;
    if (r == TPlanResult::kNothing) return true;
    if (plan.mode != kResampleArea)
        return ScaleToImageT(dst, src, x, y, width, height, mode, nullptr);
    std::vector<TScaleRowsJob<Img, T>> jobs;
    // Division rounded up: 20 rows give (20 + 7) / 8 = 3 jobs.
    jobs.reserve(size_t((plan.y1 - plan.y0 + kBandRows - 1) / kBandRows));
    for (int row = plan.y0; row < plan.y1; row += kBandRows) {
        TScaleRowsJob<Img, T> job;
        job.dest = &dst;
        job.source = &src;
        job.plan = &plan;
        job.y0 = row;
        // The last band is cut at the region's end: rows 5 to 25 become 5..12, 13..20 and 21..24.
        job.y1 = std::min(plan.y1, row + kBandRows);
        jobs.push_back(job);
    }
    // The jobs point to the local plan, so this call has to finish them before the function
    // returns.
    RunTileJobQueue(jobs, 0);
    return true;
}

// A double to int, held inside the int range (the value is finite).
int ClampToInt(double v) {
    // Converting a double outside the int range is undefined behaviour, so both ends are caught
    // before the cast. The int limits are exact as doubles.
    if (v <= double(INT_MIN)) return INT_MIN;
    if (v >= double(INT_MAX)) return INT_MAX;
    return static_cast<int>(v);
}

// Maps the source rectangle to a destination region and passes it to scale, the serial or the
// parallel function. The scale itself still stretches the whole source over the whole destination;
// the rectangle only limits which pixels are written.
template <class Scale>
bool ScaleRect16(CImageTile<CImage16, 128>& dst, const CImageTile<CImage16, 128>& src,
                 const TRect& r, int mode, TProgressFunc progress, Scale scale) {
    // Comes before the ratios, which divide by the source size.
    if (dst.width <= 0 || dst.height <= 0 || src.width <= 0 || src.height <= 0) return false;
    const double kx = double(dst.width) / src.width, ky = double(dst.height) / src.height;
    // Truncation goes towards zero. For a source 400 wide and a destination 100 wide, kx is 0.25:
    // r.x = 10 gives 2.5 and so x = 2, and r.w = 30 gives 7.5 and so w = 7 + 1 = 8.
    const int x = ClampToInt(std::trunc(r.x * kx)), y = ClampToInt(std::trunc(r.y * ky));
    // The extra pixel is added while the value is still a double, before the clamp, so it cannot
    // overflow an int.
    const int w = ClampToInt(std::trunc(r.w * kx) + 1), h = ClampToInt(std::trunc(r.h * ky) + 1);
    // All arguments are spelled out, since a function passed as a value loses its default
    // arguments.
    return scale(dst, src, x, y, w, h, mode, progress);
}

}  // namespace

// The four overloads wrap the image in a TTileSource, a mere reference, so one sample reads tiles
// and fills through the same adapter as a full scale.
void SampleArea(const CImageTile<CImage8, 128>& img, int stepX, int stepY, int column, int row,
                uint8_t& out) {
    out = SampleAreaT(TTileSource<CImage8>{img}, stepX, stepY, column, row);
}
void SampleArea(const CImageTile<CImage16, 128>& img, int stepX, int stepY, int column, int row,
                uint16_t& out) {
    out = SampleAreaT(TTileSource<CImage16>{img}, stepX, stepY, column, row);
}
void SampleArea(const CImageTile<CImage32, 128>& img, int stepX, int stepY, int column, int row,
                uint32_t& out) {
    out = SampleAreaT(TTileSource<CImage32>{img}, stepX, stepY, column, row);
}
void SampleArea(const CImageTile<CImage64, 128>& img, int stepX, int stepY, int column, int row,
                uint64_t& out) {
    out = SampleAreaT(TTileSource<CImage64>{img}, stepX, stepY, column, row);
}

// The templates above are local to this file; these functions, one per pixel depth, are how other
// files reach them, with T deduced from the image types.
bool ScaleTile8(CImageTile<CImage8, 128>& dst, const CImageTile<CImage8, 128>& src, int x, int y,
                int width, int height, int mode, TProgressFunc progress) {
    return ScaleSerialT(dst, src, x, y, width, height, mode, progress);
}
bool ScaleTile16(CImageTile<CImage16, 128>& dst, const CImageTile<CImage16, 128>& src, int x, int y,
                 int width, int height, int mode, TProgressFunc progress) {
    return ScaleSerialT(dst, src, x, y, width, height, mode, progress);
}
bool ScaleTile32(CImageTile<CImage32, 128>& dst, const CImageTile<CImage32, 128>& src, int x, int y,
                 int width, int height, int mode, TProgressFunc progress) {
    return ScaleSerialT(dst, src, x, y, width, height, mode, progress);
}
bool ScaleTile64(CImageTile<CImage64, 128>& dst, const CImageTile<CImage64, 128>& src, int x, int y,
                 int width, int height, int mode, TProgressFunc progress) {
    return ScaleSerialT(dst, src, x, y, width, height, mode, progress);
}

bool ScaleTileToImage8(CImage8& dst, const CImageTile<CImage8, 128>& src, int x, int y, int width,
                       int height, int mode, TProgressFunc progress) {
    return ScaleToImageT(dst, src, x, y, width, height, mode, progress);
}
bool ScaleTileToImage16(CImage16& dst, const CImageTile<CImage16, 128>& src, int x, int y,
                        int width, int height, int mode, TProgressFunc progress) {
    return ScaleToImageT(dst, src, x, y, width, height, mode, progress);
}
bool ScaleTileToImage32(CImage32& dst, const CImageTile<CImage32, 128>& src, int x, int y,
                        int width, int height, int mode, TProgressFunc progress) {
    return ScaleToImageT(dst, src, x, y, width, height, mode, progress);
}
bool ScaleTileToImage64(CImage64& dst, const CImageTile<CImage64, 128>& src, int x, int y,
                        int width, int height, int mode, TProgressFunc progress) {
    return ScaleToImageT(dst, src, x, y, width, height, mode, progress);
}
bool ScaleTileToImage32Parallel(CImage32& dst, const CImageTile<CImage32, 128>& src, int x, int y,
                                int width, int height, int mode) {
    return ScaleToImageParallelT(dst, src, x, y, width, height, mode);
}

// Works through GetPixel and SetPixel one pixel at a time instead of the adapters, which address
// whole pixels by pointer.
bool ScaleTile1(CImageTile<CImage1, 128>& dst, const CImageTile<CImage1, 128>& src, int x, int y,
                int width, int height, TProgressFunc progress) {
    TScalePlan plan;
    // Nearest with the size ratios, which is what the plan gives the nearest mode.
    const TPlanResult r = PlanScale(dst.width, dst.height, src.width, src.height, x, y, width,
                                    height, kResampleNearest, true, plan);
    if (r == TPlanResult::kFail) return false;
    if (r == TPlanResult::kNothing) return true;
    // SetPixel's outcome is not looked at; a lost tile shows as a change in the destination's
    // failure count. The count belongs to the image, so nothing else should allocate tiles in it
    // meanwhile.
    const uint64_t failedBefore = dst.CountFailedAllocations();
    for (int row = plan.y0; row < plan.y1; ++row) {
        // Half a step is added to sample the middle of the source span. For a step of 2.5
        // (163840), row 0 gives 81920 >> 16 = 1 and row 1 gives 245760 >> 16 = 3.
        const int sy = static_cast<int>((row * plan.stepY + plan.stepY / 2) >> 16);
        // Starts from the region's own column, so a clipped region picks the same source pixels as
        // a scale of the whole image; adding integer steps brings no drift.
        int64_t px = plan.x0 * plan.stepX + plan.stepX / 2;
        for (int col = plan.x0; col < plan.x1; ++col, px += plan.stepX)
            dst.SetPixel(col, row, src.GetPixel(static_cast<int>(px >> 16), sy));
        // The callback's answer is ignored here, so the scale runs to its last row.
        ReportProgress(progress, row - plan.y0, plan.y1 - plan.y0);
    }
    return dst.CountFailedAllocations() == failedBefore;
}

bool ScaleTile8Parallel(CImageTile<CImage8, 128>& dst, const CImageTile<CImage8, 128>& src, int x,
                        int y, int width, int height, int mode, TProgressFunc progress) {
    return ScaleParallelT(dst, src, x, y, width, height, mode, progress);
}
bool ScaleTile16Parallel(CImageTile<CImage16, 128>& dst, const CImageTile<CImage16, 128>& src,
                         int x, int y, int width, int height, int mode, TProgressFunc progress) {
    return ScaleParallelT(dst, src, x, y, width, height, mode, progress);
}
bool ScaleTile32Parallel(CImageTile<CImage32, 128>& dst, const CImageTile<CImage32, 128>& src,
                         int x, int y, int width, int height, int mode, TProgressFunc progress) {
    return ScaleParallelT(dst, src, x, y, width, height, mode, progress);
}
bool ScaleTile64Parallel(CImageTile<CImage64, 128>& dst, const CImageTile<CImage64, 128>& src,
                         int x, int y, int width, int height, int mode, TProgressFunc progress) {
    return ScaleParallelT(dst, src, x, y, width, height, mode, progress);
}

bool ScaleTileRect16(CImageTile<CImage16, 128>& dst, const CImageTile<CImage16, 128>& src,
                     const TRect& sourceRect, int mode, TProgressFunc progress) {
    return ScaleRect16(dst, src, sourceRect, mode, progress, ScaleTile16);
}
bool ScaleTileRect16Parallel(CImageTile<CImage16, 128>& dst, const CImageTile<CImage16, 128>& src,
                             const TRect& sourceRect, int mode, TProgressFunc progress) {
    return ScaleRect16(dst, src, sourceRect, mode, progress, ScaleTile16Parallel);
}

}  // namespace neet
