#include "image/raster/falloff.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/raster/dab.h"

namespace neet {
namespace falloff_test {

TEST(BrushFalloff, HandValues) {
    EXPECT_DOUBLE_EQ(BrushFalloff(0, 1), 1.0);
    EXPECT_NEAR(BrushFalloff(0.9, 1), std::exp(-0.81 / 0.1458), 1e-15);
    EXPECT_NEAR(BrushFalloff(0.9, 1), 0.00386592, 1e-8);
    EXPECT_DOUBLE_EQ(BrushFalloff(1, 1), 0.0);
    EXPECT_LT(BrushFalloff(1.2, 1), 0.0);  // not clamped beyond the rim
    // The power bends the distance first: u^2 at 0.5 is 0.25.
    EXPECT_DOUBLE_EQ(BrushFalloff(0.5, 2), BrushFalloff(0.25, 1));
}

// Entry i of a radius-10 table sits at u = sqrt(i / 40).
struct TEntryCase {
    int kind;
    double power;
    int index;
    uint64_t expected;
};

TEST(BuildFalloffTable, EntriesAgainstHandComputedValues) {
    const TEntryCase cases[] = {
        {0, 1, 0, 255},  {0, 1, 10, 45},  {0, 1, 20, 8},  {0, 1, 36, 0},    {0, 1, 40, 0},
        {1, 1, 10, 82},  {1, 1, 20, 26},  {1, 1, 36, 2},  {2, 1, 10, 127},  {2, 1, 20, 180},
        {2, 1, 36, 241}, {0, 2, 10, 166}, {0, 2, 20, 45}, {0, 0.5, 10, 45}, {0, 1e9, 0, 255},
    };
    for (const TEntryCase& c : cases) {
        CFalloffTable t;
        BuildFalloffTable(t, 10, 255, c.kind, c.power);
        ASSERT_NE(t.table, nullptr);
        EXPECT_EQ(t.table[c.index], c.expected)
            << "kind " << c.kind << " power " << c.power << " index " << c.index;
        EXPECT_EQ(t.power, c.power);  // stored as given, not clamped
    }
}

TEST(BuildFalloffTable, RadiusTenGeometry) {
    CFalloffTable t;
    t.SetCenter(3.7, -2.5);
    BuildFalloffTable(t, 10, 255, 0, 1);
    EXPECT_EQ(t.radius, 10.0);
    EXPECT_EQ(t.radiusInt, 10);
    EXPECT_EQ(t.radiusSq, 100);
    EXPECT_EQ(t.indexScale, 40);
    EXPECT_EQ(t.centerX, 0.0);  // Build resets the centre
    EXPECT_EQ(t.centerXi, 0);
    // 60 entries; from u = 1 (entry 40) on all weigh 0, and the weights never rise.
    for (int i = 1; i < 60; ++i) EXPECT_LE(t.table[i], t.table[i - 1]) << i;
    for (int i = 40; i < 60; ++i) EXPECT_EQ(t.table[i], 0u) << i;
    t.SetCenter(3.7, -2.5);
    EXPECT_EQ(t.centerXi, 3);
    EXPECT_EQ(t.centerYi, -2);
}

TEST(BuildFalloffTable, SixteenBitAmplitude) {
    CFalloffTable t;
    BuildFalloffTable(t, 10, 65535, 0, 1);
    EXPECT_EQ(t.table[0], 65535u);
    EXPECT_EQ(t.table[10], static_cast<uint64_t>(65535 * std::exp(-0.25 / 0.1458)));
}

TEST(BuildFalloffTable, TinyRadius) {
    CFalloffTable t;
    BuildFalloffTable(t, 0.1, 255, 0, 1);
    ASSERT_NE(t.table, nullptr);
    EXPECT_EQ(t.indexScale, 0);
    EXPECT_EQ(t.radius, 1.0);
    EXPECT_EQ(t.radiusInt, 1);
    // e = 1: entry 1 is already the rim.
    EXPECT_EQ(t.table[0], 255u);
    EXPECT_EQ(t.table[1], 0u);
    EXPECT_EQ(t.table[20], 0u);
}

TEST(BuildFalloffTable, BadRadiiLeaveNoTable) {
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(), 1e12};
    for (double r : bad) {
        CFalloffTable t;
        BuildFalloffTable(t, 10, 255, 0, 1);
        BuildFalloffTable(t, r, 255, 0, 1);  // frees the previous table first
        EXPECT_EQ(t.table, nullptr) << r;
        EXPECT_EQ(t.radiusInt, 1);
    }
    CFalloffTable t;
    BuildFalloffTable(t, 10, -5, 0, 1);
    ASSERT_NE(t.table, nullptr);
    EXPECT_EQ(t.table[0], 0u);  // a negative amplitude weighs nothing
}

}  // namespace falloff_test
}  // namespace neet

namespace neet {
namespace falloff_test {

TEST(CopyFalloffTable, IndependentCopy) {
    CFalloffTable src, dst;
    BuildFalloffTable(src, 12.5, 65535, 1, 2);
    ASSERT_TRUE(CopyFalloffTable(dst, src, 12.5));
    ASSERT_NE(dst.table, src.table);
    EXPECT_EQ(FalloffTableSize(12.5), 70);
    for (int i = 0; i < 70; ++i) EXPECT_EQ(dst.table[i], src.table[i]) << i;
    EXPECT_EQ(dst.indexScale, src.indexScale);
    EXPECT_EQ(dst.radiusSq, src.radiusSq);
    CFalloffTable none;
    EXPECT_FALSE(CopyFalloffTable(dst, none, 12.5));
    EXPECT_EQ(dst.table, nullptr);
    EXPECT_EQ(FalloffTableSize(std::numeric_limits<double>::quiet_NaN()), 0);
}

}  // namespace falloff_test
}  // namespace neet

namespace neet {
namespace falloff_test {

TEST(CFalloffTable, FarOrNonFiniteCentresAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double limit = CFalloffTable::kMaxCenter;
    struct TCentreCase {
        double x, y;
        bool accepted;
    };
    const TCentreCase cases[] = {
        {1e10, 0, false},      {0, -1e10, false},     {nan, 0, false},
        {0, nan, false},       {inf, 0, false},       {0, -inf, false},
        {limit + 1, 0, false}, {limit, -limit, true}, {-limit, 12.9, true},
    };
    for (const TCentreCase& c : cases) {
        CFalloffTable t;
        ASSERT_TRUE(t.SetCenter(3.7, -2.5));
        EXPECT_EQ(t.SetCenter(c.x, c.y), c.accepted) << c.x << ", " << c.y;
        if (c.accepted) {
            EXPECT_EQ(t.centerXi, static_cast<int32_t>(c.x));
            EXPECT_EQ(t.centerYi, static_cast<int32_t>(c.y));
        } else {
            // Refused: the centre stays where it was.
            EXPECT_EQ(t.centerX, 3.7);
            EXPECT_EQ(t.centerXi, 3);
            EXPECT_EQ(t.centerYi, -2);
        }
    }
}

TEST(BuildFalloffTable, NegativeRadiiLeaveNoTable) {
    for (double r : {-1e9, -1.0, -1e-9, -std::numeric_limits<double>::infinity()}) {
        CFalloffTable t;
        BuildFalloffTable(t, 10, 255, 0, 1);
        BuildFalloffTable(t, r, 255, 0, 1);
        EXPECT_EQ(t.table, nullptr) << r;
        EXPECT_EQ(t.radiusInt, 1) << r;
        EXPECT_EQ(FalloffTableSize(r), 0) << r;
    }
    // Zero itself still gets the smallest table.
    CFalloffTable t;
    BuildFalloffTable(t, 0, 255, 0, 1);
    ASSERT_NE(t.table, nullptr);
    EXPECT_EQ(FalloffTableSize(0), 21);
    EXPECT_EQ(t.indexScale, 0);
    EXPECT_EQ(t.table[0], 255u);
}

}  // namespace falloff_test
}  // namespace neet

namespace neet {
namespace falloff_test {

// Radii share their weights exactly when their tables have the same length and quarter-pixel
// steps: on either side of each step, below the smallest radius a table is built for, and for
// radii that get no table. Where they share them, the two tables hold the same words.
TEST(SameFalloffWeights, RadiiOnBothSidesOfTheQuarterSteps) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct TCase {
        double a, b;
        bool same;
    };
    const TCase cases[] = {
        {10.0, 10.0, true},      {10.0, 10.2499, true},    {10.0, 10.25, false},
        {10.2499, 10.25, false}, {9.9999, 10.0, false},    {0.1, 0.2, true},
        {0.0, 0.25, true},       {0.25, 0.5, false},       {-1.0, -1.0, false},
        {nan, nan, false},       {32768.0, 32768.0, true}, {32768.0, 32768.1, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
        EXPECT_EQ(SameFalloffWeights(c.a, c.b), c.same);
        EXPECT_EQ(SameFalloffWeights(c.b, c.a), c.same);
        if (!c.same) continue;
        for (int kind : {0, 1, 2}) {
            CFalloffTable x, y;
            BuildFalloffTable(x, c.a, 65535, kind, 2.5);
            BuildFalloffTable(y, c.b, 65535, kind, 2.5);
            ASSERT_NE(x.table, nullptr);
            ASSERT_NE(y.table, nullptr);
            EXPECT_EQ(std::memcmp(x.table, y.table, sizeof(uint64_t) * FalloffTableSize(c.a)), 0);
        }
    }
}

// A table given another radius by SetFalloffTableRadius has the fields one built for that radius
// has, and keeps its weights.
TEST(SetFalloffTableRadius, FieldsOfAFreshBuild) {
    for (double r : {0.1, 0.5, 1.0, 7.3, 7.49, 300.0}) {
        SCOPED_TRACE(r);
        CFalloffTable moved, fresh;
        BuildFalloffTable(moved, 7.26, 255, 0, 1.5);
        BuildFalloffTable(fresh, r, 255, 0, 3.0);
        const uint64_t first = moved.table[0];
        SetFalloffTableRadius(moved, r, 3.0);
        EXPECT_EQ(moved.indexScale, fresh.indexScale);
        EXPECT_EQ(moved.radius, fresh.radius);
        EXPECT_EQ(moved.radiusInt, fresh.radiusInt);
        EXPECT_EQ(moved.radiusSq, fresh.radiusSq);
        EXPECT_EQ(moved.power, fresh.power);
        EXPECT_EQ(moved.table[0], first);
    }
}

}  // namespace falloff_test
}  // namespace neet

namespace neet {
namespace falloff_test {

// The thread's weights for a run of dabs whose radius creeps up and down by less than a quarter
// step at a time (a stroke under changing pressure): each is the table built for its own radius.
TEST(DabFalloffWeights, CreepingRadiiGetTheirOwnTables) {
    for (double r : {12.0, 12.1, 12.2, 12.249, 12.25, 12.3, 12.2, 12.0, 11.9, 11.99}) {
        SCOPED_TRACE(r);
        const uint64_t* got = DabFalloffWeights(r, 65535, 0, 2.0);
        ASSERT_NE(got, nullptr);
        CFalloffTable want;
        BuildFalloffTable(want, r, 65535, 0, 2.0);
        ASSERT_NE(want.table, nullptr);
        EXPECT_EQ(std::memcmp(got, want.table, sizeof(uint64_t) * FalloffTableSize(r)), 0);
    }
}

// Radii the thread comes back to after many others get the weights built for them: a pressure
// stroke that swells and thins through more quarter steps than are kept, the same radii asked
// for at other amplitudes, kinds and powers in between, and tables too large to keep among them.
// Both roads are checked: the thread's shared weights and a dab record's own table.
TEST(DabFalloffWeights, RevisitedRadiiGetTheirOwnTables) {
    struct TCall {
        double r;
        int amplitude;
        int kind;
        double power;
    };
    std::vector<TCall> calls;
    for (int step = 0; step <= 100; ++step) calls.push_back({6.0 + step * 0.25, 65535, 0, 2.0});
    for (int step = 100; step >= 0; --step) {
        calls.push_back({6.1 + step * 0.25, 65535, 0, 2.0});
        if (step % 7 == 0) calls.push_back({6.0 + step * 0.25, 255, 0, 2.0});
        if (step % 11 == 0) calls.push_back({6.0 + step * 0.25, 65535, 1, 2.0});
        if (step % 13 == 0) calls.push_back({6.0 + step * 0.25, 65535, 0, 2.5});
    }
    // 400 is past the largest table kept; 250 is within it.
    for (double r : {400.0, 6.5, 400.1, 250.0, 6.6, 250.2, 400.0})
        calls.push_back({r, 65535, 0, 2.0});
    const TRect rect(0, 0, 64, 64);
    for (const TCall& c : calls) {
        SCOPED_TRACE(std::to_string(c.r) + " " + std::to_string(c.amplitude) + " " +
                     std::to_string(c.kind) + " " + std::to_string(c.power));
        CFalloffTable want;
        BuildFalloffTable(want, c.r, c.amplitude, c.kind, c.power);
        ASSERT_NE(want.table, nullptr);
        const size_t bytes = sizeof(uint64_t) * size_t(FalloffTableSize(c.r));
        const uint64_t* shared = DabFalloffWeights(c.r, c.amplitude, c.kind, c.power);
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(std::memcmp(shared, want.table, bytes), 0);
        TDabStyle16 style;
        style.falloff = true;
        style.opacity = static_cast<uint16_t>(c.amplitude);
        style.falloffKind = c.kind;
        style.falloffPower = c.power;
        TDabParam16 param;
        ASSERT_TRUE(SetupDab16(param, style, &rect, 32.0, 32.0, c.r));
        ASSERT_NE(param.falloff.table, nullptr);
        EXPECT_EQ(std::memcmp(param.falloff.table, want.table, bytes), 0);
        EXPECT_EQ(param.falloff.indexScale, want.indexScale);
        EXPECT_EQ(param.falloff.radiusSq, want.radiusSq);
    }
}

}  // namespace falloff_test
}  // namespace neet
