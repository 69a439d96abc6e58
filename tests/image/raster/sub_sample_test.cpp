// Rim coverage counted a line of sub-samples at a time, against testing every sub-sample: the
// integer square root, the runs of sub-rows and sub-columns (single-precision and 64-bit paths)
// and the share of 255 taken without a division.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "image/raster/sub_sample_internal.h"

namespace neet {
namespace sub_sample_test {

int64_t SqrtBelowByDefinition(int64_t k) {
    int64_t m = static_cast<int64_t>(std::sqrt(static_cast<double>(k)));
    while (m > 0 && m * m >= k) --m;
    while ((m + 1) * (m + 1) < k) ++m;
    return m;
}

TEST(SubSampleTest, SqrtBelowIsTheLargestRootStrictlyBelow) {
    for (int64_t k = 1; k < 200000; ++k) ASSERT_EQ(SqrtBelow(k), SqrtBelowByDefinition(k)) << k;
    // Around squares, where the rounding matters, up to and past the 2^52 switch.
    for (int64_t m = 1; m < (int64_t(1) << 30); m += 1 + m / 64) {
        for (int64_t d = -1; d <= 1; ++d) {
            const int64_t k = m * m + d;
            if (k > 0) ASSERT_EQ(SqrtBelow(k), SqrtBelowByDefinition(k)) << k;
        }
    }
    const int64_t edge = int64_t(1) << 52;
    for (int64_t k = edge - 3; k <= edge + 3; ++k)
        EXPECT_EQ(SqrtBelow(k), SqrtBelowByDefinition(k));
    EXPECT_EQ(SqrtBelow(1), 0);
    EXPECT_EQ(SqrtBelow(25), 4);  // 5 * 5 is not below 25
    EXPECT_EQ(SqrtBelow(26), 5);
}

struct TGrid {
    int64_t e, stepX, stepY;
};

// Sub-samples of pixel (i, j) inside the circle, every one tested.
int64_t HitsByTesting(const TGrid& g, int64_t cxE, int64_t cyE, int64_t radiusE2, int64_t i,
                      int64_t j) {
    int64_t hits = 0;
    for (int64_t y = 0; y * g.stepY < g.e; ++y) {
        const int64_t sy = g.e * j - cyE + y * g.stepY;
        for (int64_t x = 0; x * g.stepX < g.e; ++x) {
            const int64_t sx = g.e * i - cxE + x * g.stepX;
            hits += sx * sx + sy * sy < radiusE2;
        }
    }
    return hits;
}

// Counts of the pixels x0 .. x0 + w - 1 of row j by sub-rows and, over the same pixels, by
// sub-columns (worked out for all of them in one call), each checked against testing.
void CheckRow(const TGrid& g, int64_t cxE, int64_t cyE, int64_t radiusE2, int64_t x0, int w,
              int64_t j) {
    const int nx = static_cast<int>((g.e + g.stepX - 1) / g.stepX);
    const int ny = static_cast<int>((g.e + g.stepY - 1) / g.stepY);
    TSubSteps across, down;
    across.Set(g.e, g.stepX);
    down.Set(g.e, g.stepY);
    TSubRowRuns rows;
    rows.Set(g.e * j - cyE, g.stepY, ny, radiusE2);
    const int room = SubSampleRunRoom(nx);
    std::vector<int32_t> lo(size_t(room) * w), hi(size_t(room) * w);
    SubSampleRuns(g.e * x0 - cxE, g.e, g.stepX, nx, w, radiusE2, lo.data(), hi.data());
    for (int p = 0; p < w; ++p) {
        const int64_t i = x0 + p;
        const int64_t want = HitsByTesting(g, cxE, cyE, radiusE2, i, j);
        const int64_t byRows = SubSampleHits(across, rows.lo, rows.hi, rows.lines, g.e * i - cxE);
        const int64_t byColumns =
            SubSampleHits(down, lo.data() + p * room, hi.data() + p * room, nx, g.e * j - cyE);
        ASSERT_EQ(byRows, want) << "e " << g.e << " steps " << g.stepX << "," << g.stepY
                                << " pixel " << i << "," << j << " r2 " << radiusE2;
        ASSERT_EQ(byColumns, want) << "e " << g.e << " steps " << g.stepX << "," << g.stepY
                                   << " pixel " << i << "," << j << " r2 " << radiusE2;
    }
}

const TGrid kGrids[] = {{1, 1, 1},  {2, 1, 1},  {4, 1, 1},  {5, 2, 1},  {7, 3, 2},
                        {11, 1, 1}, {16, 4, 1}, {16, 1, 4}, {25, 5, 1}, {25, 1, 5},
                        {25, 1, 1}, {64, 3, 7}, {255, 2, 9}};

TEST(SubSampleTest, RunsCountLikeTestingEverySubSample) {
    std::mt19937 rng(31);
    const double radii[] = {0.3, 0.5, 1, 2.75, 3, 5, 7.5, 10.25, 12, 33.3, 49.9};
    for (const TGrid& g : kGrids) {
        for (double r : radii) {
            if (g.e > 64 && r > 5) continue;  // the testing side would take too long
            for (int round = 0; round < 4; ++round) {
                // Centres on the grid (round 0 and 1), where sub-samples fall exactly on the
                // circle for whole radii, and anywhere.
                const double cx =
                    40 + (round < 2 ? double(rng() % g.e) / g.e : (rng() % 1000) / 997.0);
                const double cy =
                    40 + (round < 2 ? double(rng() % g.e) / g.e : (rng() % 1000) / 991.0);
                const int64_t cxE = int64_t(std::floor(g.e * cx)),
                              cyE = int64_t(std::floor(g.e * cy));
                const int64_t radiusE2 = int64_t((g.e * r) * (g.e * r));
                const int64_t top = int64_t(cy - r) - 1, bottom = int64_t(cy + r) + 1;
                const int64_t left = int64_t(cx - r) - 1;
                const int w = static_cast<int>(int64_t(cx + r) + 2 - left);
                for (int64_t j = top; j <= bottom; ++j) CheckRow(g, cxE, cyE, radiusE2, left, w, j);
            }
        }
    }
}

// Both ends of every run looked up, wherever the pixel lies.
int64_t HitsBothEnds(const TSubSteps& steps, const int32_t* lo, const int32_t* hi, int lines,
                     int64_t c0) {
    const int64_t top = steps.e - 1;
    int64_t hits = 0;
    for (int k = 0; k < lines; ++k) {
        const int64_t a = std::clamp<int64_t>(lo[k] - c0, -1, top);
        const int64_t b = std::clamp<int64_t>(hi[k] - c0, -1, top);
        hits += steps.upTo[b + 1] - steps.upTo[a + 1];
    }
    return hits;
}

TEST(SubSampleTest, OneEndedCountsMatchBothEnds) {
    // Pixels wholly past the centre line (c0 >= 1) or wholly before it (c0 + e <= 0) look up one
    // end of each run; every c0 around both switches, with empty, short and full runs.
    std::mt19937 rng(77);
    for (const TGrid& g : kGrids) {
        TSubSteps steps;
        steps.Set(g.e, g.stepX);
        const int n = static_cast<int>((g.e + g.stepY - 1) / g.stepY);
        for (double r : {0.3, 1.0, 2.5, 5.0, 12.0}) {
            const int64_t radiusE2 = int64_t((g.e * r) * (g.e * r));
            for (int round = 0; round < 6; ++round) {
                const int64_t s0 = -int64_t(g.e * r) - g.e + int64_t(rng() % uint32_t(2 * g.e));
                int32_t lo[SubSampleRunRoom(kMaxSubSampleGrid)],
                    hi[SubSampleRunRoom(kMaxSubSampleGrid)];
                SubSampleRuns(s0, 0, g.stepY, n, 1, radiusE2, lo, hi);
                const int64_t reach = int64_t(g.e * r) + 2 * g.e;
                for (int64_t c0 = -reach; c0 <= reach; ++c0)
                    ASSERT_EQ(SubSampleHits(steps, lo, hi, n, c0),
                              HitsBothEnds(steps, lo, hi, n, c0))
                        << "e " << g.e << " r " << r << " c0 " << c0;
                for (int64_t c0 : {int64_t(1), int64_t(0), -g.e, -g.e + 1, -g.e - 1})
                    ASSERT_EQ(SubSampleHits(steps, lo, hi, n, c0),
                              HitsBothEnds(steps, lo, hi, n, c0));
            }
        }
    }
    // A run through the centre and an empty line, at the switches themselves.
    TSubSteps steps;
    steps.Set(25, 5);
    const int32_t lo[2] = {-13, 0}, hi[2] = {12, 0};
    EXPECT_EQ(SubSampleHits(steps, lo, hi, 2, 0), 3);  // positions 0, 5, 10
    EXPECT_EQ(SubSampleHits(steps, lo, hi, 2, 1), 3);  // 1, 6, 11
    EXPECT_EQ(SubSampleHits(steps, lo, hi, 2, 13), 0);
    EXPECT_EQ(SubSampleHits(steps, lo, hi, 2, -25), 2);  // -10, -5
    EXPECT_EQ(SubSampleHits(steps, lo, hi, 2, -24), 2);  // -9, -4
    EXPECT_EQ(SubSampleHits(steps, lo, hi, 2, -12), 5);  // -12 .. 8
    EXPECT_EQ(SubSampleHits(steps, lo, hi, 2, -38), 0);
}

TEST(SubSampleTest, SamplesOnTheCircleAreOutside) {
    // Radius 5 on 25 cells centred on a pixel corner: (125, 0), (75, 100) and (35, 120) lie on
    // the circle, 125^2 exactly, and do not count.
    const int64_t radiusE2 = 125 * 125;
    int32_t lo[4], hi[4];
    SubSampleRuns(0, 0, 75, 3, 1, radiusE2, lo, hi);  // lines at 0, 75 and 150
    EXPECT_EQ(hi[0], 124);
    EXPECT_EQ(lo[0], -125);
    EXPECT_EQ(hi[1], 99);
    EXPECT_EQ(hi[2], 0);  // nothing inside
    EXPECT_EQ(lo[2], 0);
    const TGrid g{25, 1, 1};
    CheckRow(g, 250, 250, radiusE2, 4, 13, 10);
    CheckRow(g, 250, 250, radiusE2, 4, 13, 14);
}

TEST(SubSampleTest, WideRadiiAndFarPositionsTakeTheExactPath) {
    // Radii past single precision, and lines far from the dab, go through 64-bit arithmetic.
    for (const TGrid& g : {TGrid{25, 5, 1}, TGrid{25, 1, 5}, TGrid{16, 1, 1}}) {
        for (double r : {170.0, 655.36, 1000.5}) {
            const double cx = 2000.37, cy = 1500.5;
            const int64_t cxE = int64_t(std::floor(g.e * cx)), cyE = int64_t(std::floor(g.e * cy));
            const int64_t radiusE2 = int64_t((g.e * r) * (g.e * r));
            // Rows across the centre and near the top, over the rim on each side.
            for (int64_t j : {int64_t(cy), int64_t(cy - r), int64_t(cy - r) + 1, int64_t(cy + r)}) {
                CheckRow(g, cxE, cyE, radiusE2, int64_t(cx - r) - 3, 8, j);
                CheckRow(g, cxE, cyE, radiusE2, int64_t(cx + r) - 4, 8, j);
            }
        }
        // A small dab 2^22 pixels away: every line empty, nothing counted.
        const int64_t far = g.e * (int64_t(1) << 22);
        CheckRow(g, far, far, 125 * 125, 0, 6, 0);
        CheckRow(g, -far, 0, 125 * 125, 0, 6, 0);
    }
}

TEST(SubSampleTest, ShareOf255MatchesTheDivision) {
    std::mt19937 rng(5);
    for (int64_t samples = 1; samples <= 65536; ++samples) {
        TSampleShare share;
        share.Set(samples);
        const int64_t picks[] = {0,           1,       samples / 2,
                                 samples - 1, samples, int64_t(rng() % uint32_t(samples + 1))};
        for (int64_t hits : picks)
            ASSERT_EQ(share.Of(hits), uint64_t(hits * 255 / samples)) << hits << "/" << samples;
    }
    for (int64_t samples : {3, 25, 125, 625, 65535, 65536}) {
        TSampleShare share;
        share.Set(samples);
        for (int64_t hits = 0; hits <= samples; ++hits)
            ASSERT_EQ(share.Of(hits), uint64_t(hits * 255 / samples)) << hits << "/" << samples;
    }
}

}  // namespace sub_sample_test
}  // namespace neet
