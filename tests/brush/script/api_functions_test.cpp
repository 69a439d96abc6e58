// The bs_ functions that read and set state, do arithmetic and keep the host-side lists: their
// registration, argument conventions, clamps and caps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "brush/script/script_api.h"
#include "tests/brush/script/api_rig.h"

namespace neet {
namespace api_functions_test {

using api_rig::TScriptRig;
using api_rig::TValues;

constexpr double kPi = 3.14159265358979323846;

TEST(ScriptApiRegistration, EverySeventySixNameIsAFunction) {
    TScriptRig rig(kTarget32);
    // If the count is off the test stops here, since the index checks below are written for 76.
    ASSERT_EQ(kScriptFunctionCount, 76);
    for (int i = 0; i < kScriptFunctionCount; ++i) {
        const std::string name = GetScriptFunctionName(i);
        ASSERT_EQ(name.rfind("bs_", 0), 0u) << name;
        // A name missing from the globals would read nil, so the expression gives 0 instead of
        // raising an error.
        const TValues v = rig.Eval("type(" + name + ") == 'function' and 1 or 0");
        EXPECT_TRUE(v.ok) << v.error;
        EXPECT_EQ(v[0], 1.0) << name;
        // name is a std::string, so this compares the text and not the pointers; going through the
        // earlier names rules out duplicates.
        for (int j = 0; j < i; ++j) EXPECT_NE(name, GetScriptFunctionName(j));
    }
    EXPECT_EQ(GetScriptFunctionName(-1), nullptr);
    EXPECT_EQ(GetScriptFunctionName(76), nullptr);
    // Lua compares functions by identity, so this holds only if both names refer to the same
    // function.
    EXPECT_EQ(rig.Eval("bs_opaque == bs_opacity and 1 or 0")[0], 1.0);
}

TEST(ScriptApiArguments, ReadFromTheEndAndMissingReadZero) {
    TScriptRig rig(kTarget32);
    // Extra leading arguments are skipped: the last two are dx and dy.
    EXPECT_EQ(rig.Eval("bs_distance(100, 3, 4)")[0], 5.0);
    // Too few: the missing first argument reads 0.
    EXPECT_EQ(rig.Eval("bs_distance(3)")[0], 3.0);
    EXPECT_EQ(rig.Eval("bs_distance()")[0], 0.0);
    // Text holding a number converts; other values read 0.
    EXPECT_EQ(rig.Eval("bs_distance('3', '4')")[0], 5.0);
    // The table reads 0 as dx, which leaves sqrt(0 + 16) = 4.
    EXPECT_EQ(rig.Eval("bs_distance({}, 4)")[0], 4.0);
    const TValues v = rig.Eval("bs_rect()");
    EXPECT_TRUE(v.ok) << v.error;
}

// The stored interval is held in 0.01 .. 1: 5 and infinity end at 1, while 0, negative numbers and
// NaN end at 0.01. 2^63 tries a number too large for a signed 64-bit integer, and the text '0.25'
// is converted first.
TEST(ScriptApiState, SetIntervalClampsAndKeepsItPerEngine) {
    struct TCase {
        const char* arg;
        double stored;
    } cases[] = {{"5", 1.0},      {"1", 1.0},     {"0.5", 0.5},  {"0.01", 0.01},
                 {"0.001", 0.01}, {"0", 0.01},    {"-3", 0.01},  {"0/0", 0.01},
                 {"1/0", 1.0},    {"-1/0", 0.01}, {"2^63", 1.0}, {"'0.25'", 0.25}};
    TScriptRig rig(kTarget32);
    TScriptRig other(kTarget32);
    for (const TCase& c : cases) {
        EXPECT_EQ(rig.Run(std::string("bs_setinterval(") + c.arg + ")"), "");
        EXPECT_EQ(rig.engine.scriptState.interval, c.stored) << c.arg;
    }
    // 0 lies outside the clamped range, so it can only be the untouched starting value and not one
    // stored by a call on the other rig.
    EXPECT_EQ(other.engine.scriptState.interval, 0.0);
    EXPECT_EQ(rig.Run("bs_setmode(3) bs_setguide(7)"), "");
    EXPECT_EQ(rig.engine.scriptState.drawMode, 3);
    EXPECT_EQ(rig.engine.scriptState.guide, 7);
    EXPECT_EQ(other.engine.scriptState.drawMode, 0);
    EXPECT_EQ(rig.Eval("bs_preview() and 1 or 0")[0], 0.0);
    rig.engine.scriptState.preview = true;
    EXPECT_EQ(rig.Eval("bs_preview() and 1 or 0")[0], 1.0);
    EXPECT_EQ(other.Eval("bs_preview() and 1 or 0")[0], 0.0);
}

TEST(ScriptApiState, OptionsCanvasAndBrush) {
    // The two parts of the origin differ, so mixing up x and y would show in bs_left, bs_top and
    // bs_base.
    TScriptRig rig(kTarget32, 10, 20);
    // The values 11, 22 .. 110 all differ, so a function that reads the wrong slot is caught.
    // bs_param1 reads slot 0 and bs_param10 slot 9.
    for (int i = 0; i < 10; ++i) rig.engine.scriptState.values[i] = 11 * (i + 1);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(rig.Eval("bs_param" + std::to_string(i + 1) + "()")[0], 11.0 * (i + 1));
    const TValues canvas = rig.Eval(
        "bs_canvas_width(), bs_canvas_height(), bs_canvas_dpi(), "
        "bs_canvas_zoom()");
    // The rig sets no canvas size, so a default comes back here and not the 160 by 140 of the
    // rig's layer.
    EXPECT_EQ(canvas[0], 100.0);
    EXPECT_EQ(canvas[1], 100.0);
    EXPECT_EQ(canvas[2], 600.0);
    EXPECT_EQ(canvas[3], 1.0);
    EXPECT_EQ(rig.Eval("bs_canvas_angle()")[0], 0.0);
    rig.engine.scriptState.width = 12.5;
    rig.engine.scriptState.opacity = 0.25;
    const TValues w = rig.Eval("bs_width(), bs_width_max(), bs_width_min(), bs_opaque()");
    EXPECT_EQ(w[0], 12.5);
    EXPECT_EQ(w[1], 1.0);
    EXPECT_EQ(w[2], 0.5);
    EXPECT_EQ(w[3], 0.25);
    // The origin is taken off the argument: 15 - 10 = 5 for the left and 15 - 20 = -5 for the top.
    EXPECT_EQ(rig.Eval("bs_left(15)")[0], 5.0);
    EXPECT_EQ(rig.Eval("bs_top(15)")[0], -5.0);
    // No base point stays (-1, -1) whatever the origin; a real one is moved by it.
    TValues base = rig.Eval("bs_base()");
    EXPECT_EQ(base[0], -1.0);
    EXPECT_EQ(base[1], -1.0);
    rig.engine.scriptState.baseX = 100.0;
    rig.engine.scriptState.baseY = 50.0;
    base = rig.Eval("bs_base()");
    EXPECT_EQ(base[0], 90.0);
    EXPECT_EQ(base[1], 30.0);
    rig.engine.scriptState.foreground = 0xFF102030u;
    const TValues fore = rig.Eval("bs_fore()");
    EXPECT_EQ(fore[0], 16.0);
    EXPECT_EQ(fore[1], 32.0);
    EXPECT_EQ(fore[2], 48.0);
    const TValues info = rig.Eval("bs_app_name(), bs_app_version()");
    EXPECT_EQ(info.text, "Brelvane");
    // Eval has one text field and the first text result stays in it, so the version needs a call
    // of its own.
    EXPECT_EQ(rig.Eval("bs_app_version()").text, "2.16.3");
    // bs_rect_average gives every receiving variable nil.
    EXPECT_EQ(rig.Eval("bs_rect_average(1, 2, 3) == nil and 1 or 0")[0], 1.0);
    const TValues nils = rig.Eval("bs_rect_average(1, 2)");
    EXPECT_EQ(nils.types[0], 0);
}

// The language code is set by a free function, not on an engine, so it outlives the rig. The last
// call, with null, brings back the default for tests that run afterwards.
TEST(ScriptApiState, LanguageCodeDefaultsToEnglish) {
    TScriptRig rig(kTarget32);
    EXPECT_EQ(rig.Eval("bs_lang()").text, "en");
    SetScriptLanguageCode("ja");
    EXPECT_EQ(rig.Eval("bs_lang()").text, "ja");
    SetScriptLanguageCode("");
    EXPECT_EQ(rig.Eval("bs_lang()").text, "en");
    SetScriptLanguageCode(nullptr);
    EXPECT_EQ(rig.Eval("bs_lang()").text, "en");
}

// bs_atan takes x before y, the reverse of std::atan2: (0, 3) points along y and gives pi / 2. The
// NaN distance gives 0, not the 1 that would be left if the NaN argument merely read as 0, while
// infinity passes through.
TEST(ScriptApiArithmetic, AtanDistanceRotate) {
    TScriptRig rig(kTarget32);
    struct TCase {
        const char* expression;
        double value;
    } cases[] = {
        {"bs_atan(0, 0)", 0.0},
        {"bs_atan(0, 3)", kPi / 2},
        {"bs_atan(0, -3)", -kPi / 2},
        {"bs_atan(1, 1)", kPi / 4},
        {"bs_atan(-1, 0)", kPi},
        {"bs_distance(0, 0)", 0.0},
        {"bs_distance(-3, 4)", 5.0},
        {"bs_distance(0/0, 1)", 0.0},
        {"bs_distance(1/0, 0)", HUGE_VAL},
    };
    for (const TCase& c : cases)
        EXPECT_DOUBLE_EQ(rig.Eval(c.expression)[0], c.value) << c.expression;
    // A quarter turn of (2, 1) gives x = 2 * 0 - 1 * 1 = -1 and y = 2 * 1 + 1 * 0 = 2. The
    // tolerance is needed because the cosine of pi / 2 does not come out as exactly 0 in doubles.
    const TValues r = rig.Eval("bs_rotate(2, 1, math.pi / 2)");
    EXPECT_NEAR(r[0], -1.0, 1e-12);
    EXPECT_NEAR(r[1], 2.0, 1e-12);
}

TEST(ScriptApiArithmetic, RandomNumbersRepeatPerSeedAndStayInRange) {
    TScriptRig rig(kTarget32);
    // A function called on the spot lets one expression seed the generator and then draw twice,
    // with nothing running in between.
    const TValues a = rig.Eval("(function() bs_srand(77) return bs_rand(), bs_rand() end)()");
    const TValues b = rig.Eval("(function() bs_srand(77) return bs_rand(), bs_rand() end)()");
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[1], b[1]);
    const TValues range = rig.Eval(
        "(function() local lo, hi, glo, ghi = 1e9, -1e9, 1e9, -1e9 "
        "for i = 1, 2000 do local r = bs_rand() lo = math.min(lo, r) hi = math.max(hi, r) "
        "local g = bs_grand(5, 2) glo = math.min(glo, g) ghi = math.max(ghi, g) end "
        "return lo, hi, glo, ghi end)()");
    EXPECT_GE(range[0], 0.0);
    EXPECT_LE(range[1], 32767.0);
    EXPECT_EQ(range[1], std::floor(range[1]));
    // The bounds lie twelve deviations from the mean: 5 - 24 = -19 and 5 + 24 = 29. The two strict
    // checks at the end make sure that values fall on both sides of 5.
    EXPECT_GE(range[2], 5.0 - 12 * 2);
    EXPECT_LE(range[3], 5.0 + 12 * 2);
    EXPECT_LT(range[2], 5.0);
    EXPECT_GT(range[3], 5.0);
    // Huge and NaN seeds are taken without trouble.
    EXPECT_EQ(rig.Run("bs_srand(2^63) bs_srand(0/0) bs_srand(-1e300)"), "");
}

TEST(ScriptApiColour, ForeOverBackCoverage) {
    TScriptRig rig(kTarget32);
    rig.engine.scriptState.foreground = 0xFF0000FFu;
    rig.engine.scriptState.background = 0xFFFF0000u;
    // Coverage 0 shows the red background alone and coverage 1 the blue foreground alone.
    TValues v = rig.Eval("bs_forebg(0)");
    EXPECT_EQ(v[0], 255.0);
    EXPECT_EQ(v[1], 0.0);
    EXPECT_EQ(v[2], 0.0);
    v = rig.Eval("bs_forebg(1)");
    EXPECT_EQ(v[0], 0.0);
    EXPECT_EQ(v[2], 255.0);
    // k = trunc(0.5 * 255) = 127; e = 127; red (255 * 128 + 1) folded: 128, blue 127.
    v = rig.Eval("bs_forebg(0.5)");
    EXPECT_EQ(v[0], 128.0);
    EXPECT_EQ(v[1], 0.0);
    EXPECT_EQ(v[2], 127.0);
    // Only the low eight bits of k count: 256 / 255 gives k = 256, that is 0.
    v = rig.Eval("bs_forebg(256 / 255)");
    EXPECT_EQ(v[0], 255.0);
    // NaN coverage counts as 0, so the red of the background comes back in full.
    v = rig.Eval("bs_forebg(0/0)");
    EXPECT_EQ(v[0], 255.0);
}

TEST(ScriptApiLists, PolygonEditsAndRegion) {
    TScriptRig rig(kTarget32);
    TValues r = rig.Eval("bs_polygon_region()");
    EXPECT_EQ(r[0], 0.0);
    EXPECT_EQ(r[1], 0.0);
    // A size of -1 marks the empty list. A single point has size 0, as checked below, so the two
    // can be told apart.
    EXPECT_EQ(r[2], -1.0);
    EXPECT_EQ(r[3], -1.0);
    EXPECT_EQ(rig.Run("bs_polygon(3, 4)"), "");
    r = rig.Eval("bs_polygon_region()");
    EXPECT_EQ(r[0], 3.0);
    EXPECT_EQ(r[1], 4.0);
    EXPECT_EQ(r[2], 0.0);
    EXPECT_EQ(r[3], 0.0);
    // With (3, 4) the points span x 1 .. 5 and y 4 .. 10. The centre of that box, (3, 7), moves to
    // the origin, so the box starts at (-2, -3) and keeps its size of 4 by 6.
    EXPECT_EQ(rig.Run("bs_polygon(5, 10) bs_polygon(1, 7) bs_polygon_move_center()"), "");
    r = rig.Eval("bs_polygon_region()");
    EXPECT_DOUBLE_EQ(r[0], -2.0);
    EXPECT_DOUBLE_EQ(r[1], -3.0);
    EXPECT_DOUBLE_EQ(r[2], 4.0);
    EXPECT_DOUBLE_EQ(r[3], 6.0);
    // Scaling gives x -4 .. 4 and y -3 .. 3, and the shift then gives 6 .. 14 and 17 .. 23. The
    // negative factor flips the shape, yet the region's height stays positive.
    EXPECT_EQ(rig.Run("bs_polygon_mul(2, -1) bs_polygon_move(10, 20)"), "");
    r = rig.Eval("bs_polygon_region()");
    EXPECT_DOUBLE_EQ(r[0], 6.0);
    EXPECT_DOUBLE_EQ(r[1], 17.0);
    EXPECT_DOUBLE_EQ(r[2], 8.0);
    EXPECT_DOUBLE_EQ(r[3], 6.0);
    EXPECT_EQ(rig.Run("bs_polygon_clear() bs_polygon(1, 0) bs_polygon_rotate(math.pi / 2)"), "");
    r = rig.Eval("bs_polygon_region()");
    EXPECT_NEAR(r[0], 0.0, 1e-12);
    EXPECT_NEAR(r[1], 1.0, 1e-12);
    EXPECT_EQ(rig.Run("bs_polygon_clear()"), "");
    EXPECT_TRUE(rig.engine.scriptState.polygon.empty());
}

TEST(ScriptApiLists, BezierPathBuildAndRegion) {
    TScriptRig rig(kTarget32);
    TValues r = rig.Eval("bs_bezier_region()");
    EXPECT_EQ(r[2], -1.0);
    EXPECT_EQ(r[3], -1.0);
    EXPECT_EQ(rig.Run("bs_bezier_begin(0, 0) bs_bezier_c(10, -5, 20, 30, 4, 8)"), "");
    // Control points count.
    r = rig.Eval("bs_bezier_region()");
    EXPECT_EQ(r[0], 0.0);
    EXPECT_EQ(r[1], -5.0);
    // The 20 comes from the second control point. The height of 35 runs from -5 at the first to 30
    // at the second, though the path ends at (4, 8).
    EXPECT_EQ(r[2], 20.0);
    EXPECT_EQ(r[3], 35.0);
    EXPECT_EQ(rig.Run("bs_bezier_l(2, 2) bs_bezier_v(1, 1, 3, 3) bs_bezier_y(1, 1, 0, 0)"), "");
    // The curve from before and the three calls make 4; the starting point of a figure is not a
    // segment.
    EXPECT_EQ(rig.engine.scriptState.bezier.GetSegmentCount(), 4);
    EXPECT_EQ(rig.Run("bs_bezier_m(50, 50) bs_bezier_l(60, 50)"), "");
    EXPECT_TRUE(rig.engine.scriptState.bezier.HasSeveralFigures());
    // The SVG path data replaces everything built before.
    EXPECT_EQ(rig.Run("bs_bezier_svgpath('M 1 1 L 3 1 L 3 4')"), "");
    EXPECT_EQ(rig.engine.scriptState.bezier.GetSegmentCount(), 2);
    r = rig.Eval("bs_bezier_region()");
    EXPECT_EQ(r[0], 1.0);
    EXPECT_EQ(r[2], 2.0);
    EXPECT_EQ(r[3], 3.0);
    // The order matters: (1 + 1) * 2 = 4 and (1 + 1) * 3 = 6, where scaling first would give 3 and
    // 4.
    EXPECT_EQ(rig.Run("bs_bezier_move(1, 1) bs_bezier_mul(2, 3)"), "");
    r = rig.Eval("bs_bezier_region()");
    EXPECT_EQ(r[0], 4.0);
    EXPECT_EQ(r[1], 6.0);
    EXPECT_EQ(rig.Run("bs_bezier_move_center() bs_bezier_rotate(0)"), "");
    // A table given as path data must not raise an error.
    EXPECT_EQ(rig.Run("bs_bezier_svgpath({}) bs_bezier_clear()"), "");
    EXPECT_EQ(rig.engine.scriptState.bezier.GetSegmentCount(), 0);
}

TEST(ScriptApiCaps, PolygonListStopsExactlyAtItsCap) {
    TScriptRig rig(kTarget32);
    // Filling the list from C++ to one short of the cap lets a single script call take the last
    // place and the next one go over.
    rig.engine.scriptState.polygon.assign(kScriptMaxPolygonPoints - 1, TPoint2(1, 1));
    EXPECT_EQ(rig.Run("bs_polygon(2, 2)"), "");
    EXPECT_EQ(rig.engine.scriptState.polygon.size(), kScriptMaxPolygonPoints);
    const std::string error = rig.Run("bs_polygon(3, 3)");
    EXPECT_NE(error.find("memory limit"), std::string::npos) << error;
    EXPECT_TRUE(rig.Context()->memoryExceeded);
    // The list is given back.
    EXPECT_EQ(rig.engine.scriptState.polygon.capacity(), 0u);
}

TEST(ScriptApiCaps, BezierPathStopsExactlyAtItsCap) {
    TScriptRig rig(kTarget32);
    CVectorPath& path = rig.engine.scriptState.bezier;
    path.MoveTo(0, 0);
    // The condition i + 1 < cap adds one segment fewer than the cap, and MoveTo adds none.
    for (size_t i = 0; i + 1 < kScriptMaxBezierNodes; ++i) path.LineTo(double(i % 7), 1.0);
    EXPECT_EQ(rig.Run("bs_bezier_l(2, 2)"), "");
    EXPECT_EQ(size_t(path.GetSegmentCount()), kScriptMaxBezierNodes);
    for (const char* call : {"bs_bezier_l(1, 1)", "bs_bezier_c(1, 1, 2, 2, 3, 3)",
                             "bs_bezier_v(1, 1, 2, 2)", "bs_bezier_y(1, 1, 2, 2)"}) {
        // A refused call empties the path, so each function gets a rig of its own with a full
        // path.
        TScriptRig fresh(kTarget32);
        CVectorPath& full = fresh.engine.scriptState.bezier;
        full.MoveTo(0, 0);
        // Here the path is filled to the cap itself, so one more segment is already too many.
        for (size_t i = 0; i < kScriptMaxBezierNodes; ++i) full.LineTo(double(i % 7), 1.0);
        const std::string error = fresh.Run(call);
        EXPECT_NE(error.find("memory limit"), std::string::npos) << call << ": " << error;
        EXPECT_EQ(full.GetSegmentCount(), 0) << call;
    }
}

TEST(ScriptApiCaps, SvgPathTextLongerThanTheCapAllowsIsRefused) {
    TScriptRig rig(kTarget32);
    // Two characters per segment: exactly the cap's worth of text is taken.
    EXPECT_EQ(rig.Run("bs_bezier_svgpath('M0 0' .. string.rep('h1', " +
                      std::to_string(kScriptMaxBezierNodes - 2) + "))"),
              "");
    // The accepted text has 4 + 2 * (cap - 2) = 2 * cap characters.
    EXPECT_EQ(size_t(rig.engine.scriptState.bezier.GetSegmentCount()), kScriptMaxBezierNodes - 2);
    // The trailing space makes 2 * cap + 1 characters, one more than the text accepted above.
    const std::string error = rig.Run("bs_bezier_svgpath(string.rep('h1', " +
                                      std::to_string(kScriptMaxBezierNodes) + ") .. ' ')");
    EXPECT_NE(error.find("memory limit"), std::string::npos) << error;
    // The path built by the accepted call is gone as well.
    EXPECT_EQ(rig.engine.scriptState.bezier.GetSegmentCount(), 0);
}

TEST(ScriptApiCaps, DebugLogKeepsAThousandLines) {
    TScriptRig rig(kTarget32);
    // The doubled backslash leaves the escape for Lua, which turns it into a zero byte inside the
    // text.
    EXPECT_EQ(rig.Run("bs_debug_log('a\\0b') bs_debug_log(12) bs_debug_log(nil) "
                      "bs_debug_log(string.rep('x', 10000))"),
              "");
    std::vector<std::string>& log = rig.engine.scripts[0].log;
    ASSERT_EQ(log.size(), 4u);
    // The length 3 is given because a string built from the literal alone would end at the zero
    // byte.
    EXPECT_EQ(log[0], std::string("a\0b", 3));
    EXPECT_EQ(log[1], "12");
    EXPECT_EQ(log[2], "");
    EXPECT_EQ(log[3].size(), 4096u);
    // Four lines are in the log already, so counting from 5 fills it exactly to its cap.
    EXPECT_EQ(
        rig.Run("for i = 5, " + std::to_string(kScriptMaxLogLines) + " do bs_debug_log(i) end"),
        "");
    EXPECT_EQ(log.size(), kScriptMaxLogLines);
    const std::string error = rig.Run("bs_debug_log('one more')");
    EXPECT_NE(error.find("memory limit"), std::string::npos) << error;
    // Unlike the polygon and the path, the log keeps its contents when a call goes over the cap.
    EXPECT_EQ(log.size(), kScriptMaxLogLines);
}

TEST(ScriptApiCaps, LogOfLaterCopiesGoesToTheFirst) {
    TScriptRig rig(kTarget32, 0, 0, false, 2);
    // Run uses the state of the current copy, so the call below comes from the second script.
    rig.engine.currentCopy = 1;
    EXPECT_EQ(rig.Run("bs_debug_log('second')"), "");
    ASSERT_EQ(rig.engine.scripts[0].log.size(), 1u);
    EXPECT_EQ(rig.engine.scripts[0].log[0], "second");
    EXPECT_TRUE(rig.engine.scripts[1].log.empty());
}

}  // namespace api_functions_test
}  // namespace neet
