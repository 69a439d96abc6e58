// Ownership of a script copy's Lua state and context.
#include <utility>

extern "C" {
#include <lua.h>
}

#include "brush/engine/brush_engine.h"
#include "brush/script/script_context.h"

namespace neet {

CScriptInstance::CScriptInstance(CScriptInstance&& other) noexcept {
    *this = std::move(other);
}

CScriptInstance& CScriptInstance::operator=(CScriptInstance&& other) noexcept {
    if (this == &other) return *this;
    Close();
    lua = std::exchange(other.lua, nullptr);
    context = std::exchange(other.context, nullptr);
    loaded = std::exchange(other.loaded, false);
    dirtyRect = other.dirtyRect;
    dirtyGrid = std::move(other.dirtyGrid);
    largeUpdate = other.largeUpdate;
    log = std::move(other.log);
    return *this;
}

CScriptInstance::~CScriptInstance() {
    Close();
}

void CScriptInstance::Close() {
    // The state's allocator reads the context, so the state goes first.
    if (lua) lua_close(lua);
    lua = nullptr;
    delete context;
    context = nullptr;
    loaded = false;
}

}  // namespace neet
