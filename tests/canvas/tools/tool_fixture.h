// A small document with its view, history and the core's shared records, wired to a brush tool
// and a shape preview the way the controller wires them; no key is held unless a test says so.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "brush/engine/brush_manager.h"
#include "brush/model/brush_info.h"
#include "canvas/core/key_chords.h"
#include "canvas/core/manager.h"
#include "canvas/tools/brush_tool.h"
#include "canvas/tools/shape_preview.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/snap_state.h"
#include "engine/document/tool_state.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"

namespace neet {
namespace tool_test {

constexpr int kW = 256;
constexpr int kH = 192;

// The keys a test holds; the brush tool asks through the pointer state's query.
inline std::set<int>& HeldKeys() {
    static std::set<int> keys;
    return keys;
}
inline bool FakeKeyDown(int vk) {
    return HeldKeys().count(vk) != 0;
}

struct TToolDoc {
    CMangaManager core;
    std::unique_ptr<CMangaEngine> doc;
    std::unique_ptr<CMangaUndo> undo;
    std::unique_ptr<CMangaView> view;
    CMangaKeyState keys;
    TBrushPointerState pointer;
    TShapePreviewInput previewInput;
    std::unique_ptr<CMangaBrushTool> tool;
    std::unique_ptr<CMangaShapePreview> preview;

    explicit TToolDoc(int32_t kind = kLayer32bpp, int w = kW, int h = kH) {
        HeldKeys().clear();
        doc = core.NewEngine();
        EXPECT_TRUE(doc && doc->Initialize(w, h, kind));
        undo.reset(new CMangaUndo(doc.get()));
        view.reset(new CMangaView(doc.get()));
        EXPECT_TRUE(view->SetSize(w, h));
        view->GetParam()->SetZoom(1.0);
        view->GetParam()->SetScroll(0, 0);
        pointer.isKeyDown = FakeKeyDown;
        pointer.pressedButton = 1;
        TBrushToolLinks links;
        links.engine = doc.get();
        links.undo = undo.get();
        links.view = view.get();
        links.brushManager = core.GetBrushManager();
        links.toolState = core.GetToolState();
        links.snapState = core.GetSnapState();
        links.settings = core.GetSettings();
        links.keys = &keys;
        links.pointer = &pointer;
        tool.reset(new CMangaBrushTool(links));
        TShapePreviewLinks previewLinks;
        previewLinks.view = view.get();
        previewLinks.engine = doc.get();
        previewLinks.toolState = core.GetToolState();
        previewLinks.options = core.GetBrushManager();
        previewLinks.snapState = core.GetSnapState();
        previewLinks.input = &previewInput;
        preview.reset(new CMangaShapePreview(previewLinks));
        Brush().SetSize(8.0, true);
        Brush().correction = 0;
        doc->BackupActiveLayer();
        doc->ClearModified();
    }
    ~TToolDoc() { HeldKeys().clear(); }

    CBrushManager& Manager() { return *core.GetBrushManager(); }
    CBrushInfo& Brush() { return *Manager().GetCurrentBrush(); }
    CMangaLayer* Layer(int i = 0) { return doc->GetLayer(i); }
    CMangaToolState& Tools() { return *core.GetToolState(); }
    CMangaSnapState& Snap() { return *core.GetSnapState(); }
    CMangaSettings& Settings() { return *core.GetSettings(); }

    // Press, drags and release through the tool as the dispatcher drives it; the points are in
    // document pixels, pressure p each.
    void Press(double x, double y, double p = 1.0) {
        pointer.pressX = x;
        pointer.pressY = y;
        pointer.pressedButton = 1;
        TStrokePoint s;
        s.Set(x, y, p);
        tool->AddPoint(s, false, true);
    }
    void Drag(double x, double y, double p = 1.0) {
        TStrokePoint s;
        s.Set(x, y, p);
        tool->AddPoint(s, false, true);
    }
    void Release(double x, double y, double p = 1.0) {
        TStrokePoint s;
        s.Set(x, y, p);
        if (tool->IsStroking()) tool->EndStroke(s);
        pointer.pressedButton = 0;
    }
    void Stroke(const std::vector<TPoint2>& points, double p = 1.0) {
        if (points.empty()) return;
        Press(points.front().x, points.front().y, p);
        for (size_t i = 1; i < points.size(); ++i) Drag(points[i].x, points[i].y, p);
        Release(points.back().x, points.back().y, p);
    }

    int Steps() const { return static_cast<int>(undo->GetUndoableSlots().size()); }
    std::string NewestLabel() {
        const std::vector<int> undoable = undo->GetUndoableSlots();
        return undoable.empty() ? std::string() : undo->GetUndoItem(undoable.back())->label;
    }
    bool Undo() {
        int code = -1;
        undo->Undo(doc.get(), view.get(), &code);
        return code != -1;
    }
};

// Every pixel of the 32-bit layer image, row by row.
inline std::vector<uint32_t> Pixels32(const CMangaLayer& layer) {
    std::vector<uint32_t> out;
    const CImageTile<CImage32, 128>& image = layer.GetImage32();
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) out.push_back(image.GetPixel(x, y));
    return out;
}

// What the bare engine paints for the accepted points of a stroke with the brush onto a fresh
// w x h document, one point at a time as the brush tool hands them on.
inline std::vector<uint32_t> Replay(const std::vector<TStrokePoint>& points,
                                    const TStrokeSettings& s, const CBrushInfo& brush, int w = kW,
                                    int h = kH) {
    TToolDoc ref(kLayer32bpp, w, h);
    ref.Brush() = brush;
    CBrushManager& bm = ref.Manager();
    CStrokeInput& input = bm.strokeInput;
    input.Clear();
    input.windowSize = 0;
    input.smooth = 1;
    CBrushEngine& engine = bm.engine;
    engine.SetEraseMode(s.erase);
    engine.SetBrushKind(ref.Brush().kind);
    engine.SetSymmetry(TSymmetry());
    engine.SetOrigin(0, 0);
    engine.SetCanvasInfo(ref.doc->GetWidth(), ref.doc->GetHeight(), ref.doc->GetDpi(), 0.0, 1.0);
    CMangaLayer* layer = ref.Layer();
    engine.SetTargetLayer32(ref.doc.get(), &layer->GetImage32(), ref.doc->backup32.get(), nullptr,
                            &ref.doc->brushWork);
    TRect rect;
    CDirtyTileGrid grid(layer->GetWidth(), layer->GetHeight(), 128);
    for (const TStrokePoint& p : points) {
        const int previous = input.GetCount();
        input.points.push_back(p);
        engine.DrawSegment(input, s, previous, rect, grid);
    }
    return Pixels32(*layer);
}

}  // namespace tool_test
}  // namespace neet
