// Lua states for brush scripts: the capped allocator, the pruned base library, the time hook and
// the wrappers that keep a stop from being caught, the text-only loaders and the pattern
// functions that count their steps against the budget.
//
// Lua raises errors with longjmp, so no function here that calls into Lua holds an object with
// a destructor while it can raise; the host only enters Lua through lua_cpcall.
#include "brush/script/lua_sandbox.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "brush/script/script_context.h"

namespace neet {

// Creates Lua states with a memory cap and a time budget and runs script text or global functions
// in them. The TScriptContext is the allocator's user data, so any C function can find the limits
// from its lua_State alone. NewScriptState must come first; RunScriptChunk and CallScriptGlobal
// then go through RunTimed, which sets the deadline, enters Lua by lua_cpcall and lets Finish turn
// the outcome into a status. A limit that strikes leaves a flag in the context which nothing here
// clears, and the hook and the wrappers raise again while it is set. The count hook sees only Lua
// instructions, so pattern matching and string.rep charge their own work through
// CheckScriptBudget.
const char* const kScriptBinaryRefused = "binary chunks are not accepted";

namespace {

// Instructions between two looks at the clock: a look costs a few tens of nanoseconds, a
// thousand instructions a few microseconds.
constexpr int kHookInstructions = 1000;
// Matcher steps between two looks at the clock.
constexpr unsigned kMatchStepsPerCheck = 1u << 12;
// Bytes of a string.rep result that count as one step of script work.
constexpr size_t kRepBytesPerStep = 256;
// Nesting of the pattern matcher (deeper patterns would exhaust the C stack).
constexpr int kMaxMatchDepth = 200;
// Longest error text kept for the brush editors.
constexpr size_t kMaxErrorText = 4096;

// Finish searches messages for the words "time limit" and "memory limit" to see whether this text
// is already there, so both phrases must stay in these two strings.
const char* const kTimeLimitText = "time limit: the script ran too long and was stopped";
const char* const kMemoryLimitText =
    "memory limit: the script needed too much memory and was stopped";

std::atomic<bool> g_timeHookArmed{true};
std::atomic<TScriptClock> g_scriptClock{nullptr};

// Lua's allocator contract in one function: nsize 0 frees, a null ptr comes with osize 0, anything
// else resizes. memoryUsed is the sum of the sizes Lua reports, without the heap's own overhead.
void* ScriptAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
    auto* context = static_cast<TScriptContext*>(ud);
    if (nsize == 0) {
        std::free(ptr);
        context->memoryUsed -= osize;
        return nullptr;
    }
    // Only growth is tested against the cap, because Lua counts on shrinking to succeed. With a
    // cap of 1000 and 900 used, growing a block from 50 to 150 bytes just fits; to 151 it is
    // refused.
    if (nsize > osize) {
        // The comparison comes first because the unsigned difference would wrap to a huge room if
        // the use ever stood above the cap.
        const size_t room =
            context->memoryCap > context->memoryUsed ? context->memoryCap - context->memoryUsed : 0;
        if (nsize - osize > room) {
            // Returning null makes Lua raise its own memory error, which a script could catch; the
            // flag is what lets the wrappers and Finish recognise it as a stop.
            context->memoryExceeded = true;
            return nullptr;
        }
    }
    void* block = std::realloc(ptr, nsize);
    // A failed realloc leaves the old block valid and still owned by Lua, so memoryUsed must not
    // change here.
    if (!block) {
        context->memoryExceeded = true;
        return nullptr;
    }
    context->memoryUsed = context->memoryUsed - osize + nsize;
    return block;
}

int RaiseTimeLimit(lua_State* L, TScriptContext* context) {
    context->budgetExceeded = true;
    lua_pushstring(L, kTimeLimitText);
    return lua_error(L);
}

// Once a limit struck, the state only unwinds: every hook and every protected call raises again.
bool IsStopped(const TScriptContext* context) {
    // A null context means a state with another allocator, which has no limits and so is never
    // stopped.
    return context && (context->budgetExceeded || context->memoryExceeded);
}

int RaiseStop(lua_State* L, TScriptContext* context) {
    // Memory goes before time when both flags are set, the same order Finish uses for the status.
    if (context->memoryExceeded) return RaiseScriptMemoryLimit(L);
    return RaiseTimeLimit(L, context);
}

void TimeHook(lua_State* L, lua_Debug*) {
    TScriptContext* context = GetScriptContext(L);
    if (!context) return;
    // The steps are added before the clock is read, so a clock that counts steps already sees the
    // instructions just run.
    context->steps += kHookInstructions;
    if (context->budgetExceeded || context->memoryExceeded ||
        ScriptClockMs(*context) >= context->deadlineMs)
        RaiseStop(L, context);
}

// --- Base library replacements -------------------------------------------------------------------

// pcall, xpcall and coroutine.resume hand a stop on instead of returning it as a failure.
int SafePcall(lua_State* L) {
    luaL_checkany(L, 1);
    // Everything above the function at index 1 is passed as an argument, and LUA_MULTRET keeps all
    // the results, or the one error value, on the stack.
    const int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
    TScriptContext* context = GetScriptContext(L);
    if (IsStopped(context)) {
        // After a failure the error value is on top and is thrown on as it is. A call that ended
        // normally with a flag set has no such value, so a new stop is raised.
        if (status != 0) return lua_error(L);
        return RaiseStop(L, context);
    }
    lua_pushboolean(L, status == 0);
    // The flag goes below the results, giving true, r1, r2, ... or false, message.
    lua_insert(L, 1);
    return lua_gettop(L);
}

// An error raised by the time hook reaches the message handler while hooks are off, so the
// script's handler is not run once the state is stopped.
int GuardedHandler(lua_State* L) {
    // Returning 1 hands back the error value on top unchanged, so the stop message reaches
    // SafeXpcall and is raised again there.
    if (IsStopped(GetScriptContext(L))) return 1;
    // Upvalue 1 is the handler the script gave to xpcall; it is put below the error value and
    // called with it.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

int SafeXpcall(lua_State* L) {
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    // The closure takes the script's handler off the stack as its upvalue, leaving the function to
    // call at index 1 until the insert moves it to index 2.
    lua_pushcclosure(L, GuardedHandler, 1);
    lua_insert(L, 1);  // the handler goes below the function
    const int status = lua_pcall(L, 0, LUA_MULTRET, 1);
    TScriptContext* context = GetScriptContext(L);
    if (IsStopped(context)) {
        if (status != 0) return lua_error(L);
        return RaiseStop(L, context);
    }
    lua_pushboolean(L, status == 0);
    // Slot 1 still holds the message handler; overwriting it with the flag makes the return values
    // start at the bottom of the stack.
    lua_replace(L, 1);
    return lua_gettop(L);
}

int SafeResume(lua_State* L) {
    // Upvalue 1 is the library's own resume, stored by OpenSandbox. It reports an error inside the
    // coroutine as return values instead of raising it, so a stop has to be found by the flags.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    TScriptContext* context = GetScriptContext(L);
    if (IsStopped(context)) {
        // The results are (false, message) after a stop inside the coroutine.
        if (lua_gettop(L) >= 2 && !lua_toboolean(L, 1)) {
            lua_settop(L, 2);
            return lua_error(L);
        }
        return RaiseStop(L, context);
    }
    return lua_gettop(L);
}

int SafeLoadString(lua_State* L) {
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const char* name = luaL_optstring(L, 2, text);
    int status = 0;
    // Lua 5.1 chooses between its bytecode loader and its parser by the first byte, so testing
    // that one byte is enough to keep bytecode out.
    if (length > 0 && text[0] == LUA_SIGNATURE[0]) {
        lua_pushstring(L, kScriptBinaryRefused);
        status = LUA_ERRSYNTAX;
    } else {
        status = luaL_loadbuffer(L, text, length, name);
    }
    if (status == 0) return 1;
    // Loading errors are returned as nil, message, in the manner of the stock function, and not
    // raised.
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

struct TLoadReader {
    bool first = true;
};

// Calls the piece function (stack slot 1); slot 3 keeps the piece alive while it is parsed.
const char* PieceReader(lua_State* L, void* ud, size_t* size) {
    auto* reader = static_cast<TLoadReader*>(ud);
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    // Nil ends the chunk, and so does an empty string, since lua_load takes a size of 0 as the
    // end.
    if (lua_isnil(L, -1)) {
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(L, -1)) {
        luaL_error(L, "reader function must return a string");
        return nullptr;
    }
    // The parser reads the piece after this function returns, so the string must stay referenced;
    // slot 3 holds it until the next piece replaces it. A number is converted in that slot by
    // lua_tolstring.
    lua_replace(L, 3);
    const char* piece = lua_tolstring(L, 3, size);
    // Only the first byte of the whole chunk selects the bytecode loader, so later pieces need no
    // test.
    if (reader->first && *size > 0) {
        reader->first = false;
        if (piece[0] == LUA_SIGNATURE[0]) luaL_error(L, "%s", kScriptBinaryRefused);
    }
    return piece;
}

int SafeLoad(lua_State* L) {
    const char* name = luaL_optstring(L, 2, "=(load)");
    luaL_checktype(L, 1, LUA_TFUNCTION);
    // Fixes the layout PieceReader depends on: the function in slot 1, the name in slot 2 and slot
    // 3 reserved for the current piece.
    lua_settop(L, 3);
    TLoadReader reader;
    const int status = lua_load(L, PieceReader, &reader, name);
    if (status == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// Output goes nowhere: the program has no console for a script to write to.
int SilentPrint(lua_State*) {
    return 0;
}

// --- Pattern matching ----------------------------------------------------------------------------
// Ported from Lua 5.1.5's lstrlib.c (Copyright (C) 1994-2012 Lua.org, PUC-Rio; MIT licence),
// with a step counter that checks the time budget, a nesting limit, and the tail calls of the
// single-character case turned into a loop.

constexpr int kCapUnfinished = -1;
// A capture's len is its length once closed, or one of these two negative marks; a position
// capture "()" keeps only its init pointer.
constexpr int kCapPosition = -2;
constexpr char kEsc = '%';
// A find pattern with none of these characters can be searched as plain bytes by MemFind, without
// the matcher.
const char* const kSpecials = "^$*+?.([%-";

// The state of one matching call. level counts the captures opened so far and depth the nested
// Match calls; both are reset for each start position, while steps runs on across them. It is
// plain data because an error jumps over it without cleanup.
struct TMatchState {
    const char* srcInit;
    const char* srcEnd;
    lua_State* L;
    int level;
    int depth;
    unsigned steps;
    struct {
        const char* init;
        ptrdiff_t len;
    } capture[LUA_MAXCAPTURES];
};

inline unsigned char Uchar(char c) {
    return static_cast<unsigned char>(c);
}

void CountStep(TMatchState* ms) {
    // The mask works only while kMatchStepsPerCheck is a power of two: with 4096 the low 12 bits
    // are zero at every 4096th step, and then 4096 steps are charged at once.
    if ((++ms->steps & (kMatchStepsPerCheck - 1)) == 0)
        CheckScriptBudget(ms->L, kMatchStepsPerCheck);
}

int CheckCapture(TMatchState* ms, int l) {
    // The pattern digit '1' becomes index 0, and '0' becomes -1 and is refused. A capture that is
    // still open is refused too, as in "(%1)".
    l -= '1';
    if (l < 0 || l >= ms->level || ms->capture[l].len == kCapUnfinished)
        return luaL_error(ms->L, "invalid capture index");
    return l;
}

int CaptureToClose(TMatchState* ms) {
    int level = ms->level;
    // Searching downwards closes the innermost open capture: in "(a(b)c)" the first ')' closes
    // index 1, and the second finds that one closed and takes index 0.
    for (level--; level >= 0; level--)
        if (ms->capture[level].len == kCapUnfinished) return level;
    return luaL_error(ms->L, "invalid pattern capture");
}

// Returns the position just after one single-character item, where a repetition suffix may stand:
// two characters on for "%a", one past the ']' for a set, one on for anything else. It relies on
// the pattern's terminating zero.
const char* ClassEnd(TMatchState* ms, const char* p) {
    switch (*p++) {
        case kEsc:
            if (*p == '\0') luaL_error(ms->L, "malformed pattern (ends with '%%')");
            return p + 1;
        case '[':
            if (*p == '^') p++;
            // The loop body runs before ']' is tested, so a ']' directly after '[' or '[^' belongs
            // to the set, as in "[]]".
            do {
                if (*p == '\0') luaL_error(ms->L, "malformed pattern (missing ']')");
                // The escaped character is skipped with its '%', so "%]" does not end the set.
                if (*(p++) == kEsc && *p != '\0') p++;
            } while (*p != ']');
            return p + 1;
        default:
            return p;
    }
}

int MatchClass(int c, int cl) {
    int res;
    // The lower-case letter selects the test and an upper-case one inverts it: 'D' runs isdigit
    // and returns the opposite. A character that names no class stands for itself, so "%." matches
    // a dot. c must be an unsigned char value, as the ctype functions require.
    switch (std::tolower(cl)) {
        case 'a':
            res = std::isalpha(c);
            break;
        case 'c':
            res = std::iscntrl(c);
            break;
        case 'd':
            res = std::isdigit(c);
            break;
        case 'l':
            res = std::islower(c);
            break;
        case 'p':
            res = std::ispunct(c);
            break;
        case 's':
            res = std::isspace(c);
            break;
        case 'u':
            res = std::isupper(c);
            break;
        case 'w':
            res = std::isalnum(c);
            break;
        case 'x':
            res = std::isxdigit(c);
            break;
        case 'z':
            res = (c == 0);
            break;
        default:
            return cl == c;
    }
    return std::islower(cl) ? res : !res;
}

// p points at the '[' and ec at the closing ']'. sig is the answer for a hit, so a leading '^'
// swaps both results.
int MatchBracketClass(int c, const char* p, const char* ec) {
    int sig = 1;
    if (*(p + 1) == '^') {
        sig = 0;
        p++;
    }
    while (++p < ec) {
        if (*p == kEsc) {
            p++;
            if (MatchClass(c, Uchar(*p))) return sig;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            // Now p is on the upper bound and p - 2 on the lower. The test against ec makes a '-'
            // just before the ']' an ordinary character, as in "[a-]".
            p += 2;
            if (Uchar(*(p - 2)) <= c && c <= Uchar(*p)) return sig;
        } else if (Uchar(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

int SingleMatch(int c, const char* p, const char* ep) {
    switch (*p) {
        case '.':
            return 1;
        case kEsc:
            return MatchClass(c, Uchar(*(p + 1)));
        case '[':
            return MatchBracketClass(c, p, ep - 1);
        default:
            return Uchar(*p) == c;
    }
}

const char* Match(TMatchState* ms, const char* s, const char* p);

const char* MatchBalance(TMatchState* ms, const char* s, const char* p) {
    if (*p == 0 || *(p + 1) == 0) luaL_error(ms->L, "unbalanced pattern");
    // s may stand at the end of the subject; the terminating zero read there cannot equal *p,
    // which was just checked to be non-zero.
    if (*s != *p) return nullptr;
    const int b = *p;
    const int e = *(p + 1);
    int cont = 1;
    while (++s < ms->srcEnd) {
        CountStep(ms);
        // The closing character is tested first, so with equal delimiters the second one ends the
        // match. For "(a(b)c)" cont goes 1, 2, 1, 0 and the result points just past the last ')'.
        if (*s == e) {
            if (--cont == 0) return s + 1;
        } else if (*s == b) {
            cont++;
        }
    }
    return nullptr;
}

const char* MaxExpand(TMatchState* ms, const char* s, const char* p, const char* ep) {
    ptrdiff_t i = 0;
    while (s + i < ms->srcEnd && SingleMatch(Uchar(*(s + i)), p, ep)) {
        CountStep(ms);
        i++;
    }
    // Gives back one character at a time until the rest of the pattern fits. For "a*ab" on "aaab",
    // i starts at 3 and the rest fails on "b"; at i = 2 it matches "ab". Zero repetitions are
    // tried last.
    while (i >= 0) {
        const char* res = Match(ms, s + i, ep + 1);
        if (res) return res;
        i--;
    }
    return nullptr;
}

const char* MinExpand(TMatchState* ms, const char* s, const char* p, const char* ep) {
    for (;;) {
        // The rest of the pattern is tried before another character is taken, which gives the
        // shortest match. Each Match call counts its own steps, so the loop needs no counter.
        const char* res = Match(ms, s, ep + 1);
        if (res != nullptr) return res;
        if (s < ms->srcEnd && SingleMatch(Uchar(*s), p, ep))
            s++;
        else
            return nullptr;
    }
}

const char* StartCapture(TMatchState* ms, const char* s, const char* p, int what) {
    const int level = ms->level;
    if (level >= LUA_MAXCAPTURES) luaL_error(ms->L, "too many captures");
    ms->capture[level].init = s;
    ms->capture[level].len = what;
    ms->level = level + 1;
    const char* res = Match(ms, s, p);
    // A failed try must leave the capture list as it found it, because the caller may go on with
    // another alternative.
    if (res == nullptr) ms->level--;
    return res;
}

const char* EndCapture(TMatchState* ms, const char* s, const char* p) {
    const int l = CaptureToClose(ms);
    ms->capture[l].len = s - ms->capture[l].init;
    const char* res = Match(ms, s, p);
    // Reopens the capture, so that another way through the pattern can close it at a different
    // place.
    if (res == nullptr) ms->capture[l].len = kCapUnfinished;
    return res;
}

const char* MatchCapture(TMatchState* ms, const char* s, int l) {
    l = CheckCapture(ms, l);
    // A position capture has len -2, which becomes a huge size_t; the length test then fails and
    // the back reference simply does not match.
    const size_t len = static_cast<size_t>(ms->capture[l].len);
    if (static_cast<size_t>(ms->srcEnd - s) >= len && std::memcmp(ms->capture[l].init, s, len) == 0)
        return s + len;
    return nullptr;
}

const char* MatchBody(TMatchState* ms, const char* s, const char* p) {
    // Items that need no backtracking advance s and p and loop, so depth grows only with captures,
    // repetitions and '?', not with the length of the pattern.
    for (;;) {
        CountStep(ms);
        switch (*p) {
            case '(':
                if (*(p + 1) == ')') return StartCapture(ms, s, p + 2, kCapPosition);
                return StartCapture(ms, s, p + 1, kCapUnfinished);
            case ')':
                return EndCapture(ms, s, p + 1);
            case '\0':
                return s;
            case '$':
                // '$' is an anchor only as the last pattern character; elsewhere it is matched
                // literally by the code below the switch.
                if (*(p + 1) == '\0') return s == ms->srcEnd ? s : nullptr;
                break;
            case kEsc:
                if (*(p + 1) == 'b') {
                    s = MatchBalance(ms, s, p + 2);
                    if (s == nullptr) return nullptr;
                    // Skips all four characters of "%bxy".
                    p += 4;
                    continue;
                }
                if (*(p + 1) == 'f') {
                    p += 2;
                    if (*p != '[') luaL_error(ms->L, "missing '[' after '%%f' in pattern");
                    const char* ep = ClassEnd(ms, p);
                    // The character before s is taken from the whole subject, even when the search
                    // began at a later offset; only the true start counts as a zero byte.
                    const char previous = s == ms->srcInit ? '\0' : *(s - 1);
                    // The frontier lies where the previous character is outside the set and the
                    // current one inside: "%f[%a]" on "12ab" matches between '2' and 'a'. At the
                    // end of the subject *s is the terminating zero.
                    if (MatchBracketClass(Uchar(previous), p, ep - 1) ||
                        !MatchBracketClass(Uchar(*s), p, ep - 1))
                        return nullptr;
                    p = ep;
                    continue;
                }
                if (std::isdigit(Uchar(*(p + 1)))) {
                    s = MatchCapture(ms, s, Uchar(*(p + 1)));
                    if (s == nullptr) return nullptr;
                    p += 2;
                    continue;
                }
                break;
            default:
                break;
        }
        // A single-character item with its repetition suffix.
        const char* ep = ClassEnd(ms, p);
        // The end test keeps the terminating zero from matching as if it were part of the subject.
        const int m = s < ms->srcEnd && SingleMatch(Uchar(*s), p, ep);
        switch (*ep) {
            case '?': {
                const char* res;
                // Tries with the item first; if the rest then fails, the loop goes on behind the
                // '?' without consuming anything.
                if (m && (res = Match(ms, s + 1, ep + 1)) != nullptr) return res;
                p = ep + 1;
                continue;
            }
            case '*':
                return MaxExpand(ms, s, p, ep);
            case '+':
                // The one required character is already taken here, so MaxExpand may fall back to
                // zero further ones.
                return m ? MaxExpand(ms, s + 1, p, ep) : nullptr;
            case '-':
                return MinExpand(ms, s, p, ep);
            default:
                if (!m) return nullptr;
                s++;
                p = ep;
                continue;
        }
    }
}

const char* Match(TMatchState* ms, const char* s, const char* p) {
    if (++ms->depth > kMaxMatchDepth) luaL_error(ms->L, "pattern too complex");
    const char* res = MatchBody(ms, s, p);
    // An error jumps past this decrement, which does no harm because the whole match state is
    // abandoned with it.
    ms->depth--;
    return res;
}

const char* MemFind(const char* s1, size_t l1, const char* s2, size_t l2) {
    if (l2 == 0) return s1;
    if (l2 > l1) return nullptr;
    const char* init;
    l2--;
    // l1 becomes the number of possible start positions: 10 bytes searched for 3 leave 8. memchr
    // finds the first byte there and memcmp checks the other l2.
    l1 = l1 - l2;
    while (l1 > 0 && (init = static_cast<const char*>(std::memchr(s1, *s2, l1))) != nullptr) {
        init++;
        if (std::memcmp(init, s2 + 1, l2) == 0) return init - 1;
        l1 -= init - s1;
        s1 = init;
    }
    return nullptr;
}

void PushOneCapture(TMatchState* ms, int i, const char* s, const char* e) {
    if (i >= ms->level) {
        // A pattern without captures yields the whole match as capture 0; any other index beyond
        // level is an error.
        if (i == 0)
            lua_pushlstring(ms->L, s, e - s);
        else
            luaL_error(ms->L, "invalid capture index");
        return;
    }
    const ptrdiff_t l = ms->capture[i].len;
    if (l == kCapUnfinished) luaL_error(ms->L, "unfinished capture");
    // Position captures are returned as one-based offsets from the start of the subject.
    if (l == kCapPosition)
        lua_pushinteger(ms->L, ms->capture[i].init - ms->srcInit + 1);
    else
        lua_pushlstring(ms->L, ms->capture[i].init, l);
}

int PushCaptures(TMatchState* ms, const char* s, const char* e) {
    // A null s suppresses the whole-match default; find uses this because it has pushed the
    // positions itself.
    const int levels = (ms->level == 0 && s) ? 1 : ms->level;
    luaL_checkstack(ms->L, levels, "too many captures");
    for (int i = 0; i < levels; i++) PushOneCapture(ms, i, s, e);
    return levels;
}

void InitMatch(TMatchState* ms, lua_State* L, const char* s, size_t length) {
    ms->L = L;
    ms->srcInit = s;
    ms->srcEnd = s + length;
    ms->level = 0;
    ms->depth = 0;
    ms->steps = 0;
}

// A string position argument, relative from the end when negative; never outside 0..length.
size_t StartOffset(lua_State* L, int arg, size_t length) {
    const lua_Number v = luaL_optnumber(L, arg, 1);
    double pos = std::isnan(v) ? 1.0 : std::trunc(v);
    // With length 5, -2 becomes 4 and then offset 3, the fourth character.
    if (pos < 0) pos += static_cast<double>(length) + 1;
    pos -= 1;
    // The limits are applied in double because converting an out-of-range value to size_t is
    // undefined.
    if (pos < 0) return 0;
    if (pos > static_cast<double>(length)) return length;
    return static_cast<size_t>(pos);
}

int FindAux(lua_State* L, bool find) {
    size_t l1 = 0;
    size_t l2 = 0;
    const char* s = luaL_checklstring(L, 1, &l1);
    const char* p = luaL_checklstring(L, 2, &l2);
    const size_t init = StartOffset(L, 3, l1);
    if (find && (lua_toboolean(L, 4) || std::strpbrk(p, kSpecials) == nullptr)) {
        const char* s2 = MemFind(s + init, l1 - init, p, l2);
        if (s2) {
            lua_pushinteger(L, s2 - s + 1);
            // The end is one-based and inclusive: "ll" in "hello" is found at offset 2 and returns
            // 3 and 4.
            lua_pushinteger(L, s2 - s + l2);
            return 2;
        }
    } else {
        TMatchState ms;
        InitMatch(&ms, L, s, l1);
        const bool anchor = *p == '^';
        if (anchor) p++;
        const char* s1 = s + init;
        do {
            ms.level = 0;
            ms.depth = 0;
            const char* res = Match(&ms, s1, p);
            if (res != nullptr) {
                if (find) {
                    lua_pushinteger(L, s1 - s + 1);
                    // res points one past the match, so its zero-based offset is already the
                    // inclusive one-based end.
                    lua_pushinteger(L, res - s);
                    return PushCaptures(&ms, nullptr, nullptr) + 2;
                }
                return PushCaptures(&ms, s1, res);
            }
        } while (s1++ < ms.srcEnd && !anchor);
    }
    lua_pushnil(L);
    return 1;
}

int SafeFind(lua_State* L) {
    return FindAux(L, true);
}

int SafeMatch(lua_State* L) {
    return FindAux(L, false);
}

int GmatchStep(lua_State* L) {
    size_t length = 0;
    // The closure's upvalues are the subject, the pattern and the next offset. The first two stay
    // referenced by it, so these pointers remain valid through the match.
    const char* s = lua_tolstring(L, lua_upvalueindex(1), &length);
    const char* p = lua_tostring(L, lua_upvalueindex(2));
    TMatchState ms;
    InitMatch(&ms, L, s, length);
    const lua_Integer start = lua_tointeger(L, lua_upvalueindex(3));
    for (const char* src = s + start; src <= ms.srcEnd; src++) {
        ms.level = 0;
        ms.depth = 0;
        const char* e = Match(&ms, src, p);
        if (e != nullptr) {
            lua_Integer next = e - s;
            // An empty match moves on by one character, or the iterator would return it forever.
            // At the end of the subject the offset becomes length + 1, and the next call's loop
            // does not start.
            if (e == src) next++;
            lua_pushinteger(L, next);
            lua_replace(L, lua_upvalueindex(3));
            return PushCaptures(&ms, src, e);
        }
    }
    return 0;
}

int SafeGmatch(lua_State* L) {
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, GmatchStep, 3);
    return 1;
}

void AddReplacementText(TMatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
    size_t l = 0;
    const char* news = lua_tolstring(ms->L, 3, &l);
    for (size_t i = 0; i < l; i++) {
        if (news[i] != kEsc) {
            luaL_addchar(b, news[i]);
            continue;
        }
        i++;
        if (!std::isdigit(Uchar(news[i]))) {
            luaL_addchar(b, news[i]);
        } else if (news[i] == '0') {
            luaL_addlstring(b, s, e - s);
        } else {
            // "%1" asks for index 0, which PushOneCapture answers with the whole match when the
            // pattern has no captures. luaL_addvalue then takes the string off the stack.
            PushOneCapture(ms, news[i] - '1', s, e);
            luaL_addvalue(b);
        }
    }
}

void AddReplacement(TMatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
    lua_State* L = ms->L;
    // The buffer may keep pieces on the stack, so the replacement is reached by its absolute index
    // 3, and the value to add must end up on top.
    switch (lua_type(L, 3)) {
        case LUA_TNUMBER:
        case LUA_TSTRING:
            AddReplacementText(ms, b, s, e);
            return;
        case LUA_TFUNCTION: {
            lua_pushvalue(L, 3);
            const int n = PushCaptures(ms, s, e);
            lua_call(L, n, 1);
            break;
        }
        case LUA_TTABLE:
            PushOneCapture(ms, 0, s, e);
            lua_gettable(L, 3);
            break;
    }
    // Nil or false from the function or table keeps the matched text as it was.
    if (!lua_toboolean(L, -1)) {
        lua_pop(L, 1);
        lua_pushlstring(L, s, e - s);
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(b);
}

int SafeGsub(lua_State* L) {
    size_t srcLength = 0;
    const char* src = luaL_checklstring(L, 1, &srcLength);
    const char* p = luaL_checkstring(L, 2);
    const int tr = lua_type(L, 3);
    // The default allows one match before each character and one at the end, the most a subject
    // can have.
    const lua_Number maxNumber = luaL_optnumber(L, 4, static_cast<lua_Number>(srcLength) + 1);
    const double maxReplacements = std::isnan(maxNumber) ? 0.0 : maxNumber;
    luaL_argcheck(L,
                  tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE,
                  3, "string/function/table expected");
    const bool anchor = *p == '^';
    if (anchor) p++;
    // A double like the limit, so that a limit such as math.huge needs no conversion to an
    // integer.
    double n = 0;
    TMatchState ms;
    InitMatch(&ms, L, src, srcLength);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    while (n < maxReplacements) {
        ms.level = 0;
        ms.depth = 0;
        CountStep(&ms);
        const char* e = Match(&ms, src, p);
        if (e) {
            n++;
            AddReplacement(&ms, &b, src, e);
        }
        // After an empty match or none, one character is copied so that the loop moves on.
        // gsub("ab", "x*", "-") inserts at offsets 0, 1 and 2, giving "-a-b-" and a count of 3.
        if (e && e > src)
            src = e;
        else if (src < ms.srcEnd)
            luaL_addchar(&b, *src++);
        else
            break;
        if (anchor) break;
    }
    luaL_addlstring(&b, src, ms.srcEnd - src);
    luaL_pushresult(&b);
    lua_pushinteger(L, static_cast<lua_Integer>(n));
    return 2;
}

// string.rep refuses a result larger than the memory left before building any of it.
int SafeRep(lua_State* L) {
    size_t length = 0;
    const char* s = luaL_checklstring(L, 1, &length);
    const lua_Number count = luaL_checknumber(L, 2);
    // Written as a negated comparison so that NaN also gives the empty string.
    if (length == 0 || !(count >= 1)) {
        lua_pushliteral(L, "");
        return 1;
    }
    const double times = std::floor(count);
    // Doubles hold whole numbers exactly well beyond 1e15, so past this test the conversion to
    // size_t below loses nothing on a 64-bit size_t.
    if (times * static_cast<double>(length) >= 1e15) return RaiseScriptMemoryLimit(L);
    TScriptContext* context = GetScriptContext(L);
    if (context) {
        const size_t room =
            context->memoryCap > context->memoryUsed ? context->memoryCap - context->memoryUsed : 0;
        // This is only an early refusal: the scratch block and the final string are both charged
        // by ScriptAlloc, which can still stop the script.
        if (times * static_cast<double>(length) > static_cast<double>(room))
            return RaiseScriptMemoryLimit(L);
    }
    // Built by doubling in one scratch block: a piece-by-piece buffer would spend the budget
    // on copying long before the memory cap is reached.
    const size_t total = static_cast<size_t>(times) * length;
    // The copy is work the instruction count never sees; charge it by its size, so that a loop
    // of large repeats meets the time budget on a step-counting clock too.
    CheckScriptBudget(L, static_cast<int64_t>(total / kRepBytesPerStep) + 1);
    // A userdata block counts against the cap and is left to the collector if a later call raises;
    // a malloc block would leak then.
    char* block = static_cast<char*>(lua_newuserdata(L, total));
    std::memcpy(block, s, length);
    for (size_t done = length; done < total;) {
        // Never more than is already filled, so source and destination do not overlap. With length
        // 3 and total 15, done goes 3, 6, 12, 15.
        const size_t part = done < total - done ? done : total - done;
        std::memcpy(block + done, block, part);
        done += part;
    }
    lua_pushlstring(L, block, total);
    return 1;
}

// table.sort without a comparator compares in C, where the hook never runs; a Lua comparator
// keeps the sort under the budget.
const char* const kSortWrapper =
    "local sort = table.sort\n"
    "local function less(a, b) return a < b end\n"
    "table.sort = function(t, f) return sort(t, f or less) end\n";

// --- State creation ------------------------------------------------------------------------------

void OpenLibrary(lua_State* L, const char* name, lua_CFunction open) {
    // Lua 5.1 library openers are called through Lua with the library name as argument, not
    // directly as C functions.
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

void SetField(lua_State* L, int table, const char* name, lua_CFunction f) {
    lua_pushcfunction(L, f);
    // The function is pushed before the table is looked up, so callers pass an absolute or pseudo
    // index; a negative one would be off by one.
    lua_setfield(L, table, name);
}

void ClearField(lua_State* L, int table, const char* name) {
    lua_pushnil(L);
    lua_setfield(L, table, name);
}

// Runs inside lua_cpcall, so an error ends in NewScriptState. The libraries are opened before the
// replacements, since opening them later would put the stock functions back.
int OpenSandbox(lua_State* L) {
    lua_settop(L, 0);
    OpenLibrary(L, "", luaopen_base);
    OpenLibrary(L, LUA_MATHLIBNAME, luaopen_math);
    OpenLibrary(L, LUA_STRLIBNAME, luaopen_string);
    OpenLibrary(L, LUA_TABLIBNAME, luaopen_table);
    lua_settop(L, 0);

    // No files, no bytecode, no finalisers (they run with the hook off).
    ClearField(L, LUA_GLOBALSINDEX, "dofile");
    ClearField(L, LUA_GLOBALSINDEX, "loadfile");
    ClearField(L, LUA_GLOBALSINDEX, "newproxy");
    SetField(L, LUA_GLOBALSINDEX, "loadstring", SafeLoadString);
    SetField(L, LUA_GLOBALSINDEX, "load", SafeLoad);
    SetField(L, LUA_GLOBALSINDEX, "pcall", SafePcall);
    SetField(L, LUA_GLOBALSINDEX, "xpcall", SafeXpcall);
    SetField(L, LUA_GLOBALSINDEX, "print", SilentPrint);

    lua_getfield(L, LUA_GLOBALSINDEX, "coroutine");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "resume");
        // Takes the original resume off the stack as upvalue 1, which leaves the coroutine table
        // at -2 for the setfield.
        lua_pushcclosure(L, SafeResume, 1);
        lua_setfield(L, -2, "resume");
    }
    lua_settop(L, 0);

    // The table is changed in place, and the string metatable's __index is this same table, so
    // method calls such as s:rep(n) get the replacements too.
    lua_getfield(L, LUA_GLOBALSINDEX, "string");
    SetField(L, 1, "find", SafeFind);
    SetField(L, 1, "match", SafeMatch);
    SetField(L, 1, "gmatch", SafeGmatch);
    SetField(L, 1, "gsub", SafeGsub);
    SetField(L, 1, "rep", SafeRep);
    ClearField(L, 1, "gfind");
    // string.dump would hand scripts the bytecode that the loaders refuse.
    ClearField(L, 1, "dump");
    lua_settop(L, 0);

    if (luaL_loadstring(L, kSortWrapper) != 0) return lua_error(L);
    lua_call(L, 0, 0);

    RegisterBrushScriptApi(L);
    return 0;
}

// --- Protected entries ---------------------------------------------------------------------------

struct TChunk {
    // Borrowed from the caller's string, which outlives the run because RunTimed returns only when
    // the script has ended.
    const char* text;
    size_t size;
};

int RunChunkThunk(lua_State* L) {
    // lua_cpcall passes the data as a light userdata in slot 1; the pointer is read before the
    // stack is cleared.
    const TChunk* chunk = static_cast<const TChunk*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    if (chunk->size > 0 && chunk->text[0] == LUA_SIGNATURE[0]) {
        lua_pushstring(L, kScriptBinaryRefused);
        return lua_error(L);
    }
    if (luaL_loadbuffer(L, chunk->text, chunk->size, chunk->text) != 0) return lua_error(L);
    lua_call(L, 0, 0);
    return 0;
}

int CallThunk(lua_State* L) {
    TScriptCall* call = static_cast<TScriptCall*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    lua_getfield(L, LUA_GLOBALSINDEX, call->function);
    // Lets a caller treat a missing function as nothing to do; without the flag the call below
    // raises an ordinary script error.
    if (call->skipIfNotFunction && !lua_isfunction(L, -1)) {
        call->notFunction = true;
        return 0;
    }
    for (int i = 0; i < call->argCount && i < 3; i++) lua_pushnumber(L, call->args[i]);
    const int results = call->resultCount < 0 ? 0 : (call->resultCount > 4 ? 4 : call->resultCount);
    lua_call(L, call->argCount < 3 ? call->argCount : 3, results);
    for (int i = 0; i < results; i++) {
        // Negative indices count from the top: with 3 results, i = 0 reads index -3, the first
        // one. lua_call fills missing results with nil, so each index exists.
        const int index = i - results;
        call->types[i] = lua_type(L, index);
        // A value that is not numeric reads as 0; types[i] tells the two cases apart.
        call->numbers[i] = lua_tonumber(L, index);
        call->truthy[i] = lua_toboolean(L, index) != 0;
    }
    if (results > 0 && call->text) {
        const int t = lua_type(L, -results);
        if (t == LUA_TSTRING || t == LUA_TNUMBER) {
            size_t length = 0;
            const char* s = lua_tolstring(L, -results, &length);
            // The string belongs to the caller, so an error raised earlier in this function skips
            // no destructor.
            call->text->assign(s, length);
            call->hasText = true;
        }
    }
    return 0;
}

// The error value on top of the stack as text; pops it. Reads without allocating in Lua.
std::string TakeErrorText(lua_State* L) {
    std::string text;
    const int t = lua_type(L, -1);
    if (t == LUA_TSTRING) {
        size_t length = 0;
        const char* s = lua_tolstring(L, -1, &length);
        text.assign(s, length < kMaxErrorText ? length : kMaxErrorText);
    } else if (t == LUA_TNUMBER) {
        char buffer[64];
        // lua_tolstring would convert the number inside Lua and allocate, and out here no
        // protected call would catch a failure.
        std::snprintf(buffer, sizeof buffer, "%.14g", lua_tonumber(L, -1));
        text = buffer;
    } else {
        text = std::string("(error object is a ") + lua_typename(L, t) + " value)";
    }
    lua_pop(L, 1);
    return text;
}

TScriptStatus Finish(lua_State* L, int status, std::string& error) {
    TScriptContext* context = GetScriptContext(L);
    // A limit flag outweighs a normal return, so a run that ended after hitting a limit is still
    // reported as stopped.
    if (status == 0 && !IsStopped(context)) return kScriptOk;
    std::string message = status != 0 ? TakeErrorText(L) : std::string();
    if (context && context->memoryExceeded) {
        // Lua's own "not enough memory" message lacks the phrase, so it is appended in brackets
        // behind the limit text.
        if (message.find("memory limit") == std::string::npos)
            message = std::string(kMemoryLimitText) + (message.empty() ? "" : " (" + message + ")");
        error = message;
        return kScriptMemoryLimit;
    }
    if (context && context->budgetExceeded) {
        if (message.find("time limit") == std::string::npos)
            message = std::string(kTimeLimitText) + (message.empty() ? "" : " (" + message + ")");
        error = message;
        return kScriptTimeLimit;
    }
    error = message;
    return kScriptError;
}

// Runs `entry` under a deadline `budgetMs` ahead on the script clock and notes the time it took.
TScriptStatus RunTimed(lua_State* L, lua_CFunction entry, void* data, int64_t budgetMs,
                       std::string& error) {
    TScriptContext* context = GetScriptContext(L);
    const int64_t start = context ? ScriptClockMs(*context) : 0;
    // A budget of 0 or less puts the deadline at the start time, so the first look at the clock
    // stops the script.
    if (context) context->deadlineMs = start + (budgetMs > 0 ? budgetMs : 0);
    const int status = lua_cpcall(L, entry, data);
    if (context) context->spentMs = ScriptClockMs(*context) - start;
    return Finish(L, status, error);
}

}  // namespace

int64_t ScriptClockMs(const TScriptContext& context) {
    // An installed clock receives the context, so it can derive the time from the counted steps;
    // with none installed, the steady clock is used.
    if (const TScriptClock clock = g_scriptClock.load(std::memory_order_relaxed))
        return clock(context);
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SetScriptClock(TScriptClock clock) {
    g_scriptClock.store(clock, std::memory_order_relaxed);
}

TScriptContext* GetScriptContext(lua_State* L) {
    if (!L) return nullptr;
    void* ud = nullptr;
    const lua_Alloc allocator = lua_getallocf(L, &ud);
    // Comparing the allocator shows whether the user data really is a TScriptContext; for any
    // other state the cast would be wrong.
    return allocator == ScriptAlloc ? static_cast<TScriptContext*>(ud) : nullptr;
}

CBrushEngine* GetScriptEngine(lua_State* L) {
    TScriptContext* context = GetScriptContext(L);
    return context ? context->engine : nullptr;
}

void CheckScriptBudget(lua_State* L, int64_t steps) {
    TScriptContext* context = GetScriptContext(L);
    if (!context) return;
    context->steps += steps;
    // Raises by longjmp when a limit is reached, so C functions that call this must not hold
    // objects with destructors.
    if (IsStopped(context) || ScriptClockMs(*context) >= context->deadlineMs) RaiseStop(L, context);
}

int RaiseScriptMemoryLimit(lua_State* L) {
    if (TScriptContext* context = GetScriptContext(L)) context->memoryExceeded = true;
    lua_pushstring(L, kMemoryLimitText);
    return lua_error(L);
}

void SetScriptTimeHookArmed(bool armed) {
    // Read only in NewScriptState, so a change affects states created later and not existing ones.
    g_timeHookArmed.store(armed, std::memory_order_relaxed);
}

lua_State* NewScriptState(TScriptContext* context) {
    if (!context) return nullptr;
    // The context must outlive the state, since even lua_close frees its blocks through
    // ScriptAlloc.
    lua_State* L = lua_newstate(ScriptAlloc, context);
    if (!L) return nullptr;
    // Far from any budget while the libraries open; a call arms its own deadline.
    context->deadlineMs = ScriptClockMs(*context) + kScriptLoadBudgetMs;
    if (lua_cpcall(L, OpenSandbox, nullptr) != 0) {
        lua_close(L);
        return nullptr;
    }
    // Set after the sandbox is open, so the hook does not run during set-up. Without it, only the
    // CheckScriptBudget calls compare the clock with the deadline.
    if (g_timeHookArmed.load(std::memory_order_relaxed))
        lua_sethook(L, TimeHook, LUA_MASKCOUNT, kHookInstructions);
    return L;
}

TScriptStatus RunScriptChunk(lua_State* L, const std::string& text, std::string& error,
                             int64_t budgetMs) {
    if (!L) return kScriptError;
    // The length stops at the first zero byte, so anything behind one in the text is not run.
    TChunk chunk{text.c_str(), std::strlen(text.c_str())};
    return RunTimed(L, RunChunkThunk, &chunk, budgetMs, error);
}

TScriptStatus CallScriptGlobal(lua_State* L, TScriptCall& call, std::string& error,
                               int64_t budgetMs) {
    // Both early returns leave error untouched, so a caller gets no message for a null state or
    // name.
    if (!L || !call.function) return kScriptError;
    return RunTimed(L, CallThunk, &call, budgetMs, error);
}

}  // namespace neet
