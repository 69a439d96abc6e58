// Small documents built from a table, one row a layer from the bottom of the list up: its kind,
// the row of the folder holding it and a string of flag letters. Layer ids are row + 1, names
// "L<row>", cached parent indices rebuilt. Shared by the tree, availability and compositor tests.
//
// Flag letters: h hidden, l locked, d draft, c clipping, m masking, r reference, t pass-through
// (blend mode 0), x closed folder, s selected in the layer panel, a active (the last row marked
// a wins; without one the top row is active). Without an s row only the active layer is
// selected.
#pragma once

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/layer/layer.h"

namespace neet {
namespace tree_fixture {

struct TTreeRow {
    int32_t kind;
    int32_t parentRow;  // -1 at top level
    const char* flags;
};

constexpr int kTreeSide = 32;

inline bool HasFlag(const char* flags, char c) {
    return flags && std::strchr(flags, c) != nullptr;
}

// Appends one layer of the kind, sized to the document; null when the list is full.
inline CMangaLayer* AppendLayer(CMangaEngine& doc, int32_t kind) {
    int32_t index = -1;
    CMangaLayer* l = doc.layers.Append(&index);
    if (!l) return nullptr;
    l->Init(kind, doc.width, doc.height, &doc);
    l->SetId(index + 1);
    l->SetName(L"L" + std::to_wstring(index));
    return l;
}

inline void ApplyRow(CMangaEngine& doc, int row, const TTreeRow& r) {
    CMangaLayer* l = doc.GetLayer(row);
    l->SetParentId(r.parentRow < 0 ? -1 : r.parentRow + 1);
    l->SetVisible(HasFlag(r.flags, 'h') ? 0 : 1);
    l->SetLocked(HasFlag(r.flags, 'l') ? 1 : 0);
    l->SetDraft(HasFlag(r.flags, 'd') ? 1 : 0);
    l->SetClipping(HasFlag(r.flags, 'c') ? 1 : 0);
    l->SetMasking(HasFlag(r.flags, 'm') ? 1 : 0);
    l->SetReference(HasFlag(r.flags, 'r') ? 1 : 0);
    if (HasFlag(r.flags, 't')) l->SetBlendMode(0);
    l->SetFolderOpen(HasFlag(r.flags, 'x') ? 0 : 1);
}

// Selection and active layer from the flags, then cached parent indices.
inline void FinishTree(CMangaEngine& doc, const std::vector<TTreeRow>& rows) {
    int active = static_cast<int>(rows.size()) - 1;
    bool anySelected = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (HasFlag(rows[i].flags, 'a')) active = static_cast<int>(i);
        anySelected = anySelected || HasFlag(rows[i].flags, 's');
    }
    doc.layers.SetCurrent(active);
    doc.layers.ClearSelection();
    for (size_t i = 0; i < rows.size(); ++i)
        doc.layers.SetSelected(static_cast<int>(i), HasFlag(rows[i].flags, 's'));
    if (!anySelected) doc.layers.SetSelected(active, true);
    doc.RebuildParentIndices();
}

inline std::unique_ptr<CMangaEngine> MakeTree(const std::vector<TTreeRow>& rows) {
    auto doc = std::make_unique<CMangaEngine>();
    doc->width = kTreeSide;
    doc->height = kTreeSide;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!AppendLayer(*doc, rows[i].kind)) return nullptr;
        ApplyRow(*doc, static_cast<int>(i), rows[i]);
    }
    FinishTree(*doc, rows);
    return doc;
}

// n plain 32-bit layers at top level, the top one active and selected.
inline std::unique_ptr<CMangaEngine> MakeFlat(int n) {
    std::vector<TTreeRow> rows(static_cast<size_t>(n), TTreeRow{kLayer32bpp, -1, ""});
    return MakeTree(rows);
}

}  // namespace tree_fixture
}  // namespace neet
