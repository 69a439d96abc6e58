// A small document with its view, history and controller for the command tests; the view's
// sink records what the canvas view was told.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/command/controller.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/document/tool_options.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/render/tile_cache.h"
#include "engine/selection/selection.h"

namespace neet {
namespace command_test {

constexpr int kW = 512;
constexpr int kH = 384;

class CRecordingSink : public CMangaViewSink {
public:
    void InvalidateCache() override { ++cacheInvalidations; }
    void InvalidateDocumentRect(const TRect& rect) override { rects.push_back(rect); }
    void UpdateAll() override { ++updates; }
    void CenterDocument() override { ++centrings; }

    bool Untold() const {
        return cacheInvalidations == 0 && rects.empty() && updates == 0 && centrings == 0;
    }

    int cacheInvalidations = 0;
    std::vector<TRect> rects;
    int updates = 0;
    int centrings = 0;
};

// One layer of the kind at index 0, active, an empty selection, the composite tile cache on and
// drawn whole, the modified flag clear.
struct TCommandDoc {
    CMangaEngine doc;
    CRecordingSink sink;
    CMangaDocumentView view{&doc, &sink};
    CMangaUndo undo{&doc};
    CMangaController controller{&view, &undo};
    // The tool options and settings the commands read.
    CToolOptions options;
    CMangaSettings appSettings;

    explicit TCommandDoc(int32_t kind) {
        controller.SetToolOptions(&options);
        // The application's settings, as the canvas links them.
        controller.SetSettings(&appSettings);
        EXPECT_TRUE(doc.Initialize(kW, kH, kind));
        EXPECT_TRUE(doc.tileCache->Resize(kW, kH));
        doc.tileCache->enabled = true;
        DrawCache();
        doc.ClearModified();
    }

    CMangaLayer* Layer(int i = 0) { return doc.GetLayer(i); }
    CMangaSelection* Selection() { return doc.GetSelection(doc.currentSelection); }

    // A layer of the kind on top of the list with the next id, inside parent (-1: top level);
    // the active layer stays active and alone selected.
    CMangaLayer* Append(int32_t kind, int32_t parentId = -1) {
        const int32_t active = doc.layers.GetCurrent();
        int32_t index = -1;
        CMangaLayer* l = doc.layers.Append(&index);
        EXPECT_NE(l, nullptr);
        if (!l) return nullptr;
        if (active >= 0) {
            doc.layers.SetCurrent(active);
            doc.layers.SelectOnly(active);
        }
        EXPECT_TRUE(l->Init(kind, kW, kH, &doc));
        l->SetId(doc.GetMaxLayerId() + 1);
        l->SetParentId(parentId);
        doc.RebuildParentIndices();
        return l;
    }

    void DrawCache() {
        EXPECT_TRUE(doc.tileCache->RenderDirtyTiles());
        doc.tileCache->ClearChangedRect();
    }
    uint64_t ValidTiles() const { return doc.tileCache->CountValidTiles(); }
    uint64_t AllTiles() const { return doc.tileCache->tileCount; }

    // The steps the history can undo, oldest first: (code, label).
    std::vector<std::pair<int, std::string>> Steps() {
        std::vector<std::pair<int, std::string>> out;
        for (int slot : undo.GetUndoableSlots())
            out.emplace_back(undo.GetUndoItem(slot)->code, undo.GetUndoItem(slot)->label);
        return out;
    }
};

}  // namespace command_test
}  // namespace neet
