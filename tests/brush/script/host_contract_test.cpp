// The host's contract with a script: the option table read from param1..param10, use_base,
// default_size and default_name with their clamps, the test run, the last call, the dab painter
// and the per-load resets, script file lookup and the globals of symmetry copies.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/io/convert.h"
#include "base/system/resource_folders.h"
#include "brush/engine/painters.h"
#include "host_rig.h"

namespace neet {
namespace host_contract_test {

using host_rig::CStrokeRig;
using host_rig::DataPath;
using host_rig::MakeScriptBrush;
using host_rig::WriteScript;

CBrushInfo ScriptBrush(const std::string& text) {
    return MakeScriptBrush(WriteScript(text));
}

TEST(Options, AreReadIntoTheirSlotsAndClamped) {
    // An option returns its name, two range ends and a default. The range of param1 is reversed
    // and gets sorted; that of param3, -5 .. 250, is cut to 0 .. 100 and its default 300 with it.
    // The default size 0.05 rises to 0.1 and the ratio 2 falls to 1.
    CBrushInfo brush = ScriptBrush(R"lua(
function param1() return "Angle", 80, 20, 50 end
function param3() return "Size", -5, 250, 300 end
function default_size() return 0.05, 2 end
function default_name() return "Test brush" end
function use_base() return 1 end
)lua");
    brush.name = L"Old";
    EXPECT_EQ(brush.LoadScriptParams(true, true), "");
    const CBrushScriptParam& o = brush.options;
    // The count is the number of options found, not the highest slot in use: param1 and param3
    // fill slots 0 and 2 and leave slot 1 between them.
    EXPECT_EQ(o.count, 2);
    EXPECT_EQ(o.names[0], L"Angle");
    EXPECT_EQ(o.mins[0], 20);
    EXPECT_EQ(o.maxs[0], 80);
    EXPECT_EQ(o.values[0], 50);
    EXPECT_EQ(o.names[2], L"Size");
    EXPECT_EQ(o.mins[2], 0);
    EXPECT_EQ(o.maxs[2], 100);
    EXPECT_EQ(o.values[2], 100) << "the default is clamped by the table";
    EXPECT_EQ(o.useBase, 1);
    EXPECT_DOUBLE_EQ(brush.GetSize(), 0.1);
    EXPECT_DOUBLE_EQ(brush.R, 0.1);
    EXPECT_DOUBLE_EQ(brush.minR, 1.0);
    EXPECT_EQ(brush.name, L"Test brush");
}

// Range ends exactly on the limits stay; one beyond is pulled back.
TEST(Options, RangeLimitsAreExact) {
    // The range ends become whole numbers, are held in 0 .. 100 and put in order: 7.9 and -7.9 end
    // as 7 and 0 and are stored as 0, 7. A table or nil reads 0, NaN ends at 0 and infinity at
    // 100.
    struct TCase {
        const char* range;
        int lo, hi;
    } cases[] = {{"0, 100", 0, 100}, {"-1, 101", 0, 100}, {"100, 0", 0, 100},
                 {"1, 99", 1, 99},   {"7.9, -7.9", 0, 7}, {"'12', '34'", 12, 34},
                 {"{}, nil", 0, 0},  {"0/0, 1/0", 0, 100}};
    for (const TCase& c : cases) {
        CBrushInfo brush =
            ScriptBrush(std::string("function param1() return 'P', ") + c.range + ", 5 end");
        EXPECT_EQ(brush.LoadScriptParams(true, false), "") << c.range;
        EXPECT_EQ(brush.options.count, 1) << c.range;
        EXPECT_EQ(brush.options.mins[0], c.lo) << c.range;
        EXPECT_EQ(brush.options.maxs[0], c.hi) << c.range;
    }
}

TEST(Options, DefaultSizeClampsBothWays) {
    // The size is held in 0.1 .. 2000 and the ratio in 0 .. 1. NaN ends at the lower limit of
    // either, and numbers given as text are converted.
    struct TCase {
        const char* values;
        double size, ratio;
    } cases[] = {{"0.05, 2", 0.1, 1.0},  {"5000, -1", 2000.0, 0.0}, {"0.1, 1", 0.1, 1.0},
                 {"2000, 0", 2000.0, 0}, {"0/0, 0/0", 0.1, 0.0},    {"'30', '0.5'", 30.0, 0.5}};
    for (const TCase& c : cases) {
        CBrushInfo brush =
            ScriptBrush(std::string("function default_size() return ") + c.values + " end");
        brush.LoadScriptParams(true, false);
        EXPECT_DOUBLE_EQ(brush.GetSize(), c.size) << c.values;
        EXPECT_DOUBLE_EQ(brush.minR, c.ratio) << c.values;
    }
}

TEST(Options, MissingQueriesLeaveTheDefaults) {
    CBrushInfo brush = ScriptBrush("x = 1\n");
    // These values differ from the defaults, so the checks can tell a reset from a value left
    // alone: the size goes from 33 back to 10, the ratio and useBase go to 0, while the name stays
    // because the script offers none.
    brush.SetSize(33.0, true);
    brush.SetMinSize(0.4);
    brush.options.useBase = 1;
    brush.name = L"Mine";
    EXPECT_EQ(brush.LoadScriptParams(true, true), "");
    EXPECT_EQ(brush.options.count, 0);
    EXPECT_DOUBLE_EQ(brush.GetSize(), 10.0);
    EXPECT_DOUBLE_EQ(brush.minR, 0.0);
    EXPECT_EQ(brush.options.useBase, 0);
    EXPECT_EQ(brush.name, L"Mine");
}

TEST(Options, WithoutApplyingDefaultsValuesAndSizeStay) {
    CBrushInfo brush = ScriptBrush(
        "function param1() return 'A', 10, 20, 15 end\nfunction default_size() return 50, 1 end");
    brush.SetSize(33.0, true);
    // 99 lies outside the range 10 .. 20 and differs from the script's default. Applying the
    // default would give 15, so the 20 below can only come from the kept value.
    brush.options.values[0] = 99;
    brush.LoadScriptParams(false, false);
    EXPECT_EQ(brush.options.values[0], 20) << "kept, then clamped into the range";
    EXPECT_DOUBLE_EQ(brush.GetSize(), 33.0);
}

TEST(Options, QueryFunctionsMustBeFunctions) {
    // Of the four globals only param4 counts. use_base and default_name hold plain values instead
    // of functions and are passed over, and param2 raises an error, which leaves it out of the
    // count.
    CBrushInfo brush = ScriptBrush(
        "use_base = true\ndefault_name = 'Var'\nfunction param2() error('no') end\n"
        "function param4() return {}, 1, 2, 3 end");
    brush.name = L"Kept";
    EXPECT_EQ(brush.LoadScriptParams(true, true), "") << "a failing query keeps no message";
    EXPECT_EQ(brush.options.useBase, 0);
    EXPECT_EQ(brush.name, L"Kept");
    EXPECT_EQ(brush.options.count, 1);
    EXPECT_EQ(brush.options.names[3], L"") << "a name that is no text reads as empty";
}

TEST(Options, LoadErrorIsReturnedAndOtherKindsAreUntouched) {
    CBrushInfo broken = ScriptBrush("function param1( return 'A', 0, 1, 0 end");
    const std::string error = broken.LoadScriptParams(true, true);
    EXPECT_NE(error.find("function param1("), std::string::npos) << "named by its first line";
    EXPECT_EQ(broken.options.count, 0);

    // This brush is not set up as a script brush, so its options stay as they are even though it
    // names a script file.
    CBrushInfo pen;
    pen.options.count = 4;
    pen.options.scriptFile = broken.options.scriptFile;
    EXPECT_EQ(pen.LoadScriptParams(true, true), "");
    EXPECT_EQ(pen.options.count, 4);
}

TEST(Queries, ReadParamIndexOutsideTheRangeReadsParam1) {
    CBrushInfo brush = ScriptBrush("function param1() return 'First', 1, 2, 3 end");
    CStrokeInput input;
    input.SetBrush(&brush);
    // This engine has no target layer; reading the options does not need one.
    CBrushEngine engine;
    // Indices start at 0, so 9 is the last slot and 10 the first one beyond it.
    for (int n : {-1, 10, 1000}) {
        std::wstring name;
        int32_t lo = 0, hi = 0, value = 0;
        EXPECT_TRUE(engine.ReadParam(input, n, name, lo, hi, value)) << n;
        EXPECT_EQ(name, L"First");
        EXPECT_EQ(value, 3);
    }
    EXPECT_EQ(engine.scripts[0].lua, nullptr) << "a query leaves no state open";
}

TEST(Queries, TestRunCallsMainAtTheOrigin) {
    CStrokeRig rig;
    // The assert turns a wrong argument into a Lua error, so a true result also proves the values
    // that main was given: the origin and full pressure.
    CBrushInfo good =
        ScriptBrush("function main(x, y, p) assert(x == 0 and y == 0 and p == 1) end");
    CStrokeInput input;
    input.SetBrush(&good);
    EXPECT_TRUE(rig.engine.RunScriptMain(input));
    EXPECT_EQ(rig.Error(), "");
    // As after a query, no state may stay open after a test run.
    EXPECT_EQ(rig.engine.scripts[0].lua, nullptr);

    CBrushInfo failing = ScriptBrush("function main(x, y, p) error('broken main') end");
    input.SetBrush(&failing);
    EXPECT_FALSE(rig.engine.RunScriptMain(input));
    EXPECT_NE(rig.Error().find("broken main"), std::string::npos);

    // A missing file loads as an empty chunk; calling main then fails.
    CBrushInfo missing = MakeScriptBrush(host_rig::ScratchFolder() + "no_such_script.bs");
    input.SetBrush(&missing);
    EXPECT_FALSE(rig.engine.RunScriptMain(input));
    EXPECT_NE(rig.Error().find("attempt to call"), std::string::npos) << rig.Error();

    // An error value that is no text still gives a message.
    CBrushInfo table = ScriptBrush("function main() error({}) end");
    input.SetBrush(&table);
    EXPECT_FALSE(rig.engine.RunScriptMain(input));
    EXPECT_NE(rig.Error(), "");
}

TEST(Queries, BareNamesAreLookedUpInTheScriptFolder) {
    // The script folder is shared by the whole process, so it is put back at the end. The checks
    // in between are EXPECTs, which do not leave the test early, so that line is reached even when
    // one of them fails.
    const std::wstring saved = GetScriptFolder();
    const std::string path = WriteScript("function main() end");
    const std::string bare = path.substr(path.find_last_of('/') + 1);
    SetScriptFolder(Utf8ToWString(host_rig::ScratchFolder()));
    CBrushEngine engine;
    CBrushInfo brush = MakeScriptBrush(bare);
    CStrokeInput input;
    input.SetBrush(&brush);
    EXPECT_TRUE(engine.RunScriptMain(input)) << engine.scriptState.errorText;
    // A name with a folder part is used unchanged (here: relative to nowhere useful).
    brush.options.scriptFile = L"sub/" + Utf8ToWString(bare);
    EXPECT_FALSE(engine.RunScriptMain(input));
    SetScriptFolder(saved);
}

TEST(Last, PressureIsClampedAndMissingLastFails) {
    CStrokeRig rig;
    CBrushInfo brush = ScriptBrush(
        "function main() end\nfunction last(x, y, p) bs_debug_log(x .. ' ' .. y .. ' ' .. p) "
        "end");
    CStrokeInput input;
    input.SetBrush(&brush);
    rig.engine.SetBrushKind(kBrushScript);
    // The script logs what it receives, so seen shows the pressure after clamping: 1.7 becomes 1,
    // -0.2 and NaN become 0, and 0.25 passes unchanged.
    struct TCase {
        double in;
        const char* seen;
    } cases[] = {{1.7, "3 4 1"}, {-0.2, "3 4 0"},    {1.0, "3 4 1"},
                 {0.0, "3 4 0"}, {0.25, "3 4 0.25"}, {std::nan(""), "3 4 0"}};
    for (const TCase& c : cases) {
        rig.engine.SetReloadScripts(1);
        EXPECT_TRUE(rig.engine.ScriptLast(input, rig.settings, 3, 4, c.in));
        // Calling back() on an empty vector is undefined behaviour, so an empty log has to end the
        // test here.
        ASSERT_FALSE(rig.engine.scripts[0].log.empty());
        EXPECT_EQ(rig.engine.scripts[0].log.back(), c.seen);
    }
    CBrushInfo noLast = ScriptBrush("function main() end");
    input.SetBrush(&noLast);
    rig.engine.SetReloadScripts(1);
    EXPECT_FALSE(rig.engine.ScriptLast(input, rig.settings, 3, 4, 1.0));
}

TEST(Painter, FirstDabMarksItsPixelWhenMainDrawsNothing) {
    CStrokeRig rig;
    CBrushInfo brush = ScriptBrush("function main(x, y, p) end");
    CStrokeInput input;
    input.SetBrush(&brush);
    input.smooth = 0;
    TStrokePoint p;
    // The position (30.7, 40.2) falls in pixel (30, 40), which gives the one-pixel rectangle
    // expected below.
    p.Set(30.7, 40.2, 1.0);
    input.AddPoint(p);
    // The second point gives the stroke its direction: the same y and a larger x make the
    // direction (1, 0) and the normal (0, 1).
    p.Set(50.0, 40.2, 1.0);
    input.AddPoint(p);
    rig.engine.SetBrushKind(kBrushScript);
    TDabContext dab(&input, &rig.settings);
    dab.first = 1;
    // The width a script sees is the diameter, so a radius of 5 gives the 10 checked below.
    dab.radius = 5;
    bool drew = false;
    PaintDabScript(rig.engine, dab, drew);
    EXPECT_TRUE(drew);
    EXPECT_EQ(dab.rect, TRect(30, 40, 1, 1));
    EXPECT_EQ(rig.engine.scriptState.width, 10.0);
    EXPECT_DOUBLE_EQ(rig.engine.scriptState.direction[0], 1.0);
    EXPECT_NEAR(rig.engine.scriptState.normal[1], 1.0, 1e-12);

    // A later dab without drawing marks nothing.
    TDabContext later(&input, &rig.settings);
    later.radius = 5;
    drew = false;
    PaintDabScript(rig.engine, later, drew);
    // drew becomes true although nothing was painted, so it is the empty rectangle that sets this
    // dab apart from the first one.
    EXPECT_TRUE(drew);
    EXPECT_TRUE(later.rect.IsEmpty());
}

// A main that fails would fail at every dab, each after its own wait: it runs once per stroke, and
// the stop is said once. The next stroke loads the script afresh and tries again.
TEST(Painter, AnErrorInMainStopsTheStrokeOnce) {
    CStrokeRig rig;
    // n starts at 0 when the chunk loads, so "boom 1" in both rounds shows a fresh load per
    // stroke. "boom 2" would mean that main ran again after it had failed.
    CBrushInfo brush = ScriptBrush(
        "n = 0\nfunction main() n = n + 1\nbs_debug_log('main ' .. n)\nerror('boom ' .. n) end\n"
        "function last() bs_debug_log('last') end");
    for (int stroke = 0; stroke < 2; ++stroke) {
        rig.Stroke(brush, 20);
        EXPECT_NE(rig.Error().find("boom 1"), std::string::npos) << rig.Error();
        EXPECT_TRUE(rig.engine.scriptState.stopped);
        CStrokeInput input;
        input.SetBrush(&brush);
        rig.engine.SetReloadScripts(0);  // still the same stroke
        // The stroke is already stopped, so the call returns false and adds nothing to the log.
        EXPECT_FALSE(rig.engine.ScriptLast(input, rig.settings, 3, 4, 1.0)) << "last is not called";
        const std::vector<std::string>& log = rig.engine.scripts[0].log;
        // A second call of main or a call of last would add more lines. The second round finds two
        // lines again, so the log starts afresh with the stroke as well.
        ASSERT_EQ(log.size(), 2u) << stroke;
        EXPECT_EQ(log[0], "main 1");
        EXPECT_EQ(log[1], "Script stopped for the rest of the stroke: " + rig.Error());
    }
}

TEST(Load, EachLoadResetsModeGuideAndInterval) {
    CStrokeRig rig;
    // The mode is set at the top level of the chunk, which runs during the load. The resets
    // therefore have to come before the chunk runs, or they would wipe its mode 1.
    CBrushInfo modal = ScriptBrush("bs_setmode(1)\nfunction main() end");
    CBrushInfo plain = ScriptBrush("function main() end");
    CStrokeInput input;
    input.SetBrush(&modal);
    TScriptDrawState& state = rig.engine.scriptState;
    // These stand for leftovers of an earlier stroke; each differs from the value expected after
    // the load.
    state.drawMode = 2;
    state.guide = 5;
    state.interval = 0.5;
    rig.engine.LoadScript(input);
    EXPECT_EQ(state.drawMode, 1);
    EXPECT_EQ(state.guide, 0);
    EXPECT_EQ(state.interval, 0.0);
    state.drawMode = 2;
    rig.engine.LoadScript(input);
    EXPECT_EQ(state.drawMode, 1) << "every stroke starts from the script's own mode";
    input.SetBrush(&plain);
    rig.engine.LoadScript(input);
    EXPECT_EQ(state.drawMode, 0);
    // Unlike a query, LoadScript leaves the state open, so it has to be closed afterwards.
    rig.engine.CloseScripts();
}

TEST(Load, OptionValuesAndWidthsAreCopiedOnTheFirstCopy) {
    CStrokeRig rig;
    CBrushInfo brush = ScriptBrush("function main() end");
    // The slots get 10 .. 19, all different, so finding 19 in the last one shows that the copy
    // reaches the end of the table.
    for (int i = 0; i < 10; ++i) brush.options.values[i] = 10 + i;
    CStrokeInput input;
    input.SetBrush(&brush);
    // The old width must not survive: loading puts it to 1 and the minimum width to 0.5.
    rig.engine.scriptState.width = 77;
    rig.engine.LoadScript(input);
    EXPECT_EQ(rig.engine.scriptState.values[9], 19);
    EXPECT_EQ(rig.engine.scriptState.width, 1.0);
    EXPECT_EQ(rig.engine.scriptState.widthMin, 0.5);
    EXPECT_TRUE(rig.engine.scripts[0].loaded);
    rig.engine.CloseScripts();
    EXPECT_FALSE(rig.engine.scripts[0].loaded);
    EXPECT_EQ(rig.engine.scripts[0].lua, nullptr);
}

// Each symmetry copy has its own state: a counter in main counts that copy's dabs only. Both
// copies log into the first copy's log, each line "count x".
TEST(Symmetry, GlobalsArePerCopy) {
    CStrokeRig rig;
    rig.MirrorStrokes();
    ASSERT_EQ(rig.engine.GetCopyCount(), 2);
    // The top level runs in the state of each copy, which gives each its own n. The log line
    // carries x as well, because both copies write to the same log and have to be told apart
    // afterwards.
    CBrushInfo brush = ScriptBrush(
        "bs_setmode(1)\nbs_setinterval(1)\nn = 0\nfunction main(x, y) n = n + 1 "
        "bs_debug_log(n .. ' ' .. x) bs_ellipse(x, y, 4, 4, 0, 0, 0, 0, 255) end");
    rig.Stroke(brush, 20, 20, 80, 90, 80);
    EXPECT_EQ(rig.Error(), "");
    ASSERT_EQ(rig.engine.GetScriptCount(), 2);
    int counts[2] = {0, 0};
    for (const std::string& line : rig.engine.scripts[0].log) {
        // stoi stops at the space, so it reads the count and leaves x to the next line.
        const int n = std::stoi(line);
        const double x = std::stod(line.substr(line.find(' ') + 1));
        // The side of x = 100 on which a dab lies tells which copy made it.
        int& count = counts[x < 100 ? 0 : 1];
        // A counter shared by both copies would fail here: the first dab on the second side would
        // log 2 where 1 is expected.
        EXPECT_EQ(n, ++count) << line;
    }
    // With an empty log the loop above would check nothing and the equal counts below would still
    // pass.
    EXPECT_GT(counts[0], 10);
    EXPECT_EQ(counts[0], counts[1]);
    EXPECT_TRUE(rig.Changed());
}

}  // namespace host_contract_test
}  // namespace neet
