// Scripts that never end or never stop taking memory: each stops at its budget (on the tests'
// step-counting script clock) with a message naming the limit, is switched off for the rest of the
// stroke, gives its memory back (LeakSanitizer watches), and a normal stroke paints afterwards.
#include <gtest/gtest.h>

#include <string>

#include "brush/script/lua_sandbox.h"
#include "brush/script/script_context.h"
#include "host_rig.h"
#include "tests/brush/script/script_step_clock.h"

namespace neet {
namespace host_limits_test {

using host_rig::CStrokeRig;
using host_rig::DataPath;
using host_rig::MakeScriptBrush;
using script_step_clock::LongestRunMs;
using script_step_clock::ResetLongestRun;

// A state's time on the step clock: what its top level took (under a millisecond in these
// scripts) plus the stopped call.
constexpr int64_t kCallLimitMs = kScriptCallBudgetMs + 1;
constexpr int64_t kLoadLimitMs = kScriptLoadBudgetMs;

bool Names(const std::string& error, const char* limit) {
    return error.find(limit) != std::string::npos;
}

void ExpectNormalStrokePaints(CStrokeRig& rig) {
    rig.Restore();
    CBrushInfo good = MakeScriptBrush(DataPath("good.bs"));
    rig.Stroke(good, 12);
    EXPECT_TRUE(rig.Changed());
    EXPECT_EQ(rig.Error(), "");
}

struct TLimitCase {
    const char* file;
    const char* limit;
};

class StrokeLimit : public ::testing::TestWithParam<TLimitCase> {};

TEST_P(StrokeLimit, StopsWithinAboutOneBudget) {
    CStrokeRig rig;
    CBrushInfo brush = MakeScriptBrush(DataPath(GetParam().file));
    // A memory case must meet its cap however slow the machine (sanitizers, a loaded CI runner):
    // with the time hook armed, a slow run would be stopped by the clock first.
    const bool memoryCase = std::string(GetParam().limit) == "memory limit";
    if (memoryCase) SetScriptTimeHookArmed(false);
    ResetLongestRun();
    rig.Stroke(brush, 40);
    SetScriptTimeHookArmed(true);
    EXPECT_TRUE(Names(rig.Error(), GetParam().limit)) << GetParam().file << ": " << rig.Error();
    if (!memoryCase) {
        EXPECT_LE(LongestRunMs(), kCallLimitMs) << GetParam().file;
    }
    EXPECT_TRUE(rig.engine.scriptState.stopped);
    EXPECT_EQ(rig.engine.scripts[0].lua, nullptr) << "the stopped state is closed";
    ExpectNormalStrokePaints(rig);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, StrokeLimit,
    ::testing::Values(
        TLimitCase{"loop_main.bs", "time limit"}, TLimitCase{"loop_pcall.bs", "time limit"},
        TLimitCase{"loop_xpcall.bs", "time limit"}, TLimitCase{"loop_coroutine.bs", "time limit"},
        TLimitCase{"loop_coroutine_top.bs", "time limit"},
        TLimitCase{"loop_pattern_backtrack.bs", "time limit"},
        TLimitCase{"loop_pattern_lazy.bs", "time limit"}, TLimitCase{"loop_sort.bs", "time limit"},
        TLimitCase{"mem_table.bs", "time limit"},
        TLimitCase{"mem_table_distinct.bs", "memory limit"},
        TLimitCase{"mem_concat.bs", "memory limit"}, TLimitCase{"mem_rep.bs", "memory limit"},
        TLimitCase{"mem_pcall.bs", "memory limit"}, TLimitCase{"mem_polygon.bs", "memory limit"},
        TLimitCase{"mem_log.bs", "memory limit"}, TLimitCase{"mem_svgpath.bs", "memory limit"}),
    [](const ::testing::TestParamInfo<TLimitCase>& info) {
        std::string name = info.param.file;
        name = name.substr(0, name.size() - 3);
        for (char& c : name)
            if (c == '.') c = '_';
        return name;
    });

// loop_main.bs sets a spacing of a tenth of a pixel: the 160-pixel stroke places well over a
// thousand dabs, and only the first of them runs.
TEST(Limits, LongStrokeWithEndlessMainEndsWithinAboutOneBudget) {
    CStrokeRig rig;
    CBrushInfo brush = MakeScriptBrush(DataPath("loop_main.bs"));
    ResetLongestRun();
    rig.Stroke(brush, 200);
    EXPECT_LE(LongestRunMs(), kCallLimitMs);
    EXPECT_TRUE(Names(rig.Error(), "time limit")) << rig.Error();
    // The next stroke loads afresh and is stopped again, not skipped for good.
    rig.engine.scriptState.errorText.clear();
    rig.Stroke(brush, 5);
    EXPECT_TRUE(Names(rig.Error(), "time limit")) << rig.Error();
}

TEST(Limits, EndlessTopLevelStopsTheLoad) {
    CStrokeRig rig;
    CBrushInfo brush = MakeScriptBrush(DataPath("loop_top.bs"));
    ResetLongestRun();
    rig.Stroke(brush, 40);
    EXPECT_EQ(LongestRunMs(), kLoadLimitMs);
    EXPECT_TRUE(Names(rig.Error(), "time limit")) << rig.Error();
    EXPECT_FALSE(rig.Changed());
    ExpectNormalStrokePaints(rig);
}

TEST(Limits, EndlessLastStopsAndSwitchesTheScriptOff) {
    CStrokeRig rig;
    CBrushInfo brush = MakeScriptBrush(DataPath("loop_last.bs"));
    CStrokeInput input;
    input.SetBrush(&brush);
    rig.engine.SetBrushKind(kBrushScript);
    ResetLongestRun();
    EXPECT_TRUE(rig.engine.ScriptLast(input, rig.settings, 10, 10, 1.0));
    EXPECT_LE(LongestRunMs(), kCallLimitMs);
    EXPECT_TRUE(Names(rig.Error(), "time limit")) << rig.Error();
    // Off for the rest of the stroke: a further point calls nothing.
    rig.engine.SetReloadScripts(0);
    EXPECT_FALSE(rig.engine.ScriptLast(input, rig.settings, 11, 10, 1.0));
    ExpectNormalStrokePaints(rig);
}

TEST(Limits, EndlessQueriesFailAndTheOptionsReportTheStop) {
    struct TCase {
        const char* file;
        int count;  // options still read
    } cases[] = {{"loop_param1.bs", 1}, {"loop_default_name.bs", 1}};
    for (const TCase& c : cases) {
        CBrushInfo brush = MakeScriptBrush(DataPath(c.file));
        brush.name = L"Before";
        ResetLongestRun();
        const std::string result = brush.LoadScriptParams(true, true);
        EXPECT_LE(LongestRunMs(), kCallLimitMs) << c.file;
        EXPECT_TRUE(Names(result, "time limit")) << c.file << ": " << result;
        EXPECT_EQ(brush.options.count, c.count) << c.file;
        EXPECT_EQ(brush.name, L"Before") << c.file;
    }
    CBrushInfo brush = MakeScriptBrush(DataPath("loop_param1.bs"));
    CStrokeInput input;
    input.SetBrush(&brush);
    CBrushEngine engine;
    std::wstring name = L"kept";
    int32_t lo = -7, hi = -7, value = -7;
    EXPECT_FALSE(engine.ReadParam(input, 0, name, lo, hi, value));
    EXPECT_EQ(name, L"kept");
    EXPECT_EQ(lo, -7);
    EXPECT_TRUE(engine.ReadParam(input, 1, name, lo, hi, value));
    EXPECT_EQ(name, L"Size");
}

// A top level that never ends is asked once, not thirteen times.
TEST(Limits, EndlessTopLevelStopsTheOptionReadingOnce) {
    CBrushInfo brush = MakeScriptBrush(DataPath("loop_top.bs"));
    ResetLongestRun();
    const std::string result = brush.LoadScriptParams(true, true);
    EXPECT_EQ(LongestRunMs(), kLoadLimitMs);
    EXPECT_TRUE(Names(result, "time limit")) << result;
    EXPECT_EQ(brush.options.count, 0);
    EXPECT_DOUBLE_EQ(brush.GetSize(), 10.0);
}

}  // namespace host_limits_test
}  // namespace neet
