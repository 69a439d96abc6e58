// Registration of the embedded brush scripts.
#include "brush/script/script_resources.h"

#include <QtCore/qglobal.h>

#include <atomic>

// Q_INIT_RESOURCE declares a function of the global namespace, so it is called from there.
static void InitEmbeddedScripts() {
    Q_INIT_RESOURCE(brush_scripts);
}

namespace neet {

const char* const kBuiltInScripts[kBuiltInScriptCount] = {
    "marker.bs", "moco.bs",    "symm_x.bs",   "symm_rot.bs", "symm_rot2.bs",
    "thorn.bs",  "kakeami.bs", "mizutama.bs", "analog.bs"};

void InitBrushScriptResources() {
    static std::atomic<bool> done{false};
    if (!done.exchange(true)) InitEmbeddedScripts();
}

}  // namespace neet
