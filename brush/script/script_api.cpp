// The bs_ functions a brush script reads the stroke and draws through: options and modes, canvas
// and brush state, arithmetic and random numbers, pixel reading and the direct drawing calls, and
// their registration. Each finds its engine through its own Lua state. Lua errors unwind by
// longjmp, so every function reads its arguments into plain values, does its C++ work in calls
// that have returned before anything that may raise, and only then pushes its results.
#include "brush/script/script_api.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "base/geometry/outline.h"
#include "base/numeric/random.h"
#include "base/system/clock.h"
#include "brush/engine/brush_engine.h"
#include "brush/script/script_api_internal.h"
#include "brush/script/script_context.h"

namespace neet {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Largest width, in the units the script passes, at which an ellipse with equal sides still goes
// out as a round dab; DrawEllipse builds an outline for anything wider.
constexpr double kMaxEllipseDab = 2000.0;
// Counted in bytes, not characters, so the cut can fall inside a multi-byte UTF-8 character.
constexpr size_t kMaxLogLineBytes = 4096;
// Includes the closing zero, so at most 15 bytes of a code are kept.
constexpr size_t kLanguageCodeBytes = 16;

// The interface language of the process, set once at start-up; read by previews on other threads.
std::mutex g_languageMutex;
// Read and written only under g_languageMutex. A zero first byte means no language is set, and the
// last byte stays zero, so a copy of the whole array is always a terminated string.
char g_languageCode[kLanguageCodeBytes] = "";

// Copies the code out under the lock, so callers use their own text after the mutex is free.
// Taking the array by reference keeps its size in the type: a buffer of another length does not
// compile.
void CopyLanguageCode(char (&out)[kLanguageCodeBytes]) {
    std::lock_guard<std::mutex> lock(g_languageMutex);
    if (g_languageCode[0])
        std::memcpy(out, g_languageCode, kLanguageCodeBytes);
    else
        std::memcpy(out, "en", 3);
}

// Pushes three integers, red first, and ignores the top byte: 0xFFFF8040 gives 255, 128, 64. The
// caller's return value has to count them.
void PushRgb(lua_State* L, uint32_t colour) {
    lua_pushinteger(L, lua_Integer((colour >> 16) & 0xFF));
    lua_pushinteger(L, lua_Integer((colour >> 8) & 0xFF));
    lua_pushinteger(L, lua_Integer(colour & 0xFF));
}

// Alpha sits in the top byte and is pushed last, making four results. It needs no mask because
// shifting an unsigned 32-bit value by 24 leaves just those eight bits.
void PushRgba(lua_State* L, uint32_t colour) {
    PushRgb(L, colour);
    lua_pushinteger(L, lua_Integer(colour >> 24));
}

// --- Options, modes and program information ------------------------------------------------------

template <int N>
int BsParam(lua_State* L) {
    // N is the zero-based slot fixed by the registration table, so bs_param1 reads values[0] and
    // bs_param10 reads values[9]. A state without an engine gets 0.
    CBrushEngine* e = GetScriptEngine(L);
    lua_pushinteger(L, e ? lua_Integer(e->scriptState.values[N]) : 0);
    return 1;
}

int BsSetMode(lua_State* L) {
    // The argument helpers take the function's argument count and then a zero-based position;
    // BsRect, for instance, passes 8 with positions 0 to 7.
    const int mode = ScriptArgInt(L, 1, 0);
    if (CBrushEngine* e = GetScriptEngine(L)) e->scriptState.drawMode = mode;
    return 0;
}

int BsSetGuide(lua_State* L) {
    const int guide = ScriptArgInt(L, 1, 0);
    if (CBrushEngine* e = GetScriptEngine(L)) e->scriptState.guide = guide;
    return 0;
}

int BsSetInterval(lua_State* L) {
    // Keeps the stored spacing within 0.01..1: 0.5 stays, 3 becomes 1 and -2 becomes 0.01. The
    // direction of the test matters, since asking v < 0.01 instead would be false for NaN and let
    // it through to the engine.
    const double v = ScriptArgNumber(L, 1, 0);
    // NaN takes the smallest spacing, as any value below it does.
    const double spacing = v >= 0.01 ? std::min(v, 1.0) : 0.01;
    if (CBrushEngine* e = GetScriptEngine(L)) e->scriptState.interval = spacing;
    return 0;
}

int BsPreview(lua_State* L) {
    CBrushEngine* e = GetScriptEngine(L);
    lua_pushboolean(L, e && e->scriptState.preview);
    return 1;
}

int BsLang(lua_State* L) {
    // The local copy matters because lua_pushstring can raise when memory runs out. Were the mutex
    // still held then, the longjmp could skip the guard's destructor and leave it locked for every
    // other thread.
    char code[kLanguageCodeBytes];
    CopyLanguageCode(code);
    lua_pushstring(L, code);
    return 1;
}

int BsAppName(lua_State* L) {
    lua_pushstring(L, "Brelvane");
    return 1;
}

int BsAppVersion(lua_State* L) {
    lua_pushstring(L, "2.16.3");
    return 1;
}

int BsCount(lua_State* L) {
    lua_pushinteger(L, lua_Integer(GetScriptStrokeCount()));
    return 1;
}

int BsMs(lua_State* L) {
    lua_pushinteger(L, lua_Integer(GetTimeMs()));
    return 1;
}

// Appends a line to the first copy's log; false when the log is full.
bool AppendLog(CBrushEngine& e, const char* text, size_t length) {
    // With no script copies the line is dropped, yet the answer is true, so the script carries on
    // instead of getting the full-log error.
    if (e.scripts.empty()) return true;
    std::vector<std::string>& log = e.scripts[0].log;
    if (log.size() >= kScriptMaxLogLines) return false;
    // Built from pointer and length, so zero bytes inside a Lua string are kept. A longer line is
    // cut to kMaxLogLineBytes, not refused.
    log.emplace_back(text, std::min(length, kMaxLogLineBytes));
    return true;
}

int BsDebugLog(lua_State* L) {
    const int index = ScriptArgIndex(L, 1, 0);
    size_t length = 0;
    // lua_tolstring accepts strings and numbers and returns null for nil, booleans and tables.
    // Those, like a missing argument, are logged as an empty line.
    const char* text = index ? lua_tolstring(L, index, &length) : nullptr;
    CBrushEngine* e = GetScriptEngine(L);
    if (!e) return 0;
    // The vector and string work has finished inside AppendLog by the time the error is raised, so
    // the longjmp passes over no live C++ object in this function.
    if (!AppendLog(*e, text ? text : "", text ? length : 0))
        return RaiseScriptListLimit(L, "the debug log is full");
    return 0;
}

// --- Canvas, stroke and brush state --------------------------------------------------------------

template <class Read>
int PushEngineNumber(lua_State* L, Read read) {
    // Shared body of the getters below: `read` runs only when there is an engine, so the lambdas
    // may use their reference unchecked, and the result is 0 otherwise. The value is computed
    // before the push, which keeps engine work ahead of Lua calls.
    CBrushEngine* e = GetScriptEngine(L);
    lua_pushnumber(L, e ? read(*e) : 0.0);
    return 1;
}

int BsCanvasWidth(lua_State* L) {
    return PushEngineNumber(L, [](CBrushEngine& e) { return double(e.GetCanvasWidth()); });
}
int BsCanvasHeight(lua_State* L) {
    return PushEngineNumber(L, [](CBrushEngine& e) { return double(e.GetCanvasHeight()); });
}
int BsCanvasDpi(lua_State* L) {
    return PushEngineNumber(L, [](CBrushEngine& e) { return double(e.GetCanvasDpi()); });
}
int BsCanvasAngle(lua_State* L) {
    return PushEngineNumber(L, [](CBrushEngine& e) { return e.GetCanvasAngle(); });
}
int BsCanvasZoom(lua_State* L) {
    return PushEngineNumber(L, [](CBrushEngine& e) { return e.GetCanvasZoom(); });
}
int BsWidth(lua_State* L) {
    return PushEngineNumber(L, [](CBrushEngine& e) { return e.scriptState.width; });
}
int BsWidthMax(lua_State* L) {
    return PushEngineNumber(L, [](CBrushEngine& e) { return e.scriptState.widthMax; });
}
int BsWidthMin(lua_State* L) {
    return PushEngineNumber(L, [](CBrushEngine& e) { return e.scriptState.widthMin; });
}
int BsOpacity(lua_State* L) {
    return PushEngineNumber(L, [](CBrushEngine& e) { return e.scriptState.opacity; });
}
int BsStrokeLength(lua_State* L) {
    return PushEngineNumber(L, [](CBrushEngine& e) { return e.GetStrokeLength(0); });
}

// Shifts an x coordinate to be relative to the engine's origin: with originX at 100, 150 becomes
// 50. Without an engine the value comes back unchanged. BsTop does the same for y, and BsBase
// applies both shifts itself.
int BsLeft(lua_State* L) {
    const double v = ScriptArgNumber(L, 1, 0);
    CBrushEngine* e = GetScriptEngine(L);
    lua_pushnumber(L, e ? v - e->originX : v);
    return 1;
}

int BsTop(lua_State* L) {
    const double v = ScriptArgNumber(L, 1, 0);
    CBrushEngine* e = GetScriptEngine(L);
    lua_pushnumber(L, e ? v - e->originY : v);
    return 1;
}

int BsBase(lua_State* L) {
    CBrushEngine* e = GetScriptEngine(L);
    double x = -1.0, y = -1.0;
    // The pair (-1, -1) marks a base that is not set, and both must match; -1 in one coordinate
    // alone is a real position. The test comes before the origin is subtracted because the marker
    // must reach the script unshifted: with an origin of (10, 10) it would turn into (-11, -11).
    if (e && !(e->scriptState.baseX == -1.0 && e->scriptState.baseY == -1.0)) {
        x = e->scriptState.baseX - e->originX;
        y = e->scriptState.baseY - e->originY;
    }
    lua_pushnumber(L, x);
    lua_pushnumber(L, y);
    return 2;
}

int BsDir(lua_State* L) {
    CBrushEngine* e = GetScriptEngine(L);
    lua_pushnumber(L, e ? e->scriptState.direction[0] : 0.0);
    lua_pushnumber(L, e ? e->scriptState.direction[1] : 0.0);
    return 2;
}

int BsNormal(lua_State* L) {
    CBrushEngine* e = GetScriptEngine(L);
    lua_pushnumber(L, e ? e->scriptState.normal[0] : 0.0);
    lua_pushnumber(L, e ? e->scriptState.normal[1] : 0.0);
    return 2;
}

int BsFore(lua_State* L) {
    CBrushEngine* e = GetScriptEngine(L);
    // Falls back to black without an engine, while BsBg falls back to white. The alpha byte is not
    // passed on to the script in either.
    PushRgb(L, e ? e->scriptState.foreground : 0xFF000000u);
    return 3;
}

int BsBg(lua_State* L) {
    CBrushEngine* e = GetScriptEngine(L);
    PushRgb(L, e ? e->scriptState.background : 0xFFFFFFFFu);
    return 3;
}

// The foreground painted over the background with coverage t (0..1, in 1/255 steps).
uint32_t ForeOverBack(uint32_t fore, uint32_t back, double t) {
    // Keeps the low eight bits, so a t outside 0..1 wraps instead of clamping: 2 gives 510, which
    // becomes 254. The unsigned cast makes the mask well defined for negative values too.
    const int k = int(uint64_t(ScriptToInt64(t * 255.0)) & 0xFF);
    const int a = int(fore >> 24);
    if (k == 0 || a == 0) return back;
    if (a == 255 && k == 255) return fore;
    // Effective coverage: the foreground's own alpha scaled by k. With k at 255 it is just the
    // alpha.
    int e = a;
    if (k != 255) {
        const int p = k * a + 1;
        // Divides k * a by 255, rounding down, without a division; the 1 added above is part of
        // the method. For k = 128 and a = 200, p is 25601, then 25601 + 100 = 25701, and shifting
        // by 8 gives 100.
        e = (p + (p >> 8)) >> 8;
    }
    // A mixed colour is always opaque, whatever alpha the background had.
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int b = int((back >> shift) & 0xFF), f = int((fore >> shift) & 0xFF);
        // The weights 255 - e and e add up to 255, so the same division brings the sum back to
        // 0..255. With back 255, fore 0 and e = 100, m is 39526, and (39526 + 154) >> 8 gives 155.
        const int m = b * (255 - e) + f * e + 1;
        out |= uint32_t((m + (m >> 8)) >> 8) << shift;
    }
    return out;
}

int BsForeBg(lua_State* L) {
    const double t = ScriptArgNumber(L, 1, 0);
    CBrushEngine* e = GetScriptEngine(L);
    PushRgb(
        L, e ? ForeOverBack(e->scriptState.foreground, e->scriptState.background, t) : 0xFFFFFFFFu);
    return 3;
}

// --- Arithmetic and random numbers ---------------------------------------------------------------

int BsDistance(lua_State* L) {
    // Takes the two differences, not two points: 3 and 4 give 5. The s > 0 test below also turns a
    // NaN sum into 0.
    const double dx = ScriptArgNumber(L, 2, 0), dy = ScriptArgNumber(L, 2, 1);
    const double s = dx * dx + dy * dy;
    lua_pushnumber(L, s > 0.0 ? std::sqrt(s) : 0.0);
    return 1;
}

int BsAtan(lua_State* L) {
    // Scripts pass x first, the reverse of std::atan2. The zero case is handled apart so that (0,
    // 0) gives 0 even when x is negative zero, for which atan2 could return pi.
    const double x = ScriptArgNumber(L, 2, 0), y = ScriptArgNumber(L, 2, 1);
    double a;
    if (x == 0.0)
        a = y > 0.0 ? kPi / 2 : (y < 0.0 ? -kPi / 2 : 0.0);
    else
        a = std::atan2(y, x);
    lua_pushnumber(L, a);
    return 1;
}

int BsRotate(lua_State* L) {
    const double x = ScriptArgNumber(L, 3, 0), y = ScriptArgNumber(L, 3, 1);
    // In radians, turning the x axis towards the y axis: (1, 0) turned by pi / 2 gives (0, 1), up
    // to rounding.
    const double a = ScriptArgNumber(L, 3, 2);
    const double c = std::cos(a), s = std::sin(a);
    lua_pushnumber(L, x * c - y * s);
    lua_pushnumber(L, y * c + x * s);
    return 2;
}

// The state's own generator; a state the host did not make draws from a throw-away one.
CRandomSequence& ScriptRandom(lua_State* L) {
    // Being thread_local, it outlives the returned reference's use and is never shared between
    // threads, so it needs no lock.
    thread_local CRandomSequence orphan;
    TScriptContext* context = GetScriptContext(L);
    return context ? context->random : orphan;
}

int BsSRand(lua_State* L) {
    // Only the low 32 bits seed the generator, so 4294967301 seeds like 5. bs_rand and bs_grand
    // draw from this same generator: seeding restarts both, and a draw by either moves the other
    // on.
    ScriptRandom(L).Seed(uint32_t(uint64_t(ScriptToInt64(ScriptArgNumber(L, 1, 0)))));
    return 0;
}

int BsRand(lua_State* L) {
    lua_pushinteger(L, lua_Integer(ScriptRandom(L).Next()));
    return 1;
}

int BsGRand(lua_State* L) {
    const double mean = ScriptArgNumber(L, 2, 0), spread = ScriptArgNumber(L, 2, 1);
    lua_pushnumber(L, ScriptRandom(L).Gaussian(mean, spread));
    return 1;
}

// --- Reading pixels ------------------------------------------------------------------------------

int BsPixelGet(lua_State* L) {
    const int x = ScriptArgInt(L, 2, 0), y = ScriptArgInt(L, 2, 1);
    CBrushEngine* e = GetScriptEngine(L);
    // Without an engine all four results are 0, which reads as a fully transparent pixel.
    PushRgba(L, e ? e->ScriptGetPixel(x, y) : 0u);
    return 4;
}

int BsPixelGetAlpha(lua_State* L) {
    const int x = ScriptArgInt(L, 2, 0), y = ScriptArgInt(L, 2, 1);
    CBrushEngine* e = GetScriptEngine(L);
    lua_pushinteger(L, e ? e->ScriptGetAlpha(x, y) : 0);
    return 1;
}

int BsPixelGetLayer(lua_State* L) {
    const int x = ScriptArgInt(L, 3, 0), y = ScriptArgInt(L, 3, 1);
    const int n = ScriptArgInt(L, 3, 2);
    CBrushEngine* e = GetScriptEngine(L);
    PushRgba(L, e ? e->ScriptGetLayerPixel(x, y, n) : 0u);
    return 4;
}

int BsCircleAverage(lua_State* L) {
    const double x = ScriptArgNumber(L, 3, 0), y = ScriptArgNumber(L, 3, 1);
    const double d = ScriptArgNumber(L, 3, 2);
    CBrushEngine* e = GetScriptEngine(L);
    // The script gives a diameter and the engine takes a radius, hence the halving;
    // BsCircleAverageF does the same.
    PushRgba(L, e ? e->ScriptCircleAverage(x, y, d / 2) : 0u);
    return 4;
}

int BsCircleAverageF(lua_State* L) {
    const double x = ScriptArgNumber(L, 3, 0), y = ScriptArgNumber(L, 3, 1);
    const double d = ScriptArgNumber(L, 3, 2);
    // The engine fills these by reference; they start at 0 because the call is skipped when there
    // is no engine, and four numbers are pushed either way.
    double r = 0.0, g = 0.0, b = 0.0, a = 0.0;
    if (CBrushEngine* e = GetScriptEngine(L)) e->ScriptCircleAverageF(x, y, d / 2, r, g, b, a);
    lua_pushnumber(L, r);
    lua_pushnumber(L, g);
    lua_pushnumber(L, b);
    lua_pushnumber(L, a);
    return 4;
}

int BsRectAverage(lua_State*) {
    return 0;
}

// --- Drawing -------------------------------------------------------------------------------------

int BsPixelSet(lua_State* L) {
    const int x = ScriptArgInt(L, 6, 0), y = ScriptArgInt(L, 6, 1);
    const int r = ScriptArgByte(L, 6, 2), g = ScriptArgByte(L, 6, 3);
    const int b = ScriptArgByte(L, 6, 4), a = ScriptArgByte(L, 6, 5);
    if (CBrushEngine* e = GetScriptEngine(L)) e->ScriptSetPixel(x, y, r, g, b, a);
    return 0;
}

int BsRect(lua_State* L) {
    const int x = ScriptArgInt(L, 8, 0), y = ScriptArgInt(L, 8, 1);
    const int w = ScriptArgInt(L, 8, 2), h = ScriptArgInt(L, 8, 3);
    const uint32_t colour =
        ScriptColour(ScriptArgByte(L, 8, 4), ScriptArgByte(L, 8, 5), ScriptArgByte(L, 8, 6));
    const int a = ScriptArgByte(L, 8, 7);
    if (CBrushEngine* e = GetScriptEngine(L)) e->ScriptFillRect(x, y, w, h, colour, a);
    return 0;
}

void DrawEllipse(CBrushEngine& e, double x, double y, double w, double h, double angle,
                 uint32_t colour, int alpha) {
    // A circle looks the same at any angle, so the dab path can leave the angle out. Unequal
    // sides, or equal ones above kMaxEllipseDab, take the outline path.
    if (w == h && w <= kMaxEllipseDab) {
        e.ScriptDrawDab(x, y, w / 2, colour, alpha);
        return;
    }
    // The outline owns heap memory and lives only in this helper, so it is freed before BsEllipse
    // returns to Lua.
    CPolygon outline;
    outline.MakeEllipse(x, y, w, h, angle);
    e.ScriptFillPolygon(outline.points, colour, alpha);
}

int BsEllipse(lua_State* L) {
    const double x = ScriptArgNumber(L, 9, 0), y = ScriptArgNumber(L, 9, 1);
    const double w = ScriptArgNumber(L, 9, 2), h = ScriptArgNumber(L, 9, 3);
    const double angle = ScriptArgNumber(L, 9, 4);
    const uint32_t colour =
        ScriptColour(ScriptArgByte(L, 9, 5), ScriptArgByte(L, 9, 6), ScriptArgByte(L, 9, 7));
    const int a = ScriptArgByte(L, 9, 8);
    if (CBrushEngine* e = GetScriptEngine(L)) DrawEllipse(*e, x, y, w, h, angle, colour, a);
    return 0;
}

int BsReset(lua_State* L) {
    if (CBrushEngine* e = GetScriptEngine(L)) e->ScriptReset();
    return 0;
}

// Both pointers refer to static data, the name being a string literal, so GetScriptFunctionName
// can hand it out without a copy or an owner.
struct TScriptFunction {
    const char* name;
    lua_CFunction function;
};

// In the order the scripts' documentation lists them.
const TScriptFunction kScriptFunctions[] = {
    {"bs_param1", BsParam<0>},
    {"bs_param2", BsParam<1>},
    {"bs_param3", BsParam<2>},
    {"bs_param4", BsParam<3>},
    {"bs_param5", BsParam<4>},
    {"bs_param6", BsParam<5>},
    {"bs_param7", BsParam<6>},
    {"bs_param8", BsParam<7>},
    {"bs_param9", BsParam<8>},
    {"bs_param10", BsParam<9>},
    {"bs_setmode", BsSetMode},
    {"bs_setguide", BsSetGuide},
    {"bs_setinterval", BsSetInterval},
    {"bs_preview", BsPreview},
    {"bs_lang", BsLang},
    {"bs_canvas_width", BsCanvasWidth},
    {"bs_canvas_height", BsCanvasHeight},
    {"bs_canvas_dpi", BsCanvasDpi},
    {"bs_canvas_angle", BsCanvasAngle},
    {"bs_canvas_zoom", BsCanvasZoom},
    {"bs_width", BsWidth},
    {"bs_width_max", BsWidthMax},
    {"bs_width_min", BsWidthMin},
    {"bs_opaque", BsOpacity},
    {"bs_opacity", BsOpacity},
    {"bs_distance", BsDistance},
    {"bs_atan", BsAtan},
    {"bs_rotate", BsRotate},
    {"bs_srand", BsSRand},
    {"bs_rand", BsRand},
    {"bs_grand", BsGRand},
    {"bs_ms", BsMs},
    {"bs_count", BsCount},
    {"bs_base", BsBase},
    {"bs_dir", BsDir},
    {"bs_normal", BsNormal},
    {"bs_fore", BsFore},
    {"bs_bg", BsBg},
    {"bs_forebg", BsForeBg},
    {"bs_pixel_get", BsPixelGet},
    {"bs_pixel_get_alpha", BsPixelGetAlpha},
    {"bs_pixel_get_layer", BsPixelGetLayer},
    {"bs_pixel_set", BsPixelSet},
    {"bs_rect", BsRect},
    {"bs_ellipse", BsEllipse},
    {"bs_circle_average", BsCircleAverage},
    {"bs_circle_average_f", BsCircleAverageF},
    {"bs_rect_average", BsRectAverage},
    {"bs_polygon", BsPolygon},
    {"bs_polygon_move", BsPolygonMove},
    {"bs_polygon_move_center", BsPolygonMoveCenter},
    {"bs_polygon_rotate", BsPolygonRotate},
    {"bs_polygon_mul", BsPolygonMul},
    {"bs_polygon_region", BsPolygonRegion},
    {"bs_polygon_clear", BsPolygonClear},
    {"bs_bezier_begin", BsBezierBegin},
    {"bs_bezier_m", BsBezierM},
    {"bs_bezier_c", BsBezierC},
    {"bs_bezier_v", BsBezierV},
    {"bs_bezier_y", BsBezierY},
    {"bs_bezier_l", BsBezierL},
    {"bs_bezier_svgpath", BsBezierSvgPath},
    {"bs_bezier_move", BsBezierMove},
    {"bs_bezier_move_center", BsBezierMoveCenter},
    {"bs_bezier_rotate", BsBezierRotate},
    {"bs_bezier_mul", BsBezierMul},
    {"bs_bezier_region", BsBezierRegion},
    {"bs_bezier_clear", BsBezierClear},
    {"bs_fill", BsFill},
    {"bs_reset", BsReset},
    {"bs_debug_log", BsDebugLog},
    {"bs_left", BsLeft},
    {"bs_top", BsTop},
    {"bs_stroke_length", BsStrokeLength},
    {"bs_app_name", BsAppName},
    {"bs_app_version", BsAppVersion},
};

// GetScriptFunctionName checks its index against the same constant. A row added without raising it
// stops the build here instead of being left out of reach.
static_assert(sizeof(kScriptFunctions) / sizeof(kScriptFunctions[0]) == kScriptFunctionCount,
              "every bs_ function is registered");

}  // namespace

// Ends the calling script function with a Lua error such as "memory limit: the debug log is full".
// The context flag sets it apart from an ordinary script error. lua_error does not return, so
// callers must hold no C++ object that needs destroying; the int result merely lets them write
// `return`.
int RaiseScriptListLimit(lua_State* L, const char* what) {
    lua_pushfstring(L, "memory limit: %s", what);
    if (TScriptContext* context = GetScriptContext(L)) context->memoryExceeded = true;
    return lua_error(L);
}

// Creating closures and setting fields can raise on lack of memory, so this has to run inside a
// protected call. Only the row just before is compared, which means aliases must be neighbours in
// the table, as bs_opaque and bs_opacity are.
void RegisterBrushScriptApi(lua_State* L) {
    const TScriptFunction* previous = nullptr;
    for (const TScriptFunction& f : kScriptFunctions) {
        // Two names of one function share one closure, so the script sees them equal.
        if (previous && previous->function == f.function)
            lua_getfield(L, LUA_GLOBALSINDEX, previous->name);
        else
            lua_pushcclosure(L, f.function, 0);
        // Pops the function pushed by either branch, so the stack is level again after each row.
        lua_setfield(L, LUA_GLOBALSINDEX, f.name);
        previous = &f;
    }
}

const char* GetScriptLanguageCode() {
    // Set once at start-up; a copy per thread keeps the returned text stable.
    thread_local char code[kLanguageCodeBytes];
    // Refreshes the thread's buffer on each call, so text returned earlier on the same thread
    // changes too if the language has been set anew since.
    CopyLanguageCode(code);
    return code;
}

// The index counts from 0 in table order; null outside the range lets a caller loop until it meets
// null.
const char* GetScriptFunctionName(int index) {
    if (index < 0 || index >= kScriptFunctionCount) return nullptr;
    return kScriptFunctions[index].name;
}

void SetScriptLanguageCode(const char* code) {
    std::lock_guard<std::mutex> lock(g_languageMutex);
    // Clearing everything first guarantees the closing zero: strncpy writes at most 15 bytes and
    // adds none when the code is that long or longer. It also means a null code unsets the
    // language, after which readers get "en".
    std::memset(g_languageCode, 0, kLanguageCodeBytes);
    if (code) std::strncpy(g_languageCode, code, kLanguageCodeBytes - 1);
}

}  // namespace neet
