// The progress callback value: empty, a plain function, or an object bound by reference, with
// the callback's answer passed through and each bound object keeping its own state.
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "base/system/progress.h"

namespace progress_func_test {

using neet::TProgressFunc;
using neet::TProgressInfo;

int g_plainCalls = 0;
bool g_plainAnswer = true;
bool Plain(TProgressInfo* info) {
    ++g_plainCalls;
    if (info) info->count = 7;
    return g_plainAnswer;
}

// A callback with state of its own: the percentages it saw and when it says stop.
struct TRecorder {
    std::vector<double> seen;
    size_t stopAfter = 1000;
    bool operator()(TProgressInfo* info) {
        seen.push_back(info->percent);
        return seen.size() < stopAfter;
    }
};

TProgressInfo Percent(double p) {
    TProgressInfo info;
    info.percent = p;
    return info;
}

static_assert(std::is_trivially_copyable_v<TProgressFunc>);
static_assert(sizeof(TProgressFunc) <= 2 * sizeof(void*));

TEST(ProgressFuncTest, EmptyValuesAreNullAndEqualToNull) {
    const TProgressFunc empties[] = {TProgressFunc(), TProgressFunc(nullptr),
                                     TProgressFunc(static_cast<TProgressFunc::TPlain>(nullptr))};
    for (const TProgressFunc& f : empties) {
        EXPECT_FALSE(f);
        EXPECT_TRUE(!f);
        EXPECT_TRUE(f == nullptr);
        EXPECT_TRUE(nullptr == f);
        EXPECT_FALSE(f != nullptr);
        EXPECT_TRUE(neet::ReportProgressPercent(f, 50.0));  // nothing to call: go on
    }
}

TEST(ProgressFuncTest, APlainFunctionIsCalledAndItsAnswerPassedThrough) {
    const TProgressFunc f = Plain;
    ASSERT_TRUE(f);
    EXPECT_TRUE(f != nullptr);
    for (const bool answer : {true, false}) {
        g_plainAnswer = answer;
        g_plainCalls = 0;
        TProgressInfo info;
        EXPECT_EQ(f(&info), answer);
        EXPECT_EQ(g_plainCalls, 1);
        EXPECT_EQ(info.count, 7);  // the very record, not a copy
    }
    g_plainAnswer = true;
    // A lambda without captures converts as a plain function does.
    const TProgressFunc stop = [](TProgressInfo*) { return false; };
    TProgressInfo info;
    EXPECT_FALSE(stop(&info));
}

TEST(ProgressFuncTest, BoundObjectsKeepTheirOwnState) {
    TRecorder a, b;
    b.stopAfter = 2;
    const TProgressFunc fa = TProgressFunc::Bind(a);
    const TProgressFunc fb = TProgressFunc::Bind(b);
    ASSERT_TRUE(fa);
    ASSERT_TRUE(fb);
    const TProgressFunc copy = fb;  // copies reach the same object
    TProgressInfo one = Percent(1.0), two = Percent(2.0), three = Percent(3.0);
    EXPECT_TRUE(fa(&one));
    EXPECT_TRUE(fb(&two));
    EXPECT_FALSE(copy(&three));  // b's second report: its stop
    EXPECT_TRUE(fa(&three));
    EXPECT_EQ(a.seen, (std::vector<double>{1.0, 3.0}));
    EXPECT_EQ(b.seen, (std::vector<double>{2.0, 3.0}));
}

TEST(ProgressFuncTest, BoundLambdasAndConstObjects) {
    int calls = 0;
    auto count = [&calls](TProgressInfo*) { return ++calls < 2; };
    const TProgressFunc f = TProgressFunc::Bind(count);
    TProgressInfo info;
    EXPECT_TRUE(f(&info));
    EXPECT_FALSE(f(&info));
    EXPECT_EQ(calls, 2);

    struct TAnswer {
        bool answer;
        bool operator()(TProgressInfo*) const { return answer; }
    };
    const TAnswer no{false}, yes{true};
    EXPECT_FALSE(TProgressFunc::Bind(no)(&info));
    EXPECT_TRUE(TProgressFunc::Bind(yes)(&info));
}

bool Other(TProgressInfo*) {
    return true;
}

// Equal when they call the same: the same function, or the same object.
TEST(ProgressFuncTest, EqualWhenTheyReachTheSameCallback) {
    TRecorder a, b;
    const TProgressFunc plain = Plain;
    EXPECT_TRUE(plain == &Plain);
    EXPECT_FALSE(plain != &Plain);
    EXPECT_TRUE(plain != &Other);
    EXPECT_TRUE(TProgressFunc::Bind(a) == TProgressFunc::Bind(a));
    EXPECT_TRUE(TProgressFunc::Bind(a) != TProgressFunc::Bind(b));
    EXPECT_TRUE(TProgressFunc::Bind(a) != plain);
    EXPECT_TRUE(TProgressFunc() == TProgressFunc(nullptr));
    EXPECT_TRUE(TProgressFunc() != plain);
}

}  // namespace progress_func_test
