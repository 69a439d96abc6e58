// Lens blur: every pixel becomes the power mean of the pixels in a flat disc around it, weighted
// by alpha, so that bright pixels bloom into discs. A run renders progressively within time
// budgets, row by row on the calling thread or in batches of rows on the pool; and its apply and
// progressive preview entries on a canvas.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/polyline.h"
#include "base/system/progress.h"
#include "filters/core/filter_canvas.h"
#include "image/tiles/filter_context.h"
#include "image/tiles/tile_image.h"

namespace neet {

class KeshelCanvas;

// Largest disc radius in pixels (the dialog's top); exponents outside 1..8 are refused too.
constexpr int kMaxLensBlurRadius = 300;
constexpr double kMinLensBlurExponent = 1.0;
constexpr double kMaxLensBlurExponent = 8.0;
// Rows a parallel batch renders.
constexpr int kLensBlurBatchRows = 16;

// The four running sums of one disc row's window: A and A c^b for the three colours.
struct TLensWindow {
    double a = 0.0, r = 0.0, g = 0.0, b = 0.0;
};

class CLensBlur {
public:
    CLensBlur() = default;
    ~CLensBlur();
    CLensBlur(const CLensBlur&) = delete;
    CLensBlur& operator=(const CLensBlur&) = delete;

    // Starts a run over the job's rectangle of the image (read once here; the caller copies the
    // result back with CopyResultTo). Only the tiles the rectangle and the disc reach are copied,
    // and the output's tiles in the rectangle are made here, so rendering allocates no tile.
    // False, with the run done and cancelled, for a radius outside 0 .. kMaxLensBlurRadius, an
    // exponent outside the bounds or not finite, or memory that ran out.
    bool Setup32(const CImageFilter& job, const CImageTile32& image, int radius, double exponent);
    bool Setup64(const CImageFilter& job, const CImageTile64& image, int radius, double exponent);

    // Renders rows on the calling thread, at least one, until the run is done, the progress asks
    // to stop (cancelled) or the milliseconds of GetTimeMs since the call reach the budget.
    void Render(int64_t budgetMs);
    // The same in batches of kLensBlurBatchRows rows run in parallel, at least one batch; the
    // result is byte for byte Render's.
    void RenderTiles(int64_t budgetMs);
    // Frees the work images; the run is over (done).
    void Reset();

    bool IsDone() const { return done; }
    bool IsCancelled() const { return cancelled; }
    int GetDepth() const { return depth; }
    int GetCurrentRow() const { return currentRow; }
    const TRect& GetRect() const { return rect; }
    const CImageTile32& GetOutput32() const { return output32; }
    const CImageTile64& GetOutput64() const { return output64; }
    const CImageTile32& GetSource32() const { return source32; }
    const CImageTile64& GetSource64() const { return source64; }
    // Copies the output's tiles of the rectangle into an image of the run's size and depth.
    bool CopyResultTo(CImageTile32& image) const;
    bool CopyResultTo(CImageTile64& image) const;

private:
    template <class Img>
    bool SetupOf(const CImageFilter& job, const Img& image, int radius, double exponent, Img& src,
                 Img& out, int bits);
    // Render's loop: one row at a time on the calling thread, or batches run in parallel.
    void RenderBatches(int64_t budgetMs, bool parallel);
    void RenderRowAt(int y, int slot);
    // Columns x0 .. x1 - 1 of row y; parts of rows only with whole-number sums.
    void RenderPieceAt(int y, int slot, int x0, int x1);
    int PiecesPerRow() const;
    // Whole-number sums: the source rows the rows y0 .. y1 read, converted where not yet held.
    void ConvertRowsFor(int y0, int y1, bool parallel);
    void ConvertRow(int sy);

    CImageFilter job;
    CImageTile32 source32;
    CImageTile32 output32;
    CImageTile64 source64;
    CImageTile64 output64;
    int depth = -1;
    int radius = 1;
    double exponent = 2.0;
    int currentRow = 0;
    TRect rect;
    bool done = true;
    bool cancelled = false;
    TDiscSpans spans;
    int samples = 0;                   // n, the pixels of the disc
    std::vector<double> powers;        // c^b for every channel value
    std::vector<TLensWindow> windows;  // per-pixel totals of each row of a batch
    std::vector<uint64_t> lines;       // one source row of each row of a batch
    // At b = 2 on 32 bits every sum is a whole number, so the windows can run on integers in any
    // order: each source row is converted once to A, A c^2 per pixel and held in a ring of rows.
    bool wholeSums = false;
    int ringRows = 0;
    std::unique_ptr<int32_t[]> ring;  // ringRows rows of rect.w + 2 radius pixels, 4 lanes each
    std::vector<int> ringSource;      // the source row each ring row holds, -1 none
    std::vector<int> pending;         // source rows a batch converts
};

// The active layer alone (one selected layer of 32 or 64 bits, its pixels edited) rendered to
// the end as one step "Filter (LensBlur)" (the dialog's own step carries an empty label); a stop
// rolls it back and nothing is copied. Refused for the parameters Setup refuses.
TFilterResult ApplyLensBlurFilter(CMangaController& frame, int radius, double exponent,
                                  TProgressFunc progress, const char* label = "Filter (LensBlur)");
// The progressive preview: Start rebuilds the view's copy of the active layer and sets the blur
// up on it with the radius scaled to the view's level (rounded half away from zero); each Step
// renders one slice of the budget into the copy and redraws; true once the whole copy is done
// (or there is nothing to render).
bool StartLensBlurPreview(KeshelCanvas& canvas, CLensBlur& blur, int radius, double exponent);
bool StepLensBlurPreview(KeshelCanvas& canvas, CLensBlur& blur, int64_t budgetMs);

}  // namespace neet
