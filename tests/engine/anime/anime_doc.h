// Documents for the animation tests, built from a table: one row a layer from the bottom of the
// list up, with the row of the folder holding it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/document/document.h"
#include "engine/layer/layer.h"

namespace neet {
namespace anime_doc {

struct TRow {
    int32_t kind;
    int32_t parentRow;  // -1 at top level
    bool visible = true;
};

// Layers bottom to top, sized to the canvas; ids are row + 1. The top row is active. Null when
// a layer cannot be made.
inline std::unique_ptr<CMangaEngine> MakeDoc(const std::vector<TRow>& rows, int width, int height) {
    auto doc = std::make_unique<CMangaEngine>();
    doc->width = width;
    doc->height = height;
    for (size_t i = 0; i < rows.size(); ++i) {
        int32_t index = -1;
        CMangaLayer* l = doc->layers.Append(&index);
        if (!l || !l->Init(rows[i].kind, width, height, doc.get())) return nullptr;
        l->SetId(index + 1);
        l->SetParentId(rows[i].parentRow < 0 ? -1 : rows[i].parentRow + 1);
        l->SetVisible(rows[i].visible ? 1 : 0);
    }
    doc->layers.SetCurrent(static_cast<int32_t>(rows.size()) - 1);
    doc->RebuildParentIndices();
    return doc;
}

}  // namespace anime_doc
}  // namespace neet
