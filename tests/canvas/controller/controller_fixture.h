// A small document with its view, history and canvas controller on a private core, a fake
// keyboard the controller polls and a settable clock; two painted layers on request.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/system/clock.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/controller.h"
#include "canvas/controller/dispatch.h"
#include "canvas/core/manager.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/snap_state.h"
#include "engine/document/tool_state.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace controller_test {

constexpr int kW = 256;
constexpr int kH = 192;
constexpr uint64_t kShift = 16;
constexpr uint64_t kCtrl = 17;
constexpr uint64_t kAlt = 18;
constexpr uint64_t kSpace = 32;
constexpr uint64_t kNonConvert = 29;
constexpr uint64_t kKeyA = 65;

// The keys the fake keyboard holds, and the fake clock.
inline std::set<int>& HeldKeys() {
    static std::set<int> keys;
    return keys;
}
inline bool QueryKey(int vk) {
    return HeldKeys().count(vk) != 0;
}
inline int64_t& FakeNow() {
    static int64_t now = 1000;
    return now;
}
inline int64_t FakeClock() {
    return FakeNow();
}

// View and document share their size at zoom 1, so view and document pixels coincide.
struct TControllerDoc {
    CMangaManager core;
    std::unique_ptr<CMangaEngine> doc;
    std::unique_ptr<CMangaView> view;
    std::unique_ptr<CMangaUndo> undo;
    std::unique_ptr<CMangaCanvasController> ctl;

    explicit TControllerDoc(int32_t kind = kLayer32bpp) {
        HeldKeys().clear();
        FakeNow() = 1000;
        SetTimeSource(&FakeClock);
        doc = core.NewEngine();
        EXPECT_TRUE(doc->Initialize(kW, kH, kind));
        view = std::make_unique<CMangaView>(doc.get());
        EXPECT_TRUE(view->SetSize(kW, kH));
        undo = std::make_unique<CMangaUndo>(doc.get());
        ctl = std::make_unique<CMangaCanvasController>(view.get(), undo.get(), core);
        ctl->SetKeyQuery(&QueryKey);
    }
    ~TControllerDoc() {
        ctl.reset();
        SetTimeSource(nullptr);
        HeldKeys().clear();
    }

    CMangaToolState& Tools() { return *core.GetToolState(); }
    CBrushManager& Options() { return *core.GetBrushManager(); }
    CMangaSettings& Settings() { return *core.GetSettings(); }
    CVectorEditTool& Dispatcher() { return *ctl->GetDispatcher(); }
    CMangaLayer* Layer(int i = 0) { return doc->GetLayer(i); }

    int Press(uint64_t vk) {
        HeldKeys().insert(static_cast<int>(vk));
        return ctl->OnKeyPress(vk);
    }
    int Release(uint64_t vk) {
        HeldKeys().erase(static_cast<int>(vk));
        return ctl->OnKeyRelease(vk);
    }

    // A press, drags through the points and a release at the last one.
    int Gesture(int button, const std::vector<std::pair<double, double>>& points,
                double pressure = 1.0) {
        int flags = ctl->OnPress(button, points.front().first, points.front().second, pressure);
        for (size_t i = 1; i < points.size(); ++i) {
            FakeNow() += 8;
            // The canvas runs the move handler before the drag of the single contact.
            flags |= ctl->OnMove(points[i].first, points[i].second);
            flags |= ctl->OnDrag(button, points[i].first, points[i].second, pressure);
        }
        FakeNow() += 8;
        flags |= ctl->OnRelease(button, points.back().first, points.back().second, pressure);
        return flags;
    }

    std::vector<std::string> Labels() {
        std::vector<std::string> out;
        for (int slot : undo->GetUndoableSlots()) out.push_back(undo->GetUndoItem(slot)->label);
        return out;
    }
};

// A new empty 32-bit layer on top of the others, its index in index; null when it could not
// be made.
inline CMangaLayer* AppendLayer(TControllerDoc& t, int& index) {
    index = -1;
    CMangaLayer* layer = t.doc->layers.Append(&index);
    if (!layer || !layer->Init(kLayer32bpp, kW, kH, t.doc.get())) return nullptr;
    layer->SetId(t.doc->GetMaxLayerId() + 1);
    t.doc->RebuildParentIndices();
    return layer;
}

// Layer 0 (current) red on x < 50; layer 1 above it green on y < 20.
inline void PaintTwoLayers(TControllerDoc& t) {
    int index = -1;
    CMangaLayer* top = AppendLayer(t, index);
    ASSERT_NE(top, nullptr);
    t.Layer(0)->GetImage32().FillRect(0, 0, 50, kH, 0xFFFF0000u);
    t.Layer(0)->UpdateCache(0, 0, 50, kH, false);
    top->GetImage32().FillRect(0, 0, kW, 20, 0xFF00FF00u);
    top->UpdateCache(0, 0, kW, 20, false);
    t.doc->SetActiveLayer(0);
    t.doc->UpdateAll(-1);
}

}  // namespace controller_test
}  // namespace neet
