// Mosaic kernels. The block means go into a table of one colour (and one "write" flag) per
// block; the writes run one job per tile row band, each row built from the table and the row's
// own pixels, so no job shares a tile with another and the result does not depend on the order
// the jobs run in. A block row within one band is averaged by that band's job just before it
// writes the rows, while they are in cache; block rows across a band edge are averaged first,
// one job each, since two jobs write their rows.
#include "filters/kernels/mosaic.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "filters/kernels/kernel_rows.h"

namespace neet {

namespace {

using namespace kernels;

// The blocks that meet both the job's rectangle and the image: block i of the grid starts at
// start + i * size, for i in [lo, hi).
struct TBlockAxis {
    int64_t start = 0;
    int size = 1;
    int64_t lo = 0, hi = 0;

    int64_t Count() const { return hi - lo; }
    int64_t Begin(int64_t i) const { return start + (lo + i) * size; }
};

// Block starts bx (rect.x / bx) ... while below rect.x + rect.w + bx (division truncating, as
// the grid is anchored at the image origin), narrowed to the blocks that reach into 0 .. extent.
TBlockAxis AxisOf(int rectStart, int rectSize, int size, int extent) {
    TBlockAxis a;
    a.size = size;
    a.start = int64_t(size) * (rectStart / size);
    const int64_t limit = int64_t(rectStart) + rectSize + size;
    const int64_t all = limit > a.start ? (limit - a.start + size - 1) / size : 0;
    a.lo = a.start < 0 ? -a.start / size : 0;
    a.hi = extent > a.start ? std::min<int64_t>(all, (extent - a.start + size - 1) / size) : 0;
    if (a.hi < a.lo) a.hi = a.lo;
    return a;
}

template <class Img>
struct TMosaic {
    using P = typename Img::Pixel;
    static constexpr bool kColour = TDepthOf<Img>::kColour;
    static constexpr int kShift = TDepthOf<Img>::kShift;

    const CImageFilter* job = nullptr;
    Img* image = nullptr;
    TBlockAxis ax, ay;
    bool wholeBlock = false;
    P* colours = nullptr;       // ax.Count() per block row
    uint8_t* writes = nullptr;  // whole-block mode with a mask: the block's mean coverage is not 0

    int64_t RowStart() const { return std::max<int64_t>(ax.Begin(0), 0); }
    int64_t RowEnd() const { return std::min<int64_t>(ax.Begin(ax.Count()), image->width); }

    // Whether the image rows of block row j lie in one tile row band.
    bool InOneBand(int64_t j) const {
        const int64_t yb = ay.Begin(j);
        const int64_t first = std::max<int64_t>(yb, 0);
        const int64_t last = std::min<int64_t>(yb + ay.size, image->height) - 1;
        return first / tile_rows::kRowTile == last / tile_rows::kRowTile;
    }
};

// Means of block row j.
template <class Img>
struct TMeanJob {
    using P = typename Img::Pixel;
    const TMosaic<Img>* m = nullptr;
    int64_t j = 0;
    bool failed = false;

    void Run() {
        const TMosaic<Img>& s = *m;
        const int W = s.image->width, H = s.image->height;
        const int64_t nb = s.ax.Count();
        const int64_t yb = s.ay.Begin(j);
        const int x0 = int(s.RowStart()), x1 = int(s.RowEnd());
        std::vector<uint64_t> sums(size_t(nb) * 4, 0);
        std::vector<P> row(size_t(x1 - x0));
        const int y0 = int(std::max<int64_t>(yb, 0)),
                  y1 = int(std::min<int64_t>(yb + s.ay.size, H));
        for (int y = y0; y < y1; ++y) {
            ReadRow(*s.image, y, x0, x1 - x0, row.data());
            for (int64_t i = 0; i < nb; ++i) {
                const int64_t xb = s.ax.Begin(i);
                const int a = int(std::max<int64_t>(xb, 0)),
                          b = int(std::min<int64_t>(xb + s.ax.size, W));
                uint64_t* acc = &sums[size_t(i) * 4];
                for (int x = a; x < b; ++x) {
                    const uint64_t p = row[size_t(x - x0)];
                    if constexpr (TMosaic<Img>::kColour) {
                        constexpr int sh = TMosaic<Img>::kShift;
                        constexpr uint64_t cm = (uint64_t(1) << sh) - 1;
                        const uint64_t al = p >> (3 * sh);
                        acc[0] += al;
                        acc[1] += al * ((p >> (2 * sh)) & cm);
                        acc[2] += al * ((p >> sh) & cm);
                        acc[3] += al * (p & cm);
                    } else {
                        acc[0] += p;
                    }
                }
            }
        }
        const int64_t rows = std::min<int64_t>(yb + s.ay.size, H) - yb;
        P* out = s.colours + j * nb;
        for (int64_t i = 0; i < nb; ++i) {
            const int64_t xb = s.ax.Begin(i);
            const int64_t n = (std::min<int64_t>(xb + s.ax.size, W) - xb) * rows;
            const uint64_t* acc = &sums[size_t(i) * 4];
            if constexpr (TMosaic<Img>::kColour) {
                constexpr int sh = TMosaic<Img>::kShift;
                out[i] = acc[0] == 0 ? P(0)
                                     : P((acc[0] / uint64_t(n)) << (3 * sh) |
                                         (acc[1] / acc[0]) << (2 * sh) | (acc[2] / acc[0]) << sh |
                                         acc[3] / acc[0]);
            } else {
                out[i] = P(acc[0] / uint64_t(n));
            }
        }
        if (s.writes) MeanCoverage(yb);
    }

    // The flags of the row: coverage summed over every position of each block, inside the mask.
    void MeanCoverage(int64_t yb) {
        const TMosaic<Img>& s = *m;
        const CImageFilter& f = *s.job;
        const int64_t nb = s.ax.Count();
        const int64_t xs = s.ax.Begin(0);
        const int64_t len = int64_t(nb) * s.ax.size;
        // Mask rows and columns of the blocks, in layer coordinates.
        const int64_t my0 = std::max<int64_t>(yb, -int64_t(f.offsetY));
        const int64_t my1 = std::min<int64_t>(yb + s.ay.size, int64_t(f.mask->height) - f.offsetY);
        const int64_t mx0 = std::max<int64_t>(xs, -int64_t(f.offsetX));
        const int64_t mx1 = std::min<int64_t>(xs + len, int64_t(f.mask->width) - f.offsetX);
        std::vector<uint64_t> sums(size_t(nb), 0);
        if (mx1 > mx0) {
            std::vector<uint8_t> cov(size_t(mx1 - mx0));
            for (int64_t y = my0; y < my1; ++y) {
                ReadCoverageRow(f, int(y), int(mx0), int(mx1 - mx0), cov.data());
                for (int64_t i = 0; i < nb; ++i) {
                    const int64_t a = std::max(xs + i * s.ax.size, mx0);
                    const int64_t b = std::min(xs + (i + 1) * s.ax.size, mx1);
                    uint64_t sum = 0;
                    for (int64_t x = a; x < b; ++x) sum += cov[size_t(x - mx0)];
                    sums[size_t(i)] += sum;
                }
            }
        }
        const uint64_t area = uint64_t(s.ax.size) * uint64_t(s.ay.size);
        for (int64_t i = 0; i < nb; ++i) s.writes[j * nb + i] = sums[size_t(i)] / area != 0;
    }
};

// Writes rows y0 .. y1 - 1 (one tile row band).
template <class Img>
struct TWriteJob {
    using P = typename Img::Pixel;
    const TMosaic<Img>* m = nullptr;
    int y0 = 0, y1 = 0;
    bool failed = false;

    void Run() {
        const TMosaic<Img>& s = *m;
        const CImageFilter& f = *s.job;
        const int W = s.image->width;
        const int64_t nb = s.ax.Count();
        const int x0 = int(s.RowStart()), x1 = int(s.RowEnd()), len = x1 - x0;
        const bool perPixel = f.mask && !s.writes;
        // Without a mask every block is written whole: the rows of a block row are one row,
        // built once and never read from the image.
        const bool whole = !f.mask;
        int64_t built = -1;
        std::vector<P> row(static_cast<size_t>(len));
        std::vector<uint8_t> cov(perPixel ? static_cast<size_t>(len) : 0);
        const int64_t top = s.ay.Begin(0);
        // Failures gather here, not in the job, whose neighbours in the list run beside it.
        bool ok = true;
        int64_t averaged = -1;
        for (int y = y0; y < y1; ++y) {
            const int64_t j = (y - top) / s.ay.size;
            if (j != averaged && s.InOneBand(j)) {
                TMeanJob<Img> mean;
                mean.m = &s;
                mean.j = j;
                mean.Run();
                averaged = j;
            }
            const P* colours = s.colours + j * nb;
            const uint8_t* writes = s.writes ? s.writes + j * nb : nullptr;
            if (whole && j == built) {
                ok &= WriteRow(*s.image, y, x0, len, row.data());
                continue;
            }
            built = j;
            if (!whole) ReadRow(*s.image, y, x0, len, row.data());
            if (perPixel) ReadCoverageRow(f, y, x0, len, cov.data());
            for (int64_t i = 0; i < nb; ++i) {
                const int64_t xb = s.ax.Begin(i);
                const int a = int(std::max<int64_t>(xb, 0)) - x0;
                const int b = int(std::min<int64_t>(xb + s.ax.size, W)) - x0;
                const P c = colours[i];
                if (perPixel) {
                    for (int x = a; x < b; ++x)
                        row[size_t(x)] = Cover<Img>(c, row[size_t(x)], cov[size_t(x)]);
                } else if (!writes || writes[i]) {
                    std::fill(row.begin() + a, row.begin() + b, c);
                }
            }
            ok &= WriteRow(*s.image, y, x0, len, row.data());
        }
        failed = !ok;
    }
};

template <class Img>
bool MosaicOf(const CImageFilter& job, Img& image, int bx, int by, bool wholeBlock) {
    using P = typename Img::Pixel;
    if (bx < 1 || by < 1) return false;
    const TRect& r = job.rect;
    if (r.w <= 0 || r.h <= 0 || image.width <= 0 || image.height <= 0) return true;
    TMosaic<Img> s;
    s.job = &job;
    s.image = &image;
    s.ax = AxisOf(r.x, r.w, std::min(bx, kMaxMosaicBlock), image.width);
    s.ay = AxisOf(r.y, r.h, std::min(by, kMaxMosaicBlock), image.height);
    if (s.ax.Count() <= 0 || s.ay.Count() <= 0) return true;
    const size_t blocks = size_t(s.ax.Count()) * size_t(s.ay.Count());
    std::unique_ptr<P[]> colours(new (std::nothrow) P[blocks]);
    std::unique_ptr<uint8_t[]> writes;
    if (!colours) return false;
    if (wholeBlock && job.mask) {
        writes.reset(new (std::nothrow) uint8_t[blocks]);
        if (!writes) return false;
    }
    s.colours = colours.get();
    s.writes = writes.get();
    s.wholeBlock = wholeBlock;

    std::vector<TMeanJob<Img>> means;
    for (int64_t j = 0; j < s.ay.Count(); ++j) {
        if (s.InOneBand(j)) continue;
        TMeanJob<Img> mean;
        mean.m = &s;
        mean.j = j;
        means.push_back(mean);
    }
    tile_rows::RunJobs(means, true);

    TClip clip;
    clip.x0 = int(s.RowStart());
    clip.x1 = int(s.RowEnd());
    clip.y0 = int(std::max<int64_t>(s.ay.Begin(0), 0));
    clip.y1 = int(std::min<int64_t>(s.ay.Begin(s.ay.Count()), image.height));
    auto writers = tile_rows::BandJobs<TWriteJob<Img>>(clip, true, [&](int a, int b) {
        TWriteJob<Img> w;
        w.m = &s;
        w.y0 = a;
        w.y1 = b;
        return w;
    });
    return tile_rows::RunJobs(writers, true, job.progress);
}

}  // namespace

bool Mosaic8(const CImageFilter& job, CImageTile8& image, int bx, int by, bool wholeBlock) {
    return MosaicOf(job, image, bx, by, wholeBlock);
}
bool Mosaic16(const CImageFilter& job, CImageTile16& image, int bx, int by, bool wholeBlock) {
    return MosaicOf(job, image, bx, by, wholeBlock);
}
bool Mosaic32(const CImageFilter& job, CImageTile32& image, int bx, int by, bool wholeBlock) {
    return MosaicOf(job, image, bx, by, wholeBlock);
}
bool Mosaic64(const CImageFilter& job, CImageTile64& image, int bx, int by, bool wholeBlock) {
    return MosaicOf(job, image, bx, by, wholeBlock);
}

}  // namespace neet
