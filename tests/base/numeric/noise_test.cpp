#include "base/numeric/noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace noise_test {

TEST(NoiseTest, LatticePointsAreOneHalf) {
    for (int x : {0, 1, 7, 255, 256, 1000, -1, -300})
        for (int y : {0, 3, -2})
            for (int z : {0, 5})
                EXPECT_DOUBLE_EQ(neet::PerlinNoise(x, y, z), 0.5) << x << "," << y << "," << z;
}

TEST(NoiseTest, MatchesReferenceImplementation) {
    // The reference improved noise gives 0.13691995878400012 at (3.14, 42, 7), in -1..1.
    EXPECT_NEAR(neet::PerlinNoise(3.14, 42, 7), (0.13691995878400012 + 1) / 2, 1e-12);
}

// Negative coordinates included: the lattice cell is found by flooring, so the fraction stays
// in [0, 1) and the value in 0..1 (truncation would push it far outside there).
TEST(NoiseTest, StaysInRangeAndVaries) {
    double lo = 1, hi = 0;
    for (int i = 0; i < 4000; ++i) {
        const double v = neet::PerlinNoise(i * 0.173 - 300, i * 0.071, i * 0.013);
        ASSERT_GE(v, 0.0);
        ASSERT_LE(v, 1.0);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_LT(lo, 0.3);
    EXPECT_GT(hi, 0.7);
}

TEST(NoiseTest, RepeatTiles) {
    for (double x : {0.25, 1.5, 2.9, 3.75})
        for (double y : {0.3, 2.6})
            EXPECT_NEAR(neet::PerlinNoise(x + 4, y, 0.4, 4), neet::PerlinNoise(x, y, 0.4, 4), 1e-12)
                << x << "," << y;
    // Negative coordinates tile onto the same lattice.
    EXPECT_NEAR(neet::PerlinNoise(-2.75, 0.3, 0.4, 4), neet::PerlinNoise(1.25, 0.3, 0.4, 4), 1e-12);
    // Lattice index 3 is followed by 0, so the noise runs on smoothly across the period.
    EXPECT_NEAR(neet::PerlinNoise(3.999999, 0.3, 0.7, 4), neet::PerlinNoise(0.000001, 0.3, 0.7, 4),
                1e-4);
    // Without tiling the same two places differ.
    EXPECT_GT(
        std::fabs(neet::PerlinNoise(3.999999, 0.3, 0.7) - neet::PerlinNoise(0.000001, 0.3, 0.7)),
        1e-3);
}

TEST(NoiseTest, CallerTable) {
    // With every hash 0 the gradient is dx + dy, so the noise is (xf - u + yf - v + 1) / 2.
    const std::vector<int> zeros(512, 0);
    auto fade = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
    for (double x : {0.25, 0.5, 0.9})
        for (double y : {0.1, 0.75}) {
            const double expected = (x - fade(x) + y - fade(y) + 1) / 2;
            EXPECT_NEAR(neet::PerlinNoise(x, y, 0.3, -1, zeros.data()), expected, 1e-12);
        }
    // A table with out-of-range entries cannot make the lookup leave the table.
    const std::vector<int> wild(512, 511);
    const double v = neet::PerlinNoise(200.5, 255.5, 255.5, -1, wild.data());
    EXPECT_GE(v, 0.0);
    EXPECT_LE(v, 1.0);
}

TEST(NoiseTest, FarCoordinatesStayDefined) {
    for (double x : {1e12, -1e12, 1e300, -1e300}) {
        const double v = neet::PerlinNoise(x, 0.5, 0.5, 7);
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 1.0);
        const double w = neet::PerlinNoise(x, 0.5, 0.5);
        EXPECT_GE(w, 0.0);
        EXPECT_LE(w, 1.0);
    }
}

TEST(NoiseTest, Octaves) {
    EXPECT_DOUBLE_EQ(neet::OctavePerlinNoise(1.3, 2.7, 0, 1, 0.5), neet::PerlinNoise(1.3, 2.7, 0));
    // Two octaves: (n(p) + 0.5 n(2p)) / 1.5.
    EXPECT_NEAR(neet::OctavePerlinNoise(1.3, 2.7, 0, 2, 0.5),
                (neet::PerlinNoise(1.3, 2.7, 0) + 0.5 * neet::PerlinNoise(2.6, 5.4, 0)) / 1.5,
                1e-15);
    for (int i = 0; i < 500; ++i) {
        const double v = neet::OctavePerlinNoise(i * 0.37, i * 0.11, 0, 6, 0.7, -1);
        ASSERT_GE(v, 0.0);
        ASSERT_LE(v, 1.0);
    }
    EXPECT_EQ(neet::OctavePerlinNoise(1.3, 2.7, 0, 0, 0.5), 0.5);
    EXPECT_EQ(neet::OctavePerlinNoise(1.3, 2.7, 0, 2, -1.0), 0.5);  // amplitudes cancel
}

// The plane is the space at z = 0 to the last bit, tiled or not, with either table, in and past
// the lattice's 256 cells and on cell corners, for single octaves and sums.
TEST(NoiseTest, ThePlaneIsTheSpaceAtDepthZero) {
    std::vector<int> reversed(512);
    for (int i = 0; i < 512; ++i) reversed[size_t(i)] = 255 - (i & 255);
    const double coords[] = {0.0, 0.5, 1.0, 3.999999, 17.25, 255.75, 256.0, 1000.3, -0.25, -300.6};
    const int* const tables[] = {nullptr, reversed.data()};
    for (const int* table : tables)
        for (int repeat : {-1, 0, 1, 4, 7})
            for (double x : coords)
                for (double y : coords) {
                    ASSERT_EQ(neet::PerlinNoisePlane(x, y, repeat, table),
                              neet::PerlinNoise(x, y, 0.0, repeat, table))
                        << x << "," << y << " repeat " << repeat;
                    ASSERT_EQ(
                        neet::OctavePerlinNoisePlane(x * 0.37, y * 0.11, 5, 0.6, repeat, table),
                        neet::OctavePerlinNoise(x * 0.37, y * 0.11, 0.0, 5, 0.6, repeat, table))
                        << x << "," << y << " repeat " << repeat;
                }
    EXPECT_EQ(neet::OctavePerlinNoisePlane(1.3, 2.7, 0, 0.5), 0.5);
    // Not finite in, not finite out, as in the space.
    EXPECT_TRUE(std::isnan(neet::PerlinNoisePlane(std::nan(""), 1.0)));
    EXPECT_TRUE(std::isnan(neet::PerlinNoise(std::nan(""), 1.0, 0.0)));
}

}  // namespace noise_test
