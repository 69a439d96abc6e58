// A packed snapshot of a whole document: its settings and every layer with its tiles compressed
// one by one, which a document can be rebuilt from.
#pragma once

#include <cstdint>
#include <memory>

#include "base/system/progress.h"

namespace neet {

class CMangaEngine;
class CMangaUndoDocument;

class CMangaEnginePacked {
public:
    CMangaEnginePacked();
    ~CMangaEnginePacked();
    CMangaEnginePacked(const CMangaEnginePacked&) = delete;
    CMangaEnginePacked& operator=(const CMangaEnginePacked&) = delete;

    // Bytes the snapshot holds. 64-bit: a large document packs past 2 GiB.
    int64_t GetSize() const;
    bool IsEmpty() const;

    // Drops what the snapshot held, then packs the document, reporting once per layer. False,
    // the snapshot left empty, when memory runs out.
    bool Pack(CMangaEngine* document, TProgressFunc progress);
    // Rebuilds target from the snapshot, refreshing each restored layer's derived images. True
    // and nothing done for an empty snapshot; false, target as it was, when the rebuild cannot be
    // had or target is null.
    bool Unpack(CMangaEngine* target, TProgressFunc progress) const;

private:
    std::unique_ptr<CMangaUndoDocument> packed;
};

}  // namespace neet
