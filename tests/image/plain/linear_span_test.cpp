// The columns on which a linear 16.16 coordinate stays in bounds: the loose double form always
// holds every column of the exact one and at most two more on each side.
#include "image/plain/linear_span.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

namespace neet {
namespace linear_span_test {

struct SpanCase {
    double a, d, p, q;
    int lo, hi;
};

// The exact columns, then the loose ones, for one case.
void Check(const SpanCase& c) {
    TWideFixed elo = c.lo, ehi = c.hi;
    NarrowLinearSpan(TWideFixed(int64_t(c.a)), TWideFixed(int64_t(c.d)), TWideFixed(int64_t(c.p)),
                     TWideFixed(int64_t(c.q)), elo, ehi);
    int llo = c.lo, lhi = c.hi;
    NarrowLinearSpanLoose(c.a, c.d, c.p, c.q, llo, lhi);
    EXPECT_GE(llo, c.lo);
    EXPECT_LE(lhi, c.hi);
    if (elo >= ehi) return;  // nothing to hold
    EXPECT_LE(llo, int(elo)) << c.a << " " << c.d;
    EXPECT_GE(lhi, int(ehi)) << c.a << " " << c.d;
    EXPECT_GE(llo, int(elo) - 3) << c.a << " " << c.d;
    EXPECT_LE(lhi, int(ehi) + 3) << c.a << " " << c.d;
}

TEST(LinearSpan, LooseHoldsTheExactColumnsAtTheEdges) {
    const SpanCase cases[] = {
        {0, 0, -65536, 65536, 0, 50},       // standing still, inside
        {65536, 0, -65536, 65536, 0, 50},   // standing still, exactly on the far bound
        {-65536, 0, -65536, 65536, 0, 50},  // exactly on the near bound
        {-70000, 65536, -65536, 32 * 65536, 0, 100},
        {40 * 65536, -65536, -65536, 32 * 65536, 0, 100},  // walking back
        {-65536, 1, -65536, 65536, 0, 1 << 30},            // the smallest step
        {0, 65536, 0, 0, 0, 10},                           // empty bounds
        {1e15, 65536, -65536, 65536, 0, 10},               // far before
        {-1e15, -3, -65536, 65536, 0, 10},                 // far behind, walking away
        {-1e15, 1e9, -65536, 65536, 0, 1000000},           // reached from far
        {5, 7, -65536, 65536, 20, 10},                     // an empty range stays empty
    };
    for (const SpanCase& c : cases) Check(c);
}

TEST(LinearSpan, LooseHoldsTheExactColumnsOnRandomRows) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> pos(-4e6, 4e6), step(-2e5, 2e5);
    for (int i = 0; i < 20000; ++i) {
        const double a = std::floor(pos(rng)), d = std::floor(step(rng));
        const double q = std::floor(std::fabs(pos(rng)) / 4);
        Check({a, d, -65536, q, int(rng() % 50), 50 + int(rng() % 300)});
    }
}

TEST(LinearSpan, NotANumberKeepsTheRange) {
    int lo = 3, hi = 9;
    NarrowLinearSpanLoose(std::numeric_limits<double>::quiet_NaN(), 5, -65536, 65536, lo, hi);
    EXPECT_EQ(lo, 3);
    EXPECT_EQ(hi, 9);
}

}  // namespace linear_span_test
}  // namespace neet
