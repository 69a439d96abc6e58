// The sandbox brush scripts run in: Lua states with a memory cap, a pruned library set, text-only
// chunk loading and a time budget per call, and the two protected entries the host runs code
// through (a chunk, a global function). Brush scripts come from shared brush files, so nothing
// here lets a script reach files, programs or modules, or keep the program waiting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "brush/script/script_context.h"

struct lua_State;

namespace neet {

enum TScriptStatus : int32_t {
    kScriptOk = 0,
    kScriptError = 1,        // compile or runtime error; the text holds Lua's message
    kScriptTimeLimit = 2,    // the call ran past its budget
    kScriptMemoryLimit = 3,  // the state reached its memory cap or a host list its size cap
};

// A call of a global function with up to three number arguments and up to four results.
struct TScriptCall {
    const char* function = nullptr;
    double args[3] = {0.0, 0.0, 0.0};
    int argCount = 0;
    int resultCount = 0;  // 0..4
    // A global that is not a function is no error: notFunction is set and nothing is called.
    bool skipIfNotFunction = false;
    // Receives the first result as text when it is a string or a number (hasText set).
    std::string* text = nullptr;

    // Results.
    bool notFunction = false;
    bool hasText = false;
    int types[4] = {0, 0, 0, 0};               // Lua type codes
    double numbers[4] = {0.0, 0.0, 0.0, 0.0};  // 0 for values that are no number
    bool truthy[4] = {false, false, false, false};
};

// A state for the context (which must outlive it: the allocator reads it) with the sandboxed
// libraries and the bs_ functions; null when not even that fits under the memory cap.
lua_State* NewScriptState(TScriptContext* context);

// Compiles the text (a binary chunk is refused) and runs its top-level code under the budget
// (the load budget unless the caller has less left). The text is its own chunk name, as Lua's
// messages show it. The time it took on the script clock is left in the state's context.
TScriptStatus RunScriptChunk(lua_State* L, const std::string& text, std::string& error,
                             int64_t budgetMs = kScriptLoadBudgetMs);

// Fetches the global and calls it under the budget (the call budget unless the caller has less
// left), reading its results into `call`; the time it took is left as for a chunk.
TScriptStatus CallScriptGlobal(lua_State* L, TScriptCall& call, std::string& error,
                               int64_t budgetMs = kScriptCallBudgetMs);

// The message of a chunk that begins like compiled Lua.
extern const char* const kScriptBinaryRefused;

// Benchmark switch: states made while it is off carry no time hook (and so no time limit).
void SetScriptTimeHookArmed(bool armed);

}  // namespace neet
