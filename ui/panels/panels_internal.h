// Small pieces the colour, history and palette panels share.
#pragma once

#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"

// The panels may be built without options of their own (tests, detached use); they then follow
// the application's brush manager.
inline neet::CToolOptions* optionsOrDefault(neet::CToolOptions* options) {
    return options ? options : neet::CMangaManager::Instance().GetBrushManager();
}
