// The banded parallel form of the transformed tip draws.
#include "brush/raster/tip_transform.h"

#include <algorithm>
#include <vector>

#include "base/system/parallel.h"
#include "brush/raster/dab_jobs.h"
#include "image/plain/draw_transformed.h"
#include "image/plain/image.h"

namespace neet {

namespace {

// Draws a rotated and scaled tip, splitting tall destinations by rows into jobs for the thread
// pool. Both public overloads forward to one template, which clips the rectangle first, asks
// TransformBandCount how many bands the remaining rows deserve, and then either draws directly or
// fills one job per band and hands them to RunTransformBandJobs. The jobs hold plain pointers to
// the images and the axis, so these must stay alive until that call returns.
constexpr int kBandRows = 128;

template <class Image>
void DrawTransformedParallelT(Image& dst, const Image& src, double angle, double scale,
                              int sampling, const double* axis, int x, int y, int w, int h,
                              double anchorX, double anchorY, double offsetX, double offsetY) {
    // Bands are cut from the rows that will be drawn, so clipped-off rows make no empty jobs.
    if (!dst.HasPixels() || !ClipTransformRect(dst.width, dst.height, x, y, w, h)) return;
    const int bands = TransformBandCount(h);
    if (bands == 1) {
        DrawTransformed(dst, src, angle, scale, sampling, axis, x, y, w, h, anchorX, anchorY,
                        offsetX, offsetY);
        return;
    }
    // Rounded up, so the last band takes the shorter rest: 400 rows with a thread limit of 8 give
    // 3 bands, r = 134, and heights of 134, 134 and 132.
    const int r = (h + bands - 1) / bands;
    std::vector<TTransformBandJob<Image>> jobs(static_cast<size_t>(bands));
    for (int i = 0; i < bands; ++i) {
        TTransformBandJob<Image>& job = jobs[static_cast<size_t>(i)];
        job.dst = &dst;
        job.src = &src;
        job.bandIndex = i;
        job.bandHeight = i + 1 < bands ? r : h - (bands - 1) * r;
        job.angle = angle;
        job.scale = scale;
        job.sampling = sampling;
        job.axis = axis;
        job.x = x;
        // Only the rows differ between jobs; angle, anchor and offset stay those of the whole
        // draw.
        job.y = y + i * r;
        job.w = w;
        job.h = job.bandHeight;
        job.anchorX = anchorX;
        job.anchorY = anchorY;
        job.offsetX = offsetX;
        job.offsetY = offsetY;
    }
    RunTransformBandJobs(jobs);
}

}  // namespace

int TransformBandCount(int rows) {
    // std::clamp needs an upper bound of at least 1 here, so GetThreadLimit must not return 0.
    return std::clamp(rows / kBandRows, 1, GetThreadLimit());
}

void DrawTransformedParallel(CImage8& dst, const CImage8& src, double angle, double scale,
                             int sampling, const double* axis, int x, int y, int w, int h,
                             double anchorX, double anchorY, double offsetX, double offsetY) {
    DrawTransformedParallelT(dst, src, angle, scale, sampling, axis, x, y, w, h, anchorX, anchorY,
                             offsetX, offsetY);
}

void DrawTransformedParallel(CImage32& dst, const CImage32& src, double angle, double scale,
                             int sampling, const double* axis, int x, int y, int w, int h,
                             double anchorX, double anchorY, double offsetX, double offsetY) {
    DrawTransformedParallelT(dst, src, angle, scale, sampling, axis, x, y, w, h, anchorX, anchorY,
                             offsetX, offsetY);
}

}  // namespace neet
