// Rim coverage of round dabs counted a line of sub-samples at a time: integer square roots, the
// reach of each sub-row or sub-column inside the dab and a table of grid positions, so that a rim
// pixel's sub-samples take a handful of operations per line instead of one test each. Internal
// to the folder.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace neet {

// Largest m >= 0 with m * m < k, for k > 0. Below 2^52 the rounded square root of k is never
// pushed over the next integer, so its integer part is exact and only a square needs stepping.
inline int64_t SqrtBelow(int64_t k) {
    int64_t m = static_cast<int64_t>(std::sqrt(static_cast<double>(k)));
    if (k < (int64_t(1) << 52)) return m - (m * m >= k);
    while (m > 0 && m * m >= k) --m;
    while ((m + 1) * (m + 1) < k) ++m;
    return m;
}

// SqrtBelow(k) walked to from the answer for a nearby k, as neighbouring rows of a circle have;
// a guess that is none (below 0) or far off takes the square root.
inline int64_t SqrtBelowNear(int64_t k, int64_t guess) {
    if (guess < 0) return SqrtBelow(k);
    int64_t m = guess;
    for (int steps = 0; steps < 16; ++steps) {
        if (m > 0 && m * m >= k)
            --m;
        else if ((m + 1) * (m + 1) < k)
            ++m;
        else
            return m;
    }
    return SqrtBelow(k);
}

// Sub-samples on a grid of e x e cells per pixel (e up to 256), every stepX-th column and
// stepY-th row taken: a sub-sample (sx, sy), counted from the dab's centre in 1/e pixel, is
// inside where sx * sx + sy * sy < radiusE2. Along any line of sub-samples (a sub-row, or by
// symmetry a sub-column) the inside ones form one run |s| <= reach, so a pixel's count is a
// difference of two table entries per line. Counts agree exactly with testing every sub-sample.
// (SubSampleRuns lives in sub_sample.cpp.)
constexpr int kMaxSubSampleGrid = 256;

// The grid positions along one axis, once per dab: upTo[v + 1] counts the positions
// x * step <= v of one pixel, v in -1 .. e - 1.
struct TSubSteps {
    int64_t e = 1;
    int32_t upTo[kMaxSubSampleGrid + 1];

    void Set(int64_t grid, int64_t step) {
        e = grid;
        upTo[0] = 0;
        int32_t n = 0;
        for (int64_t v = 0, next = 0; v < e; ++v) {
            if (v == next) {
                ++n;
                next += step;
            }
            upTo[v + 1] = n;
        }
    }
};

// The runs of n lines of sub-samples (n up to kMaxSubSampleGrid) for each of count pixels: pixel
// p's line k lies at s0 + p * pixelStep + k * step, and its run goes to lo and hi at
// p * SubSampleRunRoom(n) + k. Line k holds the positions t with lo < t <= hi, that is
// lo = -reach - 1 and hi = reach, or lo = hi = 0 where nothing is inside. The entries past n in
// each pixel's room are written too.
void SubSampleRuns(int64_t s0, int64_t pixelStep, int64_t step, int n, int count, int64_t radiusE2,
                   int32_t* lo, int32_t* hi);

// Room for the runs of up to n lines, rounded up to whole blocks of 4.
constexpr int SubSampleRunRoom(int n) {
    return (n + 3) & ~3;
}

// The runs of one pixel row's sub-rows.
struct TSubRowRuns {
    int lines = 0;
    int32_t lo[SubSampleRunRoom(kMaxSubSampleGrid)];
    int32_t hi[SubSampleRunRoom(kMaxSubSampleGrid)];

    // Sub-rows sy0, sy0 + stepY, ... below sy0 + e: n of them.
    void Set(int64_t sy0, int64_t stepY, int n, int64_t radiusE2) {
        SubSampleRuns(sy0, 0, stepY, n, 1, radiusE2, lo, hi);
        lines = n;
    }
};

// Sub-samples inside among a pixel's lines whose positions across the lines start at c0,
// counted with the table of that axis. Runs lie about the dab's centre line (lo = -hi - 1, or
// 0 and 0 for none), so a pixel wholly past it (c0 >= 1) needs only each run's upper end and
// one wholly before it (c0 + e <= 0) only its lower end.
inline int64_t SubSampleHits(const TSubSteps& steps, const int32_t* lo, const int32_t* hi,
                             int lines, int64_t c0) {
    const int64_t top = steps.e - 1;
    int64_t hits = 0;
    if (c0 >= 1) {
        for (int k = 0; k < lines; ++k)
            hits += steps.upTo[std::clamp<int64_t>(hi[k] - c0, -1, top) + 1];
        return hits;
    }
    if (c0 <= -steps.e) {
        for (int k = 0; k < lines; ++k)
            hits -= steps.upTo[std::clamp<int64_t>(lo[k] - c0, -1, top) + 1];
        return hits + int64_t(lines) * steps.upTo[steps.e];
    }
    for (int k = 0; k < lines; ++k) {
        const int64_t a = std::clamp<int64_t>(lo[k] - c0, -1, top);
        const int64_t b = std::clamp<int64_t>(hi[k] - c0, -1, top);
        hits += steps.upTo[b + 1] - steps.upTo[a + 1];
    }
    return hits;
}

// hits * 255 / samples (rounded down) without a division, for hits <= samples <= 256 * 256: the
// reciprocal's excess below 2^16 times a numerator below 2^24 stays under 2^40.
struct TSampleShare {
    uint64_t magic = uint64_t(1) << 40;

    void Set(int64_t samples) {
        const uint64_t d = static_cast<uint64_t>(samples);
        magic = ((uint64_t(1) << 40) + d - 1) / d;
    }
    uint64_t Of(int64_t hits) const { return (static_cast<uint64_t>(hits) * 255 * magic) >> 40; }
};

}  // namespace neet
