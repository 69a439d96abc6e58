/*
 * Checks the random number functions against fixed sequences, known hash values and simple
 * statistics. The generator behind SRand and Rand is shared by the whole process, so tests that
 * depend on its draws seed it first, and replaying a seed shows how many draws a call consumed.
 * CRandomSequence gives the same sequence from an object of its own, while the hashes and
 * WeightedIndex are checked as functions of their arguments alone.
 */
#include "base/numeric/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace random_test {

TEST(RandTest, SeededSequenceIsTheClassicOne) {
    // The sequence of the Windows C runtime after srand(1), which is also its starting state.
    const int want[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    neet::SRand(1);
    for (int w : want) EXPECT_EQ(neet::Rand(), w);
}

TEST(RandTest, SameSeedSameSequenceDifferentSeedDifferent) {
    std::vector<int> a, b, c;
    neet::SRand(2024);
    for (int i = 0; i < 100; ++i) a.push_back(neet::Rand());
    neet::SRand(2024);
    for (int i = 0; i < 100; ++i) b.push_back(neet::Rand());
    neet::SRand(2025);
    for (int i = 0; i < 100; ++i) c.push_back(neet::Rand());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST(RandTest, StaysInRangeAndCoversIt) {
    neet::SRand(99);
    // Each bound starts at the opposite end so that the draws alone decide it. 200000 draws over
    // 32768 values come to about six per value, so missing all ten values at either end is
    // practically impossible.
    int lo = neet::kRandMax, hi = 0;
    for (int i = 0; i < 200000; ++i) {
        const int v = neet::Rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, neet::kRandMax);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_LT(lo, 10);
    EXPECT_GT(hi, neet::kRandMax - 10);
}

TEST(RandTest, ConcurrentDrawsLoseNoState) {
    // Every draw advances the one generator exactly once, whichever thread makes it.
    neet::SRand(5);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 5000; ++i) neet::Rand();
        });
    }
    // All 4 * 5000 = 20000 draws must be finished before the next one is taken. The interleaving
    // does not matter, because only the number of draws sets the state; a lost update would leave
    // the generator short of its place.
    for (auto& th : threads) th.join();
    const int after = neet::Rand();
    neet::SRand(5);
    for (int i = 0; i < 20000; ++i) neet::Rand();
    EXPECT_EQ(neet::Rand(), after);
}

TEST(RandomSequenceTest, OwnGeneratorGivesTheSharedSequenceWithoutTouchingIt) {
    // The classic sequence of seed 1 from a generator of its own, while the shared one, drawn in
    // between, keeps its own course.
    const int want[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    // Without a seed the object starts where seed 1 does.
    neet::CRandomSequence own;
    neet::SRand(2024);
    std::vector<int> shared;
    for (int w : want) {
        EXPECT_EQ(own.Next(), w);
        shared.push_back(neet::Rand());
    }
    // Replaying the seed must give the values drawn between the calls of own.Next(); had those
    // calls advanced the shared generator, the recorded values would have gaps.
    neet::SRand(2024);
    for (int s : shared) EXPECT_EQ(neet::Rand(), s);

    // Gaussian draws match GaussianRandom on the same seed.
    own.Seed(77);
    neet::SRand(77);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(own.Gaussian(3.0, 2.0), neet::GaussianRandom(3.0, 2.0));
}

TEST(Random01Test, DrawsOverTheFullRange) {
    neet::SRand(1);
    // The divisor is the largest draw, 32767, not the count of values, so 1.0 itself can come out.
    EXPECT_DOUBLE_EQ(neet::Random01(), 41 / 32767.0);
    EXPECT_DOUBLE_EQ(neet::Random01(), 18467 / 32767.0);
    neet::SRand(7);
    double sum = 0;
    for (int i = 0; i < 100000; ++i) {
        const double v = neet::Random01();
        ASSERT_GE(v, 0.0);
        ASSERT_LE(v, 1.0);
        sum += v;
    }
    EXPECT_NEAR(sum / 100000, 0.5, 0.01);
}

TEST(GaussianRandomTest, UsesFortyEightDrawsPerValue) {
    neet::SRand(31);
    double sum = 0;
    // A centred uniform draw has variance 1/12, so 48 of them add up to variance 4 and deviation
    // 2. The factor 0.5 below brings that to 1, which makes the second argument the standard
    // deviation.
    for (int i = 0; i < 48; ++i) sum += neet::Rand() / 32767.0 - 0.5;
    // The 49th draw after the seed; meeting it again after GaussianRandom proves that exactly 48
    // were used.
    const int next = neet::Rand();
    neet::SRand(31);
    EXPECT_NEAR(neet::GaussianRandom(10.0, 4.0), 10.0 + 0.5 * 4.0 * sum, 1e-12);
    EXPECT_EQ(neet::Rand(), next);
}

TEST(GaussianRandomTest, MeanAndDeviation) {
    neet::SRand(12345);
    const int n = 20000;
    double s = 0, s2 = 0;
    for (int i = 0; i < n; ++i) {
        const double v = neet::GaussianRandom(3.0, 2.0);
        s += v;
        s2 += v * v;
    }
    const double mean = s / n;
    const double sd = std::sqrt(s2 / n - mean * mean);
    // The standard error of the mean is 2 / sqrt(20000), about 0.014, so the tolerance leaves more
    // than four of them.
    EXPECT_NEAR(mean, 3.0, 0.06);
    EXPECT_NEAR(sd, 2.0, 0.06);
    neet::SRand(1);
    EXPECT_EQ(neet::GaussianRandom(-4.5, 0.0), -4.5);
}

TEST(WeightedIndexTest, CumulativeRanges) {
    // The number is reduced modulo the sum, here 4, and then falls into one range per weight: 0
    // picks index 0, and 1 to 3 pick index 2. The zero weight has an empty range and cannot be
    // picked.
    const std::vector<uint32_t> w = {1, 0, 3};
    EXPECT_EQ(neet::WeightedIndex(w, 0), 0);
    EXPECT_EQ(neet::WeightedIndex(w, 1), 2);
    EXPECT_EQ(neet::WeightedIndex(w, 2), 2);
    EXPECT_EQ(neet::WeightedIndex(w, 3), 2);
    EXPECT_EQ(neet::WeightedIndex(w, 4), 0);  // 4 mod 4
    EXPECT_EQ(neet::WeightedIndex(w, 6), 2);
    // With no weights, or only zero ones, there is no sum to divide by, and the answer is index 0.
    EXPECT_EQ(neet::WeightedIndex({}, 5), 0);
    EXPECT_EQ(neet::WeightedIndex({0, 0, 0}, 5), 0);
    EXPECT_EQ(neet::WeightedIndex(nullptr, 3, 1), 0);
    // Weights whose sum passes 32 bits still pick by their share.
    const std::vector<uint32_t> big = {0xFFFFFFFFu, 0xFFFFFFFFu, 2};
    // The sum is exactly 2^33, which would be 0 in 32 bits. Index 0 ends at 0xFFFFFFFE, index 1 at
    // 0x1FFFFFFFD, index 2 has the last two numbers, and 0x200000000 wraps round to 0.
    EXPECT_EQ(neet::WeightedIndex(big, 0xFFFFFFFEull), 0);
    EXPECT_EQ(neet::WeightedIndex(big, 0xFFFFFFFFull), 1);
    EXPECT_EQ(neet::WeightedIndex(big, 0x1FFFFFFFEull), 2);
    EXPECT_EQ(neet::WeightedIndex(big, 0x200000000ull), 0);
    // Each index is picked exactly as often as its weight over one full cycle.
    const std::vector<uint32_t> w2 = {2, 5, 0, 1};
    int hits[4] = {};
    for (uint64_t r = 0; r < 8 * 10; ++r) ++hits[neet::WeightedIndex(w2, r)];
    EXPECT_EQ(hits[0], 20);
    EXPECT_EQ(hits[1], 50);
    EXPECT_EQ(hits[2], 0);
    EXPECT_EQ(hits[3], 10);
}

TEST(MurmurHash3Test, ReferenceVectors) {
    struct Case {
        std::string data;
        uint32_t seed, want;
    };
    // The hash takes four bytes at a time, so lengths 4, 3, 2 and 1 cover a whole block and each
    // size of tail. The explicit lengths keep zero bytes in the data.
    const Case cases[] = {
        {"", 0, 0},
        {"", 1, 0x514E28B7u},
        {"", 0xFFFFFFFFu, 0x81F16F39u},
        {std::string("\xFF\xFF\xFF\xFF", 4), 0, 0x76293B50u},
        {std::string("\x21\x43\x65\x87", 4), 0, 0xF55B516Bu},
        {std::string("\x21\x43\x65\x87", 4), 0x5082EDEEu, 0x2362F9DEu},
        {std::string("\x21\x43\x65", 3), 0, 0x7E4A8634u},
        {std::string("\x21\x43", 2), 0, 0xA0F7B07Au},
        {std::string("\x21", 1), 0, 0x72661CF4u},
        {std::string("\0\0\0\0", 4), 0, 0x2362F9DEu},
        {"aaaa", 0x9747B28Cu, 0x5A97808Au},
        {"Hello, world!", 0x9747B28Cu, 0x24884CBAu},
        {"The quick brown fox jumps over the lazy dog", 0x9747B28Cu, 0x2FA826CDu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(neet::MurmurHash3_32(c.data.data(), c.data.size(), c.seed), c.want)
            << '"' << c.data << "\" seed " << c.seed;
    }
}

TEST(HashToUnitTest, KeyBytesLittleEndian) {
    const uint64_t key = 0x0807060504030201ull;
    const unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint32_t h = neet::MurmurHash3_32(bytes, 8, 77);
    // Dividing by 2^32 - 1 maps the largest hash to exactly 1.0. HashInt31 takes the same hash and
    // clears its top bit.
    EXPECT_DOUBLE_EQ(neet::HashToUnit(key, 77), h / 4294967295.0);
    EXPECT_EQ(neet::HashInt31(key, 77), h & 0x7FFFFFFFu);
}

TEST(HashToUnitTest, RepeatableOnEveryThreadAndInRange) {
    std::vector<double> first(256);
    for (int i = 0; i < 256; ++i)
        first[i] = neet::HashToUnit(uint64_t(i) * 0x9E3779B97F4A7C15ull, 3);
    std::vector<double> other(256);
    std::thread t([&] {
        for (int i = 0; i < 256; ++i) {
            other[i] = neet::HashToUnit(uint64_t(i) * 0x9E3779B97F4A7C15ull, 3);
        }
    });
    // The thread writes into other by reference, so it must end before the comparison.
    t.join();
    EXPECT_EQ(first, other);
    double sum = 0;
    for (double v : first) {
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 1.0);
        sum += v;
    }
    EXPECT_NEAR(sum / 256, 0.5, 0.08);
    EXPECT_NE(neet::HashToUnit(0, 1), neet::HashToUnit(0, 2));
    EXPECT_NE(neet::HashToUnit(1, 1), neet::HashToUnit(2, 1));
    // The hash draws nothing from the shared generator.
    neet::SRand(9);
    const int next = neet::Rand();
    neet::SRand(9);
    neet::HashToUnit(5, 5);
    neet::HashInt31(5, 5);
    EXPECT_EQ(neet::Rand(), next);
}

TEST(HashInt31Test, TopBitAlwaysClear) {
    for (uint64_t k = 0; k < 5000; ++k) ASSERT_LT(neet::HashInt31(k, 0x9747B28Cu), 0x80000000u);
}

// Skipping n draws lands where n calls of Next land, for counts around the bits of the jump.
TEST(RandomSequenceTest, SkipMatchesDrawing) {
    for (uint32_t seed : {0u, 1u, 0xDEADBEEFu}) {
        for (uint64_t n : {0ull, 1ull, 2ull, 3ull, 7ull, 64ull, 1000ull, 65537ull}) {
            neet::CRandomSequence drawn(seed), skipped(seed);
            for (uint64_t i = 0; i < n; ++i) drawn.Next();
            skipped.Skip(n);
            // One draw shows at most 15 bits of a state with period 2^32, so a single match could
            // be chance; four in a row make that unlikely.
            for (int k = 0; k < 4; ++k) ASSERT_EQ(drawn.Next(), skipped.Next()) << seed << " " << n;
        }
    }
}

// The period is 2^32: a skip of 2^32 draws changes nothing.
TEST(RandomSequenceTest, SkipWholePeriodIsIdentity) {
    neet::CRandomSequence a(12345), b(12345);
    // The cast comes first because shifting a 32-bit int by 32 is undefined.
    b.Skip(uint64_t(1) << 32);
    for (int k = 0; k < 8; ++k) ASSERT_EQ(a.Next(), b.Next());
}

}  // namespace random_test
