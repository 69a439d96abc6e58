// Picks and predicates: colour picks from either source with averaging, the pattern source
// point, the curve-ruler point under the pointer and the tablet path's averaging rule.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "image/tiles/tile_image.h"
#include "tests/canvas/controller/controller_fixture.h"

namespace neet {
namespace controller_test {
namespace {

// Layer 0 (current) red on x < 50; layer 1 above it green on y < 20.
void PaintTwoLayers(TControllerDoc& t) {
    int index = -1;
    CMangaLayer* top = t.doc->layers.Append(&index);
    ASSERT_NE(top, nullptr);
    ASSERT_TRUE(top->Init(kLayer32bpp, kW, kH, t.doc.get()));
    top->SetId(t.doc->GetMaxLayerId() + 1);
    t.doc->RebuildParentIndices();
    t.Layer(0)->GetImage32().FillRect(0, 0, 50, kH, 0xFFFF0000u);
    t.Layer(0)->UpdateCache(0, 0, 50, kH, false);
    top->GetImage32().FillRect(0, 0, kW, 20, 0xFF00FF00u);
    top->UpdateCache(0, 0, kW, 20, false);
    t.doc->SetActiveLayer(0);
    t.doc->UpdateAll(-1);
}

TEST(ControllerPicks, SourceAndInvertChooseCompositeOrLayer) {
    struct {
        int reference;
        bool invert;
        uint32_t expected;
    } cases[] = {
        {0, false, 0xFF00FF00u},  // composite: the green top layer
        {0, true, 0xFFFF0000u},   // inverted: the current layer's own red
        {1, false, 0xFFFF0000u},
        {1, true, 0xFF00FF00u},
    };
    for (const auto& c : cases) {
        TControllerDoc t;
        PaintTwoLayers(t);
        t.Options().spoitReference = c.reference;
        EXPECT_EQ(t.ctl->PickColorAt(10, 10, c.invert), kRefreshColorChange);
        EXPECT_EQ(t.Options().GetForeColor(), c.expected);
    }
}

TEST(ControllerPicks, AltShiftPicksFromTheOtherSource) {
    TControllerDoc t;
    PaintTwoLayers(t);
    t.Press(kAlt);
    t.Press(kShift);
    ASSERT_EQ(t.ctl->GetTempMode(), kTempEyedropperInvert);
    t.Gesture(1, {{10, 10}});
    EXPECT_EQ(t.Options().GetForeColor(), 0xFFFF0000u);
}

// Averaging over a radius counts, with the layer as pick source, only where the current layer
// has colour: at the red edge the composite average stays pure red.
TEST(ControllerPicks, AveragedPickWithTheLayerSourceSkipsItsEmptyPixels) {
    for (int reference : {0, 1}) {
        TControllerDoc t;
        PaintTwoLayers(t);
        t.Options().spoitReference = reference;
        t.Options().spoitAveraging = 1;
        uint32_t colour = 0;
        ASSERT_TRUE(t.ctl->SampleColorAt(colour, 50, 100));
        if (reference == 1)
            EXPECT_EQ(colour, 0xFFFF0000u);
        else
            EXPECT_EQ(colour, 0xFFFFAAAAu);  // one red column and two white ones
    }
}

TEST(ControllerPicks, PatternSourceModeStoresThePoint) {
    TControllerDoc t;
    t.Tools().SetBrush();
    t.Tools().brushMode = kBrushModePattern;
    t.Press(kAlt);
    ASSERT_EQ(t.ctl->GetTempMode(), kTempPatternSource);
    EXPECT_EQ(t.Gesture(1, {{33, 44}}) & 0x2000, 0x2000);
    EXPECT_DOUBLE_EQ(t.Options().patternBrush.options.anchorX, 33.0);
    EXPECT_DOUBLE_EQ(t.Options().patternBrush.options.anchorY, 44.0);
    EXPECT_TRUE(t.Labels().empty());
}

TEST(ControllerPicks, CurvePointWithinEightViewPixelsWhileCtrlHeld) {
    TControllerDoc t;
    CMangaSnapState& snap = *t.core.GetSnapState();
    snap.kind = kSnapCurve;
    snap.points = {TPoint2(10, 10), TPoint2(100, 100), TPoint2(105, 100)};
    snap.cursor = TPoint2(104, 100);
    EXPECT_EQ(t.ctl->CurvePointAtPointer(), -1);  // Ctrl not held
    HeldKeys().insert(kCtrl);
    EXPECT_EQ(t.ctl->CurvePointAtPointer(), 2);
    snap.cursor = TPoint2(100, 108);  // exactly 8 pixels: too far
    EXPECT_EQ(t.ctl->CurvePointAtPointer(), -1);
    snap.cursor = TPoint2(100, 107.9);
    EXPECT_EQ(t.ctl->CurvePointAtPointer(), 1);
    snap.editing = true;
    EXPECT_EQ(t.ctl->CurvePointAtPointer(), -1);
}

// Tablet samples at most 3 view pixels from the previous one are averaged with the two before
// them below zoom 2; the first sample of a stroke has pressure 0.
TEST(ControllerPicks, TabletSamplesAverageOnlyShortMovesAtLowZoom) {
    struct {
        double step;
        double zoom;
        bool averaged;
    } cases[] = {{3.0, 1.0, true}, {3.01, 1.0, false}, {2.0, 2.0, false}, {2.0, 1.99, true}};
    for (const auto& c : cases) {
        TControllerDoc t;
        t.view->GetParam()->SetZoom(c.zoom);
        bool ended = false;
        std::vector<double> xs = {100, 120, 140};
        for (double x : xs) {
            TStrokePoint p;
            p.Set(x, 80, 0.5);
            t.ctl->OnTabletSample(p, ended);
        }
        EXPECT_EQ(t.Dispatcher().GetSample(2).pen.pressure, 0.0);
        TStrokePoint p;
        p.Set(140 + c.step, 80, 0.5);
        t.ctl->OnTabletSample(p, ended);
        SCOPED_TRACE(testing::Message() << c.step << " " << c.zoom);
        const double expected = c.averaged ? (140 + c.step + 140 + 120) / 3.0 : 140 + c.step;
        EXPECT_NEAR(t.Dispatcher().GetSample(0).x, expected, 1e-9);
        TStrokePoint end;
        end.Set(150, 80, 0.0);
        t.ctl->OnTabletSample(end, ended);
        EXPECT_TRUE(ended);
    }
}

}  // namespace
}  // namespace controller_test
}  // namespace neet
