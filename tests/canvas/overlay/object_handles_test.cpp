// Handles of a vector layer's selected shapes and the document's guides in the overlay image:
// which points get handles, when the control polygon shows, the highlight of several selected
// shapes, and how far guides reach.
#include <gtest/gtest.h>

#include <vector>

#include "canvas/overlay/overlay_painter.h"
#include "engine/document/drawing_aids.h"
#include "engine/vector/vector_layer.h"
#include "image/plain/image_ops.h"
#include "overlay_fixture.h"

namespace neet {
namespace overlay_test {
namespace {

constexpr uint32_t kDark = 0xFF000000u;
constexpr uint32_t kLight = 0xFFF0F0F0u;

struct THandleScene : Scene {
    CMangaLayer* layer = nullptr;
    CImage32 overlay;

    THandleScene() : Scene(200, 150, 200, 150) {
        int32_t index = -1;
        layer = doc.AddVectorLayer(&index, false, false);
        EXPECT_NE(layer, nullptr);
        EXPECT_TRUE(overlay.Resize(200, 150));
        FillRect(overlay, 0, 0, 200, 150, 0);
    }
    CShapeObject* Add() {
        CShapeObject* s = layer->GetVectorList().AddObject(nullptr);
        s->SetOwner(&doc);
        return s;
    }
    uint32_t At(double x, double y) {
        double sx = 0, sy = 0;
        view->DocumentToScreen(x, y, sx, sy);
        return GetPixel(overlay, int(sx), int(sy));
    }
};

TEST(ObjectHandles, AFrameShowsPointAndEdgeHandlesWithoutAnOutline) {
    THandleScene s;
    s.Add()->SetFrame({{40, 40}, {120, 40}, {120, 100}, {40, 100}}, 3.0);
    s.Painter().DrawVectorHandles(s.overlay, s.layer);
    for (const TPoint2& p : std::vector<TPoint2>{
             {40, 40}, {120, 40}, {120, 100}, {40, 100}, {80, 40}, {120, 70}, {80, 100}, {40, 70}})
        EXPECT_EQ(s.At(p.x, p.y), kLight) << p.x << "," << p.y;  // a handle's light centre
    EXPECT_EQ(s.At(60, 40), 0u);  // the edge between handles: no outline
}

TEST(ObjectHandles, RoundedPolygonsShowTheirControlPolygonSharpOnesOnlyHandles) {
    for (bool round : {false, true}) {
        THandleScene s;
        s.Add()->SetPolygon({{40, 40}, {160, 40}, {160, 120}}, round, 1.0);
        s.Painter().DrawVectorHandles(s.overlay, s.layer);
        EXPECT_EQ(s.At(160, 40), kLight);
        EXPECT_EQ(s.At(100, 40) != 0u, round) << round;
        EXPECT_EQ(s.At(160, 80) != 0u, round) << round;
        EXPECT_EQ(s.At(100, 80), 0u) << round;  // the closing edge is never drawn
    }
}

TEST(ObjectHandles, TwoSelectedShapesAreHighlightedAndBoxesShowTheirEightHandles) {
    THandleScene s;
    s.Add()->SetRect(20, 20, 60, 40);
    s.Add()->SetEllipse(100, 60, 80, 60);
    s.Painter().DrawVectorHandles(s.overlay, s.layer);
    EXPECT_EQ(s.At(20, 20), 0u);  // the rectangle is not selected
    EXPECT_EQ(s.At(140, 60), kLight);
    s.layer->GetVectorList().GetList().SetSelected(0, true);
    FillRect(s.overlay, 0, 0, 200, 150, 0);
    s.Painter().DrawVectorHandles(s.overlay, s.layer);
    for (const TPoint2& p : std::vector<TPoint2>{
             {20, 20}, {50, 20}, {80, 20}, {80, 40}, {80, 60}, {50, 60}, {20, 60}, {20, 40}})
        EXPECT_EQ(s.At(p.x, p.y), kDark) << p.x << "," << p.y;  // swapped: a dark centre
}

TEST(ObjectHandles, NothingForOtherLayersOrAnEmptyList) {
    THandleScene s;
    s.Painter().DrawVectorHandles(s.overlay, s.layer);
    s.Painter().DrawVectorHandles(s.overlay, s.doc.GetLayer(0));
    s.Painter().DrawVectorHandles(s.overlay, nullptr);
    s.Painter().DrawShapeHandles(s.overlay, nullptr, false);
    EXPECT_EQ(CountVisible(s.overlay), 0);
}

TEST(ObjectHandles, GuidesReachOneDocumentSizePastBothEdgesAndFollowTheSwitch) {
    THandleScene s;
    s.view->GetParam()->SetZoom(0.25);  // the document's neighbours fit in the view
    s.view->CenterDocument();
    CMangaGuide vertical, horizontal;
    vertical.position = 100.0;
    horizontal.direction = 1;
    horizontal.position = 75.0;
    horizontal.color = 0xFF0000FFu;
    s.doc.guides = {vertical, horizontal};
    s.Painter().DrawGuides(s.overlay);
    // 150 high: from y = -150 to 300; a point past 300 stays clear.
    EXPECT_NE(s.At(100, -149), 0u);
    EXPECT_NE(s.At(100, 299), 0u);
    EXPECT_EQ(s.At(100, 310), 0u);
    EXPECT_EQ(s.At(-199, 75) & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(s.At(-210, 75), 0u);
    s.Settings().guidesShown = false;
    FillRect(s.overlay, 0, 0, 200, 150, 0);
    s.Painter().DrawGuides(s.overlay);
    EXPECT_EQ(CountVisible(s.overlay), 0);
}

}  // namespace
}  // namespace overlay_test
}  // namespace neet
