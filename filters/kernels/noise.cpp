// Noise kernels. A job per tile row band; each job skips the shared sequence ahead to its first
// draw, which for colour images needs the number of non-transparent pixels of the rows above it
// (counted in a first pass on the pool).
#include "filters/kernels/noise.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/numeric/random.h"
#include "filters/kernels/kernel_rows.h"

namespace neet {

namespace {

using namespace kernels;

// Every band seeds its own generator with this value and then skips ahead, so the bands together
// reproduce one serial sequence.
constexpr uint32_t kNoiseSeed = 0;

// Amount clamped to (0, 1]; false for one that is not above 0.
bool AmountOf(double amount, double& out) {
    // Written as a negated comparison so that NaN is refused too; a test for amount <= 0 would let
    // it through.
    if (!(amount > 0.0)) return false;
    out = std::min(amount, 1.0);
    return true;
}

// offset[r] = r mod a - h for every draw r.
std::vector<int32_t> OffsetTable(int a) {
    // The table covers 0 to kRandMax inclusive, so a draw can index it directly without a bounds
    // check.
    std::vector<int32_t> t(kRandMax + 1);
    const int h = a >> 1;
    // With a = 25, h is 12 and the offsets run from -12 to 12. An even a leans one step down: a =
    // 2 gives only -1 and 0. With a = 1 every offset is 0.
    for (int r = 0; r <= kRandMax; ++r) t[size_t(r)] = r % a - h;
    return t;
}

// The pixels of each band's rows, read, changed by step(pixel, coverage) and written back.
template <class Img, class Start, class Step>
bool NoiseRows(const CImageFilter& job, TProgressFunc progress, Img& image, const TClip& clip,
               const Start& start, const Step& step) {
    using P = typename Img::Pixel;
    return ForEachBand(clip, progress, [&](int y0, int y1) {
        CRandomSequence seq(kNoiseSeed);
        // start(y0) must equal the number of draws that step takes in all the clip's rows above
        // y0. If the two disagree, the noise changes with the way the rows are split into bands.
        seq.Skip(start(y0));
        const int n = clip.Width();
        std::vector<P> row(static_cast<size_t>(n));
        std::vector<uint8_t> cov(static_cast<size_t>(n));
        bool ok = true;
        for (int y = y0; y < y1; ++y) {
            ReadRow(image, y, clip.x0, n, row.data());
            ReadCoverageRow(job, y, clip.x0, n, cov.data());
            for (int i = 0; i < n; ++i) row[size_t(i)] = step(seq, row[size_t(i)], cov[size_t(i)]);
            // A failed row does not end the band; the failure is remembered and returned after the
            // remaining rows.
            ok &= WriteRow(image, y, clip.x0, n, row.data());
        }
        return ok;
    });
}

// Works in two passes over the same clip: the first counts the draws of each row, the second adds
// the noise, with each band starting at the sum of the counts above it.
template <class Img, int kType>
bool ColourNoise(const CImageFilter& job, Img& image, const TClip& clip, int a) {
    using P = typename Img::Pixel;
    constexpr int sh = TDepthOf<Img>::kShift;
    constexpr int64_t top = (int64_t(1) << sh) - 1;
    constexpr uint64_t draws = kType == kNoiseColor ? 3 : 1;
    // Draws of each row: every pixel that is not transparent takes them. The count is the first
    // half of the reports, so a stop is heard there too.
    std::vector<uint64_t> counts(size_t(clip.y1 - clip.y0));
    {
        const CProgressStage stage(job.progress, 0, 2);
        const bool counted = ForEachBand(clip, stage.Progress(), [&](int y0, int y1) {
            std::vector<P> row(static_cast<size_t>(clip.Width()));
            for (int y = y0; y < y1; ++y) {
                ReadRow(image, y, clip.x0, clip.Width(), row.data());
                uint64_t n = 0;
                // Coverage plays no part in the count, because step draws for uncovered pixels
                // too. This alpha test has to stay the same as the one in step.
                for (P p : row) n += (uint64_t(p) >> (3 * sh)) != 0;
                // Each band fills only the entries of its own rows, so the shared vector needs no
                // lock.
                counts[size_t(y - clip.y0)] = n * draws;
            }
            return true;
        });
        // A stop during the count returns before any pixel has been written.
        if (!counted) return false;
    }
    const std::vector<int32_t> offsets = OffsetTable(a);
    // For example, three-draw noise over rows with 10 and 4 visible pixels starts the third row at
    // draw 42. The counts are complete before the second pass begins, so pixels already rewritten
    // cannot alter them.
    auto start = [&](int y0) {
        uint64_t first = 0;
        for (int y = clip.y0; y < y0; ++y) first += counts[size_t(y - clip.y0)];
        return first;
    };
    auto step = [&](CRandomSequence& seq, P o, uint32_t k) {
        // Returns before drawing, in step with the count, which leaves these pixels out.
        if ((uint64_t(o) >> (3 * sh)) == 0) return o;
        int64_t d[3];
        if constexpr (kType == kNoiseColor) {
            for (int64_t& v : d) v = offsets[size_t(seq.Next())];
        } else {
            d[0] = d[1] = d[2] = offsets[size_t(seq.Next())];
        }
        // Starts from the alpha bits alone; the loop then fills in the three channels below them.
        uint64_t v = uint64_t(o) & (uint64_t(top) << (3 * sh));
        for (int c = 0; c < 3; ++c) {
            const int s = (2 - c) * sh;
            // The sum is signed and wider than a channel, so it can leave the range before the
            // clamp: at 8 bits 250 + 12 becomes 255 and 5 - 12 becomes 0.
            const int64_t ch =
                std::clamp(int64_t((uint64_t(o) >> s) & top) + d[c], int64_t(0), top);
            v |= uint64_t(ch) << s;
        }
        return Cover<Img>(P(v), o, k);
    };
    const CProgressStage stage(job.progress, 1, 2);
    return NoiseRows(job, stage.Progress(), image, clip, start, step);
}

template <class Img>
bool ColourNoiseOf(const CImageFilter& job, Img& image, double amount, int type) {
    double x = 0.0;
    if (!AmountOf(amount, x)) return false;
    const TClip clip = ClipOf(job.rect, image.width, image.height);
    if (clip.Empty()) return true;
    const int top = (1 << TDepthOf<Img>::kShift) - 1;
    // At 8 bits an amount of 0.1 gives int(25.5) = 25. The lower bound of 1 keeps the modulo in
    // OffsetTable from dividing by zero; an amount that small succeeds but adds nothing.
    const int a = std::max(1, int(x * top));
    if (type == kNoiseColor) return ColourNoise<Img, kNoiseColor>(job, image, clip, a);
    if (type == kNoiseMonochrome) return ColourNoise<Img, kNoiseMonochrome>(job, image, clip, a);
    return true;
}

template <class Img>
bool PlainNoiseOf(const CImageFilter& job, Img& image, double amount) {
    using P = typename Img::Pixel;
    double x = 0.0;
    if (!AmountOf(amount, x)) return false;
    const TClip clip = ClipOf(job.rect, image.width, image.height);
    if (clip.Empty()) return true;
    constexpr int64_t top = (int64_t(1) << TDepthOf<Img>::kShift) - 1;
    const std::vector<int32_t> offsets = OffsetTable(std::max(1, int(x * top)));
    // No counting pass is needed, as the place in the sequence follows from the position: the
    // fourth row of a clip 100 wide starts at draw 300. The factors are widened before they are
    // multiplied, so a large image does not overflow.
    auto start = [&](int y0) { return uint64_t(y0 - clip.y0) * uint64_t(clip.Width()); };
    auto step = [&](CRandomSequence& seq, P o, uint32_t k) {
        const P v = P(std::clamp(int64_t(o) + offsets[size_t(seq.Next())], int64_t(0), top));
        return Cover<Img>(v, o, k);
    };
    return NoiseRows(job, job.progress, image, clip, start, step);
}

}  // namespace

bool Noise32(const CImageFilter& job, CImageTile32& image, double amount, int type) {
    return ColourNoiseOf(job, image, amount, type);
}
bool Noise64(const CImageFilter& job, CImageTile64& image, double amount, int type) {
    return ColourNoiseOf(job, image, amount, type);
}
bool Noise8(const CImageFilter& job, CImageTile8& image, double amount) {
    return PlainNoiseOf(job, image, amount);
}
bool Noise16(const CImageFilter& job, CImageTile16& image, double amount) {
    return PlainNoiseOf(job, image, amount);
}

// Works on single bits in place, without the row buffers and offset table of the other depths.
bool Noise1(const CImageFilter& job, CImageTile1& image, double amount) {
    double x = 0.0;
    if (!AmountOf(amount, x)) return false;
    const TClip clip = ClipOf(job.rect, image.width, image.height);
    if (clip.Empty()) return true;
    // An amount of 0.1 gives 25, so low bytes 0 to 24 flip, 25 values of 256. The cap of 128 means
    // that no amount flips more than half the values; beyond that the result would tend towards a
    // plain inversion.
    const int threshold = std::clamp(int(x * 255), 1, 128);
    const int n = clip.Width();
    // Bit writes cannot return a tile they could not have; the image counts them.
    const uint64_t failed = image.CountFailedAllocations();
    const bool ok = ForEachBand(clip, job.progress, [&](int y0, int y1) {
        CRandomSequence seq(kNoiseSeed);
        seq.Skip(uint64_t(y0 - clip.y0) * uint64_t(n));
        std::vector<uint8_t> cov(static_cast<size_t>(n));
        for (int y = y0; y < y1; ++y) {
            ReadCoverageRow(job, y, clip.x0, n, cov.data());
            for (int i = 0; i < n; ++i) {
                // The draw comes before the coverage test, so a masked pixel still uses up its
                // place and the selection does not shift the noise of the pixels after it.
                const bool flip = (seq.Next() & 0xFF) < threshold;
                if (!flip || cov[size_t(i)] < 128) continue;
                const int x = clip.x0 + i;
                image.SetPixel(x, y, uint8_t(image.GetPixel(x, y) ^ 1));
            }
        }
        return true;
    });
    // The counter is compared with its value from before the run, so earlier failures on this
    // image do not count against this one.
    return ok && image.CountFailedAllocations() == failed;
}

}  // namespace neet
