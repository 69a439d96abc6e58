// A pen layer moved together with other layers: its strokes go by the rounded drag as part of
// one "Move Layers" step, drawn at their new place, and the step's undo and redo give back the
// very bits of every fractional point, move after move.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/system/parallel.h"
#include "brush/pen/pen_strokes.h"
#include "tests/engine/command/command_fixture.h"

namespace neet {
namespace pen_move_layers_test {

using command_test::TCommandDoc;

constexpr int kMovedFlags = 291;

// Every point of every stroke, bit for bit, and the selection flags.
std::vector<uint64_t> Points(const CMangaLayer& layer) {
    std::vector<uint64_t> out;
    auto bits = [&out](double v) {
        uint64_t b = 0;
        std::memcpy(&b, &v, sizeof b);
        out.push_back(b);
    };
    const CPenStrokeList* list = CPenStrokeList::Find(layer.GetPen());
    if (!list) return out;
    for (const CPenStroke& s : list->GetStrokes()) {
        for (const TStrokePoint& p : s.input.points) {
            bits(p.x);
            bits(p.y);
        }
        out.push_back(s.selected ? 1 : 0);
    }
    return out;
}

std::vector<uint32_t> Pixels(const CMangaLayer& layer) {
    std::vector<uint32_t> out;
    const CImageTile32& image = layer.GetImage32();
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) out.push_back(image.GetPixel(x, y));
    return out;
}

// A pen document with two strokes of fractional points (the second selected) and a selected
// 32-bit layer above it.
struct TPenDoc : TCommandDoc {
    TPenDoc() : TCommandDoc(kLayerPen) {
        wasThreaded = IsMultiThreaded();
        SetMultiThreaded(false);
        AddLine(40.3, 60.7, 300.1, 90.9, 0.1);
        AddLine(120.25, 300.5, 260.75, 40.125, 0.37);
        CPenStrokeList::Find(Layer()->GetPen())->GetStroke(1)->selected = true;
        Layer()->RenderPen();
        raster = Append(kLayer32bpp);
        raster->GetImage32().FillRect(10, 10, 8, 8, 0xff102030u);
        doc.layers.SetSelected(1, true);
    }
    ~TPenDoc() { SetMultiThreaded(wasThreaded); }
    void AddLine(double x0, double y0, double x1, double y1, double step) {
        CBrushInfo brush;
        brush.SetSize(5, true);
        CStrokeInput input;
        input.SetBrush(&brush);
        for (int i = 0; i < 24; ++i) {
            const double t = i / 23.0;
            TStrokePoint p;
            p.Set(x0 + (x1 - x0) * t + step * i, y0 + (y1 - y0) * t, 0.2 + 0.8 * t);
            input.points.push_back(p);
        }
        CBrushEngine recorder;
        recorder.SetBrushKind(brush.kind);
        ASSERT_TRUE(AddPenStroke(Layer()->GetPen(), input, recorder, TStrokeSettings(), TRect(),
                                 CDirtyTileGrid()));
    }
    CMangaLayer* raster = nullptr;
    bool wasThreaded = false;
};

TEST(PenMoveLayers, AmongSeveralLayersTheStrokesMoveAndUndoBitForBit) {
    TPenDoc d;
    CMangaLayer* pen = d.Layer();
    const double firstX = CPenStrokeList::Find(pen->GetPen())->GetStroke(0)->input.points[0].x;
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        const std::vector<uint64_t> before = Points(*pen);
        const std::vector<uint32_t> pixelsBefore = Pixels(*pen);
        const TRect rasterBefore = d.raster->GetPixelBoundsInDocument();
        const double sx = (k % 2 == 0) ? 1.0 : -1.0;
        d.controller.DragLayers(sx * (5.3 + 0.13 * k), sx * (2.45 + 0.05 * k), true);
        ASSERT_EQ(d.controller.CommitMove(false), kMovedFlags);
        const int slot = (d.undo.GetPosition() + kUndoSteps - 1) % kUndoSteps;
        ASSERT_EQ(d.undo.GetUndoItem(slot)->code, UNDO_LAYER_MOVE_MANY);
        ASSERT_EQ(d.undo.GetUndoItem(slot)->label, "Move Layers");
        const std::vector<uint64_t> after = Points(*pen);
        const std::vector<uint32_t> pixelsAfter = Pixels(*pen);
        ASSERT_NE(after, before);
        ASSERT_NE(pixelsAfter, pixelsBefore);
        if (k == 0) {
            // Both layers go by the rounded drag; the strokes are drawn where they went.
            EXPECT_DOUBLE_EQ(CPenStrokeList::Find(pen->GetPen())->GetStroke(0)->input.points[0].x,
                             firstX + 5.0);
            EXPECT_EQ(d.raster->GetPixelBoundsInDocument().x, rasterBefore.x + 5);
        }
        int code = 0;
        d.undo.Undo(&d.doc, &d.view, &code);
        ASSERT_EQ(code, UNDO_LAYER_MOVE_MANY);
        EXPECT_EQ(Points(*pen), before);
        EXPECT_EQ(Pixels(*pen), pixelsBefore);
        EXPECT_EQ(d.raster->GetPixelBoundsInDocument(), rasterBefore);
        d.undo.Redo(&d.doc, &d.view, &code);
        EXPECT_EQ(Points(*pen), after);
        EXPECT_EQ(Pixels(*pen), pixelsAfter);
    }
}

// A pen layer that holds pixels but no recorded strokes has nothing the move can carry: the
// move of several layers is still refused, with nothing recorded.
TEST(PenMoveLayers, APenLayerWithPixelsButNoStrokesIsStillRefused) {
    TCommandDoc d(kLayerPen);
    d.Layer()->GetImage32().FillRect(20, 20, 30, 30, 0xff000000u);
    CMangaLayer* raster = d.Append(kLayer32bpp);
    raster->GetImage32().FillRect(10, 10, 8, 8, 0xff102030u);
    d.doc.layers.SetSelected(1, true);
    const TRect rasterBefore = raster->GetPixelBoundsInDocument();
    d.controller.DragLayers(7, 3, true);
    EXPECT_EQ(d.controller.CommitMove(false), 0);
    EXPECT_TRUE(d.Steps().empty());
    EXPECT_EQ(raster->GetPixelBoundsInDocument(), rasterBefore);
}

}  // namespace pen_move_layers_test
}  // namespace neet
