// Table check of a span dispatcher over every paint-operation code: codes of one group get the
// very same span function, different groups get different ones, and every code not listed
// (out-of-range codes included) gets the group of the dispatcher's default.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <vector>

namespace neet {
namespace testing_span {

typedef std::vector<std::vector<int>> Groups;

inline void AddSingles(Groups& g, int first, int last) {
    for (int c = first; c <= last; ++c) g.push_back({c});
}

// groups[0] is the default's group.
template <class Get>
void CheckDispatch(Get get, const Groups& groups) {
    std::vector<int> codes;
    for (int c = -3; c <= 75; ++c) codes.push_back(c);
    codes.insert(codes.end(), {255, 1000, INT_MIN, INT_MAX});

    std::map<int, size_t> groupOf;
    for (size_t g = 0; g < groups.size(); ++g) {
        for (int c : groups[g]) {
            ASSERT_EQ(groupOf.count(c), 0u) << "code " << c << " listed twice";
            groupOf[c] = g;
        }
    }
    std::map<size_t, decltype(get(0))> fnOf;
    for (int c : codes) {
        const auto f = get(c);
        ASSERT_NE(f, nullptr) << "code " << c;
        const size_t g = groupOf.count(c) ? groupOf[c] : 0;
        if (!fnOf.count(g))
            fnOf[g] = f;
        else
            EXPECT_EQ(f, fnOf[g]) << "code " << c << " should share the span of group " << g;
    }
    ASSERT_EQ(fnOf.size(), groups.size());
    for (auto a = fnOf.begin(); a != fnOf.end(); ++a) {
        for (auto b = std::next(a); b != fnOf.end(); ++b)
            EXPECT_NE(a->second, b->second) << "groups " << a->first << " and " << b->first;
    }
}

// A context of the given type with its operation code set.
template <class Ctx>
Ctx WithOp(int op) {
    Ctx c;
    c.op = static_cast<PaintOp>(op);
    return c;
}

}  // namespace testing_span
}  // namespace neet
