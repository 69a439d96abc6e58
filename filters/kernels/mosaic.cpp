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
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// A write job covers about this many bytes of each tile row band it writes: wide enough that its
// fixed costs vanish beside its pixels at every depth (8-bit tiles hold a quarter of what 32-bit
// ones do), narrow enough that eight threads share a layer's jobs evenly.
constexpr int64_t kJobBandBytes = 128 * 1024;

template <class P>
constexpr int StripTilesOf() {
    return int(std::max<int64_t>(
        1, kJobBandBytes / (int64_t(tile_rows::kRowTile) * tile_rows::kRowTile * sizeof(P))));
}

template <class Img>
struct TMosaic {
    using P = typename Img::Pixel;
    static constexpr bool kColour = TDepthOf<Img>::kColour;
    static constexpr int kShift = TDepthOf<Img>::kShift;
    // Tile columns a write job covers.
    static constexpr int kStripTiles = StripTilesOf<P>();
    static constexpr int64_t kStripWidth = int64_t(kStripTiles) * tile_rows::kRowTile;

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

// Column sums down the rows of a block row, from which each block's sums are then added up along
// its columns: one pass of wide adds over each row rather than a short run per block. Grey sums
// the values; colour sums alpha and alpha times each channel, one plane each. A column of 8-bit
// channels fits 32 bits (255 * 255 a pixel, kMaxMosaicBlock rows at most).
template <class Img>
struct TColumnSums {
    using P = typename Img::Pixel;
    static constexpr bool kColour = TDepthOf<Img>::kColour;
    static constexpr int kShift = TDepthOf<Img>::kShift;
    static constexpr int kPlanes = kColour ? 4 : 1;
    using Acc = std::conditional_t<kShift == 8, uint32_t, uint64_t>;
    static_assert(kShift != 8 || uint64_t(kMaxMosaicBlock) * 255 * 255 <= UINT32_MAX,
                  "a column of 8-bit sums overflows 32 bits");

    std::vector<Acc> planes;  // kPlanes runs of width
    size_t width = 0;

    // Zeroes the sums of `columns` columns; the buffer is kept between block rows.
    void Start(size_t columns) {
        width = columns;
        planes.assign(columns * kPlanes, Acc(0));
    }

    // Adds pixels src[0 .. n - 1] to columns at .. at + n - 1.
    void Add(const P* __restrict src, size_t at, int n) {
        Acc* __restrict a = planes.data() + at;
        if constexpr (kColour) {
            constexpr int sh = kShift;
            constexpr Acc cm = (Acc(1) << sh) - 1;
            Acc* __restrict r = a + width;
            Acc* __restrict g = r + width;
            Acc* __restrict b = g + width;
            int k = 0;
#if defined(__SSE2__)
            if constexpr (sizeof(P) == 4) {
                // Four pixels a step. Alpha and each channel sit in the low byte of a 32-bit
                // lane, so a 16-bit multiply gives their whole product (255 * 255 at most),
                // where a 32-bit one would cost SSE2 several shuffles.
                const __m128i mask = _mm_set1_epi32(0xFF);
                const auto at = [](Acc* q) { return reinterpret_cast<__m128i*>(q); };
                for (; k + 4 <= n; k += 4) {
                    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
                    const __m128i al = _mm_srli_epi32(px, 24);
                    const __m128i cr = _mm_and_si128(_mm_srli_epi32(px, 16), mask);
                    const __m128i cg = _mm_and_si128(_mm_srli_epi32(px, 8), mask);
                    const __m128i cb = _mm_and_si128(px, mask);
                    _mm_storeu_si128(at(a + k), _mm_add_epi32(_mm_loadu_si128(at(a + k)), al));
                    _mm_storeu_si128(at(r + k), _mm_add_epi32(_mm_loadu_si128(at(r + k)),
                                                              _mm_mullo_epi16(al, cr)));
                    _mm_storeu_si128(at(g + k), _mm_add_epi32(_mm_loadu_si128(at(g + k)),
                                                              _mm_mullo_epi16(al, cg)));
                    _mm_storeu_si128(at(b + k), _mm_add_epi32(_mm_loadu_si128(at(b + k)),
                                                              _mm_mullo_epi16(al, cb)));
                }
            }
#endif
            for (; k < n; ++k) {
                const Acc p = Acc(src[k]);
                const Acc al = p >> (3 * sh);
                a[k] += al;
                r[k] += al * ((p >> (2 * sh)) & cm);
                g[k] += al * ((p >> sh) & cm);
                b[k] += al * (p & cm);
            }
        } else {
            for (int k = 0; k < n; ++k) a[k] += Acc(src[k]);
        }
    }

    // Adds n pixels of value p (a tile not made) to columns at .. at + n - 1.
    void AddFill(P p, size_t at, int n) {
        Acc v[kPlanes];
        if constexpr (kColour) {
            constexpr int sh = kShift;
            constexpr uint64_t cm = (uint64_t(1) << sh) - 1;
            const uint64_t al = uint64_t(p) >> (3 * sh);
            v[0] = Acc(al);
            v[1] = Acc(al * ((uint64_t(p) >> (2 * sh)) & cm));
            v[2] = Acc(al * ((uint64_t(p) >> sh) & cm));
            v[3] = Acc(al * (uint64_t(p) & cm));
        } else {
            v[0] = Acc(p);
        }
        for (int c = 0; c < kPlanes; ++c) {
            Acc* a = planes.data() + c * width + at;
            for (int k = 0; k < n; ++k) a[k] += v[c];
        }
    }

    // Plane c summed over columns [from, to).
    uint64_t Sum(int c, size_t from, size_t to) const {
        const Acc* a = planes.data() + c * width;
        uint64_t sum = 0;
        for (size_t k = from; k < to; ++k) sum += a[k];
        return sum;
    }
};

// The flags of blocks a0 .. a1 - 1 of block row j: coverage summed over every position of each
// block, inside the mask.
template <class Img>
void MeanCoverage(const TMosaic<Img>& s, int64_t j, int64_t a0, int64_t a1) {
    const CImageFilter& f = *s.job;
    const int64_t nb = s.ax.Count();
    const int64_t yb = s.ay.Begin(j);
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

// Means of blocks a0 .. a1 - 1 of block row j into the table, and their write flags. A block's
// sums cover only its own pixels, so blocks averaged apart come out as they do together.
template <class Img>
void AverageBlocks(const TMosaic<Img>& s, int64_t j, int64_t a0, int64_t a1,
                   TColumnSums<Img>& sums) {
    using P = typename Img::Pixel;
    if (a1 <= a0) return;
    const int H = s.image->height;
    const int64_t nb = s.ax.Count();
    const int64_t yb = s.ay.Begin(j);
    const int x0 = int(s.ColumnFirst(a0)), x1 = int(s.ColumnEnd(a1 - 1));
    sums.Start(size_t(x1 - x0));
    const int y0 = int(std::max<int64_t>(yb, 0)), y1 = int(std::min<int64_t>(yb + s.ay.size, H));
    for (int y = y0; y < y1; ++y)
        tile_rows::VisitRow(*s.image, y, x0, x1 - x0,
                            [&sums](int at, int count, const P* pixels, P fill) {
                                if (pixels)
                                    sums.Add(pixels, size_t(at), count);
                                else
                                    sums.AddFill(fill, size_t(at), count);
                            });
    const int64_t rows = std::min<int64_t>(yb + s.ay.size, H) - yb;
    P* out = s.colours + j * nb;
    for (int64_t i = a0; i < a1; ++i) {
        const int64_t xb = s.ax.Begin(i);
        const int64_t n = (s.ColumnEnd(i) - xb) * rows;
        const size_t from = size_t(s.ColumnFirst(i) - x0), to = size_t(s.ColumnEnd(i) - x0);
        const uint64_t al = sums.Sum(0, from, to);
        if constexpr (TMosaic<Img>::kColour) {
            constexpr int sh = TMosaic<Img>::kShift;
            out[i] = al == 0 ? P(0)
                             : P((al / uint64_t(n)) << (3 * sh) |
                                 (sums.Sum(1, from, to) / al) << (2 * sh) |
                                 (sums.Sum(2, from, to) / al) << sh | sums.Sum(3, from, to) / al);
        } else {
            out[i] = P(al / uint64_t(n));
        }
    }
    if (s.writes) MeanCoverage(s, j, a0, a1);
}

// Means of blocks i0 .. i1 - 1 of block row j, or of those only the blocks that cross a strip's
// edge.
template <class Img>
struct TMeanJob {
    const TMosaic<Img>* m = nullptr;
    int64_t j = 0;
    int64_t i0 = 0, i1 = 0;
    bool onlyAcross = false;
    bool failed = false;

    void Run() {
        TColumnSums<Img> sums;
        if (!onlyAcross) return AverageBlocks(*m, j, i0, i1, sums);
        for (int64_t i = i0; i < i1; ++i)
            if (!m->InOneStrip(i)) AverageBlocks(*m, j, i, i + 1, sums);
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
        // Rows written into each tile of the strip, counted on the tiles once at the end.
        const int firstTile = x0 / tile_rows::kRowTile;
        std::vector<uint32_t> tally(size_t((x1 - 1) / tile_rows::kRowTile - firstTile + 1), 0);
        TColumnSums<Img> sums;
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
                AverageBlocks(s, j, in0, in1, sums);
                averaged = j;
            }
            const P* colours = s.colours + j * s.ax.Count();
            const uint8_t* writes = s.writes ? s.writes + j * s.ax.Count() : nullptr;
            if (whole && j == built) {
                ok &= WriteRow(*s.image, y, x0, len, row.data(), tally.data());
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
            ok &= WriteRow(*s.image, y, x0, len, row.data(), tally.data());
        }
        const int band = y0 / tile_rows::kRowTile;
        for (size_t k = 0; k < tally.size(); ++k)
            tile_rows::TouchTileTimes(*s.image, firstTile + int(k) + band * s.image->columns,
                                      tally[k]);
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
    if (!means.empty()) tile_rows::RunJobs(means, true);

    TClip clip;
    clip.x0 = int(s.RowStart());
    clip.x1 = int(s.RowEnd());
    clip.y0 = int(std::max<int64_t>(s.ay.Begin(0), 0));
    clip.y1 = int(std::min<int64_t>(s.ay.Begin(s.ay.Count()), image.height));
    auto writers = tile_rows::CellJobs<TWriteJob<Img>>(clip, TMosaic<Img>::kStripTiles, 1,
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
