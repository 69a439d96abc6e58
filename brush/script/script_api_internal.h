// Shared by the bs_ function files: reading a call's arguments counted from the end of the
// argument list, without ever reading outside the call's own arguments, and raising the limit
// errors of the host-side lists.
#pragma once

#include <cmath>
#include <cstdint>

extern "C" {
#include <lua.h>
}

#include "brush/engine/brush_engine.h"
#include "brush/script/script_context.h"

namespace neet {

// Stack index of argument i (0-based) of a function reading n arguments, counted from the end;
// 0 when the call has too few arguments to reach it.
inline int ScriptArgIndex(lua_State* L, int n, int i) {
    const int index = lua_gettop(L) - n + 1 + i;
    return index >= 1 ? index : 0;
}

// Missing arguments, and values that are no number, read as 0.
inline double ScriptArgNumber(lua_State* L, int n, int i) {
    const int index = ScriptArgIndex(L, n, i);
    return index ? lua_tonumber(L, index) : 0.0;
}

// Truncated toward zero and saturated at the 64-bit limits; NaN gives 0.
inline int64_t ScriptToInt64(double v) {
    if (!(v == v)) return 0;
    if (v <= -9223372036854775808.0) return INT64_MIN;
    if (v >= 9223372036854775808.0) return INT64_MAX;
    return int64_t(v);
}

// The same, saturated at the int limits.
inline int ScriptToInt(double v) {
    if (!(v == v)) return 0;
    if (v <= -2147483648.0) return INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return int(v);
}

inline int ScriptArgInt(lua_State* L, int n, int i) {
    return ScriptToInt(ScriptArgNumber(L, n, i));
}

// A colour channel or alpha: only the low eight bits of the integer count.
inline int ScriptArgByte(lua_State* L, int n, int i) {
    return int(uint64_t(ScriptToInt64(ScriptArgNumber(L, n, i))) & 0xFF);
}

// Opaque 0xAARRGGBB from channels 0..255.
inline uint32_t ScriptColour(int r, int g, int b) {
    return 0xFF000000u | uint32_t(r & 0xFF) << 16 | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF);
}

// Raises the memory-limit error of a host-side list that reached its cap. The message is pushed
// before the state is marked, so it is there whatever the allocator does afterwards; no C++
// object may be alive in the caller's frame.
int RaiseScriptListLimit(lua_State* L, const char* what);

// The polygon-list, bezier-path and fill functions (script_api_paths.cpp).
int BsPolygon(lua_State* L);
int BsPolygonMove(lua_State* L);
int BsPolygonMoveCenter(lua_State* L);
int BsPolygonRotate(lua_State* L);
int BsPolygonMul(lua_State* L);
int BsPolygonRegion(lua_State* L);
int BsPolygonClear(lua_State* L);
int BsBezierBegin(lua_State* L);
int BsBezierM(lua_State* L);
int BsBezierC(lua_State* L);
int BsBezierV(lua_State* L);
int BsBezierY(lua_State* L);
int BsBezierL(lua_State* L);
int BsBezierSvgPath(lua_State* L);
int BsBezierMove(lua_State* L);
int BsBezierMoveCenter(lua_State* L);
int BsBezierRotate(lua_State* L);
int BsBezierMul(lua_State* L);
int BsBezierRegion(lua_State* L);
int BsBezierClear(lua_State* L);
int BsFill(lua_State* L);

}  // namespace neet
