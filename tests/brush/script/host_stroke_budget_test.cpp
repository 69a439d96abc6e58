// The stroke's script time: every load and call of a stroke, every copy included, is charged to
// one budget; when it runs out, or a copy fails, the stroke stops calling the script and says so
// once. Measured on a script clock that counts a millisecond per thousand Lua instructions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brush/script/lua_sandbox.h"
#include "brush/script/script_context.h"
#include "host_rig.h"
#include "tests/brush/script/script_step_clock.h"

namespace neet {
namespace host_stroke_budget_test {

using host_rig::CStrokeRig;
using host_rig::MakeScriptBrush;
using host_rig::WriteScript;

const char* const kStopHead = "Script stopped for the rest of the stroke: ";
// Each main spins for about 150 ms of the test's clock, well inside its own call budget.
const char* const kSlowMain =
    "bs_setinterval(1)\nfunction main(x, y, p)\n  bs_debug_log('main')\n"
    "  for i = 1, 150000 do end\n  return 0\nend";

int64_t ThousandStepClock(const TScriptContext& context) {
    return context.steps / 1000;
}

// The faster clock for one test; the program's step clock comes back afterwards.
class StrokeBudget : public ::testing::Test {
protected:
    void SetUp() override { SetScriptClock(ThousandStepClock); }
    void TearDown() override { SetScriptClock(script_step_clock::StepClock); }
};

int CountLines(const std::vector<std::string>& log, const std::string& head) {
    int n = 0;
    for (const std::string& line : log)
        if (line.compare(0, head.size(), head) == 0) ++n;
    return n;
}

// Thirteen calls of the slow main spend about 1950 ms, the fourteenth is cut at the 50 ms the
// stroke has left, and no further call is made however many dabs follow.
TEST_F(StrokeBudget, ASlowMainStopsWhenTheStrokeHasSpentItsTime) {
    CStrokeRig rig;
    CBrushInfo brush = MakeScriptBrush(WriteScript(kSlowMain));
    rig.Stroke(brush, 40);
    const TScriptDrawState& state = rig.engine.scriptState;
    EXPECT_TRUE(state.stopped);
    EXPECT_EQ(state.strokeMs, kScriptStrokeBudgetMs);
    EXPECT_NE(rig.Error().find("time limit"), std::string::npos) << rig.Error();
    EXPECT_NE(rig.Error().find("stroke"), std::string::npos) << rig.Error();
    const std::vector<std::string>& log = rig.engine.scripts[0].log;
    EXPECT_EQ(CountLines(log, "main"), 14);
    EXPECT_EQ(CountLines(log, kStopHead), 1);
    EXPECT_EQ(log.back(), kStopHead + rig.Error());
    EXPECT_EQ(rig.engine.scripts[0].lua, nullptr) << "the stopped state is closed";

    // The next stroke, ended as the brush tool ends one, calls the script again with the whole
    // budget: a short one, whose few calls fit.
    rig.StrokeAndRelease(brush, 3, 20, 80, 23, 80);
    EXPECT_FALSE(rig.engine.scriptState.stopped);
    EXPECT_EQ(rig.Error(), "");
    EXPECT_GE(CountLines(rig.engine.scripts[0].log, "main"), 1);
    EXPECT_EQ(CountLines(rig.engine.scripts[0].log, kStopHead), 0);
}

// Symmetry copies share the stroke's budget: with two copies the stroke stops after as many
// calls in all as one copy makes alone.
TEST_F(StrokeBudget, CopiesShareTheBudget) {
    CStrokeRig rig;
    rig.MirrorStrokes();
    ASSERT_EQ(rig.engine.GetCopyCount(), 2);
    CBrushInfo brush = MakeScriptBrush(WriteScript(kSlowMain));
    rig.Stroke(brush, 40, 20, 80, 90, 80);
    EXPECT_TRUE(rig.engine.scriptState.stopped);
    EXPECT_EQ(rig.engine.scriptState.strokeMs, kScriptStrokeBudgetMs);
    EXPECT_EQ(CountLines(rig.engine.scripts[0].log, "main"), 14);
    EXPECT_EQ(CountLines(rig.engine.scripts[0].log, kStopHead), 1);
}

// The charge itself, on either side of the budget and after a stop.
TEST(StrokeCharge, StopsExactlyAtTheBudgetAndSaysSoOnce) {
    struct TCase {
        int64_t before;  // the stroke's time before the run
        int64_t spent;   // the run's own time
        TScriptStatus status;
        bool runs;  // the copies still run afterwards
        const char* error;
    } cases[] = {
        {0, kScriptStrokeBudgetMs - 1, kScriptOk, true, ""},
        {kScriptStrokeBudgetMs - 1, 0, kScriptOk, true, ""},
        {kScriptStrokeBudgetMs - 1, 1, kScriptOk, false, "time limit: the script took"},
        {0, kScriptStrokeBudgetMs, kScriptTimeLimit, false, "time limit: the script took"},
        {0, 3, kScriptTimeLimit, false, "own"},
        {0, 3, kScriptError, false, "own"},
        {0, 3, kScriptMemoryLimit, false, "own"},
    };
    for (const TCase& c : cases) {
        CBrushEngine engine;
        engine.scripts.resize(2);
        engine.scriptState.strokeMs = c.before;
        engine.scripts[1].context = new TScriptContext();
        engine.scripts[1].context->spentMs = c.spent;
        const bool runs = engine.ChargeScriptRun(engine.scripts[1], c.status, "own");
        EXPECT_EQ(runs, c.runs) << c.before << " " << c.spent;
        EXPECT_EQ(engine.scriptState.strokeMs, c.before + c.spent);
        EXPECT_EQ(engine.scriptState.stopped, !c.runs);
        EXPECT_EQ(engine.scriptState.errorText.rfind(c.error, 0), 0u)
            << engine.scriptState.errorText;
        EXPECT_EQ(engine.scripts[0].log.size(), c.runs ? 0u : 1u);
        EXPECT_EQ(engine.scripts[1].context == nullptr, !c.runs) << "a stop closes every copy";
        // A stopped stroke neither runs nor says it again.
        if (!c.runs) {
            EXPECT_FALSE(engine.ChargeScriptRun(engine.scripts[1], kScriptError, "again"));
            EXPECT_EQ(engine.scripts[0].log.size(), 1u);
            EXPECT_EQ(engine.scriptState.errorText.rfind(c.error, 0), 0u);
        }
    }
}

}  // namespace host_stroke_budget_test
}  // namespace neet
