// The packed document snapshot, kept as a whole-document history payload in its packing mode.
#include "engine/history/engine_packed.h"

#include <new>

#include "engine/document/document.h"
#include "engine/history/undo_payload.h"
#include "engine/layer/layer.h"

namespace neet {

CMangaEnginePacked::CMangaEnginePacked() = default;
CMangaEnginePacked::~CMangaEnginePacked() = default;

int64_t CMangaEnginePacked::GetSize() const {
    return packed ? packed->GetMemorySize() : 0;
}

bool CMangaEnginePacked::IsEmpty() const {
    return !packed;
}

bool CMangaEnginePacked::Pack(CMangaEngine* document, TProgressFunc progress) {
    packed.reset();
    if (!document) return false;
    std::unique_ptr<CMangaUndoDocument> payload(new (std::nothrow) CMangaUndoDocument());
    if (!payload) return false;
    // Mode 1 compresses every tile that is not empty or of one value.
    payload->mode = 1;
    // A snapshot is the document alone; no ruler goes with it.
    if (!payload->CaptureAll(document, progress, nullptr)) return false;
    packed = std::move(payload);
    return true;
}

bool CMangaEnginePacked::Unpack(CMangaEngine* target, TProgressFunc progress) const {
    if (!packed) return true;
    if (!target || !packed->RestoreAll(target, progress, nullptr)) return false;
    for (int i = 0; i < target->layers.GetCount(); ++i)
        if (CMangaLayer* layer = target->GetLayer(i)) layer->OnUpdate();
    return true;
}

}  // namespace neet
