// Rectangle selection of layers (raster and text layers whose pixels meet the rectangle, in each
// mode, a click's layer) and of a vector layer's shapes (outline points inside, the shape under
// the corner, the nearest shape, toggling, hidden shapes), by the controller and by the operation
// tool's drags.
#include <vector>

#include "canvas/controller/vector_edit.h"
#include "engine/vector/shape_object.h"
#include "engine/vector/vector_layer.h"
#include "tests/canvas/controller/controller_fixture.h"

namespace neet {
namespace controller_test {
namespace {

using Indices = std::vector<int32_t>;

// Layer 0 is the document's own (empty); layers 1 and 2 hold pixels at (20, 20) and (100, 100).
struct TLayersDoc : TControllerDoc {
    TLayersDoc() {
        AddPainted(20, 20);
        AddPainted(100, 100);
        doc->SetActiveLayer(0);
        Tools().tool = kToolOperation;
        Tools().operationMode = 1;
    }
    // Each new layer goes on top.
    int32_t AddPainted(int x, int y) {
        doc->SetActiveLayer(doc->GetLayers()->GetCount() - 1);
        int32_t index = -1;
        CMangaLayer* l = doc->AddLayer(&index, false, false);
        EXPECT_NE(l, nullptr);
        l->GetImage32().FillRect(x, y, 4, 4, 0xff102030u);
        return index;
    }
    Indices Selected() { return doc->GetLayers()->GetSelectedIndices(); }
};

TEST(RectSelectLayers, ADragSelectsExactlyTheLayersWithPixelsInside) {
    TLayersDoc d;
    EXPECT_EQ(d.ctl->SelectLayersInRect(0, 0, 150, 150, 0), 1);
    EXPECT_TRUE(d.ctl->layersHit);
    EXPECT_EQ(d.Selected(), (Indices{1, 2}));
    // The same rectangle drawn from its far corner.
    d.doc->SetActiveLayer(0);
    d.ctl->SelectLayersInRect(150, 150, -150, -150, 0);
    EXPECT_EQ(d.Selected(), (Indices{1, 2}));
}

TEST(RectSelectLayers, TileBoundsAloneDoNotCount) {
    TLayersDoc d;
    // Same 128-pixel tile as layer 1's pixels, but none of them.
    d.ctl->SelectLayersInRect(50, 50, 20, 20, 0);
    EXPECT_FALSE(d.ctl->layersHit);
    EXPECT_EQ(d.Selected(), (Indices{0}));
    // A rectangle that ends exactly on the pixels' first column misses; one more column hits.
    d.ctl->SelectLayersInRect(10, 10, 10, 10, 0);
    EXPECT_FALSE(d.ctl->layersHit);
    d.ctl->SelectLayersInRect(10, 10, 11, 11, 0);
    EXPECT_EQ(d.Selected(), (Indices{1}));
    // A line of no height becomes one pixel high.
    d.doc->SetActiveLayer(0);
    d.ctl->SelectLayersInRect(0, 101, 200, 0, 0);
    EXPECT_EQ(d.Selected(), (Indices{2}));
}

TEST(RectSelectLayers, HiddenFoldersVectorAndPenLayersNeverCount) {
    TLayersDoc d;
    d.doc->GetLayer(2)->SetVisible(0);
    int32_t index = -1;
    d.doc->SetActiveLayer(2);
    ASSERT_NE(d.doc->AddFolder(&index, false, false), nullptr);
    CMangaLayer* pen = d.doc->AddPenLayer(&index, false, false);
    ASSERT_NE(pen, nullptr);
    pen->GetImage32().FillRect(60, 60, 4, 4, 0xff000000u);
    CMangaLayer* vec = d.doc->AddVectorLayer(&index, false, false);
    ASSERT_NE(vec, nullptr);
    vec->GetImage32().FillRect(60, 60, 4, 4, 0xff000000u);
    d.doc->SetActiveLayer(0);
    d.ctl->SelectLayersInRect(0, 0, 200, 190, 0);
    EXPECT_EQ(d.Selected(), (Indices{1}));
}

TEST(RectSelectLayers, EachMode) {
    TLayersDoc d;
    const int32_t third = d.AddPainted(150, 20);
    d.doc->SetActiveLayer(0);
    d.ctl->SelectLayersInRect(0, 0, 50, 50, 0);  // replace: layer 1 only
    EXPECT_EQ(d.Selected(), (Indices{1}));
    d.ctl->SelectLayersInRect(90, 90, 30, 30, 1);  // add layer 2
    EXPECT_EQ(d.Selected(), (Indices{1, 2}));
    d.ctl->SelectLayersInRect(140, 10, 30, 30, 1);
    EXPECT_EQ(d.Selected(), (Indices{1, 2, third}));
    d.ctl->SelectLayersInRect(90, 90, 30, 30, 2);  // remove layer 2, keep the others
    EXPECT_EQ(d.Selected(), (Indices{1, third}));
    // A rectangle over nothing changes nothing, in any mode.
    for (int mode : {0, 1, 2}) {
        d.ctl->SelectLayersInRect(60, 150, 10, 10, mode);
        EXPECT_FALSE(d.ctl->layersHit);
        EXPECT_EQ(d.Selected(), (Indices{1, third}));
    }
    // No history step and no modification.
    EXPECT_TRUE(d.Labels().empty());
}

TEST(RectSelectLayers, AClickSelectsTheLayerUnderThePoint) {
    TLayersDoc d;
    const int flags = d.ctl->SelectLayersInRect(101, 101, 0, 0, 0);
    EXPECT_EQ(flags & 1, 1);
    EXPECT_EQ(d.doc->GetLayers()->GetCurrent(), 2);
    EXPECT_EQ(d.Selected(), (Indices{2}));
}

TEST(RectSelectLayers, TheOperationToolDragsInEachMode) {
    TLayersDoc d;
    d.Gesture(1, {{0, 0}, {60, 60}, {150, 150}});
    EXPECT_EQ(d.Selected(), (Indices{1, 2}));
    d.Press(kCtrl);
    d.Gesture(1, {{90, 90}, {120, 120}});
    d.Release(kCtrl);
    EXPECT_EQ(d.Selected(), (Indices{1}));
    d.Press(kShift);
    d.Gesture(1, {{90, 90}, {120, 120}});
    d.Release(kShift);
    EXPECT_EQ(d.Selected(), (Indices{1, 2}));
    d.Gesture(1, {{90, 90}, {120, 120}});
    EXPECT_EQ(d.Selected(), (Indices{2}));
    EXPECT_TRUE(d.Labels().empty());
}

// A vector layer, current, with the operation tool editing objects.
struct TShapesDoc : TControllerDoc {
    CMangaLayer* layer = nullptr;
    TShapesDoc() {
        int32_t index = -1;
        layer = doc->AddVectorLayer(&index, false, false);
        EXPECT_NE(layer, nullptr);
        doc->SetActiveLayer(index);
        Tools().tool = kToolOperation;
        Tools().operationMode = 0;
    }
    CShapeList& List() { return layer->GetVectorList().GetList(); }
    CShapeObject* AddRect(int x, int y, int w, int h) {
        CShapeObject* s = layer->GetVectorList().AddObject(nullptr);
        s->SetOwner(doc.get());
        s->SetRect(x, y, w, h);
        s->BuildGeometry(TShapeDrawParam());
        return s;
    }
    Indices Selected() { return List().GetSelectedIndices(); }
};

TEST(RectSelectShapes, OutlinePointsInsideSelectAndTheLowestBecomesCurrent) {
    TShapesDoc d;
    d.AddRect(10, 10, 20, 20);
    d.AddRect(100, 100, 20, 20);
    d.AddRect(150, 150, 20, 20);
    // Its bottom edge's middle (140, 129) lies just above the last rectangle below.
    d.AddRect(125, 100, 30, 29);
    d.ctl->SelectShapesInRect(0, 0, 125, 125, 0);
    EXPECT_EQ(d.Selected(), (Indices{0, 1}));
    EXPECT_EQ(d.List().GetCurrent(), 0);
    // An edge middle alone counts: (110, 100) is the top edge's middle of shape 1.
    d.ctl->SelectShapesInRect(105, 95, 10, 10, 0);
    EXPECT_EQ(d.Selected(), (Indices{1}));
    // The rectangle's far edge is outside: shape 2's corner (150, 150) on it is not taken, and
    // the shape with the outline point nearest the centre (140, 140) is chosen instead.
    d.ctl->SelectShapesInRect(130, 130, 20, 20, 0);
    EXPECT_EQ(d.Selected(), (Indices{3}));
}

TEST(RectSelectShapes, ModesAddAndToggle) {
    TShapesDoc d;
    d.AddRect(10, 10, 20, 20);
    d.AddRect(100, 100, 20, 20);
    d.ctl->SelectShapesInRect(0, 0, 40, 40, 0);
    EXPECT_EQ(d.Selected(), (Indices{0}));
    d.ctl->SelectShapesInRect(90, 90, 40, 40, 1);
    EXPECT_EQ(d.Selected(), (Indices{0, 1}));
    d.ctl->SelectShapesInRect(90, 90, 40, 40, 2);
    EXPECT_EQ(d.Selected(), (Indices{0}));
    d.ctl->SelectShapesInRect(90, 90, 40, 40, 2);
    EXPECT_EQ(d.Selected(), (Indices{0, 1}));
    EXPECT_EQ(d.List().GetCurrent(), 1);
}

TEST(RectSelectShapes, ToggledEmptyFallsThroughToTheCornerThenTheNearest) {
    TShapesDoc d;
    d.AddRect(10, 10, 20, 20);
    d.AddRect(100, 100, 50, 50);
    d.ctl->SelectShapesInRect(0, 0, 40, 40, 0);
    ASSERT_EQ(d.Selected(), (Indices{0}));
    // Toggling the only selected shape off: the corner (5, 5) lies in no shape, so the shape
    // with the outline point nearest the centre (20, 20) is taken, which is shape 0 again.
    d.ctl->SelectShapesInRect(5, 5, 30, 30, 2);
    EXPECT_EQ(d.Selected(), (Indices{0}));
}

TEST(RectSelectShapes, ToggledEmptyTakesTheShapeUnderTheCornerBeforeTheNearest) {
    TShapesDoc d;
    d.AddRect(0, 0, 200, 190);  // its outline points are all far from the rectangle below
    d.AddRect(30, 30, 20, 20);
    ASSERT_EQ(d.Selected(), (Indices{1}));
    // Shape 1's corner (30, 30) is inside and toggles off; the corner (25, 25) lies in shape 0
    // only, although shape 1's outline is the nearest to the centre.
    d.ctl->SelectShapesInRect(35, 35, -10, -10, 2);
    EXPECT_EQ(d.Selected(), (Indices{0}));
    EXPECT_EQ(d.List().GetCurrent(), 0);
}

TEST(RectSelectShapes, AClickPicksTheBodyAndEmptyCanvasTheNearestShape) {
    TShapesDoc d;
    d.AddRect(10, 10, 20, 20);
    d.AddRect(15, 15, 40, 40);
    d.AddRect(180, 150, 20, 20);
    d.ctl->SelectShapesInRect(20, 20, 0, 0, 0);  // inside both: the upper one
    EXPECT_EQ(d.Selected(), (Indices{1}));
    d.ctl->SelectShapesInRect(160, 20, 0, 0, 0);  // nothing under it: the nearest outline point
    EXPECT_EQ(d.Selected(), (Indices{1}));
    d.ctl->SelectShapesInRect(200, 130, 10, 10, 0);  // over empty canvas near shape 2
    EXPECT_EQ(d.Selected(), (Indices{2}));
    EXPECT_EQ(d.List().GetCurrent(), 2);
}

TEST(RectSelectShapes, AllHiddenChangesNothingAndOtherLayersAreLeftAlone) {
    TShapesDoc d;
    d.AddRect(10, 10, 20, 20)->style.visible = false;
    d.AddRect(100, 100, 20, 20)->style.visible = false;
    const Indices before = d.Selected();
    d.ctl->SelectShapesInRect(0, 0, 200, 190, 0);
    EXPECT_EQ(d.Selected(), before);
    // A raster layer current: nothing to select, nothing breaks.
    d.doc->SetActiveLayer(0);
    d.ctl->SelectShapesInRect(0, 0, 200, 190, 0);
    EXPECT_EQ(d.List().GetSelectedIndices(), before);
    // Re-entry refuses.
    d.doc->SetActiveLayer(1);
    d.List().GetItem(0)->style.visible = true;
    d.ctl->Frame().busy = true;
    d.ctl->SelectShapesInRect(0, 0, 40, 40, 0);
    EXPECT_EQ(d.Selected(), before);
    d.ctl->Frame().busy = false;
}

}  // namespace
}  // namespace controller_test
}  // namespace neet
