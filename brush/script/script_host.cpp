// The engine side of brush scripts: loading a script copy into a fresh sandboxed state, the
// queries the brush editors ask (options, base point, default size and name, a test run), the
// per-input-point `last` call with its compositing, and closing every state.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "base/io/convert.h"
#include "base/io/file.h"
#include "base/numeric/math_util.h"
#include "base/system/resource_folders.h"
#include "brush/engine/brush_engine.h"
#include "brush/model/brush_info.h"
#include "brush/script/lua_sandbox.h"
#include "brush/script/script_context.h"
#include "engine/document/document.h"

namespace neet {

namespace {

// Script files are small texts; anything larger is refused before it is read.
constexpr int64_t kMaxScriptFileBytes = int64_t(16) << 20;

// A bare name such as `a.lua` becomes the script folder plus `a.lua`, joined with no separator
// added. A name holding a slash or backslash, such as `sub/a.lua`, is used as it stands.
std::wstring ScriptPath(const std::wstring& name) {
    const std::wstring folder = GetScriptFolder();
    if (!folder.empty() && name.find_first_of(L"\\/") == std::wstring::npos) return folder + name;
    return name;
}

// The file's text up to its first zero byte; empty for a missing or unreadable file.
bool ReadScriptText(const std::wstring& path, std::string& text, std::string& error) {
    text.clear();
    // Being over the size limit is the one case that returns false. A load that fails further down
    // still returns true with empty text, so callers that care have to test the text as well.
    if (GetFileSize(path) > kMaxScriptFileBytes) {
        error = "script file too large";
        return false;
    }
    CFileBuffer buffer;
    if (buffer.Load(path)) {
        const char* data = reinterpret_cast<const char*>(buffer.GetData());
        text.assign(data, static_cast<size_t>(buffer.GetSize()));
        const size_t zero = text.find('\0');
        if (zero != std::string::npos) text.resize(zero);
    }
    return true;
}

// The stroke's message when its script time ran out, and the head of the log line of a stop.
const char* const kStrokeTimeText =
    "time limit: the script took too long in this stroke and was stopped";
const char* const kStopLogHead = "Script stopped for the rest of the stroke: ";

bool IsLimit(TScriptStatus status) {
    return status == kScriptTimeLimit || status == kScriptMemoryLimit;
}

// Leaves a null pointer when the resize fails, so a non-null image has the requested size. For the
// stroke's scratch images, null therefore means either not needed or not obtainable.
template <class Image>
void MakeScratch(std::unique_ptr<Image>& image, int w, int h) {
    image.reset(new Image());
    if (!image->Resize(w, h)) image.reset();
}

}  // namespace

// Null for an index out of range. The pointer refers to an element of `scripts`, so resizing that
// vector invalidates it.
CScriptInstance* CBrushEngine::GetScript(int index) {
    if (index < 0 || static_cast<size_t>(index) >= scripts.size()) return nullptr;
    return &scripts[static_cast<size_t>(index)];
}

// Error text, logs and dirty areas survive this, which lets a caller read `errorText` after a
// query has closed everything. The document-sized scratch image is kept too, for reuse by the next
// load.
void CBrushEngine::CloseScripts() {
    for (CScriptInstance& instance : scripts) {
        instance.Close();
        instance.largeUpdate = false;
    }
    scriptState.scratch64.reset();
    scriptState.scratch32.reset();
    scriptState.scratch8.reset();
    scriptState.scratch1.reset();
}

// Loads the copy that `currentCopy` names. Copy 0 also resets the whole stroke and closes every
// other copy, so it has to be loaded before the others; loading it later would discard them.
void CBrushEngine::LoadScript(CStrokeInput& input) {
    if (scripts.empty()) scripts.resize(1);
    if (currentCopy < 0 || currentCopy >= static_cast<int64_t>(scripts.size())) return;
    const size_t index = static_cast<size_t>(currentCopy);
    const int w = GetTargetWidth();
    const int h = GetTargetHeight();
    const CBrushInfo* brush = input.GetBrush();
    TScriptDrawState& state = scriptState;

    if (index == 0) {
        CloseScripts();
        state.drawMode = 0;
        state.guide = 0;
        state.interval = 0.0;
        state.stopped = false;
        state.strokeMs = 0;
        state.errorText.clear();
        state.width = 1.0;
        state.widthMax = 1.0;
        state.widthMin = 0.5;
        state.opacity = 1.0;
        for (int i = 0; i < CBrushScriptParam::kSlotCount; ++i)
            state.values[i] = brush ? brush->options.values[i] : 0;
        const bool masked = targets.selection != nullptr;
        // Alpha protection asks for a scratch image at 32 and 64 bits but not at 8 and 1, where
        // just a selection or erasing does.
        if (targetDepth == kTarget32 && (masked || protectAlpha || erase))
            MakeScratch(state.scratch32, w, h);
        if (targetDepth == kTarget64 && (masked || protectAlpha || erase))
            MakeScratch(state.scratch64, w, h);
        if (targetDepth == kTarget8 && (masked || erase)) MakeScratch(state.scratch8, w, h);
        if (targetDepth == kTarget1 && (masked || erase)) MakeScratch(state.scratch1, w, h);
        const int dw = targets.document ? targets.document->GetWidth() : w;
        const int dh = targets.document ? targets.document->GetHeight() : h;
        // Reallocated when the document size changed or an earlier attempt left it null; otherwise
        // the old image stays, with its old pixels.
        if (!state.scratchDocument8 || state.scratchDocument8->width != dw ||
            state.scratchDocument8->height != dh)
            MakeScratch(state.scratchDocument8, dw, dh);
    }

    CScriptInstance& instance = scripts[index];
    // Clears this copy's log alone, so a stop line written to copy 0's log outlasts the loading of
    // later copies. It disappears when copy 0 loads again.
    instance.log.clear();
    instance.dirtyGrid.Resize(w, h, 128);
    instance.dirtyGrid.Reset();
    instance.Close();
    // Once a copy failed or the stroke's script time ran out, no further copy loads.
    if (state.stopped) return;

    const std::wstring path = brush ? ScriptPath(brush->options.scriptFile) : std::wstring();
    if (path.empty()) return;

    // The instance owns the context and deletes it in `Close()`. It is made before the Lua state
    // because the state's allocator reads it.
    instance.context = new TScriptContext();
    instance.context->engine = this;
    instance.context->instance = static_cast<int32_t>(index);
    // Every copy starts from the same seed, so symmetric copies draw symmetric randomness.
    instance.context->random.Seed(state.randomSeed);
    instance.lua = NewScriptState(instance.context);
    if (!instance.lua) {
        // Closing first drops the context, so the charge below adds no time and just records the
        // stop.
        instance.Close();
        ChargeScriptRun(instance, kScriptMemoryLimit,
                        "memory limit: the script state could not be created");
        return;
    }
    std::string text;
    std::string message;
    if (!ReadScriptText(path, text, message)) {
        ChargeScriptRun(instance, kScriptError, message);
        return;
    }
    // The chunk gets its own load budget or what is left of the stroke's, whichever is smaller.
    const TScriptStatus status = RunScriptChunk(instance.lua, text, message,
                                                std::min(kScriptLoadBudgetMs, ScriptTimeLeft()));
    // Has to be set before the charge, which may close this copy. In the reverse order, a chunk
    // that ended well but used up the stroke's time would be marked loaded with its state already
    // gone.
    instance.loaded = status == kScriptOk;
    ChargeScriptRun(instance, status, message);
}

// Uses the same path rule and zero-byte cut as `LoadScript`, so the text a caller compares is the
// text that would run.
bool ReadBrushScriptText(const std::wstring& name, std::string& text, std::string& error) {
    return ReadScriptText(ScriptPath(name), text, error);
}

int64_t CBrushEngine::ScriptTimeLeft() const {
    return kScriptStrokeBudgetMs - scriptState.strokeMs;
}

// Adds the run's time to the stroke and returns whether scripts may go on. After the first stop it
// still adds time but leaves the recorded message alone.
bool CBrushEngine::ChargeScriptRun(const CScriptInstance& instance, TScriptStatus status,
                                   const std::string& message) {
    TScriptDrawState& state = scriptState;
    if (instance.context) state.strokeMs += instance.context->spentMs;
    if (state.stopped) return false;
    // Reaching the budget stops the stroke even when the run succeeded. For example, with 30 ms
    // left, a run that takes 30 ms and returns normally yields the stroke's time message, while
    // one that hits the memory limit keeps its own.
    const bool outOfTime = state.strokeMs >= kScriptStrokeBudgetMs;
    if (status == kScriptOk && !outOfTime) return true;
    // A call cut short because the stroke had little time left is the stroke's stop, not its own.
    state.errorText = outOfTime && (status == kScriptOk || status == kScriptTimeLimit)
                          ? kStrokeTimeText
                          : message;
    state.stopped = true;
    // This closes the `instance` passed in as well, so callers must not touch its state or context
    // after a false return. Its dirty areas remain usable, and both painting paths rely on that.
    for (CScriptInstance& copy : scripts) copy.Close();
    if (!scripts.empty()) scripts[0].log.push_back(kStopLogHead + state.errorText);
    return false;
}

namespace {

// Runs a query on the first copy: load, call, and close every state. The call's message is
// kept only when a limit stopped it (a plain failure of a query function is dropped).
bool RunQuery(CBrushEngine& engine, CStrokeInput& input, TScriptCall& call) {
    // Loading copy 0 resets the time and error text, so each query starts with a full stroke
    // budget and a freshly run script.
    engine.currentCopy = 0;
    engine.LoadScript(input);
    bool ok = false;
    CScriptInstance* instance = engine.GetScript(0);
    if (instance && instance->loaded) {
        std::string message;
        // The call is not charged, so a limit hit here records its message without setting
        // `stopped`. Just a failure while loading sets that flag.
        const TScriptStatus status = CallScriptGlobal(instance->lua, call, message);
        ok = status == kScriptOk;
        if (IsLimit(status)) engine.scriptState.errorText = message;
    }
    engine.CloseScripts();
    return ok;
}

}  // namespace

// Test run of `main` at position (0, 0) with pressure 1. Unlike the queries, it keeps the message
// of a plain script error too.
bool CBrushEngine::RunScriptMain(CStrokeInput& input) {
    currentCopy = 0;
    LoadScript(input);
    bool ok = false;
    CScriptInstance* instance = GetScript(0);
    if (instance && instance->loaded) {
        TScriptCall call;
        call.function = "main";
        call.args[0] = 0.0;
        call.args[1] = 0.0;
        call.args[2] = 1.0;
        call.argCount = 3;
        call.resultCount = 1;
        ok = CallScriptGlobal(instance->lua, call, scriptState.errorText) == kScriptOk;
    }
    CloseScripts();
    return ok;
}

// `useBase` is written on success alone; after a failure the caller's value stands.
bool CBrushEngine::ReadUseBase(CStrokeInput& input, bool& useBase) {
    TScriptCall call;
    call.function = "use_base";
    call.resultCount = 1;
    if (!RunQuery(*this, input, call)) return false;
    useBase = call.truthy[0];
    return true;
}

// A first result that is not text still counts as success and gives an empty name, which
// `LoadScriptParams` ignores.
bool CBrushEngine::ReadDefaultName(CStrokeInput& input, std::wstring& name) {
    std::string text;
    TScriptCall call;
    call.function = "default_name";
    call.resultCount = 1;
    call.text = &text;
    if (!RunQuery(*this, input, call)) return false;
    name = call.hasText ? Utf8ToWString(text) : std::wstring();
    return true;
}

// On failure both outputs keep the caller's values, which is how `LoadScriptParams` supplies its
// defaults. On success the size is held between the brush limits and the ratio between 0 and 1, so
// 1.7 becomes 1.0; NaN gives the lower bound.
bool CBrushEngine::ReadDefaultSize(CStrokeInput& input, double& size, double& minRatio) {
    TScriptCall call;
    call.function = "default_size";
    call.resultCount = 2;
    if (!RunQuery(*this, input, call)) return false;
    const double s = call.numbers[0];
    const double r = call.numbers[1];
    size = std::isnan(s) ? CBrushInfo::kMinSize
                         : std::fmin(CBrushInfo::kMaxSize, std::fmax(CBrushInfo::kMinSize, s));
    minRatio = std::isnan(r) ? 0.0 : std::fmin(1.0, std::fmax(0.0, r));
    return true;
}

bool CBrushEngine::ReadParam(CStrokeInput& input, int n, std::wstring& name, int32_t& minimum,
                             int32_t& maximum, int32_t& defaultValue) {
    char function[16];
    // Slots count from 0 and script functions from 1: slot 0 asks `param1`, slot 9 asks `param10`.
    // A slot outside 0 to 9 falls back to `param1`.
    std::snprintf(function, sizeof function, "param%d", n >= 0 && n <= 9 ? n + 1 : 1);
    std::string text;
    TScriptCall call;
    call.function = function;
    call.resultCount = 4;
    call.text = &text;
    if (!RunQuery(*this, input, call)) return false;
    name = call.hasText ? Utf8ToWString(text) : std::wstring();
    // Result 0 is the name, so the numbers start at index 1. A script returning 150 and 20 has
    // them swapped, and the upper one is then cut, giving 20 to 100. The default is passed on
    // unclamped; `LoadScriptParams` clamps the values afterwards.
    int32_t lo = TruncToInt(call.numbers[1]);
    int32_t hi = TruncToInt(call.numbers[2]);
    if (hi < lo) std::swap(lo, hi);
    minimum = lo < 0 ? 0 : lo;
    maximum = hi > 100 ? 100 : hi;
    defaultValue = TruncToInt(call.numbers[3]);
    return true;
}

// Calls `last` on every loaded copy and composites what each has marked dirty. Returns false when
// no copy is loaded or the script has no such function.
bool CBrushEngine::ScriptLast(CStrokeInput& input, const TStrokeSettings& settings, double x,
                              double y, double pressure) {
    if (firstDabPending[0]) LoadScript(input);
    const CBrushInfo* brush = input.GetBrush();
    TScriptDrawState& state = scriptState;
    state.foreground = settings.foreground;
    state.background = settings.background;
    state.antialias = settings.antiAlias != 0;
    if (brush) {
        state.opacity = brush->alpha;
        // The width comes from the brush at full pressure, not from this point's pressure, which
        // reaches the script just as an argument.
        state.width = brush->GetSizeAtPressure(1.0);
        state.widthMax = state.width;
        state.widthMin = brush->GetSizeAtPressure(0.0);
    }
    // Pressure 1.3 becomes 1 and -0.1 becomes 0; NaN fails the first comparison and also becomes
    // 0.
    const double p = pressure >= 0.0 ? (pressure <= 1.0 ? pressure : 1.0) : 0.0;

    bool result = false;
    for (size_t i = 0; i < scripts.size(); ++i) {
        currentCopy = static_cast<int64_t>(i);
        CScriptInstance& instance = scripts[i];
        if (!instance.loaded || !instance.lua) continue;
        TScriptCall call;
        call.function = "last";
        call.args[0] = x;
        call.args[1] = y;
        call.args[2] = p;
        call.argCount = 3;
        call.resultCount = 1;
        call.skipIfNotFunction = true;
        std::string message;
        const TScriptStatus status = CallScriptGlobal(
            instance.lua, call, message, std::min(kScriptCallBudgetMs, ScriptTimeLeft()));
        // A missing `last` is not an error: it leaves before the charge, so the stroke is not
        // stopped.
        if (call.notFunction) return false;
        // A failure closes all copies, so the remaining iterations skip themselves. Whatever this
        // copy drew before it was stopped is still composited below, since its dirty grid outlives
        // the close.
        ChargeScriptRun(instance, status, message);
        if (brush) {
            for (const TRect& r : instance.dirtyGrid.GetMergedRects())
                CompositeRect(*brush, settings, r, targetDepth);
        }
        result = true;
    }
    return result;
}

}  // namespace neet
