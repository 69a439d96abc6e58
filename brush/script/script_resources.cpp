// Registration of the embedded brush scripts.
#include "brush/script/script_resources.h"

#include <QtCore/qglobal.h>

#include <atomic>

#include "base/io/convert.h"
#include "base/io/resource_copy.h"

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

bool CopyBuiltInScripts(const std::wstring& folder) {
    if (folder.empty()) return false;
    InitBrushScriptResources();
    bool ok = true;
    for (const char* name : kBuiltInScripts) {
        ok = CopyResourceIfMissing(std::string(":/bs/") + name, folder + Utf8ToWString(name)) && ok;
    }
    return ok;
}

}  // namespace neet
