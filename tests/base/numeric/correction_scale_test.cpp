/*
 * Checks the mapping between list indexes and correction values in both directions, with a second
 * scale for the stabilizer. On the tool bar scale index and value are equal up to 40; past that
 * each index adds 10, so index 42 means 40 + 2 * 10 = 60. The stabilizer scale is the same one
 * shifted by an extra first entry, index 0 for -1.
 */
#include "base/numeric/correction_scale.h"

#include <gtest/gtest.h>

#include <climits>

namespace correction_scale_test {

using namespace neet;

TEST(CorrectionScale, ToolBarEntries) {
    const struct {
        int index;
        int value;
    } cases[] = {{0, 0}, {2, 2}, {39, 39}, {40, 40}, {41, 50}, {42, 60}, {50, 140}};
    for (const auto& c : cases) {
        EXPECT_EQ(CorrectionIndexToValue(c.index), c.value) << c.index;
        EXPECT_EQ(CorrectionValueToIndex(c.value), c.index) << c.value;
    }
}

// Values between the steps fall to the entry below.
TEST(CorrectionScale, ToolBarValuesBetweenSteps) {
    const struct {
        int value;
        int index;
    } cases[] = {{41, 40}, {49, 40}, {50, 41}, {55, 41}, {59, 41}, {60, 42}};
    for (const auto& c : cases) EXPECT_EQ(CorrectionValueToIndex(c.value), c.index) << c.value;
}

TEST(CorrectionScale, StabiliserEntries) {
    const struct {
        int index;
        int value;
    } cases[] = {{0, -1}, {1, 0}, {40, 39}, {41, 40}, {42, 50}, {43, 60}};
    for (const auto& c : cases) {
        EXPECT_EQ(StabilizerIndexToValue(c.index), c.value) << c.index;
        EXPECT_EQ(StabilizerValueToIndex(c.value), c.index) << c.value;
    }
    // 55 falls to the entry for 50, which is 42 here and 41 on the unshifted scale.
    EXPECT_EQ(StabilizerValueToIndex(55), 42);
}

// Stored values from a settings file can be anything: no overflow, results held to int.
TEST(CorrectionScale, ExtremeInputsSaturate) {
    EXPECT_EQ(CorrectionIndexToValue(INT_MAX), INT_MAX);
    EXPECT_EQ(StabilizerIndexToValue(INT_MAX), INT_MAX);
    EXPECT_EQ(StabilizerIndexToValue(INT_MIN), INT_MIN);
    EXPECT_EQ(CorrectionValueToIndex(INT_MIN), INT_MIN);
    // Subtracting 40 before dividing keeps the sum inside int: 2147483607 / 10 + 40 = 214748400.
    EXPECT_EQ(CorrectionValueToIndex(INT_MAX), (INT_MAX - 40) / 10 + 40);
    EXPECT_EQ(StabilizerValueToIndex(INT_MAX), (INT_MAX - 40) / 10 + 41);
}

}  // namespace correction_scale_test
