// A small layer tree for the layer list's tests: L0, A and B (clipping) inside the folder F, and
// T on top; rows from the top T, F, B, A, L0. The tree's order, ids and parents compare whole.
#pragma once

#include <tuple>
#include <vector>

#include "engine/layer/layer_kind.h"
#include "tests/engine/command/command_fixture.h"

namespace layer_doc {

struct TreeDoc {
    neet::command_test::TCommandDoc doc{neet::kLayer32bpp};
    neet::CMangaLayer* l0 = nullptr;
    neet::CMangaLayer* a = nullptr;
    neet::CMangaLayer* b = nullptr;
    neet::CMangaLayer* f = nullptr;
    neet::CMangaLayer* t = nullptr;

    TreeDoc() {
        l0 = doc.Layer(0);
        a = doc.Append(neet::kLayer32bpp);
        b = doc.Append(neet::kLayer32bpp);
        f = doc.Append(neet::kLayerFolder);
        t = doc.Append(neet::kLayer32bpp);
        l0->SetName(L"L0");
        a->SetName(L"A");
        b->SetName(L"B");
        f->SetName(L"F");
        t->SetName(L"T");
        a->SetParentId(f->GetId());
        b->SetParentId(f->GetId());
        b->SetClipping(1);
        f->SetFolderOpen(1);
        doc.doc.RebuildParentIndices();
    }

    void Close() { f->SetFolderOpen(0); }
    int Index(const neet::CMangaLayer* l) const { return doc.doc.GetLayerIndexById(l->GetId()); }

    // (id, parent id, name) bottom to top.
    std::vector<std::tuple<int, int, std::wstring>> Tree() const {
        std::vector<std::tuple<int, int, std::wstring>> out;
        for (int i = 0; i < doc.doc.layers.GetCount(); ++i) {
            const neet::CMangaLayer* l = doc.doc.GetLayer(i);
            out.emplace_back(l->GetId(), l->GetParentId(), l->GetName());
        }
        return out;
    }

    bool Undo() {
        int code = 0;
        return doc.undo.Undo(&doc.doc, &doc.view, &code) >= 0;
    }
};

}  // namespace layer_doc
