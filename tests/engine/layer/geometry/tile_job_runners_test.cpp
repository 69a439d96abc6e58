// The displacement job runners on 1, 2, 4 and 8 threads against the jobs run one by one on the
// calling thread.
#include "engine/layer/geometry/tile_job_runners.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/system/parallel.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace tile_job_runners_test {

// Runs one set of displacement jobs twice, through the single job function in a plain loop and
// through the threaded runner, and compares the output bytes. MakeJobs builds the same grid of
// jobs for both from a shared source and displacement, which must outlive the run because the
// items keep raw pointers. The serial result is made once per mode and serves as the reference for
// all the thread counts.
uint64_t Offset(int32_t dx, int32_t dy) {
    return uint64_t(uint32_t(dx)) | uint64_t(uint32_t(dy)) << 32;
}

template <class T>
using Jobs = std::vector<TDisplaceJobItem<T>>;

// One job per 128 x 128 tile of a 3 x 2 grid, each with its own destination and a displacement
// that moves every pixel by a few pixels and fractions.
template <class T>
struct TRun {
    // Jobs point at these images. Owning them through pointers keeps their addresses fixed while
    // the vector grows and when the run is returned.
    std::vector<std::unique_ptr<T>> outputs;
    Jobs<T> jobs;
};
template <class T>
TRun<T> MakeJobs(const CImageTile<T, 128>& source, const CImage64& displacement, int mode) {
    TRun<T> run;
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 3; ++col) {
            run.outputs.push_back(std::make_unique<T>());
            // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in
            // a function that returns one.
            EXPECT_TRUE(run.outputs.back()->Resize(128, 128));
            TDisplaceJobItem<T> item;
            // Alternate tiles carry a displacement, so one run mixes both paths. With origin (7,
            // -3), tile (0, 0) starts at source (-7, 3) and its left columns read outside the
            // source.
            item.displacement = (col + row) % 2 ? &displacement : nullptr;
            item.column = col;
            item.row = row;
            item.originX = 7;
            item.originY = -3;
            item.mode = mode;
            item.source = &source;
            item.destination = run.outputs.back().get();
            run.jobs.push_back(item);
        }
    }
    return run;
}

template <class T>
bool SameOutputs(const TRun<T>& a, const TRun<T>& b) {
    // Both runs must come from the same grid, since b is indexed by a's count. Comparing raw row
    // bytes serves all pixel depths, packed 1-bit rows included.
    for (size_t i = 0; i < a.outputs.size(); ++i) {
        const T& x = *a.outputs[i];
        const T& y = *b.outputs[i];
        for (int r = 0; r < 128; ++r) {
            const auto* p = reinterpret_cast<const uint8_t*>(x.RowPtr(r));
            const auto* q = reinterpret_cast<const uint8_t*>(y.RowPtr(r));
            const size_t bytes = static_cast<size_t>(x.BytesPerRow());
            for (size_t k = 0; k < bytes; ++k)
                if (p[k] != q[k]) return false;
        }
    }
    return true;
}

template <class T>
void CheckRunner(void (*runner)(Jobs<T>&), void (*job)(TParallelFuncParam*), uint64_t value) {
    CImageTile<T, 128> source(380, 250);
    for (int y = 0; y < 250; ++y)
        for (int x = 0; x < 380; ++x)
            if ((x * 7 + y * 3) % 5)
                source.SetPixel(x, y, typename CImageTile<T, 128>::Pixel(value + x + y));
    CImage64 displacement;
    ASSERT_TRUE(displacement.Resize(128, 128));
    // Offsets are in 1/65536 pixel: x runs from -96000 to 94500, about -1.46 to 1.44 pixels, and y
    // from -160000 to 160000, about 2.44 pixels either way.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            *displacement.PixelPtr(x, y) = Offset((x - 64) * 1500, (y % 9 - 4) * 40000);
    for (int mode = 0; mode <= 2; ++mode) {
        TRun<T> serial = MakeJobs<T>(source, displacement, mode);
        for (TDisplaceJobItem<T>& item : serial.jobs) {
            TParallelFuncParam param;
            param.item = &item;
            job(&param);
        }
        for (int threads : {1, 2, 4, 8}) {
            SetThreadCount(threads);
            // Fresh outputs for each thread count, so a job that was skipped cannot pass on pixels
            // left by the run before.
            TRun<T> parallel = MakeJobs<T>(source, displacement, mode);
            runner(parallel.jobs);
            EXPECT_TRUE(SameOutputs(parallel, serial)) << "mode " << mode << ", " << threads;
        }
        SetThreadCount(0);
    }
    // An empty list is valid input; the runner must return without reaching for a first job.
    Jobs<T> none;
    runner(none);
}

TEST(DisplaceJobRunners, EqualTheJobsRunOneByOne) {
    CheckRunner<CImage1>(RunDisplaceJobs1, DisplaceJob1, 1);
    CheckRunner<CImage8>(RunDisplaceJobs8, DisplaceJob8, 40);
    CheckRunner<CImage32>(RunDisplaceJobs32, DisplaceJob32, 0xFF203040u);
    CheckRunner<CImage64>(RunDisplaceJobs64, DisplaceJob64, 0xFFFF200030004000ull);
}

}  // namespace tile_job_runners_test
}  // namespace neet
