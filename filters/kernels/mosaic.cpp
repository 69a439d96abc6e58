// Mosaic kernels. The block means go into a table of one colour (and one "write" flag) per
// block; the writes run one job per strip of a tile row band, each row built from the table and
// the row's own pixels, so no job shares a tile with another and the result does not depend on
// the order the jobs run in. Blocks within one job's strip are averaged by that job just before
// it writes their rows, while they are in cache; blocks that two jobs write (across a band's or a
// strip's edge) are averaged first.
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

// Tile columns a write job covers.
constexpr int kStripTiles = 2;
constexpr int64_t kStripWidth = int64_t(kStripTiles) * tile_rows::kRowTile;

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
    // Image columns (rows) of block i (j): [first, end).
    int64_t ColumnFirst(int64_t i) const { return std::max<int64_t>(ax.Begin(i), 0); }
    int64_t ColumnEnd(int64_t i) const {
        return std::min<int64_t>(ax.Begin(i) + ax.size, image->width);
    }

    // Whether the image rows of block row j lie in one tile row band.
    bool InOneBand(int64_t j) const {
        const int64_t yb = ay.Begin(j);
        const int64_t first = std::max<int64_t>(yb, 0);
        const int64_t last = std::min<int64_t>(yb + ay.size, image->height) - 1;
        return first / tile_rows::kRowTile == last / tile_rows::kRowTile;
    }
    // Whether the image columns of block i lie in one write job's strip.
    bool InOneStrip(int64_t i) const {
        return ColumnFirst(i) / kStripWidth == (ColumnEnd(i) - 1) / kStripWidth;
    }
    // The blocks i0 .. i1 - 1 that meet columns [x0, x1).
    void BlocksIn(int64_t x0, int64_t x1, int64_t& i0, int64_t& i1) const {
        i0 = std::clamp<int64_t>((x0 - ax.start) / ax.size - ax.lo, 0, ax.Count());
        i1 = std::clamp<int64_t>((x1 - 1 - ax.start) / ax.size - ax.lo + 1, i0, ax.Count());
    }
};

// Means of blocks i0 .. i1 - 1 of block row j, and their write flags. A block's sums cover only
// its own pixels, so blocks averaged apart come out as they do together.
template <class Img>
struct TMeanJob {
    using P = typename Img::Pixel;
    const TMosaic<Img>* m = nullptr;
    int64_t j = 0;
    int64_t i0 = 0, i1 = 0;
    bool onlyAcross = false;  // of those, only the blocks that cross a strip's edge
    bool failed = false;

    void Run() {
        if (!onlyAcross) return Average(i0, i1);
        for (int64_t i = i0; i < i1; ++i)
            if (!m->InOneStrip(i)) Average(i, i + 1);
    }

    void Average(int64_t a0, int64_t a1) {
        const TMosaic<Img>& s = *m;
        if (a1 <= a0) return;
        const int H = s.image->height;
        const int64_t nb = s.ax.Count();
        const int64_t yb = s.ay.Begin(j);
        const int x0 = int(s.ColumnFirst(a0)), x1 = int(s.ColumnEnd(a1 - 1));
        std::vector<uint64_t> sums(size_t(a1 - a0) * 4, 0);
        std::vector<P> row(size_t(x1 - x0));
        const int y0 = int(std::max<int64_t>(yb, 0)),
                  y1 = int(std::min<int64_t>(yb + s.ay.size, H));
        for (int y = y0; y < y1; ++y) {
            ReadRow(*s.image, y, x0, x1 - x0, row.data());
            for (int64_t i = a0; i < a1; ++i) {
                const int a = int(s.ColumnFirst(i)), b = int(s.ColumnEnd(i));
                uint64_t* acc = &sums[size_t(i - a0) * 4];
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
        for (int64_t i = a0; i < a1; ++i) {
            const int64_t xb = s.ax.Begin(i);
            const int64_t n = (s.ColumnEnd(i) - xb) * rows;
            const uint64_t* acc = &sums[size_t(i - a0) * 4];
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
        if (s.writes) MeanCoverage(yb, a0, a1);
    }

    // The flags of blocks a0 .. a1 - 1: coverage summed over every position of each block, inside
    // the mask.
    void MeanCoverage(int64_t yb, int64_t a0, int64_t a1) {
        const TMosaic<Img>& s = *m;
        const CImageFilter& f = *s.job;
        const int64_t nb = s.ax.Count();
        const int64_t xs = s.ax.Begin(a0);
        const int64_t len = int64_t(a1 - a0) * s.ax.size;
        // Mask rows and columns of the blocks, in layer coordinates.
        const int64_t my0 = std::max<int64_t>(yb, -int64_t(f.offsetY));
        const int64_t my1 = std::min<int64_t>(yb + s.ay.size, int64_t(f.mask->height) - f.offsetY);
        const int64_t mx0 = std::max<int64_t>(xs, -int64_t(f.offsetX));
        const int64_t mx1 = std::min<int64_t>(xs + len, int64_t(f.mask->width) - f.offsetX);
        std::vector<uint64_t> sums(size_t(a1 - a0), 0);
        if (mx1 > mx0) {
            std::vector<uint8_t> cov(size_t(mx1 - mx0));
            for (int64_t y = my0; y < my1; ++y) {
                ReadCoverageRow(f, int(y), int(mx0), int(mx1 - mx0), cov.data());
                for (int64_t i = 0; i < a1 - a0; ++i) {
                    const int64_t a = std::max(xs + i * s.ax.size, mx0);
                    const int64_t b = std::min(xs + (i + 1) * s.ax.size, mx1);
                    uint64_t sum = 0;
                    for (int64_t x = a; x < b; ++x) sum += cov[size_t(x - mx0)];
                    sums[size_t(i)] += sum;
                }
            }
        }
        const uint64_t area = uint64_t(s.ax.size) * uint64_t(s.ay.size);
        for (int64_t i = a0; i < a1; ++i) s.writes[j * nb + i] = sums[size_t(i - a0)] / area != 0;
    }
};

// Writes rows y0 .. y1 - 1 (within one tile row band) at columns x0 .. x1 - 1 (one strip).
template <class Img>
struct TWriteJob {
    using P = typename Img::Pixel;
    const TMosaic<Img>* m = nullptr;
    int y0 = 0, y1 = 0;
    int x0 = 0, x1 = 0;
    bool failed = false;

    void Run() {
        const TMosaic<Img>& s = *m;
        const CImageFilter& f = *s.job;
        const int len = x1 - x0;
        const bool perPixel = f.mask && !s.writes;
        // Without a mask every block is written whole: the rows of a block row are one row,
        // built once and never read from the image.
        const bool whole = !f.mask;
        int64_t built = -1;
        std::vector<P> row(static_cast<size_t>(len));
        std::vector<uint8_t> cov(perPixel ? static_cast<size_t>(len) : 0);
        const int64_t top = s.ay.Begin(0);
        int64_t i0 = 0, i1 = 0;
        s.BlocksIn(x0, x1, i0, i1);
        // The blocks wholly inside the strip, averaged here just before their rows are written.
        int64_t in0 = i0, in1 = i1;
        while (in0 < in1 && !s.InOneStrip(in0)) ++in0;
        while (in1 > in0 && !s.InOneStrip(in1 - 1)) --in1;
        // Failures gather here, not in the job, whose neighbours in the list run beside it.
        bool ok = true;
        int64_t averaged = -1;
        for (int y = y0; y < y1; ++y) {
            const int64_t j = (y - top) / s.ay.size;
            if (j != averaged && s.InOneBand(j)) {
                TMeanJob<Img> mean;
                mean.m = &s;
                mean.j = j;
                mean.Average(in0, in1);
                averaged = j;
            }
            const P* colours = s.colours + j * s.ax.Count();
            const uint8_t* writes = s.writes ? s.writes + j * s.ax.Count() : nullptr;
            if (whole && j == built) {
                ok &= WriteRow(*s.image, y, x0, len, row.data());
                continue;
            }
            built = j;
            if (!whole) ReadRow(*s.image, y, x0, len, row.data());
            if (perPixel) ReadCoverageRow(f, y, x0, len, cov.data());
            for (int64_t i = i0; i < i1; ++i) {
                const int a = int(std::max<int64_t>(s.ColumnFirst(i), x0)) - x0;
                const int b = int(std::min<int64_t>(s.ColumnEnd(i), x1)) - x0;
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

    // Blocks that two write jobs meet are averaged before any of them writes: whole block rows
    // across a band's edge, and within a band the blocks across a strip's edge.
    bool anyAcross = false;
    for (int64_t i = 0; i < s.ax.Count() && !anyAcross; ++i) anyAcross = !s.InOneStrip(i);
    std::vector<TMeanJob<Img>> means;
    for (int64_t j = 0; j < s.ay.Count(); ++j) {
        const bool inBand = s.InOneBand(j);
        if (inBand && !anyAcross) continue;
        TMeanJob<Img> mean;
        mean.m = &s;
        mean.j = j;
        mean.i0 = 0;
        mean.i1 = s.ax.Count();
        mean.onlyAcross = inBand;
        means.push_back(mean);
    }
    tile_rows::RunJobs(means, true);

    TClip clip;
    clip.x0 = int(s.RowStart());
    clip.x1 = int(s.RowEnd());
    clip.y0 = int(std::max<int64_t>(s.ay.Begin(0), 0));
    clip.y1 = int(std::min<int64_t>(s.ay.Begin(s.ay.Count()), image.height));
    auto writers = tile_rows::CellJobs<TWriteJob<Img>>(clip, kStripTiles, 1,
                                                       [&](int x0, int x1, int y0, int y1) {
                                                           TWriteJob<Img> w;
                                                           w.m = &s;
                                                           w.x0 = x0;
                                                           w.x1 = x1;
                                                           w.y0 = y0;
                                                           w.y1 = y1;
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
