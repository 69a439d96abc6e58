// What every Lua state of a brush script carries: the engine and symmetry copy it draws for, the
// memory it holds against its cap, the time budget of the running call and its own random
// generator. The bs_ functions
// find their engine here, never in a process-wide variable.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/numeric/random.h"

struct lua_State;

namespace neet {

class CBrushEngine;

// Limits of one script state.
constexpr size_t kScriptMemoryCap = size_t(64) << 20;  // bytes the Lua allocator may hold
constexpr int64_t kScriptCallBudgetMs = 250;           // one call of main, last or a query
constexpr int64_t kScriptLoadBudgetMs = 1000;          // the chunk's top-level code
// All loads and calls of one stroke together, every copy included: a script that is slow at
// every dab stops instead of freezing the window for the whole stroke.
constexpr int64_t kScriptStrokeBudgetMs = 2000;
constexpr size_t kScriptMaxPolygonPoints = size_t(1) << 20;
constexpr size_t kScriptMaxBezierNodes = size_t(1) << 20;
constexpr size_t kScriptMaxLogLines = 1000;

struct TScriptContext {
    CBrushEngine* engine = nullptr;
    int32_t instance = 0;  // index of the engine's script instance (symmetry copy)
    size_t memoryUsed = 0;
    size_t memoryCap = kScriptMemoryCap;
    bool memoryExceeded = false;  // the cap struck at least once in this state
    int64_t deadlineMs = 0;       // script clock (ScriptClockMs) at which the call is stopped
    bool budgetExceeded = false;  // stays set once struck, so pcall cannot swallow the stop
    int64_t steps = 0;            // Lua instructions and matcher steps run so far
    int64_t spentMs = 0;          // script-clock time of the last chunk or call
    // bs_srand, bs_rand and bs_grand draw here, never from the process-wide generator that the
    // stroke engine and the previews on other threads draw from.
    CRandomSequence random;
};

// The context of a state made by the host; null for a state it did not make.
TScriptContext* GetScriptContext(lua_State* L);
// The engine of the state; null when none (the bs_ functions then do nothing).
CBrushEngine* GetScriptEngine(lua_State* L);
// For long-running C functions (pattern matching, big fills): counts `steps` units of work done
// since the last check and raises the budget error when the running call's time is spent.
// Returns only when it is not.
void CheckScriptBudget(lua_State* L, int64_t steps);

// Raises the memory-limit error (and marks the state so that pcall cannot swallow it), for
// host-side lists that reach their cap. Never returns.
int RaiseScriptMemoryLimit(lua_State* L);
// The clock the time budgets of a state are measured on, in milliseconds: the monotonic clock
// (the program's time source does not move it), or the one set with SetScriptClock.
int64_t ScriptClockMs(const TScriptContext& context);
// Replaces the script clock; null goes back to the monotonic clock. Tests give one that reads the
// context's step count, so that a budget strikes after the same work on any machine. Set it
// before any script runs.
using TScriptClock = int64_t (*)(const TScriptContext& context);
void SetScriptClock(TScriptClock clock);

// Registers the bs_ functions as globals of the state.
void RegisterBrushScriptApi(lua_State* L);

}  // namespace neet
