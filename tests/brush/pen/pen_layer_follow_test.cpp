// A pen layer's strokes follow the layer: moves, scaling, canvas growth and trims, canvas turns,
// and the strokes' bytes in the layer's memory figure.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "base/system/parallel.h"
#include "brush/pen/pen_strokes.h"
#include "engine/command/pen_commands.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/tiles/flip_turn.h"
#include "image/transform/transform.h"

namespace neet {
namespace pen_layer_follow_test {

constexpr int kW = 400;
constexpr int kH = 300;

class PenLayerFollow : public ::testing::Test {
protected:
    void SetUp() override {
        wasThreaded = IsMultiThreaded();
        SetMultiThreaded(false);
        NewDocument();
    }
    void NewDocument() {
        doc = std::make_unique<CMangaEngine>();
        doc->width = kW;
        doc->height = kH;
        layer = doc->AddPenLayer(nullptr, false, false);
        ASSERT_NE(layer, nullptr);
    }
    void TearDown() override { SetMultiThreaded(wasThreaded); }

    // A straight stroke of full pressure, radius 6, drawn into the layer.
    void AddLine(double x0, double y0, double x1, double y1) {
        CBrushInfo brush;
        brush.SetSize(6, true);
        CStrokeInput input;
        input.SetBrush(&brush);
        for (int i = 0; i < 20; ++i) {
            const double t = i / 19.0;
            TStrokePoint p;
            p.Set(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, 1.0);
            input.points.push_back(p);
        }
        CBrushEngine recorder;
        recorder.SetBrushKind(brush.kind);
        ASSERT_TRUE(AddPenStroke(layer->GetPen(), input, recorder, TStrokeSettings(), TRect(),
                                 CDirtyTileGrid()));
        layer->RenderPen();
    }
    const CPenStroke& Stroke(int i) { return *CPenStrokeList::Find(layer->GetPen())->GetStroke(i); }
    unsigned Alpha(int x, int y) { return layer->GetImage32().GetPixel(x, y) >> 24; }

    bool wasThreaded = false;
    std::unique_ptr<CMangaEngine> doc;
    CMangaLayer* layer = nullptr;
};

TEST_F(PenLayerFollow, AMoveCarriesTheStrokesAndDrawsThemAtTheirNewPlace) {
    AddLine(50, 100, 350, 100);
    ASSERT_EQ(Alpha(200, 100), 255u);
    ASSERT_TRUE(layer->MoveTarget(30, 40));
    EXPECT_DOUBLE_EQ(Stroke(0).input.points.front().x, 80.0);
    EXPECT_DOUBLE_EQ(Stroke(0).input.points.front().y, 140.0);
    EXPECT_EQ(Alpha(200, 140), 255u);
    EXPECT_EQ(Alpha(200, 100), 0u);
    // The layer stays the canvas: a pen layer's image is never re-laid out around its content.
    EXPECT_EQ(layer->GetOffsetX(), 0);
    EXPECT_EQ(layer->GetImage32().width, kW);
}

TEST_F(PenLayerFollow, AMoveByNothingLeavesStrokesAndPixels) {
    AddLine(50, 100, 350, 100);
    const uint32_t before = layer->GetImage32().GetPixel(200, 100);
    ASSERT_TRUE(layer->MoveTarget(0, 0));
    EXPECT_DOUBLE_EQ(Stroke(0).input.points.front().x, 50.0);
    EXPECT_EQ(layer->GetImage32().GetPixel(200, 100), before);
}

TEST_F(PenLayerFollow, ScalingMultipliesPointsAndBrushSizes) {
    AddLine(50, 100, 150, 100);
    const double size = Stroke(0).brush.GetSize();
    // The document takes its new size before its layers are scaled.
    doc->width = 2 * kW;
    ASSERT_TRUE(layer->Scale(2.0, 1.0));
    EXPECT_EQ(layer->GetImage32().width, 2 * kW);
    EXPECT_DOUBLE_EQ(Stroke(0).input.points.back().x, 300.0);
    EXPECT_DOUBLE_EQ(Stroke(0).input.points.back().y, 100.0);
    // The brush grows by the mean of the two factors.
    EXPECT_DOUBLE_EQ(Stroke(0).brush.GetSize(), size * 1.5);
    EXPECT_EQ(Alpha(250, 100), 255u);
}

TEST_F(PenLayerFollow, CanvasGrowthAndTrimsMoveTheStrokesByTheNegatedOrigin) {
    struct TCase {
        TRect rect;
        bool crop;
    };
    const TCase cases[] = {
        {TRect(-40, -30, kW + 40, kH + 30), false},  // grown left and up
        {TRect(20, 10, 300, 200), true},             // trimmed
    };
    for (const TCase& c : cases) {
        NewDocument();
        AddLine(50, 100, 250, 100);
        doc->width = c.rect.w;
        doc->height = c.rect.h;
        ASSERT_TRUE(layer->ResizeCanvas(c.rect, c.crop));
        EXPECT_EQ(layer->GetImage32().width, c.rect.w);
        EXPECT_EQ(layer->GetImage32().height, c.rect.h);
        EXPECT_DOUBLE_EQ(Stroke(0).input.points.front().x, 50.0 - c.rect.x);
        EXPECT_DOUBLE_EQ(Stroke(0).input.points.front().y, 100.0 - c.rect.y);
        EXPECT_EQ(Alpha(150 - c.rect.x, 100 - c.rect.y), 255u);
        EXPECT_EQ(Alpha(150 - c.rect.x, 150 - c.rect.y), 0u);
    }
}

TEST_F(PenLayerFollow, CanvasTurnsTurnTheStrokesWithThePixels) {
    AddLine(50, 100, 250, 100);
    // A quarter turn clockwise: (x, y) goes to (H - y, x) on a canvas H wide.
    doc->width = kH;
    doc->height = kW;
    ASSERT_TRUE(layer->TurnWithCanvas(kTurnClockwise, kW, kH));
    EXPECT_DOUBLE_EQ(Stroke(0).input.points.front().x, kH - 100.0);
    EXPECT_DOUBLE_EQ(Stroke(0).input.points.front().y, 50.0);
    EXPECT_EQ(layer->GetImage32().width, kH);
    EXPECT_EQ(Alpha(kH - 100, 150), 255u);
    EXPECT_EQ(Alpha(100, 150), 0u);
    // The opposite turn brings every point home.
    doc->width = kW;
    doc->height = kH;
    ASSERT_TRUE(layer->TurnWithCanvas(kTurnCounterClockwise, kH, kW));
    EXPECT_NEAR(Stroke(0).input.points.front().x, 50.0, 1e-9);
    EXPECT_NEAR(Stroke(0).input.points.front().y, 100.0, 1e-9);
    EXPECT_EQ(Alpha(150, 100), 255u);
}

// The transform commit hands its placement or its corners to the strokes: the free transform
// turns and scales them about the source's centre and moves them by its rounded translation,
// a horizontal flip mirrors them, the distort transform maps them onto its corners, a mesh
// leaves them.
TEST_F(PenLayerFollow, TheTransformCommitMovesTheStrokesInEachMode) {
    const TRect source(100, 50, 200, 100);  // centre (200, 100)
    struct TCase {
        const char* name;
        int mode;  // 0 free, 1 distort, 2 mesh
        double scaleX, angle, x;
        bool flip;
        double wantX, wantY;  // where the point (300, 100) goes
        int pixelX, pixelY;   // and where (250, 100) lies
        bool selectedOnly;
    };
    const double kQuarter = std::acos(0.0);
    const TCase cases[] = {
        {"scale", 0, 0.5, 0.0, 0.0, false, 250.0, 100.0, 225, 100, false},
        {"turn", 0, 1.0, kQuarter, 0.0, false, 200.0, 200.0, 200, 150, false},
        {"flip", 0, 1.0, 0.0, 0.0, true, 100.0, 100.0, 150, 100, false},
        {"move", 0, 1.0, 0.0, 10.4, false, 310.0, 100.0, 260, 100, false},
        {"distort", 1, 1.0, 0.0, 0.0, false, 320.0, 110.0, 265, 107, false},
        {"mesh", 2, 1.0, 0.0, 0.0, false, 300.0, 100.0, 250, 100, false},
        {"unselected", 0, 0.5, 0.0, 0.0, false, 300.0, 100.0, 250, 100, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        NewDocument();
        AddLine(100, 100, 300, 100);
        AddLine(100, 20, 300, 20);
        CPenStrokeList* list = CPenStrokeList::Find(layer->GetPen());
        // With only the other stroke selected, a selected-only commit leaves this one.
        list->GetStroke(1)->selected = c.selectedOnly;
        CTransform t;
        t.ResetForCapture(false, source);
        if (c.mode == 1) {
            t.BeginDistort();
            t.GetCorner(1)->x += 20;  // top-right
            t.GetCorner(2)->x += 20;  // bottom-right
            t.GetCorner(2)->y += 20;
        } else if (c.mode == 2) {
            t.BeginMesh();
        } else {
            t.BeginFree();
            t.SetScaleX(c.scaleX);
            t.SetAngle(c.angle);
            t.SetX(c.x);
            t.SetFlipX(c.flip);
        }
        TransformPenLayer(*layer, t, c.selectedOnly);
        const TStrokePoint& end = Stroke(0).input.points.back();
        EXPECT_NEAR(end.x, c.wantX, 1e-9);
        EXPECT_NEAR(end.y, c.wantY, 1e-9);
        // The layer is drawn from the strokes as they now are.
        EXPECT_EQ(Alpha(c.pixelX, c.pixelY), 255u);
    }
}

TEST_F(PenLayerFollow, TheMemoryFigureCountsTheStrokes) {
    uint64_t items[CMangaLayer::kMemoryItemCount];
    layer->GetMemoryItems(items);
    EXPECT_EQ(items[6], 0u);
    AddLine(50, 100, 250, 100);
    layer->GetMemoryItems(items);
    const uint64_t one = items[6];
    EXPECT_EQ(one, uint64_t(layer->GetPen().GetMemorySize()));
    EXPECT_GE(one, 20 * sizeof(TStrokePoint));
    AddLine(50, 200, 250, 200);
    layer->GetMemoryItems(items);
    EXPECT_GT(items[6], one);
    uint64_t sum = 0;
    for (uint64_t v : items) sum += v;
    EXPECT_EQ(layer->GetMemoryUsage(), sum);
}

}  // namespace pen_layer_follow_test
}  // namespace neet
