// The painter of script brushes (one call of the script's main per dab and symmetry copy) and
// the reading of a script brush's option table from its script.
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

#include "base/numeric/clamped_int.h"
#include "brush/engine/brush_engine.h"
#include "brush/engine/painters.h"
#include "brush/model/brush_info.h"
#include "brush/script/lua_sandbox.h"

namespace neet {

namespace {

// Dab positions are held inside this range so that rectangles built on them cannot overflow.
constexpr double kCoordLimit = double(1 << 28);

int ClampedTrunc(double v) {
    return TruncToIntWithin(v, kCoordLimit);
}

// A fresh brush after its script filled its table, with the text it ran.
struct TFreshParams {
    std::string text;
    CBrushInfo brush;
};
std::mutex g_freshLock;
std::map<std::wstring, TFreshParams> g_fresh;  // by script file

}  // namespace

void PaintDabScript(CBrushEngine& engine, TDabContext& dab, bool& drew) {
    if (!dab.input) return;
    CStrokeInput& input = *dab.input;
    if (dab.first) engine.LoadScript(input);
    const CBrushInfo* brush = input.GetBrush();
    TScriptDrawState& state = engine.scriptState;
    const double base = dab.settings ? dab.settings->baseSize : (brush ? brush->GetSize() : 1.0);
    if (brush) {
        state.widthMax = brush->ScaleByControl(base, 1.0);
        state.widthMin = brush->ScaleByControl(base, 0.0);
    }
    CScriptInstance* instance = engine.GetScript(static_cast<int>(engine.currentCopy));
    if (!instance || !instance->loaded || !instance->lua) return;

    TStrokePoint a;
    TStrokePoint b;
    if (!input.InterpolatePair(dab.pointIndex, dab.fraction, a, b)) {
        a.x = b.x = dab.x;
        a.y = b.y = dab.y;
        a.pen.pressure = dab.pen.pressure;
    }
    engine.ApplySymmetry(dab.copyIndex, a.x, a.y);
    engine.ApplySymmetry(dab.copyIndex, b.x, b.y);
    double dx = b.x - a.x;
    double dy = b.y - a.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length > 0.0 && std::isfinite(length)) {
        dx /= length;
        dy /= length;
    } else {
        dx = 0.0;
        dy = 0.0;
    }
    const double c = std::cos(kPi / 2);
    const double s = std::sin(kPi / 2);
    state.direction[0] = dx;
    state.direction[1] = dy;
    state.normal[0] = dx * c - dy * s;
    state.normal[1] = dx * s + dy * c;
    if (dab.settings) {
        state.foreground = dab.settings->foreground;
        state.background = dab.settings->background;
        state.antialias = dab.settings->antiAlias != 0;
    }
    if (brush) state.opacity = brush->alpha;
    state.width = dab.radius * 2;

    instance->dirtyRect.Clear();
    drew = true;
    TScriptCall call;
    call.function = "main";
    call.args[0] = a.x;
    call.args[1] = a.y;
    call.args[2] = a.pen.pressure;
    call.argCount = 3;
    call.resultCount = 1;
    std::string message;
    const TScriptStatus status = CallScriptGlobal(
        instance->lua, call, message, std::min(kScriptCallBudgetMs, engine.ScriptTimeLeft()));
    // A failure switches the script off for the rest of the stroke: a main that fails at one dab
    // fails at every dab, each after its own wait. The next stroke loads afresh.
    engine.ChargeScriptRun(*instance, status, message);
    if (dab.first && instance->dirtyRect.IsEmpty())
        instance->dirtyRect = TRect(ClampedTrunc(a.x), ClampedTrunc(a.y), 1, 1);
    dab.rect.Union(instance->dirtyRect);
}

std::string CBrushInfo::LoadScriptParams(bool applyDefaults, bool readName) {
    std::string result;
    if (kind != kBrushScript) return result;
    options.count = 0;
    CStrokeInput input;
    input.SetBrush(this);
    CBrushEngine engine;
    // The first message is the one to show: a later query that loads cleanly would clear it.
    const auto keep = [&]() {
        if (result.empty()) result = engine.scriptState.errorText;
    };
    // A load stopped by a limit would stop the same way for every further query.
    bool stopped = false;
    for (int n = 0; n < CBrushScriptParam::kSlotCount && !stopped; ++n) {
        int32_t defaultValue = 0;
        if (engine.ReadParam(input, n, options.names[n], options.mins[n], options.maxs[n],
                             defaultValue)) {
            if (applyDefaults) options.values[n] = defaultValue;
            options.count++;
        }
        keep();
        stopped = engine.scriptState.stopped;
    }
    options.ClampValues();

    options.useBase = 0;
    bool useBase = false;
    if (!stopped && engine.ReadUseBase(input, useBase)) options.useBase = useBase ? 1 : 0;
    keep();
    stopped = stopped || engine.scriptState.stopped;

    if (applyDefaults) {
        double size = 10.0;
        double ratio = 0.0;
        if (!stopped) engine.ReadDefaultSize(input, size, ratio);
        keep();
        stopped = stopped || engine.scriptState.stopped;
        SetSize(size, true);
        SetMinSize(ratio);
    }
    if (readName && !stopped) {
        std::wstring scriptName;
        if (engine.ReadDefaultName(input, scriptName) && !scriptName.empty()) name = scriptName;
        keep();
    }
    return result;
}

std::string CBrushInfo::LoadFreshScriptParams() {
    std::string text;
    std::string error;
    // Only the text decides the table of a fresh brush; a script that cannot be read is read
    // again each time.
    const bool readable = kind == kBrushScript &&
                          ReadBrushScriptText(options.scriptFile, text, error) && !text.empty();
    if (readable) {
        const std::lock_guard<std::mutex> lock(g_freshLock);
        const auto found = g_fresh.find(options.scriptFile);
        if (found != g_fresh.end() && found->second.text == text) {
            *this = found->second.brush;
            return std::string();
        }
    }
    const std::string result = LoadScriptParams(true, false);
    // A run stopped by a limit may end otherwise another time.
    if (readable && result.empty()) {
        const std::lock_guard<std::mutex> lock(g_freshLock);
        g_fresh[options.scriptFile] = TFreshParams{text, *this};
    }
    return result;
}

}  // namespace neet
