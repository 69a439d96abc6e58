// The number form of vector objects: the text each value is stored as, the cut of reals to
// positions, and the comma-separated lists points are kept in.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "formats/mdp/mdp_xml_vector.h"

namespace neet {
namespace mdp_xml_vector_values_test {

// Four rules show in the table: a fraction under 0.0001 goes, other values keep up to three
// rounded decimals without trailing zeros, negative zero loses its sign, and NaN or an infinity is
// stored as "0".
TEST(MdpVectorNumbers, FormatNumberWritesTheStoredText) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct {
        double x;
        const char* text;
    } const cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {5.0, "5"},
        {-7.0, "-7"},
        {0.5, "0.5"},
        {-1.5, "-1.5"},
        {1.25, "1.25"},
        {10.5, "10.5"},
        {1.15, "1.15"},
        {0.333333, "0.333"},
        {-0.666666, "-0.667"},
        {2.00003, "2"},  // a fraction below 0.0001 is dropped
        {-2.00003, "-2"},
        {0.00003, "0"},
        {2.9996, "3"},  // three decimals, rounded
        {2147483647.0, "2147483647"},
        {2147483648.0, "2147483648"},  // past the int range, still whole
        {-2147483649.0, "-2147483649"},
        {3e9, "3000000000"},
        {1e20, "100000000000000000000"},
        {nan, "0"},
        {inf, "0"},
        {-inf, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.x), c.text) << c.x;
}

// The cut goes toward zero, so -1.9 gives -1. Whatever lies outside the range, NaN and the
// infinities included, gives INT_MIN, so that result alone can't be told from a real -2147483648.
TEST(MdpVectorNumbers, RealsCutToIntOnlyInsideTheIntRange) {
    struct {
        double x;
        int value;
    } const cases[] = {
        {0.0, 0},
        {1.9, 1},
        {-1.9, -1},
        {-2147483648.0, INT_MIN},  // the lowest value kept
        {-2147483647.5, -2147483647},
        {2147483647.0, INT_MAX},
        {2147483647.9, INT_MAX},
        {2147483648.0, INT_MIN},  // the first value past the range
        {-2147483649.0, INT_MIN},
        {1e300, INT_MIN},
        {std::numeric_limits<double>::quiet_NaN(), INT_MIN},
        {std::numeric_limits<double>::infinity(), INT_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(MdpDoubleToInt(c.x), c.value) << c.x;
}

// A refused list keeps the values read before the bad piece: "1,nan" leaves {1}. A piece is taken
// whole or not at all, so "1;2" leaves nothing rather than 1.
TEST(MdpVectorNumbers, NumberListsDropEmptyPiecesAndRefuseWhatIsNoNumber) {
    struct {
        const char* text;
        bool ok;
        std::vector<double> values;
    } const cases[] = {
        {"0,0,10.5,20", true, {0, 0, 10.5, 20}},
        {"0,,10.5,,20", true, {0, 10.5, 20}},
        {",1,", true, {1}},
        {",,,", true, {}},
        {"", true, {}},
        {"-3.25,1e3", true, {-3.25, 1000}},
        {"1e300", true, {1e300}},
        {"1,nan", false, {1}},
        {"inf,1", false, {}},
        {"1, 2", false, {1}},
        {"1;2", false, {}},
        {"0x10", false, {}},
    };
    for (const auto& c : cases) {
        // The 99 left in the output shows that the parser clears it first, for empty text and for
        // a list refused at its first piece too.
        std::vector<double> values{99.0};
        EXPECT_EQ(ParseNumberList(c.text, values), c.ok) << c.text;
        EXPECT_EQ(values, c.values) << c.text;
    }
}

TEST(MdpVectorNumbers, NumberListsReadBackWhatTheyWrite) {
    // Each value has at most three decimals, so the text holds it exactly. A value such as 0.3333
    // would be stored as 0.333 and not compare equal.
    const std::vector<double> values{0, 0, 10.5, 20, -3.125, 1e10};
    const std::string text = FormatNumberList(values);
    EXPECT_EQ(text, "0,0,10.5,20,-3.125,10000000000");
    std::vector<double> back;
    ASSERT_TRUE(ParseNumberList(text, back));
    EXPECT_EQ(back, values);
    EXPECT_EQ(FormatNumberList({}), "");
}

}  // namespace mdp_xml_vector_values_test
}  // namespace neet
